// The demo kart driven through its operations on flat ground, the world
// stepping it as a client's 30 ms ticks would: it holds a straight line at
// full throttle, and a sharp turn unloads its inside rear wheel, so that the
// solid axle lets it turn; and a wheel offset that is no number stops it.
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_step.h"
#include "engine/vehicles/kart/local_kart.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

namespace {

class KartDriveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        ASSERT_EQ(PhyWorldSetGroundPlane(1, &o, &up), 0);
        const auto at = [](const char* n) { return kDemoKart + n; };
        ASSERT_EQ(KartCreate(&id_, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                             at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                             at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(),
                             "demo125", 0, 0),
                  0);
        KartSetAutoShift(id_, 1);
        KartSetShiftHelp(id_, 1);
        KartSetAutoClutch(id_, 1);
        KartSetAutoIdle(id_, 1);
        ASSERT_EQ(KartRespawn(id_, 0.0f, 0.0f, 0.0f, 5.0f), 0);
        kart_ = PhyWorldFindKartLocal(id_);
        ASSERT_NE(kart_, nullptr);
    }
    void TearDown() override { PhyShutdown(); }

    // One 30 ms tick: full throttle with speed 0, else throttle and brake
    // holding speed; steer once the kart is near that speed.
    void Tick(float speed, float steer)
    {
        float throttle = 1.0f, brake = 0.0f;
        if (speed > 0.0f) {
            const float err = speed - kart_->speed;
            throttle = err > 0.0f ? std::min(1.0f, 0.2f + 0.5f * err) : 0.0f;
            brake = err < -0.5f ? std::min(1.0f, -0.2f * err) : 0.0f;
        }
        KartSetThrottle(id_, throttle);
        KartSetBrake(id_, brake);
        KartSetSteer(id_, speed <= 0.0f || kart_->speed > 0.8f * speed ? steer : 0.0f);
        for (int s = 0; s < 15; s++)
            PhyWorldStep(1, PhyStepMs());
    }

    float Heading() const { return std::atan2(kart_->bodyPoses[1].m[2], kart_->bodyPoses[1].m[10]); }

    int id_ = 0;
    LocalKart* kart_ = nullptr;
};

// The seat sits left of the centre line against the engine on the right:
// both rear tyres carry the same load, so the solid axle drives straight.
TEST_F(KartDriveTest, FullThrottleWithTheWheelStraightHoldsTheHeading)
{
    for (int t = 0; t < 366; t++)
        Tick(0.0f, 0.0f);
    EXPECT_GT(kart_->speed, 30.0f);
    EXPECT_LT(std::fabs(Heading()) * MTH_RAD_TO_DEG_F, 2.0f);
    EXPECT_NEAR(kart_->wheels[2].load, kart_->wheels[3].load, 20.0f);
}

// Turned some 14 degrees at 7.5 m/s: the caster lifts the inside front
// corner, the stiff front frame carries that to the rear, and the inside
// rear wheel sheds most of its load; the kart turns at well over half the
// rate its front wheels point, where a loaded axle held it to a fifth.
TEST_F(KartDriveTest, ASharpTurnUnloadsTheInsideRearWheel)
{
    for (int t = 0; t < 266; t++)
        Tick(7.5f, 0.3f);
    const float delta = 0.5f * (kart_->knuckles[0].steerAngle + kart_->knuckles[1].steerAngle) * MTH_DEG_TO_RAD_F;
    const float wheelbase = kart_->geometry.tyrePos[0].z - kart_->geometry.tyrePos[2].z;
    const float geometric = kart_->speed * std::tan(delta) / wheelbase;
    ASSERT_GT(delta, 0.2f);
    EXPECT_GT(kart_->angularVelocity.y / geometric, 0.55f);
    // Turning right: the left wheels are the outside ones.
    EXPECT_LT(kart_->wheels[3].load, 0.5f * kart_->wheels[2].load);
    EXPECT_GT(kart_->localAcceleration.x, 0.6f);
}

// A hub frame that comes out as no number stops the kart where the wheel's
// offset is set, named: the collider never takes it.
TEST_F(KartDriveTest, WheelOffsetOfNoNumberStopsTheKartWhereItIsSet)
{
    for (int t = 0; t < 10; t++)
        Tick(0.0f, 0.0f);
    ASSERT_EQ(kart_->running, 1);
    dVector3 before;
    std::memcpy(before, dGeomGetOffsetPosition(kart_->wheelGeoms[2]), sizeof(before));
    kart_->wheels[2].hubFrame.m[7] = NAN;
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(KartWheelGeomOffsets(kart_), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(kart_->running, 0);
    EXPECT_EQ(dBodyIsEnabled(kart_->bodies[1]), 0);
    const dReal* after = dGeomGetOffsetPosition(kart_->wheelGeoms[2]);
    for (int a = 0; a < 3; a++)
        EXPECT_EQ(after[a], before[a]) << a;
    EXPECT_NE(log.find("Kart \"demo125\""), std::string::npos) << log;
    EXPECT_EQ(log.find("stopped"), log.rfind("stopped")) << log;
}

} // namespace
