// The joystick calibration dialog: the user moves every axis through its
// whole travel while the settings screen widens the measured ranges each
// frame; OK makes the measured ranges the calibration, the position the
// axes rest in becoming their centre.
#include <cstdio>

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "game/menus/menus.h"
#include "game/menus/opt_input.h"
#include "game/shell/dialogs.h"
#include "interface/engine_call.h"

// Runs a dialog on engine messages: activation clears the measured axis ranges and raises the
// calibrating flag, a draw reads the raw values and ranges back from the engine and shows them,
// and OK has the engine store them and marks the settings as changed. The joystick being shown is
// kept here and follows the pull-down, whose text is matched against the engine's joystick names.
// Opening comes first, since it records the dialog handle in gOptionsState and reads the hint
// state that closing writes back.
static struct {
    int guideInfo; // 1 once the calibration hint was dismissed
    int selectedJoystick;
} sCalib;

namespace {

constexpr int kShownAxes = 8;

// The format must hold exactly one %d, which receives the axis number as the dialog counts it,
// from 1. The item is shown again first because ShowAxes may have hidden it while a joystick with
// fewer axes was selected.
void SetNumber(int dialog, const char* format, int axis, int value)
{
    char name[32], text[16];
    std::snprintf(name, sizeof name, format, axis);
    std::snprintf(text, sizeof text, "%d", value);
    const int item = GamDialogItem(dialog, name);
    EngGuiShowItem(item);
    EngGuiSetItemText(item, text);
}

void ShowAxes(int dialog)
{
    const int joystick = sCalib.selectedJoystick;
    int count = 0;
    EngInpGetJoystickAxisCount(joystick, &count);
    // Dialog rows count from 1 and engine axes from 0, hence the n - 1 in the engine calls. With a
    // count of 3, rows 4 to 8 are hidden; axes beyond the eighth are not shown.
    for (int n = 1; n <= kShownAxes; n++) {
        char name[32];
        if (n > count) {
            static const char* const kFormats[] = {"id_axis%d_name", "id_axis%d_raw", "id_axis%d_min", "id_axis%d_max",
                                                   "id_axis%d"};
            for (const char* format : kFormats) {
                std::snprintf(name, sizeof name, format, n);
                EngGuiHideItem(GamDialogItem(dialog, name));
            }
            continue;
        }
        char axisName[256] = "";
        EngInpGetJoystickAxisName(joystick, n - 1, axisName);
        std::snprintf(name, sizeof name, "id_axis%d_name", n);
        EngGuiShowItem(GamDialogItem(dialog, name));
        EngGuiSetItemText(GamDialogItem(dialog, name), axisName);
        int raw = 0, min = 0, max = 0;
        EngInpGetJoystickAxisRaw(joystick, n - 1, &raw);
        EngInpGetJoystickAxisRange(joystick, n - 1, &min, &max);
        // The position below is a percentage of the measured range: raw 50 between -100 and 100
        // gives 150 / 200, so the slider stands at 75.
        SetNumber(dialog, "id_axis%d_raw", n, raw);
        SetNumber(dialog, "id_axis%d_min", n, min);
        SetNumber(dialog, "id_axis%d_max", n, max);
        // An axis that never moved has no range: its slider rests midway.
        const int position =
            max > min ? MthRoundInt(static_cast<double>(raw - min) / static_cast<double>(max - min) * 100.0) : 50;
        std::snprintf(name, sizeof name, "id_axis%d", n);
        const int slider = GamDialogItem(dialog, name);
        const int range[2] = {0, 100};
        EngGuiShowItem(slider);
        EngGuiSliderSetSteps(slider, 100);
        EngGuiSliderSetRange(slider, range);
        EngGuiSliderSetValue(slider, position);
    }
}

void FillJoysticks(int dialog)
{
    const int pull = GamDialogItem(dialog, "ID_JOYSTICK");
    EngGuiPullClear(pull);
    // Keeps the name of joystick 0 so that it can be selected once the list is complete; this
    // agrees with the selectedJoystick of 0 set on activation.
    char first[256] = "";
    for (int i = 0; i < gOptionsState.joystickCount; i++) {
        char name[256] = "";
        EngInpGetJoystickName(i, name);
        EngGuiPullAddItem(pull, name);
        if (i == 0)
            StrCopy(first, sizeof first, name);
    }
    if (gOptionsState.joystickCount > 0)
        EngGuiPullSelectText(pull, first);
}

} // namespace

int OptCalibrationProc(int dialog, int message, int, const char* item)
{
    OptionsState& s = gOptionsState;
    char path[260];
    switch (message) {
    case GUI_MSG_OPEN:
        s.calibrationDialog = dialog;
        MenuProfilePath(path);
        sCalib.guideInfo = 0;
        EngIniReadInt(path, "guide", "calibration_info", &sCalib.guideInfo);
        return 1;
    case GUI_MSG_CLOSE:
        MenuProfilePath(path);
        EngIniWriteInt(path, "guide", "calibration_info", sCalib.guideInfo);
        s.calibrationDialog = 0;
        return 1;
    case GUI_MSG_ACTIVATE:
        if (sCalib.guideInfo == 0)
            EngGuiSetFocusItem(GamDialogItem(dialog, "ID_OK"));
        EngInpResetAxisRanges();
        s.calibrating = 1;
        sCalib.selectedJoystick = 0;
        FillJoysticks(dialog);
        return 1;
    case GUI_MSG_DRAW:
        ShowAxes(dialog);
        return 0;
    case GUI_MSG_PULL: {
        // A message may come without an item name, so a null is replaced before the comparison.
        if (StrICmp1252(item ? item : "", "ID_JOYSTICK") != 0)
            return 0;
        char text[512] = "";
        EngGuiPullGetText(GamDialogItem(dialog, "ID_JOYSTICK"), text);
        text[sizeof text - 1] = '\0';
        for (int i = 0; i < s.joystickCount; i++) {
            char name[256] = "";
            EngInpGetJoystickName(i, name);
            // The pull-down yields only text, so the index is found again by name. The first of
            // equal names wins, and without a match the selection stays as it was.
            if (StrICmp1252(name, text) == 0) {
                sCalib.selectedJoystick = i;
                break;
            }
        }
        return 1;
    }
    case GUI_MSG_CLICK:
        if (StrICmp1252(item ? item : "", "ID_OK") == 0) {
            if (sCalib.guideInfo == 0) {
                EngGuiClearFocusItem(GamDialogItem(dialog, "ID_OK"));
                sCalib.guideInfo = 1;
            }
            // Storing the calibration and raising both flags happen on this path only; Cancel and
            // Escape just hide the dialog and leave the hint undismissed.
            EngInpStoreAxisCalibration();
            s.changed = 1;
            s.calibrationChanged = 1;
            EngGuiDialogHide(dialog);
            return 1;
        }
        if (StrICmp1252(item ? item : "", "ID_CANCEL") == 0) {
            EngGuiDialogHide(dialog);
            return 1;
        }
        return 0;
    case GUI_MSG_ESCAPE:
        EngGuiDialogHide(dialog);
        return 1;
    default:
        return 0;
    }
}
