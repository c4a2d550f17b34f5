// The car read back after a world step: nothing read for a car not running,
// the wheel's rotation angle, the acceleration block and ring, and the
// motion-history slots' outputs.
#include "tests/engine/vehicles/car/car_step_fixture.h"

#include "engine/vehicles/car/car_post_step.h"

#include "engine/core/vec_ops.h"

namespace {

class CarPostStepTest : public CarStepTest {
protected:
    void SetUp() override
    {
        CarStepTest::SetUp();
        Create();
        FlatGround();
        Pose(Level(0.0f, 0.0f, 0.0f));
    }
};

TEST_F(CarPostStepTest, ACarNotRunningIsNotRead)
{
    Launch({0.0f, 0.0f, 10.0f});
    car_->running = 0;
    car_->speed = -1.0f;
    const float angle = car_->wheels[0].rotation;
    EXPECT_EQ(CarPostStep(car_, kDt), 1);
    EXPECT_EQ(car_->speed, -1.0f);
    EXPECT_EQ(car_->wheels[0].rotation, angle);
    EXPECT_EQ(car_->accelHistory.fill, 0);
}

TEST_F(CarPostStepTest, ReadsVelocitiesAndAddsSpinTimesStepToTheRotation)
{
    const CarWheel& wh = car_->wheels[0];
    const Vec3 x = Col(wh.frame, 0);
    dBodySetAngularVel(wh.body, 10.0f * x.x, 10.0f * x.y, 10.0f * x.z);
    dBodySetLinearVel(car_->chassisBody, 3.0f, 0.0f, 4.0f);
    dBodySetAngularVel(car_->chassisBody, 0.0f, 0.5f, 0.0f);
    const float angle = wh.rotation;
    ASSERT_EQ(CarPostStep(car_, kDt), 0);
    EXPECT_NEAR(wh.spin, 10.0f, 1e-4f);
    EXPECT_NEAR(wh.rotation - angle, 0.02f, 1e-6f);
    EXPECT_NEAR(car_->speed, 5.0f, 1e-5f);
    // Level and unturned: the car's axes are the world's.
    EXPECT_NEAR(car_->localAngularVelocity.y, 0.5f, 1e-5f);
    // The upright frame keeps the axle as x and has no tilt about it.
    EXPECT_NEAR(Dot(Col(wh.upright, 0), x), 1.0f, 1e-5f);
    EXPECT_NEAR(Col(wh.upright, 2).y, 0.0f, 1e-5f);
}

TEST_F(CarPostStepTest, TheRingGainsOneMeanEveryFiftySamples)
{
    CarAccelHistory& h = car_->accelHistory;
    for (int i = 0; i < 49; i++) {
        car_->acceleration = {static_cast<float>(i), 0.0f, 1.0f};
        CarAccelHistoryStep(car_);
    }
    EXPECT_EQ(h.count, 0);
    EXPECT_EQ(h.fill, 49);
    car_->acceleration = {49.0f, 0.0f, 1.0f};
    CarAccelHistoryStep(car_);
    ASSERT_EQ(h.count, 1);
    EXPECT_EQ(h.fill, 0);
    EXPECT_NEAR(h.ring[0].x, 24.5f, 1e-4f);
    EXPECT_NEAR(h.ring[0].z, 1.0f, 1e-6f);
    // Full, the ring overwrites at its head, which then moves on.
    for (int b = 1; b < 51; b++) {
        car_->acceleration = {static_cast<float>(b), 0.0f, 0.0f};
        for (int i = 0; i < 50; i++)
            CarAccelHistoryStep(car_);
    }
    EXPECT_EQ(h.count, CAR_ACCEL_SAMPLES);
    EXPECT_EQ(h.head, 1);
    EXPECT_NEAR(h.ring[0].x, 50.0f, 1e-4f);
}

TEST_F(CarPostStepTest, MotionSlotsTakeTheForwardAxisAndTheAcceleration)
{
    ASSERT_EQ(VehMotionStart(&car_->motion[0], 0, 4), 0);
    ASSERT_EQ(VehMotionStart(&car_->motion[1], 3, 4), 0);
    car_->motion[0].active = car_->motion[1].active = 1;
    Launch({0.0f, 0.0f, 10.0f});
    car_->previousVelocity = {0.0f, 0.0f, 10.0f};
    for (int i = 0; i < 4; i++) {
        Steps();
        dWorldStep(PhyWorldGet(1)->world, kDt);
        ASSERT_EQ(CarPostStep(car_, kDt), 0);
    }
    const Vec3 f = car_->motion[0].mean;
    EXPECT_NEAR(f.x, 0.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);
    EXPECT_NEAR(f.z, 1.0f, 1e-4f);
    // Kind 3 is the plain mean of the samples, short of unit length.
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (int i = 0; i < 4; i++)
        sum = sum + car_->motion[1].ring[i];
    EXPECT_NEAR(car_->motion[1].mean.y, sum.y * 0.25f, 1e-4f);
}

} // namespace
