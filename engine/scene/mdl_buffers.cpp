// Model GPU buffers, the baked track lighting and the context change.
#include "engine/scene/mdl_buffers.h"

#include "engine/core/mem.h"
#include "engine/render/gl_buffers.h"
#include "engine/render/gl_front.h"
#include "engine/render/rt_target.h"
#include "engine/render/tex_object.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_map.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/mdl_track_layout.h"
#include "engine/scene/mdl_vegetation_gen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

// UV sets a layout carries.
static int MdlUvSets(int layout)
{
    // Sets how many UV arrays MdlBuildMeshBuffer writes, and so must agree with the vertex size
    // GlLayoutSize gives for the layout, or the writes would not fit the block.
    switch (layout) {
    case VERTEX_LAYOUT_MAP:
        return 3;
    case VERTEX_LAYOUT_FOUR_UV:
        return 4;
    case VERTEX_LAYOUT_CHUNK:
        return 1;
    default:
        return 2;
    }
}

// A zeroed block; null when memory runs out.
static void* MdlAlloc(size_t bytes)
{
    // Zero bytes become one, so a mesh without vertices still gets a block and null means only
    // that memory ran out.
    return MemAllocZero(1, bytes ? bytes : 1);
}

// Copies one attribute of every vertex (or zeros for a missing array) into
// the block: planar after the previous array, interleaved at its offset.
static void MdlPutAttribute(uint8_t* block, const void* source, int size, int vertices, int stride, size_t* offset)
{
    // A missing array still moves the offset, so later attributes keep their places. After the
    // 12-byte positions of 100 vertices the offset is 12 when interleaved but 1200 when planar.
    if (stride) {
        if (source)
            for (int v = 0; v < vertices; v++)
                std::memcpy(block + static_cast<size_t>(v) * stride + *offset,
                            static_cast<const uint8_t*>(source) + static_cast<size_t>(v) * size, size);
        *offset += size;
        return;
    }
    if (source)
        std::memcpy(block + *offset, source, static_cast<size_t>(vertices) * size);
    *offset += static_cast<size_t>(vertices) * size;
}

// Fills the index array of buffer from triangles, 16-bit when the vertex
// count allows. False when memory runs out, the buffer then drawing nothing.
static bool MdlBuildIndices(MeshBuffer* b, const int32_t* triangles, int triangleCount, int vertexCount)
{
    // Freed and cleared first, so a failed allocation below leaves no stale indices behind. The
    // triangle count then goes back to zero to match.
    MemFree(b->indexData);
    b->indexData = nullptr;
    b->triangleCount = triangleCount;
    b->indices16 = GlUse16BitIndices(vertexCount);
    const size_t n = static_cast<size_t>(triangleCount) * 3;
    if (b->indices16) {
        auto* out = static_cast<uint16_t*>(MdlAlloc(n * 2));
        if (!out) {
            b->triangleCount = 0;
            return false;
        }
        for (size_t i = 0; i < n; i++)
            out[i] = static_cast<uint16_t>(triangles[i]);
        b->indexData = reinterpret_cast<uint8_t*>(out);
    } else {
        auto* out = static_cast<uint32_t*>(MdlAlloc(n * 4));
        if (!out) {
            b->triangleCount = 0;
            return false;
        }
        for (size_t i = 0; i < n; i++)
            out[i] = static_cast<uint32_t>(triangles[i]);
        b->indexData = reinterpret_cast<uint8_t*>(out);
    }
    return true;
}

// Writes the mesh's arrays into one client block, in the buffer given or else the mesh's own. A
// dynamic mesh is refused without a given buffer. With verticesOnly the index data and triangle
// count stay as they are, unless the vertex block cannot be allocated.
int MdlBuildMeshBuffer(MeshData* m, MeshBuffer* given, int verticesOnly)
{
    if (!m || (!given && m->dynamic))
        return 1;
    MeshBuffer* b = given ? given : &m->buffer;
    const int layout = m->layout;
    // A dynamic mesh in the model layout stays planar whatever the setting says.
    const bool interleaved = gRendererSettings.interleavedvb && !(layout == VERTEX_LAYOUT_MODEL && m->dynamic);
    // Padding applies to interleaved vertices only; planar arrays are packed without gaps.
    const int size =
        interleaved && gRendererSettings.interleavedvbpadding ? GlLayoutPaddedSize(layout) : GlLayoutSize(layout);
    const int v = m->vertexCount;
    MemFree(b->clientBlock);
    b->clientBlock = static_cast<uint8_t*>(MdlAlloc(static_cast<size_t>(v) * size));
    if (!b->clientBlock) {
        b->vertexCount = b->triangleCount = 0;
        return 1;
    }
    b->vertexCount = v;
    b->vertexSize = size;
    b->stride = interleaved ? size : 0;
    b->layout = layout;
    // Any buffer but the mesh's own counts as dynamic. Callers that need another answer set the
    // field after this call.
    b->dynamic = given && given != &m->buffer ? 1 : 0;
    size_t offset = 0;
    const int stride = b->stride;
    // The order of these calls is the vertex format, and GlPointArrays has to expect the same one.
    // The sizes are 12 for positions, 8 for each UV set, 4 for colour, 12 for normals and 16 for
    // tangents: 60 bytes with two UV sets.
    MdlPutAttribute(b->clientBlock, m->positions, 12, v, stride, &offset);
    for (int i = 0; i < MdlUvSets(layout); i++)
        MdlPutAttribute(b->clientBlock, m->uv[i], 8, v, stride, &offset);
    MdlPutAttribute(b->clientBlock, m->lit, 4, v, stride, &offset);
    MdlPutAttribute(b->clientBlock, m->normals, 12, v, stride, &offset);
    MdlPutAttribute(b->clientBlock, m->tangents, 16, v, stride, &offset);
    // The arrays point into client memory until MdlCreateBufferObjects moves them to a buffer
    // object.
    GlPointArrays(b, b->clientBlock);
    if (!verticesOnly && !MdlBuildIndices(b, m->triangles, m->triangleCount, v))
        return 1;
    return 0;
}

// Moves a built buffer into GL objects. Vertices and indices are handled apart: where a creation
// fails, its client copy stays and the buffer goes on using it.
void MdlCreateBufferObjects(MeshBuffer* b)
{
    int keep = 0;
    if (b->clientBlock && GlCreateVertexBuffer(b, &keep) == 0) {
        // With a vertex buffer object, array pointers are offsets from its start, hence the null
        // base. This must be done before the client block is freed, or the arrays would point into
        // released memory.
        GlPointArrays(b, nullptr);
        if (!keep) {
            MemFree(b->clientBlock);
            b->clientBlock = nullptr;
        }
    }
    // Three indices per triangle of 2 or 4 bytes: 100 triangles take 600 or 1200 bytes.
    const int bytes = b->triangleCount * (b->indices16 ? 6 : 12);
    GLuint index = 0;
    if (b->indexData && GlCreateIndexBuffer(&index, bytes, b->indexData) == 0) {
        b->indexBuffer = index;
        MemFree(b->indexData);
        b->indexData = nullptr;
    }
}

// Sends a rebuilt vertex block to the existing vertex buffer object.
static void MdlResendVertices(MeshBuffer* b)
{
    // Without a buffer object the rebuilt client block is itself what the arrays point to, so it
    // must stay.
    if (!b->vertexBuffer)
        return;
    // On failure the block and the pointers into it are kept.
    if (GlUploadVertexBuffer(b->vertexBuffer, b->vertexCount, b->vertexSize, b->clientBlock) != 0)
        return;
    GlPointArrays(b, nullptr);
    // A dynamic buffer keeps its client copy unless mapvb is set; a static one has no more need of
    // it after the upload.
    if (!b->dynamic || gRendererSettings.mapvb) {
        MemFree(b->clientBlock);
        b->clientBlock = nullptr;
    }
}

void MdlMeshDataCreateAllBuffers()
{
    if (!gGlState)
        return;
    // Dynamic meshes are passed over because MdlBuildMeshBuffer takes them only with a given
    // buffer; MdlCreateChunkBuffers supplies one for each level that deforms.
    for (MeshData* m = MdlMeshDataFirst(); m; m = m->next)
        if (!m->dynamic && !m->created) {
            MdlBuildMeshBuffer(m, nullptr, 0);
            MdlCreateBufferObjects(&m->buffer);
            m->created = 1;
        }
}

void MdlMeshDataReleaseAllBuffers()
{
    for (MeshData* m = MdlMeshDataFirst(); m; m = m->next)
        if (!m->dynamic) {
            MdlMeshBufferFree(&m->buffer);
            // Lets the next MdlMeshDataCreateAllBuffers build this mesh again.
            m->created = 0;
        }
}

// A track's embedded meshes use their own buffer: never shared.
static void MdlCreateTrackMesh(MeshData* m)
{
    if (m->vertexCount == 0)
        return;
    // Naming the mesh's own buffer gets past the refusal of dynamic meshes in MdlBuildMeshBuffer.
    MdlBuildMeshBuffer(m, &m->buffer, 0);
    m->buffer.dynamic = 0;
    MdlCreateBufferObjects(&m->buffer);
}

void MdlCreateChunkBuffers(ModelInstance* inst)
{
    if (!gGlState)
        return;
    if (inst->track) {
        MdlCreateTrackMesh(&inst->track->main);
        MdlCreateTrackMesh(&inst->track->second);
        return;
    }
    for (int n = 0; n < inst->lodCount; n++) {
        ModelLod* lod = inst->lods[n];
        // Only a level with a deform buffer needs vertices of its own, as skinning and morphing
        // write to them. Other levels use the buffer of the mesh itself.
        if (lod && lod->mesh && lod->deformBuffer) {
            MdlBuildMeshBuffer(lod->mesh, &lod->ownBuffer, 0);
            lod->ownBuffer.dynamic = 1;
            MdlCreateBufferObjects(&lod->ownBuffer);
        }
    }
}

void MdlReleaseChunkBuffers(ModelInstance* inst)
{
    if (inst->track) {
        MdlMeshBufferFree(&inst->track->main.buffer);
        MdlMeshBufferFree(&inst->track->second.buffer);
        return;
    }
    for (int n = 0; n < inst->lodCount; n++)
        if (inst->lods[n])
            MdlMeshBufferFree(&inst->lods[n]->ownBuffer);
}

int MdlTrackCreateBuffers(ModelInstance* inst)
{
    MapTrack* t = inst->track;
    if (!t)
        return 1;
    // A missing context is no failure: there is nothing to create yet, and MdlRecreateAll calls
    // this again later.
    if (!gGlState)
        return 0;
    // A temporary mesh that borrows the track's arrays, so the usual build can be used. It owns
    // nothing, and the colours, normals and tangents it lacks come out as zeros.
    MeshData flat{};
    flat.layout = VERTEX_LAYOUT_CHUNK;
    flat.vertexCount = t->flatVertexCount;
    flat.positions = t->flatPositions;
    flat.uv[0] = t->flatUvs;
    flat.triangleCount = t->flatTriangleCount;
    flat.triangles = t->flatTriangles;
    if (flat.vertexCount > 0) {
        MdlBuildMeshBuffer(&flat, &t->flatBuffer, 0);
        // The build has marked the buffer dynamic, because it is not the temporary mesh's own. It
        // holds fixed geometry, so the mark is taken back before the buffer object is made.
        t->flatBuffer.dynamic = 0;
        MdlCreateBufferObjects(&t->flatBuffer);
    }
    for (int i = 0; i < t->flatTextureCount; i++) {
        FlatTexture& x = t->flatTextures[i];
        // The test of the name keeps a second call from creating the texture twice. The compressed
        // data is kept, so the texture can be made again after a release.
        if (x.data && !x.texture)
            TexCreateDxt1(&x.texture, x.width, x.height, x.data, x.size);
    }
    MdlTrackLayersCreateGl(t->layers);
    MdlVegetationCreateBuffers(t->generated);
    return 0;
}

int MdlTrackReleaseBuffers(ModelInstance* inst)
{
    MapTrack* t = inst->track;
    if (!t)
        return 1;
    MdlMeshBufferFree(&t->flatBuffer);
    for (int i = 0; i < t->flatTextureCount; i++) {
        if (t->flatTextures[i].texture)
            TexDelete(t->flatTextures[i].texture);
        // Zero tells MdlTrackCreateBuffers that the texture has to be created again.
        t->flatTextures[i].texture = 0;
    }
    MdlTrackLayersReleaseGl(t->layers);
    MdlVegetationReleaseBuffers(t->generated);
    return 0;
}

static uint8_t MdlColourByte(float v)
{
    // Light sums above 1 must saturate, not wrap; a colour that is not a
    // number (from a damaged file) is black.
    if (!(v > 0.0f))
        return 0;
    // The limit is applied before the cast, as a float too large for the byte has no defined
    // result. The fraction is cut off: 0.5 gives 127.5 and so 127.
    return static_cast<uint8_t>(std::min(v * 255.0f, 255.0f));
}

// Bakes the scene's lighting into the packed colours in lit. It starts from the separate float
// colours each time, so repeated calls do not darken the mesh further. Only client memory changes;
// MdlRebuildVertexData has to follow before the new colours reach the GPU.
void MdlBuildLighting(MeshData* m, int groupCount, const TrackGroup* groups, const MaterialDef* materials)
{
    if (!m || !m->lit || !m->colours)
        return;
    const float* global = gSceneEnvironment.ambient;
    // Marks vertices already done. A vertex shared by several chunks is lit once, with the
    // material of the first chunk that uses it.
    std::vector<uint8_t> lit(static_cast<size_t>(m->vertexCount), 0);
    for (int g = 0; g < groupCount; g++)
        for (int c = 0; c < groups[g].itemCount && groups[g].chunks; c++) {
            const MeshChunk& chunk = groups[g].chunks[c];
            const MtlMaterialDef& mat = materials[chunk.material].draw;
            const MtlRange& r = chunk.draw.range;
            for (int t = r.firstTriangle; t < r.firstTriangle + r.triangleCount; t++)
                for (int k = 0; k < 3; k++) {
                    const int v = m->triangles[t * 3 + k];
                    // Indices outside the mesh are skipped, as they would reach past the colour
                    // and position arrays.
                    if (v < 0 || v >= m->vertexCount || lit[static_cast<size_t>(v)])
                        continue;
                    lit[static_cast<size_t>(v)] = 1;
                    // The colours have four floats per vertex; the three used here start at the
                    // second.
                    float colour[3] = {m->colours[v * 4 + 1], m->colours[v * 4 + 2], m->colours[v * 4 + 3]};
                    if (!(mat.flags & MTL_DEF_NOT_LIT)) {
                        const Vec3 p = {m->positions[v * 3], m->positions[v * 3 + 1], m->positions[v * 3 + 2]};
                        Vec3 light{};
                        const bool dirOnly = mat.flags & MTL_DEF_LIGHT_DIR_ONLY;
                        // Without a normal to pass, or for a material flagged as direction-only,
                        // the light is worked out from the position alone.
                        if (dirOnly || !m->normals) {
                            LgtVertexLighting(&p, nullptr, &light);
                        } else {
                            const Vec3 n = {m->normals[v * 3], m->normals[v * 3 + 1], m->normals[v * 3 + 2]};
                            LgtVertexLighting(&p, &n, &light);
                        }
                        const float l[3] = {light.x, light.y, light.z};
                        for (int i = 0; i < 3; i++) {
                            // Direction-only materials take half the light. Light 0.8 on diffuse
                            // 0.5 then gives 0.2; ambient 0.5 under a global 0.4 adds 0.2, so the
                            // colour is scaled by 0.4. The factor is held at 1, so light never
                            // brightens the stored colour.
                            const float f = std::min(1.0f, l[i] * (dirOnly ? 0.5f : 1.0f) * mat.diffuse[i] +
                                                               mat.ambient[i] * global[i]);
                            colour[i] *= f;
                        }
                    }
                    // Only the lower three bytes are replaced, with the first colour lowest: bytes
                    // 255, 128 and 0 become 0x0080FF under the old alpha.
                    const uint32_t alpha = m->lit[v] & 0xFF000000u;
                    m->lit[v] = alpha | uint32_t(MdlColourByte(colour[0])) | uint32_t(MdlColourByte(colour[1])) << 8 |
                                uint32_t(MdlColourByte(colour[2])) << 16;
                }
        }
}

void MdlRelightTrack(ModelInstance* inst)
{
    MapTrack* t = inst ? inst->track : nullptr;
    if (!t)
        return;
    // The meshes share the track's materials, but each has its own groups, whose triangle ranges
    // refer to its own triangles.
    MdlBuildLighting(&t->main, t->groupCount, t->groups, t->materials);
    // The layer mesh is the road: lit like the rest once it is built.
    if (TrackLayers* l = t->layers; l && l->built)
        MdlBuildLighting(&l->mesh, l->groupCount, l->groups, t->materials);
    MdlBuildLighting(&t->second, t->secondGroupCount, t->secondGroups, t->materials);
}

static void MdlRebuildOne(MeshData* m, MeshBuffer* b)
{
    if (!b->vertexBuffer && !b->clientBlock)
        return; // never built: the next creation builds it
    // The build works the dynamic mark out afresh from the buffer it is given. The old value is
    // put back before MdlResendVertices, which uses it to decide whether the client block stays.
    const int dynamic = b->dynamic;
    // Only vertices are rebuilt: the triangles have not changed, and the index data may already
    // have moved to its buffer object.
    MdlBuildMeshBuffer(m, b, 1);
    b->dynamic = dynamic;
    MdlResendVertices(b);
}

void MdlRebuildVertexData(ModelInstance* inst)
{
    if (!inst)
        return;
    if (MapTrack* t = inst->track) {
        MdlRebuildOne(&t->main, &t->main.buffer);
        if (t->layers && t->layers->built)
            MdlRebuildOne(&t->layers->mesh, &t->layers->mesh.buffer);
        MdlRebuildOne(&t->second, &t->second.buffer);
        return;
    }
    for (int n = 0; n < inst->lodCount; n++) {
        ModelLod* lod = inst->lods[n];
        if (!lod || !lod->mesh)
            continue;
        // Picks the buffer the level is drawn from: its own if it deforms, otherwise the one in
        // the mesh.
        MdlRebuildOne(lod->mesh, lod->deformBuffer ? lod->deformBuffer : &lod->mesh->buffer);
    }
}

int MdlRebuildTrackModels()
{
    for (int i = 0; i < MdlInstanceCount(); i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (inst && inst->draw.kind == MTL_KIND_TRACK) {
            // Relighting must come first, as the rebuild copies the lit colours into the vertex
            // block.
            MdlRelightTrack(inst);
            MdlRebuildVertexData(inst);
        }
    }
    return 0;
}

// Visits the shading of each slot and of each layer on it. Acquire and release both go through
// here, so each program taken is given back once.
static void MdlForEachShading(ModelInstance* inst, int (*fn)(const MaterialShading*))
{
    for (int i = 0; i < inst->slotCount; i++) {
        const MaterialSlot& s = inst->slots[i];
        fn(s.shading);
        for (int k = 0; k < s.layerCount; k++)
            fn(s.layers[k].shading);
    }
}

// Programs exist only in a context: taken once per context, dropped before
// it goes.
void MdlAcquireBumpPrograms(ModelInstance* inst)
{
    // The held mark makes repeated calls harmless: a second acquire without a release between them
    // would unbalance the count of users.
    if (!gGlState || inst->bumpHeld)
        return;
    MdlForEachShading(inst, ShdAcquireMaterialBump);
    inst->bumpHeld = 1;
}

void MdlReleaseBumpPrograms(ModelInstance* inst)
{
    if (!inst->bumpHeld)
        return;
    MdlForEachShading(inst, ShdReleaseMaterialBump);
    inst->bumpHeld = 0;
}

// Slots are 1-based; a number out of range or a slot without a texture is ignored. The texture
// entry only borrows the name, which still belongs to the render target.
static void MdlGiveSlotTexture(ModelInstance* inst, int slot, GLuint texture)
{
    if (slot >= 1 && slot <= inst->slotCount && inst->slots[slot - 1].texture)
        inst->slots[slot - 1].texture->gl.texture = texture;
}

void MdlCreateRenderTextures(ModelInstance* inst)
{
    if (!gGlState)
        return;
    for (int i = 0; i < inst->mirrorCount; i++) {
        InstanceMirror& m = inst->mirrors[i];
        if (RtCreateRenderTexture(&m.target, 0, m.width, m.height, 0, 0, 0) == 0)
            MdlGiveSlotTexture(inst, m.slot, m.target.main.texture);
    }
    for (int i = 0; i < inst->screenCount; i++) {
        LiveScreen& s = inst->screens[i];
        if (RtCreateRenderTexture(&s.target, 0, s.width, s.height, 0, 0, 0) == 0)
            MdlGiveSlotTexture(inst, s.slot, s.target.main.texture);
    }
    if (MapTrack* t = inst->track) {
        // Both targets are tried even if the first fails, but wetTargets is set only when both
        // exist, so the wet reflection is never marked ready with one of them.
        const bool a = RtCreateTarget(&t->wetReflection[0], 0, 512, 256, 0, 0, 0, 1, 0) == 0;
        const bool b = RtCreateTarget(&t->wetReflection[1], 0, 256, 128, 0, 0, 0, 0, 0) == 0;
        t->wet.wetTargets = a && b ? 1 : 0;
    }
}

void MdlDeleteRenderTextures(ModelInstance* inst)
{
    for (int i = 0; i < inst->mirrorCount; i++) {
        RtDeleteRenderTexture(&inst->mirrors[i].target);
        // Cleared after the delete so that no old names remain, and the slot is set to zero
        // because its texture went with the target.
        std::memset(&inst->mirrors[i].target, 0, sizeof(TargetSet));
        MdlGiveSlotTexture(inst, inst->mirrors[i].slot, 0);
    }
    for (int i = 0; i < inst->screenCount; i++) {
        RtDeleteRenderTexture(&inst->screens[i].target);
        std::memset(&inst->screens[i].target, 0, sizeof(TargetSet));
        MdlGiveSlotTexture(inst, inst->screens[i].slot, 0);
    }
    if (MapTrack* t = inst->track) {
        for (RenderTarget& r : t->wetReflection) {
            RtDeleteTarget(&r);
            std::memset(&r, 0, sizeof(r));
        }
        t->wet.wetTargets = 0;
    }
}

void MdlReleaseAll()
{
    // Mirror and live-screen entries carry names borrowed from render targets.
    // MdlDeleteRenderTextures deletes those below, so deleting them here as well would free them
    // twice.
    for (TextureEntry* e = MdlTexFirst(); e; e = e->next)
        if (!(e->gl.flags & (MDL_TEX_MIRROR | MDL_TEX_SCREEN_LIVE)))
            MdlTexDeleteGl(e);
    MdlMeshDataReleaseAllBuffers();
    for (int i = 0; i < MdlInstanceCount(); i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        MdlReleaseBumpPrograms(inst);
        MdlDeleteRenderTextures(inst);
        MdlReleaseChunkBuffers(inst);
        MdlTerrainReleaseBuffers(inst->terrain);
        if (inst->track)
            MdlTrackReleaseVegetationBuffers(inst->track);
        MdlTrackReleaseBuffers(inst);
    }
}

// Builds back what MdlReleaseAll dropped and needs the new context to exist: several of these
// steps return at once without one.
void MdlRecreateAll()
{
    MdlTexUploadAll();
    MdlMeshDataCreateAllBuffers();
    for (int i = 0; i < MdlInstanceCount(); i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        MdlAcquireBumpPrograms(inst);
        MdlCreateRenderTextures(inst);
        MdlCreateChunkBuffers(inst);
        MdlTerrainCreateBuffers(inst->terrain);
        if (inst->track)
            MdlTrackCreateVegetationBuffers(inst->track);
        MdlTrackCreateBuffers(inst);
    }
}

// Drops the names without deleting the objects. GL names belong to the context that made them, and
// deleting them in another could hit an unrelated object.
static void MdlForgetBuffer(MeshBuffer* b)
{
    b->vertexBuffer = 0;
    b->indexBuffer = 0;
}

// The counterpart of MdlReleaseAll for a context that can no longer be used: it makes no GL calls
// and only clears names and marks, so that MdlRecreateAll finds nothing it takes for existing.
void MdlForgetGl()
{
    for (TextureEntry* e = MdlTexFirst(); e; e = e->next) {
        e->gl.texture = 0;
        e->pixelBuffer = 0;
        for (int i = 0; i < e->gl.frameCount; i++)
            e->frames[i].texture = 0;
        e->uploaded = 0;
    }
    for (MeshData* m = MdlMeshDataFirst(); m; m = m->next) {
        MdlForgetBuffer(&m->buffer);
        // Without this MdlMeshDataCreateAllBuffers would take the mesh for built and leave it
        // without buffers.
        m->created = 0;
    }
    for (int i = 0; i < MdlInstanceCount(); i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        // Cleared without a release, so that MdlAcquireBumpPrograms takes the programs again.
        inst->bumpHeld = 0;
        for (InstanceMirror& m : inst->mirrors)
            std::memset(&m.target, 0, sizeof(m.target));
        for (LiveScreen& s : inst->screens)
            std::memset(&s.target, 0, sizeof(s.target));
        for (int n = 0; n < inst->lodCount; n++)
            if (inst->lods[n])
                MdlForgetBuffer(&inst->lods[n]->ownBuffer);
        if (MapTrack* t = inst->track) {
            MdlForgetBuffer(&t->main.buffer);
            MdlForgetBuffer(&t->second.buffer);
            MdlForgetBuffer(&t->flatBuffer);
            for (int k = 0; k < t->flatTextureCount; k++)
                t->flatTextures[k].texture = 0;
            // The mark below is cleared with the targets, since it says that both of them exist.
            std::memset(t->wetReflection, 0, sizeof(t->wetReflection));
            t->wet.wetTargets = 0;
        }
    }
}
