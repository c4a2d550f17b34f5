// Parts of the 3D scene not built yet: the ground query, track objects and
// cube render textures.
#include "engine/scene/scene_seams.h"

// No ground query yet: nothing lies under any point.
int MdlGroundQuery(const MapTrack*, const Vec3*, Vec3*, Vec3*)
{
    return 1;
}

void MdlUpdateTrackObjects(ModelInstance*, int) {}

void ScnRenderCubeTexture(int) {}
