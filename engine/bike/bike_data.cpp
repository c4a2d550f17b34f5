// Bike data file reader. Keys are read group by group in the order of the
// file's description; engine speeds written in rpm are held in revolutions
// per second, except the launch-control range, which stays in rpm. Counts
// that would overrun a list and default indices outside their list refuse
// the bike: the physics would otherwise read past what the file gave.
#include "engine/bike/bike_data.h"

#include "engine/bike/bike_cfg.h"
#include "engine/bike/bike_geometry.h"
#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"

#include <cstdio>
#include <cstring>

// A default index picks an entry of a list of count entries; an empty list
// has only the index 0.
static bool BikeIndexOk(int index, int count)
{
    return count == 0 ? index == 0 : (index >= 0 && index < count);
}

static double BikeRps(double rpm)
{
    return rpm * BIKE_RPM_TO_RPS;
}

static float BikeRpsF(float rpm)
{
    return static_cast<float>(rpm * BIKE_RPM_TO_RPS);
}

// A pair of tooth counts: 0 found, 1 missing. A zero second count gives the
// ratio 0 rather than an infinite one.
static int BikeReadToothRatio(int h, BikeToothRatio* r, const char* keyFormat, int index)
{
    if (CfgReadInts(h, r->teeth, 2, keyFormat, index) != 0)
        return 1;
    r->ratio = r->teeth[1] != 0 ? static_cast<double>(r->teeth[0]) / r->teeth[1] : 0.0;
    return 0;
}

// "<key>Setting"-style default index with its current copy.
static int BikeReadIndex(int h, int32_t* defaultIndex, int32_t* current, int count, const char* key)
{
    int v = 0;
    CfgReadInt(h, &v, "%s", key);
    *defaultIndex = v;
    *current = v;
    return BikeIndexOk(v, count) ? 0 : 1;
}

// ---- engine ---------------------------------------------------------------

int BikeLoadEngineCurves(EngineMapping* map, const char* path)
{
    int h = 0;
    if (CfgOpen(&h, path) != 0)
        return 1;
    int status = BikeCfgReadId(h, map->id, sizeof(map->id), "id") == 2 ? 1 : 0;
    if (status == 0 && PhyCfgReadCurve(&map->torque, h, "torque") != 0)
        status = 1;
    if (status == 0 && PhyCfgReadCurve(&map->brake, h, "brake") != 0) {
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
    for (int m = 0; m < BIKE_MAX_ENGINE_MAPS; m++) {
        char expected[sizeof(EngineMapping::id)];
        const int found = BikeCfgReadId(h, expected, sizeof(expected), "engine/mapping%d/id", m);
        if (found == 2)
            return 1;
        if (found != 0)
            break;
        EngineMapping* map = &e->maps[m];
        CfgReadString(h, map->name, sizeof(map->name), "engine/mapping%d/name", m);
        CfgReadString(h, map->shortName, sizeof(map->shortName), "engine/mapping%d/short_name", m);
        char path[STR_PATH_SIZE];
        BikeCfgReadFile(h, path, folder, "engine/mapping%d/curves", m);
        if (BikeLoadEngineCurves(map, path) != 0 || StrICmp1252(map->id, expected) != 0)
            return 1;
        e->mapCount = m + 1;
    }
    const int status = BikeReadIndex(h, &e->mapDefault, &e->mapCurrent, e->mapCount, "engine/mappingsetting");
    e->mapSetting = e->mapCurrent;
    return status;
}

static int BikeRotationAxisOf(const char* word)
{
    static const char* const kWords[] = {"forward", "longitudinal clockwise", "counter-rotating",
                                         "longitudinal counter-clockwise"};
    for (int i = 0; i < 4; i++) {
        if (StrICmp1252(word, kWords[i]) == 0)
            return i;
    }
    return BIKE_AXIS_FORWARD;
}

static int BikeReadEngine(LocalBike* bike, int h, const char* folder)
{
    BikeEngine* e = &bike->engine;
    PhyCfgReadDouble(h, &e->inertia, "engine/inertia");
    if (BikeCfgReadId(h, e->id, sizeof(e->id), "engine/id") == 2)
        return 1;
    if (BikeReadEngineMaps(bike, h, folder) != 0)
        return 1;
    CfgReadInt(h, &e->electric, "engine/electric");
    CfgReadFloat(h, &e->stallSpeed, "engine/Stall/RPM");
    e->stallSpeed = BikeRpsF(e->stallSpeed);
    CfgReadFloat(h, &e->stallTorque, "engine/Stall/Torque");
    if (!e->electric) {
        PhyCfgReadDouble(h, &e->idleThrottle, "engine/IdleThrottle");
        CfgReadInt(h, &e->idleElectronic, "engine/IdleElectronic");
        if (e->idleElectronic) {
            PhyCfgReadDouble(h, &e->idleMinSpeed, "engine/IdleMinRPM");
            PhyCfgReadDouble(h, &e->idleMaxSpeed, "engine/IdleMaxRPM");
            e->idleMinSpeed = BikeRps(e->idleMinSpeed);
            e->idleMaxSpeed = BikeRps(e->idleMaxSpeed);
            e->idleSpeed = 0.5 * (e->idleMinSpeed + e->idleMaxSpeed);
        } else {
            PhyCfgReadDouble(h, &e->idleSpeed, "engine/IdleRPM");
            e->idleSpeed = BikeRps(e->idleSpeed);
        }
    }
    CfgReadInt(h, &e->limiterCount, "engine/NumLimiter");
    if (e->limiterCount < 0 || e->limiterCount > BIKE_MAX_LIMITERS)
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
    if (CfgReadFloat(h, &e->reactionTorqueScale, "engine/ReactionTorqueScale") != 0)
        e->reactionTorqueScale = 1.0f;
    CfgReadInt(h, &e->swingarmMounted, "engine/SwingarmMounted");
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
    CfgReadFloat(h, &e->thermostatMin, "engine/ThermostatMin");
    CfgReadFloat(h, &e->thermostatMax, "engine/ThermostatMax");
    if (PhyCfgReadDouble(h, &e->clutchMaxTorque, "engine/Clutch/MaxTorque") == 0) {
        e->clutch = 1;
        PhyCfgReadDouble(h, &e->clutchMapping, "engine/Clutch/Mapping");
        PhyCfgReadDouble(h, &e->clutchDeadZone, "engine/Clutch/DeadZone");
        CfgReadInt(h, &e->slipper, "engine/Clutch/Slipper");
        if (e->slipper) {
            BikeCfgReadRange(h, &e->rampsAngle, &e->rampsAngleCurrent, "engine/Clutch/RampsAngle");
            BikeCfgReadRange(h, &e->pressurePlate, &e->pressurePlateCurrent, "engine/Clutch/PressurePlate");
        }
    }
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
    if (e->electric) {
        CfgReadFloat(h, &f->batteryCapacity, "BatteryPack/Capacity");
    } else {
        BikeCfgReadRangeKeys(h, &f->tank, &f->tankCurrent, "FuelTank/CapacityRange", "FuelTank/CapacitySetting");
        PhyCfgReadDouble(h, &f->tankLength, "fueltank/Length");
        PhyCfgReadDouble(h, &f->tankWidth, "fueltank/Width");
    }
    return 0;
}

// ---- gearbox and driveline ------------------------------------------------

static int BikeReadSprockets(int h, int32_t* list, int32_t* count, int32_t* def, int32_t* current, const char* listKey,
                             const char* settingKey)
{
    while (*count < BIKE_MAX_SPROCKETS && CfgReadInt(h, &list[*count], "%s%d", listKey, *count) == 0)
        (*count)++;
    return BikeReadIndex(h, def, current, *count, settingKey);
}

static int BikeReadGearbox(LocalBike* bike, int h)
{
    BikeGearbox* g = &bike->gearbox;
    while (g->ratioCount < BIKE_MAX_GEAR_RATIOS &&
           BikeReadToothRatio(h, &g->ratios[g->ratioCount], "Gearbox/Gearing/Ratio%d", g->ratioCount) == 0)
        g->ratioCount++;
    CfgReadInt(h, &g->gearCount, "Gearbox/NumGears");
    if (g->gearCount < 0 || g->gearCount > BIKE_MAX_GEARS)
        return 1;
    for (int i = 0; i < g->gearCount; i++) {
        char key[32];
        std::snprintf(key, sizeof(key), "Gearbox/Gear%d", i);
        if (BikeReadIndex(h, &g->gears[i].ratioDefault, &g->gears[i].ratioCurrent, g->ratioCount, key) != 0)
            return 1;
    }
    if (g->gearCount > 0) {
        CfgReadFloat(h, &g->upShiftTime, "Gearbox/UpShiftTime");
        CfgReadFloat(h, &g->downShiftTime, "Gearbox/DownShiftTime");
        CfgReadFloat(h, &g->disengageTime, "Gearbox/DisengageTime");
        CfgReadFloat(h, &g->disengageMaxTorque, "Gearbox/DisengageMaxTorque");
        CfgReadFloat(h, &g->engageTime, "Gearbox/EngageTime");
        CfgReadFloat(h, &g->engageMaxSpeedDiff, "Gearbox/EngageMaxSpeedDiff");
        PhyCfgReadDouble(h, &g->synchroDamageFactor, "Gearbox/SynchroDamageFactor");
        CfgReadInt(h, &g->semiAutomatic, "Gearbox/SemiAutomatic");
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
        g->throttleWaitTime = 0.02f;
    }
    PhyCfgReadDouble(h, &g->firstAxisInertia, "Driveline/FirstAxisInertia");
    PhyCfgReadDouble(h, &g->secondAxisInertia, "Driveline/SecondAxisInertia");
    if (g->gearCount > 0) {
        for (int i = 0; i <= g->gearCount; i++) {
            g->autoShiftDown[i] = 0.0f;
            g->autoShiftUp[i] = 0.0f;
            CfgReadFloat(h, &g->autoShiftDown[i], "Gearbox/autoshift/gear%d/down", i);
            CfgReadFloat(h, &g->autoShiftUp[i], "Gearbox/autoshift/gear%d/up", i);
            g->autoShiftDown[i] = BikeRpsF(g->autoShiftDown[i]);
            g->autoShiftUp[i] = BikeRpsF(g->autoShiftUp[i]);
        }
    }
    if (BikeReadSprockets(h, g->frontSprockets, &g->frontSprocketCount, &g->frontSprocketDefault,
                          &g->frontSprocketCurrent, "Driveline/FSprocket/gear", "Driveline/FSprocketSetting") != 0 ||
        BikeReadSprockets(h, g->rearSprockets, &g->rearSprocketCount, &g->rearSprocketDefault, &g->rearSprocketCurrent,
                          "Driveline/RSprocket/gear", "Driveline/RSprocketSetting") != 0)
        return 1;
    PhyCfgReadDouble(h, &g->efficiency, "Driveline/Efficiency");
    return 0;
}

// ---- tyres, wheels and brakes ---------------------------------------------

// The tyre list must carry the id the data file expects; its kinds give the
// wheels their tyre physics.
static int BikeReadTyres(LocalBike* bike, int h, const char* tyresPath)
{
    if (BikeCfgReadId(h, bike->tyreListId, sizeof(bike->tyreListId), "tyres/id") == 2)
        return 1;
    int list = 0;
    if (!tyresPath || CfgOpen(&list, tyresPath) != 0)
        return 1;
    char listId[sizeof(bike->tyreListId)];
    int status = 0;
    if (BikeCfgReadId(list, listId, sizeof(listId), "id") == 2 || StrICmp1252(listId, bike->tyreListId) != 0)
        status = 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(tyresPath));
    for (int w = 0; w < 2 && status == 0; w++) {
        int loaded = 0;
        status = BikeReadTyreList(list, folder, w, bike->wheels[w].tyres, &loaded);
    }
    CfgClose(list);
    return status;
}

static int BikeReadWheelTyres(LocalBike* bike, int h, int w)
{
    BikeWheel* wheel = &bike->wheels[w];
    int sets = 0;
    for (int k = 0; k < TYRE_MAX_KINDS; k++) {
        TyreData* t = &wheel->tyres[k];
        char id[sizeof(TyreData::id)];
        const int found = BikeCfgReadId(h, id, sizeof(id), "wheel%d/tyre%d/id", w, k);
        if (found == 2)
            return 1;
        char name[sizeof(TyreData::name)];
        if (found != 0 || CfgReadString(h, name, sizeof(name), "wheel%d/tyre%d/Name", w, k) != 0)
            break;
        StrCopy(t->id, sizeof(t->id), id);
        StrCopy(t->name, sizeof(t->name), name);
        CfgReadInt(h, &t->numSets, "wheel%d/tyre%d/numsets", w, k);
        // The sets of all kinds share the wheel's list of 25.
        if (t->numSets < 0 || t->numSets > BIKE_MAX_TYRE_SETS - sets)
            return 1;
        sets += t->numSets;
        wheel->tyreCount = k + 1;
    }
    char key[32];
    std::snprintf(key, sizeof(key), "wheel%d/tyresetting", w);
    if (BikeReadIndex(h, &wheel->defaultTyre, &wheel->currentTyre, wheel->tyreCount, key) != 0)
        return 1;
    BikeWheelSelectTyre(wheel);
    PhyCfgReadDouble(h, &wheel->friction, "wheel%d/Friction", w);
    // Tyre temperature constants: air cooling per second, cooling per metre
    // ridden, zone-to-carcass exchange per second, wet cooling.
    wheel->thermal[0] = 0.001;
    wheel->thermal[1] = 0.0003;
    wheel->thermal[2] = 0.05;
    wheel->thermal[3] = 0.002;
    return 0;
}

static int BikeReadBrakes(LocalBike* bike, int h, int w)
{
    BikeWheel* wheel = &bike->wheels[w];
    PhyCfgReadDouble(h, &wheel->brakeRiderMaxForce, "wheel%d/Brake/RiderMaxForce", w);
    PhyCfgReadDouble(h, &wheel->brakeDeadzone, "wheel%d/Brake/Deadzone", w);
    for (int i = 0; i < BIKE_MAX_LEVERAGES; i++) {
        BrakeLeverage* l = &wheel->leverages[i];
        if (CfgReadString(h, l->name, sizeof(l->name), "wheel%d/brake/leverage%d/Name", w, i) != 0)
            break;
        PhyCfgReadDouble(h, &l->ratio, "wheel%d/brake/leverage%d/ratio", w, i);
        wheel->leverageCount = i + 1;
    }
    char key[48];
    std::snprintf(key, sizeof(key), "wheel%d/brake/leveragesetting", w);
    if (BikeReadIndex(h, &wheel->leverageDefault, &wheel->leverageCurrent, wheel->leverageCount, key) != 0)
        return 1;
    for (int i = 0; i < BIKE_MAX_MASTER_CYLINDERS; i++) {
        BrakeMasterCylinder* m = &wheel->masterCylinders[i];
        if (CfgReadString(h, m->name, sizeof(m->name), "wheel%d/brake/mastercylinder%d/Name", w, i) != 0)
            break;
        PhyCfgReadDouble(h, &m->diameter, "wheel%d/brake/mastercylinder%d/Diameter", w, i);
        wheel->masterCylinderCount = i + 1;
    }
    std::snprintf(key, sizeof(key), "wheel%d/brake/mastercylindersetting", w);
    if (BikeReadIndex(h, &wheel->masterCylinderDefault, &wheel->masterCylinderCurrent, wheel->masterCylinderCount,
                      key) != 0)
        return 1;
    for (int i = 0; i < BIKE_MAX_DISCS; i++) {
        BrakeDisc* d = &wheel->discs[i];
        if (CfgReadString(h, d->name, sizeof(d->name), "wheel%d/brake/disc%d/Name", w, i) != 0)
            break;
        PhyCfgReadDouble(h, &d->pressureToTorque, "wheel%d/brake/disc%d/PressureToTorque", w, i);
        PhyCfgReadDouble(h, &d->mass, "wheel%d/brake/disc%d/Mass", w, i);
        CfgReadFloats(h, &d->inertia.x, 3, "wheel%d/brake/disc%d/Inertia", w, i);
        PhyCfgReadDouble(h, &d->optTemp, "wheel%d/brake/disc%d/OptTemp", w, i);
        PhyCfgReadDouble(h, &d->tempFactor, "wheel%d/brake/disc%d/TempFactor", w, i);
        PhyCfgReadDouble(h, &d->heating, "wheel%d/brake/disc%d/Heating", w, i);
        PhyCfgReadDouble(h, &d->coolingBase, "wheel%d/brake/disc%d/CoolingBase", w, i);
        PhyCfgReadDouble(h, &d->coolingFactor, "wheel%d/brake/disc%d/CoolingFactor", w, i);
        wheel->discCount = i + 1;
    }
    std::snprintf(key, sizeof(key), "wheel%d/brake/discsetting", w);
    return BikeReadIndex(h, &wheel->discDefault, &wheel->discCurrent, wheel->discCount, key);
}

// ---- chassis, electronics, aerodynamics -----------------------------------

static void BikeReadChassis(LocalBike* bike, int h)
{
    BikeChassis* c = &bike->chassis;
    PhyCfgReadDouble(h, &c->mass, "Chassis/Mass");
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

static void BikeReadElectronics(LocalBike* bike, int h)
{
    BikeElectronics* ecu = &bike->electronics;
    CfgReadInt(h, &ecu->valid, "ECU/Valid");
    if (!ecu->valid)
        return;
    for (int m = 0; m < BIKE_MAX_THROTTLE_MAPS; m++) {
        ThrottleMap* t = &ecu->throttleMaps[m];
        for (float& limit : t->throttle)
            limit = 1.0f;
        if (CfgReadString(h, t->name, sizeof(t->name), "ECU/ThrottleMapping%d/Name", m) != 0)
            continue;
        for (int g = 0; g < bike->gearbox.gearCount; g++) {
            for (int r = 0; r < 4; r++) {
                CfgReadFloat(h, &t->speeds[g][r], "ECU/ThrottleMapping%d/Gear%d/RPM%d", m, g, r);
                t->speeds[g][r] = BikeRpsF(t->speeds[g][r]);
            }
            if (CfgReadFloat(h, &t->throttle[g], "ECU/ThrottleMapping%d/Gear%d/Throttle", m, g) != 0)
                t->throttle[g] = 1.0f;
        }
    }
    for (ThrottleMap& t : ecu->throttleMaps) {
        t.engineMap = 0;
        for (int i = 0; i < bike->engine.mapCount; i++) {
            if (StrICmp1252(t.name, bike->engine.maps[i].name) == 0) {
                t.engineMap = i + 1;
                break;
            }
        }
    }
    CfgReadInt(h, &ecu->tcsCount, "ECU/TCS/NumSettings");
    CfgReadFloat(h, &ecu->tcsMinSlip, "ECU/TCS/MinSlip");
    CfgReadFloat(h, &ecu->tcsMaxSlip, "ECU/TCS/MaxSlip");
    CfgReadFloat(h, &ecu->tcsThrottleSmooth, "ECU/TCS/ThrottleSmooth");
    CfgReadInt(h, &ecu->tcsDefault, "ECU/TCS/Setting");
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
    BikeCfgReadRangeKeys(h, &ecu->launchRpm, &ecu->launchRpmCurrent, "ECU/LaunchControl/RPMRange",
                         "ECU/LaunchControl/RPMSetting");
    CfgReadInt(h, &ecu->launchDisableGearDefault, "ECU/LaunchControl/DisableGear");
    ecu->launchDisableGear = ecu->launchDisableGearDefault;
    CfgReadInt(h, &ecu->tyreTemperatureSensor, "ECU/TyresTemperatureSensor");
}

static void BikeReadAero(LocalBike* bike, int h)
{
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
    if (a->wingsValid) {
        CfgReadFloat(h, &a->wingCd, "Wings/AoA/Cd");
        CfgReadFloat(h, &a->wingCl, "Wings/AoA/Cl");
        CfgReadFloat(h, &a->wingBase, "Wings/AoA/Base");
        CfgReadFloat(h, &a->wingCritical, "Wings/AoA/Critical");
    }
}

// ---- suspensions and steering ----------------------------------------------

// One damping list "<prefix>/Setting%d" of values floats per row.
template <int N>
static void BikeReadDamperRows(int h, double (*rows)[N], int32_t* count, int values, const char* prefix)
{
    for (int i = 0; i < BIKE_MAX_DAMPER_SETTINGS; i++) {
        float v[N] = {};
        if (CfgReadFloats(h, v, values, "%s/Setting%d", prefix, i) != 0)
            break;
        for (int k = 0; k < values; k++)
            rows[i][k] = v[k];
        *count = i + 1;
    }
}

static void BikeReadThresholds(int h, double thresholds[2], int threeStage, const char* prefix)
{
    if (threeStage) {
        PhyCfgReadDouble(h, &thresholds[0], "%s0", prefix);
        PhyCfgReadDouble(h, &thresholds[1], "%s1", prefix);
    } else {
        PhyCfgReadDouble(h, &thresholds[0], "%s", prefix);
    }
}

// The damper of one suspension under "<base>/Damper"; the rear may set slow
// and fast bump apart.
static int BikeReadDamper(int h, BikeDamper* d, const char* base, bool rear)
{
    char key[64];
    std::snprintf(key, sizeof(key), "%s/Damper/ThreeStage", base);
    CfgReadInt(h, &d->threeStage, "%s", key);
    const int values = d->threeStage ? 3 : 2;
    std::snprintf(key, sizeof(key), "%s/Damper/BumpThreshold", base);
    BikeReadThresholds(h, d->bumpThreshold, d->threeStage, key);
    if (rear)
        CfgReadInt(h, &d->bumpSeparate, "%s/Damper/BumpSeparateSetting", base);
    std::snprintf(key, sizeof(key), "%s/Damper/Bump", base);
    BikeReadDamperRows(h, d->bump, &d->bumpCount, d->bumpSeparate ? 1 : values, key);
    std::snprintf(key, sizeof(key), "%s/Damper/BumpSetting", base);
    if (BikeReadIndex(h, &d->bumpDefault, &d->bumpCurrent, d->bumpCount, key) != 0)
        return 1;
    if (d->bumpSeparate) {
        std::snprintf(key, sizeof(key), "%s/Damper/FastBump", base);
        BikeReadDamperRows(h, d->fastBump, &d->fastBumpCount, d->threeStage ? 2 : 1, key);
        std::snprintf(key, sizeof(key), "%s/Damper/FastBumpSetting", base);
        if (BikeReadIndex(h, &d->fastBumpDefault, &d->fastBumpCurrent, d->fastBumpCount, key) != 0)
            return 1;
    }
    std::snprintf(key, sizeof(key), "%s/Damper/ReboundThreshold", base);
    BikeReadThresholds(h, d->reboundThreshold, d->threeStage, key);
    std::snprintf(key, sizeof(key), "%s/Damper/Rebound", base);
    BikeReadDamperRows(h, d->rebound, &d->reboundCount, values, key);
    std::snprintf(key, sizeof(key), "%s/Damper/ReboundSetting", base);
    return BikeReadIndex(h, &d->reboundDefault, &d->reboundCurrent, d->reboundCount, key);
}

static int BikeReadFrontSuspension(LocalBike* bike, int h)
{
    BikeFrontSuspension* s = &bike->frontSuspension;
    PhyCfgReadDouble(h, &s->mass, "Front_Suspension/Mass");
    CfgReadFloats(h, &s->inertiaBox.x, 3, "Front_Suspension/InertiaBox");
    CfgReadInt(h, &s->monoShock, "Front_Suspension/MonoShock");
    BikeCfgReadRange(h, &s->spring, &s->springCurrent[0], "Front_Suspension/Spring");
    s->springCurrent[1] = s->springCurrent[0];
    BikeCfgReadRange(h, &s->oil, &s->oilCurrent, "Front_Suspension/Oil");
    PhyCfgReadDouble(h, &s->area, "Front_Suspension/Area");
    PhyCfgReadDouble(h, &s->airPressure, "Front_Suspension/AirPressure");
    PhyCfgReadDouble(h, &s->airLengthBase, "Front_Suspension/AirLengthBase");
    BikeCfgReadRange(h, &s->preload, &s->preloadCurrent, "Front_Suspension/Preload");
    BikeCfgReadRange(h, &s->rideHeight, &s->rideHeightCurrent, "Front_Suspension/RideHeight");
    CfgReadFloat(h, &s->rideHeightMinDist, "Front_Suspension/RideHeight/MinDist");
    CfgReadFloat(h, &s->topOutK, "Front_Suspension/TopOutSpring/K");
    CfgReadFloat(h, &s->topOutLength, "Front_Suspension/TopOutSpring/Length");
    return BikeReadDamper(h, &s->damper, "Front_Suspension", false);
}

static int BikeReadRearSuspension(LocalBike* bike, int h)
{
    BikeRearSuspension* s = &bike->rearSuspension;
    PhyCfgReadDouble(h, &s->mass, "Rear_Suspension/Mass");
    CfgReadFloats(h, &s->inertiaBox.x, 3, "Rear_Suspension/InertiaBox");
    CfgReadInt(h, &s->pivotDefault, "Rear_Suspension/PivotSetting");
    s->pivotCurrent = s->pivotDefault;
    CfgReadInt(h, &s->lengthDefault, "Rear_Suspension/LengthSetting");
    s->lengthCurrent = s->lengthDefault;
    CfgReadInt(h, &s->twinShock, "Rear_Suspension/TwinShock");
    BikeCfgReadRange(h, &s->spring, &s->springCurrent, "Rear_Suspension/Spring");
    BikeCfgReadRange(h, &s->preload, &s->preloadCurrent, "Rear_Suspension/Preload");
    BikeCfgReadRange(h, &s->rideHeight, &s->rideHeightCurrent, "Rear_Suspension/RideHeight");
    BikeCfgReadRange(h, &s->rodLength, &s->rodLengthCurrent, "Rear_Suspension/RodLength");
    CfgReadFloat(h, &s->topOutK, "Rear_Suspension/TopOutSpring/K");
    CfgReadFloat(h, &s->topOutLength, "Rear_Suspension/TopOutSpring/Length");
    if (BikeReadDamper(h, &s->damper, "Rear_Suspension", true) != 0)
        return 1;
    BikeCfgReadRange(h, &s->bumpStop, &s->bumpStopCurrent, "Rear_Suspension/BumpStop");
    CfgReadFloat(h, &s->bumpStopSpringBase, "Rear_Suspension/BumpStop/SpringBase");
    CfgReadFloat(h, &s->bumpStopSpringRisingRate, "Rear_Suspension/BumpStop/SpringRisingRate");
    CfgReadFloat(h, &s->bumpStopDampingBase, "Rear_Suspension/BumpStop/DampingBase");
    CfgReadFloat(h, &s->bumpStopDampingRisingRate, "Rear_Suspension/BumpStop/DampingRisingRate");
    return 0;
}

static int BikeReadSteering(LocalBike* bike, int h)
{
    BikeSteering* s = &bike->steering;
    PhyCfgReadDouble(h, &s->mass, "Steer/Mass");
    CfgReadFloats(h, &s->inertiaBox.x, 3, "Steer/InertiaBox");
    CfgReadInt(h, &s->rakeDefault, "Steer/RakeAngleSetting");
    s->rakeCurrent = s->rakeDefault;
    BikeCfgReadRange(h, &s->offset, &s->offsetCurrent, "Steer/Offset");
    BikeCfgReadRange(h, &s->forkOffset, &s->forkOffsetCurrent, "Steer/ForkOffset");
    PhyCfgReadDouble(h, &s->lock, "Steer/Lock");
    PhyCfgReadDouble(h, &s->spg0, "Steer/spg0");
    PhyCfgReadDouble(h, &s->spg1, "Steer/spg1");
    PhyCfgReadDouble(h, &s->sdg0, "Steer/sdg0");
    PhyCfgReadDouble(h, &s->sdg1, "Steer/sdg1");
    PhyCfgReadDouble(h, &s->sig0, "Steer/sig0");
    PhyCfgReadDouble(h, &s->sig1, "Steer/sig1");
    PhyCfgReadDouble(h, &s->kB, "Steer/KB");
    PhyCfgReadDouble(h, &s->kYaw, "Steer/KYaw");
    PhyCfgReadDouble(h, &s->kDamping0, "Steer/KDamping0");
    PhyCfgReadDouble(h, &s->kDamping1, "Steer/KDamping1");
    // A single damper value replaces the list of settings.
    if (PhyCfgReadDouble(h, &s->dampers[0].coefficient, "Steer/Damper") == 0) {
        PhyCfgReadDouble(h, &s->dampers[0].power, "Steer/DamperPower");
        s->damperCount = 1;
        s->damperDefault = 0;
        s->damperCurrent = 0;
        return 0;
    }
    for (int i = 0; i < BIKE_MAX_DAMPER_SETTINGS; i++) {
        float v[2];
        if (CfgReadFloats(h, v, 2, "Steer/Damper/Setting%d", i) != 0)
            break;
        s->dampers[i].coefficient = v[0];
        s->dampers[i].power = v[1];
        s->damperCount = i + 1;
    }
    return BikeReadIndex(h, &s->damperDefault, &s->damperCurrent, s->damperCount, "Steer/DamperSetting");
}

static void BikeReadAids(LocalBike* bike, int h)
{
    BikeAids* a = &bike->aids;
    CfgReadFloat(h, &a->autoClutchMinSpeed, "AutoClutch/MinRPM");
    CfgReadFloat(h, &a->autoClutchMaxSpeed, "AutoClutch/MaxRPM");
    a->autoClutchMinSpeed = BikeRpsF(a->autoClutchMinSpeed);
    a->autoClutchMaxSpeed = BikeRpsF(a->autoClutchMaxSpeed);
    CfgReadFloat(h, &a->shiftDeClutchTime, "ShiftHelp/DeClutchTime");
    CfgReadFloat(h, &a->shiftReClutchTime, "ShiftHelp/ReClutchTime");
    CfgReadFloat(h, &a->shiftLiftTime, "ShiftHelp/LiftTime");
    CfgReadFloat(h, &a->shiftLiftThrottle, "ShiftHelp/LiftThrottle");
    CfgReadFloat(h, &a->shiftBlipTime, "ShiftHelp/BlipTime");
    CfgReadFloat(h, &a->shiftBlipThrottle, "ShiftHelp/BlipThrottle");
    CfgReadFloat(h, &a->wheelingMinRatio, "WheelingHelp/MinRatio");
    CfgReadFloat(h, &a->wheelingMaxRatio, "WheelingHelp/MaxRatio");
    CfgReadFloat(h, &a->wheelingThrottle, "WheelingHelp/Throttle");
}

// Every aid starts off, the steering assist shaping the lean target gently.
static void BikeSetAidStartValues(LocalBike* bike)
{
    BikeAids* a = &bike->aids;
    a->autoClutch = 0;
    a->shiftHelp = 0;
    a->brakeHelp = 0;
    a->throttleHelp = 0;
    a->autoShift = 0;
    a->wheelingHelp = 0;
    a->steerAssistMode = 1;
    a->steerAssistStrength = 0.15f;
    a->brakeHelpSpeed = 8.0f;
    a->brakeHelpRate = 6.0f;
    a->riderFlagA = 0;
    a->riderMask = 0;
    a->autoDab = 0;
    a->riderFlagB = 0;
    a->respawnResetsTyres = 0;
    a->steerMode = 0;
    a->slideAssistMode = 0;
    a->slideAssistStrength = 0.0f;
}

// ---- the whole file ---------------------------------------------------------

static int BikeReadData(LocalBike* bike, int h, const char* folder, const char* tyresPath)
{
    char type[32];
    CfgReadString(h, type, sizeof(type), "type");
    if (StrICmp1252(type, "bike") != 0)
        return 1;
    char geomId[sizeof(BikeGeometry::geomId)];
    if (BikeCfgReadId(h, bike->id, sizeof(bike->id), "ID") == 2 ||
        BikeCfgReadId(h, geomId, sizeof(geomId), "geom_id") == 2)
        return 1;
    char path[STR_PATH_SIZE];
    BikeCfgReadFile(h, path, folder, "geom");
    if (BikeLoadGeometry(&bike->geometry, bike, path) != 0 || StrICmp1252(bike->geometry.geomId, geomId) != 0)
        return 1;
    if (BikeReadEngine(bike, h, folder) != 0 || BikeReadGearbox(bike, h) != 0 || BikeReadTyres(bike, h, tyresPath) != 0)
        return 1;
    for (int w = 0; w < 2; w++) {
        if (BikeReadWheelTyres(bike, h, w) != 0)
            return 1;
    }
    for (int w = 0; w < 2; w++) {
        if (BikeReadBrakes(bike, h, w) != 0)
            return 1;
    }
    BikeReadChassis(bike, h);
    BikeReadElectronics(bike, h);
    BikeReadAero(bike, h);
    if (BikeReadFrontSuspension(bike, h) != 0 || BikeReadRearSuspension(bike, h) != 0 || BikeReadSteering(bike, h) != 0)
        return 1;
    CfgReadInt(h, &bike->rider.kind, "Rider/Type");
    BikeReadAids(bike, h);
    return 0;
}

int BikeLoadData(LocalBike* bike, const char* dataPath, const char* tyresPath)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(dataPath));
    const int status = BikeReadData(bike, h, folder, tyresPath);
    CfgClose(h);
    if (status != 0) {
        BikeFreeData(bike);
        return 1;
    }
    BikeSetAidStartValues(bike);
    return 0;
}

int BikeLoadDirectSteer(LocalBike* bike, const char* dataPath)
{
    char path[STR_PATH_SIZE];
    int h = 0;
    if (!dataPath || BikeJoinPath(path, StrPathFolder(dataPath), "directsteer.cfg") != 0 || CfgOpen(&h, path) != 0)
        return 1;
    BikeSteering* s = &bike->steering;
    PhyCfgReadDouble(h, &s->directAngleP, "angle/P");
    PhyCfgReadDouble(h, &s->directAngleD, "angle/D");
    PhyCfgReadDouble(h, &s->directThresholdVelocity, "torque/threshold_velocity");
    CfgClose(h);
    return 0;
}

int BikeBuildTyreSetNames(LocalBike* bike)
{
    for (BikeWheel& wheel : bike->wheels) {
        wheel.tyreSetCount = 0;
        for (int j = 0; j < wheel.tyreCount && j < TYRE_MAX_KINDS; j++) {
            const TyreData& kind = wheel.tyres[j];
            for (int k = 1; k <= kind.numSets && wheel.tyreSetCount < BIKE_MAX_TYRE_SETS; k++) {
                TyreSet* set = &wheel.tyreSets[wheel.tyreSetCount++];
                std::snprintf(set->name, sizeof(set->name), "%s %d", kind.name, k);
                set->tyre = j;
            }
        }
    }
    return 0;
}

void BikeWheelSelectTyre(BikeWheel* wheel)
{
    const int k = wheel->currentTyre >= 0 && wheel->currentTyre < TYRE_MAX_KINDS ? wheel->currentTyre : 0;
    wheel->tyre = &wheel->tyres[k];
}

void BikeFreeData(LocalBike* bike)
{
    for (EngineMapping& map : bike->engine.maps) {
        MemFree(map.torque.points);
        MemFree(map.brake.points);
        map.torque.points = nullptr;
        map.torque.count = 0;
        map.brake.points = nullptr;
        map.brake.count = 0;
    }
}
