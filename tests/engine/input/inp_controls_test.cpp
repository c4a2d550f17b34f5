// Controls on pushed keys, a calibrated virtual wheel and the test plug-in's
// controller: the shaping chain's figures, smoothing, press and hold, the
// inactive flag, and the table's limits.
#include "controls_fixture.h"

#include "interface/key_codes.h"

#include <cmath>
#include <fstream>
#include <limits>

// Each row binds a fresh control to plug-in axis 1, sets its shaping, runs one update and checks
// two stages. The input value already has sign and deadzone applied; the value also has linearity,
// gain and the final clamp. At -500 with linearity 1 the input value stays -0.5 while the value
// becomes -0.25.
TEST_F(ControlsTest, ShapingChainFigures)
{
    LoadPlugin();
    struct Row {
        const char* what;
        // For a one-way control sign picks the half that counts: 0 the positive, 1 the negative,
        // read as positive. For a two-way control 1 keeps the direction and 0 reverses it.
        int kind, sign;
        float deadzone, linearity, gain;
        int axis; // plug-in axis 1, in thousandths of its half-range
        float inputValue, value;
    };
    // The deadzone stretches what is left back to the full range: 600 with deadzone 0.2 gives (0.6
    // - 0.2) / (1 - 0.2) = 0.5. With linearity 1 the magnitude is squared and the sign put back. A
    // hold needs more than one half, so 500 gives 0 and 510 gives 1.
    const Row rows[] = {
        {"deadzone swallows", CONTROL_KIND_ONE_WAY, 0, 0.2f, 0, 0, 100, 0, 0},
        {"deadzone rescales", CONTROL_KIND_ONE_WAY, 0, 0.2f, 0, 0, 600, 0.5f, 0.5f},
        {"two-way deadzone below", CONTROL_KIND_TWO_WAY, 1, 0.2f, 0, 0, -600, -0.5f, -0.5f},
        {"linearity squares with sign", CONTROL_KIND_TWO_WAY, 1, 0, 1, 0, -500, -0.5f, -0.25f},
        {"gain doubles, then clamps", CONTROL_KIND_ONE_WAY, 0, 0, 0, 1, 700, 0.7f, 1},
        {"gain doubles", CONTROL_KIND_ONE_WAY, 0, 0, 0, 1, 300, 0.3f, 0.6f},
        {"one-way takes no negative", CONTROL_KIND_ONE_WAY, 0, 0, 0, 0, -500, 0, 0},
        {"sign flips a one-way half", CONTROL_KIND_ONE_WAY, 1, 0, 0, 0, -500, 0.5f, 0.5f},
        {"two-way sign 0 reverses", CONTROL_KIND_TWO_WAY, 0, 0, 0, 0, 500, -0.5f, -0.5f},
        {"hold at exactly one half", CONTROL_KIND_HOLD, 0, 0, 0, 0, 500, 0.5f, 0},
        {"hold above one half", CONTROL_KIND_HOLD, 0, 0, 0, 0, 510, 0.51f, 1},
        {"huge gain on nothing is not NaN", CONTROL_KIND_ONE_WAY, 0, 0, 0, 200, 0, 0, 0},
        {"huge gain on something clamps", CONTROL_KIND_ONE_WAY, 0, 0, 0, 200, 500, 0.5f, 1},
        {"deadzone of 1 leaves nothing", CONTROL_KIND_ONE_WAY, 0, 1, 0, 0, 1000, 0, 0},
    };
    for (const Row& r : rows) {
        const int id = Bound(r.what, r.kind, INPUT_SOURCE_PLUGIN, 0, INP_IPL_AXIS, r.sign, 1);
        EXPECT_EQ(InpSetControlDeadzone(id, r.deadzone), 0);
        EXPECT_EQ(InpSetControlLinearity(id, r.linearity), 0);
        EXPECT_EQ(InpSetControlGain(id, r.gain), 0);
        // The plug-in's axis is driven through the environment, so the variable has to be set
        // before the update that reads it.
        setenv("MORVALE_TEST_IPL_AXIS1", std::to_string(r.axis).c_str(), 1);
        Frame();
        // -9 lies outside the range of an input value, so a getter that wrote nothing would fail
        // the comparison.
        float input = -9;
        InpGetControlInputValue(id, &input);
        EXPECT_NEAR(input, r.inputValue, 1e-6f) << r.what;
        EXPECT_NEAR(Value(id), r.value, 1e-6f) << r.what;
        InpDeleteControl(id);
    }
}

// Smoothing limits how far a value moves per update. The rates are per second: at 100 ms a frame,
// press rate 2 moves 0.2 away from zero and release rate 4 moves 0.4 toward it. The throttle
// climbs 0.2, 0.4, 0.6, drops to 0.2, then stops at 0 instead of overshooting to -0.2.
TEST_F(ControlsTest, SmoothingPressesAwayFromZeroAndReleasesTowardIt)
{
    int throttle = Bound("THROTTLE", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_UP);
    int lean = Bound("LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_LEFT, KEY_RIGHT);
    for (int id : {throttle, lean})
        ASSERT_EQ(InpSetControlSmoothing(id, 1, 2, 4), 0);
    struct Step {
        // One number carries key and direction; this works because real scancodes are positive and
        // 0 is SDL's unknown key.
        int key;  // SDL scancode pressed (positive) or released (negative), 0 none
        float up; // throttle
        float lr; // lean
    };
    // When LEFT goes down the lean is still at 0.2 from the other side. That update uses the
    // release rate and stops at 0; the next one starts the press toward -0.2. A change of
    // direction therefore does not cross zero within one update.
    const Step steps[] = {
        {SDL_SCANCODE_UP, 0.2f, 0},
        {SDL_SCANCODE_RIGHT, 0.4f, 0.2f},
        {0, 0.6f, 0.4f},
        {-SDL_SCANCODE_UP, 0.2f, 0.6f},
        {-SDL_SCANCODE_RIGHT, 0, 0.2f},
        {SDL_SCANCODE_LEFT, 0, 0},
        {0, 0, -0.2f},
        {-SDL_SCANCODE_LEFT, 0, 0},
    };
    for (const Step& s : steps) {
        if (s.key)
            Key(s.key > 0, static_cast<SDL_Scancode>(std::abs(s.key)));
        Frame(100);
        EXPECT_NEAR(Value(throttle), s.up, 1e-5f);
        EXPECT_NEAR(Value(lean), s.lr, 1e-5f);
    }
}

// Press and hold share one key to show the difference: press is 1 in the update where the key goes
// down and 0 while it stays down, and it must be released before it fires again.
TEST_F(ControlsTest, PressFiresOnceHoldFollowsTwoKeysPull)
{
    const int press = Bound("SHIFT", CONTROL_KIND_PRESS, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_Q);
    const int hold = Bound("LOOK", CONTROL_KIND_HOLD, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_Q);
    // The first key bound pulls toward -1 and the second toward 1. Both held cancel to 0, and
    // letting go of one leaves the other's pull.
    const int lean = Bound("LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_LEFT, KEY_RIGHT);
    struct Step {
        int key;
        float press, hold, lean;
    };
    const Step steps[] = {
        {SDL_SCANCODE_Q, 1, 1, 0},
        {0, 0, 1, 0},
        {0, 0, 1, 0},
        {-SDL_SCANCODE_Q, 0, 0, 0},
        {SDL_SCANCODE_Q, 1, 1, 0},
        {SDL_SCANCODE_LEFT, 0, 1, -1},
        {SDL_SCANCODE_RIGHT, 0, 1, 0},
        {-SDL_SCANCODE_LEFT, 0, 1, 1},
        {-SDL_SCANCODE_RIGHT, 0, 1, 0},
    };
    for (const Step& s : steps) {
        if (s.key)
            Key(s.key > 0, static_cast<SDL_Scancode>(std::abs(s.key)));
        Frame();
        EXPECT_EQ(Value(press), s.press);
        EXPECT_EQ(Value(hold), s.hold);
        EXPECT_EQ(Value(lean), s.lean);
    }
}

// A key or a controller button struck and let go between two updates, as at
// a few frames a second: each control bound to it sees one press.
TEST_F(ControlsTest, ATapBetweenUpdatesCountsOnce)
{
    const int keyPress = Bound("VIEW", CONTROL_KIND_PRESS, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_V);
    const int keyHold = Bound("LOOK", CONTROL_KIND_HOLD, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_V);
    const int buttonPress = Bound("SHIFT", CONTROL_KIND_PRESS, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_BUTTON, 0, 2);
    const int buttonHold = Bound("CLUTCH", CONTROL_KIND_HOLD, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_BUTTON, 0, 2);
    struct Step {
        const char* what;
        bool tap;
        float value;
    };
    // The quiet step in the middle shows that a tap lasts one update, even for a hold. The second
    // tap shows that the first left nothing behind that would block a new press.
    for (const Step& s : {Step{"tap", true, 1}, Step{"after", false, 0}, Step{"tap again", true, 1}}) {
        if (s.tap) {
            Key(true, SDL_SCANCODE_V);
            Key(false, SDL_SCANCODE_V);
            SetButton(0, 2, true);
            // SDL applies a virtual button's state in SDL_JoystickUpdate, so press and release
            // each need their own call. With a single call after both, the button would seem never
            // to have moved.
            SDL_JoystickUpdate();
            SetButton(0, 2, false);
            SDL_JoystickUpdate();
        }
        Frame();
        EXPECT_EQ(Value(keyPress), s.value) << s.what;
        EXPECT_EQ(Value(keyHold), s.value) << s.what;
        EXPECT_EQ(Value(buttonPress), s.value) << s.what;
        EXPECT_EQ(Value(buttonHold), s.value) << s.what;
    }
}

// While the inactive flag is set the riding control keeps its last value, although its key has
// been let go. The system control and its anonymous copy go on following the key.
TEST_F(ControlsTest, InactiveFreezesRidingControlsOnly)
{
    int riding = 0, system = 0, anon = 0;
    InpCreateControl(&riding, "CTRL_THROTTLE", CONTROL_KIND_HOLD, 0);
    InpCreateControl(&system, "SYST_ENTER", CONTROL_KIND_HOLD, 1);
    InpCreateAnonControl(&anon);
    for (int id : {riding, system})
        InpSetControlDesc(id, Desc(INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_RETURN));
    // The copy brings the key binding along, so the anonymous control needs no description of its
    // own.
    InpCopyControl(anon, system);
    Key(true, SDL_SCANCODE_RETURN);
    Frame();
    // The flag is set after an update with the key down, so that there is a 1 to freeze.
    InpSetInactive(1);
    Key(false, SDL_SCANCODE_RETURN);
    Frame();
    EXPECT_EQ(Value(riding), 1);
    EXPECT_EQ(Value(system), 0);
    EXPECT_EQ(Value(anon), 0);
    InpSetInactive(0);
    // Once the flag is cleared, the next update reads the released key and the riding control
    // catches up.
    Frame();
    EXPECT_EQ(Value(riding), 0);
}

TEST_F(ControlsTest, WheelAxisPedalsAndHatDiagonal)
{
    const int lean = Bound("LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 1, 0);
    const int throttle = Bound("GAS", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 0, 1);
    // Hat directions are numbered clockwise in quarter turns: 0 north, 1 east, 2 south.
    const int north = Bound("N", CONTROL_KIND_HOLD, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_HAT, 0, 0);
    const int east = Bound("E", CONTROL_KIND_HOLD, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_HAT, 0, 1);
    const int south = Bound("S", CONTROL_KIND_HOLD, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_HAT, 0, 2);
    // A two-way control needs just one hat direction, as the opposite one supplies the other side:
    // north gives -1 and south 1.
    const int twoWayHat = Bound("NS", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_HAT, 0, 0);
    SetAxis(0, 0, -32768);
    SetAxis(1, 1, 32767);
    SetHat(0, SDL_HAT_RIGHTUP);
    Frame();
    EXPECT_FLOAT_EQ(Value(lean), -1);
    EXPECT_FLOAT_EQ(Value(throttle), 1);
    EXPECT_EQ(Value(north), 1); // 45 degrees is both N and E
    EXPECT_EQ(Value(east), 1);
    EXPECT_EQ(Value(south), 0);
    EXPECT_EQ(Value(twoWayHat), -1); // the bound direction pulls toward -1
    float axis = 0;
    EXPECT_EQ(InpGetControlAxis(lean, &axis), 0);
    EXPECT_FLOAT_EQ(axis, -1);
    SetHat(0, SDL_HAT_DOWN);
    SetAxis(0, 0, 16384);
    Frame();
    EXPECT_EQ(Value(twoWayHat), 1);
    // The positive half is scaled by 32767, so 16384 comes out slightly above one half, hence the
    // tolerance.
    EXPECT_NEAR(Value(lean), 0.5f, 1e-4f);
}

// A calibration file may hold any numbers: ranges as wide as an int reads
// give a value in range, never an overflow.
TEST_F(ControlsTest, CalibrationAsWideAsAnIntReads)
{
    const int lean = Bound("LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 1, 0);
    char guid[37];
    InpFormatJoystickGuid(0, guid);
    const std::string path = (folder_ / "calib.txt").string();
    // Each range lists centre, minimum and maximum. Even centre 10 minus the minimum is
    // 2147483658, one step beyond what an int holds many times over in the wider cases; the other
    // two put the centre on an end, which leaves one half with no width.
    for (const char* range : {"10\n-2147483648\n2147483647", "-2147483648\n-2147483648\n2147483647",
                              "2147483647\n-2147483648\n2147483647"}) {
        // The temporary stream closes at the end of this statement, so the file is complete before
        // it is loaded.
        std::ofstream(path) << "1\n{\n"
                            << guid << "\nWheel\n3\n0\n"
                            << range << "\n1\n0\n-32768\n32767\n2\n0\n-32768\n32767\n}\n";
        ASSERT_EQ(InpLoadCalibration(path.c_str()), 0);
        const AxisCalibration* c = InpGetAxisCalibration(0, 0);
        ASSERT_NE(c, nullptr);
        // This shows that the extreme minimum was stored as read, so the values below really are
        // computed from it.
        ASSERT_EQ(c->min, std::numeric_limits<int>::min()) << range;
        for (int v : {-32768, 0, 32767}) {
            SetAxis(0, 0, v);
            Frame();
            EXPECT_TRUE(std::isfinite(Value(lean)) && std::fabs(Value(lean)) <= 1) << range << " at " << v;
        }
    }
}

TEST_F(ControlsTest, PluginButtonsHatsSlidersAndDials)
{
    LoadPlugin();
    const int button = Bound("B", CONTROL_KIND_HOLD, INPUT_SOURCE_PLUGIN, 0, INP_IPL_BUTTON, 0, 2);
    // The mask 6 has button 1 down and button 0 up, so only the second input of this pair pulls
    // and the value is 1.
    const int pair = Bound("P", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_PLUGIN, 0, INP_IPL_BUTTON, 0, 0, 1);
    const int hat = Bound("H", CONTROL_KIND_HOLD, INPUT_SOURCE_PLUGIN, 0, INP_IPL_HAT, 0, 1);
    const int slider = Bound("S", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_PLUGIN, 0, INP_IPL_SLIDER, 0, 0);
    const int dial = Bound("D", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_PLUGIN, 0, INP_IPL_DIAL, 0, 0);
    setenv("MORVALE_TEST_IPL_BUTTONS", "6", 1); // buttons 1 and 2
    setenv("MORVALE_TEST_IPL_HAT", "9001", 1);  // 90 degrees: E
    setenv("MORVALE_TEST_IPL_SLIDER", "25", 1);
    setenv("MORVALE_TEST_IPL_DIAL", "50", 1);
    Frame();
    EXPECT_EQ(Value(button), 1);
    EXPECT_EQ(Value(pair), 1);
    EXPECT_EQ(Value(hat), 1);
    EXPECT_FLOAT_EQ(Value(slider), 0.25f);
    EXPECT_FLOAT_EQ(Value(dial), 0.5f);
}

// Ids run from 1 to the table's size, and 0 is what a refused creation hands back. Anonymous
// controls share the same table, so a full one refuses them too.
TEST_F(ControlsTest, TableLimitsAndRefusedIds)
{
    int id = 0;
    for (int i = 0; i < INP_MAX_CONTROLS; i++)
        ASSERT_EQ(InpCreateControl(&id, "C", CONTROL_KIND_ONE_WAY, 0), 0);
    EXPECT_EQ(id, 200);
    EXPECT_EQ(InpCreateControl(&id, "C", CONTROL_KIND_ONE_WAY, 0), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(InpCreateAnonControl(&id), 1);
    // Slot 17 is now the only free one, so the next creation must reuse its id.
    InpDeleteControl(17);
    EXPECT_EQ(InpCreateAnonControl(&id), 0);
    EXPECT_EQ(id, 17);
    float f = 5;
    // These are the id of a failed creation, a negative one, the first past the table and one far
    // outside. The getter also writes 0 when it refuses.
    for (int bad : {0, -1, 201, 100000}) {
        EXPECT_EQ(InpGetControlValue(bad, &f), 1);
        EXPECT_EQ(f, 0);
        EXPECT_EQ(InpResetControl(bad), 1);
        EXPECT_EQ(InpCopyControl(bad, 1), 1);
        EXPECT_EQ(InpSetControlGain(bad, 1), 1);
    }
    // An id within range is refused as well once its control is deleted, both for a second
    // deletion and as the source of a copy.
    InpDeleteControl(5);
    EXPECT_EQ(InpDeleteControl(5), 1);
    EXPECT_EQ(InpCopyControl(1, 5), 1);
}

TEST_F(ControlsTest, NonFiniteShapingIsRefusedAndChangesNothing)
{
    const int id = Bound("LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_LEFT, KEY_RIGHT);
    // Settings that differ from the refused ones come first, so that a partly applied call would
    // show.
    InpSetControlDeadzone(id, 0.1f);
    InpSetControlSmoothing(id, 1, 2, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    EXPECT_EQ(InpSetControlDeadzone(id, nan), 1);
    EXPECT_EQ(InpSetControlLinearity(id, inf), 1);
    EXPECT_EQ(InpSetControlGain(id, -inf), 1);
    // Only the press rate is bad here, yet the enable flag and release rate must stay too: a call
    // is taken whole or not at all.
    EXPECT_EQ(InpSetControlSmoothing(id, 0, nan, 1), 1);
    EXPECT_EQ(InpSetControlForceFeedback(id, 1, 1, nan, 0), 1);
    float f = 0, p = 0, r = 0;
    int e = 0;
    InpGetControlDeadzone(id, &f);
    EXPECT_FLOAT_EQ(f, 0.1f);
    InpGetControlSmoothing(id, &e, &p, &r);
    EXPECT_EQ(e, 1);
    EXPECT_EQ(p, 2);
    EXPECT_EQ(r, 3);
    InpGetControlForceFeedback(id, &e, &f, &p, &r);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(f, 1.0f); // the created default
}

// A copy takes over kind, binding and settings but starts its values afresh. An anonymous
// destination also takes the source's name, while a named one keeps its own.
TEST_F(ControlsTest, CopyAndReset)
{
    const int lean = Bound("CTRL_LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_LEFT, KEY_RIGHT);
    InpSetControlGain(lean, 0.5f);
    InpSetControlForceFeedback(lean, 1, 2, 0.1f, 0.2f);
    // RIGHT stays down to the end. The copy's 0 therefore comes from the copying and its later 1
    // from the next update, and the reset control reads 0 because its binding is gone.
    Key(true, SDL_SCANCODE_RIGHT);
    Frame();
    int anon = 0, named = 0;
    InpCreateAnonControl(&anon);
    InpCreateControl(&named, "OTHER", CONTROL_KIND_ONE_WAY, 1);
    ASSERT_EQ(InpCopyControl(anon, lean), 0);
    ASSERT_EQ(InpCopyControl(named, lean), 0);
    char name[INP_NAME_SIZE];
    InpGetControlName(anon, name);
    EXPECT_STREQ(name, "CTRL_LEAN");
    InpGetControlName(named, name);
    EXPECT_STREQ(name, "OTHER");
    EXPECT_EQ(Value(anon), 0); // values start again
    BindingDesc d;
    InpGetControlDesc(named, &d);
    EXPECT_EQ(d.kind, CONTROL_KIND_TWO_WAY);
    EXPECT_EQ(d.inputCount, 2);
    EXPECT_EQ(d.inputs[1].number, KEY_RIGHT);
    Frame();
    EXPECT_EQ(Value(anon), 1);
    ASSERT_EQ(InpResetControl(lean), 0);
    Frame();
    EXPECT_EQ(Value(lean), 0);
    InpGetControlDesc(lean, &d);
    EXPECT_EQ(d.source, 0);
    EXPECT_EQ(d.inputCount, 0);
    // Each variable starts at something other than the expected result, so a getter that wrote
    // nothing would be noticed.
    float gain = 9, force = 0, dz = 0, lin = 0;
    int enable = 0;
    InpGetControlGain(lean, &gain);
    EXPECT_EQ(gain, 0);
    InpGetControlForceFeedback(lean, &enable, &force, &dz, &lin);
    EXPECT_EQ(enable, 1); // force feedback settings stay
    EXPECT_EQ(force, 2);
}
