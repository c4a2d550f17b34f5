// The 2D services as the game module and the engine's overlays reach them,
// on a real context: op 183's justifications and the frames-per-second
// overlay drawn with the font the build generates.
#include "engine/gui/fnt_font.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/runtime/engine_call.h"
#include "engine/runtime/sys_tick.h"
#include "interface/engine_call.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

int gWindow;

int CreateWindow(int width, int height, int, int* cw, int* ch, const DspRect*)
{
    PlatWindowDesc d{};
    d.title = "gui";
    d.width = width;
    d.height = height;
    gWindow = PlatWindowCreate(&d);
    if (gWindow)
        PlatWindowGetClientSize(gWindow, cw, ch);
    return gWindow;
}

void DestroyWindow()
{
    PlatWindowDestroy(gWindow);
    gWindow = 0;
}

class GuiCallGl : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GlRendererInit(nullptr);
        FntInit();
        ASSERT_EQ(DspInit(0, ""), 0);
        ASSERT_EQ(DspCreateWindow(kW, kH, 32, 0, 0, 0, CreateWindow), 0);
    }
    void TearDown() override
    {
        FntShutdown();
        DspDestroyWindow(DestroyWindow);
        GlRendererShutdown();
        TempFolderTest::TearDown();
    }
    static void Clear()
    {
        GlSetClearColor(0, 0, 0);
        GlClearColorDepth();
    }
    // Columns and rows holding lit pixels: x1, y1 (from the top), x2, y2.
    static std::vector<int> LitBox()
    {
        std::vector<uint8_t> px(kW * kH * 4);
        GlReadBackBuffer(kW, kH, px.data());
        std::vector<int> box{kW, kH, 0, 0};
        for (int y = 0; y < kH; y++) {
            for (int x = 0; x < kW; x++) {
                const uint8_t* p = &px[((kH - 1 - y) * kW + x) * 4];
                if (p[0] + p[1] + p[2] < 384)
                    continue;
                box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x + 1), std::max(box[3], y + 1)};
            }
        }
        return box;
    }
    static constexpr int kW = 640, kH = 480;
};

} // namespace

TEST_F(GuiCallGl, Op183JustifiesOnX)
{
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
        const std::vector<int> box = LitBox();
        EXPECT_EQ(box[0], c.left) << c.justify;
        EXPECT_EQ(box[2], c.left + 96) << c.justify;
        EXPECT_EQ(box[1], 120);
    }
    EXPECT_EQ(EngineCall(EC_FNT_DRAW_TEXT_JUSTIFIED, 99, 0.5, 0.25, 0.1, -1, "WW", 1), 1);
    EXPECT_EQ(EngineCall(EC_FNT_RELEASE, font), 0);
    EXPECT_EQ(EngineCall(EC_FNT_RELEASE, font), 1);
}

TEST_F(GuiCallGl, TheFpsOverlayShowsText)
{
    ASSERT_EQ(SysSetOverlayFont(MORVALE_BINARY_DIR "/testdata/test.fnt"), 0);
    SysSetFpsOverlay(1, 0);
    Clear();
    SysDrawStatsOverlay(16);
    const std::vector<int> box = LitBox();
    // White digits in the top-left corner box, 0.03 of the height tall.
    EXPECT_LT(box[0], box[2]);
    EXPECT_LE(box[3], static_cast<int>(0.03 * kH) + 1);
    EXPECT_LT(box[2], kW / 5);
    SysSetFpsOverlay(0, 0);
    SysFreeOverlayFont();
}
