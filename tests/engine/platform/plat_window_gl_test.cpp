// Windows, GL contexts and events on a real display (Xvfb). Desktop events
// are pushed into SDL's queue as the desktop would send them.
#include "engine/platform/plat_clipboard.h"
#include "engine/platform/plat_window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <string>
#include <vector>

// Xvfb refuses connections when clients come and go faster than it tidies up
// after them; one video reference for the whole program keeps SDL's own
// connection open while each test starts and stops the engine's video.
class KeepVideoOpen : public ::testing::Environment {
public:
    void SetUp() override { SDL_InitSubSystem(SDL_INIT_VIDEO); }
    void TearDown() override { SDL_QuitSubSystem(SDL_INIT_VIDEO); }
};
// The initialiser registers the environment before main starts the tests. The test framework then
// owns the object and deletes it.
static ::testing::Environment* const kKeepVideoOpen = ::testing::AddGlobalTestEnvironment(new KeepVideoOpen);

// Gives a test a fresh window with a GL context. Events pushed into SDL's queue come back through
// PlatPollEvent, which also brings the engine's key state up to date.
class PlatWindowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PlatVideoInit(), 0);
        // Set before the window is created, since SDL picks the window's pixel format from these
        // attributes at creation.
        PlatGlSetAttributes(24, 8, 4);
        PlatWindowDesc desc{};
        desc.title = "Caf\xE9 Morvale";
        desc.x = 10;
        desc.y = 20;
        desc.width = 320;
        desc.height = 200;
        window_ = PlatWindowCreate(&desc);
        ASSERT_NE(window_, 0);
        ASSERT_EQ(PlatGlCreateContext(window_), 0);
        PlatWindowShow(window_);
        // PlatWindowCreate returns the engine's own number, so the SDL window behind it is found
        // through the GL context that was just made current.
        sdlWindow_ = SDL_GL_GetCurrentWindow();
        ASSERT_NE(sdlWindow_, nullptr);
        Drain();
    }
    void TearDown() override { PlatVideoShutdown(); }
    // Empties the event queue and takes the pending key presses, so that a test starts from
    // neither.
    void Drain()
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
        }
        uint8_t pressed[256];
        PlatKeyTakePressed(pressed);
    }
    // The waiting events, without the pointer and focus traffic that the
    // display may add on its own unless asked for.
    std::vector<PlatEvent> Events(bool withWindowEvents = false)
    {
        std::vector<PlatEvent> out;
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            // Relies on the keyboard kinds lying together from PLAT_EV_KEY_DOWN to PLAT_EV_CHAR.
            // Pointer moves are dropped even when window events are wanted.
            const bool keyboard = e.kind >= PLAT_EV_KEY_DOWN && e.kind <= PLAT_EV_CHAR;
            if (keyboard || (withWindowEvents && e.kind != PLAT_EV_MOUSE_MOVE))
                out.push_back(e);
        }
        return out;
    }
    // Only queues the event; the engine learns of it at the next poll. SDL makes no text event
    // from a pushed key, so a printed character needs PushText as well.
    void PushKey(bool down, SDL_Scancode scancode, SDL_Keycode sym, Uint16 mod = 0, bool repeat = false)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = SDL_GetWindowID(sdlWindow_);
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat ? 1 : 0;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    void PushText(const char* utf8)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = SDL_GetWindowID(sdlWindow_);
        // SDL's event holds the text in a small fixed array, and a longer string would be cut.
        SDL_strlcpy(e.text.text, utf8, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    void PushWindowEvent(Uint8 event)
    {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.windowID = SDL_GetWindowID(sdlWindow_);
        e.window.event = event;
        SDL_PushEvent(&e);
    }
    int window_ = 0;
    SDL_Window* sdlWindow_ = nullptr;
};

TEST_F(PlatWindowTest, WindowTitleSizeAndSwap)
{
    // SDL takes titles in UTF-8, so the single byte E9 must arrive as the two bytes C3 A9.
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow_), "Caf\xC3\xA9 Morvale");
    PlatWindowSetTitle(window_, "(3) Morvale");
    EXPECT_STREQ(SDL_GetWindowTitle(sdlWindow_), "(3) Morvale");
    int w = 0, h = 0;
    PlatWindowGetClientSize(window_, &w, &h);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 200);
    EXPECT_NE(PlatGlGetProcAddress("glClear"), nullptr);
    PlatGlSetSwapInterval(0);
    PlatGlSwap(window_);
    int dw = 0, dh = 0;
    EXPECT_EQ(PlatGetDesktopSize(&dw, &dh), 0);
    EXPECT_GT(dw, 0);
    const uint8_t icon[4 * 4 * 4] = {};
    EXPECT_EQ(PlatWindowSetIcon(window_, icon, 4, 4), 0);
    // A number that belongs to no window is refused.
    EXPECT_EQ(PlatWindowSetIcon(window_ + 1, icon, 4, 4), 1);
    // The number is no longer valid after this. The size query then writes 0 over the 320 left in
    // w.
    PlatWindowDestroy(window_);
    PlatWindowGetClientSize(window_, &w, &h);
    EXPECT_EQ(w, 0);
}

TEST_F(PlatWindowTest, CloseIsAnEventAndNeverAQuit)
{
    // The window system adds events of its own when it pleases (focus,
    // exposure): take what is queued, then look for the two pushed, in
    // order, rather than counting everything.
    Events(true);
    PushWindowEvent(SDL_WINDOWEVENT_CLOSE);
    PushWindowEvent(SDL_WINDOWEVENT_FOCUS_LOST);
    const std::vector<PlatEvent> events = Events(true);
    const auto isClose = [](const PlatEvent& e) { return e.kind == PLAT_EV_CLOSE; };
    const auto close = std::find_if(events.begin(), events.end(), isClose);
    ASSERT_NE(close, events.end());
    EXPECT_EQ(close->window, window_);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), isClose), 1);
    // The search starts at the close event, so this also checks that the loss of focus comes after
    // it.
    EXPECT_NE(
        std::find_if(close, events.end(), [](const PlatEvent& e) { return e.kind == PLAT_EV_ACTIVATE && e.a == 0; }),
        events.end());
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const PlatEvent& e) { return e.kind == PLAT_EV_QUIT; }),
              0);
}

TEST(PlatKeys, ScancodesGiveDirectInputKeyCodes)
{
    struct Case {
        SDL_Scancode scancode;
        int code;
    };
    // Keys of the extended block carry 128 on top of the basic code: Enter is 28 and keypad Enter
    // 156, left Ctrl is 29 and right Ctrl 157. An unknown key gives 0.
    const Case cases[] = {
        {SDL_SCANCODE_ESCAPE, 1},  {SDL_SCANCODE_1, 2},      {SDL_SCANCODE_Q, 16},   {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_C, 46},      {SDL_SCANCODE_F7, 65},    {SDL_SCANCODE_F11, 87}, {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_RCTRL, 157}, {SDL_SCANCODE_RALT, 184}, {SDL_SCANCODE_UP, 200}, {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_UNKNOWN, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlatKeyCodeFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
}

TEST_F(PlatWindowTest, KeysKeepStateAndTheirCharacters)
{
    PushKey(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    // An auto-repeat arrives as a further key down with b set to 1, and it types its character
    // again.
    PushKey(true, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE, 0, true);
    PushKey(false, SDL_SCANCODE_BACKSPACE, SDLK_BACKSPACE);
    PushKey(true, SDL_SCANCODE_LCTRL, SDLK_LCTRL, KMOD_LCTRL);
    // With Ctrl held the key itself yields the control character, 22 for the 22nd letter, and no
    // text event is needed.
    PushKey(true, SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL);
    // One text event with two characters must come out as two character events, E9 and 80.
    PushText("\xC3\xA9\xE2\x82\xAC");
    PushKey(true, SDL_SCANCODE_KP_ENTER, SDLK_KP_ENTER);
    const std::vector<PlatEvent> e = Events();
    struct Want {
        int kind, a, b;
    };
    const std::vector<Want> want = {
        {PLAT_EV_KEY_DOWN, 14, 0}, {PLAT_EV_CHAR, 8, 0},      {PLAT_EV_KEY_DOWN, 14, 1},  {PLAT_EV_CHAR, 8, 0},
        {PLAT_EV_KEY_UP, 14, 0},   {PLAT_EV_KEY_DOWN, 29, 0}, {PLAT_EV_KEY_DOWN, 47, 0},  {PLAT_EV_CHAR, 22, 0},
        {PLAT_EV_CHAR, 0xE9, 0},   {PLAT_EV_CHAR, 0x80, 0},   {PLAT_EV_KEY_DOWN, 156, 0}, {PLAT_EV_CHAR, 13, 0},
    };
    // Fatal on a mismatch, because the loop below indexes both lists up to the wanted size.
    ASSERT_EQ(e.size(), want.size());
    for (size_t i = 0; i < want.size(); i++) {
        EXPECT_EQ(e[i].kind, want[i].kind) << i;
        EXPECT_EQ(e[i].a, want[i].a) << i;
        EXPECT_EQ(e[i].b, want[i].b) << i;
    }
    // Left Ctrl was never released, while Backspace went up again.
    EXPECT_EQ(PlatKeyIsDown(29), 1);
    EXPECT_EQ(PlatKeyIsDown(14), 0);
    uint8_t state[256];
    PlatKeyGetState(state);
    // A held key is marked with 0x80 in the state table, whereas the table of new presses uses 1.
    EXPECT_EQ(state[47], 0x80);
    // A tap within one frame is kept; a repeat is no new press.
    uint8_t pressed[256];
    PlatKeyTakePressed(pressed);
    EXPECT_EQ(pressed[14], 1);
    EXPECT_EQ(pressed[156], 1);
    // V is still held and its first press was taken above, so a repeat must not mark it again.
    // Backspace reads 0 because taking the presses clears them.
    PushKey(true, SDL_SCANCODE_V, SDLK_v, KMOD_LCTRL, true);
    // Called only to poll the queue, which is what carries the pushed key into the key state.
    Events();
    PlatKeyTakePressed(pressed);
    EXPECT_EQ(pressed[47], 0);
    EXPECT_EQ(pressed[14], 0);
}

TEST_F(PlatWindowTest, ClipboardTextIsSingleByteOnOurSide)
{
    ASSERT_EQ(PlatClipboardSetText("Caf\xE9 \x80"), 0);
    char text[64];
    ASSERT_EQ(PlatClipboardGetText(text, sizeof(text)), 0);
    EXPECT_STREQ(text, "Caf\xE9 \x80");
    // Reads the clipboard past the engine to show that other programs get UTF-8. SDL allocates
    // this text and the caller must free it with SDL_free.
    char* raw = SDL_GetClipboardText();
    EXPECT_STREQ(raw, "Caf\xC3\xA9 \xE2\x82\xAC");
    SDL_free(raw);
}

// Uses no fixture, so the engine's video is not started. SDL's own video is still held open by
// KeepVideoOpen, so the failure has to come from the engine's state.
TEST(PlatClipboard, FailsWithoutADisplay)
{
    EXPECT_EQ(PlatClipboardSetText("x"), 1);
    // Starts with text so that the empty string below shows the buffer is cleared on failure.
    char text[8] = "keep";
    EXPECT_EQ(PlatClipboardGetText(text, sizeof(text)), 1);
    EXPECT_STREQ(text, "");
}
