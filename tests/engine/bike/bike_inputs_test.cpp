// The rider's inputs, aids and electronics choices, the gesture requests and
// the motion-history slots, on bike records added straight to a world: what
// each call stores, clamps and refuses.
#include "engine/bike/bike_inputs.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_motion.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Each test gets one bike record added straight to world 1, with no configuration files read. A
// test writes the record's fields through bike_ to set up a state, calls the function under test
// by id_, then reads the record back.
class BikeInputsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal assertion in SetUp keeps the test body from running, so no test reaches a null
        // bike_. TearDown still runs after such a failure.
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        bike_ = PhyWorldAddBikeLocal(&id_, 1);
        ASSERT_NE(bike_, nullptr);
    }
    void TearDown() override
    {
        // Turns allocation failures off again, so that a test which armed them and ended early
        // cannot pass them on to the next test in the same process.
        MemFailAfter(-1);
        PhyShutdown();
    }
    // Only one bike is added per test, so id_ + 1 serves throughout as an id that no bike has.
    int id_ = 0;
    // Points into the physics world's own record. The fixture does not free it, and it must not be
    // used after PhyShutdown.
    LocalBike* bike_ = nullptr;
};

TEST_F(BikeInputsTest, FloatInputsAreClampedAndNaNStoresZero)
{
    using Setter = int (*)(int, float);
    // Each row pairs a setter with the field it should write and that field's range. Setters that
    // also take a mode are wrapped in lambdas that fix it, and those modes are checked after the
    // loop.
    const struct {
        const char* name;
        Setter set;
        // Returns double so that float and double fields go through one comparison; widening a
        // float loses nothing.
        std::function<double(const LocalBike*)> get;
        float low, high;
    } inputs[] = {
        {"lean", BikeSetLean, [](const LocalBike* b) { return b->inputs.leanInput; }, -1, 1},
        {"throttle", BikeSetThrottle, [](const LocalBike* b) { return b->inputs.throttleInput; }, 0, 1},
        {"front brake", BikeSetFrontBrake, [](const LocalBike* b) { return b->inputs.frontBrakeInput; }, 0, 1},
        {"rear brake", BikeSetRearBrake, [](const LocalBike* b) { return b->inputs.rearBrakeInput; }, 0, 1},
        {"clutch", BikeSetClutch, [](const LocalBike* b) { return b->inputs.clutchInput; }, 0, 1},
        {"rider lateral", BikeSetRiderLateral, [](const LocalBike* b) { return b->inputs.riderLateralInput; }, -1, 1},
        {"rider fore", BikeSetRiderFore, [](const LocalBike* b) { return b->inputs.riderForeAftInput; }, -1, 1},
        {"low speed", [](int id, float x) { return BikeSetLowSpeed(id, 1, x); },
         [](const LocalBike* b) { return static_cast<double>(b->inputs.lowSpeedInput); }, -1, 1},
        {"steer assist", [](int id, float x) { return BikeSetSteerAssist(id, 1, x); },
         [](const LocalBike* b) { return static_cast<double>(b->aids.steerAssistStrength); }, -1, 1},
        {"slide assist", [](int id, float x) { return BikeSetSlideAssist(id, 2, x); },
         [](const LocalBike* b) { return static_cast<double>(b->aids.slideAssistStrength); }, -1, 1},
    };
    const struct {
        float in;
        // Code 0 still depends on the input's range: -0.2 stays -0.2 for lean, whose low bound is
        // -1, but becomes 0 for throttle, whose low bound is 0.
        int expect; // 0 the value itself, -1 the low bound, 1 the high bound, 2 zero
    } values[] = {{0.25f, 0}, {1.7f, 1}, {-3.0f, -1}, {-0.2f, 0}, {kInf, 1}, {-kInf, -1}, {kNaN, 2}};
    for (const auto& input : inputs) {
        for (const auto& v : values) {
            ASSERT_EQ(input.set(id_, v.in), 0) << input.name;
            // Widened from the same float that is passed in, so -0.2f matches exactly. A double
            // literal -0.2 would differ in its last digits and fail the equality check.
            double expected = v.in;
            // NaN has to be picked out first: comparisons with it are false, so it would pass both
            // range tests and leave NaN as the expected value, which equals nothing.
            if (v.expect == 2)
                expected = 0.0;
            else if (v.expect == 1 || v.in > input.high)
                expected = input.high;
            else if (v.expect == -1 || v.in < input.low)
                expected = input.low;
            EXPECT_EQ(input.get(bike_), expected) << input.name << " " << v.in;
            // 0.5 lies within each range in the table, so the refusal can only come from the id.
            EXPECT_EQ(input.set(id_ + 1, 0.5f), 1) << input.name;
        }
    }
    // The last value each setter received was NaN, so these checks also show that a NaN strength
    // does not clear the mode passed with it.
    EXPECT_EQ(bike_->inputs.lowSpeedActive, 1);
    EXPECT_EQ(bike_->aids.steerAssistMode, 1);
    EXPECT_EQ(bike_->aids.slideAssistMode, 2);

    // Steering torque and angle are not clamped; what is not finite stores 0.
    ASSERT_EQ(BikeSetSteerTorque(id_, 250.0f), 0);
    EXPECT_EQ(bike_->inputs.steerTorqueInput, 250.0);
    ASSERT_EQ(BikeSetSteerAngle(id_, -35.5f), 0);
    EXPECT_EQ(bike_->inputs.steerAngleInput, -35.5);
    // The fields hold 250 and -35.5 at this point, so the first pass shows that a bad value
    // overwrites the old one instead of being ignored. Infinity gives 0 here, unlike the clamped
    // inputs, where it gives a bound.
    for (float bad : {kNaN, kInf, -kInf}) {
        BikeSetSteerTorque(id_, bad);
        BikeSetSteerAngle(id_, bad);
        EXPECT_EQ(bike_->inputs.steerTorqueInput, 0.0);
        EXPECT_EQ(bike_->inputs.steerAngleInput, 0.0);
    }
}

TEST_F(BikeInputsTest, IntOptionsAreStoredAsGivenAndUnknownIdsRefused)
{
    using Setter = int (*)(int, int);
    const struct {
        Setter set;
        std::function<int32_t(const LocalBike*)> get;
    } options[] = {
        {BikeSetTrackLine, [](const LocalBike* b) { return b->trackLine; }},
        {BikeSetShiftPreload, [](const LocalBike* b) { return b->inputs.shiftPreload; }},
        {BikeSetRidingStyle, [](const LocalBike* b) { return b->inputs.ridingStyle; }},
        {BikeSetStarter, [](const LocalBike* b) { return b->inputs.starterInput; }},
        {BikeSetSteerOption, [](const LocalBike* b) { return b->inputs.wheelieSteerInvert; }},
        {BikeSetAutoShift, [](const LocalBike* b) { return b->aids.autoShift; }},
        {BikeSetBrakeHelp, [](const LocalBike* b) { return b->aids.brakeHelp; }},
        {BikeSetThrottleHelp, [](const LocalBike* b) { return b->aids.throttleHelp; }},
        {BikeSetWheelingHelp, [](const LocalBike* b) { return b->aids.wheelingHelp; }},
        {BikeSetRiderForeLimit, [](const LocalBike* b) { return b->aids.riderFlagA; }},
        {BikeSetAutoRiderLean, [](const LocalBike* b) { return b->aids.riderMask; }},
        {BikeSetAutoDab, [](const LocalBike* b) { return b->aids.autoDab; }},
        {BikeSetRiderSitDown, [](const LocalBike* b) { return b->aids.riderFlagB; }},
        {BikeSetAutoClutch, [](const LocalBike* b) { return b->aids.autoClutch; }},
        {BikeSetShiftHelp, [](const LocalBike* b) { return b->aids.shiftHelp; }},
        {BikeSetRespawnOption, [](const LocalBike* b) { return b->aids.respawnResetsTyres; }},
        {BikeSetSteerMode, [](const LocalBike* b) { return b->aids.steerMode; }},
    };
    for (size_t i = 0; i < std::size(options); i++) {
        // 7 and -1 show that nothing is clamped or reduced to 0 or 1. Zero comes last so that the
        // field is known to be 0 when the refused calls below offer 5.
        for (int v : {7, -1, 0}) {
            ASSERT_EQ(options[i].set(id_, v), 0) << i;
            EXPECT_EQ(options[i].get(bike_), v) << i;
        }
        EXPECT_EQ(options[i].set(0, 5), 1) << i;
        EXPECT_EQ(options[i].set(id_ + 1, 5), 1) << i;
        EXPECT_EQ(options[i].get(bike_), 0) << i;
    }
    // Requests are flags for the next step, not counts.
    ASSERT_EQ(BikeShiftUp(id_), 0);
    ASSERT_EQ(BikeShiftUp(id_), 0);
    EXPECT_EQ(bike_->inputs.shiftRequest, 1);
    ASSERT_EQ(BikeShiftDown(id_), 0);
    // A down request replaces the pending up; the two do not cancel to 0.
    EXPECT_EQ(bike_->inputs.shiftRequest, -1);
    ASSERT_EQ(BikeRequestDab(id_), 0);
    EXPECT_EQ(bike_->inputs.dabRequest, 1);
    for (auto op : {BikeShiftUp, BikeShiftDown, BikeRequestDab, BikeToggleLaunchControl, BikeCycleEcuPage})
        EXPECT_EQ(op(id_ + 1), 1);
    EXPECT_EQ(BikeRiderGesture(id_ + 1, 0, 1, 0.0f), 1);
}

TEST_F(BikeInputsTest, PitLimiterSwitchesOnOnlyBelowTheLimit)
{
    EXPECT_EQ(BikeTogglePitLimiter(id_, 80.0f), 1); // the bike has none
    bike_->electronics.pitLimiter = 1;
    // The record's speed is in m/s while the limit is passed in km/h. 85 km/h is about 23.6 m/s,
    // above the limit's 22.2, so the limiter stays off. The call still returns 0: the result tells
    // whether the bike has a limiter, not whether it switched.
    bike_->derived.speed = 85.0 / 3.6;
    EXPECT_EQ(BikeTogglePitLimiter(id_, 80.0f), 0);
    EXPECT_EQ(bike_->electronics.pitLimiterOn, 0);
    bike_->derived.speed = 70.0 / 3.6;
    EXPECT_EQ(BikeTogglePitLimiter(id_, 80.0f), 0);
    EXPECT_EQ(bike_->electronics.pitLimiterOn, 1);
    EXPECT_NEAR(bike_->electronics.pitLimiterSpeed, 22.2222f, 1e-4);
    // 21.1111 m/s is 76 km/h, so for a limit of 80 the lower speed sits 4 km/h beneath it.
    EXPECT_NEAR(bike_->electronics.pitLimiterLowSpeed, 21.1111f, 1e-4);
    bike_->derived.speed = 85.0 / 3.6; // off works at any speed
    EXPECT_EQ(BikeTogglePitLimiter(id_, 80.0f), 0);
    EXPECT_EQ(bike_->electronics.pitLimiterOn, 0);
    bike_->derived.speed = 0.0;
    // A standing bike is below any positive limit, so it is the NaN alone that keeps the limiter
    // off here.
    EXPECT_EQ(BikeTogglePitLimiter(id_, kNaN), 0);
    EXPECT_EQ(bike_->electronics.pitLimiterOn, 0);
}

TEST_F(BikeInputsTest, LaunchControlAndEngineMaps)
{
    EXPECT_EQ(BikeToggleLaunchControl(id_), 1);
    // Launch control is refused until the bike has launch rpm entries; the count alone makes the
    // toggle available.
    bike_->electronics.launchRpm.count = 10;
    EXPECT_EQ(BikeToggleLaunchControl(id_), 0);
    EXPECT_EQ(bike_->electronics.launchControlOn, 1);
    EXPECT_EQ(BikeToggleLaunchControl(id_), 0);
    EXPECT_EQ(bike_->electronics.launchControlOn, 0);

    bike_->engine.mapCount = 2;
    EXPECT_EQ(BikeSelectEngineMap(id_, 1), 0);
    EXPECT_EQ(bike_->engine.mapCurrent, 1);
    // With two maps the valid indices are 0 and 1, so 2 is the first one past the end. A refused
    // choice leaves the current map in place.
    for (int bad : {-1, 2, 5}) {
        EXPECT_EQ(BikeSelectEngineMap(id_, bad), 1);
        EXPECT_EQ(bike_->engine.mapCurrent, 1);
    }
}

TEST_F(BikeInputsTest, PagesCycleThroughTheSystemsTheBikeHas)
{
    // Until the electronics are marked valid, both calls are refused, whatever the page.
    EXPECT_EQ(BikeCycleEcuPage(id_), 1);
    EXPECT_EQ(BikeChangeEcuSetting(id_, 1), 1);
    BikeElectronics& e = bike_->electronics;
    e.valid = 1;
    // Nothing exists: four steps bring the page back where it was.
    EXPECT_EQ(BikeCycleEcuPage(id_), 0);
    EXPECT_EQ(e.ecuPage, 0);

    // Pages 0 to 3 stand for maps, tcs, braking and wheeling, and a page whose count is 0 is
    // skipped. In the last row the cycle leaves 0, skips 1, stops at 2, skips 3 and returns to 0,
    // so a single map is enough for page 0.
    const struct {
        int maps, tcs, braking, wheeling;
        std::vector<int> pages;
    } cases[] = {
        {0, 8, 0, 3, {1, 3, 1, 3}},
        {0, 8, 0, 0, {1, 1, 1}},
        {2, 8, 5, 3, {1, 2, 3, 0, 1}},
        {1, 0, 5, 0, {2, 0, 2}},
    };
    for (const auto& c : cases) {
        bike_->engine.mapCount = c.maps;
        e.tcsCount = c.tcs;
        e.engineBrakingCount = c.braking;
        e.antiWheelingCount = c.wheeling;
        // Each row's expected pages assume a start at 0; without this a row would start from the
        // page the previous one ended on.
        e.ecuPage = 0;
        for (int page : c.pages) {
            ASSERT_EQ(BikeCycleEcuPage(id_), 0);
            EXPECT_EQ(e.ecuPage, page) << c.maps << c.tcs << c.braking << c.wheeling;
        }
    }
}

TEST_F(BikeInputsTest, SettingsRunFromZeroToTheirCountInclusive)
{
    BikeElectronics& e = bike_->electronics;
    e.valid = 1;
    e.tcsCount = 8;
    e.ecuPage = 1;
    // One below the count: the first step reaches 8, and the second is held there. A step stopped
    // at the end still returns 0, so the result does not tell whether the level moved.
    e.tcsLevel = 7;
    EXPECT_EQ(BikeChangeEcuSetting(id_, 1), 0);
    EXPECT_EQ(e.tcsLevel, 8);
    EXPECT_EQ(BikeChangeEcuSetting(id_, 1), 0);
    EXPECT_EQ(e.tcsLevel, 8);
    EXPECT_EQ(BikeChangeEcuSetting(id_, 2), 0); // neither direction
    EXPECT_EQ(e.tcsLevel, 8);
    e.tcsLevel = 0;
    EXPECT_EQ(BikeChangeEcuSetting(id_, -1), 0);
    EXPECT_EQ(e.tcsLevel, 0);

    // The engine map page runs 0..count - 1.
    bike_->engine.mapCount = 2;
    e.ecuPage = 0;
    // Two steps up for two maps: the second would reach index 2, which does not exist, so the map
    // stays at 1. The tcs level, by contrast, may equal its count.
    BikeChangeEcuSetting(id_, 1);
    BikeChangeEcuSetting(id_, 1);
    EXPECT_EQ(bike_->engine.mapCurrent, 1);
    BikeChangeEcuSetting(id_, -1);
    BikeChangeEcuSetting(id_, -1);
    EXPECT_EQ(bike_->engine.mapCurrent, 0);

    e.antiWheelingCount = 2;
    e.ecuPage = 3;
    BikeChangeEcuSetting(id_, 1);
    EXPECT_EQ(e.antiWheelingLevel, 1);
    // Level 1 of 2 has room to move up, so an unchanged level shows that the unknown page was
    // ignored, although the call returns 0.
    e.ecuPage = 7; // no such page
    EXPECT_EQ(BikeChangeEcuSetting(id_, 1), 0);
    EXPECT_EQ(e.antiWheelingLevel, 1);
}

TEST_F(BikeInputsTest, GestureRequestsPickTheirKinds)
{
    BikeRider& r = bike_->rider;
    // For request 1 the sign of the lean picks 3 or 4, but a head turned by 0.5 overrides it: lean
    // -0.2 with side 1 gives 3. A turn of 0.05 is too small, and lean decides again. Rider kinds 1
    // and 2 get 26 or 27 instead at stand ratio 0.5, but not at 0.2, while kind 0 keeps gesture 6
    // for request 2 even at 0.9. Requests 0 and 17 select kind 0.
    const struct {
        int riderKind;
        double standRatio, lean;
        int headSide;
        float headAmount;
        int request;
        int gesture;
    } cases[] = {
        {0, 0.0, 0.2, 0, 0.0f, 1, 3},   {0, 0.0, -0.2, 0, 0.0f, 1, 4},  {0, 0.0, -0.2, 1, 0.5f, 1, 3},
        {0, 0.0, 0.2, 2, 0.5f, 1, 4},   {0, 0.0, 0.2, 2, 0.05f, 1, 3},  {1, 0.5, -0.2, 0, 0.0f, 1, 27},
        {2, 0.5, 0.2, 0, 0.0f, 1, 26},  {1, 0.2, -0.2, 0, 0.0f, 1, 4},  {0, 0.9, 0.0, 0, 0.0f, 2, 6},
        {1, 0.9, 0.0, 0, 0.0f, 2, 28},  {0, 0.0, 0.0, 0, 0.0f, 3, 7},   {2, 0.3, 0.0, 0, 0.0f, 3, 29},
        {0, 0.0, 0.0, 0, 0.0f, 4, 8},   {0, 0.0, 0.0, 0, 0.0f, 5, 5},   {0, 0.0, 0.0, 0, 0.0f, 6, 16},
        {0, 0.0, 0.0, 0, 0.0f, 15, 25}, {0, 0.3, 0.0, 0, 0.0f, 16, 31}, {1, 0.1, 0.0, 0, 0.0f, 16, 30},
        {0, 0.0, 0.0, 0, 0.0f, 17, 0},  {0, 0.0, 0.0, 0, 0.0f, 0, 0},
    };
    for (const auto& c : cases) {
        // Clears the gesture left by the previous row; a gesture still running would change how
        // the next request is taken.
        r = BikeRider{};
        r.kind = c.riderKind;
        r.standRatio = c.standRatio;
        r.lean = c.lean;
        r.headTurn.side = c.headSide;
        r.headTurn.amount = c.headAmount;
        // A nonzero time, so that reading 0 afterwards proves the request restarted the clock.
        r.gestureTime = 0.7f;
        // The second argument picks what is moved: 0 for gestures, 1 for the raised arm, 2 for the
        // head. The last one is the amount of a head turn.
        ASSERT_EQ(BikeRiderGesture(id_, 0, c.request, 0.0f), 0);
        EXPECT_EQ(r.gestureKind, c.gesture) << "rider " << c.riderKind << " request " << c.request;
        EXPECT_EQ(r.gestureState, 1);
        EXPECT_EQ(r.gestureTime, 0.0f);
    }
}

TEST_F(BikeInputsTest, HeldGesturesAreKeptByTheirRequestAndReleasedByAnother)
{
    BikeRider& r = bike_->rider;
    // Gesture 3 is one of the kinds request 1 produces, so request 1 counts as the same request
    // and the others as different ones.
    r.gestureKind = 3;
    r.gestureState = 1;
    BikeRiderGesture(id_, 0, 2, 0.0f); // another request releases
    EXPECT_EQ(r.gestureState, 2);
    BikeRiderGesture(id_, 0, 1, 0.0f); // the same one takes it back
    EXPECT_EQ(r.gestureState, 1);
    // In state 0 another request does not change the state at once but sets gestureRelease, and
    // repeating the gesture's own request clears that mark again.
    r.gestureState = 0;
    BikeRiderGesture(id_, 0, 4, 0.0f);
    EXPECT_EQ(r.gestureRelease, 1);
    BikeRiderGesture(id_, 0, 1, 0.0f);
    EXPECT_EQ(r.gestureRelease, 0);
    EXPECT_EQ(r.gestureKind, 3);

    // Gesture 31 comes from request 16, so request 1, which held gesture 3 above, now counts as
    // another request and marks it for release.
    r.gestureKind = 31;
    BikeRiderGesture(id_, 0, 1, 0.0f);
    EXPECT_EQ(r.gestureRelease, 1);
    BikeRiderGesture(id_, 0, 16, 0.0f);
    EXPECT_EQ(r.gestureRelease, 0);

    // A one-shot gesture ignores every request until it ends.
    r.gestureKind = 8;
    r.gestureState = 0;
    BikeRiderGesture(id_, 0, 1, 0.0f);
    EXPECT_EQ(r.gestureKind, 8);
    EXPECT_EQ(r.gestureState, 0);
    EXPECT_EQ(r.gestureRelease, 0);
}

TEST_F(BikeInputsTest, RaisedArmAndHeadTurn)
{
    BikeRider& r = bike_->rider;
    // Starts above zero to show that raising the arm resets the timer.
    r.raiseArm.timer = 0.3f;
    BikeRiderGesture(id_, 1, 1, 0.0f);
    EXPECT_EQ(r.raiseArm.active, 1);
    EXPECT_EQ(r.raiseArm.phase, 1);
    EXPECT_EQ(r.raiseArm.timer, 0.0f);
    BikeRiderGesture(id_, 1, 0, 0.0f);
    EXPECT_EQ(r.raiseArm.phase, 2);
    // Asking again while the arm is in phase 2 takes it straight back to phase 1, without waiting
    // for it to become inactive.
    BikeRiderGesture(id_, 1, 1, 0.0f);
    EXPECT_EQ(r.raiseArm.phase, 1);

    // Blocked by posture or by a running gesture; the phase still restarts.
    const struct {
        // Which gestures block depends on the rider's kind: 4 blocks the arm for kind 0 but not
        // for kind 1. Kind 3 is blocked with no gesture running, so there the posture alone
        // decides.
        int riderKind, gesture;
        bool raises;
    } blocks[] = {{0, 4, false}, {0, 3, true},  {1, 4, true},   {1, 28, false}, {2, 5, false},
                  {3, 0, false}, {0, 1, false}, {0, 20, false}, {0, 26, true}};
    for (const auto& b : blocks) {
        r = BikeRider{};
        r.kind = b.riderKind;
        r.gestureKind = b.gesture;
        BikeRiderGesture(id_, 1, 1, 0.0f);
        EXPECT_EQ(r.raiseArm.active, b.raises ? 1 : 0) << b.riderKind << " " << b.gesture;
        EXPECT_EQ(r.raiseArm.phase, 1);
    }
    r = BikeRider{};
    // An arm that is already active differs from the rows above: with gesture 6 running, the
    // request does not return it to phase 1.
    r.raiseArm.active = 1;
    r.raiseArm.phase = 2;
    r.gestureKind = 6;
    BikeRiderGesture(id_, 1, 1, 0.0f);
    EXPECT_EQ(r.raiseArm.phase, 2);

    // Head: a turn to side 1 is held; asking for side 2 turns it back.
    r = BikeRider{};
    BikeRiderGesture(id_, 2, 1, 0.6f);
    EXPECT_EQ(r.headTurn.side, 1);
    EXPECT_EQ(r.headTurn.amount, 0.6f);
    EXPECT_EQ(r.headTurn.phase, 1);
    BikeRiderGesture(id_, 2, 1, 0.8f);
    EXPECT_EQ(r.headTurn.amount, 0.8f);
    // The opposite side only starts the turn back. Side 1 and amount 0.8 are kept and the
    // requested 0.9 is dropped, so side 2 is not taken up by this call.
    BikeRiderGesture(id_, 2, 2, 0.9f);
    EXPECT_EQ(r.headTurn.side, 1);
    EXPECT_EQ(r.headTurn.phase, 2);
    EXPECT_EQ(r.headTurn.amount, 0.8f);
    BikeRiderGesture(id_, 7, 1, 0.0f); // no such type
    EXPECT_EQ(r.headTurn.phase, 2);
}

TEST_F(BikeInputsTest, MotionSlotsTakeTheirCountsAndPeriods)
{
    // The expected numbers fit one rule: halve the length, take the smallest period that needs at
    // most 500 entries, and divide by it. 2000 gives 1000, period 2 and 500 entries; 1001 gives
    // 500 and period 1. The largest int gives 1073741823, period 2147484 and, rounded down, 499
    // entries. Each row uses its own slot because an active one is refused.
    const struct {
        int slot, kind, length, count, period;
    } slots[] = {{0, 0, 2000, 500, 2},
                 {1, 1, 1001, 500, 1},
                 {2, 3, 200, 100, 1},
                 {3, 3, 10, 5, 1},
                 {4, 2, 2147483647, 499, 2147484}};
    for (const auto& s : slots) {
        ASSERT_EQ(BikeSetRiderAnimation(id_, s.slot, s.kind, s.length), 0) << s.length;
        const MotionHistory& m = bike_->motion[s.slot];
        EXPECT_EQ(m.active, 1);
        EXPECT_EQ(m.kind, s.kind);
        EXPECT_EQ(m.count, s.count) << s.length;
        EXPECT_EQ(m.period, s.period) << s.length;
        EXPECT_NE(m.ring, nullptr);
    }
    // An active slot is not set up twice.
    EXPECT_EQ(BikeSetRiderAnimation(id_, 0, 1, 100), 1);
    EXPECT_EQ(bike_->motion[0].kind, 0);
    EXPECT_EQ(bike_->motion[0].count, 500);
}

TEST_F(BikeInputsTest, MotionSlotRefusals)
{
    for (int slot : {-1, 5})
        EXPECT_EQ(BikeSetRiderAnimation(id_, slot, 0, 160), 1);
    // Length 1 halves to 0 in integer division, which leaves no entry to record, so 2 is the
    // shortest length that yields one.
    for (int length : {1, 0, -4})
        EXPECT_EQ(BikeSetRiderAnimation(id_, 0, 0, length), 1) << length;
    EXPECT_EQ(BikeSetRiderAnimation(id_ + 1, 0, 0, 160), 1);
    EXPECT_EQ(bike_->motion[0].active, 0);

    // Makes the next allocation fail. The slot must stay inactive after that, or the retry below
    // would be refused as a second setup.
    MemFailAfter(0);
    EXPECT_EQ(BikeSetRiderAnimation(id_, 1, 2, 100), 1);
    MemFailAfter(-1);
    EXPECT_EQ(bike_->motion[1].active, 0);
    EXPECT_EQ(BikeSetRiderAnimation(id_, 1, 2, 100), 0);

    // Kinds outside 0..3 are active without a ring.
    for (int kind : {4, -1}) {
        // Slot 1 is in use by now, and each kind needs a slot that is still free.
        const int slot = kind == 4 ? 2 : 3;
        ASSERT_EQ(BikeSetRiderAnimation(id_, slot, kind, 100), 0);
        EXPECT_EQ(bike_->motion[slot].active, 1);
        // An active slot may therefore have no ring while its count is still set, here to 50 for
        // length 100; active alone does not mean there is a ring to read.
        EXPECT_EQ(bike_->motion[slot].ring, nullptr);
        EXPECT_EQ(bike_->motion[slot].count, 50);
    }
}

} // namespace
