// Steps of the post-load and the context change that belong to subsystems
// not built yet: the GL objects of terrain (its reader refuses every block
// that would have some).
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
