// What the frame and view render call of terrain drawing, by the names it
// gives them. Until it lands, the least bodies beside this header stand in:
// no terrain draws. Shadows, mirrors, live screens and cube textures have
// their own headers, included here for the callers of the seams.
#pragma once

#include "engine/core/handle_table.h"
#include "engine/render/rt_target.h"
#include "engine/scene/mdl_records.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/scn_mirrors.h"
#include "engine/scene/scn_view.h"
#include "engine/scene/shw_shadows.h"

// Terrain drawing and the terrain's plants.
void MdlTerrainDrawDepth(TrackTerrain* terrain, SceneView* view, const float* modelview);
int MdlTerrainDraw(TrackTerrain* terrain, ModelInstance* instance, SceneView* view, const float* modelview, int flags);
void MdlTerrainDrawShadows(TrackTerrain* terrain, SceneView* view);
void MdlTerrainDrawShadowsMax(TrackTerrain* terrain, SceneView* view);
int MdlTerrainDrawVegetation(TrackTerrain* terrain, SceneView* view, const float* lightDirection,
                             unsigned int shadowTexture);
