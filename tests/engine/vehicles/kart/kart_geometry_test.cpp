#include "engine/vehicles/kart/kart_geometry.h"

#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The demo kart loaded, with every adjustable item of its geometry at zero
// unless a test sets it.
class KartGeometryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        kart_ = std::make_unique<LocalKart>();
        const auto at = [](const char* name) { return kDemoKart + name; };
        ASSERT_EQ(KartLoadData(kart_.get(), at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                               at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                               at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                               at("rbumper.cfg").c_str()),
                  0);
        LocalKart& k = *kart_;
        for (int a = 0; a < 2; a++) {
            k.spacers[a] = SettingRange{};
            k.rideHeights[a] = SettingRange{};
        }
        for (KartSpindle& s : k.spindles) {
            s.camber = s.caster = s.toe = 0.0f;
            s.kingpinInclination = 0.0f;
            s.casterOffset = 0.0f;
        }
        for (KartWheel& w : k.wheels)
            w.tyre.radius = 0.14f;
        Mat4Identity(&in_pose_);
    }
    void TearDown() override { KartReleaseData(kart_.get()); }

    KartStaticPoseInput Input(float steering) const
    {
        KartStaticPoseInput in{};
        std::memcpy(in.pose, in_pose_.m, sizeof(in.pose));
        in.steering = steering;
        return in;
    }

    std::unique_ptr<LocalKart> kart_;
    Mat4 in_pose_;
};

Vec3 Origin(const float* m)
{
    return Vec3{m[3], m[7], m[11]};
}

Vec3 Apply(const Mat4& m, Vec3 p)
{
    Vec3 out;
    Mat4TransformPoint(&out, &m, &p);
    return out;
}

void ExpectNear(Vec3 a, Vec3 b, float tol = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

// With no spacer, ride height, flex, camber, caster or kingpin inclination,
// each hub lies at its corner frame moved in by the flex length: where the
// geometry file puts the tyre, carried by the chassis pose.
TEST_F(KartGeometryTest, ZeroSettingsPutHubsAtTheTyrePointsOfThePose)
{
    Mat4RotateY(&in_pose_, 90.0f);
    in_pose_.m[3] = 10.0f;
    in_pose_.m[7] = 1.0f;
    in_pose_.m[11] = -3.0f;
    KartTelemetry out{};
    const KartStaticPoseInput in = Input(0.0f);
    ASSERT_EQ(KartStaticPose(kart_.get(), &out, &in), 0);
    for (int w = 0; w < 4; w++) {
        SCOPED_TRACE(w);
        EXPECT_EQ(kart_->cornerState[w].hubOffset, kart_->corners[w].flexLength);
        ExpectNear(Origin(out.wheels[w].hubFrame), Apply(in_pose_, kart_->geometry.tyrePos[w]));
        // The level frame's foot lies the tyre radius straight down.
        Vec3 ground{out.wheels[w].groundPoint[0], out.wheels[w].groundPoint[1], out.wheels[w].groundPoint[2]};
        Vec3 hub = Origin(out.wheels[w].hubFrame);
        ExpectNear(ground, Vec3{hub.x, hub.y - 0.14f, hub.z});
    }
    EXPECT_NEAR(kart_->knuckles[0].steerAngle, 0.0f, 1e-3f);
    EXPECT_NEAR(kart_->knuckles[1].steerAngle, 0.0f, 1e-3f);
    // No steering and the wheel straight: the ratio of 0 over the floor.
    EXPECT_EQ(kart_->knuckles[0].steerRatio, 0.0f);
}

// Toe-in lengthens both rods by its value: the knuckles turn by equal and
// opposite angles on the symmetric demo kart.
TEST_F(KartGeometryTest, ToeInLengthensBothRodsSymmetrically)
{
    KartTelemetry out{};
    const KartStaticPoseInput in = Input(0.0f);
    KartStaticPose(kart_.get(), &out, &in);
    float rod[2];
    for (int i = 0; i < 2; i++)
        rod[i] = Vec3DistanceF(&kart_->knuckles[i].columnPoint, &kart_->knuckles[i].knucklePoint);
    for (KartSpindle& s : kart_->spindles)
        s.toe = 0.004f;
    KartStaticPose(kart_.get(), &out, &in);
    const float d0 = kart_->knuckles[0].steerAngle, d1 = kart_->knuckles[1].steerAngle;
    EXPECT_GT(std::fabs(d0), 0.05f);
    EXPECT_NEAR(d0, -d1, 1e-3f);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(Vec3DistanceF(&kart_->knuckles[i].columnPoint, &kart_->knuckles[i].knucklePoint), rod[i] + 0.004f,
                    1e-4f);
        EXPECT_EQ(out.steer[i].steerAngle, kart_->knuckles[i].steerAngle);
    }
}

// Turning the column turns both knuckles the same way, the inner one more;
// a rod too short to reach its arm's plane leaves the angle at 0.
TEST_F(KartGeometryTest, SteeringAndUnreachableRods)
{
    KartTelemetry out{};
    const KartStaticPoseInput in = Input(0.5f);
    KartStaticPose(kart_.get(), &out, &in);
    const float maxSteer = kart_->steerRatio.entries[kart_->steerRatio.current].third;
    EXPECT_FLOAT_EQ(out.columnAngle, 0.5f * maxSteer);
    const float d0 = kart_->knuckles[0].steerAngle, d1 = kart_->knuckles[1].steerAngle;
    EXPECT_GT(d0 * d1, 0.0f);
    EXPECT_NE(std::fabs(d0), std::fabs(d1));
    EXPECT_FLOAT_EQ(kart_->knuckles[0].steerRatio, out.columnAngle / d0);

    for (KartSpindle& s : kart_->spindles)
        s.toe = -10.0f; // rods shorter than nothing
    KartStaticPose(kart_.get(), &out, &in);
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(kart_->knuckles[i].steerAngle, 0.0f);
        EXPECT_FLOAT_EQ(kart_->knuckles[i].steerRatio, std::fabs(out.columnAngle) / 0.01f);
    }
}

// All the wheels' frames at once are, bit for bit, the steering geometry
// followed by each wheel's frames: with the setup's camber, caster and
// kingpin, the chassis bodies apart, steered, and the wheels turned.
TEST_F(KartGeometryTest, AllWheelFramesAtOnceMatchWheelByWheel)
{
    for (KartSpindle& s : kart_->spindles)
        s.camber = 1.5f, s.caster = 9.0f, s.toe = 0.002f, s.kingpinInclination = 4.0f, s.casterOffset = 0.01f;
    for (int i = 0; i < 4; i++) {
        kart_->cornerState[i].flexAngle = 0.01f * static_cast<float>(i + 1);
        kart_->wheels[i].angle = 0.3f * static_cast<float>(i);
    }
    kart_->knuckles[1].camberOffset = 0.5f;
    kart_->knuckles[0].steerOffset = -0.25f;
    for (int b = 0; b < 3; b++) {
        Mat4Identity(&kart_->bodyPoses[b]);
        Mat4RotateY(&kart_->bodyPoses[b], 30.0f + static_cast<float>(b));
        Mat4RotateZ(&kart_->bodyPoses[b], 2.0f * static_cast<float>(b));
        kart_->bodyPoses[b].m[3] = 5.0f + 0.01f * static_cast<float>(b);
    }
    const auto same = [](const Mat4& a, const Mat4& b) { return std::memcmp(a.m, b.m, sizeof(a.m)) == 0; };
    for (float steering : {0.0f, 0.4f, -1.0f}) {
        SCOPED_TRACE(steering);
        kart_->steering = steering;
        KartSteeringGeometry(kart_.get());
        for (int w = 0; w < 4; w++)
            KartWheelFrame(kart_.get(), w);
        LocalKart one = *kart_;
        KartWheelFrames(kart_.get());
        for (int w = 0; w < 4; w++) {
            SCOPED_TRACE(w);
            EXPECT_TRUE(same(kart_->wheels[w].hubFrame, one.wheels[w].hubFrame));
            EXPECT_TRUE(same(kart_->wheels[w].levelFrame, one.wheels[w].levelFrame));
            EXPECT_TRUE(same(kart_->cornerState[w].wheel, one.cornerState[w].wheel));
        }
        for (int i = 0; i < 2; i++) {
            EXPECT_TRUE(same(kart_->knuckles[i].steer, one.knuckles[i].steer));
            EXPECT_EQ(kart_->knuckles[i].steerAngle, one.knuckles[i].steerAngle);
        }
    }
}

// The static pose writes its own fields and nothing else.
TEST_F(KartGeometryTest, StaticPoseWritesOnlyItsFields)
{
    auto out = std::make_unique<KartTelemetry>();
    std::memset(out.get(), 0x55, sizeof(KartTelemetry));
    KartStaticPoseInput in = Input(0.0f);
    in.pose[7] = 0.5f;
    in.frontWheelAngle[0] = 30.0f;
    in.frontWheelSpeed[1] = 12.0f;
    in.rearWheelAngle = -10.0f;
    in.rearWheelSpeed = 20.0f;
    in.steerOffset[1] = 2.0f;
    in.radiatorOverride = 1;
    in.radiatorBlind = 0.75f;
    ASSERT_EQ(KartStaticPose(kart_.get(), out.get(), &in), 0);
    KartTelemetry untouched;
    std::memset(&untouched, 0x55, sizeof(untouched));
    EXPECT_EQ(out->valid, untouched.valid);
    EXPECT_EQ(std::memcmp(&out->speed, &untouched.speed, sizeof(float)), 0);
    EXPECT_EQ(out->gear, untouched.gear);
    EXPECT_EQ(std::memcmp(out->hingeAnchors, untouched.hingeAnchors, sizeof(out->hingeAnchors)), 0);
    EXPECT_EQ(std::memcmp(&out->wheels[0].normalLoad, &untouched.wheels[0].normalLoad, sizeof(float)), 0);

    EXPECT_EQ(out->pose[7], 0.5f);
    EXPECT_EQ(out->wheels[0].angle, 30.0f);
    EXPECT_EQ(out->wheels[1].angularSpeed, 12.0f);
    EXPECT_EQ(out->wheels[2].angle, -10.0f);
    EXPECT_EQ(out->wheels[3].angularSpeed, 20.0f);
    EXPECT_EQ(out->rearAxleSpeed, 20.0f);
    EXPECT_EQ(out->rearWheelAngle, -10.0f);
    EXPECT_EQ(out->wheels[2].loadedRadius, 0.14f);
    EXPECT_FLOAT_EQ(out->steer[1].steerAngle, kart_->knuckles[1].steerAngle + 2.0f);
    EXPECT_EQ(out->radiatorBlind, 0.75f);
    const Vec3& d = kart_->geometry.driver;
    ExpectNear(Origin(out->driverFrame), Vec3{d.x, d.y + 0.5f, d.z});
    EXPECT_EQ(out->partCount, kart_->parts.count);
    EXPECT_STREQ(out->parts[0].name, kart_->parts.parts[0].name);
    // The wheel angle turns the hub about its axle: its up axis leans by 30
    // degrees, the level frame's stays up.
    EXPECT_NEAR(std::fabs(out->wheels[0].hubFrame[5]), std::cos(30.0 * MTH_DEG_TO_RAD), 1e-3);
    EXPECT_NEAR(kart_->wheels[0].levelFrame.m[5], 1.0f, 1e-5f);
}

} // namespace
