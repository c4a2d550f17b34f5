// The input options: binding names, captures, duplicates, scales, force
// feedback, profiles, rider tracking, drawing, guides and calibration.
#include "game/shell/settings.h"
#include "tests/game/menus/opt_fixture.h"

namespace {

using namespace opt_test;

// ---- Names ------------------------------------------------------------------------------

struct NameCase {
    const char* what;
    BindingDesc desc;
    const char* text;
};

// Fills the fields a binding name is made from and leaves the rest zero. The character c0 goes to
// the extra field, which holds a key's letter but for a POV chooses words over letters.
BindingDesc Desc(int kind, int source, int type, int sign, int count, int n0, char c0 = 0, const char* name0 = "",
                 int n1 = 0, const char* device = "", int deviceIndex = 0)
{
    BindingDesc d{};
    d.kind = kind;
    d.source = source;
    d.inputType = type;
    d.sign = sign;
    d.inputCount = count;
    d.deviceIndex = deviceIndex;
    StrCopy(d.deviceCaption, sizeof d.deviceCaption, device);
    d.inputs[0].number = n0;
    d.inputs[0].extra = c0;
    StrCopy(d.inputs[0].caption, sizeof d.inputs[0].caption, name0);
    d.inputs[1].number = n1;
    return d;
}

TEST(OptBindingNameTest, NamesEveryKindOfInput)
{
    constexpr int K = INPUT_SOURCE_KEYBOARD, J = INPUT_SOURCE_JOYSTICK, P = INPUT_SOURCE_PLUGIN;
    constexpr int ONE = CONTROL_KIND_ONE_WAY, TWO = CONTROL_KIND_TWO_WAY, PRESS = CONTROL_KIND_PRESS;
    // Numbers count from 0 and names from 1, so device 1 with axis 2 reads J2 Axis3. A POV number
    // packs hat and direction: 7 is 4 + 3, the second hat's fourth direction in the order N, E, S,
    // W. A two-way POV adds the opposite direction, two further on. The input type counts
    // differently by source: 1 is a button on a joystick but a slider on a plug-in.
    const NameCase cases[] = {
        {"key with a character", Desc(PRESS, K, 0, 0, 1, 16, 'q'), "q"},
        {"named key without one", Desc(PRESS, K, 0, 0, 1, 87), "F11"},
        {"unnamed key", Desc(PRESS, K, 0, 0, 1, 100), "Key 100"},
        {"key code 0", Desc(PRESS, K, 0, 0, 1, 0), "Unassigned"},
        {"two keys", Desc(TWO, K, 0, 0, 2, 203, 0, "", 205), "Left Right"},
        {"two-way axis", Desc(TWO, J, 0, 0, 1, 0), "J1 Axis1 ><"},
        {"two-way axis with sign", Desc(TWO, J, 0, 1, 1, 0), "J1 Axis1 <>"},
        {"one-way axis", Desc(ONE, J, 0, 0, 1, 2, 0, "", 0, "", 1), "J2 Axis3 >"},
        {"one-way axis with sign", Desc(ONE, J, 0, 1, 1, 2), "J1 Axis3 <"},
        {"named axis", Desc(TWO, J, 0, 0, 1, 0, 0, "Steer", 0, "Wheel"), "Wheel Steer ><"},
        {"button", Desc(PRESS, J, 1, 0, 1, 4), "J1 Button5"},
        {"named button", Desc(PRESS, J, 1, 0, 1, 4, 0, "Fire", 0, "Pad"), "Pad Fire"},
        {"two buttons", Desc(TWO, J, 1, 0, 2, 0, 0, "", 1), "J1 Button1 J1 Button2"},
        {"POV up in letters", Desc(PRESS, J, 2, 0, 1, 0), "J1 POV1 N"},
        {"POV up in words", Desc(PRESS, J, 2, 0, 1, 0, 1), "J1 POV1 Up"},
        {"second POV left", Desc(PRESS, J, 2, 0, 1, 7), "J1 POV2 W"},
        {"POV both ways in words", Desc(TWO, J, 2, 0, 1, 0, 1), "J1 POV1 Up - Down"},
        {"POV both ways in letters", Desc(TWO, J, 2, 0, 1, 1), "J1 POV1 E - W"},
        {"plug-in axis", Desc(TWO, P, 0, 1, 1, 1), "C1 Axis2 <>"},
        {"plug-in slider", Desc(ONE, P, 1, 0, 1, 0, 0, "", 0, "", 2), "C3 Slider1"},
        {"plug-in button", Desc(PRESS, P, 2, 0, 1, 9, 0, "", 0, "Box"), "Box Button10"},
        {"plug-in POV", Desc(PRESS, P, 3, 0, 1, 2, 1), "C1 POV1 Down"},
        {"plug-in dial", Desc(ONE, P, 4, 0, 1, 2), "C1 Dial3"},
        {"unbound", Desc(ONE, INPUT_SOURCE_NONE, 0, 0, 0, 0), "Unassigned"},
        {"unbound two-way", Desc(TWO, INPUT_SOURCE_NONE, 0, 0, 0, 0), "Unassigned"},
        {"first of two keys taken", Desc(TWO, K, 0, 0, 1, 203), "Left Unassigned"},
        {"unknown joystick input", Desc(PRESS, J, 7, 0, 1, 0), "Unassigned"},
    };
    // A plain test without the fixture, so it starts and stops the engine itself.
    FakeEngineStart();
    // The handler hands out whichever binding this points at, so the control id 7 used below has
    // no meaning of its own.
    static const BindingDesc* current;
    FakeEngineSetHandler(EC_INP_GET_CONTROL_DESC, [](const FakeCall* c) {
        *Out<BindingDesc>(c, 1) = *current;
        return 0;
    });
    for (const NameCase& n : cases) {
        current = &n.desc;
        char text[OPT_BINDING_TEXT_SIZE];
        EXPECT_EQ(OptControlBindingText(7, text, sizeof text), 0);
        EXPECT_STREQ(text, n.text) << n.what;
    }
    EXPECT_EQ(OptControlBindingText(7, nullptr, 10), 1);
    // A short buffer stays terminated.
    current = &cases[9].desc;
    // The full name is "Wheel Steer ><". Six bytes hold its first five characters and the
    // terminator.
    char small[6];
    OptControlBindingText(7, small, sizeof small);
    EXPECT_STREQ(small, "Wheel");
    FakeEngineStop();
}

// ---- Capture and duplicates -------------------------------------------------------------

TEST_F(OptInputTest, OpeningShowsTheBindingsOfBothRidingDialogs)
{
    OpenAll();
    EXPECT_EQ(Ctl(kInput, "ID_LEAN").text, "Left Right");
    EXPECT_EQ(Ctl(kInput, "ID_THROTTLE").text, "Up");
    // No keyboard layout is loaded, so the letter Q shows as its key number 16.
    EXPECT_EQ(Ctl(kInput2, "ID_SHIFTUP").text, "Key 16");
    EXPECT_EQ(Ctl(kInput3, "ID_REPLAYROTLEFT").text, "Left");
    EXPECT_EQ(Ctl(kInput3, "ID_UIBACK").text, "Unassigned");
    // The work controls are copies: the named ones stay as they were.
    BindKey(gOptionsState.ridingWork[CTRL_THROTTLE], KEY_T);
    EXPECT_EQ(Text(gRidingControlIds[CTRL_THROTTLE]), "Up");
}

TEST_F(OptInputTest, CaptureShowsTheTitleAndCancelRestoresTheControlWhole)
{
    OpenAll();
    // The id of the work control, not of the named one: captures and sliders in the dialogs act on
    // these copies.
    const int lean = gOptionsState.ridingWork[CTRL_LEAN];
    // Values unlike the defaults, set before the capture. If Cancel put back only the keys, the
    // checks at the end would miss them.
    EngInpSetControlDeadzone(lean, 0.25f);
    EngInpSetControlSmoothing(lean, 1, 4.0f, 5.0f);
    EXPECT_EQ(Send(kInput, GUI_MSG_CLICK, "ID_LEAN"), 1);
    EXPECT_EQ(gOptionsState.captureSet, OPT_CAPTURE_RIDING);
    EXPECT_EQ(Ctl(kWait, "ID_TITLE").textId, "LeanLeft");
    EXPECT_EQ(G().shown[G().dialogs[kWait]], 1); // modal
    Send(kWait, GUI_MSG_DRAW, "");
    // Starting a capture empties the control, so the waiting box shows Unassigned until a key
    // arrives.
    EXPECT_EQ(Ctl(kWait, "ID_CONTROL").text, "Unassigned");
    // A second capture, in any set, is refused and changes nothing.
    EXPECT_EQ(OptCaptureReplayControl(0), 1);
    // The refusal protects the control being captured: a second start would replace the row and
    // set that Cancel needs to restore the first.
    EXPECT_EQ(OptCaptureRidingControl(CTRL_THROTTLE), 1);
    EXPECT_EQ(gOptionsState.captureSet, OPT_CAPTURE_RIDING);
    EXPECT_EQ(gOptionsState.captureRow, CTRL_LEAN);
    EXPECT_EQ(Text(gOptionsState.ridingWork[CTRL_THROTTLE]), "Up");
    // The first key of the pair shows while the second is awaited.
    BindKey(lean, KEY_HOME, 0);
    Send(kWait, GUI_MSG_DRAW, "");
    EXPECT_EQ(Ctl(kWait, "ID_CONTROL").text, "Home Unassigned");

    EXPECT_EQ(Send(kWait, GUI_MSG_CLICK, "ID_CANCEL"), 1);
    EXPECT_EQ(gOptionsState.captureSet, OPT_CAPTURE_NONE);
    EXPECT_EQ(G().shown[G().dialogs[kWait]], -1);
    EXPECT_EQ(Text(lean), "Left Right");
    // Started at 0, so the values checked below can only come from the calls.
    float deadzone = 0, press = 0, release = 0;
    int smoothing = 0;
    EngInpGetControlDeadzone(lean, &deadzone);
    EngInpGetControlSmoothing(lean, &smoothing, &press, &release);
    EXPECT_FLOAT_EQ(deadzone, 0.25f);
    EXPECT_EQ(smoothing, 1);
    EXPECT_FLOAT_EQ(press, 4.0f);
    EXPECT_FLOAT_EQ(release, 5.0f);
    // Without a capture Cancel is taken and does nothing, back is left to
    // the screen.
    EXPECT_EQ(Send(kWait, GUI_MSG_CLICK, "ID_CANCEL"), 1);
    EXPECT_EQ(Send(kWait, GUI_MSG_ESCAPE, ""), 0);
}

TEST_F(OptInputTest, CapturesTakeTheTitleOfTheirSet)
{
    OpenAll();
    // Covers the three sets and both riding dialogs. The row is checked as well as the set, since
    // a row number alone does not say which set it belongs to.
    const struct {
        const char* dialog;
        const char* item;
        int set;
        int row;
        const char* title;
    } cases[] = {
        {kInput, "ID_FBLEAN", OPT_CAPTURE_RIDING, CTRL_FBLEAN, "LeanRiderBackward"},
        {kInput2, "ID_SHIFTDOWN", OPT_CAPTURE_RIDING, CTRL_SHIFTDOWN, "Shiftdown"},
        {kInput2, "ID_LOWSPEED", OPT_CAPTURE_RIDING, CTRL_LOWSPEED, "LowSpeedBack"},
        {kInput3, "ID_REPLAYFOVCLOSE", OPT_CAPTURE_REPLAY, RPLY_FOVCLOSE, "ReplayFovClose"},
        {kInput3, "ID_UIHIDE", OPT_CAPTURE_UI, SYST_SPACE, "ui_space"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Send(c.dialog, GUI_MSG_CLICK, c.item), 1) << c.item;
        EXPECT_EQ(gOptionsState.captureSet, c.set) << c.item;
        EXPECT_EQ(gOptionsState.captureRow, c.row) << c.item;
        EXPECT_EQ(Ctl(kWait, "ID_TITLE").textId, c.title);
        // Each capture must end here, because the next one would be refused while this one is
        // running.
        Send(kWait, GUI_MSG_ESCAPE, "");
    }
    // Preload shift rows are never captured alone.
    EXPECT_EQ(OptCaptureRidingControl(CTRL_SHIFTUPPL), 1);
    // The row count is one past the last row, the smallest number that is out of range.
    EXPECT_EQ(OptCaptureRidingControl(CTL_RIDING_COUNT), 1);
    EXPECT_EQ(gOptionsState.captureSet, OPT_CAPTURE_NONE);
}

TEST_F(OptInputTest, DuplicatesAreClearedExceptTheExemptPairs)
{
    OpenAll();
    int* w = gOptionsState.ridingWork;
    // Throttle onto the brake's key clears the brake.
    BindKey(w[CTRL_THROTTLE], KEY_DOWN);
    // Binding alone leaves both rows on the key. This call compares the other riding rows with the
    // one named and clears those that clash, so the row just captured wins.
    OptUnbindRidingDuplicates(CTRL_THROTTLE);
    EXPECT_EQ(Text(w[CTRL_BRAKE]), "Unassigned");
    EXPECT_EQ(Text(w[CTRL_THROTTLE]), "Down");
    // Rear brake onto the front brake's key keeps both, either way round.
    BindKey(w[CTRL_BRAKE], KEY_B);
    BindKey(w[CTRL_REARBRAKE], KEY_B);
    OptUnbindRidingDuplicates(CTRL_REARBRAKE);
    // The exemption has to hold whichever of the two brakes was captured last, so both directions
    // are run.
    OptUnbindRidingDuplicates(CTRL_BRAKE);
    EXPECT_EQ(Text(w[CTRL_BRAKE]), "Key 48");
    EXPECT_EQ(Text(w[CTRL_REARBRAKE]), "Key 48");
    // ...but the gesture that had that key goes.
    EXPECT_EQ(Text(w[CTRL_WINGESTURE]), "Unassigned");
    // The shift rows share with their preload twins.
    OptUnbindRidingDuplicates(CTRL_SHIFTUP);
    // Run from the preload side this time, so the exemption is seen from a plain row and from a
    // twin.
    OptUnbindRidingDuplicates(CTRL_SHIFTDOWNPL);
    EXPECT_EQ(Text(w[CTRL_SHIFTUPPL]), "Key 16");
    EXPECT_EQ(Text(w[CTRL_SHIFTDOWN]), "Key 44");
    // A shift key taken by the lean pair is cleared from both twins... one
    // at a time, as each row is checked against the captured one.
    BindKey(w[CTRL_LEAN], KEY_Q, KEY_Z);
    // The lean pair holds two keys and both are compared: Q clears shift up, and Z clears the
    // preload twin of shift down.
    OptUnbindRidingDuplicates(CTRL_LEAN);
    EXPECT_EQ(Text(w[CTRL_SHIFTUP]), "Unassigned");
    EXPECT_EQ(Text(w[CTRL_SHIFTDOWNPL]), "Unassigned");
    // The sets stay apart: the replay keeps its own Left.
    EXPECT_EQ(Text(gOptionsState.replayWork[RPLY_ROTATELEFT]), "Left");
    // W is also half of the riding row FBLEAN. Only the replay's own forward row may lose it.
    BindKey(gOptionsState.replayWork[RPLY_LEFT], KEY_W);
    OptUnbindReplayDuplicates(RPLY_LEFT);
    EXPECT_EQ(Text(gOptionsState.replayWork[RPLY_FORWARD]), "Unassigned");
    EXPECT_EQ(Text(w[CTRL_FBLEAN]), "Key 31 Key 17");
    BindKey(gOptionsState.uiWork[SYST_ENTER], KEY_SPACE);
    BindKey(gOptionsState.uiWork[SYST_SPACE], KEY_SPACE);
    // Enter is named as the captured row, so it keeps the key and the other row on it is cleared.
    OptUnbindUiDuplicates(SYST_ENTER);
    EXPECT_EQ(Text(gOptionsState.uiWork[SYST_SPACE]), "Unassigned");
    EXPECT_EQ(OptUnbindUiDuplicates(CTL_SYSTEM_COUNT), 1);
}

TEST_F(OptInputTest, PreloadModeMovesTheShiftItemsToTheirTwins)
{
    OpenAll();
    // The twin gets a key of its own, so the text shown afterwards tells which of the two rows the
    // item reads.
    BindKey(gOptionsState.ridingWork[CTRL_SHIFTUPPL], KEY_F5);
    Send(kInput2, GUI_MSG_CHECKBOX, "ID_PRELOAD", 1);
    EXPECT_EQ(gOptionsState.preloadMode, 1);
    EXPECT_EQ(gOptionsState.changed, 1);
    EXPECT_EQ(Ctl(kInput2, "ID_SHIFTUP").text, "F5");
    // With preload on, the item belongs to the twin, and asking for the plain row itself gives 1.
    EXPECT_EQ(OptShowRidingBindings(G().dialogs[kInput2], CTRL_SHIFTUP), 1);
    // The button still captures row 5; the screen copies it over.
    Send(kInput2, GUI_MSG_CLICK, "ID_SHIFTUP");
    EXPECT_EQ(gOptionsState.captureRow, CTRL_SHIFTUP);
}

// ---- Scales -----------------------------------------------------------------------------

TEST(OptScaleTest, SlidersMapBothWaysAtTheirEndsAndBetween)
{
    // control value -> slider
    const struct {
        const char* what;
        int (*to)(float);
        float value;
        int slider;
    } toSlider[] = {
        {"dead zone below", OptDeadzoneToSlider, -0.1f, 0},
        {"dead zone", OptDeadzoneToSlider, 0.125f, 13},
        {"dead zone top", OptDeadzoneToSlider, 0.5f, 50},
        {"dead zone above", OptDeadzoneToSlider, 0.9f, 50},
        {"linearity low", OptLinearityToSlider, -0.5f, 200},
        {"linearity neg", OptLinearityToSlider, -0.25f, 150},
        {"linearity 0", OptLinearityToSlider, 0.0f, 100},
        {"linearity 1", OptLinearityToSlider, 1.0f, 50},
        {"linearity top", OptLinearityToSlider, 2.0f, 0},
        {"speed fast", OptSpeedToSlider, 10.0f, 0},
        {"speed faster", OptSpeedToSlider, 12.0f, 0},
        {"speed mid", OptSpeedToSlider, 6.5f, 50},
        {"speed slow", OptSpeedToSlider, 3.0f, 100},
        {"speed slower", OptSpeedToSlider, 1.0f, 100},
        {"strength 100", OptStrengthPosition, 100.0f, 75},
        {"strength 400", OptStrengthPosition, 400.0f, 0},
        {"strength weak", OptStrengthPosition, 1000.0f, 0},
        {"strength max", OptStrengthPosition, 66.67f, 125},
        {"strength over", OptStrengthPosition, 10.0f, 125},
        {"strength zero", OptStrengthPosition, 0.0f, 0},
        {"strength negative", OptStrengthPosition, -100.0f, 75},
    };
    for (const auto& c : toSlider)
        EXPECT_EQ(c.to(c.value), c.slider) << c.what;
    // slider -> control value
    const struct {
        const char* what;
        float (*from)(int);
        int slider;
        float value;
    } fromSlider[] = {
        {"dead zone", OptSliderToDeadzone, 0, 0},       {"dead zone", OptSliderToDeadzone, 50, 0.5f},
        {"linearity", OptSliderToLinearity, 0, 2.0f},   {"linearity", OptSliderToLinearity, 50, 1.0f},
        {"linearity", OptSliderToLinearity, 100, 0.0f}, {"linearity", OptSliderToLinearity, 200, -0.5f},
        {"speed", OptSliderToSpeed, 0, 10.0f},          {"speed", OptSliderToSpeed, 100, 3.0f},
        {"speed", OptSliderToSpeed, 50, 6.5f},
    };
    for (const auto& c : fromSlider)
        EXPECT_FLOAT_EQ(c.from(c.slider), c.value) << c.what << " " << c.slider;
    // Gains by row kind.
    const struct {
        int row;
        float gain;
        int slider;
        float back;
    } gains[] = {
        {CTRL_LEAN, -1, 0, 0},        {CTRL_LEAN, 0.585f, 30, 0.585f}, {CTRL_FBLEAN, 0.2925f, 15, 0.2925f},
        {CTRL_LRLEAN, 1, 30, 0.585f}, {CTRL_BRAKE, -2, 0, -1},         {CTRL_REARBRAKE, 0, 50, 0},
        {CTRL_BRAKE, 1, 100, 1},      {CTRL_THROTTLE, 0.5f, 0, 0},     {CTRL_CLUTCH, -0.5f, 0, 0},
    };
    for (const auto& g : gains) {
        EXPECT_EQ(OptGainToSlider(g.row, g.gain), g.slider) << g.row << " " << g.gain;
        EXPECT_NEAR(OptSliderToGain(g.row, g.slider), g.back, 1e-5) << g.row;
    }
    EXPECT_EQ(OptGainSteps(CTRL_LEAN), 30);
    EXPECT_EQ(OptGainSteps(CTRL_REARBRAKE), 100);
    EXPECT_EQ(OptGainSteps(CTRL_CLUTCH), 0);
    // The second argument gives only the sign; its size is ignored. Position 125 means 150
    // percent, so the force is 10000 / 150 = 66.67, negative here.
    EXPECT_NEAR(OptStrengthForce(125, -100), -66.67f, 0.01f);
    EXPECT_NEAR(OptStrengthForce(0, 50), 400, 1e-3);
    EXPECT_NEAR(OptStrengthForce(75, 10), 100, 1e-3);
}

TEST_F(OptInputTest, ShapingSlidersWriteTheFilterRow)
{
    OpenAll();
    EXPECT_EQ(Ctl(kInput, "ID_DEADZONE").steps, 50);
    EXPECT_EQ(Ctl(kInput, "ID_LINEARITY").steps, 200);
    EXPECT_EQ(Ctl(kInput, "ID_GAIN").steps, 30);
    // Changing the row also changes the scale: the gain slider goes from 30 steps for lean to 100
    // for a brake, and the brake's gain of 0 stands at 50.
    Choose(kInput, "ID_CURCONTROL", "BRAKE");
    EXPECT_EQ(gOptionsState.filterRow, CTRL_BRAKE);
    EXPECT_EQ(Ctl(kInput, "ID_GAIN").steps, 100);
    EXPECT_EQ(Ctl(kInput, "ID_GAIN").value, 50);
    const int brake = gOptionsState.ridingWork[CTRL_BRAKE];
    // The same value again is no change, nor is a dead zone beyond the
    // slider's end shown at that end.
    Slide("ID_DEADZONE", Ctl(kInput, "ID_DEADZONE").value);
    EXPECT_EQ(gOptionsState.changed, 0);
    float wide = 0;
    EngInpSetControlDeadzone(brake, 0.7f);
    // The dead zone was set behind the dialog's back, so the sliders must be shown again before
    // the position is read. The 0.7 then stands at the end, 50.
    OptShowFilters(G().dialogs[kInput]);
    // Writing the shown position back would cut 0.7 down to 0.5, so a position that has not moved
    // must leave the control alone.
    Slide("ID_DEADZONE", Ctl(kInput, "ID_DEADZONE").value);
    EngInpGetControlDeadzone(brake, &wide);
    EXPECT_FLOAT_EQ(wide, 0.7f);
    EXPECT_EQ(gOptionsState.changed, 0);
    Slide("ID_DEADZONE", 20);
    float v = 0;
    EngInpGetControlDeadzone(brake, &v);
    EXPECT_FLOAT_EQ(v, 0.2f);
    EXPECT_EQ(Ctl(kInput, "ID_DEADZONE_LABEL").text, "20%");
    EXPECT_EQ(gOptionsState.changed, 1);
    // Position 150 is half way from the centre to the negative end: (100 - 150) / 200 = -0.25.
    Slide("ID_LINEARITY", 150);
    EngInpGetControlLinearity(brake, &v);
    EXPECT_FLOAT_EQ(v, -0.25f);
    // The top of the brake's range is a gain of 1.0, which the label counts from -1 and so shows
    // as 200 percent.
    Slide("ID_GAIN", 100);
    EngInpGetControlGain(brake, &v);
    EXPECT_FLOAT_EQ(v, 1.0f);
    EXPECT_EQ(Ctl(kInput, "ID_GAIN_LABEL").text, "200.0%");
    // The throttle's gain stays whatever the slider says.
    Choose(kInput, "ID_CURCONTROL", "THROTTLE");
    EXPECT_EQ(Ctl(kInput, "ID_GAIN").enabled, 0);
    // A greyed slider can still receive a message in this test, so the procedure itself has to
    // refuse the change.
    Slide("ID_GAIN", 20);
    EngInpGetControlGain(gOptionsState.ridingWork[CTRL_THROTTLE], &v);
    EXPECT_FLOAT_EQ(v, 0.0f);
    // Smoothing off, then on again from the action's fractions (0.3, 0.1).
    const int throttle = gOptionsState.ridingWork[CTRL_THROTTLE];
    // Here the argument carries the new state of the box: 0 switches smoothing off and 1 switches
    // it on.
    Send(kInput, GUI_MSG_CHECKBOX, "ID_SMOOTH", 0);
    EXPECT_EQ(Ctl(kInput, "ID_SMOOTHPRESS").enabled, 0);
    Slide("ID_SMOOTHPRESS", 40); // ignored while smoothing is off
    int on = 1;
    float press = 0, release = 0;
    EngInpGetControlSmoothing(throttle, &on, &press, &release);
    EXPECT_EQ(on, 0);
    // The fraction 0.3 stands at slider position 30, which is a speed of 10 - 0.3 x 7 = 7.9. The
    // earlier slide to 40 must leave no trace.
    Send(kInput, GUI_MSG_CHECKBOX, "ID_SMOOTH", 1);
    EXPECT_EQ(Ctl(kInput, "ID_SMOOTHPRESS").value, 30);
    EXPECT_EQ(Ctl(kInput, "ID_SMOOTHRELEASE").value, 10);
    // The far end is the slowest speed, 3.0. Moving release must not touch press, which is why
    // both are read again.
    Slide("ID_SMOOTHRELEASE", 100);
    EngInpGetControlSmoothing(throttle, &on, &press, &release);
    EXPECT_EQ(on, 1);
    EXPECT_FLOAT_EQ(press, 7.9f);
    EXPECT_FLOAT_EQ(release, 3.0f);
}

// ---- Force feedback, profiles, rider tracking ---------------------------------------------

TEST_F(OptInputTest, ForceFeedbackEnableReverseAndStrength)
{
    OpenAll();
    // Keys have no force feedback: the three items are off.
    EXPECT_EQ(Ctl(kInput, "ID_FFENABLE").enabled, 0);
    EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").enabled, 0);
    EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").steps, 125);
    // Support is only read when the items are shown, so the call to OptShowForceFeedback below is
    // needed for this to take effect.
    G().ffbSupported = 1;
    const int lean = gOptionsState.ridingWork[CTRL_LEAN];
    // A negative force means reversed. Its size of 400 is 25 percent, the bottom of the slider.
    EngInpSetControlForceFeedback(lean, 1, -400, 0.1f, 0.2f);
    OptShowForceFeedback(G().dialogs[kInput]);
    EXPECT_EQ(Ctl(kInput, "ID_FFENABLE").state, 1);
    EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").value, 0);
    EXPECT_EQ(Ctl(kInput, "ID_FFREVERSE").state, 1);

    // Enabling does not keep the old force: it starts again at 100, not reversed and without a
    // dead zone, whatever was set before.
    Send(kInput, GUI_MSG_CHECKBOX, "ID_FFENABLE", 1);
    int enable = 0;
    // Set to 1 so that the 0 expected for the dead zone must have been written by the call.
    float m = 0, dz = 1, lin = 1;
    EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
    EXPECT_EQ(enable, 1);
    EXPECT_FLOAT_EQ(m, 100);
    EXPECT_FLOAT_EQ(dz, 0);
    EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").value, 75);
    EXPECT_EQ(Ctl(kInput, "ID_FFREVERSE").state, 0);
    EXPECT_EQ(Ctl(kInput, "ID_FFREVERSE").enabled, 1);

    Send(kInput, GUI_MSG_CHECKBOX, "ID_FFREVERSE", 1);
    // Position 125 is 150 percent, a force of 66.67. The minus sign set by the reverse box has to
    // survive the new strength.
    Slide("ID_FFSTRENGTH", 125);
    EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
    EXPECT_NEAR(m, -66.67f, 0.01f);
    EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH_LABEL").text, "150%");
    // Turning the direction back flips the sign and keeps the size.
    Send(kInput, GUI_MSG_CHECKBOX, "ID_FFREVERSE", 0);
    EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
    EXPECT_NEAR(m, 66.67f, 0.01f);

    // Switching off stores a force of 0, so the old strength is not held for the next time.
    Send(kInput, GUI_MSG_CHECKBOX, "ID_FFENABLE", 0);
    EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
    EXPECT_EQ(enable, 0);
    EXPECT_EQ(m, 0);
    EXPECT_EQ(Ctl(kInput, "ID_FFSTRENGTH").enabled, 0);
    // The strength slider does nothing while force feedback is off.
    Slide("ID_FFSTRENGTH", 10);
    EngInpGetControlForceFeedback(lean, &enable, &m, &dz, &lin);
    EXPECT_EQ(m, 0);
}

TEST_F(OptInputTest, ControllerProfileRebindsAndClearsDuplicates)
{
    FakeEngineSetHandler(EC_INP_GET_PROFILE_COUNT, [](const FakeCall* c) {
        *Out<int>(c, 0) = 1;
        return 0;
    });
    // Index 0 is the one profile there is; other indexes give 1.
    FakeEngineSetHandler(EC_INP_GET_PROFILE_NAME, [](const FakeCall* c) {
        std::snprintf(Out<char>(c, 1), 100, "%s", c->slots[0].i == 0 ? "Pad" : "");
        return c->slots[0].i == 0 ? 0 : 1;
    });
    // "Pad" puts the throttle on the clutch's key and the brake on the rear
    // brake's.
    FakeEngineSetHandler(EC_INP_APPLY_PROFILE, [](const FakeCall* c) {
        // The ids are ordered by riding row, so a CTRL_ constant picks the control directly.
        const int* ids = static_cast<const int*>(c->slots[1].p);
        BindingDesc d{};
        d.source = INPUT_SOURCE_KEYBOARD;
        d.inputs[0].number = KEY_C;
        // Calls the input layer itself, not the engine interface, since this code stands on the
        // engine's side of the call.
        InpSetControlDesc(ids[CTRL_THROTTLE], &d);
        d.inputs[0].number = KEY_LALT;
        InpSetControlDesc(ids[CTRL_BRAKE], &d);
        *Out<int>(c, 3) = 2;
        // The rows the profile bound are reported back, with their count in slot 3. They are the
        // rows the dialog then checks for duplicates.
        Out<int>(c, 4)[0] = CTRL_THROTTLE;
        Out<int>(c, 4)[1] = CTRL_BRAKE;
        return 0;
    });
    OpenAll();
    // The list is filled while drawing, so without this message the pull-down would still have no
    // entries to compare.
    Send(kInput, GUI_MSG_DRAW, "");
    Item& pull = Ctl(kInput, "ID_CONTROLLERPROFILE");
    ASSERT_EQ(pull.entries, (std::vector<std::string>{"Pad", "CC_CUSTOM"}));
    EXPECT_EQ(pull.selected, 1);
    // A text that names no profile changes nothing.
    pull.entries.push_back("Stick");
    // The entry had to be added by hand, because Choose can only pick a text that is in the list.
    // The dialog then finds no profile of that name and must not apply one.
    Choose(kInput, "ID_CONTROLLERPROFILE", "Stick");
    EXPECT_EQ(gOptionsState.changed, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_APPLY_PROFILE), 0);
    // Throttle takes the clutch's key C, number 46, and the clutch is cleared. The brake lands on
    // the rear brake's key, and that pair may share, so both keep it.
    Choose(kInput, "ID_CONTROLLERPROFILE", "Pad");
    EXPECT_STREQ(gOptionsState.controllerProfile, "Pad");
    EXPECT_EQ(gOptionsState.changed, 1);
    // The clutch lost its key to the throttle; the rear brake shares its own.
    EXPECT_EQ(Ctl(kInput, "ID_THROTTLE").text, "Key 46");
    EXPECT_EQ(Ctl(kInput, "ID_CLUTCH").text, "Unassigned");
    EXPECT_EQ(Ctl(kInput, "ID_BRAKE").text, "LAlt");
    EXPECT_EQ(Ctl(kInput, "ID_REARBRAKE").text, "LAlt");
    // With a named profile in force the custom entry disappears from the list; it returns when the
    // state says custom.
    Send(kInput, GUI_MSG_DRAW, "");
    EXPECT_EQ(pull.entries, (std::vector<std::string>{"Pad"}));
    // Once the bindings no longer match, the screen marks them custom.
    StrCopy(gOptionsState.controllerProfile, sizeof gOptionsState.controllerProfile, "custom");
    Send(kInput, GUI_MSG_DRAW, "");
    EXPECT_EQ(pull.entries, (std::vector<std::string>{"Pad", "CC_CUSTOM"}));
    EXPECT_EQ(pull.entries[static_cast<size_t>(pull.selected)], "CC_CUSTOM");
    // Cleared so that the mark checked below comes from choosing the custom entry and not from the
    // earlier choice.
    gOptionsState.changed = 0;
    Choose(kInput, "ID_CONTROLLERPROFILE", "CC_CUSTOM");
    EXPECT_STREQ(gOptionsState.controllerProfile, "custom");
    EXPECT_EQ(gOptionsState.changed, 1);
}

TEST_F(OptInputTest, WithoutProfilesThePullDownShowsDashes)
{
    OpenAll();
    // With no profiles to list, drawing puts in a single placeholder. Choosing it must do nothing.
    Send(kInput, GUI_MSG_DRAW, "");
    Item& pull = Ctl(kInput, "ID_CONTROLLERPROFILE");
    EXPECT_EQ(pull.entries, (std::vector<std::string>{"--------"}));
    Choose(kInput, "ID_CONTROLLERPROFILE", "--------");
    EXPECT_EQ(gOptionsState.changed, 0);
    // Later draws leave the list alone: a refill would close it while open.
    const int clears = FakeEngineCountOf(EC_GUI_PULL_CLEAR);
    // Counting the clear calls shows whether the list was rebuilt, which its contents alone would
    // not, since a rebuilt list looks the same.
    Send(kInput, GUI_MSG_DRAW, "");
    Send(kInput, GUI_MSG_DRAW, "");
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_PULL_CLEAR), clears);
}

TEST_F(OptInputTest, RiderTrackingGreysTheRiderLeanButtons)
{
    // Set before opening, so the first check covers the greying done from the saved value and not
    // only after a choice.
    gProfileSettings.riderTracking = 2;
    OpenAll();
    EXPECT_EQ(Ctl(kInput, "ID_FBLEAN").enabled, 0);
    EXPECT_EQ(Ctl(kInput, "ID_LRLEAN").enabled, 1);
    EXPECT_EQ(Ctl(kInput, "ID_RIDERTRACKING").entries.size(), 4u);
    // Mode 1 greys both lean buttons, 2 the forward and back one, 3 the left and right one, 0
    // neither. The order mixes them so that buttons are enabled again as well as greyed.
    const struct {
        const char* text;
        int mode, fb, lr;
    } modes[] = {{"CC_FULL", 1, 0, 0}, {"CC_DISABLED", 0, 1, 1}, {"CC_LRLEAN", 3, 1, 0}, {"CC_FBLEAN", 2, 0, 1}};
    for (const auto& m : modes) {
        Choose(kInput, "ID_RIDERTRACKING", m.text);
        EXPECT_EQ(gOptionsState.riderTracking, m.mode);
        EXPECT_EQ(Ctl(kInput, "ID_FBLEAN").enabled, m.fb) << m.text;
        EXPECT_EQ(Ctl(kInput, "ID_LRLEAN").enabled, m.lr) << m.text;
    }
    EXPECT_EQ(gOptionsState.changed, 1);
}

// ---- Drawing --------------------------------------------------------------------------

TEST(OptGaugeTest, BarsFillByMode)
{
    FakeEngineStart();
    // The plain test has no fixture, and the drawing handlers that record the rectangles are set
    // here.
    InstallGui();
    // The box is 20 wide and 60 high. Half from the bottom starts at 810 - 30 = 780, a quarter
    // from the top ends at 750 + 15 = 765. Centred bars grow from x = 820, so 0.5 reaches 825 and
    // -1 reaches 810. A fraction of 1.5 runs 90 up to 720, above the box.
    const struct {
        int mode;
        float fraction;
        Rect fill;
    } cases[] = {
        {OPT_GAUGE_FROM_BOTTOM, 0.5f, {810, 780, 830, 810, 7}}, {OPT_GAUGE_FROM_TOP, 0.25f, {810, 750, 830, 765, 7}},
        {OPT_GAUGE_CENTRED, 0.5f, {820, 750, 825, 810, 7}},     {OPT_GAUGE_CENTRED, -1.0f, {810, 750, 820, 810, 7}},
        {OPT_GAUGE_FROM_BOTTOM, 1.5f, {810, 720, 830, 810, 7}}, // not clamped
    };
    for (const auto& c : cases) {
        // The lists only grow, so they are emptied before each bar to keep the counts at one.
        G().filled.clear();
        G().outlined.clear();
        OptDrawGaugeBar(810, 750, 830, 810, 7, c.fraction, c.mode);
        ASSERT_EQ(G().filled.size(), 1u);
        const Rect& r = G().filled[0];
        EXPECT_NEAR(r.x1, c.fill.x1, 0.01) << c.mode << " " << c.fraction;
        EXPECT_NEAR(r.y1, c.fill.y1, 0.01) << c.mode << " " << c.fraction;
        EXPECT_NEAR(r.x2, c.fill.x2, 0.01) << c.mode << " " << c.fraction;
        EXPECT_NEAR(r.y2, c.fill.y2, 0.01) << c.mode << " " << c.fraction;
        ASSERT_EQ(G().outlined.size(), 1u);
        // The colour is kept as an int, where a full alpha byte makes it negative, so it is
        // compared as unsigned.
        EXPECT_EQ(static_cast<uint32_t>(G().outlined[0].colour), 0xff000000u);
        EXPECT_NEAR(G().outlined[0].y1, 750, 0.01);
    }
    FakeEngineStop();
}

TEST_F(OptInputTest, LiveGaugesDrawTheWorkControls)
{
    OpenAll();
    const int* w = gOptionsState.ridingWork;
    // The values are keyed by the work controls, so gauges that read the named controls would get
    // 0. The rear brake is left out and reads 0 too.
    G().values = {{w[CTRL_LEAN], -0.5f},  {w[CTRL_THROTTLE], 1.0f}, {w[CTRL_BRAKE], 0.5f},
                  {w[CTRL_CLUTCH], 0.0f}, {w[CTRL_FBLEAN], 1.0f},   {w[CTRL_LRLEAN], -1.0f}};
    FakeEngineSetHandler(EC_INP_GET_CONTROL_VALUE, [](const FakeCall* c) {
        *Out<float>(c, 1) = G().values.count(c->slots[0].i) ? G().values[c->slots[0].i] : 0.0f;
        return 0;
    });
    EXPECT_EQ(Send(kInput, GUI_MSG_ITEM_DRAWN, "ID_CONTROLS"), 1);
    ASSERT_EQ(G().filled.size(), 6u);
    // The order is the drawing order, as the comparison goes by index. Lean is centred on 865 with
    // 55 to each side, so -0.5 starts at 837.5. The two riders' axes share the marker, a 10 by 10
    // square around its point.
    const Rect expected[] = {
        {837.5f, 720, 865, 740, static_cast<int>(0xff00ffffu)}, // lean, half left of centre
        {810, 750, 830, 810, static_cast<int>(0xff00ff00u)},    // throttle full
        {840, 750, 860, 780, static_cast<int>(0xff0000ffu)},    // brake half, from the top
        {870, 750, 890, 750, static_cast<int>(0xff0000ffu)},    // rear brake empty
        {900, 810, 920, 810, static_cast<int>(0xffff0000u)},    // clutch empty
        {925, 715, 935, 725, static_cast<int>(0xffffff00u)},    // marker top left
    };
    for (size_t i = 0; i < 6; ++i) {
        const Rect& r = G().filled[i];
        EXPECT_NEAR(r.x1, expected[i].x1, 0.01) << i;
        EXPECT_NEAR(r.y1, expected[i].y1, 0.01) << i;
        EXPECT_NEAR(r.x2, expected[i].x2, 0.01) << i;
        EXPECT_NEAR(r.y2, expected[i].y2, 0.01) << i;
        EXPECT_EQ(r.colour, expected[i].colour) << i;
    }
    EXPECT_EQ(G().outlined.size(), 6u);
}

TEST_F(OptInputTest, HighlightLightsTwoWayRowsBothWays)
{
    OpenAll();
    // Static so that the handler can read it without a capture. It answers for every control, so a
    // case needs only its item and value.
    static float value;
    FakeEngineSetHandler(EC_INP_GET_CONTROL_VALUE, [](const FakeCall* c) {
        *Out<float>(c, 1) = value;
        return 0;
    });
    // A value of 0.5 lights and 0.4 does not. The heading row is two-way and goes by size alone,
    // while chat and the replay row stay dark for a negative value.
    const struct {
        const char* dialog;
        const char* item;
        float value;
        bool lit;
    } cases[] = {
        {kInput2, "ID_HEADING_STATE", 0.6f, true},          {kInput2, "ID_HEADING_STATE", -0.6f, true},
        {kInput2, "ID_HEADING_STATE", 0.4f, false},         {kInput2, "ID_CHAT_STATE", 0.6f, true},
        {kInput2, "ID_CHAT_STATE", -0.6f, false},           {kInput3, "ID_REPLAYMOVELEFT_STATE", 0.5f, true},
        {kInput3, "ID_REPLAYMOVELEFT_STATE", -0.6f, false}, {kInput3, "ID_VRRESET_STATE", 1.0f, true},
    };
    for (const auto& c : cases) {
        value = c.value;
        G().filled.clear();
        // The message is taken even when nothing is lit, so the return value says nothing about
        // the highlight; the rectangles do.
        EXPECT_EQ(Send(c.dialog, GUI_MSG_ITEM_DRAWN, c.item), 1);
        ASSERT_EQ(G().filled.size(), c.lit ? 1u : 0u) << c.item << " " << c.value;
        if (c.lit) {
            EXPECT_EQ(static_cast<uint32_t>(G().filled[0].colour), 0xff0000ffu);
            EXPECT_NEAR(G().filled[0].x1, 0.1f * 1600, 0.01); // the item's rectangle
        }
    }
    // The row count is one past the end, so the call must report 1 without reading a control.
    EXPECT_EQ(OptHighlightActiveControl(G().dialogs[kInput3], "X", OPT_SET_UI, CTL_SYSTEM_COUNT, 1), 1);
}

// ---- Guides and calibration ---------------------------------------------------------------

TEST_F(OptInputTest, GuidesLeadFromCalibrationToLeanOnce)
{
    FakeEngineSetHandler(EC_INP_GET_JOYSTICK_COUNT, [](const FakeCall* c) {
        *Out<int>(c, 0) = 1;
        return 0;
    });
    OpenAll();
    // The guides start on activation, one at a time: lean must wait until the calibration guide
    // has been dealt with.
    Send(kInput, GUI_MSG_ACTIVATE, "");
    EXPECT_EQ(Ctl(kInput, "ID_CALIBRATION").focus, 1);
    EXPECT_EQ(Ctl(kInput, "ID_LEAN").focus, 0);
    // Clicking the guide moves the focus mark on to lean without opening the calibration.
    EXPECT_EQ(Send(kInput, GUI_MSG_GUIDE_CLICK, "ID_CALIBRATION"), 1);
    EXPECT_EQ(Ctl(kInput, "ID_CALIBRATION").focus, 0);
    EXPECT_EQ(Ctl(kInput, "ID_LEAN").focus, 1);
    // Using the lean button ends the second guide. It also starts a capture, which the Escape
    // below has to end.
    Send(kInput, GUI_MSG_CLICK, "ID_LEAN");
    EXPECT_EQ(Ctl(kInput, "ID_LEAN").focus, 0);
    Send(kWait, GUI_MSG_ESCAPE, "");
    // The file is read only after the closing messages, so anything the dialogs write on closing
    // is already in it.
    CloseAll();
    std::ifstream ini(dir_ + "/profiles/Tester/profile.ini");
    // Reads the whole file at once. The extra brackets around the first argument keep the line
    // from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(ini)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("calibration=1"), std::string::npos) << text;
    EXPECT_NE(text.find("controls=1"), std::string::npos) << text;
    // The next visit shows no guide.
    G().items.clear();
    OpenAll();
    Send(kInput, GUI_MSG_ACTIVATE, "");
    EXPECT_EQ(Ctl(kInput, "ID_CALIBRATION").focus, 0);
    EXPECT_EQ(Ctl(kInput, "ID_LEAN").focus, 0);
}

TEST_F(OptInputTest, CalibrationShowsTheAxesAndOkStoresTheRanges)
{
    FakeEngineSetHandler(EC_INP_GET_JOYSTICK_COUNT, [](const FakeCall* c) {
        *Out<int>(c, 0) = 1;
        return 0;
    });
    FakeEngineSetHandler(EC_INP_GET_JOYSTICK_NAME, [](const FakeCall* c) {
        std::snprintf(Out<char>(c, 1), 100, "Stick");
        return 0;
    });
    FakeEngineSetHandler(EC_INP_GET_JOYSTICK_AXIS_COUNT, [](const FakeCall* c) {
        *Out<int>(c, 1) = 2;
        return 0;
    });
    // A joystick with two axes, numbered from 0 in these calls and from 1 in the item names.
    FakeEngineSetHandler(EC_INP_GET_JOYSTICK_AXIS_RAW, [](const FakeCall* c) {
        *Out<int>(c, 2) = c->slots[1].i == 0 ? 300 : 5;
        return 0;
    });
    // Axis 1 moved over 100..400, axis 2 never moved.
    FakeEngineSetHandler(EC_INP_GET_JOYSTICK_AXIS_RANGE, [](const FakeCall* c) {
        *Out<int>(c, 2) = c->slots[1].i == 0 ? 100 : 5;
        *Out<int>(c, 3) = c->slots[1].i == 0 ? 400 : 5;
        return 0;
    });
    OpenAll();
    Send(kInput, GUI_MSG_CLICK, "ID_CALIBRATION");
    EXPECT_EQ(G().shown[G().dialogs[kCalib]], 1);
    EXPECT_EQ(Ctl(kInput, "ID_CALIBRATION_NOTE").text, "");
    // Opening the dialog and activating it are separate steps; the ranges are reset in the second,
    // so old extremes do not count in the new calibration.
    Send(kCalib, GUI_MSG_ACTIVATE, "");
    EXPECT_EQ(gOptionsState.calibrating, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_INP_RESET_AXIS_RANGES), 1);
    EXPECT_EQ(Ctl(kCalib, "ID_OK").focus, 1);
    EXPECT_EQ(Ctl(kCalib, "ID_JOYSTICK").entries, (std::vector<std::string>{"Stick"}));
    // Raw values and ranges are read while drawing, so the items stay untouched until this
    // message.
    Send(kCalib, GUI_MSG_DRAW, "");
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS1_RAW").text, "300");
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS1_MIN").text, "100");
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS1_MAX").text, "400");
    // The position is the share of the range covered: (300 - 100) / (400 - 100) is 0.667, shown as
    // 67. Axis 2 has equal ends, where that division is impossible, so it stands in the middle at
    // 50.
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS1").value, 67);
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS2").value, 50);
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS2").hidden, 0);
    // The device has two axes, so the rows from the third to the eighth are hidden.
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS3_NAME").hidden, 1);
    EXPECT_EQ(Ctl(kCalib, "ID_AXIS8").hidden, 1);
    // Cancel keeps the calibration.
    Send(kCalib, GUI_MSG_CLICK, "ID_CANCEL");
    EXPECT_EQ(FakeEngineCountOf(EC_INP_STORE_AXIS_CALIBRATION), 0);
    EXPECT_EQ(gOptionsState.calibrationChanged, 0);
    // OK is sent after Cancel without opening the dialog again: the procedure answers messages
    // whether or not it is shown, and storing happens here only.
    Send(kCalib, GUI_MSG_CLICK, "ID_OK");
    EXPECT_EQ(FakeEngineCountOf(EC_INP_STORE_AXIS_CALIBRATION), 1);
    EXPECT_EQ(gOptionsState.calibrationChanged, 1);
    EXPECT_EQ(gOptionsState.changed, 1);
    EXPECT_EQ(G().shown[G().dialogs[kCalib]], -1);
    EXPECT_EQ(Ctl(kCalib, "ID_OK").focus, 0);
    // After one OK the guide never shows again.
    Send(kCalib, GUI_MSG_ACTIVATE, "");
    EXPECT_EQ(Ctl(kCalib, "ID_OK").focus, 0);
}

// Without a joystick the button opens nothing, but says why.
TEST_F(OptInputTest, CalibrationNeedsAJoystick)
{
    OpenAll();
    EXPECT_EQ(Ctl(kInput, "ID_CALIBRATION_NOTE").text, "");
    // The click counts as handled even though no dialog opens. The note appears only now, after
    // the attempt, and not when the tab opens.
    EXPECT_EQ(Send(kInput, GUI_MSG_CLICK, "ID_CALIBRATION"), 1);
    EXPECT_EQ(G().shown[G().dialogs[kCalib]], -1);
    EXPECT_EQ(Ctl(kInput, "ID_CALIBRATION_NOTE").text, "OPT_NOCONTROLLER");
}

} // namespace
