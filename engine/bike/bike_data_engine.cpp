// Bike data: the engine and its maps, the gearbox and the driveline.
#include "engine/bike/bike_data.h"

#include "engine/vehicles/veh_cfg.h"
#include "engine/bike/bike_data_groups.h"
#include "engine/bike/bike_geometry.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"

#include <cstdio>
#include <cstring>

// ---- engine ---------------------------------------------------------------

int BikeLoadEngineCurves(EngineMapping* map, const char* path)
{
    int h = 0;
    // Returns before the map is touched, so there is nothing to free or close.
    if (CfgOpen(&h, path) != 0)
        return 1;
    // Only an id too long for the field fails here. Whether it is the wanted id is for the caller
    // to check, since this function is not told which one is expected.
    int status = VehCfgReadId(h, map->id, sizeof(map->id), "id") == 2 ? 1 : 0;
    // Each step runs only while status is 0, so the first failure skips the rest and control still
    // reaches CfgClose.
    if (status == 0 && PhyCfgReadCurve(&map->torque, h, "torque") != 0)
        status = 1;
    // An engine whose torque curve has no point gives no torque at any
    // speed.
    int written = 0;
    // An empty curve is refused only when the file writes the point count: "numpoints" of 0 is
    // refused, while a file without that key passes with an empty torque curve.
    if (status == 0 && map->torque.count == 0 && CfgReadInt(h, &written, "torque/numpoints") == 0)
        status = CfgNameRefusedKey(h, "an engine's torque curve needs points; the bike is refused", "torque/numpoints");
    if (status == 0 && PhyCfgReadCurve(&map->brake, h, "brake") != 0) {
        // The torque curve was read successfully before the brake curve failed, so it is released
        // here to keep the promise that a failed call leaves no arrays.
        MemFree(map->torque.points);
        map->torque.points = nullptr;
        map->torque.count = 0;
        status = 1;
    }
    CfgClose(h);
    return status;
}

static int BikeReadEngineMaps(LocalBike* bike, int h, const char* folder)
{
    BikeEngine* e = &bike->engine;
    // Maps are numbered from 0 without gaps: the first missing id ends the list, and a later
    // mapping is not looked at.
    for (int m = 0; m < BIKE_MAX_ENGINE_MAPS; m++) {
        char expected[sizeof(EngineMapping::id)];
        // The result has three cases: 0 for an id read, 2 for one too long, which refuses the
        // bike, and anything else for a missing key, which ends the list.
        const int found = VehCfgReadId(h, expected, sizeof(expected), "engine/mapping%d/id", m);
        if (found == 2)
            return 1;
        if (found != 0)
            break;
        EngineMapping* map = &e->maps[m];
        CfgReadString(h, map->name, sizeof(map->name), "engine/mapping%d/name", m);
        CfgReadString(h, map->shortName, sizeof(map->shortName), "engine/mapping%d/short_name", m);
        char path[STR_PATH_SIZE];
        VehCfgReadFile(h, path, folder, "engine/mapping%d/curves", m);
        // The id inside the curve file must equal the one the data file gives, so a wrong curve
        // file is not taken up unnoticed. On a mismatch the curves stay allocated until
        // BikeLoadData calls BikeFreeData.
        if (BikeLoadEngineCurves(map, path) != 0 || StrICmp1252(map->id, expected) != 0)
            return 1;
        // Advanced only once the map is complete, so the maps below mapCount all have curves read
        // and a matching id.
        e->mapCount = m + 1;
    }
    // Must follow the loop, because the default is checked against the number of maps found.
    const int status = BikeReadIndex(h, &e->mapDefault, &e->mapCurrent, e->mapCount, "engine/mappingsetting");
    e->mapSetting = e->mapCurrent;
    return status;
}

static int BikeRotationAxisOf(const char* word)
{
    // A word's position is the value stored as the rotation axis, so reordering the table changes
    // what loaded bikes mean, and a new word needs the loop's bound raised.
    static const char* const kWords[] = {"forward", "longitudinal clockwise", "counter-rotating",
                                         "longitudinal counter-clockwise"};
    for (int i = 0; i < 4; i++) {
        if (StrICmp1252(word, kWords[i]) == 0)
            return i;
    }
    // A word not in the table counts as forward and does not refuse the bike.
    return BIKE_AXIS_FORWARD;
}

int BikeReadEngine(LocalBike* bike, int h, const char* folder)
{
    BikeEngine* e = &bike->engine;
    // The engine speed is integrated over the inertia.
    if (PhyCfgReadDouble(h, &e->inertia, "engine/inertia") == 0 && !(e->inertia > 0.0))
        return CfgNameRefusedKey(h, "an engine's inertia must be above 0; the bike is refused", "engine/inertia");
    if (VehCfgReadId(h, e->id, sizeof(e->id), "engine/id") == 2)
        return 1;
    if (BikeReadEngineMaps(bike, h, folder) != 0)
        return 1;
    CfgReadInt(h, &e->electric, "engine/electric");
    CfgReadFloat(h, &e->stallSpeed, "engine/Stall/RPM");
    // The field holds rpm for one line only. The other speeds of this function are converted in
    // the same way, straight after their read.
    e->stallSpeed = BikeRpsF(e->stallSpeed);
    CfgReadFloat(h, &e->stallTorque, "engine/Stall/Torque");
    // An electric engine has no idle, so its idle fields stay untouched. The electric flag must
    // therefore be read before this point, and it also decides the fuel ratio and the fuel group
    // below.
    if (!e->electric) {
        PhyCfgReadDouble(h, &e->idleThrottle, "engine/IdleThrottle");
        CfgReadInt(h, &e->idleElectronic, "engine/IdleElectronic");
        if (e->idleElectronic) {
            PhyCfgReadDouble(h, &e->idleMinSpeed, "engine/IdleMinRPM");
            PhyCfgReadDouble(h, &e->idleMaxSpeed, "engine/IdleMaxRPM");
            e->idleMinSpeed = BikeRps(e->idleMinSpeed);
            e->idleMaxSpeed = BikeRps(e->idleMaxSpeed);
            // Electronic idle aims at the middle of its band: 1200 and 1400 rpm give the
            // equivalent of 1300. Both ends are converted first, so the result needs no
            // conversion.
            e->idleSpeed = 0.5 * (e->idleMinSpeed + e->idleMaxSpeed);
        } else {
            PhyCfgReadDouble(h, &e->idleSpeed, "engine/IdleRPM");
            e->idleSpeed = BikeRps(e->idleSpeed);
        }
    }
    CfgReadInt(h, &e->limiterCount, "engine/NumLimiter");
    // Checked before the loop, which would otherwise write past the limiter array for a count that
    // is too large.
    if (!BikeCountOk(h, e->limiterCount, BIKE_MAX_LIMITERS, "engine/NumLimiter"))
        return 1;
    for (int i = 0; i < e->limiterCount; i++) {
        PhyCfgReadDouble(h, &e->limiters[i], "engine/Limiter%d", i);
        e->limiters[i] = BikeRps(e->limiters[i]);
    }
    CfgReadFloat(h, &e->breakingSpeed, "engine/BreakingRPM");
    e->breakingSpeed = BikeRpsF(e->breakingSpeed);
    CfgReadFloat(h, &e->brokenTorque, "engine/BrokenTorque");
    if (e->electric)
        e->fuelRatio = 1.0;
    else
        PhyCfgReadDouble(h, &e->fuelRatio, "engine/FuelRatio");
    char axis[64];
    CfgReadString(h, axis, sizeof(axis), "engine/RotationAxis");
    e->rotationAxis = BikeRotationAxisOf(axis);
    // A missing key means an unscaled reaction torque and not none, so the default is 1 and not 0.
    if (CfgReadFloat(h, &e->reactionTorqueScale, "engine/ReactionTorqueScale") != 0)
        e->reactionTorqueScale = 1.0f;
    CfgReadInt(h, &e->swingarmMounted, "engine/SwingarmMounted");
    // Counts on from the present primaryCount, so the bike must come in zero-filled; on a second
    // load into the same record the new ratios would be sought after the old ones. The size is
    // tested first, so a full list is never written past.
    while (e->primaryCount < BIKE_MAX_PRIMARY_RATIOS &&
           BikeReadToothRatio(h, &e->primaries[e->primaryCount], "engine/Ratio%d", e->primaryCount) == 0)
        e->primaryCount++;
    if (BikeReadIndex(h, &e->primaryDefault, &e->primaryCurrent, e->primaryCount, "engine/RatioSetting") != 0)
        return 1;
    CfgReadFloat(h, &e->optTemperature, "engine/OptTemperature");
    PhyCfgReadDouble(h, &e->coolingFactor, "engine/CoolingFactor");
    PhyCfgReadDouble(h, &e->heatingFriction, "engine/HeatingFriction");
    PhyCfgReadDouble(h, &e->heatingFactor, "engine/HeatingFactor");
    PhyCfgReadDouble(h, &e->waterCoolingFactor, "engine/WaterCoolingFactor");
    PhyCfgReadDouble(h, &e->heatTransferFactor, "engine/HeatTransferFactor");
    // The key is passed along with the value, so the check knows which of the two rates it is
    // looking at.
    if (VehCfgCheckHeatRate(h, e->waterCoolingFactor, "bike", "engine/WaterCoolingFactor") != 0 ||
        VehCfgCheckHeatRate(h, e->heatTransferFactor, "bike", "engine/HeatTransferFactor") != 0)
        return 1;
    CfgReadFloat(h, &e->thermostatMin, "engine/ThermostatMin");
    CfgReadFloat(h, &e->thermostatMax, "engine/ThermostatMax");
    // The presence of the maximum torque decides whether the bike has a clutch; without it the
    // other clutch keys are not read and clutch stays as it was.
    if (PhyCfgReadDouble(h, &e->clutchMaxTorque, "engine/Clutch/MaxTorque") == 0) {
        e->clutch = 1;
        PhyCfgReadDouble(h, &e->clutchMapping, "engine/Clutch/Mapping");
        PhyCfgReadDouble(h, &e->clutchDeadZone, "engine/Clutch/DeadZone");
        CfgReadInt(h, &e->slipper, "engine/Clutch/Slipper");
        // The ramps and the pressure plate belong to a slipper clutch, so they are read only for
        // one.
        if (e->slipper) {
            VehCfgReadRange(h, &e->rampsAngle, &e->rampsAngleCurrent, "engine/Clutch/RampsAngle");
            VehCfgReadRange(h, &e->pressurePlate, &e->pressurePlateCurrent, "engine/Clutch/PressurePlate");
        }
    }
    // The starter works like the clutch: its torque key says that there is one.
    if (CfgReadFloat(h, &e->starterTorque, "engine/Starter/torque") == 0) {
        e->starter = 1;
        CfgReadFloat(h, &e->starterMaxSpeed, "engine/Starter/maxRPM");
        e->starterMaxSpeed = BikeRpsF(e->starterMaxSpeed);
    }
    CfgReadFloat(h, &e->shiftSpeed, "engine/ShiftRPM");
    e->shiftSpeed = BikeRpsF(e->shiftSpeed);
    CfgReadFloat(h, &e->maxSpeed, "engine/MaxRPM");
    e->maxSpeed = BikeRpsF(e->maxSpeed);
    CfgReadFloat(h, &e->temperatureAlarmMin, "engine/TemperatureAlarm/min");
    CfgReadFloat(h, &e->temperatureAlarmMax, "engine/TemperatureAlarm/max");

    BikeFuel* f = &bike->fuel;
    // Only one half of the fuel group is filled: the battery for an electric engine, the tank for
    // any other.
    if (e->electric) {
        CfgReadFloat(h, &f->batteryCapacity, "BatteryPack/Capacity");
    } else {
        VehCfgReadRangeKeys(h, &f->tank, &f->tankCurrent, "FuelTank/CapacityRange", "FuelTank/CapacitySetting");
        PhyCfgReadDouble(h, &f->tankLength, "fueltank/Length");
        PhyCfgReadDouble(h, &f->tankWidth, "fueltank/Width");
    }
    return 0;
}

// ---- gearbox and driveline ------------------------------------------------

static int BikeReadSprockets(int h, int32_t* list, int32_t* count, int32_t* def, int32_t* current, const char* listKey,
                             const char* settingKey)
{
    // The key is the list's name with the running number attached, as in
    // "Driveline/FSprocket/gear0". The count goes up only after the teeth are checked, so a
    // refused sprocket is not counted.
    while (*count < BIKE_MAX_SPROCKETS && CfgReadInt(h, &list[*count], "%s%d", listKey, *count) == 0) {
        // The final ratio is the front teeth over the rear: a sprocket
        // without teeth drives nothing.
        if (list[*count] < 1)
            return CfgNameRefusedKey(h, "a sprocket needs teeth (1 or more); the bike is refused", "%s%d", listKey,
                                     *count);
        (*count)++;
    }
    return BikeReadIndex(h, def, current, *count, settingKey);
}

int BikeReadGearbox(LocalBike* bike, int h)
{
    BikeGearbox* g = &bike->gearbox;
    // This is a pool of ratios, not one per gear; the gears below pick from it by index, and two
    // gears may pick the same entry.
    while (g->ratioCount < BIKE_MAX_GEAR_RATIOS &&
           BikeReadToothRatio(h, &g->ratios[g->ratioCount], "Gearbox/Gearing/Ratio%d", g->ratioCount) == 0)
        g->ratioCount++;
    CfgReadInt(h, &g->gearCount, "Gearbox/NumGears");
    if (!BikeCountOk(h, g->gearCount, BIKE_MAX_GEARS, "Gearbox/NumGears"))
        return 1;
    for (int i = 0; i < g->gearCount; i++) {
        // BikeReadIndex takes a finished key, so the gear's number is put in here. The value read
        // is an index: Gear0 = 2 gives the first gear the ratio of Ratio2.
        char key[32];
        std::snprintf(key, sizeof(key), "Gearbox/Gear%d", i);
        if (BikeReadIndex(h, &g->gears[i].ratioDefault, &g->gears[i].ratioCurrent, g->ratioCount, key) != 0)
            return 1;
    }
    // A bike without gears skips the shift times, but its axis inertias, sprockets and efficiency
    // are still read.
    if (g->gearCount > 0) {
        CfgReadFloat(h, &g->upShiftTime, "Gearbox/UpShiftTime");
        CfgReadFloat(h, &g->downShiftTime, "Gearbox/DownShiftTime");
        CfgReadFloat(h, &g->disengageTime, "Gearbox/DisengageTime");
        CfgReadFloat(h, &g->disengageMaxTorque, "Gearbox/DisengageMaxTorque");
        CfgReadFloat(h, &g->engageTime, "Gearbox/EngageTime");
        CfgReadFloat(h, &g->engageMaxSpeedDiff, "Gearbox/EngageMaxSpeedDiff");
        PhyCfgReadDouble(h, &g->synchroDamageFactor, "Gearbox/SynchroDamageFactor");
        CfgReadInt(h, &g->semiAutomatic, "Gearbox/SemiAutomatic");
        // The lift, blip and clutch times are read for a semi-automatic box only, the cut-off for
        // any other.
        if (g->semiAutomatic) {
            CfgReadFloat(h, &g->liftThrottle, "Gearbox/LiftThrottle");
            CfgReadFloat(h, &g->liftTime, "Gearbox/LiftTime");
            CfgReadFloat(h, &g->blipThrottle, "Gearbox/BlipThrottle");
            CfgReadFloat(h, &g->blipTime, "Gearbox/BlipTime");
            CfgReadFloat(h, &g->deClutchTime, "Gearbox/DeClutchTime");
            CfgReadFloat(h, &g->reClutchTime, "Gearbox/ReClutchTime");
        } else {
            CfgReadInt(h, &g->cutOff, "Gearbox/CutOff");
        }
        // Fixed here and not read from the file.
        g->throttleWaitTime = 0.02f;
    }
    PhyCfgReadDouble(h, &g->firstAxisInertia, "Driveline/FirstAxisInertia");
    PhyCfgReadDouble(h, &g->secondAxisInertia, "Driveline/SecondAxisInertia");
    if (g->gearCount > 0) {
        // The bound is inclusive: with 6 gears it reads gear0 to gear6, seven entries, where the
        // ratio settings above run from Gear0 to Gear5. Both arrays therefore need room for one
        // entry more than BIKE_MAX_GEARS.
        for (int i = 0; i <= g->gearCount; i++) {
            // Zeroed before the reads, so a missing shift speed is 0 after the conversion.
            g->autoShiftDown[i] = 0.0f;
            g->autoShiftUp[i] = 0.0f;
            CfgReadFloat(h, &g->autoShiftDown[i], "Gearbox/autoshift/gear%d/down", i);
            CfgReadFloat(h, &g->autoShiftUp[i], "Gearbox/autoshift/gear%d/up", i);
            g->autoShiftDown[i] = BikeRpsF(g->autoShiftDown[i]);
            g->autoShiftUp[i] = BikeRpsF(g->autoShiftUp[i]);
        }
    }
    // The front list goes first, and a refusal there leaves the rear list unread.
    if (BikeReadSprockets(h, g->frontSprockets, &g->frontSprocketCount, &g->frontSprocketDefault,
                          &g->frontSprocketCurrent, "Driveline/FSprocket/gear", "Driveline/FSprocketSetting") != 0 ||
        BikeReadSprockets(h, g->rearSprockets, &g->rearSprocketCount, &g->rearSprocketDefault, &g->rearSprocketCurrent,
                          "Driveline/RSprocket/gear", "Driveline/RSprocketSetting") != 0)
        return 1;
    // The share of the torque the driveline passes on: none never moves
    // the bike, more than all of it makes power.
    if (PhyCfgReadDouble(h, &g->efficiency, "Driveline/Efficiency") == 0 &&
        !(g->efficiency > 0.0 && g->efficiency <= 1.0))
        return CfgNameRefusedKey(h, "a driveline's efficiency must lie above 0 and at most 1; the bike is refused",
                                 "Driveline/Efficiency");
    return 0;
}
