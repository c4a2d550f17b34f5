// The settings screen: the frame around the option dialogs (the tab bar with
// Done and Back), the question before leaving without saving, and the
// confirmation of a new display mode that goes back to the old one unless
// answered within 20 seconds. Every frame it completes a running capture of
// a binding, widens the joystick ranges while calibrating and notices when
// the bindings left the chosen controller profile.
#include <cstdio>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/opt_options.h"
#include "game/shell/dialogs.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"

namespace {

constexpr int kTabCount = 6;
constexpr int kCountdownMs = 20000;

// The dialogs in the order the screen opens them: the frame and its
// question first, the graphics page before the view page, which reads it.
enum SettingsDialog {
    SD_OPTIONS,
    SD_CONFIRM,
    SD_INPUT,
    SD_INPUT2,
    SD_INPUT3,
    SD_WAIT,
    SD_CALIBRATION,
    SD_GRAPHIC,
    SD_MISC,
    SD_OTHERS,
    SD_SWITCH,
    SD_COUNT
};

} // namespace

static struct {
    int dialogs[SD_COUNT];
} sSettings;

namespace {

struct DialogDef {
    const char* name;
    DialogHandler proc;
};

const DialogDef kDialogs[SD_COUNT] = {
    {"idd_options", OptOptionsProc},         {"idd_options_confirm", OptOptionsConfirmProc},
    {"idd_input_options", OptInputProc},     {"idd_input2_options", OptInput2Proc},
    {"idd_input3_options", OptInput3Proc},   {"idd_wait_control", OptWaitControlProc},
    {"idd_calibration", OptCalibrationProc}, {"idd_graphic_options", OptGraphicProc},
    {"idd_misc_options", OptMiscProc},       {"idd_others_options", OptOthersProc},
    {"idd_switch", OptSwitchProc},
};

struct TabDef {
    const char* item;
    int dialog;
};

const TabDef kTabs[kTabCount] = {
    {"ID_INPUT_TAB", SD_INPUT}, {"ID_INPUT2_TAB", SD_INPUT2}, {"ID_INPUT3_TAB", SD_INPUT3},
    {"ID_GFX_TAB", SD_GRAPHIC}, {"ID_MISC_TAB", SD_MISC},     {"ID_OTHERS_TAB", SD_OTHERS},
};

// Two-way riding rows: the title asking for the second direction once the
// first input was taken.
struct SecondTitle {
    int row;
    const char* key;
};

const SecondTitle kSecondTitles[] = {
    {CTRL_LEAN, "LeanRight"},    {CTRL_FBLEAN, "LeanRiderForward"}, {CTRL_LRLEAN, "LeanRiderRight"},
    {CTRL_HEADING, "LookRight"}, {CTRL_LOWSPEED, "LowSpeedForw"},
};

bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

// The rate an action row's fraction stands for: 10 per second at 0 down to
// 3 at 1.
float SmoothingRate(float fraction)
{
    return 10.0f + fraction * (3.0f - 10.0f);
}

// An analogue input is smooth by itself; keys and buttons are eased as the
// action's row says.
void ApplyRowSmoothing(int control, const ControlAction& action, const BindingDesc& d)
{
    if (d.analog != 0)
        EngInpSetControlSmoothing(control, 0, 0, 0);
    else
        EngInpSetControlSmoothing(control, action.smoothing, SmoothingRate(action.pressFraction),
                                  SmoothingRate(action.releaseFraction));
}

void SetCheck(int dialog, const char* item, int state, int enable)
{
    const int handle = GamDialogItem(dialog, item);
    EngGuiSetItemState(handle, state);
    EngGuiEnableItem(handle, enable);
}

// The capture is over: the wait dialog goes and the change counts.
void EndWait()
{
    OptionsState& s = gOptionsState;
    s.captureSet = OPT_CAPTURE_NONE;
    s.changed = 1;
    EngGuiDialogHide(s.waitDialog);
}

void FinishRidingCapture(int row)
{
    OptionsState& s = gOptionsState;
    const int control = s.ridingWork[row];
    BindingDesc d;
    EngInpGetControlDesc(control, &d);
    OptApplyActionSmoothing(row, &d);
    if (row == CTRL_LEAN) {
        int supported = 0;
        EngFfbIsSupported(control, 0, &supported);
        SetCheck(s.inputDialog, "ID_FFENABLE", supported != 0, supported != 0);
        OptSwitchLeanForceFeedback(s.inputDialog, supported);
    }
    // The preload shift rows take whatever the plain shift rows take.
    const int mirror = row == CTRL_SHIFTUP ? CTRL_SHIFTUPPL : (row == CTRL_SHIFTDOWN ? CTRL_SHIFTDOWNPL : -1);
    if (mirror >= 0) {
        EngInpSetControlDesc(s.ridingWork[mirror], &d);
        OptApplyActionSmoothing(mirror, &d);
    }
    OptUnbindRidingDuplicates(row);
    EndWait();
    for (int n = 0; n < CTL_RIDING_COUNT; n++) {
        OptShowRidingBindings(s.inputDialog, n);
        OptShowRidingBindings(s.input2Dialog, n);
    }
}

void PollRiding()
{
    const OptionsState& s = gOptionsState;
    const int row = s.captureRow;
    if (row < 0 || row >= CTL_RIDING_COUNT)
        return;
    const int result = EngInpPollCapture(s.ridingWork[row], gRidingCaptureMask);
    if (result == 0) {
        FinishRidingCapture(row);
        return;
    }
    if (result != 2)
        return;
    for (const SecondTitle& t : kSecondTitles)
        if (t.row == row)
            EngGuiSetItemTextId(GamDialogItem(s.waitDialog, "ID_TITLE"), t.key);
}

// Replay and interface rows: eased keys, a small dead zone and a straight
// response; interface actions also lose their gain.
void PollOther(int set)
{
    OptionsState& s = gOptionsState;
    const bool replay = set == OPT_CAPTURE_REPLAY;
    const int count = replay ? static_cast<int>(CTL_REPLAY_COUNT) : static_cast<int>(CTL_SYSTEM_COUNT);
    const int row = s.captureRow;
    if (row < 0 || row >= count)
        return;
    const int control = replay ? s.replayWork[row] : s.uiWork[row];
    if (EngInpPollCapture(control, replay ? gReplayCaptureMask : gRidingCaptureMask) != 0)
        return;
    BindingDesc d;
    EngInpGetControlDesc(control, &d);
    ApplyRowSmoothing(control, replay ? gReplayActions[row] : gSystemActions[row], d);
    EngInpSetControlDeadzone(control, 0.1f);
    EngInpSetControlLinearity(control, 1.0f);
    if (!replay)
        EngInpSetControlGain(control, 0.0f);
    if (replay)
        OptUnbindReplayDuplicates(row);
    else
        OptUnbindUiDuplicates(row);
    EndWait();
    for (int n = 0; n < count; n++) {
        if (replay)
            OptShowReplayBindings(s.input3Dialog, n);
        else
            OptShowUiBindings(s.input3Dialog, n);
    }
}

void RunCountdown()
{
    OptionsState& s = gOptionsState;
    if (s.countdownStart == -2) {
        s.countdownStart = -1;
    } else if (s.countdownStart == -1) {
        s.countdownStart = gGameClocks.runMs;
        EngGuiDialogShow(sSettings.dialogs[SD_SWITCH], 1, 0);
    } else if (gGameClocks.runMs - s.countdownStart >= kCountdownMs) {
        EngGuiDialogHide(sSettings.dialogs[SD_SWITCH]);
        s.switchPending = 0;
        OptRestoreDisplayMode();
    }
}

// Only the first installed profile of the chosen name is compared; a name
// no longer installed is left as it is.
void CheckControllerProfile()
{
    OptionsState& s = gOptionsState;
    if (s.controllerProfile[0] == '\0')
        return;
    int count = 0;
    EngInpGetProfileCount(&count);
    for (int i = 0; i < count; i++) {
        char name[256] = "";
        EngInpGetProfileName(i, name);
        name[sizeof name - 1] = '\0';
        if (StrICmp1252(name, s.controllerProfile) != 0)
            continue;
        if (EngInpProfileDiffers(i, s.ridingWork, CTL_RIDING_COUNT, nullptr) != 0) {
            StrCopy(s.controllerProfile, sizeof s.controllerProfile, "custom");
            s.changed = 1;
        }
        return;
    }
}

// Saves every option and goes back; a file that could not be written keeps
// the screen up with the reason, so the user knows the options did not last.
void SaveAndLeave(int displayApplied)
{
    if (OptApplyAndSave(displayApplied) != 0) {
        EngGuiSetItemText(GamDialogItem(sSettings.dialogs[SD_OPTIONS], "ID_ERROR"), gOptionsState.saveMessage);
        return;
    }
    GamScreenBack();
}

void Done()
{
    OptionsState& s = gOptionsState;
    if (OptDisplayModeChanged()) {
        OptTryDisplayMode();
        s.switchPending = 1;
        s.countdownStart = -2;
        return;
    }
    SaveAndLeave(0);
}

void AskBeforeLeaving()
{
    EngGuiDialogShow(sSettings.dialogs[SD_CONFIRM], 1, 0);
}

} // namespace

int OptApplyActionSmoothing(int row, const BindingDesc* d)
{
    if (row < 0 || row >= CTL_RIDING_COUNT || !d)
        return 1;
    const int control = gOptionsState.ridingWork[row];
    ApplyRowSmoothing(control, gRidingActions[row], *d);
    if ((row == CTRL_LEAN || row == CTRL_FBLEAN || row == CTRL_LRLEAN) && d->analog == 1)
        EngInpSetControlDeadzone(control, 0.1f);
    return 0;
}

int OptSettingsScreenEnter(int)
{
    OptionsState& s = gOptionsState;
    s.changed = s.calibrationChanged = s.captureSet = s.calibrating = s.switchPending = 0;
    s.countdownStart = -2;
    for (int i = 0; i < SD_COUNT; i++) {
        sSettings.dialogs[i] = 0;
        GamOpenDialog(&sSettings.dialogs[i], kDialogs[i].name, kDialogs[i].proc);
    }
    const int options = sSettings.dialogs[SD_OPTIONS];
    EngGuiSetItemText(GamDialogItem(options, "ID_ERROR"), "");
    EngGuiDialogShow(options, 0, 0);
    EngGuiHideItem(GamDialogItem(options, "ID_BACK"));
    return 0;
}

int OptSettingsScreenUpdate()
{
    OptionsState& s = gOptionsState;
    if (s.captureSet == OPT_CAPTURE_RIDING)
        PollRiding();
    else if (s.captureSet == OPT_CAPTURE_REPLAY || s.captureSet == OPT_CAPTURE_UI)
        PollOther(s.captureSet);
    if (s.calibrating)
        EngInpWidenAxisRanges();
    if (s.switchPending)
        RunCountdown();
    CheckControllerProfile();
    if (s.changed)
        EngGuiShowItem(GamDialogItem(sSettings.dialogs[SD_OPTIONS], "ID_BACK"));
    return 0;
}

int OptSettingsScreenLeave()
{
    OptionsState& s = gOptionsState;
    // Left with a mode still on trial (the event ended under the question):
    // the unconfirmed mode must not outlast the screen.
    if (s.switchPending) {
        s.switchPending = 0;
        OptRestoreDisplayMode();
    }
    for (int i = SD_COUNT - 1; i >= 0; i--) {
        if (sSettings.dialogs[i])
            GamCloseDialog(sSettings.dialogs[i]);
        sSettings.dialogs[i] = 0;
    }
    // A calibration left without saving must not stay in force; after a
    // save there is nothing left to cancel.
    EngInpCancelCalibration();
    return 0;
}

int OptOptionsProc(int dialog, int message, int arg, const char* item)
{
    OptionsState& s = gOptionsState;
    char path[260];
    switch (message) {
    case GUI_MSG_OPEN:
        s.currentTab = 0;
        MenuProfilePath(path);
        EngIniReadInt(path, "ui", "options_tab", &s.currentTab);
        return 1;
    case GUI_MSG_CLOSE:
        MenuProfilePath(path);
        EngIniWriteInt(path, "ui", "options_tab", s.currentTab);
        return 1;
    case GUI_MSG_ACTIVATE:
        if (s.currentTab >= 0 && s.currentTab < kTabCount)
            EngGuiSetItemState(GamDialogItem(dialog, kTabs[s.currentTab].item), 1);
        return 1;
    case GUI_MSG_ESCAPE:
        if (s.changed)
            AskBeforeLeaving();
        else
            GamScreenBack();
        return 1;
    case GUI_MSG_CLICK:
        if (Is(item, "ID_BACK")) {
            AskBeforeLeaving();
            return 1;
        }
        if (Is(item, "ID_DONE")) {
            Done();
            return 1;
        }
        return 0;
    case GUI_MSG_TAB:
        for (int t = 0; t < kTabCount; t++) {
            if (!Is(item, kTabs[t].item))
                continue;
            const int page = sSettings.dialogs[kTabs[t].dialog];
            if (arg != 0) {
                EngGuiDialogHide(page);
            } else {
                EngGuiDialogShow(page, 0, 0);
                s.currentTab = t;
            }
            return 1;
        }
        return 0;
    default:
        return 0;
    }
}

int OptOptionsConfirmProc(int dialog, int message, int, const char* item)
{
    const bool yes = message == GUI_MSG_ENTER || (message == GUI_MSG_CLICK && Is(item, "ID_YES"));
    const bool no = message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && Is(item, "ID_NO"));
    if (!yes && !no)
        return 0;
    EngGuiDialogHide(dialog);
    if (yes) {
        // The edits live in the dialogs' working copies, which close with
        // the screen.
        gOptionsState.changed = 0;
        GamScreenBack();
    }
    return 1;
}

int OptSwitchProc(int dialog, int message, int, const char* item)
{
    OptionsState& s = gOptionsState;
    switch (message) {
    case GUI_MSG_DRAW: {
        int seconds = kCountdownMs / 1000;
        if (s.countdownStart >= 0)
            seconds = (s.countdownStart + kCountdownMs - gGameClocks.runMs) / 1000;
        char text[16];
        std::snprintf(text, sizeof text, "%d", seconds < 0 ? 0 : seconds);
        EngGuiSetItemText(GamDialogItem(dialog, "ID_MESSAGE"), text);
        return 0;
    }
    case GUI_MSG_ENTER:
    case GUI_MSG_ESCAPE:
    case GUI_MSG_CLICK: {
        const bool yes = message == GUI_MSG_ENTER || (message == GUI_MSG_CLICK && Is(item, "ID_YES"));
        const bool no = message == GUI_MSG_ESCAPE || (message == GUI_MSG_CLICK && Is(item, "ID_NO"));
        if (!yes && !no)
            return 0;
        EngGuiDialogHide(dialog);
        s.switchPending = 0;
        if (yes)
            SaveAndLeave(1);
        else
            OptRestoreDisplayMode();
        return 1;
    }
    default:
        return 0;
    }
}
