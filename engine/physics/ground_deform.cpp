// Ground deformation. For now only what opening and releasing a surface need:
// no deformation grid is created and no file is taken.
#include "engine/physics/ground_deform.h"

#include "engine/core/mem.h"

#include <cstring>

int SrfDeformCreate(TrackSurface*, int)
{
    return 0;
}

int SrfReadDeform(TrackSurface*, const char*)
{
    return 1;
}

void SrfDeformFree(TrackSurface* surface)
{
    SurfaceDeform& d = surface->deform;
    MemFree(d.cells);
    MemFree(d.dirty);
    MemFree(d.dirtyTaken);
    MemFree(d.saved);
    MemFree(d.delta);
    MemFree(d.deltaDirty);
    MemFree(d.deltaDirtyTaken);
    MemFree(d.exportDepths);
    MemFree(d.exportDirty);
    MemFree(d.exportChanged);
    std::memset(&d, 0, sizeof(d));
}
