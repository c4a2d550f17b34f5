// A client on a real display (Xvfb): the window the game module asks for,
// the pacing of its frames, closing and quitting, the title and the display
// change. The game module is a recording fake, the clock is the test's own.
#include "tests/support/gl_window.h"
#include "engine/runtime/sys_main.h"

#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_tick.h"
#include "engine/runtime/sys_window.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_time.h"
#include "engine/platform/plat_window.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/rt_fbo.h"
#include "engine/render/img_file.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/spr_sprite.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/spr_fixture.h"
#include "tests/engine/runtime/fake_game_module.h"
#include "tests/support/temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Xvfb refuses connections when clients come and go faster than it tidies up
// after them; one video reference for the whole program keeps SDL's own
// connection open while each test starts and stops the engine's video.
class KeepVideoOpen : public ::testing::Environment {
public:
    void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
static ::testing::Environment* const kKeepVideoOpen = ::testing::AddGlobalTestEnvironment(new KeepVideoOpen);

class ClientTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeGameReset();
        gFake.display = {640, 480, 32, 0, 60, 1, 0};
        gFakeNow = 1000;
        gFakeSleeps = 0;
        gFakeStepPerRead = 0;
        PlatSetClockHook(FakeClock, FakeSleep);
    }
    void TearDown() override
    {
        if (started_)
            SysShutdown();
        PlatSetClockHook(nullptr, nullptr);
        PlatFileSetFailHook(nullptr);
        ModSetLinkedModule(nullptr);
        TempFolderTest::TearDown();
    }
    int Start(const std::string& switches)
    {
        line_ = switches;
        SysSplitCommandLine(line_.data());
        const int result = SysInit();
        started_ = result == 0;
        lastTick_ = SysGetTimeMs();
        return result;
    }
    int Step() { return SysLoopStep(&lastTick_); }
    std::vector<int> FrameTimes() const
    {
        std::vector<int> times;
        for (size_t i = 0; i < gFake.commands.size(); i++) {
            if (gFake.commands[i] == GE_CLIENT_FRAME)
                times.push_back(gFake.args[i]);
        }
        return times;
    }
    SDL_Window* Window() const { return SDL_GL_GetCurrentWindow(); }
    void Push(Uint8 windowEvent)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(Window());
        e.window.event = windowEvent;
        SDL_PushEvent(&e);
    }
    void PushKey(SDL_Scancode scancode)
    {
        for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
            SDL_Event e{};
            e.type = type;
            e.key.windowID = SDL_GetWindowID(Window());
            e.key.keysym.scancode = scancode;
            SDL_PushEvent(&e);
        }
    }
    std::string Title() const { return SDL_GetWindowTitle(Window()); }
    std::string line_;
    bool started_ = false;
    int lastTick_ = 0;
};

TEST_F(ClientTest, DisplaySizeNoMonitorHasTakesTheDefaultWindow)
{
    // "[gfx] x=100000": no window could be made at that size, and the
    // program ran on without one for ever.
    for (const std::vector<int>& display :
         {std::vector<int>{100000, 600, 32, 1, 0, 0, 0}, std::vector<int>{800, 70000, 32, 0, 0, 0, 0}}) {
        gFake.display = display;
        ASSERT_EQ(Start(""), 0);
        ASSERT_NE(gMainWnd, 0);
        int w = 0, h = 0;
        SDL_GetWindowSize(Window(), &w, &h);
        EXPECT_EQ(w, SYS_DISPLAY_DEFAULT_WIDTH);
        EXPECT_EQ(h, SYS_DISPLAY_DEFAULT_HEIGHT);
        EXPECT_EQ(SysGetWindowMode(), 0);
        SysShutdown();
        started_ = false;
        FakeGameReset();
    }
}

TEST_F(ClientTest, OpensTheRequestedWindowAndClosingItEndsWithCode2)
{
    ASSERT_EQ(Start("-testing"), 0);
    EXPECT_EQ(gFake.commands, std::vector<int>{GE_CLIENT_INIT});
    EXPECT_EQ(gFake.args[0], 1); // testing start mode
    ASSERT_NE(gMainWnd, 0);
    EXPECT_EQ(Title(), "Morvale");
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_EQ(SysGetWindowMode(), 0);

    for (int i = 0; i < 3; i++)
        ASSERT_EQ(Step(), 0);
    // An extra monitor's window cannot be closed.
    PlatWindowDesc monitor{};
    monitor.title = "monitor";
    monitor.width = monitor.height = 32;
    monitor.noGl = 1;
    const int other = TestWindowOpen(&monitor);
    ASSERT_NE(other, 0);
    SDL_Event close{};
    close.type = SDL_WINDOWEVENT;
    for (Uint32 id = 1; id < 64; id++) {
        SDL_Window* w = SDL_GetWindowFromID(id);
        if (w && std::string(SDL_GetWindowTitle(w)) == "monitor")
            close.window.windowID = id;
    }
    ASSERT_NE(close.window.windowID, 0u);
    close.window.event = SDL_WINDOWEVENT_CLOSE;
    SDL_PushEvent(&close);
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(gQuitCode, 0);
    PlatWindowDestroy(other);
    Push(SDL_WINDOWEVENT_CLOSE);
    // Closing is a message like any other: the frame still runs, then the
    // loop ends.
    EXPECT_EQ(Step(), 0);
    EXPECT_EQ(gQuitCode, 2);
    EXPECT_EQ(FrameTimes().size(), 5u);
    EXPECT_NE(gMainWnd, 0); // left for shutdown to destroy
    SysShutdown();
    started_ = false;
    EXPECT_EQ(gFake.commands.back(), GE_CLIENT_SHUTDOWN);
    EXPECT_EQ(gMainWnd, 0);
}

TEST_F(ClientTest, ScreenshotsWriteTheFrameAsTgaAndJpeg)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_EQ(Step(), 0);
    gGlProcs.glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
    ASSERT_EQ(SysSaveScreenshot("shots", SYS_SHOT_TGA), 0);
    ASSERT_EQ(SysSaveScreenshot("shots", SYS_SHOT_JPEG), 0);
    ASSERT_EQ(SysSaveScreenshot("shots", SYS_SHOT_TGA), 0);
    struct Shot {
        const char* path;
        int tolerance;
    };
    for (Shot shot : {Shot{"shots/screen000.tga", 1}, Shot{"shots/screen000.jpg", 4}, Shot{"shots/screen001.tga", 1}}) {
        Image img;
        ASSERT_EQ(ImgOpen(&img, shot.path, 0), 0) << shot.path;
        EXPECT_EQ(img.width, 640);
        EXPECT_EQ(img.height, 480);
        int off = 0;
        for (int i = 0; i < img.width * img.height; i++) {
            const uint32_t t = img.pixels[i];
            off += std::abs(static_cast<int>(t >> 16 & 255) - 255) > shot.tolerance ||
                   std::abs(static_cast<int>(t >> 8 & 255) - 128) > shot.tolerance ||
                   static_cast<int>(t & 255) > shot.tolerance;
        }
        EXPECT_EQ(off, 0) << shot.path;
        ImgClose(&img);
    }
}

// A disk that fills (or a file-size limit reached) in the middle of a
// screenshot, or one full from its first byte, leaves no file, not even
// part of one: the shot is "Not written", and the next one, with room
// again, takes the same number. The TGA is cut after its first write, the
// JPEG of a flat frame (one write) refused at once.
int sShotWrites, sShotRefusedFrom;

TEST_F(ClientTest, AScreenshotCutShortLeavesNothingAndSaysSo)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_EQ(Step(), 0);
    const struct {
        int format;
        const char* name;
        int refusedFrom;
    } cases[] = {{SYS_SHOT_TGA, "shots/screen000.tga", 2}, {SYS_SHOT_JPEG, "shots/screen000.jpg", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sShotWrites = 0;
        sShotRefusedFrom = c.refusedFrom;
        // The shot's stream is picked at its open (ask 0).
        PlatFileSetFailHook([](int op, const char* path) {
            if (op != PLAT_FILE_WRITE || !std::strstr(path, "screen"))
                return 0;
            const int ask = sShotWrites++;
            return ask == 0 || ask >= sShotRefusedFrom ? 1 : 0;
        });
        testing::internal::CaptureStderr();
        EXPECT_EQ(SysSaveScreenshot("shots", c.format), 1);
        const std::string said = testing::internal::GetCapturedStderr();
        PlatFileSetFailHook(nullptr);
        EXPECT_GT(sShotWrites, c.refusedFrom) << "a write was refused";
        EXPECT_NE(said.find("Not written: shots\\screen000."), std::string::npos) << said;
        std::vector<std::string> left;
        if (fs::exists("shots"))
            for (const auto& e : fs::directory_iterator("shots"))
                left.push_back(e.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{});
        ASSERT_EQ(SysSaveScreenshot("shots", c.format), 0);
        Image img;
        ASSERT_EQ(ImgOpen(&img, c.name, 0), 0);
        EXPECT_EQ(img.width, 640);
        ImgClose(&img);
        fs::remove(c.name);
    }
}

TEST_F(ClientTest, HighResolutionScreenshotIsTheOffscreenTargetAsTga)
{
    Write("core.ini", "[hrs]\nwidth=300\nheight=200\nmultisample=4\n");
    ASSERT_EQ(Start(""), 0);
    ASSERT_EQ(Step(), 0);
    const int targets = RtFboCount();
    // The frame begun in the off-screen target is cleared to the frame's
    // clear colour; nothing else draws here.
    const float saved[3] = {gSceneEnvironment.frameClearColor[0], gSceneEnvironment.frameClearColor[1],
                            gSceneEnvironment.frameClearColor[2]};
    gSceneEnvironment.frameClearColor[0] = 1.0f;
    gSceneEnvironment.frameClearColor[1] = 0.5f;
    gSceneEnvironment.frameClearColor[2] = 0.0f;
    ASSERT_EQ(SysScreenshotHighRes("hrs"), 0);
    std::copy(saved, saved + 3, gSceneEnvironment.frameClearColor);
    EXPECT_EQ(RtFboCount(), targets);
    Image img;
    ASSERT_EQ(ImgOpen(&img, "hrs/screen000.tga", 0), 0);
    EXPECT_EQ(img.width, 300);
    EXPECT_EQ(img.height, 200);
    int off = 0;
    for (int i = 0; i < img.width * img.height; i++) {
        const uint32_t t = img.pixels[i];
        off += (t >> 16 & 255) != 255 || std::abs(static_cast<int>(t >> 8 & 255) - 128) > 1 || (t & 255) != 0;
    }
    EXPECT_EQ(off, 0);
    ImgClose(&img);
}

TEST_F(ClientTest, QuitMessageEndsThePumpingWithoutAnotherFrame)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_EQ(Step(), 0);
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(Step(), 1);
    EXPECT_EQ(gQuitCode, 1);
    EXPECT_EQ(FrameTimes().size(), 1u);
}

TEST_F(ClientTest, FramePacingFollowsTheCapInCoreIni)
{
    struct Case {
        const char* coreIni; // null: no file
        int intervalMs;      // least time between ticks
    };
    const Case cases[] = {
        {"[framerate]\ncap=60\n", 16},
        {"[FrameRate] ; pacing\n  CAP = 100 ; per second\n", 10},
        {"[framerate]\ncap=1000\n", 1},
        {"[framerate]\ncap=9\n", 1},
        {"[framerate]\ncap=1001\n", 1},
        {nullptr, 5},
        {"\x01\x02 [framerate\ncap=60\n\xff\xfe", 5},
        {"[display]\n[framerate]\ncap=abc\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.coreIni ? c.coreIni : "no core.ini");
        std::remove("core.ini");
        if (c.coreIni)
            Write("core.ini", c.coreIni);
        FakeGameReset();
        gFake.display = {320, 240, 32, 0, 60, 0, 0};
        gFakeSleeps = 0;
        // Uncapped the loop only re-reads the clock: let each reading take 1 ms.
        gFakeStepPerRead = c.intervalMs == 1 ? 1 : 0;
        ASSERT_EQ(Start(""), 0);
        EXPECT_EQ(SysPaceTargetMs(), c.intervalMs);
        for (int i = 0; i < 6; i++)
            ASSERT_EQ(Step(), 0);
        const std::vector<int> times = FrameTimes();
        ASSERT_EQ(times.size(), 6u);
        for (int t : times)
            EXPECT_EQ(t, c.intervalMs);
        // A capped loop waits by sleeping, an uncapped one never sleeps.
        if (c.intervalMs > 1)
            EXPECT_EQ(gFakeSleeps, 6);
        else
            EXPECT_EQ(gFakeSleeps, 0);
        SysShutdown();
        started_ = false;
    }
}

TEST_F(ClientTest, TitleCountsNotificationsWhileInactive)
{
    ASSERT_EQ(Start(""), 0);
    // Let the display's own focus events for the new window arrive first.
    for (int i = 0; i < 10; i++) {
        SDL_Delay(20);
        ASSERT_EQ(Step(), 0);
    }
    Push(SDL_WINDOWEVENT_FOCUS_LOST);
    ASSERT_EQ(Step(), 0);
    for (int i = 0; i < 3; i++)
        SysAddTitleNotification();
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(Title(), "(3) Morvale");
    Push(SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(Title(), "Morvale");
    SysAddTitleNotification();
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(Title(), "Morvale");
}

TEST_F(ClientTest, DisplayChangeWaitsForTheEndOfAFrameThatIsNotSkipped)
{
    ASSERT_EQ(Start(""), 0);
    SysSetDisplaySettings(800, 600, 32, 0, 60, 0, 4);
    int w = 0, h = 0;
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, 640);
    gFake.frameResult = 1; // the game skips the rest of its frames
    ASSERT_EQ(Step(), 0);
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, 640);
    gFake.frameResult = 0;
    ASSERT_EQ(Step(), 0);
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    EXPECT_EQ(Title(), "Morvale");

    // A full-screen mode the monitor does not offer opens a window, never
    // larger than the desktop.
    int dw = 0, dh = 0;
    ASSERT_EQ(PlatGetDesktopSize(&dw, &dh), 0);
    SysSetDisplaySettings(dw + 500, dh + 500, 32, 1, 60, 1, 0);
    ASSERT_EQ(Step(), 0);
    SDL_GetWindowSize(Window(), &w, &h);
    EXPECT_EQ(w, dw);
    EXPECT_EQ(h, dh);
    EXPECT_FALSE(SDL_GetWindowFlags(Window()) & SDL_WINDOW_BORDERLESS);
    EXPECT_EQ(SysGetWindowMode(), 0);
}

TEST_F(ClientTest, FontsAndSpritesFollowTheRendererThroughADisplayChange)
{
    ASSERT_EQ(Start(""), 0);
    Write("f.fnt", SquareFont().Bytes());
    ASSERT_EQ(WriteSolidTga("f0.tga", 2, 2, 0xffffffff), 0);
    Write("a.frm", "num_frames = 1\nanimate = 1\nanim_length = 100\nframe0 = f0.tga\n");
    int font = 0, sprite = 0;
    ASSERT_EQ(FntLoad(&font, "f.fnt"), 0);
    ASSERT_EQ(SprLoad("a.frm", &sprite), 0);
    ASSERT_NE(FntFind(font)->texture, 0);
    // The renderer's tick runs the sprite clocks with the frame time.
    ASSERT_EQ(Step(), 0);
    EXPECT_GT(SprFind(sprite)->clock, 0);
    // A new context gets the textures back from memory.
    SysSetDisplaySettings(800, 600, 32, 0, 60, 0, 0);
    ASSERT_EQ(Step(), 0);
    int w = 0;
    SDL_GetWindowSize(Window(), &w, nullptr);
    ASSERT_EQ(w, 800);
    EXPECT_NE(FntFind(font)->texture, 0);
    EXPECT_NE(SprFind(sprite)->frames[0].texture, 0);
    // What the owners left goes with the renderer.
    SysShutdown();
    started_ = false;
    EXPECT_EQ(FntFind(font), nullptr);
    EXPECT_EQ(SprFind(sprite), nullptr);
}

TEST_F(ClientTest, F7CyclesTheNetworkOverlay)
{
    ASSERT_EQ(Start(""), 0);
    ASSERT_EQ(Step(), 0);
    PushKey(SDL_SCANCODE_F7);
    ASSERT_EQ(Step(), 0);
    EXPECT_EQ(SysGetNetOverlayMode(), 0); // not set up: F7 does nothing
    SysSetupNetDebug(-1, 0, 0, "font.fnt");
    EXPECT_EQ(SysGetNetOverlayMode(), 1);
    const int modes[] = {2, 0, 1};
    for (int mode : modes) {
        PushKey(SDL_SCANCODE_F7);
        ASSERT_EQ(Step(), 0);
        EXPECT_EQ(SysGetNetOverlayMode(), mode);
        ASSERT_EQ(Step(), 0); // no key this frame: the mode stays
        EXPECT_EQ(SysGetNetOverlayMode(), mode);
    }
}

TEST_F(ClientTest, GameModuleRefusingToStartEndsStartUp)
{
    gFake.initResult = 1;
    EXPECT_EQ(Start(""), 1);
    EXPECT_EQ(gFake.commands, std::vector<int>{GE_CLIENT_INIT});
    SysShutdown();
}

TEST_F(ClientTest, AQuitDuringALongStartEndsItBetweenFilesWithZero)
{
    // SIGTERM (the window system turns it into a quit message) while the
    // game reads its content: the start stops at the next file and the
    // process ends as after a normal quit.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    line_ = "";
    EXPECT_EXIT(FakeRunLongStartWithQuit(&line_), testing::ExitedWithCode(0), "");
}
