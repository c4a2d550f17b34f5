// Pictures rendered from inside the scene into textures that materials show:
// planar mirrors on instances, live screens (video walls showing a camera
// the game places) on tracks, and cube render textures (dynamic reflections
// taken at an instance's position). The frame render decides when live
// screens and cube textures are due; these test visibility, build the views
// and render them.
#pragma once

#include "engine/render/rt_target.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_view.h"

// 1 when the mirror's rectangle is not wholly outside one plane of the view.
int ScnMirrorVisible(SceneView* view, ModelInstance* instance, int mirror);
// 0 with the reflected view (far 200, mirrored, explicit frustum through the
// mirror's rectangle); 1 when the view's camera is in or behind the mirror
// plane, looks away from its face, or the mirror is 200 or more away.
int ScnBuildMirrorView(SceneView* view, ModelInstance* instance, int mirror, SceneView* outView, ViewCamera* outCamera);
// The mirror's place this frame: its node's level-0 world matrix times its
// matrix on the node, and the inverse.
void ScnPlaceMirror(ModelInstance* instance, int mirror);
// Renders every visible mirror of every instance shown in the view.
void ScnRenderMirrors(SceneView* view);
// 1 when a display rectangle of the live screen is in the view and faces
// its camera.
int ScnLiveScreenVisible(SceneView* view, ModelInstance* instance, int screen);
// Renders every live screen whose image is due.
void ScnRenderLiveScreens();

// Face i (0..5: +X, -X, +Y, -Y, +Z, -Z) of a cube render texture: a 90
// degree view from the texture's current position.
void ScnCubeFaceView(const RenderTexture* texture, int face, SceneView* outView, ViewCamera* outCamera);
// Lets the terrain choose its detail for the six faces of a texture due for
// refresh.
void ScnPlaceCubeFaces(ModelInstance* mapInstance, RenderTexture* texture);
// Renders the six faces when the texture is due for refresh; keeps it in use.
void ScnRenderCubeTexture(RenderTexture* texture);
