// The instance table, creation from files and resources, deletion and the
// simple per-instance settings.
#include "engine/scene/mdl_instance.h"

#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_state.h"
#include "engine/render/tex_packed.h"
#include "engine/scene/mdl_buffers.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_resource.h"
#include "engine/scene/mdl_texture.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps the placed models as records of one handle table and builds, links, adjusts and deletes
// them. Creation adds a named record, fills it through MdlLoadFile or from a loaded resource, and
// hands out the handle once filling has succeeded. A failed creation goes through MdlDelete, which
// copes with a half-filled record because pointers and counts are stored as soon as their
// zero-filled arrays exist. The variants that follow a node look it up in the parent first and
// link the finished instance last. The setters find the record by handle and write its fields or
// flags. MdlShutdown empties the table, then frees the resources.
static struct {
    HandleTable* models;
} sInst;

// The pointer leads to the table's own record, so it must not be kept past MdlDelete of that
// handle.
ModelInstance* MdlFindInstance(int handle)
{
    return static_cast<ModelInstance*>(HndFind(sInst.models, handle));
}

int MdlInstanceCount()
{
    return HndCount(sInst.models);
}

ModelInstance* MdlInstanceAt(int index, int* outHandle)
{
    return static_cast<ModelInstance*>(HndGetAt(sInst.models, index, outHandle));
}

ModelInstance* MdlAddInstance(int* outHandle, const char* name)
{
    *outHandle = 0;
    // Refused rather than cut short: 255 characters pass, 256 do not. A null name fails here too,
    // before the table is touched.
    if (!name || std::strlen(name) >= MDL_INSTANCE_NAME_SIZE)
        return nullptr;
    auto* inst = static_cast<ModelInstance*>(HndAdd(sInst.models, outHandle, sizeof(ModelInstance)));
    if (!inst)
        return nullptr;
    StrCopy(inst->name, sizeof(inst->name), name);
    Mat4Identity(reinterpret_cast<Mat4*>(inst->draw.world));
    // The draw part keeps the address of its own record, so a record must stay where it was
    // allocated for as long as it lives.
    inst->draw.owner = inst;
    // The record starts zero-filled, which would leave the instance fully faded out.
    inst->draw.alpha = 1.0f;
    return inst;
}

void MdlInstancesForget()
{
    // Instances of an earlier renderer run were freed by its shutdown.
    sInst.models = nullptr;
}

// The order matters: followers are detached while the handle still has its meaning, then the
// contents are freed, and the record itself goes last because MdlFreeModel still works on it.
int MdlDelete(int handle)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    for (int i = 0; i < MdlInstanceCount(); i++) {
        ModelInstance* other = MdlInstanceAt(i, nullptr);
        // A follower keeps its parentNode value; parent 0 alone marks it as following nothing. Its
        // world matrix is left as it is.
        if (other->parent == handle)
            other->parent = 0;
    }
    MdlFreeModel(inst);
    HndRemove(sInst.models, handle);
    return 0;
}

int MdlCreateFromFile(int* outHandle, const char* path, const char* scene, const char* paints, int noLayers)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    int handle = 0;
    // The path doubles as the instance name, so a null path or one of 256 characters or more fails
    // before any file is opened.
    ModelInstance* inst = MdlAddInstance(&handle, path);
    if (!inst)
        return 1;
    if (MdlLoadFile(inst, path, scene ? scene : "", paints, noLayers) != 0) {
        // The load may have stopped halfway; deleting frees what it had filled as well as the
        // table record, so the caller is left with handle 0.
        MdlDelete(handle);
        return 1;
    }
    *outHandle = handle;
    return 0;
}

int MdlCreateFromFileSimple(int* outHandle, const char* path, const char* paints, int noLayers)
{
    return MdlCreateFromFile(outHandle, path, "", paints, noLayers);
}

// 1-based level-0 node of parent named name, 0 when none.
static int MdlParentNode(int parent, const char* name)
{
    const ModelInstance* p = MdlFindInstance(parent);
    if (!p || !name || p->lodCount < 1 || !p->lods[0])
        return 0;
    // Case is ignored and the first match wins. A match at index 2 returns 3, which leaves 0 free
    // to mean that the parent, its level 0 or the name was not found.
    for (int i = 0; i < p->lods[0]->nodeCount; i++)
        if (strcasecmp(p->lods[0]->nodes[i].name, name) == 0)
            return i + 1;
    return 0;
}

// Last step of the node variants. The handle must come from a creation that just succeeded, as the
// lookup result is used without a null check.
static int MdlAttach(int* outHandle, int handle, int parent, int node)
{
    ModelInstance* inst = MdlFindInstance(handle);
    inst->parent = parent;
    inst->parentNode = node;
    *outHandle = handle;
    return 0;
}

int MdlCreateFromNode(int* outHandle, const char* path, const char* scene, const char* paints, int parent,
                      const char* nodeName, int noLayers)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    const int node = MdlParentNode(parent, nodeName);
    int handle = 0;
    // The node is tested first, so a wrong parent or name costs no load. The handle stays in a
    // local until MdlAttach, which keeps *outHandle at 0 on failure.
    if (node == 0 || MdlCreateFromFile(&handle, path, scene, paints, noLayers) != 0)
        return 1;
    return MdlAttach(outHandle, handle, parent, node);
}

int MdlCreateFromNodeSimple(int* outHandle, const char* path, const char* paints, int parent, const char* nodeName,
                            int noLayers)
{
    return MdlCreateFromNode(outHandle, path, "", paints, parent, nodeName, noLayers);
}

// A copy of count items, null for none; when memory runs out also null,
// with *ok cleared.
template <typename T> static T* MdlDup(const T* source, int64_t count, bool* ok)
{
    // An absent or empty source is no failure: ok is left alone, and the null result stands for an
    // empty array.
    if (!source || count <= 0)
        return nullptr;
    auto* out = static_cast<T*>(MemAllocArray(static_cast<size_t>(count), sizeof(T)));
    // The flag is cleared here but not set to true, so a caller can pass one flag through a run of
    // copies and test it once at the end.
    if (!out) {
        *ok = false;
        return nullptr;
    }
    std::memcpy(out, source, static_cast<size_t>(count) * sizeof(T));
    return out;
}

// A resource's private (editable) texture registered anew with copies of its
// packed data; null when memory runs out.
static TextureEntry* MdlRegisterPrivate(const ResourceTexture& rt)
{
    // Registration takes a writable description, so it gets a copy and the resource's own stays
    // unchanged.
    TextureDesc d = rt.desc;
    TextureEntry* e = nullptr;
    const int registered = MdlTexRegister(&e, &d);
    if (registered != 0)
        return e; // an identical shared texture, its data already there; or none
    bool ok = true;
    e->dataSize = rt.dataSize;
    e->data = MdlDup(rt.data, rt.dataSize, &ok);
    e->kind = TEX_KIND_PACKED;
    // Each frame carries packed data of its own beside that of the entry, so both sets have to be
    // copied before the entry is complete.
    for (int i = 0; i < e->gl.frameCount; i++) {
        e->frames[i].dataSize = rt.frameSizes[i];
        e->frames[i].data = MdlDup(rt.frameData[i], rt.frameSizes[i], &ok);
        e->frames[i].kind = TEX_KIND_PACKED;
    }
    if (!ok) {
        // The entry is already registered, so giving up means releasing it, not just dropping the
        // pointer.
        MdlTexRelease(e);
        return nullptr;
    }
    // Decoding works from the packed data, so it has to wait until the copies above are in place.
    if (e->gl.flags & MDL_TEX_EDITABLE)
        MdlDecodeEditable(e);
    return e;
}

// The texture of a resource texture for an instance: the instance holds its
// own reference, so that freeing the resource first leaves it drawing.
static TextureEntry* MdlTakeTexture(const ResourceTexture& rt)
{
    // A private texture can be edited and gets an entry of its own where registration makes a new
    // one; a shared texture just gains a reference.
    if (rt.isPrivate)
        return MdlRegisterPrivate(rt);
    if (rt.entry)
        rt.entry->refCount++;
    return rt.entry;
}

static void MdlTakeRef(MtlTexture* t)
{
    if (t)
        reinterpret_cast<TextureEntry*>(t)->refCount++;
}

// A copy of a resource's shading record holding its own references.
static MaterialShading* MdlCopyShading(const MaterialShading* s)
{
    if (!s)
        return nullptr;
    auto* c = static_cast<MaterialShading*>(MemAlloc(sizeof(MaterialShading)));
    if (!c)
        return nullptr;
    *c = *s;
    // The copy takes its own references below, so a shared mark inherited from the source must not
    // follow it into the instance.
    c->shared = 0;
    // Both reflection modes use the same pointer, so a record with both flags set still takes a
    // single reference. The flags say which of the copied texture pointers count.
    if (c->flags & (SHD_REFLECT_MIX | SHD_REFLECT_ADD))
        MdlTakeRef(c->reflection);
    if (c->flags & SHD_REFMAP)
        MdlTakeRef(c->refMap);
    if (c->flags & SHD_SPECMAP)
        MdlTakeRef(c->specMap);
    if (c->flags & SHD_BUMP)
        MdlTakeRef(c->bumpMap);
    return c;
}

// False when memory runs out; what was copied stays for the instance's free.
static bool MdlCopyMaterialsFromResource(ModelInstance* inst, const ModelResource* r)
{
    if (r->textureCount == 0)
        return true;
    inst->slots = static_cast<MaterialSlot*>(MemAllocZero(static_cast<size_t>(r->textureCount), sizeof(MaterialSlot)));
    if (!inst->slots)
        return false;
    // Set before the loop fills the slots: if a later copy fails, MdlFreeModel walks this many
    // slots and finds the untouched ones zeroed.
    inst->slotCount = r->textureCount;
    for (int i = 0; i < r->textureCount; i++) {
        const ResourceTexture& rt = r->textures[i];
        MaterialSlot& s = inst->slots[i];
        s.texture = MdlTakeTexture(rt);
        s.shading = MdlCopyShading(rt.shading);
        // A null result counts as a failure when the resource had something to copy. A slot
        // without texture or shading is valid and passes.
        if ((!s.texture && (rt.isPrivate || rt.entry)) || (!s.shading && rt.shading))
            return false;
        if (rt.layerCount > 0) {
            s.layers =
                static_cast<MaterialLayer*>(MemAllocZero(static_cast<size_t>(rt.layerCount), sizeof(MaterialLayer)));
            if (!s.layers)
                return false;
            // Stored once the array exists, so that freeing a slot does not walk layers that were
            // never allocated.
            s.layerCount = rt.layerCount;
        }
        for (int k = 0; k < rt.layerCount; k++) {
            MaterialLayer& l = s.layers[k];
            l.def = rt.layers[k].layerDef;
            l.texture = MdlTakeTexture(rt.layers[k]);
            l.shading = MdlCopyShading(rt.layers[k].shading);
            // Layers start with a white tint, since the zero-filled array would make them black.
            l.colour[0] = l.colour[1] = l.colour[2] = 1.0f;
            if ((!l.texture && (rt.layers[k].isPrivate || rt.layers[k].entry)) || (!l.shading && rt.layers[k].shading))
                return false;
        }
    }
    return true;
}

// False when memory runs out.
static bool MdlCopyNode(ModelNode* n, const ModelNode& s)
{
    bool ok = true;
    // Fields not copied below start at zero. Of the source's draw record just the flags are taken
    // over; the instance's own drawing state is not inherited from the resource.
    std::memset(n, 0, sizeof(*n));
    StrCopy(n->name, sizeof(n->name), s.name);
    n->draw.flags = s.draw.flags;
    n->local = s.local;
    n->bind = s.bind;
    n->parent = s.parent;
    n->childCount = s.childCount;
    n->children = MdlDup(s.children, s.childCount, &ok);
    n->chunkCount = s.chunkCount;
    n->chunks = MdlDup(s.chunks, s.chunkCount, &ok);
    n->deformCount = s.deformCount;
    n->deformFirst = s.deformFirst;
    if (s.draw.flags & MTL_NODE_SKINNED)
        n->skin = MdlDup(s.skin, s.deformCount, &ok);
    if (s.draw.flags & MTL_NODE_MORPHED) {
        n->morphCount = s.morphCount;
        for (int t = 0; t < s.morphCount; t++) {
            const MorphTarget& a = s.morphs[t];
            MorphTarget& b = n->morphs[t];
            // Keys times deformed vertices, in 64 bits so the product cannot overflow. With 5 keys
            // and 100 vertices q is 500, giving 1500 position floats, 1500 normal floats and 2000
            // tangent floats, but just 5 times.
            const int64_t q = int64_t(a.keyCount) * s.deformCount;
            b.keyCount = a.keyCount;
            b.positions = MdlDup(a.positions, q * 3, &ok);
            b.normals = MdlDup(a.normals, q * 3, &ok);
            b.tangents = MdlDup(a.tangents, q * 4, &ok);
            b.times = MdlDup(a.times, a.keyCount, &ok);
        }
    }
    std::memcpy(n->box, s.box, sizeof(n->box));
    return ok;
}

// False when memory runs out; what was copied stays for the instance's free.
static bool MdlCopyLevelFromResource(ModelInstance* inst, const ModelResource* r, int level)
{
    const ResourceLevel* rl = r->levels[level];
    auto* lod = static_cast<ModelLod*>(MemAllocZero(1, sizeof(ModelLod)));
    if (!lod)
        return false;
    // Hooked into the instance at once, so that a failure further down leaves the level where
    // MdlFreeModel will find it.
    inst->lods[level] = lod;
    bool ok = true;
    lod->switchDistance = rl->switchDistance;
    // The box belongs to the whole resource, three minimum values followed by three maximum
    // values, so repeating this for further levels writes the same numbers.
    inst->boxMin = {r->box[0], r->box[1], r->box[2]};
    inst->boxMax = {r->box[3], r->box[4], r->box[5]};
    lod->materialCount = rl->materialCount;
    lod->materials = MdlDup(rl->materials, rl->materialCount, &ok);
    // Vertex data is kept per path and scene and shared between instances. Zero means the record
    // was just made and has to be filled here; otherwise the existing arrays are used as they are
    // and must not be copied again.
    const bool fresh = MdlMeshDataGet(&lod->mesh, r->path, rl->scene) == 0;
    MeshData* m = lod->mesh;
    if (!m)
        return false;
    if (fresh) {
        const MeshData& s = rl->mesh;
        const int v = s.vertexCount;
        m->layout = VERTEX_LAYOUT_MODEL;
        m->vertexCount = v;
        m->positions = MdlDup(s.positions, int64_t(v) * 3, &ok);
        m->uv[0] = MdlDup(s.uv[0], int64_t(v) * 2, &ok);
        m->uv[1] = MdlDup(s.uv[1], int64_t(v) * 2, &ok);
        m->colours = MdlDup(s.colours, int64_t(v) * 4, &ok);
        m->normals = MdlDup(s.normals, int64_t(v) * 3, &ok);
        m->tangents = MdlDup(s.tangents, int64_t(v) * 4, &ok);
        m->triangleCount = s.triangleCount;
        m->triangles = MdlDup(s.triangles, int64_t(s.triangleCount) * 3, &ok);
        if (v > 0) {
            m->lit = static_cast<uint32_t*>(MemAllocArray(static_cast<size_t>(v), 4));
            if (!m->lit)
                return false;
            // Every vertex starts with all bits of its lit colour set.
            for (int i = 0; i < v; i++)
                m->lit[i] = 0xFFFFFFFFu;
        }
    }
    if (rl->nodeCount > 0) {
        lod->nodes = static_cast<ModelNode*>(MemAllocZero(static_cast<size_t>(rl->nodeCount), sizeof(ModelNode)));
        if (!lod->nodes)
            return false;
        lod->nodeCount = rl->nodeCount;
        // The copy stands left of the && so that it still runs for the remaining nodes after one
        // has failed, while the failure is kept in ok.
        for (int i = 0; i < rl->nodeCount; i++)
            ok = MdlCopyNode(&lod->nodes[i], rl->nodes[i]) && ok;
    }
    if (!ok)
        return false;
    // The reader checked the sizes when it read the resource, so only memory
    // can fail it here.
    return !fresh || MdlBuildDeformBuffers(m, lod->nodes, lod->nodeCount);
}

int MdlInstanceFromResource(ModelInstance* inst, int resource)
{
    const ModelResource* r = MdlFindResource(resource);
    if (!inst || !r)
        return 1;
    inst->draw.kind = MTL_KIND_MESH;
    if (!MdlCopyMaterialsFromResource(inst, r))
        return 1;
    inst->lodCount = r->levelCount;
    for (int n = 0; n < r->levelCount; n++)
        if (!MdlCopyLevelFromResource(inst, r, n))
            return 1;
    // Maps lead from a coarser level's nodes to those of level 0, so they are built after all
    // levels have been copied. Level 0 needs none.
    for (int n = 1; n < inst->lodCount; n++)
        MdlBuildNodeMap(inst->lods[0], inst->lods[n]);
    MdlPostLoad(inst);
    return 0;
}

int MdlCreateFromResource(int* outHandle, int resource)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    const ModelResource* r = MdlFindResource(resource);
    if (!r)
        return 1;
    int handle = 0;
    ModelInstance* inst = MdlAddInstance(&handle, r->path);
    if (!inst)
        return 1;
    // Filling can fail halfway like a file load, and the clean-up is the same: MdlDelete takes
    // back the references and copies made so far.
    if (MdlInstanceFromResource(inst, resource) != 0) {
        MdlDelete(handle);
        return 1;
    }
    *outHandle = handle;
    return 0;
}

int MdlCreateFromResourceNode(int* outHandle, int resource, int parent, const char* nodeName)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    const int node = MdlParentNode(parent, nodeName);
    int handle = 0;
    if (node == 0 || MdlCreateFromResource(&handle, resource) != 0)
        return 1;
    return MdlAttach(outHandle, handle, parent, node);
}

int MdlSetHidden(int handle, int hidden)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    if (hidden)
        inst->draw.flags |= MTL_INST_HIDDEN;
    else
        inst->draw.flags &= ~MTL_INST_HIDDEN;
    return 0;
}

int MdlSetHiddenInView(int handle, int view)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->hiddenInView = view;
    return 0;
}

int MdlSetOnlyInView(int handle, int view)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->onlyInView = view;
    return 0;
}

int MdlSetAlpha(int handle, float alpha, int depthWrite)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->draw.alpha = alpha;
    inst->draw.alphaDepthWrite = depthWrite;
    // The flag follows the value on each call: 1.0 clears it, 0.99 sets it, and 0.996 itself still
    // counts as transparent. The value is stored without clamping.
    if (alpha > 0.996f)
        inst->draw.flags &= ~MTL_INST_TRANSPARENT;
    else
        inst->draw.flags |= MTL_INST_TRANSPARENT;
    return 0;
}

int MdlSetMatrix(int handle, const float* matrix)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !matrix)
        return 1;
    // 16 floats of 4 bytes, in the layout of draw.world, where the translation sits at elements 3,
    // 7 and 11.
    std::memcpy(inst->draw.world, matrix, 64);
    return 0;
}

int MdlSetPosition(int handle, float x, float y, float z)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    // Just the last column of the first three rows changes, so rotation and scale set by
    // MdlSetMatrix survive. A later MdlSetMatrix replaces the position as well.
    inst->draw.world[3] = x;
    inst->draw.world[7] = y;
    inst->draw.world[11] = z;
    return 0;
}

int MdlSetStatic(int handle)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->draw.flags |= MTL_INST_STATIC;
    // Marks the chunks that exist now, on all levels, passing over empty ones, so it belongs after
    // loading. There is no call here that takes the mark back.
    for (int n = 0; n < inst->lodCount; n++) {
        ModelLod* lod = inst->lods[n];
        for (int i = 0; lod && i < lod->nodeCount; i++)
            for (int c = 0; c < lod->nodes[i].chunkCount; c++)
                lod->nodes[i].chunks[c].draw.flags |= MTL_CHUNK_STATIC;
    }
    return 0;
}

int MdlSetRenderTexture(int handle, int renderTexture)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->draw.renderTexture = renderTexture;
    return 0;
}

int MdlSetEnvMap(int handle, int envMap)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->draw.envMap = envMap;
    return 0;
}

int MdlSetSkyLayer(int handle, float yaw, float height)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    inst->draw.flags |= MTL_INST_SKY;
    inst->skyYaw = yaw;
    inst->skyHeight = height;
    // Changes the base texture of each slot that has one; the textures of the slots' layers are
    // left alone.
    for (int i = 0; i < inst->slotCount; i++)
        if (inst->slots[i].texture)
            inst->slots[i].texture->gl.flags |= MTL_TEX_NO_DEPTH_TEST;
    return 0;
}

int MdlSetSkyRotation(int handle, float yaw, float height, float parallax)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    // Shares skyYaw and skyHeight with MdlSetSkyLayer, so the later of the two calls decides them.
    // This one leaves the texture flags as they are.
    inst->draw.flags |= MTL_INST_SKY_PARALLAX;
    inst->skyYaw = yaw;
    inst->skyHeight = height;
    inst->skyParallax = parallax;
    return 0;
}

void MdlShutdown()
{
    // Freed here rather than left to the process's end, so that a renderer
    // restart and the leak checks find nothing behind. Children go with
    // their parents' deletion detached, in handle order. The window (and
    // every GL object with it) may already be gone.
    if (!gGlState)
        MdlForgetGl();
    // Takes index 0 afresh on each turn instead of counting through, because deletions shift the
    // table and one of them can also remove the gizmo instances of its attachments.
    while (MdlInstanceCount() > 0) {
        int handle = 0;
        MdlInstanceAt(0, &handle);
        MdlDelete(handle);
    }
    MdlFreeAllResources();
}
