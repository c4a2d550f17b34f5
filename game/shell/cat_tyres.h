// The tyre catalogue: the folders under "tyres" of the data root and then the
// mods root, a later one replacing an earlier one of the same name. The
// folder name is the tyre id that bike data names; the folder holds the tyre
// data file and the tyre graphics.
#pragma once

#include "game/shell/catalogue.h"
#include "game/shell/model_descs.h"

struct TyreInfo {
    char folder[CAT_NAME_SIZE]; // tyre id, the find key
    char root[CAT_PATH_SIZE];   // root prefix that supplied the tyre
    int tyreData;               // engine handle of the loaded tyre-set data, 0 until loaded
    TyreModelDesc gfxDesc;      // read ahead by the presentation
};

extern CatArray<TyreInfo> gTyres;

// Scans both roots; 0.
int CatBuildTyres();
// Adds root's tyre folders; 1 when "tyres" cannot be listed, else 0.
int CatScanTyres(const char* root);
int CatFreeTyres();
// 0 and *index of the first tyre of that id (case-insensitive); 1 when absent.
int CatFindTyre(int* index, const char* folder);
