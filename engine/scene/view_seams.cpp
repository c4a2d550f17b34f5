// Stand-ins for terrain, vegetation and the light volume; see
// view_seams.h.
#include "engine/scene/view_seams.h"

void MdlTerrainResetLod(TrackTerrain*) {}

void MdlTerrainSelectLod(TrackTerrain*, ModelInstance*, SceneView*, float) {}

void MdlTerrainPreparePatches(TrackTerrain*) {}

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

int MdlTrackDrawVegetation(TrackVegetation* vegetation, SceneView*, unsigned int)
{
    return vegetation ? 0 : 1;
}

int MdlVegetationDraw(MapTrack*, SceneView*)
{
    return 1;
}
