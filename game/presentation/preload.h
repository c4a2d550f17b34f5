// Reading ahead, before a client session, the models and sounds of the
// content that riders may bring: bikes with their tyres, rider models,
// animation sets, helmets and stands go into their catalogue records as
// shared engine resources, names and numbers, so that a joining rider's
// instance is built without reading a file. Bounded per kind; everything
// stays until BgfxReleaseCatalog frees it and clears the records.
#pragma once

#include "game/shell/catalogue.h"
#include "game/shell/model_descs.h"

enum {
    PRELOAD_MAX_BIKES = 10, // full bike models; the rest get their substitute level
    PRELOAD_MAX_TYRES = 10,
    PRELOAD_MAX_SOUNDS = 10, // bikes with preloaded sounds
    PRELOAD_MAX_RIDERS = 2,
    PRELOAD_MAX_ANIMATIONS = 3,
    PRELOAD_MAX_HELMETS = 5,
    PRELOAD_MAX_STANDS = 5,
};

// The shared substitute models under "misc\temporary", one element per
// name however many bikes or tyres name it.
extern CatArray<BikeModelDesc> gTempBikes;
extern CatArray<TyreModelDesc> gTempTyres;

// Opens the bike's gfx.cfg, keeps its "tyres" value, preloads its model
// and tyre and, unless substituteOnly, its sounds. 0.
int BgfxPreloadBike(int bikeIndex, int substituteOnly);
// The model of a bike from its open gfx.cfg (cfg) with key prefix: at full
// level while fewer than 10 bikes hold one, else at its substitute level;
// then the tyre of tyreFolder likewise. Nothing when the bike already has a
// state, not even its tyre. 0.
int BgfxPreloadBikeModel(int bikeIndex, int cfg, const char* prefix, const char* tyreFolder, const char* bikeFolder,
                         int substituteOnly);
// The bike's sounds from "<bikeFolder>\sfx.cfg" as kept WAV data. 0; 1 when
// 10 bikes already have theirs.
int BsndPreloadBikeSfx(int bikeIndex, const char* bikeFolder);
// flags are BgfxCreateFlags. 0; 1 when 2 rider models are preloaded.
int BgfxPreloadRider(int index, int flags);
// 0; 1 when 3 animation sets are preloaded.
int BgfxPreloadAnimations(int index);
// 0; 1 when 5 helmets are preloaded.
int BgfxPreloadHelmet(int index);
// 0; 1 when 5 stands are preloaded. A stand whose gfx.cfg does not open
// stays unloaded and is tried again.
int BgfxPreloadStand(int index);

// Frees what the preloads hold and clears their records; 0. Mode 0 all
// (game exit); mode 1 all unless [cache] "models" is 1 (leaving a session);
// mode 2 the bikes the event's lists do not admit and the tyres no admitted
// bike's data names.
int BgfxReleaseCatalog(int mode, const char* categoryList, const char* bikeList);
