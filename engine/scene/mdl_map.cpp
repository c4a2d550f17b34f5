// MAP reader, bounded: every count, range and child number is checked
// against the bytes left and the table it indexes.
#include "engine/scene/mdl_map.h"

#include "engine/core/mem.h"
#include "engine/render/tex_cache.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_query.h"
#include "engine/scene/model_paint.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// Deepest group or cell tree taken.
constexpr int MDL_MAX_TREE_DEPTH = 256;

// Widens the sum to 64 bits, so a first of 2147483647 with a count of 1 gives 2147483648 and fails
// the limit instead of wrapping negative. An empty range may sit at the very end: first 10, count
// 0, limit 10 passes.
static bool MdlInRange(int32_t first, int32_t count, int32_t limit)
{
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= limit;
}

// Two 1-based children per item (0 none) must make trees: in range, no item
// a child twice, no cycle, depth capped.
static bool MdlCheckTree(int32_t count, const int32_t* children, int stride)
{
    // The first pass marks each item that some other item names as a child. Meeting a mark twice
    // means two parents, or one parent naming it twice, and fails. After this pass an item has at
    // most one parent, which is what lets the walk below finish.
    std::vector<uint8_t> listed(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; i++)
        for (int k = 0; k < 2; k++) {
            // The stride is in 32-bit words, so the same check serves a packed list of pairs
            // (stride 2) and child fields inside a larger record.
            const int c = children[i * stride + k];
            if (c == 0)
                continue;
            if (c < 0 || c > count || listed[static_cast<size_t>(c - 1)])
                return false;
            listed[static_cast<size_t>(c - 1)] = 1;
        }
    // The second pass walks down from the items nobody names. An explicit stack is used, so a deep
    // tree from a file costs heap and not call stack.
    std::vector<int> depth(static_cast<size_t>(count), -1);
    std::vector<int> stack;
    for (int i = 0; i < count; i++) {
        if (listed[static_cast<size_t>(i)])
            continue;
        depth[static_cast<size_t>(i)] = 0;
        stack.push_back(i);
        while (!stack.empty()) {
            const int n = stack.back();
            stack.pop_back();
            for (int k = 0; k < 2; k++) {
                const int c = children[n * stride + k];
                if (c == 0)
                    continue;
                depth[static_cast<size_t>(c - 1)] = depth[static_cast<size_t>(n)] + 1;
                // Roots have depth 0, so a chain ending at depth 256 passes and one more level
                // fails.
                if (depth[static_cast<size_t>(c - 1)] > MDL_MAX_TREE_DEPTH)
                    return false;
                stack.push_back(c - 1);
            }
        }
    }
    // An item still at -1 was not reached from a root, which only a cycle can cause. If items 1
    // and 2 name each other, both are listed, neither starts a walk, and both keep -1.
    for (int d : depth)
        if (d < 0)
            return false;
    return true;
}

// A mesh block into an embedded MeshData of that layout.
static bool MdlReadTrackMesh(MdlFile* f, MeshData* m, int uvSets, int layout)
{
    m->layout = layout;
    return MdlReadMeshArrays(f, m, uvSets);
}

// Groups with chunk items (materials and mesh ranges checked) or flat items.
static bool MdlReadGroups(MdlFile* f, TrackGroup** out, int32_t* outCount, bool flat, int32_t materials,
                          int32_t textures, int32_t vertices, int32_t triangles)
{
    int32_t count = 0;
    if (!MdlFileCount(f, &count, MDL_GROUP_FILE_SIZE))
        return false;
    if (count == 0)
        return true;
    *out = static_cast<TrackGroup*>(MemAllocZero(static_cast<size_t>(count), sizeof(TrackGroup)));
    if (!*out)
        return false;
    std::vector<int32_t> children(static_cast<size_t>(count) * 2);
    for (int i = 0; i < count; i++) {
        // The output count grows as each group is begun, so after a failure it covers the group
        // being filled and none beyond it.
        TrackGroup& g = (*out)[i];
        *outCount = i + 1;
        if (!MdlFileFloats(f, g.boxMin, 3) || !MdlFileFloats(f, g.boxMax, 3) || !MdlFileRead(f, g.child, 8) ||
            !MdlFileRead(f, g.words, 8) || !MdlFileCount(f, &g.itemCount, flat ? 20 : MDL_CHUNK_FILE_SIZE))
            return false;
        // Child numbers are gathered aside because they may name groups further on in the file.
        // The tree can be checked only once the last group is in.
        children[size_t(i) * 2] = g.child[0];
        children[size_t(i) * 2 + 1] = g.child[1];
        // The count is parked in a local and the field zeroed until the item array exists. A
        // failure in between then never leaves a count without its array.
        const int32_t items = g.itemCount;
        g.itemCount = 0;
        if (flat) {
            if (!MdlFileArrayOf(f, &g.flats, items, 1))
                return false;
            g.itemCount = items;
            for (int k = 0; k < items; k++) {
                // Texture numbers here run from 0 to the table size inclusive, unlike chunk
                // materials, which are 0-based and must stay below the material count.
                const FlatItem& it = g.flats[k];
                if (it.texture < 0 || it.texture > textures ||
                    !MdlInRange(it.firstTriangle, it.triangleCount, triangles) ||
                    !MdlInRange(it.firstVertex, it.vertexCount, vertices))
                    return false;
            }
            continue;
        }
        if (items > 0) {
            g.chunks = static_cast<MeshChunk*>(MemAllocZero(static_cast<size_t>(items), sizeof(MeshChunk)));
            if (!g.chunks)
                return false;
        }
        g.itemCount = items;
        for (int k = 0; k < items; k++) {
            int32_t w[6];
            if (!MdlFileRead(f, w, sizeof(w)))
                return false;
            // Words 2 to 5 are first triangle, triangle count, first vertex and vertex count. Both
            // firsts are also copied beside the draw range. The values are stored before they are
            // checked, so a refused chunk still holds them.
            MeshChunk& c = g.chunks[k];
            c.draw.flags = w[0];
            c.material = w[1];
            c.draw.range = {w[2], w[3], w[4], w[5]};
            c.firstTriangle = w[2];
            c.firstVertex = w[4];
            if (w[1] < 0 || w[1] >= materials || !MdlInRange(w[2], w[3], triangles) ||
                !MdlInRange(w[4], w[5], vertices))
                return false;
        }
    }
    return MdlCheckTree(count, children.data(), 2);
}

// Slots are filled in file order, and their position matters: material texture references count
// slots from 1. Textures are read through the paint list and the instance's track cache index,
// which must be set before this runs.
static bool MdlReadSlots(ModelInstance* inst, MdlFile* f, const PaintList* paints)
{
    int32_t count = 0;
    if (!MdlFileCount(f, &count, 100 + 4 * 3 + 16 + 4 * 4))
        return false;
    if (count > 0) {
        inst->slots = static_cast<MaterialSlot*>(MemAllocZero(static_cast<size_t>(count), sizeof(MaterialSlot)));
        if (!inst->slots)
            return false;
    }
    for (int i = 0; i < count; i++) {
        MaterialSlot& s = inst->slots[i];
        // Raised before the slot is read, so a texture taken by a slot that then fails on its
        // layers is still within the count when the instance is freed.
        inst->slotCount = i + 1;
        if (MdlReadTextureBlock(paints, f, inst->trackCacheIndex, &s.texture, &s.shading) != 0 ||
            !MdlReadLayers(paints, f, inst->trackCacheIndex, &s))
            return false;
    }
    return true;
}

// Each texture is three integers followed by its pixel data. The stored size must equal the size
// computed from the dimensions, so later users can rely on width and height alone.
static bool MdlReadFlatTextures(MdlFile* f, MapTrack* t)
{
    int32_t count = 0;
    if (!MdlFileCount(f, &count, 12))
        return false;
    if (count == 0)
        return true;
    t->flatTextures = static_cast<FlatTexture*>(MemAllocZero(static_cast<size_t>(count), sizeof(FlatTexture)));
    if (!t->flatTextures)
        return false;
    for (int i = 0; i < count; i++) {
        FlatTexture& x = t->flatTextures[i];
        t->flatTextureCount = i + 1;
        if (!MdlFileInt(f, &x.width) || !MdlFileInt(f, &x.height) || !MdlFileInt(f, &x.size) ||
            !MdlTexSizeFits(x.width, x.height))
            return false;
        // One DXT1 level: 8 bytes per 4 x 4 block.
        const int64_t dxt1 = int64_t((x.width + 3) / 4) * ((x.height + 3) / 4) * 8;
        // Rounding up to whole blocks, a 10 x 6 picture has 3 x 2 blocks and so 48 bytes. The size
        // is compared before the array is read, and any other value refuses the file.
        void* data = nullptr;
        if (x.size != dxt1 || !MdlFileArray(f, &data, x.size, 1))
            return false;
        x.data = static_cast<uint8_t*>(data);
    }
    return true;
}

// Order matters: vertices bound the triangle indices, triangles bound the cell ranges, and the
// cells' child links are checked last as a tree. Each count is stored only after its array has
// been read.
static bool MdlReadGround(MdlFile* f, MapTrack* t)
{
    int32_t v = 0, n = 0;
    if (!MdlFileCount(f, &v, 12) || !MdlFileArrayOf(f, &t->groundVertices, v, 3))
        return false;
    t->groundVertexCount = v;
    if (!MdlFileCount(f, &n, 12) || !MdlFileArrayOf(f, &t->groundTriangles, n, 3))
        return false;
    t->groundTriangleCount = n;
    // The index count is multiplied in 64 bits, as three times a large 32-bit triangle count could
    // overflow.
    if (!MdlIndicesBelow(t->groundTriangles, int64_t(n) * 3, v))
        return false;
    int32_t cells = 0;
    if (!MdlFileCount(f, &cells, sizeof(GroundCell)) || !MdlFileArrayOf(f, &t->cells, cells, 1))
        return false;
    t->cellCount = cells;
    for (int i = 0; i < cells; i++)
        if (!MdlInRange(t->cells[i].firstTriangle, t->cells[i].triangleCount, n))
            return false;
    // The links are checked in place, stepping one whole cell at a time in 32-bit words. With no
    // cells there is no first element to point at, so the empty case returns early.
    return cells == 0 || MdlCheckTree(cells, &t->cells[0].child[0], sizeof(GroundCell) / 4);
}

// The box, cell counts and sizes come first, then the nodes of eight 32-bit words each, then the
// root and the data bytes. The volume is validated only when complete, since that check takes the
// whole record.
static bool MdlReadLightVolume(MdlFile* f, LightVolume* l)
{
    if (!MdlFileFloats(f, l->boxMin, 3) || !MdlFileFloats(f, l->boxMax, 3) || !MdlFileRead(f, l->cells, 12) ||
        !MdlFileFloats(f, l->cellSize, 3) || !MdlFileCount(f, &l->nodeCount, 32))
        return false;
    void* nodes = nullptr;
    if (!MdlFileArray(f, &nodes, l->nodeCount, 32))
        return false;
    l->nodes = static_cast<int32_t(*)[8]>(nodes);
    void* data = nullptr;
    if (!MdlFileInt(f, &l->root) || !MdlFileInt(f, &l->dataSize) || !MdlFileArray(f, &data, l->dataSize, 1))
        return false;
    l->data = static_cast<uint8_t*>(data);
    return MdlLightVolumeValid(l);
}

static bool MdlReadLayerSource(MdlFile* f, LayerSourceMesh* l)
{
    int32_t v = 0;
    // The 80 bytes per vertex are the sum of the seven arrays: 3 + 2 + 2 + 2 + 4 + 3 + 4 = 20
    // values of 4 bytes. The arrays lie one after another and not interleaved, so their order here
    // is the file's order.
    if (!MdlFileCount(f, &v, 80) || !MdlFileArrayOf(f, &l->positions, v, 3) || !MdlFileArrayOf(f, &l->uv[0], v, 2) ||
        !MdlFileArrayOf(f, &l->uv[1], v, 2) || !MdlFileArrayOf(f, &l->uv[2], v, 2) ||
        !MdlFileArrayOf(f, &l->colours, v, 4) || !MdlFileArrayOf(f, &l->normals, v, 3) ||
        !MdlFileArrayOf(f, &l->tangents, v, 4))
        return false;
    l->vertexCount = v;
    int32_t t = 0;
    // Twenty bytes per triangle: three indices and one word in each of two arrays that follow
    // them.
    if (!MdlFileCount(f, &t, 20) || !MdlFileArrayOf(f, &l->triangles, t, 3))
        return false;
    l->triangleCount = t;
    return MdlIndicesBelow(l->triangles, int64_t(t) * 3, v) && MdlFileArrayOf(f, &l->triangleWords[0], t, 1) &&
           MdlFileArrayOf(f, &l->triangleWords[1], t, 1);
}

// Splits the triangles into runs in file order and stores six floats for each run, the minimum
// corner and then the maximum. No triangles means success with no boxes.
int MdlMakeFlatBlocks(MapTrack* t)
{
    const int32_t n = t->flatTriangleCount;
    // Rounds up, so one triangle more than two full blocks makes a third block, whose range is
    // then cut at the triangle count.
    const int32_t blocks = (n + MDL_FLAT_BLOCK_TRIANGLES - 1) / MDL_FLAT_BLOCK_TRIANGLES;
    if (blocks == 0)
        return 0;
    t->flatBlockBoxes = static_cast<float*>(MemAllocArray(static_cast<size_t>(blocks), 6 * sizeof(float)));
    if (!t->flatBlockBoxes)
        return 1;
    t->flatBlockCount = blocks;
    for (int32_t b = 0; b < blocks; b++) {
        float* box = &t->flatBlockBoxes[6 * b];
        const int32_t first = b * MDL_FLAT_BLOCK_TRIANGLES, last = std::min(n, first + MDL_FLAT_BLOCK_TRIANGLES);
        // Runs over corners, three per triangle. The first corner seeds both halves of the box,
        // which is needed because the array is not zeroed.
        for (int32_t i = 3 * first; i < 3 * last; i++) {
            const float* p = &t->flatPositions[3 * static_cast<size_t>(t->flatTriangles[i])];
            for (int k = 0; k < 3; k++) {
                box[k] = i == 3 * first ? p[k] : std::min(box[k], p[k]);
                box[3 + k] = i == 3 * first ? p[k] : std::max(box[3 + k], p[k]);
            }
        }
    }
    return 0;
}

// The blocks have no directory, so they must be read in exactly this order, and one that stops
// short would misplace all that follow. Several also depend on earlier ones for their limits: the
// meshes come before their groups, the flat textures before the flat groups.
int MdlReadTrackBody(ModelInstance* inst, MdlFile* f, const PaintList* paints)
{
    MapTrack* t = inst->track;
    int32_t m = 0;
    if (!MdlFileCount(f, &m, MDL_MATERIAL_FILE_SIZE))
        return 1;
    if (m > 0) {
        t->materials = static_cast<MaterialDef*>(MemAllocZero(static_cast<size_t>(m), sizeof(MaterialDef)));
        if (!t->materials)
            return 1;
    }
    t->materialCount = m;
    for (int i = 0; i < m; i++)
        if (!MdlReadMaterial(f, &t->materials[i]))
            return 1;
    // Chunk groups have no flat textures, so their texture limit is passed as 0.
    if (!MdlReadTrackMesh(f, &t->main, 3, VERTEX_LAYOUT_MAP) ||
        !MdlReadGroups(f, &t->groups, &t->groupCount, false, m, 0, t->main.vertexCount, t->main.triangleCount) ||
        !MdlReadSlots(inst, f, paints))
        return 1;
    // Slot n is material texture reference n.
    for (int i = 0; i < m; i++)
        if (t->materials[i].texture < 0 || t->materials[i].texture > inst->slotCount)
            return 1;
    // A result of 1 means the track simply has no vegetation, and reading goes on after it.
    const int vegetation = MdlTrackReadVegetation(&t->vegetation, f);
    if (vegetation != 0 && vegetation != 1)
        return 1;
    int32_t v = 0, n = 0;
    if (!MdlFileCount(f, &v, 20) || !MdlFileArrayOf(f, &t->flatPositions, v, 3) ||
        !MdlFileArrayOf(f, &t->flatUvs, v, 2))
        return 1;
    t->flatVertexCount = v;
    if (!MdlFileCount(f, &n, 12) || !MdlFileArrayOf(f, &t->flatTriangles, n, 3))
        return 1;
    t->flatTriangleCount = n;
    // The index check has to come before the flat blocks are made, since that step reads positions
    // through the indices unchecked.
    if (!MdlIndicesBelow(t->flatTriangles, int64_t(n) * 3, v) || MdlMakeFlatBlocks(t) != 0 ||
        !MdlReadFlatTextures(f, t) ||
        !MdlReadGroups(f, &t->flatGroups, &t->flatGroupCount, true, 0, t->flatTextureCount, v, n) ||
        !MdlReadGround(f, t) || !MdlReadTrackMesh(f, &t->second, 2, VERTEX_LAYOUT_MODEL) ||
        !MdlReadGroups(f, &t->secondGroups, &t->secondGroupCount, false, m, 0, t->second.vertexCount,
                       t->second.triangleCount) ||
        !MdlReadLightVolume(f, &t->light))
        return 1;
    return 0;
}

// False when memory runs out.
static bool MdlNewTrack(ModelInstance* inst)
{
    inst->track = static_cast<MapTrack*>(MemAllocZero(1, sizeof(MapTrack)));
    if (!inst->track)
        return false;
    // Points into the track record itself, so the draw side sees later wet changes without a copy.
    // The pointer is good only as long as the track is.
    inst->draw.track = &inst->track->wet;
    return true;
}

int MdlReadMp2(ModelInstance* inst, MdlFile* f, const PaintList* paints)
{
    char magic[4];
    int32_t version = 0;
    // Goes back to the start because the caller has already consumed the magic. Comparing four
    // bytes includes the terminating zero of the literal.
    if (!MdlFileSeek(f, 0) || !MdlFileRead(f, magic, 4) || std::memcmp(magic, "MP2", 4) != 0 ||
        !MdlFileInt(f, &version) || version < MDL_MP2_MIN_VERSION)
        return 1;
    if (!MdlNewTrack(inst) || MdlReadTrackBody(inst, f, paints) != 0 ||
        !MdlReadLayerSource(f, &inst->track->layerSource))
        return 1;
    // A terrain that cannot be read leaves a track without ground.
    return MdlTerrainRead(inst, f, version);
}

int MdlReadMap(ModelInstance* inst, const char* path, const PaintList* paints)
{
    MdlFile f;
    if (!inst || MdlFileOpen(&f, path) != 0)
        return 1;
    // Failing to get a cache index does not stop the load; it goes on with index 0.
    if (TexCacheAcquire(&inst->trackCacheIndex, path) != 0)
        inst->trackCacheIndex = 0;
    char magic[4];
    int result = 1;
    if (MdlFileRead(&f, magic, 4) && std::memcmp(magic, "MAP", 4) == 0) {
        result = MdlNewTrack(inst) ? MdlReadTrackBody(inst, &f, paints) : 1;
        char trailer[4];
        int32_t size = 0;
        // A "MAP" file may end in eight bytes, "EXT" with its zero and a size. Without them the
        // track loads with no layer source and still succeeds.
        if (result == 0 && f.size >= 12 && MdlFileSeek(&f, f.size - 8) && MdlFileRead(&f, trailer, 4) &&
            std::memcmp(trailer, "EXT", 4) == 0 && MdlFileInt(&f, &size)) {
            // The size counts back from the end of the file: in a file of 1000 bytes, 200 puts the
            // layer source at 800. The limits keep that start after the 4-byte magic and not
            // inside the trailer.
            if (size < 8 || size > f.size - 4 || !MdlFileSeek(&f, f.size - size) ||
                !MdlReadLayerSource(&f, &inst->track->layerSource))
                result = 1;
        }
    } else {
        result = MdlReadMp2(inst, &f, paints);
        // Failing before a track exists, as on a wrong magic or an old version, gives the cache
        // index back here. Once there is a track, the index stays with the instance for the
        // caller's cleanup.
        if (result != 0 && !inst->track && inst->trackCacheIndex > 0) {
            TexCacheRelease(inst->trackCacheIndex);
            inst->trackCacheIndex = 0;
        }
    }
    MdlFileClose(&f);
    return result;
}
