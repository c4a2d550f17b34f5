// What the frame and view render call of 3D-scene subsystems not built yet,
// by the names those subsystems give them: projected shadows, planar mirrors
// and live screens, terrain and vegetation, and the light volume. Until they
// land, the least bodies beside this header stand in: no shadow object, no
// mirror or live screen is ever visible, no terrain or vegetation draws, and
// every point is in full light.
#pragma once

#include "engine/core/handle_table.h"
#include "engine/render/rt_target.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"

// Projected shadows: what the frame and the view render read of a shadow
// object and its casters.
constexpr int SHW_MAX_CASTERS = 20;
struct ShadowCaster {
    ModelInstance* model;  // private copy, owned
    int32_t sceneInstance; // the handle of the instance it follows
    int32_t* nodeMap;
    int32_t skip;
    int32_t disabled;
};
struct ShadowObject {
    int32_t valid;  // all its render targets were made
    int32_t detail; // 0 near, 1 middle, 2 far or unseen
    int32_t hasCasters;
    int32_t rendered;
    int32_t size;
    int32_t casterCount;
    ShadowCaster casters[SHW_MAX_CASTERS];
};
// The two-level objects (following light 0) and the single-level ones
// (straight down).
extern HandleTable* gShadows;
extern HandleTable* gShadowsSingle;
// Per frame with the direction of light 0 (null: straight down).
void ShwUpdate(ShadowObject* shadow, const Vec3* lightDirection);
// Per view: renders the shadow's image when it has casters.
void ShwRender(ShadowObject* shadow, SceneView* view);
// The track's flat-pass geometry in reach of the two-level and the
// single-level shadows, into the view's shadow mask.
void ScnDrawShadowReceivers(MapTrack* track, SceneView* view);
void ScnDrawShadowReceivers2(MapTrack* track, SceneView* view);

// Planar mirrors and live screens.
int ScnMirrorVisible(SceneView* view, ModelInstance* instance, int mirror);
int ScnBuildMirrorView(SceneView* view, ModelInstance* instance, int mirror, SceneView* outView, ViewCamera* outCamera);
void ScnRenderMirrors(SceneView* view);
int ScnLiveScreenVisible(SceneView* view, ModelInstance* instance, int screen);
void ScnRenderLiveScreens();
// Lets the terrain choose its detail for the six faces of a cube texture due
// for refresh.
void ScnPlaceCubeFaces(ModelInstance* mapInstance, RenderTexture* texture);

// Terrain and its level of detail, and the terrain's vegetation.
void MdlTerrainResetLod(TrackTerrain* terrain);
void MdlTerrainSelectLod(TrackTerrain* terrain, ModelInstance* instance, SceneView* view, float bias);
void MdlTerrainPreparePatches(TrackTerrain* terrain);
void MdlTerrainDrawDepth(TrackTerrain* terrain, SceneView* view, const float* modelview);
int MdlTerrainDraw(TrackTerrain* terrain, ModelInstance* instance, SceneView* view, const float* modelview, int flags);
void MdlTerrainDrawShadows(TrackTerrain* terrain, SceneView* view);
void MdlTerrainDrawShadowsMax(TrackTerrain* terrain, SceneView* view);
int MdlTerrainDrawVegetation(TrackTerrain* terrain, SceneView* view, const float* lightDirection,
                             unsigned int shadowTexture);
