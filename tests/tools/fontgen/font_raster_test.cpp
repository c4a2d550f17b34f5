// fontgen on Debian's DejaVu Sans: the Windows-1252 table, the cell and
// metric rules, the atlas layout, kerning grouped by first glyph with the
// next byte signed, and a written file the engine's reader accepts.
#include "tools/fontgen/font_raster.h"

#include "engine/render/gl_screen_ratio.h"
#include "tests/support/temp_folder.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <gtest/gtest.h>

#include <cstdio>

namespace {

const char* kDejaVu = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The font rasterised once for the whole program.
const FontgenFont& Dejavu16()
{
    // Function statics keep one font for all the tests that call this, so the slow work happens on
    // the first call only.
    static FontgenFont font;
    static bool made = false;
    if (!made) {
        std::string error;
        // An ASSERT cannot stand in a function that returns a value, so a failure is reported and
        // the font is returned as it is. made is set either way, so the error appears once.
        EXPECT_EQ(FontgenRasterise(kDejaVu, 16, "Morvale Sans", &font, &error), 0) << error;
        made = true;
    }
    return font;
}

} // namespace

TEST(Fontgen, Windows1252Table)
{
    struct Case {
        int byte, code;
    };
    // A result of 0 means no character. The cases take both ends of the plain ranges, remapped
    // bytes such as 0x80 (the euro sign, 0x20AC), bytes the code page leaves undefined, and two
    // values outside a byte: 0x100 and -1.
    const Case cases[] = {{0x1F, 0},      {0x20, 0x20}, {0x41, 0x41}, {0x7E, 0x7E}, {0x7F, 0},  {0x80, 0x20AC},
                          {0x81, 0},      {0x8D, 0},    {0x8F, 0},    {0x90, 0},    {0x9D, 0},  {0x9F, 0x0178},
                          {0x92, 0x2019}, {0xA0, 0xA0}, {0xE9, 0xE9}, {0xFF, 0xFF}, {0x100, 0}, {-1, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(FontgenCp1252ToUnicode(c.byte), c.code) << std::hex << c.byte;
}

// Three passes share used: the first claims the texels of each cell, the second looks around each
// cell, the third compares alpha with the claims. The second needs its own loop, since a neighbour
// with a higher code is not claimed until the first has ended.
TEST(Fontgen, GlyphsFollowTheCellRules)
{
    const FontgenFont& f = Dejavu16();
    ASSERT_GT(f.cellHeight, 0);
    // Power-of-two atlas.
    EXPECT_EQ(f.width & (f.width - 1), 0);
    // n & (n - 1) clears the lowest set bit, which leaves 0 for a power of two: 256 & 255 is 0,
    // but 192 & 191 is 128.
    EXPECT_EQ(f.height & (f.height - 1), 0);
    EXPECT_EQ(f.rgba.size(), static_cast<size_t>(f.width) * f.height * 4);
    for (int c = 0; c < 0x20; c++)
        EXPECT_FALSE(f.glyphs[c].present) << c;
    for (int c : {0x7F, 0x81, 0x8D, 0x8F, 0x90, 0x9D})
        EXPECT_FALSE(f.glyphs[c].present) << c;
    for (int c : {0x20, 0x41, 0x67, 0x80, 0xE9, 0xFF})
        EXPECT_TRUE(f.glyphs[c].present) << c;

    FT_Library lib;
    FT_Face face;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    ASSERT_EQ(FT_New_Face(lib, kDejaVu, 0, &face), 0);
    // The same 16 pixels as Dejavu16, or the advances could not be compared.
    ASSERT_EQ(FT_Set_Pixel_Sizes(face, 0, 16), 0);
    // One entry per texel: the code of the glyph whose cell holds it, or -1 for none.
    std::vector<int> used(static_cast<size_t>(f.width) * f.height, -1);
    for (int c = 0; c < FNT_GLYPHS; c++) {
        const FntGlyphRecord& g = f.glyphs[c];
        if (!g.present)
            continue;
        // The advance is kept: lead + width + trail.
        ASSERT_EQ(FT_Load_Char(face, static_cast<FT_ULong>(FontgenCp1252ToUnicode(c)), FT_LOAD_DEFAULT), 0);
        // FreeType gives the advance in 64ths of a pixel, and adding 32 before the shift rounds to
        // the nearest: 650 (10.16) gives 10, 672 (10.5) gives 11.
        EXPECT_EQ(g.lead + g.width + g.trail, static_cast<int>((face->glyph->advance.x + 32) >> 6)) << c;
        // cellRight is one short of the last column: a cell of width 9 from column 10 covers 10 to
        // 18 and has cellRight 17. cellBottom, by contrast, is the row after the last.
        EXPECT_EQ(g.cellRight, g.cellLeft + g.width - 2) << c;
        EXPECT_EQ(g.cellBottom - g.cellTop, f.cellHeight) << c;
        EXPECT_GE(g.cellLeft, 2);
        EXPECT_LE(g.cellLeft + g.width + 2, f.width);
        EXPECT_LE(g.cellBottom + 2, f.height);
        for (int y = g.cellTop; y < g.cellBottom; y++) {
            for (int x = g.cellLeft; x < g.cellLeft + g.width; x++) {
                // A reference, so that setting owner below marks the texel in used.
                int& owner = used[static_cast<size_t>(y) * f.width + x];
                ASSERT_EQ(owner, -1) << c << " overlaps " << owner;
                owner = c;
            }
        }
    }
    // A gutter of two texels around every cell holds no other glyph.
    for (int c = 0; c < FNT_GLYPHS; c++) {
        const FntGlyphRecord& g = f.glyphs[c];
        // present sits in the loop condition, so a missing glyph runs no rows.
        for (int y = g.cellTop - 2; g.present && y < g.cellBottom + 2; y++) {
            for (int x = g.cellLeft - 2; x < g.cellLeft + g.width + 2; x++) {
                const int owner = used[static_cast<size_t>(y) * f.width + x];
                // The scan crosses the cell itself too, so the glyph's own code is allowed.
                ASSERT_TRUE(owner == -1 || owner == c) << c << " meets " << owner;
            }
        }
    }
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
    // White everywhere; coverage only inside the cells.
    int covered = 0;
    for (size_t i = 0; i < used.size(); i++) {
        EXPECT_EQ(f.rgba[i * 4], 255);
        if (used[i] == -1) {
            // An ASSERT, so that a misplaced glyph gives one failure and not one per texel.
            ASSERT_EQ(f.rgba[i * 4 + 3], 0) << i;
        }
        covered += f.rgba[i * 4 + 3] != 0;
    }
    EXPECT_GT(covered, 500);
    // The baseline sits at the ascender row: 'g' reaches below it, 'A' not.
    auto lowestInk = [&f](int c) {
        const FntGlyphRecord& g = f.glyphs[c];
        // Rows count from the cell's top, which makes glyphs from different atlas rows comparable;
        // a glyph without ink gives -1.
        int lowest = -1;
        for (int y = 0; y < f.cellHeight; y++) {
            for (int x = 0; x < g.width; x++) {
                if (f.rgba[(static_cast<size_t>(g.cellTop + y) * f.width + g.cellLeft + x) * 4 + 3])
                    lowest = y;
            }
        }
        return lowest;
    };
    EXPECT_GT(lowestInk('g'), lowestInk('A'));
}

TEST(Fontgen, KerningIsGroupedByFirstGlyphWithTheNextByteSigned)
{
    const FontgenFont& f = Dejavu16();
    ASSERT_FALSE(f.kerning.empty());
    // The start the next present glyph must have, which is the sum of the counts before it. Counts
    // of 3, 0 and 2 give starts 0, 3 and 3 and a total of 5, so a glyph without pairs still
    // carries the running start.
    int expectedStart = 0;
    bool signedSeen = false;
    for (int c = 0; c < FNT_GLYPHS; c++) {
        const FntGlyphRecord& g = f.glyphs[c];
        if (!g.present)
            continue;
        EXPECT_EQ(g.kerningStart, expectedStart) << c;
        expectedStart += g.kerningCount;
        for (int i = 0; i < g.kerningCount; i++) {
            const KerningPair& p = f.kerning[static_cast<size_t>(g.kerningStart + i)];
            EXPECT_GE(p.next, -128);
            EXPECT_LE(p.next, 127);
            EXPECT_NE(p.adjustment, 0);
            // The cast brings a signed next byte back to its glyph index: -23 becomes 233, which
            // is 0xE9.
            EXPECT_TRUE(f.glyphs[static_cast<uint8_t>(p.next)].present);
            signedSeen |= p.next < 0;
        }
    }
    // The groups must use up the whole table, with no pair left outside a glyph's range.
    EXPECT_EQ(expectedStart, static_cast<int>(f.kerning.size()));
    // Without a negative next byte in the font, the range checks above would prove nothing about
    // the sign.
    EXPECT_TRUE(signedSeen);
    // "AV" closes up.
    const FntGlyphRecord& a = f.glyphs['A'];
    bool av = false;
    for (int i = 0; i < a.kerningCount; i++)
        av |= f.kerning[static_cast<size_t>(a.kerningStart + i)].next == 'V' &&
              f.kerning[static_cast<size_t>(a.kerningStart + i)].adjustment < 0;
    EXPECT_TRUE(av);
}

class FontgenFile : public TempFolderTest {};

TEST_F(FontgenFile, WrittenFontsLoadInTheEngine)
{
    std::vector<uint8_t> bytes;
    ASSERT_EQ(FontgenWrite(Dejavu16(), &bytes), 0);
    Write("f.fnt", std::string(bytes.begin(), bytes.end()));
    GlSetUiAspect(4.0f / 3.0f);
    FntInit();
    int h = 0;
    ASSERT_EQ(FntLoad(&h, "f.fnt"), 0);
    // The font's fields are read before FntShutdown ends the engine's font store.
    const Font* font = FntFind(h);
    EXPECT_STREQ(font->faceName, "Morvale Sans");
    EXPECT_EQ(font->cellHeight, Dejavu16().cellHeight);
    EXPECT_EQ(font->kerningCount, static_cast<int>(Dejavu16().kerning.size()));
    float w = 0;
    ASSERT_EQ(FntTextWidthRaw(&w, h, static_cast<float>(font->cellHeight), 1, "Morvale"), 0);
    EXPECT_GT(w, 40);
    // The font the build writes for the tests loads as well.
    int t = 0;
    EXPECT_EQ(FntLoad(&t, MORVALE_BINARY_DIR "/testdata/test.fnt"), 0);
    EXPECT_EQ(FntLoad(&t, MORVALE_BINARY_DIR "/generated/misc/misc.fnt"), 0);
    FntShutdown();
    std::string error;
    FontgenFont none;
    // A font file that cannot be opened gives 1 and a message, not an empty font reported as
    // success.
    EXPECT_EQ(FontgenRasterise("no-such-font.ttf", 16, "x", &none, &error), 1);
    EXPECT_FALSE(error.empty());
}
