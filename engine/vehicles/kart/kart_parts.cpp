// Kart part databases and karts built from them. Each entry is read by the
// reader behind the kart's own loader of that file, and a build converts
// entries with the same functions that loader uses, so a kart built from
// entries and one loaded from the files cannot drift apart.
#include "engine/vehicles/kart/kart_parts.h"

#include "engine/core/cfg_file.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/vehicles/kart/kart_chassis.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_data.h"
#include "engine/vehicles/kart/kart_engine.h"
#include "engine/vehicles/kart/kart_files.h"
#include "engine/vehicles/kart/kart_remote.h"
#include "engine/vehicles/kart/kart_setup.h"
#include "engine/vehicles/kart/kart_standalone.h"
#include "engine/vehicles/veh_cfg.h"

#include <cstring>
#include <initializer_list>

// Holds seven tables, one for each kind of part file, that the loads below fill and the frees,
// name lookups and builds read. A handle means something only in the table that issued it, so the
// number alone does not tell a chassis from an engine. A caller loads entries, passes their
// handles together to a build, which copies or applies them onto a kart, and frees them
// separately. Engine and geometry entries also own memory outside the table, so they need a
// release step before removal.
static HandleTable* gKartData = nullptr;
static HandleTable* gKartBodyworkData = nullptr;
static HandleTable* gKartChassisData = nullptr;
static HandleTable* gKartEngineData = nullptr;
static HandleTable* gKartTyreSetData = nullptr;
static HandleTable* gKartDriverData = nullptr;
static HandleTable* gKartGeomData = nullptr;

// Entry reads keep this many limiter speeds and tyres per section.
enum { KART_ENTRY_LIMITERS = 2, KART_ENTRY_TYRES = 6 };

// The cast is unchecked: T must be the type the table was filled with in KartLoadEntry, as a wrong
// pairing compiles and misreads the entry. Callers test for null before using the result.
template <class T> static T* KartEntry(const HandleTable* table, int handle)
{
    return static_cast<T*>(HndFind(table, handle));
}

// ---- ids ---------------------------------------------------------------------------

// Each key of the file at path into its output (32 bytes; null outputs
// skipped). 0; 1 when the file cannot be opened or a value does not fit.
static int KartReadIds(const char* path, const char* const* keys, char* const* outs, int count)
{
    int h = 0;
    if (CfgOpen(&h, path) != 0)
        return 1;
    int bad = 0;
    // A value that does not fit marks the result bad but does not stop the loop, so the remaining
    // keys are still read and copied. Only result 2 of the id read counts as bad.
    for (int i = 0; i < count; i++) {
        char id[32];
        bad |= VehCfgReadId(h, id, sizeof(id), "%s", keys[i]) == 2;
        if (outs[i])
            StrCopy(outs[i], sizeof(id), id);
    }
    CfgClose(h);
    return bad;
}

// Either path may be null, which skips that file and leaves its outputs as they were. A failure in
// the definition does not keep the bodywork from being read; the two results are merged, so 1 does
// not tell which file failed.
int KartReadDataIds(const char* definition, const char* bodywork, char* chassisId, char* engineId, char* tyresId,
                    char* driverId, char* frontBumperId, char* sidePodsId, char* rearBumperId)
{
    int bad = 0;
    if (definition) {
        const char* const keys[] = {"chassis/id", "engine/id", "tyres/id", "driver/id"};
        char* const outs[] = {chassisId, engineId, tyresId, driverId};
        bad |= KartReadIds(definition, keys, outs, 4);
    }
    if (bodywork) {
        const char* const keys[] = {"frontbumper/id", "sidepods/id", "rearbumper/id"};
        char* const outs[] = {frontBumperId, sidePodsId, rearBumperId};
        bad |= KartReadIds(bodywork, keys, outs, 3);
    }
    return bad;
}

// ---- loads and frees -----------------------------------------------------------------

// Adds a zero-filled entry of T and reads it with read (which reports 0 or 1
// and may leave what it allocated in the entry, freed by release). 0 with
// *outHandle set; 1 with *outHandle 0 and no entry left, also when the files
// read hold numbers beyond what the model bears.
template <class T, class Read, class Release>
static int KartLoadEntry(HandleTable*& table, int* outHandle, Read read, Release release)
{
    if (outHandle)
        *outHandle = 0;
    int handle = 0;
    T* entry = static_cast<T*>(HndAdd(table, &handle, sizeof(T)));
    if (!entry)
        return 1;
    if (VehLoadBounded([&] { return read(entry); }) != 0) {
        // Runs before the removal because it needs the entry. It can be called on a half-read
        // entry, or one whose file never opened, so a release must cope with the zero-filled
        // state.
        release(entry);
        HndRemove(table, handle);
        return 1;
    }
    if (outHandle)
        *outHandle = handle;
    return 0;
}

// For entry types that own nothing outside their table slot. A type that gains allocated memory
// needs a real release here, in its free function and in KartDatabasesFreeAll.
template <class T> static void KartNoRelease(T*) {}

// Opens path and hands the open file with its folder to read.
template <class Read> static int KartReadOpen(const char* path, Read read)
{
    int h = 0;
    if (!path || CfgOpen(&h, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    const int result = read(h, folder);
    CfgClose(h);
    return result;
}

int KartInfoLoad(int* outHandle, const char* definition)
{
    const auto read = [definition](KartData* e) {
        return KartReadOpen(definition, [e](int h, const char*) { return KartReadDefinition(e, h); });
    };
    return KartLoadEntry<KartData>(gKartData, outHandle, read, KartNoRelease<KartData>);
}

int KartBodyworkInfoLoad(int* outHandle, const char* bodywork)
{
    // This reader takes the path itself, so KartReadOpen is not used; the same goes for tyres,
    // drivers and body parts.
    const auto read = [bodywork](KartBodyworkData* e) { return KartReadBodyworkInfo(e, bodywork); };
    return KartLoadEntry<KartBodyworkData>(gKartBodyworkData, outHandle, read, KartNoRelease<KartBodyworkData>);
}

int KartChassisInfoLoad(int* outHandle, const char* chassis)
{
    const auto read = [chassis](KartChassisData* e) {
        return KartReadOpen(chassis, [e](int h, const char* folder) { return KartReadChassisInfo(e, h, folder); });
    };
    return KartLoadEntry<KartChassisData>(gKartChassisData, outHandle, read, KartNoRelease<KartChassisData>);
}

int KartEngineInfoLoad(int* outHandle, const char* engine)
{
    const auto read = [engine](KartEngineData* e) {
        // The limit passed is 2, though KartEngine has room for KART_LIMITERS, 6.
        return KartReadOpen(
            engine, [e](int h, const char* folder) { return KartReadEngineInfo(e, h, folder, KART_ENTRY_LIMITERS); });
    };
    const auto release = [](KartEngineData* e) { KartFreeEngineCurves(&e->engine); };
    return KartLoadEntry<KartEngineData>(gKartEngineData, outHandle, read, release);
}

int KartTyreSetLoad(int* outHandle, const char* tyres)
{
    // Refusals are kept per section in refused rather than only as one result, because a refused
    // section matters to a build only when its id matches a tyre type of that kart.
    const auto read = [tyres](KartTyreSetData* e) {
        return VehReadTyreSetSections(tyres, e->id, e->sections, &e->sectionCount, e->refused, KART_WHEELS,
                                      KART_ENTRY_TYRES);
    };
    return KartLoadEntry<KartTyreSetData>(gKartTyreSetData, outHandle, read, KartNoRelease<KartTyreSetData>);
}

int KartDriverInfoLoad(int* outHandle, const char* driver)
{
    const auto read = [driver](KartDriverData* e) { return KartReadDriverInfo(e, driver); };
    return KartLoadEntry<KartDriverData>(gKartDriverData, outHandle, read, KartNoRelease<KartDriverData>);
}

int KartGeomInfoLoad(int* outHandle, const char* bodyPart, int partIndex)
{
    // Cleared here too, because the range check returns before KartLoadEntry could do it:
    // partIndex 3 gives 1 with the handle at 0.
    if (outHandle)
        *outHandle = 0;
    if (partIndex < 0 || partIndex >= KART_BODY_PARTS)
        return 1;
    const auto read = [bodyPart, partIndex](KartGeomData* e) {
        return KartLoadBodyPart(nullptr, bodyPart, &e->parts, partIndex);
    };
    const auto release = [](KartGeomData* e) { PhyPartsFree(&e->parts); };
    return KartLoadEntry<KartGeomData>(gKartGeomData, outHandle, read, release);
}

// Removal is enough, as the entry owns no other memory. The result is 0 whatever the handle,
// unlike the engine and geometry frees, which return 1 for an unknown one.
int KartInfoFree(int handle)
{
    HndRemove(gKartData, handle);
    return 0;
}

int KartBodyworkInfoFree(int handle)
{
    HndRemove(gKartBodyworkData, handle);
    return 0;
}

int KartChassisInfoFree(int handle)
{
    HndRemove(gKartChassisData, handle);
    return 0;
}

int KartEngineInfoFree(int handle)
{
    auto* e = KartEntry<KartEngineData>(gKartEngineData, handle);
    if (!e)
        return 1;
    // The curve points must go while the entry can still be reached; removing it first would lose
    // the only pointers to them.
    KartFreeEngineCurves(&e->engine);
    HndRemove(gKartEngineData, handle);
    return 0;
}

int KartTyreSetFree(int handle)
{
    HndRemove(gKartTyreSetData, handle);
    return 0;
}

int KartDriverInfoFree(int handle)
{
    HndRemove(gKartDriverData, handle);
    return 0;
}

int KartGeomInfoFree(int handle)
{
    auto* e = KartEntry<KartGeomData>(gKartGeomData, handle);
    if (!e)
        return 1;
    // Karts already built keep their parts, since KartAppendParts copied them into the kart's own
    // array.
    PhyPartsFree(&e->parts);
    HndRemove(gKartGeomData, handle);
    return 0;
}

// ---- names and setups ------------------------------------------------------------------

static void KartCopyId(char* out, const char* id)
{
    if (out)
        StrCopy(out, 32, id);
}

// The two handles are looked up independently. An unknown one leaves its outputs untouched and the
// result is still 0, so a caller who needs to notice must preset the buffers.
int KartGetNames(int kartHandle, int bodyworkHandle, char* chassisId, char* engineId, char* tyresId, char* driverId,
                 char* frontBumperId, char* sidePodsId, char* rearBumperId)
{
    if (const auto* d = KartEntry<KartData>(gKartData, kartHandle)) {
        KartCopyId(chassisId, d->chassisId);
        KartCopyId(engineId, d->engineId);
        KartCopyId(tyresId, d->tyresId);
        KartCopyId(driverId, d->driverId);
    }
    if (const auto* b = KartEntry<KartBodyworkData>(gKartBodyworkData, bodyworkHandle)) {
        KartCopyId(frontBumperId, b->frontBumperId);
        KartCopyId(sidePodsId, b->sidePodsId);
        KartCopyId(rearBumperId, b->rearBumperId);
    }
    return 0;
}

int KartInfoLoadSetup(int kartHandle, int engineHandle, KartSetup* out, const char* path)
{
    const auto* d = KartEntry<KartData>(gKartData, kartHandle);
    const auto* e = KartEntry<KartEngineData>(gKartEngineData, engineHandle);
    if (!d || !e || !out || !path)
        return 1;
    // The gear count comes from the engine entry, where the gearbox data lives, while the kart id
    // comes from the definition; hence both handles are required.
    return KartReadSetupFile(d->id, e->gearbox.gearCount, out, path);
}

// ---- building ------------------------------------------------------------------------

// Section s of the tyres entry into the kart's first type of its id, as the
// tyres loader fills it. 0; 1 for a refused section that fills a type.
static int KartApplySection(LocalKart* kart, const KartTyreSetData& entry, int s)
{
    const VehTyreSetType& section = entry.sections[s];
    VehTyreSets* sets = &kart->tyres;
    // Bounded by the array size as well as the count. Only the first type with a matching id is
    // filled, and if two sections share an id the later one overwrites the earlier.
    for (int j = 0; j < sets->typeCount && j < VEH_TYRE_SET_TYPES; j++) {
        VehTyreSetType* type = &sets->types[j];
        if (StrICmp1252(type->id, section.id) != 0)
            continue;
        type->fileIndex = s;
        type->tyreCount = section.tyreCount;
        std::memcpy(type->tyres, section.tyres, sizeof(type->tyres));
        type->stagger = section.stagger;
        std::memcpy(type->wheelTyre, section.wheelTyre, sizeof(type->wheelTyre));
        // The data has been copied by now even when the section is refused; a section that matches
        // no type falls through to 0, refused or not.
        return entry.refused[s];
    }
    return 0;
}

// Appends copies of from's parts (never created, so plain data) to to. 0; 1
// when memory cannot be had (to unchanged).
static int KartAppendParts(DetachableParts* to, const DetachableParts* from)
{
    if (from->count <= 0 || !from->parts)
        return 0;
    // With 3 parts present and 2 to add, total is 5 and the copies land at indexes 3 and 4.
    const int total = to->count + from->count;
    auto* grown = static_cast<DetachablePart*>(MemRealloc(to->parts, total * static_cast<int>(sizeof(DetachablePart))));
    if (!grown)
        return 1;
    std::memcpy(grown + to->count, from->parts, static_cast<size_t>(from->count) * sizeof(DetachablePart));
    // Stored only after the null check, so a failed growth leaves the old array and count in place
    // for the kart to release.
    to->parts = grown;
    to->count = total;
    return 0;
}

// Returns 1 at the first mismatch and leaves the kart partly filled, so the caller must discard
// it. The definition goes first, because the ids it names are what each later part is checked
// against.
int KartBuildFromEntries(LocalKart* kart, const KartPartHandles* handles)
{
    const auto* d = KartEntry<KartData>(gKartData, handles->kart);
    if (!d)
        return 1;
    KartApplyDefinition(kart, d);

    // A missing entry is not refused in itself. The id comparison that follows decides, here and
    // for the engine, tyres, bodywork and driver, so a wrong part and an absent one are caught by
    // the same test.
    if (const auto* c = KartEntry<KartChassisData>(gKartChassisData, handles->chassis))
        KartApplyChassis(kart, c);
    if (StrICmp1252(kart->chassis.id, d->chassisId) != 0)
        return 1;

    if (const auto* e = KartEntry<KartEngineData>(gKartEngineData, handles->engine))
        KartApplyEngine(kart, e);
    if (StrICmp1252(kart->engine.id, d->engineId) != 0)
        return 1;
    // Battery data comes from the definition, not from an entry of its own, yet it is applied only
    // once the engine is on the kart and its id has matched.
    KartApplyBatteries(kart, d);

    const auto* t = KartEntry<KartTyreSetData>(gKartTyreSetData, handles->tyreSet);
    if (t) {
        StrCopy(kart->tyres.tyresId, sizeof(kart->tyres.tyresId), t->id);
        for (int s = 0; s < t->sectionCount && s < VEH_TYRE_SET_TYPES; s++) {
            if (KartApplySection(kart, *t, s) != 0)
                return 1;
        }
    }
    // The tyres loader refuses a file that leaves the kart's first type
    // without tyres; a kart built from its entry is refused alike.
    if (StrICmp1252(kart->tyres.tyresId, d->tyresId) != 0 || (t && VehTyreSetsCheckDefault(&kart->tyres) != 0))
        return 1;

    if (const auto* b = KartEntry<KartBodyworkData>(gKartBodyworkData, handles->bodywork)) {
        StrCopy(kart->bodyworkType, sizeof(kart->bodyworkType), b->type);
        // Parts are appended in handle order: front bumper, side pods, rear bumper when called
        // from KartCreateRemote. An unknown geometry handle is skipped without refusing the kart,
        // and without a bodywork entry none of them is looked at.
        for (int g : handles->geoms) {
            const auto* geom = KartEntry<KartGeomData>(gKartGeomData, g);
            if (geom && KartAppendParts(&kart->parts, &geom->parts) != 0)
                return 1;
        }
    }
    if (StrICmp1252(kart->bodyworkType, d->bodyworkType) != 0)
        return 1;

    // The whole record is copied, id included, so the comparison below tests the driver just
    // fitted and the entry can be freed afterwards.
    if (const auto* driver = KartEntry<KartDriverData>(gKartDriverData, handles->driver))
        kart->driver = *driver;
    return StrICmp1252(kart->driver.id, d->driverId) != 0 ? 1 : 0;
}

int KartCreateRemote(int* outId, int world, int kart, int bodywork, int chassis, int engine, int tyreSet, int driver,
                     int frontBumper, int sidePods, int rearBumper, const char* expectedId)
{
    const KartPartHandles handles = {
        kart, bodywork, chassis, engine, tyreSet, driver, {frontBumper, sidePods, rearBumper}};
    // The lambda captures nothing and gets the handles through context. They live on this
    // function's stack, so build may run only before KartRemoteCreateWith returns.
    const auto build = [](LocalKart* k, const void* context) {
        return KartBuildFromEntries(k, static_cast<const KartPartHandles*>(context));
    };
    return KartRemoteCreateWith(outId, world, expectedId, build, &handles);
}

void KartDatabasesFreeAll()
{
    // Curves and parts are freed by walking the tables before the entries go, since afterwards
    // nothing would point to them. Nothing is removed inside these loops, which keeps the indexes
    // steady.
    for (int i = 0; i < HndCount(gKartEngineData); i++)
        KartFreeEngineCurves(&static_cast<KartEngineData*>(HndGetAt(gKartEngineData, i, nullptr))->engine);
    for (int i = 0; i < HndCount(gKartGeomData); i++)
        PhyPartsFree(&static_cast<KartGeomData*>(HndGetAt(gKartGeomData, i, nullptr))->parts);
    // The list holds the addresses of the table variables, so HndFreeAll is given the variables
    // themselves and not copies. A new table must be added here.
    for (HandleTable** table : {&gKartData, &gKartBodyworkData, &gKartChassisData, &gKartEngineData, &gKartTyreSetData,
                                &gKartDriverData, &gKartGeomData})
        HndFreeAll(*table);
    KartStandaloneFreeAll();
}
