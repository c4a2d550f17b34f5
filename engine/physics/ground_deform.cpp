// Ground deformation. The current heights, which the height-grid queries and
// the collision world's height field read in place, are kept equal to base
// minus depth after every change of the cells.
//
// "DFM" file (little-endian): "DFM\0"; int columns, rows; columns x rows
// int32 cells, row-major.
#include "engine/physics/ground_deform.h"

#include "engine/core/mem.h"
#include "engine/physics/layer_file.h"
#include "engine/physics/surface_layers.h"
#include "engine/physics/surface_query.h"

#include <climits>
#include <cstring>
#include <initializer_list>

namespace {

// Keeps a grid of rut depths in step with the heights that other code reads. Tile copies, tile
// adds, file loads and the saved copy all write the cells, and each of those paths recomputes the
// affected heights and raises two flag sets, one for taking changed tiles and one for the depth
// export. Tyre ruts take another route: they gather in a separate delta buffer and leave cells and
// heights alone. SrfDeformCreate has to succeed before the cell operations do anything, and null
// cells are how they recognise a surface without deformation.
constexpr int kTileSize = 64;
// Scaled amounts up to this leave no mark; it is taken off every rut.
constexpr double kRutThreshold = 0.0001;

// Rut factors of a ground class on a dry (a) and a fully wet (b) track; 1
// when the class takes no ruts.
int RutFactors(int cls, double* a, double* b)
{
    switch (cls) {
    case 4:
    case 10:
        *a = 2, *b = 3;
        return 0;
    case 5:
        *a = 2.5, *b = 2;
        return 0;
    case 7:
        *a = 1, *b = 1.5;
        return 0;
    // Both factors are zero, so the scaled amount cannot pass the threshold and the class never
    // takes a mark.
    case 11:
        *a = 0, *b = 0;
        return 0;
    case 12:
        *a = 1.4, *b = 1.4;
        return 0;
    default:
        return 1;
    }
}

// The depth of a cell in height units: its upper 16 bits, signed.
int Depth(int32_t cell)
{
    // The shift rounds towards minus infinity: 0x00028000 gives 2, while -1, the smallest raise,
    // already gives -1.
    return static_cast<int16_t>(cell >> 16);
}

// base - depth, held inside the sample range: a depth or a raise beyond the
// range would otherwise wrap into a spike.
int16_t CurrentHeight(int16_t base, int32_t cell)
{
    const int h = base - Depth(cell);
    return static_cast<int16_t>(h < INT16_MIN ? INT16_MIN : (h > INT16_MAX ? INT16_MAX : h));
}

struct TileRect {
    int x0, y0, width, height;
};

// The samples of a tile; 1 for a tile out of range or no deformation grid.
int TileAt(const TrackSurface* s, int tile, TileRect* r)
{
    const SurfaceDeform& d = s->deform;
    if (!d.cells || tile < 0 || tile >= d.tileCount)
        return 1;
    // Tiles are numbered row by row: with 3 tiles across, tile 4 is column 1 of tile row 1.
    const int ct = tile % d.tilesAcross, rt = tile / d.tilesAcross;
    r->x0 = ct * d.tileWidth;
    r->y0 = rt * d.tileHeight;
    // Tiles on the right and bottom edges are cut to what is left: with 100 columns, tile 1 starts
    // at 64 and is 36 wide.
    r->width = s->columns - r->x0 < d.tileWidth ? s->columns - r->x0 : d.tileWidth;
    r->height = s->rows - r->y0 < d.tileHeight ? s->rows - r->y0 : d.tileHeight;
    return 0;
}

// Expects a column and row of 0 or more. The clamp puts anything past the last tile on the edge
// tile, which keeps the flag index below tileCount.
int TileOf(const SurfaceDeform& d, int column, int row)
{
    int ct = column / d.tileWidth, rt = row / d.tileHeight;
    ct = ct < d.tilesAcross - 1 ? ct : d.tilesAcross - 1;
    rt = rt < d.tilesDown - 1 ? rt : d.tilesDown - 1;
    return rt * d.tilesAcross + ct;
}

void MarkAll(SurfaceDeform& d)
{
    std::memset(d.dirty, 1, static_cast<size_t>(d.tileCount));
    std::memset(d.exportDirty, 1, static_cast<size_t>(d.tileCount));
}

// Every current height from the cells.
void ApplyHeights(TrackSurface* s)
{
    const int n = s->columns * s->rows;
    for (int i = 0; i < n; i++)
        s->heights[i] = CurrentHeight(s->baseHeights[i], s->deform.cells[i]);
}

int ReadFile(TrackSurface* s, const char* path, bool intoSaved)
{
    SurfaceDeform& d = s->deform;
    if (!d.cells || !s->baseHeights || !path)
        return 1;
    SrfCellFile file;
    if (SrfCellFileOpen(&file, path, "DFM", 2))
        return 1;
    // The file's own dimensions have to match before any cell is read, since the buffers are sized
    // by the surface.
    int status = file.header[0] != s->columns || file.header[1] != s->rows;
    if (!status)
        status = SrfCellFileReadCells(&file, intoSaved ? d.saved : d.cells, s->columns * s->rows);
    SrfCellFileClose(&file);
    if (status)
        return 1;
    // Applying the saved copy also refreshes heights and flags. The direct path below has to do
    // both itself.
    if (intoSaved)
        return SrfDeformApply(s);
    ApplyHeights(s);
    MarkAll(d);
    return 0;
}

} // namespace

int SrfDeformCreate(TrackSurface* surface, int withDelta)
{
    // Releasing first avoids leaking an earlier grid and means that a refused size leaves no grid
    // behind. The deform struct must therefore be initialised before the first call.
    SrfDeformFree(surface);
    const int nc = surface->columns, nr = surface->rows;
    // The product is taken in 64 bits so that it cannot overflow before the test. The limit keeps
    // the byte size of the 4-byte cells within an int.
    if (nc <= 0 || nr <= 0 || !surface->heights || static_cast<int64_t>(nc) * nr > INT_MAX / 4)
        return 1;
    SurfaceDeform& d = surface->deform;
    d.tileWidth = nc < kTileSize ? nc : kTileSize;
    d.tileHeight = nr < kTileSize ? nr : kTileSize;
    // Rounded up so that a partial tile counts: 130 columns give (130 + 63) / 64 = 3 tiles, the
    // last 2 samples wide.
    d.tilesAcross = (nc + d.tileWidth - 1) / d.tileWidth;
    d.tilesDown = (nr + d.tileHeight - 1) / d.tileHeight;
    d.tileCount = d.tilesAcross * d.tilesDown;
    const int n = nc * nr, tiles = d.tileCount;
    // The single | runs every allocation and collects the results, so one cleanup below handles
    // whichever of them failed.
    int failed = SrfAllocZero(&d.cells, n) | SrfAllocZero(&d.dirty, tiles) | SrfAllocZero(&d.dirtyTaken, tiles) |
                 SrfAllocZero(&d.saved, n) | SrfAllocZero(&d.exportDepths, n) | SrfAllocZero(&d.exportDirty, tiles) |
                 SrfAllocZero(&d.exportChanged, tiles);
    if (withDelta)
        failed |=
            SrfAllocZero(&d.delta, n) | SrfAllocZero(&d.deltaDirty, tiles) | SrfAllocZero(&d.deltaDirtyTaken, tiles);
    if (failed) {
        SrfDeformFree(surface);
        return 1;
    }
    return 0;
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
    // Clears the pointers and tile counts together, so later calls see null cells and refuse
    // rather than touch freed memory.
    std::memset(&d, 0, sizeof(d));
}

int SrfDeformAdd(TrackSurface* surface, float x, float z, double amount)
{
    SurfaceDeform& d = surface->deform;
    if (!d.delta)
        return 0;
    int32_t cls = 0;
    // Written as a negated comparison so that a height range that is not a number is refused too.
    if (!(surface->heightRange >= 1) || SrfGridQuery(surface, &cls, nullptr, x, z))
        return 1;
    double a = 0, b = 0;
    if (RutFactors(cls, &a, &b))
        return 0;
    const double wet = SrfCellToFraction(surface->wetLevel);
    // Interpolates between the dry and wet factors: class 5 at half wetness gives (2 - 2.5) x 0.5
    // + 2.5 = 2.25.
    amount *= (b - a) * wet + a;
    if (!(amount > kRutThreshold))
        return 0;
    // Taking the threshold off makes ruts start from zero instead of jumping in at its size.
    // Dividing by the height range turns the amount into a fraction of it.
    const double q = d.rate * ((amount - kRutThreshold) / surface->heightRange);

    HeightGridCell g;
    float u, v;
    SrfGridLocate(surface, x, z, &g, &u, &v);
    // The rut is shared among the four samples around the point by their weights. Should two
    // entries name the same sample, it receives both shares.
    const struct {
        int column, row;
        double weight;
    } corners[4] = {{g.ix, g.iz, g.w00}, {g.ix1, g.iz, g.w10}, {g.ix, g.iz1, g.w01}, {g.ix1, g.iz1, g.w11}};
    for (const auto& c : corners) {
        int32_t& cell = d.delta[c.row * surface->columns + c.column];
        cell = SrfSatAdd(cell, SrfFractionToCell(q * c.weight));
        // Flagged per corner because the four samples can straddle a tile border, such as columns
        // 63 and 64.
        d.deltaDirty[TileOf(d, c.column, c.row)] = 1;
    }
    return 0;
}

int SrfGetHeightGridSize(const TrackSurface* surface, int* columns, int* rows, int* bytesPerSample, int* tileWidth,
                         int* tileHeight)
{
    *columns = 0;
    *rows = 0;
    *bytesPerSample = 0;
    *tileWidth = 0;
    *tileHeight = 0;
    // Answers from the surface's own size with the same tile rule as SrfDeformCreate, so it works
    // before any deformation grid exists.
    if (surface->columns <= 0 || surface->rows <= 0)
        return 0;
    *columns = surface->columns;
    *rows = surface->rows;
    *bytesPerSample = 4;
    *tileWidth = surface->columns < kTileSize ? surface->columns : kTileSize;
    *tileHeight = surface->rows < kTileSize ? surface->rows : kTileSize;
    return 0;
}

int SrfDeformWriteBlock(TrackSurface* surface, const int32_t* source, int tile)
{
    TileRect r;
    if (!source || TileAt(surface, tile, &r))
        return 1;
    SurfaceDeform& d = surface->deform;
    const int nc = surface->columns;
    for (int y = r.y0; y < r.y0 + r.height; y++) {
        for (int x = r.x0; x < r.x0 + r.width; x++) {
            const int i = y * nc + x;
            // The source shares the grid's index, so only this tile's part of it is read. The cell
            // is stored as given; only the height is clamped.
            d.cells[i] = source[i];
            surface->heights[i] = CurrentHeight(surface->baseHeights[i], d.cells[i]);
        }
    }
    d.dirty[tile] = 1;
    d.exportDirty[tile] = 1;
    return 0;
}

int SrfDeformWriteBlock2(TrackSurface* surface, const int32_t* source, int tile)
{
    TileRect r;
    if (!source || TileAt(surface, tile, &r))
        return 1;
    SurfaceDeform& d = surface->deform;
    const int nc = surface->columns;
    for (int y = 0; y < r.height; y++) {
        for (int x = 0; x < r.width; x++) {
            const int i = (r.y0 + y) * nc + r.x0 + x;
            // Example for the limit below: base -32000 allows a depth of 768, which brings the
            // height to exactly -32768. The cap is only used when it is below a depth that fits 16
            // bits, so the product fits the cell.
            const int base = surface->baseHeights[i];
            // Source rows are as wide as the cut tile, so an edge tile 36 samples wide has 36
            // values per row, not 64.
            int32_t cell = SrfSatAdd(d.cells[i], source[y * r.width + x]);
            // No deeper than the lowest height the samples can hold.
            if (Depth(cell) > base + 32768)
                cell = static_cast<int32_t>(static_cast<int64_t>(base + 32768) * 65536);
            // The capped value is what is stored, so a later raise takes effect at once instead of
            // first working off hidden depth.
            d.cells[i] = cell;
            surface->heights[i] = CurrentHeight(static_cast<int16_t>(base), cell);
        }
    }
    d.dirty[tile] = 1;
    d.exportDirty[tile] = 1;
    return 0;
}

int SrfDeformApply(TrackSurface* surface)
{
    SurfaceDeform& d = surface->deform;
    if (!d.cells)
        return 1;
    // The saved copy starts zero-filled, so without a file read into it this removes all ruts and
    // returns the heights to base.
    std::memcpy(d.cells, d.saved, static_cast<size_t>(surface->columns) * surface->rows * 4);
    ApplyHeights(surface);
    MarkAll(d);
    return 0;
}

int SrfDeformExport(TrackSurface* surface, int16_t** depths, uint8_t** changed)
{
    *depths = nullptr;
    if (changed)
        *changed = nullptr;
    SurfaceDeform& d = surface->deform;
    if (!d.cells)
        return 1;
    const int nc = surface->columns;
    for (int t = 0; t < d.tileCount; t++) {
        uint8_t any = 0;
        TileRect r;
        if (d.exportDirty[t] && TileAt(surface, t, &r) == 0) {
            for (int y = r.y0; y < r.y0 + r.height; y++) {
                for (int x = r.x0; x < r.x0 + r.width; x++) {
                    const int i = y * nc + x;
                    // The fraction is dropped, so going from 0x00018000 to 0x0001C000 is depth 1
                    // both times and does not count as a change.
                    const auto depth = static_cast<int16_t>(Depth(d.cells[i]));
                    any |= depth != d.exportDepths[i];
                    d.exportDepths[i] = depth;
                }
            }
        }
        // Written for unflagged tiles as well, otherwise a change reported by the last export
        // would be reported again.
        d.exportChanged[t] = any;
    }
    std::memset(d.exportDirty, 0, static_cast<size_t>(d.tileCount));
    *depths = d.exportDepths;
    // Both arrays stay owned by the deformation grid: the next export overwrites them and
    // SrfDeformFree releases them.
    if (changed)
        *changed = d.exportChanged;
    return 0;
}

int SrfReadDeform(TrackSurface* surface, const char* path)
{
    return ReadFile(surface, path, true);
}

int SrfLoadDeform(TrackSurface* surface, const char* path)
{
    return ReadFile(surface, path, false);
}

int SrfWriteDeform(const TrackSurface* surface, const char* path)
{
    const SurfaceDeform& d = surface->deform;
    if (!d.cells)
        return 1;
    // Columns before rows, the order in which ReadFile compares them.
    const int32_t header[2] = {surface->columns, surface->rows};
    return SrfCellFileWrite(path, "DFM", header, 2, d.cells, surface->columns * surface->rows);
}
