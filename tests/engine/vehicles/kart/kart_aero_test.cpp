// The demo kart's frame flex and the air on it: bars into the hinge torques,
// corners that cannot flex, body drag and lift either way, slipstream in a
// wake, the wing stalling, and drag-box drag.
#include "tests/engine/vehicles/kart/kart_step_fixture.h"

#include "engine/bike/bike_create.h"
#include "engine/bike/remote_bike.h"
#include "engine/physics/vehicle_wake.h"

#include <cstring>
#include <string>

namespace {

class KartAeroTest : public KartStepTest {
protected:
    void SetUp() override
    {
        KartStepTest::SetUp();
        Pose(Level(0.0f, 5.0f, 0.0f)); // in the air of a world without ground
    }
    // Force and torque gathered on body b since the last clear, then cleared.
    Vec3 TakeForce(int b)
    {
        const dReal* f = dBodyGetForce(kart_->bodies[b]);
        const Vec3 out{static_cast<float>(f[0]), static_cast<float>(f[1]), static_cast<float>(f[2])};
        dBodySetForce(kart_->bodies[b], 0, 0, 0);
        return out;
    }
    Vec3 TakeTorque(int b)
    {
        const dReal* t = dBodyGetTorque(kart_->bodies[b]);
        const Vec3 out{static_cast<float>(t[0]), static_cast<float>(t[1]), static_cast<float>(t[2])};
        dBodySetTorque(kart_->bodies[b], 0, 0, 0);
        return out;
    }
    void Moving(Vec3 v)
    {
        Launch(v);
        for (int b = 0; b < 3; b++) {
            TakeForce(b);
            TakeTorque(b);
        }
    }
};

// Heights over the ground plane count upward from the road whichever side
// of the kart's x axis its left wheels sit on, the kart leaning or not.
TEST_F(KartAeroTest, GroundPlaneHeightsCountUpward)
{
    kart_->geometry.wing = Vec3{0.0f, 0.5f, -0.6f};
    kart_->geometry.wing2 = Vec3{0.0f, 0.7f, -0.6f};
    for (float left : {-0.6f, 0.6f}) {
        for (float roll : {0.0f, 20.0f}) {
            Mat4 pose;
            Mat4Identity(&pose);
            Mat4RotateZ(&pose, roll);
            kart_->bodyPoses[1] = pose;
            const Vec3 local[4] = {{left, 0.0f, 0.5f}, {-left, 0.0f, 0.5f}, {left, 0.0f, -0.5f}, {-left, 0.0f, -0.5f}};
            for (int w = 0; w < 4; w++)
                Mat4TransformPoint(&kart_->wheels[w].contactPoint, &pose, &local[w]);
            KartGroundPlane(kart_);
            EXPECT_NEAR(kart_->wingHeights[0], 0.5f, 1e-4f) << left << " " << roll;
            EXPECT_NEAR(kart_->wingHeights[1], 0.7f, 1e-4f) << left << " " << roll;
        }
    }
}

TEST_F(KartAeroTest, BarsAddToTheHinges)
{
    KartChassis& c = kart_->chassis;
    c.frontTorsionStiffness = 100.0f;
    c.rearTorsionStiffness = 100.0f;
    c.rearAxleLeftLink = c.rearAxleRightLink = 0.0f;
    c.bars[0] = KartBarSettings{};
    c.bars[0].entries[0].stiffness = 999.0f; // no choices: not counted
    c.bars[2] = c.bars[0];
    c.bars[1] = KartBarSettings{};
    c.bars[1].count = 1;
    c.bars[1].entries[0].stiffness = 40.0f;
    const struct {
        int midCount;
        float k;
    } cases[] = {{1, 120.0f}, {0, 100.0f}};
    for (const auto& cs : cases) {
        c.bars[1].count = cs.midCount;
        kart_->hingeAngle[0] = kart_->hingeAngle[1] = 1.0f; // degrees
        kart_->hingeRate[0] = kart_->hingeRate[1] = 0.0f;
        KartChassisFlexStep(kart_);
        // The hinges run along z: each twists its outer body back by k.
        EXPECT_NEAR(std::fabs(TakeTorque(0).z), cs.k, 1e-3f) << cs.midCount;
        EXPECT_NEAR(std::fabs(TakeTorque(2).z), cs.k, 1e-3f) << cs.midCount;
        TakeTorque(1);
    }
}

TEST_F(KartAeroTest, CornersFlexUnlessTheyHaveNoLever)
{
    for (KartCornerState& cs : kart_->cornerState)
        cs.flexMoment = 5.0f;
    kart_->cornerState[1].hubOffset = 0.0f;
    kart_->wheels[2].tyre.mass = 0.0f;
    KartCornerFlexIntegrate(kart_, kDt);
    for (int k = 0; k < KART_WHEELS; k++) {
        const KartCornerState& cs = kart_->cornerState[k];
        EXPECT_EQ(cs.flexMoment, 0.0f);
        EXPECT_TRUE(std::isfinite(cs.flexAngle) && std::isfinite(cs.flexRate));
        if (k == 1 || k == 2) {
            EXPECT_EQ(cs.flexAngle, 0.0f) << k;
            EXPECT_EQ(cs.flexRate, 0.0f) << k;
        } else {
            EXPECT_GT(cs.flexRate, 0.0f) << k;
        }
    }
}

TEST_F(KartAeroTest, BodyDragBothWaysLiftOnlyForward)
{
    const float rho = PhyWorldGet(1)->weather.airDensity;
    const KartAero& a = kart_->aero;
    Moving(Vec3{0.0f, 0.0f, 20.0f});
    KartBodyAeroStep(kart_);
    Vec3 f = TakeForce(1);
    EXPECT_NEAR(f.z, -0.5f * a.cx * a.area[2] * rho * 400.0f, 1e-2f);
    EXPECT_NEAR(f.y, a.cl * 0.5f * a.area[2] * rho * 400.0f, 1e-2f);
    EXPECT_GT(kart_->aeroLift.y, 0.0f);

    Moving(Vec3{0.0f, 0.0f, -20.0f});
    KartBodyAeroStep(kart_);
    f = TakeForce(1);
    EXPECT_NEAR(f.z, 0.5f * a.area[2] * rho * 400.0f, 1e-2f);
    EXPECT_EQ(f.y, 0.0f);
    EXPECT_EQ(kart_->aeroLift.y, 0.0f);

    // Hands off the wheel at full level the driver sits up less: a tenth
    // less drag; a front bumper gone costs half as much again.
    kart_->anim.handsOff = 1;
    kart_->anim.handsOffLevel = 1.0f;
    ASSERT_GE(kart_->parts.count, 1);
    ASSERT_STRCASEEQ(kart_->parts.parts[0].name, "fbumper");
    kart_->parts.parts[0].isDetached = 1;
    Moving(Vec3{0.0f, 0.0f, 20.0f});
    KartBodyAeroStep(kart_);
    f = TakeForce(1);
    EXPECT_NEAR(f.z, -0.5f * a.cx * 0.9f * 1.5f * a.area[2] * rho * 400.0f, 1e-2f);
    kart_->parts.parts[0].isDetached = 0;
    kart_->anim.handsOff = 0;

    // Sideways and falling: each resisted with its own area.
    Moving(Vec3{3.0f, -2.0f, 0.0f});
    KartBodyAeroStep(kart_);
    f = TakeForce(1);
    EXPECT_NEAR(f.x, -0.5f * a.area[0] * rho * 9.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.5f * a.area[1] * rho * 4.0f, 1e-3f);
}

TEST_F(KartAeroTest, AWakeAheadThinsTheAir)
{
    PhysWorld* w = PhyWorldGet(1);
    const float rho = w->weather.airDensity;
    const Vec3 p1 = KartAt(kart_->bodyPoses[1], kart_->geometry.pressureCentre);
    BikeWake wake = {};
    wake.active = 1;
    wake.length = 10.0f;
    wake.width = 1.0f;
    wake.height = 1.0f;
    VehWakeLink(&wake, w);
    // The kart's own wake, were it active, never counts.
    kart_->wake = wake;
    kart_->wake.prev = kart_->wake.next = nullptr;
    const struct {
        float behind, across, up;
        float factor;
    } cases[] = {
        {0.0f, 0.0f, 0.0f, 0.6f},  // at the source, on the axis
        {5.0f, 0.0f, 0.0f, 0.8f},  // halfway down
        {0.0f, 0.5f, 0.0f, 0.8f},  // halfway out
        {0.0f, 0.0f, 0.49f, 0.6f}, // inside the half height
        {0.0f, 0.0f, 0.51f, 1.0f}, // above it
        {10.0f, 0.0f, 0.0f, 1.0f}, // at its end
        {-0.1f, 0.0f, 0.0f, 1.0f}, // ahead of the source
        {0.0f, 1.0f, 0.0f, 1.0f},  // at its side
    };
    for (const auto& c : cases) {
        // The wake points along +z from a source ahead of the kart.
        Mat4Identity(&wake.pose);
        wake.pose.m[3] = -(p1.x - c.across);
        wake.pose.m[7] = -(p1.y - c.up);
        wake.pose.m[11] = -(p1.z + c.behind);
        KartBodyAeroStep(kart_);
        EXPECT_NEAR(kart_->airDensity, c.factor * rho, 1e-5f) << c.behind << " " << c.across << " " << c.up;
    }
    wake.active = 0;
    KartBodyAeroStep(kart_);
    EXPECT_FLOAT_EQ(kart_->airDensity, rho);
    VehWakeUnlink(&wake, w);
}

// A remote bike riding 2 m ahead at 20 m/s: its own wake thins the air at
// the kart's pressure centre; once the bike is gone the air is whole again.
TEST_F(KartAeroTest, ARemoteBikeAheadThinsTheAir)
{
    BikeRegisterModel();
    const std::string data = std::string(MORVALE_SOURCE_DIR "/data/");
    int id = 0;
    ASSERT_EQ(BikeRemoteCreate(&id, 1, (data + "bikes/demo1000/demo1000.cfg").c_str(),
                               (data + "tyres/demo_slicks/demo_slicks.cfg").c_str(), (data + "rider/racer.cfg").c_str(),
                               "demo1000"),
              0);
    const float rho = PhyWorldGet(1)->weather.airDensity;
    const Vec3 p1 = KartAt(kart_->bodyPoses[1], kart_->geometry.pressureCentre);
    RemoteBikeState s;
    std::memset(&s, 0, sizeof(s));
    s.active = 1;
    s.sequence = 1;
    Mat4 pose;
    Mat4Identity(&pose);
    pose.m[3] = p1.x, pose.m[7] = p1.y, pose.m[11] = p1.z + 2.0f;
    std::memcpy(s.pose, pose.m, sizeof(s.pose));
    s.velocity[2] = 20.0f;
    s.frontTravelRatio = s.rearTravelRatio = 0.6f;
    ASSERT_EQ(BikeRemoteSetState(id, &s), 0);
    ASSERT_EQ(PhyWorldFindBikeRemote(id)->bike.wake.active, 1);
    KartBodyAeroStep(kart_);
    EXPECT_LT(kart_->airDensity, 0.95f * rho);
    EXPECT_GE(kart_->airDensity, 0.6f * rho);
    ASSERT_EQ(BikeRemoteDestroy(id), 0);
    KartBodyAeroStep(kart_);
    EXPECT_FLOAT_EQ(kart_->airDensity, rho);
}

TEST_F(KartAeroTest, TheWingStallsAtItsCriticalAngle)
{
    KartWing& wing = kart_->wing;
    wing.valid = 1;
    wing.aoaBase = 2.0f;
    wing.cd = 0.01f;
    wing.cl = 0.1f;
    wing.aoaCritical = 15.0f;
    kart_->airDensity = 1.2f;
    const struct {
        float angle, speed;
        float lift, drag;
    } cases[] = {
        {10.0f, 20.0f, 12.0f * 0.1f * 1.2f * 400.0f, 12.0f * 0.01f * 1.2f * 400.0f},
        {14.9f, 20.0f, 16.9f * 0.1f * 1.2f * 400.0f, 16.9f * 0.01f * 1.2f * 400.0f},
        {15.0f, 20.0f, 0.0f, 17.0f * 0.01f * 1.2f * 400.0f}, // stalled: drag only
        {-3.0f, 20.0f, 0.0f, 5.0f * 0.01f * 1.2f * 400.0f},  // below the base
        {10.0f, -20.0f, 0.0f, 0.0f},                         // backward: nothing
    };
    for (const auto& c : cases) {
        Moving(Vec3{0.0f, 0.0f, c.speed});
        kart_->airDensity = 1.2f;
        kart_->wingAngle = c.angle;
        const Vec3 at = KartAt(kart_->bodyPoses[1], kart_->geometry.wing);
        KartWingForces(kart_, &at);
        const Vec3 f = TakeForce(1);
        EXPECT_NEAR(-f.y, c.lift, 0.05f) << c.angle << " " << c.speed;
        EXPECT_NEAR(-f.z, c.drag, 0.05f) << c.angle << " " << c.speed;
    }
    // A lost wing carries nothing.
    Moving(Vec3{0.0f, 0.0f, 20.0f});
    kart_->wingLost = 1;
    KartWingStep(kart_, kDt);
    const Vec3 f = TakeForce(1);
    EXPECT_EQ(f.y, 0.0f);
    KartWingReset(kart_);
    EXPECT_EQ(kart_->wingLost, 0);
}

TEST_F(KartAeroTest, DragBoxDragGrowsWithTheSquareOfTheSpeed)
{
    BoxOverlap o = {};
    o.user = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(kart_));
    o.value = 0.5f;
    Mat4Identity(&o.frame);
    o.size[0] = 1.0f, o.size[1] = 0.5f, o.size[2] = 2.0f;
    float drag[3];
    const float speeds[3] = {0.0f, 5.0f, 10.0f};
    for (int i = 0; i < 3; i++) {
        Moving(Vec3{0.0f, 0.0f, speeds[i]});
        KartDragCallback(&o, &o.frame, nullptr);
        drag[i] = TakeForce(1).z;
    }
    EXPECT_EQ(drag[0], 0.0f);
    EXPECT_NEAR(drag[1], -(3.0f - 1.0f) * 300.0f * 0.5f * 1.0f * 0.5f * 25.0f, 1e-2f);
    EXPECT_NEAR(drag[2], 4.0f * drag[1], 1e-2f);
    // Without drag boxes the step finds nothing to push.
    KartDragBoxStep(kart_);
    EXPECT_EQ(TakeForce(1).z, 0.0f);
}

} // namespace
