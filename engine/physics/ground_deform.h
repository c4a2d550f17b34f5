// Ruts in soft ground: a deformation grid over the height grid's samples that
// lowers the current heights, exchanged in square tiles, saved as "DFM" files.
#pragma once

#include "engine/physics/track_surface.h"

// Creates the tiling and buffers over a height grid with columns and rows (the
// delta with withDelta); 1 when memory runs out.
int SrfDeformCreate(TrackSurface* surface, int withDelta);
// Reads a "DFM" file at open into the saved copy; 1 when refused.
int SrfReadDeform(TrackSurface* surface, const char* path);
// Frees the deformation buffers.
void SrfDeformFree(TrackSurface* surface);
