// Shared mesh data list.
#include "engine/scene/mdl_mesh_data.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_buffers.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

// Keeps loaded mesh records in one doubly linked list, so levels asking for the same file and
// scene share a record. Getting a record either raises the count of a match or appends a blank
// one, which the caller has to fill. Releasing lowers the count, and at zero frees the arrays,
// unlinks the record and frees it, in that order. The list is plain static state without locking.
static struct {
    MeshData* head;
    MeshData* tail;
} sMesh;

int MdlMeshDataGet(MeshData** out, const char* file, const char* scene)
{
    *out = nullptr;
    // Names match without regard to case, and a null scene equals an empty one.
    if (file && file[0])
        for (MeshData* m = sMesh.head; m; m = m->next)
            if (strcasecmp(m->file, file) == 0 && strcasecmp(m->scene, scene ? scene : "") == 0) {
                m->refCount++;
                *out = m;
                return 1;
            }
    auto* m = static_cast<MeshData*>(MemAllocZero(1, sizeof(MeshData)));
    if (!m)
        return 2;
    StrCopy(m->file, MDL_PATH_SIZE, file ? file : "");
    StrCopy(m->scene, MDL_NAME_SIZE, scene ? scene : "");
    m->refCount = 1;
    m->prev = sMesh.tail;
    if (sMesh.tail)
        sMesh.tail->next = m;
    else
        sMesh.head = m;
    sMesh.tail = m;
    *out = m;
    return 0;
}

void MdlMeshBufferFree(MeshBuffer* b)
{
    if (b->vertexBuffer)
        GlDeleteVertexBuffer(b->vertexBuffer);
    if (b->indexBuffer)
        GlDeleteIndexBuffer(b->indexBuffer);
    MemFree(b->clientBlock);
    MemFree(b->indexData);
    std::memset(b, 0, sizeof(*b));
}

void MdlMeshDataFreeArrays(MeshData* m)
{
    if (!m->dynamic)
        MdlMeshBufferFree(&m->buffer);
    MemFree(m->positions);
    MemFree(m->colours);
    MemFree(m->lit);
    for (float*& uv : m->uv)
        MemFree(uv);
    MemFree(m->normals);
    MemFree(m->tangents);
    MemFree(m->skinBlock);
    MemFree(m->morphBlock);
    MemFree(m->triangles);
    // List links, count and names survive the wipe, so a listed record stays findable and can
    // still be unlinked afterwards.
    MeshData* prev = m->prev;
    MeshData* next = m->next;
    const int refs = m->refCount;
    char file[MDL_PATH_SIZE], scene[MDL_NAME_SIZE];
    std::memcpy(file, m->file, sizeof(file));
    std::memcpy(scene, m->scene, sizeof(scene));
    std::memset(m, 0, sizeof(*m));
    m->prev = prev;
    m->next = next;
    m->refCount = refs;
    std::memcpy(m->file, file, sizeof(file));
    std::memcpy(m->scene, scene, sizeof(scene));
}

int MdlMeshDataRelease(MeshData* m)
{
    if (!m)
        return 1;
    // Other holders remain, so the arrays must stay.
    if (--m->refCount > 0)
        return 0;
    MdlMeshDataFreeArrays(m);
    // The head moves only if it is this record. One dropped from the list by a forget-all, with no
    // neighbours, leaves the new list untouched.
    if (m->prev)
        m->prev->next = m->next;
    else if (sMesh.head == m)
        sMesh.head = m->next;
    if (m->next)
        m->next->prev = m->prev;
    else if (sMesh.tail == m)
        sMesh.tail = m->prev;
    MemFree(m);
    return 0;
}

int MdlMeshDataCount()
{
    int n = 0;
    for (MeshData* m = sMesh.head; m; m = m->next)
        n++;
    return n;
}

MeshData* MdlMeshDataFirst()
{
    return sMesh.head;
}

void MdlMeshDataForgetAll()
{
    sMesh.head = sMesh.tail = nullptr;
}
