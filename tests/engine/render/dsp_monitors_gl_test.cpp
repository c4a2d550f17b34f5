// An extra monitor on Xvfb's one display: its window, its off-screen target,
// and what the present paints into it.
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "tests/engine/render/test_window.h"
#include "tests/support/temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

// Looks the window up by title, since the test holds no handle to it. SDL numbers windows from 1,
// and a destroyed one leaves a gap, so an empty id is skipped instead of ending the search. Null
// means no such window among ids 1 to 63, which the test relies on after the destroy.
static SDL_Window* MonitorWindow()
{
    for (Uint32 id = 1; id < 64; id++) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::strcmp(SDL_GetWindowTitle(w), "RendMonitor Window") == 0)
            return w;
    }
    return nullptr;
}

// The window's picture as 0xRRGGBB, rows top first.
static std::vector<uint32_t> Picture(SDL_Window* w)
{
    // The surface belongs to the window, so it is not freed here.
    SDL_Surface* s = SDL_GetWindowSurface(w);
    std::vector<uint32_t> px;
    if (!s)
        return px;
    for (int y = 0; y < s->h; y++) {
        for (int x = 0; x < s->w; x++) {
            // Rows lie pitch bytes apart, which can be more than width times pixel size.
            const uint8_t* p = static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
            uint32_t v = 0;
            std::memcpy(&v, p, s->format->BytesPerPixel);
            uint8_t r, g, b;
            SDL_GetRGB(v, s->format, &r, &g, &b);
            px.push_back(static_cast<uint32_t>(r) << 16 | g << 8 | b);
        }
    }
    return px;
}

class MonitorsGl : public TempFolderTest {
protected:
    void TearDown() override
    {
        // Also runs when an ASSERT leaves the test early with the window still open. The window
        // goes before the renderer that serves it.
        DspDestroyWindow(TestDestroyWindow);
        GlRendererShutdown();
        TempFolderTest::TearDown();
    }
};

TEST_F(MonitorsGl, BlackUntilFilledThenThePixels)
{
    Write("setup.cfg", "monitor0\n{\n display = 0\n res_x = 64\n res_y = 48\n multisample = 4\n}\n");
    GlRendererInit(nullptr);
    ASSERT_EQ(DspInit(0, "setup.cfg"), 0);
    ASSERT_EQ(DspCreateWindow(320, 240, 32, WINDOW_MODE_WINDOWED, 0, 0, TestCreateWindow), 0);
    ASSERT_EQ(gExtraMonitorCount, 1);
    EXPECT_NE(gExtraMonitors[0].window, 0);
    EXPECT_NE(gMonitorConfig.monitors[0].targets.main.id, 0);
    EXPECT_EQ(gMonitorConfig.monitors[0].targets.main.width, 64);
    SDL_Window* w = MonitorWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(SDL_GetWindowFlags(w) & SDL_WINDOW_BORDERLESS);

    DspPresent();
    std::vector<uint32_t> px = Picture(w);
    ASSERT_EQ(px.size(), 64u * 48u);
    for (uint32_t v : px)
        ASSERT_EQ(v, 0u);

    // The frame render fills the bitmap bottom row first, B, G, R, A.
    uint8_t* bits = nullptr;
    // Number 1 is the extra monitor; 0 and 2 are refused with 1 and leave the pointer null.
    EXPECT_EQ(DspGetExtraMonitorSize(2, &bits), 1);
    EXPECT_EQ(bits, nullptr);
    EXPECT_EQ(DspGetExtraMonitorSize(0, &bits), 1);
    ASSERT_EQ(DspGetExtraMonitorSize(1, &bits), 0);
    ASSERT_NE(bits, nullptr);
    for (int i = 0; i < 64 * 48; i++) {
        const bool bottomRow = i < 64;
        // Bottom row B=0, R=255 reads back as 0xff0000; the others have B=200, which is 0x0000c8.
        const uint8_t bgra[4] = {static_cast<uint8_t>(bottomRow ? 0 : 200), 0,
                                 static_cast<uint8_t>(bottomRow ? 255 : 0), 255};
        std::memcpy(bits + i * 4, bgra, 4);
    }
    DspPresent();
    px = Picture(w);
    // Picture counts rows from the top, so row 47 is the bitmap's first row. Row 46 must already
    // be blue, which shows the flip moved whole rows.
    EXPECT_EQ(px[47 * 64 + 3], 0xff0000u);
    EXPECT_EQ(px[0], 0x0000c8u);
    EXPECT_EQ(px[46 * 64 + 63], 0x0000c8u);

    // Not filled this frame: black again.
    DspPresent();
    px = Picture(w);
    EXPECT_EQ(px[47 * 64 + 3], 0u);
    EXPECT_EQ(px[0], 0u);

    DspDestroyWindow(TestDestroyWindow);
    EXPECT_EQ(gExtraMonitors[0].window, 0);
    EXPECT_EQ(MonitorWindow(), nullptr);
}
