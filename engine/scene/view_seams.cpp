// Stand-ins for projected shadows, mirrors and live screens, terrain,
// vegetation and the light volume; see view_seams.h.
#include "engine/scene/view_seams.h"

HandleTable* gShadows;
HandleTable* gShadowsSingle;

void ShwUpdate(ShadowObject*, const Vec3*) {}

void ShwRender(ShadowObject*, SceneView*) {}

void ScnDrawShadowReceivers(MapTrack*, SceneView*) {}

void ScnDrawShadowReceivers2(MapTrack*, SceneView*) {}

int ScnMirrorVisible(SceneView*, ModelInstance*, int)
{
    return 0;
}

int ScnBuildMirrorView(SceneView*, ModelInstance*, int, SceneView*, ViewCamera*)
{
    return 1;
}

void ScnRenderMirrors(SceneView*) {}

int ScnLiveScreenVisible(SceneView*, ModelInstance*, int)
{
    return 0;
}

void ScnRenderLiveScreens() {}

void ScnPlaceCubeFaces(ModelInstance*, RenderTexture*) {}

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
