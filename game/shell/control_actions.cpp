/*
 * Describes the riding, replay and system inputs as constant tables and connects them to the
 * engine's input layer. Registration turns each row into an engine control with default keys and
 * smoothing, and stores its id in an array the caller supplies. Polling takes those ids and copies
 * the current values into the matching input array; unregistering deletes the controls. The row
 * number ties it together: one index selects the table row, its id and its polled value, so rows
 * and the indices used by callers must stay in step.
 */
#include "game/shell/control_actions.h"

#include "interface/engine_call.h"
#include "interface/key_codes.h"

// clang-format off
const ControlAction gRidingActions[CTL_RIDING_COUNT] = {
    {"CTRL_LEAN",          CONTROL_KIND_TWO_WAY, 1, 0.1f, 0.1f,  KEY_LEFT, KEY_RIGHT},
    {"CTRL_THROTTLE",      CONTROL_KIND_ONE_WAY, 1, 0.3f, 0.1f,  KEY_UP, 0},
    {"CTRL_BRAKE",         CONTROL_KIND_ONE_WAY, 1, 0.3f, 0.1f,  KEY_DOWN, 0},
    {"CTRL_REARBRAKE",     CONTROL_KIND_ONE_WAY, 1, 0.3f, 0.1f,  KEY_LALT, 0},
    {"CTRL_CLUTCH",        CONTROL_KIND_ONE_WAY, 1, 0.5f, 0.05f, KEY_C, 0},
    {"CTRL_SHIFTUP",       CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_Q, 0},
    {"CTRL_SHIFTDOWN",     CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_Z, 0},
    {"CTRL_SHIFTUPPL",     CONTROL_KIND_HOLD,    0, 0.0f, 0.0f,  KEY_Q, 0},
    {"CTRL_SHIFTDOWNPL",   CONTROL_KIND_HOLD,    0, 0.0f, 0.0f,  KEY_Z, 0},
    {"CTRL_FBLEAN",        CONTROL_KIND_TWO_WAY, 1, 0.8f, 0.8f,  KEY_S, KEY_W},
    {"CTRL_LRLEAN",        CONTROL_KIND_TWO_WAY, 1, 0.8f, 0.8f,  KEY_A, KEY_D},
    {"CTRL_CHANGEVIEW",    CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_V, 0},
    {"CTRL_LOOKBACK",      CONTROL_KIND_HOLD,    0, 0.0f, 0.0f,  KEY_LCTRL, 0},
    {"CTRL_HEADING",       CONTROL_KIND_TWO_WAY, 0, 0.0f, 0.0f,  KEY_COMMA, KEY_PERIOD},
    {"CTRL_TEAROFF",       CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_X, 0},
    {"CTRL_RAISEARM",      CONTROL_KIND_HOLD,    0, 0.0f, 0.0f,  KEY_M, 0},
    {"CTRL_COMPLAIN",      CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_N, 0},
    {"CTRL_WINGESTURE",    CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_B, 0},
    {"CTRL_ANGRYGESTURE",  CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_H, 0},
    {"CTRL_CHAT",          CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_T, 0},
    {"CTRL_CHANGEDASH",    CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_E, 0},
    {"CTRL_PITLIMITER",    CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_P, 0},
    {"CTRL_LAUNCHCONTROL", CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_L, 0},
    {"CTRL_ECUMODE",       CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_Y, 0},
    {"CTRL_ECUCHANGEUP",   CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_U, 0},
    {"CTRL_ECUCHANGEDOWN", CONTROL_KIND_PRESS,   0, 0.0f, 0.0f,  KEY_J, 0},
    {"CTRL_LOWSPEED",      CONTROL_KIND_TWO_WAY, 0, 0.0f, 0.0f,  KEY_K, KEY_O},
    {"CTRL_RESET",         CONTROL_KIND_HOLD,    0, 0.0f, 0.0f,  KEY_R, 0},
    {"CTRL_TRACKMARKER",   CONTROL_KIND_HOLD,    0, 0.0f, 0.0f,  KEY_G, 0},
};

// The replay camera eases every move at the slow rate both ways.
const ControlAction gReplayActions[CTL_REPLAY_COUNT] = {
    {"RPLY_LEFT",        CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_A, 0},
    {"RPLY_RIGHT",       CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_D, 0},
    {"RPLY_FORWARD",     CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_W, 0},
    {"RPLY_BACKWARD",    CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_S, 0},
    {"RPLY_UP",          CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_Q, 0},
    {"RPLY_DOWN",        CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_Z, 0},
    {"RPLY_ROTATELEFT",  CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_LEFT, 0},
    {"RPLY_ROTATERIGHT", CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_RIGHT, 0},
    {"RPLY_ROTATEUP",    CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_UP, 0},
    {"RPLY_ROTATEDOWN",  CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_DOWN, 0},
    {"RPLY_ROLL",        CONTROL_KIND_HOLD,    1, 1.0f, 1.0f, KEY_LSHIFT, 0},
    {"RPLY_SPEEDUP",     CONTROL_KIND_PRESS,   1, 1.0f, 1.0f, KEY_PAGEUP, 0},
    {"RPLY_SPEEDDOWN",   CONTROL_KIND_PRESS,   1, 1.0f, 1.0f, KEY_PAGEDOWN, 0},
    {"RPLY_FOVOPEN",     CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_DELETE, 0},
    {"RPLY_FOVCLOSE",    CONTROL_KIND_ONE_WAY, 1, 1.0f, 1.0f, KEY_INSERT, 0},
};

// SYST_ESCAPE has no default key: the Escape key itself is the back action
// unless the player binds another input to it.
const ControlAction gSystemActions[CTL_SYSTEM_COUNT] = {
    {"SYST_ESCAPE",        CONTROL_KIND_PRESS, 0, 0.0f, 0.0f, 0,    0},
    {"SYST_ENTER",         CONTROL_KIND_PRESS, 0, 0.0f, 0.0f, KEY_RETURN, 0},
    {"SYST_SPACE",         CONTROL_KIND_PRESS, 0, 0.0f, 0.0f, KEY_SPACE, 0},
    {"SYST_INSTANTREPLAY", CONTROL_KIND_PRESS, 0, 0.0f, 0.0f, KEY_I, 0},
    {"SYST_VRRESET",       CONTROL_KIND_PRESS, 0, 0.0f, 0.0f, KEY_F8, 0},
};
// clang-format on

int gRidingControlIds[CTL_RIDING_COUNT];
int gReplayControlIds[CTL_REPLAY_COUNT];
int gSystemControlIds[CTL_SYSTEM_COUNT];
// The three input arrays hold the values of the latest poll. Each poll rewrites its whole array,
// so a value stored here by other code lasts only until the next one.
float gRidingInput[CTL_RIDING_COUNT];
float gReplayInput[CTL_REPLAY_COUNT];
float gSystemInput[CTL_SYSTEM_COUNT];

// Rate in units per second of a smoothing fraction: 0 is 10/s, 1 is 3/s.
static float CtlRate(float fraction)
{
    // A larger fraction means a slower response. The throttle row's press fraction 0.3 gives 10 -
    // 2.1 = 7.9 per second, and its release fraction 0.1 gives 10 - 0.7 = 9.3.
    return 10.0f + fraction * (3.0f - 10.0f);
}

// One control per row with its default keys and smoothing. userValue 1
// keeps a control updating while the engine's input is switched inactive
// (the pause menu); the riding controls then hold still.
static void CtlCreateTable(const ControlAction* table, int count, int userValue, int* ids)
{
    for (int i = 0; i < count; i++) {
        const ControlAction& row = table[i];
        // Set beforehand so that the element holds 0, not an old id, if the create call writes
        // nothing.
        ids[i] = 0;
        EngInpCreateControl(&ids[i], row.name, row.kind, userValue);
        // Starts zeroed, so whatever is not set below goes to the engine as 0. Rows with a single
        // key have 0 as their second key; two-way rows give one key per direction, such as left
        // and right for the lean.
        BindingDesc desc = {};
        desc.source = INPUT_SOURCE_KEYBOARD;
        desc.inputs[0].number = row.defaultKey;
        desc.inputs[1].number = row.secondKey;
        EngInpSetControlDesc(ids[i], &desc);
        // The rates are worked out for rows without smoothing too: their fractions of 0 give 10
        // both ways, and the row's smoothing flag of 0 goes along with them.
        EngInpSetControlSmoothing(ids[i], row.smoothing, CtlRate(row.pressFraction), CtlRate(row.releaseFraction));
    }
}

// The id elements are left as they are, so after this they name deleted controls and must not be
// polled until a new registration fills them.
static void CtlDeleteTable(const int* ids, int count)
{
    for (int i = 0; i < count; i++)
        EngInpDeleteControl(ids[i]);
}

static void CtlPollTable(const int* ids, int count, float* values)
{
    for (int i = 0; i < count; i++) {
        // Zeroed before the call, so a control whose value the engine does not write reads as 0
        // and does not repeat the previous poll.
        values[i] = 0.0f;
        EngInpGetControlValue(ids[i], &values[i]);
    }
}

// Each id array needs one element per row of its table, as the lengths come from the CTL_ counts
// and not from the caller.
int CtlRegisterActions(int* ridingIds, int* replayIds, int* systemIds, const char* bindingsPath)
{
    CtlCreateTable(gRidingActions, CTL_RIDING_COUNT, 0, ridingIds);
    CtlCreateTable(gReplayActions, CTL_REPLAY_COUNT, 1, replayIds);
    CtlCreateTable(gSystemActions, CTL_SYSTEM_COUNT, 1, systemIds);
    // The load comes after all three tables because creating a control also sets its default keys;
    // in the other order the defaults would be applied last. The outcome of the load does not
    // change the return value.
    EngInpLoadBindings(bindingsPath);
    for (int i = 0; i < CTL_REPLAY_COUNT; i++) {
        // Only the replay controls get a deadzone and linearity here, and they get them after the
        // load, so these values are the last ones set during registration.
        EngInpSetControlDeadzone(replayIds[i], 0.1f);
        EngInpSetControlLinearity(replayIds[i], 1.0f);
    }
    return 0;
}

// Expects the same arrays that registration filled, each in its own position, since the position
// decides how many ids are deleted.
int CtlUnregisterActions(const int* ridingIds, const int* replayIds, const int* systemIds)
{
    CtlDeleteTable(ridingIds, CTL_RIDING_COUNT);
    CtlDeleteTable(replayIds, CTL_REPLAY_COUNT);
    CtlDeleteTable(systemIds, CTL_SYSTEM_COUNT);
    return 0;
}

// Refreshes gRidingInput alone. The three groups are polled separately, so a caller can skip one,
// whose array then keeps its older values.
int CtlPollRiding(const int* ridingIds)
{
    CtlPollTable(ridingIds, CTL_RIDING_COUNT, gRidingInput);
    return 0;
}

int CtlPollReplay(const int* replayIds)
{
    CtlPollTable(replayIds, CTL_REPLAY_COUNT, gReplayInput);
    return 0;
}

// Needs the ids from the system table: another group's ids would be read without complaint and
// stored under the wrong actions.
int CtlPollSystem(const int* systemIds)
{
    CtlPollTable(systemIds, CTL_SYSTEM_COUNT, gSystemInput);
    return 0;
}

int CtlSaveMapping(const char* bindingsPath)
{
    // Folds each nonzero engine result into 1, so callers see only 0 or 1.
    return EngInpSaveBindings(bindingsPath) != 0 ? 1 : 0;
}
