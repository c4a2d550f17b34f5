#include "engine/vehicles/kart/kart_power.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

constexpr float kDt = 0.002f;

// A kart record holding only what the power path reads: a six-speed
// gearbox, a flat torque curve, no clutch unless a test fits one.
class KartPowerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tests set up again in place, so references into the record hold.
        if (!kart_)
            kart_ = std::make_unique<LocalKart>();
        std::memset(static_cast<void*>(kart_.get()), 0, sizeof(LocalKart));
        LocalKart& k = *kart_;
        KartGearbox& gb = k.gearbox;
        gb.gearCount = 6;
        gb.ratioCount = 6;
        for (int i = 0; i < 6; i++) {
            gb.ratios[i] = KartGearRatio{10 - i, 10};
            gb.gearCurrent[i] = i;
        }
        gb.disengageTime = 0.01f;
        gb.upShiftTime = gb.downShiftTime = 0.02f;
        gb.engageTime = 0.01f;
        gb.disengageMaxTorque = 50.0f;
        gb.engageMaxSpeedDiff = 5.0f;
        k.driveline.front.count = k.driveline.rear.count = 1;
        k.driveline.front.teeth[0] = 10;
        k.driveline.rear.teeth[0] = 20;
        k.driveline.firstAxisInertia = 0.01;
        k.driveline.efficiency = 1.0;
        KartEngine& e = k.engine;
        e.ratioInverse = 1.0f;
        e.inertia = 0.02f;
        e.refCarburation = 1.0f;
        e.intakeScale = 1.0f;
        e.optTemperature = 0.0f;
        Flat(&e.torque, torquePts_, 10.0f);
        Flat(&e.brake, brakePts_, 2.0f);
        k.engineState.fuel = 1.0;
        k.engineState.carburettor = 1.0f;
        KartGearboxReset(&k);
        KartDrivelineReset(&k);
    }

    static void Flat(CurveTable* c, CurvePoint* pts, float y)
    {
        pts[0] = CurvePoint{0.0f, y};
        pts[1] = CurvePoint{1000.0f, y};
        c->points = pts;
        c->count = 2;
        c->flags = CURVE_LINEAR | CURVE_CLAMP;
    }

    void Command(int value, int lever)
    {
        kart_->inputs.gearValue = value;
        kart_->inputs.gearLever = lever;
        kart_->inputs.gearPending = value != 0;
        KartGearboxStep(kart_.get(), kDt);
        kart_->inputs.gearPending = 0;
        if (!lever)
            kart_->inputs.gearValue = 0;
    }

    void Steps(int n)
    {
        for (int i = 0; i < n; i++)
            KartGearboxStep(kart_.get(), kDt);
    }

    std::unique_ptr<LocalKart> kart_;
    CurvePoint torquePts_[2];
    CurvePoint brakePts_[2];
};

struct ShiftCase {
    const char* name;
    int fromGear;
    float speed;
    int command;
    int gear;   // after the shift has run out
    int result; // view 0's, 0 when none
};

// Neutral lies between first and second; below 4.5 m/s up from first and
// down from second stop there, a down-shift in first does nothing. Out of
// neutral every shift counts as going up.
TEST_F(KartPowerTest, ShiftTable)
{
    const ShiftCase cases[] = {
        {"up from first, slow", 1, 4.4f, +1, 0, 0}, {"up from first at 4.5", 1, 4.5f, +1, 2, 1},
        {"down in first", 1, 10.0f, -1, 1, 0},      {"up from neutral", 0, 0.0f, +1, 2, 1},
        {"down from neutral", 0, 0.0f, -1, 1, 1},   {"down from second, slow", 2, 1.0f, -1, 0, 0},
        {"down from second", 2, 5.0f, -1, 1, 2},    {"up from sixth", 6, 30.0f, +1, 6, 0},
        {"up from third", 3, 10.0f, +1, 4, 1},
    };
    for (const ShiftCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        kart_->gearboxState.gear = c.fromGear;
        kart_->speed = c.speed;
        Command(c.command, 0);
        Steps(40);
        EXPECT_EQ(kart_->gearboxState.gear, c.gear);
        EXPECT_EQ(kart_->gearboxState.shifting, 0);
        EXPECT_EQ(kart_->gearboxState.result[0], c.result);
        EXPECT_EQ(kart_->gearboxState.result[2], c.result);
    }
}

// A loaded dog will not come out: result 3, gear kept. A gear meeting
// shafts too far apart in speed still goes in, crunching: result 3.
TEST_F(KartPowerTest, FailedDisengageAndCrunchedEngagement)
{
    KartGearboxState& gs = kart_->gearboxState;
    gs.gear = 3;
    kart_->engineState.clutchTorque = 100.0f; // dog torque 100 / 0.8 above 50
    Command(+1, 0);
    Steps(40);
    EXPECT_EQ(gs.gear, 3);
    EXPECT_EQ(gs.result[1], 3);
    EXPECT_FLOAT_EQ(gs.torqueMax, 125.0f);

    SetUp();
    gs.gear = 3;
    kart_->drivelineState.firstAxisSpeed = 100.0; // 0.7 x 100 - 0 above 5
    Command(+1, 0);
    Steps(40);
    EXPECT_EQ(gs.gear, 4);
    EXPECT_EQ(gs.result[0], 3);
    EXPECT_FLOAT_EQ(gs.speedDiffMax, 70.0f);
}

// Gears 5 and up carry their dog on the first axis: the clutch torque
// reaches it undivided.
TEST_F(KartPowerTest, HighGearDogOnFirstAxis)
{
    kart_->engineState.clutchTorque = 40.0f;
    kart_->gearboxState.gear = 4;
    EXPECT_FLOAT_EQ(KartDogTorque(kart_.get()), 40.0f / 0.7f);
    kart_->gearboxState.gear = 5;
    EXPECT_FLOAT_EQ(KartDogTorque(kart_.get()), 40.0f);
    kart_->gearboxState.disengaged = 1;
    EXPECT_EQ(KartDogTorque(kart_.get()), 0.0f);
}

// A lever command waits while the dog is loaded and the lever still held;
// releasing the lever gives the shift up. Unloaded, it goes ahead.
TEST_F(KartPowerTest, LeverCommandWaitsWhileHeld)
{
    KartGearboxState& gs = kart_->gearboxState;
    gs.gear = 3;
    kart_->engineState.clutchTorque = 100.0f;
    Command(+1, 1);
    EXPECT_EQ(gs.phase, KART_SHIFT_WAIT);
    Steps(20);
    EXPECT_EQ(gs.shifting, 1);
    EXPECT_EQ(gs.phase, KART_SHIFT_WAIT);
    kart_->inputs.gearValue = 0;
    kart_->inputs.gearLever = 0;
    Steps(1);
    EXPECT_EQ(gs.shifting, 0);
    EXPECT_EQ(gs.gear, 3);

    kart_->engineState.clutchTorque = 0.0f;
    Command(+1, 1);
    Steps(40);
    EXPECT_EQ(gs.gear, 4);
    EXPECT_EQ(gs.result[0], 1);
    EXPECT_EQ(KartGearboxSelect(kart_.get(), 7, 0), 1);
    EXPECT_EQ(KartGearboxSelect(kart_.get(), 4, 0), 1);
}

// The first of two limiters cuts; below both the cut timer runs down
// once per limiter.
TEST_F(KartPowerTest, TwoLimiters)
{
    KartEngine& e = kart_->engine;
    KartEngineState& es = kart_->engineState;
    e.limiterCount = 2;
    e.limiters[0] = 50.0f;
    e.limiters[1] = 60.0f;
    e.limiters[2] = 1.0f; // beyond the two the step runs
    kart_->inputs.throttle = 1.0f;
    es.n = 55.0f;
    KartGearboxStep(kart_.get(), kDt);
    KartEngineStep(kart_.get(), kDt);
    EXPECT_EQ(es.cut, 1);
    EXPECT_FLOAT_EQ(es.cutTimer, 0.1f - kDt);
    EXPECT_EQ(es.effectiveThrottle, 0.0f);
    es.n = 30.0f;
    KartEngineStep(kart_.get(), kDt);
    EXPECT_FLOAT_EQ(es.cutTimer, 0.1f - 3 * kDt);
    EXPECT_EQ(es.cut, 1);
    EXPECT_GT(es.effectiveThrottle, 0.0f);
}

struct EngineCase {
    const char* name;
    float n;
    float throttle;
    float carburettor;
    int electronicIdle;
    float expectThrottle;
};

// The throttle the engine takes: idle holds it up (electronic idle fading
// between its speeds), the carburettor's mixture scales it.
TEST_F(KartPowerTest, IdleAndCarburettor)
{
    const double lean = (1.0 - std::cos(MTH_PI * 0.5)) / 2.0;
    const EngineCase cases[] = {
        {"idle", 30.0f, 0.0f, 1.0f, 0, 0.2f},
        {"throttle over idle", 30.0f, 0.6f, 1.0f, 0, 0.6f},
        {"electronic idle below its range", 5.0f, 0.0f, 1.0f, 1, 0.2f},
        {"electronic idle half way", 15.0f, 0.0f, 1.0f, 1, 0.1f},
        {"electronic idle above", 25.0f, 0.0f, 1.0f, 1, 0.0f},
        {"half-rich mixture", 30.0f, 1.0f, 0.5f, 0, static_cast<float>(lean)},
        {"rich mixture", 30.0f, 1.0f, 1.25f, 0, static_cast<float>(std::exp(-0.5))},
    };
    for (const EngineCase& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        KartEngine& e = kart_->engine;
        e.idleElectronic = c.electronicIdle;
        e.idleMin = 10.0f;
        e.idleMax = 20.0f;
        kart_->engineState.idleThrottle = 0.2f;
        kart_->engineState.carburettor = c.carburettor;
        kart_->engineState.n = c.n;
        kart_->inputs.throttle = c.throttle;
        KartGearboxStep(kart_.get(), kDt);
        KartEngineStep(kart_.get(), kDt);
        EXPECT_NEAR(kart_->engineState.effectiveThrottle, c.expectThrottle, 1e-5f);
    }
}

// A lean mixture lowers the breaking speed; without a breaking speed there
// is no over-rev wear.
TEST_F(KartPowerTest, WearAndLeanMixture)
{
    KartEngineState& es = kart_->engineState;
    kart_->engine.breakingSpeed = 100.0f;
    kart_->inputs.throttle = 1.0f;
    KartGearboxStep(kart_.get(), kDt);
    es.n = 50.0f;
    KartEngineStep(kart_.get(), kDt);
    EXPECT_NEAR(es.wear, 0.5 / 0.5 * 0.005 * kDt, 1e-12);

    SetUp();
    kart_->engine.breakingSpeed = 100.0f;
    kart_->inputs.throttle = 1.0f;
    KartGearboxStep(kart_.get(), kDt);
    es.n = 50.0f;
    es.carburettor = 0.5f;
    KartEngineStep(kart_.get(), kDt);
    const double f = std::pow(0.5, 10.0);
    const double x = 50.0 / ((0.17 * f + 0.83) * 100.0);
    EXPECT_NEAR(es.wear, x / (1.0 - x) * 0.005 * kDt, 1e-9);

    SetUp();
    kart_->inputs.throttle = 1.0f;
    KartGearboxStep(kart_.get(), kDt);
    es.n = 500.0f;
    KartEngineStep(kart_.get(), kDt);
    EXPECT_EQ(es.wear, 0.0);
    EXPECT_TRUE(std::isfinite(es.n));
}

// Empty tank or battery, stall, a broken engine and the temperature's
// efficiency, through the engine torque.
TEST_F(KartPowerTest, TorqueStates)
{
    KartEngineState& es = kart_->engineState;
    KartEngine& e = kart_->engine;
    const auto run = [&](float n) {
        kart_->inputs.throttle = 1.0f;
        KartGearboxStep(kart_.get(), kDt);
        es.n = n;
        KartEngineStep(kart_.get(), kDt);
    };
    run(30.0f);
    EXPECT_FLOAT_EQ(es.torqueOut, 10.0f);

    es.fuel = 0.0;
    run(30.0f);
    EXPECT_EQ(es.effectiveThrottle, 0.0f);
    EXPECT_FLOAT_EQ(es.torqueOut, 2.0f);

    SetUp();
    e.electric = 1;
    es.battery = 0.0;
    run(30.0f);
    EXPECT_EQ(es.effectiveThrottle, 0.0f);

    SetUp();
    e.stallSpeed = 20.0f;
    e.stallTorque = 0.5f;
    run(10.0f);
    EXPECT_EQ(es.stalled, 1);
    EXPECT_FLOAT_EQ(es.torqueOut, -5.0f);

    SetUp();
    es.broken = 1;
    e.brokenTorque = 0.25f;
    run(40.0f);
    EXPECT_EQ(es.stalled, 1);
    EXPECT_FLOAT_EQ(es.torqueOut, -10.0f);

    // Without an optimum temperature the curve is 1 there and 0 elsewhere.
    SetUp();
    es.cylinderTemperature = 10.0;
    run(30.0f);
    EXPECT_EQ(es.torqueOut, 0.0f);
    SetUp();
    es.cylinderTemperature = 0.0;
    run(30.0f);
    EXPECT_FLOAT_EQ(es.torqueOut, 10.0f);
    SetUp();
    e.optTemperature = 100.0f;
    es.cylinderTemperature = 60.0;
    run(30.0f);
    EXPECT_NEAR(es.torqueOut, 10.0 * std::exp(-1600.0 / (2.0 * 80.0 * 80.0)), 1e-4);
}

// The clutch passes the torque that would lock engine and driveline in one
// step, within its maximum; a dead zone of the whole travel passes none.
TEST_F(KartPowerTest, ClutchLockingTorque)
{
    KartEngine& e = kart_->engine;
    KartEngineState& es = kart_->engineState;
    e.clutch.present = 1;
    e.clutch.maxTorque = 1000.0f;
    e.clutch.mapping = 1.0f;
    e.ratioInverse = 0.5f;
    es.n = 20.0f;
    es.omega = static_cast<float>(MTH_TWO_PI * 20.0);
    kart_->drivelineState.firstAxisSpeed = 30.0;
    kart_->gearboxState.gear = 0; // first axis alone
    KartGearboxStep(kart_.get(), kDt);
    KartEngineStep(kart_.get(), kDt);
    const double ie = 0.02 / 0.25, id = 0.01;
    const double we = 0.5 * MTH_TWO_PI * 20.0;
    EXPECT_NEAR(es.clutchTorque, ie * id * (we - 30.0) / ((ie + id) * kDt), 1e-2);

    e.clutch.maxTorque = 5.0f;
    es.n = 20.0f;
    es.omega = static_cast<float>(MTH_TWO_PI * 20.0);
    KartEngineStep(kart_.get(), kDt);
    EXPECT_FLOAT_EQ(es.clutchTorque, 5.0f);

    e.clutch.deadZone = 1.0f;
    KartEngineStep(kart_.get(), kDt);
    EXPECT_EQ(es.clutchEngagement, 0.0f);
    EXPECT_EQ(es.clutchTorque, 0.0f);
}

// A thermostat band of no width opens at its limit.
TEST_F(KartPowerTest, ThermostatWithoutBand)
{
    KartEngine& e = kart_->engine;
    KartEngineState& es = kart_->engineState;
    e.radiator.count = 2;
    e.thermostat = 1;
    e.thermostatMin = e.thermostatMax = 80.0f;
    for (double tw : {79.0, 80.0}) {
        es.waterTemperature = tw;
        KartEngineStep(kart_.get(), kDt);
        EXPECT_EQ(es.thermostat, tw < 80.0 ? 0.0f : 1.0f);
        EXPECT_TRUE(std::isfinite(es.waterTemperature));
    }
}

// The brake slows the axle and at most stops it; a dead zone of the whole
// pedal gives no brake.
TEST_F(KartPowerTest, AxleBrake)
{
    LocalKart& k = *kart_;
    k.rearAxle.inertia = 1.0f;
    k.rearAxle.brakePressureToTorque = 1.0f;
    k.rearAxleState.brakePressureFactor = 100.0f;
    k.brakes.leverages[0].ratio = 1.0;
    k.brakes.deadZone = 0.0f;
    k.wheels[2].tyreTorque = 3.0f;
    k.inputs.brake = 0.5f;
    k.rearAxleState.speed = 10.0f;
    KartRearAxleStep(&k, kDt);
    EXPECT_NEAR(k.rearAxleState.speed, 10.0f + (-50.0f + 3.0f) * kDt, 1e-5f);
    EXPECT_EQ(k.wheels[3].spinSpeed, k.rearAxleState.speed);

    k.rearAxleState.speed = 0.01f;
    KartRearAxleStep(&k, kDt);
    EXPECT_EQ(k.rearAxleState.speed, 0.0f);
    EXPECT_EQ(k.rearAxleState.brakeTorque, -3.0f);

    k.brakes.deadZone = 0.5f;
    k.brakes.leverages[0].ratio = 2.0;
    k.rearAxleState.speed = 10.0f;
    k.inputs.brake = 1.0f;
    KartRearAxleStep(&k, kDt);
    EXPECT_EQ(k.rearAxleState.brakeFraction, 0.0f);
    EXPECT_NEAR(k.rearAxleState.speed, 10.0f + 3.0f * kDt, 1e-5f);
}

} // namespace
