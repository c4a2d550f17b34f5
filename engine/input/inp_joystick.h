// Game controllers read raw with our own per-axis calibration: the joystick
// table filled at start, the quirk list "joysticks.cfg" that silences inputs
// of named products, the calibration workflow of the options dialog, and the
// per-profile file "calib.txt".
#pragma once

#include <cstdint>

constexpr int INP_MAX_JOYSTICKS = 16;
constexpr int INP_JOY_SLOTS = 8;
constexpr int INP_MAX_QUIRKS = 10;

struct AxisCalibration {
    int min, max, centre;
};

// Calibrated value of a raw reading: -1..1 either side of the centre, 0 on a
// half-range below 1.
float InpCalibrate(const AxisCalibration* calibration, int raw);

// ---- Module steps -----------------------------------------------------------

// Fills the table from the attached devices (at most 16), reads the quirks
// and binds the saved calibrations; 0, or 1 when joysticks cannot start.
int InpStartJoysticks(const char* quirkFile);
int InpOpenJoysticks();
int InpCloseJoysticks();
void InpPollJoysticks();
void InpStopJoysticks();
void InpBindSavedCalibration();

// ---- Services ---------------------------------------------------------------

int InpGetJoystickCount(int* out);
int InpGetJoystickName(int joystick, char* out);
int InpGetJoystickAxisCount(int joystick, int* out);
int InpGetJoystickAxisName(int joystick, int axis, char* out);
int InpGetJoystickAxisRaw(int joystick, int axis, int* out);
int InpGetJoystickAxisRange(int joystick, int axis, int* min, int* max);
int InpResetAxisRanges();
int InpWidenAxisRanges();
int InpStoreAxisCalibration();
int InpBeginCalibration();
int InpCancelCalibration();
int InpCommitCalibration();
int InpSaveCalibration(const char* path);
int InpLoadCalibration(const char* path);

// ---- For bindings and controller profiles -----------------------------------

// The calibration a slot uses now (working while calibrating); null outside
// the table or for an absent slot.
const AxisCalibration* InpGetAxisCalibration(int joystick, int slot);
// Raw reading of a slot, 0 when outside the table.
int InpGetJoystickSlotRaw(int joystick, int slot);
int InpHasFileCalibration(int joystick);
// Sets the saved calibration of the axis by name ("x".."rz", "slider1",
// "slider2", any case); other names are ignored.
int InpSetAxisCalibrationByName(int joystick, const char* axis, int min, int max, int centre);
int InpGetJoystickProduct(int joystick, char* out, int size);
// "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"; out holds 37 bytes.
int InpFormatJoystickGuid(int joystick, char* out);
int InpSetJoystickCaption(int joystick, const char* caption);
int InpGetJoystickCaption(int joystick, char* out, int size);
int InpSetAxisCaption(int joystick, const char* axis, const char* caption);
int InpGetAxisCaption(int joystick, int slot, char* out, int size);
int InpSetButtonCaption(int joystick, int button, const char* caption);
int InpGetButtonCaption(int joystick, int button, char* out, int size);
int InpSetPovCaption(int joystick, int hat, const char* caption, int udlrFlags);
int InpGetPovCaption(int joystick, int hat, char* out, int size);
// Button 0..31: 1 while pressed; hat 0..3: hundredths of a degree or 0xFFFF.
int InpGetJoystickButton(int joystick, int button);
uint32_t InpGetJoystickHat(int joystick, int hat);
