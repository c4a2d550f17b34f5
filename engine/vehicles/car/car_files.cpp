// The car data file with its geometry, engine curves and tyre-set files.
#include "engine/vehicles/car/car_files.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/car/car_axles.h"
#include "engine/vehicles/car/car_suspension.h"
#include "engine/vehicles/veh_cfg.h"

#include <cmath>
#include <cstdio>

namespace {

// Fixed contact values of every wheel: the tyre's heat exchange factors, its
// peak slips until the tyre model updates them, and the slide indicator's
// floors.
constexpr double kAirHeat = 0.001, kSpeedHeat = 0.0003, kCoreHeat = 0.05, kWaterHeat = 0.002;
constexpr float kPeakBrakeSlip = -0.15f, kPeakTractionSlip = 0.15f, kSlideSlip = 0.1f, kSlideSpeed = 8.0f;
// ReadAids gives these to the car as they stand; no key of the data file is read for them.
constexpr float kBrakeHelpSpeed = 8.0f, kBrakeHelpRamp = 6.0f;
constexpr float kWiperPeriod = 1.2f;

// The files give revolutions per minute and the engine model works in revolutions per second: 6000
// becomes 100.
float Rpm(float rpm)
{
    return static_cast<float>(rpm * VEH_RPM_TO_RPS);
}

// An rpm key read into rev/s (0 when missing).
void ReadRps(int h, float* out, const char* key)
{
    CfgReadFloat(h, out, "%s", key);
    *out = Rpm(*out);
}

// The type word must be "car" in any case.
int IsCarFile(int h)
{
    // Both the data file and the geometry file have to pass this test before anything else in them
    // is read.
    char type[16];
    CfgReadString(h, type, sizeof(type), "type");
    return StrICmp1252(type, "car") == 0;
}

// Ratio pairs "<format with index>" until the first missing key or max; a
// pair with a zero term is refused (the driveline divides by both).
int ReadRatioList(int h, CarRatioPair* list, int32_t* count, int max, const char* prefix, const char* key)
{
    *count = 0;
    // The list ends at the first gap: with entries 0, 1 and 3 in the file, count becomes 2 and
    // entry 3 is never looked at. An empty list is no failure here; the callers decide what it
    // means.
    for (int i = 0; i < max; i++) {
        int v[2];
        if (CfgReadInts(h, v, 2, "%s/%s%d", prefix, key, i) != 0)
            break;
        if (v[0] == 0 || v[1] == 0)
            return CfgNameRefusedKey(h, "a ratio's terms must not be 0; the car is refused", "%s/%s%d", prefix, key, i);
        list[i].first = v[0];
        list[i].second = v[1];
        *count = i + 1;
    }
    return 0;
}

// A default choice key; the current choice starts equal to it.
int ReadChoice(int h, int32_t* def, int32_t* current, int count, const char* key)
{
    // The list has to be read before its choice, since the check needs the count. The highest
    // index named in a refusal is count - 1, so 2 for a list of three, or 0 for an empty list.
    int v = 0;
    CfgReadInt(h, &v, "%s", key);
    *def = v;
    *current = v;
    return CarChoiceInvalid(v, count) ? CarNameOutside(h, key, count > 0 ? count - 1 : 0) : 0;
}

// Reads the curves from their own file and the speed limits from the data file. ReadEngine calls
// it only after the ids of both files have matched.
int ReadEngineStart(LocalCar* car, int h, int curves)
{
    CarEngineData* e = &car->engine;
    if (PhyCfgReadCurve(&e->torque, curves, "torque") != 0 || PhyCfgReadCurve(&e->brake, curves, "brake") != 0)
        return 1;
    // An engine whose torque curve has no point gives no torque at any
    // speed.
    int written = 0;
    // Refuses only a file that has the numpoints key and still yields no point; a file without the
    // key passes this test.
    if (e->torque.count == 0 && CfgReadInt(curves, &written, "torque/numpoints") == 0)
        return CfgNameRefusedKey(curves, "an engine's torque curve needs points; the car is refused",
                                 "torque/numpoints");
    ReadRps(h, &e->stallSpeed, "engine/Stall/RPM");
    CfgReadFloat(h, &e->stallTorque, "engine/Stall/Torque");
    CfgReadFloat(h, &e->idleThrottle, "engine/IdleThrottle");
    CfgReadInt(h, &e->electronicIdle, "engine/IdleElectronic");
    // With electronic idle the idle speed is the middle of the band: 600 and 1200 rpm give 10 and
    // 20 rev/s, and so 15. CarEngineReset starts an idling engine at this speed, while CarIdle
    // works on the band itself.
    if (e->electronicIdle) {
        ReadRps(h, &e->idleMinSpeed, "engine/IdleMinRPM");
        ReadRps(h, &e->idleMaxSpeed, "engine/IdleMaxRPM");
        e->idleSpeed = (e->idleMinSpeed + e->idleMaxSpeed) * 0.5f;
    } else {
        ReadRps(h, &e->idleSpeed, "engine/IdleRPM");
    }
    CfgReadInt(h, &e->limiterCount, "engine/NumLimiter");
    // Checked before the loop, which uses the count to index limiterSpeed.
    if (e->limiterCount < 0 || e->limiterCount > CAR_MAX_LIMITERS)
        return CarNameOutside(h, "engine/NumLimiter", CAR_MAX_LIMITERS);
    for (int i = 0; i < e->limiterCount; i++) {
        CfgReadFloat(h, &e->limiterSpeed[i], "engine/Limiter%d", i);
        // Converted by hand because ReadRps takes a finished key and cannot fill in the index.
        e->limiterSpeed[i] = Rpm(e->limiterSpeed[i]);
    }
    // A value of 0 switches over-rev damage off, because CarEngineWear returns at once without a
    // positive breaking speed.
    ReadRps(h, &e->breakingSpeed, "engine/BreakingRPM");
    CfgReadFloat(h, &e->brokenTorque, "engine/BrokenTorque");
    return 0;
}

// The index of the matching word is returned as the CAR_ROTATION value, so the order of the words
// has to follow that enum. An unknown word counts as longitudinal counter-clockwise.
int ReadRotationAxis(int h)
{
    static const char* const kWords[] = {"forward", "longitudinal clockwise", "counter-rotating",
                                         "longitudinal counter-clockwise"};
    char word[40];
    CfgReadString(h, word, sizeof(word), "engine/RotationAxis");
    for (int i = 0; i < 4; i++) {
        if (StrICmp1252(word, kWords[i]) == 0)
            return i;
    }
    return CAR_ROTATION_LONG_CCW;
}

// Reads what remains of the engine block. The engine inertia must already be in place, because the
// clutch check below looks at it.
int ReadEngineRest(LocalCar* car, int h)
{
    CarEngineData* e = &car->engine;
    CfgReadFloat(h, &e->fuelRatio, "engine/FuelRatio");
    e->rotationAxis = ReadRotationAxis(h);
    // Starts at 0, and the test below is written as not above 0 so that it also turns away a value
    // that is not a number.
    float ratio = 0;
    CfgReadFloat(h, &ratio, "engine/Ratio");
    // The engine's speed is the shaft's divided by it.
    if (!(ratio > 0))
        return CfgNameRefusedKey(h, "must be above 0; the car is refused", "engine/Ratio");
    // CarClutchStep multiplies the engine's speed by this to compare it with the first axis: a
    // ratio of 2 stores 0.5, so the axis turns at half the engine's speed when locked.
    e->inverseRatio = 1.0f / ratio;
    CfgReadFloat(h, &e->optTemperature, "engine/OptTemperature");
    PhyCfgReadDouble(h, &e->coolingFactor, "engine/CoolingFactor");
    PhyCfgReadDouble(h, &e->heatingFactor, "engine/HeatingFactor");
    PhyCfgReadDouble(h, &e->waterCoolingFactor, "engine/WaterCoolingFactor");
    PhyCfgReadDouble(h, &e->heatTransferFactor, "engine/HeatTransferFactor");
    // CarEngineHeat multiplies both factors by dt and a temperature difference. A rate so high
    // that one step moved more than the whole difference would make the temperatures swing instead
    // of settle.
    if (VehCfgCheckHeatRate(h, e->waterCoolingFactor, "car", "engine/WaterCoolingFactor") != 0 ||
        VehCfgCheckHeatRate(h, e->heatTransferFactor, "car", "engine/HeatTransferFactor") != 0)
        return 1;
    CfgReadFloat(h, &e->thermostatMin, "engine/ThermostatMin");
    CfgReadFloat(h, &e->thermostatMax, "engine/ThermostatMax");
    // The other turbo keys matter only with this flag, as CarTurboStep returns before using them
    // when it is 0.
    CfgReadInt(h, &e->turbo.valid, "engine/turbo/valid");
    if (e->turbo.valid) {
        CfgReadFloat(h, &e->turbo.turbineRatio, "engine/turbo/TurbineRatio");
        CfgReadFloat(h, &e->turbo.pressureBuildUp, "engine/turbo/PressureBuildUp");
        CfgReadFloat(h, &e->turbo.friction, "engine/turbo/Friction");
        CfgReadFloat(h, &e->turbo.compressorRatio, "engine/turbo/CompressorRatio");
        CfgReadFloat(h, &e->turbo.wastegateStart, "engine/turbo/WastegatePressureStart");
        CfgReadFloat(h, &e->turbo.wastegateEnd, "engine/turbo/WastegatePressureEnd");
    }
    // The presence of MaxTorque is what gives the car a clutch. Without it CarClutchStep hands the
    // whole engine torque to the first axis and leaves the engine speed alone.
    if (CfgReadFloat(h, &e->clutch.maxTorque, "engine/Clutch/MaxTorque") == 0) {
        e->clutch.valid = 1;
        CfgReadFloat(h, &e->clutch.mapping, "engine/Clutch/Mapping");
        CfgReadFloat(h, &e->clutch.deadZone, "engine/Clutch/DeadZone");
        // A declutched engine turns on its own inertia alone.
        if (!(e->inertia > 0))
            return CfgNameRefusedKey(h, "a car with a clutch needs an engine inertia above 0; the car is refused",
                                     "engine/inertia");
    }
    // Types 1 and 2 turn the engine with a torque up to an engine speed; type 3 reads a force and
    // a road speed instead and gets no torque from CarStarterTorque.
    CfgReadInt(h, &e->starter.type, "engine/Starter/Type");
    if (e->starter.type == 1 || e->starter.type == 2) {
        CfgReadFloat(h, &e->starter.torque, "engine/Starter/torque");
        ReadRps(h, &e->starter.maxSpeed, "engine/Starter/maxRPM");
    } else if (e->starter.type == 3) {
        CfgReadFloat(h, &e->starter.force, "engine/Starter/force");
        CfgReadFloat(h, &e->starter.maxRoadSpeed, "engine/Starter/maxSpeed");
    }
    CfgReadFloat(h, &e->oil.min, "engine/OilPressure/Min");
    CfgReadFloat(h, &e->oil.max, "engine/OilPressure/Max");
    // Not converted from rpm: CarOilTarget multiplies it by the revolutions per second above the
    // stall speed.
    CfgReadFloat(h, &e->oil.ratio, "engine/OilPressure/Ratio");
    CfgReadFloat(h, &e->oil.buildUp, "engine/OilPressure/BuildUp");
    ReadRps(h, &e->shiftSpeed, "engine/ShiftRPM");
    ReadRps(h, &e->maxSpeed, "engine/MaxRPM");
    CfgReadFloat(h, &e->tempAlarmMin, "engine/TemperatureAlarm/min");
    CfgReadFloat(h, &e->tempAlarmMax, "engine/TemperatureAlarm/max");
    return 0;
}

// The engine block with its curves file, which must carry "engine/id".
int ReadEngine(LocalCar* car, int h, const char* folder)
{
    // The inertia and id come first, then the curves file is opened and matched, and only then are
    // the other engine keys read. A result of 2 from VehCfgReadId is treated as a refusal; its
    // other results let the load go on.
    CarEngineData* e = &car->engine;
    CfgReadFloat(h, &e->inertia, "engine/inertia");
    if (VehCfgReadId(h, e->id, sizeof(e->id), "engine/id") == 2)
        return 1;
    char path[STR_PATH_SIZE];
    int curves = 0;
    if (VehCfgReadFile(h, path, folder, "engine/curves") == 0)
        CfgOpen(&curves, path);
    char curvesId[CAR_ID_SIZE] = "";
    if (curves != 0 && VehCfgReadId(curves, curvesId, sizeof(curvesId), "id") == 2) {
        CfgClose(curves);
        return 1;
    }
    // Keeps the curves of one engine from being loaded with the data of another. From here on each
    // way out has to close the curves file if it was opened.
    if (StrICmp1252(curvesId, e->id) != 0) {
        if (curves != 0)
            CfgClose(curves);
        return 1;
    }
    const int failed = ReadEngineStart(car, h, curves);
    if (curves != 0)
        CfgClose(curves);
    // The second half is read only when the first succeeded, and needs the data file alone, so the
    // curves are closed by now.
    return failed ? 1 : ReadEngineRest(car, h);
}

// Reads the gear sets, each with its own ratios and a chosen ratio per gear. The gear count has to
// be read and bounded before, as it drives the inner loop.
int ReadGearingSets(CarGearboxData* g, int h)
{
    g->setCount = 0;
    for (int s = 0; s < CAR_MAX_GEARING_SETS; s++) {
        CarGearingSet* set = &g->sets[s];
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "Gearbox/Gearing%d", s);
        if (ReadRatioList(h, set->ratios, &set->ratioCount, CAR_MAX_GEAR_RATIOS, prefix, "Ratio") != 0)
            return 1;
        // A set without ratios ends the search, so sets have to be numbered from 0 without a gap.
        if (set->ratioCount == 0)
            break;
        g->setCount = s + 1;
        CfgReadString(h, set->name, sizeof(set->name), "%s/name", prefix);
        for (int gear = 0; gear < g->gearCount; gear++) {
            CfgReadInt(h, &set->gearDefault[gear], "%s/Gear%d", prefix, gear);
            // The running choice starts as the default. It is an index into this set's ratios,
            // which is how CarGearRatiosSet looks the gear up.
            set->gearCurrent[gear] = set->gearDefault[gear];
            if (CarChoiceInvalid(set->gearDefault[gear], set->ratioCount)) {
                char key[CFG_KEY_SIZE];
                std::snprintf(key, sizeof(key), "%s/Gear%d", prefix, gear);
                return CarNameOutside(h, key, set->ratioCount > 0 ? set->ratioCount - 1 : 0);
            }
        }
    }
    // The first set is both the default and the one in use; no key is read for it.
    g->setDefault = 0;
    g->setCurrent = 0;
    return 0;
}

// Relies on the first axis inertia being loaded already, which is why ReadDataBody reads that
// driveline key ahead of this call.
int ReadGearbox(LocalCar* car, int h)
{
    CarGearboxData* g = &car->gearbox;
    CfgReadInt(h, &g->gearCount, "Gearbox/NumGears");
    if (g->gearCount < 0 || g->gearCount > CAR_MAX_GEARS)
        return CarNameOutside(h, "Gearbox/NumGears", CAR_MAX_GEARS);
    // The gears turn the first axis, whose speed law divides by its inertia.
    if (g->gearCount > 0 && !(car->engine.firstAxisInertia > 0))
        return CfgNameRefusedKey(h, "a car with gears needs it above 0; the car is refused",
                                 "Driveline/FirstAxisInertia");
    if (ReadGearingSets(g, h) != 0)
        return 1;
    float reverse = 0;
    if (CfgReadFloat(h, &reverse, "Gearbox/Reverse") == 0) {
        if (reverse == 0)
            return CfgNameRefusedKey(h, "the reverse ratio must not be 0; the car is refused", "Gearbox/Reverse");
        // Stored as output over input, like the forward ratios, and negative so the output turns
        // the other way: a reverse of 4 becomes -0.25.
        g->reverseRatio = -1.0f / reverse;
    } else {
        // A missing key is allowed and means the car has no reverse; CarGearRatiosSet then puts 0
        // in slot 1.
        g->noReverse = 1;
    }
    VehCfgReadShiftTimes(h, g);
    CfgReadFloat(h, &g->synchroDamageFactor, "Gearbox/SynchroDamageFactor");
    CfgReadInt(h, &g->type, "Gearbox/Type");
    CfgReadInt(h, &g->synchromesh, "Gearbox/Synchromesh");
    if (g->synchromesh)
        CfgReadFloat(h, &g->synchromeshMaxTorque, "Gearbox/SynchromeshMaxTorque");
    CfgReadInt(h, &g->semiAutomatic, "Gearbox/SemiAutomatic");
    // A semi-automatic box takes its pedal timing from the file, any other box only its cut-off
    // setting.
    if (g->semiAutomatic) {
        VehCfgReadPedalTimes(h, "Gearbox", g);
    } else {
        CfgReadInt(h, &g->cutOff, "Gearbox/CutOff");
    }
    // Gate positions belong to an H-pattern lever only.
    if (g->type == 0 && !g->semiAutomatic) {
        // Two slots more than there are gears, because slots 0 and 1 come before the first forward
        // gear: a five-speed box reads positions 0 to 6.
        for (int slot = 0; slot < g->gearCount + 2; slot++) {
            int pos[2];
            CfgReadInts(h, pos, 2, "Gearbox/Gear%d/Pos", slot);
            g->gate[slot] = CarGatePos{pos[0], pos[1]};
        }
    }
    return 0;
}

// As with the rotation axis, the index of the word is the returned CAR_DRIVE value, so the words
// keep the enum's order. Anything else counts as rear-wheel drive.
int ReadDriveTrain(int h)
{
    static const char* const kWords[] = {"RWD", "FWD", "AWD"};
    char word[16];
    CfgReadString(h, word, sizeof(word), "DriveLine/DriveTrain");
    for (int i = 0; i < 3; i++) {
        if (StrICmp1252(word, kWords[i]) == 0)
            return i;
    }
    return CAR_DRIVE_RWD;
}

int ReadDriveline(LocalCar* car, int h)
{
    CarDrivelineData* d = &car->driveline;
    CfgReadFloat(h, &d->inertia, "Driveline/DrivetrainInertia");
    CfgReadFloat(h, &d->friction, "Driveline/DrivetrainFriction");
    // The share of the torque the driveline passes on.
    if (CfgReadFloat(h, &d->efficiency, "Driveline/efficiency") == 0 &&
        !(d->efficiency > 0.0f && d->efficiency <= 1.0f))
        return CfgNameRefusedKey(h, "a driveline's efficiency must lie above 0 and at most 1; the car is refused",
                                 "Driveline/efficiency");
    // Has to be known before the differentials: every car loads the main one, and only an
    // all-wheel drive car the front and rear ones as well.
    d->driveTrain = ReadDriveTrain(h);
    if (CarLoadDifferential(&d->main, h, "differential") != 0)
        return 1;
    if (d->driveTrain == CAR_DRIVE_AWD && (CarLoadDifferential(&d->front, h, "front_differential") != 0 ||
                                           CarLoadDifferential(&d->rear, h, "rear_differential") != 0))
        return 1;
    if (ReadRatioList(h, d->finalRatios, &d->finalCount, CAR_MAX_FINAL_RATIOS, "Differential/FinalGearing", "Ratio") !=
        0)
        return 1;
    // Comes after the ratio list, whose count bounds the choice.
    if (ReadChoice(h, &d->finalDefault, &d->finalCurrent, d->finalCount, "Differential/FinalRatio") != 0)
        return 1;
    CarGearboxData* g = &car->gearbox;
    // All slots are cleared because the loop below fills only those of the gears this car has.
    for (CarAutoShiftSpeeds& a : g->autoShift)
        a = CarAutoShiftSpeeds{};
    // Uses the gear count and the same slot numbers as the gearbox, so ReadGearbox has to run
    // first. The speeds are converted by hand since their keys carry an index.
    for (int slot = 0; slot < g->gearCount + 2; slot++) {
        CfgReadFloat(h, &g->autoShift[slot].down, "Gearbox/autoshift/gear%d/down", slot);
        CfgReadFloat(h, &g->autoShift[slot].up, "Gearbox/autoshift/gear%d/up", slot);
        g->autoShift[slot].down = Rpm(g->autoShift[slot].down);
        g->autoShift[slot].up = Rpm(g->autoShift[slot].up);
    }
    return 0;
}

// The tyre-set types the data file declares, filled from the tyre-set file,
// whose "id" must equal "tyres/id".
int ReadTyres(LocalCar* car, int h, const char* tyrePath, const char* geomPath)
{
    // The declared types come first, because the tyre-set file only fills in what is declared
    // here.
    if (VehReadTyreSetTypes(h, &car->tyres) != 0)
        return 1;
    char id[CAR_ID_SIZE];
    if (VehCfgReadId(h, id, sizeof(id), "tyres/id") == 2)
        return 1;
    // Opened once just to see whether the file is there. A tyre file that cannot be opened is not
    // refused at this point; the id comparison at the end decides.
    int probe = 0;
    if (tyrePath && CfgOpen(&probe, tyrePath) == 0) {
        CfgClose(probe);
        const int wheels = car->geometry.axleCount * 2;
        // Remembers how many refusals have been named, so that the axle message below is added
        // only when the tyre loader failed without giving a reason itself.
        const int named = CfgRefusalsNamed();
        if (CarLoadTyreSets(&car->tyres, tyrePath, wheels) != 0) {
            if (CfgRefusalsNamed() == named && (wheels < 1 || wheels > VEH_MAX_WHEELS)) {
                char why[80];
                std::snprintf(why, sizeof(why), "the tyre sets fit 1 to %d axles; the car is refused",
                              VEH_MAX_WHEELS / 2);
                // The key at fault stands in the geometry file, which CarLoadGeometry has already
                // closed, so it is opened again to name the refusal there.
                int geometry = 0;
                if (CfgOpen(&geometry, geomPath) == 0) {
                    CfgNameRefusedKey(geometry, why, "num_axles");
                    CfgClose(geometry);
                }
            }
            return 1;
        }
    }
    // Tyres made for another car are turned away here, even when their file was read without
    // trouble.
    return StrICmp1252(car->tyres.tyresId, id) != 0 ? 1 : 0;
}

// A brake choice list: "<key>%d/Name" until the first missing name, each with
// its double value.
template <typename T>
void ReadBrakeList(int h, T* list, int32_t* count, const char* key, const char* valueKey, double T::*value)
{
    *count = 0;
    // Entries have to be numbered from 0 without a gap; those after the first missing name are
    // ignored.
    for (int i = 0; i < CAR_MAX_BRAKE_CHOICES; i++) {
        if (CfgReadString(h, list[i].name, sizeof(list[i].name), "brake/%s%d/Name", key, i) != 0)
            break;
        // The member pointer says which field takes the value, so one function serves both
        // leverages and master cylinders.
        PhyCfgReadDouble(h, &(list[i].*value), "brake/%s%d/%s", key, i, valueKey);
        *count = i + 1;
    }
}

// Each list is read before its choice, as ReadChoice checks the index against the count. The
// handbrake's keys are read only when the car has one.
int ReadBrakes(LocalCar* car, int h)
{
    CarBrakeData* b = &car->brakes;
    VehCfgReadRange(h, &b->bias, &b->biasCurrent, "brake/bias");
    CfgReadInt(h, &b->biasAdjustable, "brake/BiasAdjustable");
    CfgReadFloat(h, &b->driverMaxForce, "brake/DriverMaxForce");
    CfgReadFloat(h, &b->deadZone, "Brake/Deadzone");
    ReadBrakeList(h, b->leverages, &b->leverageCount, "leverage", "ratio", &CarBrakeLeverage::ratio);
    if (ReadChoice(h, &b->leverageDefault, &b->leverageCurrent, b->leverageCount, "brake/leveragesetting") != 0)
        return 1;
    ReadBrakeList(h, b->cylinders, &b->cylinderCount, "mastercylinder", "Diameter", &CarMasterCylinder::diameter);
    if (ReadChoice(h, &b->cylinderDefault, &b->cylinderCurrent, b->cylinderCount, "brake/mastercylindersetting") != 0)
        return 1;
    CfgReadInt(h, &b->handbrake.valid, "brake/handbrake/valid");
    if (b->handbrake.valid) {
        CfgReadFloat(h, &b->handbrake.driverMaxForce, "brake/handbrake/DriverMaxForce");
        CfgReadFloat(h, &b->handbrake.deadZone, "Brake/handbrake/Deadzone");
        CfgReadFloat(h, &b->handbrake.leverageRatio, "Brake/handbrake/leverageratio");
        CfgReadFloat(h, &b->handbrake.masterCylinderDiameter, "brake/handbrake/MasterCylinderDiameter");
    }
    return 0;
}

// The steering kind follows the first steered axle: a beam axle's link kind
// chooses pitman arm or pistons, any other kind steers through a rack.
int SteeringKind(const CarGeometry* geometry)
{
    for (int a = 0; a < geometry->axleCount; a++) {
        const CarAxleData* axle = &geometry->axles[a];
        // An axle that does not steer is passed over. The first one that does settles the kind,
        // and steered axles behind it have no say.
        if (axle->steerLink == CAR_LINK_NONE)
            continue;
        if (axle->kind != CAR_SUSP_BEAM)
            return CAR_STEER_RACK;
        if (axle->steerLink == CAR_LINK_DRAG)
            return CAR_STEER_PITMAN;
        if (axle->steerLink == CAR_LINK_STEER || axle->steerLink == CAR_LINK_REAR_STEER)
            return CAR_STEER_PISTONS;
        return CAR_STEER_RACK;
    }
    return CAR_STEER_RACK;
}

// Needs the geometry's axles, because the steering kind comes from them and decides which keys are
// read.
int ReadSteering(LocalCar* car, int h)
{
    CarSteeringData* s = &car->steering;
    s->kind = SteeringKind(&car->geometry);
    int failed = 0;
    if (s->kind == CAR_STEER_RACK) {
        CfgReadFloat(h, &s->rackLength, "steer/racklength");
        CfgReadInt(h, &s->rackDirection, "steer/rackdirection");
        VehCfgReadRangeKeys(h, &s->ratio, &s->ratioCurrent, "steer/ratio/range", "steer/ratio/Setting");
        CfgReadFloat(h, &s->lock, "steer/lock");
    } else if (s->kind == CAR_STEER_PITMAN) {
        CfgReadFloat(h, &s->columnRotation, "steer/rotation");
        CfgReadFloat(h, &s->columnRatio, "steer/columnratio");
        for (int i = 0; i < CAR_MAX_STEER_CHOICES; i++) {
            // A missing length ends the list of arms. The count is written only when an arm is
            // found, so without any it keeps the value it had on entry.
            if (CfgReadFloat(h, &s->pitmanArms[i].length, "steer/pitmanarm%d/length", i) != 0)
                break;
            CfgReadFloat(h, &s->pitmanArms[i].lock, "steer/pitmanarm%d/lock", i);
            s->pitmanCount = i + 1;
        }
        failed = ReadChoice(h, &s->pitmanDefault, &s->pitmanCurrent, s->pitmanCount, "steer/pitmanarmsetting");
    } else {
        CfgReadFloat(h, &s->columnRotation, "steer/rotation");
        // Built like the pitman arm list: the first missing ratio ends it, and the choice below is
        // checked against what was found.
        for (int i = 0; i < CAR_MAX_STEER_CHOICES; i++) {
            if (CfgReadFloat(h, &s->pistons[i].ratio, "steer/pistons%d/ratio", i) != 0)
                break;
            CfgReadFloat(h, &s->pistons[i].lock, "steer/pistons%d/lock", i);
            s->pistonCount = i + 1;
        }
        failed = ReadChoice(h, &s->pistonDefault, &s->pistonCurrent, s->pistonCount, "steer/pistonssetting");
    }
    CfgReadFloat(h, &s->rearSpeed, "steer/rear/speed");
    return failed;
}

void ReadAero(LocalCar* car, int h)
{
    CarAeroData* a = &car->aero;
    // Fixed starting factors, set before the file is read; no key changes them.
    const float factors[6] = {1, 1, 1, 1, 0, 1};
    for (int i = 0; i < 6; i++)
        a->factors[i] = factors[i];
    CfgReadFloat(h, &a->area[0], "Aero/Area/X");
    CfgReadFloat(h, &a->area[1], "Aero/Area/Y");
    CfgReadFloat(h, &a->area[2], "Aero/Area/Z");
    CfgReadFloat(h, &a->drag, "Aero/Cx");
    CfgReadFloat(h, &a->lift, "Aero/Cl");
    CfgReadFloat(h, &a->rotation[0], "Aero/Rot/X");
    CfgReadFloat(h, &a->rotation[1], "Aero/Rot/Y");
    CfgReadFloat(h, &a->rotation[2], "Aero/Rot/Z");
    CfgReadInt(h, &a->diffuser.valid, "Aero/Diffuser/Valid");
    if (a->diffuser.valid) {
        CfgReadFloat(h, &a->diffuser.lift, "Aero/Diffuser/Cl");
        CfgReadFloat(h, &a->diffuser.optDistance, "Aero/Diffuser/OptDistance");
        CfgReadFloat(h, &a->diffuser.maxDistance, "Aero/Diffuser/MaxDistance");
    }
    for (int i = 0; i < 2; i++) {
        CarWingData* w = &car->wings[i];
        CfgReadInt(h, &w->valid, "Wing%d/Valid", i);
        // A wing that is not valid keeps its other fields as they were, so users have to check the
        // flag first.
        if (!w->valid)
            continue;
        char prefix[32];
        std::snprintf(prefix, sizeof(prefix), "Wing%d/Angle", i);
        VehCfgReadRange(h, &w->angle, &w->angleCurrent, prefix);
        CfgReadInt(h, &w->split, "Wing%d/Split", i);
        CfgReadFloat(h, &w->dragSlope, "Wing%d/AoA/Cd", i);
        CfgReadFloat(h, &w->liftSlope, "Wing%d/AoA/Cl", i);
        CfgReadFloat(h, &w->aoaBase, "Wing%d/AoA/Base", i);
        CfgReadFloat(h, &w->aoaCritical, "Wing%d/AoA/Critical", i);
        CfgReadFloat(h, &w->areaLat, "Wing%d/AreaLat", i);
        CfgReadFloat(h, &w->yawOffset, "Wing%d/YawOffset", i);
        // The file gives degrees. Cosine and sine are stored once here so that they need not be
        // worked out again while driving: an offset of 90 gives about 0 and 1.
        const double yaw = w->yawOffset * MTH_DEG_TO_RAD;
        w->yawCos = static_cast<float>(std::cos(yaw));
        w->yawSin = static_cast<float>(std::sin(yaw));
        CfgReadInt(h, &w->movable, "Wing%d/Movable", i);
        // The moving speed is read only for a movable wing.
        if (w->movable)
            CfgReadFloat(h, &w->moveVelocity, "Wing%d/MoveVelocity", i);
    }
}

int ReadChassis(LocalCar* car, int h)
{
    CfgReadFloat(h, &car->chassisMass, "Chassis/Mass");
    CfgReadFloats(h, car->chassisInertia, 3, "Chassis/Inertia");
    CarBallastData* b = &car->ballast;
    // The mass key alone decides whether the car carries ballast; its box, position and shifts are
    // read only then.
    if (CfgReadFloat(h, &b->mass, "chassis/ballast/mass") == 0) {
        b->valid = 1;
        CfgReadFloats(h, b->inertiaBox, 3, "Chassis/ballast/InertiaBox");
        CfgReadFloats(h, b->position, 3, "chassis/ballast/pos");
        VehCfgReadRangeKeys(h, &b->longShift, &b->longShiftCurrent, "chassis/ballast/LongShift/range",
                            "chassis/ballast/LongShift/setting");
        VehCfgReadRangeKeys(h, &b->latShift, &b->latShiftCurrent, "chassis/ballast/LatShift/range",
                            "chassis/ballast/LatShift/setting");
    }
    // Adds the data file's values to the parts that CarLoadGeometry read from the geometry file,
    // so the geometry has to be loaded first. Its result becomes the result of the whole chassis
    // section.
    return PhyPartsLoadParams(&car->parts, h, 0);
}

void ReadAids(LocalCar* car, int h)
{
    CarAids* a = &car->aids;
    ReadRps(h, &a->autoClutch.minSpeed, "AutoClutch/MinRPM");
    ReadRps(h, &a->autoClutch.maxSpeed, "AutoClutch/MaxRPM");
    VehCfgReadPedalTimes(h, "ShiftHelp", &a->shiftHelp);
    a->brakeHelpSpeed = kBrakeHelpSpeed;
    a->brakeHelpRamp = kBrakeHelpRamp;
}

// Everything after the geometry, in the order of the file's sections.
int ReadDataBody(LocalCar* car, int h, const char* folder, const char* tyrePath, const char* geomPath)
{
    // The engine comes first because later sections are checked against it. Each section returns
    // non-zero on refusal, and the rest is then left unread.
    if (ReadEngine(car, h, folder) != 0)
        return 1;
    VehCfgReadRangeKeys(h, &car->fuelTank.capacity, &car->fuelTank.capacityCurrent, "FuelTank/CapacityRange",
                        "FuelTank/CapacitySetting");
    CfgReadFloat(h, &car->fuelTank.length, "fueltank/Length");
    CfgReadFloat(h, &car->fuelTank.width, "fueltank/Width");
    // Read here rather than with the driveline, because ReadGearbox refuses a car with gears whose
    // first axis inertia is not above 0.
    CfgReadFloat(h, &car->engine.firstAxisInertia, "Driveline/FirstAxisInertia");
    CfgReadFloat(h, &car->engine.firstAxisFriction, "Driveline/FirstAxisFriction");
    // The calls run from left to right and that order is needed: the driveline uses the gear
    // count, and a refusal stops the calls after it.
    if (ReadGearbox(car, h) != 0 || ReadDriveline(car, h) != 0 || ReadTyres(car, h, tyrePath, geomPath) != 0)
        return 1;
    // Two wheels per axle, so a car with two axles fills wheels 0 to 3. CarLoadGeometry has
    // already limited the axle count.
    const int wheels = car->geometry.axleCount * 2;
    for (int w = 0; w < wheels; w++) {
        CarWheel* wheel = &car->wheels[w];
        CfgReadFloat(h, &wheel->friction, "wheel%d/Friction", w);
        wheel->airHeatFactor = kAirHeat;
        wheel->speedHeatFactor = kSpeedHeat;
        wheel->coreHeatFactor = kCoreHeat;
        wheel->waterHeatFactor = kWaterHeat;
        wheel->peakBrakeSlip = kPeakBrakeSlip;
        wheel->peakTractionSlip = kPeakTractionSlip;
        wheel->slideSlip = kSlideSlip;
        wheel->slideSpeed = kSlideSpeed;
    }
    if (ReadBrakes(car, h) != 0)
        return 1;
    for (int w = 0; w < wheels; w++)
        CfgReadFloat(h, &car->wheels[w].brakePressureToTorque, "wheel%d/brake/PressureToTorque", w);
    CfgReadInt(h, &car->asymmetrical, "asymmetrical");
    for (int a = 0; a < car->geometry.axleCount; a++) {
        if (CarLoadAxle(car, h, a) != 0)
            return 1;
    }
    if (ReadSteering(car, h) != 0)
        return 1;
    ReadAero(car, h);
    if (ReadChassis(car, h) != 0)
        return 1;
    CfgReadInt(h, &car->pitLimiter.present, "ECU/PitLimiter");
    CfgReadInt(h, &car->closedWheels, "Chassis/ClosedWheel");
    CfgReadInt(h, &car->closedCockpit, "Chassis/ClosedCockpit");
    // The car has a single wiper speed, and its period goes into entry 1, not entry 0.
    car->wipers.speedCount = 1;
    car->wipers.period[1] = kWiperPeriod;
    ReadAids(car, h);
    return 0;
}

} // namespace

// Returns 0 when read, 1 when the file cannot be opened or is no car file, and 2 when its content
// is refused. The chassis and parts pointers may be null; their sections are then skipped.
int CarLoadGeometry(CarGeometry* g, CollisionSet* chassis, DetachableParts* parts, const char* path)
{
    // Cleared before the first return, so that an id from an earlier load cannot match after a
    // failed one.
    g->id[0] = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    if (!IsCarFile(h)) {
        CfgClose(h);
        return 1;
    }
    int refused = VehCfgReadId(h, g->id, sizeof(g->id), "id") == 2;
    struct Point {
        const char* key;
        float* value;
    };
    // Pairs each key with the three floats it fills, so a new point needs only a line here and a
    // field in the geometry.
    const Point points[] = {
        {"chassis_mass", g->chassisMass},
        {"pressure_center", g->pressureCentre},
        {"pressure_center2", g->pressureCentre2},
        {"diffuser", g->diffuser},
        {"bottom_frontleft", g->bottomFrontLeft},
        {"bottom_frontright", g->bottomFrontRight},
        {"bottom_rearleft", g->bottomRearLeft},
        {"bottom_rearright", g->bottomRearRight},
        {"wing_frontleft", g->wingFrontLeft},
        {"wing_frontright", g->wingFrontRight},
        {"wing_rear", g->wingRear},
        {"wing_rear2", g->wingRear2},
        {"fuel", g->fuel},
        {"driver_mass", g->driverMass},
        {"driver", g->driver},
        {"driver_eyes", g->driverEyes},
        {"t-cam", g->tCam},
        {"b-box", g->boundingBox},
    };
    for (const Point& p : points)
        CfgReadFloats(h, p.value, 3, "%s", p.key);
    CfgReadInt(h, &g->axleCount, "num_axles");
    // Kept for the refusal message below, which should show the number in the file and not the
    // limited one.
    const int fileAxles = g->axleCount;
    if (g->axleCount < 0)
        refused = CfgNameRefusedKey(h, "must not be below 0; the car is refused", "num_axles");
    // A file with more axles is not refused: only the first CAR_MAX_AXLES are loaded.
    if (g->axleCount > CAR_MAX_AXLES)
        g->axleCount = CAR_MAX_AXLES;
    // Ends at the first refused axle, so the message names that one. A negative axle count never
    // enters the loop.
    for (int a = 0; a < g->axleCount && !refused; a++) {
        char prefix[16];
        std::snprintf(prefix, sizeof(prefix), "axle%d", a);
        // An axle the model could not simulate is refused rather than left
        // an all-zero beam.
        const int named = CfgRefusalsNamed();
        // The count of named refusals shows whether the suspension reader gave its own reason; the
        // general message about the type is added only if it did not.
        refused = CarLoadSuspension(&g->axles[a], h, prefix) != 0;
        if (refused && CfgRefusalsNamed() == named) {
            char why[160];
            std::snprintf(why, sizeof(why),
                          "is no axle type (beam, doublewishbone, macpherson, solid) for axle %d of num_axles = %d; "
                          "the car is refused",
                          a, fileAxles);
            CfgNameRefusedKey(h, why, "%s/type", prefix);
        }
    }
    CfgReadFloats(h, g->steerColumn, 3, "steercolumn");
    // A collision set or part list its reader refuses would leave the car
    // without its shape or its wings unnoticed.
    if (!refused && chassis && PhyCollSetLoad(chassis, h, "chassis") != 0)
        refused = 1;
    if (!refused && parts && PhyPartsLoadGeometry(parts, h) != 0)
        refused = 1;
    // Reached on success and refusal alike, so the handle is closed once whatever the sections
    // above decided.
    CfgClose(h);
    return refused ? 2 : 0;
}

// The data file open in h, the geometry file and the tyre-set file: 0 read,
// 1 refused.
static int CarReadFamily(LocalCar* car, int h, const char* dataPath, const char* tyrePath)
{
    // The data file has to be a car file with an acceptable id before any file it names is opened.
    int failed = !IsCarFile(h) || VehCfgReadId(h, car->id, sizeof(car->id), "ID") == 2;
    char folder[STR_PATH_SIZE];
    // File names inside the data file are looked up from the folder it lies in, both the geometry
    // here and the curves in ReadEngine.
    StrCopy(folder, sizeof(folder), StrPathFolder(dataPath));
    char geomPath[STR_PATH_SIZE] = "";
    if (!failed) {
        VehCfgReadFile(h, geomPath, folder, "geom");
        // A geometry file that cannot be read keeps the empty id.
        failed = CarLoadGeometry(&car->geometry, &car->chassisColl, &car->parts, geomPath) == 2 ||
                 StrICmp1252(car->geometry.id, car->id) != 0;
    }
    // The body runs only with matching geometry in place, since its wheel, axle, tyre and steering
    // sections go by the axle count or axle kinds.
    if (!failed)
        failed = ReadDataBody(car, h, folder, tyrePath, geomPath);
    return failed ? 1 : 0;
}

// Loads a car from its data file: 0 when all is read, non-zero when it is refused. The record
// should arrive cleared, because flags such as the clutch's, the ballast's and noReverse are only
// ever set during the load. After a refusal it may be partly filled, curves included.
int CarLoadData(LocalCar* car, const char* dataPath, const char* tyrePath)
{
    int h = 0;
    if (!dataPath || CfgOpen(&h, dataPath) != 0)
        return 1;
    // Every file of the family is read inside: numbers beyond what the model
    // bears in any of them refuse the car.
    const int failed = VehLoadBounded([&] { return CarReadFamily(car, h, dataPath, tyrePath); });
    // The data file stays open while the whole family is read, since the sections keep reading
    // from this handle.
    CfgClose(h);
    return failed;
}

// Releases what the load allocated for the curves and the detachable parts. The rest of the record
// keeps its values, so this does not make it ready for a new load.
void CarFreeData(LocalCar* car)
{
    // Room for the two engine curves and two motion ratio curves per axle. Another curve in the
    // car record needs a place here too, or its points are never released.
    CurveTable* curves[2 + CAR_MAX_AXLES * 2] = {&car->engine.torque, &car->engine.brake};
    int n = 2;
    for (CarAxle& axle : car->axles) {
        for (CarAxleSide& side : axle.sides)
            curves[n++] = &side.motionRatio;
    }
    for (CurveTable* c : curves) {
        // The pointer and the count are cleared together, so that no curve still claims points
        // after they are gone.
        MemFree(c->points);
        c->points = nullptr;
        c->count = 0;
    }
    PhyPartsFree(&car->parts);
}
