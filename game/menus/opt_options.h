// The graphics, sound and view tabs of the settings screen, and the step
// that applies every option to the running program and writes it to the
// profile: profile.ini, controls.txt and calib.txt. The dialogs edit the
// working copies in gOptionsState only; OptApplyAndSave is where they reach
// ProfileSettings, the engine and the files.
#pragma once

#include "game/menus/opt_input.h"
#include "game/shell/settings.h"

// The quality tables of the graphics sliders, with their label keys.
constexpr int OPT_DRAW_STEPS = 5;
constexpr int OPT_SIZE_STEPS = 3;
constexpr int OPT_DETAIL_STEPS = 3;
extern const float gOptDrawDistances[OPT_DRAW_STEPS];
extern const int gOptTextureSizes[OPT_SIZE_STEPS];
extern const float gOptDetailBiases[OPT_DETAIL_STEPS];
extern const char* const gOptQualityKeys[OPT_DRAW_STEPS];

// The display mode chosen in the graphics dialog: the chosen resolution,
// or the profile's own size while the list is empty; the chosen depth and
// rate, or the profile's while their lists are empty; the sample count of
// the antialias position.
struct OptDisplayChoice {
    int width, height, bpp, windowMode, refresh, vsync, samples;
};
void OptGetDisplayChoice(OptDisplayChoice* choice);
// 2 to the power antialias, 0 for position 0.
int OptSampleCount(int antialias);
// The record the renderer gets while a new display mode is on trial: the
// working copies where the dialog edits them, the saved values elsewhere.
void OptFillTrialRenderOptions(RenderOptions* options);

// ---- Dialogs (opt_graphic.cpp, opt_misc.cpp) ------------------------------------

int OptGraphicProc(int dialog, int message, int arg, const char* item);
// Depth and rate spins are enabled in full screen (mode 1) only. 0.
int OptEnableModeControls(int dialog, int windowMode);
// 1 when the chosen display settings differ from the saved ones, else 0.
int OptDisplayModeChanged();
int OptMiscProc(int dialog, int message, int arg, const char* item);
int OptOthersProc(int dialog, int message, int arg, const char* item);
// The field of view the screen shows for fov degrees at the chosen screen
// ratio (a wide screen widens it), rounded.
int OptEffectiveFov(int fov);

// ---- Apply and save (opt_save.cpp) ----------------------------------------------

// Applies and saves every option when any changed; displayApplied: 1 after
// a confirmed trial, so the display is not set again. 0; 1 when a file could
// not be written (the values stay in use for this run and saveMessage says
// which).
int OptApplyAndSave(int displayApplied);
// Applies the chosen display mode and render options without saving. 0.
int OptTryDisplayMode();
// Applies the saved display mode and render options again. 0.
int OptRestoreDisplayMode();

// ---- The settings screen (opt_settings.cpp) -------------------------------------

// Screen "settings": opens the eleven dialogs of the screen, runs the
// capture, calibration, display-mode countdown and profile check every
// frame, and closes them. 0.
int OptSettingsScreenEnter(int arg);
int OptSettingsScreenUpdate();
int OptSettingsScreenLeave();
// "idd_options" (the tabs, Done and Back), "idd_options_confirm" (leave
// without saving?) and "idd_switch" (keep the new display mode?).
int OptOptionsProc(int dialog, int message, int arg, const char* item);
int OptOptionsConfirmProc(int dialog, int message, int arg, const char* item);
int OptSwitchProc(int dialog, int message, int arg, const char* item);
// The smoothing (and for the three lean rows bound to an axis, the dead
// zone) a riding row's work control gets once it was bound to desc. 1 for
// a row outside the table or no desc, else 0.
int OptApplyActionSmoothing(int row, const BindingDesc* desc);
