// A real context (Xvfb with Mesa) of a chosen size for the 2D drawing tests,
// in a fresh current folder; pixels are read back with y from the top.
#pragma once

#include "tests/support/gl_window.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/spr_sprite.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "tests/support/temp_folder.h"

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <vector>

namespace gui_gl {
inline int gWindow;

inline int CreateWindow(int width, int height, int, int* cw, int* ch, const DspRect*)
{
    PlatWindowDesc d{};
    d.title = "gui";
    d.width = width;
    d.height = height;
    gWindow = TestWindowOpen(&d);
    if (gWindow)
        PlatWindowGetClientSize(gWindow, cw, ch);
    return gWindow;
}

inline void DestroyWindow()
{
    PlatWindowDestroy(gWindow);
    gWindow = 0;
}
} // namespace gui_gl

// A bounding box: x1, y1 inclusive, x2, y2 exclusive.
struct GuiBox {
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool operator==(const GuiBox& o) const { return x1 == o.x1 && y1 == o.y1 && x2 == o.x2 && y2 == o.y2; }
};

inline std::ostream& operator<<(std::ostream& os, const GuiBox& b)
{
    return os << "[" << b.x1 << "," << b.y1 << " - " << b.x2 << "," << b.y2 << ")";
}

class GuiGlTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        GlRendererInit(nullptr);
        FntInit();
        SprInit();
        ASSERT_EQ(DspInit(0, ""), 0);
    }
    void TearDown() override
    {
        FntShutdown();
        SprShutdown();
        if (open_)
            DspDestroyWindow(gui_gl::DestroyWindow);
        GlRendererShutdown();
        TempFolderTest::TearDown();
    }
    // Opens the window at that size and clears it to black.
    void Open(int width, int height)
    {
        if (open_)
            DspDestroyWindow(gui_gl::DestroyWindow);
        ASSERT_EQ(DspCreateWindow(width, height, 32, WINDOW_MODE_WINDOWED, 0, 0, gui_gl::CreateWindow), 0);
        open_ = true;
        int w = 0, h = 0;
        PlatWindowGetClientSize(gui_gl::gWindow, &w, &h);
        ASSERT_EQ(w, width);
        ASSERT_EQ(h, height);
        w_ = width;
        h_ = height;
        Clear();
    }
    void Clear()
    {
        GlSetClearColor(0, 0, 0);
        GlClearColorDepth();
    }
    // The frame as RGBA rows, top row first.
    std::vector<uint32_t> Grab()
    {
        std::vector<uint8_t> raw(static_cast<size_t>(w_) * h_ * 4);
        GlReadBackBuffer(w_, h_, raw.data());
        std::vector<uint32_t> px(static_cast<size_t>(w_) * h_);
        for (int y = 0; y < h_; y++) {
            for (int x = 0; x < w_; x++) {
                const uint8_t* p = &raw[(static_cast<size_t>(h_ - 1 - y) * w_ + x) * 4];
                px[static_cast<size_t>(y) * w_ + x] = static_cast<uint32_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3];
            }
        }
        return px;
    }
    // The pixel (x, y from the top) as 0xRRGGBB.
    uint32_t At(const std::vector<uint32_t>& px, int x, int y) const
    {
        return px[static_cast<size_t>(y) * w_ + x] >> 8;
    }
    // The bounding box of pixels that are not black; all 0 when there are
    // none.
    GuiBox Lit(const std::vector<uint32_t>& px) const
    {
        GuiBox b{w_, h_, 0, 0};
        for (int y = 0; y < h_; y++) {
            for (int x = 0; x < w_; x++) {
                if (At(px, x, y) == 0)
                    continue;
                b.x1 = std::min(b.x1, x);
                b.y1 = std::min(b.y1, y);
                b.x2 = std::max(b.x2, x + 1);
                b.y2 = std::max(b.y2, y + 1);
            }
        }
        return b.x2 == 0 ? GuiBox{} : b;
    }
    bool open_ = false;
    int w_ = 0, h_ = 0;
};
