// Definitions of the track-aligned condition grids as a surface file states
// them (lateral range and per-row lateral limits) and the grid geometry
// derived from them: row length, columns of about 0.3 m, tiles of whole rows.
#pragma once

#include "engine/physics/surface_reader.h"
#include "engine/physics/track_surface.h"

// Reads one grid definition block (float lateral min, float lateral max, int
// rows, rows x (float min, float max)) for a centre line of the given length
// and derives the geometry; a block with no rows leaves the grid empty.
// 1 when the block is cut short or describes a grid that cannot be laid out
// (no width, no length, lateral values that are not numbers, more cells than
// memory can address); the grid is then left empty.
int SrfReadLayerDef(SurfaceGrid* grid, SrfReader* file, float lineLength);

// Frees the row-limit arrays of the four grids.
void SrfFreeLayers(TrackSurface* surface);
