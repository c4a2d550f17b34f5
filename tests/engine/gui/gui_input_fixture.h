// The dialog GUI on a real 640 x 480 window (Xvfb) with a 4:3 UI over the
// whole of it: SDL mouse, wheel and key events through the platform pump and
// the input module, a recording dialog callback and a scripted action query.
// The font "ui/f.fnt" has a square glyph for every printable ASCII byte, so
// at size s each character is s / (4/3) wide.
#pragma once

#include "engine/gui/gui.h"
#include "engine/gui/gui_runtime.h"
#include "engine/input/input.h"
#include "tests/engine/gui/fnt_fixture.h"
#include "tests/engine/gui/gui_gl_fixture.h"
#include "tests/engine/gui/spr_fixture.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace gui_input {
inline std::vector<std::string> gMessages;
inline int gActions[4]; // back, back passes, accept, alternate
// Called for every message after it is recorded.
inline void (*gOnMessage)(int dialog, int code, int arg, const char* item);

inline int Record(int dialog, int code, int arg, const char* item)
{
    // Draw messages are left out, and edit messages get their own form below. Others read "code
    // arg", with the item's name added if there is one, so code 6 with argument 0 and no item is
    // "6 0".
    if (code != GUI_MSG_DRAW && code != GUI_MSG_EDIT)
        gMessages.push_back(std::to_string(code) + " " + std::to_string(arg) +
                            (item != nullptr ? std::string(" ") + item : ""));
    // Edit messages with argument 3 are dropped, so a test's expected log must not list them.
    if (code == GUI_MSG_EDIT && arg != 3)
        gMessages.push_back("edit " + std::to_string(arg));
    // The hook also runs for the messages that were left out of the log.
    if (gOnMessage != nullptr)
        gOnMessage(dialog, code, arg, item);
    return 0;
}

// The actions are levels, not events: a value stays set for each later query until the test puts
// it back to 0, so tests set it just before a Frame and clear it afterwards.
inline int Query(int* back, int* backPass, int* accept, int* alternate)
{
    *back = gActions[0];
    *backPass = gActions[1];
    *accept = gActions[2];
    *alternate = gActions[3];
    return 0;
}

// Covers bytes 32 to 126. The builder is returned by value, so a test can change a glyph, as the
// password tests do with "*", before handing it to Load.
inline FntBuilder PrintableFont()
{
    FntBuilder b;
    for (int c = 32; c < 127; c++)
        b.Glyph(c, 0, 8, 0, 0);
    return b;
}
} // namespace gui_input

using Log = std::vector<std::string>;

// Tests call Load, then OpenShow, then the input helpers. Events are only queued by PushMouse,
// Text and Key and take effect in the next Frame, while Move, Press, Release, Click and Wheel run
// their own frames.
class GuiInputTest : public GuiGlTest {
protected:
    // menu is the body of "ui/m.mnu".
    void Load(const std::string& menu, const std::string& strings = "",
              const FntBuilder& font = gui_input::PrintableFont())
    {
        mkdir("ui", 0755);
        Write("ui/f.fnt", font.Bytes());
        WriteSolidTga("ui/w.tga", 8, 8, 0xffffffff);
        Write("ui/english.str", strings);
        Write("ui/m.mnu", menu);
        // The ratio equals that of the 640 x 480 window, so a UI fraction times the window size is
        // a pixel position. The files must all be written before the load below reads them.
        Write("ui/ui.ui", "ratio 4:3\nuidef { addmenu m.mnu }\n");
        ASSERT_EQ(GuiLoadUidef("ui/ui.ui", "english", gui_input::Query), 0);
        // Handles the events queued so far without letting any time pass.
        Frame(0);
    }
    void SetUp() override
    {
        GuiGlTest::SetUp();
        // These globals outlive a test, so what the previous one left must be cleared here.
        gui_input::gMessages.clear();
        gui_input::gOnMessage = nullptr;
        for (int& a : gui_input::gActions)
            a = 0;
        // The window must be open before the input module attaches, because opening it is what
        // sets gWindow.
        Open(640, 480);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(gui_gl::gWindow);
        InpSetMouseRect(0, 0, 1, 1);
        GuiShowPointer(1);
    }
    void TearDown() override
    {
        // Taken down in the reverse order of SetUp: the GUI first, then input, and the window and
        // renderer last in the base class.
        GuiShutdown();
        InpShutdown();
        GuiGlTest::TearDown();
    }
    int OpenShow(const char* name)
    {
        int h = 0;
        EXPECT_EQ(GuiDialogOpen(&h, name, gui_input::Record), 0) << name;
        EXPECT_EQ(GuiDialogShow(h, 0, 0), 0) << name;
        return h;
    }
    // The return codes are not looked at, so both names must exist in the loaded menu.
    static int ItemHandle(const char* dialog, const char* item)
    {
        int d = 0, i = 0;
        GuiFindDialog(dialog, nullptr, &d);
        GuiFindItem(d, &i, item);
        return i;
    }
    // The item must exist, as its handle is dereferenced without a null check, and T must match
    // the item's kind.
    template <class T> static T* State(const char* dialog, const char* item)
    {
        return static_cast<T*>(GuiItemFromHandle(ItemHandle(dialog, item))->state);
    }
    // Taken from the current GL context, so the window must be open before an event is made.
    static Uint32 WindowId() { return SDL_GetWindowID(SDL_GL_GetCurrentWindow()); }
    // Uses the position of the last Move, so a press lands where the pointer was left. Any type
    // other than motion is filled in as a button event.
    void PushMouse(Uint32 type, Uint8 button = SDL_BUTTON_LEFT)
    {
        SDL_Event e{};
        e.type = type;
        if (type == SDL_MOUSEMOTION) {
            e.motion.windowID = WindowId();
            e.motion.x = px_;
            e.motion.y = py_;
        } else {
            e.button.windowID = WindowId();
            e.button.button = button;
            e.button.x = px_;
            e.button.y = py_;
        }
        SDL_PushEvent(&e);
    }
    // One frame tick's input part: the pump, the input module, the GUI.
    void Frame(int ms = 16)
    {
        PlatEvent e;
        while (PlatPollEvent(&e)) {
            // Relies on the order of the event kinds: those from PLAT_EV_MOUSE_MOVE on go to the
            // mouse handler. Kinds that match neither branch are dropped.
            if (e.kind >= PLAT_EV_MOUSE_MOVE)
                InpOnMouseMessage(&e);
            else if (e.kind == PLAT_EV_KEY_DOWN || e.kind == PLAT_EV_CHAR)
                InpOnKeyMessage(&e);
        }
        // Input is updated before the GUI, so the GUI works with the events of this same frame.
        InpUpdate(ms);
        GuiUpdate(ms);
    }
    void Move(float x, float y)
    {
        // The cast cuts off the fraction: y 0.12 gives 57.6 and so pixel row 57.
        px_ = static_cast<int>(x * 640.0f);
        py_ = static_cast<int>(y * 480.0f);
        PushMouse(SDL_MOUSEMOTION);
        Frame();
    }
    void Press(Uint8 button = SDL_BUTTON_LEFT)
    {
        PushMouse(SDL_MOUSEBUTTONDOWN, button);
        Frame();
    }
    void Release(Uint8 button = SDL_BUTTON_LEFT)
    {
        PushMouse(SDL_MOUSEBUTTONUP, button);
        Frame();
    }
    // Press and release fall in separate frames, so a click takes three frames, or 48 ms.
    void Click(float x, float y)
    {
        Move(x, y);
        Press();
        Release();
    }
    // Wheel notches, away from the user positive.
    void Wheel(int notches)
    {
        SDL_Event e{};
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = WindowId();
        e.wheel.y = notches;
        SDL_PushEvent(&e);
        Frame();
    }
    // Typed text (no frame).
    static void Text(const char* text)
    {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        e.text.windowID = WindowId();
        // An SDL text event holds 32 bytes with the terminator, so longer text is cut and must be
        // sent in pieces.
        SDL_strlcpy(e.text.text, text, sizeof(e.text.text));
        SDL_PushEvent(&e);
    }
    // Queues the press and the release together, without a frame.
    static void Key(SDL_Scancode code, Uint16 mod = KMOD_NONE)
    {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = WindowId();
        e.key.keysym.scancode = code;
        e.key.keysym.sym = SDL_GetKeyFromScancode(code);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        SDL_PushEvent(&e);
    }
    std::vector<uint32_t> Drawn()
    {
        // Cleared first, so the pixels returned come from this one draw.
        Clear();
        GuiDraw();
        return Grab();
    }
    int px_ = 0, py_ = 0;
};
