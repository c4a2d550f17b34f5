// The control actions: everything a rider, the replay camera or the user
// interface can be asked to do by a controller, as three constant tables of
// named actions. Each row becomes one control of the engine's input layer
// with a default key and its smoothing; the profile's bindings file then
// overrides the defaults by name. The names are what bindings files and
// controller profiles store, so they are written exactly as those files do.
#pragma once

#include <cstdint>

// The kind of a control in the input layer.
enum ControlKind {
    CONTROL_KIND_ONE_WAY = 1,  // axis 0..1
    CONTROL_KIND_TWO_WAY = 2,  // axis -1..1; the first input pulls toward -1
    CONTROL_KIND_PRESS = 3,    // 1 only in the update in which it goes down
    CONTROL_KIND_HOLD = 4,     // 1 while held
};

// Where a binding's inputs come from.
enum InputSourceKind {
    INPUT_SOURCE_NONE = 0,
    INPUT_SOURCE_KEYBOARD = 1,
    INPUT_SOURCE_JOYSTICK = 2,
    INPUT_SOURCE_PLUGIN = 3,
};

// One input of a binding as the input layer exchanges it.
struct BindingInput {
    int32_t number;    // key code, axis index, button, or hat * 4 + direction
    char extra;        // the key's character, or the hat's direction flag
    char caption[23];  // caption from a controller profile, else empty
};
static_assert(sizeof(BindingInput) == 28);

// A control's binding as EngInpGetControlDesc fills it and
// EngInpSetControlDesc takes it.
struct BindingDesc {
    int32_t kind;    // the control's ControlKind
    int32_t analog;  // 1 for an axis, slider or dial
    int32_t source;  // InputSourceKind
    int32_t deviceIndex;
    char deviceCaption[100];
    int32_t inputType;
    int32_t sign;
    int32_t inputCount;  // 0..2
    BindingInput inputs[2];
};
static_assert(sizeof(BindingDesc) == 184);

// One constant row of an action table.
struct ControlAction {
    const char* name;
    int kind;               // ControlKind
    int smoothing;          // 1: the input layer eases an axis toward its input
    float pressFraction;    // 0..1: 0 is the fast rate 10/s, 1 the slow 3/s
    float releaseFraction;  // the same for letting go
    int defaultKey;         // DirectInput scan code, 0 none
    int secondKey;          // second key of a two-way axis, 0 none
};

// Table indices of the riding actions.
enum RidingAction {
    CTRL_LEAN, CTRL_THROTTLE, CTRL_BRAKE, CTRL_REARBRAKE, CTRL_CLUTCH,
    CTRL_SHIFTUP, CTRL_SHIFTDOWN, CTRL_SHIFTUPPL, CTRL_SHIFTDOWNPL,
    CTRL_FBLEAN, CTRL_LRLEAN, CTRL_CHANGEVIEW, CTRL_LOOKBACK, CTRL_HEADING,
    CTRL_TEAROFF, CTRL_RAISEARM, CTRL_COMPLAIN, CTRL_WINGESTURE,
    CTRL_ANGRYGESTURE, CTRL_CHAT, CTRL_CHANGEDASH, CTRL_PITLIMITER,
    CTRL_LAUNCHCONTROL, CTRL_ECUMODE, CTRL_ECUCHANGEUP, CTRL_ECUCHANGEDOWN,
    CTRL_LOWSPEED, CTRL_RESET, CTRL_TRACKMARKER,
    CTL_RIDING_COUNT
};

// Table indices of the replay-camera actions.
enum ReplayAction {
    RPLY_LEFT, RPLY_RIGHT, RPLY_FORWARD, RPLY_BACKWARD, RPLY_UP, RPLY_DOWN,
    RPLY_ROTATELEFT, RPLY_ROTATERIGHT, RPLY_ROTATEUP, RPLY_ROTATEDOWN,
    RPLY_ROLL, RPLY_SPEEDUP, RPLY_SPEEDDOWN, RPLY_FOVOPEN, RPLY_FOVCLOSE,
    CTL_REPLAY_COUNT
};

// Table indices of the system actions.
enum SystemAction {
    SYST_ESCAPE,         // back action of the user interface
    SYST_ENTER,          // accept action
    SYST_SPACE,          // alternate action
    SYST_INSTANTREPLAY,  // instant replay on track
    SYST_VRRESET,        // VR view reset
    CTL_SYSTEM_COUNT
};

extern const ControlAction gRidingActions[CTL_RIDING_COUNT];
extern const ControlAction gReplayActions[CTL_REPLAY_COUNT];
extern const ControlAction gSystemActions[CTL_SYSTEM_COUNT];

// The engine's control ids of the three tables in table order, and the
// values last polled.
extern int gRidingControlIds[CTL_RIDING_COUNT];
extern int gReplayControlIds[CTL_REPLAY_COUNT];
extern int gSystemControlIds[CTL_SYSTEM_COUNT];
extern float gRidingInput[CTL_RIDING_COUNT];
extern float gReplayInput[CTL_REPLAY_COUNT];
extern float gSystemInput[CTL_SYSTEM_COUNT];

// Creates the 49 controls with their default keys and smoothing, their ids
// into the three arrays (0 for a control the input layer could not create),
// loads the bindings file over the defaults and shapes the replay controls.
// 0.
int CtlRegisterActions(int* ridingIds, int* replayIds, int* systemIds, const char* bindingsPath);
// Deletes the 49 controls. 0.
int CtlUnregisterActions(const int* ridingIds, const int* replayIds, const int* systemIds);
// Reads each control's value into gRidingInput, gReplayInput or
// gSystemInput (0 for a control the input layer does not know). 0.
int CtlPollRiding(const int* ridingIds);
int CtlPollReplay(const int* replayIds);
int CtlPollSystem(const int* systemIds);
// Writes the bindings of every control to the file. 0.
int CtlSaveMapping(const char* bindingsPath);
