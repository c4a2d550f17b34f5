// The bike catalogue: one record per installed bike, a folder under "bikes"
// of the data root or the mods root with an INI file for the menus and a
// data file for the physics, kept only when the tyre set and rider set its
// data names are installed. Sorted by display name, with the checksums that
// servers and clients compare, and the category tests that decide which
// bikes an event admits.
#pragma once

#include "game/shell/catalogue.h"
#include "game/shell/model_descs.h"

constexpr int BIKE_CATEGORY_MAX = 3;

struct BikeInfo {
    char folder[CAT_NAME_SIZE];                        // bike id, the find key
    int categoryCount;                                 // 0..3
    char categories[BIKE_CATEGORY_MAX][CAT_NAME_SIZE]; // [data] cat; "" beyond the count
    char name[64];                                     // display name, the sort key
    char shortName[32];
    char garagePic[CAT_PATH_SIZE];    // "" when absent
    char logo[CAT_PATH_SIZE];         // file in the bike folder; "" when absent
    char defaultPaint[CAT_NAME_SIZE]; // paint for a profile without one
    char engineType[100];
    int engineDisplacement; // cm3
    float maxPower;         // kW
    float weight;           // kg
    char author[100];
    int version;                    // content version shown and compared online
    int checksumAll;                // every data file of the bike
    int checksumBike;               // bike data, geometry, engine curves
    int checksumTyres;              // tyre data and tyre parameter files
    int checksumRider;              // rider data and its parameter file
    int raceLength;                 // race distance in km
    char root[CAT_PATH_SIZE];       // root prefix that supplied the bike
    int bikeData;                   // engine handle of the loaded bike data; 0 after the build
    char tyreFolder[CAT_PATH_SIZE]; // gfx.cfg "tyres", set when the presentation preloads the bike
    int usage;                      // [bike] of usage.ini
    // [showroom] of the bike's INI, read when a world first needs them.
    int showroomRead;
    float showroomFrontSusp;
    float showroomRearSusp;
    char showroomStand[CAT_NAME_SIZE]; // "" without a paddock stand
    int camerasLoaded;                 // the bike's cameras file, loaded once
    int camerasFile;
    BikeExhaustDesc exhaust; // filled by the presentation's exhaust preload
    // Read ahead by the presentation for the riders a session may bring.
    BikeModelDesc gfxDesc;
    int sfxPreloaded;
    BikeSoundDesc engineDesc;
    BikeSoundDesc onboardEngineDesc;
    int hasOnboardEngineDesc;
    BikeSoundDesc transmissionDesc;
    float torqueMin, torqueMax;
    int gearboxWav, gearboxOutWav; // kept WAV data
    float gearboxMinDistance;
    Vec3 gearboxPos;
    int brakeSampleCount;
    SoundSample brakeSet[BSND_BRAKE_SAMPLES];
    float brakesMaxRps, brakesMinDistance;
    TyreSoundSetDesc tyreDesc[BSND_SURFACES][2]; // per surface: roll, slide
    int kneeWav;
    float kneeMinDistance;
};

struct BikeCategory {
    char name[CAT_NAME_SIZE];
};

extern CatArray<BikeInfo> gBikes;
// The distinct categories of all bikes, sorted; the empty category counts.
extern CatArray<BikeCategory> gBikeCategories;
// One int per category, scratch of the bike choice screen.
extern int* gBikeCategoryPick;
// One element per bike.
extern CatOrder* gBikeOrder;

// Scans both roots, reads the usage counters, drops the bikes whose data
// file does not open or names a tyre set or rider set that is not installed,
// sums the others' files, sorts by name and gathers the categories; 0. The
// tyre and rider-set catalogues must be built first.
int CatBuildBikes();
// Adds root's bike folders; 1 when "bikes" cannot be listed, else 0.
int CatScanBikes(const char* root);
// Adds name to the categories unless one equals it case-insensitively; 0.
int CatAddBikeCategory(const char* name);
// Writes the usage counters and frees the catalogue and its scratch arrays.
int CatFreeBikes();
// 0 and *index of the first bike of that folder name; 1 when absent.
int CatFindBike(int* index, const char* folder);
// 0 when the last build left out a bike of that folder name because the
// engine would not build it from its files (its lines in log.txt say why);
// 1 otherwise. Online, such a bike is no missing one: the server and the
// client say it cannot be built.
int CatFindUnbuiltBike(const char* folder);
// Notes folder as such a bike, until the next build or the free; the build
// calls it for each bike the engine refuses. 0, or 1 when memory ran out.
int CatAddUnbuiltBike(const char* folder);

// The bike's categories joined by "/" ("" for none), in a static text that
// the next call overwrites.
const char* CatBikeCategoriesText(int bike);
// 0 when list is empty or holds one of the bike's categories; else 1.
int CatBikeInCategoryList(int bike, const char* categoryList);
// 0 when an event allowing the "/"-separated categories and bikes admits the
// bike: it is in an allowed category or named among the allowed bikes, and
// both lists empty admit every bike; 1 when it does not.
int CatBikeMatches(int bike, const char* categoryList, const char* bikeList);
// 0 when both lists are empty or some bike passes CatBikeMatches; else 1.
int CatAnyBikeMatches(const char* categoryList, const char* bikeList);
// The bike's first category ("" for none) into text (CAT_NAME_SIZE bytes)
// and 0; "" and 1 for a bike that is not installed.
int CatGetBikeFirstCategory(const char* folder, char* text);
// CatBikeInCategoryList and CatBikeMatches by folder name; 1 for a bike that
// is not installed.
int CatBikeNameInCategoryList(const char* folder, const char* categoryList);
int CatBikeNameMatches(const char* folder, const char* categoryList, const char* bikeList);
