// Drives the whole program through its interface from inside a test: the
// program starts in this process in a folder of its own beside the demo
// content (a 1280x720 window under Xvfb), and the test clicks items found by
// dialog and item name, chooses pull-down entries, presses keys, types text
// as SDL events and works virtual game controllers attached at start, steps frames until a named screen tops the screen
// stack, reads item and list texts, and compares a rectangle of a frame the
// engine wrote after the GUI drew it with a stored picture.
//
//   UiDrive ui;
//   UiStart(&ui, dir_ + "/game");           // the main menu, no intro
//   ASSERT_TRUE(UiWaitScreen(&ui, "main_menu"));
//   ASSERT_TRUE(UiClick(&ui, "main_menu", "ID_BESTLAPS"));
//   ASSERT_TRUE(UiWaitScreen(&ui, "best_laps"));
//   UiStop(&ui);
#pragma once

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/gui/gui.h"
#include "engine/gui/gui_records.h"
#include "engine/gui/gui_runtime.h"
#include "engine/gui/gui_state.h"
#include "engine/platform/plat_time.h"
#include "engine/render/render.h"
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "engine/runtime/sys_tick.h"
#include "engine/runtime/sys_window.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/srv_clients.h"
#include "game/race/race_queries.h"
#include "game/replayui/replay_ui.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "game/shell/telemetry.h"
#include "game/trainer/trr_laps.h"
#include "interface/game_module.h"
#include "tests/engine/scene/golden_fixture.h"
#include "tests/support/game_binding.h"
#include "tests/support/program_folder.h"

// A virtual game controller attached before the start, as the program
// finds its controllers once at start.
struct UiJoystick {
    const char* name;
    int axes, buttons, hats;
};

struct UiDrive {
    std::string dir;                   // the program folder, the current folder while it runs
    std::vector<UiJoystick> joysticks; // attached at start, in this order
    std::vector<SDL_Joystick*> opened; // their handles for UiJoystickButton and UiJoystickAxis
    int lastTick = 0;                  // the main loop's clock
    bool quit = false;                 // a step saw the program's quit
    bool running = false;
    // When above 0 (set before UiStart), the program runs on a clock of the
    // test's own that advances this much a frame, so that simulated time
    // goes as fast as the machine draws (a lap ridden in seconds).
    int frameMs = 0;
    // OpenAL Soft's output (set before UiStart): "null", or "wave" with
    // ALSOFT_CONF naming the file.
    std::string audio = "null";
    // The on-track display bound as the program binds it: the track scene,
    // the dashboard styles and the on-track screens.
    bool onTrack = false;
    // Lines added to "global.ini" (set before UiStart).
    std::string globalIni;
};

// The test's clock of UiDrive::frameMs; the program's sleeps advance it.
inline uint32_t gUiClockMs = 1000;
inline uint32_t UiClock()
{
    return gUiClockMs;
}
inline void UiClockSleep(int ms)
{
    if (ms > 0)
        gUiClockMs += static_cast<uint32_t>(ms);
}

// A profile that skips the intro and has seen the main menu's guides; info
// and misc are added to those sections ("key=value" lines).
inline std::string UiDefaultProfile(const std::string& info = "", const std::string& misc = "")
{
    return "[info]\nname=Tester\nrace_number=7\n" + info + "[misc]\nskip_intro=1\n" + misc +
           "[guide]\nprofiles=1\nsettings=1\n";
}

// Lays out dir as a program folder whose current profile "Tester" holds
// profileIni, with screenshots written as TGA; returns with the program's
// start done with the command line switches (a fatal failure when it did not
// start).
inline void UiStart(UiDrive* ui, const std::string& dir, const std::string& profileIni = UiDefaultProfile(),
                    const std::string& switches = "-log")
{
    ui->dir = dir;
    // A folder the test laid out already keeps what it put there.
    if (!std::filesystem::exists(dir + "/morvale"))
        MakeFolder(dir);
    std::filesystem::create_directories(dir + "/profiles/Tester");
    std::ofstream(dir + "/profiles/Tester/profile.ini") << profileIni;
    std::ofstream(dir + "/global.ini") << "[profile]\nlastprofile=Tester\n" << ui->globalIni;
    std::ofstream(dir + "/core.ini") << "[screenshot]\nformat=TGA\n";
    ASSERT_EQ(chdir(dir.c_str()), 0);
    setenv("HOME", (dir + "/home").c_str(), 1);
    unsetenv("XDG_DOCUMENTS_DIR");
    setenv("ALSOFT_DRIVERS", ui->audio.c_str(), 1);
    BindGameModule(ui->onTrack);
    // The test holds the joystick layer a little longer than the program,
    // so that its virtual devices are there when the program looks.
    if (!ui->joysticks.empty()) {
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        for (const UiJoystick& j : ui->joysticks) {
            SDL_VirtualJoystickDesc d{};
            d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
            d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
            d.naxes = static_cast<Uint16>(j.axes);
            d.nbuttons = static_cast<Uint16>(j.buttons);
            d.nhats = static_cast<Uint16>(j.hats);
            d.name = j.name;
            const int index = SDL_JoystickAttachVirtualEx(&d);
            ASSERT_GE(index, 0) << SDL_GetError();
            ui->opened.push_back(SDL_JoystickOpen(index));
        }
    }
    // The program keeps pointers into its command line.
    static std::string line;
    line = switches;
    SysSplitCommandLine(line.data());
    if (ui->frameMs > 0)
        PlatSetClockHook(UiClock, UiClockSleep);
    ASSERT_EQ(SysInit(), 0) << SysStartFailure() << "\n" << ReadLog(dir);
    ui->running = true;
    ui->quit = false;
    ui->lastTick = SysGetTimeMs();
}

// Runs frames; false once the program has quit.
inline bool UiStep(UiDrive* ui, int frames = 1)
{
    for (int i = 0; i < frames && !ui->quit; ++i) {
        if (ui->frameMs > 0)
            gUiClockMs += static_cast<uint32_t>(ui->frameMs);
        if (SysLoopStep(&ui->lastTick) != 0 || gGameRun.quitRequested)
            ui->quit = true;
    }
    return !ui->quit;
}

// The name of the screen on top, "" with none.
inline std::string UiTopScreen()
{
    const char* name = GamScreenTopName();
    return name ? name : "";
}

// Steps until the named screen tops the top layer (at most maxFrames,
// bounded by frames and not by time).
inline bool UiWaitScreen(UiDrive* ui, const std::string& screen, int maxFrames = 600)
{
    for (int i = 0; i < maxFrames; ++i) {
        if (UiTopScreen() == screen)
            return true;
        if (!UiStep(ui))
            return false;
    }
    return UiTopScreen() == screen;
}

// The handle of an item of an open dialog, 0 when either is missing.
inline int UiItem(const std::string& dialog, const std::string& item)
{
    Dialog* record = nullptr;
    int handle = 0, found = 0;
    if (GuiFindDialog(dialog.c_str(), &record, &handle) != 0 || !record || !record->open)
        return 0;
    return GuiFindItem(handle, &found, item.c_str()) == 0 ? found : 0;
}

// A point of the UI (0..1 both ways) in window pixels.
inline void UiToWindow(float ux, float uy, int* x, int* y)
{
    float left = 0, top = 0, right = 1, bottom = 1;
    GlGetUiRect(&left, &top, &right, &bottom);
    int width = 0, height = 0;
    SysGetClientSize(&width, &height);
    *x = static_cast<int>((left + ux * (right - left)) * static_cast<float>(width));
    *y = static_cast<int>((top + uy * (bottom - top)) * static_cast<float>(height));
}

// The centre of an item in window pixels.
inline bool UiItemCentre(const std::string& dialog, const std::string& item, int* x, int* y)
{
    const int handle = UiItem(dialog, item);
    float x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    if (handle == 0 || GuiGetItemRect(handle, &x1, &x2, &y1, &y2) != 0)
        return false;
    UiToWindow((x1 + x2) / 2, (y1 + y2) / 2, x, y);
    return true;
}

// The pointer's last pushed place: a motion carries its movement from there,
// as SDL's own motion events do (the previews read the movement, not the place).
inline int gUiMouseX = 0, gUiMouseY = 0;

inline void UiPushMouse(Uint32 type, int x, int y)
{
    SDL_Event e{};
    e.type = type;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    const Uint32 id = window ? SDL_GetWindowID(window) : 0;
    if (type == SDL_MOUSEMOTION) {
        e.motion.windowID = id;
        e.motion.x = x;
        e.motion.y = y;
        e.motion.xrel = x - gUiMouseX;
        e.motion.yrel = y - gUiMouseY;
        gUiMouseX = x;
        gUiMouseY = y;
    } else {
        e.button.windowID = id;
        e.button.button = SDL_BUTTON_LEFT;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.button.clicks = 1;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

// Moves the pointer to (x, y) in window pixels, presses the left button and
// releases it in the very next frame, then lets the result settle. A longer
// hold would let a slow frame (a loaded machine) outlast the auto-repeat
// delay of spins and arrows, and one click would step several times.
inline void UiPressAt(UiDrive* ui, int x, int y)
{
    UiPushMouse(SDL_MOUSEMOTION, x, y);
    UiStep(ui, 3);
    UiPushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    UiStep(ui, 1);
    UiPushMouse(SDL_MOUSEBUTTONUP, x, y);
    UiStep(ui, 3);
}

// Moves the pointer onto the item and clicks it. false when the item is not
// there.
inline bool UiClick(UiDrive* ui, const std::string& dialog, const std::string& item)
{
    int x = 0, y = 0;
    if (!UiItemCentre(dialog, item, &x, &y))
        return false;
    UiPressAt(ui, x, y);
    return true;
}

// From the main menu through Multiplayer and the browser's Host button onto
// the host set-up page; false when a page did not come.
inline bool UiOpenHostSetup(UiDrive* ui)
{
    if (!UiWaitScreen(ui, "main_menu") || !UiClick(ui, "main_menu", "ID_MULTIPLAYER") ||
        !UiWaitScreen(ui, "multisetup"))
        return false;
    UiStep(ui, 5);
    if (!UiClick(ui, "idd_multi_world", "ID_HOST") || !UiWaitScreen(ui, "hostsetup"))
        return false;
    UiStep(ui, 3);
    return true;
}

// Presses the left button at one point, moves to another in a few steps and
// releases there, a few frames apart (UI coordinates 0..1).
inline void UiDrag(UiDrive* ui, float fromX, float fromY, float toX, float toY)
{
    int x = 0, y = 0;
    UiToWindow(fromX, fromY, &x, &y);
    UiPushMouse(SDL_MOUSEMOTION, x, y);
    UiStep(ui, 3);
    UiPushMouse(SDL_MOUSEBUTTONDOWN, x, y);
    UiStep(ui, 2);
    for (int i = 1; i <= 4; ++i) {
        UiToWindow(fromX + (toX - fromX) * static_cast<float>(i) / 4, fromY + (toY - fromY) * static_cast<float>(i) / 4,
                   &x, &y);
        UiPushMouse(SDL_MOUSEMOTION, x, y);
        UiStep(ui, 2);
    }
    UiPushMouse(SDL_MOUSEBUTTONUP, x, y);
    UiStep(ui, 3);
}

// Drags a horizontal slider's thumb from where it is to the position of
// value (0..its steps). false when the item is no slider.
inline bool UiDragSlider(UiDrive* ui, const std::string& dialog, const std::string& item, int value)
{
    const Control* c = GuiItemFromHandle(UiItem(dialog, item));
    if (!c || c->kind != WIDGET_SLIDER || !c->state)
        return false;
    const SliderState& s = static_cast<const SliderItem*>(c->state)->slider;
    if (s.steps < 1 || s.vertical)
        return false;
    const Rect& t = s.trackRect;
    const float h = s.thumbSize / 2, usable = t.x2 - t.x1 - s.thumbSize;
    // A quarter step past the value's position: the pointer lands on whole
    // pixels, and the slider rounds to the nearest step.
    auto at = [&](int v) { return t.x1 + h + usable * (static_cast<float>(v) + 0.25f) / static_cast<float>(s.steps); };
    const float y = (t.y1 + t.y2) / 2;
    UiDrag(ui, at(s.value), y, at(value), y);
    return true;
}

// Clicks a spin's stepping button: up the one that steps up. false when
// the item is no spin.
inline bool UiClickSpin(UiDrive* ui, const std::string& dialog, const std::string& item, bool up)
{
    const Control* c = GuiItemFromHandle(UiItem(dialog, item));
    if (!c || c->kind != WIDGET_SPIN || !c->state)
        return false;
    const SpinBlock& s = static_cast<const SpinItem*>(c->state)->spin;
    const Rect& r = up ? s.button2.rect : s.button1.rect;
    int x = 0, y = 0;
    UiToWindow((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2, &x, &y);
    UiPressAt(ui, x, y);
    return true;
}

// Turns the mouse wheel by notches (away from the user positive) and lets
// a frame see it.
inline void UiWheel(UiDrive* ui, int notches)
{
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    SDL_Window* window = SDL_GL_GetCurrentWindow();
    e.wheel.windowID = window ? SDL_GetWindowID(window) : 0;
    e.wheel.y = notches;
    SDL_PushEvent(&e);
    UiStep(ui, 2);
}

// Opens a pull-down with a click, turns the wheel until the entry shown as
// text is in view and clicks its row where the list stands. false when the
// item or the entry is not there, or its row lies outside the window, where
// no one can click.
inline bool UiChoose(UiDrive* ui, const std::string& dialog, const std::string& item, const std::string& text)
{
    if (!UiClick(ui, dialog, item))
        return false;
    const Control* c = GuiItemFromHandle(UiItem(dialog, item));
    if (!c || c->kind != WIDGET_PULL || !c->state)
        return false;
    const PullItem* p = static_cast<const PullItem*>(c->state);
    int at = 0;
    while (at < p->visibleCount &&
           text != reinterpret_cast<const char*>(p->entryBytes + p->entryOffset[p->visible[at]] + 4))
        ++at;
    if (!p->open || at == p->visibleCount)
        return false;
    if (at < p->firstRow)
        UiWheel(ui, p->firstRow - at);
    else if (at >= p->firstRow + p->listRows)
        UiWheel(ui, p->firstRow + p->listRows - 1 - at);
    if (!p->open || at < p->firstRow || at >= p->firstRow + p->listRows)
        return false;
    const Rect area = GuiPullListArea(p);
    int x = 0, y = 0, width = 0, height = 0;
    UiToWindow((area.x1 + area.x2) / 2, area.y1 + p->spacing * (static_cast<float>(at - p->firstRow) + 0.5f), &x, &y);
    SysGetClientSize(&width, &height);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return false;
    UiPressAt(ui, x, y);
    return true;
}

// The list record of a list item of an open dialog, null when missing.
inline const ListState* UiList(const std::string& dialog, const std::string& item)
{
    const Control* c = GuiItemFromHandle(UiItem(dialog, item));
    if (!c || c->kind != WIDGET_LIST || !c->state)
        return nullptr;
    return &static_cast<const ListItem*>(c->state)->list;
}

// Clicks the row a list added as row (its id, whatever the sort shows) when
// it is in view. false when the list or the row in view is not there.
inline bool UiClickRow(UiDrive* ui, const std::string& dialog, const std::string& item, int row)
{
    const ListState* l = UiList(dialog, item);
    if (!l || row < 0 || row >= l->rowCount)
        return false;
    const float top = l->area.y1 + l->sortBarHeight;
    const float spacing = l->spacing > 0 ? l->spacing : l->area.y2 - top;
    for (int shown = 0; shown < l->rowsFloor && l->firstRow + shown < l->rowCount; ++shown) {
        if (l->order[l->firstRow + shown] != row)
            continue;
        int x = 0, y = 0;
        UiToWindow((l->area.x1 + l->area.x2) / 2, top + spacing * (static_cast<float>(shown) + 0.5f), &x, &y);
        UiPressAt(ui, x, y);
        return true;
    }
    return false;
}

// Clicks a column's title in a list's sort bar. false when the list has no
// sort bar or no such column.
inline bool UiClickSortBar(UiDrive* ui, const std::string& dialog, const std::string& item, int column)
{
    const ListState* l = UiList(dialog, item);
    if (!l || l->sortBarHeight <= 0 || column < 0 || column >= l->numColumns)
        return false;
    float left = l->area.x1;
    for (int c = 0; c < column; ++c)
        left += l->columnSize[c];
    int x = 0, y = 0;
    UiToWindow(left + l->columnSize[column] / 2, l->area.y1 + l->sortBarHeight / 2, &x, &y);
    UiPressAt(ui, x, y);
    return true;
}

// Puts a key down or lets it up by its SDL scan code, then runs frames.
inline void UiKeyHold(UiDrive* ui, SDL_Scancode code, bool down, int frames = 1)
{
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    SDL_PushEvent(&e);
    UiStep(ui, frames);
}

// Presses and releases a key by its SDL scan code.
inline void UiKey(UiDrive* ui, SDL_Scancode code)
{
    UiKeyHold(ui, code, true, 2);
    UiKeyHold(ui, code, false, 2);
}

// Presses and releases a key between two frames, as a person does at a low
// frame rate: the frame sees the press and the release at once.
inline void UiKeyTap(UiDrive* ui, SDL_Scancode code, int frames = 2)
{
    SDL_Event e{};
    e.key.keysym.scancode = code;
    e.key.keysym.sym = SDL_GetKeyFromScancode(code);
    for (const bool down : {true, false}) {
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        SDL_PushEvent(&e);
    }
    UiStep(ui, frames);
}

// Types text (each event at most 31 bytes) into the focused edit box.
inline void UiText(UiDrive* ui, const std::string& text)
{
    for (size_t at = 0; at < text.size(); at += 31) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, text.substr(at, 31).c_str(), sizeof e.text.text);
        SDL_PushEvent(&e);
        UiStep(ui, 1);
    }
}

// Sets a button or an axis (-32768..32767) of the n-th controller attached
// at start and runs frames for the program to read it.
inline void UiJoystickButton(UiDrive* ui, int n, int button, bool down)
{
    SDL_JoystickSetVirtualButton(ui->opened.at(static_cast<size_t>(n)), button, down ? 1 : 0);
    UiStep(ui, 2);
}

inline void UiJoystickAxis(UiDrive* ui, int n, int axis, int value)
{
    SDL_JoystickSetVirtualAxis(ui->opened.at(static_cast<size_t>(n)), axis, static_cast<Sint16>(value));
    UiStep(ui, 2);
}

// ---- What the interface shows ---------------------------------------------------------

inline bool UiVisible(const std::string& dialog)
{
    Dialog* record = nullptr;
    int handle = 0;
    if (GuiFindDialog(dialog.c_str(), &record, &handle) != 0 || !record || !record->open)
        return false;
    for (int i = 0; i < gUi.visibleCount; ++i) {
        if (gUi.visible[i].handle == handle)
            return true;
    }
    return false;
}

inline std::string UiItemText(const std::string& dialog, const std::string& item)
{
    char text[512] = "";
    GuiGetItemText(UiItem(dialog, item), text, sizeof text);
    return text;
}

// Whether a checkbox or radio is checked; false when the item is neither.
inline bool UiChecked(const std::string& dialog, const std::string& item)
{
    const Control* c = GuiItemFromHandle(UiItem(dialog, item));
    if (!c || (c->kind != WIDGET_CHECKBOX && c->kind != WIDGET_RADIO) || !c->state)
        return false;
    return static_cast<const CheckItem*>(c->state)->checked != 0;
}

inline std::string UiPullText(const std::string& dialog, const std::string& item)
{
    char text[512] = "";
    GuiPullGetText(UiItem(dialog, item), text);
    return text;
}

inline std::string UiCell(const std::string& dialog, const std::string& item, int row, int column)
{
    char text[512] = "";
    GuiListGetCellText(UiItem(dialog, item), row, column, sizeof text - 1, text);
    return text;
}

// The colour a cell of a list is drawn in; 0 when there is no such cell.
// A row's bytes: an 8-byte header, then per cell its colour (4 bytes), its
// data (4 bytes) and its text with the ending NUL.
inline UiColor UiCellColour(const std::string& dialog, const std::string& item, int row, int column)
{
    const ListState* l = UiList(dialog, item);
    if (!l || row < 0 || row >= l->rowCount || column < 0 || column >= l->numColumns)
        return 0;
    int at = l->rowOffset[row] + 8;
    for (int c = 0; c < column; ++c)
        at += 8 + static_cast<int>(std::strlen(reinterpret_cast<const char*>(l->rowBytes + at + 8))) + 1;
    const uint8_t* b = l->rowBytes + at;
    return static_cast<UiColor>(b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24);
}

// ---- Pictures -------------------------------------------------------------------------

// The next frame as the engine's screenshot writes it after the GUI drew,
// top row first; empty when none was written.
inline std::vector<Rgba> UiScreenshot(UiDrive* ui, int* width, int* height)
{
    *width = *height = 0;
    const std::string folder = ui->dir + "/uishots";
    std::filesystem::remove_all(folder);
    SysRequestScreenshot("uishots");
    UiStep(ui, 1);
    FILE* f = std::fopen((folder + "/screen000.tga").c_str(), "rb");
    if (!f)
        return {};
    uint8_t header[18];
    std::vector<Rgba> px;
    if (std::fread(header, 1, 18, f) == 18 && header[2] == 2 && (header[16] == 24 || header[16] == 32)) {
        const int w = header[12] | header[13] << 8, h = header[14] | header[15] << 8;
        const int bytes = header[16] / 8;
        const bool topFirst = (header[17] & 0x20) != 0;
        std::fseek(f, 18 + header[0], SEEK_SET);
        std::vector<uint8_t> raw(static_cast<size_t>(w) * h * bytes);
        if (std::fread(raw.data(), 1, raw.size(), f) == raw.size()) {
            px.resize(static_cast<size_t>(w) * h);
            for (int y = 0; y < h; ++y) {
                const int row = topFirst ? y : h - 1 - y;
                for (int x = 0; x < w; ++x) {
                    const uint8_t* p = &raw[(static_cast<size_t>(row) * w + x) * bytes];
                    px[static_cast<size_t>(y) * w + x] = {p[2], p[1], p[0], 255};
                }
            }
            *width = w;
            *height = h;
        }
    }
    std::fclose(f);
    return px;
}

// Compares the rectangle (window pixels, top-left origin) of the next frame
// with tests/app/golden/<name>.tga; a difference writes the frame's
// rectangle into the build folder ("ui_drive/<name>_actual.tga", "_diff.tga").
inline void UiCompareRect(UiDrive* ui, int x, int y, int w, int h, const std::string& name)
{
    int width = 0, height = 0;
    const std::vector<Rgba> frame = UiScreenshot(ui, &width, &height);
    ASSERT_FALSE(frame.empty()) << "no screenshot in " << ui->dir;
    ASSERT_LE(x + w, width);
    ASSERT_LE(y + h, height);
    // Stored bottom row first, as the golden pictures are.
    std::vector<Rgba> rect;
    rect.reserve(static_cast<size_t>(w) * h);
    for (int r = h - 1; r >= 0; --r)
        for (int c = 0; c < w; ++c)
            rect.push_back(frame[static_cast<size_t>(y + r) * width + x + c]);
    const std::string out = MORVALE_BINARY_DIR "/ui_drive/";
    std::filesystem::create_directories(out);
    golden::Compare(rect, w, h, std::string(MORVALE_SOURCE_DIR "/tests/app/golden/") + name + ".tga", out + name + "_");
}

// Shuts the program down (its profile saved, as at a normal end).
inline void UiStop(UiDrive* ui)
{
    if (!ui->running) {
        if (ui->frameMs > 0)
            PlatSetClockHook(nullptr, nullptr);
        return;
    }
    ui->running = false;
    SysShutdown();
    if (ui->frameMs > 0)
        PlatSetClockHook(nullptr, nullptr);
    if (!ui->opened.empty()) {
        for (SDL_Joystick* j : ui->opened)
            SDL_JoystickClose(j);
        for (int i = SDL_NumJoysticks() - 1; i >= 0; --i)
            if (SDL_JoystickIsVirtual(i))
                SDL_JoystickDetachVirtual(i);
        ui->opened.clear();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }
}
