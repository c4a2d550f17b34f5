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

bool MdlReadMaterial(MdlFile* f, MaterialDef* m)
{
    std::memset(m, 0, sizeof(*m));
    return MdlFileInt(f, &m->draw.flags) && MdlFileFloats(f, m->draw.ambient, 3) &&
           MdlFileFloats(f, m->draw.diffuse, 3) && MdlFileRead(f, m->words, 16) && MdlFileInt(f, &m->texture) &&
           MdlFileInt(f, &m->draw.extraSlot) && MdlFileInt(f, &m->draw.glossSlot);
}

// Steps over an int32 size and that many bytes.
static bool MdlSkipData(MdlFile* f)
{
    int32_t size = 0;
    return MdlFileInt(f, &size) && MdlFileSkip(f, size);
}

// Decodes an editable texture's packed data into its two pixel copies.
bool MdlDecodeEditable(TextureEntry* e)
{
    if (!e->data)
        return true;
    uint8_t* pixels = nullptr;
    int format = 0;
    if (TexInflate(&pixels, e->data, e->dataSize, e->width, e->height, &format, 0) != 0)
        return false;
    const size_t n = static_cast<size_t>(e->width) * static_cast<size_t>(e->height);
    for (size_t i = 0; i < n; i++) {
        uint8_t r = 255, g = 255, b = 255, a = 255;
        if (format == TEX_PACKED_RGBA) {
            r = pixels[i * 4], g = pixels[i * 4 + 1], b = pixels[i * 4 + 2], a = pixels[i * 4 + 3];
        } else if (format == TEX_PACKED_RGB) {
            r = pixels[i * 3], g = pixels[i * 3 + 1], b = pixels[i * 3 + 2];
        } else if (format == TEX_PACKED_ALPHA || format == TEX_PACKED_BYTE) {
            a = pixels[i];
        } else {
            MemFree(pixels);
            return false;
        }
        e->basePixels[i] = uint32_t(r) | uint32_t(g) << 8 | uint32_t(b) << 16 | uint32_t(a) << 24;
    }
    MemFree(pixels);
    std::memcpy(e->workPixels, e->basePixels, n * 4);
    e->changed = 1;
    return true;
}

// A texture descriptor with its frame stamps, or a sub-texture's (with or
// without frame parts). frames is filled to match.
static bool MdlReadDesc(MdlFile* f, TextureDesc* d, std::vector<TextureDescFrame>* frames, bool withFlags,
                        bool withFrames)
{
    std::memset(d, 0, sizeof(*d));
    if (!MdlFileName(f, d->name) || (withFlags && !MdlFileInt(f, &d->flags)) || !MdlFileInt(f, &d->width) ||
        !MdlFileInt(f, &d->height) || !MdlFileRead(f, d->stamp, 16))
        return false;
    if (!MdlTexSizeFits(d->width, d->height))
        return false;
    frames->clear();
    if (withFrames) {
        if (!MdlFileCount(f, &d->frameCount, 16 + 4))
            return false;
        frames->resize(static_cast<size_t>(d->frameCount));
        for (TextureDescFrame& fr : *frames)
            if (!MdlFileRead(f, fr.stamp, 16))
                return false;
    }
    d->frames = frames->empty() ? nullptr : frames->data();
    return true;
}

// The data of a registered texture: the base block and one per frame, from
// the paint list when it provides them, else from the file; an entry that
// was registered before has them stepped over.
static bool MdlReadTextureData(const PaintList* paints, MdlFile* f, int cacheIndex, TextureEntry* e, int paintSource,
                               bool existing, bool raw)
{
    TexRecord record;
    MdlTexRecordOf(e, &record);
    for (int frame = 0; frame <= e->gl.frameCount; frame++) {
        int32_t* size = frame == 0 ? &e->dataSize : &e->frames[frame - 1].dataSize;
        uint8_t** data = frame == 0 ? &e->data : &e->frames[frame - 1].data;
        int32_t* kind = frame == 0 ? &e->kind : &e->frames[frame - 1].kind;
        const int source = frame == 0 ? paintSource : e->frames[frame - 1].paintSource;
        if (frame > 0)
            std::memcpy(record.stamp, e->frames[frame - 1].stamp, 16);
        if (existing || (paintSource > 0 && source > 0)) {
            if (!existing) {
                int s = 0, k = 0;
                uint8_t* d = nullptr;
                if (MdlReadPaintTexture(paints, source, &s, &d, &k, e, frame) != 0)
                    return false;
                *size = s, *data = d, *kind = k;
            }
            if (!MdlSkipData(f))
                return false;
            continue;
        }
        if (raw) {
            int32_t n = 0;
            if (!MdlFileInt(f, &n) || n < 0 || n > MdlFileLeft(f))
                return false;
            void* d = nullptr;
            if (!MdlFileArray(f, &d, n, 1))
                return false;
            *size = n, *data = static_cast<uint8_t*>(d), *kind = TEX_KIND_PACKED;
            continue;
        }
        int s = 0, k = 0;
        uint8_t* d = nullptr;
        if (TexLoadEmbedded(f->handle, cacheIndex, &s, &d, &k, &record, frame) != 0)
            return false;
        *size = s, *data = d, *kind = k;
    }
    return true;
}

// Reads a sub-texture of a shading block and registers it with flags. With
// skip nothing is registered.
static bool MdlReadSubTexture(const PaintList* paints, MdlFile* f, int cacheIndex, bool frames, int flags,
                              bool usePaint, bool raw, bool skip, MtlTexture** out)
{
    TextureDesc d;
    std::vector<TextureDescFrame> fr;
    if (!MdlReadDesc(f, &d, &fr, false, frames))
        return false;
    if (skip) {
        for (int i = 0; i <= d.frameCount; i++)
            if (!MdlSkipData(f))
                return false;
        return true;
    }
    d.flags = flags;
    const int source = usePaint ? MdlFindTextureSource(paints, &d) : 0;
    TextureEntry* e = nullptr;
    const int registered = MdlTexRegister(&e, &d);
    const bool existing = registered == 1;
    if (registered == 2 || !MdlReadTextureData(paints, f, cacheIndex, e, source, existing, raw)) {
        MdlTexRelease(e);
        return false;
    }
    *out = &e->gl;
    return true;
}

// The shading block of version version (1 or 2).
static bool MdlReadShading(const PaintList* paints, MdlFile* f, int cacheIndex, int version, MaterialShading* s,
                           bool skip, bool raw)
{
    const bool frames = version == 2;
    int32_t on = 0;
    if (!MdlFileInt(f, &on))
        return false;
    if (on) {
        s->flags |= SHD_REFLECT;
        float fresnel[3];
        if (!MdlFileFloats(f, fresnel, 3))
            return false;
        s->refFactorMin = fresnel[0], s->refFactor = fresnel[1], s->fresExp = fresnel[2];
        if (!MdlFileInt(f, &on))
            return false;
        if (on) {
            s->flags |= SHD_REFMAP;
            if (!MdlReadSubTexture(paints, f, cacheIndex, frames, 0x82, true, raw, skip, &s->refMap))
                return false;
        }
        if (!MdlFileInt(f, &on))
            return false;
        if (on) {
            s->flags |= on == 2 ? SHD_REFLECT_ADD : SHD_REFLECT_MIX;
            // The cube map is the material's own: never from a paint, kept as
            // read and decoded at upload.
            if (!MdlReadSubTexture(paints, f, cacheIndex, false, 0x880, false, true, skip, &s->reflection))
                return false;
        }
    }
    if (!MdlFileInt(f, &on))
        return false;
    if (on) {
        s->flags |= SHD_SPECULAR;
        if (!MdlFileFloats(f, &s->shininess, 1) || !MdlFileInt(f, &on))
            return false;
        if (on) {
            s->flags |= SHD_SPECMAP;
            if (!MdlReadSubTexture(paints, f, cacheIndex, frames, 0x82, true, raw, skip, &s->specMap))
                return false;
        }
    }
    if (!MdlFileInt(f, &on))
        return false;
    if (on) {
        s->flags |= SHD_BUMP;
        // The bump map carries its frame parts whatever the version.
        if (!MdlFileFloats(f, &s->bumpRepetition, 1) ||
            !MdlReadSubTexture(paints, f, cacheIndex, true, 0x82, true, raw, skip, &s->bumpMap))
            return false;
    }
    if (version == 2) {
        if (!MdlFileInt(f, &on))
            return false;
        if (on) {
            s->flags |= SHD_EMISSION;
            if (!MdlFileFloats(f, s->emission, 3))
                return false;
        }
        if (!MdlFileInt(f, &on))
            return false;
        if (on)
            s->flags |= SHD_ALT_SPECULAR;
    }
    return true;
}

void MdlFreeShadingRecord(MaterialShading* s)
{
    if (!s)
        return;
    // The bump programs are taken by the post-load step, which comes with
    // the instances; until then no record holds them, so only the bump
    // texture is dropped here.
    if ((s->flags & SHD_BUMP) && s->bumpMap && !s->shared)
        MdlTexRelease(reinterpret_cast<TextureEntry*>(s->bumpMap));
    s->flags &= ~SHD_BUMP;
    MtlFreeShading(s);
    MemFree(s);
}

// Keeps a private copy of an editable resource texture: descriptor,
// frames and every packed block as read; nothing registered.
static bool MdlKeepPrivate(MdlFile* f, const TextureDesc& d, const std::vector<TextureDescFrame>& fr,
                           ResourceTexture* res)
{
    res->isPrivate = 1;
    res->desc = d;
    res->desc.frames = nullptr;
    res->desc.frameCount = 0;
    if (d.frameCount > 0) {
        res->desc.frames =
            static_cast<TextureDescFrame*>(MemAllocZero(static_cast<size_t>(d.frameCount), sizeof(TextureDescFrame)));
        res->frameSizes = static_cast<int32_t*>(MemAllocZero(static_cast<size_t>(d.frameCount), 4));
        res->frameData = static_cast<uint8_t**>(MemAllocZero(static_cast<size_t>(d.frameCount), sizeof(uint8_t*)));
        if (!res->desc.frames || !res->frameSizes || !res->frameData)
            return false;
        std::memcpy(res->desc.frames, fr.data(), fr.size() * sizeof(TextureDescFrame));
        res->desc.frameCount = d.frameCount;
    }
    for (int i = 0; i <= d.frameCount; i++) {
        int32_t n = 0;
        void* data = nullptr;
        if (!MdlFileInt(f, &n) || !MdlFileArray(f, &data, n, 1))
            return false;
        if (i == 0)
            res->dataSize = n, res->data = static_cast<uint8_t*>(data);
        else
            res->frameSizes[i - 1] = n, res->frameData[i - 1] = static_cast<uint8_t*>(data);
    }
    return true;
}

// The whole texture block; with skip nothing is registered or kept. With
// res, editable textures are kept privately there.
static int MdlTextureBlock(const PaintList* paints, MdlFile* f, int cacheIndex, bool skip, bool raw,
                           TextureEntry** outEntry, MaterialShading** outShading, ResourceTexture* res = nullptr)
{
    if (outEntry)
        *outEntry = nullptr;
    if (outShading)
        *outShading = nullptr;
    TextureDesc d;
    std::vector<TextureDescFrame> fr;
    if (!MdlReadDesc(f, &d, &fr, true, true))
        return 1;
    TextureEntry* e = nullptr;
    if (skip) {
        for (int i = 0; i <= d.frameCount; i++)
            if (!MdlSkipData(f))
                return 1;
    } else if (res && (d.name[0] == 'W' || d.name[0] == 'w') && d.name[1] == '_') {
        if (!MdlKeepPrivate(f, d, fr, res))
            return 1;
    } else {
        const int source = MdlFindTextureSource(paints, &d);
        if (!MdlTexSizeFits(d.width, d.height))
            return 1;
        const int registered = MdlTexRegister(&e, &d);
        const bool existing = registered == 1;
        if (registered == 2 || !MdlReadTextureData(paints, f, cacheIndex, e, source, existing, raw) ||
            (!existing && (e->gl.flags & MDL_TEX_EDITABLE) && !MdlDecodeEditable(e))) {
            MdlTexRelease(e);
            return 1;
        }
    }
    int32_t version = 0;
    if (!MdlFileInt(f, &version) || version < 0 || version > 2) {
        MdlTexRelease(e);
        return 1;
    }
    MaterialShading* s = nullptr;
    if (version != 0) {
        s = static_cast<MaterialShading*>(MemAllocZero(1, sizeof(MaterialShading)));
        if (!s) {
            MdlTexRelease(e);
            return 1;
        }
        if (!MdlReadShading(paints, f, cacheIndex, version, s, skip, raw)) {
            if (skip)
                MemFree(s);
            else
                MdlFreeShadingRecord(s);
            MdlTexRelease(e);
            return 1;
        }
        if (skip) {
            MemFree(s);
            s = nullptr;
        }
    }
    if (outEntry)
        *outEntry = e;
    if (outShading)
        *outShading = s;
    else
        MdlFreeShadingRecord(s);
    return 0;
}

int MdlReadResourceTexture(MdlFile* f, ResourceTexture* res)
{
    return MdlTextureBlock(nullptr, f, 0, false, true, &res->entry, &res->shading, res);
}

int MdlReadTextureBlock(const PaintList* paints, MdlFile* f, int cacheIndex, TextureEntry** outEntry,
                        MaterialShading** outShading)
{
    return MdlTextureBlock(paints, f, cacheIndex, false, false, outEntry, outShading);
}

int MdlReadTextureBlockRaw(const PaintList* paints, MdlFile* f, TextureEntry** outEntry, MaterialShading** outShading)
{
    return MdlTextureBlock(paints, f, 0, false, true, outEntry, outShading);
}

bool MdlSkipTextureBlock(MdlFile* f)
{
    return MdlTextureBlock(nullptr, f, 0, true, false, nullptr, nullptr) == 0;
}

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
        slot->layerCount = i + 1;
    }
    return true;
}

void MdlFreeNode(ModelNode* n)
{
    MemFree(n->children);
    MemFree(n->chunks);
    MemFree(n->skin);
    for (MorphTarget& t : n->morphs) {
        MemFree(t.positions);
        MemFree(t.normals);
        MemFree(t.tangents);
        MemFree(t.times);
    }
    std::memset(n, 0, sizeof(*n));
}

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
    if (lod->mesh)
        MdlMeshDataRelease(lod->mesh);
    if (lod->cacheIndex > 0)
        TexCacheRelease(lod->cacheIndex);
    MemFree(lod->ownBuffer.clientBlock);
    MemFree(lod->ownBuffer.indexData);
    std::memset(lod, 0, sizeof(*lod));
}

static bool MdlInRange(int32_t first, int32_t count, int32_t limit)
{
    return first >= 0 && count >= 0 && static_cast<int64_t>(first) + count <= limit;
}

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
    std::vector<uint8_t> listed(static_cast<size_t>(count), 0);
    for (int i = 0; i < count; i++)
        for (int k = 0; k < nodes[i].childCount; k++) {
            const int c = nodes[i].children[k];
            if (c < 0 || c >= count || listed[static_cast<size_t>(c)])
                return false;
            listed[static_cast<size_t>(c)] = 1;
        }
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
    int64_t u = 0;
    for (int i = 0; i < count; i++)
        if (nodes[i].draw.flags & flag)
            u += nodes[i].deformCount;
    if (u == 0)
        return true;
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
    int32_t run = 0;
    for (int i = 0; i < count; i++) {
        (*starts)[i] = run;
        if (nodes[i].draw.flags & flag)
            run += nodes[i].deformCount;
    }
    return true;
}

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
    return MdlIndicesBelow(m->triangles, int64_t(t) * 3, v);
}

// Finds the scene's data through the index behind the trailer.
static bool MdlFindScene(MdlFile* f, const char* scene, int32_t* texturesOffset)
{
    char trailer[4];
    int32_t size = 0;
    if (f->size < 4 + 8 + 8 || !MdlFileSeek(f, f->size - 8) || !MdlFileRead(f, trailer, 4) ||
        std::memcmp(trailer, "EXT", 4) != 0 || !MdlFileInt(f, &size) || size < 16 || size > f->size - 4 ||
        !MdlFileSeek(f, f->size - size))
        return false;
    int32_t count = 0;
    if (!MdlFileInt(f, texturesOffset) || *texturesOffset < 0 || *texturesOffset > f->size ||
        !MdlFileCount(f, &count, 104) || int64_t(count) * 104 > size - 16)
        return false;
    for (int i = 0; i < count; i++) {
        char name[MDL_NAME_SIZE];
        int32_t offset = 0;
        if (!MdlFileName(f, name) || !MdlFileInt(f, &offset))
            return false;
        if (strcasecmp(name, scene) == 0)
            return offset >= 4 && MdlFileSeek(f, offset);
    }
    return false;
}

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
    for (int i = 0; i < lod->materialCount; i++)
        if (lod->materials[i].texture < 0 || lod->materials[i].texture > x)
            return false;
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
        const int here = MdlFileTell(f);
        if (!MdlFileName(f, name) || !MdlFileSeek(f, here))
            return false;
        int slot = 0;
        if (MdlSlotFor(inst, name, &slot)) {
            if (!MdlSkipTextureBlock(f) || !MdlSkipLayers(f))
                return false;
        } else {
            auto* grown = static_cast<MaterialSlot*>(
                MemReallocArray(inst->slots, static_cast<size_t>(inst->slotCount + 1), sizeof(MaterialSlot)));
            if (!grown)
                return false;
            inst->slots = grown;
            MaterialSlot* s = &inst->slots[inst->slotCount];
            std::memset(s, 0, sizeof(*s));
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

static bool MdlReadScene(ModelInstance* inst, ModelLod* lod, MdlFile* f, const char* path, const char* scene,
                         int32_t texturesOffset, const PaintList* paints, int noLayers)
{
    float box[6];
    if (!MdlFileFloats(f, box, 6))
        return false;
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
    if (!shared && !MdlBuildDeformBuffers(mesh, lod->nodes, lod->nodeCount))
        return false;
    if (texturesOffset != 0 && !MdlFileSeek(f, texturesOffset))
        return false;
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
