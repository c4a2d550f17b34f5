// Force feedback, rumble and LEDs. SDL's virtual joysticks have no haptics,
// so the wheel's force feedback is a recording fake behind the platform
// layer's SDL_Haptic table; rumble reaches the test plug-in and LEDs the
// virtual wheel's LED callback.
#include "engine/input/inp_ffb.h"
#include "engine/platform/plat_joystick_haptic.h"
#include "engine/platform/plat_library.h"
#include "tests/engine/input/controls_fixture.h"

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// One SDL_Haptic call as the fake saw it.
struct HapticCall {
    std::string what; // new, update, run, stop, destroy, autocentre, close
    int effect;
    int value; // level for new and update, iterations for run, autocentre
    int dir[3];
    Uint32 length;
};

struct FakeHaptic {
    int device; // what an SDL_Haptic* of ours points at
    int nextEffect;
    std::vector<HapticCall> calls;
    std::vector<HapticCall> Of(const char* what) const
    {
        std::vector<HapticCall> out;
        for (const HapticCall& c : calls) {
            if (c.what == what)
                out.push_back(c);
        }
        return out;
    }
    std::string Sequence() const
    {
        std::string s;
        for (const HapticCall& c : calls)
            s += (s.empty() ? "" : " ") + c.what;
        return s;
    }
};
FakeHaptic gFake;

HapticCall Record(const char* what, int effect, const SDL_HapticEffect* e, int value)
{
    HapticCall c{what, effect, value, {0, 0, 0}, 0};
    if (e) {
        c.value = e->constant.level;
        std::memcpy(c.dir, e->constant.direction.dir, sizeof(c.dir));
        c.length = e->constant.length;
    }
    gFake.calls.push_back(c);
    return c;
}

// Only the wheel has force feedback: two actuators and an autocentre.
const PlatHapticApi kFake = {
    [](SDL_Joystick* j) -> SDL_Haptic* {
        const char* name = SDL_JoystickName(j);
        return (name && std::strcmp(name, "Wheel") == 0) ? reinterpret_cast<SDL_Haptic*>(&gFake.device) : nullptr;
    },
    [](SDL_Haptic*) { Record("close", 0, nullptr, 0); },
    [](SDL_Haptic*) -> unsigned int { return SDL_HAPTIC_CONSTANT | SDL_HAPTIC_AUTOCENTER; },
    [](SDL_Haptic*) { return 2; },
    [](SDL_Haptic*, SDL_HapticEffect* e) {
        Record("new", gFake.nextEffect, e, 0);
        return gFake.nextEffect++;
    },
    [](SDL_Haptic*, int effect, SDL_HapticEffect* e) {
        Record("update", effect, e, 0);
        return 0;
    },
    [](SDL_Haptic*, int effect, Uint32 iterations) {
        Record("run", effect, nullptr, static_cast<int>(iterations));
        return 0;
    },
    [](SDL_Haptic*, int effect) {
        Record("stop", effect, nullptr, 0);
        return 0;
    },
    [](SDL_Haptic*, int effect) { Record("destroy", effect, nullptr, 0); },
    [](SDL_Haptic*, int value) {
        Record("autocentre", 0, nullptr, value);
        return 0;
    },
};

int Level(float magnitude)
{
    return static_cast<int>(magnitude * 10000) * 32767 / 10000;
}

class FfbTest : public ControlsTest {
protected:
    void SetUp() override
    {
        ControlsTest::SetUp();
        gFake.calls.clear(); // the look at each device when it was described
    }
    void BeforeDevices() override
    {
        gFake = FakeHaptic{};
        gFake.nextEffect = 5;
        PlatJoySetHapticApi(&kFake);
    }
    void TearDown() override
    {
        ControlsTest::TearDown();
        PlatJoySetHapticApi(nullptr);
    }
    // The lean control on the wheel's X axis with force feedback on; sign 1
    // leaves the force as it is, sign 0 inverts it.
    int Lean(int sign = 1, float maxForce = 1, float deadzone = 0, float linearity = 0)
    {
        const int id = Bound("CTRL_LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, sign, 0);
        EXPECT_EQ(InpSetControlForceFeedback(id, 1, maxForce, deadzone, linearity), 0);
        return id;
    }
    static void Force(int id, float x, float y = 0)
    {
        const float f[2] = {x, y};
        EXPECT_EQ(FfbSetForce(id, f), 0);
    }
    static int LastLevel()
    {
        const auto updates = gFake.Of("update");
        return updates.empty() ? -99999 : updates.back().value;
    }
};

TEST_F(FfbTest, WheelReportsForceFeedbackAndPedalsDoNot)
{
    const int wheel = Lean();
    const int pedal = Bound("CTRL_THROTTLE", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 0, 0);
    int out = -1;
    EXPECT_EQ(FfbIsSupported(wheel, 0, &out), 0);
    EXPECT_EQ(out, 1);
    EXPECT_EQ(FfbIsSupported(pedal, 0, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(FfbIsSupported(199, 0, &out), 1);
    EXPECT_EQ(out, 0);
    for (int (*op)(int) : {FfbPlay, FfbPause, FfbClear})
        EXPECT_EQ(op(199), 1);
    EXPECT_EQ(FfbPrepareConstant(199, 0), 1);
}

TEST_F(FfbTest, EffectLifeCycle)
{
    const int id = Lean();
    EXPECT_EQ(FfbPrepareConstant(id, 0), 0);
    ASSERT_EQ(gFake.Sequence(), "new autocentre");
    const HapticCall made = gFake.calls[0];
    EXPECT_EQ(made.value, 0);
    EXPECT_EQ(made.dir[0], 1);
    EXPECT_EQ(made.dir[1], 0);
    EXPECT_EQ(made.length, SDL_HAPTIC_INFINITY);
    EXPECT_EQ(gFake.calls[1].value, 0); // the wheel's spring is off while we steer it

    // Forces set while ready are not sent.
    Force(id, 0.5f);
    Frame();
    EXPECT_EQ(gFake.Sequence(), "new autocentre");

    gFake.calls.clear();
    EXPECT_EQ(FfbPlay(id), 0);
    ASSERT_EQ(gFake.Sequence(), "run");
    EXPECT_EQ(gFake.calls[0].value, 1);
    EXPECT_EQ(gFake.calls[0].effect, 5);
    Force(id, 0.5f);
    Frame();
    EXPECT_EQ(gFake.Sequence(), "run update run");
    EXPECT_EQ(LastLevel(), Level(0.5f));

    gFake.calls.clear();
    EXPECT_EQ(FfbPause(id), 0);
    EXPECT_EQ(gFake.Sequence(), "update run stop");
    EXPECT_EQ(LastLevel(), 0);
    Frame();
    EXPECT_EQ(gFake.Sequence(), "update run stop");

    gFake.calls.clear();
    EXPECT_EQ(FfbClear(id), 0);
    ASSERT_EQ(gFake.Sequence(), "update run stop destroy autocentre");
    EXPECT_EQ(gFake.calls.back().value, 100);

    // A fresh prepare makes a fresh effect: the axis was freed.
    gFake.calls.clear();
    EXPECT_EQ(FfbPrepareConstant(id, 0), 0);
    EXPECT_EQ(gFake.Sequence(), "new autocentre");
}

TEST_F(FfbTest, DisabledControlChangesOnlyItsState)
{
    const int id = Bound("CTRL_LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 1, 0);
    const float f[2] = {1, 0};
    EXPECT_EQ(FfbSetForce(id, f), 1);
    EXPECT_EQ(FfbPrepareConstant(id, 0), 0);
    EXPECT_EQ(FfbPlay(id), 0);
    Frame();
    EXPECT_EQ(FfbPause(id), 0);
    EXPECT_EQ(FfbClear(id), 0);
    EXPECT_TRUE(gFake.calls.empty());
}

TEST_F(FfbTest, EffectSwitchedOffWhilePreparedIsStillReleased)
{
    const int id = Lean();
    FfbPrepareConstant(id, 0);
    InpSetControlForceFeedback(id, 0, 1, 0, 0);
    gFake.calls.clear();
    FfbClear(id);
    EXPECT_EQ(gFake.Sequence(), "update run stop destroy autocentre");
    InpSetControlForceFeedback(id, 1, 1, 0, 0);
    gFake.calls.clear();
    FfbPrepareConstant(id, 0);
    EXPECT_EQ(gFake.Sequence(), "new autocentre");
}

TEST_F(FfbTest, ForceIsTheTimeWeightedAverageOfEachPeriod)
{
    const int id = Lean();
    FfbPrepareConstant(id, 0);
    FfbPlay(id);
    gFake.calls.clear();
    // 10 ms period, 4 ms frames: sent on every third frame.
    Force(id, 0.3f);
    Frame(4);
    Force(id, 0.6f);
    Frame(4);
    EXPECT_TRUE(gFake.Of("update").empty());
    Force(id, 0.9f);
    Frame(4);
    ASSERT_EQ(gFake.Of("update").size(), 1u);
    EXPECT_NEAR(LastLevel(), Level(0.6f), 8);
    // The accumulators start again.
    Force(id, 0.2f);
    Frame(4);
    Frame(4);
    Frame(4);
    ASSERT_EQ(gFake.Of("update").size(), 2u);
    EXPECT_NEAR(LastLevel(), Level(0.2f), 8);
}

TEST_F(FfbTest, ForceShaping)
{
    struct Case {
        const char* what;
        int sign;
        float maxForce, deadzone, linearity;
        int axis; // the wheel's raw position: the control's value
        float force;
        float sent;
    };
    const float nan = std::nanf("");
    const Case cases[] = {
        {"plain", 1, 1, 0, 0, 0, 0.5f, 0.5f},
        {"deadzone ramp half way", 1, 1, 0.1f, 0, 1638, 0.8f, 0.4f},
        {"deadzone ramp at the centre", 1, 1, 0.1f, 0, 0, 0.8f, 0},
        {"past the deadzone", 1, 1, 0.1f, 0, 3277, 0.8f, 0.8f},
        {"twice the max force is full force", 1, 1, 0, 0, 0, 2, 1},
        {"clamped the other way", 1, 1, 0, 0, 0, -3, -1},
        {"scaled by max force", 1, 100, 0, 0, 0, 25, 0.25f},
        {"linearity squares", 1, 1, 0, 1, 0, -0.5f, -0.25f},
        {"inverted by an axis of sign 0", 0, 1, 0, 0, 0, 0.5f, -0.5f},
        {"negative max force reverses", 1, -1, 0, 0, 0, 0.5f, -0.5f},
        {"max force 0 sends nothing", 1, 0, 0, 0, 0, 0.5f, 0},
        {"not a number sends nothing", 1, 1, 0, 0, 0, nan, 0},
        {"infinity saturates", 1, 1, 0, -2, 0, 0.0001f, 1},
    };
    for (const Case& c : cases) {
        const int id = Lean(c.sign, c.maxForce, c.deadzone, c.linearity);
        FfbPrepareConstant(id, 0);
        FfbPlay(id);
        SetAxis(0, 0, c.axis);
        Force(id, c.force);
        Frame();
        Frame(); // the ramp uses the value of the update before
        EXPECT_NEAR(LastLevel(), Level(c.sent), 16) << c.what;
        FfbClear(id);
        InpDeleteControl(id);
    }
}

TEST_F(FfbTest, TwoAxisEffectOnlyOnXOrRx)
{
    const int id = Lean(1, 100);
    EXPECT_EQ(FfbPrepareConstant(id, 1), 0);
    ASSERT_EQ(gFake.Of("new").size(), 1u);
    FfbPlay(id);
    Force(id, 30, 40);
    Frame();
    const HapticCall u = gFake.Of("update").back();
    EXPECT_EQ(u.value, Level(0.5f));
    // The direction is the period's average force, truncated.
    EXPECT_NEAR(u.dir[0], 30, 1);
    EXPECT_NEAR(u.dir[1], 40, 1);
    FfbClear(id);

    // The Y axis cannot lead a pair.
    gFake.calls.clear();
    const int y = Bound("CTRL_PITCH", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 1, 1);
    InpSetControlForceFeedback(y, 1, 1, 0, 0);
    EXPECT_EQ(FfbPrepareConstant(y, 1), 0);
    EXPECT_TRUE(gFake.Of("new").empty());
    // Nor can an axis beyond the wheel's two actuators carry a force.
    const int z = Bound("CTRL_ROLL", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 1, 2);
    InpSetControlForceFeedback(z, 1, 1, 0, 0);
    EXPECT_EQ(FfbPrepareConstant(z, 0), 0);
    EXPECT_TRUE(gFake.Of("new").empty());
}

TEST_F(FfbTest, PlayingEffectSurvivesADisplayChange)
{
    const int id = Lean();
    FfbPrepareConstant(id, 0);
    FfbPlay(id);
    InpDetachWindow();
    InpAttachWindow(0);
    Force(id, 0.25f);
    Frame();
    EXPECT_TRUE(gFake.Of("destroy").empty());
    EXPECT_TRUE(gFake.Of("close").empty());
    const HapticCall u = gFake.Of("update").back();
    EXPECT_EQ(u.effect, 5);
    EXPECT_EQ(u.value, Level(0.25f));
}

TEST_F(FfbTest, CopyRecreatesTheDestinationsEffect)
{
    const int id = Lean();
    FfbPrepareConstant(id, 0);
    FfbPlay(id);
    int backup = 0;
    InpCreateAnonControl(&backup);
    InpCopyControl(backup, id);
    gFake.calls.clear();
    EXPECT_EQ(InpCopyControl(id, backup), 0);
    EXPECT_EQ(gFake.Sequence(), "stop destroy autocentre new autocentre run");
}

class FfbSpringTest : public FfbTest {
protected:
    FfbSpringTest() { spring_ = 1; }
};

TEST_F(FfbSpringTest, SpringStaysOnWhileTheForcePlays)
{
    const int id = Lean();
    FfbPrepareConstant(id, 0);
    FfbPlay(id);
    Force(id, 0.5f);
    Frame();
    FfbClear(id);
    EXPECT_TRUE(gFake.Of("autocentre").empty());
    EXPECT_EQ(gFake.Of("new").size(), 1u);
    EXPECT_EQ(gFake.Of("destroy").size(), 1u);
}

// SDL's own haptics under the dummy driver: a virtual wheel has none, so
// force feedback is reported missing and every call comes to nothing.
TEST_F(ControlsTest, WithoutHapticsForcesGoNowhere)
{
    const int id = Bound("CTRL_LEAN", CONTROL_KIND_TWO_WAY, INPUT_SOURCE_JOYSTICK, 0, INP_JOY_AXIS, 1, 0);
    InpSetControlForceFeedback(id, 1, 1, 0, 0);
    int out = -1;
    EXPECT_EQ(FfbIsSupported(id, 0, &out), 0);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(FfbPrepareConstant(id, 0), 0);
    EXPECT_EQ(FfbPlay(id), 0);
    const float f[2] = {0.5f, 0};
    EXPECT_EQ(FfbSetForce(id, f), 0);
    Frame();
    EXPECT_EQ(FfbPause(id), 0);
    EXPECT_EQ(FfbClear(id), 0);
}

// ---- Rumble -----------------------------------------------------------------

class RumbleTest : public FfbTest {
protected:
    void SetUp() override
    {
        FfbTest::SetUp();
        LoadPlugin();
        plugin_ = PlatLibOpen((folder_ / "plugins/pad.dli").c_str());
        levels_ = reinterpret_cast<int (*)(float*, float*)>(PlatLibSymbol(plugin_, "TestRumbleLevels"));
        ASSERT_NE(levels_, nullptr);
        id_ = Bound("CTRL_FIRE", CONTROL_KIND_HOLD, INPUT_SOURCE_PLUGIN, 0, INP_IPL_BUTTON, 0, 0);
    }
    void TearDown() override
    {
        PlatLibClose(plugin_);
        FfbTest::TearDown();
    }
    int Levels(float* a, float* b) { return levels_(a, b); }
    // Runs ms of 10 ms frames; the strengths last sent.
    std::pair<float, float> Run(int ms)
    {
        for (int t = 0; t < ms; t += 10)
            Frame(10);
        float a = -1, b = -1;
        Levels(&a, &b);
        return {a, b};
    }
    void* plugin_ = nullptr;
    int (*levels_)(float*, float*) = nullptr;
    int id_ = 0;
};

TEST_F(RumbleTest, PulseOverASteadyLevel)
{
    EXPECT_EQ(FfbAddRumble(id_, 0.3f, 0, 0.1f, 0), 0);
    // Every call carries both motors: motor 1 keeps its steady level.
    EXPECT_EQ(FfbAddRumble(id_, 0.8f, 0.5f, 0.1f, 0), 0);
    auto s = Run(300);
    EXPECT_FLOAT_EQ(s.first, 0.8f);
    EXPECT_FLOAT_EQ(s.second, 0.1f);
    s = Run(300);
    EXPECT_FLOAT_EQ(s.first, 0.3f);
    // A steady request of strength 0 ends the steady level.
    FfbAddRumble(id_, 0, 0, 0, 0);
    s = Run(100);
    EXPECT_FLOAT_EQ(s.first, 0);
    EXPECT_FLOAT_EQ(s.second, 0);
}

TEST_F(RumbleTest, SentAsTheAverageOfEachPeriod)
{
    float a = 0, b = 0;
    const int before = Levels(&a, &b);
    FfbAddRumble(id_, 0.9f, 0, 0, 0);
    Frame(10);
    Frame(10);
    Frame(10);
    EXPECT_EQ(Levels(&a, &b), before);
    FfbAddRumble(id_, 0.5f, 0, 0, 0);
    Frame(10);
    EXPECT_EQ(Levels(&a, &b), before + 1);
    EXPECT_NEAR(a, (0.9f * 3 + 0.5f) / 4, 1e-5);
}

TEST_F(RumbleTest, RequestSlots)
{
    // Three pulses fill the motor's slots; a weaker fourth is dropped, a
    // stronger one replaces the first weaker slot.
    FfbAddRumble(id_, 0.2f, 1, 0, 0);
    FfbAddRumble(id_, 0.4f, 1, 0, 0);
    FfbAddRumble(id_, 0.3f, 1, 0, 0);
    FfbAddRumble(id_, 0.1f, 5, 0, 0);
    // Runs of whole periods (four frames), so the last send is of this run.
    EXPECT_FLOAT_EQ(Run(120).first, 0.4f);
    FfbAddRumble(id_, 0.6f, 0.2f, 0, 0);
    EXPECT_FLOAT_EQ(Run(120).first, 0.6f);
    EXPECT_FLOAT_EQ(Run(200).first, 0.4f);
    // Requests that are no numbers, or last less than nothing, are dropped.
    FfbAddRumble(id_, std::nanf(""), 0, 0.5f, -1);
    EXPECT_FLOAT_EQ(Run(40).second, 0);
}

TEST_F(RumbleTest, SwitchingOffSendsSilenceAtOnce)
{
    FfbAddRumble(id_, 0.7f, 0, 0.7f, 0);
    Run(100);
    EXPECT_EQ(FfbSetRumbleMode(id_, 1), 0);
    float a = -1, b = -1;
    const int calls = Levels(&a, &b);
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    Run(100);
    EXPECT_EQ(Levels(&a, &b), calls);
    // On again: the steady level was kept by mode 1, dropped by mode 2.
    FfbSetRumbleMode(id_, 0);
    EXPECT_FLOAT_EQ(Run(100).first, 0.7f);
    FfbSetRumbleMode(id_, 2);
    FfbSetRumbleMode(id_, 7);
    EXPECT_FLOAT_EQ(Run(100).first, 0);
    EXPECT_EQ(FfbSetRumbleMode(199, 0), 1);
    EXPECT_EQ(FfbAddRumble(199, 1, 0, 1, 0), 1);
}

TEST_F(RumbleTest, JoystickBindingsDropRumble)
{
    InpDeleteControl(id_);
    float a = 0, b = 0;
    const int before = Levels(&a, &b);
    const int id = Lean();
    FfbAddRumble(id, 1, 0, 1, 0);
    Run(200);
    EXPECT_EQ(Levels(&a, &b), before);
    EXPECT_TRUE(gFake.calls.empty());
}

// ---- LEDs -------------------------------------------------------------------

TEST_F(FfbTest, LedValuesReachTheWheelAtTheLedPeriod)
{
    const int id = Lean();
    EXPECT_EQ(FfbQueueLeds(id, 0.5f, 2.0f, -1.0f), 0);
    Frame(10);
    Frame(10);
    EXPECT_EQ(leds_[0].calls, 0);
    Frame(20);
    ASSERT_EQ(leds_[0].calls, 1);
    EXPECT_EQ(leds_[0].rgb[0], 128);
    EXPECT_EQ(leds_[0].rgb[1], 255);
    EXPECT_EQ(leds_[0].rgb[2], 0);
    // Nothing queued, nothing sent; the time goes on, so the next queue is
    // sent at the next update.
    Frame(10);
    Frame(10);
    EXPECT_EQ(leds_[0].calls, 1);
    FfbQueueLeds(id, 0, 0.2f, 1);
    Frame(20);
    ASSERT_EQ(leds_[0].calls, 2);
    EXPECT_EQ(leds_[0].rgb[1], 51);
    EXPECT_EQ(FfbQueueLeds(199, 1, 1, 1), 1);
}

TEST_F(FfbTest, DeviceWithoutLedIsSkipped)
{
    const int id = Bound("CTRL_THROTTLE", CONTROL_KIND_ONE_WAY, INPUT_SOURCE_JOYSTICK, 1, INP_JOY_AXIS, 0, 0);
    testing::internal::CaptureStderr();
    for (int i = 0; i < 3; i++) {
        FfbQueueLeds(id, 1, 1, 1);
        Frame(40);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log, "Pedals: no LED that can be set, LED values not sent\n");
    EXPECT_EQ(leds_[0].calls, 0);
}

} // namespace
