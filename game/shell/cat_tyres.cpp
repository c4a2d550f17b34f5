/*
 * Keeps one record per tyre folder, taking name and root from the listing alone without opening a
 * file. A build empties the array before it scans the roots.
 */
#include "game/shell/cat_tyres.h"

CatArray<TyreInfo> gTyres;

static int CatAddTyre(const char* folder, void* context)
{
    if (!CatNameFits(folder))
        return 0;
    TyreInfo tyre{};
    StrCopy(tyre.folder, sizeof(tyre.folder), folder);
    StrCopy(tyre.root, sizeof(tyre.root), static_cast<const char*>(context));
    // The new record is zeroed apart from folder and root, so a replacement also resets tyreData
    // and gfxDesc.
    CatArrayReplaceOrAppend(&gTyres, &TyreInfo::folder, tyre);
    return 0;
}

int CatScanTyres(const char* root)
{
    char folder[CAT_PATH_SIZE];
    if (CatFormatPath(folder, "%styres", root))
        return 1;
    return CatForEachListed(folder, "/", CatAddTyre, const_cast<char*>(root));
}

int CatBuildTyres()
{
    CatArrayFree(&gTyres);
    CatScanRoots(CatScanTyres);
    return 0;
}

int CatFreeTyres()
{
    CatArrayFree(&gTyres);
    return 0;
}

int CatFindTyre(int* index, const char* folder)
{
    return CatArrayFind(gTyres, &TyreInfo::folder, index, folder);
}
