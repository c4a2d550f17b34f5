// The input options of the settings screen: the names of bindings, the
// capture of a new binding through the wait dialog, the removal of inputs
// two actions would share, the shaping values with their slider scales, and
// the four dialogs that edit the controls (riding axes, riding buttons,
// replay and interface actions, joystick calibration). All edits go to
// anonymous work controls; the save step copies them back into the named
// controls of the profile.
#pragma once

#include <cstdint>

#include "game/shell/control_actions.h"
#include "game/shell/settings_sizes.h"
#include "interface/input_records.h"

enum OptCaptureSet {
    OPT_CAPTURE_NONE = 0,
    OPT_CAPTURE_RIDING = 1,
    OPT_CAPTURE_REPLAY = 2,
    OPT_CAPTURE_UI = 3,
};

// Sets of OptHighlightActiveControl.
enum OptControlSet {
    OPT_SET_RIDING = 0,
    OPT_SET_REPLAY = 1,
    OPT_SET_UI = 2,
};

constexpr int OPT_PROFILE_NAME_SIZE = 100;
constexpr int OPT_BINDING_TEXT_SIZE = 256;
constexpr int OPT_MESSAGE_SIZE = 160;
// Room of the display lists the graphics dialog holds.
constexpr int OPT_RESOLUTION_ROOM = 50;
constexpr int OPT_DEPTH_ROOM = 5;
constexpr int OPT_RATE_ROOM = 20;

struct OptResolution {
    int width, height;
};

// The working state of the settings screen and its option dialogs.
struct OptionsState {
    int changed;            // any option changed since the screen was entered
    int calibrationChanged; // the calibration dialog was closed with OK
    int calibrating;        // the screen widens the axis ranges every frame
    int captureSet;         // OptCaptureSet
    int captureRow;
    int backupControl; // the captured row's control as it was before
    int ridingWork[CTL_RIDING_COUNT];
    int replayWork[CTL_REPLAY_COUNT];
    int uiWork[CTL_SYSTEM_COUNT];
    int preloadMode; // 1: the preload shift rows 7 and 8 are shown and used
    char controllerProfile[OPT_PROFILE_NAME_SIZE];
    int joystickCount;
    int filterRow; // riding row whose shaping the sliders show
    int riderTracking;
    int directLean; // lean help scale in percent
    // The dialogs' handles, each taken as its dialog opens (0 while closed).
    int inputDialog, input2Dialog, input3Dialog, waitDialog, calibrationDialog;

    // "idd_graphic_options": the engine's mode lists and the working copies.
    OptResolution resolutions[OPT_RESOLUTION_ROOM];
    int resolutionCount;
    int depths[OPT_DEPTH_ROOM];
    int depthCount;
    int rates[OPT_RATE_ROOM]; // entry 0: the driver's default
    int rateCount;
    int resolutionIndex, depthIndex, rateIndex;
    int vsync, windowMode, antialias, screenRatio;
    int drawIndex, sizeIndex, textureFilter, anisotropy, detailIndex;
    int grass3d, trackScreens, bikeShadows, shaders, bikeReflection, hdr;

    // "idd_misc_options": volumes in percent.
    int masterVolume, uiVolume, musicVolume, brakesVolume, aeroVolume, remoteBikesVolume;
    int pitSounds, units, dateFormat, connection;
    char autochat[PRF_AUTOCHAT_COUNT][PRF_AUTOCHAT_SIZE];
    int skipIntro, disableDrivingChat, flags2d, hideNames, trackHelp;

    // "idd_others_options": sliders in their own positions.
    int fov, tilt, pitch, freeLook, freeLookInput;
    int cornerAnticipation, apexScale, leanHeadingScale;
    int viewMode, showHud, extMode, extDynamic, extLeanOffset, extDistance, extHeight;
    int stabilityhelp, autoshift, shifthelp, autoclutch, brakehelp, tractionhelp;
    int wheelinghelp, autoriderfblean, autoriderlrlean, bestline, autotyreschange;

    // Why the last save left a file unwritten; empty after a full save.
    char saveMessage[OPT_MESSAGE_SIZE];

    // The settings screen's own: the open tab (0..5), and a new display
    // mode on trial with its countdown start (-2 and -1 are the frames the
    // mode settles in, then the game clock at which the question appeared).
    int currentTab;
    int switchPending;
    int countdownStart;
};

extern OptionsState gOptionsState;

// Scan codes a capture never takes (non-zero byte): riding and interface
// captures use the first, replay captures the second. Filled as
// "idd_input_options" opens.
extern uint8_t gRidingCaptureMask[256];
extern uint8_t gReplayCaptureMask[256];

// The short names of the keys without a character, ended by a code 0.
struct KeyName {
    int code;
    const char* name;
};
extern const KeyName gKeyNames[51];

// ---- Names and titles (opt_bindings.cpp) ----------------------------------------

// "Up".."Left" with the words flag, else "N".."W"; out holds 8 bytes.
void OptPovDirectionName(char* out, int direction, int words);
// Appends the name of input index (0 or 1) of the binding to text (size
// bytes, terminated); both: the binding's one axis or hat serves both
// directions.
void OptBindingName(const BindingDesc* desc, int index, char* text, int size, int both);
// The whole text of a control's binding into text (size bytes). 1 when no
// buffer is given.
int OptControlBindingText(int control, char* text, int size);
// The language key naming the row's action in the wait dialog; null for a
// row outside the set or one never captured alone.
const char* OptRidingTitle(int row);
const char* OptReplayTitle(int row);
const char* OptUiTitle(int row);
// Fills both capture masks.
void OptFillCaptureMasks();

// ---- Capture and duplicates (opt_bindings.cpp) ----------------------------------

// Begin a capture of the row's work control. 1 (and nothing changes) while
// another capture runs or for a row outside the set, else 0.
int OptCaptureRidingControl(int row);
int OptCaptureReplayControl(int row);
int OptCaptureUiControl(int row);
int OptWaitControlProc(int dialog, int message, int arg, const char* item);
// Clear every other work control of the set that shares an input with the
// row's, sparing the riding pairs that may share one. 0.
int OptUnbindRidingDuplicates(int row);
int OptUnbindReplayDuplicates(int row);
int OptUnbindUiDuplicates(int row);
// Write the row's binding text into its item of the dialog; 1 when the row
// has no item there.
int OptShowRidingBindings(int dialog, int row);
int OptShowReplayBindings(int dialog, int row);
int OptShowUiBindings(int dialog, int row);

// ---- Shaping and drawing (opt_filters.cpp) --------------------------------------

// The slider position of a shaping value and back.
int OptDeadzoneToSlider(float deadzone);
float OptSliderToDeadzone(int v);
int OptLinearityToSlider(float linearity);
float OptSliderToLinearity(int v);
int OptSpeedToSlider(float speed);
float OptSliderToSpeed(int v);
// Steps of "ID_GAIN" for the row: 30, 100, or 0 for a row whose gain stays.
int OptGainSteps(int row);
int OptGainToSlider(int row, float gain);
float OptSliderToGain(int row, int v);
// The "ID_FFSTRENGTH" position of a max force and the force of a position
// (its sign taken from previous).
int OptStrengthPosition(float maxForce);
float OptStrengthForce(int v, float previous);
// Shows the shaping of filterRow in the dialog's sliders. 0.
int OptShowFilters(int dialog);
void OptDrawAxisMarker(float x1, float y1, float x2, float y2, int colour, float size, float x, float y);
// Fills the item's rectangle with colour while the set's row is active.
// 1 for a row outside the set.
int OptHighlightActiveControl(int dialog, const char* item, int set, int row, int colour);

// ---- Dialogs (opt_input.cpp, opt_buttons.cpp, opt_calibration.cpp) --------------

// A binding button of a dialog and the row of the set it captures.
struct OptItemRow {
    const char* item;
    int row;
};
// A held action's "_STATE" item, and the brakes' gauges.
constexpr int OPT_ACTIVE_COLOUR = static_cast<int>(0xff0000ffu);

int OptInputProc(int dialog, int message, int arg, const char* item);
int OptInput2Proc(int dialog, int message, int arg, const char* item);
int OptInput3Proc(int dialog, int message, int arg, const char* item);
int OptCalibrationProc(int dialog, int message, int arg, const char* item);
// The force-feedback items of "idd_input_options" from the lean work
// control. 0.
int OptShowForceFeedback(int dialog);
// Switches the lean work control's force feedback on (full force, its
// strength slider at that position) or off, as ticking "ID_FFENABLE" does,
// and sets the strength and reverse items to match. 0.
int OptSwitchLeanForceFeedback(int dialog, int enable);
