// Remote karts on flat ground: the snap and spring cases, an angle error
// across the 180 degree seam, the ground probes' clock, hiding and placing
// anew, detached parts, refused states, a crowd breaking down, setups, creation failures and
// destruction.
#include "engine/vehicles/kart/kart_remote.h"

#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_setup.h"
#include "tests/engine/vehicles/broken_crowd.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

int CreateDemoRemote(int* id, const char* expected = "demo125")
{
    const auto at = [](const char* n) { return kDemoKart + n; };
    return KartRemoteCreate(id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                            at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                            at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), expected);
}

int CreateDemoLocal(int* id)
{
    const auto at = [](const char* n) { return kDemoKart + n; };
    return KartCreate(id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                      at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                      at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                      0);
}

Vec3 Position(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}

// The demo kart settled on flat ground gives the pose a remote driver would
// send of his own resting kart; it is then switched off.
class KartRemoteTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        int local = 0;
        ASSERT_EQ(CreateDemoLocal(&local), 0);
        ASSERT_EQ(KartPlace(local, 0.0f, 0.0f, 0.0f, 0.0f), 0);
        Steps(500);
        rest_ = PhyWorldFindKartLocal(local)->bodyPoses[1];
        ASSERT_EQ(KartDestroy(local), 0);
        ASSERT_EQ(CreateDemoRemote(&id_), 0);
        remote_ = PhyWorldFindKartRemote(id_);
        ASSERT_NE(remote_, nullptr);
    }
    void TearDown() override { PhyShutdown(); }

    // The resting pose turned by yaw degrees about the vertical and moved.
    RemoteVehicleState State(float dx, float dy, float dz, float yaw = 0.0f) const
    {
        RemoteVehicleState s;
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        Mat4 m = rest_;
        m.m[3] = m.m[7] = m.m[11] = 0.0f;
        Mat4PreRotateY(&m, yaw);
        std::memcpy(s.pose, m.m, sizeof(s.pose));
        s.pose[3] = rest_.m[3] + dx, s.pose[7] = rest_.m[7] + dy, s.pose[11] = rest_.m[11] + dz;
        return s;
    }

    static void Steps(int n)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(1, 0.002f);
    }

    const Mat4& Pose() const { return remote_->kart.bodyPoses[1]; }

    Mat4 rest_ = {};
    int id_ = 0;
    RemoteKart* remote_ = nullptr;
};

TEST_F(KartRemoteTest, RestsOnItsWheelSpringsAndReportsTheGround)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    Steps(500);
    EXPECT_NEAR(Pose().m[7], rest_.m[7], 0.02f);
    EXPECT_NEAR(Pose().m[5], rest_.m[5], 1e-3f);
    RemoteVehicleState out;
    std::memset(&out, 0, sizeof(out));
    out.kart.steering = 0.25f; // not written by the get
    ASSERT_EQ(KartRemoteGetState(id_, &out), 0);
    EXPECT_EQ(out.active, 1);
    EXPECT_EQ(out.kart.steering, 0.25f);
    for (const RemoteVehicleWheel& w : out.kart.wheels) {
        EXPECT_EQ(w.contact, 1);
        EXPECT_NEAR(w.groundNormal[1], 1.0f, 1e-5f);
        EXPECT_NEAR(w.contactPoint[1], 0.0f, 1e-4f);
    }
    // The four springs carry most of the kart and its driver, the follower
    // the rest.
    float up = 0.0f;
    for (const VehGroundSpring& w : remote_->wheels)
        up += w.force.y;
    EXPECT_NEAR(up, remote_->mass * 9.81f, 0.3f * remote_->mass * 9.81f);
}

// From rest at the resting pose, one step after a state that lies off by
// the case's error: a snap puts the body on the received pose at once, a
// spring pulls with at most 1.5 x 200 x mass.
TEST_F(KartRemoteTest, SnapsBeyondItsLimitsAndPullsWithinThem)
{
    const struct {
        const char* what;
        float dx, dy, yaw;
        bool snaps;
    } cases[] = {
        {"1.6 m aside", 1.6f, 0.0f, 0.0f, true},
        {"1.4 m aside: pulled", 1.4f, 0.0f, 0.0f, false},
        {"1.6 m up: all three axes count", 0.0f, 1.6f, 0.0f, true},
        {"91 degrees of yaw", 0.0f, 0.0f, 91.0f, true},
        {"89 degrees of yaw: turned", 0.0f, 0.0f, 89.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
        Steps(300);
        const Vec3 before = Position(Pose());
        s = State(before.x - rest_.m[3] + c.dx, before.y - rest_.m[7] + c.dy, before.z - rest_.m[11], c.yaw);
        ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
        Steps(1);
        const Vec3 now = Position(Pose());
        Vec3 e;
        Mat4ToEuler(&e, &Pose());
        if (c.snaps) {
            EXPECT_NEAR(now.x, s.pose[3], 0.01f);
            EXPECT_NEAR(now.y, s.pose[7], 0.01f);
            EXPECT_NEAR(MthAngleDiffDeg(e.y, c.yaw), 0.0, 0.5);
            continue;
        }
        // Pulled, not moved: the first step's velocity is capped by the
        // clamped spring (and gravity's share), the pose barely moves.
        const float cap = 1.5f * 200.0f * 0.002f;
        if (c.dx > 0.0f) {
            EXPECT_LT(remote_->kart.velocity.x, cap + 0.01f);
            EXPECT_GT(remote_->kart.velocity.x, cap - 0.05f) << "the damping alone asks for more";
        }
        EXPECT_NEAR(now.x, before.x, 0.01f);
        EXPECT_NEAR(e.y, 0.0f, 1.0f);
        // ... and the pull gets it there.
        Steps(1000);
        EXPECT_NEAR(Pose().m[3], s.pose[3], 0.05f);
        Mat4ToEuler(&e, &Pose());
        EXPECT_NEAR(MthAngleDiffDeg(e.y, c.yaw), 0.0, 2.0);
    }
}

TEST_F(KartRemoteTest, AnErrorAcrossTheSeamIsSmall)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f, 179.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    Steps(100);
    s = State(Pose().m[3] - rest_.m[3], Pose().m[7] - rest_.m[7], Pose().m[11] - rest_.m[11], -179.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    Steps(1);
    // Two degrees to turn, not 358: no snap, and the error is the short way.
    EXPECT_NEAR(std::fabs(remote_->follow.prevAngleError.y), 2.0f, 0.5f);
    Vec3 e;
    Mat4ToEuler(&e, &Pose());
    EXPECT_GT(std::fabs(MthAngleDiffDeg(e.y, -179.0f)), 1.0);
    Steps(1000);
    Mat4ToEuler(&e, &Pose());
    EXPECT_NEAR(MthAngleDiffDeg(e.y, -179.0f), 0.0, 0.5);
}

// The springs probe when the clock enters a new 0.02 s, and in the very step
// of a snap.
TEST_F(KartRemoteTest, GroundProbesEveryFiftiethAndRightAfterASnap)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    int probes = 0;
    for (int step = 0; step < 100; step++) {
        const int before = remote_->follow.lastTick;
        Steps(1);
        if (remote_->follow.lastTick != before) {
            probes++;
            EXPECT_EQ(remote_->follow.sinceTick, 0.0f);
        }
    }
    EXPECT_EQ(probes, 10);
    Steps(3); // between ticks
    ASSERT_GT(remote_->follow.sinceTick, 0.0f);
    s = State(5.0f, 0.0f, 0.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    Steps(1);
    EXPECT_NEAR(Pose().m[3], s.pose[3], 0.01f);
    EXPECT_EQ(remote_->follow.sinceTick, 0.0f) << "probed in the snap's step";
    for (const VehGroundSpring& w : remote_->wheels)
        EXPECT_EQ(w.pointVelocity.x, 0.0f) << "no contact speed across a snap";
}

// In a world of remote vehicles alone nothing reads the wake and it is not
// kept; a local kart that joins behind a moving remote one is in its
// slipstream from its first step.
TEST_F(KartRemoteTest, LocalKartJoiningDrivesInTheWakeFromItsFirstStep)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    s.velocity[2] = 15.0f;
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    Steps(10);
    EXPECT_EQ(remote_->kart.wake.length, 0.0f);
    int local = 0;
    ASSERT_EQ(CreateDemoLocal(&local), 0);
    ASSERT_EQ(KartPlace(local, Position(Pose()).x, Position(Pose()).z - 3.0f, 0.0f, 0.0f), 0);
    Steps(1);
    const LocalKart* kart = PhyWorldFindKartLocal(local);
    EXPECT_LT(kart->airDensity, 0.9f * kart->world->weather.airDensity);
}

TEST_F(KartRemoteTest, ZeroStateHidesAndTheNextPlacesAnew)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    Steps(50);
    dGeomID space = reinterpret_cast<dGeomID>(remote_->kart.space);
    ASSERT_TRUE(dGeomIsEnabled(space));
    RemoteVehicleState off;
    std::memset(&off, 0xff, sizeof(off));
    off.active = 0; // the rest is unread
    ASSERT_EQ(KartRemoteSetState(id_, &off), 0);
    EXPECT_FALSE(dGeomIsEnabled(space));
    EXPECT_FALSE(dBodyIsEnabled(remote_->kart.bodies[1]));
    EXPECT_EQ(remote_->kart.wake.active, 0);
    const Mat4 hidden = Pose();
    Steps(20);
    EXPECT_EQ(std::memcmp(&hidden, &Pose(), sizeof(hidden)), 0) << "a hidden kart does not move";
    RemoteVehicleState out;
    ASSERT_EQ(KartRemoteGetState(id_, &out), 0);
    EXPECT_EQ(out.active, 0);

    // Placed anew 1 m away (within the spring's reach): put there at once,
    // its errors from zero.
    s = State(1.0f, 0.0f, 0.5f, 30.0f);
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    EXPECT_TRUE(dGeomIsEnabled(space));
    EXPECT_EQ(remote_->follow.prevError.x, 0.0f);
    EXPECT_EQ(remote_->follow.prevAngleError.y, 0.0f);
    EXPECT_EQ(remote_->kart.wake.active, 1);
    EXPECT_EQ(Pose().m[3], s.pose[3]);
    const dReal* p = dBodyGetPosition(remote_->kart.bodies[1]);
    Vec3 centre;
    Mat4TransformPoint(&centre, &Pose(), &remote_->kart.massOffset[1]);
    EXPECT_NEAR(p[0], centre.x, 1e-5f);
    EXPECT_NEAR(p[2], centre.z, 1e-5f);
}

TEST_F(KartRemoteTest, PartFlaggedDetachedLosesItsGeometry)
{
    ASSERT_GE(remote_->kart.parts.count, 2);
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    s.kart.partDetached[1] = 1;
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    const DetachablePart* parts = remote_->kart.parts.parts;
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(parts[1].attachedSpace)));
    EXPECT_TRUE(dGeomIsEnabled(reinterpret_cast<dGeomID>(parts[0].attachedSpace)));
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0); // the mass follows the flags of the state before
    const float withoutPart = remote_->mass;
    s.kart.partDetached[1] = 0;
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    EXPECT_TRUE(dGeomIsEnabled(reinterpret_cast<dGeomID>(parts[1].attachedSpace)));
    ASSERT_EQ(KartRemoteSetState(id_, &s), 0);
    EXPECT_NEAR(remote_->mass - withoutPart, parts[1].mass, 1e-3f) << "its mass back on the body";
}

TEST_F(KartRemoteTest, RefusesStatesItCannotFollow)
{
    RemoteVehicleState good = State(0.0f, 0.0f, 0.0f);
    good.velocity[2] = 3.0f;
    ASSERT_EQ(KartRemoteSetState(id_, &good), 0);
    const struct {
        const char* what;
        void (*spoil)(RemoteVehicleState*);
    } cases[] = {
        {"NaN in the pose", [](RemoteVehicleState* s) { s->pose[3] = std::numeric_limits<float>::quiet_NaN(); }},
        {"a sheared pose", [](RemoteVehicleState* s) { s->pose[1] = 0.5f; }},
        {"a mirrored pose", [](RemoteVehicleState* s) { s->pose[0] = -1.0f; }},
        {"far beyond any track", [](RemoteVehicleState* s) { s->pose[11] = 1e6f; }},
        {"faster than sound", [](RemoteVehicleState* s) { s->velocity[0] = 600.0f; }},
        {"infinite steering", [](RemoteVehicleState* s) { s->kart.steering = INFINITY; }},
        {"NaN wheel speed",
         [](RemoteVehicleState* s) { s->kart.wheelSpeed[3] = std::numeric_limits<float>::quiet_NaN(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteVehicleState bad = State(2.0f, 0.0f, 0.0f);
        c.spoil(&bad);
        EXPECT_EQ(KartRemoteSetState(id_, &bad), 1);
        EXPECT_EQ(remote_->follow.velocity.z, 3.0f) << "the last good state still followed";
        EXPECT_EQ(remote_->follow.pose.m[3], good.pose[3]);
    }
    EXPECT_EQ(KartRemoteSetState(id_ + 1, &good), 1);
    EXPECT_EQ(KartRemoteGetState(id_ + 1, &good), 1);
    EXPECT_EQ(KartRemoteDestroy(id_ + 1), 1);
}

// Forty copies in one world, each broken down at every state its peer sends:
// each is named once, its repeats counted in its own record.
TEST_F(KartRemoteTest, ACrowdBreakingDownAtEveryStateIsNamedOnceEach)
{
    BrokenCrowd crowd;
    crowd.setState = KartRemoteSetState;
    crowd.body = [](int id) { return PhyWorldFindKartRemote(id)->kart.bodies[1]; };
    BrokenCrowdFill(
        &crowd, id_, [](int* id) { return CreateDemoRemote(id); },
        [this](float dx, float dz) { return State(dx, 0.0f, dz); }, 3.0f, 4.0f);
    ASSERT_FALSE(HasFatalFailure());
    std::string log;
    for (int lines : BrokenCrowdRide(crowd, 10, true, &log))
        EXPECT_EQ(lines, 1) << log.substr(0, 3000);
}

TEST_F(KartRemoteTest, SetupsGoThroughTheEmbeddedRecord)
{
    KartSetup setup;
    ASSERT_EQ(KartRemoteGetSetup(id_, &setup), 0);
    setup.toeIn = remote_->kart.toeIn.count - 1;
    ASSERT_EQ(KartRemoteSetSetup(id_, &setup), 0);
    KartSetup back;
    ASSERT_EQ(KartRemoteGetSetup(id_, &back), 0);
    EXPECT_EQ(back.toeIn, setup.toeIn);
    setup.toeIn = remote_->kart.toeIn.count + 5;
    EXPECT_EQ(KartRemoteSetSetup(id_, &setup), 1) << "an index the kart does not have";
    ASSERT_EQ(KartRemoteGetSetup(id_, &back), 0);
    EXPECT_EQ(back.toeIn, remote_->kart.toeIn.count - 1);
}

TEST_F(KartRemoteTest, CreationFailuresAndDestroyLeaveNothing)
{
    PhysWorld* w = PhyWorldGet(1);
    int id = 7;
    EXPECT_EQ(CreateDemoRemote(&id, "other"), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(KartRemoteCreate(&id, 1, "nowhere.cfg", "", "", "", "", "", "", "", "", nullptr), 1);
    EXPECT_EQ(KartRemoteCreate(&id, 4, "nowhere.cfg", "", "", "", "", "", "", "", "", nullptr), 1);
    EXPECT_EQ(HndCount(w->vehicles[VEH_KART_REMOTE]), 1);
    EXPECT_EQ(CreateDemoRemote(&id, "DEMO125"), 0) << "the id compared without case";
    RemoteVehicleState s = State(0.0f, 0.0f, 3.0f);
    ASSERT_EQ(KartRemoteSetState(id, &s), 0);
    Steps(10);
    ASSERT_EQ(KartRemoteDestroy(id), 0);
    ASSERT_EQ(KartRemoteDestroy(id_), 0);
    EXPECT_EQ(HndCount(w->vehicles[VEH_KART_REMOTE]), 0);
    EXPECT_EQ(w->wakes, nullptr) << "both wakes unlinked";
    EXPECT_EQ(KartRemoteDestroy(id_), 1);
    Steps(10);
}

} // namespace
