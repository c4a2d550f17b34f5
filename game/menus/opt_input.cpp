// The dialog of the settings screen that edits the riding axes: their
// shaping, force feedback, controller profile, rider tracking and live
// gauges ("idd_input_options"). opt_buttons.cpp binds the buttons.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "engine/core/ini_file.h"
#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/opt_input.h"
#include "game/shell/opt_gauge.h"
#include "game/shell/settings.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

// Edits the riding axes on anonymous copies of the engine's controls, made on opening and deleted
// on closing, so the widgets, gauges and captures all work on gOptionsState.ridingWork. Messages
// enter through OptInputProc and go to one handler per kind; a handler changes a copy or a working
// field and raises changed. The shaping sliders act on the row in filterRow, while force feedback
// belongs to the lean control alone. A draw message refills the profile list when its hash
// changes, and drawing the controls item paints the gauges. The state here covers only the two
// hints and that hash.
static struct {
    int guideCalibration;   // 1 once the calibration hint was dismissed
    int guideControls;      // 1 once the controls hint was dismissed
    uint32_t profilesShown; // what the profile pull-down holds; 0 to fill it
} sInput;

namespace {

// The binding buttons of "idd_input_options".
const OptItemRow kAxisButtons[] = {
    {"ID_LEAN", CTRL_LEAN},           {"ID_THROTTLE", CTRL_THROTTLE}, {"ID_BRAKE", CTRL_BRAKE},
    {"ID_REARBRAKE", CTRL_REARBRAKE}, {"ID_CLUTCH", CTRL_CLUTCH},     {"ID_FBLEAN", CTRL_FBLEAN},
    {"ID_LRLEAN", CTRL_LRLEAN},
};

// The rows whose shaping "ID_CURCONTROL" chooses, with their language keys.
const OptItemRow kFilterRows[] = {
    {"Lean", CTRL_LEAN},
    {"Throttle", CTRL_THROTTLE},
    {"Brake", CTRL_BRAKE},
    {"RearBrake", CTRL_REARBRAKE},
    {"Clutch", CTRL_CLUTCH},
    {"rider_fb_lean", CTRL_FBLEAN},
    {"rider_lr_lean", CTRL_LRLEAN},
};

// The index is the tracking mode itself, 0 to 3, as kept in riderTracking and read from the
// profile, so the order is fixed by saved settings.
const char* const kTrackingKeys[4] = {"cc_disabled", "cc_full", "cc_fblean", "cc_lrlean"};

bool Is(const char* item, const char* name)
{
    return item && StrICmp1252(item, name) == 0;
}

void Lookup(const char* key, char* out, int size)
{
    char text[2048] = "";
    EngGuiTextLookup(key, text);
    text[sizeof text - 1] = '\0';
    StrCopy(out, size, text);
}

// isInt must agree with the format: a %d needs the cast to int, while a floating format takes the
// double as it is. A mismatch would be undefined behaviour in snprintf.
void SetLabel(int dialog, const char* item, const char* format, double value, bool isInt)
{
    char text[32];
    if (isInt)
        std::snprintf(text, sizeof text, format, static_cast<int>(value));
    else
        std::snprintf(text, sizeof text, format, value);
    EngGuiSetItemText(GamDialogItem(dialog, item), text);
}

// Sets no range, so the steps must have been given earlier, by SetSliderSteps or OptShowFilters.
void SetSliderValue(int dialog, const char* item, int value, int enable)
{
    const int handle = GamDialogItem(dialog, item);
    EngGuiSliderSetValue(handle, value);
    EngGuiEnableItem(handle, enable);
}

void SetSliderSteps(int dialog, const char* item, int steps)
{
    const int handle = GamDialogItem(dialog, item);
    const int range[2] = {0, steps};
    EngGuiSliderSetSteps(handle, steps);
    EngGuiSliderSetRange(handle, range);
}

void SetCheck(int dialog, const char* item, int state, int enable)
{
    const int handle = GamDialogItem(dialog, item);
    EngGuiSetItemState(handle, state);
    EngGuiEnableItem(handle, enable);
}

// A lean that the tracking supplies cannot be bound by hand. Mode 1 disables both buttons, mode 2
// only the forward and back one, mode 3 only the left and right one, and mode 0 neither.
void ApplyTrackingMode(int dialog, int mode)
{
    EngGuiEnableItem(GamDialogItem(dialog, "ID_FBLEAN"), mode == 0 || mode == 3);
    EngGuiEnableItem(GamDialogItem(dialog, "ID_LRLEAN"), mode == 0 || mode == 2);
}

void GuideRead()
{
    char path[260];
    MenuProfilePath(path);
    // Cleared before reading, so a read that leaves the value alone counts as a hint not yet
    // dismissed.
    sInput.guideCalibration = 0;
    sInput.guideControls = 0;
    EngIniReadInt(path, "guide", "calibration", &sInput.guideCalibration);
    EngIniReadInt(path, "guide", "controls", &sInput.guideControls);
}

void GuideWrite()
{
    char path[260];
    MenuProfilePath(path);
    // The hold groups both writes and is committed only if it began; otherwise the two values are
    // still written one by one.
    const int held = IniHoldBegin(path) == 0;
    EngIniWriteInt(path, "guide", "calibration", sInput.guideCalibration);
    EngIniWriteInt(path, "guide", "controls", sInput.guideControls);
    if (held)
        IniHoldCommit();
}

void RefreshAllRiding()
{
    const OptionsState& s = gOptionsState;
    for (int row = 0; row < CTL_RIDING_COUNT; row++) {
        // A handle of 0 means that the dialog is not open. Both dialogs show riding rows, so a
        // profile that changes bindings has to refresh both.
        if (s.inputDialog)
            OptShowRidingBindings(s.inputDialog, row);
        if (s.input2Dialog)
            OptShowRidingBindings(s.input2Dialog, row);
    }
}

// Sets up the working state before the widgets that read it: the control copies come before the
// force feedback and shaping displays, and slider steps before the values placed on them. The
// current row starts at lean, which is also the entry selected in the pull-down.
int OnInputOpen(int dialog)
{
    OptionsState& s = gOptionsState;
    s.inputDialog = dialog;
    s.filterRow = CTRL_LEAN;
    // FillProfiles never computes 0, so this makes the next draw fill the list.
    sInput.profilesShown = 0;
    EngInpBeginCalibration();
    SetSliderSteps(dialog, "ID_DEADZONE", 50);
    SetSliderSteps(dialog, "ID_LINEARITY", 200);
    for (int row = 0; row < CTL_RIDING_COUNT; row++) {
        s.ridingWork[row] = 0;
        // Each row gets a control of its own, so that edits do not touch the one registered in
        // gRidingControlIds.
        EngInpCreateAnonControl(&s.ridingWork[row]);
        // The copy takes the name too, so that controller profiles find it.
        EngInpCopyControl(s.ridingWork[row], gRidingControlIds[row]);
        OptShowRidingBindings(dialog, row);
    }
    s.backupControl = 0;
    EngInpCreateAnonControl(&s.backupControl);
    StrCopy(s.controllerProfile, sizeof s.controllerProfile, gProfileSettings.controllerProfile);
    s.captureSet = OPT_CAPTURE_NONE;
    s.calibrating = 0;
    s.joystickCount = 0;
    EngInpGetJoystickCount(&s.joystickCount);
    OptFillCaptureMasks();
    EngGuiSetItemText(GamDialogItem(dialog, "ID_CALIBRATION_NOTE"), "");
    // OptShowForceFeedback sets only the value and the enabled state, so the range has to be in
    // place first.
    SetSliderSteps(dialog, "ID_FFSTRENGTH", 125);
    OptShowForceFeedback(dialog);
    const int curControl = GamDialogItem(dialog, "ID_CURCONTROL");
    EngGuiPullClear(curControl);
    char text[256];
    for (const OptItemRow& f : kFilterRows) {
        Lookup(f.item, text, sizeof text);
        EngGuiPullAddItem(curControl, text);
    }
    // Has to name the same row as the filterRow set above, or the sliders would show another
    // control than the pull-down.
    Lookup("Lean", text, sizeof text);
    EngGuiPullSelectText(curControl, text);
    OptShowFilters(dialog);
    // Requests the message on which OptInputProc draws the gauges.
    EngGuiSetItemDrawEvent(GamDialogItem(dialog, "ID_CONTROLS"));
    // The profile holds a fraction and the slider a percentage: 0.35 shows as 35.
    s.directLean = MthRoundInt(100.0 * gProfileSettings.leanhelpScale);
    SetSliderSteps(dialog, "ID_DIRECTLEAN", 100);
    EngGuiSliderSetValue(GamDialogItem(dialog, "ID_DIRECTLEAN"), s.directLean);
    s.riderTracking = gProfileSettings.riderTracking;
    // The mode indexes kTrackingKeys below, so a profile value outside 0 to 3 falls back to
    // disabled.
    if (s.riderTracking < 0 || s.riderTracking > 3)
        s.riderTracking = 0;
    const int tracking = GamDialogItem(dialog, "ID_RIDERTRACKING");
    EngGuiPullClear(tracking);
    for (const char* key : kTrackingKeys) {
        Lookup(key, text, sizeof text);
        EngGuiPullAddItem(tracking, text);
    }
    Lookup(kTrackingKeys[s.riderTracking], text, sizeof text);
    EngGuiPullSelectText(tracking, text);
    ApplyTrackingMode(dialog, s.riderTracking);
    GuideRead();
    return 1;
}

int OnInputClose()
{
    OptionsState& s = gOptionsState;
    EngInpDeleteControl(s.backupControl);
    s.backupControl = 0;
    // Goes by reference so that the ids are cleared along with the controls; nothing can then use
    // a deleted control through ridingWork.
    for (int& id : s.ridingWork) {
        EngInpDeleteControl(id);
        id = 0;
    }
    GuideWrite();
    s.inputDialog = 0;
    return 1;
}

// The hints come one at a time. While the calibration hint is pending the controls hint waits,
// even when there is no joystick or a profile is already chosen, in which case no hint shows.
int OnInputActivate(int dialog)
{
    const OptionsState& s = gOptionsState;
    if (sInput.guideCalibration == 0) {
        if (s.joystickCount > 0 && s.controllerProfile[0] == '\0')
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_CALIBRATION"));
    } else if (sInput.guideControls == 0) {
        EngGuiSetFocusItem(GamDialogItem(dialog, "ID_LEAN"));
    }
    return 1;
}

// Mixes a text into a running hash. The closing step with 0xff marks the end of the text, so the
// names "ab" and "c" are fed in differently from "a" and "bc".
uint32_t HashText(uint32_t hash, const char* text)
{
    // The cast keeps characters above 127 from being sign-extended into the upper bits of the
    // hash.
    for (const char* c = text; *c; ++c)
        hash = (hash ^ static_cast<unsigned char>(*c)) * 16777619u;
    return (hash ^ 0xffu) * 16777619u;
}

// Refilled only when the profiles or the choice change: a refill each draw
// would close the open list under the pointer.
void FillProfiles(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_CONTROLLERPROFILE");
    int count = 0;
    EngInpGetProfileCount(&count);
    // Starts from the current choice, so picking another profile changes the hash even if the list
    // of names is the same.
    uint32_t hash = HashText(2166136261u, gOptionsState.controllerProfile);
    char name[256];
    for (int i = 0; i < count; i++) {
        name[0] = '\0';
        EngInpGetProfileName(i, name);
        name[sizeof name - 1] = '\0';
        hash = HashText(hash, name);
    }
    // Keeps the result different from 0, which is reserved for a list that must be filled.
    hash |= 1u;
    if (hash == sInput.profilesShown)
        return;
    sInput.profilesShown = hash;
    EngGuiPullClear(pull);
    // Without profiles a row of dashes is the only entry; OnInputPull ignores it because it
    // requires a count above 0 for the custom choice.
    if (count <= 0) {
        EngGuiPullAddItem(pull, "--------");
        EngGuiPullSelectText(pull, "--------");
        return;
    }
    bool found = false;
    for (int i = 0; i < count; i++) {
        name[0] = '\0';
        EngInpGetProfileName(i, name);
        name[sizeof name - 1] = '\0';
        EngGuiPullAddItem(pull, name);
        found = found || StrICmp1252(name, gOptionsState.controllerProfile) == 0;
    }
    // A stored name that is not in the list, including the word "custom", is shown as an extra
    // entry at the end.
    if (found) {
        EngGuiPullSelectText(pull, gOptionsState.controllerProfile);
        return;
    }
    char custom[256];
    Lookup("cc_custom", custom, sizeof custom);
    EngGuiPullAddItem(pull, custom);
    EngGuiPullSelectText(pull, custom);
}

int OnInputClick(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    // Lean is handled before the table because its click also dismisses the controls hint. While a
    // capture is running the click is swallowed, so that neither the hint nor the capture is
    // touched.
    if (Is(item, "ID_LEAN")) {
        if (s.captureSet != OPT_CAPTURE_NONE)
            return 1;
        if (sInput.guideControls == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_LEAN"));
            sInput.guideControls = 1;
        }
        OptCaptureRidingControl(CTRL_LEAN);
        return 1;
    }
    for (const OptItemRow& b : kAxisButtons) {
        if (Is(item, b.item)) {
            OptCaptureRidingControl(b.row);
            return 1;
        }
    }
    if (Is(item, "ID_CALIBRATION")) {
        if (s.joystickCount <= 0) {
            // The calibration measures joystick axes: without one the
            // button can only say so.
            char text[256];
            Lookup("opt_nocontroller", text, sizeof text);
            EngGuiSetItemText(GamDialogItem(dialog, "ID_CALIBRATION_NOTE"), text);
            return 1;
        }
        if (sInput.guideCalibration == 0) {
            EngGuiClearFocusItem(GamDialogItem(dialog, "ID_CALIBRATION"));
            sInput.guideCalibration = 1;
        }
        // The handle was recorded when the calibration dialog received its open message, so that
        // dialog must have been opened before this one can show it.
        EngGuiDialogShow(s.calibrationDialog, 1, 0);
        return 1;
    }
    return 0;
}

// Each shaping branch reads the current value, converts it to a slider position and writes only if
// the position differs. Merely showing a value therefore neither rounds it nor marks a change. The
// label is refreshed either way.
int OnInputSlider(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    int v = 0;
    EngGuiSliderGetValue(GamDialogItem(dialog, item), &v);
    // An invalid row yields control 0 rather than an index outside ridingWork. The force feedback
    // branch does not use it, since that setting belongs to lean.
    const int control = s.filterRow >= 0 && s.filterRow < CTL_RIDING_COUNT ? s.ridingWork[s.filterRow] : 0;
    if (Is(item, "ID_DIRECTLEAN")) {
        s.changed |= v != s.directLean;
        s.directLean = v;
        SetLabel(dialog, "ID_DIRECTLEAN_LABEL", "%d%%", s.directLean, true);
    } else if (Is(item, "ID_FFSTRENGTH")) {
        int enable = 0;
        float m = 0, dz = 0, lin = 0;
        EngInpGetControlForceFeedback(s.ridingWork[CTRL_LEAN], &enable, &m, &dz, &lin);
        // With feedback off the slider stands at 0, and taking that for a choice would overwrite
        // the stored force.
        if (enable && v != OptStrengthPosition(m)) {
            EngInpSetControlForceFeedback(s.ridingWork[CTRL_LEAN], enable, OptStrengthForce(v, m), dz, lin);
            s.changed = 1;
        }
        // Position 75 is labelled 100 %, which is a force of 100; the ends read 25 % and 150 %.
        SetLabel(dialog, "ID_FFSTRENGTH_LABEL", "%d%%", v + 25, true);
    } else if (Is(item, "ID_DEADZONE")) {
        float d = 0;
        EngInpGetControlDeadzone(control, &d);
        // Compared on the slider's own scale: a dead zone beyond its end
        // shows at the end and is left alone until the slider moves.
        if (v != OptDeadzoneToSlider(d)) {
            EngInpSetControlDeadzone(control, OptSliderToDeadzone(v));
            s.changed = 1;
        }
        SetLabel(dialog, "ID_DEADZONE_LABEL", "%d%%", v, true);
    } else if (Is(item, "ID_LINEARITY")) {
        float k = 0;
        EngInpGetControlLinearity(control, &k);
        if (v != OptLinearityToSlider(k)) {
            EngInpSetControlLinearity(control, OptSliderToLinearity(v));
            s.changed = 1;
        }
        SetLabel(dialog, "ID_LINEARITY_LABEL", "%d%%", v, true);
    } else if (Is(item, "ID_SMOOTHPRESS") || Is(item, "ID_SMOOTHRELEASE")) {
        const bool press = Is(item, "ID_SMOOTHPRESS");
        int on = 0;
        float p = 0, r = 0;
        EngInpGetControlSmoothing(control, &on, &p, &r);
        // The engine sets both speeds together, so both are read, the one for this slider is
        // replaced and the other goes back unchanged.
        if (on && v != OptSpeedToSlider(press ? p : r)) {
            (press ? p : r) = OptSliderToSpeed(v);
            EngInpSetControlSmoothing(control, on, p, r);
            s.changed = 1;
        }
        SetLabel(dialog, press ? "ID_SMOOTHPRESS_LABEL" : "ID_SMOOTHRELEASE_LABEL", "%d%%", v, true);
    } else if (Is(item, "ID_GAIN")) {
        float g = 0;
        EngInpGetControlGain(control, &g);
        // Rows without a gain have zero steps and are never written; the label then shows the gain
        // that was read.
        if (OptGainSteps(s.filterRow) > 0 && v != OptGainToSlider(s.filterRow, g)) {
            g = OptSliderToGain(s.filterRow, v);
            EngInpSetControlGain(control, g);
            s.changed = 1;
        }
        // The gain is an exponent: 0 reads 100.0 %, 1 reads 200.0 % and -1 reads 50.0 %.
        SetLabel(dialog, "ID_GAIN_LABEL", "%.1f%%", 100.0 * std::pow(2.0, static_cast<double>(g)), false);
    } else {
        return 0;
    }
    return 1;
}

int OnInputCheckbox(int dialog, int checked, const char* item)
{
    OptionsState& s = gOptionsState;
    const int lean = s.ridingWork[CTRL_LEAN];
    if (Is(item, "ID_FFENABLE")) {
        OptSwitchLeanForceFeedback(dialog, checked);
    } else if (Is(item, "ID_FFREVERSE")) {
        int enable = 0;
        float m = 0, dz = 0, lin = 0;
        EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
        // The direction is the sign of the force. Setting it from the absolute value makes the
        // result depend on the box alone, however often the message comes.
        EngInpSetControlForceFeedback(lean, enable, checked ? -std::fabs(m) : std::fabs(m), dz, lin);
    } else if (Is(item, "ID_SMOOTH")) {
        const int row = s.filterRow;
        if (row < 0 || row >= CTL_RIDING_COUNT)
            return 1;
        const int control = s.ridingWork[row];
        // Both are fractions of the slider's travel, with 0 the fastest speed and 1 the slowest.
        const float a = gRidingActions[row].pressFraction, b = gRidingActions[row].releaseFraction;
        if (checked) {
            // The same scale as OptSliderToSpeed: a fraction of 0.5 gives a speed of 6.5 and puts
            // the slider at 50.
            EngInpSetControlSmoothing(control, 1, 10.0f + a * (3.0f - 10.0f), 10.0f + b * (3.0f - 10.0f));
            SetSliderValue(dialog, "ID_SMOOTHPRESS", MthRoundInt(100.0 * a), 1);
            SetSliderValue(dialog, "ID_SMOOTHRELEASE", MthRoundInt(100.0 * b), 1);
        } else {
            EngInpSetControlSmoothing(control, 0, 0, 0);
            SetSliderValue(dialog, "ID_SMOOTHPRESS", 0, 0);
            SetSliderValue(dialog, "ID_SMOOTHRELEASE", 0, 0);
        }
    } else {
        return 0;
    }
    // Reached only for a box handled above; an unknown item or an invalid row has already
    // returned.
    s.changed = 1;
    return 1;
}

int OnInputPull(int dialog, const char* item)
{
    OptionsState& s = gOptionsState;
    char text[512] = "";
    EngGuiPullGetText(GamDialogItem(dialog, item), text);
    text[sizeof text - 1] = '\0';
    if (Is(item, "ID_CONTROLLERPROFILE")) {
        int count = 0;
        EngInpGetProfileCount(&count);
        for (int i = 0; i < count; i++) {
            char name[256] = "";
            EngInpGetProfileName(i, name);
            if (StrICmp1252(name, text) != 0)
                continue;
            int changedCount = 0, rows[CTL_RIDING_COUNT] = {};
            // The engine fills rows with the controls that the profile changed. The loop is
            // bounded by the array as well as by the reported count, and frees each of those
            // bindings from duplicates before the dialogs are refreshed.
            EngInpApplyProfile(i, s.ridingWork, CTL_RIDING_COUNT, &changedCount, rows);
            for (int n = 0; n < changedCount && n < CTL_RIDING_COUNT; n++)
                OptUnbindRidingDuplicates(rows[n]);
            RefreshAllRiding();
            OptShowForceFeedback(dialog);
            // Changes the hash in FillProfiles, so the next draw rebuilds the list with this name
            // selected.
            StrCopy(s.controllerProfile, sizeof s.controllerProfile, name);
            s.changed = 1;
            return 1;
        }
        char custom[256];
        Lookup("cc_custom", custom, sizeof custom);
        if (count > 0 && StrICmp1252(text, custom) == 0) {
            // A fixed word is stored instead of the translated text, so the choice survives a
            // change of language. The bindings themselves are left alone.
            StrCopy(s.controllerProfile, sizeof s.controllerProfile, "custom");
            s.changed = 1;
        }
        return 1;
    }
    if (Is(item, "ID_RIDERTRACKING")) {
        for (int mode = 0; mode < 4; mode++) {
            char key[256];
            Lookup(kTrackingKeys[mode], key, sizeof key);
            if (StrICmp1252(key, text) != 0)
                continue;
            // The mode is the position of the matching key; a text that matches none leaves the
            // mode and the buttons as they are.
            s.riderTracking = mode;
            ApplyTrackingMode(dialog, mode);
            s.changed = 1;
            break;
        }
        return 1;
    }
    if (Is(item, "ID_CURCONTROL")) {
        for (const OptItemRow& f : kFilterRows) {
            char key[256];
            Lookup(f.item, key, sizeof key);
            if (StrICmp1252(key, text) == 0) {
                // The row must change before OptShowFilters, which reads it to load every shaping
                // slider from the newly chosen control.
                s.filterRow = f.row;
                OptShowFilters(dialog);
                break;
            }
        }
        return 1;
    }
    return 0;
}

float ValueOf(int row)
{
    float v = 0;
    // Reads the working copy, so the gauges follow bindings and shaping that have not been saved
    // yet.
    EngInpGetControlValue(gOptionsState.ridingWork[row], &v);
    return v;
}

// Lean can go both ways and is drawn from the centre, throttle and clutch from the bottom, and the
// brakes from the top. The marker combines both rider leans, left and right across and forward and
// back upwards.
void DrawGauges()
{
    OptDrawGaugeBar(810, 720, 920, 740, static_cast<int>(0xff00ffffu), ValueOf(CTRL_LEAN), OPT_GAUGE_CENTRED);
    OptDrawGaugeBar(810, 750, 830, 810, static_cast<int>(0xff00ff00u), ValueOf(CTRL_THROTTLE), OPT_GAUGE_FROM_BOTTOM);
    OptDrawGaugeBar(840, 750, 860, 810, OPT_ACTIVE_COLOUR, ValueOf(CTRL_BRAKE), OPT_GAUGE_FROM_TOP);
    OptDrawGaugeBar(870, 750, 890, 810, OPT_ACTIVE_COLOUR, ValueOf(CTRL_REARBRAKE), OPT_GAUGE_FROM_TOP);
    OptDrawGaugeBar(900, 750, 920, 810, static_cast<int>(0xffff0000u), ValueOf(CTRL_CLUTCH), OPT_GAUGE_FROM_BOTTOM);
    OptDrawAxisMarker(930, 720, 1020, 810, static_cast<int>(0xffffff00u), 10, ValueOf(CTRL_LRLEAN),
                      ValueOf(CTRL_FBLEAN));
}

// Dismisses a hint without performing the button's action: no dialog opens and no capture starts.
// Dismissing the calibration hint moves straight on to the controls hint if that is still pending.
int OnInputGuide(int dialog, const char* item)
{
    if (Is(item, "ID_CALIBRATION")) {
        EngGuiClearFocusItem(GamDialogItem(dialog, "ID_CALIBRATION"));
        sInput.guideCalibration = 1;
        if (sInput.guideControls == 0)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_LEAN"));
        return 1;
    }
    if (Is(item, "ID_LEAN")) {
        EngGuiClearFocusItem(GamDialogItem(dialog, "ID_LEAN"));
        sInput.guideControls = 1;
        return 1;
    }
    return 0;
}

} // namespace

int OptShowForceFeedback(int dialog)
{
    const int lean = gOptionsState.ridingWork[CTRL_LEAN];
    int supported = 0;
    EngFfbIsSupported(lean, 0, &supported);
    // Support depends on what lean is bound to, so this runs again after a profile has changed the
    // bindings. Without support all three widgets are cleared and disabled, but the stored setting
    // is not written.
    if (!supported) {
        SetCheck(dialog, "ID_FFENABLE", 0, 0);
        SetSliderValue(dialog, "ID_FFSTRENGTH", 0, 0);
        SetCheck(dialog, "ID_FFREVERSE", 0, 0);
        return 0;
    }
    int enable = 0;
    float m = 0, dz = 0, lin = 0;
    EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
    SetCheck(dialog, "ID_FFENABLE", enable != 0, 1);
    SetSliderValue(dialog, "ID_FFSTRENGTH", enable ? OptStrengthPosition(m) : 0, enable != 0);
    // A negative force means reversed; with feedback off the box is shown clear and disabled.
    SetCheck(dialog, "ID_FFREVERSE", enable && m < 0, enable != 0);
    return 0;
}

int OptSwitchLeanForceFeedback(int dialog, int enable)
{
    const int on = enable != 0;
    // Switching on always starts from a force of 100, not reversed, which is position 75 or 100 %.
    // Switching off stores a force of 0, so the former strength is not remembered.
    EngInpSetControlForceFeedback(gOptionsState.ridingWork[CTRL_LEAN], on, on ? 100.0f : 0.0f, 0, 0);
    SetSliderValue(dialog, "ID_FFSTRENGTH", on ? OptStrengthPosition(100) : 0, on);
    SetCheck(dialog, "ID_FFREVERSE", 0, on);
    return 0;
}

// For a check box arg is its new state. The list of profiles is looked at on every draw, since it
// may change while the dialog is open.
int OptInputProc(int dialog, int message, int arg, const char* item)
{
    switch (message) {
    case GUI_MSG_OPEN:
        return OnInputOpen(dialog);
    case GUI_MSG_CLOSE:
        return OnInputClose();
    case GUI_MSG_ACTIVATE:
        return OnInputActivate(dialog);
    case GUI_MSG_DRAW:
        FillProfiles(dialog);
        return 0;
    case GUI_MSG_CLICK:
        return OnInputClick(dialog, item);
    case GUI_MSG_SLIDER:
        return OnInputSlider(dialog, item);
    case GUI_MSG_CHECKBOX:
        return OnInputCheckbox(dialog, arg, item);
    case GUI_MSG_PULL:
        return OnInputPull(dialog, item);
    case GUI_MSG_ITEM_DRAWN:
        if (!Is(item, "ID_CONTROLS"))
            return 0;
        DrawGauges();
        return 1;
    case GUI_MSG_GUIDE_CLICK:
        return OnInputGuide(dialog, item);
    default:
        return 0;
    }
}
