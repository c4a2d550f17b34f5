// The car's drivetrain on the created demo car, placed on world 1: the
// engine's throttle aids, starter, limiter, stall, fuel, turbo, efficiency,
// oil and damage; the gearbox's shifts for each gate type, manual and
// semi-automatic, with their failures; the shift help's double declutch;
// automatic shifting; and the differentials with their brakes. The steps
// are called here in the pre-step's order.
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_diff.h"
#include "engine/vehicles/car/car_engine.h"
#include "engine/vehicles/car/car_gearbox.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_shift.h"

#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/curve_eval.h"

#include "tests/engine/vehicles/car/car_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

constexpr float kDt = 0.002f;
constexpr float kTwoPi = 6.2831853f;

class CarDriveTest : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        CarRegisterModel();
        int id = 0;
        ASSERT_EQ(CarCreate(&id, 1, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                            nullptr, 0, 0),
                  0);
        id_ = id;
        car_ = PhyWorldFindCarLocal(id);
        CarPoseState st = {};
        Mat4 pose;
        Mat4Identity(&pose);
        SetOrigin(&pose, {0.0f, 1.0f, 0.0f});
        std::memcpy(st.pose, pose.m, sizeof(st.pose));
        for (int a = 0; a < car_->geometry.axleCount; a++) {
            CarAxleReset(car_, a);
            for (int i = 0; i < 2; i++)
                st.travel[2 * a + i] = car_->axles[a].sides[i].travel;
        }
        CarApplyPoseState(car_, nullptr, &st);
        CarUpdateBodyMass(car_, 0);
        CarPlaceJoints(car_);
        CarGearRatiosSet(car_);
        CarShaftsReset(car_);
        CarDiffReset(car_);
        CarEngineReset(car_);
        CarGearboxReset(car_);
        car_->engine.idleThrottle = 0.0f;
        car_->drive.engine.temperature = car_->engine.optTemperature;
        car_->fuelTank.fuel = 40.0;
    }
    void TearDown() override { PhyShutdown(); }
    void SetSpeed(float v) { dBodySetLinearVel(car_->chassisBody, 0, 0, v); }
    // One gearbox step as the pre-step runs it, the requests living one step.
    void GearStep()
    {
        CarGearboxStep(car_, kDt);
        car_->drive.inputs.shiftRequest = 0;
        car_->drive.inputs.directSelect = 0;
    }
    // Phases the gearbox goes through until it is idle again.
    std::vector<int> RunShift(int maxSteps = 1000)
    {
        std::vector<int> phases;
        for (int i = 0; i < maxSteps; i++) {
            GearStep();
            if (phases.empty() || phases.back() != car_->drive.gearbox.phase)
                phases.push_back(car_->drive.gearbox.phase);
            if (!car_->drive.gearbox.busy)
                break;
        }
        return phases;
    }
    int id_ = 0;
    LocalCar* car_ = nullptr;
};

// ---- engine -------------------------------------------------------------------

TEST_F(CarDriveTest, PitLimiterBand)
{
    CarEngineState& e = car_->drive.engine;
    e.pitLimiterOn = 1;
    e.pitLimit = 60.0f / 3.6f;
    e.pitRelease = 56.0f / 3.6f;
    e.n = 3000.0f / 60.0f;
    car_->drive.inputs.throttle = 1.0f;
    struct {
        float kmh, throttle;
    } const cases[] = {{40.0f, 1.0f}, {56.0f, 1.0f}, {58.0f, 0.5f}, {59.0f, 0.25f}, {61.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kmh);
        SetSpeed(c.kmh / 3.6f);
        CarGearboxStep(car_, kDt);
        CarEngineStep(car_, kDt);
        EXPECT_NEAR(e.effectiveThrottle, c.throttle, 1e-3f);
    }
}

TEST_F(CarDriveTest, ElectronicIdleOpensTheThrottleBelowItsBand)
{
    car_->engine.idleThrottle = 0.08f;
    car_->drive.inputs.throttle = 0.0f;
    CarEngineState& e = car_->drive.engine;
    struct {
        float rpm, throttle;
    } const cases[] = {{1000.0f, 0.08f}, {1400.0f, 0.08f}, {1600.0f, 0.04f}, {1800.0f, 0.0f}, {3000.0f, 0.0f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rpm);
        e.n = c.rpm / 60.0f;
        CarGearboxStep(car_, kDt);
        CarEngineStep(car_, kDt);
        EXPECT_NEAR(e.effectiveThrottle, c.throttle, 1e-4f);
    }
}

TEST_F(CarDriveTest, TypeTwoStarterWaitsASecondAndOnlyAtWalkingPace)
{
    car_->engine.starter.type = 2;
    car_->drive.inputs.starter = 1;
    CarEngineState& e = car_->drive.engine;
    int steps = 0;
    while (!e.starterEngaged && steps < 2000) {
        e.n = 0.0f;
        CarEngineStep(car_, kDt);
        if (!e.starterEngaged) {
            EXPECT_EQ(e.crankStart, steps == 0 ? 1 : 0);
        }
        steps++;
    }
    EXPECT_NEAR(steps * kDt, 1.0f + kDt, 1.5f * kDt);
    // Rolling faster than 0.5 m/s stops the cranking.
    SetSpeed(0.6f);
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.starterEngaged, 0);
    EXPECT_EQ(e.cranking, 0);
}

TEST_F(CarDriveTest, LimiterStallAndEmptyTank)
{
    CarEngineData& d = car_->engine;
    CarEngineState& e = car_->drive.engine;
    car_->drive.inputs.throttle = 1.0f;
    d.clutch.valid = 0; // the torque goes straight to the first axis
    // At the limiter the engine gives its brake curve only.
    e.n = d.limiterSpeed[0];
    CarGearboxStep(car_, kDt);
    CarEngineStep(car_, kDt);
    float brake = 0.0f;
    VehCurveEval(&d.brake, d.limiterSpeed[0], &brake);
    EXPECT_EQ(e.limiterActive, 1);
    EXPECT_NEAR(e.torqueOut, brake * e.intakeDensity / 1.225f, 1e-3f);
    EXPECT_GT(e.limiterIndicator, 0.0f);
    // Below the stall speed it drags n x Stall/Torque.
    e.n = d.stallSpeed * 0.5f;
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.stalled, 1);
    EXPECT_NEAR(e.torqueOut, -(d.stallSpeed * 0.5f * d.stallTorque) * e.intakeDensity / 1.225f, 1e-3f);
    // An empty tank closes the throttle.
    car_->fuelTank.fuel = 0.0;
    e.n = 4000.0f / 60.0f;
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.effectiveThrottle, 0.0f);
    EXPECT_EQ(car_->fuelTank.fuel, 0.0);
}

TEST_F(CarDriveTest, TurboBuildsUpAndDumpsOnALift)
{
    CarEngineState& e = car_->drive.engine;
    car_->drive.inputs.throttle = 1.0f;
    const float ambient = car_->world->weather.airDensity;
    for (int i = 0; i < 2000; i++) {
        e.n = 6000.0f / 60.0f;
        CarGearboxStep(car_, kDt);
        CarEngineStep(car_, kDt);
    }
    EXPECT_GT(e.turbo.boostDensity, ambient + 0.3f);
    // The wastegate holds the boost near its start.
    EXPECT_LT(e.turbo.boostDensity / 1.225f, car_->engine.turbo.wastegateEnd + 0.05f);
    const float boost = e.turbo.boostDensity;
    car_->drive.inputs.throttle = 0.0f;
    CarGearboxStep(car_, kDt);
    CarEngineStep(car_, kDt); // the lift shows in this step's throttle
    CarEngineStep(car_, kDt); // and dumps the boost in the next
    EXPECT_EQ(e.turbo.boostDensity, ambient);
    EXPECT_EQ(e.intakeDensity, ambient);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(e.turbo.peakSet[i], 1);
        EXPECT_NEAR(e.turbo.peak[i], boost, 0.05f);
    }
}

TEST_F(CarDriveTest, TemperatureEfficiencyOilAndDamage)
{
    CarEngineData& d = car_->engine;
    CarEngineState& e = car_->drive.engine;
    d.clutch.valid = 0;
    d.turbo.valid = 0;
    d.heatingFactor = d.heatTransferFactor = 0.0;
    car_->drive.inputs.throttle = 1.0f;
    const float n = 5000.0f / 60.0f;
    float torque = 0.0f;
    VehCurveEval(&d.torque, n, &torque);
    struct {
        double temperature;
        float efficiency;
    } const cases[] = {{90.0, 1.0f}, {135.0, 0.60653f}, {45.0, 0.60653f}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        e.temperature = c.temperature;
        e.n = n;
        CarGearboxStep(car_, kDt);
        CarEngineStep(car_, kDt);
        EXPECT_NEAR(e.torqueOut, torque * c.efficiency * e.intakeDensity / 1.225f, 0.05f);
    }
    // Damage per second at fractions of the breaking speed.
    struct {
        float fraction;
        double rate;
    } const wear[] = {{0.5f, 0.0005}, {0.9f, 0.3645}};
    for (const auto& w : wear) {
        SCOPED_TRACE(w.fraction);
        e.damage = 0.0;
        for (int i = 0; i < 500; i++) {
            e.n = d.breakingSpeed * w.fraction;
            CarEngineStep(car_, kDt);
        }
        EXPECT_NEAR(e.damage, w.rate, w.rate * 1e-3);
    }
    EXPECT_EQ(e.broken, 0);
    // The oil pressure follows its target by at most BuildUp per second.
    e.oilPressure = 0.0f;
    e.n = n;
    CarEngineStep(car_, kDt);
    EXPECT_NEAR(e.oilPressure, d.oil.buildUp * kDt, 1e-5f);
    e.n = d.breakingSpeed * 1.01f;
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.broken, 1);
}

TEST_F(CarDriveTest, MendedCasesStayFinite)
{
    CarEngineData& d = car_->engine;
    CarEngineState& e = car_->drive.engine;
    car_->drive.inputs.throttle = 1.0f;
    // No breaking speed: no over-rev damage at any speed.
    d.breakingSpeed = 0.0f;
    e.n = 9000.0f / 60.0f;
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.broken, 0);
    EXPECT_EQ(e.damage, 0.0);
    // No optimum temperature: the efficiency's limit, 0 away from it.
    d.optTemperature = 0.0f;
    e.temperature = 80.0;
    e.n = 5000.0f / 60.0f;
    d.clutch.valid = 0;
    CarEngineStep(car_, kDt);
    EXPECT_TRUE(std::isfinite(e.torqueOut));
    // A thermostat band of no width opens at its limit.
    d.thermostatMin = d.thermostatMax = 85.0f;
    e.waterTemperature = 86.0;
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.thermostat, 1.0f);
    e.waterTemperature = 84.0;
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.thermostat, 0.0f);
    // A dead zone of 1 or more engages nothing.
    d.clutch.valid = 1;
    d.clutch.deadZone = 1.0f;
    car_->drive.inputs.clutch = 0.0f;
    e.n = 5000.0f / 60.0f;
    e.omega = kTwoPi * e.n;
    CarGearboxStep(car_, kDt);
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.clutchTorque, 0.0f);
    EXPECT_TRUE(std::isfinite(e.n));
}

TEST_F(CarDriveTest, ClutchLocksEngineAndFirstAxisWithinItsTorque)
{
    CarEngineState& e = car_->drive.engine;
    car_->drive.inputs.clutch = 0.0f;
    e.n = 3000.0f / 60.0f;
    e.omega = kTwoPi * e.n;
    car_->drive.firstAxis.angularVelocity = 0.0f;
    CarGearboxStep(car_, kDt);
    CarEngineStep(car_, kDt);
    // In neutral the first axis alone is light: the lock-up torque is far
    // above the clutch's capacity.
    EXPECT_NEAR(e.clutchTorque, car_->engine.clutch.maxTorque, 1e-3f);
    // An open clutch passes nothing.
    car_->drive.inputs.clutch = 1.0f;
    CarGearboxStep(car_, kDt);
    CarEngineStep(car_, kDt);
    EXPECT_EQ(e.clutchTorque, 0.0f);
}

// ---- gearbox --------------------------------------------------------------------

TEST_F(CarDriveTest, SemiAutomaticSequentialUpshift)
{
    CarGearboxState& g = car_->drive.gearbox;
    g.engaged = g.selected = 3;
    car_->drive.inputs.shiftRequest = 1;
    const std::vector<int> phases = RunShift();
    EXPECT_EQ(phases, (std::vector<int>{CAR_SHIFT_PREPARE, CAR_SHIFT_DISENGAGE, CAR_SHIFT_SELECT, CAR_SHIFT_ENGAGE,
                                        CAR_SHIFT_RESTORE, CAR_SHIFT_IDLE}));
    EXPECT_EQ(g.engaged, 4);
    EXPECT_EQ(g.selected, 4);
    EXPECT_EQ(g.result[0], CAR_SHIFT_UP_DONE);
    // A request while busy is ignored; top gear cannot go up; reverse
    // cannot go down.
    EXPECT_EQ(CarGearRequest(car_, 5), 0);
    EXPECT_EQ(CarGearRequest(car_, 2), 0);
    EXPECT_EQ(g.target, 5);
    RunShift();
    EXPECT_EQ(CarGearRequest(car_, car_->gearbox.gearCount + 2), 1);
    EXPECT_EQ(CarGearRequest(car_, -1), 1);
    EXPECT_EQ(CarGearRequest(car_, g.engaged), 1);
    g.engaged = g.selected = 1;
    car_->drive.inputs.shiftRequest = -1;
    GearStep();
    EXPECT_EQ(g.busy, 0);
    EXPECT_EQ(g.engaged, 1);
}

TEST_F(CarDriveTest, GateTypeTwoNeedsTheUnlockOutOfFirst)
{
    car_->gearbox.type = 2;
    CarGearboxState& g = car_->drive.gearbox;
    g.engaged = g.selected = 2;
    car_->drive.inputs.shiftRequest = -1;
    GearStep();
    EXPECT_EQ(g.blocked, 1);
    EXPECT_EQ(g.busy, 0);
    car_->drive.inputs.shiftUnlock = 1;
    car_->drive.inputs.shiftRequest = -1;
    RunShift();
    EXPECT_EQ(g.blocked, 0);
    EXPECT_EQ(g.engaged, 0);
}

struct FailCase {
    const char* what;
    int type;
    int semiAutomatic;
    int synchromesh;
    int engagedAfter;
};

TEST_F(CarDriveTest, FailedEngageAndDisengage)
{
    // Engaging with the first axis far off the gear's speed.
    const FailCase cases[] = {
        {"sequential falls back", 1, 1, 0, 3},
        {"H-pattern stays in neutral", 0, 0, 0, 0},
        {"synchromesh matches the speeds", 0, 0, 1, 4},
    };
    for (const FailCase& c : cases) {
        SCOPED_TRACE(c.what);
        car_->gearbox.type = c.type;
        car_->gearbox.semiAutomatic = c.semiAutomatic;
        car_->gearbox.synchromesh = c.synchromesh;
        car_->gearbox.synchromeshMaxTorque = 1e6f;
        CarGearboxState& g = car_->drive.gearbox;
        g.engaged = g.selected = 3;
        car_->drive.firstAxis.angularVelocity = 800.0f;
        car_->drive.drivetrain.angularVelocity = 0.0f;
        ASSERT_EQ(CarGearRequest(car_, 4), 0);
        for (int i = 0; i < 1000 && g.busy; i++) {
            GearStep();
            // The synchromesh's torque brings both sides together.
            if (g.syncTorque != 0.0f) {
                const float r = g.ratio[4];
                car_->drive.firstAxis.angularVelocity = car_->drive.drivetrain.angularVelocity / r;
            }
        }
        EXPECT_EQ(g.engaged, c.engagedAfter);
        EXPECT_EQ(g.result[0], c.engagedAfter == 4 ? CAR_SHIFT_UP_DONE : CAR_SHIFT_FAILED);
    }
    // A manual box that cannot pull its gear out keeps it.
    car_->gearbox.type = 0;
    car_->gearbox.semiAutomatic = 0;
    car_->gearbox.disengageMaxTorque = 10.0f;
    CarGearboxState& g = car_->drive.gearbox;
    g.engaged = g.selected = 3;
    car_->drive.engine.clutchTorque = 200.0f;
    ASSERT_EQ(CarGearRequest(car_, 2), 0);
    EXPECT_EQ(RunShift(), (std::vector<int>{CAR_SHIFT_DISENGAGE, CAR_SHIFT_IDLE}));
    EXPECT_EQ(g.engaged, 3);
    EXPECT_EQ(g.result[0], CAR_SHIFT_FAILED);
    // With no disengage time the gear always comes out, and a shift to
    // neutral ends there.
    car_->gearbox.disengageTime = 0.0f;
    ASSERT_EQ(CarGearRequest(car_, 0), 0);
    EXPECT_EQ(RunShift(), (std::vector<int>{CAR_SHIFT_IDLE}));
    EXPECT_EQ(g.engaged, 0);
    EXPECT_EQ(g.selected, 0);
}

TEST_F(CarDriveTest, HPatternLeverTravelsThroughTheGate)
{
    car_->gearbox.type = 0;
    car_->gearbox.semiAutomatic = 0;
    car_->gearbox.gate[3] = {-1, 1};
    car_->gearbox.gate[4] = {-1, -1};
    car_->gearbox.gate[0] = {0, 0};
    CarGearboxState& g = car_->drive.gearbox;
    g.engaged = g.selected = 3;
    ASSERT_EQ(CarGearRequest(car_, 4), 0);
    const int half = static_cast<int>(car_->gearbox.disengageTime / 2.0f / kDt + 0.5f);
    for (int i = 0; i < half; i++)
        GearStep();
    // Half way through the disengage the lever has reached the centre line.
    EXPECT_NEAR(g.lever.x, 0.0f, 1e-3f);
    EXPECT_EQ(g.lever.hand, 1);
    RunShift();
    EXPECT_EQ(g.lever.x, -1.0f);
    EXPECT_EQ(g.lever.y, -1.0f);
    EXPECT_EQ(g.lever.blendPhase, 2); // the hand lets go
}

TEST_F(CarDriveTest, SequentialLeverIsPushedAndLetGo)
{
    CarGearboxState& g = car_->drive.gearbox;
    g.engaged = g.selected = 3;
    car_->drive.inputs.shiftRequest = 1;
    GearStep();
    EXPECT_EQ(g.lever.hand, 1);
    EXPECT_EQ(g.lever.blendPhase, 1);
    float reached = 0.0f;
    int steps = 0;
    while (g.lever.hand != 0 && steps < 1000) {
        GearStep();
        reached = std::max(reached, g.lever.x);
        steps++;
    }
    // Blend in 0.3 s, out to +1 and back in 0.1 s each, blend out 0.3 s:
    EXPECT_EQ(reached, 1.0f);
    EXPECT_EQ(g.lever.x, 0.0f);
    EXPECT_NEAR(steps * kDt, 0.8f, 0.01f); // a step or so per phase
}

// ---- shift help and automatic shifting ------------------------------------------

TEST_F(CarDriveTest, ShiftHelpDoubleDeclutchesAnHPatternDownshift)
{
    car_->gearbox.type = 0;
    car_->gearbox.semiAutomatic = 0;
    car_->gearbox.synchromesh = 1;
    car_->gearbox.synchromeshMaxTorque = 1e6f;
    car_->aids.shiftHelp = CarShiftHelp{1, 0.02f, 0.04f, 0.03f, 0.0f, 0.08f, 0.6f, 0.05f, 0.05f};
    CarGearboxState& g = car_->drive.gearbox;
    g.engaged = g.selected = 4; // third gear
    CarShiftHelpState& h = car_->drive.shiftHelp;
    car_->drive.inputs.shiftRequest = -1;
    std::vector<int> phases;
    for (int i = 0; i < 2000; i++) {
        car_->drive.inputs.throttle = 0.0f;
        car_->drive.inputs.clutch = 0.0f;
        CarShiftHelpStep(car_, kDt);
        GearStep();
        // The blip spins the engine up past the lower gear's speed.
        if (h.phase == CAR_SHIFTHELP_DDC_BLIP)
            car_->drive.engine.omega += 5.0f;
        car_->drive.firstAxis.angularVelocity =
            g.ratio[g.target] != 0.0f ? car_->drive.drivetrain.angularVelocity / g.ratio[g.target] : 0.0f;
        if (phases.empty() || phases.back() != h.phase)
            phases.push_back(h.phase);
        if (h.phase == CAR_SHIFTHELP_IDLE)
            break;
    }
    EXPECT_EQ(phases, (std::vector<int>{CAR_SHIFTHELP_DECLUTCH, CAR_SHIFTHELP_DDC_NEUTRAL, CAR_SHIFTHELP_DDC_RECLUTCH,
                                        CAR_SHIFTHELP_DDC_BLIP, CAR_SHIFTHELP_DDC_DECLUTCH, CAR_SHIFTHELP_WAIT,
                                        CAR_SHIFTHELP_RECLUTCH, CAR_SHIFTHELP_IDLE}));
    EXPECT_EQ(g.engaged, 3);
}

TEST_F(CarDriveTest, ShiftHelpWithNoTimesDeclutchesForOneStepAndDropsLateRequests)
{
    car_->aids.shiftHelp = CarShiftHelp{1, 0, 0, 0, 0, 0, 0, 0, 0};
    CarGearboxState& g = car_->drive.gearbox;
    CarShiftHelpState& h = car_->drive.shiftHelp;
    g.engaged = g.selected = 3;
    car_->drive.inputs.shiftRequest = 1;
    CarShiftHelpStep(car_, kDt);
    EXPECT_EQ(h.phase, CAR_SHIFTHELP_WAIT);
    EXPECT_EQ(car_->drive.inputs.shiftRequest, 1); // passed on to the gearbox
    GearStep();
    EXPECT_EQ(g.busy, 1);
    // A second request during the sequence is dropped.
    car_->drive.inputs.shiftRequest = 1;
    CarShiftHelpStep(car_, kDt);
    EXPECT_EQ(car_->drive.inputs.shiftRequest, 0);
    RunShift();
    EXPECT_EQ(g.engaged, 4);
    // Reverse on an H-pattern box with the help: a downshift changes nothing.
    car_->gearbox.type = 0;
    car_->gearbox.semiAutomatic = 0;
    h.phase = CAR_SHIFTHELP_IDLE;
    g.engaged = g.selected = 1;
    car_->drive.inputs.shiftRequest = -1;
    CarShiftHelpStep(car_, kDt);
    EXPECT_EQ(h.phase, CAR_SHIFTHELP_IDLE);
    RunShift();
    EXPECT_EQ(g.engaged, 1);
    EXPECT_EQ(CarShiftHelpStep(car_, kDt), 0);
    car_->aids.shiftHelp.on = 0;
    EXPECT_EQ(CarShiftHelpStep(car_, kDt), 1);
}

TEST_F(CarDriveTest, AutomaticShiftingRules)
{
    CarGearboxState& g = car_->drive.gearbox;
    car_->gearbox.autoShift[2].down = 3000.0f / 60.0f;
    const float vUp3 = car_->gearbox.autoShift[3].up * g.ratio[3] * g.finalRatio * car_->wheels[2].tyre.radius * kTwoPi;
    struct {
        const char* what;
        int gear;
        float rpm;
        float speed;
        int request;
    } const cases[] = {
        {"first gear down only when slow", 2, 500.0f, 4.0f, -1},
        {"first gear held when rolling", 2, 500.0f, 6.0f, 0},
        {"second down", 3, 4000.0f, 20.0f, -1},
        {"neutral up at once", 0, 8000.0f, 0.0f, 1},
        {"no upshift while the wheels spin", 3, 7100.0f, vUp3 * 0.8f, 0},
        {"upshift with grip", 3, 7100.0f, vUp3 * 1.1f, 1},
        {"top gear never up", 7, 7100.0f, 80.0f, 0},
        {"reverse never up", 1, 8000.0f, 0.0f, 0},
        {"neutral never down", 0, 0.0f, 0.0f, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        g.engaged = g.selected = c.gear;
        car_->drive.engine.n = c.rpm / 60.0f;
        car_->drive.inputs.shiftRequest = 0;
        SetSpeed(c.speed);
        CarAutoShift(car_);
        EXPECT_EQ(car_->drive.inputs.shiftRequest, c.request);
    }
}

// ---- differentials ----------------------------------------------------------------

TEST(CarWheelFriction, BrakesNeverReverseAWheel)
{
    struct {
        float previous, available, omega, inertia, result;
    } const cases[] = {
        {0.0f, 100.0f, 10.0f, 1.0f, -100.0f},  // full torque against the spin
        {0.0f, 100.0f, 0.1f, 1.0f, -50.0f},    // only what stops it in 2 ms
        {0.0f, -100.0f, -10.0f, 1.0f, 100.0f}, // the magnitude counts
        {-90.0f, 100.0f, 10.0f, 1.0f, -100.0f}, {0.0f, 100.0f, 0.0f, 1.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CarWheelFrictionTorque(c.previous, c.available, c.omega, c.inertia, kDt), c.result, 1e-3f);
}

class CarDiffTest : public CarDriveTest {
protected:
    void SetUp() override
    {
        CarDriveTest::SetUp();
        for (int w = 0; w < 4; w++) {
            dBodyEnable(car_->wheels[w].body);
            dBodySetTorque(car_->wheels[w].body, 0, 0, 0);
        }
        // No drive from the engine, unless a case gives it.
        car_->drive.engine.clutchTorque = 0.0f;
        car_->drive.gearbox.engaged = 3;
    }
    float Spin(int w)
    {
        const dReal* r = dBodyGetRotation(car_->wheels[w].body);
        const dReal* t = dBodyGetTorque(car_->wheels[w].body);
        return static_cast<float>(t[0] * r[0] + t[1] * r[4] + t[2] * r[8]);
    }
    void SetRoad(int w, float torque)
    {
        const dReal* r = dBodyGetRotation(car_->wheels[w].body);
        dBodySetTorque(car_->wheels[w].body, r[0] * torque, r[4] * torque, r[8] * torque);
    }
    void SetOmega(int w, float omega)
    {
        const dReal* r = dBodyGetRotation(car_->wheels[w].body);
        dBodySetAngularVel(car_->wheels[w].body, r[0] * omega, r[4] * omega, r[8] * omega);
    }
};

TEST_F(CarDiffTest, OpenAndRampDifferentials)
{
    car_->driveline.main.kind = DIFF_OPEN;
    car_->drive.engine.clutchTorque = 200.0f;
    // Left rear wheel on the road (its grip holds it), right one in the air.
    SetRoad(2, -400.0f);
    SetRoad(3, 0.0f);
    CarDiffStep(car_, kDt);
    const float iw = car_->wheels[3].tyre.inertia;
    // The wheel in the air spins up; the other gets the common part only.
    // (The torques read back hold the road torque and what was added.)
    const float inAir = Spin(3) * 2.0f * kDt / iw, onRoad = Spin(2) * 2.0f * kDt / iw;
    EXPECT_GT(inAir, 0.0f);
    EXPECT_LT(onRoad, inAir);
    // A ramp with no clutches locks nothing: the same as open.
    car_->driveline.main.kind = DIFF_RAMP;
    car_->drive.main.clutches = 0;
    SetRoad(2, -400.0f);
    SetRoad(3, 0.0f);
    CarDiffStep(car_, kDt);
    EXPECT_NEAR(Spin(3) * 2.0f * kDt / iw, inAir, 1e-4f);
    EXPECT_NEAR(Spin(2) * 2.0f * kDt / iw, onRoad, 1e-4f);
}

TEST_F(CarDiffTest, RampLockIsHeldToThePreload)
{
    // With no input torque the lock limit is the preload: the wheels can
    // differ only by what the preload lets slip.
    car_->driveline.main.kind = DIFF_RAMP;
    car_->driveline.main.preload = 80.0f;
    car_->drive.main.clutches = 4;
    SetOmega(2, 10.0f);
    SetOmega(3, -10.0f);
    CarDiffStep(car_, kDt);
    const float iw = car_->wheels[2].tyre.inertia;
    const float dA = Spin(2) * 2.0f * kDt / iw, dB = Spin(3) * 2.0f * kDt / iw;
    EXPECT_NEAR(dA, -80.0f * kDt / (2.0f * iw), 1e-3f);
    EXPECT_NEAR(dB, 80.0f * kDt / (2.0f * iw), 1e-3f);
}

TEST_F(CarDiffTest, BrakedSpoolStaysAtStandstill)
{
    car_->driveline.main.kind = DIFF_SPOOL;
    car_->drive.wheels[2].brakeTorque = car_->drive.wheels[3].brakeTorque = 500.0f;
    car_->drive.engine.clutchTorque = 100.0f;
    for (int i = 0; i < 10; i++) {
        SetRoad(2, 20.0f);
        SetRoad(3, -5.0f);
        CarDiffStep(car_, kDt);
        EXPECT_EQ(car_->drive.main.carrierOmega, 0.0f);
    }
}

TEST_F(CarDiffTest, HandbrakeFreesTheRearOfAnAllWheelDriveCar)
{
    CarDrivelineData& dl = car_->driveline;
    dl.driveTrain = CAR_DRIVE_AWD;
    dl.front = dl.main;
    dl.front.axle = 0;
    dl.front.kind = DIFF_OPEN;
    dl.rear = dl.main;
    dl.rear.kind = DIFF_OPEN;
    dl.main.kind = DIFF_SPOOL;
    CarDiffReset(car_);
    car_->drive.engine.clutchTorque = 200.0f;
    car_->drive.inputs.handbrakeEngaged = 0;
    CarDiffStepAwd(car_, kDt);
    // Coupled: the drive reaches the rear wheels.
    EXPECT_GT(Spin(2), 0.0f);
    EXPECT_GT(Spin(0), 0.0f);
    for (int w = 0; w < 4; w++)
        dBodySetTorque(car_->wheels[w].body, 0, 0, 0);
    car_->drive.inputs.handbrakeEngaged = 1;
    CarDiffStepAwd(car_, kDt);
    EXPECT_GT(Spin(0), 0.0f);
    EXPECT_NEAR(Spin(2), 0.0f, 1e-4f);
    EXPECT_NEAR(Spin(3), 0.0f, 1e-4f);
    EXPECT_EQ(car_->drive.main.outputInertia, car_->drive.front.outputInertia);
}

} // namespace
