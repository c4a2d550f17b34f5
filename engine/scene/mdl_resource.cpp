// Model resources: EDF scenes or HRC level lists read once, their mesh
// arrays kept whole and their textures registered with the data as read.
#include "engine/scene/mdl_resource.h"

#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_mesh_data.h"
#include "engine/scene/mdl_texture.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Loads models into resources kept in one handle table, and frees them again. Loading takes a
// handle first, then reads each level in turn: scene position, box, materials, mesh arrays, nodes
// and last the textures. The levels share the resource's texture list, so a texture named in
// several levels is read once and the materials are renumbered to point into that list. Readers
// return at the first failure and leave what they have filled in place, because the caller frees
// the whole record through the same functions that free a finished one.
static struct {
    HandleTable* resources;
} sRes;

// A private texture owns its description and pixel data, which are freed here; any other only
// gives back its registered entry. The shading record and the layers belong to the texture in both
// cases, and the layers go through this same function.
static void MdlFreeResourceTexture(ResourceTexture* t)
{
    if (t->isPrivate) {
        MemFree(t->desc.frames);
        MemFree(t->data);
        for (int i = 0; i < t->desc.frameCount; i++)
            MemFree(t->frameData[i]);
        MemFree(t->frameSizes);
        MemFree(t->frameData);
    } else {
        MdlTexRelease(t->entry);
    }
    MdlFreeShadingRecord(t->shading);
    for (int i = 0; i < t->layerCount; i++)
        MdlFreeResourceTexture(&t->layers[i]);
    MemFree(t->layers);
    std::memset(t, 0, sizeof(*t));
}

static void MdlFreeResourceLevel(ResourceLevel* l)
{
    if (!l)
        return;
    for (int i = 0; i < l->nodeCount; i++)
        MdlFreeNode(&l->nodes[i]);
    MemFree(l->nodes);
    MemFree(l->materials);
    MdlMeshDataFreeArrays(&l->mesh);
    MemFree(l);
}

// Goes over all MDL_MAX_LODS places rather than levelCount, as freeing a null level does nothing.
// The record itself stays in the handle table until the caller removes it.
static void MdlFreeResourceData(ModelResource* r)
{
    for (int i = 0; i < r->textureCount; i++)
        MdlFreeResourceTexture(&r->textures[i]);
    MemFree(r->textures);
    for (int n = 0; n < MDL_MAX_LODS; n++)
        MdlFreeResourceLevel(r->levels[n]);
    std::memset(r, 0, sizeof(*r));
}

static const char* MdlResourceTextureName(const ResourceTexture& t)
{
    return t.isPrivate ? t.desc.name : t.entry ? t.entry->name : "";
}

// Appends a zeroed texture to an array with a count; null when memory runs
// out, the array then unchanged.
static ResourceTexture* MdlAppendTexture(ResourceTexture** array, int32_t* count)
{
    // Growing may move the array, so a texture pointer from an earlier call on the same array must
    // not be used afterwards.
    auto* grown = static_cast<ResourceTexture*>(
        MemReallocArray(*array, static_cast<size_t>(*count + 1), sizeof(ResourceTexture)));
    if (!grown)
        return nullptr;
    *array = grown;
    ResourceTexture* t = &grown[*count];
    // Zeroed before it is counted, so a texture whose reading fails halfway can still be freed
    // with the rest.
    std::memset(t, 0, sizeof(*t));
    (*count)++;
    return t;
}

// Layers are one deep: each is read as a material and a texture, without layers of its own. A
// layer that fails is already counted in layerCount and is freed with its texture.
static bool MdlReadResourceLayers(MdlFile* f, ResourceTexture* t)
{
    int32_t count = 0;
    if (!MdlFileCount(f, &count, MDL_MATERIAL_FILE_SIZE + 140))
        return false;
    for (int i = 0; i < count; i++) {
        ResourceTexture* l = MdlAppendTexture(&t->layers, &t->layerCount);
        if (!l || !MdlReadMaterial(f, &l->layerDef) || MdlReadResourceTexture(f, l) != 0)
            return false;
    }
    return true;
}

// Changes the materials' texture numbers from 1-based in the file to 1-based in r->textures. If
// the list already holds B and the file has A, B, then A is appended as 2 and B becomes 1.
static bool MdlReadResourceTextures(ModelResource* r, ResourceLevel* l, MdlFile* f)
{
    int32_t x = 0;
    if (!MdlFileCount(f, &x, 144))
        return false;
    // Zero passes and stays zero, since the loop below starts at 1.
    for (int i = 0; i < l->materialCount; i++)
        if (l->materials[i].texture < 0 || l->materials[i].texture > x)
            return false;
    // Marks materials already renumbered. In the example above the material of A holds 2 after the
    // first round; without its mark the second round would take it for file texture 2 and turn it
    // into 1.
    std::vector<uint8_t> rewritten(static_cast<size_t>(l->materialCount), 0);
    for (int32_t j = 1; j <= x; j++) {
        bool used = false;
        for (int i = 0; i < l->materialCount; i++)
            used = used || (!rewritten[static_cast<size_t>(i)] && l->materials[i].texture == j);
        char name[MDL_NAME_SIZE];
        const int here = MdlFileTell(f);
        // Unused textures still have to be stepped over, as the next one starts where this one's
        // layers end.
        if (!used) {
            if (!MdlSkipTextureBlock(f) || !MdlSkipLayers(f))
                return false;
            continue;
        }
        // The name is only peeked at; reading and skipping both start from the beginning of the
        // block.
        if (!MdlFileName(f, name) || !MdlFileSeek(f, here))
            return false;
        int number = 0;
        for (int k = 0; k < r->textureCount && number == 0; k++)
            if (strcasecmp(MdlResourceTextureName(r->textures[k]), name) == 0)
                number = k + 1;
        if (number != 0) {
            if (!MdlSkipTextureBlock(f) || !MdlSkipLayers(f))
                return false;
        } else {
            ResourceTexture* t = MdlAppendTexture(&r->textures, &r->textureCount);
            // The count after appending is the 1-based number of the new texture.
            number = r->textureCount;
            if (!t || MdlReadResourceTexture(f, t) != 0 || !MdlReadResourceLayers(f, t))
                return false;
        }
        for (int i = 0; i < l->materialCount; i++)
            if (!rewritten[static_cast<size_t>(i)] && l->materials[i].texture == j) {
                l->materials[i].texture = number;
                rewritten[static_cast<size_t>(i)] = 1;
            }
    }
    return true;
}

// One level of a resource: the EDF scene with its own mesh arrays.
static bool MdlReadResourceLevel(ModelResource* r, ResourceLevel* l, const char* path, const char* scene)
{
    StrCopy(l->scene, sizeof(l->scene), scene);
    MdlFile f;
    if (MdlFileOpen(&f, path) != 0)
        return false;
    char magic[4];
    bool ok = MdlFileRead(&f, magic, 4) && std::memcmp(magic, "EDF", 4) == 0;
    int32_t texturesOffset = 0;
    if (ok && scene[0]) {
        // The scene index as the EDF reader finds it.
        char trailer[4];
        int32_t size = 0, count = 0;
        // The last 8 bytes are a tag and the size of the closing table, counted back from the end
        // of the file. In a file of 1000 bytes with size 200 the tag is at 992 and the table at
        // 800. The upper limit keeps the table behind the 4-byte magic.
        ok = f.size >= 20 && MdlFileSeek(&f, f.size - 8) && MdlFileRead(&f, trailer, 4) &&
             std::memcmp(trailer, "EXT", 4) == 0 && MdlFileInt(&f, &size) && size >= 16 && size <= f.size - 4 &&
             MdlFileSeek(&f, f.size - size) && MdlFileInt(&f, &texturesOffset) && texturesOffset >= 0 &&
             texturesOffset <= f.size && MdlFileCount(&f, &count, 104);
        bool found = false;
        for (int i = 0; ok && !found && i < count; i++) {
            char name[MDL_NAME_SIZE];
            int32_t offset = 0;
            ok = MdlFileName(&f, name) && MdlFileInt(&f, &offset);
            if (ok && strcasecmp(name, scene) == 0) {
                found = true;
                ok = offset >= 4 && MdlFileSeek(&f, offset);
            }
        }
        ok = ok && found;
    }
    int32_t m = 0, n = 0;
    // The box is stored in the resource, not the level, so each level read replaces it.
    ok = ok && MdlFileFloats(&f, r->box, 6) && MdlFileCount(&f, &m, MDL_MATERIAL_FILE_SIZE);
    if (ok && m > 0) {
        l->materials = static_cast<MaterialDef*>(MemAllocZero(static_cast<size_t>(m), sizeof(MaterialDef)));
        ok = l->materials != nullptr;
        // Counted only once the array exists, so no loop runs over a null one.
        l->materialCount = ok ? m : 0;
        for (int i = 0; ok && i < m; i++)
            ok = MdlReadMaterial(&f, &l->materials[i]);
    }
    // The order matters: the nodes are read against the vertex, triangle and material counts, and
    // the texture step rewrites materials already loaded. With texturesOffset 0 the textures
    // follow the nodes directly.
    ok = ok && MdlReadMeshArrays(&f, &l->mesh, 2) && MdlFileCount(&f, &n, 268) &&
         MdlReadNodes(&f, n, l->mesh.vertexCount, l->mesh.triangleCount, m, &l->nodes, &l->nodeCount) &&
         (texturesOffset == 0 || MdlFileSeek(&f, texturesOffset)) && MdlReadResourceTextures(r, l, &f);
    MdlFileClose(&f);
    return ok;
}

static ResourceLevel* MdlNewResourceLevel()
{
    return static_cast<ResourceLevel*>(MemAllocZero(1, sizeof(ResourceLevel)));
}

int MdlLoadResource(int* outHandle, const char* path, const char* scene, const void*)
{
    if (!outHandle)
        return 1;
    *outHandle = 0;
    if (!path || std::strlen(path) >= MDL_PATH_SIZE)
        return 1;
    int handle = 0;
    auto* r = static_cast<ModelResource*>(HndAdd(sRes.resources, &handle, sizeof(ModelResource)));
    if (!r)
        return 1;
    StrCopy(r->path, sizeof(r->path), path);
    StrCopy(r->path2, sizeof(r->path2), path);
    const char* ext = MdlExtension(path);
    bool ok = false;
    // A single scene that cannot be read fails the load, while a level list goes on past such a
    // level.
    if (strcasecmp(ext, "EDF") == 0) {
        r->levels[0] = MdlNewResourceLevel();
        r->levelCount = 1;
        ok = r->levels[0] && MdlReadResourceLevel(r, r->levels[0], path, scene ? scene : "");
    } else if (strcasecmp(ext, "HRC") == 0) {
        MdlHrcLevel levels[MDL_MAX_LODS];
        int count = 0;
        ok = MdlReadHrc(path, levels, &count) == 0;
        for (int n = 0; ok && n < count; n++) {
            r->levels[n] = MdlNewResourceLevel();
            r->levelCount = n + 1;
            if (!r->levels[n]) {
                ok = false;
                break;
            }
            r->levels[n]->switchDistance = levels[n].switchDistance;
            // A level that cannot be read is freed and left empty, as for
            // instances; its textures stay with the resource.
            if (!MdlReadResourceLevel(r, r->levels[n], levels[n].path, levels[n].scene)) {
                // Saved first, because freeing the level destroys its record.
                const float distance = r->levels[n]->switchDistance;
                MdlFreeResourceLevel(r->levels[n]);
                r->levels[n] = MdlNewResourceLevel();
                if (!r->levels[n]) {
                    ok = false;
                    break;
                }
                r->levels[n]->switchDistance = distance;
            }
        }
    }
    if (!ok) {
        // The contents go before the handle, as r points into the table's record.
        MdlFreeResourceData(r);
        HndRemove(sRes.resources, handle);
        return 1;
    }
    MdlTexUploadAll();
    *outHandle = handle;
    return 0;
}

int MdlLoadResourceSimple(int* outHandle, const char* path, const void* unused)
{
    return MdlLoadResource(outHandle, path, "", unused);
}

ModelResource* MdlFindResource(int handle)
{
    return static_cast<ModelResource*>(HndFind(sRes.resources, handle));
}

int MdlFreeResource(int handle)
{
    ModelResource* r = MdlFindResource(handle);
    if (!r)
        return 1;
    MdlFreeResourceData(r);
    HndRemove(sRes.resources, handle);
    return 0;
}

void MdlFreeAllResources()
{
    // Removing a resource shortens the table, so the first entry is taken each time until none is
    // left.
    while (HndCount(sRes.resources) > 0) {
        int handle = 0;
        HndGetAt(sRes.resources, 0, &handle);
        MdlFreeResource(handle);
    }
}
