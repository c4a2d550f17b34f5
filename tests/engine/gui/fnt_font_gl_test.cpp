// Text on a real context: the size and width of text on pillar- and
// letter-boxed targets, and the glyph loop's lead, trail and kerning as
// pixels.
#include "engine/gui/fnt_font.h"

#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"

#include <gtest/gtest.h>

namespace {
class FntGl : public GuiGlTest {
protected:
    int Load(const std::string& bytes, const char* name = "f.fnt")
    {
        Write(name, bytes);
        int h = 0;
        EXPECT_EQ(FntLoad(&h, name), 0);
        return h;
    }
};
} // namespace

TEST_F(FntGl, TextKeepsItsProportionsOnAnyTarget)
{
    struct Case {
        int w, h;
        GuiBox box;
    };
    // "WW" at size 0.5 on a UI of 4:3: 0.5 of the UI height tall, two cells
    // (0.75 of the UI width) wide.
    const Case cases[] = {
        {640, 360, {80, 0, 440, 180}}, // pillar-box: size x target height, U/S x the width
        {640, 512, {0, 16, 480, 256}}, // letter-box: the UI is 0.9375 of the height
        {640, 480, {0, 0, 480, 240}},
    };
    for (const Case& c : cases) {
        Open(c.w, c.h);
        const int f = Load(SquareFont().Bytes());
        float width = 0;
        ASSERT_EQ(FntTextWidth(&width, f, 0.5f, "WW"), 0);
        EXPECT_FLOAT_EQ(width, 0.75f);
        ASSERT_EQ(FntDrawText(f, 0, 0, 0.5f, 0xffffffff, "WW"), 0);
        const auto px = Grab();
        EXPECT_EQ(Lit(px), c.box) << c.w << "x" << c.h;
        FntRelease(f);
    }
}

TEST_F(FntGl, LeadTrailAndKerningPlaceTheGlyphs)
{
    Open(640, 480);
    const int f = Load(TwoGlyphFont(-1).Bytes());
    // Size 0.1: a font pixel is 6 screen pixels each way; the text starts at
    // x 64, y 96. A's quad: 64 + 6 .. + 24; é after A's advance (7) and the
    // pair (-1): 64 + 36.
    ASSERT_EQ(FntDrawText(f, 0.1f, 0.2f, 0.1f, 0xff00ff00, "A\xE9"), 0);
    auto px = Grab();
    std::string row;
    for (int x = 60; x < 124; x++)
        row += At(px, x, 120) ? '#' : '.';
    EXPECT_EQ(row, std::string(10, '.') + std::string(24, '#') + std::string(6, '.') + std::string(18, '#') +
                       std::string(6, '.'));
    EXPECT_EQ(At(px, 80, 120), 0x00ff00u);
    EXPECT_EQ(Lit(px).y1, 96);
    EXPECT_EQ(Lit(px).y2, 144);
    // Raw text ignores the letter-box: the same here, as the aspects agree.
    Clear();
    ASSERT_EQ(FntDrawTextRaw(f, 0.1f, 0.2f, 0.1f, 0xff00ff00, "A\xE9"), 0);
    EXPECT_EQ(Lit(Grab()), Lit(px));
    // Absent bytes take no room and no texture is needed to draw the empty
    // text.
    Clear();
    ASSERT_EQ(FntDrawText(f, 0.1f, 0.2f, 0.1f, 0xffffffff, "BBB"), 0);
    ASSERT_EQ(FntDrawText(f, 0.1f, 0.2f, 0.1f, 0xffffffff, ""), 0);
    EXPECT_EQ(Lit(Grab()), GuiBox{});
}

TEST_F(FntGl, ANewContextDrawsTheSamePixels)
{
    Open(320, 240);
    Write("s.tga", "");
    const int f = Load(TwoGlyphFont().Bytes());
    auto draw = [f] {
        FntDrawText(f, 0.2f, 0.3f, 0.2f, 0xffffffff,
                    "A\xE9"
                    "A");
    };
    draw();
    const auto before = Grab();
    ASSERT_NE(Lit(before), GuiBox{});
    FntReleaseAll();
    EXPECT_EQ(FntFind(f)->texture, 0);
    Open(320, 240);
    FntUploadAll();
    EXPECT_NE(FntFind(f)->texture, 0);
    draw();
    EXPECT_TRUE(Grab() == before);
}
