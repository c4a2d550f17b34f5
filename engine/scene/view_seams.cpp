// Stand-ins for terrain drawing; see view_seams.h.
#include "engine/scene/view_seams.h"

// Empty bodies with no effect: each call ignores its arguments and returns at once, and the two
// with an int result give 0.
void MdlTerrainDrawDepth(TrackTerrain*, SceneView*, const float*) {}

int MdlTerrainDraw(TrackTerrain*, ModelInstance*, SceneView*, const float*, int)
{
    return 0;
}

void MdlTerrainDrawShadows(TrackTerrain*, SceneView*) {}

void MdlTerrainDrawShadowsMax(TrackTerrain*, SceneView*) {}

int MdlTerrainDrawVegetation(TrackTerrain*, SceneView*, const float*, unsigned int)
{
    return 0;
}
