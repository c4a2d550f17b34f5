// fontgen's glyph strips on DejaVu Sans: one cell per character, each cell
// the same picture as that character's strip alone, glyphs centred and
// kept inside their cells, missing characters blank, bad requests refused.
#include "tools/fontgen/font_raster.h"

#include <gtest/gtest.h>

#include <string>

namespace {

const char* kSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Coverage of texel (x, y) of cell n.
int Alpha(const FontgenStrip& s, int cellWidth, int n, int x, int y)
{
    return s.rgba[(static_cast<size_t>(y) * s.width + n * cellWidth + x) * 4 + 3];
}

TEST(GlyphStrip, CellsMatchTheCharactersDrawnAlone)
{
    const std::string chars = "0123456789N:.-W";
    FontgenStrip strip;
    std::string error;
    ASSERT_EQ(FontgenRenderStrip(kSans, chars, 12, 20, 0x20FF40, &strip, &error), 0) << error;
    ASSERT_EQ(strip.width, 12 * static_cast<int>(chars.size()));
    ASSERT_EQ(strip.height, 20);
    EXPECT_EQ(strip.rgba[0], 0x20);
    EXPECT_EQ(strip.rgba[1], 0xFF);
    EXPECT_EQ(strip.rgba[2], 0x40);
    for (size_t n = 0; n < chars.size(); ++n) {
        FontgenStrip alone;
        ASSERT_EQ(FontgenRenderStrip(kSans, chars.substr(n, 1) + chars, 12, 20, 0x20FF40, &alone, &error), 0);
        int ink = 0, left = 12, right = -1;
        for (int y = 0; y < 20; ++y) {
            for (int x = 0; x < 12; ++x) {
                const int a = Alpha(strip, 12, static_cast<int>(n), x, y);
                EXPECT_EQ(a, Alpha(alone, 12, 0, x, y)) << chars[n] << " at " << x << "," << y;
                if (a > 64) {
                    ++ink;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
            }
        }
        EXPECT_GT(ink, 0) << chars[n];
        if (chars[n] != '-' && chars[n] != '.' && chars[n] != ':') {
            // Centred: the blank columns either side differ by at most two.
            EXPECT_LE(std::abs(left - (11 - right)), 2) << chars[n];
        }
    }
    // 'W' is the widest: the size shrank until it kept clear of the edges
    // of its cell.
    const int w = static_cast<int>(chars.find('W'));
    for (int y = 0; y < 20; ++y)
        EXPECT_LT(Alpha(strip, 12, w, 0, y) + Alpha(strip, 12, w, 11, y), 2 * 255) << y;
}

TEST(GlyphStrip, MissingCharactersAreBlankAndBadRequestsRefused)
{
    FontgenStrip strip;
    std::string error;
    // 0x81 names no character in Windows-1252.
    ASSERT_EQ(FontgenRenderStrip(kSans, std::string("1\x81"), 10, 16, 0xFFFFFF, &strip, &error), 0);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(Alpha(strip, 10, 1, x, y), 0);
    EXPECT_EQ(FontgenRenderStrip(kSans, "", 10, 16, 0, &strip, &error), 1);
    EXPECT_EQ(FontgenRenderStrip(kSans, "1", 0, 16, 0, &strip, &error), 1);
    EXPECT_EQ(FontgenRenderStrip(kSans, "1", 10, 5000, 0, &strip, &error), 1);
    EXPECT_EQ(FontgenRenderStrip("/nonexistent.ttf", "1", 10, 16, 0, &strip, &error), 1);
    EXPECT_FALSE(error.empty());
}

} // namespace
