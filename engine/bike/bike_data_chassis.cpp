// Bike data: chassis, electronics and aerodynamics.
#include "engine/bike/bike_data.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data_groups.h"
#include "engine/bike/bike_geometry.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"

#include <cstdio>
#include <cstring>

// ---- chassis, electronics, aerodynamics -----------------------------------

void BikeReadChassis(LocalBike* bike, int h)
{
    // The results of the reads are not looked at, so a missing chassis key does not refuse the
    // bike.
    BikeChassis* c = &bike->chassis;
    PhyCfgReadDouble(h, &c->mass, "Chassis/Mass");
    // Fills three floats from the address of x, so the vector's components must lie one after
    // another in memory.
    CfgReadFloats(h, &c->inertia.x, 3, "Chassis/Inertia");
    PhyCfgReadDouble(h, &c->frontLatStiffness, "Chassis/FrontLatStiffness");
    PhyCfgReadDouble(h, &c->frontLatDamping, "Chassis/FrontLatDamping");
    PhyCfgReadDouble(h, &c->frontLongStiffness, "Chassis/FrontLongStiffness");
    PhyCfgReadDouble(h, &c->frontLongDamping, "Chassis/FrontLongDamping");
    PhyCfgReadDouble(h, &c->rearLatStiffness, "Chassis/RearLatStiffness");
    PhyCfgReadDouble(h, &c->rearLatDamping, "Chassis/RearLatDamping");
    PhyCfgReadDouble(h, &c->rearTorsionalStiffness, "Chassis/RearTorsionalStiffness");
    PhyCfgReadDouble(h, &c->rearTorsionalDamping, "Chassis/RearTorsionalDamping");
}

void BikeReadElectronics(LocalBike* bike, int h)
{
    BikeElectronics* ecu = &bike->electronics;
    CfgReadInt(h, &ecu->valid, "ECU/Valid");
    // Without a valid unit the rest of the group stays as it was, zero on a fresh bike. That
    // includes the throttle limits, which become 1 only past this point.
    if (!ecu->valid)
        return;
    for (int m = 0; m < BIKE_MAX_THROTTLE_MAPS; m++) {
        ThrottleMap* t = &ecu->throttleMaps[m];
        // Full throttle is the neutral value. It is set for every gear before anything is read, so
        // a map without a name and gears beyond gearCount put no limit on the throttle.
        for (float& limit : t->throttle)
            limit = 1.0f;
        // The name decides whether a map is present. A missing one is skipped and the search goes
        // on, so throttle maps may have gaps in their numbering, unlike the engine maps.
        if (CfgReadString(h, t->name, sizeof(t->name), "ECU/ThrottleMapping%d/Name", m) != 0)
            continue;
        // Needs the gearbox to have been read: with gearCount still 0 no gear of the map would be
        // filled. BikeReadGearbox has already held the count within BIKE_MAX_GEARS.
        for (int g = 0; g < bike->gearbox.gearCount; g++) {
            for (int r = 0; r < 4; r++) {
                CfgReadFloat(h, &t->speeds[g][r], "ECU/ThrottleMapping%d/Gear%d/RPM%d", m, g, r);
                // Converted where it was read, so the four speeds of a gear are in the unit of the
                // engine speed.
                t->speeds[g][r] = BikeRpsF(t->speeds[g][r]);
            }
            // Written again on a miss, so the limit is 1 whatever the reader left in the field.
            if (CfgReadFloat(h, &t->throttle[g], "ECU/ThrottleMapping%d/Gear%d/Throttle", m, g) != 0)
                t->throttle[g] = 1.0f;
        }
    }
    for (ThrottleMap& t : ecu->throttleMaps) {
        // Holds the engine map's index plus one, and 0 for no match: a name equal to that of
        // maps[1] gives 2. Code that uses it must subtract 1 before indexing.
        t.engineMap = 0;
        for (int i = 0; i < bike->engine.mapCount; i++) {
            if (StrICmp1252(t.name, bike->engine.maps[i].name) == 0) {
                t.engineMap = i + 1;
                // The first match wins when two engine maps share a name.
                break;
            }
        }
    }
    CfgReadInt(h, &ecu->tcsCount, "ECU/TCS/NumSettings");
    CfgReadFloat(h, &ecu->tcsMinSlip, "ECU/TCS/MinSlip");
    CfgReadFloat(h, &ecu->tcsMaxSlip, "ECU/TCS/MaxSlip");
    CfgReadFloat(h, &ecu->tcsThrottleSmooth, "ECU/TCS/ThrottleSmooth");
    CfgReadInt(h, &ecu->tcsDefault, "ECU/TCS/Setting");
    // The level and the setting both start from the default, which itself keeps the file's value.
    // Engine braking and anti-wheeling below follow the same pattern.
    ecu->tcsLevel = ecu->tcsDefault;
    ecu->tcsSetting = ecu->tcsDefault;
    CfgReadInt(h, &ecu->engineBrakingCount, "ECU/EngineBraking/NumSettings");
    CfgReadFloat(h, &ecu->engineBrakingMinSlip, "ECU/EngineBraking/MinSlip");
    CfgReadFloat(h, &ecu->engineBrakingMaxSlip, "ECU/EngineBraking/MaxSlip");
    CfgReadFloat(h, &ecu->engineBrakingThrottle, "ECU/EngineBraking/Throttle");
    CfgReadFloat(h, &ecu->engineBrakingThrottleSmooth, "ECU/EngineBraking/ThrottleSmooth");
    CfgReadInt(h, &ecu->engineBrakingDefault, "ECU/EngineBraking/Setting");
    ecu->engineBrakingLevel = ecu->engineBrakingDefault;
    ecu->engineBrakingSetting = ecu->engineBrakingDefault;
    CfgReadInt(h, &ecu->antiWheelingCount, "ECU/AntiWheeling/NumSettings");
    CfgReadFloat(h, &ecu->antiWheelingAccFactor, "ECU/AntiWheeling/WRatioAccFactor");
    CfgReadFloat(h, &ecu->antiWheelingMinRatio, "ECU/AntiWheeling/MinWRatio");
    CfgReadFloat(h, &ecu->antiWheelingMaxRatio, "ECU/AntiWheeling/MaxWRatio");
    CfgReadFloat(h, &ecu->antiWheelingThrottleSmooth, "ECU/AntiWheeling/ThrottleSmooth");
    CfgReadInt(h, &ecu->antiWheelingDefault, "ECU/AntiWheeling/Setting");
    ecu->antiWheelingLevel = ecu->antiWheelingDefault;
    ecu->antiWheelingSetting = ecu->antiWheelingDefault;
    CfgReadInt(h, &ecu->pitLimiter, "ECU/PitLimiter");
    // Range and setting have separate keys here, so both are passed, whereas VehCfgReadRange is
    // given a single key.
    VehCfgReadRangeKeys(h, &ecu->launchRpm, &ecu->launchRpmCurrent, "ECU/LaunchControl/RPMRange",
                        "ECU/LaunchControl/RPMSetting");
    CfgReadInt(h, &ecu->launchDisableGearDefault, "ECU/LaunchControl/DisableGear");
    // Working copy of the file's value, so a change to it leaves the default intact.
    ecu->launchDisableGear = ecu->launchDisableGearDefault;
    CfgReadInt(h, &ecu->tyreTemperatureSensor, "ECU/TyresTemperatureSensor");
}

void BikeReadAero(LocalBike* bike, int h)
{
    // As with the chassis, a missing key is no refusal here.
    BikeAero* a = &bike->aero;
    PhyCfgReadDouble(h, &a->areaX, "Aero/AreaX");
    PhyCfgReadDouble(h, &a->areaY, "Aero/AreaY");
    PhyCfgReadDouble(h, &a->areaZ, "Aero/AreaZ");
    PhyCfgReadDouble(h, &a->dragRight, "Aero/DragRight");
    PhyCfgReadDouble(h, &a->dragLeft, "Aero/DragLeft");
    PhyCfgReadDouble(h, &a->dragUp, "Aero/DragUp");
    PhyCfgReadDouble(h, &a->dragDown, "Aero/DragDown");
    PhyCfgReadDouble(h, &a->dragAft, "Aero/DragAft");
    PhyCfgReadDouble(h, &a->cx, "Aero/Cx");
    PhyCfgReadDouble(h, &a->cl, "Aero/Cl");
    PhyCfgReadDouble(h, &a->rotX, "Aero/RotX");
    PhyCfgReadDouble(h, &a->rotY, "Aero/RotY");
    PhyCfgReadDouble(h, &a->rotZ, "Aero/RotZ");
    PhyCfgReadDouble(h, &a->minCdA, "Aero/MinCdA");
    PhyCfgReadDouble(h, &a->maxCdA, "Aero/MaxCdA");
    CfgReadInt(h, &a->wingsValid, "Wings/Valid");
    // The wing values are read only when the file declares wings, so code that uses them must look
    // at wingsValid first.
    if (a->wingsValid) {
        CfgReadFloat(h, &a->wingCd, "Wings/AoA/Cd");
        CfgReadFloat(h, &a->wingCl, "Wings/AoA/Cl");
        CfgReadFloat(h, &a->wingBase, "Wings/AoA/Base");
        CfgReadFloat(h, &a->wingCritical, "Wings/AoA/Critical");
    }
}
