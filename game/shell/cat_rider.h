// The rider's equipment: helmets, rider models (the visible bodies, each of
// a rider type), animation sets (each made for one rider type; the riding
// styles of the menus) and rider sets (the rider data files that bike data
// names). Folders under "rider/helmets", "rider/riders" and
// "rider/animations" with an INI file each, and "*.cfg" files in "rider", of
// the data root and then the mods root.
#pragma once

#include "game/shell/catalogue.h"
#include "game/shell/model_descs.h"

struct HelmetInfo {
    char folder[CAT_NAME_SIZE]; // helmet id, the find key
    char name[100];             // display name
    char root[CAT_PATH_SIZE];   // root prefix that supplied the helmet
    int usage;                  // usage counter, [helmet] of usage.ini
    int camerasLoaded;          // the helmet's cameras file, loaded once
    int camerasFile;
    // Read ahead by the presentation.
    int preloaded;
    int modelRes;
    char visor[DESC_NAME_SIZE]; // material name
    int shadowRes;
};

struct RiderModelInfo {
    char folder[CAT_NAME_SIZE]; // rider model id, the find key
    char name[100];             // display name
    char type[CAT_NAME_SIZE];   // rider type that animation sets fit
    char root[CAT_PATH_SIZE];
    int usage; // [rider] of usage.ini
    // Read ahead by the presentation.
    int preloaded;
    int modelRes;
    char helmetLinkObj[DESC_NAME_SIZE];
    float maxLean; // degrees
    RiderLinkDesc leftHand, rightHand;
    RiderKneeDesc leftKnee, rightKnee;
    RiderLinkDesc leftBoot, rightBoot;
    char suit[DESC_NAME_SIZE];
    int constraintCount; // 0..20
    RiderConstraintDesc constraints[DESC_CONSTRAINTS];
    int shadowRes;
};

struct AnimationInfo {
    char folder[CAT_NAME_SIZE];    // animation set id, the find key
    char riderType[CAT_NAME_SIZE]; // the rider type the set is made for
    char name[100];                // display name, the riding style's
    char root[CAT_PATH_SIZE];
    int usage; // [animation] of usage.ini
    // Read ahead by the presentation.
    int preloaded;
    int animCount; // 0..100
    int animRes[DESC_ANIMATIONS];
};

struct RiderSetInfo {
    char name[CAT_NAME_SIZE]; // file name without ".cfg", the find key
    char root[CAT_PATH_SIZE];
    int riderData; // engine handle of the loaded rider data, 0 until loaded
};

// Helmets replace an item of the same folder name from an earlier root; rider
// models, animation sets and rider sets keep both, and finds give the first.
extern CatArray<HelmetInfo> gHelmets;
extern CatArray<RiderModelInfo> gRiderModels;
extern CatArray<AnimationInfo> gAnimations;
extern CatArray<RiderSetInfo> gRiderSets;
// One element per item, allocated at the end of each build.
extern CatOrder* gHelmetOrder;
extern CatOrder* gRiderModelOrder;
extern CatOrder* gAnimationOrder;

// Builders scan both roots and return 0; scanners take a root prefix and
// return 1 when their folder cannot be listed, else 0; frees write the usage
// counters first. Finds follow the catalogue convention: 0 and *index of the
// first case-insensitive match, 1 when absent.
int CatBuildHelmets();
int CatScanHelmets(const char* root);
int CatFreeHelmets();
int CatFindHelmet(int* index, const char* folder);

int CatBuildRiderModels();
int CatScanRiderModels(const char* root);
int CatFreeRiderModels();
int CatFindRiderModel(int* index, const char* folder);

int CatBuildAnimations();
int CatScanAnimations(const char* root);
int CatFreeAnimations();
int CatFindAnimation(int* index, const char* folder);

int CatBuildRiderSets();
int CatScanRiderSets(const char* root);
int CatFreeRiderSets();
int CatFindRiderSet(int* index, const char* name);

// Resolves turn a wanted name into an installed one, written to out
// (CAT_NAME_SIZE bytes): 0 and the matching folder name; 1 and the first
// item's when none matches; 2 and out untouched when there is nothing.
int CatResolveHelmet(const char* name, char* out);
int CatResolveRiderModel(const char* name, char* out);
// Among the animation sets that fit riderModel's type: 0 for the wanted one,
// 1 and the first fitting set otherwise; 2, out untouched, when the rider
// model is not installed or no set fits it.
int CatResolveAnimation(const char* riderModel, const char* wanted, char* out);
