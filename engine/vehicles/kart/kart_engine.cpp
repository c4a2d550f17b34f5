// Kart engine and engine curves files.
#include "engine/vehicles/kart/kart_engine.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/vehicles/veh_cfg.h"

#include <cmath>

static void KartReadRpm(int h, float* out, const char* key)
{
    CfgReadFloat(h, out, "%s", key);
    *out = static_cast<float>(*out * VEH_RPM_TO_RPS);
}

// Both curves of the open curves file. 0; 1 when one is refused.
static int KartReadCurves(KartEngineData* e, int curves)
{
    const int torqueBad = PhyCfgReadCurve(&e->torque, curves, "torque");
    const int brakeBad = PhyCfgReadCurve(&e->brake, curves, "brake");
    return (torqueBad || brakeBad) ? 1 : 0;
}

// "engine/electric" to "engine/BrokenTorque". 0; 1 for more than 6 limiters.
static int KartReadIdle(KartEngineData* e, int h)
{
    CfgReadInt(h, &e->electric, "engine/electric");
    KartReadRpm(h, &e->stallSpeed, "engine/Stall/RPM");
    CfgReadFloat(h, &e->stallTorque, "engine/Stall/Torque");
    if (!e->electric) {
        VehCfgReadRangeKeys(h, &e->idle, &e->idleCurrent, "engine/IdleRange", "Engine/IdleSetting");
        CfgReadInt(h, &e->idleElectronic, "engine/IdleElectronic");
        if (e->idleElectronic) {
            KartReadRpm(h, &e->idleMin, "engine/IdleMinRPM");
            KartReadRpm(h, &e->idleMax, "engine/IdleMaxRPM");
            e->idleSpeed = (e->idleMin + e->idleMax) / 2.0f;
        } else {
            KartReadRpm(h, &e->idleSpeed, "engine/IdleRPM");
        }
    }
    CfgReadInt(h, &e->limiterCount, "engine/NumLimiter");
    if (e->limiterCount < 0 || e->limiterCount > KART_LIMITERS) {
        e->limiterCount = 0;
        return 1;
    }
    for (int i = 0; i < e->limiterCount; i++) {
        CfgReadFloat(h, &e->limiters[i], "engine/Limiter%d", i);
        e->limiters[i] = static_cast<float>(e->limiters[i] * VEH_RPM_TO_RPS);
    }
    KartReadRpm(h, &e->breakingSpeed, "engine/BreakingRPM");
    CfgReadFloat(h, &e->brokenTorque, "engine/BrokenTorque");
    return 0;
}

// From "engine/FuelRatio" to "engine/TemperatureAlarm/max". 0; 1 when the
// engine could not be simulated.
static int KartReadRunning(KartEngineData* e, int h)
{
    if (!e->electric)
        CfgReadFloat(h, &e->fuelRatio, "engine/FuelRatio");
    float ratio = 0.0f;
    CfgReadFloat(h, &ratio, "engine/Ratio");
    // The model multiplies by the reciprocal: a ratio of 0 would make it
    // infinite.
    int bad = !(ratio > 0.0f) || !std::isfinite(1.0f / ratio);
    e->ratioInverse = bad ? 0.0f : 1.0f / ratio;
    if (!e->electric) {
        CfgReadFloat(h, &e->intakeScale, "engine/IntakeScale");
        VehCfgReadRangeKeys(h, &e->carburettor, &e->carburettorCurrent, "engine/CarburetorRange",
                            "Engine/CarburetorSetting");
        CfgReadFloat(h, &e->refCarburation, "engine/RefCarburation");
        bad |= !(e->refCarburation > 0.0f); // the mixture is divided by it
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

    KartClutch* c = &e->clutch;
    c->present = CfgReadFloat(h, &c->maxTorque, "engine/Clutch/MaxTorque") == 0;
    if (c->present) {
        CfgReadFloat(h, &c->mapping, "engine/Clutch/Mapping");
        CfgReadFloat(h, &c->deadZone, "engine/Clutch/DeadZone");
        CfgReadInt(h, &c->centrifugal, "engine/Clutch/Centrifugal");
        if (c->centrifugal) {
            KartReadRpm(h, &c->centrifugalMin, "engine/Clutch/MinRPM");
            KartReadRpm(h, &c->centrifugalMax, "engine/Clutch/MaxRPM");
        }
        bad |= !(e->inertia > 0.0f); // the engine's spin is divided by it
    }
    e->starterPresent = CfgReadFloat(h, &e->starterTorque, "engine/Starter/torque") == 0;
    if (e->starterPresent)
        KartReadRpm(h, &e->starterMaxSpeed, "engine/Starter/maxRPM");
    KartReadRpm(h, &e->shiftSpeed, "engine/ShiftRPM");
    KartReadRpm(h, &e->maxSpeed, "engine/MaxRPM");
    CfgReadFloat(h, &e->temperatureAlarmMin, "engine/TemperatureAlarm/min");
    CfgReadFloat(h, &e->temperatureAlarmMax, "engine/TemperatureAlarm/max");
    return bad;
}

// 0; 1 for more than 9 gears, a ratio with a term not above 0 or a gear
// naming no ratio.
static int KartReadGearbox(KartGearbox* g, int h)
{
    CfgReadInt(h, &g->gearCount, "Gearbox/NumGears");
    if (g->gearCount < 0 || g->gearCount > KART_MAX_GEARS) {
        g->gearCount = 0;
        return 1;
    }
    int bad = 0;
    g->ratioCount = 0;
    for (int i = 0; i < KART_GEAR_RATIOS; i++) {
        int ab[2] = {0, 0};
        if (CfgReadInts(h, ab, 2, "Gearbox/Ratio%d", i) != 0)
            break;
        g->ratios[i].a = ab[0];
        g->ratios[i].b = ab[1];
        bad |= !(ab[0] > 0 && ab[1] > 0); // the driveline divides by both
        g->ratioCount++;
    }
    for (int i = 0; i < g->gearCount; i++) {
        CfgReadInt(h, &g->gearDefault[i], "Gearbox/Gear%d", i);
        g->gearCurrent[i] = g->gearDefault[i];
        bad |= !(g->gearDefault[i] >= 0 && g->gearDefault[i] < g->ratioCount);
    }
    CfgReadFloat(h, &g->upShiftTime, "Gearbox/UpShiftTime");
    CfgReadFloat(h, &g->downShiftTime, "Gearbox/DownShiftTime");
    CfgReadFloat(h, &g->disengageTime, "Gearbox/DisengageTime");
    CfgReadFloat(h, &g->disengageMaxTorque, "Gearbox/DisengageMaxTorque");
    CfgReadFloat(h, &g->engageTime, "Gearbox/EngageTime");
    CfgReadFloat(h, &g->engageMaxSpeedDiff, "Gearbox/EngageMaxSpeedDiff");
    CfgReadFloat(h, &g->synchroDamage, "Gearbox/SyncroDamageFactor");
    for (KartAutoShift& a : g->autoShift)
        a = KartAutoShift{};
    for (int i = 0; i <= g->gearCount; i++) {
        KartAutoShift* a = &g->autoShift[i];
        CfgReadFloat(h, &a->down, "Gearbox/autoshift/gear%d/down", i);
        CfgReadFloat(h, &a->up, "Gearbox/autoshift/gear%d/up", i);
        a->down = static_cast<float>(a->down * VEH_RPM_TO_RPS);
        a->up = static_cast<float>(a->up * VEH_RPM_TO_RPS);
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
        bad |= !(s->teeth[i] > 0);
        s->count++;
    }
    CfgReadInt(h, &s->defaultIndex, "Driveline/%sSprocketSetting", side);
    s->current = s->defaultIndex;
    bad |= !(s->defaultIndex >= 0 && s->defaultIndex < (s->count > 0 ? s->count : 1));
    return bad;
}

int KartLoadEngine(LocalKart* kart, const char* path)
{
    KartEngineData* e = &kart->engine;
    e->id[0] = 0;
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    CfgReadFloat(h, &e->mass, "engine/mass");
    e->inertiaBox[0] = e->inertiaBox[1] = e->inertiaBox[2] = 0.3f;
    CfgReadFloat(h, &e->inertia, "engine/inertia");
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    char curvesPath[STR_PATH_SIZE];
    int curves = 0;
    char curvesId[32];
    if (VehCfgReadId(h, e->id, sizeof(e->id), "engine/id") == 2 ||
        VehCfgReadFile(h, curvesPath, folder, "engine/curves") != 0 || CfgOpen(&curves, curvesPath) != 0) {
        CfgClose(h);
        return 1;
    }
    if (VehCfgReadId(curves, curvesId, sizeof(curvesId), "id") == 2 || StrICmp1252(curvesId, e->id) != 0 ||
        KartReadCurves(e, curves) != 0) {
        CfgClose(curves);
        CfgClose(h);
        return 1;
    }
    int bad = KartReadIdle(e, h);
    CfgClose(curves);
    bad |= KartReadRunning(e, h);
    bad |= KartReadGearbox(&kart->gearbox, h);
    KartDriveline* d = &kart->driveline;
    PhyCfgReadDouble(h, &d->firstAxisInertia, "Driveline/FirstAxisInertia");
    PhyCfgReadDouble(h, &d->secondAxisInertia, "Driveline/SecondAxisInertia");
    // The first axis spins free while a gear is engaging.
    bad |= kart->gearbox.gearCount > 0 && !(d->firstAxisInertia > 0.0);
    bad |= KartReadSprockets(&d->front, h, "F");
    bad |= KartReadSprockets(&d->rear, h, "R");
    PhyCfgReadDouble(h, &d->efficiency, "Driveline/efficiency");
    CfgClose(h);
    return bad ? 1 : 0;
}
