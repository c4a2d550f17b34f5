// The air on the demo car: driving backward, the diffuser's height factor,
// a wing stalling at its critical angle, slipstream at a wake's source and
// edges, the movable rear wing's travel, a split front wing losing one half,
// and a standing car's wake.
#include "tests/engine/vehicles/car/car_step_fixture.h"

#include "engine/core/vec_ops.h"

namespace {

class CarAeroTest : public CarStepTest {
protected:
    void SetUp() override
    {
        CarStepTest::SetUp();
        Create();
        FlatGround();
        Pose(Level(0.0f, 1.0f, 0.0f));
        air_ = PhyWorldGet(1)->weather.airDensity;
        PhyWorldGet(1)->weather.wind = Vec3{0.0f, 0.0f, 0.0f};
    }
    void Move(Vec3 v)
    {
        dBodySetLinearVel(car_->chassisBody, v.x, v.y, v.z);
        dBodySetAngularVel(car_->chassisBody, 0, 0, 0);
    }
    Vec3 ChassisForce() const
    {
        const dReal* f = dBodyGetForce(car_->chassisBody);
        return Vec3{static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
    }
    // The body's and both wings' air for one step, from cleared sums and
    // forces.
    void AirStep()
    {
        dBodySetForce(car_->chassisBody, 0, 0, 0);
        dBodySetTorque(car_->chassisBody, 0, 0, 0);
        car_->aeroSums = CarAeroSums{};
        CarAeroStep(car_);
        CarWingStep(car_, 0, kDt);
        CarWingStep(car_, 1, kDt);
    }
    Vec3 PressureCentre() const { return PointFromFrame(car_->chassisPose, Vec3Of(car_->geometry.pressureCentre)); }
    float air_ = 0.0f;
};

// Backward the body has no drag in the sum and no lift, the air pushes
// against the motion with the factor 1, and the wings do nothing.
TEST_F(CarAeroTest, DrivingBackward)
{
    Move(Vec3{0.0f, 0.0f, -20.0f});
    AirStep();
    const float push = 0.5f * 1.0f * car_->aero.area[2] * air_ * 400.0f;
    EXPECT_EQ(car_->aeroSums.drag, 0.0f);
    EXPECT_EQ(car_->aeroSums.lift, 0.0f);
    const Vec3 f = ChassisForce();
    EXPECT_NEAR(f.z, push, 1e-3f * push);
    EXPECT_NEAR(f.x, 0.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);
    // Forward the body and the three wing surfaces drag.
    Move(Vec3{0.0f, 0.0f, 20.0f});
    AirStep();
    const CarWingData* w = car_->wings;
    const float a0 = car_->wingState[0].angle, a1 = car_->wingState[1].angle;
    const float drag = -0.5f * car_->aero.drag * car_->aero.area[2] * air_ * 400.0f -
                       2.0f * (std::fabs(a0) + w[0].aoaBase) * w[0].dragSlope * air_ * 400.0f -
                       (std::fabs(a1) + w[1].aoaBase) * w[1].dragSlope * air_ * 400.0f;
    EXPECT_NEAR(car_->aeroSums.drag, drag, 1e-3f * std::fabs(drag));
    EXPECT_NEAR(ChassisForce().z, drag, 1e-3f * std::fabs(drag));
    EXPECT_LT(car_->aeroSums.lift, 0.0f);
}

// The diffuser's share by its height over the ground plane; without a valid
// plane the body's own lift is counted instead.
TEST_F(CarAeroTest, DiffuserHeightFactor)
{
    car_->wings[0].valid = car_->wings[1].valid = 0;
    const CarDiffuserData& d = car_->aero.diffuser;
    ASSERT_EQ(d.valid, 1);
    Move(Vec3{0.0f, 0.0f, 30.0f});
    const float full = 0.5f * d.lift * car_->aero.area[2] * air_ * 900.0f;
    const Vec3 p = PointFromFrame(car_->chassisPose, Vec3Of(car_->geometry.diffuser));
    const Vec3 up{0.0f, 1.0f, 0.0f};
    const struct {
        float h, factor;
    } cases[] = {
        {-0.01f, 0.0f},
        {0.0f, 0.0f},
        {0.5f * d.optDistance, 0.5f},
        {d.optDistance, 1.0f},
        {0.5f * (d.optDistance + d.maxDistance), 0.5f},
        {d.maxDistance, 0.0f},
        {d.maxDistance + 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.h);
        const Vec3 ground{p.x, p.y - c.h, p.z};
        MthPlaneFromPointNormal(&car_->groundPlane, &ground, &up);
        car_->groundPlaneValid = 1;
        AirStep();
        EXPECT_NEAR(car_->aeroSums.lift, full * c.factor, 1e-3f * std::fabs(full));
    }
    car_->groundPlaneValid = 0;
    AirStep();
    EXPECT_NEAR(car_->aeroSums.lift, 0.5f * car_->aero.lift * car_->aero.area[2] * air_ * 900.0f, 1e-2f);
}

// The rear wing's lift rises with its angle up to the critical angle, where
// it stalls.
TEST_F(CarAeroTest, AWingStallsAtItsCriticalAngle)
{
    const CarWingData& w = car_->wings[1];
    Move(Vec3{0.0f, 0.0f, 30.0f});
    const Vec3 p = PointFromFrame(car_->chassisPose, Vec3Of(car_->geometry.wingRear));
    const struct {
        float angle, lift;
    } cases[] = {
        {w.aoaCritical - 1.0f, (w.aoaCritical - 1.0f + w.aoaBase) * w.liftSlope * air_ * 900.0f},
        {w.aoaCritical, 0.0f},
        {w.aoaCritical + 5.0f, 0.0f},
        {-w.aoaBase - 1.0f, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.angle);
        car_->wingState[1].angle = c.angle;
        car_->aeroSums = CarAeroSums{};
        car_->airDensity = air_;
        CarWingForces(car_, 1, &p);
        EXPECT_NEAR(-car_->aeroSums.lift, c.lift, 1e-3f * c.lift + 1e-3f);
        // Drag goes on past the stall.
        EXPECT_LT(car_->aeroSums.drag, 0.0f);
    }
}

// Another vehicle's active wake thins the air to a fifth at its source on
// its axis; at the edge of its half width, at its end, or inactive, not at
// all. The car's own wake never counts.
TEST_F(CarAeroTest, SlipstreamAtAWakesSourceAndEdges)
{
    BikeWake other = {};
    VehWakeLink(&other, car_->world);
    other.length = 10.0f;
    other.width = 1.8f;
    other.height = 1.0f;
    const Vec3 p1 = PressureCentre();
    const struct {
        const char* what;
        Vec3 q; // p1 in the wake's frame
        int active;
        float density;
    } cases[] = {
        {"source", {0.0f, 0.0f, 0.0f}, 1, 0.2f},
        {"halfway back", {0.0f, 0.0f, -5.0f}, 1, 1.0f - 0.75f * 0.8f},
        {"half of the half width", {0.45f, 0.0f, 0.0f}, 1, 1.0f - 0.875f * 0.8f},
        {"edge of the half width", {0.9f, 0.0f, 0.0f}, 1, 1.0f},
        {"end", {0.0f, 0.0f, -10.0f}, 1, 1.0f},
        {"ahead", {0.0f, 0.0f, 1.0f}, 1, 1.0f},
        {"above", {0.0f, 0.5f, -1.0f}, 1, 1.0f},
        {"inactive", {0.0f, 0.0f, 0.0f}, 0, 1.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Mat4Identity(&other.pose);
        SetOrigin(&other.pose, c.q - p1);
        other.active = c.active;
        CarAeroStep(car_);
        EXPECT_NEAR(car_->airDensity, c.density * air_, 1e-5f);
    }
    // The car's own wake, active, right on it.
    other.active = 0;
    car_->wake.active = 1;
    Mat4Identity(&car_->wake.pose);
    SetOrigin(&car_->wake.pose, Vec3{0.0f, 0.0f, 0.0f} - p1);
    car_->wake.length = 10.0f;
    car_->wake.width = 1.8f;
    car_->wake.height = 1.0f;
    CarAeroStep(car_);
    EXPECT_EQ(car_->airDensity, air_);
    VehWakeUnlink(&other, car_->world);
}

// With move command 1 at 2 positions a second the rear wing goes from the
// middle to its end in a quarter of a second and stays there.
TEST_F(CarAeroTest, MovableRearWingTravel)
{
    CarWingData& w = car_->wings[1];
    w.movable = 1;
    w.moveVelocity = 2.0f;
    CarWingReset(car_, 1);
    CarWingState& s = car_->wingState[1];
    EXPECT_EQ(s.position, 0.5f);
    EXPECT_EQ(s.moveCommand, 0.0f);
    s.moveCommand = 1.0f;
    for (int i = 0; i < 124; i++)
        CarWingStep(car_, 1, kDt);
    EXPECT_LT(s.position, 1.0f);
    CarWingStep(car_, 1, kDt);
    EXPECT_NEAR(s.position, 1.0f, 1e-4f);
    for (int i = 0; i < 100; i++)
        CarWingStep(car_, 1, kDt);
    EXPECT_EQ(s.position, 1.0f);
}

// A split front wing that loses its left half keeps the right half's lift,
// until the wing is reset.
TEST_F(CarAeroTest, SplitFrontWingLosesOneHalf)
{
    car_->wings[1].valid = 0;
    car_->aero.diffuser.valid = 0;
    ASSERT_EQ(car_->wings[0].split, 1);
    Move(Vec3{0.0f, 0.0f, 30.0f});
    auto wingLift = [&] {
        car_->aeroSums = CarAeroSums{};
        car_->airDensity = air_;
        CarWingStep(car_, 0, kDt);
        return car_->aeroSums.lift;
    };
    const float both = wingLift();
    ASSERT_LT(both, 0.0f);
    DetachablePart* left = nullptr;
    for (int i = 0; i < car_->parts.count; i++)
        if (std::strcmp(car_->parts.parts[i].name, "wingfl") == 0)
            left = &car_->parts.parts[i];
    ASSERT_NE(left, nullptr);
    left->isDetached = 1;
    EXPECT_NEAR(wingLift(), 0.5f * both, 1e-3f * std::fabs(both));
    EXPECT_EQ(car_->wingState[0].lost[0], 1);
    EXPECT_EQ(car_->wingState[0].lost[1], 0);
    // Back on, the half stays lost until the wing is reset.
    left->isDetached = 0;
    EXPECT_NEAR(wingLift(), 0.5f * both, 1e-3f * std::fabs(both));
    CarWingReset(car_, 0);
    EXPECT_NEAR(wingLift(), both, 1e-3f * std::fabs(both));
}

// A standing car's wake has no length and points along the car; a moving
// car's trails behind its centre of pressure along its motion.
TEST_F(CarAeroTest, WakeOfAStandingAndAMovingCar)
{
    Pose(Level(3.0f, 1.0f, 2.0f, 90.0f));
    Move(Vec3{0.0f, 0.0f, 0.0f});
    const Vec3 p1 = PressureCentre();
    ASSERT_EQ(CarWakeUpdate(car_), 0);
    EXPECT_EQ(car_->wake.length, 0.0f);
    EXPECT_EQ(car_->wake.width, 1.8f);
    EXPECT_EQ(car_->wake.height, 1.0f);
    const Vec3 ahead = PointFromFrame(car_->wake.pose, p1 + Col(car_->chassisPose, 2));
    EXPECT_NEAR(ahead.x, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-5f);
    EXPECT_NEAR(ahead.z, 1.0f, 1e-5f);

    Move(Vec3{0.0f, 0.0f, 10.0f});
    ASSERT_EQ(CarWakeUpdate(car_), 0);
    EXPECT_NEAR(car_->wake.length, 2.0f, 1e-4f);
    const Vec3 behind = PointFromFrame(car_->wake.pose, p1 - Vec3{0.0f, 0.0f, 1.0f});
    EXPECT_NEAR(behind.z, -1.0f, 1e-5f);
    EXPECT_EQ(car_->wake.active, 0);
    car_->running = 0;
    EXPECT_EQ(CarWakeUpdate(car_), 1);
}

} // namespace
