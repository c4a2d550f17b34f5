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
// buttons released) when the handle is unknown or the device has gone.
int PlatJoyRead(int handle, PlatJoyState* state);

// 1 while the device behind the handle is attached.
int PlatJoyIsAttached(int handle);

void PlatJoyClose(int handle);
