// The two dialogs of the settings screen that bind buttons: the riding
// buttons with the preload shift mode ("idd_input2_options"), and the replay
// camera and interface actions ("idd_input3_options"). Each button's
// "_STATE" item lights while its action is held.
#include <cstddef>
#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/opt_input.h"
#include "game/shell/dialogs.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"

namespace {

// A null item matches nothing, so handlers may pass on messages that carry no item name. Case is
// ignored.
bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

// The binding buttons of "idd_input2_options"; the shift buttons capture
// rows 5 and 6, which the settings screen copies to the preload rows.
const OptItemRow kButtonRows[] = {
    {"ID_SHIFTUP", CTRL_SHIFTUP},
    {"ID_SHIFTDOWN", CTRL_SHIFTDOWN},
    {"ID_CHANGEVIEW", CTRL_CHANGEVIEW},
    {"ID_LOOKBACK", CTRL_LOOKBACK},
    {"ID_HEADING", CTRL_HEADING},
    {"ID_TEAROFF", CTRL_TEAROFF},
    {"ID_RAISEARM", CTRL_RAISEARM},
    {"ID_COMPLAINT", CTRL_COMPLAIN},
    {"ID_WINGESTURE", CTRL_WINGESTURE},
    {"ID_ANGRYGESTURE", CTRL_ANGRYGESTURE},
    {"ID_CHAT", CTRL_CHAT},
    {"ID_CHANGEDASH", CTRL_CHANGEDASH},
    {"ID_PITLIMITER", CTRL_PITLIMITER},
    {"ID_LAUNCHCONTROL", CTRL_LAUNCHCONTROL},
    {"ID_ECUMODE", CTRL_ECUMODE},
    {"ID_ECUCHANGEUP", CTRL_ECUCHANGEUP},
    {"ID_ECUCHANGEDOWN", CTRL_ECUCHANGEDOWN},
    {"ID_LOWSPEED", CTRL_LOWSPEED},
    {"ID_RESET", CTRL_RESET},
    {"ID_TRACKMARKER", CTRL_TRACKMARKER},
};

// The index is the replay row handed to OptCaptureReplayControl and used with gReplayControlIds,
// so the order must stay that of the controls.
const char* const kReplayButtons[CTL_REPLAY_COUNT] = {
    "ID_REPLAYMOVELEFT", "ID_REPLAYMOVERIGHT", "ID_REPLAYMOVEFORWARD", "ID_REPLAYMOVEBACKWARD", "ID_REPLAYMOVEUP",
    "ID_REPLAYMOVEDOWN", "ID_REPLAYROTLEFT",   "ID_REPLAYROTRIGHT",    "ID_REPLAYROTUP",        "ID_REPLAYROTDOWN",
    "ID_REPLAYROLL",     "ID_REPLAYSPEEDINC",  "ID_REPLAYSPEEDDEC",    "ID_REPLAYFOVOPEN",      "ID_REPLAYFOVCLOSE",
};

// Indexed by interface row, in the order of gSystemControlIds.
const char* const kUiButtons[CTL_SYSTEM_COUNT] = {"ID_UIBACK", "ID_UIENTER", "ID_UIHIDE", "ID_INSTANTREPLAY",
                                                  "ID_VRRESET"};

// The riding row a "_STATE" item of "idd_input2_options" watches; -1 for
// another item.
int StateRow(const char* item)
{
    // Room for the longest item name plus "_STATE"; a name cut short by snprintf would never match
    // its item.
    char name[64];
    for (const OptItemRow& b : kButtonRows) {
        std::snprintf(name, sizeof name, "%s_STATE", b.item);
        if (!Is(item, name))
            continue;
        // In preload mode the shift lamps watch the preload rows, although the buttons still
        // capture the plain ones: "ID_SHIFTUP_STATE" gives CTRL_SHIFTUPPL instead of CTRL_SHIFTUP.
        if (gOptionsState.preloadMode && b.row == CTRL_SHIFTUP)
            return CTRL_SHIFTUPPL;
        if (gOptionsState.preloadMode && b.row == CTRL_SHIFTDOWN)
            return CTRL_SHIFTDOWNPL;
        return b.row;
    }
    return -1;
}

// Requests draw events for the state items; the dialog handlers answer them under
// GUI_MSG_ITEM_DRAWN by highlighting the item.
void SetStateDrawEvents(int dialog, const char* const* items, int count)
{
    char name[64];
    for (int i = 0; i < count; i++) {
        std::snprintf(name, sizeof name, "%s_STATE", items[i]);
        EngGuiSetItemDrawEvent(GamDialogItem(dialog, name));
    }
}

} // namespace

// Shows and captures riding bindings held in ridingWork. Unlike OptInput3Proc it neither creates
// nor deletes the work controls, so they must exist before this dialog opens.
int OptInput2Proc(int dialog, int message, int arg, const char* item)
{
    OptionsState& s = gOptionsState;
    switch (message) {
    case GUI_MSG_OPEN: {
        // The handle and preloadMode are set before the rows are listed, since
        // OptShowRidingBindings uses both to decide which rows belong here.
        s.input2Dialog = dialog;
        s.preloadMode = gProfileSettings.gearboxPreload != 0;
        for (int row = 0; row < CTL_RIDING_COUNT; row++)
            OptShowRidingBindings(dialog, row);
        EngGuiSetItemState(GamDialogItem(dialog, "ID_PRELOAD"), s.preloadMode);
        // Opening the dialog drops any capture state left in gOptionsState, which would otherwise
        // make BeginCapture refuse each new request.
        s.captureSet = OPT_CAPTURE_NONE;
        const char* items[sizeof kButtonRows / sizeof kButtonRows[0]];
        for (size_t i = 0; i < sizeof kButtonRows / sizeof kButtonRows[0]; i++)
            items[i] = kButtonRows[i].item;
        SetStateDrawEvents(dialog, items, static_cast<int>(sizeof items / sizeof items[0]));
        return 1;
    }
    case GUI_MSG_CLOSE:
        s.input2Dialog = 0;
        return 1;
    case GUI_MSG_CLICK:
        for (const OptItemRow& b : kButtonRows) {
            if (Is(item, b.item)) {
                // The result is ignored: a click on a binding button counts as consumed even when
                // the capture is refused.
                OptCaptureRidingControl(b.row);
                return 1;
            }
        }
        return 0;
    case GUI_MSG_CHECKBOX:
        if (!Is(item, "ID_PRELOAD"))
            return 0;
        // The new state comes from flipping the stored mode, not from the message argument, so the
        // stored mode must agree with the checkbox set at open.
        s.preloadMode = !s.preloadMode;
        s.changed = 1;
        // Changing the mode swaps the rows behind the two shift items, so the list is written
        // again.
        for (int row = 0; row < CTL_RIDING_COUNT; row++)
            OptShowRidingBindings(dialog, row);
        (void)arg;
        return 1;
    case GUI_MSG_ITEM_DRAWN: {
        const int row = StateRow(item);
        if (row < 0)
            return 0;
        OptHighlightActiveControl(dialog, item, OPT_SET_RIDING, row, OPT_ACTIVE_COLOUR);
        return 1;
    }
    default:
        return 0;
    }
}

// Owns the work controls of the replay and interface sets: it creates them at open and deletes
// them at close. The bindings edited here are copies, so a capture leaves the controls in
// gReplayControlIds and gSystemControlIds untouched.
int OptInput3Proc(int dialog, int message, int, const char* item)
{
    OptionsState& s = gOptionsState;
    switch (message) {
    case GUI_MSG_OPEN:
        s.input3Dialog = dialog;
        for (int row = 0; row < CTL_REPLAY_COUNT; row++) {
            s.replayWork[row] = 0;
            EngInpCreateAnonControl(&s.replayWork[row]);
            // The copy must precede the display, which reads the work control and not the
            // original.
            EngInpCopyControl(s.replayWork[row], gReplayControlIds[row]);
            OptShowReplayBindings(dialog, row);
        }
        for (int row = 0; row < CTL_SYSTEM_COUNT; row++) {
            s.uiWork[row] = 0;
            EngInpCreateAnonControl(&s.uiWork[row]);
            EngInpCopyControl(s.uiWork[row], gSystemControlIds[row]);
            OptShowUiBindings(dialog, row);
        }
        SetStateDrawEvents(dialog, kReplayButtons, CTL_REPLAY_COUNT);
        SetStateDrawEvents(dialog, kUiButtons, CTL_SYSTEM_COUNT);
        return 1;
    case GUI_MSG_CLOSE:
        // Each id is zeroed after its deletion, so no later lookup through gOptionsState finds a
        // deleted control.
        for (int& id : s.replayWork) {
            EngInpDeleteControl(id);
            id = 0;
        }
        for (int& id : s.uiWork) {
            EngInpDeleteControl(id);
            id = 0;
        }
        s.input3Dialog = 0;
        return 1;
    case GUI_MSG_CLICK:
        // The replay buttons are searched first, then the interface buttons. The names in the two
        // tables are distinct, so the order does not affect the result.
        for (int row = 0; row < CTL_REPLAY_COUNT; row++) {
            if (Is(item, kReplayButtons[row])) {
                OptCaptureReplayControl(row);
                return 1;
            }
        }
        for (int row = 0; row < CTL_SYSTEM_COUNT; row++) {
            if (Is(item, kUiButtons[row])) {
                OptCaptureUiControl(row);
                return 1;
            }
        }
        return 0;
    case GUI_MSG_ITEM_DRAWN: {
        char name[64];
        for (int row = 0; row < CTL_REPLAY_COUNT; row++) {
            std::snprintf(name, sizeof name, "%s_STATE", kReplayButtons[row]);
            if (Is(item, name)) {
                // The set goes along with the row because both sets count from 0: row 0 is
                // "ID_REPLAYMOVELEFT" in one and "ID_UIBACK" in the other.
                OptHighlightActiveControl(dialog, item, OPT_SET_REPLAY, row, OPT_ACTIVE_COLOUR);
                return 1;
            }
        }
        for (int row = 0; row < CTL_SYSTEM_COUNT; row++) {
            std::snprintf(name, sizeof name, "%s_STATE", kUiButtons[row]);
            if (Is(item, name)) {
                OptHighlightActiveControl(dialog, item, OPT_SET_UI, row, OPT_ACTIVE_COLOUR);
                return 1;
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}
