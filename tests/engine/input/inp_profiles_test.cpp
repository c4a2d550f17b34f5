// Controller profiles over two virtual wheels of one model and a set of
// pedals, and the test plug-in's pad as a plug-in controller model.
#include "engine/input/inp_profiles.h"
#include "tests/engine/input/controls_fixture.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace {

// Takes controller profiles from text file to bound controls: a test writes a profile into the
// controllers folder, loads it, creates the controls it names, applies it by index and reads the
// bindings back. Loading makes a profile for each attached device of the named model, and the
// plug-in test shows that one plugged in later gets its profile during an update. Controls must
// exist before a profile is applied, since applying works on the ids in ids_. Profiles outlive a
// load and pile up, which is why each test starts with a reset.
const char* const kWheelProfile = R"(profile
{
  name = Race Wheel
  type = joystick
}
controller
{
  name = Nobody's Wheel
  name2 = Wheel
  calibration
  {
    axis0
    {
      name = x
      range
      {
        min = -1000
        max = 1000
      }
      center = 10
    }
    axis1
    {
      name = rz
      range
      {
        min = 1
        max = 2
      }
      center = 1
    }
  }
}
input
{
  name = Rim
  axis0
  {
    internal_name = x
    name = Steering
  }
  button1 = Paddle L
  button2 = Paddle R
  pov1
  {
    name = D-Pad
    type = udlr
  }
}
control0
{
  name = CTRL_LEAN
  input
  {
    type = axis
    name = x
    sign = 1
  }
  linearity = 0.5
  deadzone = 0.05
  gain = 0.25
  smooth
  {
    enable = 1
    press = 3
    release = 4
  }
  forcefeedback
  {
    enable = 1
    maxforce = 1.5
    deadzone = 0.1
    linearity = 0.2
  }
}
control1
{
  name = CTRL_GEARS
  input
  {
    type = button
    num = 1
    num2 = 2
  }
}
control2
{
  name = CTRL_LOOK
  input
  {
    type = pov
    num = 1
    direction = W
  }
}
control3
{
  name = CTRL_BROKEN
  input
  {
    type = button
  }
}
control4
{
  name = CTRL_NOT_LISTED
  input
  {
    type = button
    num = 3
  }
}
control5
{
  name = CTRL_THROTTLE
  input
  {
    type = slider
    num = 2
  }
}
custom
{
  gears = 2.5
  ratio = 0.5
}
)";

// The plug-in counterpart of the wheel profile. It selects its axis by number where the wheel's
// goes by name, and its capitals in Controller and UDLR are accepted like the lower case there. It
// names neither CTRL_GEARS nor CTRL_BROKEN.
const char* const kPadProfile = R"(profile
{
  name = Pad
  type = Controller
}
controller
{
  name = test pad
}
input
{
  name = Pad Caption
  axis0
  {
    internal_name = axis2
    name = Stick Y
  }
  axis1
  {
    internal_name = slider1
    name = Trigger
  }
  button1 = Cross
  dial1 = Knob
  pov1
  {
    name = Hat
    type = UDLR
  }
}
control0
{
  name = CTRL_LEAN
  input
  {
    type = axis
    num = 1
    sign = 1
  }
}
control1
{
  name = CTRL_THROTTLE
  input
  {
    type = slider
    num = 1
  }
}
control2
{
  name = CTRL_LOOK
  input
  {
    type = pov
    num = 1
    direction = S
  }
}
control3
{
  name = CTRL_DIAL
  input
  {
    type = dial
    num = 1
  }
}
)";

// Puts the profile calls on top of the controls fixture, which supplies the devices, the folder
// and the frames.
class ProfilesTest : public ControlsTest {
protected:
    void AttachDevices() override
    {
        // The pedals sit between the wheels so that the second wheel is device 2 but profile 1. A
        // mix-up of the two indices then shows.
        Attach("Wheel", 3, 4, 1);
        Attach("Pedals", 3, 0, 0);
        Attach("Wheel", 3, 4, 1);
    }
    void SetUp() override
    {
        // The base comes first because folder_ is used below. The reset drops profiles that an
        // earlier test in the same process loaded.
        ControlsTest::SetUp();
        InpResetProfiles();
        std::filesystem::create_directories(folder_ / "controllers");
    }
    // The temporary stream closes at the end of the statement, so a following Load reads the whole
    // text.
    void Write(const char* name, const char* text) { std::ofstream(folder_ / "controllers" / name) << text; }
    int Load()
    {
        // The folder is passed with its trailing slash.
        const std::string dir = Path("controllers") + "/";
        return InpLoadProfiles(dir.c_str(), 100);
    }
    static std::string Name(int index)
    {
        // Starts as a question mark, so that an empty result shows the call cleared the buffer.
        char name[INP_PROFILE_NAME_SIZE] = "?";
        InpGetProfileName(index, name);
        return name;
    }
    static int Count()
    {
        int n = -1;
        InpGetProfileCount(&n);
        return n;
    }
    // The riding controls the profiles name, in this order.
    void CreateControls()
    {
        // Deliberately not the order of the profiles' control blocks, so that a match by position
        // instead of by name would fail. CTRL_NOT_LISTED is left out, and CTRL_DIAL appears in the
        // pad profile only.
        static const struct {
            const char* name;
            int kind;
        } kRows[] = {{"CTRL_LOOK", CONTROL_KIND_HOLD},        {"CTRL_LEAN", CONTROL_KIND_TWO_WAY},
                     {"CTRL_GEARS", CONTROL_KIND_TWO_WAY},    {"CTRL_BROKEN", CONTROL_KIND_PRESS},
                     {"CTRL_THROTTLE", CONTROL_KIND_ONE_WAY}, {"CTRL_DIAL", CONTROL_KIND_ONE_WAY}};
        for (int i = 0; i < 6; i++)
            InpCreateControl(&ids_[i], kRows[i].name, kRows[i].kind, 0);
    }
    // The wheel profile with its west hat binding's number set to `num`,
    // applied; the first control's binding as it came out.
    BindingDesc ApplyHatNumbered(const char* num)
    {
        std::string text = kWheelProfile;
        const size_t at = text.find("direction = W");
        // Searches backwards from the west direction, because the gears binding earlier in the
        // text also contains "num = 1". The 7 is the length of that text.
        text.replace(text.rfind("num = 1", at), 7, std::string("num = ") + num);
        Write("wheel.cfg", text.c_str());
        Load();
        CreateControls();
        // Both outputs may be null when the caller does not want them.
        InpApplyProfile(0, ids_, 6, nullptr, nullptr);
        BindingDesc d;
        InpGetControlDesc(ids_[0], &d);
        return d;
    }
    int ids_[6] = {};
};

TEST_F(ProfilesTest, OneProfilePerWheelOfTheModel)
{
    Write("wheel.cfg", kWheelProfile);
    // The same text under another extension; were it read too, the count below would be 4.
    Write("notes.txt", kWheelProfile);
    ASSERT_EQ(Load(), 0);
    // One file, two attached wheels of its model.
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Name(0), "Race Wheel");
    EXPECT_EQ(Name(1), "Race Wheel #2");
    // An index past the end gives an empty name.
    EXPECT_EQ(Name(2), "");
    char name[INP_PROFILE_NAME_SIZE];
    EXPECT_EQ(InpGetProfileName(-1, name), 1);

    // The profiles are bound to their wheels (0 and 2) and caption them.
    CreateControls();
    int matched = 0;
    // The second profile goes first, to show that it binds to device 2 and not to device 1, the
    // pedals.
    InpApplyProfile(1, ids_, 6, &matched, nullptr);
    BindingDesc d;
    InpGetControlDesc(ids_[1], &d);
    EXPECT_EQ(d.deviceIndex, 2);
    // The caption comes from the input block's name and takes the same number as the profile.
    EXPECT_STREQ(d.deviceCaption, "Rim #2");
    EXPECT_STREQ(d.inputs[0].caption, "Steering");
    InpGetControlDesc(ids_[0], &d);
    EXPECT_STREQ(d.inputs[0].caption, "D-Pad");
    // Set by the hat's udlr type in the profile.
    EXPECT_EQ(d.inputs[0].extra, 1);
    InpApplyProfile(0, ids_, 6, &matched, nullptr);
    InpGetControlDesc(ids_[2], &d);
    EXPECT_EQ(d.deviceIndex, 0);
    EXPECT_STREQ(d.deviceCaption, "Rim");
    // The second of the control's two buttons, from num2.
    EXPECT_STREQ(d.inputs[1].caption, "Paddle R");

    // Profiles accumulate over loads until reset.
    Load();
    EXPECT_EQ(Count(), 4);
    InpResetProfiles();
    EXPECT_EQ(Count(), 0);
}

TEST_F(ProfilesTest, DefaultCalibrationOnlyWhereTheFileGaveNone)
{
    // A calibration file for the first wheel only.
    char guid[37];
    // The id belongs to the wheel at index 0 alone; the identical wheel at index 2 has its own, so
    // the entry cannot match both.
    InpFormatJoystickGuid(0, guid);
    {
        std::ofstream f(Path("calib.txt"));
        // Each axis is slot, centre, minimum, maximum: the x axis gets centre 5 and the range -500
        // to 600, values that differ from the profile's in every place.
        f << "1\n{\n" << guid << "\nWheel\n3\n0\n5\n-500\n600\n1\n0\n-32768\n32767\n2\n0\n-32768\n32767\n}\n";
    }
    // Loaded before the profiles, so that the first wheel already has its file calibration when
    // their defaults are considered.
    ASSERT_EQ(InpLoadCalibration(Path("calib.txt").c_str()), 0);
    Write("wheel.cfg", kWheelProfile);
    Load();
    const AxisCalibration* first = InpGetAxisCalibration(0, 0);
    const AxisCalibration* second = InpGetAxisCalibration(2, 0);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->min, -500);
    EXPECT_EQ(first->max, 600);
    EXPECT_EQ(first->centre, 5);
    // The second wheel has no entry in the file and so takes the profile's x range and centre.
    EXPECT_EQ(second->min, -1000);
    EXPECT_EQ(second->max, 1000);
    EXPECT_EQ(second->centre, 10);
    // Rz is not among the wheel's three axes: its slot is set but unused.
    EXPECT_EQ(InpGetAxisCalibration(2, 5), nullptr);
}

TEST_F(ProfilesTest, ApplyFollowsTheProfile)
{
    Write("wheel.cfg", kWheelProfile);
    Load();
    CreateControls();
    // Starts at -1, a value no valid position has, so that entries left unwritten stand out.
    int matched = -1, positions[6] = {-1, -1, -1, -1, -1, -1};
    // CTRL_BROKEN's button has no number: refused, left alone, not counted.
    InpSetControlDeadzone(ids_[3], 0.3f);
    // Returns 1 because of the one refused control, although the others are applied.
    EXPECT_EQ(InpApplyProfile(0, ids_, 6, &matched, positions), 1);
    // Lean, gears, look and throttle. CTRL_NOT_LISTED has no id in the list, and the profile has
    // no block for CTRL_DIAL.
    EXPECT_EQ(matched, 4);
    // Positions follow the profile's order of controls and hold indices into ids_: the first block
    // is CTRL_LEAN, which is ids_[1], and the third is CTRL_LOOK, which is ids_[0].
    EXPECT_EQ(positions[0], 1);
    EXPECT_EQ(positions[1], 2);
    EXPECT_EQ(positions[2], 0);
    EXPECT_EQ(positions[3], 4);
    float f = 0;
    InpGetControlDeadzone(ids_[3], &f);
    EXPECT_FLOAT_EQ(f, 0.3f);

    BindingDesc d;
    InpGetControlDesc(ids_[1], &d);
    EXPECT_EQ(d.source, INPUT_SOURCE_JOYSTICK);
    EXPECT_EQ(d.inputType, INP_JOY_AXIS);
    EXPECT_EQ(d.sign, 1);
    // The axis named x is number 0.
    EXPECT_EQ(d.inputs[0].number, 0);
    InpGetControlLinearity(ids_[1], &f);
    EXPECT_FLOAT_EQ(f, 0.5f);
    InpGetControlGain(ids_[1], &f);
    EXPECT_FLOAT_EQ(f, 0.25f);
    int enable = 0;
    float press = 0, release = 0, maxForce = 0, ffDeadzone = 0, ffLinearity = 0;
    InpGetControlSmoothing(ids_[1], &enable, &press, &release);
    EXPECT_EQ(enable, 1);
    EXPECT_FLOAT_EQ(press, 3);
    EXPECT_FLOAT_EQ(release, 4);
    InpGetControlForceFeedback(ids_[1], &enable, &maxForce, &ffDeadzone, &ffLinearity);
    EXPECT_EQ(enable, 1);
    // The file's 1.5 comes back a hundred times larger.
    EXPECT_FLOAT_EQ(maxForce, 150);
    EXPECT_FLOAT_EQ(ffDeadzone, 0.1f);
    EXPECT_FLOAT_EQ(ffLinearity, 0.2f);

    InpGetControlDesc(ids_[2], &d);
    EXPECT_EQ(d.inputType, INP_JOY_BUTTON);
    EXPECT_EQ(d.inputCount, 2);
    // Buttons count from 1 in the file and from 0 in a binding, so 1 and 2 become 0 and 1.
    EXPECT_EQ(d.inputs[0].number, 0);
    EXPECT_EQ(d.inputs[1].number, 1);
    // Hat num 1 west: hat 0, direction 3.
    InpGetControlDesc(ids_[0], &d);
    EXPECT_EQ(d.inputType, INP_JOY_HAT);
    EXPECT_EQ(d.inputs[0].number, 3);
    // A joystick slider is an axis by its index.
    InpGetControlDesc(ids_[4], &d);
    EXPECT_EQ(d.inputType, INP_JOY_AXIS);
    EXPECT_EQ(d.inputs[0].number, 1);

    // Out of range: nothing changes.
    EXPECT_EQ(InpApplyProfile(2, ids_, 6, &matched, nullptr), 1);
    EXPECT_EQ(matched, 0);
    EXPECT_EQ(InpApplyProfile(-1, ids_, 6, nullptr, nullptr), 1);
    // No ids is not an error: there is simply nothing to match.
    EXPECT_EQ(InpApplyProfile(0, nullptr, 6, &matched, nullptr), 0);
    EXPECT_EQ(matched, 0);
}

TEST_F(ProfilesTest, HatDirectionAddressesItsInput)
{
    // Each hat takes four numbers, so hat 2 west is (2 - 1) * 4 + 3 = 7.
    const BindingDesc d = ApplyHatNumbered("2");
    EXPECT_EQ(d.inputType, INP_JOY_HAT);
    EXPECT_EQ(d.inputs[0].number, 7); // hat 1, west
}

TEST_F(ProfilesTest, HatNumbersPastAnyCountAreRefused)
{
    // The largest 32-bit int: multiplying it by the four directions would overflow. The check
    // allows any outcome except a hat binding numbered above 7.
    const BindingDesc d = ApplyHatNumbered("2147483647");
    EXPECT_FALSE(d.inputType == INP_JOY_HAT && d.inputs[0].number > 7);
}

TEST_F(ProfilesTest, DiffersWithinTolerances)
{
    // Registered before the load, and in the order the custom arrays follow: gears at 0, ratio at
    // 1. The last argument decides how the value is read: gears turns the file's 2.5 into 3, while
    // ratio keeps its 0.5.
    ASSERT_EQ(InpAddProfileCustomKey("gears", 0), 0);
    ASSERT_EQ(InpAddProfileCustomKey("ratio", 1), 0);
    Write("wheel.cfg", kWheelProfile);
    Load();
    CreateControls();
    // Without CTRL_BROKEN, whose binding the profile cannot give.
    int ids[5] = {ids_[0], ids_[1], ids_[2], ids_[4], ids_[5]};
    EXPECT_EQ(InpApplyProfile(0, ids, 5, nullptr, nullptr), 0);
    // With CTRL_BROKEN back in the list the profile differs, since its binding cannot be matched.
    EXPECT_EQ(InpProfileDiffers(0, ids_, 6, nullptr), 1);
    float custom[2] = {3.0f, 0.5f};
    EXPECT_EQ(InpProfileDiffers(0, ids, 5, custom), 0);
    // A null array leaves the custom values out of the comparison.
    EXPECT_EQ(InpProfileDiffers(0, ids, 5, nullptr), 0);
    EXPECT_EQ(InpProfileDiffers(1, ids, 5, custom), 1); // the other wheel
    // An index with no profile counts as different.
    EXPECT_EQ(InpProfileDiffers(5, ids, 5, custom), 1);

    float values[2] = {-1, -1};
    EXPECT_EQ(InpGetProfileCustomValues(0, values), 0);
    EXPECT_FLOAT_EQ(values[0], 3);
    EXPECT_FLOAT_EQ(values[1], 0.5f);
    EXPECT_EQ(InpGetProfileCustomValues(7, values), 1);
    // The failed call clears the array instead of leaving the values read before.
    EXPECT_FLOAT_EQ(values[0], 0);

    struct Case {
        const char* what;
        // A plain function pointer is enough, because the lambdas below capture nothing.
        void (*change)(int id);
        int differs;
    };
    // Each change is made to CTRL_LEAN alone. The deadzone is 0.05 in the profile, so 0.055 is
    // 0.005 away and passes while 0.07 is 0.02 away and does not. Force is compared on the scaled
    // value: 150.005 matches 150, and the file's own 1.5 does not.
    const Case cases[] = {
        {"deadzone within 0.01", [](int id) { InpSetControlDeadzone(id, 0.055f); }, 0},
        {"deadzone beyond 0.01", [](int id) { InpSetControlDeadzone(id, 0.07f); }, 1},
        {"gain", [](int id) { InpSetControlGain(id, 0.5f); }, 1},
        {"smoothing rate", [](int id) { InpSetControlSmoothing(id, 1, 3.5f, 4); }, 1},
        {"smoothing off", [](int id) { InpSetControlSmoothing(id, 0, 3, 4); }, 1},
        {"max force scaled", [](int id) { InpSetControlForceFeedback(id, 1, 150.005f, 0.1f, 0.2f); }, 0},
        {"max force", [](int id) { InpSetControlForceFeedback(id, 1, 1.5f, 0.1f, 0.2f); }, 1},
        {"force feedback off", [](int id) { InpSetControlForceFeedback(id, 0, 150, 0.1f, 0.2f); }, 1},
        {"sign", [](int id) { InpSetControlDesc(id, Desc(INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 0, 0)); }, 1},
        {"device", [](int id) { InpSetControlDesc(id, Desc(INPUT_SOURCE_JOYSTICK, 2, INP_JOY_AXIS, 1, 0)); }, 1},
    };
    for (const Case& c : cases) {
        // Applied afresh each time, so that only the current case's change can make a difference.
        InpApplyProfile(0, ids, 5, nullptr, nullptr);
        c.change(ids_[1]);
        EXPECT_EQ(InpProfileDiffers(0, ids, 5, custom), c.differs) << c.what;
    }
    InpApplyProfile(0, ids, 5, nullptr, nullptr);
    // Now only the gears value is off, 2 against 3, while all bindings match.
    custom[0] = 2.0f;
    EXPECT_EQ(InpProfileDiffers(0, ids, 5, custom), 1);
    custom[0] = 2.5f;
    custom[1] = 0.502f;
    EXPECT_EQ(InpProfileDiffers(0, ids, 5, custom), 1);

    // Starts at 2 because gears and ratio hold the first two places. Repeating a name is accepted,
    // so this fills the table and the next key is refused.
    for (int k = 2; k < INP_MAX_PROFILE_CUSTOM_KEYS; k++)
        EXPECT_EQ(InpAddProfileCustomKey("more", 1), 0);
    EXPECT_EQ(InpAddProfileCustomKey("one too many", 1), 1);
}

TEST_F(ProfilesTest, PluginControllerGetsItsProfileAndKeepsIt)
{
    // Set before the plug-in is loaded, so that it starts with no controller to report.
    setenv("MORVALE_TEST_IPL_COUNT", "0", 1);
    std::filesystem::copy_file(MORVALE_BINARY_DIR "/test_plugins/good4.dli", folder_ / "plugins/pad.dli");
    ASSERT_EQ(IplLoadAll((folder_ / "plugins").c_str()), 0);
    Write("pad.cfg", kPadProfile);
    Load();
    // The file was read, but there is no profile until a controller of its model turns up. No
    // second Load follows; the profile appears during the frame below.
    EXPECT_EQ(Count(), 0);

    // Plugged in: found within the enumeration period, profiled in the same
    // update.
    setenv("MORVALE_TEST_IPL_COUNT", "1", 1);
    Frame(2000);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Name(0), "Pad");
    const PluginController* pad = IplGetController(0);
    ASSERT_NE(pad, nullptr);
    EXPECT_STREQ(pad->caption, "Pad Caption");
    // The captions are keyed by internal name, counted from 1: axis2 is index 1. Sliders follow
    // the six axes, so slider1 is index 6.
    EXPECT_STREQ(pad->axisCaptions[1], "Stick Y");
    EXPECT_STREQ(pad->axisCaptions[6], "Trigger");
    EXPECT_STREQ(pad->buttonCaptions[0], "Cross");
    EXPECT_STREQ(pad->dialCaptions[0], "Knob");
    EXPECT_EQ(pad->hatUdlr[0], 1);

    // Gone and back: one profile under its name.
    setenv("MORVALE_TEST_IPL_COUNT", "0", 1);
    // A full period passes with the pad gone, so that its return is noticed as a change and could
    // wrongly add a second profile.
    Frame(2000);
    setenv("MORVALE_TEST_IPL_COUNT", "1", 1);
    Frame(2000);
    ASSERT_EQ(Count(), 1);
    EXPECT_EQ(Name(0), "Pad");

    CreateControls();
    int matched = 0;
    // The four controls the pad profile names all bind; the two it leaves out are not an error.
    EXPECT_EQ(InpApplyProfile(0, ids_, 6, &matched, nullptr), 0);
    EXPECT_EQ(matched, 4);
    BindingDesc d;
    InpGetControlDesc(ids_[0], &d);
    EXPECT_EQ(d.source, INPUT_SOURCE_PLUGIN);
    EXPECT_EQ(d.inputType, INP_IPL_HAT);
    // South is direction 2 of the first hat, so (1 - 1) * 4 + 2.
    EXPECT_EQ(d.inputs[0].number, 2);
    EXPECT_STREQ(d.inputs[0].caption, "Hat");
    EXPECT_STREQ(d.deviceCaption, "Pad Caption");
    InpGetControlDesc(ids_[4], &d);
    EXPECT_EQ(d.inputType, INP_IPL_SLIDER);
    InpGetControlDesc(ids_[5], &d);
    EXPECT_EQ(d.inputType, INP_IPL_DIAL);
    // Controls the profile does not name make no difference here, which is why the whole list can
    // be compared.
    EXPECT_EQ(InpProfileDiffers(0, ids_, 6, nullptr), 0);

    // A second pad of the model: "Pad #2" (numbers 0 and 1 share one
    // identity, so three controllers are two pads).
    setenv("MORVALE_TEST_IPL_COUNT", "3", 1);
    Frame(2000);
    ASSERT_EQ(Count(), 2);
    EXPECT_EQ(Name(1), "Pad #2");
    // The second pad's caption is numbered as well, like the second wheel's.
    EXPECT_STREQ(IplGetController(1)->caption, "Pad Caption #2");
}

TEST_F(ProfilesTest, MissingFolderAndBrokenFiles)
{
    const std::string missing = Path("nowhere") + "/";
    EXPECT_EQ(InpLoadProfiles(missing.c_str(), 100), 1);
    EXPECT_EQ(Count(), 0);
    // Bytes that are no profile make none; a profile with more than 20
    // controls keeps 20.
    Write("junk.cfg", "\x01\x02{{{}}} = = =\n");
    // Asks for the wheel model, of which two are attached.
    std::string many = "profile\n{\nname = Many\n}\ncontroller\n{\nname = Wheel\n}\n";
    for (int i = 0; i < 25; i++)
        many += "control" + std::to_string(i) + "\n{\nname = CTRL_LEAN\n}\n";
    Write("many.cfg", many.c_str());
    // The junk file does not make the load fail.
    EXPECT_EQ(Load(), 0);
    // Both come from many.cfg, one for each wheel.
    EXPECT_EQ(Count(), 2);
}

} // namespace
