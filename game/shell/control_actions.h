// The control actions: everything a rider, the replay camera or the user
// interface can be asked to do by a controller, as three constant tables of
// named actions. Each row becomes one control of the engine's input layer
// with a default key and its smoothing; the profile's bindings file then
// overrides the defaults by name. The names are what bindings files and
// controller profiles store, so they are written exactly as those files do.
#pragma once

#include "interface/input_records.h"

#include <cstdint>

// One constant row of an action table.
struct ControlAction {
    const char* name;
    int kind;              // ControlKind
    int smoothing;         // 1: the input layer eases an axis toward its input
    float pressFraction;   // 0..1: 0 is the fast rate 10/s, 1 the slow 3/s
    float releaseFraction; // the same for letting go
    int defaultKey;        // DirectInput scan code, 0 none
    int secondKey;         // second key of a two-way axis, 0 none
};

// Table indices of the riding actions.
enum RidingAction {
    CTRL_LEAN,
    CTRL_THROTTLE,
    CTRL_BRAKE,
    CTRL_REARBRAKE,
    CTRL_CLUTCH,
    CTRL_SHIFTUP,
    CTRL_SHIFTDOWN,
    CTRL_SHIFTUPPL,
    CTRL_SHIFTDOWNPL,
    CTRL_FBLEAN,
    CTRL_LRLEAN,
    CTRL_CHANGEVIEW,
    CTRL_LOOKBACK,
    CTRL_HEADING,
    CTRL_TEAROFF,
    CTRL_RAISEARM,
    CTRL_COMPLAIN,
    CTRL_WINGESTURE,
    CTRL_ANGRYGESTURE,
    CTRL_CHAT,
    CTRL_CHANGEDASH,
    CTRL_PITLIMITER,
    CTRL_LAUNCHCONTROL,
    CTRL_ECUMODE,
    CTRL_ECUCHANGEUP,
    CTRL_ECUCHANGEDOWN,
    CTRL_LOWSPEED,
    CTRL_RESET,
    CTRL_TRACKMARKER,
    CTL_RIDING_COUNT
};

// Table indices of the replay-camera actions.
enum ReplayAction {
    RPLY_LEFT,
    RPLY_RIGHT,
    RPLY_FORWARD,
    RPLY_BACKWARD,
    RPLY_UP,
    RPLY_DOWN,
    RPLY_ROTATELEFT,
    RPLY_ROTATERIGHT,
    RPLY_ROTATEUP,
    RPLY_ROTATEDOWN,
    RPLY_ROLL,
    RPLY_SPEEDUP,
    RPLY_SPEEDDOWN,
    RPLY_FOVOPEN,
    RPLY_FOVCLOSE,
    CTL_REPLAY_COUNT
};

// Table indices of the system actions.
enum SystemAction {
    SYST_ESCAPE,        // back action of the user interface
    SYST_ENTER,         // accept action
    SYST_SPACE,         // alternate action
    SYST_INSTANTREPLAY, // instant replay on track
    SYST_VRRESET,       // VR view reset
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
// Writes the bindings of every control to the file. 0, or 1 when it was
// not written.
int CtlSaveMapping(const char* bindingsPath);
