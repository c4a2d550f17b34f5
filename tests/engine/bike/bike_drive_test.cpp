// The demo bike's engine, gearbox, chain, brakes and aerodynamics on a flat
// ground plane, held upright by the test (the steering is not its own yet):
// a standing start through the gears to top speed, a stop from 200 km/h,
// and the sub-steps' edge cases on the same record.
#include "engine/bike/bike_drive.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/track_surface.h"
#include "engine/physics/world_services.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kDt = 0.002f;

// The demo bike alone on an endless flat plane, placed free (engine idling).
class BikeDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        const Vec3 origin = {0, 0, 0}, up = {0, 1, 0};
        ASSERT_EQ(PhyWorldSetGroundPlane(1, &origin, &up), 0);
        ASSERT_EQ(DemoBikeCreateBike(&id_, 1), 0);
        bike_ = PhyWorldFindBikeLocal(id_);
        ASSERT_NE(bike_, nullptr);
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
    }
    void TearDown() override { PhyShutdown(); }

    void Aids()
    {
        BikeSetAutoShift(id_, 1);
        BikeSetShiftHelp(id_, 1);
        BikeSetAutoClutch(id_, 1);
    }

    // One world step with the chassis held upright and the bars straight.
    void Step()
    {
        Mat4 m;
        PhyGetBodyMatrix(bike_->chassis.body, &m, &bike_->massState.chassisCentre);
        const Vec3 fwd = Col(m, 2);
        const float roll = std::asin(Clampf(Col(m, 0).y, -1.0f, 1.0f));
        const float rate = Dot(V3(dBodyGetAngularVel(bike_->chassis.body)), fwd);
        const Vec3 t = fwd * -(20000.0f * roll + 2000.0f * rate);
        dBodyAddTorque(bike_->chassis.body, t.x, t.y, t.z);
        if (bike_->steering.headMotor) {
            const float a = static_cast<float>(bike_->step.steerAngle * MTH_DEG_TO_RAD);
            const float r = static_cast<float>(bike_->step.steerRate * MTH_DEG_TO_RAD);
            dJointAddAMotorTorques(bike_->steering.headMotor, -(400.0f * a + 20.0f * r), 0.0f, 0.0f);
        }
        PhyWorldStep(1, PhyStepMs());
        maxPitch_ = std::max(maxPitch_, static_cast<float>(bike_->step.pitch));
        minGear_ = std::min(minGear_, bike_->drive.gearbox.gear);
        stalled_ |= bike_->run.stalled != 0;
    }

    bool Finite() const
    {
        for (dBodyID b : {bike_->chassis.body, bike_->wheels[0].body, bike_->wheels[1].body}) {
            const dReal* p = dBodyGetPosition(b);
            const dReal* v = dBodyGetLinearVel(b);
            for (int k = 0; k < 3; k++)
                if (!std::isfinite(p[k]) || !std::isfinite(v[k]))
                    return false;
        }
        return std::isfinite(bike_->run.engineSpeed) && std::isfinite(bike_->drive.engine.clutchTorque);
    }

    // Peak power of the current map (W) and the drag area of the rider's
    // posture: where the two balance the bike runs out of speed.
    double BalanceSpeed() const
    {
        const BikeEngine& e = bike_->engine;
        const EngineMapping& m = e.maps[e.mapCurrent];
        double peak = 0.0;
        for (int k = 1; k <= 1000; k++) {
            const float x = k / 1000.0f * e.limiters[0];
            float t = 0.0f;
            VehCurveEval(&m.torque, x, &t);
            peak = std::max(peak, x * 2.0 * MTH_PI * t);
        }
        const BikeAero& a = bike_->aero;
        const double cda = a.maxCdA - (a.maxCdA - a.minCdA) * (bike_->rider.pitch + 1.0) / 3.0;
        const double rho = bike_->world->weather.airDensity;
        return std::cbrt(peak * bike_->gearbox.efficiency / (0.5 * rho * cda));
    }

    int id_ = 0;
    LocalBike* bike_ = nullptr;
    float maxPitch_ = -1e9f;
    int minGear_ = 100;
    bool stalled_ = false;
};

TEST_F(BikeDriveTest, StandingStartThroughTheGearsToTopSpeed)
{
    Aids();
    ASSERT_EQ(bike_->drive.gearbox.gear, 0);
    for (int i = 0; i < 250; i++)
        Step();
    EXPECT_EQ(bike_->run.stalled, 0);
    EXPECT_NEAR(bike_->run.engineSpeed, bike_->engine.idleSpeed, 3.0);

    BikeSetThrottle(id_, 1.0f);
    int lastGear = 0;
    std::vector<int> order;
    double t100 = -1.0;
    int steps = 0;
    double prevSpeed = 0.0;
    for (; steps < 60000; steps++) {
        Step();
        const int g = bike_->drive.gearbox.gear;
        if (g != lastGear) {
            order.push_back(g);
            if (g > 1) {
                EXPECT_EQ(bike_->drive.gearbox.result[0], SHIFT_RESULT_UP) << "into " << g;
            }
            lastGear = g;
        }
        if (t100 < 0.0 && bike_->derived.speed >= 100.0 / 3.6)
            t100 = (steps + 1) * kDt;
        // Settled: under 0.05 m/s gained over the last two seconds.
        if (steps % 1000 == 999) {
            if (steps > 10000 && bike_->derived.speed - prevSpeed < 0.05)
                break;
            prevSpeed = bike_->derived.speed;
        }
    }
    ASSERT_TRUE(Finite());
    ASSERT_GE(order.size(), 5u);
    for (size_t i = 0; i < order.size(); i++)
        EXPECT_EQ(order[i], static_cast<int>(i) + 1) << i;
    EXPECT_GE(lastGear, 5);
    EXPECT_GE(t100, 2.5);
    EXPECT_LE(t100, 4.5);
    EXPECT_LT(maxPitch_, 30.0f);
    EXPECT_EQ(bike_->drive.engine.broken, 0);
    for (int g = 1; g <= 6; g++)
        EXPECT_EQ(bike_->drive.gearbox.broken[g], 0) << g;
    const double top = bike_->derived.speed, balance = BalanceSpeed();
    std::printf("0-100 km/h %.2f s, top %.1f km/h of %.1f, after %.1f s, gear %d\n", t100, top * 3.6, balance * 3.6,
                steps * kDt, lastGear);
    EXPECT_GE(top, 0.85 * balance);
    EXPECT_LE(top, 1.0 * balance);
}

// Tucked in by the automatic fore/aft lean the rider cuts the drag area to
// its smallest: the top speed rises with it, to the same share of the speed
// where power and drag balance.
TEST_F(BikeDriveTest, TuckRaisesTheTopSpeedWithTheSmallerDragArea)
{
    Aids();
    const double upright = BalanceSpeed();
    BikeSetAutoRiderLean(id_, 2);
    BikeSetThrottle(id_, 1.0f);
    double prevSpeed = 0.0;
    for (int steps = 0; steps < 60000; steps++) {
        Step();
        if (steps % 1000 == 999) {
            if (steps > 10000 && bike_->derived.speed - prevSpeed < 0.05)
                break;
            prevSpeed = bike_->derived.speed;
        }
    }
    ASSERT_TRUE(Finite());
    EXPECT_EQ(bike_->rider.fallen, 0);
    EXPECT_EQ(bike_->rider.pitch, 2.0);
    const BikeAero& a = bike_->aero;
    const double top = bike_->derived.speed, balance = BalanceSpeed();
    EXPECT_NEAR(balance / upright, std::cbrt((a.maxCdA - (a.maxCdA - a.minCdA) / 3.0) / a.minCdA), 1e-6);
    std::printf("tucked top %.1f km/h of %.1f (upright balance %.1f)\n", top * 3.6, balance * 3.6, upright * 3.6);
    EXPECT_GE(top, 0.85 * balance);
    EXPECT_LE(top, 1.0 * balance);
    EXPECT_GT(top, upright);
}

// From 200 km/h with the levers set from the brake figures: the deceleration
// is what the brake torques, drag and engine braking give, the gearbox steps
// down without stalling, and the discs heat, then cool to the air and no
// further.
TEST_F(BikeDriveTest, StopFrom200KmhWithTheDecelerationItsForcesGive)
{
    Aids();
    BikeSetThrottle(id_, 1.0f);
    int steps = 0;
    while (bike_->derived.speed < 200.0 / 3.6 && steps++ < 20000)
        Step();
    ASSERT_GE(bike_->derived.speed, 200.0 / 3.6);
    const int topGear = bike_->drive.gearbox.gear;
    BikeSetThrottle(id_, 0.0f);

    const double mass = bike_->step.bikeMass + bike_->rider.bodyMass, g = 9.81;
    // 0.75 g at the front, 0.05 g at the rear with the discs at their
    // optimum; drag and engine braking add to it. The rider's body presses
    // forward on the bars and tank as he would.
    const double share[2] = {0.75, 0.05};
    double lever[2], radius[2], spin[2];
    for (int i = 0; i < 2; i++) {
        const BikeWheel& w = bike_->wheels[i];
        radius[i] = w.tyre->radius;
        const double torque = share[i] * mass * g * radius[i] - 2.0 * w.friction;
        const double z = w.brakeDeadzone * w.leverages[w.leverageCurrent].ratio;
        const double full = bike_->setupValues.brakeFactor[i] * w.discs[w.discCurrent].pressureToTorque;
        lever[i] = z + torque / full * (1.0 - z);
        ASSERT_LT(lever[i], 1.0);
        dMass m;
        dBodyGetMass(w.body, &m);
        spin[i] = m.I[0] / (radius[i] * radius[i]);
    }
    // Off the throttle for half a second, then the levers squeezed over a
    // quarter of a second, as a rider does.
    for (int i = 0; i < 250; i++)
        Step();
    for (int i = 1; i <= 125; i++) {
        BikeSetFrontBrake(id_, static_cast<float>(lever[0] * i / 125.0));
        BikeSetRearBrake(id_, static_cast<float>(lever[1] * i / 125.0));
        Step();
    }

    const double v0 = bike_->derived.speed;
    const BikeAero& a = bike_->aero;
    const double cda = a.maxCdA - (a.maxCdA - a.minCdA) * (bike_->rider.pitch + 1.0) / 3.0;
    double force = 0.0, hottest = 0.0, travel = 0.0;
    float rearLoad = 1e9f;
    int n = 0;
    while (bike_->derived.speed > 5.0 && n < 10000) {
        const double v = bike_->derived.speed;
        Step();
        n++;
        travel = std::max(travel, static_cast<double>(bike_->frontState.travel));
        rearLoad = std::min(rearLoad, bike_->contact[BIKE_WHEEL_REAR].radial_force);
        double f = 0.5 * bike_->drive.aero.airDensity * cda * v * v + bike_->drive.aero.wingDrag;
        for (int i = 0; i < 2; i++)
            f += (bike_->drive.brakes.torque[i] + bike_->wheels[i].friction) / radius[i];
        f -= bike_->drive.chain.wheelTorque / radius[1];
        force += f;
        hottest = std::max(hottest, static_cast<double>(bike_->run.discTemperature[0]));
        ASSERT_EQ(bike_->run.stalled, 0) << "at " << v;
    }
    ASSERT_TRUE(Finite());
    const double measured = (v0 - bike_->derived.speed) / (n * kDt);
    const double expected = force / n / (mass + spin[0] + spin[1]);
    const double stroke = bike_->geometry.frontLength;
    std::printf("braking from %.0f km/h in gear %d: %.2f m/s2 measured, %.2f from the forces; fork %.0f of %.0f mm, "
                "rear load at least %.0f N\n",
                v0 * 3.6, topGear, measured, expected, travel * 1000.0, stroke * 1000.0, rearLoad);
    EXPECT_GT(measured, 0.8 * g);
    EXPECT_NEAR(measured / expected, 1.0, 0.1);
    // Not over the front: the rear tyre stays on the road, and the fork
    // keeps a fifth of its stroke in hand.
    EXPECT_GT(rearLoad, 0.0f);
    EXPECT_LT(travel, 0.8 * stroke);

    // To a stop: the gearbox steps down, the engine keeps running.
    for (int i = 0; i < 2000 && bike_->derived.speed > 0.3; i++)
        Step();
    EXPECT_LE(minGear_, 2);
    EXPECT_LT(minGear_, topGear);
    EXPECT_FALSE(stalled_);
    EXPECT_GT(bike_->run.engineSpeed, bike_->engine.stallSpeed);

    // Stationary, levers released: the discs cool to the air and stay there.
    const float air = bike_->world->weather.airTemperature;
    EXPECT_GT(hottest, air + 50.0);
    BikeSetFrontBrake(id_, 0.0f);
    BikeSetRearBrake(id_, 0.0f);
    bike_->step.frontBrake = bike_->step.rearBrake = 0.0;
    bike_->step.wheelSpin[0] = bike_->step.wheelSpin[1] = 0.0;
    bike_->derived.speed = 0.0;
    float lowest = 1e9f;
    for (int i = 0; i < 200000; i++) {
        BikeBrakeStep(bike_, kDt);
        lowest = std::min({lowest, bike_->run.discTemperature[0], bike_->run.discTemperature[1]});
    }
    EXPECT_EQ(bike_->run.discTemperature[0], air);
    EXPECT_EQ(bike_->run.discTemperature[1], air);
    EXPECT_EQ(lowest, air);
}

// ---- sub-steps on the placed demo bike ----------------------------------

class EngineStepTest : public BikeDriveTest {
protected:
    void SetUp() override
    {
        BikeDriveTest::SetUp();
        bike_->drive.gearbox.throttle = 0.0;
        bike_->drive.gearbox.clutch = 1.0;
    }
};

TEST_F(EngineStepTest, StallAndBreakingSpeedsAreStrictBounds)
{
    LocalBike* b = bike_;
    b->run.engineSpeed = b->engine.stallSpeed;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->run.stalled, 0);
    b->run.engineSpeed = std::nextafter(static_cast<double>(b->engine.stallSpeed), 0.0);
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->run.stalled, 1);

    // At exactly the breaking speed no instant breakage: the damage grows by
    // 999^3 x 0.0005 x dt (0.999 is not exact in binary: compared
    // relatively). A short step keeps it under the 100 that breaks; a whole
    // 2 ms step at that speed (997) breaks the engine through its damage.
    b->run.engineSpeed = b->engine.breakingSpeed;
    const float shortStep = 1e-4f;
    BikeEngineStep(b, shortStep);
    EXPECT_EQ(b->drive.engine.broken, 0);
    EXPECT_NEAR(b->drive.engine.overRevDamage / (999.0 * 999.0 * 999.0 * 0.0005 * shortStep), 1.0, 1e-6);
    b->run.engineSpeed = b->engine.breakingSpeed;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.broken, 1);
    b->drive.engine.broken = 0;
    b->drive.engine.overRevDamage = 0.0;
    // Past it the engine breaks at once and drags in proportion to speed.
    b->run.engineSpeed = b->engine.breakingSpeed * 1.001;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.broken, 1);
    b->run.engineSpeed = 100.0;
    b->drive.gearbox.throttle = 1.0;
    BikeEngineStep(b, kDt);
    EXPECT_NEAR(b->drive.engine.engineTorque, -b->engine.brokenTorque * 100.0, 1e-3);
}

TEST_F(EngineStepTest, TractionControlNeedsTheFrontWheelTurning)
{
    LocalBike* b = bike_;
    b->electronics.tcsLevel = 1;
    b->run.engineSpeed = 150.0;
    b->drive.gearbox.throttle = 1.0;
    b->step.wheelSpin[BIKE_WHEEL_REAR] = 100.0;
    b->step.wheelSpin[BIKE_WHEEL_FRONT] = 9.0;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.ecuFlags & 1, 0);
    b->step.wheelSpin[BIKE_WHEEL_FRONT] = 20.0;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.ecuFlags & 1, 1);
    EXPECT_EQ(b->run.appliedThrottle, 0.0);
}

// Between L - 4 km/h and L the limiter ramps from the rider's throttle, not
// from what the throttle map or traction control left of it.
TEST_F(EngineStepTest, PitLimiterRampsFromTheLatchedThrottle)
{
    LocalBike* b = bike_;
    ASSERT_EQ(BikeTogglePitLimiter(id_, 60.0f), 0);
    ASSERT_EQ(b->electronics.pitLimiterOn, 1);
    b->run.engineSpeed = 100.0;
    const float L = b->electronics.pitLimiterSpeed, L4 = b->electronics.pitLimiterLowSpeed;
    b->derived.speed = 0.5 * (L + L4);
    b->step.throttle = 0.2;
    b->drive.gearbox.throttle = 0.1;
    BikeEngineStep(b, kDt);
    EXPECT_NEAR(b->run.appliedThrottle, 0.2, 1e-12);
    EXPECT_EQ(b->drive.engine.pitCutting, 0);
    b->step.throttle = b->drive.gearbox.throttle = 0.9;
    BikeEngineStep(b, kDt);
    EXPECT_NEAR(b->run.appliedThrottle, 0.5, 1e-5);
    EXPECT_EQ(b->drive.engine.pitCutting, 1);
}

// Clutch fully pulled: nothing passes, the engine runs on its own inertia.
TEST_F(EngineStepTest, PulledClutchPassesNothing)
{
    LocalBike* b = bike_;
    b->run.engineSpeed = 100.0;
    b->drive.engine.engineOmega = static_cast<float>(2.0 * MTH_PI * 100.0);
    b->drive.shafts.inputSpeed = 0.0;
    b->drive.gearbox.throttle = 1.0;
    b->drive.gearbox.clutch = 1.0;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.clutchEngagement, 0.0);
    EXPECT_EQ(b->drive.engine.clutchTorque, 0.0);
    EXPECT_NEAR(b->run.engineSpeed - 100.0, b->drive.engine.engineTorque * kDt / b->engine.inertia / (2.0 * MTH_PI),
                1e-9);
}

// ---- gearbox ---------------------------------------------------------------

struct ShiftCase {
    const char* name;
    int gear;
    double speed;
    int direction;
    int shifting;
    int target;
};

TEST_F(BikeDriveTest, ShiftRequestsByGearAndSpeed)
{
    const ShiftCase cases[] = {
        {"up from first below 2.5 m/s: neutral", 1, 2.4, 1, 1, 0},
        {"up from first at 2.5 m/s: second", 1, 2.5, 1, 1, 2},
        {"down from first: nothing", 1, 10.0, -1, 0, 1},
        {"up from neutral: second", 0, 0.0, 1, 1, 2},
        {"down from neutral: first", 0, 0.0, -1, 1, 1},
        {"down from second below 2.5 m/s: neutral", 2, 2.4, -1, 1, 0},
        {"down from fourth: third", 4, 30.0, -1, 1, 3},
    };
    for (const ShiftCase& c : cases) {
        BikeGearboxState& gb = bike_->drive.gearbox;
        gb = BikeGearboxState{};
        gb.gear = gb.target = c.gear;
        bike_->derived.speed = c.speed;
        BikeStepState& s = bike_->step;
        s.shiftNew = 1;
        s.shiftDirection = c.direction;
        s.shiftFromPreload = 0;
        s.throttle = s.clutch = 0.0;
        EXPECT_EQ(BikeDrivelineStep(bike_, kDt), 0) << c.name;
        EXPECT_EQ(gb.shifting, c.shifting) << c.name;
        EXPECT_EQ(gb.target, c.target) << c.name;
    }
}

// Manual box without cut-off, throttle wide open: a button shift is dropped,
// the same shift from the held lever waits for the throttle to close.
TEST_F(BikeDriveTest, OpenThrottleDropsAButtonShiftAndHoldsAPreloadedOne)
{
    bike_->gearbox.cutOff = 0;
    BikeGearboxState& gb = bike_->drive.gearbox;
    BikeStepState& s = bike_->step;
    bike_->derived.speed = 20.0;
    auto shift = [&](int preload) {
        gb = BikeGearboxState{};
        gb.gear = gb.target = 3;
        bike_->inputs.shiftPreload = preload;
        s.shiftNew = 1;
        s.shiftDirection = 1;
        s.shiftFromPreload = preload != 0;
    };
    auto run = [&](int n, double throttle) {
        for (int i = 0; i < n; i++) {
            s.throttle = throttle;
            s.clutch = 0.0;
            BikeDrivelineStep(bike_, kDt);
            s.shiftNew = 0;
        }
    };
    shift(0);
    run(50, 1.0);
    EXPECT_EQ(gb.shifting, 0);
    EXPECT_EQ(gb.gear, 3);
    EXPECT_EQ(gb.result[0], SHIFT_RESULT_FAILED);

    shift(1);
    run(50, 1.0);
    EXPECT_EQ(gb.shifting, 1);
    EXPECT_EQ(gb.phase, SHIFT_WAIT_THROTTLE);
    run(100, 0.0);
    EXPECT_EQ(gb.shifting, 0);
    EXPECT_EQ(gb.gear, 4);
}

TEST_F(BikeDriveTest, GearBreaksWhenItsSynchroDamageReachesOne)
{
    bike_->run.gearWear[2] = std::nextafter(1.0f, 0.0f);
    bike_->run.gearWear[3] = 1.0f;
    bike_->step.shiftNew = 0;
    BikeDrivelineStep(bike_, kDt);
    EXPECT_EQ(bike_->drive.gearbox.broken[2], 0);
    EXPECT_EQ(bike_->drive.gearbox.broken[3], 1);
    bike_->drive.gearbox.gear = 3;
    EXPECT_EQ(BikeGearEngaged(bike_), 0);
    EXPECT_EQ(BikeReflectedInertia(bike_), bike_->gearbox.firstAxisInertia);
}

// Semi-automatic box: the pre-phase ramps, then a disengage check of its own
// (what an earlier failed shift summed is not carried in), neutral, engage
// and the post-phase ramps.
TEST_F(BikeDriveTest, SemiAutomaticShiftJudgesOnlyItsOwnDrive)
{
    BikeGearbox& cfg = bike_->gearbox;
    cfg.semiAutomatic = 1;
    cfg.deClutchTime = 0.02f, cfg.reClutchTime = 0.04f, cfg.liftTime = 0.02f, cfg.liftThrottle = 0.0f;
    cfg.blipTime = 0.02f, cfg.blipThrottle = 0.3f;
    BikeGearboxState& gb = bike_->drive.gearbox;
    gb.gear = gb.target = 2;
    gb.driveSum = 100.0; // left by an earlier shift
    gb.driveCount = 1;
    bike_->derived.speed = 20.0;
    BikeStepState& s = bike_->step;
    s.shiftNew = 1;
    s.shiftDirection = 1;
    s.shiftFromPreload = 0;
    int steps = 0;
    bool clutched = false;
    do {
        s.throttle = 0.5;
        s.clutch = 0.0;
        BikeDrivelineStep(bike_, kDt);
        clutched |= gb.clutch > 0.99;
        s.shiftNew = 0;
    } while (gb.shifting && ++steps < 500);
    EXPECT_EQ(gb.gear, 3);
    EXPECT_EQ(gb.result[0], SHIFT_RESULT_UP);
    EXPECT_FALSE(clutched); // an upshift lifts the throttle without the clutch
    EXPECT_EQ(gb.semiFlags, 2);
}

// ---- brakes ----------------------------------------------------------------

TEST_F(BikeDriveTest, BrakeDeadZoneAndDiscTemperature)
{
    BikeWheel& w = bike_->wheels[0];
    const BrakeDisc& d = w.discs[w.discCurrent];
    const double z = w.brakeDeadzone * w.leverages[w.leverageCurrent].ratio;
    bike_->step.wheelSpin[0] = 0.0;
    bike_->step.frontBrake = z;
    BikeBrakeStep(bike_, kDt);
    EXPECT_EQ(bike_->drive.brakes.torque[0], w.friction);
    EXPECT_NEAR(dJointGetHingeParam(w.hinge, dParamFMax), 2.0 * w.friction, 1e-6);

    const double sigma = d.optTemp * d.tempFactor;
    const double full = bike_->setupValues.brakeFactor[0] * d.pressureToTorque;
    const struct {
        double temperature, efficiency;
    } cases[] = {{d.optTemp, 1.0}, {d.optTemp + sigma, std::exp(-0.5)}, {d.optTemp - sigma, std::exp(-0.5)}};
    for (const auto& c : cases) {
        bike_->run.discTemperature[0] = static_cast<float>(c.temperature);
        bike_->step.frontBrake = 1.0;
        BikeBrakeStep(bike_, kDt);
        EXPECT_NEAR((bike_->drive.brakes.torque[0] - w.friction) / full, c.efficiency, 1e-5) << c.temperature;
    }
}

// ---- aerodynamics ------------------------------------------------------------

class AeroTest : public BikeDriveTest {
protected:
    Mat4 Pose() const
    {
        Mat4 m;
        PhyGetBodyMatrix(bike_->chassis.body, &m, &bike_->massState.chassisCentre);
        return m;
    }
    // The chassis-frame force one call adds to the chassis at velocity v
    // (chassis frame).
    template <class F> Vec3 ForceOf(Vec3 v, F step)
    {
        const Mat4 m = Pose();
        const Vec3 w = FromFrame(m, v);
        dBodySetLinearVel(bike_->chassis.body, w.x, w.y, w.z);
        dBodySetAngularVel(bike_->chassis.body, 0, 0, 0);
        dBodySetForce(bike_->chassis.body, 0, 0, 0);
        step();
        return ToFrame(m, V3(dBodyGetForce(bike_->chassis.body)));
    }
};

TEST_F(AeroTest, RidingBackwardDragsByDragAftWithoutLift)
{
    const BikeAero& a = bike_->aero;
    const float rho = bike_->world->weather.airDensity;
    const Vec3 f = ForceOf(Vec3{0.0f, 0.0f, -20.0f}, [&] { BikeAeroStep(bike_, kDt); });
    EXPECT_NEAR(f.z, a.dragAft * 0.5 * a.areaZ * rho * 400.0, 1e-2);
    EXPECT_NEAR(f.y, 0.0f, 1e-4f);
    const Vec3 g = ForceOf(Vec3{0.0f, 0.0f, 20.0f}, [&] { BikeAeroStep(bike_, kDt); });
    EXPECT_NEAR(g.y, 0.5 * a.cl * a.areaZ * rho * 400.0, 1e-2);
}

// A standing rider (kinds 1 and 2) lifts the drag point with his body: 5 cm
// at the full rise off the seat. With no lift the pitch torque about the
// mass centre gives the point's height.
TEST_F(AeroTest, StandingRiderLiftsTheDragPoint)
{
    bike_->aero.cl = 0.0;
    bike_->rider.kind = 1;
    float height[2];
    for (int i = 0; i < 2; i++) {
        bike_->rider.standRatio = i;
        dBodySetTorque(bike_->chassis.body, 0, 0, 0);
        const Vec3 f = ForceOf(Vec3{0.0f, 0.0f, 20.0f}, [&] { BikeAeroStep(bike_, kDt); });
        const Vec3 t = ToFrame(Pose(), V3(dBodyGetTorque(bike_->chassis.body)));
        ASSERT_LT(f.z, -1.0f);
        height[i] = t.x / f.z;
    }
    EXPECT_NEAR(height[1] - height[0], 0.05f, 1e-4f);
}

// Two wakes over the drag point: the thinner air wins, they do not add.
TEST_F(AeroTest, OverlappingWakesTakeTheSmallerDensity)
{
    const Vec3 drag = PointFromFrame(Pose(), bike_->geometry.pressureCenter);
    BikeWake wakes[2] = {};
    const float behind[2] = {5.0f, 2.0f}; // of 10 m: b = 0.25 and 0.04
    for (int i = 0; i < 2; i++) {
        BikeWake& w = wakes[i];
        w.active = 1;
        Mat4Identity(&w.pose);
        w.pose.m[3] = -drag.x, w.pose.m[7] = -drag.y, w.pose.m[11] = -(drag.z + behind[i]);
        w.length = 10.0f, w.width = 0.8f, w.height = 1.2f;
        VehWakeLink(&w, bike_->world);
    }
    const float rho = bike_->world->weather.airDensity;
    ForceOf(Vec3{0.0f, 0.0f, 20.0f}, [&] { BikeAeroStep(bike_, kDt); });
    EXPECT_NEAR(bike_->drive.aero.airDensity, (1.0f - 0.96f * 0.5f) * rho, 1e-5f);
    for (BikeWake& w : wakes)
        VehWakeUnlink(&w, bike_->world);
}

// The wake keeps the world-to-wake transform: whatever the heading, a point
// straight behind the bike along its travel lies on the wake's -z axis.
TEST_F(AeroTest, WakeFrameLooksAlongTheTravel)
{
    ASSERT_TRUE(bike_->running);
    const Vec3 headings[] = {{1, 0, 0}, {-1, 0, 0}, {0.6f, 0, -0.8f}, {0, 0, 1}, {0.6f, 0.1f, 0.79f}};
    for (const Vec3& h : headings) {
        Vec3 d;
        Vec3Normalize(&d, &h);
        bike_->step.velocity = d * 30.0f;
        bike_->derived.speed = 30.0;
        ASSERT_EQ(BikeUpdateWake(bike_), 0);
        const Vec3 o = {bike_->step.chassisPose.m[3], bike_->step.chassisPose.m[7], bike_->step.chassisPose.m[11]};
        const Vec3 p = o - d * 5.0f;
        Vec3 q;
        Mat4TransformPoint(&q, &bike_->wake.pose, &p);
        EXPECT_NEAR(q.x, 0.0f, 1e-4f) << h.x << " " << h.y << " " << h.z;
        EXPECT_NEAR(q.y, 0.0f, 1e-4f) << h.x << " " << h.y << " " << h.z;
        EXPECT_NEAR(q.z, -5.0f, 1e-4f) << h.x << " " << h.y << " " << h.z;
    }
}

TEST_F(AeroTest, StalledWingOnlyDrags)
{
    const BikeAero& a = bike_->aero;
    const float rho = 1.2f;
    for (const double alpha : {5.0, 20.0}) {
        bike_->drive.aero.airDensity = rho;
        bike_->drive.aero.wingDrag = bike_->drive.aero.wingDownforce = 0.0f;
        const double r = alpha * MTH_DEG_TO_RAD;
        const Vec3 v = {0.0f, static_cast<float>(30.0 * std::sin(r)), static_cast<float>(30.0 * std::cos(r))};
        ForceOf(v, [&] { BikeWingsStep(bike_, kDt); });
        const double q = rho * v.z * v.z;
        EXPECT_NEAR(bike_->drive.aero.wingDrag, 2.0 * (alpha + a.wingBase) * a.wingCd * q, 1e-3) << alpha;
        const double lift = alpha < a.wingCritical ? 2.0 * (alpha + a.wingBase) * a.wingCl * q : 0.0;
        EXPECT_NEAR(bike_->drive.aero.wingDownforce, lift, 1e-2) << alpha;
    }
}

// A drag box around the rear wheel only, on the world's surface:
// k = (3 - 2 value) x 300 over the overlap's faces; 1.5 resists nothing,
// above it the box pushes along the motion.
TEST_F(AeroTest, DragBoxAroundTheRearWheelResistsByItsValue)
{
    const BikeWheelContact& rear = bike_->contact[BIKE_WHEEL_REAR];
    const Vec3 centre = Origin(rear.tyre_frame), size = {2.0f, 2.0f, 2.0f};
    const Vec3 axisA = {1.0f, 0.0f, 0.0f}, axisB = {0.0f, 1.0f, 0.0f};
    TrackSurface& surface = bike_->world->surface;
    ASSERT_EQ(SrfAddObject(&surface, 0, 1.0f, &size, &centre, &axisA, &axisB), 0);
    const TyreData& t = *bike_->wheels[BIKE_WHEEL_REAR].tyre;
    // The query box lies inside the drag box: the overlap is the whole query.
    const double faces = (2.0 * t.torusRadius) * (2.0 * t.radius);
    for (const float value : {1.0f, 1.5f, 2.0f}) {
        surface.drags[surface.dragCount - 1].value = value;
        const double k = (3.0 - 2.0 * value) * 300.0;
        const Vec3 f = ForceOf(Vec3{0.0f, 0.0f, 10.0f}, [&] { BikeWheelBoxDrag(bike_, kDt); });
        const double want = -faces * 0.5 * k * 100.0;
        EXPECT_NEAR(f.z, want, 0.01 * std::fabs(want) + 0.5) << value;
        EXPECT_NEAR(f.x, 0.0f, 0.01 * std::fabs(want) + 0.5) << value;
    }
}

// ---- degenerate bikes ------------------------------------------------------

struct Degenerate {
    const char* name;
    void (*apply)(LocalBike*);
};

TEST_F(BikeDriveTest, DegenerateBikesStayFinite)
{
    const Degenerate cases[] = {
        {"zero primary ratio", [](LocalBike* b) { b->run.primaryRatio = 0.0; }},
        {"zero gear ratio", [](LocalBike* b) { b->setupValues.gearRatio[0] = 0.0; }},
        {"zero final ratio", [](LocalBike* b) { b->setupValues.finalDrive = 0.0; }},
        {"no optimum temperatures",
         [](LocalBike* b) {
             b->engine.optTemperature = 0.0f;
             b->wheels[0].discs[b->wheels[0].discCurrent].optTemp = 0.0;
         }},
        {"zero-width thermostat", [](LocalBike* b) { b->engine.thermostatMin = b->engine.thermostatMax = 85.0f; }},
        {"clutch dead zone of 1", [](LocalBike* b) { b->engine.clutchDeadZone = 1.0; }},
        {"slipper without torque", [](LocalBike* b) { b->engine.clutchMaxTorque = 0.0; }},
        {"brake dead zone over the lever", [](LocalBike* b) { b->wheels[0].brakeDeadzone = 1.0; }},
        {"sprockets inside each other", [](LocalBike* b) { b->geometry.chainPitch = 2.0f; }},
        {"stopped engine",
         [](LocalBike* b) {
             b->run.engineSpeed = 0.0;
             b->drive.engine.engineOmega = 0.0f;
         }},
        {"no inertias",
         [](LocalBike* b) {
             b->engine.inertia = 0.0;
             b->gearbox.firstAxisInertia = b->gearbox.secondAxisInertia = 0.0;
         }},
        {"single-setting controls",
         [](LocalBike* b) {
             BikeElectronics& e = b->electronics;
             e.tcsCount = e.engineBrakingCount = e.antiWheelingCount = 1;
             e.tcsLevel = e.engineBrakingLevel = e.antiWheelingLevel = 1;
         }},
    };
    for (const Degenerate& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(BikeRespawn(id_, 0.0f, 0.0f, 0.0f, 0.0f), 0);
        Step();
        c.apply(bike_);
        bike_->drive.gearbox.gear = 1;
        BikeSetThrottle(id_, 0.6f);
        BikeSetFrontBrake(id_, 0.3f);
        for (int i = 0; i < 200; i++) {
            Step();
            ASSERT_TRUE(Finite()) << i;
        }
        const BikeDriveState& d = bike_->drive;
        for (double x : {d.engine.clutchTorque, d.engine.clutchSpeedRatio, d.engine.slipperFactor, d.brakes.torque[0],
                         d.shafts.inputSpeed, d.shafts.outputSpeed, static_cast<double>(d.chain.wheelTorque),
                         static_cast<double>(bike_->run.engineTemperature), static_cast<double>(bike_->run.thermostat),
                         static_cast<double>(d.engine.antiWheelCeiling)})
            EXPECT_TRUE(std::isfinite(x));
    }
}

// One setting: the engine-braking and anti-wheeling targets are their
// maxima, as traction control's is, and the controls act.
TEST_F(EngineStepTest, SingleSettingControlsTakeTheirMaxima)
{
    LocalBike* b = bike_;
    BikeElectronics& e = b->electronics;
    e.engineBrakingCount = e.antiWheelingCount = 1;
    e.engineBrakingLevel = e.antiWheelingLevel = 1;
    e.tcsLevel = 0;
    b->run.engineSpeed = 150.0;
    // The rear tread 20 % slower than the front: beyond either target.
    b->step.leanVertical = 0.0;
    b->step.wheelSpin[BIKE_WHEEL_FRONT] = 100.0;
    b->step.wheelSpin[BIKE_WHEEL_REAR] = 80.0 * b->wheels[0].tyre->radius / b->wheels[1].tyre->radius;
    b->step.pitchRateMean = e.antiWheelingMaxRatio + e.antiWheelingThrottleSmooth + 1.0;
    b->drive.engine.antiWheelCeiling = 1.0f;
    b->drive.gearbox.throttle = 0.0;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.ecuFlags & 2, 2);
    EXPECT_NEAR(b->drive.engine.antiWheelCeiling, 1.0f - 10.0f * kDt, 1e-6f);
    b->drive.gearbox.throttle = 1.0;
    BikeEngineStep(b, kDt);
    EXPECT_EQ(b->drive.engine.ecuFlags & 4, 4);
}

} // namespace
