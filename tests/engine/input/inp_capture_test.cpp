// Input capture on pushed keys, the virtual wheel and pedals and the test
// plug-in's controller: held inputs, resting and uncalibrated axes, key
// pairs, diagonals, precedence and excluded keys.
#include "controls_fixture.h"

#include "interface/key_codes.h"

#include <cstring>

class CaptureTest : public ControlsTest {
protected:
    int Start(int kind)
    {
        int id = 0;
        InpCreateControl(&id, "ACTION", kind, 0);
        EXPECT_EQ(InpStartCapture(id), 0);
        return id;
    }
    int Poll(int id) { return InpPollCapture(id, excluded_); }
    static BindingDesc DescOf(int id)
    {
        BindingDesc d;
        InpGetControlDesc(id, &d);
        return d;
    }
    uint8_t excluded_[256] = {};
};

TEST_F(CaptureTest, HeldKeyIsTakenHeldButtonIsNot)
{
    SetButton(0, 1, true);
    Key(true, SDL_SCANCODE_G);
    Frame();
    const int id = Start(CONTROL_KIND_HOLD);
    excluded_[KEY_G] = 1;
    EXPECT_EQ(Poll(id), 1); // the held button is in the reference, G excluded
    excluded_[KEY_G] = 0;
    EXPECT_EQ(Poll(id), 0);
    EXPECT_EQ(DescOf(id).source, INPUT_SOURCE_KEYBOARD);
    EXPECT_EQ(DescOf(id).inputs[0].number, KEY_G);
    Key(false, SDL_SCANCODE_G);
    SetButton(0, 1, false);
    Frame();
    EXPECT_EQ(Poll(id), 1);
    // Released, the button counts in the next capture.
    InpResetControl(id);
    InpStartCapture(id);
    SetButton(0, 1, true);
    Frame();
    EXPECT_EQ(Poll(id), 0);
    const BindingDesc d = DescOf(id);
    EXPECT_EQ(d.source, INPUT_SOURCE_JOYSTICK);
    EXPECT_EQ(d.inputType, INP_JOY_BUTTON);
    EXPECT_EQ(d.inputs[0].number, 1);
    EXPECT_EQ(d.inputCount, 1);
}

TEST_F(CaptureTest, AxisMovesAQuarterFromWhereItRested)
{
    // The pedal rests pressed at the start; the other half counts only past
    // a quarter of its half-range from there.
    SetAxis(1, 1, 32767);
    Frame();
    const int id = Start(CONTROL_KIND_ONE_WAY);
    struct Step {
        int raw, result;
    };
    for (Step s : {Step{32767, 1}, Step{30000, 1}, Step{25000, 1}, Step{24000, 0}}) {
        SetAxis(1, 1, s.raw);
        Frame();
        EXPECT_EQ(Poll(id), s.result) << s.raw;
    }
    const BindingDesc d = DescOf(id);
    EXPECT_EQ(d.deviceIndex, 1);
    EXPECT_EQ(d.inputType, INP_JOY_AXIS);
    EXPECT_EQ(d.inputs[0].number, 1);
    EXPECT_EQ(d.sign, 1);
    EXPECT_EQ(d.analog, 1);
}

TEST_F(CaptureTest, UncalibratedAxisIsNeverTaken)
{
    InpSetAxisCalibrationByName(0, "Y", 0, 0, 0);
    const int id = Start(CONTROL_KIND_ONE_WAY);
    SetAxis(0, 1, 32767);
    Frame();
    EXPECT_EQ(Poll(id), 1);
    SetAxis(0, 1, -32768);
    Frame();
    EXPECT_EQ(Poll(id), 1);
}

TEST_F(CaptureTest, TwoWayKeyPairsAndAxes)
{
    const int id = Start(CONTROL_KIND_TWO_WAY);
    Key(true, SDL_SCANCODE_A);
    Frame();
    EXPECT_EQ(Poll(id), 2);
    EXPECT_EQ(Poll(id), 1); // A again does not pair
    Key(false, SDL_SCANCODE_A);
    Key(true, SDL_SCANCODE_D);
    Frame();
    EXPECT_EQ(Poll(id), 0);
    BindingDesc d = DescOf(id);
    EXPECT_EQ(d.inputCount, 2);
    EXPECT_EQ(d.inputs[0].number, KEY_A);
    EXPECT_EQ(d.inputs[1].number, KEY_D);
    // Started again on a complete pair, a wheel turn takes it whole.
    Key(false, SDL_SCANCODE_D);
    Frame();
    InpResetControl(id);
    InpStartCapture(id);
    SetAxis(0, 0, -20000);
    Frame();
    EXPECT_EQ(Poll(id), 0);
    d = DescOf(id);
    EXPECT_EQ(d.inputCount, 1);
    EXPECT_EQ(d.sign, 1);
    // A key after a complete axis starts over at one input, never a third.
    Key(true, SDL_SCANCODE_S);
    Frame();
    EXPECT_EQ(Poll(id), 2);
    EXPECT_EQ(DescOf(id).inputCount, 1);
}

TEST_F(CaptureTest, DiagonalHatIsNorthAndKeyBeatsAxis)
{
    const int id = Start(CONTROL_KIND_HOLD);
    SetHat(0, SDL_HAT_RIGHTUP);
    Frame();
    EXPECT_EQ(Poll(id), 0);
    BindingDesc d = DescOf(id);
    EXPECT_EQ(d.inputType, INP_JOY_HAT);
    EXPECT_EQ(d.inputs[0].number, 0);
    SetHat(0, SDL_HAT_CENTERED);
    const int other = Start(CONTROL_KIND_ONE_WAY);
    SetAxis(0, 2, 32767);
    Key(true, SDL_SCANCODE_K);
    Frame();
    EXPECT_EQ(Poll(other), 0);
    d = DescOf(other);
    EXPECT_EQ(d.source, INPUT_SOURCE_KEYBOARD);
    EXPECT_EQ(d.inputs[0].number, KEY_K);
}

TEST_F(CaptureTest, PluginInputsAndRefusedSliders)
{
    LoadPlugin();
    const int id = Start(CONTROL_KIND_TWO_WAY);
    setenv("MORVALE_TEST_IPL_SLIDER", "60", 1);
    Frame();
    BindingDesc before = DescOf(id);
    EXPECT_EQ(Poll(id), 1); // a slider cannot serve a two-way control
    BindingDesc after = DescOf(id);
    EXPECT_EQ(std::memcmp(&before, &after, sizeof(before)), 0);
    setenv("MORVALE_TEST_IPL_BUTTONS", "1", 1);
    Frame();
    EXPECT_EQ(Poll(id), 2);
    setenv("MORVALE_TEST_IPL_BUTTONS", "8", 1); // 0 let go, 3 pressed
    Frame();
    EXPECT_EQ(Poll(id), 0);
    after = DescOf(id);
    EXPECT_EQ(after.source, INPUT_SOURCE_PLUGIN);
    EXPECT_EQ(after.inputType, INP_IPL_BUTTON);
    EXPECT_EQ(after.inputs[0].number, 0);
    EXPECT_EQ(after.inputs[1].number, 3);
    const int one = Start(CONTROL_KIND_ONE_WAY);
    setenv("MORVALE_TEST_IPL_AXIS1", "-400", 1);
    Frame();
    EXPECT_EQ(Poll(one), 0);
    after = DescOf(one);
    EXPECT_EQ(after.inputType, INP_IPL_AXIS);
    EXPECT_EQ(after.inputs[0].number, 1);
    EXPECT_EQ(after.sign, 1);
    EXPECT_EQ(InpStartCapture(999), 1);
    EXPECT_EQ(InpPollCapture(999, excluded_), 1);
}
