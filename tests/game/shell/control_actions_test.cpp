/*
 * Registers the riding, replay and system actions against a fake input layer and compares the
 * recorded engine calls, one by one, with tables of expected defaults. The handlers give out ids
 * and keep what each call passed; the fixture clears those lists before every test. Ids follow
 * creation order across the three tables, so a row's place in its table gives its id. The later
 * tests cover a refused control, polling into the global input arrays, saving and deleting.
 */
#include "game/shell/control_actions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"

// The input layer as the fake engine plays it: controls get ids 1, 2, ...
// in creation order, and each binding set is kept as it was passed.

namespace {

// What one create call passed, with the id it was given.
struct Created {
    std::string name;
    int kind;
    int userValue;
    int id;
};

std::vector<Created> sCreated;
std::vector<BindingDesc> sBindings;
// Name of the control that CreateControl refuses; null refuses none.
const char* sRefusedName;

// Clears the caller's id first, so a refused control ends with 0. A refusal returns before the
// control is recorded, which means it uses up no id and the next control takes the number it would
// have had.
int CreateControl(const FakeCall* call)
{
    int* id = static_cast<int*>(const_cast<void*>(call->slots[0].p));
    *id = 0;
    const char* name = static_cast<const char*>(call->slots[1].p);
    if (sRefusedName && std::string(name) == sRefusedName)
        return 1;
    *id = static_cast<int>(sCreated.size()) + 1;
    sCreated.push_back({name, call->slots[2].i, call->slots[3].i, *id});
    return 0;
}

int SetControlDesc(const FakeCall* call)
{
    // Stored by value, since the pointer belongs to the caller and may not outlive the call.
    sBindings.push_back(*static_cast<const BindingDesc*>(call->slots[1].p));
    return 0;
}

// Value of a control: its id in halves; 1 and no value for an id it lacks.
int GetControlValue(const FakeCall* call)
{
    if (call->slots[0].i <= 0)
        return 1;
    *static_cast<float*>(const_cast<void*>(call->slots[1].p)) = call->slots[0].i * 0.5f;
    return 0;
}

class ControlActions : public ::testing::Test {
protected:
    void SetUp() override
    {
        FakeEngineStart();
        FakeEngineSetHandler(EC_INP_CREATE_CONTROL, CreateControl);
        FakeEngineSetHandler(EC_INP_SET_CONTROL_DESC, SetControlDesc);
        FakeEngineSetHandler(EC_INP_GET_CONTROL_VALUE, GetControlValue);
        sCreated.clear();
        sBindings.clear();
        sRefusedName = nullptr;
    }
    void TearDown() override { FakeEngineStop(); }
    int riding[CTL_RIDING_COUNT];
    int replay[CTL_REPLAY_COUNT];
    int system[CTL_SYSTEM_COUNT];
};

// A row as the action tables give it, rates in units per second.
struct Expected {
    const char* name;
    int kind;
    int smoothing;
    float press, release;
    // Only rows of kind 2 have a second key in these tables; the others expect 0 there.
    int key, key2;
};

// clang-format off
const Expected kRiding[] = {
    {"CTRL_LEAN", 2, 1, 9.3f, 9.3f, 0xCB, 0xCD},
    {"CTRL_THROTTLE", 1, 1, 7.9f, 9.3f, 0xC8, 0},
    {"CTRL_BRAKE", 1, 1, 7.9f, 9.3f, 0xD0, 0},
    {"CTRL_REARBRAKE", 1, 1, 7.9f, 9.3f, 0x38, 0},
    {"CTRL_CLUTCH", 1, 1, 6.5f, 9.65f, 0x2E, 0},
    {"CTRL_SHIFTUP", 3, 0, 10, 10, 0x10, 0},
    {"CTRL_SHIFTDOWN", 3, 0, 10, 10, 0x2C, 0},
    {"CTRL_SHIFTUPPL", 4, 0, 10, 10, 0x10, 0},
    {"CTRL_SHIFTDOWNPL", 4, 0, 10, 10, 0x2C, 0},
    {"CTRL_FBLEAN", 2, 1, 4.4f, 4.4f, 0x1F, 0x11},
    {"CTRL_LRLEAN", 2, 1, 4.4f, 4.4f, 0x1E, 0x20},
    {"CTRL_CHANGEVIEW", 3, 0, 10, 10, 0x2F, 0},
    {"CTRL_LOOKBACK", 4, 0, 10, 10, 0x1D, 0},
    {"CTRL_HEADING", 2, 0, 10, 10, 0x33, 0x34},
    {"CTRL_TEAROFF", 3, 0, 10, 10, 0x2D, 0},
    {"CTRL_RAISEARM", 4, 0, 10, 10, 0x32, 0},
    {"CTRL_COMPLAIN", 3, 0, 10, 10, 0x31, 0},
    {"CTRL_WINGESTURE", 3, 0, 10, 10, 0x30, 0},
    {"CTRL_ANGRYGESTURE", 3, 0, 10, 10, 0x23, 0},
    {"CTRL_CHAT", 3, 0, 10, 10, 0x14, 0},
    {"CTRL_CHANGEDASH", 3, 0, 10, 10, 0x12, 0},
    {"CTRL_PITLIMITER", 3, 0, 10, 10, 0x19, 0},
    {"CTRL_LAUNCHCONTROL", 3, 0, 10, 10, 0x26, 0},
    {"CTRL_ECUMODE", 3, 0, 10, 10, 0x15, 0},
    {"CTRL_ECUCHANGEUP", 3, 0, 10, 10, 0x16, 0},
    {"CTRL_ECUCHANGEDOWN", 3, 0, 10, 10, 0x24, 0},
    // The forward push is O: I is the instant replay.
    {"CTRL_LOWSPEED", 2, 0, 10, 10, 0x25, 0x18},
    {"CTRL_RESET", 4, 0, 10, 10, 0x13, 0},
    {"CTRL_TRACKMARKER", 4, 0, 10, 10, 0x22, 0},
};
// All replay rows share smoothing 1 and the rates 3 and 3. Keys may repeat those of the riding
// table, as 0x1E does for CTRL_LRLEAN and RPLY_LEFT, so a row is known by its place and name and
// not by its key.
const Expected kReplay[] = {
    {"RPLY_LEFT", 1, 1, 3, 3, 0x1E, 0},
    {"RPLY_RIGHT", 1, 1, 3, 3, 0x20, 0},
    {"RPLY_FORWARD", 1, 1, 3, 3, 0x11, 0},
    {"RPLY_BACKWARD", 1, 1, 3, 3, 0x1F, 0},
    {"RPLY_UP", 1, 1, 3, 3, 0x10, 0},
    {"RPLY_DOWN", 1, 1, 3, 3, 0x2C, 0},
    {"RPLY_ROTATELEFT", 1, 1, 3, 3, 0xCB, 0},
    {"RPLY_ROTATERIGHT", 1, 1, 3, 3, 0xCD, 0},
    {"RPLY_ROTATEUP", 1, 1, 3, 3, 0xC8, 0},
    {"RPLY_ROTATEDOWN", 1, 1, 3, 3, 0xD0, 0},
    {"RPLY_ROLL", 4, 1, 3, 3, 0x2A, 0},
    {"RPLY_SPEEDUP", 3, 1, 3, 3, 0xC9, 0},
    {"RPLY_SPEEDDOWN", 3, 1, 3, 3, 0xD1, 0},
    {"RPLY_FOVOPEN", 1, 1, 3, 3, 0xD3, 0},
    {"RPLY_FOVCLOSE", 1, 1, 3, 3, 0xD2, 0},
};
// SYST_ESCAPE expects number 0 for both inputs, though its source is still the keyboard.
const Expected kSystem[] = {
    {"SYST_ESCAPE", 3, 0, 10, 10, 0, 0},
    {"SYST_ENTER", 3, 0, 10, 10, 0x1C, 0},
    {"SYST_SPACE", 3, 0, 10, 10, 0x39, 0},
    {"SYST_INSTANTREPLAY", 3, 0, 10, 10, 0x17, 0},
    {"SYST_VRRESET", 3, 0, 10, 10, 0x42, 0},
};
// clang-format on

} // namespace

TEST_F(ControlActions, RegisterCreatesEveryActionWithItsDefaults)
{
    const char* path = "profiles/rider/controls.txt";
    EXPECT_EQ(CtlRegisterActions(riding, replay, system, path), 0);
    // 29 riding, 15 replay and 5 system actions. Both sizes are asserted because the loop below
    // indexes the two lists without further checks.
    ASSERT_EQ(sCreated.size(), 49u);
    ASSERT_EQ(sBindings.size(), 49u);

    struct Table {
        const Expected* rows;
        int count;
        int userValue;
        const int* ids;
    };
    const Table tables[] = {{kRiding, CTL_RIDING_COUNT, 0, riding},
                            {kReplay, CTL_REPLAY_COUNT, 1, replay},
                            {kSystem, CTL_SYSTEM_COUNT, 1, system}};
    // Per control: create, binding, smoothing, in table order.
    int n = 0;
    // Index into the recorded calls. Each control takes three, so control n has calls 3n to 3n +
    // 2, the 49 controls end at 146 and the load of the bindings is call 147.
    int call = 0;
    for (const Table& t : tables) {
        // i restarts with each table while n runs on: the first replay row has i = 0 and n = 29,
        // and so the id 30.
        for (int i = 0; i < t.count; i++, n++) {
            const Expected& e = t.rows[i];
            const Created& c = sCreated[n];
            EXPECT_EQ(c.name, e.name);
            EXPECT_EQ(c.kind, e.kind) << e.name;
            EXPECT_EQ(c.userValue, t.userValue) << e.name;
            EXPECT_EQ(t.ids[i], n + 1) << e.name;
            const BindingDesc& b = sBindings[n];
            EXPECT_EQ(b.source, INPUT_SOURCE_KEYBOARD) << e.name;
            EXPECT_EQ(b.inputs[0].number, e.key) << e.name;
            EXPECT_EQ(b.inputs[1].number, e.key2) << e.name;

            EXPECT_EQ(FakeEngineGetCall(call++)->opcode, EC_INP_CREATE_CONTROL) << e.name;
            const FakeCall* desc = FakeEngineGetCall(call++);
            EXPECT_EQ(desc->opcode, EC_INP_SET_CONTROL_DESC) << e.name;
            EXPECT_EQ(desc->slots[0].i, n + 1) << e.name;
            const FakeCall* smoothing = FakeEngineGetCall(call++);
            ASSERT_EQ(smoothing->opcode, EC_INP_SET_CONTROL_SMOOTHING) << e.name;
            EXPECT_EQ(smoothing->slots[0].i, n + 1) << e.name;
            EXPECT_EQ(smoothing->slots[1].i, e.smoothing) << e.name;
            // Compared with a tolerance, as the rates may carry a small rounding error.
            EXPECT_NEAR(smoothing->slots[2].f, e.press, 1e-5f) << e.name;
            EXPECT_NEAR(smoothing->slots[3].f, e.release, 1e-5f) << e.name;
        }
    }
    // Then the profile's bindings over the defaults, then the replay shaping.
    const FakeCall* load = FakeEngineGetCall(call++);
    ASSERT_EQ(load->opcode, EC_INP_LOAD_BINDINGS);
    // Compares the pointers, not the text: the path has to reach the engine as it was passed in.
    EXPECT_EQ(load->slots[0].p, path);
    for (int i = 0; i < CTL_REPLAY_COUNT; i++) {
        const FakeCall* deadzone = FakeEngineGetCall(call++);
        const FakeCall* linearity = FakeEngineGetCall(call++);
        ASSERT_EQ(deadzone->opcode, EC_INP_SET_CONTROL_DEADZONE);
        EXPECT_EQ(deadzone->slots[0].i, replay[i]);
        EXPECT_FLOAT_EQ(deadzone->slots[1].f, 0.1f);
        ASSERT_EQ(linearity->opcode, EC_INP_SET_CONTROL_LINEARITY);
        EXPECT_EQ(linearity->slots[0].i, replay[i]);
        EXPECT_FLOAT_EQ(linearity->slots[1].f, 1.0f);
    }
    // No call may be left over: 147 for the controls, one load and two for each of the 15 replay
    // controls make 178.
    EXPECT_EQ(FakeEngineCallCount(), call);
}

// A control the input layer cannot create keeps the id 0; the rest go on.
TEST_F(ControlActions, RefusedControlKeepsIdZero)
{
    sRefusedName = "CTRL_CHAT";
    // A value that no control gets here, so the 0 below must have been written by the
    // registration.
    riding[CTRL_CHAT] = 99;
    CtlRegisterActions(riding, replay, system, "controls.txt");
    EXPECT_EQ(riding[CTRL_CHAT], 0);
    // CTRL_CHANGEDASH is entry 20, counted from 0, and would normally get id 21. The refused
    // CTRL_CHAT just before it used no id, so it gets 20, equal to its own index.
    EXPECT_EQ(riding[CTRL_CHANGEDASH], CTRL_CHANGEDASH);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_CREATE_CONTROL), 49);
}

TEST_F(ControlActions, UnregisterPollAndSave)
{
    CtlRegisterActions(riding, replay, system, "controls.txt");
    FakeEngineStart();
    FakeEngineSetHandler(EC_INP_GET_CONTROL_VALUE, GetControlValue);

    EXPECT_EQ(CtlPollRiding(riding), 0);
    EXPECT_EQ(CtlPollReplay(replay), 0);
    EXPECT_EQ(CtlPollSystem(system), 0);
    // The handler answers with half the id: the throttle has id 2 and reads 1.0, RPLY_FOVCLOSE has
    // 44 and reads 22, and SYST_VRRESET, the last, has 49 and reads 24.5.
    EXPECT_FLOAT_EQ(gRidingInput[CTRL_THROTTLE], 1.0f);
    EXPECT_FLOAT_EQ(gReplayInput[RPLY_FOVCLOSE], 22.0f);
    EXPECT_FLOAT_EQ(gSystemInput[SYST_VRRESET], 24.5f);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_GET_CONTROL_VALUE), 49);
    // A control the input layer does not know reads 0, not its last value.
    system[SYST_VRRESET] = 0;
    CtlPollSystem(system);
    // The handler writes nothing for id 0, so the 24.5 of the first poll would still stand if the
    // poll did not clear it.
    EXPECT_EQ(gSystemInput[SYST_VRRESET], 0.0f);

    EXPECT_EQ(CtlSaveMapping("profiles/rider/controls.txt"), 0);
    EXPECT_STREQ(static_cast<const char*>(FakeEngineLastCall(EC_INP_SAVE_BINDINGS)->slots[0].p),
                 "profiles/rider/controls.txt");

    const int before = FakeEngineCallCount();
    EXPECT_EQ(CtlUnregisterActions(riding, replay, system), 0);
    // Still 49 although SYST_VRRESET now holds 0: each entry is passed on for deletion, whatever
    // its id.
    ASSERT_EQ(FakeEngineCallCount() - before, 49);
    const int* tables[] = {riding, replay, system};
    const int counts[] = {CTL_RIDING_COUNT, CTL_REPLAY_COUNT, CTL_SYSTEM_COUNT};
    int call = before;
    for (int t = 0; t < 3; t++) {
        for (int i = 0; i < counts[t]; i++) {
            const FakeCall* del = FakeEngineGetCall(call++);
            EXPECT_EQ(del->opcode, EC_INP_DELETE_CONTROL);
            // The arrays are read after the call, so unregistering has to leave the ids in them.
            EXPECT_EQ(del->slots[0].i, tables[t][i]);
        }
    }
    // These arrays are global and outlive the test, so they are zeroed to keep the polled values
    // out of later tests in the same program.
    for (float& v : gRidingInput)
        v = 0;
    for (float& v : gReplayInput)
        v = 0;
    for (float& v : gSystemInput)
        v = 0;
}
