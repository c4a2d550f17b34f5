// Kart engine and engine curves files.
#include "engine/vehicles/kart/kart_engine.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/veh_cfg.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <memory>

// The model multiplies by the reciprocal of "engine/Ratio": 0 for a ratio
// whose reciprocal is not finite and positive.
static float KartRatioInverse(float ratio)
{
    // A ratio of 4 gives 0.25. Zero, negative and not-a-number fail the first test, and a ratio so
    // tiny that its reciprocal overflows fails the second. KartReadRunning takes the 0 as its sign
    // to refuse.
    return ratio > 0.0f && std::isfinite(1.0f / ratio) ? 1.0f / ratio : 0.0f;
}

static void KartRpmToRps(float* value)
{
    *value = static_cast<float>(*value * VEH_RPM_TO_RPS);
}

// Both curves of the open curves file. 0; 1 when one is refused.
static int KartReadCurves(KartEngine* e, int curves)
{
    // The brake curve is read even when the torque curve is refused, so the faults of both come
    // out in one load.
    int torqueBad = PhyCfgReadCurve(&e->torque, curves, "torque");
    // An engine whose torque curve has no point gives no torque at any
    // speed.
    int written = 0;
    // The empty curve is refused here only when the file itself gives torque/numpoints; the read
    // serves to find out whether the key is there, and its value is not used.
    if (!torqueBad && e->torque.count == 0 && CfgReadInt(curves, &written, "torque/numpoints") == 0)
        torqueBad =
            CfgNameRefusedKey(curves, "an engine's torque curve needs points; the kart is refused", "torque/numpoints");
    const int brakeBad = PhyCfgReadCurve(&e->brake, curves, "brake");
    return (torqueBad || brakeBad) ? 1 : 0;
}

// The model divides by the number of the formatted key: 0 when it is above
// 0; else the key is named and 1.
static int KartCheckDivisor(int h, bool positive, const char* key)
{
    // Callers pass the outcome of a > 0 test, so a value that is not a number is refused too. The
    // key goes through "%s" and is not itself read as a format.
    return positive
               ? 0
               : CfgNameRefusedKey(h, "the model divides by it, it must be above 0; the file is refused", "%s", key);
}

// "engine/electric" to "engine/BrokenTorque". 0; 1 for more than 6 limiters;
// at most limiterCap speeds are kept.
static int KartReadIdle(KartEngine* e, int h, int limiterCap)
{
    // This flag has to be read first: it decides which keys are read here and, in KartReadRunning,
    // which are read and checked.
    CfgReadInt(h, &e->electric, "engine/electric");
    CfgReadFloat(h, &e->stallSpeed, "engine/Stall/RPM");
    CfgReadFloat(h, &e->stallTorque, "engine/Stall/Torque");
    if (!e->electric) {
        VehCfgReadRangeKeys(h, &e->idle, &e->idleCurrent, "engine/IdleRange", "Engine/IdleSetting");
        CfgReadInt(h, &e->idleElectronic, "engine/IdleElectronic");
        // An electronic idle has a band, and KartApplyEngine sets the idle speed to its middle;
        // otherwise the file gives the speed directly.
        if (e->idleElectronic) {
            CfgReadFloat(h, &e->idleMin, "engine/IdleMinRPM");
            CfgReadFloat(h, &e->idleMax, "engine/IdleMaxRPM");
        } else {
            CfgReadFloat(h, &e->idleSpeed, "engine/IdleRPM");
        }
    }
    CfgReadInt(h, &e->limiterCount, "engine/NumLimiter");
    if (CfgCheckIndex(h, e->limiterCount, 0, KART_LIMITERS, "engine/NumLimiter") != 0) {
        // The count goes back to 0 so that no later loop runs past the limiter array with the
        // refused number.
        e->limiterCount = 0;
        return 1;
    }
    // The file's own number was checked above, and the cap only shortens the list: 4 limiters with
    // a cap of 2 keep the first 2 and are no refusal.
    e->limiterCount = std::min(e->limiterCount, limiterCap);
    for (int i = 0; i < e->limiterCount; i++)
        CfgReadFloat(h, &e->limiters[i], "engine/Limiter%d", i);
    CfgReadFloat(h, &e->breakingSpeed, "engine/BreakingRPM");
    CfgReadFloat(h, &e->brokenTorque, "engine/BrokenTorque");
    return 0;
}

// From "engine/FuelRatio" to "engine/TemperatureAlarm/max". 0; 1 when the
// engine could not be simulated.
static int KartReadRunning(KartEngineData* entry, int h)
{
    // KartReadIdle must have run, as e->electric is tested throughout.
    KartEngine* e = &entry->engine;
    if (!e->electric)
        CfgReadFloat(h, &e->fuelRatio, "engine/FuelRatio");
    CfgReadFloat(h, &entry->ratio, "engine/Ratio");
    // The test goes through the same reciprocal that KartApplyEngine stores, so a ratio accepted
    // here cannot turn into 0 there.
    int bad = KartCheckDivisor(h, KartRatioInverse(entry->ratio) != 0.0f, "engine/Ratio");
    if (!e->electric) {
        CfgReadFloat(h, &e->intakeScale, "engine/IntakeScale");
        VehCfgReadRangeKeys(h, &e->carburettor, &e->carburettorCurrent, "engine/CarburetorRange",
                            "Engine/CarburetorSetting");
        CfgReadFloat(h, &e->refCarburation, "engine/RefCarburation");
        // An electric engine never reads this key, so its 0 must not be refused.
        bad |= KartCheckDivisor(h, e->refCarburation > 0.0f, "engine/RefCarburation");
    }
    CfgReadFloat(h, &e->optTemperature, "engine/OptTemperature");
    PhyCfgReadDouble(h, &e->cylinderHeatTransfer, "engine/CylinderHeatTransferFactor");
    PhyCfgReadDouble(h, &e->cylinderMass, "engine/CylinderMassFactor");
    PhyCfgReadDouble(h, &e->staticCooling, "engine/StaticCoolingFactor");
    PhyCfgReadDouble(h, &e->cooling, "engine/CoolingFactor");
    PhyCfgReadDouble(h, &e->heating, "engine/HeatingFactor");
    PhyCfgReadDouble(h, &e->waterCooling, "engine/WaterCoolingFactor");
    PhyCfgReadDouble(h, &e->heatTransfer, "engine/HeatTransferFactor");
    PhyCfgReadDouble(h, &e->waterMass, "engine/WaterMassFactor");
    CfgReadInt(h, &e->thermostat, "engine/Thermostat");
    if (e->thermostat) {
        CfgReadFloat(h, &e->thermostatMin, "engine/ThermostatMin");
        CfgReadFloat(h, &e->thermostatMax, "engine/ThermostatMax");
    }
    VehCfgReadRangeKeys(h, &e->radiator, &e->radiatorCurrent, "engine/RadiatorRange", "Engine/RadiatorSetting");
    // The heat rates the step uses: the cylinder's only in a combustion
    // engine, the radiator's only with a radiator.
    if (!e->electric)
        bad |= VehCfgCheckHeatRate(h, e->cylinderHeatTransfer, "kart", "engine/CylinderHeatTransferFactor");
    bad |= VehCfgCheckHeatRate(h, e->staticCooling, "kart", "engine/StaticCoolingFactor");
    bad |= VehCfgCheckHeatRate(h, e->cooling, "kart", "engine/CoolingFactor");
    // Without a radiator these two rates are read but not checked, so any value in the file
    // passes.
    if (e->radiator.count != 0) {
        bad |= VehCfgCheckHeatRate(h, e->waterCooling, "kart", "engine/WaterCoolingFactor");
        bad |= VehCfgCheckHeatRate(h, e->heatTransfer, "kart", "engine/HeatTransferFactor");
    }

    KartClutch* c = &e->clutch;
    // The clutch has no key of its own to announce it: being able to read its maximum torque is
    // what makes it present. The starter below works the same way.
    c->present = CfgReadFloat(h, &c->maxTorque, "engine/Clutch/MaxTorque") == 0;
    if (c->present) {
        CfgReadFloat(h, &c->mapping, "engine/Clutch/Mapping");
        CfgReadFloat(h, &c->deadZone, "engine/Clutch/DeadZone");
        CfgReadInt(h, &c->centrifugal, "engine/Clutch/Centrifugal");
        if (c->centrifugal) {
            CfgReadFloat(h, &c->centrifugalMin, "engine/Clutch/MinRPM");
            CfgReadFloat(h, &c->centrifugalMax, "engine/Clutch/MaxRPM");
        }
        // The inertia matters as a divisor only with a clutch. KartReadEngineInfo must have read
        // it before calling this function.
        bad |= KartCheckDivisor(h, e->inertia > 0.0f, "engine/inertia");
    }
    e->starterPresent = CfgReadFloat(h, &e->starterTorque, "engine/Starter/torque") == 0;
    if (e->starterPresent)
        CfgReadFloat(h, &e->starterMaxSpeed, "engine/Starter/maxRPM");
    // These speeds, like all in the entry, stay in revolutions per minute until KartApplyEngine.
    CfgReadFloat(h, &e->shiftSpeed, "engine/ShiftRPM");
    CfgReadFloat(h, &e->maxSpeed, "engine/MaxRPM");
    CfgReadFloat(h, &e->temperatureAlarmMin, "engine/TemperatureAlarm/min");
    CfgReadFloat(h, &e->temperatureAlarmMax, "engine/TemperatureAlarm/max");
    return bad;
}

// 0; 1 for more than 9 gears, a ratio with a term not above 0 or a gear
// naming no ratio.
static int KartReadGearbox(KartGearbox* g, int h)
{
    CfgReadInt(h, &g->gearCount, "Gearbox/NumGears");
    if (CfgCheckIndex(h, g->gearCount, 0, KART_MAX_GEARS, "Gearbox/NumGears") != 0) {
        // Clearing the count keeps later loops over the gears inside their arrays.
        g->gearCount = 0;
        return 1;
    }
    int bad = 0;
    g->ratioCount = 0;
    // Ratios are numbered from 0 without gaps, and the first one that cannot be read ends the
    // list.
    for (int i = 0; i < KART_GEAR_RATIOS; i++) {
        int ab[2] = {0, 0};
        if (CfgReadInts(h, ab, 2, "Gearbox/Ratio%d", i) != 0)
            break;
        g->ratios[i].a = ab[0];
        g->ratios[i].b = ab[1];
        if (!(ab[0] > 0 && ab[1] > 0)) // the driveline divides by both
            bad = CfgNameRefusedKey(h, "both terms must be above 0; the file is refused", "Gearbox/Ratio%d", i);
        // A refused ratio is still counted, so the ones after it keep their numbers and the gear
        // check below does not name gears wrongly.
        g->ratioCount++;
    }
    for (int i = 0; i < g->gearCount; i++) {
        CfgReadInt(h, &g->gearDefault[i], "Gearbox/Gear%d", i);
        g->gearCurrent[i] = g->gearDefault[i];
        // Each gear is an index into the ratios, so ratioCount must be final by now. Three ratios
        // allow 0 to 2; with none the upper bound is -1 and no gear can pass.
        bad |= CfgCheckIndex(h, g->gearDefault[i], 0, g->ratioCount - 1, "Gearbox/Gear%d", i);
    }
    VehCfgReadShiftTimes(h, g);
    CfgReadFloat(h, &g->synchroDamage, "Gearbox/SyncroDamageFactor");
    for (KartAutoShift& a : g->autoShift)
        a = KartAutoShift{};
    // The loop includes gearCount, as entry 0 stands before the first gear: 6 gears read gear0 to
    // gear6. The array therefore needs KART_MAX_GEARS + 1 entries. Those beyond keep the values
    // cleared above.
    for (int i = 0; i <= g->gearCount; i++) {
        KartAutoShift* a = &g->autoShift[i];
        CfgReadFloat(h, &a->down, "Gearbox/autoshift/gear%d/down", i);
        CfgReadFloat(h, &a->up, "Gearbox/autoshift/gear%d/up", i);
    }
    return bad;
}

// Teeth "Driveline/<side>Sprocket/gear%d" and "Driveline/<side>SprocketSetting".
// 0; 1 for a sprocket without teeth or a default naming no sprocket.
static int KartReadSprockets(KartSprockets* s, int h, const char* side)
{
    int bad = 0;
    s->count = 0;
    for (int i = 0; i < KART_SPROCKETS; i++) {
        if (CfgReadInt(h, &s->teeth[i], "Driveline/%sSprocket/gear%d", side, i) != 0)
            break;
        if (!(s->teeth[i] > 0))
            bad = CfgNameRefusedKey(h, "a sprocket needs teeth; the file is refused", "Driveline/%sSprocket/gear%d",
                                    side, i);
        // A sprocket without teeth still counts, so the numbering and the check of the default
        // stay in line with the file.
        s->count++;
    }
    CfgReadInt(h, &s->defaultIndex, "Driveline/%sSprocketSetting", side);
    s->current = s->defaultIndex;
    // Three sprockets allow a default of 0 to 2. With none the bound is still 0, so a driveline
    // that lists no sprockets passes with the default 0.
    bad |= CfgCheckIndex(h, s->defaultIndex, 0, (s->count > 0 ? s->count : 1) - 1, "Driveline/%sSprocketSetting", side);
    return bad;
}

int KartReadEngineInfo(KartEngineData* entry, int h, const char* folder, int limiterCap)
{
    KartEngine* e = &entry->engine;
    CfgReadFloat(h, &e->mass, "engine/mass");
    // The box is 0.3 on each side for every engine; no key is read for it here.
    e->inertiaBox[0] = e->inertiaBox[1] = e->inertiaBox[2] = 0.3f;
    CfgReadFloat(h, &e->inertia, "engine/inertia");
    char curvesPath[STR_PATH_SIZE];
    int curves = 0;
    char curvesId[32];
    // Opening comes last in the chain, so a refusal before it leaves no file to close. A missing
    // id is not refused here; it stays empty and must then match an empty id in the curves file.
    if (VehCfgReadId(h, e->id, sizeof(e->id), "engine/id") == 2 ||
        VehCfgReadFile(h, curvesPath, folder, "engine/curves") != 0 || CfgOpen(&curves, curvesPath) != 0)
        return 1;
    // The curves file must carry the engine's id, ignoring case, before its curves are read.
    if (VehCfgReadId(curves, curvesId, sizeof(curvesId), "id") == 2 || StrICmp1252(curvesId, e->id) != 0 ||
        KartReadCurves(e, curves) != 0) {
        CfgClose(curves);
        return 1;
    }
    // From here refusals are added up instead of returning, so one load names the bad keys of all
    // the remaining sections.
    int bad = KartReadIdle(e, h, limiterCap);
    CfgClose(curves);
    bad |= KartReadRunning(entry, h);
    bad |= KartReadGearbox(&entry->gearbox, h);
    KartDriveline* d = &entry->driveline;
    PhyCfgReadDouble(h, &d->firstAxisInertia, "Driveline/FirstAxisInertia");
    PhyCfgReadDouble(h, &d->secondAxisInertia, "Driveline/SecondAxisInertia");
    // The first axis spins free while a gear is engaging.
    if (entry->gearbox.gearCount > 0)
        bad |= KartCheckDivisor(h, d->firstAxisInertia > 0.0, "Driveline/FirstAxisInertia");
    bad |= KartReadSprockets(&d->front, h, "F");
    bad |= KartReadSprockets(&d->rear, h, "R");
    // The share of the torque the driveline passes on.
    if (PhyCfgReadDouble(h, &d->efficiency, "Driveline/efficiency") == 0 &&
        !(d->efficiency > 0.0 && d->efficiency <= 1.0))
        bad |= CfgNameRefusedKey(h, "a driveline's efficiency must lie above 0 and at most 1; the kart is refused",
                                 "Driveline/efficiency");
    // The gathered results are brought down to plain 0 or 1.
    return bad ? 1 : 0;
}

// A copy of curve's points into to (flags 12); an empty curve when memory
// cannot be had.
static void KartCopyCurve(CurveTable* to, const CurveTable* from)
{
    // The old pointer in to is overwritten, not freed: after the block copy in KartApplyEngine it
    // is still the source's.
    to->flags = 12;
    to->count = 0;
    to->points = nullptr;
    if (from->count <= 0 || !from->points)
        return;
    const int bytes = from->count * static_cast<int>(sizeof(*from->points));
    to->points = static_cast<decltype(to->points)>(MemAlloc(bytes));
    if (!to->points)
        return;
    std::memcpy(to->points, from->points, static_cast<size_t>(bytes));
    // The count is set only once the points are in place, so a failed allocation leaves count 0
    // and no pointer.
    to->count = from->count;
}

void KartApplyEngine(LocalKart* kart, const KartEngineData* entry)
{
    KartEngine* e = &kart->engine;
    *e = entry->engine;
    // The assignment above copied the entry's point pointers too. These calls give the kart its
    // own points; without them kart and entry would free the same memory. Curves the kart held
    // before are not freed, so it must come without any.
    KartCopyCurve(&e->torque, &entry->engine.torque);
    KartCopyCurve(&e->brake, &entry->engine.brake);
    // The conversion is done on the kart's copy, once, and the entry stays in the file's units:
    // 6000 rpm becomes 100 per second.
    for (float* rpm :
         {&e->stallSpeed, &e->idleMin, &e->idleMax, &e->idleSpeed, &e->breakingSpeed, &e->clutch.centrifugalMin,
          &e->clutch.centrifugalMax, &e->starterMaxSpeed, &e->shiftSpeed, &e->maxSpeed})
        KartRpmToRps(rpm);
    // Both ends are already converted, so the mean must not go through the loop above again: 1800
    // and 2400 rpm are 30 and 40 here and give 35.
    if (e->idleElectronic)
        e->idleSpeed = (e->idleMin + e->idleMax) / 2.0f;
    // The count is clamped for an entry that did not get it through KartReadIdle.
    for (int i = 0; i < std::clamp(e->limiterCount, 0, static_cast<int>(KART_LIMITERS)); i++)
        KartRpmToRps(&e->limiters[i]);
    e->ratioInverse = KartRatioInverse(entry->ratio);
    kart->gearbox = entry->gearbox;
    // Every slot is converted, also the unused ones.
    for (KartAutoShift& a : kart->gearbox.autoShift) {
        KartRpmToRps(&a.down);
        KartRpmToRps(&a.up);
    }
    kart->driveline = entry->driveline;
}

void KartFreeEngineCurves(KartEngine* engine)
{
    for (CurveTable* c : {&engine->torque, &engine->brake}) {
        MemFree(c->points);
        // Each curve is left empty rather than pointing at freed memory, so the engine can still
        // be read or loaded again afterwards.
        c->points = nullptr;
        c->count = 0;
    }
}

int KartLoadEngine(LocalKart* kart, const char* path)
{
    // Cleared before anything can fail, so an engine file that does not open leaves an empty id
    // and not an earlier one.
    kart->engine.id[0] = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    // The curves file named in the engine file is looked up from the engine file's own folder.
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    auto entry = std::make_unique<KartEngineData>();
    // The cap equals the size of the limiter array, so no accepted limiter is dropped on this
    // path.
    const int bad = KartReadEngineInfo(entry.get(), h, folder, KART_LIMITERS);
    CfgClose(h);
    // What was read before a refusal stays in the kart, as the caller
    // discards it whole.
    KartApplyEngine(kart, entry.get());
    // This must follow KartApplyEngine, which copies the points. The kart has its own by now, and
    // the entry's would be lost when the record goes.
    KartFreeEngineCurves(&entry->engine);
    return bad;
}
