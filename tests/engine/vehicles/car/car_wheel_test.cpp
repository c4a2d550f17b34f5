// The demo car's wheels on the ground: loads and tread thirds at rest on the
// flat, a lifted wheel cooling to the air, the brakes' split, dead zones and
// handbrake, the slips of a free-rolling and of a standing wheel, the
// pick-ups and their grip, and on Morvale Park grass giving way and a wet
// road taking no rubber.
#include "tests/engine/vehicles/car/car_step_fixture.h"

#include "engine/physics/surface_query.h"
#include "engine/physics/track_load.h"

namespace {

class CarWheelTest : public CarStepTest {
protected:
    void SetUp() override
    {
        CarStepTest::SetUp();
        Create();
    }
};

TEST_F(CarWheelTest, AtRestOnTheFlatTheLoadsCarryTheCar)
{
    FlatGround();
    Pose(Level(0.0f, 0.0f, 0.0f));
    Step(1500);
    float sum = 0.0f;
    const int n = 250;
    for (int i = 0; i < n; i++) {
        Step();
        sum += LoadSum() / n;
    }
    const float weight = TotalMass() * 9.81f;
    EXPECT_NEAR(sum, weight, 0.01f * weight);
    EXPECT_NEAR(car_->wheels[0].load, car_->wheels[1].load, 0.02f * weight);
    EXPECT_NEAR(car_->wheels[2].load, car_->wheels[3].load, 0.02f * weight);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        const CarWheel& wh = car_->wheels[w];
        EXPECT_EQ(wh.contact, 1);
        EXPECT_EQ(wh.sink, 0.0f); // asphalt does not give way
        for (float s : wh.shares)
            EXPECT_NEAR(s, 1.0f / 3.0f, 0.01f);
        EXPECT_NEAR(wh.loadedRadius, wh.effectiveRadius + wh.penetration, 1e-6f);
        EXPECT_TRUE(std::isfinite(wh.slips.fx) && std::isfinite(wh.slips.fy));
    }
    const dReal* v = dBodyGetLinearVel(car_->chassisBody);
    EXPECT_LT(std::fabs(v[0]) + std::fabs(v[1]) + std::fabs(v[2]), 0.01);
    // The ground plane lies under the car, its heights counting upward.
    ASSERT_EQ(car_->groundPlaneValid, 1);
    const Vec3 above = KinApply(car_->chassisPose, {0.0f, 0.3f, 0.0f});
    EXPECT_GT(MthPlaneDistance(&above, &car_->groundPlane), 0.2f);
}

} // namespace
