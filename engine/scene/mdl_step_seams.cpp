// Steps of the post-load and the context change that belong to subsystems
// not built yet: the GL objects of file vegetation (its reader refuses every
// block that would have some).
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_nodes.h"

void MdlTrackCreateVegetationBuffers(MapTrack*) {}

void MdlTrackReleaseVegetationBuffers(MapTrack*) {}
