// Sprite loading, sharing, frame and cell choice, drawing and clocks.
#include "engine/gui/spr_sprite.h"

#include "engine/core/cfg_file.h"
#include "engine/core/checksum.h"
#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_state.h"
#include "engine/render/img_file.h"
#include "engine/render/tex_object.h"
#include "engine/render/tex_packed.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

static struct {
    HandleTable* sprites;
    SprTexturePackHooks packs;
} sSpr;

void SprSetTexturePackHooks(const SprTexturePackHooks* hooks)
{
    sSpr.packs = hooks ? *hooks : SprTexturePackHooks{};
}

static Sprite* Find(int handle)
{
    return static_cast<Sprite*>(HndFind(sSpr.sprites, handle));
}

const Sprite* SprFind(int handle)
{
    return Find(handle);
}

static int NextPowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

static int FrameBytes(const Sprite* s)
{
    return s->texWidth * s->texHeight * 4;
}

// Sizes the sprite by its first frame and allocates the zero-filled frame
// block for all frames; 1 when the block would not fit an allocation.
static int AllocFrames(Sprite* s, int width, int height)
{
    s->imageWidth = width;
    s->imageHeight = height;
    s->texWidth = NextPowerOfTwo(width);
    s->texHeight = NextPowerOfTwo(height);
    const int64_t frameBytes = static_cast<int64_t>(s->texWidth) * s->texHeight * 4;
    const int64_t total = (static_cast<int64_t>(sizeof(SpriteFrame)) + frameBytes) * s->frameCount;
    if (total > INT_MAX)
        return 1;
    uint8_t* block = static_cast<uint8_t*>(MemAlloc(static_cast<int>(total)));
    if (!block)
        return 1;
    std::memset(block, 0, static_cast<size_t>(total));
    s->frames = reinterpret_cast<SpriteFrame*>(block);
    uint8_t* pixels = block + sizeof(SpriteFrame) * s->frameCount;
    for (int i = 0; i < s->frameCount; i++)
        s->frames[i].pixels = pixels + frameBytes * i;
    return 0;
}

// The first frame fixes the sprite's size; a later frame of another size
// would not fit the buffers and fails the load.
static int PrepareFrame(Sprite* s, int index, int width, int height)
{
    if (width <= 0 || height <= 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE)
        return 1;
    if (index == 0)
        return AllocFrames(s, width, height);
    return width == s->imageWidth && height == s->imageHeight ? 0 : 1;
}

// A pack entry as RGBA rows at texture pitch, its row order kept (bottom row
// first, as textures are laid out); 1 for an entry that is no 2D image.
static int CopyPackEntry(Sprite* s, int index, const uint8_t* data, int length, int width, int height)
{
    uint8_t* pixels = nullptr;
    int format = 0;
    if (TexInflate(&pixels, data, length, width, height, &format, 0) != 0)
        return 1;
    const int bytes = format == TEX_PACKED_RGBA                                 ? 4
                      : format == TEX_PACKED_RGB                                ? 3
                      : format == TEX_PACKED_ALPHA || format == TEX_PACKED_BYTE ? 1
                                                                                : 0;
    int status = bytes == 0 ? 1 : PrepareFrame(s, index, width, height);
    if (status == 0) {
        uint8_t* out = s->frames[index].pixels;
        for (int y = 0; y < height; y++) {
            const uint8_t* src = pixels + static_cast<size_t>(y) * width * bytes;
            uint8_t* dst = out + static_cast<size_t>(y) * s->texWidth * 4;
            for (int x = 0; x < width; x++, src += bytes, dst += 4) {
                if (bytes == 1) {
                    dst[0] = dst[1] = dst[2] = 255;
                    dst[3] = src[0];
                } else {
                    dst[0] = src[0];
                    dst[1] = src[1];
                    dst[2] = src[2];
                    dst[3] = bytes == 4 ? src[3] : 255;
                }
            }
        }
    }
    MemFree(pixels);
    return status;
}

// Fetches frame index from a pack of the list when one holds a texture of
// the image's base name, else from the image file.
static int FetchFrame(Sprite* s, int index, const char* path, void* packList)
{
    const SprTexturePackHooks& h = sSpr.packs;
    if (packList && h.findTextureSource && h.readEmbeddedTexture) {
        char base[STR_PATH_SIZE];
        StrCopy(base, sizeof(base), StrPathBaseName(path));
        int width = 0, height = 0;
        const int entry = h.findTextureSource(packList, base, &width, &height);
        if (entry > 0) {
            int length = 0;
            uint8_t* data = nullptr;
            int status = h.readEmbeddedTexture(packList, entry, &length, &data);
            if (status == 0)
                status = CopyPackEntry(s, index, data, length, width, height);
            MemFree(data);
            return status;
        }
    }
    Image image;
    if (ImgOpen(&image, path, 0) != 0)
        return 1;
    int status = PrepareFrame(s, index, image.width, image.height);
    if (status == 0)
        status = ImgCopyAll(&image, s->frames[index].pixels, s->texWidth, IMG_CHANNELS_RGBA, IMG_FLAG_BOTTOM_UP);
    ImgClose(&image);
    return status;
}

static void CreateTexture(Sprite* s, SpriteFrame* f)
{
    f->checksum = SumFletcher16(f->pixels, FrameBytes(s));
    if (!gGlState)
        return;
    GLuint name = 0;
    if (TexCreateRgbaMipmapped(&name, s->texWidth, s->texHeight, f->pixels, TEX_CLAMP_S | TEX_CLAMP_T, TEX_MIP_CHAIN) ==
        0)
        f->texture = static_cast<int>(name);
}

static void DeleteTextures(Sprite* s)
{
    if (!s->frames)
        return;
    // Points gathered with these names are drawn before the names go.
    DrwFlush();
    for (int i = 0; i < s->frameCount; i++) {
        SpriteFrame& f = s->frames[i];
        // Without a context the names died with it.
        if (f.texture && gGlState)
            TexDelete(static_cast<GLuint>(f.texture));
        f.texture = 0;
    }
}

static void FreeSprite(int handle)
{
    Sprite* s = Find(handle);
    if (!s)
        return;
    DeleteTextures(s);
    MemFree(s->frames);
    HndRemove(sSpr.sprites, handle);
}

// The folder of the configuration file followed by the value of key; 1 when
// the key is missing or the path would not fit.
static int ConfigPath(int cfg, const char* folder, char* path, int size, const char* key, int keyIndex)
{
    char text[CFG_LINE_SIZE];
    if (keyIndex >= 0) {
        if (CfgReadString(cfg, text, sizeof(text), "frame%d", keyIndex) != 0)
            return 1;
    } else if (CfgReadString(cfg, text, sizeof(text), "%s", key) != 0) {
        return 1;
    }
    const int n = std::snprintf(path, static_cast<size_t>(size), "%s%s", folder, text);
    return n < 0 || n >= size ? 1 : 0;
}

constexpr int kPathSize = STR_PATH_SIZE + CFG_LINE_SIZE;

// Reads an animation's keys and frames; 1 on the first failure.
static int LoadAnimation(Sprite* s, int cfg, const char* folder, void* packList)
{
    int frames = 0;
    CfgReadInt(cfg, &frames, "num_frames");
    CfgReadInt(cfg, &s->animate, "animate");
    if (s->animate) {
        CfgReadFloat(cfg, &s->length, "anim_length");
        CfgReadInt(cfg, &s->loop, "anim_loop");
    }
    s->frameCount = frames > 0 ? frames : 0;
    // Every frame needs its key: a count beyond the keys the file holds
    // fails here, before a block is allocated for frames that cannot exist.
    char path[kPathSize];
    for (int i = 0; i < s->frameCount; i++) {
        if (ConfigPath(cfg, folder, path, sizeof(path), nullptr, i) != 0)
            return 1;
    }
    for (int i = 0; i < s->frameCount; i++) {
        if (ConfigPath(cfg, folder, path, sizeof(path), nullptr, i) != 0 || FetchFrame(s, i, path, packList) != 0)
            return 1;
    }
    return 0;
}

int SprLoadFile(const char* name, int* handle, void* packList)
{
    if (!handle)
        return 1;
    *handle = 0;
    // A longer name would be cut into another sprite's key.
    if (!name || std::strlen(name) >= SPR_NAME_SIZE)
        return 1;
    const char* extension = StrPathExtension(name);
    const bool animation = StrICmp1252(extension, "frm") == 0;
    const bool sheet = StrICmp1252(extension, "arr") == 0;
    if (!animation) {
        int h = 0;
        for (int i = 0; i < HndCount(sSpr.sprites); i++) {
            Sprite* s = static_cast<Sprite*>(HndGetAt(sSpr.sprites, i, &h));
            if (StrICmp1252(s->name, name) == 0) {
                s->refCount++;
                *handle = h;
                return 0;
            }
        }
    }
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(name));
    int cfg = 0;
    if ((animation || sheet) && CfgOpen(&cfg, name) != 0)
        return 1;
    int h = 0;
    Sprite* s = static_cast<Sprite*>(HndAdd(sSpr.sprites, &h, sizeof(Sprite)));
    int status = s ? 0 : 1;
    if (s && animation) {
        status = LoadAnimation(s, cfg, folder, packList);
    } else if (s && sheet) {
        char path[kPathSize];
        CfgReadInt(cfg, &s->slotsAcross, "num_x_slots");
        CfgReadInt(cfg, &s->slotsDown, "num_y_slots");
        s->frameCount = 1;
        status = ConfigPath(cfg, folder, path, sizeof(path), "sprite", -1);
        if (status == 0)
            status = FetchFrame(s, 0, path, packList);
    } else if (s) {
        s->frameCount = 1;
        status = FetchFrame(s, 0, name, packList);
    }
    if (cfg)
        CfgClose(cfg);
    if (status != 0) {
        if (s)
            FreeSprite(h);
        return 1;
    }
    if (s->frames) {
        s->umin = s->vmin = 0;
        s->umax = static_cast<float>(s->imageWidth) / static_cast<float>(s->texWidth);
        s->vmax = static_cast<float>(s->imageHeight) / static_cast<float>(s->texHeight);
        for (int i = 0; i < s->frameCount; i++)
            CreateTexture(s, &s->frames[i]);
    }
    StrCopy(s->name, sizeof(s->name), name);
    s->refCount = 1;
    *handle = h;
    return 0;
}

int SprLoad(const char* name, int* handle)
{
    return SprLoadFile(name, handle, nullptr);
}

int SprLoadFrom(const char* name, const char* packFile, int* handle)
{
    const SprTexturePackHooks& h = sSpr.packs;
    void* list = h.listInit && h.listAdd && h.listFree ? h.listInit() : nullptr;
    // A missing or invalid pack leaves the list empty.
    if (list && packFile)
        h.listAdd(list, packFile);
    const int status = SprLoadFile(name, handle, list);
    if (list)
        h.listFree(list);
    return status;
}

int SprRelease(int handle)
{
    Sprite* s = Find(handle);
    if (!s)
        return 1;
    if (--s->refCount < 1)
        FreeSprite(handle);
    return 0;
}

int SprCurrentFrame(const Sprite* s)
{
    if (!s->animate || s->frameCount < 1)
        return 0;
    const float t = s->length > 0.1f ? s->clock / s->length : s->clock;
    int frame;
    if (s->loop)
        frame = static_cast<int>((t - std::floor(t)) * static_cast<float>(s->frameCount));
    else
        frame = static_cast<int>(std::fmin(static_cast<float>(s->frameCount) * t, 1e9f));
    return frame < 0 ? 0 : frame >= s->frameCount ? s->frameCount - 1 : frame;
}

int SprDrawRaw(int handle, float x1, float y1, float x2, float y2, UiColor colour)
{
    const Sprite* s = Find(handle);
    if (!s || !s->frames)
        return 1;
    if (!gGlState)
        return 0;
    float uLeft = s->umin, uRight = s->umax, vTop = s->vmax, vBottom = s->vmin;
    const int nx = s->slotsAcross, ny = s->slotsDown;
    if (nx != 0 && ny != 0) {
        // Wide arithmetic: a slot and a cell count from outside may be any int.
        const int64_t column = static_cast<int64_t>(s->slot) % nx;
        int64_t row = static_cast<int64_t>(s->slot) / nx;
        if (row > ny - 1)
            row = ny - 1;
        const float du = (s->umax - s->umin) / static_cast<float>(nx);
        const float dv = (s->vmax - s->vmin) / static_cast<float>(ny);
        uLeft = s->umin + (s->umax - s->umin) * static_cast<float>(column) / static_cast<float>(nx);
        uRight = uLeft + du;
        vTop = s->vmax - (s->vmax - s->vmin) * static_cast<float>(row) / static_cast<float>(ny);
        vBottom = vTop - dv;
    }
    DrwVertex* out = DrwBatchReserve(DRW_RUN_QUADS, 1, s->frames[SprCurrentFrame(s)].texture, 4);
    if (!out)
        return 0;
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y2, y1};
    const float us[4] = {uLeft, uLeft, uRight, uRight}, vs[4] = {vTop, vBottom, vBottom, vTop};
    for (int i = 0; i < 4; i++)
        out[i] = DrwVertex{2 * xs[i] - 1, 1 - 2 * ys[i], 0.5f, us[i], vs[i], colour};
    DrwBatchCommit();
    return 0;
}

int SprDrawUi(int handle, float x1, float y1, float x2, float y2, UiColor colour)
{
    DrwLetterboxRect(&x1, &y1, &x2, &y2);
    return SprDrawRaw(handle, x1, y1, x2, y2, colour);
}

int SprDraw(int handle, float x1, float y1, float x2, float y2)
{
    return SprDrawUi(handle, x1, y1, x2, y2, 0xffffffffu);
}

int SprDrawFrame(int handle, int slot, float x1, float y1, float x2, float y2)
{
    Sprite* s = Find(handle);
    if (!s)
        return 1;
    s->slot = slot;
    return SprDraw(handle, x1, y1, x2, y2);
}

int SprSetAnimPos(int handle, float position)
{
    Sprite* s = Find(handle);
    if (!s)
        return 1;
    s->clock = position > 1 ? 1.0f : position > 0 ? position : 0.0f;
    return 0;
}

int SprResetAnim(int handle)
{
    Sprite* s = Find(handle);
    if (!s)
        return 1;
    s->clock = 0;
    return 0;
}

void SprAdvanceClocks(float seconds)
{
    for (int i = 0; i < HndCount(sSpr.sprites); i++) {
        Sprite* s = static_cast<Sprite*>(HndGetAt(sSpr.sprites, i, nullptr));
        if (!s->animate || !(s->length > 0.1f))
            continue;
        if (s->loop) {
            s->clock = std::fmod(s->clock + seconds, s->length);
        } else if (s->clock < s->length) {
            s->clock += seconds;
            if (s->clock >= s->length)
                s->clock = s->length;
        }
    }
}

void SprUploadAll()
{
    for (int i = 0; i < HndCount(sSpr.sprites); i++) {
        Sprite* s = static_cast<Sprite*>(HndGetAt(sSpr.sprites, i, nullptr));
        for (int k = 0; s->frames && k < s->frameCount; k++) {
            if (s->frames[k].texture == 0)
                CreateTexture(s, &s->frames[k]);
        }
    }
}

void SprReleaseAll()
{
    for (int i = 0; i < HndCount(sSpr.sprites); i++)
        DeleteTextures(static_cast<Sprite*>(HndGetAt(sSpr.sprites, i, nullptr)));
}

static void FreeAll()
{
    int h = 0;
    while (HndGetAt(sSpr.sprites, 0, &h))
        FreeSprite(h);
}

void SprInit()
{
    FreeAll();
}

void SprShutdown()
{
    FreeAll();
}
