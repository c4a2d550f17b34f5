// Rasterising, atlas packing and the FNT writer of fontgen.
#include "tools/fontgen/font_raster.h"

#include "engine/render/tex_packed.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <memory>

// Draws glyphs with FreeType into RGBA texels, either as a packed atlas with metrics and kerning
// or as a strip of equal cells, and serialises the atlas form to bytes. Characters are
// Windows-1252 bytes throughout, and this function maps each to the Unicode code used for the font
// lookup, with 0 for none. FontgenRasterise fills a FontgenFont, which FontgenWrite then turns
// into the file's contents; FontgenRenderStrip stands apart from both. In both images the colour
// is uniform and the shape lies in the alpha channel alone.
int FontgenCp1252ToUnicode(int byte)
{
    // 0x80..0x9F; 0 marks the bytes Windows-1252 leaves undefined.
    static const uint16_t kHigh[32] = {
        0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
        0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
        0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
    };
    // Control codes, DEL and values outside a byte have no glyph.
    if (byte < 0x20 || byte == 0x7F || byte > 0xFF)
        return 0;
    // This is the one range where Windows-1252 departs from Latin-1: 0x99 reads entry 25 and gives
    // 0x2122, the trade mark sign.
    if (byte >= 0x80 && byte < 0xA0)
        return kHigh[byte - 0x80];
    // The remaining bytes equal their Unicode codes, so 0xE9 stays 0xE9.
    return byte;
}

namespace {

// Releases the library on each way out of a function, also when opening the font failed halfway.
// It must be declared before the FtFace that uses it: locals are destroyed in reverse order, and a
// face has to go before its library.
struct FtLibrary {
    FT_Library lib = nullptr;
    ~FtLibrary()
    {
        if (lib)
            FT_Done_FreeType(lib);
    }
};

struct FtFace {
    FT_Face face = nullptr;
    ~FtFace()
    {
        if (face)
            FT_Done_Face(face);
    }
};

// One glyph's coverage, a byte per texel, already cut to the cell height. It is held here until
// the atlas size is known.
struct Bitmap {
    int rows = 0, width = 0;
    std::vector<uint8_t> coverage;
};

// FreeType measures in 1/64 pixel. Adding 32 before the shift rounds to the nearest pixel: 90
// gives 122 >> 6 = 1, and 100 gives 132 >> 6 = 2.
int RoundPixels(FT_Pos v)
{
    return static_cast<int>((v + 32) >> 6);
}

// Places the glyph cells left to right in rows of the given width; the
// height used, or -1 when a glyph is wider than the row.
int Layout(FontgenFont* font, int width)
{
    int x = FONTGEN_GUTTER / 2, y = FONTGEN_GUTTER / 2;
    for (FntGlyphRecord& g : font->glyphs) {
        if (!g.present)
            continue;
        // This also guarantees that a glyph fits once it has moved to a fresh row, so one wrap
        // below is enough.
        if (g.width + FONTGEN_GUTTER > width)
            return -1;
        if (x + g.width + FONTGEN_GUTTER / 2 > width) {
            x = FONTGEN_GUTTER / 2;
            y += font->cellHeight + FONTGEN_GUTTER;
        }
        // Each call overwrites the cells of the one before, so the coordinates that remain belong
        // to the last width tried.
        g.cellLeft = x;
        g.cellRight = x + g.width - 2;
        g.cellTop = y;
        g.cellBottom = y + font->cellHeight;
        // A whole gutter separates neighbours and half of one runs along the border. With a gutter
        // of 2, a glyph 5 wide at x = 1 puts the next at 8.
        x += g.width + FONTGEN_GUTTER;
    }
    return y + font->cellHeight + FONTGEN_GUTTER / 2;
}

// The smallest power of two not below n: 130 gives 256, 256 stays 256, and 0 or 1 gives 1.
int PowerOfTwo(int n)
{
    int p = 1;
    while (p < n)
        p <<= 1;
    return p;
}

} // namespace

// Returns 0, or 1 with *error set when the font cannot be opened or sized. pixelHeight is the
// nominal size passed to FreeType; the cell height comes from the font's own metrics and may
// differ from it.
int FontgenRasterise(const char* fontFile, int pixelHeight, const char* faceName, FontgenFont* out, std::string* error)
{
    *out = FontgenFont{};
    FtLibrary ft;
    FtFace face;
    if (FT_Init_FreeType(&ft.lib) != 0 || FT_New_Face(ft.lib, fontFile, 0, &face.face) != 0 ||
        FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(pixelHeight)) != 0) {
        *error = std::string("cannot open the font ") + fontFile;
        return 1;
    }
    const FT_Size_Metrics& m = face.face->size->metrics;
    const int ascender = RoundPixels(m.ascender);
    out->faceName = faceName;
    // The descender is negative below the baseline, so subtracting it adds its depth: 12 and -3
    // make a cell of 15.
    out->cellHeight = std::max(1, ascender - RoundPixels(m.descender));
    Bitmap bitmaps[FNT_GLYPHS];
    FT_UInt indices[FNT_GLYPHS] = {};
    for (int c = 0; c < FNT_GLYPHS; c++) {
        const int code = FontgenCp1252ToUnicode(c);
        // Index 0 is the font's missing-glyph box. Treating it as absent keeps that box out of the
        // atlas.
        const FT_UInt index = code ? FT_Get_Char_Index(face.face, static_cast<FT_ULong>(code)) : 0;
        if (index == 0 || FT_Load_Glyph(face.face, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face.face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        // The width test lets blank glyphs such as the space through, since they still need their
        // advance.
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY && b.width > 0)
            continue;
        FntGlyphRecord& g = out->glyphs[c];
        g.present = 1;
        g.lead = slot->bitmap_left;
        g.width = static_cast<int>(b.width);
        // Chosen so that lead + width + trail equals the rounded advance: 9 with a lead of 1 and a
        // width of 7 leaves 1. It is negative when the ink reaches past the advance.
        g.trail = RoundPixels(slot->advance.x) - g.lead - g.width;
        indices[c] = index;
        // The bitmap cut to the cell: rows above the ascender or below the
        // descender are dropped.
        Bitmap& bm = bitmaps[c];
        bm.width = g.width;
        bm.rows = out->cellHeight;
        bm.coverage.assign(static_cast<size_t>(bm.width) * bm.rows, 0);
        for (int row = 0; row < static_cast<int>(b.rows); row++) {
            // bitmap_top is the height of the top row above the baseline, so with an ascender of
            // 12 and a top of 9 the first row lands at y = 3.
            const int y = ascender - slot->bitmap_top + row;
            if (y < 0 || y >= bm.rows)
                continue;
            std::memcpy(&bm.coverage[static_cast<size_t>(y) * bm.width],
                        b.buffer + static_cast<ptrdiff_t>(row) * b.pitch, static_cast<size_t>(bm.width));
        }
    }
    // Kerning pairs, grouped by first glyph; the next byte stored signed.
    if (FT_HAS_KERNING(face.face)) {
        for (int c = 0; c < FNT_GLYPHS; c++) {
            FntGlyphRecord& g = out->glyphs[c];
            if (!g.present)
                continue;
            // Each glyph refers to its pairs as a start and a count in the one shared list, so the
            // pairs of a glyph must be added together, before those of the next.
            g.kerningStart = static_cast<int32_t>(out->kerning.size());
            for (int n = 0; n < FNT_GLYPHS; n++) {
                FT_Vector delta{};
                if (!out->glyphs[n].present ||
                    FT_Get_Kerning(face.face, indices[c], indices[n], FT_KERNING_DEFAULT, &delta) != 0)
                    continue;
                const int adjustment = RoundPixels(delta.x);
                // Pairs that round to zero are left out. The cast wraps bytes above 127, so 200 is
                // stored as -56.
                if (adjustment != 0)
                    out->kerning.push_back({static_cast<int8_t>(n), adjustment});
            }
            g.kerningCount = static_cast<int32_t>(out->kerning.size()) - g.kerningStart;
        }
    }
    // The narrowest power-of-two width whose rows fit a square atlas.
    int width = 16, height = 0;
    for (;; width *= 2) {
        height = Layout(out, width);
        // Rows 130 high round up to 256 and fit a width of 256; rows 300 high need 512, so the
        // width doubles and the layout starts again.
        if (height > 0 && PowerOfTwo(height) <= width)
            break;
    }
    out->width = width;
    out->height = PowerOfTwo(height);
    out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
    // Clear texels are white too, so filtering across a glyph's edge blends white with white and
    // leaves no dark fringe.
    for (size_t i = 0; i < out->rgba.size(); i += 4)
        out->rgba[i] = out->rgba[i + 1] = out->rgba[i + 2] = 255;
    for (int c = 0; c < FNT_GLYPHS; c++) {
        const FntGlyphRecord& g = out->glyphs[c];
        const Bitmap& bm = bitmaps[c];
        for (int y = 0; g.present && y < bm.rows; y++) {
            for (int x = 0; x < bm.width; x++) {
                const size_t at = (static_cast<size_t>(g.cellTop + y) * out->width + g.cellLeft + x) * 4;
                out->rgba[at + 3] = bm.coverage[static_cast<size_t>(y) * bm.width + x];
            }
        }
    }
    return 0;
}

// Draws one cell per byte of chars, side by side, in the colour 0xRRGGBB. A character the font
// lacks leaves its cell blank, so character n is always found at n * cellWidth.
int FontgenRenderStrip(const char* fontFile, const std::string& chars, int cellWidth, int cellHeight, uint32_t rgb,
                       FontgenStrip* out, std::string* error)
{
    *out = FontgenStrip{};
    if (chars.empty() || cellWidth < 1 || cellWidth > 1024 || cellHeight < 1 || cellHeight > 1024) {
        *error = "a strip needs characters and cells of 1..1024 texels";
        return 1;
    }
    FtLibrary ft;
    FtFace face;
    if (FT_Init_FreeType(&ft.lib) != 0 || FT_New_Face(ft.lib, fontFile, 0, &face.face) != 0) {
        *error = std::string("cannot open the font ") + fontFile;
        return 1;
    }
    // The largest size whose line height fits the cell and whose glyphs all
    // fit its width.
    int ascender = 0;
    // The loop leaves both ascender and the face at the size it stopped on, and the drawing below
    // relies on the two matching.
    for (int pixels = cellHeight; pixels >= 1; --pixels) {
        if (FT_Set_Pixel_Sizes(face.face, 0, static_cast<FT_UInt>(pixels)) != 0)
            continue;
        const FT_Size_Metrics& m = face.face->size->metrics;
        ascender = RoundPixels(m.ascender);
        if (ascender - RoundPixels(m.descender) > cellHeight)
            continue;
        int widest = 0;
        // unsigned char keeps bytes from 0x80 up positive, as the table lookup needs.
        for (unsigned char c : chars) {
            const int code = FontgenCp1252ToUnicode(c);
            const FT_UInt index = code ? FT_Get_Char_Index(face.face, static_cast<FT_ULong>(code)) : 0;
            // Loading without rendering is enough for measuring. The shift drops the fraction and
            // the 1 makes up for it: a width of 544, or 8.5 pixels, counts as 9.
            if (index != 0 && FT_Load_Glyph(face.face, index, FT_LOAD_DEFAULT) == 0)
                widest = std::max(widest, static_cast<int>(face.face->glyph->metrics.width >> 6) + 1);
        }
        if (widest <= cellWidth)
            break;
    }
    const int lineHeight = ascender - RoundPixels(face.face->size->metrics.descender);
    // Centres the line box rather than each glyph, so all characters share one baseline. A line of
    // 27 in a cell of 32 starts at 2.
    const int top = (cellHeight - lineHeight) / 2;
    out->width = cellWidth * static_cast<int>(chars.size());
    out->height = cellHeight;
    out->rgba.assign(static_cast<size_t>(out->width) * out->height * 4, 0);
    for (size_t i = 0; i < out->rgba.size(); i += 4) {
        out->rgba[i] = static_cast<uint8_t>(rgb >> 16);
        out->rgba[i + 1] = static_cast<uint8_t>(rgb >> 8);
        out->rgba[i + 2] = static_cast<uint8_t>(rgb);
    }
    for (size_t n = 0; n < chars.size(); ++n) {
        const int code = FontgenCp1252ToUnicode(static_cast<unsigned char>(chars[n]));
        const FT_UInt index = code ? FT_Get_Char_Index(face.face, static_cast<FT_ULong>(code)) : 0;
        if (index == 0 || FT_Load_Glyph(face.face, index, FT_LOAD_RENDER) != 0)
            continue;
        const FT_GlyphSlot slot = face.face->glyph;
        const FT_Bitmap& b = slot->bitmap;
        if (b.pixel_mode != FT_PIXEL_MODE_GRAY)
            continue;
        // Centres the ink itself and ignores the glyph's bearing and advance. With cells of 20, a
        // bitmap 9 wide in cell 3 starts at 60 + 5 = 65.
        const int left = static_cast<int>(n) * cellWidth + (cellWidth - static_cast<int>(b.width)) / 2;
        for (int row = 0; row < static_cast<int>(b.rows); row++) {
            const int y = top + ascender - slot->bitmap_top + row;
            if (y < 0 || y >= cellHeight)
                continue;
            for (int col = 0; col < static_cast<int>(b.width); col++) {
                const int x = left + col;
                // Keeps a glyph wider than its cell from spilling into the neighbouring one.
                if (x < static_cast<int>(n) * cellWidth || x >= static_cast<int>(n + 1) * cellWidth)
                    continue;
                out->rgba[(static_cast<size_t>(y) * out->width + x) * 4 + 3] =
                    b.buffer[static_cast<ptrdiff_t>(row) * b.pitch + col];
            }
        }
    }
    return 0;
}

// Appends the value's bytes as they lie in memory, so byte order and struct layout become part of
// the format. Taking a reference keeps an array whole instead of turning it into a pointer.
template <class T> static void Put(std::vector<uint8_t>* out, const T& value)
{
    // resize and copy: GCC 12 warns falsely about a range insert here.
    const size_t at = out->size();
    out->resize(at + sizeof(T));
    std::memcpy(out->data() + at, &value, sizeof(T));
}

// The order of the Put calls is the file layout: magic, face name, cell height, glyphs, kerning
// count and pairs, atlas size, then the packed texels. The result is that of the texel writer.
int FontgenWrite(const FontgenFont& font, std::vector<uint8_t>* out)
{
    out->clear();
    const char magic[4] = {'F', 'N', 'T', 0};
    Put(out, magic);
    char face[FNT_NAME_SIZE] = {};
    // The zeroed buffer and the limit of one less than its size keep a terminating zero, even when
    // a long name is cut.
    std::strncpy(face, font.faceName.c_str(), FNT_NAME_SIZE - 1);
    Put(out, face);
    Put(out, static_cast<int32_t>(font.cellHeight));
    // The glyph table goes out without a count, unlike the kerning pairs, whose number varies from
    // font to font.
    for (const FntGlyphRecord& g : font.glyphs)
        Put(out, g);
    Put(out, static_cast<int32_t>(font.kerning.size()));
    for (const KerningPair& p : font.kerning)
        Put(out, p);
    Put(out, static_cast<int32_t>(font.width));
    Put(out, static_cast<int32_t>(font.height));
    return TexWritePackedBlock(font.rgba.data(), static_cast<int>(font.rgba.size()), TEX_PACKED_RGBA, out);
}
