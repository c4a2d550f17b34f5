// Track vegetation until its reader is built: an empty vegetation block is
// taken, any vegetation group is refused.
#include "engine/scene/mdl_map.h"

int MdlTrackReadVegetation(TrackVegetation** out, MdlFile* file)
{
    *out = nullptr;
    int32_t groups = 0;
    if (!MdlFileInt(file, &groups))
        return 2;
    return groups == 0 ? 1 : 2;
}

void MdlTrackFreeVegetation(MapTrack*) {}
