// Paddock stands: the stand model under a standing bike and, for stands of
// type 1, its front part, read from the stand's gfx.cfg; hidden while the
// bike is ridden and shown again when its owner places it.
#include <cstring>

#include "engine/core/str.h"
#include "game/presentation/bgfx_cfg.h"
#include "game/presentation/bike_models.h"
#include "game/shell/cat_stands.h"
#include "interface/engine_call.h"

namespace {

constexpr int kPathSize = BGFX_TEXT_SIZE * 2;

// One stand model from "<base>model", with its casters and reflections.
int CreateStandPart(BikeGfx* owner, int cfg, const char* folder, const char* base, const char* textures)
{
    char file[BGFX_TEXT_SIZE], path[kPathSize];
    BgfxReadText(cfg, file, sizeof(file), "%smodel", base);
    int model = 0;
    if (file[0] != '\0') {
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
        EngMdlCreateFromFileSimple(&model, path, textures, 0);
    }
    if (BgfxReadText(cfg, file, sizeof(file), "%sshadow", base) == 0 && file[0] != '\0') {
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
        EngShwAddCaster(owner->shadowMain, model, path);
    }
    if (BgfxReadText(cfg, file, sizeof(file), "%sambientshadow", base) == 0 && file[0] != '\0') {
        StrPrintfC(path, sizeof(path), "%s\\%s", folder, file);
        EngShwSingleAddCaster(owner->shadowSingle, model, path);
    }
    EngMdlSetRenderTexture(model, owner->renderTexture);
    return model;
}

} // namespace

int BgfxCreateStand(BikeGfx* owner, int bikeIndex, const char* bikePaint, StandModel* stand, int standIndex)
{
    std::memset(stand, 0, sizeof *stand);
    if (standIndex < 0 || standIndex >= gStands.count)
        return 0;
    const StandInfo& info = gStands.items[standIndex];
    char folder[kPathSize], path[kPathSize];
    StrPrintfC(folder, sizeof(folder), "%smisc\\stands\\%s", info.root, info.folder);
    StrPrintfC(path, sizeof(path), "%s\\gfx.cfg", folder);
    int cfg = 0;
    if (EngCfgOpen(&cfg, path) != 0)
        return 0;
    char textures[kPathSize];
    RdrBikePaintPath(bikeIndex, bikePaint, textures, sizeof(textures));
    stand->model = CreateStandPart(owner, cfg, folder, "", textures);
    if (info.type == 1)
        stand->frontModel = CreateStandPart(owner, cfg, folder, "front/", textures);
    EngCfgClose(cfg);
    stand->parked = 0;
    return 0;
}

int BgfxFreeModelPair(StandModel* stand)
{
    // Zeroed once freed: the engine reuses the smallest free handle, and a
    // second free would delete another owner's model.
    for (int* model : {&stand->model, &stand->frontModel}) {
        if (*model != 0)
            EngMdlDelete(*model);
        *model = 0;
    }
    return 0;
}

int BgfxHideModelPair(StandModel* stand)
{
    if (stand->parked == 1)
        return 0;
    EngMdlSetHidden(stand->model, 1);
    EngMdlSetHidden(stand->frontModel, 1);
    stand->parked = 1;
    return 0;
}

int BgfxClearModelPairMark(StandModel* stand)
{
    stand->parked = 0;
    return 0;
}
