// Controls: the 200 named (or anonymous) engine objects the game reads
// instead of devices. Each is bound to one or two physical inputs and turns
// them into one float per frame through a fixed chain: calibration, sign,
// deadzone, smoothing or button logic, response curve, gain and clamp. The
// binding rules, the exchange record and "controls.txt" live in
// inp_bindings.cpp; input capture in inp_capture.cpp.
#pragma once

#include "interface/input_records.h"

#include <cstdint>

constexpr int INP_MAX_CONTROLS = 200;
constexpr int INP_NAME_SIZE = 32;
constexpr int INP_DEVICE_TEXT_SIZE = 40;

// Joystick input types.
constexpr int INP_JOY_AXIS = 0;
constexpr int INP_JOY_BUTTON = 1;
constexpr int INP_JOY_HAT = 2;
// Plug-in controller input types.
constexpr int INP_IPL_AXIS = 0;
constexpr int INP_IPL_SLIDER = 1;
constexpr int INP_IPL_BUTTON = 2;
constexpr int INP_IPL_HAT = 3;
constexpr int INP_IPL_DIAL = 4;

// Force-effect state of a control.
enum FfbEffectState {
    FFB_EFFECT_NONE = 0,
    FFB_EFFECT_READY = 1,
    FFB_EFFECT_PLAYING = 2,
};

struct ControlBinding {
    int source;                            // InputSourceKind
    char deviceText[INP_DEVICE_TEXT_SIZE]; // joystick GUID text or plug-in identity
    int deviceIndex;                       // -1 while that device is absent
    int inputType;                         // INP_JOY_* or INP_IPL_*
    int sign;
    int inputs[2]; // key code, axis index, button, or hat * 4 + direction
    int forceInverted;
};

struct RumbleSlot {
    int active;
    float duration; // seconds; 0 lasts until replaced
    float elapsed;
    float strength;
};

struct InputControl {
    int inUse;
    int anonymous;
    int keepWhileInactive;
    char name[INP_NAME_SIZE];
    int kind; // ControlKind
    int inputCount;
    ControlBinding binding;
    int smoothing;
    float pressRate, releaseRate; // value per second
    float memory;                 // smoothed value, or a press control's previous input
    float linearity;              // response exponent 1 + linearity
    float deadzone;
    float gain; // value times 2 to the power gain
    struct {
        int enable;
        int twoAxis;
        float maxForce;
        float deadzone;
        float linearity;
        int state; // FfbEffectState
        float time;
        float forceX, forceY;
        float accX, accY;
    } ffb;
    struct {
        int off; // switched off by FfbSetRumbleMode; on from creation
        RumbleSlot slots[2][3];
        float time;
        float strength[2];
    } rumble;
    struct {
        float time;
        int queued;
        float values[3];
    } leds;
    int analog;       // the bound input is an axis, slider or dial
    float inputValue; // after calibration, sign and deadzone
    float value;      // the shaped result
};

// ---- Services (0, or 1 for an id outside 1..200 or a free slot) ------------

// keep 1: the control updates while the module is inactive.
int InpCreateControl(int* id, const char* name, int kind, int keep);
int InpCreateAnonControl(int* id);
int InpDeleteControl(int id);
int InpCopyControl(int destination, int source);
int InpResetControl(int id);
int InpGetControlValue(int id, float* out);
int InpGetControlInputValue(int id, float* out);
int InpGetControlAxis(int id, float* out);
// Setters refuse (1) a value that is not finite.
int InpSetControlLinearity(int id, float linearity);
int InpGetControlLinearity(int id, float* out);
int InpSetControlDeadzone(int id, float deadzone);
int InpGetControlDeadzone(int id, float* out);
int InpSetControlGain(int id, float gain);
int InpGetControlGain(int id, float* out);
int InpSetControlSmoothing(int id, int enable, float press, float release);
int InpGetControlSmoothing(int id, int* enable, float* press, float* release);
int InpSetControlForceFeedback(int id, int enable, float maxForce, float deadzone, float linearity);
int InpGetControlForceFeedback(int id, int* enable, float* maxForce, float* deadzone, float* linearity);

// ---- Internal ---------------------------------------------------------------

// Null outside 1..200 or for a free slot.
InputControl* InpLookupControl(int id);
// out holds INP_NAME_SIZE bytes.
int InpGetControlName(int id, char* out);
// Clears binding, smoothing and shaping; name, kind, keep flag and force
// feedback settings stay.
void InpClearControl(InputControl* control);
void InpUpdateControls(float dt, int inactive);
void InpUpdateControl(InputControl* control, float dt);
// Input i of the binding: unipolar 0..1, or bipolar -1..1.
float InpGetInputValue(const ControlBinding* binding, int input, int bipolar);
float InpApplySign(const ControlBinding* binding, float value, int bipolar);

// ---- Bindings (inp_bindings.cpp) --------------------------------------------

int InpGetControlDesc(int id, BindingDesc* out);
int InpSetControlDesc(int id, const BindingDesc* desc);
// 0 when the two controls share a physical input, else 1.
int InpBindingsEqual(int a, int b);
int InpLoadBindings(const char* path);
int InpSaveBindings(const char* path);
// 0 usable, 1 invalid; re-resolves the device index from the device text.
int InpCheckBinding(ControlBinding* binding, int bipolar);
int InpCountBindingInputs(const ControlBinding* binding, int kind);
int InpIsAnalogInput(int source, int inputType);
int InpIsForceInverted(const ControlBinding* binding, int kind);
// 1 when the control's binding was invalid and has been cleared.
int InpDropStaleBinding(InputControl* control);
void InpDropStaleBindings();

// ---- Capture (inp_capture.cpp) ----------------------------------------------

int InpStartCapture(int id);
// 0 binding complete, 2 a second input is wanted, 1 nothing yet or refused.
int InpPollCapture(int id, const uint8_t* excluded);
