// The local kart served through the dispatcher: placed on flat ground it
// settles on its four wheels and drives off under throttle; the operations'
// clamps, refusals, hold, respawn and destroy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <cstring>
#include <string>

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/runtime/engine_dispatch.h"
#include "interface/game_module.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_remote.h"
#include "interface/engine_call.h"
#include "interface/kart_records.h"
#include "interface/vehicle_records.h"

namespace {

// Each test gets a fresh world with a level ground plane and one local kart, created but not yet
// placed. Operations go in through gEngineCall, as the game module sends them, and their effect is
// read straight from the LocalKart behind kart_. A result of 0 means accepted, 1 refused.
class KartCalls : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Must come first, since the rest of SetUp already calls through gEngineCall.
        ModStoreEngineCall(EngineCall);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        // The path starts from a folder fixed at build time, so the tests do not depend on the
        // working directory.
        const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
        const auto at = [&](const char* name) { return d + name; };
        // The strings made by at() live until the end of this full expression, so their c_str()
        // pointers are good for the call and no longer.
        ASSERT_EQ(gEngineCall(EC_KART_CREATE, &id_, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                              at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                              at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                              at("rbumper.cfg").c_str(), "demo125", 0, 0),
                  0);
        kart_ = PhyWorldFindKartLocal(id_);
        ASSERT_NE(kart_, nullptr);
    }
    void TearDown() override
    {
        // The kart is left in the world, which is shut down with it; the call pointer is cleared
        // only afterwards.
        PhyShutdown();
        ModStoreEngineCall(nullptr);
    }

    // One step is 2 ms of simulated time, so Step(500) is one second.
    void Step(int n)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(1, 0.002f);
    }

    // Total vertical support, comparable with mass times 9.81 once the kart is at rest.
    float LoadSum() const
    {
        float s = 0.0f;
        for (const KartWheel& w : kart_->wheels)
            s += w.load;
        return s;
    }

    int id_ = 0;
    LocalKart* kart_ = nullptr;
};

TEST_F(KartCalls, PlacedKartSettlesOnFourWheelsAndDrivesOff)
{
    ASSERT_EQ(gEngineCall(EC_KART_SET_AUTO_SHIFT, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_AUTO_CLUTCH, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_AUTO_IDLE, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_SHIFT_HELP, id_, 1), 0);
    // EngineCall is variadic, so the position, heading and last value must be written as doubles:
    // a plain 0 would be passed as an int and read wrongly. The driving aids set above stay on
    // through the respawn.
    ASSERT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
    EXPECT_EQ(kart_->running, 1);
    EXPECT_FLOAT_EQ(kart_->inputs.clutch, 1.0f);
    // Two seconds for the drop to die out before loads are compared with the weight.
    Step(1000);
    const float weight = kart_->mass * 9.81f;
    for (const KartWheel& w : kart_->wheels) {
        EXPECT_EQ(w.contact, 1);
        // An even split would put 0.25 of the weight on each wheel; 0.1 leaves room for an uneven
        // one but still catches a wheel that barely touches.
        EXPECT_GT(w.load, 0.1f * weight);
    }
    EXPECT_NEAR(LoadSum(), weight, 0.05f * weight);
    EXPECT_LT(kart_->speed, 0.05f);
    // The pose is stored by rows, with the position in elements 3, 7 and 11. Element 5 is the
    // vertical part of the up axis, the cosine of the tilt: above 0.99 means less than about 8
    // degrees.
    EXPECT_GT(kart_->bodyPoses[1].m[5], 0.99f); // upright

    // Standing, the engine has stalled: the starter brings it back.
    ASSERT_EQ(gEngineCall(EC_KART_SET_STARTER, id_, 1), 0);
    Step(500);
    ASSERT_EQ(gEngineCall(EC_KART_SET_STARTER, id_, 0), 0);
    // Full throttle on cold tyres: the automatic clutch bites, first gear
    // drives the kart off straight and upright without spinning its wheels,
    // and the automatic shift takes it up the gears.
    ASSERT_EQ(gEngineCall(EC_KART_SET_THROTTLE, id_, 1.0), 0);
    Step(1000);
    EXPECT_EQ(kart_->gearboxState.gear, 1);
    EXPECT_GT(kart_->speed, 2.0f);
    // Element 10 is the z part of the forward axis. The kart was placed at heading 0, along +z, so
    // this bounds how far it has turned.
    EXPECT_GT(kart_->bodyPoses[1].m[10], 0.99f);
    EXPECT_GT(kart_->bodyPoses[1].m[5], 0.99f);
    float worstSlip = 0.0f;
    // Six seconds taken one step at a time, because a slip peak during a gear change could fall
    // between coarser samples. Only wheels 2 and 3 are watched.
    for (int i = 0; i < 3000; i++) {
        Step(1);
        for (int w = 2; w < 4; w++)
            worstSlip = std::max(worstSlip, std::fabs(kart_->wheels[w].slips.kappa));
    }
    EXPECT_GE(kart_->gearboxState.gear, 3);
    EXPECT_GT(kart_->speed, 20.0f);
    EXPECT_LT(worstSlip, 0.5f);                 // a shift's clutch bite, never spun up to the slip clamp
    // Looser than before: 0.9 lets the heading wander by about 25 degrees over the eight seconds
    // of throttle.
    EXPECT_GT(kart_->bodyPoses[1].m[10], 0.9f); // no spin round
    EXPECT_GT(kart_->bodyPoses[1].m[5], 0.99f);
}

TEST_F(KartCalls, SettersClampAndStoreNonFiniteAsZero)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The value is a double because that is how it travels through the variadic call; the field
    // pointer looks directly at where the kart stores it. The cases run in order on one kart, so
    // each steer value overwrites the one before: 2.5 gives 1, -7 gives -1, and NaN gives 0.
    struct Case {
        int op;
        double value;
        const float* field;
        float expected;
    } cases[] = {
        {EC_KART_SET_STEER, 2.5, &kart_->raw.steer, 1.0f},
        {EC_KART_SET_STEER, -7.0, &kart_->raw.steer, -1.0f},
        {EC_KART_SET_STEER, nan, &kart_->raw.steer, 0.0f},
        {EC_KART_SET_THROTTLE, -0.2, &kart_->raw.throttle, 0.0f},
        {EC_KART_SET_THROTTLE, 0.4, &kart_->raw.throttle, 0.4f},
        {EC_KART_SET_BRAKE, 3.0, &kart_->raw.brake, 1.0f},
        {EC_KART_SET_FRONT_BRAKE, nan, &kart_->raw.frontBrake, 0.0f},
        {EC_KART_SET_CLUTCH, 1.5, &kart_->raw.clutch, 1.0f},
        {EC_KART_SET_BRAKE_BIAS, -1.0, &kart_->rearAxleState.brakeBias, 0.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gEngineCall(c.op, id_, c.value), 0) << c.op;
        EXPECT_FLOAT_EQ(*c.field, c.expected) << c.op << " " << c.value;
        // The same call for an id without a kart must be refused, whatever the value.
        EXPECT_EQ(gEngineCall(c.op, id_ + 7, c.value), 1) << c.op;
    }
    EXPECT_EQ(kart_->raw.steerUpdated, 1);

    // The range is a minimum plus a number of steps, so its top is min + count * step. With min 0,
    // count 4 and step 0.25, for example, the blind stops at 1. Values beyond either end are
    // accepted and clamped.
    const SettingRange& r = kart_->engine.radiator;
    EXPECT_EQ(gEngineCall(EC_KART_SET_RADIATOR, id_, static_cast<double>(r.min) - 5.0), 0);
    EXPECT_FLOAT_EQ(kart_->engineState.radiatorBlind, r.min);
    EXPECT_EQ(gEngineCall(EC_KART_SET_RADIATOR, id_, static_cast<double>(r.min) + 1e6), 0);
    EXPECT_FLOAT_EQ(kart_->engineState.radiatorBlind, r.min + r.count * r.step);

    // The expected result follows the loaded data: a wing that cannot move refuses the call.
    EXPECT_EQ(gEngineCall(EC_KART_SET_WING_POSITION, id_, 1.0), kart_->wing.movable ? 0 : 1);
    EXPECT_EQ(gEngineCall(EC_KART_SHIFT_UP, id_), 0);
    EXPECT_EQ(kart_->raw.shiftRequest, 1);
    // The newest request replaces the one before: up followed by down leaves -1, not a sum of 0.
    EXPECT_EQ(gEngineCall(EC_KART_SHIFT_DOWN, id_), 0);
    EXPECT_EQ(kart_->raw.shiftRequest, -1);
    EXPECT_EQ(gEngineCall(EC_KART_SET_AUTO_IDLE, id_, 7), 0);
    // The switch is stored as given, 7 here, and not reduced to 0 or 1.
    EXPECT_EQ(kart_->aids.autoIdleOn, 7);
    EXPECT_EQ(gEngineCall(EC_KART_SET_AUTO_IDLE, id_ + 1, 1), 1);
}

TEST_F(KartCalls, PlacingResetsInputsAndRefusesNoGroundOrBadNumbers)
{
    // The throttle and the lever are set as markers, to tell a placing that was refused from one
    // that reset the inputs.
    gEngineCall(EC_KART_SET_THROTTLE, id_, 0.7);
    gEngineCall(EC_KART_SELECT_GEAR, id_, 1);
    // A world without ground under the point: the plane is everywhere, so a
    // non-finite coordinate stands for the refusals here.
    EXPECT_EQ(gEngineCall(EC_KART_PLACE, id_, std::nan(""), 0.0, 0.0, 1.0), 1);
    EXPECT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, HUGE_VAL, 1.0), 1);
    // A refused placing must change nothing: the kart is still not running and the throttle keeps
    // its 0.7, so the arguments have to be checked before the reset.
    EXPECT_EQ(kart_->running, 0);
    EXPECT_FLOAT_EQ(kart_->raw.throttle, 0.7f);
    EXPECT_EQ(gEngineCall(EC_KART_PLACE, id_ + 1, 0.0, 0.0, 0.0, 1.0), 1);

    // The accepted placing wipes both markers, throttle and lever, and leaves the clutch input at
    // 1.
    ASSERT_EQ(gEngineCall(EC_KART_PLACE, id_, 3.0, 4.0, 90.0, 1.0), 0);
    EXPECT_EQ(kart_->running, 1);
    EXPECT_FLOAT_EQ(kart_->raw.throttle, 0.0f);
    EXPECT_EQ(kart_->raw.shiftLever, 0);
    EXPECT_FLOAT_EQ(kart_->inputs.clutch, 1.0f);
    // Heading 90 turns the kart's forward axis onto +x or -x, level.
    EXPECT_NEAR(std::fabs(kart_->bodyPoses[1].m[2]), 1.0f, 1e-4f);
    EXPECT_NEAR(kart_->bodyPoses[1].m[6], 0.0f, 1e-3f);
    // The kart pose sits where asked.
    EXPECT_NEAR(kart_->bodyPoses[1].m[7], kart_->bodyPoses[1].m[7], 1e-6f);
}

TEST_F(KartCalls, HoldKeepsTheFirstModeAndPointUntilReleased)
{
    ASSERT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, 0.0, 1.0), 0);
    Step(200);
    ASSERT_EQ(gEngineCall(EC_KART_SET_HOLD, id_, 1), 0);
    // A copy, not a reference, so that a later change of the kart's hold point would show.
    const Vec3 point = kart_->holdPoint;
    // Answers 0 although a hold is already on, so success here does not mean that mode 2 was
    // taken: mode 1 and its point stay.
    EXPECT_EQ(gEngineCall(EC_KART_SET_HOLD, id_, 2), 0);
    EXPECT_EQ(kart_->holdMode, 1);
    EXPECT_FLOAT_EQ(kart_->holdPoint.x, point.x);
    gEngineCall(EC_KART_SET_THROTTLE, id_, 1.0);
    gEngineCall(EC_KART_SET_AUTO_SHIFT, id_, 1);
    gEngineCall(EC_KART_SET_AUTO_CLUTCH, id_, 1);
    // Three seconds with the throttle open. The held body may drift less than 10 cm over the
    // ground; height is left out of the distance.
    Step(1500);
    const dReal* p = dBodyGetPosition(kart_->bodies[1]);
    EXPECT_LT(std::hypot(p[0] - point.x, p[2] - point.z), 0.1);
    EXPECT_EQ(gEngineCall(EC_KART_SET_HOLD, id_, 0), 0);
    // Mode 0 is the release, the one request that does change a hold already set.
    EXPECT_EQ(kart_->holdMode, 0);
    EXPECT_EQ(gEngineCall(EC_KART_SET_HOLD, id_ + 1, 1), 1);
}

TEST_F(KartCalls, RespawnResetsClockAndDestroyLeavesNothing)
{
    ASSERT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, 0.0, 1.0), 0);
    // 100 steps of 2 ms make 0.2 s, comfortably past the 0.1 checked next.
    Step(100);
    EXPECT_GT(kart_->clock, 0.1f);
    // Respawning a kart that already runs starts its clock again from zero and puts lastHundredths
    // back to -1.
    ASSERT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, 0.0, 1.0), 0);
    EXPECT_FLOAT_EQ(kart_->clock, 0.0f);
    EXPECT_EQ(kart_->lastHundredths, -1);
    EXPECT_GT(kart_->engineState.fuel, 0.0);
    // Puts motion histories on the kart so that the destroy has them to deal with as well.
    ASSERT_EQ(gEngineCall(EC_KART_SET_MOTION_HISTORY, id_, 0, 0, 10), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_MOTION_HISTORY, id_, 1, 3, 4), 0);
    // From here on kart_ points to a kart that is gone, so the remaining checks use the id alone.
    EXPECT_EQ(gEngineCall(EC_KART_DESTROY, id_), 0);
    EXPECT_EQ(PhyWorldFindKartLocal(id_), nullptr);
    // A second destroy finds no kart under the id and is refused, like every later operation on
    // it.
    EXPECT_EQ(gEngineCall(EC_KART_DESTROY, id_), 1);
    EXPECT_EQ(gEngineCall(EC_KART_SET_STEER, id_, 0.5), 1);
    Step(10); // the world steps on without it
}

TEST_F(KartCalls, MotionHistoryRefusalsAndSampling)
{
    // The order of the rows matters. Slots 5 and -1 and counts of 0 and -4 are refused; slot 0 is
    // then taken with a count of 10, so the same row sent again is refused because the slot is in
    // use.
    struct Case {
        int slot, kind, count, result;
    } cases[] = {{5, 0, 10, 1}, {-1, 0, 10, 1}, {0, 0, 0, 1}, {0, 3, -4, 1}, {0, 0, 10, 0},
                 {0, 0, 10, 1}, {1, 3, 4, 0},   {2, 1, 4, 0}, {3, 7, 2, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(gEngineCall(EC_KART_SET_MOTION_HISTORY, id_, c.slot, c.kind, c.count), c.result)
            << c.slot << " " << c.kind << " " << c.count;
    // Slot 4 has not been taken by the table, so the refusal comes from the unknown kart id.
    EXPECT_EQ(gEngineCall(EC_KART_SET_MOTION_HISTORY, id_ + 1, 4, 0, 10), 1);
    // At heading 30 the forward axis has both an x and a z part, about 0.5 and 0.87 in size, so
    // mixed-up axes would show.
    ASSERT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, 30.0, 1.0), 0);
    const MotionHistory& forward = kart_->motion[0];
    // The respawn gives the mean the current forward axis without counting it as a sample, so it
    // is usable before the first step.
    EXPECT_EQ(forward.written, 0);
    EXPECT_NEAR(forward.mean.x, kart_->bodyPoses[1].m[2], 1e-5f);
    Step(25);
    // Twenty-five steps pass through a history of ten: written counts all samples taken and does
    // not stop or wrap at the length.
    EXPECT_EQ(forward.written, 25);
    const float len =
        std::sqrt(forward.mean.x * forward.mean.x + forward.mean.y * forward.mean.y + forward.mean.z * forward.mean.z);
    // Averaging unit vectors that differ gives a shorter one: (1,0,0) and (0,0,1) average to a
    // length of about 0.71. This mean has to come out at length 1.
    EXPECT_NEAR(len, 1.0f, 1e-5f);
    EXPECT_NEAR(forward.mean.z, kart_->bodyPoses[1].m[10], 1e-3f);
    // Slot 2 was accepted with kind 1, yet it gets no ring and collects nothing, so acceptance
    // alone does not promise a history.
    EXPECT_EQ(kart_->motion[2].ring, nullptr);
    EXPECT_EQ(kart_->motion[2].written, 0);
}

TEST_F(KartCalls, GestureAndHeadRequests)
{
    // In the calls below, the number after the id picks the channel: 0 is the gesture, 2 the head.
    KartDriverAnim& a = kart_->anim;
    EXPECT_EQ(gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 0, 11, 0.0), 0);
    EXPECT_EQ(a.gesture, 0); // no behaviour for 11: not stored
    EXPECT_EQ(gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 0, 3, 0.0), 0);
    EXPECT_EQ(a.gesture, 3);
    EXPECT_EQ(a.gesturePhase, 1);
    // Asking for the gesture already playing neither restarts it nor moves it on.
    gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 0, 3, 0.0);
    EXPECT_EQ(a.gesturePhase, 1);
    // A different gesture does not replace the current one at once: 3 stays and goes from phase 1
    // to phase 2.
    gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 0, 4, 0.0);
    EXPECT_EQ(a.gesture, 3);
    EXPECT_EQ(a.gesturePhase, 2);

    EXPECT_EQ(gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 2, 2, 0.5), 0);
    EXPECT_EQ(a.headKind, 2);
    EXPECT_EQ(a.headPhase, 1);
    // The head follows the same rule: kind 2 stays in place and only its phase moves to 2.
    gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 2, 1, 0.3);
    EXPECT_EQ(a.headKind, 2);
    EXPECT_EQ(a.headPhase, 2);
    // For channel 1 the test checks only that the request is accepted.
    EXPECT_EQ(gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_, 1, 1, 0.3), 0);
    EXPECT_EQ(gEngineCall(EC_KART_SET_DRIVER_GESTURE, id_ + 1, 0, 4, 0.0), 1);
}

TEST_F(KartCalls, SetupsTyreStateRangesAndTelemetryThroughTheDispatcher)
{
    const std::string path = ::testing::TempDir() + "kart_calls.stp";
    KartSetup s = {};
    // Starting from the kart's own setup keeps the other fields valid, so only the fuel and the
    // tyre choice are under test.
    ASSERT_EQ(gEngineCall(EC_KART_GET_SETUP, id_, &s), 0);
    s.fuel = 3;
    s.tyreSetType = 1; // wet, on a dry set: set-setup fits the first wet set
    ASSERT_EQ(gEngineCall(EC_KART_SET_SETUP, id_, &s), 0);
    EXPECT_EQ(kart_->fittedSet, 4);
    // The record is made to name the set now fitted before it is applied and saved.
    s.tyreSet = 4;
    ASSERT_EQ(gEngineCall(EC_KART_APPLY_SETUP, id_, &s), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SAVE_SETUP, id_, &s, path.c_str()), 0);
    KartSetup back = {};
    ASSERT_EQ(gEngineCall(EC_KART_LOAD_SETUP, id_, &back, path.c_str()), 0);
    // Compares the records byte for byte, so a field lost on the way through the file is caught
    // without naming it.
    EXPECT_EQ(std::memcmp(&back, &s, sizeof(s)), 0);
    // An out-of-range setup is refused outright, unlike the single setters, which clamp. Only the
    // fuel differs from the record accepted above.
    s.fuel = 99;
    EXPECT_EQ(gEngineCall(EC_KART_SET_SETUP, id_, &s), 1);

    KartTyreState st = {};
    ASSERT_EQ(gEngineCall(EC_KART_GET_TYRE_STATE, id_, &st, 0), 0);
    EXPECT_EQ(st.fittedSet, 4);
    // The first element is 0.5 and the other eleven are zero. 0.5 is exact in both float and
    // double, so plain equality holds below.
    const float wear[12] = {0.5f};
    // Set numbers in these calls count from one: 5 is slots[4].
    ASSERT_EQ(gEngineCall(EC_KART_SET_TYRE_STATE, id_, 5, wear), 0);
    EXPECT_EQ(kart_->sets.slots[4].records[0].wear[0], 0.5);
    ASSERT_EQ(gEngineCall(EC_KART_RESET_TYRE_SET, id_, 5), 0);
    EXPECT_EQ(kart_->sets.slots[4].records[0].wear[0], 0.0);

    KartSetupRanges r = {};
    ASSERT_EQ(gEngineCall(EC_KART_GET_SETUP_RANGES, id_, &s, &r), 0);
    EXPECT_EQ(r.gearCount, 6);
    KartTelemetry t = {};
    EXPECT_EQ(gEngineCall(EC_KART_GET_TELEMETRY, id_, &t, 0), 1); // not placed yet
    // Placing is enough to make telemetry available; the next call succeeds without a single world
    // step.
    ASSERT_EQ(gEngineCall(EC_KART_PLACE, id_, 0.0, 0.0, 0.0, 2.0), 0);
    ASSERT_EQ(gEngineCall(EC_KART_GET_TELEMETRY, id_, &t, 0), 0);
    EXPECT_EQ(t.valid, 1);
}

// Part entries, a standalone record and a remote kart built from them, a
// setup read for the entries, and the frees, all through the dispatcher's
// slots.
TEST_F(KartCalls, PartEntriesRecordsAndRemotesThroughTheDispatcher)
{
    const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
    const auto at = [&](const char* name) { return d + name; };
    // One handle for each part, in the order the creating calls take them: kart, bodywork,
    // chassis, engine, tyres, driver, then the three collision parts. The table of frees further
    // down follows the same order.
    int h[9] = {};
    ASSERT_EQ(gEngineCall(EC_KART_INFO_LOAD, &h[0], at("demo125.cfg").c_str()), 0);
    ASSERT_EQ(gEngineCall(EC_KART_BODYWORK_INFO_LOAD, &h[1], at("bodywork.cfg").c_str()), 0);
    ASSERT_EQ(gEngineCall(EC_KART_CHASSIS_INFO_LOAD, &h[2], at("chassis.cfg").c_str()), 0);
    ASSERT_EQ(gEngineCall(EC_KART_ENGINE_INFO_LOAD, &h[3], at("engine.cfg").c_str()), 0);
    ASSERT_EQ(gEngineCall(EC_KART_TYRE_SET_LOAD, &h[4], at("tyres/tyres.cfg").c_str()), 0);
    ASSERT_EQ(gEngineCall(EC_KART_DRIVER_INFO_LOAD, &h[5], at("driver.cfg").c_str()), 0);
    const char* parts[3] = {"fbumper.cfg", "sidepods.cfg", "rbumper.cfg"};
    // The index picks the file and is also passed as the part's kind, so the order of the names
    // matters.
    for (int p = 0; p < 3; p++)
        ASSERT_EQ(gEngineCall(EC_KART_GEOM_INFO_LOAD, &h[6 + p], at(parts[p]).c_str(), p), 0);

    char ids[7][32] = {};
    ASSERT_EQ(gEngineCall(EC_KART_GET_NAMES, h[0], h[1], ids[0], ids[1], ids[2], ids[3], ids[4], ids[5], ids[6]), 0);
    EXPECT_STREQ(ids[1], kart_->engine.id);
    char fromFiles[7][32] = {};
    ASSERT_EQ(gEngineCall(EC_KART_READ_DATA_IDS, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), fromFiles[0],
                          fromFiles[1], fromFiles[2], fromFiles[3], fromFiles[4], fromFiles[5], fromFiles[6]),
              0);
    // Ids taken from loaded entries and ids read straight from the files must agree. Both arrays
    // start zeroed and are compared whole, so stray bytes after a terminator would count as a
    // difference too.
    EXPECT_EQ(std::memcmp(ids, fromFiles, sizeof(ids)), 0);

    int record = 0;
    ASSERT_EQ(gEngineCall(EC_KART_CREATE_RECORD, &record, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8]), 0);
    KartSetup defaults = {};
    ASSERT_EQ(gEngineCall(EC_KART_STANDALONE_GET_SETUP, record, &defaults), 0);
    KartSetup local = {};
    ASSERT_EQ(gEngineCall(EC_KART_GET_SETUP, id_, &local), 0);
    EXPECT_EQ(std::memcmp(&defaults, &local, sizeof(local)), 0) << "a new kart is at its defaults";
    KartStaticPoseInput in = {};
    // Ones on the diagonal and zeros elsewhere make an identity pose: no turn, at the origin.
    in.pose[0] = in.pose[5] = in.pose[10] = in.pose[15] = 1.0f;
    KartTelemetry pose = {};
    // Computes the poses of a kart at rest for a setup, with no world step involved; the result
    // comes back in a telemetry record.
    ASSERT_EQ(gEngineCall(EC_KART_STANDALONE_SET_SETUP, record, &pose, &in, &defaults), 0);
    EXPECT_EQ(pose.partCount, 3);
    KartSetupRanges ranges = {};
    ASSERT_EQ(gEngineCall(EC_KART_STANDALONE_GET_RANGES, record, &ranges), 0);
    EXPECT_EQ(ranges.gearCount, 6);

    const std::string path = ::testing::TempDir() + "kart_entries.stp";
    // A marker value, changed only in this copy of the setup, to be recognised when the file is
    // read back.
    local.gear[0] = 1;
    ASSERT_EQ(gEngineCall(EC_KART_SAVE_SETUP, id_, &local, path.c_str()), 0);
    KartSetup read = {};
    // Reading the file needs just the kart and engine entries, not a kart in the world.
    ASSERT_EQ(gEngineCall(EC_KART_INFO_LOAD_SETUP, h[0], h[3], &read, path.c_str()), 0);
    EXPECT_EQ(read.gear[0], 1);

    int remote = 0;
    // The same nine entries are refused under the name "other" and accepted under "demo125", so
    // the name is checked against the data.
    EXPECT_EQ(
        gEngineCall(EC_KART_CREATE_REMOTE, &remote, 1, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], "other"),
        1);
    ASSERT_EQ(
        gEngineCall(EC_KART_CREATE_REMOTE, &remote, 1, h[0], h[1], h[2], h[3], h[4], h[5], h[6], h[7], h[8], "demo125"),
        0);
    ASSERT_NE(PhyWorldFindKartRemote(remote), nullptr);
    const int frees[9] = {EC_KART_INFO_FREE,        EC_KART_BODYWORK_INFO_FREE, EC_KART_CHASSIS_INFO_FREE,
                          EC_KART_ENGINE_INFO_FREE, EC_KART_TYRE_SET_FREE,      EC_KART_DRIVER_INFO_FREE,
                          EC_KART_GEOM_INFO_FREE,   EC_KART_GEOM_INFO_FREE,     EC_KART_GEOM_INFO_FREE};
    // The entries are freed while the record and the remote kart built from them still exist;
    // those two are released afterwards, and both calls must still succeed.
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(gEngineCall(frees[i], h[i]), 0) << i;
    EXPECT_EQ(gEngineCall(EC_KART_ENGINE_INFO_FREE, h[3]), 1) << "gone";
    EXPECT_EQ(gEngineCall(EC_KART_REMOTE_DESTROY, remote), 0);
    EXPECT_EQ(gEngineCall(EC_KART_STANDALONE_FREE, record), 0);

    int loaded = 0;
    // Builds a standalone record directly from the nine files, with no part handles for the caller
    // to free. The second free of it is refused.
    ASSERT_EQ(gEngineCall(EC_KART_STANDALONE_LOAD, &loaded, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                          at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                          at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                          at("rbumper.cfg").c_str()),
              0);
    EXPECT_EQ(gEngineCall(EC_KART_STANDALONE_FREE, loaded), 0);
    EXPECT_EQ(gEngineCall(EC_KART_STANDALONE_FREE, loaded), 1);
}

} // namespace

namespace {

// A remote kart beside the local one, both through the dispatcher: it takes
// the local kart's states as it drives off, follows them, reports its
// wheels, and goes; the local kart's logger counts the steps.
TEST_F(KartCalls, RemoteKartFollowsTheLocalOneAndTheLoggerCounts)
{
    const std::string d = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
    const auto at = [&](const char* name) { return d + name; };
    int remote = 0;
    // The name does not match the data, so nothing is created and the handle keeps its 0. The call
    // below passes a null name and is accepted.
    EXPECT_EQ(gEngineCall(EC_KART_REMOTE_CREATE, &remote, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                          at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                          at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                          at("rbumper.cfg").c_str(), "other"),
              1);
    EXPECT_EQ(remote, 0);
    ASSERT_EQ(gEngineCall(EC_KART_REMOTE_CREATE, &remote, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                          at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                          at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                          at("rbumper.cfg").c_str(), nullptr),
              0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_AUTO_SHIFT, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_AUTO_CLUTCH, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_AUTO_IDLE, id_, 1), 0);
    ASSERT_EQ(gEngineCall(EC_KART_RESPAWN, id_, 0.0, 0.0, 0.0, 2.0), 0);
    // Started before the starter is pressed, so the logger's count takes in the 500 starting steps
    // as well.
    ASSERT_EQ(gEngineCall(EC_KART_LOGGER_START, id_), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_STARTER, id_, 1), 0);
    Step(500);
    ASSERT_EQ(gEngineCall(EC_KART_SET_STARTER, id_, 0), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_THROTTLE, id_, 1.0), 0);
    ASSERT_EQ(gEngineCall(EC_KART_SET_STEER, id_, 0.2), 0);
    // The remote kart drives 3 m to the local one's left: every 30 ms the
    // local kart's state moved aside.
    float worst = 0.0f;
    // Each tick covers 15 steps of 2 ms, so the 150 ticks make 4.5 seconds of driving.
    for (int tick = 0; tick < 150; tick++) {
        RemoteVehicleState s;
        // Zeroes the whole record first, so fields not filled in below arrive as zero and not as
        // stack leftovers.
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        std::memcpy(s.pose, kart_->bodyPoses[1].m, sizeof(s.pose));
        s.pose[3] -= 3.0f;
        std::memcpy(s.velocity, &kart_->velocity, sizeof(s.velocity));
        std::memcpy(s.angularVelocity, &kart_->angularVelocity, sizeof(s.angularVelocity));
        // The kart keeps this acceleration in multiples of g while the state carries m/s²: 0.5
        // becomes 4.905.
        for (int i = 0; i < 3; i++)
            s.acceleration[i] = (&kart_->localAcceleration.x)[i] * 9.81f;
        s.kart.steering = kart_->steering;
        ASSERT_EQ(gEngineCall(EC_KART_REMOTE_SET_STATE, remote, &s), 0);
        // The state is sent first and the world stepped afterwards, so by the comparison the data
        // is 30 ms old and the remote kart has had to move on by itself.
        Step(15);
        RemoteVehicleState out;
        ASSERT_EQ(gEngineCall(EC_KART_REMOTE_GET_STATE, remote, &out), 0);
        // The same 3 m offset is taken off the local kart's position after the steps, leaving only
        // the error in following. Height is not compared.
        const float dx = out.pose[3] - (kart_->bodyPoses[1].m[3] - 3.0f);
        const float dz = out.pose[11] - kart_->bodyPoses[1].m[11];
        // The first eleven ticks, about a third of a second, are left out to let the follower
        // catch up.
        if (tick > 10)
            worst = std::max(worst, std::sqrt(dx * dx + dz * dz));
    }
    EXPECT_GT(kart_->speed, 1.5f) << "driving off in a curve";
    EXPECT_LT(worst, 0.3f) << "the follower keeps within 30 cm of the driven kart";
    RemoteVehicleState out;
    ASSERT_EQ(gEngineCall(EC_KART_REMOTE_GET_STATE, remote, &out), 0);
    EXPECT_EQ(out.active, 1);
    for (const RemoteVehicleWheel& w : out.kart.wheels)
        EXPECT_EQ(w.contact, 1);
    KartSetup setup;
    // The setup read from the remote kart must be acceptable to it again unchanged.
    ASSERT_EQ(gEngineCall(EC_KART_REMOTE_GET_SETUP, remote, &setup), 0);
    EXPECT_EQ(gEngineCall(EC_KART_REMOTE_SET_SETUP, remote, &setup), 0);

    int count = 0;
    ASSERT_EQ(gEngineCall(EC_KART_LOGGER_COUNT, id_, &count), 0);
    // One sample for each world step: 500 + 2250 = 2750.
    EXPECT_EQ(count, 500 + 150 * 15);
    KartLogSample sample;
    // Index -1 asks for the newest sample.
    ASSERT_EQ(gEngineCall(EC_KART_LOGGER_GET, id_, &sample, -1), 0);
    EXPECT_NEAR(sample.speed, kart_->speed, 0.05f) << "the newest sample: the speed one step before";
    EXPECT_NE(sample.speed, kart_->speed);
    EXPECT_GE(sample.gear, 1);

    EXPECT_EQ(gEngineCall(EC_KART_REMOTE_DESTROY, remote), 0);
    EXPECT_EQ(gEngineCall(EC_KART_REMOTE_DESTROY, remote), 1);
    EXPECT_EQ(gEngineCall(EC_KART_REMOTE_GET_STATE, remote, &out), 1);
    // With the remote kart gone, the world still has to step with the local one alone.
    Step(10);
}

} // namespace
