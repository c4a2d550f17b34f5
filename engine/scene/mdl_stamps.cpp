// Stamps on editable textures. Every placement is clipped to the texture in
// 64-bit arithmetic: callers place numbers and dirt partly off the edges.
#include "engine/scene/mdl_stamps.h"

#include "engine/core/mem.h"
#include "engine/render/img_file.h"
#include "engine/scene/mdl_file.h"
#include "engine/scene/mdl_load.h"
#include "engine/scene/mdl_materials.h"
#include "engine/scene/mdl_texture.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// How a stamp pixel s meets the pixel d it lands on.
enum StampMode {
    MODE_COPY,            // s as it is
    MODE_OVER_KEEP_ALPHA, // over the base, the base alpha kept
    MODE_OVER_ALPHA,      // over base or work, alpha built up; set pixels opaque
    MODE_FRAME_BASE,      // over the base, the patch alpha taken
    MODE_FRAME_BASE_ALPHA // over the base, alpha built up; set pixels whole
};

// A source of pixels laid on the texture: columns x0 .. x0 + width - 1 of a
// bottom-up picture whose rows are stride pixels long.
struct StampSource {
    const uint32_t* pixels;
    int64_t stride, rows;
    int64_t x0, width;
};

uint32_t Mix(uint32_t d, uint32_t s, uint32_t a)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t dc = (d >> shift) & 255, sc = (s >> shift) & 255;
        out |= ((dc * (255 - a) + sc * a) / 255) << shift;
    }
    return out;
}

uint32_t Over(uint32_t dA, uint32_t a)
{
    return (dA * (255 - a) + a * a) / 255;
}

uint32_t Combine(uint32_t d, uint32_t s, StampMode mode, bool blend)
{
    const uint32_t a = s >> 24, dA = d >> 24;
    const bool set = a >= 128;
    switch (mode) {
    case MODE_COPY:
        return s;
    case MODE_OVER_KEEP_ALPHA:
        if (blend)
            return Mix(d, s, a) | dA << 24;
        return set ? (s & 0xFFFFFFu) | dA << 24 : d;
    case MODE_OVER_ALPHA:
        if (blend)
            return Mix(d, s, a) | Over(dA, a) << 24;
        return set ? s | 0xFF000000u : d;
    case MODE_FRAME_BASE:
        if (blend)
            return Mix(d, s, a) | a << 24;
        return set ? s : d;
    case MODE_FRAME_BASE_ALPHA:
        if (blend)
            return Mix(d, s, a) | Over(dA, a) << 24;
        return set ? s : d;
    }
    return d;
}

// Index of picture pixel (x, y) in a bottom-up copy.
size_t At(const TextureEntry* e, int64_t x, int64_t y)
{
    return static_cast<size_t>((e->height - 1 - y) * e->width + x);
}

// Lays src with its top-left corner at (x, y): each covered working pixel
// becomes the combination of the stamp pixel with the base (fromBase) or
// working pixel under it.
void Lay(TextureEntry* e, const StampSource& src, int64_t x, int64_t y, StampMode mode, bool blend, bool fromBase)
{
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + src.width, e->width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + src.rows, e->height);
    const uint32_t* under = fromBase ? e->basePixels : e->workPixels;
    for (int64_t py = y0; py < y1; py++) {
        const int64_t row = (src.rows - 1 - (py - y)) * src.stride + src.x0 - x;
        for (int64_t px = x0; px < x1; px++) {
            const size_t i = At(e, px, py);
            e->workPixels[i] = Combine(under[i], src.pixels[row + px], mode, blend);
        }
    }
}

// Working pixels of the rectangle back from the base copy.
void Restore(TextureEntry* e, int64_t x, int64_t y, int64_t w, int64_t h)
{
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(x + w, e->width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(y + h, e->height);
    for (int64_t py = y0; py < y1; py++)
        for (int64_t px = x0; px < x1; px++)
            e->workPixels[At(e, px, py)] = e->basePixels[At(e, px, py)];
}

TextureEntry* EditableOf(int handle, int slot)
{
    MaterialSlot* s = MdlSlotOf(handle, slot);
    if (!s || !s->texture || !(s->texture->gl.flags & MDL_TEX_EDITABLE) || !s->texture->workPixels)
        return nullptr;
    return s->texture;
}

StampImage* StampOf(TextureEntry* e, int stamp, int kind)
{
    if (!e || stamp < 0 || stamp >= e->stampCount || e->stamps[stamp].kind != kind)
        return nullptr;
    return &e->stamps[stamp];
}

// False when memory runs out, the list then unchanged.
bool Append(TextureEntry* e, const StampImage& stamp)
{
    auto* list = static_cast<StampImage*>(
        MemReallocArray(e->stamps, static_cast<size_t>(e->stampCount + 1), sizeof(StampImage)));
    if (!list)
        return false;
    e->stamps = list;
    e->stamps[e->stampCount++] = stamp;
    return true;
}

bool IsFrameFile(const char* path)
{
    return strcasecmp(MdlExtension(path), "spr") == 0;
}

int32_t ReadInt(const uint8_t* p)
{
    return static_cast<int32_t>(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// One frame-file record: the patch position and size and its pixels.
struct FramePatch {
    int32_t x, y, w, h;
    const uint8_t* pixels;
};

// The record at offset; the records were checked when the stamp was added.
int64_t ReadPatch(const StampImage* s, int64_t offset, FramePatch* p)
{
    const uint8_t* r = s->data + offset;
    p->x = ReadInt(r), p->y = ReadInt(r + 4), p->w = ReadInt(r + 8), p->h = ReadInt(r + 12);
    p->pixels = r + 16;
    return offset + 16 + int64_t(p->w) * p->h * 4;
}

// Frames shown at fraction: at least the first, at most all.
int64_t FramesShown(const StampImage* s, float fraction)
{
    const double want = std::isnan(fraction) ? 0.0 : std::trunc(double(s->frameCount) * fraction);
    return static_cast<int64_t>(std::min<double>(std::max(want, 1.0), s->frameCount));
}

int StampFrames(int handle, int slot, int stamp, float fraction, StampMode mode, bool blend, bool restoreHidden,
                bool fromBase)
{
    TextureEntry* e = EditableOf(handle, slot);
    const StampImage* s = StampOf(e, stamp, STAMP_FRAMES);
    if (!s)
        return 1;
    const int64_t shown = FramesShown(s, fraction);
    // Patches no longer shown go first, so that growing dirt falling back
    // does not wipe what is still shown where patches overlap.
    int64_t offset = 0;
    FramePatch p;
    for (int64_t f = 0; f < s->frameCount; f++) {
        offset = ReadPatch(s, offset, &p);
        if (f >= shown && restoreHidden)
            Restore(e, p.x, p.y, p.w, p.h);
    }
    offset = 0;
    for (int64_t f = 0; f < shown; f++) {
        offset = ReadPatch(s, offset, &p);
        // Patch pixels sit unaligned inside the file's bytes.
        const size_t n = size_t(p.w) * size_t(p.h);
        uint32_t* pixels = static_cast<uint32_t*>(MemAllocArray(n ? n : 1, 4));
        if (!pixels) {
            e->changed = 1; // what was laid so far shows
            return 1;
        }
        std::memcpy(pixels, p.pixels, n * 4);
        Lay(e, {pixels, p.w, p.h, 0, p.w}, p.x, p.y, mode, blend, fromBase);
        MemFree(pixels);
    }
    e->changed = 1;
    return 0;
}

int StampImageOp(int handle, int slot, int x, int y, int stamp, int frame, StampMode mode, bool blend, bool fromBase,
                 bool clipOnly)
{
    TextureEntry* e = EditableOf(handle, slot);
    const StampImage* s = StampOf(e, stamp, STAMP_IMAGE);
    if (!s || frame < 0 || frame >= s->frameCount || x >= e->width || y >= e->height)
        return 1;
    const int64_t fw = s->frameWidth;
    if (!clipOnly && (int64_t(x) + fw <= 0 || int64_t(y) + s->height <= 0))
        return 1;
    const StampSource src = {reinterpret_cast<const uint32_t*>(s->data), s->width, s->height, frame * fw, fw};
    Lay(e, src, x, y, mode, blend, fromBase);
    e->changed = 1;
    return 0;
}

} // namespace

bool MdlStampFramesValid(const uint8_t* records, int64_t size, int32_t count)
{
    if (count < 0)
        return false;
    int64_t offset = 0;
    for (int32_t f = 0; f < count; f++) {
        if (size - offset < 16)
            return false;
        const int32_t w = ReadInt(records + offset + 8), h = ReadInt(records + offset + 12);
        // Compared by division: w * h * 4 of two large sides overflows.
        const int64_t room = size - offset - 16;
        if (w < 0 || h < 0 || (w > 0 && h > room / 4 / w))
            return false;
        offset += 16 + int64_t(w) * h * 4;
    }
    return offset == size;
}

int MdlTexAddStamp(int handle, int slot, const char* path, int frameWidth, int* outStamp)
{
    if (!outStamp)
        return 1;
    *outStamp = -1;
    TextureEntry* e = EditableOf(handle, slot);
    if (!e || !path || frameWidth < 0)
        return 1;
    StampImage stamp{};
    if (IsFrameFile(path)) {
        MdlFile f;
        if (MdlFileOpen(&f, path) != 0)
            return 1;
        int32_t count = 0;
        const int size = MdlFileLeft(&f) - 4;
        void* data = nullptr;
        const bool ok = MdlFileInt(&f, &count) && MdlFileArray(&f, &data, size, 1) &&
                        MdlStampFramesValid(static_cast<const uint8_t*>(data), size, count);
        MdlFileClose(&f);
        if (!ok) {
            MemFree(data);
            return 1;
        }
        stamp.kind = STAMP_FRAMES;
        stamp.frameCount = count;
        stamp.dataSize = size;
        stamp.data = static_cast<uint8_t*>(data);
    } else {
        Image image;
        if (ImgOpen(&image, path, 0) != 0)
            return 1;
        const size_t n = size_t(image.width) * size_t(image.height);
        stamp.data = static_cast<uint8_t*>(MemAllocArray(n ? n : 1, 4));
        if (!stamp.data) {
            ImgClose(&image);
            return 1;
        }
        stamp.width = image.width;
        stamp.height = image.height;
        const bool copied = ImgCopyAll(&image, stamp.data, 0, IMG_CHANNELS_RGBA, IMG_FLAG_BOTTOM_UP) == 0;
        ImgClose(&image);
        if (!copied) {
            MemFree(stamp.data);
            return 1;
        }
        stamp.kind = STAMP_IMAGE;
        stamp.dataSize = static_cast<int32_t>(n * 4);
        stamp.frameWidth = frameWidth ? frameWidth : stamp.width;
        stamp.frameCount = stamp.frameWidth ? stamp.width / stamp.frameWidth : 0;
    }
    if (!Append(e, stamp)) {
        MemFree(stamp.data);
        return 1;
    }
    *outStamp = e->stampCount - 1;
    return 0;
}

int MdlTexRestoreRect(int handle, int slot, int x, int y, int stamp)
{
    TextureEntry* e = EditableOf(handle, slot);
    const StampImage* s = e && stamp >= 0 && stamp < e->stampCount ? &e->stamps[stamp] : nullptr;
    if (!s || x >= e->width || y >= e->height)
        return 1;
    Restore(e, x, y, s->frameWidth, s->height);
    e->changed = 1;
    return 0;
}

int MdlTexStampOverBase(int handle, int slot, int x, int y, int stamp, int frame, int blend)
{
    return StampImageOp(handle, slot, x, y, stamp, frame, MODE_OVER_KEEP_ALPHA, blend, true, false);
}

int MdlTexStampOverBaseAlpha(int handle, int slot, int x, int y, int stamp, int frame, int blend)
{
    return StampImageOp(handle, slot, x, y, stamp, frame, MODE_OVER_ALPHA, blend, true, false);
}

int MdlTexStampCopy(int handle, int slot, int x, int y, int stamp, int frame)
{
    return StampImageOp(handle, slot, x, y, stamp, frame, MODE_COPY, false, false, true);
}

int MdlTexStampOver(int handle, int slot, int x, int y, int stamp, int frame, int blend)
{
    return StampImageOp(handle, slot, x, y, stamp, frame, MODE_OVER_ALPHA, blend, false, false);
}

int MdlTexStampFrame(int handle, int slot, int stamp, float fraction)
{
    return StampFrames(handle, slot, stamp, fraction, MODE_COPY, false, true, false);
}

int MdlTexStampFrameOver(int handle, int slot, int stamp, float fraction, int blend)
{
    return StampFrames(handle, slot, stamp, fraction, MODE_OVER_ALPHA, blend, false, false);
}

int MdlTexStampFrameOverBase(int handle, int slot, int stamp, float fraction, int blend)
{
    return StampFrames(handle, slot, stamp, fraction, MODE_FRAME_BASE, blend, true, true);
}

int MdlTexStampFrameOverBaseAlpha(int handle, int slot, int stamp, float fraction, int blend)
{
    return StampFrames(handle, slot, stamp, fraction, MODE_FRAME_BASE_ALPHA, blend, true, true);
}

int MdlTexFill(int handle, int slot, int value)
{
    TextureEntry* e = EditableOf(handle, slot);
    if (!e)
        return 1;
    std::fill_n(e->workPixels, size_t(e->width) * size_t(e->height), static_cast<uint32_t>(value));
    e->changed = 1;
    return 0;
}

int MdlTexCopyRect(int handle, int slot, int x, int y, int width, int height)
{
    TextureEntry* e = EditableOf(handle, slot);
    if (!e || x >= e->width || y >= e->height)
        return 1;
    Restore(e, x, y, std::max(width, 0), std::max(height, 0));
    e->changed = 1;
    return 0;
}
