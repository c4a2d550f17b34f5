// Loading a bike's model parts, its rider and helmet, and its paddock stand
// from their gfx.cfg files, painting them, and the small operations that
// free, show, hide and restrict a part set to a view.
#pragma once

#include "game/presentation/bike_gfx.h"

// ---- Part sets ------------------------------------------------------------

// Fills parts from the open bike gfx.cfg (cfg) with key prefix "" (outside)
// or "cockpit/"; paintPath textures every part ("" none); tyreFolder is the
// bike's "tyres" value; the five rider texts go to BgfxLoadRider; bikeFolder
// is "<root>bikes\<folder>"; flags are BgfxCreateFlags. Uses owner's shadow
// objects and render texture. Always 0.
int BgfxLoadBikeModel(BikeGfx* owner, BgfxParts* parts, int cfg, const char* prefix, const char* paintPath,
                      const char* tyreFolder, const char* riderModel, const char* helmet, const char* helmetPaint,
                      const char* riderPaint, const char* animSet, const char* bikeFolder, int flags);
// Deletes the set's instances and their link markers and zeroes the freed
// handles, so a second free deletes nothing; 0.
int BgfxFreeModels(BgfxParts* parts);
// Shows the set; rider and helmet stay hidden when hideRider is non-zero; 0.
int BgfxShow(BgfxParts* parts, int hideRider);
// Hides the set; 0.
int BgfxHide(BgfxParts* parts);
// The set is not drawn in view (0: drawn in every view); 0.
int BgfxSetPartsValueA(BgfxParts* parts, int view);
// The set is drawn only in view (0: in every view); 0.
int BgfxSetPartsValueB(BgfxParts* parts, int view);

// Fills the rider block of parts from the rider model's, helmet's and
// animation set's gfx.cfg with key prefix and level word ("model" or
// "temporary"); paintPath textures rider and helmet when their own paints
// are not found. 1 (parts untouched) when the rider model is not in the
// catalogue, else 0.
int BgfxLoadRider(BikeGfx* owner, BgfxParts* parts, const char* prefix, const char* level, const char* paintPath,
                  const char* riderModel, const char* helmet, const char* helmetPaint, const char* riderPaint,
                  const char* animSet, int flags);
// Looks up the 41 tracks of the animations attached to parts->rider by
// name and gives them their blend slots; the dangling pair goes to slot 1
// only when both are found. 0.
int BgfxFindRiderTracks(BgfxParts* parts);

// ---- Stands ---------------------------------------------------------------

// The stand under a standing bike and, for stands of type 1, its front part.
struct StandModel {
    int model;
    int frontModel;
    int parked; // 1: hidden until the owner clears the mark
};

// Builds stand (zeroed first) from the stand's gfx.cfg, painted with the
// bike's paint of that name, casting into owner's shadows and showing its
// render texture. 0, also when the stand or its files are missing.
int BgfxCreateStand(BikeGfx* owner, int bikeIndex, const char* bikePaint, StandModel* stand, int standIndex);
// Deletes both models and zeroes their handles; 0.
int BgfxFreeModelPair(StandModel* stand);
// Hides both models once and marks the pair parked; 0.
int BgfxHideModelPair(StandModel* stand);
// Clears the parked mark; the next placement shows the pair; 0.
int BgfxClearModelPairMark(StandModel* stand);

// ---- Paints ---------------------------------------------------------------

// "<root>bikes\<bike>\paints\<file>.pnt" of the bike's paint of that name,
// into out (size bytes); "" for a null or unknown name. 0 found, 1 not.
int RdrBikePaintPath(int bikeIndex, const char* paint, char* out, int size);
// Paints the outside set of a catalogue-built instance and loads its sounds
// when it has none; paint names may be null. 0.
int RdrApplyPaints(BikeGfx* gfx, int bikeIndex, const char* bikePaint, const char* riderModel, const char* helmet,
                   const char* helmetPaint, const char* riderPaint, const char* animSet, int flags);
// Paints one part set, loading its rider from files first when it has none.
// 0.
int RdrApplyRiderPaints(BikeGfx* owner, BgfxParts* parts, const char* paintPath, const char* riderModel,
                        const char* helmet, const char* helmetPaint, const char* riderPaint, const char* animSet);
// Gives both stand models the bike's paint of that name; 0.
int RdrApplyStaticPaint(int bikeIndex, const char* bikePaint, StandModel* stand);
