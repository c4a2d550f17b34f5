// Track vegetation and terrain until their readers are built: an empty
// vegetation block is taken, any vegetation group or terrain block is
// refused (and the terrain's version logged, so a track that needs it says
// why it did not load).
#include "engine/render/gl_log.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_track_query.h"

int MdlTrackReadVegetation(TrackVegetation** out, MdlFile* file)
{
    *out = nullptr;
    int32_t groups = 0;
    if (!MdlFileInt(file, &groups))
        return 2;
    return groups == 0 ? 1 : 2;
}

void MdlTrackFreeVegetation(MapTrack*) {}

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
