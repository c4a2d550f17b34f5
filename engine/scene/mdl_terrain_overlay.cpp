// The terrain's deformation overlay: a caller digs with a grid of 16-bit
// depths, one per height sample, in tiles; the heights sink and the layers
// above the base thin out, each standing for its thickness of material. The
// game module does not use it; the physics' ruts can feed it.
#include "engine/render/tex_object.h"
#include "engine/core/mem.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_terrain.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// A zeroed block; null when memory runs out.
void* Alloc(size_t n)
{
    // An empty request still asks for one byte, so a null result can only mean failure. A grid one
    // column wide has no cells and would otherwise look like one.
    return MemAllocZero(n ? n : 1, 1);
}

} // namespace

// Gives the terrain its own copy of the heights to dig in, plus the per-tile, per-patch and
// per-layer records that MdlTerrainUpdateOverlay fills. The grid must match the terrain's sample
// for sample. Returns 1 if refused or out of memory, and also if an overlay already exists.
int MdlTerrainCreateOverlay(TrackTerrain* t, int columns, int rows, int tileWidth, int tileHeight)
{
    if (!t || t->overlay || columns != t->columns || rows != t->rows || tileWidth <= 0 || tileHeight <= 0)
        return 1;
    t->tileWidth = tileWidth;
    t->tileHeight = tileHeight;
    // Rounded up, so a partial tile covers the remainder: 513 columns in tiles of 64 give (513 +
    // 63) / 64 = 9 tiles.
    t->tilesAcross = (columns + tileWidth - 1) / tileWidth;
    t->tilesDown = (rows + tileHeight - 1) / tileHeight;
    const size_t tiles = size_t(t->tilesAcross) * size_t(t->tilesDown);
    t->tiles = static_cast<TerrainTile*>(Alloc(sizeof(TerrainTile) * tiles));
    // One flag per layer for each tile, and below in dug one per layer for each patch. Both are
    // indexed as row * layerCount + layer.
    t->tileLayers = static_cast<uint8_t*>(Alloc(tiles * size_t(std::max(t->layerCount, 1))));
    t->dug = static_cast<uint8_t*>(Alloc(size_t(std::max(t->patchCount, 1)) * size_t(std::max(t->layerCount, 1))));
    const size_t samples = size_t(columns) * size_t(rows);
    t->heights = static_cast<uint16_t*>(Alloc(samples * 2));
    // Coverage is kept per cell between samples, so it is one smaller than the height grid each
    // way. Layer 0, the base, has none.
    const size_t cells = size_t(columns - 1) * size_t(rows - 1);
    bool made = t->tiles && t->tileLayers && t->dug && t->heights;
    for (int32_t i = 1; i < t->layerCount; i++) {
        t->layers[i].coverage = static_cast<uint8_t*>(Alloc(cells));
        made = made && t->layers[i].coverage;
    }
    // The flag has to be raised first, because MdlTerrainFreeOverlay returns at once while it is 0
    // and the blocks already made would leak.
    if (!made) {
        // Out of memory: the terrain stays without its overlay.
        t->overlay = 1;
        MdlTerrainFreeOverlay(t);
        return 1;
    }
    std::memcpy(t->heights, t->baseHeights, samples * 2);
    for (int32_t i = 1; i < t->layerCount; i++) {
        TerrainLayer& l = t->layers[i];
        // 255 is full cover: nothing has been dug away yet.
        std::memset(l.coverage, 255, cells);
        if (t->buffersMade)
            TexCreateAlpha(&l.coverageTexture, columns - 1, rows - 1, l.coverage);
    }
    t->overlay = 1;
    return 0;
}

// Applies a full grid of depths. They are measured from the undug baseHeights and not added to
// earlier digs, so sending the same grid twice gives the same ground. changed holds one byte per
// tile; null means that all tiles are recomputed.
int MdlTerrainUpdateOverlay(TrackTerrain* t, const uint16_t* depths, const uint8_t* changed)
{
    if (!t || !t->overlay || !depths)
        return 1;
    const int32_t C = t->columns, R = t->rows, layers = t->layerCount;
    const int32_t tiles = t->tilesAcross * t->tilesDown;
    for (int32_t i = 0; i < tiles; i++) {
        TerrainTile& tile = t->tiles[i];
        tile.changed = 0;
        // A skipped tile keeps its largestDepth and layer flags from before, and the patch pass
        // below still reads them.
        if (changed && !changed[i])
            continue;
        const int32_t tx = i % t->tilesAcross, ty = i / t->tilesAcross;
        const int32_t c0 = tx * t->tileWidth, r0 = ty * t->tileHeight;
        const int32_t c1 = tx == t->tilesAcross - 1 ? C : c0 + t->tileWidth;
        const int32_t r1 = ty == t->tilesDown - 1 ? R : r0 + t->tileHeight;
        tile.largestDepth = 0;
        uint8_t* flags = t->tileLayers + size_t(i) * size_t(layers);
        std::memset(flags, 0, size_t(layers));
        for (int32_t r = r0; r < r1; r++)
            for (int32_t c = c0; c < c1; c++) {
                const size_t s = size_t(r) * size_t(C) + size_t(c);
                // A dig deeper than the sample stops at the grid's floor:
                // the 16-bit difference would wrap into spikes.
                const uint16_t base = t->baseHeights[s], depth = depths[s];
                t->heights[s] = depth >= base ? 0 : static_cast<uint16_t>(base - depth);
                // The depth in the terrain's height units, on the same scale as the heights; it is
                // then used up layer by layer.
                float u = static_cast<float>(depth) * t->heightScale / 65535.0f;
                tile.largestDepth = std::max(tile.largestDepth, u);
                // The last column and row have samples but no cell of their own, so there is no
                // coverage to write.
                if (c >= C - 1 || r >= R - 1)
                    continue;
                // Digging eats from the top layer down. With u = 0.3, a top layer of 0.2 is gone
                // (cover 0) and leaves 0.1; a next one of 0.4 keeps (1 - 0.25) * 255 = 191, and
                // the layers of positive thickness below stay at 255.
                for (int32_t k = layers - 1; k >= 1; k--) {
                    TerrainLayer& l = t->layers[k];
                    float T = l.thickness;
                    if (l.mask) {
                        // The mask is stretched over the whole grid and read at its nearest texel,
                        // scaling the thickness from 0 to full.
                        const int32_t mx = std::min(l.maskWidth - 1, int32_t(float(c) / float(C) * l.maskWidth));
                        const int32_t my = std::min(l.maskHeight - 1, int32_t(float(r) / float(R) * l.maskHeight));
                        T *= l.mask[size_t(my) * size_t(l.maskWidth) + size_t(mx)] / 255.0f;
                    }
                    uint8_t cover;
                    // A layer of zero thickness lands here even where nothing is dug, which also
                    // keeps the division below away from zero.
                    if (T <= u) {
                        cover = 0;
                        u -= T;
                    } else {
                        cover = static_cast<uint8_t>((1 - u / T) * 255);
                        u = 0;
                    }
                    l.coverage[size_t(r) * size_t(C - 1) + size_t(c)] = cover;
                    if (cover < 255)
                        flags[k] = 1;
                }
            }
        tile.changed = 1;
        // Clipped to the cells. With 513 columns in tiles of 64 the last tile starts at 512 and
        // holds a single sample column, so w is 0 and nothing is uploaded.
        const int32_t w = std::min(c1, C - 1) - c0, h = std::min(r1, R - 1) - r0;
        for (int32_t k = 1; k < layers && w > 0 && h > 0; k++) {
            const TerrainLayer& l = t->layers[k];
            if (l.coverageTexture)
                TexUpdateSubImage(l.coverageTexture, c0, r0, w, h, C - 1,
                                  l.coverage + size_t(r0) * size_t(C - 1) + size_t(c0));
        }
    }
    const int32_t N = t->patchSize;
    // Rebuilt for all patches on each call, from the tiles' stored results, so digs in tiles
    // skipped this time still count.
    std::memset(t->dug, 0, size_t(std::max(t->patchCount, 1)) * size_t(std::max(layers, 1)));
    for (int32_t p = 0; p < t->patchCount; p++) {
        TerrainPatch& q = t->patches[p];
        q.dugDepth = 0;
        // The range includes the patch's last sample, which may lie in the next tile: start 32
        // with patchSize 33 and tiles of 32 covers tiles 1 to 2.
        const int32_t tx0 = q.startColumn / t->tileWidth, tx1 = (q.startColumn + N - 1) / t->tileWidth;
        const int32_t ty0 = q.startRow / t->tileHeight, ty1 = (q.startRow + N - 1) / t->tileHeight;
        for (int32_t ty = ty0; ty <= ty1 && ty < t->tilesDown; ty++)
            for (int32_t tx = tx0; tx <= tx1 && tx < t->tilesAcross; tx++) {
                const int32_t i = ty * t->tilesAcross + tx;
                // Only ever set here; FillSlot clears it once the patch's vertices have been
                // rebuilt.
                if (t->tiles[i].changed)
                    q.dirty = 1;
                // The deepest dig of any tile touched, even if it lies outside the patch. It
                // lowers the skirts and adds to the height error, so dug patches are drawn finer.
                q.dugDepth = std::max(q.dugDepth, t->tiles[i].largestDepth);
                for (int32_t k = 0; k < layers; k++)
                    if (t->tileLayers[size_t(i) * size_t(layers) + size_t(k)])
                        t->dug[size_t(p) * size_t(layers) + size_t(k)] = 1;
            }
    }
    return 0;
}

// Undoes MdlTerrainCreateOverlay, including one that stopped halfway. Does nothing without an
// overlay.
void MdlTerrainFreeOverlay(TrackTerrain* t)
{
    if (!t || !t->overlay)
        return;
    MemFree(t->tiles);
    MemFree(t->tileLayers);
    MemFree(t->dug);
    t->tiles = nullptr;
    t->tileLayers = nullptr;
    t->dug = nullptr;
    // Before an overlay replaces it, heights points at baseHeights, which is not this function's
    // to free. The pointer then goes back there, so height queries keep working.
    if (t->heights != t->baseHeights)
        MemFree(t->heights);
    t->heights = t->baseHeights;
    for (int32_t i = 0; i < t->layerCount; i++) {
        TexDelete(t->layers[i].coverageTexture);
        t->layers[i].coverageTexture = 0;
        MemFree(t->layers[i].coverage);
        t->layers[i].coverage = nullptr;
    }
    t->overlay = 0;
}

// An unknown instance, or one without a terrain, passes null on and so returns 1.
int MdlTrackCreateOverlay(int instance, int columns, int rows, int tileWidth, int tileHeight)
{
    ModelInstance* inst = MdlFindInstance(instance);
    return MdlTerrainCreateOverlay(inst ? inst->terrain : nullptr, columns, rows, tileWidth, tileHeight);
}

int MdlTrackUpdateOverlay(int instance, const uint16_t* depths, const uint8_t* changed)
{
    ModelInstance* inst = MdlFindInstance(instance);
    return MdlTerrainUpdateOverlay(inst ? inst->terrain : nullptr, depths, changed);
}
