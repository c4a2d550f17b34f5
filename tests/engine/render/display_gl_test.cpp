// Display modes, monitors, the setup file, window sizes and the screen's
// aspect against an injected monitor and mode list (Xvfb has one mode).
#include "tests/support/gl_window.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

// Width, height, depth and refresh come first in each entry. The order is deliberately mixed, and
// 640x400, 320x240 and the 8-bit mode are there to be filtered out, leaving 9 of the 12.
static const DisplayMode kModes[] = {
    {1024, 768, 32, 75, 0}, {800, 600, 16, 60, 0}, {1024, 768, 32, 60, 0}, {640, 400, 32, 60, 0},
    {800, 600, 32, 60, 0},  {1280, 720, 8, 60, 0}, {1024, 768, 16, 60, 0}, {1280, 720, 32, 60, 0},
    {800, 600, 32, 72, 0},  {320, 240, 32, 60, 0}, {1024, 768, 24, 60, 0}, {1024, 768, 32, 85, 0},
};
// The answer of the fake full-screen switch, and how often it was asked. SetUp resets both.
static int gFullscreenOk;
static int gFullscreenCalls;

// The lambdas capture nothing, so they can be stored as plain function pointers; what they share
// with the tests has to be global. Monitor 0 is the primary at 1280x720, and monitor 1 stands to
// its right at 1024x768 (2304 - 1280 = 1024).
static DspDisplaySource FakeSource()
{
    DspDisplaySource s{};
    s.monitorCount = [] { return 2; };
    s.monitorInfo = [](int i, MonitorInfo* out) {
        *out = MonitorInfo{};
        out->rect = i == 0 ? DspRect{0, 0, 1280, 720} : DspRect{1280, 0, 2304, 768};
        out->primary = i == 0;
        out->current = i == 0 ? DisplayMode{1280, 720, 32, 60, 0} : DisplayMode{1024, 768, 32, 75, 0};
        return 0;
    };
    s.mode = [](int, int index, DisplayMode* out) {
        // Returning 1 past the last entry marks the end of the list. Both monitors offer the same
        // modes.
        if (index < 0 || index >= static_cast<int>(std::size(kModes)))
            return 1;
        *out = kModes[index];
        return 0;
    };
    s.setFullscreen = [](int, int, int, int, int) {
        // Refused switches are counted as well.
        gFullscreenCalls++;
        return gFullscreenOk ? 0 : 1;
    };
    return s;
}

static int gWindow;
static int gAskedWidth, gAskedHeight, gAskedMode;
// Window callback given to DspCreateWindow. It notes the size and mode asked for before shrinking
// anything, so tests can check the request apart from the real window. It returns 0 and a 0x0
// client size when no window is made.
static int CreateWindow(int width, int height, int mode, int* cw, int* ch, const DspRect*)
{
    gAskedWidth = width;
    gAskedHeight = height;
    gAskedMode = mode;
    *cw = *ch = 0;
    if (width <= 0 || height <= 0)
        return 0;
    PlatWindowDesc d{};
    d.title = "test";
    // The injected monitors are larger than Xvfb's screen: a small window
    // stands in; the client size is what GL gets.
    d.width = width > 640 ? 640 : width;
    // A request for 800x600 opens 640x480, while gAskedWidth and gAskedHeight still say 800 and
    // 600.
    d.height = height > 480 ? 480 : height;
    gWindow = TestWindowOpen(&d);
    if (gWindow)
        PlatWindowGetClientSize(gWindow, cw, ch);
    return gWindow;
}

// Stands for a platform that cannot open a window.
static int NoWindow(int, int, int, int* cw, int* ch, const DspRect*)
{
    *cw = *ch = 0;
    return 0;
}

static void DestroyWindow()
{
    PlatWindowDestroy(gWindow);
    gWindow = 0;
}

// Each test runs inside its own temporary folder, so a relative name such as "setup.cfg" is looked
// up there. The fake monitors are installed before Init, which the tests call themselves to choose
// the monitor and setup file.
class DisplayGl : public ::testing::Test {
protected:
    void SetUp() override
    {
        old_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("display_gl_" + std::to_string(getpid()));
        fs::create_directories(dir_);
        fs::current_path(dir_);
        const DspDisplaySource s = FakeSource();
        DspSetDisplaySource(&s);
        gFullscreenOk = 1;
        gFullscreenCalls = 0;
    }
    void TearDown() override
    {
        // The window goes first, while the renderer and the fake monitors are still in place. The
        // old current folder is restored before the temporary one is deleted.
        DspDestroyWindow(DestroyWindow);
        GlRendererShutdown();
        DspSetDisplaySource(nullptr);
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    // Returns void because ASSERT needs that. A failed ASSERT leaves only this function, not the
    // test that called it.
    void Init(int monitor = 0, const char* setup = "")
    {
        GlRendererInit(nullptr);
        ASSERT_EQ(DspInit(monitor, setup), 0);
    }
    fs::path old_, dir_;
};

TEST_F(DisplayGl, ModeListFilteredSortedAndListed)
{
    Init();
    int n = 0;
    const DisplayMode* m = DspModes(&n);
    std::vector<std::array<int, 3>> got;
    // Width and height are packed into one number to keep the table short: 800x600 becomes 800 *
    // 10000 + 600 = 8000600.
    for (int i = 0; i < n; i++)
        got.push_back({m[i].width * 10000 + m[i].height, m[i].bpp, m[i].refresh});
    // Sizes rise, within a size the depths fall from 32 to 16, and within a depth the refresh
    // rates rise.
    const std::vector<std::array<int, 3>> want = {
        {8000600, 32, 60},  {8000600, 32, 72},  {8000600, 16, 60},  {10240768, 32, 60}, {10240768, 32, 75},
        {10240768, 32, 85}, {10240768, 24, 60}, {10240768, 16, 60}, {12800720, 32, 60},
    };
    EXPECT_EQ(got, want);
    // 0 means the mode is offered, and a refresh of 0 accepts any rate. The 8-bit mode below is in
    // kModes but was filtered out, so it is not found.
    EXPECT_EQ(DspHasMode(1024, 768, 32, 0), 0);
    EXPECT_EQ(DspHasMode(1024, 768, 32, 72), 1);
    EXPECT_EQ(DspHasMode(1280, 720, 8, 60), 1);

    int count = 0;
    DspListResolutions(&count);
    EXPECT_EQ(count, 3);
    // The limit of 2 counts width and height pairs, so four ints are enough and the third
    // resolution is left out.
    int pairs[4] = {};
    DspListModes(pairs, 2);
    EXPECT_EQ((std::vector<int>(pairs, pairs + 4)), (std::vector<int>{800, 600, 1024, 768}));
    int depths[8] = {};
    DspListDepths(1024, 768, &count, depths, 8);
    EXPECT_EQ((std::vector<int>(depths, depths + count)), (std::vector<int>{32, 24, 16}));
    // The caller's room is never passed.
    int two[3] = {0, 0, -7};
    // There are three depths but room for two. The count reports what was written, and the -7
    // behind the room must survive.
    DspListDepths(1024, 768, &count, two, 2);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(two[2], -7);
    int rates[8] = {};
    DspListRefreshRates(1024, 768, 32, &count, rates, 8);
    EXPECT_EQ((std::vector<int>(rates, rates + count)), (std::vector<int>{60, 75, 85}));
}

TEST_F(DisplayGl, SetupFileMonitors)
{
    // monitor0 gives a height but no width, so its width of 52.5 comes from the primary block
    // while its own 29 replaces the primary's 30.
    std::ofstream("setup.cfg") << "primary\n{\n screen_width = 52.5\n screen_height = 30\n}\n"
                                  "monitor0\n{\n display = 1\n res_x = 1024\n res_y = 768\n height = 29\n}\n"
                                  "monitor1\n{\n display = 7\n res_x = 1024\n res_y = 768\n}\n"
                                  "monitor2\n{\n display = 0\n res_x = 800\n res_y = 600\n}\n"
                                  "monitor4\n{\n display = 0\n res_x = 800\n res_y = 600\n}\n";
    Init(0, "setup.cfg");
    // monitor1 names no monitor and is left out; monitor3 is missing and ends the list.
    ASSERT_EQ(gMonitorConfig.count, 2);
    EXPECT_EQ(gMonitorConfig.monitors[0].display, 1);
    EXPECT_FLOAT_EQ(gMonitorConfig.monitors[0].width, 52.5f);
    EXPECT_FLOAT_EQ(gMonitorConfig.monitors[0].height, 29);
    EXPECT_EQ(gMonitorConfig.monitors[1].resX, 800);
    // Keeps the number of the section, monitor2, although the entry is second in the list.
    EXPECT_EQ(gMonitorConfig.monitors[1].extraIndex, 2);
    EXPECT_EQ(gExtraMonitorCount, 2);
}

TEST_F(DisplayGl, MissingSetupFileMeansNoExtraMonitors)
{
    // Init asserts that DspInit returns 0, so a missing file must not count as an error.
    Init(0, "nothing-here.cfg");
    EXPECT_EQ(gMonitorConfig.count, 0);
    EXPECT_EQ(gExtraMonitorCount, 0);
}

TEST_F(DisplayGl, WindowSizesAndModes)
{
    // Monitors are numbered from 1 here and 0 means the primary, so 2 is the fake monitor with
    // index 1.
    Init(2);
    // Width 0 takes the chosen monitor's current size.
    ASSERT_EQ(DspCreateWindow(0, 600, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
    EXPECT_EQ(gAskedWidth, 1024);
    // The height of 600 is not used either: a width of 0 replaces both values.
    EXPECT_EQ(gAskedHeight, 768);
    DspDestroyWindow(DestroyWindow);

    // A full-screen mode the monitor does not offer opens a window.
    ASSERT_EQ(DspCreateWindow(1000, 700, 32, WINDOW_MODE_FULLSCREEN, 0, 0, CreateWindow), 0);
    // 1000x700 is not in kModes, so the request is turned into a window before the switch is ever
    // tried.
    EXPECT_EQ(gAskedMode, WINDOW_MODE_WINDOWED);
    EXPECT_EQ(gFullscreenCalls, 0);
    DspDestroyWindow(DestroyWindow);

    // An offered mode switches; a refused switch leaves the window windowed.
    ASSERT_EQ(DspCreateWindow(800, 600, 32, WINDOW_MODE_FULLSCREEN, 0, 0, CreateWindow), 0);
    // Starts at a value that is no expected mode, so the check proves that DspGetMode wrote it.
    // Values that are not wanted are passed as nullptr.
    int mode = -1;
    DspGetMode(nullptr, nullptr, nullptr, &mode);
    EXPECT_EQ(mode, WINDOW_MODE_FULLSCREEN);
    DspDestroyWindow(DestroyWindow);
    gFullscreenOk = 0;
    ASSERT_EQ(DspCreateWindow(800, 600, 32, WINDOW_MODE_FULLSCREEN, 0, 0, CreateWindow), 0);
    DspGetMode(nullptr, nullptr, nullptr, &mode);
    // The counter runs on through the test: one successful switch and one refused.
    EXPECT_EQ(gFullscreenCalls, 2);
    EXPECT_EQ(mode, WINDOW_MODE_WINDOWED);
    DspDestroyWindow(DestroyWindow);

    // No window from the callback: failure, nothing half-made.
    EXPECT_EQ(DspCreateWindow(800, 600, 32, WINDOW_MODE_WINDOWED, 0, 0, NoWindow), 1);
    EXPECT_EQ(gGlState, nullptr);
    DspDestroyWindow(DestroyWindow);
}

TEST_F(DisplayGl, PrimaryMonitorWhenNoneChosen)
{
    Init(0);
    ASSERT_EQ(DspCreateWindow(0, 0, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
    EXPECT_EQ(gAskedWidth, 1280);
    EXPECT_EQ(gAskedHeight, 720);
}

TEST_F(DisplayGl, AspectAndUiRectangle)
{
    Init();
    ASSERT_EQ(DspCreateWindow(640, 480, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
    struct Case {
        int width, height, windowMode, aspectMode;
        float screenAspect;
        float rect[4];
    };
    // The rectangle is left, top, right, bottom of a centred 4:3 area. On 16:9 it takes (4/3) /
    // (16/9) = 0.75 of the width, leaving 0.125 on each side; on 5:4 it takes 1.25 / (4/3) =
    // 0.9375 of the height, leaving 0.03125. In a plain window the aspect mode has no effect and
    // the size decides, as the two 1024x768 cases with mode 2 show.
    const Case cases[] = {
        {1920, 1080, WINDOW_MODE_WINDOWED, 0, 16.0f / 9.0f, {0.125f, 0, 0.875f, 1}},
        {1280, 1024, WINDOW_MODE_WINDOWED, 0, 1.25f, {0, 0.03125f, 1, 0.96875f}},
        {1024, 768, WINDOW_MODE_FULLSCREEN, 2, 16.0f / 9.0f, {0.125f, 0, 0.875f, 1}},
        {1024, 768, WINDOW_MODE_WINDOWED, 2, 4.0f / 3.0f, {0, 0, 1, 1}},
        {1024, 768, WINDOW_MODE_BORDERLESS, 5, 1.25f, {0, 0.03125f, 1, 0.96875f}},
    };
    for (const Case& c : cases) {
        // The sizes are written straight into the globals, since the real window cannot grow past
        // 640x480.
        gWindowTarget.width = c.width;
        gWindowTarget.height = c.height;
        gWindowMode = c.windowMode;
        GlSetAspectMode(c.aspectMode);
        EXPECT_NEAR(gWindowTarget.aspect, c.screenAspect, 1e-6) << c.width << "x" << c.height;
        float r[4];
        GlGetUiRect(&r[0], &r[1], &r[2], &r[3]);
        for (int i = 0; i < 4; i++)
            EXPECT_NEAR(r[i], c.rect[i], 1e-6) << c.width << "x" << c.height << " " << i;
    }
    // Mode 7 keeps the screen aspect as it was.
    gWindowMode = WINDOW_MODE_FULLSCREEN;
    // Sets 16:9 first, so that the next call has a known value to keep.
    GlSetAspectMode(2);
    GlSetAspectMode(7);
    EXPECT_NEAR(gWindowTarget.aspect, 16.0f / 9.0f, 1e-6);
}

TEST_F(DisplayGl, ScissorsAndFillReadBack)
{
    Init();
    ASSERT_EQ(DspCreateWindow(640, 360, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow), 0);
    ASSERT_EQ(gWindowTarget.width, 640);
    ASSERT_EQ(gWindowTarget.height, 360);
    // The whole UI on a 16:9 target is its centred 4:3 area.
    GlSetScissorUi(0, 0, 1, 1);
    // The area is 360 * 4 / 3 = 480 pixels wide, which leaves (640 - 480) / 2 = 80 on the left.
    GLint box[4] = {};
    gGlProcs.glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::vector<int>(box, box + 4)), (std::vector<int>{80, 0, 480, 360}));
    EXPECT_EQ(gGlProcs.glIsEnabled(GL_SCISSOR_TEST), GL_TRUE);
    // Raw fractions refer to the whole target: 0.25 * 640 = 160 and half the width is 320. They
    // count from the top, while GL's box counts from the bottom, so the lower half starts at y = 0
    // and is 180 high.
    GlSetScissorRaw(0.25f, 0.5f, 0.75f, 1.0f);
    gGlProcs.glGetIntegerv(GL_SCISSOR_BOX, box);
    EXPECT_EQ((std::vector<int>(box, box + 4)), (std::vector<int>{160, 0, 320, 180}));
    GlClearScissor();
    EXPECT_EQ(gGlProcs.glIsEnabled(GL_SCISSOR_TEST), GL_FALSE);

    // Clear black, then fill the right half with the clear colour.
    GlBeginFrame();
    // Set after GlBeginFrame, so green shows only where the fill below draws.
    GlSetClearColor(0, 1, 0);
    GlSetViewportFill(0.5f, 0, 0.5f, 1);
    std::vector<uint8_t> px(640 * 360 * 4);
    ASSERT_EQ(GlReadBackBuffer(640, 360, px.data()), 0);
    // Four bytes per pixel in rows of 640, so [0] is red and [1] is green.
    auto at = [&](int x, int y) { return &px[(static_cast<size_t>(y) * 640 + x) * 4]; };
    EXPECT_EQ(at(100, 100)[1], 0);
    EXPECT_EQ(at(500, 100)[1], 255);
    EXPECT_EQ(at(500, 100)[0], 0);
    // Pixels 319 and 320 lie on either side of the fill's left edge at 0.5 * 640, so an edge off
    // by one pixel fails here.
    EXPECT_EQ(at(319, 200)[1], 0);
    EXPECT_EQ(at(320, 200)[1], 255);
}
