/*
 * Binds a screen that opens a table of option dialogs on entry, keeps their handles by table index
 * and closes them on leaving. Tab switches use those handles, so they belong between entry and
 * leaving. Done either saves and goes back, or leaves a display-mode trial for SettingsAnswer to
 * settle.
 */
#include "tests/app/settings_stand_in.h"

#include "game/menus/opt_input.h"
#include "game/menus/opt_options.h"
#include "game/shell/dialogs.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"

namespace {

struct TabDialog {
    const char* name;
    DialogHandler proc;
};
// The first kTabs entries must stay in tab order, since a tab number indexes their handles
// directly: tab 3 shows idd_graphic_options.
const TabDialog kDialogs[] = {
    {"idd_input_options", OptInputProc},      {"idd_input2_options", OptInput2Proc},
    {"idd_input3_options", OptInput3Proc},    {"idd_graphic_options", OptGraphicProc},
    {"idd_misc_options", OptMiscProc},        {"idd_others_options", OptOthersProc},
    {"idd_wait_control", OptWaitControlProc}, {"idd_calibration", OptCalibrationProc},
};
constexpr int kTabs = 6;
constexpr int kCount = sizeof kDialogs / sizeof kDialogs[0];

int sDialogs[kCount];
int sLastSave;

int Enter(int)
{
    OptionsState& s = gOptionsState;
    s.changed = s.calibrationChanged = s.captureSet = s.calibrating = 0;
    for (int i = 0; i < kCount; i++)
        GamOpenDialog(&sDialogs[i], kDialogs[i].name, kDialogs[i].proc);
    EngGuiDialogShow(sDialogs[0], 0, 0);
    return 0;
}

int Update()
{
    if (gOptionsState.calibrating)
        EngInpWidenAxisRanges();
    return 0;
}

int Leave()
{
    for (int i = kCount - 1; i >= 0; i--) {
        if (sDialogs[i])
            GamCloseDialog(sDialogs[i]);
        // A zero handle makes a repeated leave skip this dialog.
        sDialogs[i] = 0;
    }
    return 0;
}

} // namespace

void SettingsStandInBind()
{
    GamScreenBind("settings", Enter, Update, Leave);
}

void SettingsShowTab(int tab)
{
    for (int i = 0; i < kTabs; i++)
        if (i != tab)
            EngGuiDialogHide(sDialogs[i]);
    EngGuiDialogShow(sDialogs[tab], 0, 0);
}

int SettingsDone()
{
    // Saves nothing on this path, so sLastSave keeps its earlier value.
    if (OptDisplayModeChanged()) {
        OptTryDisplayMode();
        return 1;
    }
    sLastSave = OptApplyAndSave(0);
    GamScreenBack();
    return 0;
}

void SettingsAnswer(bool keep)
{
    if (!keep) {
        OptRestoreDisplayMode();
        return;
    }
    sLastSave = OptApplyAndSave(1);
    GamScreenBack();
}

int SettingsLastSave()
{
    return sLastSave;
}
