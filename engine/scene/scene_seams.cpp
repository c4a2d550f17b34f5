// Parts of the 3D scene not built yet: the ground query, track objects and
// cube render textures.
#include "engine/scene/scene_seams.h"

// No ground query yet: nothing lies under any point.
int MdlGroundQuery(const MapTrack*, const TrackTerrain*, Vec3*, Vec3*, float, float, float)
{
    return 0;
}

void MdlUpdateTrackObjects(ModelInstance*, int) {}

void ScnRenderCubeTexture(int) {}
