// Game controllers of the Linux platform layer, over SDL2's joystick API:
// every SDL joystick (game controllers too) read raw, each known by an
// instance GUID that stays the same across boots and re-plugging, so that
// calibrations and bindings follow the device and not its place in SDL's list.
#pragma once

#include <cstdint>

constexpr int PLAT_JOY_AXES = 8; // X, Y, Z, Rx, Ry, Rz, slider 1, slider 2
constexpr int PLAT_JOY_BUTTONS = 32;
constexpr int PLAT_JOY_HATS = 4;
constexpr uint32_t PLAT_JOY_HAT_CENTRED = 0xFFFF;

struct PlatJoyInfo {
    uint8_t guid[16];  // instance: SDL's model GUID mixed with the serial, else the ordinal of the model
    char name[64];     // product name, single-byte
    int axes;          // 0..8 (SDL axis i is slot i; more are ignored)
    int buttons;       // 0..32
    int hats;          // 0..4
    int forceFeedback; // 1 when the device can play a constant force
    int forceAxes;     // actuators: the first forceAxes slots (0 without force feedback)
};

// Raw state: axes in SDL's int16 units, hats in hundredths of a degree
// clockwise from north (PLAT_JOY_HAT_CENTRED when centred), buttons 0x80
// while pressed.
struct PlatJoyState {
    int axes[PLAT_JOY_AXES];
    uint32_t hats[PLAT_JOY_HATS];
    uint8_t buttons[PLAT_JOY_BUTTONS];
};

// Starts SDL's joystick and haptic subsystems, reading devices while the
// window is in the background too; 0, or 1 when SDL refuses.
int PlatJoyInit();

// Closes every open device and stops the subsystems.
void PlatJoyShutdown();

// Number of attached devices, after SDL has looked for new ones.
int PlatJoyCount();

// Describes attached device index (0..count-1), opening it for the moment;
// 0, or 1 (info zeroed) when it cannot be opened.
int PlatJoyDescribe(int index, PlatJoyInfo* info);

// Opens the attached device with that instance GUID; a handle 1..16, or 0
// when none is attached or no handle is free.
int PlatJoyOpen(const uint8_t guid[16]);

// Brings every open device's state up to date (virtual devices included).
void PlatJoyUpdate();

// Reads an open device; 0, or 1 with a state at rest (axes 0, hats centred,
// buttons released) when the handle is unknown or the device has gone. A
// button pressed since the last read reads pressed even when let go since.
int PlatJoyRead(int handle, PlatJoyState* state);

// 1 while the device behind the handle is attached.
int PlatJoyIsAttached(int handle);

void PlatJoyClose(int handle);

// ---- Force feedback and LEDs --------------------------------------------------
// Force feedback goes through SDL_Haptic: a device has it when SDL opens a
// haptic device for it that plays a constant force, and its first
// SDL_HapticNumAxes slots are the actuators. Effects are numbered 1.. per
// open device; they live as long as the device's handle.

// Actuator slots of an open device, 0 without force feedback.
int PlatJoyForceAxes(int handle);

// A constant force on slot, or on slot and slot + 1 (twoAxis): level 0,
// cartesian direction along the slot, infinite length. The effect 1.., or 0
// when the slots are no actuators or SDL refuses.
int PlatJoyForceCreate(int handle, int slot, int twoAxis);

// Magnitude in -10000..10000 (clamped; level = magnitude x 32767 / 10000) and,
// for a two-axis effect given a direction, the cartesian direction (x, y):
// updates the effect, then runs it once. 0, or 1 when SDL refuses.
int PlatJoyForceSet(int handle, int effect, int magnitude, const int* direction);

// Runs the effect once; 0, or 1 when SDL refuses.
int PlatJoyForceStart(int handle, int effect);
int PlatJoyForceStop(int handle, int effect);
void PlatJoyForceRelease(int handle, int effect);

// The device's own centring spring on or off (SDL autocentre 100 or 0) where
// SDL offers it; 0, or 1 when the device has none.
int PlatJoySetAutocentre(int handle, int on);

// 1 when the open device has an LED SDL can set.
int PlatJoyHasLed(int handle);
int PlatJoySetLed(int handle, uint8_t red, uint8_t green, uint8_t blue);
