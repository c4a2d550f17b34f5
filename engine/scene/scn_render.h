// The view render: the scene as one view sees it, into the current render
// target: the wet-track reflection, the two sky layers, and the sorted
// instance and track chunks, opaque first by texture group and blended far
// to near.
#pragma once

#include "engine/render/mtl_draw.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_view.h"

// View-render flags; RVF_NO_SHADOW_MASK (1) and RVF_SIMPLE_MATERIALS (8) are
// the draw-pass dispatcher's, in mtl_draw.h.
constexpr int RVF_NO_PROJECTED_SHADOWS = 2;
constexpr int RVF_ENVIRONMENT_ONLY = 4;
constexpr int RVF_NO_OVERLAYS = 16;
constexpr int RVF_NO_NAME_TAGS = 32;

int ScnRenderView(SceneView* view, int flags, int mirrorPass, float lodScale);
int ScnDrawScene(SceneView* view, int flags, int mirrorPass, float lodScale);
// Where in the sorted list the trails and vegetation go: before the first
// blended entry, or after all when none is blended.
int ScnLayersPosition(const DrawList* list);
int ScnDrawLists(SceneView* view, const float* cameraModelview, ViewCamera* camera, int drawLayers, int flags,
                 int mirrorPass);
int ScnDrawLayers(SceneView* view, int flags, int mirrorPass);
// Draws every plain instance mirrored about the ground under its centre into
// the track instance's wet reflection targets (scn_wet_reflection.cpp).
void ScnWetReflection(SceneView* view, ModelInstance* trackInstance);
// Draws the flat items collected for the track's shadow mask, sorted by flat
// texture, under the row-major camera modelview.
int ScnDrawTrackFlat(MapTrack* track, const float* cameraModelview);

// The view's projection as a GL matrix (column-major): glFrustum of the
// frustum's near rectangle, near used and far, times diag(1, 1, -1, 1), since
// the camera looks along +z.
void ScnProjectionMatrix(const SceneView* view, float* out);
// Loads the viewport and projection of the view on the current target.
void ScnSetProjection(const SceneView* view);
