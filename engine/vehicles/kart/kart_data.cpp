// Kart definition file and the loading of the whole family.
#include "engine/vehicles/kart/kart_data.h"

#include "engine/core/cfg_file.h"
#include "engine/core/str.h"
#include "engine/vehicles/kart/kart_chassis.h"
#include "engine/vehicles/kart/kart_engine.h"
#include "engine/vehicles/kart/kart_files.h"
#include "engine/vehicles/veh_cfg.h"

#include <algorithm>
#include <initializer_list>
#include <memory>

// A part file that cannot be opened is not refused here: it leaves its id
// empty and the id compare decides.
static int KartFileOpens(const char* path)
{
    // A null path counts as a file that does not open. The handle is closed at once, so the loader
    // must open the path again itself.
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 0;
    CfgClose(h);
    return 1;
}

// Loads the part file when it opens. 0 when the part's id equals expected
// (ignoring case); else 1.
static int KartLoadPart(LocalKart* kart, const char* expected, const char* path, const char* partId,
                        int (*load)(LocalKart*, const char*))
{
    // load runs only for a file that opens. Otherwise partId, which points into the zero-filled
    // kart, is still empty and matches only an empty expected id.
    if (KartFileOpens(path) && load(kart, path) != 0)
        return 1;
    // This compare has to follow the load, because partId points at the text that load has just
    // written.
    return StrICmp1252(expected, partId) != 0 ? 1 : 0;
}

// Packs are numbered from 0 without gaps: the first missing Capacity key ends the list. With
// Capacity0, Capacity1 and Capacity3 in the file, count is 2 and the last is never read.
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
    // The speeds stay in revolutions per minute here; KartApplyDefinition converts them on the way
    // into the kart.
    CfgReadFloat(def, &a->autoIdleMin, "AutoIdle/MinRPM");
    CfgReadFloat(def, &a->autoIdleMax, "AutoIdle/MaxRPM");
    CfgReadFloat(def, &a->autoIdleThrottle, "AutoIdle/Throttle");
    CfgReadFloat(def, &a->autoClutchMin, "AutoClutch/MinRPM");
    CfgReadFloat(def, &a->autoClutchMax, "AutoClutch/MaxRPM");
    VehCfgReadPedalTimes(def, "ShiftHelp", a);
}

int KartReadDefinition(KartData* d, int def)
{
    char type[32];
    // The type is the one text that must be present. A missing or overlong one refuses the file
    // before anything else is read.
    if (VehCfgReadId(def, type, sizeof(type), "type") != 0 || StrICmp1252(type, "kart") != 0)
        return 1;
    // Only result 2, a text that does not fit, counts as bad. A missing key leaves the zero-filled
    // id empty, to be settled by the later id compare. Each out buffer must hold 32 bytes.
    const auto text = [def](char* out, const char* key) { return VehCfgReadId(def, out, 32, "%s", key) == 2; };
    // From here on refusals are gathered in bad instead of returning, so the rest of the record is
    // still filled.
    int bad = text(d->id, "id");
    bad |= text(d->chassisId, "chassis/id");
    KartBallast* b = &d->ballast;
    CfgReadFloat(def, &b->density, "chassis/ballast/density");
    CfgReadFloat(def, &b->height, "chassis/ballast/height");
    CfgReadFloat(def, &b->ratio, "chassis/ballast/ratio");
    CfgReadFloats(def, &b->position.x, 3, "chassis/ballast/pos");
    CfgReadFloat(def, &d->minimumMass, "minimummass");
    bad |= text(d->engineId, "engine/id");
    KartReadBatteries(&d->batteries, def);
    bad |= VehReadTyreSetTypes(def, &d->tyreSets);
    bad |= text(d->tyresId, "tyres/id");
    bad |= text(d->bodyworkType, "bodywork/type");
    bad |= text(d->driverId, "driver/id");
    CfgReadInt(def, &d->airChoking, "airchoking");
    KartReadAids(&d->aids, def);
    return bad ? 1 : 0;
}

void KartApplyDefinition(LocalKart* kart, const KartData* d)
{
    StrCopy(kart->id, sizeof(kart->id), d->id);
    kart->ballast = d->ballast;
    kart->minimumMass = d->minimumMass;
    const VehTyreSets& types = d->tyreSets;
    kart->tyres.typeCount = types.typeCount;
    // All the type slots are copied, also those beyond typeCount; of each, only the id, name and
    // number of sets are set here.
    for (int t = 0; t < VEH_TYRE_SET_TYPES; t++) {
        VehTyreSetType* to = &kart->tyres.types[t];
        StrCopy(to->id, sizeof(to->id), types.types[t].id);
        StrCopy(to->name, sizeof(to->name), types.types[t].name);
        to->numSets = types.types[t].numSets;
    }
    kart->tyres.typeDefault = types.typeDefault;
    kart->tyres.typeCurrent = types.typeDefault;
    kart->airChoking = d->airChoking;

    // Every aid starts off.
    KartAids* a = &kart->aids;
    *a = d->aids;
    // Only the four speeds are converted, so 1800 rpm becomes 30 per second; autoIdleThrottle is
    // no speed and keeps its value.
    for (float* rpm : {&a->autoIdleMin, &a->autoIdleMax, &a->autoClutchMin, &a->autoClutchMax})
        *rpm = static_cast<float>(*rpm * VEH_RPM_TO_RPS);
    a->autoIdleOn = a->autoClutchOn = a->shiftHelpOn = 0;
    a->autoShiftOn = a->brakeHelpOn = a->tractionHelpOn = a->spareAid = a->freshTyresOn = 0;
    // These two must be set after the whole aids block was copied, or the copy would overwrite
    // them.
    a->brakeHelpSpeed = 8.0f;
    a->brakeHelpRate = 6.0f;
}

void KartApplyBatteries(LocalKart* kart, const KartData* d)
{
    // The electric flag comes from the engine file, so this must run after KartLoadEngine. Run
    // earlier, it would find 0 in the zero-filled kart and drop the packs.
    if (!kart->engine.electric)
        return;
    kart->batteries = d->batteries;
    kart->batteries.totalCapacity = 0.0;
    // The total is summed anew over a clamped count, so a record with a count out of range cannot
    // lead the loop past the capacity array.
    for (int i = 0; i < std::clamp(d->batteries.count, 0, static_cast<int>(KART_BATTERY_PACKS)); i++)
        kart->batteries.totalCapacity += d->batteries.capacity[i];
}

// Everything after the type check; the caller closes def.
static int KartLoadFamily(LocalKart* kart, int def, const char* bodywork, const char* chassis, const char* engine,
                          const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
                          const char* rearBumper)
{
    // make_unique gives a zero-filled record, which the readers rely on for missing keys, and
    // frees it on each return below.
    auto d = std::make_unique<KartData>();
    if (KartReadDefinition(d.get(), def) != 0)
        return 1;
    KartApplyDefinition(kart, d.get());
    if (KartLoadPart(kart, d->chassisId, chassis, kart->chassis.id, KartLoadChassis) != 0 ||
        KartLoadPart(kart, d->engineId, engine, kart->engine.id, KartLoadEngine) != 0)
        return 1;
    KartApplyBatteries(kart, d.get());
    if (KartLoadPart(kart, d->tyresId, tyres, kart->tyres.tyresId, KartLoadTyres) != 0)
        return 1;
    // The bodywork does not go through KartLoadPart, as its loader also takes the three body part
    // paths and the definition names a type, not an id. An unopened file leaves the type empty for
    // the compare below.
    if (KartFileOpens(bodywork) &&
        KartLoadBodywork(kart, bodywork, frontBumper, sidePods, rearBumper, &kart->parts) != 0)
        return 1;
    if (StrICmp1252(d->bodyworkType, kart->bodyworkType) != 0)
        return 1;
    return KartLoadPart(kart, d->driverId, driver, kart->driver.id, KartLoadDriver);
}

void KartReleaseData(LocalKart* kart)
{
    // KartLoadData does not call this when it refuses a kart, so its caller has to, after a 1 as
    // well as after a 0.
    KartFreeEngineCurves(&kart->engine);
    PhyPartsFree(&kart->parts);
}

int KartLoadData(LocalKart* kart, const char* definition, const char* bodywork, const char* chassis, const char* engine,
                 const char* tyres, const char* driver, const char* frontBumper, const char* sidePods,
                 const char* rearBumper)
{
    int def = 0;
    if (!definition || CfgOpen(&def, definition) != 0)
        return 1;
    // Every file of the family is read inside: numbers beyond what the model
    // bears in any of them refuse the kart.
    const int result = VehLoadBounded([&] {
        return KartLoadFamily(kart, def, bodywork, chassis, engine, tyres, driver, frontBumper, sidePods, rearBumper);
    });
    // KartLoadFamily leaves def open on each of its returns, so this one close serves success and
    // refusal alike.
    CfgClose(def);
    return result;
}
