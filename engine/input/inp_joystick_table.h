// The joystick table shared by the files of the joystick module: the devices
// found at start, their saved calibrations and the quirk list. Only the
// joystick, calibration, capture, control and force-feedback code of
// engine/input include it.
#pragma once

#include "engine/input/inp_joystick.h"
#include "engine/platform/plat_joystick.h"

#include <cstdint>

struct AxisSlot {
    int present;
    int axisIndex;
    int usesWorking; // the working calibration while calibrating, else the saved entry's
    AxisCalibration working;
    int measuredMin, measuredMax;
    int ffActuator;
    int effect; // the force effect on this axis (platform effect 1..), 0 for none
    char caption[24];
};

struct Joystick {
    uint8_t guid[16];
    char instanceName[64];
    int fileCalibration;
    char product[64];
    char display[64];
    char caption[68];
    AxisSlot slots[INP_JOY_SLOTS];
    int sliderCount;
    int axisCount;
    int axisList[INP_JOY_SLOTS];
    int forceFeedback;
    int handle;    // platform handle, 0 while not open
    int ledLogged; // "no LED" is logged once per device
    PlatJoyState current, reference;
    char hatCaptions[4][20];
    uint8_t hatUdlr[4];
    char buttonCaptions[32][20];
};

struct SavedCalibration {
    uint8_t guid[16];
    char product[64];
    AxisCalibration axes[INP_JOY_SLOTS];
    int axisCount;
    int axisList[INP_JOY_SLOTS];
};

struct JoystickQuirk {
    char name[100];
    uint8_t axes[INP_JOY_SLOTS]; // x, y, z, rx, ry, rz, slider 1, slider 2
    uint8_t hats[4];
    uint8_t buttons[32];
};

struct JoystickTable {
    int started;
    int reading; // between attach and detach
    int count;
    Joystick joysticks[INP_MAX_JOYSTICKS];
    int savedCount;
    SavedCalibration saved[INP_MAX_JOYSTICKS];
    int quirkCount;
    JoystickQuirk quirks[INP_MAX_QUIRKS];
    int pollsSinceReopen;
};

JoystickTable& InpJoystickTable();
// The calibration a slot uses now: the working copy while calibrating.
AxisCalibration* InpSlotCalibration(int joystick, int slot);
// "%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X"
void InpFormatGuid(const uint8_t g[16], char out[37]);
