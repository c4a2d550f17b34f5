// Groove, marbles and wetness: the changing conditions on the track-aligned
// grids of a surface. Tyres add their effects into delta buffers; the
// authoritative cells change through tile copies and adds (the network
// exchange), resets, the global wetness and the layer files. Readers see only
// the authoritative cells.
#pragma once

#include "engine/core/mem.h"
#include "engine/physics/track_surface.h"

#include <cstdint>
#include <cstring>

// Codes of SrfGetGridPointer: the layer in the low byte, SGC_DELTA for the
// delta flags instead of the dirty flags.
enum SurfaceGridCode {
    SGC_GROOVE = 0,
    SGC_MARBLES = 1,
    SGC_WET_LEVEL = 2,
    SGC_WETNESS = 3,
    SGC_DEFORM = 4,
    SGC_DELTA = 256,
};

// ---- Cells ----

// Fraction to cell: trunc(f x 2147483647) in double, limited to +-2147483647
// (NaN gives 0).
int32_t SrfFractionToCell(double fraction);
// Cell to fraction: c / 2147483647.
double SrfCellToFraction(int32_t cell);
// Saturating cell addition.
int32_t SrfSatAdd(int32_t a, int32_t b);

// A zero-filled array of count T for a layer buffer; 1 when memory runs out.
template <typename T> int SrfAllocZero(T** out, int count)
{
    *out = static_cast<T*>(MemAlloc(count * static_cast<int>(sizeof(T))));
    if (!*out)
        return 1;
    std::memset(*out, 0, static_cast<size_t>(count) * sizeof(T));
    return 0;
}

// Allocates the zero-filled layer arrays of a grid with rows (the deltas with
// withDelta); a grid without rows gets none. 1 when memory runs out (the grid
// is then left without any).
int SrfLayerAlloc(SurfaceGrid* grid, int withDelta);
// Frees the layer arrays of a grid.
void SrfLayerFree(SurfaceGrid* grid);

// ---- Reading and splatting ----

// The fraction of cells interpolated at a centre distance (onto the line) and
// lateral offset: 0, or 1 outside the grid's limits or without cells.
int SrfLayerReadCell(const SurfaceGrid* grid, const int32_t* cells, float distance, float lateral, double* value);

// Condition fractions at a track position of section (0..3): the layer's
// cells interpolated there, 0 outside the grid, for another section or a line
// without segments. Outside the wetness grid the wetness is the global level.
double SrfGrooveRead(const TrackSurface* surface, int section, float distance, float lateral);
double SrfMarblesRead(const TrackSurface* surface, int section, float distance, float lateral);
// The groove, marbles and wetness at one position together, as the three reads
// give them.
void SrfLayersRead(const TrackSurface* surface, int section, float distance, float lateral, double* groove,
                   double* marbles, double* wetness);
double SrfWetRead(const TrackSurface* surface, int section, float distance, float lateral);

// Adds amount at a centre distance and lateral offset into target (a layer
// array of the grid), shared between the two rows and two columns around it;
// lineLength is the built length of the grid's centre line (one wrap). Sets
// tileFlags of the touched rows when a cell changed. 1 (nothing written) when
// target is null or the point lies outside.
int SrfLayerSplat(const SurfaceGrid* grid, int32_t* target, float distance, float lateral, float lineLength,
                  double amount, uint8_t* tileFlags);
// As SrfLayerSplat, but the whole amount goes into every column that the
// span lateral +- halfWidth covers.
int SrfLayerSplatSpan(const SurfaceGrid* grid, int32_t* target, float distance, float lateral, float lineLength,
                      double amount, float halfWidth, uint8_t* tileFlags);

// ---- Tyre effects into the delta buffers (section 0..3) ----
// 1 for another section, without delta buffers or outside the grid.

// Groove deposit of amount x groove rate.
int SrfGrooveDeposit(TrackSurface* surface, int section, float distance, float lateral, double amount);
// Marbles deposit of amount x groove rate over lateral +- halfWidth.
int SrfMarblesDepositSpan(TrackSurface* surface, int section, float distance, float lateral, double amount,
                          float halfWidth);
// Marbles removal of amount x groove rate.
int SrfMarblesRemove(TrackSurface* surface, int section, float distance, float lateral, double amount);
// Wetness removal of amount x wetness rate.
int SrfWetRemove(TrackSurface* surface, int section, float distance, float lateral, double amount);

// ---- Global wetness ----

// Sets the level, and every wetness cell, to fraction.
void SrfWetSetAll(TrackSurface* surface, float fraction);
// Adds fraction to the level and every wetness cell, saturating, never below
// zero. The world step calls it every 10 s.
void SrfWetAddAll(TrackSurface* surface, float fraction);

// ---- Tile operations on grid 0 (tile 0 .. tile count - 1) ----
// All return 1 for a tile out of range, a null source or a layer without
// cells, and then change nothing.

// Copies tile from a source laid out like the whole grid into the cells.
int SrfGrooveCopyRows(TrackSurface* surface, const int32_t* source, int tile);
int SrfMarblesCopyRows(TrackSurface* surface, const int32_t* source, int tile);
// Sets the level to *level when given (also when the tile is refused), then
// copies as above.
int SrfWetCopyRows(TrackSurface* surface, const int32_t* level, const int32_t* source, int tile);
// Copies a one-tile source into the saved (reset) copy.
int SrfGrooveCopyRows2(TrackSurface* surface, const int32_t* source, int tile);
int SrfMarblesCopyRows2(TrackSurface* surface, const int32_t* source, int tile);
// Sets the reset level to *level when given, then as above.
int SrfWetCopyRows2(TrackSurface* surface, const int32_t* level, const int32_t* source, int tile);
// Adds a one-tile source of deltas into the cells, saturating; marbles and
// wetness cells stop at 0, groove cells may go negative.
int SrfGrooveAddRows(TrackSurface* surface, const int32_t* source, int tile);
int SrfMarblesAddRows(TrackSurface* surface, const int32_t* source, int tile);
// Adds *level to the level when given (never below 0), then as above.
int SrfWetAddRows(TrackSurface* surface, const int32_t* level, const int32_t* source, int tile);

// Cells = saved copy, every tile changed. 1 without cells.
int SrfGrooveReset(TrackSurface* surface);
int SrfMarblesReset(TrackSurface* surface);
// Level = reset level (changed), then as above; 0 also without cells.
int SrfWetReset(TrackSurface* surface);

// Exports the tiles changed since the last export as one byte per cell (the
// cell's bits 23..30); bytes gets the byte array of all cells and, when not
// null, changed the per-tile flags telling whether any byte changed. 1
// without cells (outputs null).
int SrfGrooveExport(TrackSurface* surface, uint8_t** bytes, uint8_t** changed);
int SrfMarblesExport(TrackSurface* surface, uint8_t** bytes, uint8_t** changed);
// Stores the level as a fraction in the surface and gives its address; the
// export runs only when bytes is not null.
int SrfWetExport(TrackSurface* surface, float** level, uint8_t** bytes, uint8_t** changed);

// ---- Flags and geometry ----

// Takes the dirty (or, with SGC_DELTA, the delta dirty) flags of tiles
// [range[0], range[1]) (all tiles when range is null) of grid 0's layer or
// the deformation grid into their taken copy and clears them; out gets the
// taken array. SGC_WET_LEVEL takes the level-changed flag and gives the
// address of its taken copy. 1 (out null) for an unknown code or a layer
// without those flags.
int SrfGetGridPointer(TrackSurface* surface, int code, uint8_t** out, const int* range);

// Section 0..3: its centre line's segment count and summary (built on first
// request, kept until unload), the grid's lateral limits, stride, rows and
// rows per tile (zeros without layers). 1 for another section or when the
// summary cannot be built.
int SrfGetLayerInfo(TrackSurface* surface, int section, int* segmentCount, const CentreSummary** summary,
                    float* lateralMin, float* lateralMax, int* stride, int* rows, int* rowsPerTile);
// Section 0..3: stride, rows, 4 bytes per cell and rows per tile (zeros
// without layers); 1 for another section.
int SrfGetLayerSize(const TrackSurface* surface, int section, int* stride, int* rows, int* bytesPerCell,
                    int* rowsPerTile);

// ---- Layer files (grid 0) ----

// Read at open through the file system into the saved copy, then reset from
// it; the level in a "WET" file is not applied. 1, nothing changed, when the
// file is missing, of another magic, of other dimensions than the grid or
// not exactly as long as they say.
int SrfReadGroove(TrackSurface* surface, const char* path);
int SrfReadMarbles(TrackSurface* surface, const char* path);
int SrfReadWet(TrackSurface* surface, const char* path);
// Loaded later straight into the cells (the saved copy kept), every tile
// changed; refused as above.
int SrfLoadGroove(TrackSurface* surface, const char* path);
int SrfLoadMarbles(TrackSurface* surface, const char* path);
// Writes the current cells (and for "WET" the level); 1 without cells or
// when the file cannot be written, the old file then kept.
int SrfWriteGroove(const TrackSurface* surface, const char* path);
int SrfWriteMarbles(const TrackSurface* surface, const char* path);
int SrfWriteWet(const TrackSurface* surface, const char* path);
