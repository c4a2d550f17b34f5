// Track vegetation and terrain until their readers are built: an empty
// vegetation block is taken, any vegetation group or terrain block is
// refused, so neither has GL objects. Animation and inverse kinematics
// until they are built: no instance has animations or attachments.
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_nodes.h"

int MdlTrackReadVegetation(TrackVegetation** out, MdlFile* file)
{
    *out = nullptr;
    int32_t groups = 0;
    if (!MdlFileInt(file, &groups))
        return 2;
    return groups == 0 ? 1 : 2;
}

void MdlTrackFreeVegetation(MapTrack*) {}

int MdlTerrainRead(ModelInstance*, MdlFile*, int)
{
    return 1;
}

void MdlTerrainFree(ModelInstance*) {}

int MdlTerrainCreateBuffers(TrackTerrain* terrain)
{
    return terrain ? 0 : 1;
}

int MdlTerrainReleaseBuffers(TrackTerrain*)
{
    return 0;
}

void MdlTrackCreateVegetationBuffers(MapTrack*) {}

void MdlTrackReleaseVegetationBuffers(MapTrack*) {}

void MdlAnimApply(ModelInstance*) {}

void MdlAnimateNodes(ModelInstance*) {}
