// The paddock stand catalogue: folders under "misc/stands" of the data root
// and then the mods root, each with an INI file giving the stand's type and
// heights; a later stand replaces an earlier one of the same name. The
// showroom and the rider presentation place bikes on them.
#pragma once

#include "game/shell/catalogue.h"

struct StandInfo {
    char folder[CAT_NAME_SIZE]; // stand id, the find key
    char root[CAT_PATH_SIZE];   // root prefix that supplied the stand
    int type;                   // stand type; 0 when not given
    float height;
    float frontHeight; // type 1 only; 0 for the others
    int usage;         // orders the client's preloading; no usage.ini section, stays 0
    // Read ahead by the presentation; the front ones for type 1 only.
    int preloaded;
    int modelRes, shadowRes, ambientRes;
    int frontModelRes, frontShadowRes, frontAmbientRes;
};

extern CatArray<StandInfo> gStands;
// One element per stand, allocated at the end of the build.
extern CatOrder* gStandOrder;

// Scans both roots; 0.
int CatBuildStands();
// Adds root's stands; 1 when "misc/stands" cannot be listed, else 0.
int CatScanStands(const char* root);
int CatFreeStands();
// 0 and *index of the first stand of that id (case-insensitive); 1 when absent.
int CatFindStand(int* index, const char* folder);
