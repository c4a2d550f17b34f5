// Groove, marbles and wetness: the changing conditions on the track-aligned
// grids of a surface, their delta buffers, tile exchange and layer files.
#pragma once

#include "engine/physics/track_surface.h"

#include <cstdint>

// Fraction to cell: trunc(f x 2147483647) in double, limited to +-2147483647.
int32_t SrfFractionToCell(double fraction);

// Saturating cell addition.
int32_t SrfSatAdd(int32_t a, int32_t b);

// Adds fraction to the global wetness level (and every wetness cell),
// saturating, never below zero. The world step calls it every 10 s.
void SrfWetAddAll(TrackSurface* surface, float fraction);

// Allocates the layer arrays of a grid with rows (the deltas with withDelta);
// 1 when memory runs out.
int SrfLayerAlloc(SurfaceGrid* grid, int withDelta);
// Frees the layer arrays of a grid.
void SrfLayerFree(SurfaceGrid* grid);

// Layer files read at open into grid 0's saved copy; 1 when refused.
int SrfReadGroove(TrackSurface* surface, const char* path);
int SrfReadMarbles(TrackSurface* surface, const char* path);
int SrfReadWet(TrackSurface* surface, const char* path);

// Condition fractions at a track position of section (0..3): the layer's
// cells interpolated there, 0 outside the grid, for another section or a line
// without segments. Outside the wetness grid the wetness is the global level.
double SrfGrooveRead(const TrackSurface* surface, int section, float distance, float lateral);
double SrfMarblesRead(const TrackSurface* surface, int section, float distance, float lateral);
double SrfWetRead(const TrackSurface* surface, int section, float distance, float lateral);
