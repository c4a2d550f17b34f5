// The car's steering step on the demo car and the fixture cars: the
// steering-wheel angle and rate, the rack pulling the tie rods and its
// direction flag, rear steer ramping, steer links following the rear steer,
// unsteered axles untouched; and the steering-column torque: a sample per
// step, wheels out of contact, the rack direction, the drag link fed by side
// 1 alone and two steered axles adding.
#include "tests/engine/vehicles/car/car_step_fixture.h"

#include "engine/core/vec_ops.h"

namespace {

class CarSteeringTest : public CarStepTest {
protected:
    void Setup(const std::string& data, const std::string& tyres)
    {
        Create(data, tyres);
        FlatGround();
        Pose(Level(0.0f, 1.0f, 0.0f));
    }
    Vec3 TieInner(int a, int side) const
    {
        dVector3 p;
        dJointGetDBallAnchor2(car_->axles[a].sides[side].tieRod, p);
        return Vec3{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
    }
    float Stop(int w, int param) const
    {
        return static_cast<float>(dJointGetHinge2Param(car_->wheels[w].joint, param));
    }
};

TEST_F(CarSteeringTest, WheelAngleAndRate)
{
    Setup(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
    CarSteeringData& st = car_->steering;
    st.columnRotation = 540.0f;
    car_->drive.inputs.steer = 0.5f;
    CarSteeringStep(car_, kDt);
    EXPECT_NEAR(st.rate, 0.5f / kDt, 1e-2f);
    car_->drive.inputs.steer = 1.0f;
    CarSteeringStep(car_, kDt);
    EXPECT_EQ(st.value, 1.0f);
    EXPECT_NEAR(st.wheelAngle, 4.712389f, 1e-5f);
    EXPECT_NEAR(st.rate, 0.5f / kDt, 1e-2f);
    CarSteeringStep(car_, kDt);
    EXPECT_EQ(st.rate, 0.0f);
}

// A rack of 0.12 m moves each inner tie-rod end by -0.06 m in x at full
// lock, +0.06 m with the direction flag; the unsteered rear axle's tie rods
// stay where they were placed.
TEST_F(CarSteeringTest, RackMovesTheTieRods)
{
    Setup(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
    ASSERT_EQ(car_->geometry.axles[0].kind, CAR_SUSP_DOUBLE_WISHBONE);
    ASSERT_EQ(car_->geometry.axles[1].steerLink, CAR_LINK_NONE);
    car_->steering.rackLength = 0.12f;
    const Vec3 rear[2] = {TieInner(1, 0), TieInner(1, 1)};
    const float rearLength = static_cast<float>(dJointGetDBallDistance(car_->axles[1].sides[0].tieRod));
    for (int dir = 0; dir < 2; dir++) {
        SCOPED_TRACE(dir);
        car_->steering.rackDirection = dir;
        car_->drive.inputs.steer = 1.0f;
        CarSteeringStep(car_, kDt);
        for (int i = 0; i < 2; i++) {
            const float* b = car_->geometry.axles[0].sides[i].tieBodyLink;
            const Vec3 want = PointFromFrame(car_->chassisPose, {b[0] + (dir ? 0.06f : -0.06f), b[1], b[2]});
            const Vec3 got = TieInner(0, i);
            EXPECT_NEAR(got.x, want.x, 1e-5f);
            EXPECT_NEAR(got.y, want.y, 1e-5f);
            EXPECT_NEAR(got.z, want.z, 1e-5f);
            EXPECT_NEAR(dJointGetDBallDistance(car_->axles[0].sides[i].tieRod), car_->axles[0].sides[i].tieLength,
                        1e-6f);
            const Vec3 r = TieInner(1, i);
            EXPECT_EQ(r.x, rear[i].x);
            EXPECT_EQ(r.z, rear[i].z);
        }
        EXPECT_EQ(static_cast<float>(dJointGetDBallDistance(car_->axles[1].sides[0].tieRod)), rearLength);
    }
}

// Rear steer at 2 positions a second reaches a target of 1 from 0 in half a
// second and stays; a target of -1 then takes a second.
TEST_F(CarSteeringTest, RearSteerRamps)
{
    Setup(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
    CarSteeringData& st = car_->steering;
    st.rearSpeed = 2.0f;
    car_->drive.inputs.rearSteerTarget = 1;
    for (int i = 0; i < 249; i++)
        CarSteeringStep(car_, kDt);
    EXPECT_LT(st.rearSteerPos, 1.0f);
    for (int i = 0; i < 10; i++)
        CarSteeringStep(car_, kDt);
    EXPECT_EQ(st.rearSteerPos, 1.0f);
    car_->drive.inputs.rearSteerTarget = -1;
    for (int i = 0; i < 499; i++)
        CarSteeringStep(car_, kDt);
    EXPECT_GT(st.rearSteerPos, -1.0f);
    for (int i = 0; i < 10; i++)
        CarSteeringStep(car_, kDt);
    EXPECT_EQ(st.rearSteerPos, -1.0f);
}

// The pistons car's rear beam (steer link kind 3) follows the rear-steer
// position and not the steering, its front beam (kind 2) the steering; each
// steered wheel's hinge-2 is pinned at minus its spindle angle.
TEST_F(CarSteeringTest, SteerLinksFollowSteeringOrRearSteer)
{
    Setup("pistons.cfg", "tyres.cfg");
    ASSERT_EQ(car_->geometry.axles[0].steerLink, CAR_LINK_STEER);
    ASSERT_EQ(car_->geometry.axles[1].steerLink, CAR_LINK_REAR_STEER);
    auto angles = [&](int a) {
        return std::vector<float>{car_->axles[a].linkage.sides[0].steerAngle,
                                  car_->axles[a].linkage.sides[1].steerAngle};
    };
    car_->drive.inputs.steer = 0.0f;
    CarSteeringStep(car_, kDt);
    const std::vector<float> front0 = angles(0), rear0 = angles(1);
    car_->drive.inputs.steer = 0.8f;
    CarSteeringStep(car_, kDt);
    EXPECT_NE(angles(0), front0);
    EXPECT_EQ(angles(1), rear0);
    car_->steering.rearSteerPos = 1.0f;
    car_->steering.rearSpeed = 0.0f;
    car_->drive.inputs.rearSteerTarget = 1;
    CarSteeringStep(car_, kDt);
    EXPECT_NE(angles(1), rear0);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        const float want = -car_->axles[w / 2].linkage.sides[w % 2].steerAngle * MTH_DEG_TO_RAD_F;
        EXPECT_NEAR(Stop(w, dParamLoStop), want, 1e-6f);
        EXPECT_NEAR(Stop(w, dParamHiStop), want, 1e-6f);
    }
}

// ---- column torque ----

// A wheel pressed with a side force at its contact, as a tyre step leaves
// it.
void PressWheel(CarWheel* wh, float fy, float fx = 0.0f)
{
    wh->contact = wh->previousContact = 1;
    const Vec3 p = PointFromFrame(wh->upright, {0.0f, -wh->tyre.radius, 0.0f});
    wh->contactFrame = KinFrame(Col(wh->upright, 0), Col(wh->upright, 1), Col(wh->upright, 2), p);
    wh->loadPoint = p;
    wh->load = 3000.0f;
    wh->slips.fy = fy;
    wh->slips.fx = fx;
    wh->mx = wh->mz = 0.0f;
}

float TakeTorque(LocalCar* car)
{
    for (CarSteerTorqueSlot& s : car->steering.torqueSlots)
        s = CarSteerTorqueSlot{};
    CarAccumulateSteerTorque(car);
    return car->steering.torqueSlots[0].torqueSum;
}

// Without steered axles each step still counts a sample and the rate.
TEST_F(CarSteeringTest, NoSteeredAxleCountsASample)
{
    Setup(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
    for (int w = 0; w < 4; w++)
        PressWheel(&car_->wheels[w], 2000.0f, 500.0f);
    car_->geometry.axles[0].steerLink = CAR_LINK_NONE;
    car_->steering.rate = 1.5f;
    CarAccumulateSteerTorque(car_);
    CarAccumulateSteerTorque(car_);
    for (const CarSteerTorqueSlot& s : car_->steering.torqueSlots) {
        EXPECT_EQ(s.torqueSum, 0.0f);
        EXPECT_EQ(s.count, 2);
        EXPECT_EQ(s.rateSum, 3.0f);
    }
}

// On the rack: a side force turns the column, the direction flag turns the
// sign, and a wheel out of contact in this or the last step adds nothing.
TEST_F(CarSteeringTest, RackTorqueDirectionAndContact)
{
    Setup(kCarDemo + "demo2000.cfg", kCarDemo + "tyres/tyresets.cfg");
    car_->steering.columnRotation = 540.0f;
    PressWheel(&car_->wheels[0], 2000.0f);
    const float left = TakeTorque(car_);
    EXPECT_GT(std::fabs(left), 0.1f);
    const int direction = car_->steering.rackDirection;
    car_->steering.rackDirection = !direction;
    EXPECT_FLOAT_EQ(TakeTorque(car_), -left);
    car_->steering.rackDirection = direction;
    PressWheel(&car_->wheels[1], 2000.0f);
    const float both = TakeTorque(car_);
    car_->wheels[0].previousContact = 0;
    EXPECT_FLOAT_EQ(TakeTorque(car_), both - left);
    car_->wheels[1].contact = 0;
    EXPECT_EQ(TakeTorque(car_), 0.0f);
    // A rack car not placed yet has no column rotation: no torque rather
    // than a division by 0.
    car_->wheels[0].previousContact = car_->wheels[1].contact = 1;
    car_->steering.columnRotation = 0.0f;
    EXPECT_EQ(TakeTorque(car_), 0.0f);
}

// On the pitman truck side 1's tyre alone still reaches the column, through
// the tie rod and the drag link.
TEST_F(CarSteeringTest, DragLinkTakesSideOneAlone)
{
    Setup("pitman.cfg", "tyres.cfg");
    ASSERT_EQ(car_->geometry.axles[0].steerLink, CAR_LINK_DRAG);
    CarSteeringStep(car_, kDt);
    PressWheel(&car_->wheels[1], 2000.0f);
    const float one = TakeTorque(car_);
    EXPECT_GT(std::fabs(one), 0.1f);
    EXPECT_TRUE(std::isfinite(one));
    PressWheel(&car_->wheels[0], 2000.0f);
    EXPECT_NE(TakeTorque(car_), one);
}

// The strut car steers a MacPherson front and a solid middle axle: the
// column takes the sum of both.
TEST_F(CarSteeringTest, TwoSteeredAxlesAdd)
{
    Setup("strut.cfg", "tyres.cfg");
    ASSERT_NE(car_->geometry.axles[0].steerLink, CAR_LINK_NONE);
    ASSERT_EQ(car_->geometry.axles[1].kind, CAR_SUSP_SOLID);
    ASSERT_NE(car_->geometry.axles[1].steerLink, CAR_LINK_NONE);
    // As placing fills a rack car's column from its ratio setting.
    CarSteeringData& st = car_->steering;
    st.columnRotation = VehRangeValue(&st.ratio, st.ratioCurrent);
    CarSteeringStep(car_, kDt);
    for (int w = 0; w < 4; w++)
        PressWheel(&car_->wheels[w], w % 2 ? 1500.0f : 2500.0f, w % 2 ? 500.0f : 2000.0f);
    const float all = TakeTorque(car_);
    car_->wheels[2].contact = car_->wheels[3].contact = 0;
    const float front = TakeTorque(car_);
    car_->wheels[2].contact = car_->wheels[3].contact = 1;
    car_->wheels[0].contact = car_->wheels[1].contact = 0;
    const float middle = TakeTorque(car_);
    EXPECT_GT(std::fabs(front), 0.1f);
    EXPECT_GT(std::fabs(middle), 0.1f);
    EXPECT_NEAR(all, front + middle, 1e-4f * std::fabs(all));
}

} // namespace
