/*
 * Builds four catalogues from disk, each by passing a scanner to CatScanRoots, which runs it per
 * root and appends or replaces records. Helmets, rider models and animation sets share
 * CatBuildCounted and CatFreeCounted, which tie each catalogue to its usage counters and order
 * array; rider sets have neither and are handled directly. A folder enters a catalogue only when
 * its required INI values can be read. Rider models and animation sets meet in
 * CatResolveAnimation, which compares their type strings, so both catalogues must be built before
 * it is called.
 */
#include "game/shell/cat_rider.h"

#include "interface/engine_call.h"

CatArray<HelmetInfo> gHelmets;
CatArray<RiderModelInfo> gRiderModels;
CatArray<AnimationInfo> gAnimations;
CatArray<RiderSetInfo> gRiderSets;
CatOrder* gHelmetOrder;
CatOrder* gRiderModelOrder;
CatOrder* gAnimationOrder;

// Reads a rider type into a name field. 1 when it is missing or too long:
// a cut type could make two different types fit each other.
static int CatReadRiderType(const char* ini, const char* key, char* type)
{
    // The value goes through a local buffer, so CatNameFits can judge it before the copy and type
    // stays unchanged on failure.
    char text[100] = "";
    if (EngIniReadString(ini, "data", key, text, sizeof(text)) != 0 || !CatNameFits(text))
        return 1;
    StrCopy(type, CAT_NAME_SIZE, text);
    return 0;
}

// Builds a catalogue with usage counters and an order array: both roots,
// then the counters, then one order element per item.
template <typename T>
static void CatBuildCounted(CatArray<T>* cat, CatOrder** order, int (*scan)(const char*), const char* section)
{
    // Scanners add to what the catalogue already holds, so it is emptied first. Usage counts in
    // the old items are dropped here without being written.
    CatArrayFree(cat);
    CatFreeScratch(order);
    CatScanRoots(scan);
    // The counters wait until both roots are in, because a helmet that replaces an earlier one
    // arrives with usage 0. The final count also sizes the order array.
    CatReadUsageAll(cat, section);
    *order = static_cast<CatOrder*>(CatAllocScratch(cat->count, sizeof(CatOrder)));
}

template <typename T> static void CatFreeCounted(CatArray<T>* cat, CatOrder** order, const char* section)
{
    // The counters live in the items, so they must be written before the array is freed.
    CatWriteUsageAll(*cat, section);
    CatArrayFree(cat);
    CatFreeScratch(order);
}

// ---- Helmets --------------------------------------------------------------

static void CatReadHelmet(const char* ini, const char* folder, const char* root)
{
    HelmetInfo helmet{};
    StrCopy(helmet.folder, sizeof(helmet.folder), folder);
    StrCopy(helmet.root, sizeof(helmet.root), root);
    // A folder without a name is skipped, so a nameless helmet in the later root leaves the
    // earlier one in place.
    if (EngIniReadString(ini, "info", "name", helmet.name, sizeof(helmet.name)) == 0)
        CatArrayReplaceOrAppend(&gHelmets, &HelmetInfo::folder, helmet);
}

int CatScanHelmets(const char* root)
{
    return CatScanFolderItems(root, "rider/helmets", CatReadHelmet);
}

int CatBuildHelmets()
{
    CatBuildCounted(&gHelmets, &gHelmetOrder, CatScanHelmets, "helmet");
    return 0;
}

int CatFreeHelmets()
{
    CatFreeCounted(&gHelmets, &gHelmetOrder, "helmet");
    return 0;
}

int CatFindHelmet(int* index, const char* folder)
{
    return CatArrayFind(gHelmets, &HelmetInfo::folder, index, folder);
}

int CatResolveHelmet(const char* name, char* out)
{
    return CatArrayResolve(gHelmets, &HelmetInfo::folder, name, out);
}

// ---- Rider models ---------------------------------------------------------

static void CatReadRiderModel(const char* ini, const char* folder, const char* root)
{
    RiderModelInfo model{};
    StrCopy(model.folder, sizeof(model.folder), folder);
    StrCopy(model.root, sizeof(model.root), root);
    int missing = CatReadRiderType(ini, "type", model.type);
    // Both reads run and their results are combined: a good type (0) with an unreadable name (1)
    // gives 1, and the model is left out.
    missing |= EngIniReadString(ini, "info", "name", model.name, sizeof(model.name));
    if (missing == 0)
        CatArrayAppend(&gRiderModels, model);
}

int CatScanRiderModels(const char* root)
{
    return CatScanFolderItems(root, "rider/riders", CatReadRiderModel);
}

int CatBuildRiderModels()
{
    CatBuildCounted(&gRiderModels, &gRiderModelOrder, CatScanRiderModels, "rider");
    return 0;
}

int CatFreeRiderModels()
{
    CatFreeCounted(&gRiderModels, &gRiderModelOrder, "rider");
    return 0;
}

int CatFindRiderModel(int* index, const char* folder)
{
    return CatArrayFind(gRiderModels, &RiderModelInfo::folder, index, folder);
}

int CatResolveRiderModel(const char* name, char* out)
{
    return CatArrayResolve(gRiderModels, &RiderModelInfo::folder, name, out);
}

// ---- Animation sets -------------------------------------------------------

static void CatReadAnimation(const char* ini, const char* folder, const char* root)
{
    AnimationInfo set{};
    StrCopy(set.folder, sizeof(set.folder), folder);
    StrCopy(set.root, sizeof(set.root), root);
    int missing = CatReadRiderType(ini, "rider_type", set.riderType);
    missing |= EngIniReadString(ini, "info", "name", set.name, sizeof(set.name));
    if (missing == 0)
        CatArrayAppend(&gAnimations, set);
}

int CatScanAnimations(const char* root)
{
    return CatScanFolderItems(root, "rider/animations", CatReadAnimation);
}

int CatBuildAnimations()
{
    CatBuildCounted(&gAnimations, &gAnimationOrder, CatScanAnimations, "animation");
    return 0;
}

int CatFreeAnimations()
{
    CatFreeCounted(&gAnimations, &gAnimationOrder, "animation");
    return 0;
}

int CatFindAnimation(int* index, const char* folder)
{
    return CatArrayFind(gAnimations, &AnimationInfo::folder, index, folder);
}

// One pass looks for the wanted set and remembers the first fitting one. With sets A (type x), B
// (type y) and C (type x) and a model of type x, wanting C gives C and 0, while wanting B gives A
// and 1, since B is skipped for its type.
int CatResolveAnimation(const char* riderModel, const char* wanted, char* out)
{
    int model = 0;
    if (CatFindRiderModel(&model, riderModel) != 0)
        return 2;
    const char* type = gRiderModels.items[model].type;
    const char* first = nullptr;
    for (int i = 0; i < gAnimations.count; i++) {
        const AnimationInfo& set = gAnimations.items[i];
        if (StrICmp1252(set.riderType, type) != 0)
            continue;
        if (StrICmp1252(set.folder, wanted) == 0) {
            // The catalogue's spelling is copied, which may differ in case from wanted.
            StrCopy(out, CAT_NAME_SIZE, set.folder);
            return 0;
        }
        if (first == nullptr)
            first = set.folder;
    }
    if (first == nullptr)
        return 2;
    StrCopy(out, CAT_NAME_SIZE, first);
    return 1;
}

// ---- Rider sets -----------------------------------------------------------

static int CatAddRiderSet(const char* file, void* context)
{
    RiderSetInfo set{};
    if (CatFileItemName(file, set.name) != 0)
        return 0;
    // The context is the root prefix that CatScanRiderSets passes through the listing.
    StrCopy(set.root, sizeof(set.root), static_cast<const char*>(context));
    CatArrayAppend(&gRiderSets, set);
    return 0;
}

int CatScanRiderSets(const char* root)
{
    char folder[CAT_PATH_SIZE];
    // No separator is inserted, so a nonempty root must end with one: "mods/" gives "mods/rider".
    if (CatFormatPath(folder, "%srider", root))
        return 1;
    // The cast only satisfies the callback's void pointer; CatAddRiderSet reads the root as const
    // again.
    return CatForEachListed(folder, "cfg", CatAddRiderSet, const_cast<char*>(root));
}

int CatBuildRiderSets()
{
    CatArrayFree(&gRiderSets);
    CatScanRoots(CatScanRiderSets);
    return 0;
}

int CatFreeRiderSets()
{
    CatArrayFree(&gRiderSets);
    return 0;
}

int CatFindRiderSet(int* index, const char* name)
{
    return CatArrayFind(gRiderSets, &RiderSetInfo::name, index, name);
}
