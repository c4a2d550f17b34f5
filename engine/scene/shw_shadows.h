// Projected shadows: shadow objects render the silhouettes of up to 20
// caster models, seen from the light, into a small square texture; the
// track's flat-pass geometry in reach is drawn again with that texture
// projected onto it into each view's shadow mask. Two-level objects follow
// light 0 and filter a full-size image down to half size; single-level ones
// look straight down and fade each part of a caster with its height above
// the ground.
//
// A caster is a private copy of a model whose nodes follow, by name, the
// nodes of a scene instance (the visible rider or bike).
#pragma once

#include "engine/core/handle_table.h"
#include "engine/render/rt_stack.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"

constexpr int SHW_MAX_CASTERS = 20;

struct ShadowCaster {
    ModelInstance* model;  // private copy, owned
    int32_t sceneInstance; // the handle of the instance it follows
    int32_t* nodeMap;      // per level-0 node: the scene instance's node of that name, or -1
    int32_t nodeCount;     // entries of nodeMap
    int32_t skip;          // this frame
    int32_t disabled;
};

struct ShadowObject {
    int32_t valid;  // all its render targets were made
    int32_t detail; // 0 near, 1 middle, 2 far or unseen (set by the frame render)
    int32_t hasCasters;
    int32_t rendered; // this frame
    int32_t size;     // texture edge in pixels
    int32_t casterCount;
    ShadowCaster casters[SHW_MAX_CASTERS];
    float projection[16]; // world point to shadow-texture coordinates
    int32_t levelCount;   // 2 or 1
    RenderTarget levels[2];
    Vec3 receiverCorners[8]; // the world box the shadow can reach
    Vec3 boxMin, boxMax;     // light space, centred on the casters
    float worldToLight[16];
    unsigned int shadowTexture; // the last level's texture
    int32_t single;
    // What the last image was drawn from, and whether it may be shown again
    // when the next frame draws from the same.
    uint64_t imageKey;
    int32_t imageKept;
};

// The two-level objects (following light 0) and the single-level ones
// (straight down).
extern HandleTable* gShadows;
extern HandleTable* gShadowsSingle;

// Engine calls 214..224. 1 for an unknown shadow handle; adding a caster
// also gives 1 when it is not added (20 casters, no such scene instance, a
// model that does not load). The Folders forms name a scene inside the
// caster file (a part's own scene in a file holding all of the bike's).
int ShwCreate(int* outHandle, int size);
int ShwCreateSingle(int* outHandle, int size);
int ShwAddCaster(int shadow, int sceneInstance, const char* path);
int ShwAddCasterFolders(int shadow, int sceneInstance, const char* path, const char* sceneName);
int ShwAddCasterAnimated(int shadow, int sceneInstance, int resource);
int ShwSingleAddCaster(int shadow, int sceneInstance, const char* path);
int ShwSingleAddCasterFolders(int shadow, int sceneInstance, const char* path, const char* sceneName);
int ShwSingleAddCasterAnimated(int shadow, int sceneInstance, int resource);
int ShwEnableCaster(int shadow, int sceneInstance, int enable);
int ShwDelete(int shadow);
int ShwDeleteSingle(int shadow);

// Renderer start (both tables empty) and stop (nothing freed).
void ShwInit();
void ShwShutdown();
// Around a GL context change: every object's level targets and its casters'
// chunk buffers.
void ShwReleaseAll();
void ShwRecreateAll();

// Per frame with the direction of light 0 (null: straight down): places
// the casters, measures them in light space and sets the receiver box.
void ShwUpdate(ShadowObject* shadow, const Vec3* lightDirection);
// Per view: renders the shadow's image once a frame, for the first view
// that sees its receiver box. 0 rendered (now or before), 1 not.
int ShwRender(ShadowObject* shadow, SceneView* view);
// The object's image was rendered this frame, so receivers may draw it.
inline bool ShwDrawn(const ShadowObject* shadow)
{
    return shadow && shadow->valid && shadow->hasCasters && shadow->rendered;
}
// The track's flat-pass geometry in reach of the rendered two-level and
// single-level shadows, into the view's shadow mask (multiplied, and
// blended by maximum).
void ScnDrawShadowReceivers(MapTrack* track, SceneView* view);
void ScnDrawShadowReceivers2(MapTrack* track, SceneView* view);
