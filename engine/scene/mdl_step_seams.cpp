// Steps of the per-frame update, the post-load and the context change that
// belong to subsystems not built yet: animation and inverse kinematics (no
// instance has animations or attachments), and the GL objects of terrain and
// file vegetation (their readers refuse every block that would have some).
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_nodes.h"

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
