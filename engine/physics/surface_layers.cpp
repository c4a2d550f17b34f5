// Condition layers: cell arithmetic, the arrays of a grid, reads and splats
// at a track position, the tyre effects and the global wetness.
//
// A position (centre distance d, lateral offset l) lies between two rows and
// two columns of the grid: row r = trunc(d / row length) (one wrap past the
// last row), its weight wr = 1 - the fraction into the row, and the next row
// r2 (row 0 after the last); column col = 1 + trunc((l - lateral min) /
// column width) with weight wc, and the next column col2 (col itself at the
// last interior column). The lateral limits of the position are those of
// rows r and r2 blended by wr.
#include "engine/physics/surface_layers.h"

#include "engine/core/mem.h"
#include "engine/physics/centre_line.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

// Where a track position falls in a grid.
struct GridSpot {
    int r, r2;
    float wr;     // weight of row r
    float lo, hi; // lateral limits at the position
    int col, col2;
    float wc; // weight of column col
};

// The row part of a spot; 1 outside the rows. Positions come as located,
// unwrapped: below 0 or past the rows after one wrap they are outside (an
// open line's projection may extrapolate that far).
int RowAt(const SurfaceGrid* g, float distance, float lineLength, GridSpot* p)
{
    if (g->cellCount <= 0 || !(distance >= 0))
        return 1;
    const float q = distance / g->rowLength;
    if (!(static_cast<double>(q) < 2.0 * g->rows))
        return 1;
    int r = static_cast<int>(q);
    if (r >= g->rows) {
        r -= g->rows;
        distance -= lineLength;
    }
    const float frac = (distance - static_cast<float>(r) * g->rowLength) / g->rowLength;
    p->r = r;
    p->r2 = r + 1 == g->rows ? 0 : r + 1;
    p->wr = 1 - frac;
    const float* lim = g->rowLimits;
    p->lo = lim[2 * r] + (lim[2 * p->r2] - lim[2 * r]) * p->wr;
    p->hi = lim[2 * r + 1] + (lim[2 * p->r2 + 1] - lim[2 * r + 1]) * p->wr;
    return 0;
}

// A whole spot; 1 outside the row limits at the position or outside the
// grid's own lateral range (row limits wider than the range have no columns).
int SpotAt(const SurfaceGrid* g, float distance, float lateral, float lineLength, GridSpot* p)
{
    if (RowAt(g, distance, lineLength, p))
        return 1;
    if (!(lateral >= p->lo && lateral <= p->hi && lateral >= g->lateralMin && lateral <= g->lateralMax))
        return 1;
    int k = static_cast<int>((lateral - g->lateralMin) / g->columnWidth);
    // On the grid's far edge the division lands on the border column.
    if (k >= g->columns)
        k = g->columns - 1;
    p->col = k + 1;
    p->wc = 1 - (lateral - (static_cast<float>(k) * g->columnWidth + g->lateralMin)) / g->columnWidth;
    p->col2 = p->col == g->columns ? p->col : p->col + 1;
    return 0;
}

// Adds value to a cell; 1 when the cell changed.
int AddCell(int32_t* cell, double fraction)
{
    const int32_t old = *cell;
    *cell = SrfSatAdd(old, SrfFractionToCell(fraction));
    return *cell != old;
}

void FlagRows(const SurfaceGrid* g, uint8_t* tileFlags, int r, int r2)
{
    if (!tileFlags)
        return;
    tileFlags[r / g->rowsPerTile] = 1;
    tileFlags[r2 / g->rowsPerTile] = 1;
}

const CentreLine* LineOf(const TrackSurface* s, int section)
{
    return section == 0 ? &s->main : &s->extra[section - 1];
}

// The bilinear read of cells at a spot found.
double CellsAt(const SurfaceGrid* g, const int32_t* cells, const GridSpot& p)
{
    const int s = g->stride;
    const double wr = p.wr, wc = p.wc;
    return wr * wc * SrfCellToFraction(cells[p.r * s + p.col]) +
           (1 - wr) * wc * SrfCellToFraction(cells[p.r2 * s + p.col]) +
           wr * (1 - wc) * SrfCellToFraction(cells[p.r * s + p.col2]) +
           (1 - wr) * (1 - wc) * SrfCellToFraction(cells[p.r2 * s + p.col2]);
}

// The bilinear read of cells at a spot; 1 (value 0) without cells or outside.
int ReadCells(const SurfaceGrid* g, const int32_t* cells, float distance, float lateral, float lineLength,
              double* value)
{
    *value = 0;
    GridSpot p;
    if (!cells || SpotAt(g, distance, lateral, lineLength, &p))
        return 1;
    *value = CellsAt(g, cells, p);
    return 0;
}

// The read of one layer of section at a distance brought onto its line; 1
// (value 0) when the section, its line or its grid gives nothing there.
int ReadSection(const TrackSurface* s, int section, float distance, float lateral, SurfaceLayer SurfaceGrid::*layer,
                double* value)
{
    *value = 0;
    if (section < 0 || section >= SRF_LINE_COUNT)
        return 1;
    const CentreLine* line = LineOf(s, section);
    if (SrfCentreSegmentAt(line, &distance) < 0)
        return 1;
    const SurfaceGrid& g = s->grids[section];
    return ReadCells(&g, (g.*layer).cells, distance, lateral, line->length, value);
}

// A splat into the delta of one layer of section's grid.
int SplatDelta(TrackSurface* s, int section, SurfaceLayer SurfaceGrid::*layer, float distance, float lateral,
               double amount)
{
    if (section < 0 || section >= SRF_LINE_COUNT)
        return 1;
    SurfaceGrid* g = &s->grids[section];
    SurfaceLayer& target = g->*layer;
    return SrfLayerSplat(g, target.delta, distance, lateral, LineOf(s, section)->length, amount, target.deltaDirty);
}

void FreeLayer(SurfaceLayer* layer)
{
    MemFree(layer->cells);
    MemFree(layer->dirty);
    MemFree(layer->dirtyTaken);
    MemFree(layer->saved);
    MemFree(layer->delta);
    MemFree(layer->deltaDirty);
    MemFree(layer->deltaDirtyTaken);
    MemFree(layer->exportBytes);
    MemFree(layer->exportDirty);
    MemFree(layer->exportChanged);
    std::memset(layer, 0, sizeof(*layer));
}

int AllocLayer(SurfaceLayer* layer, int cells, int tiles, int withDelta)
{
    int failed = SrfAllocZero(&layer->cells, cells) | SrfAllocZero(&layer->dirty, tiles) |
                 SrfAllocZero(&layer->dirtyTaken, tiles) | SrfAllocZero(&layer->saved, cells) |
                 SrfAllocZero(&layer->exportBytes, cells) | SrfAllocZero(&layer->exportDirty, tiles) |
                 SrfAllocZero(&layer->exportChanged, tiles);
    if (withDelta)
        failed |= SrfAllocZero(&layer->delta, cells) | SrfAllocZero(&layer->deltaDirty, tiles) |
                  SrfAllocZero(&layer->deltaDirtyTaken, tiles);
    return failed;
}

// Adds a cell value to every wetness cell of every grid, never below 0, and
// marks the tiles where a cell changed.
void AddToAllWetness(TrackSurface* s, int32_t add)
{
    for (SurfaceGrid& g : s->grids) {
        SurfaceLayer& w = g.wetness;
        if (!w.cells)
            continue;
        for (int t = 0; t < g.tileCount; t++) {
            const int first = t * g.cellsPerTile;
            const int end = first + g.cellsPerTile < g.cellCount ? first + g.cellsPerTile : g.cellCount;
            int changed = 0;
            for (int i = first; i < end; i++) {
                int32_t v = SrfSatAdd(w.cells[i], add);
                if (v < 0)
                    v = 0;
                changed |= v != w.cells[i];
                w.cells[i] = v;
            }
            if (changed) {
                w.dirty[t] = 1;
                w.exportDirty[t] = 1;
            }
        }
    }
}

} // namespace

int32_t SrfFractionToCell(double fraction)
{
    const double v = std::trunc(fraction * 2147483647.0);
    if (!(v > -2147483647.0))
        return v != v ? 0 : -2147483647;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(v);
}

double SrfCellToFraction(int32_t cell)
{
    return cell / 2147483647.0;
}

int32_t SrfSatAdd(int32_t a, int32_t b)
{
    if (a > 0 && b > INT32_MAX - a)
        return INT32_MAX;
    if (a < 0 && b < INT32_MIN - a)
        return INT32_MIN;
    return a + b;
}

int SrfLayerAlloc(SurfaceGrid* grid, int withDelta)
{
    if (grid->rows <= 0 || grid->cellCount <= 0)
        return 0;
    int failed = 0;
    for (SurfaceLayer* layer : {&grid->groove, &grid->marbles, &grid->wetness})
        failed |= AllocLayer(layer, grid->cellCount, grid->tileCount, withDelta);
    if (failed)
        SrfLayerFree(grid);
    return failed;
}

void SrfLayerFree(SurfaceGrid* grid)
{
    for (SurfaceLayer* layer : {&grid->groove, &grid->marbles, &grid->wetness})
        FreeLayer(layer);
}

int SrfLayerReadCell(const SurfaceGrid* grid, const int32_t* cells, float distance, float lateral, double* value)
{
    // Without its line at hand, the grid's own length stands for it.
    return ReadCells(grid, cells, distance, lateral, grid->rowLength * grid->rows, value);
}

double SrfGrooveRead(const TrackSurface* surface, int section, float distance, float lateral)
{
    double v = 0;
    ReadSection(surface, section, distance, lateral, &SurfaceGrid::groove, &v);
    return v;
}

double SrfMarblesRead(const TrackSurface* surface, int section, float distance, float lateral)
{
    double v = 0;
    ReadSection(surface, section, distance, lateral, &SurfaceGrid::marbles, &v);
    return v;
}

double SrfWetRead(const TrackSurface* surface, int section, float distance, float lateral)
{
    if (section < 0 || section >= SRF_LINE_COUNT || LineOf(surface, section)->segmentCount <= 0)
        return 0;
    double v = 0;
    if (ReadSection(surface, section, distance, lateral, &SurfaceGrid::wetness, &v))
        return SrfCellToFraction(surface->wetLevel);
    return v;
}

void SrfLayersRead(const TrackSurface* surface, int section, float distance, float lateral, double* groove,
                   double* marbles, double* wetness)
{
    // The three reads above at one spot: the distance brought onto the line
    // and the spot in the section's grid are found once for all of them.
    *groove = *marbles = *wetness = 0;
    if (section < 0 || section >= SRF_LINE_COUNT)
        return;
    const CentreLine* line = LineOf(surface, section);
    if (SrfCentreSegmentAt(line, &distance) < 0)
        return; // no segments: nothing, not even the global wetness
    GridSpot p;
    const SurfaceGrid& g = surface->grids[section];
    if (SpotAt(&g, distance, lateral, line->length, &p)) {
        *wetness = SrfCellToFraction(surface->wetLevel);
        return;
    }
    if (g.groove.cells)
        *groove = CellsAt(&g, g.groove.cells, p);
    if (g.marbles.cells)
        *marbles = CellsAt(&g, g.marbles.cells, p);
    *wetness = g.wetness.cells ? CellsAt(&g, g.wetness.cells, p) : SrfCellToFraction(surface->wetLevel);
}

int SrfLayerSplat(const SurfaceGrid* grid, int32_t* target, float distance, float lateral, float lineLength,
                  double amount, uint8_t* tileFlags)
{
    GridSpot p;
    if (!target || SpotAt(grid, distance, lateral, lineLength, &p))
        return 1;
    const int s = grid->stride;
    const double a1 = p.wr * amount, a2 = (1 - p.wr) * amount, wc = p.wc;
    int changed = AddCell(&target[p.r * s + p.col], wc * a1);
    changed |= AddCell(&target[p.r2 * s + p.col], wc * a2);
    changed |= AddCell(&target[p.r * s + p.col2], (1 - wc) * a1);
    changed |= AddCell(&target[p.r2 * s + p.col2], (1 - wc) * a2);
    if (changed)
        FlagRows(grid, tileFlags, p.r, p.r2);
    return 0;
}

int SrfLayerSplatSpan(const SurfaceGrid* grid, int32_t* target, float distance, float lateral, float lineLength,
                      double amount, float halfWidth, uint8_t* tileFlags)
{
    GridSpot p;
    if (!target || RowAt(grid, distance, lineLength, &p))
        return 1;
    if (!(p.lo <= lateral + halfWidth && lateral - halfWidth <= p.hi))
        return 1;
    // Column runs as the float arithmetic gives them, clamped to the grid
    // before they become indices (the span may reach past either side).
    double k0 = std::trunc((lateral - halfWidth - grid->lateralMin) / grid->columnWidth);
    double n = std::trunc(2 * halfWidth / grid->columnWidth);
    if (!std::isfinite(k0) || !std::isfinite(n))
        return 1;
    if (k0 < 0) {
        n += k0;
        k0 = 0;
    }
    const double lastD = k0 + n < grid->columns ? k0 + n : grid->columns;
    if (k0 >= lastD)
        return 0;
    const int first = static_cast<int>(k0) + 1, last = static_cast<int>(lastD);
    const int32_t c1 = SrfFractionToCell(p.wr * amount);
    const int32_t c2 = SrfFractionToCell((1 - p.wr) * amount);
    int32_t* row1 = target + p.r * grid->stride;
    int32_t* row2 = target + p.r2 * grid->stride;
    int changed = 0;
    for (int c = first; c <= last; c++) {
        const int32_t a = row1[c];
        row1[c] = SrfSatAdd(a, c1);
        const int32_t b = row2[c];
        row2[c] = SrfSatAdd(b, c2);
        changed |= row1[c] != a || row2[c] != b;
    }
    if (changed)
        FlagRows(grid, tileFlags, p.r, p.r2);
    return 0;
}

int SrfGrooveDeposit(TrackSurface* surface, int section, float distance, float lateral, double amount)
{
    return SplatDelta(surface, section, &SurfaceGrid::groove, distance, lateral, amount * surface->grooveRate);
}

int SrfMarblesDepositSpan(TrackSurface* surface, int section, float distance, float lateral, double amount,
                          float halfWidth)
{
    if (section < 0 || section >= SRF_LINE_COUNT)
        return 1;
    SurfaceGrid* g = &surface->grids[section];
    return SrfLayerSplatSpan(g, g->marbles.delta, distance, lateral, LineOf(surface, section)->length,
                             amount * surface->grooveRate, halfWidth, g->marbles.deltaDirty);
}

int SrfMarblesRemove(TrackSurface* surface, int section, float distance, float lateral, double amount)
{
    return SplatDelta(surface, section, &SurfaceGrid::marbles, distance, lateral, -(amount * surface->grooveRate));
}

int SrfWetRemove(TrackSurface* surface, int section, float distance, float lateral, double amount)
{
    return SplatDelta(surface, section, &SurfaceGrid::wetness, distance, lateral, -(amount * surface->wetnessRate));
}

void SrfWetSetAll(TrackSurface* surface, float fraction)
{
    const int32_t level = SrfFractionToCell(fraction);
    surface->wetLevel = level;
    surface->wetLevelChanged = 1;
    // The level is the wetness of the whole track, so every grid takes it.
    for (SurfaceGrid& g : surface->grids) {
        SurfaceLayer& w = g.wetness;
        if (!w.cells)
            continue;
        for (int i = 0; i < g.cellCount; i++)
            w.cells[i] = level;
        std::memset(w.dirty, 1, static_cast<size_t>(g.tileCount));
        std::memset(w.exportDirty, 1, static_cast<size_t>(g.tileCount));
    }
}

void SrfWetAddAll(TrackSurface* surface, float fraction)
{
    const int32_t a = SrfFractionToCell(fraction);
    int32_t level = SrfSatAdd(surface->wetLevel, a);
    if (level < 0)
        level = 0;
    if (level != surface->wetLevel)
        surface->wetLevelChanged = 1;
    surface->wetLevel = level;
    AddToAllWetness(surface, a);
}
