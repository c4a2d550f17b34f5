// Paints: a paint name turned into its ".pnt" path by the catalogue of its
// owner (bike, rider model or helmet), applied to the instances it colours.
// The suit falls back to the bike's paint, which may carry suit textures.
#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bike_models.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = BGFX_TEXT_SIZE * 2;

} // namespace

// Returns 0 with the path of the first match in out, or 1 with out untouched when the name is
// null, empty or not in the owner's entries, so each caller must supply its own fallback. Names
// match without regard to case, and the path takes the catalogue's spelling: an empty root, folder
// "bikes\x" and file "Red" give "bikes\x\paints\Red.pnt".
int RdrPaintPath(const CatArray<PaintInfo>& paints, int owner, const char* folder, const char* name, char* out,
                 int size)
{
    if (name == nullptr || name[0] == '\0')
        return 1;
    for (int i = 0; i < paints.count; i++) {
        const PaintInfo& p = paints.items[i];
        if (p.owner == owner && StrICmp1252(p.file, name) == 0) {
            StrPrintfC(out, size, "%s%s\\paints\\%s.pnt", p.root, folder, p.file);
            return 0;
        }
    }
    return 1;
}

int RdrBikePaintPath(int bikeIndex, const char* paint, char* out, int size)
{
    // Emptied first, since both callers here ignore the result and apply whatever out holds.
    if (size > 0)
        out[0] = '\0';
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 1;
    char folder[kPathSize];
    // The bike's root is left out because RdrPaintPath puts the paint entry's own root in front.
    StrPrintfC(folder, sizeof(folder), "bikes\\%s", gBikes.items[bikeIndex].folder);
    return RdrPaintPath(gBikePaints, bikeIndex, folder, paint, out, size);
}

int RdrApplyPaints(BikeGfx* gfx, int bikeIndex, const char* bikePaint, const char* riderModel, const char* helmet,
                   const char* helmetPaint, const char* riderPaint, const char* animSet, int flags)
{
    if (bikeIndex < 0 || bikeIndex >= gBikes.count)
        return 0;
    char folder[kPathSize], paintPath[kPathSize];
    // This folder does carry the bike's root, as it goes to the sound loader as it stands.
    StrPrintfC(folder, sizeof(folder), "%sbikes\\%s", gBikes.items[bikeIndex].root, gBikes.items[bikeIndex].folder);
    RdrBikePaintPath(bikeIndex, bikePaint, paintPath, sizeof(paintPath));
    RdrApplyRiderPaints(gfx, &gfx->external.parts, paintPath, riderModel, helmet, helmetPaint, riderPaint, animSet);
    // A repaint of a bike whose sounds are already loaded skips this.
    if (gfx->soundsLoaded == 0)
        BsndLoadBikeSfx(gfx, folder, flags);
    return 0;
}

int RdrApplyRiderPaints(BikeGfx* owner, BgfxParts* parts, const char* paintPath, const char* riderModel,
                        const char* helmet, const char* helmetPaint, const char* riderPaint, const char* animSet)
{
    const char* paint = paintPath != nullptr ? paintPath : "";
    for (int instance :
         {parts->chassis, parts->wheel[0], parts->wheel[1], parts->steer, parts->frontSusp, parts->rearSusp})
        EngMdlApplyPaint(instance, paint);
    // Without a rider there is no instance to paint yet, so the names go to the loader instead.
    if (parts->riderLoaded == 0) {
        BgfxLoadRider(owner, parts, "", "model", paint, riderModel, helmet, helmetPaint, riderPaint, animSet, 0);
        return 0;
    }
    char folder[kPathSize], path[kPathSize];
    int index = 0;
    // An unknown rider model leaves the suit as it was, but the helmet below is still handled.
    if (riderModel != nullptr && CatFindRiderModel(&index, riderModel) == 0) {
        StrPrintfC(folder, sizeof(folder), "rider\\riders\\%s", gRiderModels.items[index].folder);
        if (RdrPaintPath(gRiderPaints, index, folder, riderPaint, path, sizeof(path)) != 0)
            StrCopy(path, sizeof(path), paint);
        EngMdlApplyPaint(parts->rider, path);
    }
    if (helmet == nullptr || CatFindHelmet(&index, helmet) != 0)
        return 0;
    StrPrintfC(folder, sizeof(folder), "rider\\helmets\\%s", gHelmets.items[index].folder);
    // The helmet has no bike paint to fall back on. The buffer is shared with the suit and a
    // failed lookup leaves it alone, so it must be cleared or the suit's path would go on the
    // helmet.
    if (RdrPaintPath(gHelmetPaints, index, folder, helmetPaint, path, sizeof(path)) != 0)
        path[0] = '\0';
    EngMdlApplyPaint(parts->helmet, path);
    return 0;
}

// An unknown bike or paint still reaches both models, as an empty path.
int RdrApplyStaticPaint(int bikeIndex, const char* bikePaint, StandModel* stand)
{
    char path[kPathSize];
    RdrBikePaintPath(bikeIndex, bikePaint, path, sizeof(path));
    EngMdlApplyPaint(stand->model, path);
    EngMdlApplyPaint(stand->frontModel, path);
    return 0;
}
