// Tile exchange of the condition layers of grid 0, their resets, exports,
// the taking of changed-tile flags, the layer geometry handed to the network
// code, and the "GRV", "MRB" and "WET" files.
//
// A tile is a run of whole rows: tile t holds cells t x cells per tile up to
// the next tile's first cell, the last tile up to the cell count. Tile
// numbers and sources come from other machines, so every tile is checked
// against the grid before a cell is touched.
//
// Layer files of grid 0 (little-endian, int = int32):
//   groove  "GRV\0"; int rows; int stride; rows x stride cells, row by row
//   marbles "MRB\0"; int rows; int stride; rows x stride cells
//   wetness "WET\0"; int level (cell encoding); int rows; int stride; cells
#include "engine/physics/surface_layers.h"

#include "engine/core/mem.h"
#include "engine/physics/layer_file.h"

#include <cstring>

namespace {

// Moves the groove, marbles and wetness layers of the first grid between live cells, saved copies,
// network tiles and files. Whole-grid copies and adds change the live cells and flag their tiles,
// while the one-tile copies only fill the saved copy, which reaches the live cells through a
// reset. Two separate flag sets record changes, so that taking changed tiles and exporting bytes
// do not hide them from each other. Thin public functions choose the layer and its rules, and
// shared helpers do the checking and the work. The geometry queries also cover the other grids and
// build centre-line summaries on demand.
SurfaceGrid& Grid0(TrackSurface* s)
{
    return s->grids[0];
}

// First cell and cell count of a tile of g; 1 for a tile out of range or a
// grid without cells.
int TileSpan(const SurfaceGrid& g, const SurfaceLayer& layer, int tile, int* first, int* count)
{
    // Checked before the multiplication below, so a tile number from outside cannot overflow it or
    // give an index beyond the cells.
    if (!layer.cells || tile < 0 || tile >= g.tileCount)
        return 1;
    *first = tile * g.cellsPerTile;
    // The last tile may be short: with 250 cells and 100 per tile, tile 2 starts at 200 and holds
    // 50.
    const int left = g.cellCount - *first;
    *count = left < g.cellsPerTile ? left : g.cellsPerTile;
    return 0;
}

// Call this after every change to a tile's live cells; a missed flag leaves the change out of both
// the taken flags and the next export.
void MarkTile(SurfaceLayer& layer, int tile)
{
    layer.dirty[tile] = 1;
    layer.exportDirty[tile] = 1;
}

void MarkAll(const SurfaceGrid& g, SurfaceLayer& layer)
{
    std::memset(layer.dirty, 1, static_cast<size_t>(g.tileCount));
    std::memset(layer.exportDirty, 1, static_cast<size_t>(g.tileCount));
}

// The source is laid out like the whole grid, so the tile's offset applies to both sides of the
// copy.
int CopyRows(SurfaceGrid& g, SurfaceLayer& layer, const int32_t* source, int tile)
{
    int first = 0, count = 0;
    if (!source || TileSpan(g, layer, tile, &first, &count))
        return 1;
    std::memcpy(layer.cells + first, source + first, static_cast<size_t>(count) * 4);
    MarkTile(layer, tile);
    return 0;
}

// Here the source holds just the one tile and is read from its start. It goes to the saved copy,
// so no flags are raised: the live cells stay as they are until a reset.
int CopyRows2(SurfaceGrid& g, SurfaceLayer& layer, const int32_t* source, int tile)
{
    int first = 0, count = 0;
    if (!source || TileSpan(g, layer, tile, &first, &count))
        return 1;
    std::memcpy(layer.saved + first, source, static_cast<size_t>(count) * 4);
    return 0;
}

int AddRows(SurfaceGrid& g, SurfaceLayer& layer, const int32_t* source, int tile, bool floorZero)
{
    int first = 0, count = 0;
    if (!source || TileSpan(g, layer, tile, &first, &count))
        return 1;
    int32_t* cells = layer.cells + first;
    for (int i = 0; i < count; i++) {
        // With floorZero, 5 plus -8 is stored as 0; without it, as -3.
        const int32_t v = SrfSatAdd(cells[i], source[i]);
        cells[i] = floorZero && v < 0 ? 0 : v;
    }
    MarkTile(layer, tile);
    return 0;
}

int Reset(SurfaceGrid& g, SurfaceLayer& layer)
{
    if (!layer.cells)
        return 1;
    std::memcpy(layer.cells, layer.saved, static_cast<size_t>(g.cellCount) * 4);
    // Flags every tile without comparing, so tiles that already matched the saved copy are taken
    // as changed too.
    MarkAll(g, layer);
    return 0;
}

int Export(SurfaceGrid& g, SurfaceLayer& layer, uint8_t** bytes, uint8_t** changed)
{
    *bytes = nullptr;
    if (changed)
        *changed = nullptr;
    if (!layer.cells)
        return 1;
    for (int t = 0; t < g.tileCount; t++) {
        uint8_t any = 0;
        // Unflagged tiles are skipped because their export bytes still match the cells from an
        // earlier pass.
        if (layer.exportDirty[t]) {
            const int first = t * g.cellsPerTile;
            const int end = first + g.cellsPerTile < g.cellCount ? first + g.cellsPerTile : g.cellCount;
            for (int i = first; i < end; i++) {
                // For cells from 0 up, this keeps the top eight bits below the sign: 0x40000000
                // becomes 128 and the largest cell 255.
                const auto b = static_cast<uint8_t>(layer.cells[i] >> 23);
                // Compares the bytes, not the cells, so a change too small to alter a byte leaves
                // the tile reported as unchanged.
                any |= b != layer.exportBytes[i];
                layer.exportBytes[i] = b;
            }
        }
        // Set for every tile, which also clears what the previous export reported.
        layer.exportChanged[t] = any;
    }
    std::memset(layer.exportDirty, 0, static_cast<size_t>(g.tileCount));
    *bytes = layer.exportBytes;
    // The caller gets pointers into the layer's own arrays, which the next export of that layer
    // overwrites.
    if (changed)
        *changed = layer.exportChanged;
    return 0;
}

// Moves the flags of tiles [range[0], range[1]) (clamped to the tiles; all
// without a range) into taken and clears them; out = taken.
int TakeFlags(uint8_t* flags, uint8_t* taken, int tileCount, const int* range, uint8_t** out)
{
    // A layer without these buffers, such as one with no delta, is refused, and the caller's
    // pointer stays null.
    if (!flags || !taken)
        return 1;
    int first = range ? range[0] : 0;
    int end = range ? range[1] : tileCount;
    // A range of {-2, 3} becomes tiles 0 to 2. An empty or reversed range moves nothing but still
    // succeeds.
    first = first < 0 ? 0 : first;
    end = end > tileCount ? tileCount : end;
    for (int t = first; t < end; t++) {
        // Entries outside the range keep what an earlier call left there, so only the requested
        // tiles of the result are current. They are indexed by tile number, not from the start of
        // the range.
        taken[t] = flags[t];
        flags[t] = 0;
    }
    *out = taken;
    return 0;
}

// Reads a layer file of grid 0 with headerCount ints, the last two being rows
// and stride, into the saved copy (and resets from it) or into the cells.
int ReadLayerFile(TrackSurface* s, SurfaceLayer& layer, const char* path, const char* magic, int headerCount,
                  bool intoSaved)
{
    SurfaceGrid& g = Grid0(s);
    if (!layer.cells)
        return 1;
    SrfCellFile file;
    if (SrfCellFileOpen(&file, path, magic, headerCount))
        return 1;
    // Counting from the end skips the level that wetness files put first: with three values, rows
    // and stride are header[1] and header[2].
    const int32_t* dims = file.header + headerCount - 2;
    int status = dims[0] != g.rows || dims[1] != g.stride;
    if (!status)
        status = SrfCellFileReadCells(&file, intoSaved ? layer.saved : layer.cells, g.cellCount);
    // Closed before the status is looked at, so a mismatch or a failed read does not leak the
    // handle.
    SrfCellFileClose(&file);
    if (status)
        return 1;
    if (intoSaved)
        return Reset(g, layer);
    // The direct path wrote the live cells itself, so it has to raise the flags that Reset raises
    // on the other path.
    MarkAll(g, layer);
    return 0;
}

int WriteLayerFile(const TrackSurface* s, const SurfaceLayer& layer, const char* path, const char* magic,
                   const int32_t* level)
{
    const SurfaceGrid& g = s->grids[0];
    if (!layer.cells)
        return 1;
    int32_t header[3];
    int n = 0;
    // The level goes in front only when given, which makes the header two or three values long, as
    // ReadLayerFile is told to expect for each format.
    if (level)
        header[n++] = *level;
    header[n++] = g.rows;
    header[n++] = g.stride;
    return SrfCellFileWrite(path, magic, header, n, layer.cells, g.cellCount);
}

// Per-segment summary of a centre line: headings follow the arcs from the
// line's start heading.
CentreSummary* BuildSummary(const CentreLine& line)
{
    // Needs at least one segment, which SrfGetLayerInfo checks before calling.
    auto* out = static_cast<CentreSummary*>(MemAlloc(line.segmentCount * static_cast<int>(sizeof(CentreSummary))));
    if (!out)
        return nullptr;
    float heading = line.startHeading;
    for (int i = 0; i < line.segmentCount; i++) {
        const CentreSegment& seg = line.segments[i];
        const bool arc = seg.kind == CENTRE_SEG_ARC;
        // The heading stored is the one at the segment's start, so it is written before this
        // segment's own turn is added.
        out[i] =
            CentreSummary{arc ? 1.0f : 0.0f, seg.length, seg.radius, heading, seg.startX, seg.startZ, seg.endHeight};
        // The sign of the radius gives the direction: from heading 0, an arc of radius -50 and
        // angle 0.5 makes the next segment start at -0.5. Straights leave the heading alone.
        if (arc)
            heading += seg.radius > 0 ? seg.arcAngle : -seg.arcAngle;
    }
    return out;
}

} // namespace

int SrfGrooveCopyRows(TrackSurface* surface, const int32_t* source, int tile)
{
    return CopyRows(Grid0(surface), Grid0(surface).groove, source, tile);
}

int SrfMarblesCopyRows(TrackSurface* surface, const int32_t* source, int tile)
{
    return CopyRows(Grid0(surface), Grid0(surface).marbles, source, tile);
}

int SrfWetCopyRows(TrackSurface* surface, const int32_t* level, const int32_t* source, int tile)
{
    // The level is taken before the tile is checked, so it changes even when the call then returns
    // 1 for a bad tile or a null source.
    if (level)
        surface->wetLevel = *level;
    return CopyRows(Grid0(surface), Grid0(surface).wetness, source, tile);
}

int SrfGrooveCopyRows2(TrackSurface* surface, const int32_t* source, int tile)
{
    return CopyRows2(Grid0(surface), Grid0(surface).groove, source, tile);
}

int SrfMarblesCopyRows2(TrackSurface* surface, const int32_t* source, int tile)
{
    return CopyRows2(Grid0(surface), Grid0(surface).marbles, source, tile);
}

int SrfWetCopyRows2(TrackSurface* surface, const int32_t* level, const int32_t* source, int tile)
{
    // This level waits, like the saved cells, until SrfWetReset makes it current.
    if (level)
        surface->wetResetLevel = *level;
    return CopyRows2(Grid0(surface), Grid0(surface).wetness, source, tile);
}

// Groove cells may go below zero, unlike marbles and wetness, which are floored there.
int SrfGrooveAddRows(TrackSurface* surface, const int32_t* source, int tile)
{
    return AddRows(Grid0(surface), Grid0(surface).groove, source, tile, false);
}

int SrfMarblesAddRows(TrackSurface* surface, const int32_t* source, int tile)
{
    return AddRows(Grid0(surface), Grid0(surface).marbles, source, tile, true);
}

int SrfWetAddRows(TrackSurface* surface, const int32_t* level, const int32_t* source, int tile)
{
    if (level) {
        // The level follows the same floor as the wetness cells: a level of 100 with -300 added
        // becomes 0.
        const int32_t v = SrfSatAdd(surface->wetLevel, *level);
        surface->wetLevel = v < 0 ? 0 : v;
    }
    return AddRows(Grid0(surface), Grid0(surface).wetness, source, tile, true);
}

int SrfGrooveReset(TrackSurface* surface)
{
    return Reset(Grid0(surface), Grid0(surface).groove);
}

int SrfMarblesReset(TrackSurface* surface)
{
    return Reset(Grid0(surface), Grid0(surface).marbles);
}

int SrfWetReset(TrackSurface* surface)
{
    surface->wetLevel = surface->wetResetLevel;
    // Raised for SrfGetGridPointer, which hands this flag out and clears it.
    surface->wetLevelChanged = 1;
    // The result is dropped on purpose: the level has been reset even when the grid has no cells,
    // so the call still succeeds.
    Reset(Grid0(surface), Grid0(surface).wetness);
    return 0;
}

int SrfGrooveExport(TrackSurface* surface, uint8_t** bytes, uint8_t** changed)
{
    return Export(Grid0(surface), Grid0(surface).groove, bytes, changed);
}

int SrfMarblesExport(TrackSurface* surface, uint8_t** bytes, uint8_t** changed)
{
    return Export(Grid0(surface), Grid0(surface).marbles, bytes, changed);
}

int SrfWetExport(TrackSurface* surface, float** level, uint8_t** bytes, uint8_t** changed)
{
    // Kept in the surface because the caller receives a pointer to it; the next wetness export
    // overwrites the value.
    surface->wetLevelFraction = static_cast<float>(SrfCellToFraction(surface->wetLevel));
    *level = &surface->wetLevelFraction;
    if (changed)
        *changed = nullptr;
    // With no bytes wanted only the level is given, and the tile flags stay set for a later full
    // export.
    if (!bytes)
        return 0;
    return Export(Grid0(surface), Grid0(surface).wetness, bytes, changed);
}

int SrfGetGridPointer(TrackSurface* surface, int code, uint8_t** out, const int* range)
{
    *out = nullptr;
    const int layerCode = code & 0xff;
    // The low byte picks the layer, and any higher bit asks for the delta's flags: 0x100 added to
    // a layer code is enough.
    const bool delta = (code & ~0xff) != 0;
    if (layerCode == SGC_WET_LEVEL) {
        // Copied before it is cleared, so the returned pointer shows the state before this call.
        // The range and the delta bits play no part here.
        surface->wetLevelTaken = surface->wetLevelChanged;
        surface->wetLevelChanged = 0;
        *out = &surface->wetLevelTaken;
        return 0;
    }
    if (layerCode == SGC_DEFORM) {
        // Deformation has its own tiling, so its ranges are clamped to its tile count and not to
        // the condition grid's.
        SurfaceDeform& d = surface->deform;
        return delta ? TakeFlags(d.deltaDirty, d.deltaDirtyTaken, d.tileCount, range, out)
                     : TakeFlags(d.dirty, d.dirtyTaken, d.tileCount, range, out);
    }
    SurfaceGrid& g = Grid0(surface);
    SurfaceLayer* layer = layerCode == SGC_GROOVE    ? &g.groove
                          : layerCode == SGC_MARBLES ? &g.marbles
                          : layerCode == SGC_WETNESS ? &g.wetness
                                                     : nullptr;
    if (!layer)
        return 1;
    return delta ? TakeFlags(layer->deltaDirty, layer->deltaDirtyTaken, g.tileCount, range, out)
                 : TakeFlags(layer->dirty, layer->dirtyTaken, g.tileCount, range, out);
}

int SrfGetLayerInfo(TrackSurface* surface, int section, int* segmentCount, const CentreSummary** summary,
                    float* lateralMin, float* lateralMax, int* stride, int* rows, int* rowsPerTile)
{
    *segmentCount = 0;
    *summary = nullptr;
    *lateralMin = 0;
    *lateralMax = 0;
    *stride = 0;
    *rows = 0;
    *rowsPerTile = 0;
    if (section < 0 || section >= SRF_LINE_COUNT)
        return 1;
    // Section 0 is the main line and section k is extra[k - 1], while the grids further down are
    // indexed by the section itself.
    CentreLine& line = section == 0 ? surface->main : surface->extra[section - 1];
    // Built on the first request and then reused, so later edits to the segments would not show in
    // it. A line without segments gives a null summary and still succeeds.
    if (line.segmentCount > 0 && !line.summary) {
        line.summary = BuildSummary(line);
        if (!line.summary)
            return 1;
    }
    *segmentCount = line.segmentCount;
    *summary = line.summary;
    // The centre line is reported even when the surface has no layers; only the grid values stay
    // zero.
    if (surface->noLayers)
        return 0;
    const SurfaceGrid& g = surface->grids[section];
    *lateralMin = g.lateralMin;
    *lateralMax = g.lateralMax;
    *stride = g.stride;
    *rows = g.rows;
    *rowsPerTile = g.rowsPerTile;
    return 0;
}

int SrfGetLayerSize(const TrackSurface* surface, int section, int* stride, int* rows, int* bytesPerCell,
                    int* rowsPerTile)
{
    *stride = 0;
    *rows = 0;
    *bytesPerCell = 0;
    *rowsPerTile = 0;
    if (section < 0 || section >= SRF_LINE_COUNT)
        return 1;
    // Having no layers is not an error: the sizes stay zero and the call returns 0.
    if (surface->noLayers)
        return 0;
    const SurfaceGrid& g = surface->grids[section];
    *stride = g.stride;
    *rows = g.rows;
    *bytesPerCell = 4;
    *rowsPerTile = g.rowsPerTile;
    return 0;
}

int SrfReadGroove(TrackSurface* surface, const char* path)
{
    // Goes through the saved copy, so later resets return to the file's state.
    return ReadLayerFile(surface, Grid0(surface).groove, path, "GRV", 2, true);
}

int SrfReadMarbles(TrackSurface* surface, const char* path)
{
    return ReadLayerFile(surface, Grid0(surface).marbles, path, "MRB", 2, true);
}

int SrfReadWet(TrackSurface* surface, const char* path)
{
    // The level in the file is not taken: the session's weather sets it.
    return ReadLayerFile(surface, Grid0(surface).wetness, path, "WET", 3, true);
}

int SrfLoadGroove(TrackSurface* surface, const char* path)
{
    // Goes straight into the live cells, so a later SrfGrooveReset drops what was loaded and
    // returns to the saved copy.
    return ReadLayerFile(surface, Grid0(surface).groove, path, "GRV", 2, false);
}

int SrfLoadMarbles(TrackSurface* surface, const char* path)
{
    return ReadLayerFile(surface, Grid0(surface).marbles, path, "MRB", 2, false);
}

int SrfWriteGroove(const TrackSurface* surface, const char* path)
{
    return WriteLayerFile(surface, surface->grids[0].groove, path, "GRV", nullptr);
}

int SrfWriteMarbles(const TrackSurface* surface, const char* path)
{
    return WriteLayerFile(surface, surface->grids[0].marbles, path, "MRB", nullptr);
}

int SrfWriteWet(const TrackSurface* surface, const char* path)
{
    // Passing the level gives the three-value header that SrfReadWet asks for, even though that
    // function ignores the level itself.
    return WriteLayerFile(surface, surface->grids[0].wetness, path, "WET", &surface->wetLevel);
}
