// Bindings: what InpSetControlDesc refuses (leaving the control as it was),
// the conflict test, and "controls.txt" written, read and written again.
#include "controls_fixture.h"

#include "engine/platform/plat_file.h"
#include "interface/key_codes.h"

#include <climits>
#include <cstring>
#include <fstream>
#include <sstream>

// Tests bindings from three sides: setting them directly, comparing them for conflicts, and
// passing them through the controls file. Most tests create controls, bind them with Desc or load
// a text, then read the result back with InpGetControlDesc. The setter, getter, loader and saver
// return 0 for success and 1 for failure, and InpBindingsEqual returns 0 when two bindings clash.
// A deviceIndex of -1 marks a binding whose device is not present. Several tests rely on ids being
// handed out from 1 in order of creation.
static std::string ReadAll(const std::string& path)
{
    // Binary mode keeps the bytes as stored, which the round-trip comparison needs. A file that
    // cannot be opened gives an empty string.
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

static void WriteAll(const std::string& path, const std::string& text)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // caller goes on.
    std::ofstream(path, std::ios::binary) << text;
}

TEST_F(ControlsTest, RefusedBindingsLeaveTheControlAsItWas)
{
    LoadPlugin();
    // Pedals axis Z calibrated on its positive half only.
    InpSetAxisCalibrationByName(1, "Z", 0, 1000, 0);
    // Both controls start with a valid binding, so a refused call has something it could damage.
    const int one = Bound("ONE", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_A);
    const int two = Bound("TWO", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_LEFT, KEY_RIGHT);
    struct Row {
        const char* what;
        int id, source, device, type, sign, n0, n1;
    };
    // Limits follow from the fixture: the wheel has axes 0 to 2, so axis 3 is missing. Hat numbers
    // pack four directions per hat, so on a controller with one hat 0 to 3 are valid and 4 would
    // be the first direction of a second hat.
    const Row rows[] = {
        {"same key twice", two, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_A, KEY_A},
        {"key 256", one, INPUT_SOURCE_KEYBOARD, 0, 0, 0, 256, 0},
        {"negative key", one, INPUT_SOURCE_KEYBOARD, 0, 0, 0, -1, 0},
        {"second key out of range", two, INPUT_SOURCE_KEYBOARD, 0, 0, 0, 1, 999},
        {"no such joystick", one, INPUT_SOURCE_JOYSTICK, 5, INP_JOY_BUTTON, 0, 0, 0},
        {"joystick -1", one, INPUT_SOURCE_JOYSTICK, -1, INP_JOY_BUTTON, 0, 0, 0},
        {"same button twice", two, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_BUTTON, 0, 3, 3},
        {"button 32", one, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_BUTTON, 0, 32, 0},
        {"hat 16", one, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_HAT, 0, 16, 0},
        {"axis the wheel lacks", one, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 0, 3, 0},
        {"uncalibrated half", one, INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 1, 2, 0},
        {"two-way on one half", two, INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 0, 2, 0},
        {"joystick type 3", one, INPUT_SOURCE_JOYSTICK, 0, 3, 0, 0, 0},
        {"no such controller", one, INPUT_SOURCE_PLUGIN, 1, INP_IPL_BUTTON, 0, 0, 0},
        {"button 4 of 4", one, INPUT_SOURCE_PLUGIN, 0, INP_IPL_BUTTON, 0, 4, 0},
        {"same plug-in button twice", two, INPUT_SOURCE_PLUGIN, 0, INP_IPL_BUTTON, 0, 1, 1},
        {"plug-in axis 2 of 2", one, INPUT_SOURCE_PLUGIN, 0, INP_IPL_AXIS, 0, 2, 0},
        {"plug-in hat 1 of 1", one, INPUT_SOURCE_PLUGIN, 0, INP_IPL_HAT, 0, 4, 0},
        {"slider 1 of 1", one, INPUT_SOURCE_PLUGIN, 0, INP_IPL_SLIDER, 0, 1, 0},
        {"dial -1", one, INPUT_SOURCE_PLUGIN, 0, INP_IPL_DIAL, 0, -1, 0},
        {"source 4", one, 4, 0, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        BindingDesc before, after;
        InpGetControlDesc(r.id, &before);
        EXPECT_EQ(InpSetControlDesc(r.id, Desc(r.source, r.device, r.type, r.sign, r.n0, r.n1)), 1) << r.what;
        InpGetControlDesc(r.id, &after);
        // The whole struct is compared, so a refused call may not alter even a secondary field
        // such as a caption.
        EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0) << r.what;
    }
    EXPECT_EQ(InpSetControlDesc(999, Desc(INPUT_SOURCE_KEYBOARD, 0, 0, 0, 1)), 1);
    // The same half accepted, and the wheel's full axis on a two-way control.
    EXPECT_EQ(InpSetControlDesc(one, Desc(INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 0, 2)), 0);
    EXPECT_EQ(InpSetControlDesc(two, Desc(INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 0, 0)), 0);
    // A calibration at the ends of the int range, as a damaged profile gives.
    InpSetAxisCalibrationByName(1, "Z", INT_MIN, INT_MAX, -1000);
    // The upper half is now 2147483647 + 1000 = 2147484647 wide, more than an int holds, yet both
    // halves must still bind.
    EXPECT_EQ(InpSetControlDesc(one, Desc(INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 0, 2)), 0);
    EXPECT_EQ(InpSetControlDesc(one, Desc(INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 1, 2)), 0);
    BindingDesc d;
    InpGetControlDesc(two, &d);
    // One axis serves both directions of a two-way control, so it counts as a single input where
    // keys would need two.
    EXPECT_EQ(d.analog, 1);
    EXPECT_EQ(d.inputCount, 1);
    EXPECT_EQ(d.deviceIndex, 0);
}

TEST_F(ControlsTest, DescCarriesKeyCharactersAndCaptions)
{
    InpSetJoystickCaption(0, "Race wheel");
    InpSetPovCaption(0, 0, "D-pad", 5);
    const int lean = Bound("LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_A, KEY_D);
    // Number 2 is a direction of hat 0, since 2 / 4 is 0, so it picks up the caption set for that
    // hat.
    const int hat = Bound("HAT", CONTROL_KIND_HOLD, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_HAT, 0, 2);
    BindingDesc d;
    ASSERT_EQ(InpGetControlDesc(lean, &d), 0);
    EXPECT_EQ(d.kind, CONTROL_KIND_TWO_WAY);
    EXPECT_EQ(d.inputCount, 2);
    char a = 0, dKey = 0;
    InpGetKeyChar(&a, KEY_A);
    InpGetKeyChar(&dKey, KEY_D);
    // Guards the two comparisons below, which would prove little if the key had no character.
    EXPECT_NE(a, 0);
    EXPECT_EQ(d.inputs[0].extra, a);
    EXPECT_EQ(d.inputs[1].extra, dKey);
    ASSERT_EQ(InpGetControlDesc(hat, &d), 0);
    EXPECT_STREQ(d.deviceCaption, "Race wheel");
    EXPECT_STREQ(d.inputs[0].caption, "D-pad");
    EXPECT_EQ(d.inputs[0].extra, 5);
    // Without a profile's caption a pad goes by its own product name.
    InpSetJoystickCaption(0, "");
    char product[100] = "";
    InpGetJoystickProduct(0, product, sizeof product);
    // An empty product name would make the fallback look the same as the caption just cleared.
    ASSERT_NE(product[0], '\0');
    ASSERT_EQ(InpGetControlDesc(hat, &d), 0);
    EXPECT_STREQ(d.deviceCaption, product);
    EXPECT_EQ(InpGetControlDesc(0, &d), 1);
    // d still held the hat binding before the failed call, so this shows that failure clears the
    // descriptor too.
    EXPECT_EQ(d.source, 0);
}

TEST_F(ControlsTest, ConflictsBetweenHalvesAxesHatsAndKeys)
{
    const int J = INPUT_SOURCE_JOYSTICK;
    const int up = Bound("UP", CONTROL_KIND_ONE_WAY, J, 0, INP_JOY_AXIS, 0, 0);
    // The clashing bindings in this test are all accepted: setting a binding does not check other
    // controls, and only InpBindingsEqual reports the clash.
    const int down = Bound("DOWN", CONTROL_KIND_ONE_WAY, J, 0, INP_JOY_AXIS, 1, 0);
    const int both = Bound("BOTH", CONTROL_KIND_TWO_WAY, J, 0, INP_JOY_AXIS, 0, 0);
    const int other = Bound("OTHER", CONTROL_KIND_ONE_WAY, J, 0, INP_JOY_AXIS, 0, 1);
    const int pedal = Bound("PEDAL", CONTROL_KIND_ONE_WAY, J, 1, INP_JOY_AXIS, 0, 0);
    const int north = Bound("N", CONTROL_KIND_HOLD, J, 0, INP_JOY_HAT, 0, 0);
    const int south = Bound("S", CONTROL_KIND_HOLD, J, 0, INP_JOY_HAT, 0, 2);
    // A two-way hat binding takes its direction and the opposite one, so number 0 also covers 2.
    // That is why it clashes with both N and S.
    const int northSouth = Bound("NS", CONTROL_KIND_TWO_WAY, J, 0, INP_JOY_HAT, 0, 0);
    // Number 4 has the same direction as 0, as 4 % 4 is 0, and the table expects the two to clash.
    const int north2 = Bound("N2", CONTROL_KIND_HOLD, J, 0, INP_JOY_HAT, 0, 4);
    const int east = Bound("E", CONTROL_KIND_HOLD, J, 0, INP_JOY_HAT, 0, 1);
    const int keyA = Bound("KA", CONTROL_KIND_HOLD, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_A);
    // KEY_A is the second key here, so a match must be found in either position and from either
    // side.
    const int keys = Bound("KAD", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_D, KEY_A);
    const int button = Bound("B", CONTROL_KIND_HOLD, J, 0, INP_JOY_BUTTON, 0, 0);
    int unbound = 0;
    InpCreateControl(&unbound, "NONE", CONTROL_KIND_HOLD, 0);
    struct Row {
        int a, b, result;
    };
    // A control clashes with itself, but two unbound controls share nothing and count as
    // different, as does an id that was never created. N and B both use number 0 on the wheel, yet
    // a hat direction and a button are different inputs.
    const Row rows[] = {
        {up, down, 1},     {up, both, 0},          {down, both, 0},        {up, other, 1},     {up, pedal, 1},
        {north, south, 1}, {north, northSouth, 0}, {south, northSouth, 0}, {north, north2, 0}, {north, east, 1},
        {keyA, keys, 0},   {keys, keyA, 0},        {keyA, button, 1},      {up, up, 0},        {unbound, unbound, 1},
        {up, 999, 1},      {north, button, 1},
    };
    for (const Row& r : rows)
        EXPECT_EQ(InpBindingsEqual(r.a, r.b), r.result) << r.a << " " << r.b;
}

TEST_F(ControlsTest, ControlsFileRoundTripsByteForByte)
{
    LoadPlugin();
    const int J = INPUT_SOURCE_JOYSTICK, P = INPUT_SOURCE_PLUGIN;
    struct Row {
        const char* name;
        int kind, source, device, type, sign, n0, n1;
    };
    // Row order fixes the ids used further down: CTRL_LEAN is 1, CTRL_STEER is 3 and UNBOUND is
    // 11.
    const Row rows[] = {
        {"CTRL_LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_LEFT, KEY_RIGHT},
        {"CTRL_THROTTLE", CONTROL_KIND_ONE_WAY, J, 1, INP_JOY_AXIS, 1, 1, 0},
        {"CTRL_STEER", CONTROL_KIND_TWO_WAY, J, 0, INP_JOY_AXIS, 0, 0, 0},
        {"CTRL_SHIFTS", CONTROL_KIND_TWO_WAY, J, 0, INP_JOY_BUTTON, 0, 2, 3},
        {"CTRL_VIEW", CONTROL_KIND_PRESS, J, 0, INP_JOY_HAT, 0, 3, 0},
        {"C_AX", CONTROL_KIND_TWO_WAY, P, 0, INP_IPL_AXIS, 1, 1, 0},
        {"C_SL", CONTROL_KIND_ONE_WAY, P, 0, INP_IPL_SLIDER, 0, 0, 0},
        {"C_BU", CONTROL_KIND_HOLD, P, 0, INP_IPL_BUTTON, 0, 3, 0},
        {"C_PO", CONTROL_KIND_HOLD, P, 0, INP_IPL_HAT, 0, 2, 0},
        {"C_DI", CONTROL_KIND_ONE_WAY, P, 0, INP_IPL_DIAL, 0, 0, 0},
        {"UNBOUND", CONTROL_KIND_HOLD, 0, 0, 0, 0, 0, 0},
    };
    // With bind set, the controls get the bindings from the table. Without it, the keyboard rows
    // and the unbound row get Q and W instead, so the load has to replace a default, and for
    // UNBOUND remove it.
    auto create = [&](bool bind) {
        for (const Row& r : rows) {
            int id = 0;
            InpCreateControl(&id, r.name, r.kind, 0);
            if (bind && r.source)
                EXPECT_EQ(InpSetControlDesc(id, Desc(r.source, r.device, r.type, r.sign, r.n0, r.n1)), 0) << r.name;
            else if (!bind && (r.source == INPUT_SOURCE_KEYBOARD || r.source == 0))
                InpSetControlDesc(id, Desc(INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_Q, KEY_W)); // a default to override
        }
        int anon = 0;
        // Both saves also run with an unnamed control present.
        InpCreateAnonControl(&anon);
    };
    create(true);
    InpSetControlDeadzone(1, 0.25f);
    InpSetControlSmoothing(1, 1, 10, 3.5f);
    InpSetControlForceFeedback(3, 1, -0.5f, 0.1f, 1);
    ASSERT_EQ(InpSaveBindings(Path("controls.txt").c_str()), 0);
    const std::string first = ReadAll(Path("controls.txt"));
    // After the two key codes come the 0.25 deadzone and two untouched values, then smoothing as
    // 1, 10 and 3.5. The last four are force feedback, still at its defaults because only control
    // 3 was given any.
    EXPECT_EQ(first.substr(0, first.find('\n') + 1),
              "CTRL_LEAN KEY 203 205 0.250000 0.000000 0.000000 1 10.000000 3.500000 0 1.000000 0.000000 0.000000\n");
    // The device text after the word belongs to the virtual wheel, so it is left out here and the
    // button numbers are checked separately.
    EXPECT_NE(first.find("\nCTRL_SHIFTS BUTTON "), std::string::npos);
    EXPECT_NE(first.find(" 2 3 0.000000"), std::string::npos);
    EXPECT_NE(first.find("\nC_AX C_AXIS pad-0 1 1 0.0"), std::string::npos);
    // An unbound control has no binding word: its shaping values follow the name directly.
    EXPECT_NE(first.find("\nUNBOUND 0.000000 "), std::string::npos);
    // Clearing everything lets the second create hand out the same ids again, which the check on
    // id 11 needs.
    for (int id = 1; id <= INP_MAX_CONTROLS; id++)
        InpDeleteControl(id);
    create(false);
    ASSERT_EQ(InpLoadBindings(Path("controls.txt").c_str()), 0);
    ASSERT_EQ(InpSaveBindings(Path("again.txt").c_str()), 0);
    EXPECT_EQ(ReadAll(Path("again.txt")), first);
    BindingDesc d;
    InpGetControlDesc(11, &d);
    EXPECT_EQ(d.source, 0); // unbound stays unbound
}

TEST_F(ControlsTest, ControlsFileFaultsStayWithTheirControl)
{
    // 39 characters is a device text that still fits; the 40 used for E is one too many.
    const char* guid39 = "0123456789ABCDEF0123456789ABCDEF0123456";
    // The ten values that follow every binding, all neutral, so that only the intended fault can
    // upset a line.
    const std::string shaping = " 0.000000 0.000000 0.000000 0 0.000000 0.000000 0 1.000000 0.000000 0.000000\n";
    const std::string longToken(500, 'x');
    // Each faulty line stands next to others that must still be read correctly. The last line has
    // no newline, so G also checks that the end of the file closes an entry.
    WriteAll(Path("controls.txt"),
             "NOBODY KEY 30 0.5 junk 7\n"                                                    // skipped token by token
             "A KEY 30 0.1 0.000000 0.000000 0 0.000000 0.000000 0 1.000000 0.000000 nope\n" // bad number
             "B " +
                 longToken + " KEY 31" + shaping +       // over-long token: no binding word
                 "C AXIS " + guid39 + " 0 1" + shaping + // absent joystick: kept
                 "D KEY 32 nan 0 0 0 0 0 0 1 0 0\n"      // not finite
                 "E BUTTON " +
                 std::string(40, 'g') + " 1" + shaping + // device text too long
                 "f kEY 33" + shaping +                  // the word is case-sensitive
                 "G KEY 34 0.2 0.000000 0.000000 0 0.000000 0.000000 0 1.000000 0.000000 0.000000");
    int ids[7];
    const char* names[7] = {"A", "B", "C", "D", "E", "F", "G"};
    for (int i = 0; i < 7; i++) {
        InpCreateControl(&ids[i], names[i], CONTROL_KIND_HOLD, 0);
        // With Z bound beforehand, a source of 0 after the load means the faulty line cleared the
        // default rather than leaving it in place.
        InpSetControlDesc(ids[i], Desc(INPUT_SOURCE_KEYBOARD, 0, 0, 0, KEY_Z)); // a default
    }
    ASSERT_EQ(InpLoadBindings(Path("controls.txt").c_str()), 0);
    struct Expect {
        int source, number, deviceIndex;
    };
    // Only C and G survive. C keeps its joystick source with device -1, and G gets key 34.
    const Expect expect[7] = {{0, 0, 0}, {0, 0, 0}, {INPUT_SOURCE_JOYSTICK, 0, -1}, {0, 0, 0},
                              {0, 0, 0}, {0, 0, 0}, {INPUT_SOURCE_KEYBOARD, 34, 0}};
    for (int i = 0; i < 7; i++) {
        BindingDesc d;
        InpGetControlDesc(ids[i], &d);
        EXPECT_EQ(d.source, expect[i].source) << names[i];
        EXPECT_EQ(d.inputs[0].number, expect[i].number) << names[i];
        EXPECT_EQ(d.deviceIndex, expect[i].deviceIndex) << names[i];
    }
    float dz = 0;
    InpGetControlDeadzone(ids[6], &dz);
    EXPECT_FLOAT_EQ(dz, 0.2f);
    // The absent device's text comes back whole.
    ASSERT_EQ(InpSaveBindings(Path("out.txt").c_str()), 0);
    EXPECT_NE(ReadAll(Path("out.txt")).find(std::string("C AXIS ") + guid39 + " 0 1 "), std::string::npos);
    // A missing file is reported as a failure, not taken as an empty one.
    EXPECT_EQ(InpLoadBindings(Path("missing.txt").c_str()), 1);
}

static int FailRename(int op, const char*)
{
    // Fails the rename alone, so the steps before it run normally and the save breaks at the
    // moment the new file would replace the old.
    return op == PLAT_FILE_RENAME;
}

TEST_F(ControlsTest, FailedSaveKeepsTheOldFile)
{
    int id = 0;
    InpCreateControl(&id, "A", CONTROL_KIND_HOLD, 0);
    WriteAll(Path("controls.txt"), "old");
    PlatFileSetFailHook(FailRename);
    EXPECT_EQ(InpSaveBindings(Path("controls.txt").c_str()), 1);
    // The hook is global and would break saves in later tests. The check above it is an EXPECT, so
    // this line runs even when that check fails.
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(ReadAll(Path("controls.txt")), "old");
}

TEST_F(ControlsTest, BindingToALaterControllerResolvesWhenItAppears)
{
    // No controller may exist while the plug-in loads. LoadPlugin cannot be used here because it
    // asserts that there is one.
    setenv("MORVALE_TEST_IPL_COUNT", "0", 1);
    std::filesystem::copy_file(MORVALE_BINARY_DIR "/test_plugins/good4.dli", folder_ / "plugins/pad.dli");
    IplLoadAll((folder_ / "plugins").c_str());
    // The device is written in capitals, unlike the "pad-0" that saving produces, and must still
    // match. Button 1 and a sign of 0 come before the ten shaping values.
    WriteAll(Path("controls.txt"), "B C_BUTTON PAD-0 1 0 0 0 0 0 0 0 1 0 0\n");
    int id = 0;
    InpCreateControl(&id, "B", CONTROL_KIND_HOLD, 0);
    ASSERT_EQ(InpLoadBindings(Path("controls.txt").c_str()), 0);
    BindingDesc d;
    InpGetControlDesc(id, &d);
    EXPECT_EQ(d.source, INPUT_SOURCE_PLUGIN);
    // The source survives although the controller is absent, which is what lets the binding
    // resolve later.
    EXPECT_EQ(d.deviceIndex, -1);
    // The value is a bit mask: 2 is 1 << 1, so button 1 is held before its controller appears.
    setenv("MORVALE_TEST_IPL_BUTTONS", "2", 1);
    Frame();
    EXPECT_EQ(Value(id), 0); // an absent device reads as 0
    setenv("MORVALE_TEST_IPL_COUNT", "1", 1);
    // One long step covers the full enumeration interval, so the new controller is found without
    // running many short frames.
    Frame(IPL_ENUMERATE_MS);
    InpGetControlDesc(id, &d);
    EXPECT_EQ(d.deviceIndex, 0);
    // The binding has its device by now; a further frame brings in the button state.
    Frame();
    EXPECT_EQ(Value(id), 1);
}
