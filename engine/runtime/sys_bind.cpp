// The hook tables the runtime binds at start-up, so that lower layers reach
// the ones above them: the renderer's start, stop and GL-context hooks for
// models, fonts, sprites, views, shadows and effects, and the plug-ins' GUI.
#include "engine/runtime/sys_main.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/gui/drw_prim.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/spr_sprite.h"
#include "engine/record/plg_host.h"
#include "engine/render/gl_front.h"
#include "engine/scene/cameras.h"
#include "engine/scene/fx_env.h"
#include "engine/scene/fx_flares.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_effects.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/scn_vr.h"
#include "engine/scene/shw_shadows.h"

namespace {

// Sprites read frames from paint files through the model layer's paint
// lists, which it knows by the folder-list names.
void* SprPackListInit()
{
    auto* list = static_cast<PaintList*>(MemAllocZero(1, sizeof(PaintList)));
    if (list)
        MdlFolderListInit(list);
    return list;
}

int SprPackListAdd(void* list, const char* file)
{
    return MdlFolderListAdd(static_cast<PaintList*>(list), file);
}

void SprPackListFree(void* list)
{
    MdlFolderListFree(static_cast<PaintList*>(list));
    MemFree(list);
}

int SprPackFind(void* list, const char* name, int* width, int* height)
{
    TextureDesc desc{};
    StrCopy(desc.name, sizeof(desc.name), name);
    const int found = MdlFindTextureSource(static_cast<PaintList*>(list), &desc);
    *width = found ? desc.width : 0;
    *height = found ? desc.height : 0;
    return found;
}

int SprPackRead(void* list, int index, int* size, uint8_t** data)
{
    return MdlReadEmbeddedTexture(static_cast<PaintList*>(list), index, size, data);
}

// A background layer: a model without paints, with its texture layers.
int MdlCreateBackground(int* handle, const char* file)
{
    return MdlCreateFromFileSimple(handle, file, nullptr, 0);
}

// Sum of a sprite's per-frame pixel checksums, for the effect checksums.
int SprFrameChecksums(int handle, int* out)
{
    *out = 0;
    const Sprite* s = SprFind(handle);
    if (!s)
        return 1;
    for (int i = 0; i < s->frameCount && s->frames; i++)
        *out += s->frames[i].checksum;
    return 0;
}

} // namespace

// The GUI's side of the renderer: fonts and sprites start and stop with it,
// follow its GL contexts and run their clocks on its tick. The model layer
// starts with it.
void SysBindRendererHooks()
{
    static const SprTexturePackHooks packs = {SprPackListInit, SprPackListAdd, SprPackListFree, SprPackFind,
                                              SprPackRead};
    SprSetTexturePackHooks(&packs);
    GlHooks hooks{};
    hooks.start[2] = MdlInit;
    hooks.stop[2] = MdlShutdown;
    hooks.release[1] = MdlReleaseAll;
    hooks.upload[1] = MdlRecreateAll;
    hooks.mdlCreateFromFileSimple = MdlCreateBackground;
    hooks.mdlSetMatrix = MdlSetMatrix;
    hooks.mdlSetSkyLayer = MdlSetSkyLayer;
    hooks.mdlSetSkyRotation = MdlSetSkyRotation;
    hooks.mdlDelete = MdlDelete;
    hooks.mdlRebuildTrackModels = MdlRebuildTrackModels;
    hooks.start[3] = FntInit;
    hooks.start[4] = SprInit;
    hooks.stop[3] = FntShutdown;
    hooks.stop[4] = SprShutdown;
    hooks.release[3] = FntReleaseAll;
    hooks.release[4] = SprReleaseAll;
    hooks.upload[3] = FntUploadAll;
    hooks.upload[4] = SprUploadAll;
    hooks.start[5] = ScnCamerasInit;
    hooks.start[6] = ScnViewsInit;
    hooks.stop[5] = ScnCamerasInit;
    // Shadow objects start with the renderer and follow its contexts.
    hooks.start[1] = ShwInit;
    hooks.stop[1] = ShwShutdown;
    hooks.release[2] = ShwReleaseAll;
    hooks.upload[2] = ShwRecreateAll;
    hooks.release[7] = ScnViewsReleaseAll;
    hooks.upload[7] = ScnViewsRecreateAll;
    hooks.scnRenderVrEyes = [] { ScnRenderVrEyes(); };
    hooks.sprAdvanceClocks = SprAdvanceClocks;
    // The effects: environment maps start with the renderer; they, the draw
    // systems and the trails follow its contexts. Name tags draw with the
    // GUI's fonts.
    hooks.start[0] = EnvInit;
    hooks.release[0] = EnvReleaseAll;
    hooks.upload[0] = EnvRecreateAll;
    hooks.release[5] = FxSpriteReleaseAll;
    hooks.upload[5] = FxSpriteRecreateAll;
    hooks.release[6] = FxTrailReleaseAll;
    hooks.upload[6] = FxTrailRecreateAll;
    static const FxTagDrawHooks tagHooks = {FntLoad, FntRelease, FntTextWidthRaw, FntDrawRaw, DrwRectRaw};
    FxTagSetDrawHooks(&tagHooks);
    // The views' post effects draw the GUI's sprites.
    static const ScnEffectSpriteHooks effectHooks = {SprLoad, SprRelease, SprDrawRaw, DrwTexQuadRaw, SprFrameChecksums};
    ScnEffectSetSpriteHooks(&effectHooks);
    GlSetHooks(&hooks);
}

void SysBindPluginGui()
{
    static const PlgGuiTable kPluginGui = {SprLoad, SprRelease, FntLoad,     FntRelease,
                                           DrwPoly, DrwTexQuad, FntDrawText, FntTextWidth};
    PlgBindGui(&kPluginGui);
}
