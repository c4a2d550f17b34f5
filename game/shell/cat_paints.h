// The paint catalogues: the ".pnt" files in the "paints" folder of each bike,
// helmet and rider model, of both roots, one catalogue per kind of owner.
// A paint shows the model name its file header holds; reading it means
// walking the whole file, so the names are cached per owner in small INI
// files under the cache folder, keyed by file name and checked against the
// file's time. Paint files that cannot be read are listed for the main menu
// to report.
#pragma once

#include "game/shell/catalogue.h"

enum PaintKind {
    PAINT_BIKE = 0,
    PAINT_HELMET = 1,
    PAINT_SUIT = 3,
};

struct PaintInfo {
    int owner;                // index in gBikes, gHelmets or gRiderModels
    char file[CAT_NAME_SIZE]; // file name without ".pnt"; the key profiles keep
    char name[100];           // display name, unique among the owner's paints
    char root[CAT_PATH_SIZE]; // root prefix of the folder holding the file
};

struct CorruptPaint {
    int kind;                  // PaintKind of the owner
    char owner[CAT_NAME_SIZE]; // owner folder name
    char file[CAT_PATH_SIZE];  // file name without ".pnt"
    char root[CAT_PATH_SIZE];
    int reported; // 1 once the user was told (or the cache told of it)
};

// The caches are valid from this data version on; they are written with the
// current one.
constexpr int PAINT_CACHE_VALID_VERSION = 5376;
// The cached name of a paint file that cannot be read.
constexpr const char* PAINT_CORRUPTED_NAME = "!corrupted_file";

extern CatArray<PaintInfo> gBikePaints;
extern CatArray<PaintInfo> gHelmetPaints;
extern CatArray<PaintInfo> gRiderPaints;
// Paint files found unreadable, from the cache check to the version write.
extern CatArray<CorruptPaint> gCorruptPaints;
// Set for the whole run when the caches are out of date: every cache entry
// is then ignored and written again.
extern int gPaintCacheRebuild;

// Empties the corrupt list and decides gPaintCacheRebuild from the version
// in "paints/data.ini" under the cache folder; 0. Runs before the builders.
int CatCheckPaintCache();
// Each empties its catalogue and scans both roots for the paints of its
// owners (their catalogue built and sorted first); 0.
int CatBuildBikePaints();
int CatBuildHelmetPaints();
int CatBuildRiderPaints();
// Each adds the paints of one root; 0.
int CatScanBikePaints(const char* root);
int CatScanHelmetPaints(const char* root);
int CatScanRiderPaints(const char* root);
// Each frees its catalogue; 0.
int CatFreeBikePaints();
int CatFreeHelmetPaints();
int CatFreeRiderPaints();
// Frees the corrupt list, clears gPaintCacheRebuild and writes the current
// data version into "paints/data.ini"; 0. Runs at exit.
int CatWritePaintCacheVersion();
