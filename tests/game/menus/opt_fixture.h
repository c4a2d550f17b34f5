// The input options' tests run against the recording stand-in for the
// engine: the controls are the real input layer's (the 49 action controls
// with their default keys), the dialogs a small stand-in GUI kept here that
// remembers texts, states, sliders, pull-downs, focus and drawing. No
// keyboard layout is loaded, so letter keys have no character and read
// "Key %d".
#pragma once

#include <gtest/gtest.h>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>
#include "engine/core/str.h"
#include "engine/input/inp_controls.h"
#include "game/menus/opt_input.h"
#include "game/shell/game_globals.h"
#include "game/shell/opt_gauge.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/key_codes.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace opt_test {

// One control as the dialogs left it. The -1 in steps means that no step count was set, and the -1
// in selected means that no entry is chosen.
struct Item {
    std::string dialog, name;
    std::string text, textId;
    int state = 0, enabled = 1, hidden = 0, steps = -1, value = 0, focus = 0;
    std::vector<std::string> entries;
    int selected = -1;
};

struct Rect {
    float x1, y1, x2, y2;
    int colour;
};

// Everything the handlers record. InstallGui replaces the whole object, so nothing drawn or shown
// in one case is left for the next.
struct Gui {
    std::map<std::string, int> dialogs; // name -> handle
    std::map<int, std::string> names;   // handle -> name
    std::map<int, int> shown;           // dialog -> show flags, -1 hidden
    std::vector<Item> items;            // handle = index + 1
    std::vector<Rect> filled, outlined; // drawn, in 1600 x 900 units
    // Keyed by control id. The tests that use it install their own value handler, which reads this
    // map.
    std::map<int, float> values;        // scripted control values
    // Starts at 0, so force feedback items are off until a test sets this and has the dialog shown
    // again.
    int ffbSupported = 0;
};

// A static inside an inline function is one object for the whole program, and handlers can reach
// it without a capture.
inline Gui& G()
{
    static Gui gui;
    return gui;
}

inline const char* Str(const FakeCall* c, int slot)
{
    return static_cast<const char*>(c->slots[slot].p);
}

// A slot holds a const pointer even where the call returns something through it, so the const is
// cast away. T must match the type the caller's variable really has.
template <typename T> inline T* Out(const FakeCall* c, int slot)
{
    return static_cast<T*>(const_cast<void*>(c->slots[slot].p));
}

// Handles count from 1 and 0 means no item, so handle 3 is items[2]. The pointer goes stale as
// soon as FindItem adds an item to the vector.
inline Item* ItemOf(int handle)
{
    return handle >= 1 && handle <= static_cast<int>(G().items.size()) ? &G().items[handle - 1] : nullptr;
}

// The binding buttons live in one of the two riding dialogs only.
inline bool Absent(const std::string& dialog, const std::string& name)
{
    // The names must arrive in capitals, which FindItem takes care of before asking.
    static const std::set<std::string> kAxes = {"ID_LEAN",   "ID_THROTTLE", "ID_BRAKE", "ID_REARBRAKE",
                                                "ID_CLUTCH", "ID_FBLEAN",   "ID_LRLEAN"};
    static const std::set<std::string> kButtons = {
        "ID_SHIFTUP",     "ID_SHIFTDOWN",     "ID_CHANGEVIEW", "ID_LOOKBACK",      "ID_HEADING",
        "ID_TEAROFF",     "ID_RAISEARM",      "ID_COMPLAINT",  "ID_WINGESTURE",    "ID_ANGRYGESTURE",
        "ID_CHAT",        "ID_CHANGEDASH",    "ID_PITLIMITER", "ID_LAUNCHCONTROL", "ID_ECUMODE",
        "ID_ECUCHANGEUP", "ID_ECUCHANGEDOWN", "ID_LOWSPEED",   "ID_RESET",         "ID_TRACKMARKER"};
    // Each list is refused in the other list's dialog: the axis buttons are missing from the
    // second riding dialog, the plain buttons from the first. Other dialogs refuse nothing.
    if (dialog == "idd_input2_options")
        return kAxes.count(name) > 0;
    if (dialog == "idd_input_options")
        return kButtons.count(name) > 0;
    return false;
}

// Looks an item up and creates it on first request, so the dialogs need no layout here. The handle
// is set to 0 first, which is what the caller finds when the call returns 1 for an unknown dialog
// or an absent button.
inline int FindItem(const FakeCall* c)
{
    *Out<int>(c, 2) = 0;
    const auto d = G().names.find(c->slots[0].i);
    if (d == G().names.end())
        return 1;
    // Names are compared in capitals, so the code may ask in either case, but a test has to use
    // capitals with Ctl.
    std::string name = Str(c, 1);
    for (char& ch : name)
        ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    if (Absent(d->second, name))
        return 1;
    for (size_t i = 0; i < G().items.size(); ++i)
        if (G().items[i].dialog == d->second && G().items[i].name == name) {
            *Out<int>(c, 2) = static_cast<int>(i) + 1;
            return 0;
        }
    Item item;
    item.dialog = d->second;
    item.name = name;
    G().items.push_back(item);
    *Out<int>(c, 2) = static_cast<int>(G().items.size());
    return 0;
}

// Clears the recorded state and sets the handlers again. The fake engine must be running, and
// dialogs that are still open should be closed first, since their items vanish here.
inline void InstallGui()
{
    G() = Gui{};
    FakeEngineSetHandler(EC_GUI_DIALOG_OPEN, [](const FakeCall* c) {
        const int handle = 100 + static_cast<int>(G().dialogs.size());
        G().dialogs[Str(c, 1)] = handle;
        G().names[handle] = Str(c, 1);
        // An opened dialog is not yet visible; it counts as hidden until a show call stores its
        // flags.
        G().shown[handle] = -1;
        *Out<int>(c, 0) = handle;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_FIND_ITEM, FindItem);
    FakeEngineSetHandler(EC_GUI_DIALOG_SHOW, [](const FakeCall* c) {
        G().shown[c->slots[0].i] = c->slots[1].i;
        return 0;
    });
    FakeEngineSetHandler(EC_GUI_DIALOG_HIDE, [](const FakeCall* c) {
        G().shown[c->slots[0].i] = -1;
        return 0;
    });
// Wraps a statement that works on the item p and the call c, and returns 1 for a bad handle before
// the statement runs. A comma in the body must stand inside round brackets, or the preprocessor
// takes it for another argument.
#define ITEM_HANDLER(op, body)                                                                                         \
    FakeEngineSetHandler(op, [](const FakeCall* c) {                                                                   \
        Item* p = ItemOf(c->slots[0].i);                                                                               \
        if (!p)                                                                                                        \
            return 1;                                                                                                  \
        body;                                                                                                          \
        return 0;                                                                                                      \
    })
    ITEM_HANDLER(EC_GUI_SET_ITEM_TEXT, p->text = Str(c, 1));
    // Kept apart from the plain text, so a test can tell a label set by its language key from one
    // set with finished words.
    ITEM_HANDLER(EC_GUI_SET_ITEM_TEXT_ID, p->textId = Str(c, 1));
    ITEM_HANDLER(EC_GUI_SET_ITEM_STATE, p->state = c->slots[1].i);
    ITEM_HANDLER(EC_GUI_ENABLE_ITEM, p->enabled = c->slots[1].i);
    ITEM_HANDLER(EC_GUI_SHOW_ITEM, p->hidden = 0);
    ITEM_HANDLER(EC_GUI_HIDE_ITEM, p->hidden = 1);
    ITEM_HANDLER(EC_GUI_SET_FOCUS_ITEM, p->focus = 1);
    ITEM_HANDLER(EC_GUI_CLEAR_FOCUS_ITEM, p->focus = 0);
    ITEM_HANDLER(EC_GUI_SLIDER_SET_STEPS, p->steps = c->slots[1].i);
    ITEM_HANDLER(EC_GUI_SLIDER_SET_VALUE, p->value = c->slots[1].i);
    ITEM_HANDLER(EC_GUI_SLIDER_GET_VALUE, *Out<int>(c, 1) = p->value);
    // The selection goes with the entries, otherwise the old index could point past the end of the
    // new list.
    ITEM_HANDLER(EC_GUI_PULL_CLEAR, p->entries.clear(); p->selected = -1);
    ITEM_HANDLER(EC_GUI_PULL_ADD_ITEM, p->entries.push_back(Str(c, 1)));
    // A text that matches no entry leaves the selection as it was.
    ITEM_HANDLER(EC_GUI_PULL_SELECT_TEXT, for (size_t i = 0; i < p->entries.size(); ++i) if (p->entries[i] == Str(c, 1))
                                              p->selected = static_cast<int>(i));
    ITEM_HANDLER(EC_GUI_PULL_GET_TEXT,
                 std::snprintf(Out<char>(c, 1), 512, "%s", p->selected >= 0 ? p->entries[p->selected].c_str() : ""));
    // Every item reports this same rectangle, in fractions of the screen. The highlight test finds
    // its left edge again at 0.1 x 1600.
    ITEM_HANDLER(EC_GUI_GET_ITEM_RECT, *Out<float>(c, 1) = 0.1f; *Out<float>(c, 2) = 0.2f; *Out<float>(c, 3) = 0.3f;
                 *Out<float>(c, 4) = 0.4f);
#undef ITEM_HANDLER
    // The language's texts are the keys in capitals, so a key shows.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        std::string text = Str(c, 0);
        for (char& ch : text)
            ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        std::snprintf(Out<char>(c, 1), 2048, "%s", text.c_str());
        return 0;
    });
    // Drawing arrives in fractions of the screen and is stored in 1600 x 900 units, so expected
    // rectangles can be written as round numbers.
    FakeEngineSetHandler(EC_DRW_RECT_FILLED, [](const FakeCall* c) {
        G().filled.push_back(
            {c->slots[0].f * 1600, c->slots[1].f * 900, c->slots[2].f * 1600, c->slots[3].f * 900, c->slots[4].i});
        return 0;
    });
    FakeEngineSetHandler(EC_DRW_RECT_OUTLINE, [](const FakeCall* c) {
        G().outlined.push_back(
            {c->slots[0].f * 1600, c->slots[1].f * 900, c->slots[2].f * 1600, c->slots[3].f * 900, c->slots[4].i});
        return 0;
    });
    FakeEngineSetHandler(EC_FFB_IS_SUPPORTED, [](const FakeCall* c) {
        *Out<int>(c, 2) = G().ffbSupported;
        return 0;
    });
}

// Finds an item a dialog has already asked for and does not create one. An unknown name gives a
// shared blank that is reset on each call, so it reads as enabled with -1 steps and anything
// written to it is lost.
inline Item& Ctl(const std::string& dialog, const std::string& name)
{
    for (Item& i : G().items)
        if (i.dialog == dialog && i.name == name)
            return i;
    static Item none;
    none = Item{};
    return none;
}

inline constexpr const char* kInput = "idd_input_options";
inline constexpr const char* kInput2 = "idd_input2_options";
inline constexpr const char* kInput3 = "idd_input3_options";
inline constexpr const char* kWait = "idd_wait_control";
inline constexpr const char* kCalib = "idd_calibration";

// Runs the option dialogs by calling their procedures directly, with the GUI calls recorded and
// the input calls passed on to the real layer. Tests open dialogs, send messages, then look at the
// recorded items, the working state or the controls.
class OptInputTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        // The order matters: the base comes first because dir_ is used below, the engine must run
        // before handlers are set, and the calls must pass through before the actions are
        // registered.
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        // These three loops walk ranges of call numbers and so depend on the order of the enum. A
        // call inserted inside a range is passed through as well; one placed outside needs a
        // handler of its own.
        for (int op = EC_INP_CREATE_CONTROL; op <= EC_INP_GET_CONTROL_INPUT_VALUE; op++)
            FakeEnginePassThrough(op);
        for (int op = EC_INP_START_CAPTURE; op <= EC_INP_GET_CONTROL_FORCE_FEEDBACK; op++)
            FakeEnginePassThrough(op);
        for (int op = EC_INP_SET_CONTROL_LINEARITY; op <= EC_INP_GET_CONTROL_AXIS; op++)
            FakeEnginePassThrough(op);
        InstallGui();
        // The save step writes profile.ini into this folder, so it has to exist beforehand.
        std::filesystem::create_directories(dir_ + "/profiles/Tester");
        StrCopy(gGameFolders.userDir, sizeof gGameFolders.userDir, (dir_ + "/").c_str());
        StrCopy(gGameFolders.profileName, sizeof gGameFolders.profileName, "Tester");
        // Settings and options are globals that outlive a test, so they start over here; otherwise
        // one test's choices would reach the next.
        gProfileSettings = ProfileSettings{};
        gProfileSettings.leanhelpScale = 0.15f;
        gOptionsState = OptionsState{};
        CtlRegisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds, "none.txt");
    }
    void TearDown() override
    {
        // Goes back in reverse: the dialogs get their closing message while the controls, the
        // engine and the folder still exist.
        CloseAll();
        CtlUnregisterActions(gRidingControlIds, gReplayControlIds, gSystemControlIds);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }

    // Opens the dialogs in the order the settings screen does.
    void OpenAll()
    {
        static const std::pair<const char*, int (*)(int, int, int, const char*)> kDialogs[] = {
            {kInput, OptInputProc},
            {kInput2, OptInput2Proc},
            {kInput3, OptInput3Proc},
            {kWait, OptWaitControlProc},
            {kCalib, OptCalibrationProc}};
        for (const auto& [name, proc] : kDialogs) {
            int handle = 0;
            EngGuiDialogOpen(&handle, name);
            // The procedure is stored before the opening message, so the dialog can be reached by
            // its handle from then on.
            procs_[handle] = proc;
            proc(handle, GUI_MSG_OPEN, 0, "");
        }
        open_ = true;
    }
    // Sends the closing message from the highest handle down and then forgets the procedures. With
    // nothing open it returns at once, which lets loops and TearDown call it freely.
    void CloseAll()
    {
        if (!open_)
            return;
        for (auto it = procs_.rbegin(); it != procs_.rend(); ++it)
            it->second(it->first, GUI_MSG_CLOSE, 0, "");
        procs_.clear();
        open_ = false;
    }
    // The dialog must have been opened before: an unknown name yields handle 0, which has no
    // procedure to call.
    int Send(const char* dialog, int message, const char* item, int arg = 0)
    {
        const int handle = G().dialogs[dialog];
        return procs_[handle](handle, message, arg, item);
    }
    // Moves a slider as a hand would: the value first, then the message.
    void Slide(const char* item, int v)
    {
        Ctl(kInput, item).value = v;
        Send(kInput, GUI_MSG_SLIDER, item);
    }
    // Picks the entry and then sends the message, as the procedure reads the text back from the
    // pull-down. A text that is not among the entries leaves the old selection, and the message
    // still goes out.
    void Choose(const char* dialog, const char* item, const std::string& text)
    {
        Item& p = Ctl(dialog, item);
        for (size_t i = 0; i < p.entries.size(); ++i)
            if (p.entries[i] == text)
                p.selected = static_cast<int>(i);
        Send(dialog, GUI_MSG_PULL, item, p.selected);
    }
    // Writes the binding straight to the control and clears no duplicates, so a test can set up a
    // clash first. The ASSERT leaves only this helper, not the test that called it.
    static void BindKey(int control, int code, int second = 0)
    {
        BindingDesc d{};
        d.source = INPUT_SOURCE_KEYBOARD;
        d.inputs[0].number = code;
        d.inputs[1].number = second;
        ASSERT_EQ(EngInpSetControlDesc(control, &d), 0);
    }
    static std::string Text(int control)
    {
        char text[OPT_BINDING_TEXT_SIZE];
        OptControlBindingText(control, text, sizeof text);
        return text;
    }

    std::map<int, int (*)(int, int, int, const char*)> procs_;
    bool open_ = false;
};

} // namespace opt_test
