// EDF reader. Every count, size, offset and index is checked against the
// bytes left and the table it indexes: a damaged file gives 1 instead of a
// read past its end.
#include "engine/scene/mdl_edf.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/tex_cache.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/model_paint.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Deepest node tree taken; deeper ones are damage, not models.
constexpr int MDL_MAX_NODE_DEPTH = 256;
// Largest deformation block made for one mesh.
constexpr int64_t MDL_MAX_DEFORM_BYTES = int64_t(1) << 28;
// Smallest texture block: descriptor, data size and shading version.
constexpr int MDL_MIN_TEXTURE_BLOCK = 100 + 4 * 3 + 16 + 4 + 4 + 4;

// Zeroes the record first, so fields the file does not carry start at zero, then reads in file
// order: 4 bytes of flags, 12 ambient, 12 diffuse, 16 of raw words and three 4-byte integers, 56
// in all. The order of the && chain is the file layout.
bool MdlReadMaterial(MdlFile* f, MaterialDef* m)
{
    std::memset(m, 0, sizeof(*m));
    return MdlFileInt(f, &m->draw.flags) && MdlFileFloats(f, m->draw.ambient, 3) &&
           MdlFileFloats(f, m->draw.diffuse, 3) && MdlFileRead(f, m->words, 16) && MdlFileInt(f, &m->texture) &&
           MdlFileInt(f, &m->draw.extraSlot) && MdlFileInt(f, &m->draw.glossSlot);
}

// Must step over exactly what MdlReadLayers would consume, since the next texture entry starts
// right after the layers.
bool MdlSkipLayers(MdlFile* f)
{
    int32_t count = 0;
    if (!MdlFileCount(f, &count, MDL_MATERIAL_FILE_SIZE + MDL_MIN_TEXTURE_BLOCK))
        return false;
    for (int32_t i = 0; i < count; i++)
        if (!MdlFileSkip(f, MDL_MATERIAL_FILE_SIZE) || !MdlSkipTextureBlock(f))
            return false;
    return true;
}

// Expects a slot whose layer fields are still zero; with no layers it leaves them so.
bool MdlReadLayers(const PaintList* paints, MdlFile* f, int cacheIndex, MaterialSlot* slot)
{
    int32_t count = 0;
    if (!MdlFileCount(f, &count, MDL_MATERIAL_FILE_SIZE + MDL_MIN_TEXTURE_BLOCK))
        return false;
    if (count == 0)
        return true;
    slot->layers = static_cast<MaterialLayer*>(MemAllocZero(static_cast<size_t>(count), sizeof(MaterialLayer)));
    if (!slot->layers)
        return false;
    for (int32_t i = 0; i < count; i++) {
        MaterialLayer& l = slot->layers[i];
        if (!MdlReadMaterial(f, &l.def) || MdlReadTextureBlock(paints, f, cacheIndex, &l.texture, &l.shading) != 0)
            return false;
        l.colour[0] = l.colour[1] = l.colour[2] = 1.0f;
        // Counted only once the layer is fully read, so after a failure layerCount covers just the
        // layers that hold a texture. A failed texture block registers nothing, so the uncounted
        // layer has nothing to drop.
        slot->layerCount = i + 1;
    }
    return true;
}

void MdlFreeNode(ModelNode* n)
{
    MemFree(n->children);
    MemFree(n->chunks);
    MemFree(n->skin);
    // Goes through the whole morph array rather than morphCount entries: a target whose read
    // failed halfway may own arrays without having been counted.
    for (MorphTarget& t : n->morphs) {
        MemFree(t.positions);
        MemFree(t.normals);
        MemFree(t.tangents);
        MemFree(t.times);
    }
    std::memset(n, 0, sizeof(*n));
}

// Empties the level but does not free the ModelLod itself. Material slots stay too, because they
// belong to the instance and other levels may use them.
void MdlFreeLevel(ModelLod* lod)
{
    if (!lod)
        return;
    for (int i = 0; i < lod->nodeCount; i++)
        MdlFreeNode(&lod->nodes[i]);
    MemFree(lod->nodes);
    MemFree(lod->materials);
    MemFree(lod->roots);
    MemFree(lod->nodeMap);
    // The mesh may be shared with other loads of the same path and scene, so it is released, not
    // freed.
    if (lod->mesh)
        MdlMeshDataRelease(lod->mesh);
    // Index 0 means no texture cache was acquired for this level, so there is nothing to give
    // back.
    if (lod->cacheIndex > 0)
        TexCacheRelease(lod->cacheIndex);
    MemFree(lod->ownBuffer.clientBlock);
    MemFree(lod->ownBuffer.indexData);
    std::memset(lod, 0, sizeof(*lod));
}

static bool MdlInRange(int32_t first, int32_t count, int32_t limit)
{
    // The sum is taken in 64 bits, so a first near the 32-bit limit cannot wrap round to a small
    // value and pass. An empty range starting exactly at limit is accepted.
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= limit;
}

// Reads one node into a zeroed record. On failure, whatever was allocated stays in n for
// MdlFreeNode. Parent may be 0 up to and including nodeCount, while child entries are zero-based
// and must be below nodeCount.
static bool MdlReadNode(MdlFile* f, ModelNode* n, int32_t nodeCount, int32_t vertexCount, int32_t triangleCount,
                        int32_t materialCount)
{
    if (!MdlFileName(f, n->name) || !MdlFileInt(f, reinterpret_cast<int32_t*>(&n->draw.flags)) ||
        !MdlFileFloats(f, n->local.m, 16) || !MdlFileFloats(f, n->bind.m, 16) || !MdlFileInt(f, &n->parent) ||
        n->parent < 0 || n->parent > nodeCount)
        return false;
    int32_t count = 0;
    if (!MdlFileCount(f, &count, 4) || count > nodeCount || !MdlFileArrayOf(f, &n->children, count, 1))
        return false;
    n->childCount = count;
    for (int i = 0; i < count; i++)
        if (n->children[i] < 0 || n->children[i] >= nodeCount)
            return false;
    if (!MdlFileCount(f, &count, MDL_CHUNK_FILE_SIZE))
        return false;
    if (count > 0) {
        n->chunks = static_cast<MeshChunk*>(MemAllocZero(static_cast<size_t>(count), sizeof(MeshChunk)));
        if (!n->chunks)
            return false;
    }
    n->chunkCount = count;
    for (int i = 0; i < count; i++) {
        MeshChunk& c = n->chunks[i];
        // The six words are flags, material index, first triangle, triangle count, first vertex
        // and vertex count. The material index is zero-based, unlike the texture numbers inside
        // materials.
        int32_t w[6];
        if (!MdlFileRead(f, w, sizeof(w)))
            return false;
        c.draw.flags = w[0];
        c.material = w[1];
        c.draw.range = {w[2], w[3], w[4], w[5]};
        c.firstTriangle = w[2];
        c.firstVertex = w[4];
        if (c.material < 0 || c.material >= materialCount || !MdlInRange(w[2], w[3], triangleCount) ||
            !MdlInRange(w[4], w[5], vertexCount))
            return false;
    }
    if (!MdlFileInt(f, &n->deformCount) || !MdlFileInt(f, &n->deformFirst))
        return false;
    const int32_t d = n->deformCount;
    // Only deforming nodes have this range checked. It also guarantees that d is not negative
    // before it sizes the skin and morph arrays below.
    if (n->draw.flags & (MTL_NODE_SKINNED | MTL_NODE_MORPHED))
        if (!MdlInRange(n->deformFirst, d, vertexCount))
            return false;
    if (n->draw.flags & MTL_NODE_SKINNED) {
        if (!MdlFileArrayOf(f, &n->skin, d, 1))
            return false;
        for (int i = 0; i < d; i++) {
            const SkinVertex& s = n->skin[i];
            if (s.influences < 1 || s.influences > MDL_MAX_INFLUENCES)
                return false;
            // Only the influences in use are checked; node entries past that number may hold
            // anything and must not be used as indices.
            for (int k = 0; k < s.influences; k++)
                if (s.node[k] < 0 || s.node[k] >= nodeCount)
                    return false;
        }
    }
    if (n->draw.flags & MTL_NODE_MORPHED) {
        int32_t targets = 0;
        if (!MdlFileInt(f, &targets) || targets < 0 || targets > MDL_MAX_MORPHS)
            return false;
        for (int t = 0; t < targets; t++) {
            MorphTarget& m = n->morphs[t];
            int32_t keys = 0;
            // One key of one vertex takes 40 bytes (3 + 3 + 4 floats), plus 4 bytes of time per
            // key: 5 keys of 100 vertices need 5 * 100 * 40 + 20 = 20020 bytes. Testing this in 64
            // bits first keeps the 32-bit product keys * d below from overflowing.
            if (!MdlFileInt(f, &keys) || keys < 1 || static_cast<int64_t>(keys) * d * 40 + keys * 4LL > MdlFileLeft(f))
                return false;
            const int32_t dq = keys * d;
            if (!MdlFileArrayOf(f, &m.positions, dq, 3) || !MdlFileArrayOf(f, &m.normals, dq, 3) ||
                !MdlFileArrayOf(f, &m.tangents, dq, 4) || !MdlFileArrayOf(f, &m.times, keys, 1))
                return false;
            m.keyCount = keys;
            n->morphCount = t + 1;
        }
    }
    return MdlFileFloats(f, n->box, 6);
}

// The child lists must make a forest: every child in range, no node listed
// twice, no cycle, and no deeper than the cap.
static bool MdlCheckForest(const ModelNode* nodes, int32_t count)
{
    // First pass: marks every node that appears in a child list. A second listing fails here, so
    // each node has at most one lister and the walk below cannot reach a node twice.
    std::vector<uint8_t> listed(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; i++)
        for (int k = 0; k < nodes[i].childCount; k++) {
            const int c = nodes[i].children[k];
            if (c < 0 || c >= count || listed[static_cast<size_t>(c)])
                return false;
            listed[static_cast<size_t>(c)] = 1;
        }
    // Second pass: walks down from each unlisted node, a root at depth 0, with an explicit stack
    // instead of recursion. Depth 256 is still accepted, 257 is not. If nodes 1 and 2 list each
    // other, neither is a root, so both keep depth -1.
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
            for (int k = 0; k < nodes[n].childCount; k++) {
                const int c = nodes[n].children[k];
                depth[static_cast<size_t>(c)] = depth[static_cast<size_t>(n)] + 1;
                if (depth[static_cast<size_t>(c)] > MDL_MAX_NODE_DEPTH)
                    return false;
                stack.push_back(c);
            }
        }
    }
    // Nodes no root reaches sit on a cycle.
    for (int d : depth)
        if (d < 0)
            return false;
    return true;
}

// The output count is raised before each node is read, so a node that fails halfway is still
// included when the level is freed. The array starts zeroed, which leaves its unread pointers
// null. The forest check needs all nodes and therefore comes last.
bool MdlReadNodes(MdlFile* f, int32_t count, int32_t vertexCount, int32_t triangleCount, int32_t materialCount,
                  ModelNode** outNodes, int32_t* outCount)
{
    *outNodes = nullptr;
    *outCount = 0;
    if (count == 0)
        return true;
    auto* nodes = static_cast<ModelNode*>(MemAllocZero(static_cast<size_t>(count), sizeof(ModelNode)));
    if (!nodes)
        return false;
    *outNodes = nodes;
    for (int i = 0; i < count; i++) {
        *outCount = i + 1;
        if (!MdlReadNode(f, &nodes[i], count, vertexCount, triangleCount, materialCount))
            return false;
    }
    return MdlCheckForest(nodes, count);
}

// One deformation block: U vertices of the nodes with flag, then a start
// word per node.
static bool MdlBuildDeform(const ModelNode* nodes, int32_t count, unsigned flag, uint8_t** block, float** p, float** n,
                           float** t, int32_t** starts)
{
    // Sums in 64 bits, so many nodes sharing large vertex ranges cannot wrap the total before the
    // size cap is tested. With no such vertices the mesh's pointers are left as they were.
    int64_t u = 0;
    for (int i = 0; i < count; i++)
        if (nodes[i].draw.flags & flag)
            u += nodes[i].deformCount;
    if (u == 0)
        return true;
    // Each vertex takes 10 floats: 3 position, 3 normal, 4 tangent. With 3 nodes and 100 vertices
    // that is 1003 words or 4012 bytes, normals starting at word 300, tangents at 600 and the
    // start words at 1000. All four pointers lie in the one block, so only the block may be freed.
    const int64_t bytes = (count + 10 * u) * 4;
    if (bytes > MDL_MAX_DEFORM_BYTES)
        return false;
    *block = static_cast<uint8_t*>(MemAllocZero(1, static_cast<size_t>(bytes)));
    if (!*block)
        return false;
    *p = reinterpret_cast<float*>(*block);
    *n = *p + 3 * u;
    *t = *n + 3 * u;
    *starts = reinterpret_cast<int32_t*>(*t + 4 * u);
    // A node without the flag gets the running value but adds nothing: flagged counts 4 and 5 with
    // an unflagged node between them give starts 0, 4, 4.
    int32_t run = 0;
    for (int i = 0; i < count; i++) {
        (*starts)[i] = run;
        if (nodes[i].draw.flags & flag)
            run += nodes[i].deformCount;
    }
    return true;
}

// Skin and morph blocks are separate, so a node with both flags has a place in each. The nodes
// must already have passed MdlReadNodes, which bounds their deformCount.
bool MdlBuildDeformBuffers(MeshData* m, const ModelNode* nodes, int32_t count)
{
    return MdlBuildDeform(nodes, count, MTL_NODE_SKINNED, &m->skinBlock, &m->skinPositions, &m->skinNormals,
                          &m->skinTangents, &m->skinStarts) &&
           MdlBuildDeform(nodes, count, MTL_NODE_MORPHED, &m->morphBlock, &m->morphPositions, &m->morphNormals,
                          &m->morphTangents, &m->morphStarts);
}

// Reads a mesh block of uvSets UV sets into m: the vertex arrays, every
// vertex lit white, then the triangles, each index naming a vertex.
bool MdlReadMeshArrays(MdlFile* f, MeshData* m, int uvSets)
{
    if (uvSets < 1 || uvSets > 3)
        return false;
    int32_t v = 0;
    // The size per vertex covers position, UV sets, colour, normal and tangent: with two UV sets 4
    // * (3 + 4 + 4 + 3 + 4) = 72 bytes, the same 72 that MdlReadScene skips for a shared mesh.
    if (!MdlFileCount(f, &v, 4 * (3 + 2 * uvSets + 4 + 3 + 4)) || !MdlFileArrayOf(f, &m->positions, v, 3))
        return false;
    for (int i = 0; i < uvSets; i++)
        if (!MdlFileArrayOf(f, &m->uv[i], v, 2))
            return false;
    if (!MdlFileArrayOf(f, &m->colours, v, 4) || !MdlFileArrayOf(f, &m->normals, v, 3) ||
        !MdlFileArrayOf(f, &m->tangents, v, 4))
        return false;
    m->vertexCount = v;
    if (v > 0) {
        m->lit = static_cast<uint32_t*>(MemAllocArray(static_cast<size_t>(v), 4));
        if (!m->lit)
            return false;
        for (int i = 0; i < v; i++)
            m->lit[i] = 0xFFFFFFFFu;
    }
    int32_t t = 0;
    if (!MdlFileCount(f, &t, 12) || !MdlFileArrayOf(f, &m->triangles, t, 3))
        return false;
    m->triangleCount = t;
    // The count is widened before it is multiplied by three. In a mesh without vertices no index
    // can be valid, so such a mesh can only have zero triangles.
    return MdlIndicesBelow(m->triangles, int64_t(t) * 3, v);
}

// Finds the scene's data through the index behind the trailer.
static bool MdlFindScene(MdlFile* f, const char* scene, int32_t* texturesOffset)
{
    char trailer[4];
    int32_t size = 0;
    // The last 8 bytes are the tag, compared with its terminating zero, and the index size. That
    // size counts back from the end of the file and includes the 8-byte trailer, the texture list
    // offset and the scene count, hence the minimum of 16.
    if (f->size < 4 + 8 + 8 || !MdlFileSeek(f, f->size - 8) || !MdlFileRead(f, trailer, 4) ||
        std::memcmp(trailer, "EXT", 4) != 0 || !MdlFileInt(f, &size) || size < 16 || size > f->size - 4 ||
        !MdlFileSeek(f, f->size - size))
        return false;
    int32_t count = 0;
    // Each index entry is a name and an offset, 104 bytes. The entries must also fit in the index
    // itself: an index of 224 bytes has room for (224 - 16) / 104 = 2 scenes.
    if (!MdlFileInt(f, texturesOffset) || *texturesOffset < 0 || *texturesOffset > f->size ||
        !MdlFileCount(f, &count, 104) || int64_t(count) * 104 > size - 16)
        return false;
    for (int i = 0; i < count; i++) {
        char name[MDL_NAME_SIZE];
        int32_t offset = 0;
        if (!MdlFileName(f, name) || !MdlFileInt(f, &offset))
            return false;
        // Scene names match without regard to case and the first match wins. An offset below 4
        // would point into the magic at the start of the file. On success the file is left at the
        // scene's data.
        if (strcasecmp(name, scene) == 0)
            return offset >= 4 && MdlFileSeek(f, offset);
    }
    return false;
}

// Gives a one-based slot number, the form materials store. Slots whose texture was never set are
// passed over.
static bool MdlSlotFor(ModelInstance* inst, const char* name, int* slot)
{
    for (int i = 0; i < inst->slotCount; i++)
        if (inst->slots[i].texture && strcasecmp(inst->slots[i].texture->name, name) == 0) {
            *slot = i + 1;
            return true;
        }
    return false;
}

// The texture list (steps 6 and 7): slots for the textures this level's
// materials use, every material pointing at its slot.
static bool MdlReadTextureList(ModelInstance* inst, ModelLod* lod, MdlFile* f, const PaintList* paints, int noLayers)
{
    int32_t x = 0;
    if (!MdlFileCount(f, &x, MDL_MIN_TEXTURE_BLOCK + 4))
        return false;
    // Texture numbers are one-based, so x itself is valid. A material with 0 matches no entry
    // below and keeps 0.
    for (int i = 0; i < lod->materialCount; i++)
        if (lod->materials[i].texture < 0 || lod->materials[i].texture > x)
            return false;
    // The same field holds first a file texture number and then an instance slot number. If
    // texture 2 becomes slot 5, an unmarked material would match again at j = 5 and be moved to
    // the wrong slot.
    std::vector<uint8_t> rewritten(static_cast<size_t>(lod->materialCount), 0);
    for (int32_t j = 1; j <= x; j++) {
        bool used = false;
        for (int i = 0; i < lod->materialCount; i++)
            used = used || (!rewritten[static_cast<size_t>(i)] && lod->materials[i].texture == j);
        if (!used) {
            if (!MdlSkipTextureBlock(f) || !MdlSkipLayers(f))
                return false;
            continue;
        }
        char name[MDL_NAME_SIZE];
        // Peeks at the name and goes back, because both the skip and the read below start from the
        // beginning of the texture block.
        const int here = MdlFileTell(f);
        if (!MdlFileName(f, name) || !MdlFileSeek(f, here))
            return false;
        int slot = 0;
        // A texture that an earlier entry or another level already brought in keeps its slot,
        // layers included, and this entry is only stepped over.
        if (MdlSlotFor(inst, name, &slot)) {
            if (!MdlSkipTextureBlock(f) || !MdlSkipLayers(f))
                return false;
        } else {
            auto* grown = static_cast<MaterialSlot*>(
                MemReallocArray(inst->slots, static_cast<size_t>(inst->slotCount + 1), sizeof(MaterialSlot)));
            if (!grown)
                return false;
            // Growing may move the array, so pointers to slots taken before this do not stay
            // valid.
            inst->slots = grown;
            MaterialSlot* s = &inst->slots[inst->slotCount];
            std::memset(s, 0, sizeof(*s));
            // Counted before the texture is read, so if the read fails the slot and its contents
            // are still found when the model is freed.
            inst->slotCount++;
            slot = inst->slotCount;
            if (MdlReadTextureBlock(paints, f, lod->cacheIndex, &s->texture, &s->shading) != 0)
                return false;
            if (noLayers ? !MdlSkipLayers(f) : !MdlReadLayers(paints, f, lod->cacheIndex, s))
                return false;
        }
        for (int i = 0; i < lod->materialCount; i++)
            if (!rewritten[static_cast<size_t>(i)] && lod->materials[i].texture == j) {
                lod->materials[i].texture = slot;
                rewritten[static_cast<size_t>(i)] = 1;
            }
    }
    return true;
}

// Reads in file order: box, materials, mesh, nodes, then textures. Nodes come after the mesh
// because their ranges are checked against its counts, and textures after the materials because
// the list rewrites their texture numbers.
static bool MdlReadScene(ModelInstance* inst, ModelLod* lod, MdlFile* f, const char* path, const char* scene,
                         int32_t texturesOffset, const PaintList* paints, int noLayers)
{
    float box[6];
    if (!MdlFileFloats(f, box, 6))
        return false;
    // The box belongs to the instance, not the level, so each level read replaces the one before.
    inst->boxMin = {box[0], box[1], box[2]};
    inst->boxMax = {box[3], box[4], box[5]};
    int32_t m = 0;
    if (!MdlFileCount(f, &m, MDL_MATERIAL_FILE_SIZE))
        return false;
    if (m > 0) {
        lod->materials = static_cast<MaterialDef*>(MemAllocZero(static_cast<size_t>(m), sizeof(MaterialDef)));
        if (!lod->materials)
            return false;
    }
    lod->materialCount = m;
    for (int i = 0; i < m; i++)
        if (!MdlReadMaterial(f, &lod->materials[i]))
            return false;
    // A result of 1 means the mesh data already existed for this path and scene; otherwise this
    // load has to fill it.
    const bool shared = MdlMeshDataGet(&lod->mesh, path, scene) == 1;
    MeshData* mesh = lod->mesh;
    if (!mesh)
        return false;
    if (shared) {
        // The arrays were read by an earlier load; the counts must still agree.
        int32_t v = 0, t = 0;
        if (!MdlFileInt(f, &v) || v != mesh->vertexCount || !MdlFileSkip(f, int64_t(v) * 72) || !MdlFileInt(f, &t) ||
            t != mesh->triangleCount || !MdlFileSkip(f, int64_t(t) * 12))
            return false;
    } else if (!MdlReadMeshArrays(f, mesh, 2)) {
        return false;
    }
    int32_t n = 0;
    if (!MdlFileCount(f, &n, 100 + 4 + 128 + 4 * 4 + 4 * 6) ||
        !MdlReadNodes(f, n, mesh->vertexCount, mesh->triangleCount, m, &lod->nodes, &lod->nodeCount))
        return false;
    // The deformation blocks live in the shared mesh, so only the load that filled the mesh builds
    // them.
    if (!shared && !MdlBuildDeformBuffers(mesh, lod->nodes, lod->nodeCount))
        return false;
    // Offset 0 means the texture list directly follows the nodes; otherwise the index has given
    // its place.
    if (texturesOffset != 0 && !MdlFileSeek(f, texturesOffset))
        return false;
    // A level can load without the texture cache: index 0 is passed on to the texture reads and
    // MdlFreeLevel then has nothing to release.
    if (TexCacheAcquire(&lod->cacheIndex, path) != 0)
        lod->cacheIndex = 0;
    return MdlReadTextureList(inst, lod, f, paints, noLayers);
}

int MdlReadEdf(ModelInstance* inst, int level, const char* path, const char* scene, const PaintList* paints,
               int noLayers)
{
    if (!inst || level < 0 || level >= MDL_MAX_LODS || !inst->lods[level])
        return 1;
    MdlFile f;
    if (MdlFileOpen(&f, path) != 0)
        return 1;
    char magic[4];
    int32_t texturesOffset = 0;
    // Without a scene name the index is not consulted, and reading goes on right behind the 4-byte
    // magic. With a name, a missing index or an unknown scene fails the load before the instance
    // is touched.
    if (!MdlFileRead(&f, magic, 4) || std::memcmp(magic, "EDF", 4) != 0 ||
        (scene && scene[0] && !MdlFindScene(&f, scene, &texturesOffset))) {
        MdlFileClose(&f);
        return 1;
    }
    const bool ok =
        MdlReadScene(inst, inst->lods[level], &f, path, scene ? scene : "", texturesOffset, paints, noLayers);
    MdlFileClose(&f);
    return ok ? 0 : 1;
}
