/*
 * Fills an array of stand records from one INI file per folder and answers lookups by folder name.
 * A build empties the array, scans the roots in turn, and only then allocates the order array,
 * because its length is the final stand count.
 */
#include "game/shell/cat_stands.h"

#include "interface/engine_call.h"

CatArray<StandInfo> gStands;
CatOrder* gStandOrder;

// A stand needs its height, and a type-1 stand its front height too.
static void CatReadStand(const char* ini, const char* folder, const char* root)
{
    StandInfo stand{};
    StrCopy(stand.folder, sizeof(stand.folder), folder);
    StrCopy(stand.root, sizeof(stand.root), root);
    int missing = EngIniReadFloat(ini, "data", "height", &stand.height);
    EngIniReadInt(ini, "data", "type", &stand.type);
    if (stand.type == 1)
        missing |= EngIniReadFloat(ini, "data", "front_height", &stand.frontHeight);
    // The read results are ORed together, so one nonzero result drops the stand and leaves a
    // record already stored under that name untouched.
    if (missing == 0)
        CatArrayReplaceOrAppend(&gStands, &StandInfo::folder, stand);
}

int CatScanStands(const char* root)
{
    return CatScanFolderItems(root, "misc/stands", CatReadStand);
}

int CatBuildStands()
{
    CatFreeStands();
    CatScanRoots(CatScanStands);
    gStandOrder = static_cast<CatOrder*>(CatAllocScratch(gStands.count, sizeof(CatOrder)));
    return 0;
}

int CatFreeStands()
{
    CatArrayFree(&gStands);
    CatFreeScratch(&gStandOrder);
    return 0;
}

int CatFindStand(int* index, const char* folder)
{
    return CatArrayFind(gStands, &StandInfo::folder, index, folder);
}
