// Terrain until its reader is built: any terrain block is refused (and the
// terrain's version logged, so a track that needs it says why it did not
// load).
#include "engine/render/gl_log.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_track_query.h"

int MdlTerrainRead(ModelInstance*, MdlFile*, int version)
{
    GlLog("terrain block of version %d: terrains are not read yet\n", version);
    return 1;
}

void MdlTerrainFree(ModelInstance*) {}

// No terrain is read yet, so no point lies on one.
int MdlTerrainHeight(const TrackTerrain*, float, float, float* outHeight)
{
    *outHeight = 0;
    return 1;
}
