// Cube render textures the game module creates by engine call. The records
// outlive a display change; only their target sets are made again.
#include "engine/render/rt_target.h"

#include "engine/core/handle_table.h"

// Keeps the game's cube render textures in a handle table, each record holding its size, its owner
// and its target set. Creating a record also makes its set, and deleting takes the set down before
// the record. Around a context loss, release empties the sets and upload rebuilds them from the
// stored sizes, so handles and owners stay valid.
static HandleTable* sRenderTextures;

static int CreateSet(RenderTexture* r)
{
    // One cube target of size x size faces, without multisampling or glow.
    return RtCreateRenderTexture(&r->set, 0, r->size, r->size, 1, 0, 0);
}

RenderTexture* RtFindRenderTexture(int handle)
{
    return static_cast<RenderTexture*>(HndFind(sRenderTextures, handle));
}

int RtRenderTextureCount()
{
    return HndCount(sRenderTextures);
}

int RtCreateRenderTextureObj(int* handle, int size)
{
    if (!handle)
        return 1;
    *handle = 0;
    int h = 0;
    RenderTexture* r = static_cast<RenderTexture*>(HndAdd(sRenderTextures, &h, sizeof(RenderTexture)));
    if (!r)
        return 1;
    r->size = size;
    // A record without its targets is not kept, and the caller's handle stays 0.
    if (CreateSet(r) != 0) {
        HndRemove(sRenderTextures, h);
        return 1;
    }
    r->owner = 0;
    *handle = h;
    return 0;
}

int RtSetRenderTextureFlag(int handle, int instance)
{
    RenderTexture* r = RtFindRenderTexture(handle);
    if (!r)
        return 1;
    r->owner = instance;
    return 0;
}

int RtDeleteRenderTextureObj(int handle)
{
    RenderTexture* r = RtFindRenderTexture(handle);
    if (!r)
        return 1;
    RtDeleteRenderTexture(&r->set);
    r->rendered = 0;
    HndRemove(sRenderTextures, handle);
    return 0;
}

void RtInitRenderTextures()
{
    HndFreeAll(sRenderTextures);
}

// Records the game did not delete stay until the process ends.
void RtShutdownRenderTextures() {}

void RtReleaseRenderTextures()
{
    RenderTexture* r;
    for (int i = 0; (r = static_cast<RenderTexture*>(HndGetAt(sRenderTextures, i, nullptr))); i++) {
        RtDeleteRenderTexture(&r->set);
        // The reflection's picture went with its targets, so the cube counts as not drawn yet.
        r->rendered = 0;
    }
}

void RtUploadRenderTextures()
{
    RenderTexture* r;
    for (int i = 0; (r = static_cast<RenderTexture*>(HndGetAt(sRenderTextures, i, nullptr))); i++)
        CreateSet(r);
}
