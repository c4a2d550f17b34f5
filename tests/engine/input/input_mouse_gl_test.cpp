// The UI mouse over a real window (Xvfb): positions mapped through the UI
// rectangle, clicks on the update a button went down (also when it came up
// again before that update), and stillness.
#include "tests/support/gl_window.h"
#include "engine/input/input.h"

#include "engine/platform/plat_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

// One video reference for the program keeps SDL's connection to Xvfb open
// while each test starts and stops the engine's video.
class KeepVideoOpen : public ::testing::Environment {
public:
    void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
static ::testing::Environment* const kKeepVideoOpen = ::testing::AddGlobalTestEnvironment(new KeepVideoOpen);

class UiMouseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PlatVideoInit(), 0);
        PlatWindowDesc desc{};
        desc.title = "mouse";
        desc.width = 200;
        desc.height = 100;
        window_ = TestWindowOpen(&desc);
        ASSERT_NE(window_, 0);
        ASSERT_EQ(PlatGlCreateContext(window_), 0);
        sdlWindow_ = SDL_GL_GetCurrentWindow();
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(window_);
        InpSetMouseRect(0.25f, 0.0f, 0.75f, 0.5f);
        Frame();
    }
    void TearDown() override
    {
        InpShutdown();
        PlatVideoShutdown();
    }
    void Frame()
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            if (e.kind >= PLAT_EV_MOUSE_MOVE)
                InpOnMouseMessage(&e);
        }
        InpUpdate(10);
    }
    void Push(Uint32 type, int x, int y, Uint8 button = 0)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = SDL_GetWindowID(sdlWindow_);
            e.motion.x = x;
            e.motion.y = y;
        } else {
            e.button.windowID = SDL_GetWindowID(sdlWindow_);
            e.button.button = button;
            e.button.x = x;
            e.button.y = y;
        }
        SDL_PushEvent(&e);
    }
    int window_ = 0;
    SDL_Window* sdlWindow_ = nullptr;
};

TEST_F(UiMouseTest, PositionsMapThroughTheUiRectangleAndClamp)
{
    struct Case {
        int px, py;
        float x, y;
    };
    for (Case c : {Case{100, 25, 0.5f, 0.5f}, Case{10, 90, 0.0f, 1.0f}, Case{190, 0, 1.0f, 0.0f}}) {
        Push(SDL_MOUSEMOTION, c.px, c.py);
        Frame();
        UiMouse m;
        InpGetUiMouse(&m);
        EXPECT_FLOAT_EQ(m.x, c.x) << c.px;
        EXPECT_FLOAT_EQ(m.y, c.y) << c.py;
    }
}

TEST_F(UiMouseTest, ClicksLastOneUpdateAndAStillCursorIsReported)
{
    Push(SDL_MOUSEMOTION, 100, 25);
    Frame();
    int still = 1;
    InpIsCursorStill(&still);
    EXPECT_EQ(still, 0);
    Push(SDL_MOUSEBUTTONDOWN, 100, 25, SDL_BUTTON_RIGHT);
    Frame();
    UiMouse m;
    InpGetUiMouse(&m);
    EXPECT_EQ(m.downRight, 1);
    EXPECT_EQ(m.clickRight, 1);
    EXPECT_EQ(m.clickLeft, 0);
    InpIsCursorStill(&still);
    EXPECT_EQ(still, 1);
    Frame();
    InpGetUiMouse(&m);
    EXPECT_EQ(m.downRight, 1);
    EXPECT_EQ(m.clickRight, 0);
    Push(SDL_MOUSEBUTTONUP, 100, 25, SDL_BUTTON_RIGHT);
    Frame();
    InpGetUiMouse(&m);
    EXPECT_EQ(m.downRight, 0);
}

// At a low frame rate a click's press and release often fall between two
// updates: the button reads down for one update and up at the next, which
// is what a GUI button needs to fire.
TEST_F(UiMouseTest, AClickWithinOneFrameReadsDownOnceThenUp)
{
    Push(SDL_MOUSEMOTION, 100, 25);
    Frame();
    struct Step {
        const char* what;
        int press, release; // SDL buttons pushed before the frame, 0 none
        int downLeft, clickLeft, downRight, clickRight;
    };
    const Step steps[] = {
        {"left click", SDL_BUTTON_LEFT, SDL_BUTTON_LEFT, 1, 1, 0, 0},
        {"after it", 0, 0, 0, 0, 0, 0},
        {"right click", SDL_BUTTON_RIGHT, SDL_BUTTON_RIGHT, 0, 0, 1, 1},
        {"left press", SDL_BUTTON_LEFT, 0, 1, 1, 0, 0},
        {"left release", 0, SDL_BUTTON_LEFT, 0, 0, 0, 0},
    };
    for (const Step& s : steps) {
        if (s.press)
            Push(SDL_MOUSEBUTTONDOWN, 100, 25, static_cast<Uint8>(s.press));
        if (s.release)
            Push(SDL_MOUSEBUTTONUP, 100, 25, static_cast<Uint8>(s.release));
        Frame();
        UiMouse m;
        InpGetUiMouse(&m);
        EXPECT_EQ(m.downLeft, s.downLeft) << s.what;
        EXPECT_EQ(m.clickLeft, s.clickLeft) << s.what;
        EXPECT_EQ(m.downRight, s.downRight) << s.what;
        EXPECT_EQ(m.clickRight, s.clickRight) << s.what;
    }
}
