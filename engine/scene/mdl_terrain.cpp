// Terrain block reader and the terrain's GPU buffers (level choice, patch
// filling and height are in mdl_terrain_lod.cpp). The reader
// trusts nothing: every count is held against the bytes left, every index
// against the table it names, and the derived sizes (cells per level, slot
// sizes, masks) are checked before anything divides by them or writes into
// them. A block that fails frees what it read and the track loads without
// ground of its own.
#include "engine/scene/mdl_terrain.h"

#include "engine/core/maths_inline.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/tex_object.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_vegetation.h"
#include "engine/scene/scn_mask_box.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Larger grids than this are refused: 4096 x 4096 samples is a 32 MB block.
constexpr int32_t kMaxSide = 4096;

// A zeroed block; null when memory runs out.
void* Alloc(size_t n)
{
    // A size of 0 still asks for one byte, so callers can read null as out of memory even for an
    // empty table.
    return MemAllocZero(n ? n : 1, 1);
}

// Raw deflate of exactly size bytes.
bool InflateExactly(const uint8_t* in, int32_t length, uint8_t* out, int64_t size)
{
    // Negative window bits tell zlib to expect raw deflate with a 32 KB window and no header or
    // checksum. With nothing in the stream to verify the content, the length test below is the
    // main check on the result.
    z_stream z{};
    if (inflateInit2(&z, -15) != Z_OK)
        return false;
    z.next_in = const_cast<Bytef*>(in);
    z.avail_in = static_cast<uInt>(length);
    z.next_out = out;
    z.avail_out = static_cast<uInt>(size);
    // Z_FINISH asks for the whole stream in one call. Data that would unpack to more than size
    // never reaches Z_STREAM_END, and data that unpacks to less fails the total_out comparison.
    const int r = inflate(&z, Z_FINISH);
    const bool ok = r == Z_STREAM_END && z.total_out == static_cast<uLong>(size);
    inflateEnd(&z);
    return ok;
}

// A quadtree of nodes (leaf numbers up to leaves): children in range, every
// node reached once from the root and none left over, depth capped.
bool CheckQuadtree(const TerrainNode* nodes, int32_t count, int32_t root, int32_t leaves)
{
    // Node numbers are 1-based with 0 for none, so an empty tree must name root 0 and a filled one
    // a root in 1 .. count.
    if (count == 0)
        return root == 0;
    if (root < 1 || root > count)
        return false;
    std::vector<uint8_t> seen(static_cast<size_t>(count), 0);
    // An explicit stack replaces recursion, so a badly shaped tree from the file cannot exhaust
    // the call stack. The root counts as depth 0.
    std::vector<std::pair<int32_t, int>> stack = {{root, 0}};
    int reached = 0;
    while (!stack.empty()) {
        const auto [n, depth] = stack.back();
        stack.pop_back();
        // A node already seen means a cycle or a child shared by two parents. Refusing it also
        // bounds the loop, since a node has its children pushed at most once.
        if (n < 1 || n > count || seen[size_t(n - 1)] || depth > TERRAIN_MAX_TREE_DEPTH)
            return false;
        seen[size_t(n - 1)] = 1;
        reached++;
        const TerrainNode& node = nodes[n - 1];
        if (node.leaf < 0 || node.leaf > leaves)
            return false;
        for (int32_t c : node.child) {
            if (c < 0 || c > count)
                return false;
            if (c)
                stack.push_back({c, depth + 1});
        }
    }
    // Nodes that the root does not lead to make the counts differ: with count 5 and 4 reached, the
    // tree is refused.
    return reached == count;
}

// *out is written only on success, so on failure the owner's field keeps its earlier value (null
// in a zeroed record). The block then belongs to that record and is released with MemFree.
bool ReadBytes(MdlFile* f, uint8_t** out, int32_t length)
{
    void* p = nullptr;
    if (!MdlFileArray(f, &p, length, 1))
        return false;
    *out = static_cast<uint8_t*>(p);
    return true;
}

// Reads one ground layer in file order: material, animation frames, texture repeats, optional
// packed mask, thickness. On false the layer stays partly filled, and FreeLayer later releases
// whatever was stored in it.
bool ReadLayer(MdlFile* f, TerrainLayer* l, int version, int cacheIndex)
{
    int32_t frames = 0;
    if (!MdlReadMaterial(f, &l->material) || !MdlFileCount(f, &frames, 4))
        return false;
    if (frames > 0) {
        l->textures = static_cast<TextureEntry**>(Alloc(sizeof(TextureEntry*) * size_t(frames)));
        l->shadings = static_cast<MaterialShading**>(Alloc(sizeof(MaterialShading*) * size_t(frames)));
        if (!l->textures || !l->shadings)
            return false;
    }
    for (int32_t i = 0; i < frames; i++) {
        if (MdlReadTextureBlock(nullptr, f, cacheIndex, &l->textures[i], &l->shadings[i]) != 0)
            return false;
        // The count grows only after a frame has been read, so FreeLayer goes through completed
        // entries and not the one that failed.
        l->frameCount = i + 1;
    }
    if (!MdlFileFloats(f, &l->repeatU, 1))
        return false;
    // Files up to version 288 hold a single repeat used for both directions. Later ones store a
    // second float, which replaces this copy; skipping that read would shift everything after it
    // by four bytes.
    l->repeatV = l->repeatU;
    if (version > 288 && !MdlFileFloats(f, &l->repeatV, 1))
        return false;
    int32_t maskPresent = 0;
    if (!MdlFileInt(f, &maskPresent))
        return false;
    if (maskPresent) {
        int32_t w = 0, h = 0, length = 0;
        // The packed length is held against the bytes left before the vector is sized from it, so
        // a false length cannot cause a huge allocation. The side limit keeps the unpacked mask to
        // at most 16 MB.
        if (!MdlFileInt(f, &w) || !MdlFileInt(f, &h) || !MdlFileInt(f, &length) || w < 1 || h < 1 || w > kMaxSide ||
            h > kMaxSide || length < 1 || length > MdlFileLeft(f))
            return false;
        std::vector<uint8_t> packed(static_cast<size_t>(length));
        if (!MdlFileRead(f, packed.data(), length))
            return false;
        // The layer owns the mask before it is unpacked, so a failed inflate needs no release
        // here; FreeLayer does it.
        l->mask = static_cast<uint8_t*>(Alloc(size_t(w) * size_t(h)));
        if (!l->mask || !InflateExactly(packed.data(), length, l->mask, int64_t(w) * h))
            return false;
        l->maskWidth = w;
        l->maskHeight = h;
    }
    // The repeats were read earlier but are tested for NaN and infinity here, together with the
    // thickness.
    return MdlFileFloats(f, &l->thickness, 1) && MthFinite(l->repeatU) && MthFinite(l->repeatV) &&
           MthFinite(l->thickness);
}

// Reads a width, a height and then width * height * bytesPer bytes. If either side is 0, no pixel
// bytes follow and *out is left as it was. At the side limit with 4 bytes per pixel the product is
// 67108864, which still fits an int.
bool ReadMap(MdlFile* f, int32_t* w, int32_t* h, uint8_t** out, int bytesPer)
{
    if (!MdlFileInt(f, w) || !MdlFileInt(f, h) || *w < 0 || *h < 0 || *w > kMaxSide || *h > kMaxSide)
        return false;
    if (*w == 0 || *h == 0)
        return true;
    return ReadBytes(f, out, *w * *h * bytesPer);
}

// Reads one plant group: the layer it grows on (0-based), five shape values, a texture, colour and
// density maps, then cells and the quadtree over them. The caller has already counted this group,
// so a failure halfway leaves the pointers read so far for FreePlantGroup.
bool ReadPlantGroup(MdlFile* f, TerrainPlantGroup* g, int32_t layers)
{
    if (!MdlFileInt(f, &g->layer) || g->layer < 0 || g->layer >= layers || !MdlFileFloats(f, g->shape, 5))
        return false;
    for (float v : g->shape)
        if (!MthFinite(v))
            return false;
    if (!MdlFileInt(f, &g->textureWidth) || !MdlFileInt(f, &g->textureHeight) || !MdlFileInt(f, &g->textureLength) ||
        g->textureWidth < 0 || g->textureHeight < 0 || g->textureWidth > kMaxSide || g->textureHeight > kMaxSide ||
        !ReadBytes(f, &g->texture, g->textureLength))
        return false;
    if (!ReadMap(f, &g->colourWidth, &g->colourHeight, &g->colourMap, 4) ||
        !ReadMap(f, &g->densityWidth, &g->densityHeight, &g->densityMap, 1))
        return false;
    if (!MdlFileCount(f, &g->cellCount, sizeof(TerrainPlantCell)) || !MdlFileArrayOf(f, &g->cells, g->cellCount, 1))
        return false;
    for (int32_t i = 0; i < g->cellCount; i++)
        for (float v : g->cells[i].rect)
            if (!MthFinite(v))
                return false;
    if (!MdlFileCount(f, &g->nodeCount, sizeof(TerrainNode)) || !MdlFileArrayOf(f, &g->nodes, g->nodeCount, 1) ||
        !MdlFileInt(f, &g->root))
        return false;
    // Unlike the terrain's own tree, whose root is fixed at node 1, this root number comes from
    // the file. Leaves number the cells, so they may go up to cellCount.
    return CheckQuadtree(g->nodes, g->nodeCount, g->root, g->cellCount);
}

// Maps a 16-bit sample linearly onto originY .. originY + heightScale. With heightScale 100 and
// originY 20, sample 0 gives 20, 13107 gives 40 and 65535 gives 120.
float SampleHeight(const TrackTerrain* t, uint16_t s)
{
    return static_cast<float>(s) * t->heightScale / 65535.0f + t->originY;
}

// Every slot draws from the shared index list: the GL buffer when it
// exists, else the client copy.
void PointSlotIndices(TrackTerrain* t)
{
    // Must run again whenever t->indexBuffer changes, because the slots hold copies of it.
    // indexData is null while a GL buffer exists and points to the client list otherwise. The
    // triangle count covers the lists of all levels together.
    for (int32_t i = 0; i < t->patchCount; i++) {
        MeshBuffer& b = t->slots[i].buffer;
        b.indexBuffer = t->indexBuffer;
        b.indexData = t->indexBuffer ? nullptr : static_cast<uint8_t*>(t->indices);
        b.indices16 = t->indices16;
        b.triangleCount = t->indexCount / 3;
    }
}

// The derived data: border lows, slot levels and buffers, the level table
// and the index lists; false when memory runs out.
bool InitPatches(TrackTerrain* t)
{
    const int32_t N = t->patchSize, L = t->levelCount, P = t->patchCount;
    // heights starts as an alias of baseHeights, not a copy. MdlTerrainFreeTerrain compares the
    // two pointers so that the shared block is freed once.
    t->heights = t->baseHeights;
    for (int32_t p = 0; p < P; p++) {
        TerrainPatch& q = t->patches[p];
        // borderLow holds the lowest height along each edge: first column, first row, last row,
        // last column. It starts at maxY and the samples pull it down. CheckPatches has already
        // proved that the patch lies inside the grid, which these unchecked indices rely on.
        for (float& b : q.borderLow)
            b = q.maxY;
        for (int32_t i = 0; i < N; i++) {
            const int32_t c0 = q.startColumn, r0 = q.startRow, c1 = c0 + N - 1, r1 = r0 + N - 1;
            const float v[4] = {SampleHeight(t, t->heights[(r0 + i) * t->columns + c0]),
                                SampleHeight(t, t->heights[r0 * t->columns + c0 + i]),
                                SampleHeight(t, t->heights[r1 * t->columns + c0 + i]),
                                SampleHeight(t, t->heights[(r0 + i) * t->columns + c1])};
            for (int k = 0; k < 4; k++)
                q.borderLow[k] = std::min(q.borderLow[k], v[k]);
        }
    }
    t->slots = static_cast<TerrainSlot*>(Alloc(sizeof(TerrainSlot) * size_t(std::max(P, 1))));
    if (!t->slots)
        return false;
    int32_t given = 0;
    for (int32_t n = 0; n < L && given < P; n++) {
        // Level n gets the share ((n + 1)² - n²) / L² of the slots, so coarser levels get more.
        // With L = 4 and P = 64 the counts are 4, 12, 20 and 28.
        const double a = double(n + 1) / L, b = double(n) / L;
        // Rounding up gives even a small share one slot, and the 1e-9 stops floating-point noise
        // from pushing an exact share up by one. With L = 4 and P = 10 this yields 1, 2, 4 and
        // then 5, which the next line cuts to the 3 left.
        int32_t count = static_cast<int32_t>(std::ceil((a * a - b * b) * P - 1e-9));
        count = std::min(count, P - given);
        if (count <= 0)
            break;
        for (int32_t i = 0; i < count; i++)
            t->slots[given + i].baseLevel = n;
        given += count;
    }
    // Rounding never leaves slots over (the last level takes the rest), but
    // a slot without a share stays at the coarsest level.
    for (int32_t i = given; i < P; i++)
        t->slots[i].baseLevel = L - 1;
    for (int32_t i = 0; i < P; i++) {
        TerrainSlot& s = t->slots[i];
        // n is the number of samples along a patch side at this level: with N = 17, level 0 has 17
        // and level 2 has 5.
        const int32_t n = ((N - 1) >> s.baseLevel) + 1;
        MeshBuffer& b = s.buffer;
        b.layout = VERTEX_LAYOUT_MODEL;
        // n columns of n + 2 vertices (the samples plus a skirt vertex at either end) and two
        // outer skirt columns of n make n * (n + 4). For n = 5 that is 45. The index lists below
        // assume exactly this layout.
        b.vertexCount = n * (n + 4);
        b.vertexSize = GlLayoutSize(VERTEX_LAYOUT_MODEL);
        b.dynamic = 1;
        b.clientBlock = static_cast<uint8_t*>(Alloc(size_t(b.vertexCount) * size_t(b.vertexSize)));
        if (!b.clientBlock)
            return false;
        // Until GL buffers are made, the vertex arrays point into the client block.
        GlPointArrays(&b, b.clientBlock);
    }
    int32_t first = 0, vertices = 0;
    for (int32_t l = 0; l < L; l++) {
        const int32_t d = (N - 1) >> l;
        // A level has d(d + 4) quads: d in each outer skirt column and d + 2 in each of the d
        // strips between sample columns. For d = 4 that is 32 quads or 64 triangles. The first
        // field counts triangles, not indices.
        t->levels[l] = TerrainLevel{first, 2 * d * (d + 4)};
        first += t->levels[l].triangleCount;
        vertices = std::max(vertices, (d + 1) * (d + 5));
    }
    t->indexCount = 3 * first;
    // The index width follows from the largest vertex count of any level, because all levels share
    // one list. Every later use of t->indices must check indices16 for the element size.
    t->indices16 = GlUse16BitIndices(vertices);
    t->indices = Alloc(size_t(t->indexCount) * (t->indices16 ? 2 : 4));
    if (!t->indices)
        return false;
    int32_t at = 0;
    auto put = [&](int32_t v) {
        if (t->indices16)
            static_cast<uint16_t*>(t->indices)[at++] = static_cast<uint16_t>(v);
        else
            static_cast<uint32_t*>(t->indices)[at++] = static_cast<uint32_t>(v);
    };
    // (a, c, b) and (b, c, d) with a, b down one column and c, d down the
    // next: facing up, split from (j, k + 1) to (j + 1, k).
    auto quad = [&](int32_t a, int32_t b, int32_t c, int32_t d) {
        put(a);
        put(c);
        put(b);
        put(b);
        put(c);
        put(d);
    };
    // The lists follow each other in level order, matching the first values in t->levels. Vertex
    // numbers restart at 0 for each level, since a slot has its own vertex buffer; that lets all
    // slots share these lists.
    for (int32_t l = 0; l < L; l++) {
        const int32_t d = (N - 1) >> l, n = d + 1;
        // Number of the first vertex in sample column j, its leading skirt vertex. The samples
        // themselves are column(j) + 1 .. column(j) + n, after the n vertices of the first outer
        // skirt.
        auto column = [&](int32_t j) { return n + j * (n + 2); };
        const int32_t lastSkirt = n + n * (n + 2);
        for (int32_t k = 0; k < d; k++)
            quad(k, k + 1, column(0) + 1 + k, column(0) + 2 + k);
        // m runs from 0 to n, one step past the cells at both ends, so the first and last quad of
        // a strip join the border samples to their skirt vertices.
        for (int32_t j = 0; j < d; j++)
            for (int32_t m = 0; m <= n; m++)
                quad(column(j) + m, column(j) + m + 1, column(j + 1) + m, column(j + 1) + m + 1);
        for (int32_t k = 0; k < d; k++)
            quad(column(d) + 1 + k, column(d) + 2 + k, lastSkirt + k, lastSkirt + k + 1);
    }
    t->order = static_cast<int32_t*>(Alloc(sizeof(int32_t) * size_t(std::max(P, 1))));
    // Room for one draw item per patch and layer, multiplied in 64 bits.
    t->items = static_cast<TerrainDrawItem*>(
        Alloc(sizeof(TerrainDrawItem) * size_t(std::max<int64_t>(int64_t(P) * t->layerCount, 1))));
    if (!t->order || !t->items)
        return false;
    PointSlotIndices(t);
    return true;
}

// Runs last in ReadBlock because it needs the grid size, the patch size and the lightmap count.
// The sums are 64-bit so that a start near the int limit cannot wrap around and pass. Lightmap
// numbers are 1-based, and 0 is accepted as none.
bool CheckPatches(const TrackTerrain* t)
{
    const int32_t N = t->patchSize;
    for (int32_t p = 0; p < t->patchCount; p++) {
        const TerrainPatch& q = t->patches[p];
        if (q.startColumn < 0 || q.startRow < 0 || int64_t(q.startColumn) + N > t->columns ||
            int64_t(q.startRow) + N > t->rows || q.lightmap < 0 || q.lightmap > t->lightmapCount)
            return false;
        for (float v : {q.originX, q.originZ, q.lightmapU, q.lightmapV, q.lightmapUSize, q.lightmapVSize, q.minY,
                        q.maxY, q.heightError})
            if (!MthFinite(v))
                return false;
    }
    return true;
}

// Reads the block strictly in file order into a zeroed terrain. On false everything read so far
// stays in t for MdlTerrainFreeTerrain, so a pointer must be stored, and its count set, in an
// order that the freeing can follow at any point.
bool ReadBlock(TrackTerrain* t, MdlFile* f, int version, int cacheIndex)
{
    if (!MdlFileInt(f, &t->columns) || !MdlFileInt(f, &t->rows) || t->columns < 2 || t->rows < 2 ||
        t->columns > kMaxSide || t->rows > kMaxSide)
        return false;
    if (!MdlFileArrayOf(f, &t->baseHeights, t->columns * t->rows, 1))
        return false;
    float g[6];
    if (!MdlFileFloats(f, g, 6))
        return false;
    t->sizeX = g[0];
    t->sizeZ = g[1];
    t->heightScale = g[2];
    t->originX = g[3];
    t->originY = g[4];
    t->originZ = g[5];
    for (float v : g)
        if (!MthFinite(v))
            return false;
    if (!(t->sizeX > 0) || !(t->sizeZ > 0))
        return false;
    // Counts are kept only once their tables exist: a count refused on
    // reading must not send the freeing through a table that is not there.
    int32_t layers = 0;
    if (!MdlFileCount(f, &layers, MDL_MATERIAL_FILE_SIZE + 20))
        return false;
    t->layers = static_cast<TerrainLayer*>(Alloc(sizeof(TerrainLayer) * size_t(std::max(layers, 1))));
    if (!t->layers)
        return false;
    // The whole count can be set before any layer is read, because the table is zeroed: an unread
    // layer has frameCount 0 and null pointers.
    t->layerCount = layers;
    for (int32_t i = 0; i < t->layerCount; i++)
        if (!ReadLayer(f, &t->layers[i], version, cacheIndex))
            return false;
    int32_t groups = 0;
    if (!MdlFileCount(f, &groups, 40))
        return false;
    t->plantGroups = static_cast<TerrainPlantGroup*>(Alloc(sizeof(TerrainPlantGroup) * size_t(std::max(groups, 1))));
    if (!t->plantGroups)
        return false;
    for (int32_t i = 0; i < groups; i++) {
        // Counted before reading, so that a group which fails halfway is still freed.
        t->plantGroupCount = i + 1;
        if (!ReadPlantGroup(f, &t->plantGroups[i], t->layerCount))
            return false;
    }
    float extent[2];
    // The level check below works on cells: with patchSize 17, five levels pass because 16 >> 4 is
    // 1, while a sixth would leave 16 >> 5 = 0 cells.
    if (!MdlFileInt(f, &t->patchSize) || !MdlFileInt(f, &t->levelCount) || !MdlFileFloats(f, extent, 2))
        return false;
    t->patchExtentX = extent[0];
    t->patchExtentZ = extent[1];
    // A level so coarse that it has no cell would divide by zero further on.
    // A patch wider than the grid can lie nowhere in it, and the index lists
    // sized from it would cost seconds and megabytes for a few bytes of file.
    if (t->patchSize < 2 || t->patchSize > t->columns || t->patchSize > t->rows || t->levelCount < 1 ||
        t->levelCount > TERRAIN_MAX_LEVELS || ((t->patchSize - 1) >> (t->levelCount - 1)) < 1 ||
        !MthFinite(extent[0]) || !MthFinite(extent[1]))
        return false;
    int32_t patches = 0;
    if (!MdlFileCount(f, &patches, TERRAIN_PATCH_FILE_SIZE))
        return false;
    t->patches = static_cast<TerrainPatch*>(Alloc(sizeof(TerrainPatch) * size_t(std::max(patches, 1))));
    if (!t->patches)
        return false;
    t->patchCount = patches;
    // Records are read field by field, 52 bytes each, because TerrainPatch also carries values
    // that are not in the file, such as slot and borderLow.
    for (int32_t p = 0; p < t->patchCount; p++) {
        TerrainPatch& q = t->patches[p];
        int32_t w[3], lightmap = 0;
        float o[2], lm[4], y[3];
        if (!MdlFileRead(f, w, 12) || !MdlFileFloats(f, o, 2) || !MdlFileInt(f, &lightmap) ||
            !MdlFileFloats(f, lm, 4) || !MdlFileFloats(f, y, 3))
            return false;
        q.id = w[0];
        q.startColumn = w[1];
        q.startRow = w[2];
        q.originX = o[0];
        q.originZ = o[1];
        q.lightmap = lightmap;
        q.lightmapU = lm[0];
        q.lightmapV = lm[1];
        q.lightmapUSize = lm[2];
        q.lightmapVSize = lm[3];
        q.minY = y[0];
        q.maxY = y[1];
        q.heightError = y[2];
    }
    // The product is formed in 64 bits and compared with the bytes left before it is narrowed to
    // int32_t. Presence and coverage are two tables of this same size, one byte per patch and
    // layer.
    const int64_t perLayer = int64_t(t->patchCount) * t->layerCount;
    if (perLayer > MdlFileLeft(f) || !ReadBytes(f, &t->presence, int32_t(perLayer)) ||
        !ReadBytes(f, &t->coverage, int32_t(perLayer)))
        return false;
    if (!MdlFileCount(f, &t->nodeCount, sizeof(TerrainNode)) || !MdlFileArrayOf(f, &t->nodes, t->nodeCount, 1))
        return false;
    for (int32_t i = 0; i < t->nodeCount; i++)
        for (int k = 0; k < 3; k++)
            if (!MthFinite(t->nodes[i].boxMin[k]) || !MthFinite(t->nodes[i].boxMax[k]))
                return false;
    // The terrain's tree has its root at node 1, or 0 when there are no nodes, and its leaves
    // number the patches.
    if (!CheckQuadtree(t->nodes, t->nodeCount, t->nodeCount ? 1 : 0, t->patchCount))
        return false;
    int32_t lightmaps = 0;
    if (!MdlFileCount(f, &lightmaps, 12))
        return false;
    t->lightmaps = static_cast<TerrainLightmap*>(Alloc(sizeof(TerrainLightmap) * size_t(std::max(lightmaps, 1))));
    if (!t->lightmaps)
        return false;
    t->lightmapCount = lightmaps;
    for (int32_t i = 0; i < t->lightmapCount; i++) {
        TerrainLightmap& m = t->lightmaps[i];
        // DXT1 stores 8 bytes per 4 x 4 block with the sides rounded up, and the stored length
        // must match exactly: 256 x 256 needs 32768 bytes, 5 x 5 needs 32. The dark box
        // computation and the upload both take their size from these fields.
        if (!MdlFileInt(f, &m.width) || !MdlFileInt(f, &m.height) || !MdlFileInt(f, &m.length) || m.width < 1 ||
            m.height < 1 || m.width > kMaxSide || m.height > kMaxSide ||
            m.length != int64_t((m.width + 3) / 4) * ((m.height + 3) / 4) * 8 || !ReadBytes(f, &m.data, m.length))
            return false;
        ScnDxt1DarkBox(m.data, m.width, m.height, m.dark);
    }
    return CheckPatches(t);
}

// Frees the layer's memory but not its GL textures, which MdlTerrainReleaseBuffers must have
// deleted beforehand. The layer record itself is part of t->layers.
void FreeLayer(TerrainLayer* l)
{
    for (int32_t i = 0; i < l->frameCount; i++) {
        MdlTexRelease(l->textures[i]);
        MdlFreeShadingRecord(l->shadings[i]);
    }
    MemFree(l->textures);
    MemFree(l->shadings);
    MemFree(l->mask);
    MemFree(l->coverage);
}

void FreePlantGroup(TerrainPlantGroup* g)
{
    MemFree(g->texture);
    MemFree(g->colourMap);
    MemFree(g->densityMap);
    MemFree(g->cells);
    MemFree(g->nodes);
}

} // namespace

// InitPatches runs only after ReadBlock has accepted everything, since it indexes and divides by
// values checked there. Any failure frees the partial terrain and leaves *out null.
int MdlTerrainReadBlock(TrackTerrain** out, MdlFile* f, int version, int cacheIndex)
{
    *out = nullptr;
    auto* t = static_cast<TrackTerrain*>(Alloc(sizeof(TrackTerrain)));
    if (!t)
        return 1;
    if (!ReadBlock(t, f, version, cacheIndex) || !InitPatches(t)) {
        MdlTerrainFreeTerrain(t);
        return 1;
    }
    *out = t;
    return 0;
}

// Refuses an instance that already has a terrain, which would otherwise be overwritten and leaked.
int MdlTerrainRead(ModelInstance* inst, MdlFile* f, int version)
{
    if (!inst || inst->terrain)
        return 1;
    return MdlTerrainReadBlock(&inst->terrain, f, version, inst->trackCacheIndex);
}

// Also takes a terrain whose reading stopped at any point, so it relies on the zeroed allocation
// and on counts that never exceed their tables.
void MdlTerrainFreeTerrain(TrackTerrain* t)
{
    if (!t)
        return;
    // Must come first, because it walks the slots, layers and lightmaps freed below. For a terrain
    // that never got its buffers it returns at once, which matters when patchCount is set but
    // slots is still null.
    MdlTerrainReleaseBuffers(t);
    MdlTerrainFreeOverlay(t);
    if (t->heights != t->baseHeights)
        MemFree(t->heights);
    MemFree(t->baseHeights);
    for (int32_t i = 0; i < t->layerCount; i++)
        FreeLayer(&t->layers[i]);
    MemFree(t->layers);
    for (int32_t i = 0; i < t->plantGroupCount; i++)
        FreePlantGroup(&t->plantGroups[i]);
    MemFree(t->plantGroups);
    VegBufferFree(&t->plantBuffer);
    MemFree(t->patches);
    MemFree(t->presence);
    MemFree(t->coverage);
    MemFree(t->nodes);
    for (int32_t i = 0; i < t->lightmapCount; i++)
        MemFree(t->lightmaps[i].data);
    MemFree(t->lightmaps);
    // Patches are counted before the slots are allocated, so a failed read can arrive here with a
    // patchCount and no slots.
    if (t->slots)
        for (int32_t i = 0; i < t->patchCount; i++)
            MemFree(t->slots[i].buffer.clientBlock);
    MemFree(t->slots);
    MemFree(t->indices);
    MemFree(t->order);
    MemFree(t->items);
    MemFree(t);
}

void MdlTerrainFree(ModelInstance* inst)
{
    if (!inst)
        return;
    MdlTerrainFreeTerrain(inst->terrain);
    // Cleared so that the instance no longer refers to freed memory and MdlTerrainRead accepts it
    // again.
    inst->terrain = nullptr;
}

// The slot buffers, the shared index buffer, the layer masks and coverage
// textures and the lightmaps. The slots keep their client blocks, so that a
// context change leaves nothing to rebuild but the GL objects (slots start
// empty again).
int MdlTerrainCreateBuffers(TrackTerrain* t)
{
    if (!t)
        return 1;
    if (t->buffersMade)
        return 0;
    for (int32_t i = 0; i < t->patchCount; i++) {
        TerrainSlot& s = t->slots[i];
        int keep = 0;
        // Null makes the arrays offsets into the bound vertex buffer. If creation fails, they keep
        // pointing to the client block and the slot draws from there.
        if (GlCreateVertexBuffer(&s.buffer, &keep) == 0)
            GlPointArrays(&s.buffer, nullptr);
        s.patch = 0;
        s.state = 0;
    }
    // Slots and patches refer to each other, so both sides are cleared together; a patch still
    // naming an emptied slot would be taken as filled.
    for (int32_t i = 0; i < t->patchCount; i++)
        t->patches[i].slot = 0;
    GLuint index = 0;
    // On failure indexBuffer stays 0, and PointSlotIndices then falls back to the client list.
    if (GlCreateIndexBuffer(&index, t->indexCount * (t->indices16 ? 2 : 4), t->indices) == 0)
        t->indexBuffer = index;
    PointSlotIndices(t);
    for (int32_t i = 0; i < t->layerCount; i++) {
        TerrainLayer& l = t->layers[i];
        if (l.mask && !l.maskTexture)
            TexCreateAlpha(&l.maskTexture, l.maskWidth, l.maskHeight, l.mask);
        // Coverage has one texel per grid cell, hence one less than the samples in each direction.
        if (l.coverage && !l.coverageTexture)
            TexCreateAlpha(&l.coverageTexture, t->columns - 1, t->rows - 1, l.coverage);
    }
    for (int32_t i = 0; i < t->lightmapCount; i++) {
        TerrainLightmap& m = t->lightmaps[i];
        if (!m.texture)
            TexCreateDxt1(&m.texture, m.width, m.height, m.data, m.length);
    }
    MdlTerrainCreateFarTextures(t);
    MdlTerrainCreateVegetationBuffers(t);
    // Set even if some GL object could not be made: this function reports failure only for a null
    // terrain, and a further call does nothing until the buffers are released.
    t->buffersMade = 1;
    return 0;
}

// Undoes MdlTerrainCreateBuffers and keeps all client data, so that the buffers can be made again.
// Calling it without buffers does nothing and returns 0.
int MdlTerrainReleaseBuffers(TrackTerrain* t)
{
    if (!t)
        return 1;
    if (!t->buffersMade)
        return 0;
    for (int32_t i = 0; i < t->patchCount; i++) {
        TerrainSlot& s = t->slots[i];
        if (s.buffer.vertexBuffer)
            GlDeleteVertexBuffer(s.buffer.vertexBuffer);
        s.buffer.vertexBuffer = 0;
        // The arrays were offsets into the buffer just deleted, so they go back to real addresses
        // in the client block.
        GlPointArrays(&s.buffer, s.buffer.clientBlock);
        s.patch = 0;
        s.state = 0;
    }
    for (int32_t i = 0; i < t->patchCount; i++)
        t->patches[i].slot = 0;
    if (t->indexBuffer)
        GlDeleteIndexBuffer(t->indexBuffer);
    // Cleared before PointSlotIndices, which would otherwise hand the deleted buffer to every slot
    // instead of the client list.
    t->indexBuffer = 0;
    PointSlotIndices(t);
    MdlTerrainReleaseFarTextures(t);
    MdlTerrainReleaseVegetationBuffers(t);
    for (int32_t i = 0; i < t->layerCount; i++) {
        TexDelete(t->layers[i].maskTexture);
        TexDelete(t->layers[i].coverageTexture);
        // The zeros matter beyond tidiness: creation skips a layer or lightmap whose texture name
        // is not 0, so a stale name would never be replaced.
        t->layers[i].maskTexture = 0;
        t->layers[i].coverageTexture = 0;
    }
    for (int32_t i = 0; i < t->lightmapCount; i++) {
        TexDelete(t->lightmaps[i].texture);
        t->lightmaps[i].texture = 0;
    }
    t->buffersMade = 0;
    return 0;
}
