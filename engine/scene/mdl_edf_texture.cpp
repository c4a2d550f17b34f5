// The texture blocks of EDF files, which track files and resources share:
// the descriptor with its frames, the pixel data (from the paint list or the
// file), sub-textures and the shading record. Every size is checked against
// the bytes left, as in the scene reader.
#include "engine/scene/mdl_edf.h"

#include "engine/core/mem.h"
#include "engine/render/gl_log.h"
#include "engine/render/img_file.h"
#include "engine/render/tex_cache.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/model_paint.h"

#include <cstring>
#include <vector>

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

// An editable texture holds two pixel copies from its registration on, so
// its size is checked first against the data the file can still hold:
// deflate packs at most 1032 bytes into one, and a pixel takes at least a
// byte. Every texture's sides stay within the largest the renderer takes.
static bool MdlTexFitsFile(const MdlFile* f, const TextureDesc& d, bool dataInFile)
{
    constexpr int64_t kDeflateMostRatio = 1032;
    const char* why = nullptr;
    if (d.width > IMG_MAX_SIDE || d.height > IMG_MAX_SIDE)
        why = "is larger than the renderer's largest texture";
    else if (dataInFile && (MdlTexNameFlags(d.name, d.flags) & MDL_TEX_EDITABLE) &&
             static_cast<int64_t>(d.width) * d.height > static_cast<int64_t>(MdlFileLeft(f)) * kDeflateMostRatio)
        why = "is larger than the file can hold";
    if (!why)
        return true;
    GlLog("%s: texture \"%s\" of %dx%d %s\n", f->path, d.name, d.width, d.height, why);
    return false;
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
    if (!MdlTexFitsFile(f, d, source == 0))
        return false;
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
        if (!MdlTexFitsFile(f, d, true) || !MdlKeepPrivate(f, d, fr, res))
            return 1;
    } else {
        const int source = MdlFindTextureSource(paints, &d);
        if (!MdlTexSizeFits(d.width, d.height) || !MdlTexFitsFile(f, d, source == 0))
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
