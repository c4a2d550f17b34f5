// Kart definition file and the loading of the whole family.
#include "engine/vehicles/kart/kart_data.h"

#include "engine/core/cfg_file.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/vehicles/kart/kart_chassis.h"
#include "engine/vehicles/kart/kart_engine.h"
#include "engine/vehicles/kart/kart_files.h"
#include "engine/vehicles/veh_cfg.h"

#include <initializer_list>

// A part file that cannot be opened is not refused here: it leaves its id
// empty and the id compare decides.
static int KartFileOpens(const char* path)
{
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 0;
    CfgClose(h);
    return 1;
}

// Reads the definition's id key for a part, then the part file when it
// opens. 0 when the part's id equals the key (ignoring case); else 1.
static int KartLoadPart(LocalKart* kart, int def, const char* key, const char* path, const char* partId,
                        int (*load)(LocalKart*, const char*))
{
    char expected[32];
    if (VehCfgReadId(def, expected, sizeof(expected), "%s", key) == 2)
        return 1;
    if (KartFileOpens(path) && load(kart, path) != 0)
        return 1;
    return StrICmp1252(expected, partId) != 0 ? 1 : 0;
}

static void KartReadBatteries(KartBatteryPacks* b, int def)
{
    b->count = 0;
    b->totalCapacity = 0.0;
    for (int i = 0; i < KART_BATTERY_PACKS; i++) {
        if (CfgReadFloat(def, &b->capacity[i], "BatteryPack/Capacity%d", i) != 0)
            break;
        CfgReadFloat(def, &b->mass[i], "BatteryPack/Mass%d", i);
        CfgReadFloats(def, &b->position[i].x, 3, "BatteryPack/Pos%d", i);
        CfgReadFloats(def, &b->inertiaBox[i].x, 3, "BatteryPack/InertiaBox%d", i);
        b->totalCapacity += b->capacity[i];
        b->count++;
    }
}

static void KartReadAids(KartAids* a, int def)
{
    const auto rpm = [def](float* out, const char* key) {
        CfgReadFloat(def, out, "%s", key);
        *out = static_cast<float>(*out * VEH_RPM_TO_RPS);
    };
    a->autoIdleOn = 0;
    rpm(&a->autoIdleMin, "AutoIdle/MinRPM");
    rpm(&a->autoIdleMax, "AutoIdle/MaxRPM");
    CfgReadFloat(def, &a->autoIdleThrottle, "AutoIdle/Throttle");
    a->autoClutchOn = 0;
    rpm(&a->autoClutchMin, "AutoClutch/MinRPM");
    rpm(&a->autoClutchMax, "AutoClutch/MaxRPM");
    a->shiftHelpOn = 0;
    CfgReadFloat(def, &a->liftThrottle, "ShiftHelp/LiftThrottle");
    CfgReadFloat(def, &a->liftTime, "ShiftHelp/LiftTime");
    CfgReadFloat(def, &a->declutchTime, "ShiftHelp/DeClutchTime");
    CfgReadFloat(def, &a->reclutchTime, "ShiftHelp/ReClutchTime");
    a->autoShiftOn = 0;
    a->brakeHelpOn = 0;
    a->tractionHelpOn = 0;
    a->spareAid = 0;
    a->freshTyresOn = 0;
    a->brakeHelpSpeed = 8.0f;
    a->brakeHelpRate = 6.0f;
}

// Everything after the type check; the caller closes def.
static int KartLoadFamily(LocalKart* kart, int def, const char* bodywork, const char* chassis, const char* engine,
                          const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
                          const char* rearBumper)
{
    if (VehCfgReadId(def, kart->id, sizeof(kart->id), "id") == 2)
        return 1;
    if (KartLoadPart(kart, def, "chassis/id", chassis, kart->chassis.id, KartLoadChassis) != 0)
        return 1;
    KartBallast* b = &kart->ballast;
    CfgReadFloat(def, &b->density, "chassis/ballast/density");
    CfgReadFloat(def, &b->height, "chassis/ballast/height");
    CfgReadFloat(def, &b->ratio, "chassis/ballast/ratio");
    CfgReadFloats(def, &b->position.x, 3, "chassis/ballast/pos");
    CfgReadFloat(def, &kart->minimumMass, "minimummass");
    if (KartLoadPart(kart, def, "engine/id", engine, kart->engine.id, KartLoadEngine) != 0)
        return 1;
    if (kart->engine.electric)
        KartReadBatteries(&kart->batteries, def);
    if (VehReadTyreSetTypes(def, &kart->tyres) != 0)
        return 1;
    if (KartLoadPart(kart, def, "tyres/id", tyres, kart->tyres.tyresId, KartLoadTyres) != 0)
        return 1;

    char expected[32];
    if (VehCfgReadId(def, expected, sizeof(expected), "bodywork/type") == 2)
        return 1;
    if (KartFileOpens(bodywork) &&
        KartLoadBodywork(kart, bodywork, frontBumper, sidePods, rearBumper, &kart->parts) != 0)
        return 1;
    if (StrICmp1252(expected, kart->bodyworkType) != 0)
        return 1;

    if (KartLoadPart(kart, def, "driver/id", driver, kart->driver.id, KartLoadDriver) != 0)
        return 1;
    CfgReadInt(def, &kart->airChoking, "airchoking");
    KartReadAids(&kart->aids, def);
    return 0;
}

void KartReleaseData(LocalKart* kart)
{
    for (CurveTable* c : {&kart->engine.torque, &kart->engine.brake}) {
        MemFree(c->points);
        c->points = nullptr;
        c->count = 0;
    }
    PhyPartsFree(&kart->parts);
}

int KartLoadData(LocalKart* kart, const char* definition, const char* bodywork, const char* chassis, const char* engine,
                 const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
                 const char* rearBumper)
{
    int def = 0;
    if (!definition || CfgOpen(&def, definition) != 0)
        return 1;
    char type[32];
    int result = 1;
    if (VehCfgReadId(def, type, sizeof(type), "type") == 0 && StrICmp1252(type, "kart") == 0)
        result = KartLoadFamily(kart, def, bodywork, chassis, engine, tyres, driver, frontBumper, sidePods, rearBumper);
    CfgClose(def);
    return result;
}
