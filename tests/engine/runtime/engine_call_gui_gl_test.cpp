// The 2D services as the game module and the engine's overlays reach them,
// on a real context: op 183's justifications and the frames-per-second
// overlay drawn with the font the build generates.
#include "engine/runtime/engine_call.h"
#include "engine/runtime/sys_tick.h"
#include "interface/engine_call.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"

#include <gtest/gtest.h>

namespace {
class GuiCallGl : public GuiGlTest {};
} // namespace

TEST_F(GuiCallGl, Op183JustifiesOnX)
{
    Open(640, 480);
    Write("square.fnt", SquareFont().Bytes());
    int font = 0;
    ASSERT_EQ(EngineCall(EC_FNT_LOAD, &font, "square.fnt"), 0);
    ASSERT_NE(font, 0);
    float width = 0;
    ASSERT_EQ(EngineCall(EC_FNT_TEXT_WIDTH, &width, font, 0.1, "WW"), 0);
    EXPECT_FLOAT_EQ(width, 0.15f);
    // "WW" at size 0.1 is 96 pixels wide on 640: centred on x 0.5, ended at
    // it, or started at it.
    struct Case {
        int justify, left;
    };
    const Case cases[] = {{1, 272}, {2, 224}, {0, 320}, {3, 320}};
    for (const Case& c : cases) {
        Clear();
        ASSERT_EQ(EngineCall(EC_FNT_DRAW_TEXT_JUSTIFIED, font, 0.5, 0.25, 0.1, -1, "WW", c.justify), 0);
        EXPECT_EQ(Lit(Grab()), (GuiBox{c.left, 120, c.left + 96, 168})) << c.justify;
    }
    EXPECT_EQ(EngineCall(EC_FNT_DRAW_TEXT_JUSTIFIED, 99, 0.5, 0.25, 0.1, -1, "WW", 1), 1);
    EXPECT_EQ(EngineCall(EC_FNT_RELEASE, font), 0);
    EXPECT_EQ(EngineCall(EC_FNT_RELEASE, font), 1);
}

TEST_F(GuiCallGl, TheFpsOverlayShowsText)
{
    Open(640, 480);
    ASSERT_EQ(SysSetOverlayFont(MORVALE_BINARY_DIR "/testdata/test.fnt"), 0);
    SysSetFpsOverlay(1, 0);
    SysDrawStatsOverlay(16);
    const auto px = Grab();
    const GuiBox box = Lit(px);
    // White digits inside the corner box, 0.03 of the height tall.
    EXPECT_LT(box.x1, box.x2);
    EXPECT_LE(box.y2, 15);
    EXPECT_LT(box.x2, 640 / 5);
    // Grey-white: the glyphs are drawn smaller than the font's cells.
    int bright = 0;
    for (uint32_t p : px)
        bright += (p >> 24) > 0x80 && (p >> 24) == ((p >> 8) & 0xff);
    EXPECT_GT(bright, 20);
    SysSetFpsOverlay(0, 0);
    SysFreeOverlayFont();
}
