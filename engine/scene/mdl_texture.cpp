// Model texture registry, name rules, upload and the texture budget.
#include "engine/scene/mdl_texture.h"

#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"
#include "engine/render/tex_object.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_mesh_data.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <strings.h>
#include <vector>

// Holds the registered model textures in a doubly linked list and moves their pixels to GL.
// Registering either takes a reference on a matching entry or appends a new one at the tail, and
// the caller then fills in its packed data. MdlTexUploadAll copies the sizes of the whole list
// into arrays, lets MdlTexBudget shrink them and uploads the entries whose size came out different
// or that have no upload yet. Releasing the last reference drops the GL objects first, then the
// memory and the list links. Editable entries also carry work pixels, which MdlTexSendWork sends
// after each change.
static struct {
    TextureEntry* head;
    TextureEntry* tail;
} sTex;

static void MdlTexReleaseHook(MtlTexture* texture)
{
    // The entry begins with its MtlTexture.
    MdlTexRelease(reinterpret_cast<TextureEntry*>(texture));
}

void MdlInit()
{
    // Entries still alive belong to instances of a previous renderer run;
    // their owners free them, the table only forgets them.
    sTex.head = sTex.tail = nullptr;
    MdlMeshDataForgetAll();
    MdlInstancesForget();
    // The hooks are read, altered and written back, so the members not set here keep their values.
    MtlSceneHooks hooks = MtlGetSceneHooks();
    hooks.texRelease = MdlTexReleaseHook;
    MtlSetSceneHooks(&hooks);
}

TextureEntry* MdlTexFirst()
{
    return sTex.head;
}

int MdlTexCount()
{
    int n = 0;
    for (TextureEntry* e = sTex.head; e; e = e->next)
        n++;
    return n;
}

// Works on an upper-case copy of at most MDL_NAME_SIZE - 1 characters, so case does not matter.
// The flags passed in stay set and several rules can apply at once: "w_board_mirror" gains both
// the editable and the mirror flag, while "board_w_" gains nothing, because W_ counts at the start
// alone.
int MdlTexNameFlags(const char* name, int flags)
{
    char upper[MDL_NAME_SIZE];
    int i = 0;
    // The cast to unsigned char is needed because toupper is undefined for the negative values a
    // plain char can hold.
    for (; i < MDL_NAME_SIZE - 1 && name[i]; i++)
        upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(name[i])));
    upper[i] = 0;
    if (std::strstr(upper, "MIRROR"))
        flags |= MDL_TEX_MIRROR;
    if (std::strstr(upper, "SCREEN_LIVE"))
        flags |= MDL_TEX_SCREEN_LIVE;
    if (upper[0] == 'W' && upper[1] == '_')
        flags |= MDL_TEX_EDITABLE;
    return flags;
}

// The frame counts must be equal before the loop runs, which keeps the index inside both frame
// arrays. Flags are not compared, so a shared entry keeps those of its first registration.
static bool MdlTexMatches(const TextureEntry* e, const TextureDesc* d)
{
    if (std::memcmp(e->stamp, d->stamp, 16) != 0 || e->width != d->width || e->height != d->height ||
        strcasecmp(e->name, d->name) != 0 || e->gl.frameCount != d->frameCount)
        return false;
    for (int i = 0; i < d->frameCount; i++)
        if (std::memcmp(e->frames[i].stamp, d->frames[i].stamp, 16) != 0)
            return false;
    return true;
}

int MdlTexRegister(TextureEntry** out, TextureDesc* desc)
{
    *out = nullptr;
    desc->flags = MdlTexNameFlags(desc->name, desc->flags);
    // These kinds get an entry of their own even when name and stamps match one in the list; two
    // boards sharing work pixels would show each other's stamps.
    const bool unique = desc->flags & (MDL_TEX_MIRROR | MDL_TEX_SCREEN_LIVE | MDL_TEX_EDITABLE);
    if (!unique)
        for (TextureEntry* e = sTex.head; e; e = e->next)
            if (MdlTexMatches(e, desc)) {
                e->refCount++;
                *out = e;
                return 1;
            }
    // Zeroed memory matters here: the pointers, counts and budget size not set below must read as
    // empty in the upload and release code.
    auto* e = static_cast<TextureEntry*>(MemAllocZero(1, sizeof(TextureEntry)));
    if (!e)
        return 2;
    StrCopy(e->name, MDL_NAME_SIZE, desc->name);
    e->gl.flags = desc->flags;
    e->width = desc->width;
    e->height = desc->height;
    std::memcpy(e->stamp, desc->stamp, 16);
    if (desc->frameCount > 0) {
        e->frames =
            static_cast<TextureFrame*>(MemAllocZero(static_cast<size_t>(desc->frameCount), sizeof(TextureFrame)));
        if (!e->frames) {
            MemFree(e);
            return 2;
        }
        e->gl.frameCount = desc->frameCount;
        for (int i = 0; i < desc->frameCount; i++) {
            std::memcpy(e->frames[i].stamp, desc->frames[i].stamp, 16);
            e->frames[i].paintSource = desc->frames[i].paintSource;
        }
        // The renderer reaches the frame textures by pointer and stride, stepping over the other
        // fields of TextureFrame.
        e->gl.frames = &e->frames[0].texture;
        e->gl.frameStride = sizeof(TextureFrame);
    }
    if (desc->flags & MDL_TEX_EDITABLE) {
        // The readers have checked that the pixels fit an int.
        const size_t n = static_cast<size_t>(desc->width) * static_cast<size_t>(desc->height);
        // An empty texture still asks for one pixel, so that a null result can be read as out of
        // memory.
        e->basePixels = static_cast<uint32_t*>(MemAllocZero(n ? n : 1, 4));
        e->workPixels = static_cast<uint32_t*>(MemAllocZero(n ? n : 1, 4));
        if (!e->basePixels || !e->workPixels) {
            MemFree(e->basePixels);
            MemFree(e->workPixels);
            MemFree(e->frames);
            MemFree(e);
            return 2;
        }
    }
    // The entry joins the list after the last allocation that can fail, so the error paths above
    // free it without unlinking.
    e->refCount = 1;
    e->prev = sTex.tail;
    if (sTex.tail)
        sTex.tail->next = e;
    else
        sTex.head = e;
    sTex.tail = e;
    *out = e;
    return 0;
}

// A texture made again holds the base pixels, not what was last sent.
static void ForgetSent(TextureEntry* e)
{
    MemFree(e->sentPixels);
    e->sentPixels = nullptr;
}

// Drops the GL side and keeps the packed data, so the entry can be uploaded again. Clearing
// uploaded makes MdlTexUploadAll take it even when its budget size has not changed.
void MdlTexDeleteGl(TextureEntry* e)
{
    // Mirror and live-screen textures belong to their render targets.
    if (!(e->gl.flags & (MDL_TEX_MIRROR | MDL_TEX_SCREEN_LIVE)) && e->gl.texture)
        TexDelete(e->gl.texture);
    e->gl.texture = 0;
    if (e->pixelBuffer)
        TexDeletePbo(e->pixelBuffer);
    e->pixelBuffer = 0;
    for (int i = 0; i < e->gl.frameCount; i++) {
        if (e->frames[i].texture)
            TexDelete(e->frames[i].texture);
        e->frames[i].texture = 0;
    }
    e->uploaded = 0;
    ForgetSent(e);
}

// A null entry is ignored. With a count of 2 the first call leaves 1 and returns, and the second
// frees everything.
void MdlTexRelease(TextureEntry* e)
{
    if (!e || --e->refCount > 0)
        return;
    // Must come before the frees below, since it walks the frame array.
    MdlTexDeleteGl(e);
    MemFree(e->data);
    for (int i = 0; i < e->gl.frameCount; i++)
        MemFree(e->frames[i].data);
    MemFree(e->frames);
    for (int i = 0; i < e->stampCount; i++)
        MemFree(e->stamps[i].data);
    MemFree(e->stamps);
    MemFree(e->basePixels);
    MemFree(e->workPixels);
    // An entry forgotten by MdlInit can have no prev without being the head; comparing with
    // sTex.head and sTex.tail keeps its release from changing the new list.
    if (e->prev)
        e->prev->next = e->next;
    else if (sTex.head == e)
        sTex.head = e->next;
    if (e->next)
        e->next->prev = e->prev;
    else if (sTex.tail == e)
        sTex.tail = e->prev;
    MemFree(e);
}

void MdlTexRecordOf(const TextureEntry* e, TexRecord* out)
{
    // Cleared first so that bytes the fields do not fill are zero and not leftovers from the
    // caller's memory.
    std::memset(out, 0, sizeof(*out));
    StrCopy(out->name, sizeof(out->name), e->name);
    out->flags = e->gl.flags;
    out->width = e->width;
    out->height = e->height;
    std::memcpy(out->stamp, e->stamp, 16);
}

void MdlTexUpload(TextureEntry* e)
{
    // Without a context there is nothing to upload to; the context's
    // creation uploads the registry.
    if (!gGlState)
        return;
    // Set for mirror and live-screen entries too, although nothing is created for them, so that
    // MdlTexUploadAll does not come back to them.
    e->uploaded = 1;
    const int flags = e->gl.flags;
    if (flags & (MDL_TEX_MIRROR | MDL_TEX_SCREEN_LIVE))
        return;
    const int wrap = flags & (MDL_TEX_CLAMP_S | MDL_TEX_CLAMP_T);
    // Editable entries ignore the budget size: the work pixels are sent at width by height, and
    // the texture has to match.
    if (flags & MDL_TEX_EDITABLE) {
        if (e->gl.texture)
            TexDelete(e->gl.texture);
        e->gl.texture = 0;
        ForgetSent(e);
        // Driver mipmaps: the stamps update level 0 only, and a board seen
        // from afar samples the smaller levels.
        if (e->data)
            TexCreateFromPacked(&e->gl.texture, e->width, e->height, 0, 0, e->data, e->dataSize, e->kind, wrap, 1, 0, 1,
                                1);
        if (!e->pixelBuffer)
            TexCreateUnpackPbo(&e->pixelBuffer, e->width, e->height);
        e->changed = 1;
        return;
    }
    // The low two bits of the flags choose both values: 1 gives mip mode 2, while 0, 2 and 3 give
    // mode 1, and 0 alone counts as opaque.
    const int mipMode = (flags & 3) == 1 ? 2 : 1;
    const int opaque = (flags & 3) == 0;
    const int neverCompress = (flags & (MDL_TEX_NO_COMPRESS | MDL_TEX_NO_COMPRESS2)) != 0;
    // A wanted size of 0 by 0 is passed when the budget leaves the size alone. An entry not
    // budgeted yet holds 0 by 0 and comes out the same way.
    const bool sameSize = e->budgetWidth == e->width && e->budgetHeight == e->height;
    const int wantW = sameSize ? 0 : e->budgetWidth;
    const int wantH = sameSize ? 0 : e->budgetHeight;
    if (e->gl.texture)
        TexDelete(e->gl.texture);
    e->gl.texture = 0;
    if (e->data)
        TexCreateFromPacked(&e->gl.texture, e->width, e->height, wantW, wantH, e->data, e->dataSize, e->kind, wrap,
                            mipMode, opaque, neverCompress, 0);
    for (int i = 0; i < e->gl.frameCount; i++) {
        TextureFrame& f = e->frames[i];
        if (f.texture)
            TexDelete(f.texture);
        f.texture = 0;
        if (f.data)
            TexCreateFromPacked(&f.texture, e->width, e->height, wantW, wantH, f.data, f.dataSize, f.kind, wrap,
                                mipMode, opaque, neverCompress, 0);
    }
}

int MdlTexSendWork(TextureEntry* e)
{
    if (!e || !e->workPixels || !e->gl.texture)
        return 0;
    // Boards are stamped again every frame, mostly with what they already
    // show; an update of a texture the renderer may still be reading waits
    // for everything drawn so far, so the same pixels are not sent twice.
    const size_t bytes = static_cast<size_t>(e->width) * static_cast<size_t>(e->height) * 4;
    if (e->sentPixels && std::memcmp(e->sentPixels, e->workPixels, bytes) == 0)
        return 0;
    TexUpdateRgba(e->gl.texture, e->pixelBuffer, e->width, e->height, reinterpret_cast<const uint8_t*>(e->workPixels));
    // If this copy cannot be allocated, nothing is lost but the shortcut: the next call sends the
    // pixels again.
    if (!e->sentPixels)
        e->sentPixels = static_cast<uint32_t*>(MemAllocArray(bytes ? bytes : 1, 1));
    if (e->sentPixels)
        std::memcpy(e->sentPixels, e->workPixels, bytes);
    return 1;
}

// Halves the largest entry until the total area is down by percent. Squares of 1024, 512 and 256
// at 50 percent total 1376256 with a target of 688128; one halving of the first to 512 gives
// 589824 and ends the loop. Fixed entries count neither in the total nor in the target.
void MdlTexBudget(int count, int* widths, int* heights, const bool* fixed, int percent)
{
    if (percent <= 0 || count <= 0)
        return;
    const int p = percent > 100 ? 100 : percent;
    int64_t total = 0;
    // Largest area on top; halving one record changes only its own key, so a
    // heap replaces the sort per halving.
    auto less = [&](int a, int b) {
        // Areas are compared in 64 bits, as the product of two int sizes can overflow an int.
        return static_cast<int64_t>(widths[a]) * heights[a] < static_cast<int64_t>(widths[b]) * heights[b];
    };
    std::priority_queue<int, std::vector<int>, decltype(less)> heap(less);
    for (int i = 0; i < count; i++)
        if (!fixed[i]) {
            total += static_cast<int64_t>(widths[i]) * heights[i];
            heap.push(i);
        }
    if (heap.empty())
        return;
    const auto target = static_cast<int64_t>(static_cast<double>(total) * (100 - p) / 100.0);
    while (total > target) {
        // The index leaves the heap before its size changes, because the heap orders by the live
        // arrays and would lose its order otherwise.
        const int i = heap.top();
        heap.pop();
        total -= static_cast<int64_t>(widths[i]) * heights[i];
        int w = widths[i] >> 1, h = heights[i] >> 1;
        // Halving gives 0 by 0 when the entry was already 1 by 1. As the largest is on top,
        // nothing else can shrink either, and a target of 0 would loop forever without the break.
        const bool both = w == 0 && h == 0;
        widths[i] = w ? w : 1;
        heights[i] = h ? h : 1;
        total += static_cast<int64_t>(widths[i]) * heights[i];
        heap.push(i);
        if (both)
            break;
    }
}

void MdlTexUploadAll()
{
    std::vector<TextureEntry*> entries;
    for (TextureEntry* e = sTex.head; e; e = e->next)
        entries.push_back(e);
    const int n = static_cast<int>(entries.size());
    std::vector<int> w(n), h(n);
    // A plain bool array is used because std::vector<bool> packs its bits and cannot hand out a
    // bool pointer.
    std::unique_ptr<bool[]> fixed(new bool[n ? n : 1]);
    for (int i = 0; i < n; i++) {
        w[i] = entries[i]->width;
        h[i] = entries[i]->height;
        fixed[i] = entries[i]->gl.flags & (MDL_TEX_MIRROR | MDL_TEX_SCREEN_LIVE | MDL_TEX_EDITABLE | MDL_TEX_NO_BUDGET);
    }
    MdlTexBudget(n, w.data(), h.data(), fixed.get(), gRenderOptions.words[1].i);
    for (int i = 0; i < n; i++) {
        TextureEntry* e = entries[i];
        if (!e->uploaded || e->budgetWidth != w[i] || e->budgetHeight != h[i]) {
            // Stored before the upload, which reads the budget size from the entry.
            e->budgetWidth = w[i];
            e->budgetHeight = h[i];
            MdlTexUpload(e);
        }
    }
}
