// What the frame and view render call of 3D-scene subsystems not built yet,
// by the names those subsystems give them: terrain and vegetation, and the
// light volume. Until they land, the least bodies beside this header stand
// in: no terrain or vegetation draws, and every point is in full light.
// Shadows, mirrors, live screens and cube textures have their own headers,
// included here for the callers of the seams.
#pragma once

#include "engine/core/handle_table.h"
#include "engine/render/rt_target.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/scn_mirrors.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/shw_shadows.h"

// Terrain drawing, the terrain's and the track's vegetation and the
// generated vegetation.
void MdlTerrainDrawDepth(TrackTerrain* terrain, SceneView* view, const float* modelview);
int MdlTerrainDraw(TrackTerrain* terrain, ModelInstance* instance, SceneView* view, const float* modelview, int flags);
void MdlTerrainDrawShadows(TrackTerrain* terrain, SceneView* view);
void MdlTerrainDrawShadowsMax(TrackTerrain* terrain, SceneView* view);
int MdlTerrainDrawVegetation(TrackTerrain* terrain, SceneView* view, const float* lightDirection,
                             unsigned int shadowTexture);
int MdlTrackDrawVegetation(TrackVegetation* vegetation, SceneView* view, unsigned int shadowTexture);
int MdlVegetationDraw(MapTrack* track, SceneView* view);
