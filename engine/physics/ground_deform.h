// Ruts in soft ground: a deformation grid over the height grid's samples that
// lowers the current heights, exchanged in square tiles, saved as "DFM" files.
// A cell's upper 16 bits, as a signed int16, are the depth in height units;
// the lower 16 bits carry the fraction. Tyres add ruts into a delta buffer;
// they reach the ground through the tile copies and adds.
#pragma once

#include "engine/physics/track_surface.h"

#include <cstdint>

// Creates the tiling (tiles of up to 64 x 64 samples) and zero-filled buffers
// over a height grid with columns and rows (the delta with withDelta); 1 when
// the grid is too large or memory runs out (then no grid).
int SrfDeformCreate(TrackSurface* surface, int withDelta);
// Frees the deformation buffers.
void SrfDeformFree(TrackSurface* surface);

// Presses a rut of amount (scaled by the ground class and the wetness) at
// (x, z) into the delta; 0, also when there is no delta or the scaled amount
// is too small to leave a mark; 1 when the height range is below 1 or no
// ground class lies at (x, z).
int SrfDeformAdd(TrackSurface* surface, float x, float z, double amount);

// Columns, rows, 4 bytes per sample and the tile size; zeros without a
// height grid. Returns 0.
int SrfGetHeightGridSize(const TrackSurface* surface, int* columns, int* rows, int* bytesPerSample, int* tileWidth,
                         int* tileHeight);

// Tile operations (tile 0 .. tile count - 1); 1 for a tile out of range, a
// null source or no deformation grid, and then nothing changes.
// Copies a tile from a source laid out like the whole grid into the cells.
int SrfDeformWriteBlock(TrackSurface* surface, const int32_t* source, int tile);
// Adds a one-tile source (tile width values per row) into the cells; no
// sample is lowered below the lowest height.
int SrfDeformWriteBlock2(TrackSurface* surface, const int32_t* source, int tile);
// Cells = saved copy; 1 without deformation cells.
int SrfDeformApply(TrackSurface* surface);
// Exports the depths of the tiles changed since the last export; depths gets
// the int16 array of all samples and, when not null, changed the per-tile
// flags telling whether any depth changed. 1 without cells (outputs null).
int SrfDeformExport(TrackSurface* surface, int16_t** depths, uint8_t** changed);

// Read at open through the file system into the saved copy, then applied.
// 1, nothing changed, without a height grid or path, or when the file is
// missing, of another magic, of other dimensions or not exactly as long as
// they say.
int SrfReadDeform(TrackSurface* surface, const char* path);
// Loaded later straight into the cells (the saved copy kept); refused as
// above.
int SrfLoadDeform(TrackSurface* surface, const char* path);
// Writes the current cells; 1 without cells or when the file cannot be
// written, the old file then kept.
int SrfWriteDeform(const TrackSurface* surface, const char* path);
