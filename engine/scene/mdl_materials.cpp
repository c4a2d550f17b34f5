// Material slot operations and repainting.
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_terrain.h"

#include "engine/render/mtl_shading.h"
#include "engine/scene/mdl_edf.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

// Changes how a loaded instance's materials look by writing into its slots, layers, terrain, live
// screens and wet record; nothing is drawn here. Each call looks the instance up by handle and
// turns a 1-based slot number into an array position, and the calls for a whole instance loop over
// the per-slot ones or the slots themselves. Frame numbers are cut to what the texture has, with 0
// as the base image. Repainting is the one operation that swaps textures: it matches the old
// texture against a paint list, registers and fills a replacement, and only then lets the old one
// go.
MaterialSlot* MdlSlotOf(int handle, int slot)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || slot < 1 || slot > inst->slotCount)
        return nullptr;
    return &inst->slots[slot - 1];
}

// Layers count from 0 while slots count from 1, so only the slot number is shifted on the way to
// the array.
static MaterialLayer* MdlLayerOf(int handle, int slot, int layer)
{
    MaterialSlot* s = MdlSlotOf(handle, slot);
    if (!s || layer < 0 || layer >= s->layerCount)
        return nullptr;
    return &s->layers[layer];
}

// The highest frame number a texture accepts, since frame 0 is the base image and the extra frames
// follow from 1. Without a texture only frame 0 is left.
static int MdlExtraFrames(const TextureEntry* e)
{
    return e ? e->gl.frameCount : 0;
}

// Compares without regard to case and takes the first match, so a texture used by several slots
// reports the lowest one. The output is 0 after a failed search, which is not a valid slot.
int MdlFindMaterial(int* outSlot, int handle, const char* name)
{
    if (!outSlot)
        return 1;
    *outSlot = 0;
    const ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || !name)
        return 1;
    for (int i = 0; i < inst->slotCount; i++)
        if (inst->slots[i].texture && strcasecmp(inst->slots[i].texture->name, name) == 0) {
            *outSlot = i + 1;
            return 0;
        }
    return 1;
}

int MdlSetFrameAll(int handle, int frame)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    frame = std::max(frame, 0);
    // With two extra frames a request for 5 becomes 2; a slot without them stays on 0.
    for (int i = 0; i < inst->slotCount; i++)
        inst->slots[i].frame = std::min(frame, MdlExtraFrames(inst->slots[i].texture));
    // The terrain's layers take it as far as they have frames: 1 selects the
    // wet pictures where a layer has them.
    if (TrackTerrain* t = inst->terrain)
        for (int32_t i = 0; i < t->layerCount; i++)
            t->layers[i].currentFrame = std::max(std::min(frame, t->layers[i].frameCount - 1), 0);
    return 0;
}

int MdlMatSetFrame(int handle, int slot, int frame)
{
    MaterialSlot* s = MdlSlotOf(handle, slot);
    if (!s)
        return 1;
    s->frame = std::min(frame, MdlExtraFrames(s->texture));
    return 0;
}

// The slot keeps the colour in any case, while the shading record takes it only if it already has
// emission switched on. Setting a colour therefore does not turn emission on.
int MdlMatSetEmission(int handle, int slot, float r, float g, float b)
{
    MaterialSlot* s = MdlSlotOf(handle, slot);
    if (!s)
        return 1;
    s->emission[0] = r, s->emission[1] = g, s->emission[2] = b;
    if (s->shading && (s->shading->flags & SHD_EMISSION)) {
        s->shading->emission[0] = r;
        s->shading->emission[1] = g;
        s->shading->emission[2] = b;
    }
    return 0;
}

int MdlMatSetUvOffset(int handle, int slot, float u, float v)
{
    MaterialSlot* s = MdlSlotOf(handle, slot);
    if (!s)
        return 1;
    // The shift is switched on here and stays on, even for a later shift of zero.
    s->uvOffsetOn = 1;
    s->uvOffset[0] = u, s->uvOffset[1] = v;
    return 0;
}

int MdlMatLayerSetFrame(int handle, int slot, int layer, int frame)
{
    MaterialLayer* l = MdlLayerOf(handle, slot, layer);
    if (!l)
        return 1;
    l->frame = std::min(frame, MdlExtraFrames(l->texture));
    return 0;
}

int MdlMatSetColour(int handle, int slot, int layer, float r, float g, float b)
{
    MaterialLayer* l = MdlLayerOf(handle, slot, layer);
    if (!l)
        return 1;
    l->colour[0] = r, l->colour[1] = g, l->colour[2] = b;
    return 0;
}

int MdlMatAllSetFrame(int handle, int layer, int frame)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || layer < 0)
        return 1;
    // Slots that lack the layer fail on their own, and that result is dropped on purpose: a layer
    // held by few slots or none still counts as success.
    for (int i = 0; i < inst->slotCount; i++)
        MdlMatLayerSetFrame(handle, i + 1, layer, frame);
    return 0;
}

int MdlMatAllSetColour(int handle, int layer, float r, float g, float b)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst || layer < 0)
        return 1;
    for (int i = 0; i < inst->slotCount; i++)
        MdlMatSetColour(handle, i + 1, layer, r, g, b);
    return 0;
}

// A new registry entry's data from the paint list: the base image and each
// extra frame from the entry recorded for it.
static bool MdlReadRepaint(const PaintList* list, int source, const TextureDesc* desc, TextureEntry* e)
{
    // Two extra frames mean three passes: pass 0 fills the entry itself, passes 1 and 2 fill
    // frames 0 and 1. Images read before a failure stay in the entry, which the caller releases.
    for (int frame = 0; frame <= e->gl.frameCount; frame++) {
        const int number = frame == 0 ? source : desc->frames[frame - 1].paintSource;
        int size = 0, kind = 0;
        uint8_t* data = nullptr;
        if (MdlReadPaintTexture(list, number, &size, &data, &kind, e, frame) != 0)
            return false;
        if (frame == 0)
            e->dataSize = size, e->data = data, e->kind = kind;
        else
            e->frames[frame - 1].dataSize = size, e->frames[frame - 1].data = data, e->frames[frame - 1].kind = kind;
    }
    // An editable texture shows its pixel copies, which the reader decodes;
    // left as allocated they would draw black.
    return !(e->gl.flags & MDL_TEX_EDITABLE) || MdlDecodeEditable(e);
}

// Goes slot by slot, and a texture the paints do not provide, or that fails to read, leaves its
// slot alone without failing the call. The return value therefore tells only whether the instance
// exists.
int MdlApplyPaint(int handle, const char* paints)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    PaintList list;
    MdlPaintListInit(&list);
    MdlPaintListAddAll(&list, paints);
    std::vector<TextureDescFrame> frames;
    for (int i = 0; i < inst->slotCount && list.entryCount > 0; i++) {
        MaterialSlot& slot = inst->slots[i];
        TextureEntry* old = slot.texture;
        if (!old)
            continue;
        // Describes the current texture by name, size, flags and stamps, so the paint list can be
        // searched for its replacement.
        TextureDesc desc{};
        desc.flags = old->gl.flags;
        std::memcpy(desc.name, old->name, sizeof(desc.name));
        desc.width = old->width;
        desc.height = old->height;
        std::memcpy(desc.stamp, old->stamp, 16);
        desc.frameCount = old->gl.frameCount;
        // The vector is reused between slots, so it is refilled with blank frames each time. The
        // descriptor points into it and must not outlive this pass.
        frames.assign(static_cast<size_t>(desc.frameCount), TextureDescFrame{});
        for (int f = 0; f < desc.frameCount; f++)
            std::memcpy(frames[static_cast<size_t>(f)].stamp, old->frames[f].stamp, 16);
        desc.frames = frames.empty() ? nullptr : frames.data();
        const int source = MdlFindTextureSource(&list, &desc);
        if (source == 0)
            continue;
        TextureEntry* e = nullptr;
        // Registered before the old one is let go: a paint that fails to
        // read leaves the slot as it was.
        const int registered = MdlTexRegister(&e, &desc);
        // The pixels are read only when registering returned 0, a new entry. Any other result
        // except the failure 2 is used as it stands, without reading the data again.
        if (registered == 2 || (registered == 0 && !MdlReadRepaint(&list, source, &desc, e))) {
            MdlTexRelease(e);
            continue;
        }
        // A borrowed texture holds no reference of this slot's, so it is not released. The
        // replacement does, hence the flag is cleared below.
        if (!slot.borrowed)
            MdlTexRelease(old);
        slot.texture = e;
        slot.borrowed = 0;
    }
    MdlPaintListFree(&list);
    // One upload after the loop covers the replacements of all slots.
    MdlTexUploadAll();
    return 0;
}

int MdlSetLiveScreens(int handle, float fov, const float* camera, float nearDistance, float farDistance,
                      float refreshRate, float r, float g, float b)
{
    ModelInstance* inst = MdlFindInstance(handle);
    if (!inst)
        return 1;
    for (int i = 0; i < inst->screenCount; i++) {
        LiveScreen& s = inst->screens[i];
        s.fov = fov;
        // Without a camera the screens keep the one they had, while the other settings are still
        // replaced.
        if (camera)
            std::memcpy(s.camera.m, camera, 64);
        s.nearDistance = nearDistance;
        s.farDistance = farDistance;
        s.refreshRate = refreshRate;
        MdlMatSetEmission(handle, s.slot, r, g, b);
    }
    return 0;
}

int MdlTrackSetWet(int handle, int on, float refFactor, float wetFactor, float wet)
{
    ModelInstance* inst = MdlFindInstance(handle);
    // Both tests are needed, as an instance can be of the track kind and have no track data.
    if (!inst || inst->draw.kind != MTL_KIND_TRACK || !inst->track)
        return 1;
    MtlTrackWet& w = inst->track->wet;
    w.wetPass = on;
    w.refFactor = refFactor;
    w.wetFactor = wetFactor;
    w.wet = wet;
    return 0;
}
