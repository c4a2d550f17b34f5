#include "game/shell/cat_paints.h"

#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/game_globals.h"
#include "interface/engine_call.h"

#include <cstdio>

CatArray<PaintInfo> gBikePaints;
CatArray<PaintInfo> gHelmetPaints;
CatArray<PaintInfo> gRiderPaints;
CatArray<CorruptPaint> gCorruptPaints;
int gPaintCacheRebuild;

constexpr int PAINT_NAME_SIZE = sizeof(PaintInfo::name);

// What the three kinds of owner differ in.
struct PaintKindDef {
    PaintKind kind;
    CatArray<PaintInfo>* paints;
    const char* owners; // owner folders below a root
    const char* cache;  // cache files below the cache folder, one per owner
    int (*ownerCount)();
    const char* (*ownerFolder)(int owner);
};

static const PaintKindDef kBikePaints = {PAINT_BIKE,
                                         &gBikePaints,
                                         "bikes",
                                         "paints/bikes",
                                         [] { return gBikes.count; },
                                         [](int i) -> const char* { return gBikes.items[i].folder; }};
static const PaintKindDef kHelmetPaints = {PAINT_HELMET,
                                           &gHelmetPaints,
                                           "rider/helmets",
                                           "paints/rider/helmets",
                                           [] { return gHelmets.count; },
                                           [](int i) -> const char* { return gHelmets.items[i].folder; }};
static const PaintKindDef kSuitPaints = {PAINT_SUIT,
                                         &gRiderPaints,
                                         "rider/riders",
                                         "paints/rider/riders",
                                         [] { return gRiderModels.count; },
                                         [](int i) -> const char* { return gRiderModels.items[i].folder; }};

// "paints/data.ini" under the cache folder; 1 when it does not fit.
static int CatPaintVersionPath(char* path)
{
    return CatFormatPath(path, "%spaints/data.ini", gGameFolders.cacheDir);
}

int CatCheckPaintCache()
{
    CatArrayFree(&gCorruptPaints);
    gPaintCacheRebuild = 0;
    int version = 0;
    char path[CAT_PATH_SIZE];
    if (CatPaintVersionPath(path) == 0)
        EngIniReadInt(path, "clear", "version", &version);
    if (version < PAINT_CACHE_VALID_VERSION)
        gPaintCacheRebuild = 1;
    return 0;
}

int CatWritePaintCacheVersion()
{
    CatArrayFree(&gCorruptPaints);
    gPaintCacheRebuild = 0;
    char path[CAT_PATH_SIZE];
    if (CatPaintVersionPath(path) == 0)
        EngIniWriteInt(path, "clear", "version", ModGetDataVersion());
    return 0;
}

// The cache folders of a kind, each folder of its cache path from the top.
static void CatMakePaintCacheFolders(const PaintKindDef& def)
{
    char path[CAT_PATH_SIZE];
    if (CatFormatPath(path, "%s%s", gGameFolders.cacheDir, def.cache))
        return;
    const size_t top = std::strlen(gGameFolders.cacheDir);
    for (char* p = std::strchr(path + top, '/'); p != nullptr; p = std::strchr(p + 1, '/')) {
        *p = '\0';
        EngSysMakeDir(path);
        *p = '/';
    }
    EngSysMakeDir(path);
}

// A header name as the cache gives it back: the INI format ends a value at
// ';' and at a line end and trims its ends, so those characters become
// blanks and the ends are trimmed before the name is written or shown.
static void CatCleanPaintName(const char* header, char* name)
{
    char text[PAINT_NAME_SIZE];
    StrCopy(text, sizeof(text), header);
    for (char* p = text; *p != '\0'; p++) {
        if (*p == ';' || *p == '\r' || *p == '\n')
            *p = ' ';
    }
    char* end = text + std::strlen(text);
    while (end > text && (end[-1] == ' ' || end[-1] == '\t'))
        *--end = '\0';
    const char* start = text;
    while (*start == ' ' || *start == '\t')
        start++;
    StrCopy(name, PAINT_NAME_SIZE, start);
}

// A file name can be a cache section only when the INI format reads the
// section back as written: ';' would start a comment in its header, and a
// ']' would let the header of one file match the section of another.
static bool CatPaintSectionFits(const char* file)
{
    return std::strpbrk(file, ";]\r\n") == nullptr;
}

// Makes name unique among the paints of owner: the second paint of a name is
// "<name> (2)", the third "<name> (3)". The base is cut so the number always
// fits, so that candidates never repeat.
static void CatUniquePaintName(const CatArray<PaintInfo>& paints, int owner, const char* name, char* out)
{
    StrCopy(out, PAINT_NAME_SIZE, name);
    for (int counter = 1;; counter++) {
        bool taken = false;
        for (int i = 0; i < paints.count && !taken; i++)
            taken = paints.items[i].owner == owner && StrICmp1252(paints.items[i].name, out) == 0;
        if (!taken)
            return;
        char suffix[16];
        const int length = std::snprintf(suffix, sizeof(suffix), " (%d)", counter + 1);
        std::snprintf(out, PAINT_NAME_SIZE, "%.*s%s", PAINT_NAME_SIZE - 1 - length, name, suffix);
    }
}

// The scan of one owner's paints folder.
struct PaintScan {
    const PaintKindDef* def;
    const char* root;
    int owner;
    char folder[CAT_PATH_SIZE]; // the owner's paints folder
    char cache[CAT_PATH_SIZE];  // its cache file; "" when the path does not fit
    bool* foldersMade;          // the cache folders exist for this scan
};

// Whether the cache holds a valid entry for file, and its name.
static bool CatReadPaintCache(const PaintScan& scan, const char* file, int time, char* name)
{
    if (gPaintCacheRebuild || scan.cache[0] == '\0' || !CatPaintSectionFits(file))
        return false;
    int date = 0;
    return EngIniReadString(scan.cache, file, "name", name, PAINT_NAME_SIZE) == 0 &&
           EngIniReadInt(scan.cache, file, "date", &date) == 0 && date == time;
}

// What reading a paint file found.
enum PaintRead { PAINT_READ_USABLE, PAINT_READ_CORRUPT, PAINT_READ_NOT_READ };

// Reads the paint file's header into name and writes the verdict into the
// cache. A file the engine could not read because archives are read no more
// (the start's inflate limit) is only large: it gets no verdict, so that the
// next start reads it again, and the log says why it is missing.
static PaintRead CatReadPaintFile(const PaintScan& scan, const char* file, int time, char* name)
{
    char path[CAT_PATH_SIZE];
    char header[PAINT_NAME_SIZE] = "";
    const int result = CatFormatPath(path, "%s/%s.pnt", scan.folder, file) == 0 ? EngMdlGetPaintModel(header, path) : 1;
    if (result == 2) {
        char line[CAT_PATH_SIZE + 128];
        std::snprintf(line, sizeof line,
                      "Paint %s not read: archives are read no more during start-up; it is not marked damaged", path);
        EngSysLogWrite(line);
        return PAINT_READ_NOT_READ;
    }
    const bool usable = result == 0;
    if (usable)
        CatCleanPaintName(header, name);
    if (scan.cache[0] != '\0' && CatPaintSectionFits(file)) {
        EngIniWriteString(scan.cache, file, "name", usable ? name : PAINT_CORRUPTED_NAME);
        EngIniWriteInt(scan.cache, file, "date", time);
    }
    return usable ? PAINT_READ_USABLE : PAINT_READ_CORRUPT;
}

static int CatVisitPaint(const CatListEntry* entry, void* context)
{
    PaintScan& scan = *static_cast<PaintScan*>(context);
    const PaintKindDef& def = *scan.def;
    if (!*scan.foldersMade) {
        CatMakePaintCacheFolders(def);
        *scan.foldersMade = true;
    }
    char file[CAT_NAME_SIZE];
    if (CatFileItemName(entry->name, file) != 0)
        return 0;
    char name[PAINT_NAME_SIZE] = "";
    const bool cached = CatReadPaintCache(scan, file, entry->time, name);
    const PaintRead read = cached
                               ? (std::strcmp(name, PAINT_CORRUPTED_NAME) != 0 ? PAINT_READ_USABLE : PAINT_READ_CORRUPT)
                               : CatReadPaintFile(scan, file, entry->time, name);
    if (read == PAINT_READ_NOT_READ)
        return 0;
    if (read == PAINT_READ_USABLE) {
        PaintInfo paint{};
        paint.owner = scan.owner;
        StrCopy(paint.file, sizeof(paint.file), file);
        StrCopy(paint.root, sizeof(paint.root), scan.root);
        CatUniquePaintName(*def.paints, scan.owner, name, paint.name);
        CatArrayAppend(def.paints, paint);
    } else {
        CorruptPaint corrupt{};
        corrupt.kind = def.kind;
        StrCopy(corrupt.owner, sizeof(corrupt.owner), def.ownerFolder(scan.owner));
        StrCopy(corrupt.file, sizeof(corrupt.file), file);
        StrCopy(corrupt.root, sizeof(corrupt.root), scan.root);
        // Damage the cache already knew of was reported in the run that found it.
        corrupt.reported = cached ? 1 : 0;
        CatArrayAppend(&gCorruptPaints, corrupt);
    }
    return 0;
}

static int CatScanPaints(const PaintKindDef& def, const char* root)
{
    bool foldersMade = false;
    for (int owner = 0; owner < def.ownerCount(); owner++) {
        PaintScan scan{&def, root, owner, {}, {}, &foldersMade};
        const char* folder = def.ownerFolder(owner);
        if (CatFormatPath(scan.folder, "%s%s/%s/paints", root, def.owners, folder))
            continue;
        if (CatFormatPath(scan.cache, "%s%s/%s.ini", gGameFolders.cacheDir, def.cache, folder))
            scan.cache[0] = '\0';
        CatForEachListedEntry(scan.folder, "pnt", CatVisitPaint, &scan);
    }
    return 0;
}

static int CatBuildPaints(const PaintKindDef& def, int (*scan)(const char* root))
{
    CatArrayFree(def.paints);
    CatScanRoots(scan);
    return 0;
}

int CatScanBikePaints(const char* root)
{
    return CatScanPaints(kBikePaints, root);
}

int CatScanHelmetPaints(const char* root)
{
    return CatScanPaints(kHelmetPaints, root);
}

int CatScanRiderPaints(const char* root)
{
    return CatScanPaints(kSuitPaints, root);
}

int CatBuildBikePaints()
{
    return CatBuildPaints(kBikePaints, CatScanBikePaints);
}

int CatBuildHelmetPaints()
{
    return CatBuildPaints(kHelmetPaints, CatScanHelmetPaints);
}

int CatBuildRiderPaints()
{
    return CatBuildPaints(kSuitPaints, CatScanRiderPaints);
}

int CatFreeBikePaints()
{
    CatArrayFree(&gBikePaints);
    return 0;
}

int CatFreeHelmetPaints()
{
    CatArrayFree(&gHelmetPaints);
    return 0;
}

int CatFreeRiderPaints()
{
    CatArrayFree(&gRiderPaints);
    return 0;
}
