// Binding names, action titles, the capture of a new binding through the
// wait dialog, and the removal of inputs two actions would share.
#include <cstdio>
#include <cstring>

#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/opt_input.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

// Turns bindings into readable text and runs the capture of a new one. A row number picks a work
// control in gOptionsState, a title and a dialog item from parallel tables, so their order has to
// agree. A capture backs up the row's work control, clears it, starts the engine's capture and
// shows the wait dialog, whose handler displays the input as it arrives or restores the backup on
// cancel. The text functions build on one another: OptControlBindingText reads a control's
// description and has OptBindingName append one or two names. The unbinding functions then clear
// other rows of the same set that hold an equal binding.
OptionsState gOptionsState;
// Both masks are indexed by key code, with 1 marking a reserved key. OptFillCaptureMasks sets
// them; until it runs they are all zero.
uint8_t gRidingCaptureMask[256];
uint8_t gReplayCaptureMask[256];

// Fifty keys and a closing entry with code 0, which ends the search in KeyNameOf. A new key goes
// before that entry, and the array size grows with it.
const KeyName gKeyNames[51] = {
    {1, "Escape"},  {14, "Backspace"}, {15, "Tab"},   {28, "Enter"}, {29, "LCtrl"},  {157, "RCtrl"},   {42, "LShift"},
    {54, "RShift"}, {56, "LAlt"},      {184, "RAlt"}, {57, "Space"}, {58, "Caps"},   {59, "F1"},       {60, "F2"},
    {61, "F3"},     {62, "F4"},        {63, "F5"},    {64, "F6"},    {65, "F7"},     {66, "F8"},       {67, "F9"},
    {68, "F10"},    {87, "F11"},       {88, "F12"},   {210, "Ins"},  {199, "Home"},  {201, "PgUp"},    {211, "Del"},
    {209, "PgDn"},  {207, "End"},      {200, "Up"},   {203, "Left"}, {205, "Right"}, {208, "Down"},    {71, "NP7"},
    {72, "NP8"},    {73, "NP9"},       {74, "NP-"},   {75, "NP4"},   {76, "NP5"},    {77, "NP6"},      {78, "NP+"},
    {79, "NP1"},    {80, "NP2"},       {81, "NP3"},   {82, "NP0"},   {83, "NP."},    {156, "NPEnter"}, {181, "NP/"},
    {55, "NP*"},    {0, nullptr},
};

namespace {

// Joystick and plug-in input types as bindings describe them.
constexpr int kJoyAxis = 0, kJoyButton = 1, kJoyPov = 2;
// The two sources number their types differently: 2 is a POV on a joystick but a button on a
// plug-in. A type therefore means something only together with the source, and the tests below
// check both.
constexpr int kPlgAxis = 0, kPlgSlider = 1, kPlgButton = 2, kPlgPov = 3, kPlgDial = 4;

// The binding item of each riding row; rows 5..8 are chosen by preloadMode.
const char* const kRidingItems[CTL_RIDING_COUNT] = {
    "ID_LEAN",         "ID_THROTTLE",      "ID_BRAKE",      "ID_REARBRAKE",  "ID_CLUTCH",        "ID_SHIFTUP",
    "ID_SHIFTDOWN",    "ID_SHIFTUP",       "ID_SHIFTDOWN",  "ID_FBLEAN",     "ID_LRLEAN",        "ID_CHANGEVIEW",
    "ID_LOOKBACK",     "ID_HEADING",       "ID_TEAROFF",    "ID_RAISEARM",   "ID_COMPLAINT",     "ID_WINGESTURE",
    "ID_ANGRYGESTURE", "ID_CHAT",          "ID_CHANGEDASH", "ID_PITLIMITER", "ID_LAUNCHCONTROL", "ID_ECUMODE",
    "ID_ECUCHANGEUP",  "ID_ECUCHANGEDOWN", "ID_LOWSPEED",   "ID_RESET",      "ID_TRACKMARKER",
};

// Indexed by replay row, in the same order as kReplayTitles and the ids in replayWork. Moving one
// entry alone would show a binding beside the wrong action.
const char* const kReplayItems[CTL_REPLAY_COUNT] = {
    "ID_REPLAYMOVELEFT", "ID_REPLAYMOVERIGHT", "ID_REPLAYMOVEFORWARD", "ID_REPLAYMOVEBACKWARD", "ID_REPLAYMOVEUP",
    "ID_REPLAYMOVEDOWN", "ID_REPLAYROTLEFT",   "ID_REPLAYROTRIGHT",    "ID_REPLAYROTUP",        "ID_REPLAYROTDOWN",
    "ID_REPLAYROLL",     "ID_REPLAYSPEEDINC",  "ID_REPLAYSPEEDDEC",    "ID_REPLAYFOVOPEN",      "ID_REPLAYFOVCLOSE",
};

// Indexed by interface row, in step with kUiTitles and uiWork.
const char* const kUiItems[CTL_SYSTEM_COUNT] = {"ID_UIBACK", "ID_UIENTER", "ID_UIHIDE", "ID_INSTANTREPLAY",
                                                "ID_VRRESET"};

// Rows 7 and 8 take their bindings from rows 5 and 6 and have no title.
const char* const kRidingTitles[CTL_RIDING_COUNT] = {
    "LeanLeft",      "Throttle",     "Brake",          "RearBrake",    "Clutch",
    "Shiftup",       "Shiftdown",    nullptr,          nullptr,        "LeanRiderBackward",
    "LeanRiderLeft", "changeview",   "lookback",       "lookleft",     "tearoff",
    "RaiseArm",      "Complaint",    "WinGesture",     "AngryGesture", "chat",
    "dash",          "pitlimiter",   "launch_control", "ecumode",      "ECUInc",
    "ECUDec",        "LowSpeedBack", "reset",          "trackmarker",
};

// Language keys rather than display text: BeginCapture passes them to EngGuiSetItemTextId.
const char* const kReplayTitles[CTL_REPLAY_COUNT] = {
    "ReplayMoveLeft", "ReplayMoveRight", "ReplayMoveForward", "ReplayMoveBackward", "ReplayMoveUp",
    "ReplayMoveDown", "ReplayRotLeft",   "ReplayRotRight",    "ReplayRotUp",        "ReplayRotDown",
    "ReplayRoll",     "ReplaySpeedInc",  "ReplaySpeedDec",    "ReplayFovOpen",      "ReplayFovClose",
};

const char* const kUiTitles[CTL_SYSTEM_COUNT] = {"ui_back", "ui_enter", "ui_space", "instant_replay", "VR_Reset"};

// Appends "%s" text to out, keeping it terminated.
void Append(char* out, int size, const char* text)
{
    // out must already hold a terminated string, since the text goes in at its end.
    const size_t used = strlen(out);
    // Stops when just the terminator still fits: with size 8 and 7 characters used, 7 + 1 >= 8 and
    // nothing is added.
    if (static_cast<int>(used) + 1 >= size)
        return;
    StrCopy(out + used, size - static_cast<int>(used), text);
}

// Searches linearly and returns null for a code without an entry, which OptBindingName then shows
// as "Key" and the number.
const char* KeyNameOf(int code)
{
    for (const KeyName* k = gKeyNames; k->code != 0; ++k) {
        if (k->code == code)
            return k->name;
    }
    return nullptr;
}

// The input's own name, else the numbered label.
void InputLabel(const BindingInput& input, const char* numbered, int number, char* out, int size)
{
    // The caption may fill its array with no terminator, so it is copied into a buffer one byte
    // longer and ended there.
    char name[sizeof input.caption + 1];
    std::memcpy(name, input.caption, sizeof input.caption);
    name[sizeof input.caption] = '\0';
    // The numbered label serves as the format string, so it must contain exactly one integer
    // conversion, as "Axis%d" does.
    if (name[0] != '\0')
        StrCopy(out, size, name);
    else
        std::snprintf(out, static_cast<size_t>(size), numbered, number);
}

// Writes device, label and arrow. With both set, one axis covers the two directions and the arrow
// is double, its order following sign. Device "J1", input number 0, no caption, sign 0 and both 1
// give "J1 Axis1 ><"; with both 0 the text ends in ">".
void AxisText(const char* device, const BindingDesc* d, const BindingInput& input, int both, char* out, int size)
{
    char label[32];
    InputLabel(input, "Axis%d", input.number + 1, label, sizeof label);
    const char* direction = both ? (d->sign ? "<>" : "><") : (d->sign ? "<" : ">");
    std::snprintf(out, static_cast<size_t>(size), "%s %s %s", device, label, direction);
}

// A POV input number packs the hat and the direction: number / 4 is the hat and the low two bits
// the direction. Number 5 without a caption is "POV2" and direction 1, "E" when extra is 0.
void PovText(const char* device, const BindingInput& input, int both, char* out, int size)
{
    char label[32], direction[8];
    InputLabel(input, "POV%d", input.number / 4 + 1, label, sizeof label);
    OptPovDirectionName(direction, input.number & 3, input.extra != 0);
    std::snprintf(out, static_cast<size_t>(size), "%s %s %s", device, label, direction);
    if (both) {
        char opposite[8], tail[16];
        // Flipping bit 1 gives the opposite direction: 5 ^ 2 is 7, whose low bits are 3, so "E" is
        // followed by " - W".
        OptPovDirectionName(opposite, (input.number ^ 2) & 3, input.extra != 0);
        std::snprintf(tail, sizeof tail, " - %s", opposite);
        Append(out, size, tail);
    }
}

bool Capturing()
{
    return gOptionsState.captureSet != OPT_CAPTURE_NONE;
}

// Starts a capture for one row of a set and returns 0, or returns 1 and changes nothing when it
// can't start. The wait dialog must have been opened before, because its handle comes from
// waitDialog.
int BeginCapture(int set, int* work, int count, int row, const char* title)
{
    // There is a single backup control, so a second capture during the first would overwrite the
    // binding a cancel has to restore. A null title also refuses the row, which keeps riding rows
    // 7 and 8 from being captured directly.
    if (Capturing() || row < 0 || row >= count || !title)
        return 1;
    OptionsState& s = gOptionsState;
    s.captureSet = set;
    s.captureRow = row;
    // The backup has to come before the reset, or a cancel would restore an empty control.
    EngInpCopyControl(s.backupControl, work[row]);
    EngInpResetControl(work[row]);
    EngInpStartCapture(work[row]);
    EngGuiSetItemTextId(GamDialogItem(s.waitDialog, "ID_TITLE"), title);
    EngGuiDialogShow(s.waitDialog, 1, 0);
    return 0;
}

// The work control a running capture fills; 0 without one.
int CapturedControl()
{
    const OptionsState& s = gOptionsState;
    // The row is checked against the count of its own set, since the same number stands for
    // different actions in each set.
    const int row = s.captureRow;
    switch (s.captureSet) {
    case OPT_CAPTURE_RIDING:
        return row >= 0 && row < CTL_RIDING_COUNT ? s.ridingWork[row] : 0;
    case OPT_CAPTURE_REPLAY:
        return row >= 0 && row < CTL_REPLAY_COUNT ? s.replayWork[row] : 0;
    case OPT_CAPTURE_UI:
        return row >= 0 && row < CTL_SYSTEM_COUNT ? s.uiWork[row] : 0;
    default:
        return 0;
    }
}

// Riding rows that may share an input: the two brakes, and each shift with its preload
// counterpart. The pairs match in either order.
bool ExemptPair(int a, int b)
{
    static const int kPairs[][2] = {
        {CTRL_BRAKE, CTRL_REARBRAKE}, {CTRL_SHIFTUP, CTRL_SHIFTUPPL}, {CTRL_SHIFTDOWN, CTRL_SHIFTDOWNPL}};
    for (const auto& p : kPairs) {
        if ((a == p[0] && b == p[1]) || (a == p[1] && b == p[0]))
            return true;
    }
    return false;
}

// Keeps the binding of the given row and resets the others that equal it. Returns 1 for a row out
// of range, otherwise 0, whether or not anything was reset.
int UnbindDuplicates(const int* work, int count, int row, bool riding)
{
    if (row < 0 || row >= count)
        return 1;
    for (int i = 0; i < count; i++) {
        // The exemptions hold riding row numbers, so they must not apply to replay or interface
        // rows, where the same numbers mean other actions.
        if (i == row || (riding && ExemptPair(row, i)))
            continue;
        // A result of 0 from EngInpBindingsEqual counts as a match here, as with a string
        // comparison.
        if (EngInpBindingsEqual(work[row], work[i]) == 0)
            EngInpResetControl(work[i]);
    }
    return 0;
}

// Returns 0 when the text was set and 1 when the engine call reported a nonzero result.
int ShowBinding(int dialog, const char* item, int control)
{
    char text[OPT_BINDING_TEXT_SIZE];
    OptControlBindingText(control, text, sizeof text);
    return EngGuiSetItemText(GamDialogItem(dialog, item), text) != 0;
}

} // namespace

// ---- Names ------------------------------------------------------------------------------

void OptPovDirectionName(char* out, int direction, int words)
{
    static const char* const kWords[4] = {"Up", "Right", "Down", "Left"};
    static const char* const kLetters[4] = {"N", "E", "S", "W"};
    // Callers supply at least 8 bytes; the longest word, "Right", takes 6 with its terminator. The
    // mask keeps any direction within the four entries.
    StrCopy(out, 8, (words ? kWords : kLetters)[direction & 3]);
}

// Appends the name of input 0 or 1 to text, so the caller must have terminated text first. A
// nonzero both asks an axis or POV to show its two directions in one name.
void OptBindingName(const BindingDesc* desc, int index, char* text, int size, int both)
{
    if (!desc || !text || size <= 0 || index < 0 || index > 1)
        return;
    const BindingInput& input = desc->inputs[index];
    char device[sizeof desc->deviceCaption + 1];
    std::memcpy(device, desc->deviceCaption, sizeof desc->deviceCaption);
    device[sizeof desc->deviceCaption] = '\0';
    // The default for each path that leaves the switch early: no source, key number 0 or an
    // unknown input type.
    char out[OPT_BINDING_TEXT_SIZE] = "Unassigned";
    char label[32];
    switch (desc->source) {
    case INPUT_SOURCE_KEYBOARD:
        if (input.number == 0)
            break;
        // A character in extra takes precedence over the key table; the number is the last resort,
        // so code 183 with no character reads "Key 183".
        if (input.extra != 0)
            std::snprintf(out, sizeof out, "%c", input.extra);
        else if (const char* name = KeyNameOf(input.number))
            StrCopy(out, sizeof out, name);
        else
            std::snprintf(out, sizeof out, "Key %d", input.number);
        break;
    case INPUT_SOURCE_JOYSTICK:
    case INPUT_SOURCE_PLUGIN: {
        const bool joystick = desc->source == INPUT_SOURCE_JOYSTICK;
        // A device without a caption is numbered from one: index 0 becomes "J1" for a joystick and
        // "C1" for a plug-in.
        if (device[0] == '\0')
            std::snprintf(device, sizeof device, joystick ? "J%d" : "C%d", desc->deviceIndex + 1);
        const int type = desc->inputType;
        if ((joystick && type == kJoyAxis) || (!joystick && type == kPlgAxis)) {
            AxisText(device, desc, input, both, out, sizeof out);
        } else if ((joystick && type == kJoyPov) || (!joystick && type == kPlgPov)) {
            PovText(device, input, both, out, sizeof out);
        } else {
            const char* numbered = nullptr;
            if ((joystick && type == kJoyButton) || (!joystick && type == kPlgButton))
                numbered = "Button%d";
            else if (!joystick && type == kPlgSlider)
                numbered = "Slider%d";
            else if (!joystick && type == kPlgDial)
                numbered = "Dial%d";
            if (!numbered)
                break;
            InputLabel(input, numbered, input.number + 1, label, sizeof label);
            std::snprintf(out, sizeof out, "%s %s", device, label);
        }
        break;
    }
    default:
        break;
    }
    Append(text, size, out);
}

int OptControlBindingText(int control, char* text, int size)
{
    if (!text || size <= 0)
        return 1;
    // Cleared first because OptBindingName and Append add to what is there.
    text[0] = '\0';
    BindingDesc d;
    EngInpGetControlDesc(control, &d);
    // An axis or POV can drive both directions of a two-way control from one input, so its name is
    // written once with both directions. Keys and buttons need two inputs and two names.
    const bool single = (d.source == INPUT_SOURCE_JOYSTICK && (d.inputType == kJoyAxis || d.inputType == kJoyPov)) ||
                        (d.source == INPUT_SOURCE_PLUGIN && (d.inputType == kPlgAxis || d.inputType == kPlgPov));
    // A two-way control with no input at all reads as one "Unassigned".
    if (d.source == INPUT_SOURCE_NONE) {
        OptBindingName(&d, 0, text, size, 0);
    } else if (d.kind == CONTROL_KIND_TWO_WAY && single) {
        OptBindingName(&d, 0, text, size, 1);
    } else if (d.kind == CONTROL_KIND_TWO_WAY) {
        // Two keys read as "Left Right"; if the second has no key, the result is "Left
        // Unassigned".
        OptBindingName(&d, 0, text, size, 0);
        Append(text, size, " ");
        OptBindingName(&d, 1, text, size, 0);
    } else {
        OptBindingName(&d, 0, text, size, 0);
    }
    return 0;
}

// Null for a row out of range and for rows 7 and 8; BeginCapture turns that null into a refusal.
const char* OptRidingTitle(int row)
{
    return row >= 0 && row < CTL_RIDING_COUNT ? kRidingTitles[row] : nullptr;
}

const char* OptReplayTitle(int row)
{
    return row >= 0 && row < CTL_REPLAY_COUNT ? kReplayTitles[row] : nullptr;
}

const char* OptUiTitle(int row)
{
    return row >= 0 && row < CTL_SYSTEM_COUNT ? kUiTitles[row] : nullptr;
}

void OptFillCaptureMasks()
{
    // Clearing first makes a repeated call give the same masks.
    std::memset(gRidingCaptureMask, 0, sizeof gRidingCaptureMask);
    std::memset(gReplayCaptureMask, 0, sizeof gReplayCaptureMask);
    // Escape, the digits (the view keys), F2, F4, F5, F10, F11 and the two
    // Windows keys and the menu key belong to the program.
    static const int kRiding[] = {1, 60, 62, 63, 68, 87, 219, 220, 221};
    for (int code : kRiding)
        gRidingCaptureMask[code] = 1;
    // Codes 2 to 11 are the digit row, which the replay mask leaves free.
    for (int code = 2; code <= 11; code++)
        gRidingCaptureMask[code] = 1;
    // The replay keeps the keypad and the right-hand modifiers for itself.
    static const int kReplay[] = {1, 54, 68, 87, 184, 219, 220, 221};
    for (int code : kReplay)
        gReplayCaptureMask[code] = 1;
    // The range runs from "NP7" to "NP." in gKeyNames.
    for (int code = 71; code <= 83; code++)
        gReplayCaptureMask[code] = 1;
}

// ---- Capture --------------------------------------------------------------------------

int OptCaptureRidingControl(int row)
{
    return BeginCapture(OPT_CAPTURE_RIDING, gOptionsState.ridingWork, CTL_RIDING_COUNT, row, OptRidingTitle(row));
}

int OptCaptureReplayControl(int row)
{
    return BeginCapture(OPT_CAPTURE_REPLAY, gOptionsState.replayWork, CTL_REPLAY_COUNT, row, OptReplayTitle(row));
}

int OptCaptureUiControl(int row)
{
    return BeginCapture(OPT_CAPTURE_UI, gOptionsState.uiWork, CTL_SYSTEM_COUNT, row, OptUiTitle(row));
}

// Handler of the wait dialog: it keeps the dialog's handle for BeginCapture, shows the binding
// while it is being captured, and undoes the capture on cancel or Escape.
int OptWaitControlProc(int dialog, int message, int, const char* item)
{
    OptionsState& s = gOptionsState;
    switch (message) {
    case GUI_MSG_OPEN:
        s.waitDialog = dialog;
        return 1;
    case GUI_MSG_CLOSE:
        s.waitDialog = 0;
        return 1;
    case GUI_MSG_DRAW:
        // The work control is read again on each draw, so the text follows the capture without a
        // separate notification.
        if (Capturing()) {
            char text[OPT_BINDING_TEXT_SIZE];
            OptControlBindingText(CapturedControl(), text, sizeof text);
            EngGuiSetItemText(GamDialogItem(dialog, "ID_CONTROL"), text);
        }
        return 0;
    case GUI_MSG_CLICK:
    case GUI_MSG_ESCAPE:
        if (message == GUI_MSG_CLICK && StrICmp1252(item ? item : "", "ID_CANCEL") != 0)
            return 0;
        // With no capture running, a click on cancel is still consumed, while Escape returns 0 and
        // is left unhandled.
        if (!Capturing())
            return message == GUI_MSG_CLICK;
        // The old binding comes back whole, shaping and force feedback too.
        EngInpCopyControl(CapturedControl(), s.backupControl);
        // Cleared after the restore, because CapturedControl finds the target through captureSet
        // and would return 0 once it is OPT_CAPTURE_NONE.
        s.captureSet = OPT_CAPTURE_NONE;
        EngGuiDialogHide(dialog);
        return 1;
    default:
        return 0;
    }
}

// ---- Duplicates and lists -------------------------------------------------------------

int OptUnbindRidingDuplicates(int row)
{
    return UnbindDuplicates(gOptionsState.ridingWork, CTL_RIDING_COUNT, row, true);
}

int OptUnbindReplayDuplicates(int row)
{
    return UnbindDuplicates(gOptionsState.replayWork, CTL_REPLAY_COUNT, row, false);
}

int OptUnbindUiDuplicates(int row)
{
    return UnbindDuplicates(gOptionsState.uiWork, CTL_SYSTEM_COUNT, row, false);
}

// Returns 1 when the row is not shown in this dialog, so callers can loop over all rows and ignore
// the result.
int OptShowRidingBindings(int dialog, int row)
{
    if (row < 0 || row >= CTL_RIDING_COUNT)
        return 1;
    // A shift row and its preload row share one item, "ID_SHIFTUP" or "ID_SHIFTDOWN". The mode
    // lets one of the two through; otherwise the later row would overwrite the text of the
    // earlier.
    const bool preload = gOptionsState.preloadMode != 0;
    if ((preload && (row == CTRL_SHIFTUP || row == CTRL_SHIFTDOWN)) ||
        (!preload && (row == CTRL_SHIFTUPPL || row == CTRL_SHIFTDOWNPL)))
        return 1;
    // Each of the two riding dialogs lists its own rows; a dialog of the
    // settings screen is not asked for items it does not hold.
    const bool axis = row <= CTRL_CLUTCH || row == CTRL_FBLEAN || row == CTRL_LRLEAN;
    if ((dialog == gOptionsState.inputDialog && !axis) || (dialog == gOptionsState.input2Dialog && axis) ||
        GamDialogItem(dialog, kRidingItems[row]) == 0)
        return 1;
    ShowBinding(dialog, kRidingItems[row], gOptionsState.ridingWork[row]);
    // The filter display belongs to the row in filterRow, so it is refreshed along with that row's
    // binding. The test for 0 stops a null handle from matching an inputDialog that is 0.
    if (row == gOptionsState.filterRow && dialog == gOptionsState.inputDialog && dialog != 0)
        OptShowFilters(dialog);
    return 0;
}

// Returns 1 for a bad row, an item the dialog lacks or a text that could not be set.
int OptShowReplayBindings(int dialog, int row)
{
    if (row < 0 || row >= CTL_REPLAY_COUNT || GamDialogItem(dialog, kReplayItems[row]) == 0)
        return 1;
    return ShowBinding(dialog, kReplayItems[row], gOptionsState.replayWork[row]);
}

int OptShowUiBindings(int dialog, int row)
{
    if (row < 0 || row >= CTL_SYSTEM_COUNT || GamDialogItem(dialog, kUiItems[row]) == 0)
        return 1;
    return ShowBinding(dialog, kUiItems[row], gOptionsState.uiWork[row]);
}
