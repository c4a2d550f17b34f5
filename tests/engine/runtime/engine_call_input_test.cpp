// The shell's control actions reaching the input layer through EngineCall:
// all 49 created with their default keys, ridden on pushed key events, and
// their bindings file written and read back unchanged; controller profiles
// and the output services by their opcodes.
#include "engine/input/inp_controls.h"
#include "engine/input/inp_profiles.h"
#include "engine/input/input.h"
#include "engine/platform/plat_window.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/shell/control_actions.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "tests/support/temp_folder.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <fstream>
#include <sstream>
#include <string>

// The fixture stands up the whole path a key takes: SDL's event queue, the platform poll, the
// input layer, then the Ctl functions that fill gRidingInput and gSystemInput. The three id arrays
// belong to the fixture; CtlRegisterActions fills them, and the polls and the unregister need the
// same arrays back.
class ShellControlsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // SDL reads this variable when its video starts, so it has to be set before PlatVideoInit;
        // the dummy driver needs no display.
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(PlatVideoInit(), 0);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(0);
        ModStoreEngineCall(EngineCall);
    }
    void TearDown() override
    {
        // The actions go first, while the stored EngineCall and the input layer are still up.
        // googletest runs TearDown even after a failed ASSERT, so the arrays may still hold their
        // zeros here.
        CtlUnregisterActions(riding_, replay_, system_);
        ModStoreEngineCall(nullptr);
        InpShutdown();
        PlatVideoShutdown();
        TempFolderTest::TearDown();
    }
    // Only queues the event: nothing reaches the input layer until Frame polls. The keycode stays
    // zero from e{}, so a key is told by its scancode alone.
    static void Key(bool down, SDL_Scancode scancode)
    {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = scancode;
        SDL_PushEvent(&e);
    }
    static void Frame()
    {
        PlatEvent e;
        // Drains the queue before the single update, so keys pushed together count in the same
        // frame. The range test relies on the key and character kinds lying side by side in the
        // enum; events of other kinds are dropped.
        while (PlatPollEvent(&e)) {
            if (e.kind >= PLAT_EV_KEY_DOWN && e.kind <= PLAT_EV_CHAR)
                InpOnKeyMessage(&e);
        }
        InpUpdate(10);
    }
    static std::string ReadAll(const char* path)
    {
        // Binary mode keeps line ends as they are on disk, so the comparison of the two files is
        // byte for byte.
        std::ifstream f(path, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
    int riding_[CTL_RIDING_COUNT] = {};
    int replay_[CTL_REPLAY_COUNT] = {};
    int system_[CTL_SYSTEM_COUNT] = {};
};

TEST_F(ShellControlsTest, DefaultKeysRideAndTheFileRoundTrips)
{
    ASSERT_EQ(CtlRegisterActions(riding_, replay_, system_, "controls.txt"), 0);
    EXPECT_EQ(riding_[0], 1);
    // Ids run from 1 through riding, replay and system in that order, so the last system id equals
    // the sum of the three counts.
    EXPECT_EQ(system_[CTL_SYSTEM_COUNT - 1], int(CTL_RIDING_COUNT) + int(CTL_REPLAY_COUNT) + int(CTL_SYSTEM_COUNT));
    for (int i = 0; i < CTL_RIDING_COUNT; i++) {
        BindingDesc d;
        ASSERT_EQ(InpGetControlDesc(riding_[i], &d), 0);
        EXPECT_EQ(d.source, INPUT_SOURCE_KEYBOARD) << gRidingActions[i].name;
        EXPECT_EQ(d.inputs[0].number, gRidingActions[i].defaultKey) << gRidingActions[i].name;
    }
    // Lean right eases in at the shell's rate, then left pulls past zero.
    Key(true, SDL_SCANCODE_RIGHT);
    // A single frame must move the lean off zero yet leave it under 0.2, which tells a gradual
    // rise from a jump straight to 1.
    Frame();
    CtlPollRiding(riding_);
    const float first = gRidingInput[CTRL_LEAN];
    EXPECT_GT(first, 0.0f);
    EXPECT_LT(first, 0.2f);
    Key(false, SDL_SCANCODE_RIGHT);
    Key(true, SDL_SCANCODE_LEFT);
    // Thirty frames give the lean time to come back from the right and reach the far end, where it
    // must stop at exactly -1.
    for (int i = 0; i < 30; i++)
        Frame();
    CtlPollRiding(riding_);
    EXPECT_FLOAT_EQ(gRidingInput[CTRL_LEAN], -1.0f);
    // Paused: the riding controls hold, the system ones go on.
    InpSetInactive(1);
    // The left key is let go during the pause, yet the lean below still reads -1, so the value is
    // held and not recomputed from the keys.
    Key(false, SDL_SCANCODE_LEFT);
    Key(true, SDL_SCANCODE_RETURN);
    Frame();
    CtlPollRiding(riding_);
    CtlPollSystem(system_);
    EXPECT_FLOAT_EQ(gRidingInput[CTRL_LEAN], -1.0f);
    EXPECT_EQ(gSystemInput[SYST_ENTER], 1.0f);
    InpSetInactive(0);
    ASSERT_EQ(CtlSaveMapping("controls.txt"), 0);
    const std::string written = ReadAll("controls.txt");
    // The first 22 characters cover the control's name, the source word and both keys of the axis,
    // with the space after them; the fields that follow are left open.
    EXPECT_EQ(written.substr(0, 22), "CTRL_LEAN KEY 203 205 ");
    CtlUnregisterActions(riding_, replay_, system_);
    // This time the bindings come from the file just saved. Saving them under a second name and
    // comparing the texts shows that neither reading nor writing loses anything. The refilled
    // arrays are what TearDown unregisters.
    ASSERT_EQ(CtlRegisterActions(riding_, replay_, system_, "controls.txt"), 0);
    CtlSaveMapping("again.txt");
    EXPECT_EQ(ReadAll("again.txt"), written);
}

// Controller profiles, force feedback and head poses as the game module
// reaches them: floats travel as doubles and are narrowed on the way in.
class ProfileCallsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        ASSERT_EQ(PlatVideoInit(), 0);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_JOYSTICK), 0);
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.naxes = 2;
        d.nbuttons = 2;
        d.name = "Wheel";
        // The joystick subsystem must be running before a virtual device can be attached, and the
        // device is there before InpInit starts the input layer. SDL returns a device index, or a
        // negative number on failure.
        ASSERT_GE(SDL_JoystickAttachVirtualEx(&d), 0);
        InpInit(10, 30, 0, nullptr);
        InpAttachWindow(0);
        InpResetProfiles();
    }
    void TearDown() override
    {
        // The control is deleted while the input layer still runs, and the virtual device is
        // detached before its subsystem quits.
        InpDeleteControl(id_);
        InpShutdown();
        SDL_JoystickDetachVirtual(0);
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        PlatVideoShutdown();
        TempFolderTest::TearDown();
    }
    int id_ = 0;
};

TEST_F(ProfileCallsTest, ProfileServicesThroughEngineCall)
{
    mkdir("controllers", 0755);
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the load below reads it. The file says "wheel" where the device is called "Wheel".
    std::ofstream("controllers/wheel.cfg") << "profile\n{\nname = W\n}\ncontroller\n{\nname = wheel\n}\n"
                                              "control0\n{\nname = CTRL_SHIFT\ninput\n{\ntype = button\nnum = 2\n}\n"
                                              "forcefeedback\n{\nenable = 1\nmaxforce = 1.5\n}\n}\n"
                                              "custom\n{\nratio = 2.25\n}\n";
    EXPECT_EQ(EngineCall(EC_INP_ADD_PROFILE_CUSTOM_KEY, "ratio", 1), 0);
    EXPECT_EQ(EngineCall(EC_INP_LOAD_PROFILES, "controllers/", 100.0), 0);
    int count = 0;
    EngineCall(EC_INP_GET_PROFILE_COUNT, &count);
    ASSERT_EQ(count, 1);
    char name[100] = "";
    EXPECT_EQ(EngineCall(EC_INP_GET_PROFILE_NAME, 0, name), 0);
    EXPECT_STREQ(name, "W");
    ASSERT_EQ(InpCreateControl(&id_, "CTRL_SHIFT", CONTROL_KIND_PRESS, 0), 0);
    // Both outputs start at values the call must change: one match, at index 0 of the id array.
    int matched = 0, positions[1] = {-1};
    EXPECT_EQ(EngineCall(EC_INP_APPLY_PROFILE, 0, &id_, 1, &matched, positions), 0);
    EXPECT_EQ(matched, 1);
    EXPECT_EQ(positions[0], 0);
    int enable = 0;
    float maxForce = 0, deadzone = 0, linearity = 0;
    InpGetControlForceFeedback(id_, &enable, &maxForce, &deadzone, &linearity);
    // The file's maxforce of 1.5 is multiplied by the 100.0 given to the load: 150.
    EXPECT_FLOAT_EQ(maxForce, 150);
    // Right after the apply the control equals the profile, so no difference is reported; the last
    // pointer may be null.
    EXPECT_EQ(EngineCall(EC_INP_PROFILE_DIFFERS, 0, &id_, 1, nullptr), 0);
    float values[1] = {0};
    EXPECT_EQ(EngineCall(EC_INP_GET_PROFILE_CUSTOM_VALUES, 0, values), 0);
    EXPECT_FLOAT_EQ(values[0], 2.25f);

    // Outputs on a button binding: accepted, nothing to drive.
    int supported = -1;
    EXPECT_EQ(EngineCall(EC_FFB_IS_SUPPORTED, id_, 0, &supported), 0);
    EXPECT_EQ(supported, 0);
    EXPECT_EQ(EngineCall(EC_FFB_PREPARE_CONSTANT, id_, 0), 0);
    EXPECT_EQ(EngineCall(EC_FFB_PLAY, id_), 0);
    const float force[2] = {0.5f, 0};
    EXPECT_EQ(EngineCall(EC_FFB_SET_FORCE, id_, force), 0);
    EXPECT_EQ(EngineCall(EC_FFB_ADD_RUMBLE, id_, 0.5, 0.25, 0.0, 0.0), 0);
    EXPECT_EQ(EngineCall(EC_FFB_QUEUE_LEDS, id_, 1.0, 0.0, 0.0), 0);
    // Runs an update with the force, rumble and LED requests already made, so the update too has
    // to cope with a control that cannot play them.
    InpUpdate(40);
    EXPECT_EQ(EngineCall(EC_FFB_PAUSE, id_), 0);
    EXPECT_EQ(EngineCall(EC_FFB_CLEAR, id_), 0);
    // No control with id 199 was created here, and the call answers 1 where the accepted ones
    // answer 0.
    EXPECT_EQ(EngineCall(EC_FFB_SET_RUMBLE_MODE, 199, 1), 1);

    // Filled with nines so that the zeros must come from the call, which succeeds and reports a
    // pose at rest.
    float rotation[3] = {9, 9, 9}, position[3] = {9, 9, 9};
    EXPECT_EQ(EngineCall(EC_HTR_GET_TRACK_IR_POSE, rotation, position), 0);
    EXPECT_EQ(rotation[0], 0);
    EXPECT_EQ(position[2], 0);
}
