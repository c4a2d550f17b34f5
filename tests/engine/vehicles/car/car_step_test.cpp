// The car's pre-step and operations on the demo car: placing on the flat
// ground, the pit service (times, what it applies, once), hold, wipers, pit
// limiter, the aids' axle choices, the off-track distance, requests living
// one step, the driver's gestures and head, and the suspension read-back.
#include "engine/vehicles/car/car_logger.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_step.h"
#include "tests/engine/vehicles/car/car_step_fixture.h"

#include <algorithm>

namespace {

class CarOpsTest : public CarStepTest {
protected:
    // The demo car placed on the flat ground and settled.
    void Placed(int settle = 1000)
    {
        Create();
        FlatGround();
        ASSERT_EQ(CarPlace(car_->globalId, 0.0f, 0.0f, 0.0f, 2.0f), 0);
        Run(settle);
    }
    void Run(int n)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(1, kDt);
    }
    int Id() const { return car_->globalId; }
    float Capacity() const { return VehRangeValue(&car_->fuelTank.capacity, car_->fuelTank.capacityCurrent); }
};

TEST_F(CarOpsTest, PlacingOverNoGroundRefusesAndLeavesTheCar)
{
    Create();
    const Mat4 pose = car_->chassisPose;
    EXPECT_EQ(CarPlace(Id(), 0.0f, 0.0f, 0.0f, 2.0f), 1);
    EXPECT_EQ(CarRespawn(Id(), 0.0f, 0.0f, 0.0f, 2.0f), 1);
    EXPECT_EQ(car_->running, 0);
    EXPECT_EQ(std::memcmp(&pose, &car_->chassisPose, sizeof(pose)), 0);
    FlatGround();
    EXPECT_EQ(CarPlace(Id(), NAN, 0.0f, 0.0f, 2.0f), 1);
    EXPECT_EQ(CarPlace(Id(), 0.0f, 0.0f, 0.0f, 2.0f), 0);
    EXPECT_EQ(car_->running, 1);
    EXPECT_EQ(car_->placements, 1);
    EXPECT_GT(car_->brakes.pressureFactor, 0.0f);
    EXPECT_FLOAT_EQ(car_->raw.clutch, 1.0f);
}

TEST_F(CarOpsTest, PitServiceTimesAndAppliesOnce)
{
    Placed(10);
    const double cap = VehRangeValue(&car_->fuelTank.capacity, car_->fuelTank.capacity.count);
    struct Case {
        int fuelCode;
        int otherSet;
        double fuel;
        float duration;
    } cases[] = {
        {1, 0, 10.0, static_cast<float>((std::min(10.0 + cap / 6.0, cap) - 10.0) / 6.0 + 2.0)},
        {1, 1, 10.0, 5.0f},
        {4, 0, 10.0, static_cast<float>((cap - 10.0) / 6.0 + 2.0)},
        {1, 0, cap, 2.0f}, // a full tank still takes its two seconds
    };
    for (const Case& c : cases) {
        car_->pit = CarPitService{};
        car_->fuelTank.fuel = c.fuel;
        const int set = c.otherSet ? (car_->fittedSet + 1) % car_->sets.count : car_->fittedSet;
        if (c.otherSet && car_->sets.count < 2)
            continue;
        const CarPitServiceRequest req = {c.fuelCode, set, car_->wings[0].angleCurrent};
        ASSERT_EQ(CarStartPitService(Id(), &req), 0);
        int state = 0, elapsed = -1, duration = 0;
        ASSERT_EQ(CarGetPitService(Id(), &state, &elapsed, &duration), 0);
        EXPECT_EQ(state, 1);
        EXPECT_EQ(elapsed, 0);
        EXPECT_EQ(duration, static_cast<int>(c.duration * 1000.0f)) << c.fuelCode;
    }
    // Fuel code 1 on 10 litres: brake and clutch held for the service's time,
    // then a sixth of the tank added once.
    car_->pit = CarPitService{};
    car_->fuelTank.fuel = 10.0;
    const CarPitServiceRequest req = {1, car_->fittedSet, car_->wings[0].angleCurrent};
    ASSERT_EQ(CarStartPitService(Id(), &req), 0);
    const int steps = static_cast<int>(car_->pit.duration / kDt);
    for (int i = 0; i < steps; i++) {
        CarPitServiceStep(car_, kDt);
        ASSERT_EQ(car_->drive.inputs.brake, 1.0f);
        ASSERT_EQ(car_->drive.inputs.clutch, 1.0f);
    }
    EXPECT_DOUBLE_EQ(car_->fuelTank.fuel, 10.0);
    for (int i = 0; i < 10; i++)
        CarPitServiceStep(car_, kDt);
    EXPECT_EQ(car_->pit.state, 2);
    EXPECT_NEAR(car_->fuelTank.fuel, std::min(10.0 + Capacity() / 6.0, static_cast<double>(Capacity())), 1e-5);
    car_->drive.inputs.brake = 0.0f;
    for (int i = 0; i < 1000; i++)
        CarPitServiceStep(car_, kDt);
    EXPECT_NEAR(car_->fuelTank.fuel, std::min(10.0 + Capacity() / 6.0, static_cast<double>(Capacity())), 1e-5);
    EXPECT_EQ(car_->drive.inputs.brake, 0.0f); // done: nothing held

    // Nothing to do starts nothing; requests outside the car are refused.
    car_->pit = CarPitService{};
    const CarPitServiceRequest nothing = {0, car_->fittedSet, car_->wings[0].angleCurrent};
    EXPECT_EQ(CarStartPitService(Id(), &nothing), 0);
    EXPECT_EQ(car_->pit.state, 0);
    const CarPitServiceRequest bad[] = {{1, car_->sets.count, 0},
                                        {1, -1, 0},
                                        {-1, car_->fittedSet, 0},
                                        {1, car_->fittedSet, car_->wings[0].angle.count + 1}};
    for (const CarPitServiceRequest& b : bad)
        EXPECT_EQ(CarStartPitService(Id(), &b), 1);
    EXPECT_EQ(car_->pit.state, 0);
    EXPECT_EQ(CarStartPitService(Id() + 1, &req), 1);
}

TEST_F(CarOpsTest, HoldModeTwoLetsTheCarFallButNotDrift)
{
    // The whole car's vertical momentum (its springs only move it about
    // within), while the wheels still hang above the ground.
    const auto momentum = [&] {
        double p = 0.0;
        for (dBodyID b : Bodies()) {
            dMass m;
            dBodyGetMass(b, &m);
            p += m.mass * dBodyGetLinearVel(b)[1];
        }
        return static_cast<float>(p);
    };
    const auto contacts = [&] {
        int n = 0;
        for (int w = 0; w < 4; w++)
            n += car_->wheels[w].contact;
        return n;
    };
    Placed(0);
    const float mass = TotalMass(), t = 15 * kDt;
    ASSERT_EQ(CarSetHold(Id(), 2), 0);
    const Vec3 start = Origin(car_->chassisPose);
    Run(15);
    EXPECT_EQ(contacts(), 0);
    EXPECT_NEAR(momentum() / mass, -9.81f * t, 0.01f);
    const Vec3 p = Origin(car_->chassisPose);
    EXPECT_NEAR(p.x, start.x, 1e-3f);
    EXPECT_NEAR(p.z, start.z, 1e-3f);
    // Placing again lets go.
    ASSERT_EQ(CarPlace(Id(), 0.0f, 0.0f, 0.0f, 2.0f), 0);
    EXPECT_EQ(car_->holdMode, 0);
}

TEST_F(CarOpsTest, WipersPitLimiterAndSettersThroughTheirRanges)
{
    Placed(10);
    ASSERT_EQ(CarSetWiperSpeed(Id(), 5), 0);
    EXPECT_EQ(car_->wipers.speed, 0);
    ASSERT_EQ(CarSetWiperSpeed(Id(), 1), 0);
    Run(300);
    EXPECT_NEAR(car_->wipers.phase, 0.5f, 1e-3f); // 0.6 s of a 1.2 s sweep

    car_->speed = 120.0f / 3.6f;
    EXPECT_EQ(CarTogglePitLimiter(Id(), 100.0f), 0);
    EXPECT_EQ(car_->drive.engine.pitLimiterOn, 0);
    car_->speed = 50.0f / 3.6f;
    EXPECT_EQ(CarTogglePitLimiter(Id(), 60.0f), 0);
    EXPECT_EQ(car_->drive.engine.pitLimiterOn, 1);
    EXPECT_FLOAT_EQ(car_->drive.engine.pitRelease, 56.0f / 3.6f);
    car_->speed = 200.0f / 3.6f;
    EXPECT_EQ(CarTogglePitLimiter(Id(), 60.0f), 0);
    EXPECT_EQ(car_->drive.engine.pitLimiterOn, 0);
    car_->pitLimiter.present = 0;
    EXPECT_EQ(CarTogglePitLimiter(Id(), 60.0f), 1);

    struct Case {
        int (*set)(int, float);
        float value;
        const float* field;
        float expected;
    } cases[] = {
        {CarSetSteer, 2.0f, &car_->raw.steer, 1.0f},
        {CarSetSteer, NAN, &car_->raw.steer, 0.0f},
        {CarSetThrottle, -1.0f, &car_->raw.throttle, 0.0f},
        {CarSetBrake, 3.0f, &car_->raw.brake, 1.0f},
        {CarSetClutch, INFINITY, &car_->raw.clutch, 0.0f},
        {CarSetHandbrake, 0.3f, &car_->raw.handbrake, 0.3f},
        {CarSetBrakeBias, 1.5f, &car_->brakes.biasValue, 1.0f},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.set(Id(), c.value), 0);
        EXPECT_EQ(*c.field, c.expected) << c.value;
        EXPECT_EQ(c.set(Id() + 1, c.value), 1);
    }
    EXPECT_EQ(CarSetRearSteer(Id(), 5), 0);
    EXPECT_EQ(car_->raw.rearSteerTarget, 1);
    EXPECT_EQ(CarSetMotionHistory(Id(), 5, 0, 4), 1);
    EXPECT_EQ(CarSetMotionHistory(Id(), 0, 0, 0), 1);
    EXPECT_EQ(CarSetMotionHistory(Id(), 0, 0, 4), 0);
    EXPECT_EQ(CarSetMotionHistory(Id(), 0, 3, 4), 1); // active
}

TEST_F(CarOpsTest, AidsReadTheirAxlesAndRequestsLiveOneStep)
{
    Placed(200);
    CarWheel* w = car_->wheels;
    // Traction help: the driven (rear) wheels at their peak slip halve the
    // throttle; the front wheels do not count.
    car_->aids.tractionHelp = 1;
    car_->raw.throttle = 1.0f;
    for (int i = 0; i < 4; i++)
        w[i].slips.kappa = i < 2 ? 5.0f : w[i].peakTractionSlip;
    car_->speed = 10.0f;
    CarPreStep(car_, kDt);
    EXPECT_NEAR(car_->drive.inputs.throttle, 0.5f, 1e-4f);
    car_->aids.tractionHelp = 0;

    // Brake help: with equal mean slips the rear axle is watched; its slip at
    // its peak aims the limit at 0, ramping at 6 per second.
    car_->aids.brakeHelp = 1;
    car_->raw.brake = 1.0f;
    const struct {
        float speed;
        float frontPeak;
        float expected;
    } cases[] = {
        {10.0f, -0.30f, 1.0f - 6.0f * kDt}, // tie: the rear (at its peak) rules
        {5.0f, -0.30f, 1.0f},               // too slow: brake and limit untouched
    };
    for (const auto& c : cases) {
        car_->brakeLimit = 1.0f;
        for (int i = 0; i < 4; i++) {
            w[i].slips.kappa = -0.15f;
            w[i].peakBrakeSlip = i < 2 ? c.frontPeak : -0.15f;
        }
        car_->speed = c.speed;
        CarPreStep(car_, kDt);
        EXPECT_NEAR(car_->brakeLimit, c.expected, 1e-5f) << c.speed;
    }
    // The front strictly below the rear: the front (inside its peak) rules.
    car_->brakeLimit = 1.0f;
    w[0].slips.kappa = w[1].slips.kappa = -0.16f;
    w[2].slips.kappa = w[3].slips.kappa = -0.15f;
    car_->speed = 10.0f;
    CarPreStep(car_, kDt);
    EXPECT_FLOAT_EQ(car_->brakeLimit, 1.0f);

    // A sequential request is consumed by the step even while a shift runs.
    car_->drive.inputs.shiftRequest = 1;
    car_->drive.inputs.directSelect = 1;
    car_->drive.gearbox.busy = 1;
    CarPreStep(car_, kDt);
    EXPECT_EQ(car_->drive.inputs.shiftRequest, 0);
    EXPECT_EQ(car_->drive.inputs.directSelect, 0);
}

TEST_F(CarOpsTest, OffTrackDistanceCountsTheFrontWheelsOnly)
{
    Create();
    car_->speed = 20.0f;
    const struct {
        int contact[4];
        int cls[4];
        double expected;
    } cases[] = {
        {{1, 1, 1, 1}, {0, 0, 4, 4}, 0.0},                   // rear wheels on grass
        {{1, 1, 1, 1}, {7, 0, 0, 0}, 20.0 * 0.002 * 1e-4},   // one front wheel off
        {{1, 1, 0, 0}, {10, 11, 0, 0}, 20.0 * 0.002 * 1e-4}, // both count once
        {{0, 0, 1, 1}, {4, 4, 4, 4}, 0.0},                   // front wheels in the air
        {{1, 1, 1, 1}, {3, 5, 4, 4}, 0.0},
    };
    for (const auto& c : cases) {
        car_->offTrack = 0.0;
        for (int i = 0; i < 4; i++) {
            car_->wheels[i].contact = c.contact[i];
            car_->wheels[i].surfaceClass = c.cls[i];
        }
        CarOffTrackStep(car_, kDt);
        EXPECT_NEAR(car_->offTrack, c.expected, 1e-12);
    }
}

TEST_F(CarOpsTest, GesturesAndHeadMovements)
{
    Create();
    const int id = Id();
    CarDriverAnim& a = car_->anim;
    auto run = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(seconds / kDt + 0.5f); i++)
            CarDriverAnimStep(car_, kDt);
    };
    // The handbrake: blends in over 0.2 s, holds, blends out once released.
    car_->drive.inputs.handbrake = 0.5f;
    run(0.1f);
    EXPECT_EQ(a.gesture, 14);
    EXPECT_EQ(a.gesturePhase, 1);
    run(0.2f);
    EXPECT_EQ(a.gesturePhase, 0);
    car_->drive.inputs.handbrake = 0.0f;
    run(0.1f);
    EXPECT_EQ(a.gesturePhase, 2);
    run(0.25f);
    EXPECT_EQ(a.gesture, 0);

    // Gesture 5: 0.2 s in, 1.5 s played, 0.2 s out.
    ASSERT_EQ(CarSetDriverGesture(id, 0, 5, 0.0f), 0);
    run(1.6f);
    EXPECT_EQ(a.gesture, 5);
    EXPECT_EQ(a.gesturePhase, 0);
    run(0.2f);
    EXPECT_EQ(a.gesturePhase, 2);
    run(0.25f);
    EXPECT_EQ(a.gesture, 0);

    // Codes the step does not play are not stored: later requests still start.
    for (int code : {9, 10, 15, -1})
        ASSERT_EQ(CarSetDriverGesture(id, 0, code, 0.0f), 0);
    EXPECT_EQ(a.gesture, 0);
    ASSERT_EQ(CarSetDriverGesture(id, 0, 3, 0.0f), 0);
    EXPECT_EQ(a.gesture, 3);
    ASSERT_EQ(CarSetDriverGesture(id, 0, 4, 0.0f), 0); // finishes the loop
    EXPECT_EQ(a.gesture, 3);
    EXPECT_EQ(a.gesturePhase, 2);
    run(0.5f);
    EXPECT_EQ(a.gesture, 0);

    // The head moves at 3.5 per second toward its value and stays.
    ASSERT_EQ(CarSetDriverGesture(id, 2, 1, 1.0f), 0);
    run(0.28f);
    EXPECT_LT(a.headTimer, 1.0f);
    run(0.02f);
    EXPECT_FLOAT_EQ(a.headTimer, 1.0f);
    run(1.0f);
    EXPECT_FLOAT_EQ(a.headTimer, 1.0f);
    ASSERT_EQ(CarSetDriverGesture(id, 2, 2, 0.5f), 0); // another kind: return
    run(0.3f);
    EXPECT_EQ(a.headKind, 0);

    // Cranking starts gesture 13; a lever movement in the same step wins; a
    // downshift's hand shows gesture 2 with a positive time.
    car_->drive.engine.crankStart = 1;
    CarDriverAnimStep(car_, kDt);
    EXPECT_EQ(a.gesture, 13);
    a = CarDriverAnim{};
    car_->gearbox.type = 1;
    car_->drive.gearbox.lever.hand = -1;
    car_->drive.gearbox.lever.x = -0.4f;
    CarDriverAnimStep(car_, kDt);
    EXPECT_EQ(a.gesture, 2);
    CarDriverAnimStep(car_, kDt);
    EXPECT_FLOAT_EQ(a.gestureTime, 0.4f);
    EXPECT_GT(a.distance, -1.0);
}

TEST_F(CarOpsTest, SettledCarReadsItsSuspensionBackWhileLogging)
{
    // The read-back serves the data logger's samples: the post-step reads
    // the suspension only while the logger runs.
    Create();
    FlatGround();
    ASSERT_EQ(CarPlace(Id(), 0.0f, 0.0f, 0.0f, 2.0f), 0);
    ASSERT_EQ(CarLoggerStart(Id()), 0);
    Run(1500);
    for (int a = 0; a < car_->geometry.axleCount; a++) {
        for (int i = 0; i < 2; i++) {
            const CarSideRead& r = car_->axleRead[a].sides[i];
            for (const CarJointRead& j : r.joints)
                EXPECT_LT(j.gap, 2e-3f) << a << i;
            EXPECT_LT(std::fabs(r.tieStretch), 2e-3f);
            // The hub is carried by the spindle; the wheel turns about it.
            const Vec3 hub = Origin(r.hub), wheel = Origin(car_->wheels[2 * a + i].frame);
            EXPECT_LT(std::sqrt(Dot(hub - wheel, hub - wheel)), 0.15f);
            // The shock stands upright-ish between its ends; the tie rod
            // points from the rack across to the spindle.
            EXPECT_GT(std::fabs(r.shock.m[5]), 0.5f);
            EXPECT_GT(std::fabs(Col(r.tieRod, 2).x), 0.5f);
            EXPECT_LT(std::fabs(r.joints[0].axis.y), 0.5f); // a lower hinge lies along the car
        }
    }
}

} // namespace
