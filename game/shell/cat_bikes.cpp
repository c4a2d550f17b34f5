#include "game/shell/cat_bikes.h"

#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"

#include <cstdio>

CatArray<BikeInfo> gBikes;
CatArray<BikeCategory> gBikeCategories;
int* gBikeCategoryPick;
CatOrder* gBikeOrder;

// The folders of the bikes the engine refused at the last build.
struct UnbuiltBike {
    char folder[CAT_NAME_SIZE];
};
static CatArray<UnbuiltBike> sUnbuiltBikes;

// Up to three categories from the "/"-separated cat text. An item too long
// for a category field names no category and takes no slot.
static void CatSplitBikeCategories(BikeInfo* bike, const char* cat)
{
    CatListWalk(cat, [&](const char* item) {
        StrCopy(bike->categories[bike->categoryCount], CAT_NAME_SIZE, item);
        return ++bike->categoryCount == BIKE_CATEGORY_MAX;
    });
}

static void CatReadBike(const char* ini, const char* folder, const char* root)
{
    BikeInfo bike{};
    StrCopy(bike.folder, sizeof(bike.folder), folder);
    StrCopy(bike.root, sizeof(bike.root), root);
    char cat[100] = "";
    int missing = EngIniReadString(ini, "data", "cat", cat, sizeof(cat));
    missing |= EngIniReadString(ini, "info", "name", bike.name, sizeof(bike.name));
    missing |= EngIniReadString(ini, "info", "short_name", bike.shortName, sizeof(bike.shortName));
    missing |= EngIniReadInt(ini, "race", "length", &bike.raceLength);
    if (missing != 0)
        return;
    EngIniReadString(ini, "ui", "garage_pic", bike.garagePic, sizeof(bike.garagePic));
    EngIniReadString(ini, "ui", "logo", bike.logo, sizeof(bike.logo));
    EngIniReadString(ini, "paint", "default", bike.defaultPaint, sizeof(bike.defaultPaint));
    EngIniReadString(ini, "info", "engine_type", bike.engineType, sizeof(bike.engineType));
    EngIniReadInt(ini, "info", "engine_displacement", &bike.engineDisplacement);
    EngIniReadFloat(ini, "info", "max_power", &bike.maxPower);
    EngIniReadFloat(ini, "info", "weight", &bike.weight);
    EngIniReadString(ini, "info", "author", bike.author, sizeof(bike.author));
    EngIniReadInt(ini, "info", "version", &bike.version);
    CatSplitBikeCategories(&bike, cat);
    CatArrayReplaceOrAppend(&gBikes, &BikeInfo::folder, bike);
}

int CatScanBikes(const char* root)
{
    return CatScanFolderItems(root, "bikes", CatReadBike);
}

// Writes a line to log.txt for a bike left out of the catalogue.
static void CatLeaveOutBike(const BikeInfo* bike, const char* why)
{
    char line[1400];
    std::snprintf(line, sizeof line, "Bike \"%s\" left out: %s", bike->folder, why);
    EngSysLogWrite(line);
}

// A bike the engine refused: left out and remembered as unbuilt.
static void CatLeaveOutUnbuiltBike(const BikeInfo* bike, const char* why)
{
    CatLeaveOutBike(bike, why);
    CatAddUnbuiltBike(bike->folder);
}

// Whether the geometry file the bike's data file names ("geom", beside it)
// is there: without it the bike never loads. The data file's "ID" goes to
// id.
static bool CatBikeGeometryThere(const char* dataPath, char* id)
{
    int cfg = 0;
    if (EngCfgOpen(&cfg, dataPath) != 0)
        return false;
    char geom[ENG_CFG_TEXT_SIZE] = "";
    const int missing = EngCfgReadString(cfg, geom, "geom");
    EngCfgReadString(cfg, id, "ID");
    EngCfgClose(cfg);
    char path[CAT_PATH_SIZE];
    // Opened, not looked for on disk: a packed bike holds it in its archive.
    if (missing != 0 || !geom[0] || CatFormatPath(path, "%s%s", StrPathFolder(dataPath), geom) != 0 ||
        EngCfgOpen(&cfg, path) != 0)
        return false;
    EngCfgClose(cfg);
    return true;
}

// Whether the engine builds the bike as a session does, with the very call
// a session makes (the bike, its tyre set and rider, asked for by its
// folder's name), and loads the entries remote riders are made of. A bike
// it refuses is left out by name rather than chosen and never built: the
// engine's line before names the file, key and value.
static bool CatBikeBuilds(const BikeInfo* bike, const char* dataPath, const char* tyrePath, const char* riderPath)
{
    char why[3 * CAT_PATH_SIZE + 300];
    int built = 0;
    if (EngBikeCreate(&built, GARAGE_WORLD, dataPath, tyrePath, bike->folder, riderPath, 0, 0, 0) != 0) {
        std::snprintf(why, sizeof why,
                      "the engine cannot build it from %s, %s and %s (the line before names the file, key and value "
                      "to mend)",
                      dataPath, tyrePath, riderPath);
        CatLeaveOutUnbuiltBike(bike, why);
        return false;
    }
    EngBikeDestroy(built);
    int data = 0;
    int tyres = 0;
    const bool loads = EngBikeInfoLoad(&data, dataPath) == 0 && EngBikeTyreSetLoad(&tyres, tyrePath) == 0;
    if (data != 0)
        EngBikeInfoFree(data);
    if (tyres != 0)
        EngBikeTyreSetFree(tyres);
    if (!loads) {
        std::snprintf(why, sizeof why, "the engine refused %s or %s (the line before names the file, key and value)",
                      dataPath, tyrePath);
        CatLeaveOutUnbuiltBike(bike, why);
    }
    return loads;
}

// Whether the bike can be ridden here: its data file opens, names the bike
// by its folder's name, its geometry file is there, it names an installed
// tyre set and rider set, and the engine builds it. Then its files are
// summed.
static bool CatCheckBike(BikeInfo* bike)
{
    char path[CAT_PATH_SIZE];
    char id[ENG_CFG_TEXT_SIZE] = "";
    if (CatFormatPath(path, "%sbikes/%s/%s.cfg", bike->root, bike->folder, bike->folder) ||
        !CatBikeGeometryThere(path, id))
        return false;
    // A session asks for the bike by its folder's name: a copied folder
    // keeping the original's ID would be listed and never built.
    if (StrICmp1252(id, bike->folder) != 0) {
        char why[CAT_PATH_SIZE + 400];
        std::snprintf(why, sizeof why,
                      "its data file %s names the bike \"ID = %.60s\", not its folder \"%s\" (a copied bike needs "
                      "the ID of its own folder: ID = %s)",
                      path, id, bike->folder, bike->folder);
        CatLeaveOutBike(bike, why);
        return false;
    }
    // A data file without a tyre id must name no tyre.
    char tyreId[CAT_NAME_SIZE] = "";
    char riderId[CAT_NAME_SIZE] = "";
    int tyre = 0;
    int rider = 0;
    if (EngBikeReadDataIds(path, tyreId, riderId) != 0 || CatFindTyre(&tyre, tyreId) != 0 ||
        CatFindRiderSet(&rider, riderId) != 0)
        return false;
    const TyreInfo& t = gTyres.items[tyre];
    const RiderSetInfo& r = gRiderSets.items[rider];
    char tyrePath[CAT_PATH_SIZE];
    char riderPath[CAT_PATH_SIZE];
    if (CatFormatPath(tyrePath, "%styres/%s/%s.cfg", t.root, t.folder, t.folder) ||
        CatFormatPath(riderPath, "%srider/%s.cfg", r.root, r.name))
        return false;
    if (!CatBikeBuilds(bike, path, tyrePath, riderPath))
        return false;
    EngBikeFilesChecksum(&bike->checksumAll, &bike->checksumBike, &bike->checksumTyres, &bike->checksumRider, path,
                         tyrePath, riderPath);
    return true;
}

int CatBuildBikes()
{
    CatFreeScratch(&gBikeOrder);
    CatFreeScratch(&gBikeCategoryPick);
    CatArrayFree(&gBikes);
    CatArrayFree(&gBikeCategories);
    CatArrayFree(&sUnbuiltBikes);
    CatScanRoots(CatScanBikes);
    CatReadUsageAll(&gBikes, "bike");
    for (int i = 0; i < gBikes.count;) {
        if (CatCheckBike(&gBikes.items[i])) {
            i++;
            continue;
        }
        std::memmove(&gBikes.items[i], &gBikes.items[i + 1],
                     static_cast<size_t>(gBikes.count - i - 1) * sizeof(BikeInfo));
        gBikes.count--;
    }
    gBikeOrder = static_cast<CatOrder*>(CatAllocScratch(gBikes.count, sizeof(CatOrder)));
    CatSort(gBikes.items, gBikes.count,
            [](const BikeInfo& a, const BikeInfo& b) { return StrICmp1252(a.name, b.name) > 0; });
    for (int i = 0; i < gBikes.count; i++) {
        for (int c = 0; c < gBikes.items[i].categoryCount; c++)
            CatAddBikeCategory(gBikes.items[i].categories[c]);
    }
    gBikeCategoryPick = static_cast<int*>(CatAllocScratch(gBikeCategories.count, sizeof(int)));
    CatSort(gBikeCategories.items, gBikeCategories.count,
            [](const BikeCategory& a, const BikeCategory& b) { return StrICmp1252(a.name, b.name) > 0; });
    return 0;
}

int CatAddBikeCategory(const char* name)
{
    if (CatArrayIndexOf(gBikeCategories, &BikeCategory::name, name) < 0) {
        BikeCategory category{};
        StrCopy(category.name, sizeof(category.name), name);
        CatArrayAppend(&gBikeCategories, category);
    }
    return 0;
}

int CatFreeBikes()
{
    CatWriteUsageAll(gBikes, "bike");
    CatArrayFree(&gBikes);
    CatArrayFree(&sUnbuiltBikes);
    CatArrayFree(&gBikeCategories);
    CatFreeScratch(&gBikeOrder);
    CatFreeScratch(&gBikeCategoryPick);
    return 0;
}

int CatFindBike(int* index, const char* folder)
{
    return CatArrayFind(gBikes, &BikeInfo::folder, index, folder);
}

int CatAddUnbuiltBike(const char* folder)
{
    UnbuiltBike unbuilt{};
    StrCopy(unbuilt.folder, sizeof unbuilt.folder, folder);
    return CatArrayReplaceOrAppend(&sUnbuiltBikes, &UnbuiltBike::folder, unbuilt) < 0 ? 1 : 0;
}

int CatFindUnbuiltBike(const char* folder)
{
    return CatArrayIndexOf(sUnbuiltBikes, &UnbuiltBike::folder, folder) >= 0 ? 0 : 1;
}

static const BikeInfo* CatBikeAt(int bike)
{
    return bike >= 0 && bike < gBikes.count ? &gBikes.items[bike] : nullptr;
}

const char* CatBikeCategoriesText(int bike)
{
    static char text[BIKE_CATEGORY_MAX * CAT_NAME_SIZE];
    text[0] = '\0';
    const BikeInfo* b = CatBikeAt(bike);
    for (int c = 0; b != nullptr && c < b->categoryCount; c++) {
        const size_t used = std::strlen(text);
        std::snprintf(text + used, sizeof(text) - used, "%s%s", c > 0 ? "/" : "", b->categories[c]);
    }
    return text;
}

int CatBikeInCategoryList(int bike, const char* categoryList)
{
    if (categoryList[0] == '\0')
        return 0;
    const BikeInfo* b = CatBikeAt(bike);
    for (int c = 0; b != nullptr && c < b->categoryCount; c++) {
        if (CatListContains(categoryList, b->categories[c]) == 0)
            return 0;
    }
    return 1;
}

int CatBikeMatches(int bike, const char* categoryList, const char* bikeList)
{
    bool refused = false;
    if (categoryList[0] != '\0') {
        if (CatBikeInCategoryList(bike, categoryList) == 0)
            return 0;
        refused = true;
    }
    if (bikeList[0] == '\0')
        return refused ? 1 : 0;
    const BikeInfo* b = CatBikeAt(bike);
    return b != nullptr && CatListContains(bikeList, b->folder) == 0 ? 0 : 1;
}

int CatAnyBikeMatches(const char* categoryList, const char* bikeList)
{
    if (categoryList[0] == '\0' && bikeList[0] == '\0')
        return 0;
    for (int i = 0; i < gBikes.count; i++) {
        if (CatBikeMatches(i, categoryList, bikeList) == 0)
            return 0;
    }
    return 1;
}

int CatGetBikeFirstCategory(const char* folder, char* text)
{
    text[0] = '\0';
    int index = 0;
    if (CatFindBike(&index, folder) != 0)
        return 1;
    StrCopy(text, CAT_NAME_SIZE, gBikes.items[index].categories[0]);
    return 0;
}

int CatBikeNameInCategoryList(const char* folder, const char* categoryList)
{
    int index = 0;
    return CatFindBike(&index, folder) != 0 ? 1 : CatBikeInCategoryList(index, categoryList);
}

int CatBikeNameMatches(const char* folder, const char* categoryList, const char* bikeList)
{
    int index = 0;
    return CatFindBike(&index, folder) != 0 ? 1 : CatBikeMatches(index, categoryList, bikeList);
}
