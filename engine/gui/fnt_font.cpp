// FNT reading, sharing, the glyph loop and text widths.
#include "engine/gui/fnt_font.h"

#include "engine/core/handle_table.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/core/vfs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/img_file.h"
#include "engine/render/tex_object.h"
#include "engine/render/tex_packed.h"

#include <climits>
#include <cstdlib>
#include <cstring>

// Loads bitmap fonts into a handle table and turns text into textured quads or a width. FntLoad
// shares a font already loaded under the name; otherwise it reads and checks the file, computes
// the texture coordinates and creates the texture. The draw calls look up the handle and let
// LayGlyphs place the glyphs, which go either into the 2D batch or straight to GL. The width calls
// sum the same metrics without drawing. The packed pixels stay in memory, so FntReleaseAll can
// drop the textures and FntUploadAll can build them again under the same handles.
static struct {
    HandleTable* fonts;
} sFnt;

static Font* Find(int handle)
{
    return static_cast<Font*>(HndFind(sFnt.fonts, handle));
}

const Font* FntFind(int handle)
{
    return Find(handle);
}

// Without a context, or when creation fails, texture stays 0, which is what makes FntUploadAll try
// again.
static void CreateTexture(Font* f)
{
    if (!gGlState || !f->packed)
        return;
    GLuint name = 0;
    // Uncompressed: block compression would smear the glyph edges.
    if (TexCreateFromPacked(&name, f->texWidth, f->texHeight, 0, 0, f->packed, f->packedSize, TEX_KIND_PACKED,
                            TEX_CLAMP_S | TEX_CLAMP_T, TEX_MIP_CHAIN, 0, 1, 0) == 0)
        f->texture = static_cast<int>(name);
}

static void DeleteTexture(Font* f)
{
    // Without a context the name died with it; points gathered with it are
    // drawn before it goes.
    DrwFlush();
    if (f->texture && gGlState)
        TexDelete(static_cast<GLuint>(f->texture));
    f->texture = 0;
}

static void FreeFont(int handle)
{
    Font* f = Find(handle);
    if (!f)
        return;
    DeleteTexture(f);
    MemFree(f->packed);
    MemFree(f->kerning);
    // The entry goes last, because f points to it and its buffers have to be freed first.
    HndRemove(sFnt.fonts, handle);
}

// Bytes between the read position and the end of the file.
static int Remaining(int file)
{
    // The position is restored after the look at the end, so the next read goes on where the last
    // one stopped.
    const int position = VfsTell(file);
    VfsSeek(file, 0, 2);
    const int end = VfsTell(file);
    VfsSeek(file, position, 0);
    return end - position;
}

// A short read counts as a failure. The length is 64-bit so that an oversized one is refused
// before it is narrowed to int.
static int ReadExact(int file, void* out, int64_t length)
{
    if (length < 0 || length > INT_MAX)
        return 1;
    return VfsRead(file, static_cast<int>(length), out) == length ? 0 : 1;
}

// Every size and index is checked against the file and the font's own
// tables, so a damaged file is refused instead of drawing from outside the
// texture or the kerning pairs.
static int CheckGlyph(const FontGlyph& g, int width, int height, int kerningCount)
{
    // An absent glyph is skipped when drawing and measuring, so its other values do not matter.
    if (!g.present)
        return 0;
    // The right edge used for drawing is cellRight + 2, so that sum must fit: in a texture 256
    // wide, 254 passes and 255 is refused. The 64-bit sum cannot wrap for a huge cellRight.
    if (g.cellLeft < 0 || static_cast<int64_t>(g.cellRight) + 2 < g.cellLeft ||
        static_cast<int64_t>(g.cellRight) + 2 > width)
        return 1;
    if (g.cellTop < 0 || g.cellBottom < g.cellTop || g.cellBottom > height)
        return 1;
    // This lets Kerning index the pairs without a check: with 100 pairs, start 90 and count 10
    // pass, start 91 and count 10 do not.
    if (g.kerningStart < 0 || g.kerningCount < 0 ||
        static_cast<int64_t>(g.kerningStart) + g.kerningCount > kerningCount)
        return 1;
    return 0;
}

// A 2D pixel kind whose deflate stream holds exactly width x height pixels.
static int CheckPacked(const uint8_t* packed, int size, int width, int height)
{
    if (size < 8)
        return 1;
    int32_t kind;
    std::memcpy(&kind, packed, 4);
    if (kind != TEX_PACKED_RGBA && kind != TEX_PACKED_RGB && kind != TEX_PACKED_ALPHA && kind != TEX_PACKED_BYTE)
        return 1;
    uint8_t* pixels = nullptr;
    // The pixels are unpacked once just to learn whether the stream is whole, and then thrown
    // away. A bad stream thus fails the load rather than a later upload.
    const int status = TexInflate(&pixels, packed, size, width, height, nullptr, 0);
    MemFree(pixels);
    return status;
}

// Reads the parts in file order, from behind the magic. On failure f is left partly filled, with
// its buffers still attached for the caller to free.
static int ReadFont(Font* f, int file)
{
    char face[FNT_NAME_SIZE];
    int32_t cellHeight = 0;
    // The cell height must be positive because text scaling and widths divide by it.
    if (ReadExact(file, face, sizeof(face)) != 0 || ReadExact(file, &cellHeight, 4) != 0 || cellHeight <= 0)
        return 1;
    // The file may hold no terminator, so one is forced before the name is copied as a string.
    face[FNT_NAME_SIZE - 1] = 0;
    StrCopy(f->faceName, sizeof(f->faceName), face);
    f->cellHeight = cellHeight;
    for (FontGlyph& g : f->glyphs) {
        FntGlyphRecord r;
        if (ReadExact(file, &r, sizeof(r)) != 0)
            return 1;
        g.present = r.present;
        g.lead = r.lead;
        g.width = r.width;
        g.trail = r.trail;
        g.cellLeft = r.cellLeft;
        g.cellRight = r.cellRight;
        g.cellTop = r.cellTop;
        g.cellBottom = r.cellBottom;
        g.kerningStart = r.kerningStart;
        g.kerningCount = r.kerningCount;
    }
    int32_t pairs = 0;
    if (ReadExact(file, &pairs, 4) != 0 || pairs < 0)
        return 1;
    if (pairs > 0) {
        // Computed in 64 bits: 300,000,000 pairs would need 2,400,000,000 bytes, more than an int
        // holds. Once the sum is within Remaining, the cast to int below loses nothing.
        const int64_t bytes = static_cast<int64_t>(pairs) * sizeof(KerningPair);
        // A count beyond the file's end fails before anything is allocated.
        if (bytes > Remaining(file))
            return 1;
        f->kerning = static_cast<KerningPair*>(MemAlloc(static_cast<int>(bytes)));
        if (!f->kerning || ReadExact(file, f->kerning, bytes) != 0)
            return 1;
        f->kerningCount = pairs;
    }
    int32_t sizes[3];
    if (ReadExact(file, sizes, sizeof(sizes)) != 0)
        return 1;
    const int width = sizes[0], height = sizes[1], packedSize = sizes[2];
    if (width <= 0 || height <= 0 || width > IMG_MAX_SIDE || height > IMG_MAX_SIDE || packedSize < 8)
        return 1;
    if (packedSize > Remaining(file))
        return 1;
    f->packed = static_cast<uint8_t*>(MemAlloc(packedSize));
    if (!f->packed || ReadExact(file, f->packed, packedSize) != 0)
        return 1;
    f->packedSize = packedSize;
    f->texWidth = width;
    f->texHeight = height;
    // The glyphs can be checked only now, since the pair count and texture size they are checked
    // against come after them in the file.
    for (const FontGlyph& g : f->glyphs) {
        if (CheckGlyph(g, width, height, f->kerningCount) != 0)
            return 1;
    }
    return CheckPacked(f->packed, packedSize, width, height);
}

static void ComputeTexCoords(Font* f)
{
    const float w = static_cast<float>(f->texWidth), h = static_cast<float>(f->texHeight);
    for (FontGlyph& g : f->glyphs) {
        if (!g.present)
            continue;
        // Glyph rows run top-first in the texture.
        const float left = static_cast<float>(g.cellLeft) / w, right = static_cast<float>(g.cellRight + 2) / w;
        const float top = static_cast<float>(g.cellTop) / h, bottom = static_cast<float>(g.cellBottom) / h;
        const float u[4] = {left, right, right, left}, v[4] = {top, top, bottom, bottom};
        std::memcpy(g.u, u, sizeof(u));
        std::memcpy(g.v, v, sizeof(v));
    }
}

int FntLoad(int* handle, const char* file)
{
    if (!handle)
        return 1;
    *handle = 0;
    // A longer name would be cut into another font's key.
    if (!file || std::strlen(file) >= FNT_NAME_SIZE)
        return 1;
    int h = 0;
    for (int i = 0; i < HndCount(sFnt.fonts); i++) {
        Font* f = static_cast<Font*>(HndGetAt(sFnt.fonts, i, &h));
        // Names are compared without regard to case. A hit only adds a reference, so each
        // successful load needs its own FntRelease.
        if (StrICmp1252(f->fileName, file) == 0) {
            f->refCount++;
            *handle = h;
            return 0;
        }
    }
    int vfs = 0;
    if (VfsOpen(&vfs, file) != 0)
        return 1;
    char magic[4];
    // Four bytes are compared, so the zero byte after the letters must match too.
    if (ReadExact(vfs, magic, 4) != 0 || std::memcmp(magic, "FNT", 4) != 0) {
        VfsClose(vfs);
        return 1;
    }
    Font* f = static_cast<Font*>(HndAdd(sFnt.fonts, &h, sizeof(Font)));
    const int status = f ? ReadFont(f, vfs) : 1;
    VfsClose(vfs);
    if (status != 0) {
        FreeFont(h);
        return 1;
    }
    ComputeTexCoords(f);
    // The result is not part of the load's status: a font loaded without a context is valid and
    // gets its texture from FntUploadAll.
    CreateTexture(f);
    StrCopy(f->fileName, sizeof(f->fileName), file);
    f->refCount = 1;
    *handle = h;
    return 0;
}

int FntRelease(int handle)
{
    Font* f = Find(handle);
    if (!f)
        return 1;
    // After two loads the first release leaves the count at 1 and the font in place; the second
    // frees it.
    if (--f->refCount < 1)
        FreeFont(handle);
    return 0;
}

// The adjustment of the pair of glyph g whose next character is the byte
// read as a signed 8-bit value; 0 when there is none.
static int Kerning(const Font* f, const FontGlyph& g, char next)
{
    // Bytes from 128 up become negative to match the file's pairs: 233 is looked up as -23. The
    // first matching pair wins.
    const int32_t want = static_cast<int8_t>(next);
    for (int i = 0; i < g.kerningCount; i++) {
        const KerningPair& p = f->kerning[g.kerningStart + i];
        if (p.next == want)
            return p.adjustment;
    }
    return 0;
}

// The advance of the text in font pixels: glyphs and kerning.
static int64_t Advance(const Font* f, const char* text)
{
    int64_t sum = 0;
    for (const char* c = text; c && *c; c++) {
        const FontGlyph& g = f->glyphs[static_cast<uint8_t>(*c)];
        // An absent glyph adds neither width nor kerning. LayGlyphs skips it the same way, so
        // measured and drawn text agree.
        if (!g.present)
            continue;
        sum += static_cast<int64_t>(g.lead) + g.width + g.trail;
        if (c[1])
            sum += Kerning(f, g, c[1]);
    }
    return sum;
}

// The glyphs of the text from (x, y) down to y - height * scaleY, each a quad
// of top-left, bottom-left, bottom-right, top-right (the winding of every
// other 2D quad), handed to sink four points at a time.
template <typename Sink>
static void LayGlyphs(const Font* f, float x, float y, float z, float height, float scaleX, float scaleY,
                      UiColor colour, const char* text, Sink sink)
{
    // Units per font pixel across: height 0.1, cell height 50 and scaleX 0.75 give 0.0015.
    const float l = height / static_cast<float>(f->cellHeight) * scaleX;
    const float bottom = y - height * scaleY;
    for (const char* c = text; c && *c; c++) {
        const FontGlyph& g = f->glyphs[static_cast<uint8_t>(*c)];
        if (!g.present)
            continue;
        x += static_cast<float>(g.lead) * l;
        const float right = x + static_cast<float>(g.width) * l;
        const float xs[4] = {x, x, right, right}, ys[4] = {y, bottom, bottom, y};
        // The quad runs top-left, bottom-left, bottom-right, top-right, while the glyph's u and v
        // run top-left, top-right, bottom-right, bottom-left. This table maps one order to the
        // other.
        const int corner[4] = {0, 3, 2, 1};
        DrwVertex quad[4];
        for (int i = 0; i < 4; i++)
            quad[i] = DrwVertex{xs[i], ys[i], z, g.u[corner[i]], g.v[corner[i]], colour};
        sink(quad);
        // The pen was already moved by the lead. With lead 1, width 10 and trail 2 the quad covers
        // 1 to 11 and the pen ends at 13, as in Advance.
        x += static_cast<float>(g.width) * l + static_cast<float>(g.trail) * l;
        if (c[1])
            x += static_cast<float>(Kerning(f, g, c[1])) * l;
    }
}

int FntDrawRaw(int handle, float x, float y, float z, float height, float scaleX, float scaleY, UiColor colour,
               const char* text)
{
    const Font* f = Find(handle);
    if (!f)
        return 1;
    if (!gGlState)
        return 0;
    // In the caller's matrices (the scene's name tags): what was gathered
    // goes first, then the text as one primitive.
    DrwFlush();
    // Must follow the flush, which draws with its own state and texture and turns the depth test
    // back on.
    DrwSet2DState(1);
    GlBindTexture(f->texture);
    GlExtProcs& p = gGlProcs;
    p.glBegin(GL_QUADS);
    LayGlyphs(f, x, y, z, height, scaleX, scaleY, colour, text, [&](const DrwVertex* quad) {
        for (int i = 0; i < 4; i++) {
            DrwSendColor(quad[i].colour);
            p.glTexCoord2f(quad[i].u, quad[i].v);
            p.glVertex3f(quad[i].x, quad[i].y, quad[i].z);
        }
    });
    p.glEnd();
    GlSetDepthTestOff(0);
    return 0;
}

// The text in the UI's identity matrices, gathered with the other 2D
// primitives.
static int DrawIdentity(const Font* f, float x, float y, float height, float scaleX, float scaleY, UiColor colour,
                        const char* text)
{
    LayGlyphs(f, x, y, 0.5f, height, scaleX, scaleY, colour, text, [&](const DrwVertex* quad) {
        // Room is taken glyph by glyph, so text of any length fits: a full block is drawn and
        // filled anew. The points are written at once, before another reserve can reuse the block.
        // Null, without a context, skips the glyph.
        if (DrwVertex* out = DrwBatchReserve(DRW_RUN_QUADS, 1, f->texture, 4))
            for (int i = 0; i < 4; i++)
                out[i] = quad[i];
    });
    DrwBatchCommit();
    return 0;
}

int FntDrawText(int handle, float x, float y, float size, UiColor colour, const char* text)
{
    if (!Find(handle))
        return 1;
    // The scales keep glyph proportions inside the UI area. For a UI aspect of 4/3, a 16/9 target
    // gives sx 0.5625 and sy 1, and a square target gives 0.75 for both.
    const float u = GlGetUiAspect(), s = DrwTargetAspect();
    float sx, sy;
    if (s > u) {
        sx = 1 / s;
        sy = 1;
    } else {
        sx = 1 / u;
        sy = s / u;
    }
    DrwLetterboxPoint(&x, &y);
    // Clip space runs from -1 to 1 with y upwards, so the point (0, 0) becomes (-1, 1) and size is
    // doubled.
    return DrawIdentity(Find(handle), 2 * x - 1, 1 - 2 * y, 2 * size, sx, sy, colour, text);
}

int FntDrawTextRaw(int handle, float x, float y, float size, UiColor colour, const char* text)
{
    if (!Find(handle))
        return 1;
    // No letterbox correction: the UI aspect is used whatever the target's is, so glyphs stretch
    // with the target.
    return DrawIdentity(Find(handle), 2 * x - 1, 1 - 2 * y, 2 * size, 1 / GlGetUiAspect(), 1, colour, text);
}

// With an advance of 200, cell height 50, size 0.1 and UI aspect 4/3 the width is 0.3.
int FntTextWidth(float* width, int handle, float size, const char* text)
{
    const Font* f = Find(handle);
    if (!f || !width)
        return 1;
    *width = static_cast<float>(Advance(f, text)) * size / (static_cast<float>(f->cellHeight) * GlGetUiAspect());
    return 0;
}

// Uses the scale of LayGlyphs, so the result matches what FntDrawRaw covers with the same height
// and scaleX.
int FntTextWidthRaw(float* width, int handle, float height, float scaleX, const char* text)
{
    const Font* f = Find(handle);
    if (!f || !width)
        return 1;
    *width = static_cast<float>(Advance(f, text)) * height / static_cast<float>(f->cellHeight) * scaleX;
    return 0;
}

void FntUploadAll()
{
    for (int i = 0; i < HndCount(sFnt.fonts); i++) {
        Font* f = static_cast<Font*>(HndGetAt(sFnt.fonts, i, nullptr));
        // Fonts that still have a texture are left alone, so a repeated call creates no
        // duplicates.
        if (f->texture == 0)
            CreateTexture(f);
    }
}

// Handles, reference counts, metrics and packed pixels all stay; only the textures go.
void FntReleaseAll()
{
    for (int i = 0; i < HndCount(sFnt.fonts); i++)
        DeleteTexture(static_cast<Font*>(HndGetAt(sFnt.fonts, i, nullptr)));
}

static void FreeAll()
{
    int h = 0;
    // Each removal shortens the table, so index 0 is asked for until nothing is left. Reference
    // counts are ignored here.
    while (HndGetAt(sFnt.fonts, 0, &h))
        FreeFont(h);
}

void FntInit()
{
    FreeAll();
}

void FntShutdown()
{
    FreeAll();
}
