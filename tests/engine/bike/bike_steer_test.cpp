// Steering control of the demo bike on flat ground: the lean target of each
// input, the fallen rider's torque, the pinned bars of mode 3, the bars at a
// walking pace, a standstill with every assist, a negative assist strength,
// lean steps at speed, and the feedback channels.
#include "engine/bike/bike_steer.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_logger.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/bike_telemetry.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

class BikeSteerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        const Vec3 origin = {0, 0, 0}, up = {0, 1, 0};
        ASSERT_EQ(PhyWorldSetGroundPlane(1, &origin, &up), 0);
        ASSERT_EQ(BikeCreate(&id_, 1, (kDemoData + "bikes/demo1000/demo1000.cfg").c_str(),
                             (kDemoData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                             (kDemoData + "rider/racer.cfg").c_str(), 1, variant_, 1),
                  0);
        bike_ = PhyWorldFindBikeLocal(id_);
        ASSERT_NE(bike_, nullptr);
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    }
    void TearDown() override { PhyShutdown(); }

    void Steps(int n) { PhyWorldStep(1, n * PhyStepMs()); }

    // Sends the bike along +z at speed m/s, wheels rolling, in top gear's
    // neighbour so the engine holds the speed with a little throttle.
    void Launch(float speed)
    {
        for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->frontSuspension.body,
                          bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body, bike_->rider.body})
            if (b)
                dBodySetLinearVel(b, 0.0f, 0.0f, speed);
        for (int i = 0; i < 2; i++) {
            dBodyID w = bike_->wheels[i].body;
            const float r = static_cast<float>(bike_->wheels[i].tyre->radius);
            Mat4 m;
            PhyGetBodyMatrix(w, &m, nullptr);
            const Vec3 axle = Col(m, 0) * (speed / r);
            dBodySetAngularVel(w, axle.x, axle.y, axle.z);
        }
        // The standstill hold judges by the speed of the last post-step.
        bike_->derived.speed = speed;
        Steps(1);
    }

    bool Finite() const
    {
        for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->wheels[0].body, bike_->wheels[1].body}) {
            const dReal* p = dBodyGetPosition(b);
            const dReal* v = dBodyGetLinearVel(b);
            for (int k = 0; k < 3; k++)
                if (!std::isfinite(p[k]) || !std::isfinite(v[k]))
                    return false;
        }
        const BikeSteerState& st = bike_->step.steer;
        return std::isfinite(st.leanTarget) && std::isfinite(st.leanIntegral) && std::isfinite(bike_->step.steerTorque);
    }

    // Mass-centre lean each 10 ms over seconds after a lean input at speed.
    std::vector<double> LeanStep(float speed, float input, float seconds)
    {
        BikeSetSteerAssist(id_, 0, 0.15f);
        Launch(speed);
        BikeSetLean(id_, input);
        std::vector<double> out;
        for (int t = 0; t < static_cast<int>(seconds * 100.0f); t++) {
            Steps(5);
            out.push_back(bike_->step.massCentreLean);
        }
        return out;
    }

    int variant_ = 0;
    int id_ = 0;
    LocalBike* bike_ = nullptr;
};

class BikeSteerVariantTest : public BikeSteerTest {
protected:
    void SetUp() override
    {
        variant_ = 1;
        BikeSteerTest::SetUp();
    }
};

// The rear tyre's ground frame takes the chassis turned about its forward
// axis: lean = -angle.
void RollChassis(LocalBike* bike, double angleDeg)
{
    dMatrix3 r;
    dRFromAxisAndAngle(r, 0, 0, 1, static_cast<dReal>(angleDeg * MTH_DEG_TO_RAD));
    dBodySetRotation(bike->chassis.body, r);
}

TEST(BikeGripLeanTest, FlatRoadGivesTheGripAngleAndScalesBelow6Ms)
{
    EXPECT_NEAR(BikeGripLean(0.0, 1.0, 20.0), 45.0, 1e-6);
    EXPECT_NEAR(BikeGripLean(0.0, 0.8666 * 1.4, 30.0), std::atan(0.8666 * 1.4) * 180.0 / MTH_PI, 1e-6);
    // Under 1 m of radius the limit is 90, then the walking-pace scale.
    EXPECT_NEAR(BikeGripLean(0.0, 1.0, 3.0), 45.0, 1e-6);
    EXPECT_EQ(BikeGripLean(0.0, 1.0, 0.0), 0.0);
    EXPECT_EQ(BikeGripLean(0.0, 0.0, 20.0), 0.0); // no grip, no lean
    // Banked towards the turn the road allows more.
    EXPECT_GT(BikeGripLean(0.1, 1.0, 20.0), BikeGripLean(-0.1, 1.0, 20.0));
}

TEST_F(BikeSteerVariantTest, InputTableGivesItsTargetsAndHalfThemAt3Ms)
{
    struct Case {
        float input;
        double target;
    };
    const Case cases[] = {{0.4f, 24.0}, {0.7f, 45.0}, {1.0f, 80.0}, {-0.7f, -45.0}};
    for (const Case& c : cases) {
        for (float speed : {20.0f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "input " << c.input << " at " << speed);
            ASSERT_EQ(BikeRespawn(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
            BikeSetSteerAssist(id_, 0, 0.15f);
            Launch(speed);
            BikeSetLean(id_, c.input);
            const double v = bike_->derived.speed;
            Steps(1);
            const double expected = speed > 6.0f ? c.target : c.target * v / 6.0;
            EXPECT_NEAR(bike_->step.steer.leanTarget, expected, 1e-6);
            if (speed < 6.0f) {
                EXPECT_NEAR(bike_->step.steer.leanTarget, c.target / 2.0, std::fabs(c.target) * 0.03);
            }
        }
    }
}

TEST_F(BikeSteerTest, FallenRiderTorqueFollowsTheLean)
{
    struct Case {
        double lean, torque;
    };
    const Case cases[] = {{59.0, 100.0 / 60.0}, {61.0, 100.0}, {-59.0, -100.0 / 60.0}, {-61.0, -100.0}, {0.0, 100.0}};
    bike_->rider.fallen = 1;
    bike_->derived.speed = 25.0; // past 20 m/s the speed factor is 1
    for (const Case& c : cases) {
        RollChassis(bike_, -c.lean);
        BikeSteerStep(bike_, 0.002f);
        EXPECT_NEAR(bike_->step.steer.lean, c.lean, 1e-3);
        EXPECT_NEAR(bike_->step.steerTorque, c.torque, 0.01) << c.lean;
    }
    // Slower than 4 m/s the fallen bike's bars get nothing.
    bike_->derived.speed = 3.0;
    BikeSteerStep(bike_, 0.002f);
    EXPECT_EQ(bike_->step.steerTorque, 0.0);
}

TEST_F(BikeSteerTest, ModeThreePinsTheBarsWithinTheLock)
{
    ASSERT_EQ(BikeRespawnHeld(id_, 0.0f, 0.0f, 0.0f, 0.0f, 0), 0);
    BikeSetSteerMode(id_, 3);
    const double lock = bike_->steering.lock;
    const struct {
        float input;
        double angle;
    } cases[] = {{10.0f, -10.0}, {-15.0f, 15.0}, {40.0f, -lock}, {-90.0f, lock}};
    for (const auto& c : cases) {
        BikeSetSteerAngle(id_, c.input);
        Steps(200);
        EXPECT_NEAR(bike_->step.steerAngle, c.angle, 0.3) << c.input;
    }
    // Back in mode 0 the bars turn freely to the lock again.
    BikeSetSteerMode(id_, 0);
    Steps(1);
    EXPECT_EQ(bike_->step.steer.pinned, 0);
}

TEST_F(BikeSteerTest, WalkingPaceOnlyCentresTheBars)
{
    Launch(0.9f);
    BikeSetLean(id_, 1.0f);
    for (int i = 0; i < 3; i++) {
        const float angle = bike_->step.steerAngle;
        ASSERT_GT(bike_->derived.speed, 0.5); // above the standstill hold
        ASSERT_LT(bike_->derived.speed, 1.0);
        Steps(1);
        const BikeSteerState& st = bike_->step.steer;
        EXPECT_EQ(bike_->step.standstill, 0);
        EXPECT_EQ(st.targetAngle, 0.0f);
        EXPECT_EQ(st.termP, 0.0f);
        EXPECT_EQ(st.termD, 0.0f);
        EXPECT_FLOAT_EQ(st.pdError, angle);
    }
}

TEST_F(BikeSteerTest, StandstillWithEveryAssistStaysFinite)
{
    for (int slide : {1, 2}) {
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
        BikeSetSteerAssist(id_, 3, 1.0f);
        BikeSetSlideAssist(id_, slide, 1.0f);
        BikeSetLean(id_, 1.0f);
        for (int i = 0; i < 50; i++) {
            Steps(10);
            ASSERT_TRUE(Finite()) << "slide " << slide << " step " << i * 10;
        }
        EXPECT_TRUE(std::isfinite(bike_->step.steer.leanErrorRate));
    }
}

TEST_F(BikeSteerTest, NegativeAssistStrengthSteersAsNone)
{
    std::vector<double> runs[2];
    const float strengths[2] = {-1.0f, 0.0f};
    for (int k = 0; k < 2; k++) {
        // Each from a world of its own, so only the strength differs.
        TearDown();
        SetUp();
        BikeSetSteerAssist(id_, 1, strengths[k]);
        Launch(15.0f);
        BikeSetLean(id_, 0.3f);
        for (int i = 0; i < 300; i++) {
            Steps(1);
            runs[k].push_back(bike_->step.steer.leanTarget);
        }
    }
    EXPECT_EQ(runs[0], runs[1]);
    EXPECT_GT(std::fabs(runs[1].back()), 1.0); // the target did move
}

// Besides the steps at speed, a slow bend's deep step: there a roll-in too
// quick for the bars to catch took the bike past its target to the ground.
TEST_F(BikeSteerTest, LeanStepsSettleWithoutGrowingWeave)
{
    const struct {
        float speed, input;
    } steps[] = {{20.0f, 0.5f}, {50.0f, 0.5f}, {12.0f, 0.75f}, {16.0f, 0.75f}};
    for (const auto& step : steps) {
        const float speed = step.speed;
        SCOPED_TRACE(testing::Message() << speed << " m/s, input " << step.input);
        TearDown();
        SetUp();
        const std::vector<double> lean = LeanStep(speed, step.input, 4.0f);
        ASSERT_EQ(lean.size(), 400u);
        double final = 0.0;
        for (int t = 300; t < 400; t++)
            final += lean[static_cast<size_t>(t)] / 100.0;
        double peak = 0.0;
        int settled = 0;
        for (int t = 0; t < 400; t++) {
            peak = std::max(peak, lean[static_cast<size_t>(t)]);
            if (std::fabs(lean[static_cast<size_t>(t)] - final) > 0.1 * final)
                settled = t + 1;
        }
        const auto swing = [&](int from) {
            const auto a = lean.begin() + from, b = a + 100;
            return *std::max_element(a, b) - *std::min_element(a, b);
        };
        std::printf("%.0f m/s: lean %.1f (target %.1f), peak %.1f, settled in %.2f s, swing %.2f then %.2f\n", speed,
                    final, bike_->step.steer.leanTarget, peak, settled * 0.01, swing(200), swing(300));
        EXPECT_GT(final, 15.0);
        EXPECT_LT(peak, 1.2 * final);
        EXPECT_LE(settled * 0.01, 1.5);
        EXPECT_LE(swing(300), std::max(1.0, 1.1 * swing(200))); // not growing
        EXPECT_LT(swing(300), 0.1 * final);
    }
}

// A racing bike's lean at 50 m/s: steps of the requested lean to 45 and 50
// degrees, the speed held with the throttle in fourth gear, settle without
// running past the grip and hold for 5 s.
TEST_F(BikeSteerVariantTest, DeepLeanStepsHoldAt50Ms)
{
    const struct {
        float input;
        double lean;
    } steps[] = {{0.7f, 45.0}, {0.7f + 0.3f * 5.0f / 35.0f, 50.0}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << step.lean << " deg");
        TearDown();
        SetUp();
        BikeSetAutoShift(id_, 1);
        BikeSetShiftHelp(id_, 1);
        BikeSetAutoClutch(id_, 1);
        BikeSetSteerAssist(id_, 0, 0.15f);
        bike_->drive.gearbox.gear = bike_->drive.gearbox.target = 4;
        Launch(50.0f);
        BikeSetLean(id_, step.input);
        double peak = 0.0, low = 90.0, high = 0.0, slow = 100.0, fast = 0.0;
        for (int t = 0; t < 650; t++) {
            const double v = bike_->derived.speed;
            BikeSetThrottle(id_, static_cast<float>(std::clamp(0.3 + 0.3 * (50.0 - v), 0.0, 1.0)));
            Steps(5);
            ASSERT_EQ(bike_->rider.fallen, 0) << t;
            const double lean = bike_->step.massCentreLean;
            peak = std::max(peak, lean);
            if (t >= 150) { // the 5 s after the roll-in
                low = std::min(low, lean), high = std::max(high, lean);
                slow = std::min(slow, v), fast = std::max(fast, v);
            }
        }
        EXPECT_NEAR(bike_->step.steer.leanTarget, step.lean, 1e-5);
        std::printf("step to %.0f deg at 50 m/s: peak %.1f, then %.1f to %.1f at %.1f to %.1f m/s\n", step.lean, peak,
                    low, high, slow, fast);
        EXPECT_LT(peak, 1.15 * step.lean);
        EXPECT_GT(low, 0.95 * step.lean);
        EXPECT_LT(high, 1.15 * step.lean);
        EXPECT_GT(slow, 48.0);
        EXPECT_LT(fast, 52.0);
    }
}

TEST_F(BikeSteerTest, WheelAveragesHandOutTheChannelMeansOnce)
{
    Launch(10.0f);
    BikeSetLean(id_, 0.2f);
    float g[3], t[3], r[3];
    for (int c = 0; c < 3; c++)
        ASSERT_EQ(BikeTakeWheelAverages(id_, c, &g[c], &t[c], &r[c]), 0); // emptied
    double sums[3] = {0, 0, 0};
    for (int i = 0; i < 20; i++) {
        Steps(1);
        sums[0] += bike_->step.gravityMoment;
        sums[1] += static_cast<float>(bike_->step.steerTorque);
        sums[2] += bike_->step.steerRate;
    }
    for (int c = 0; c < 3; c++) {
        ASSERT_EQ(BikeTakeWheelAverages(id_, c, &g[c], &t[c], &r[c]), 0);
        EXPECT_NEAR(g[c], sums[0] / 20.0, 1e-3 * (1.0 + std::fabs(sums[0])));
        EXPECT_NEAR(t[c], sums[1] / 20.0, 1e-3 * (1.0 + std::fabs(sums[1])));
        EXPECT_NEAR(r[c], sums[2] / 20.0, 1e-3 * (1.0 + std::fabs(sums[2])));
        EXPECT_TRUE(std::isfinite(g[c]));
    }
    // Taken: nothing left until the next step.
    ASSERT_EQ(BikeTakeWheelAverages(id_, 1, &g[0], &t[0], &r[0]), 0);
    EXPECT_EQ(g[0], 0.0f);
    EXPECT_EQ(t[0], 0.0f);
    EXPECT_EQ(r[0], 0.0f);
    g[0] = t[0] = r[0] = 5.0f;
    EXPECT_EQ(BikeTakeWheelAverages(id_ + 100, 0, &g[0], &t[0], &r[0]), 1);
    EXPECT_EQ(g[0] + t[0] + r[0], 0.0f);
    EXPECT_EQ(BikeTakeWheelAverages(id_, 3, &g[0], &t[0], &r[0]), 1);
}

// The telemetry's and the logger's lean is the steering step's, in degrees:
// on flat ground the rear contact's own measure gives the same to hundredths;
// in the air, thrown up and rolled, they go on reading the steering step.
TEST_F(BikeSteerTest, ReadBacksLeanAsTheSteeringStep)
{
    const auto check = [&](const char* where) {
        SCOPED_TRACE(where);
        BikeTelemetry t;
        ASSERT_EQ(BikeGetTelemetry(id_, &t, -1), 0);
        BikeLogSample sample;
        BikeLoggerFill(bike_, &sample);
        float slot800;
        std::memcpy(&slot800, reinterpret_cast<const char*>(&sample) + 4 * 800, 4);
        const float lean = static_cast<float>(bike_->step.steer.lean);
        EXPECT_EQ(t.leanAngle, lean);
        EXPECT_EQ(slot800, lean);
    };
    LeanStep(20.0f, 0.5f, 2.0f);
    ASSERT_GT(std::fabs(bike_->step.steer.lean), 15.0);
    check("leaned on flat ground");
    EXPECT_NEAR(bike_->step.steer.lean, bike_->contact[1].contact_lean_deg, 0.01);

    for (dBodyID b : {bike_->chassis.body, bike_->steering.body, bike_->frontSuspension.body,
                      bike_->rearSuspension.body, bike_->wheels[0].body, bike_->wheels[1].body, bike_->rider.body})
        if (b) {
            const dReal* p = dBodyGetPosition(b);
            dBodySetPosition(b, p[0], p[1] + 3.0f, p[2]);
        }
    const dReal* w = dBodyGetAngularVel(bike_->chassis.body);
    Mat4 m;
    PhyGetBodyMatrix(bike_->chassis.body, &m, nullptr);
    const Vec3 roll = Col(m, 2) * 8.0f;
    dBodySetAngularVel(bike_->chassis.body, w[0] + roll.x, w[1] + roll.y, w[2] + roll.z);
    const double before = bike_->step.steer.lean;
    Steps(50);
    ASSERT_EQ(bike_->contact[1].in_contact, 0);
    EXPECT_GT(std::fabs(bike_->step.steer.lean - before), 5.0);
    check("in the air");
}

} // namespace
