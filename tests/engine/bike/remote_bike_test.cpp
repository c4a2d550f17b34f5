// Remote bikes on the demo circuit: following a stream of states on their
// ground springs, the snap rules, the placement byte, disabling, the fallen
// rider, a silent peer, refused states and setups, collide modes, checksums
// against the rider's own bike, creation and destruction, and the world's
// hash with a remote bike in it.
#include "engine/bike/remote_bike.h"

#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_setup.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_hash.h"
#include "engine/physics/world_services.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace {

const float kNaN = std::numeric_limits<float>::quiet_NaN();
const float kInf = std::numeric_limits<float>::infinity();

const std::string kDataPath = kDemoData + "bikes/demo1000/demo1000.cfg";
const std::string kTyresPath = kDemoData + "tyres/demo_slicks/demo_slicks.cfg";
const std::string kRiderPath = kDemoData + "rider/racer.cfg";

int CreateDemoRemote(int* id, int world = 1, const char* expected = "demo1000")
{
    return BikeRemoteCreate(id, world, kDataPath.c_str(), kTyresPath.c_str(), kRiderPath.c_str(), expected);
}

Vec3 Position(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}

// Parked: out of the collision pass, disabled where it stands in the world's
// space (never moved out of it, so the pass meets it in the same order).
bool Parked(const RemoteBike* r, const PhysWorld* w)
{
    dGeomID g = reinterpret_cast<dGeomID>(r->bike.space);
    EXPECT_EQ(dGeomGetSpace(g), w->space);
    return r->active && !dGeomIsEnabled(g);
}

bool Finite(const Mat4& m)
{
    for (float v : m.m) {
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

// The demo bike placed on the start straight gives the pose a remote rider
// would send of his own resting bike; it is then taken out of the way.
class RemoteBikeTest : public DemoBikeTest {
protected:
    void SetUp() override
    {
        DemoBikeTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
        PhyGetBodyMatrix(bike_->chassis.body, &rest_, &bike_->massState.chassisCentre);
        ASSERT_EQ(BikeDisable(id_), 0);
        ASSERT_EQ(CreateDemoRemote(&remote_), 0);
        rb_ = PhyWorldFindBikeRemote(remote_);
        ASSERT_NE(rb_, nullptr);
    }

    // A state at the resting pose moved dz along the straight, at speed.
    RemoteBikeState State(float dz, float speed = 0.0f, uint8_t sequence = 1) const
    {
        RemoteBikeState s;
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        s.sequence = sequence;
        std::memcpy(s.pose, rest_.m, sizeof(s.pose));
        s.pose[11] += dz;
        s.velocity[2] = speed;
        s.frontTravelRatio = s.rearTravelRatio = 0.6f;
        return s;
    }

    Mat4 Current() const
    {
        RemoteBikeState out;
        EXPECT_EQ(BikeRemoteGetState(remote_, &out), 0);
        Mat4 m;
        std::memcpy(m.m, out.pose, sizeof(m.m));
        return m;
    }

    static void Steps(int n) { PhyWorldStep(1, n * PhyStepMs()); }
    static int Send(int id, const RemoteBikeState& s) { return BikeRemoteSetState(id, &s); }

    Mat4 rest_ = {};
    int remote_ = 0;
    RemoteBike* rb_ = nullptr;
};

TEST_F(RemoteBikeTest, FollowsAStreamOfStatesOnItsWheelSprings)
{
    // 15 m/s down the straight, a state every 30 ms for 3 s; the wheels hold
    // it up, the follower never has to snap.
    const float speed = 15.0f;
    int tick = 0;
    for (int step = 0; step < 1500; step++) {
        if (step % 15 == 0) {
            const float t = static_cast<float>(tick++) * 0.03f;
            ASSERT_EQ(Send(remote_, State(speed * t, speed)), 0);
        }
        Steps(1);
        // Kept this close to the target every step, the follower cannot
        // have met the 1.5 m or 90 degree snap.
        const Mat4 now = Current();
        const float expected = rest_.m[11] + speed * (static_cast<float>(step + 1) * 0.002f);
        ASSERT_NEAR(now.m[11], expected, 0.5f) << "step " << step;
        ASSERT_NEAR(now.m[3], rest_.m[3], 0.5f) << "step " << step;
        ASSERT_NEAR(now.m[0], rest_.m[0], 0.05f) << "step " << step;
    }
    RemoteBikeState out;
    ASSERT_EQ(BikeRemoteGetState(remote_, &out), 0);
    EXPECT_EQ(out.active, 1);
    EXPECT_EQ(out.sequence, 1);
    EXPECT_NEAR(out.velocity[2], speed, 0.5f);
    for (const RemoteBikeWheelState& w : out.wheels) {
        EXPECT_EQ(w.contact, 1);
        EXPECT_GT(w.groundNormal[1], 0.9f);
        EXPECT_NEAR(w.contactVelocity[2], speed, 1.0f);
    }
    // Resting on the springs: the tread a centimetre or two into the ground.
    for (const VehGroundSpring& w : rb_->wheels) {
        EXPECT_LT(w.depth, 0.0f);
        EXPECT_GT(w.depth, -0.04f);
    }
    // Placed with its tyres 4 cm clear, the rider's bike had not yet sunk
    // onto its suspension: the remote rests a little below that pose.
    EXPECT_NEAR(Current().m[7] - rest_.m[7], -0.06f, 0.05f);
    // The parts, posed about the chassis frame and moved with the chassis,
    // stand where the geometry puts them about the chassis pose.
    ASSERT_EQ(Send(remote_, State(speed * static_cast<float>(tick) * 0.03f, speed)), 0);
    BikePoseInput in = {};
    std::memcpy(in.pose, rb_->bike.step.chassisPose.m, sizeof(in.pose));
    in.steerRatio = rb_->steerRatio;
    in.frontTravelRatio = rb_->frontTravelRatio;
    in.rearTravelRatio = rb_->rearTravelRatio;
    in.frontWheelAngle = rb_->frontWheelAngle;
    in.rearWheelAngle = rb_->rearWheelAngle;
    BikeTelemetry t;
    std::memset(&t, 0, sizeof(t));
    BikeComputeGeometry(&rb_->bike, &t, &in);
    const BikeStepState& s = rb_->bike.step;
    const std::pair<const Mat4*, const float*> parts[] = {{&s.steerPose, t.steerPose},
                                                          {&s.forkPose, t.frontSuspensionPose},
                                                          {&s.swingarmPose, t.swingarmPose},
                                                          {&s.wheelPose[0], t.wheels[0].pose},
                                                          {&s.wheelPose[1], t.wheels[1].pose}};
    for (const auto& [moved, posed] : parts)
        for (int k = 0; k < 16; k++)
            EXPECT_NEAR(moved->m[k], posed[k], 1e-4f) << k;
}

TEST_F(RemoteBikeTest, SnapsOnHorizontalAngleOrFarVerticalErrors)
{
    struct Case {
        const char* what;
        float dx, dy, yaw;
        uint8_t sequence;
        bool snaps;
    } cases[] = {
        {"3 m too low: the vertical spring pulls", 0.0f, -3.0f, 0.0f, 1, false},
        {"3 m too high", 0.0f, 3.0f, 0.0f, 1, false},
        {"6 m too high: further than the soft pull may close", 0.0f, 6.0f, 0.0f, 1, true},
        {"6 m too low", 0.0f, -6.0f, 0.0f, 1, true},
        {"1 m aside: followed", 1.0f, 0.0f, 0.0f, 1, false},
        {"2 m aside", 2.0f, 0.0f, 0.0f, 1, true},
        {"89 deg of yaw: turned", 0.0f, 0.0f, 89.0f, 1, false},
        {"91 deg of yaw", 0.0f, 0.0f, 91.0f, 1, true},
        {"a new placement byte", 0.5f, 0.0f, 0.0f, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteBikeState base = State(0.0f);
        ASSERT_EQ(BikeRemoteSetState(remote_, &base), 0);
        Steps(50);
        RemoteBikeState s = State(0.0f, 0.0f, c.sequence);
        Mat4 turned = rest_;
        Mat4PreRotateY(&turned, c.yaw);
        std::memcpy(s.pose, turned.m, sizeof(s.pose));
        s.pose[3] = rest_.m[3] + c.dx;
        s.pose[7] = rest_.m[7] + c.dy;
        s.pose[11] = rest_.m[11];
        const Vec3 before = Position(Current());
        ASSERT_EQ(BikeRemoteSetState(remote_, &s), 0);
        Steps(1);
        const Mat4 now = Current();
        if (c.snaps) {
            EXPECT_NEAR(now.m[3], s.pose[3], 0.05f);
            EXPECT_NEAR(now.m[7], s.pose[7], 0.05f);
            EXPECT_NEAR(now.m[0], s.pose[0], 0.02f);
        } else {
            EXPECT_NEAR(now.m[3], before.x, 0.05f);
            EXPECT_NEAR(now.m[7], before.y, 0.05f);
            EXPECT_NEAR(now.m[0], rest_.m[0], 0.02f);
        }
        EXPECT_EQ(rb_->bike.placeSequence, c.sequence);
        // Back to the first placement byte with a fresh start.
        RemoteBikeState off = {};
        ASSERT_EQ(BikeRemoteSetState(remote_, &off), 0);
    }
}

TEST_F(RemoteBikeTest, ActiveZeroDisablesWhateverTheRestHolds)
{
    ASSERT_EQ(Send(remote_, State(0.0f)), 0);
    Steps(10);
    ASSERT_TRUE(dBodyIsEnabled(rb_->body));
    RemoteBikeState off;
    std::memset(&off, 0, sizeof(off));
    ASSERT_EQ(BikeRemoteSetState(remote_, &off), 0);
    RemoteBikeState out;
    ASSERT_EQ(BikeRemoteGetState(remote_, &out), 0);
    EXPECT_EQ(out.active, 0);
    EXPECT_FALSE(dBodyIsEnabled(rb_->body));
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(rb_->bike.space)));
    EXPECT_EQ(rb_->bike.wake.active, 0);
    // Garbage in an inactive state is not looked at.
    off.pose[0] = kNaN;
    EXPECT_EQ(BikeRemoteSetState(remote_, &off), 0);
    const Mat4 held = Current();
    Steps(20);
    EXPECT_EQ(std::memcmp(Current().m, held.m, sizeof(held.m)), 0);
    // The next state takes the pose hard, even with the same placement byte.
    RemoteBikeState on = State(4.0f);
    ASSERT_EQ(BikeRemoteSetState(remote_, &on), 0);
    EXPECT_EQ(Current().m[11], on.pose[11]);
    EXPECT_TRUE(dBodyIsEnabled(rb_->body));
    EXPECT_EQ(rb_->bike.wake.active, 1);
}

TEST_F(RemoteBikeTest, FallenRiderDropsTheAccelerationAndHisMass)
{
    int other = 0;
    ASSERT_EQ(CreateDemoRemote(&other), 0);
    RemoteBike* fallen = PhyWorldFindBikeRemote(other);
    // The two bikes apart, both told to brake hard at 8 m/s2 from 10 m/s.
    RemoteBikeState riding = State(0.0f, 10.0f);
    riding.acceleration[2] = -8.0f;
    RemoteBikeState off = riding;
    off.pose[3] += 3.0f;
    off.fallen = 1;
    ASSERT_EQ(BikeRemoteSetState(remote_, &riding), 0);
    ASSERT_EQ(BikeRemoteSetState(other, &off), 0);
    EXPECT_NEAR(rb_->mass - fallen->mass, static_cast<float>(rb_->bike.rider.bodyMass), 0.01f);
    Steps(250); // 0.5 s without a state
    RemoteBikeState a, b;
    BikeRemoteGetState(remote_, &a);
    BikeRemoteGetState(other, &b);
    // 10 m/s for 0.5 s is 5 m; braking takes 1 m of it.
    EXPECT_NEAR(b.pose[11] - rest_.m[11], 5.0f, 0.3f);
    EXPECT_NEAR(a.pose[11] - rest_.m[11], 4.0f, 0.3f);
}

TEST_F(RemoteBikeTest, TurnsWithTheReceivedAngularVelocity)
{
    // Yawing at 0.5 rad/s: after 0.5 s the pose has turned 14.3 degrees
    // the way the angular velocity turns it, and the body follows.
    RemoteBikeState s = State(0.0f);
    s.angularVelocity[1] = 0.5f;
    ASSERT_EQ(Send(remote_, s), 0);
    Steps(250);
    Vec3 before, after;
    Mat4ToEuler(&before, &rest_);
    const Mat4 now = Current();
    Mat4ToEuler(&after, &now);
    EXPECT_NEAR(static_cast<float>(MthAngleDiffDeg(after.y, before.y)), 0.25f * 57.29578f, 1.5f);
    EXPECT_NEAR(after.z, before.z, 2.0f);
}

TEST_F(RemoteBikeTest, SilentPeerHoldsItsPose)
{
    ASSERT_EQ(Send(remote_, State(0.0f, 20.0f)), 0);
    Steps(2500); // 5 s of silence
    RemoteBikeState out;
    ASSERT_EQ(BikeRemoteGetState(remote_, &out), 0);
    const float travelled = out.pose[11] - rest_.m[11];
    EXPECT_NEAR(travelled, 20.0f * kVehFollowMaxAge, 1.5f);
    EXPECT_LT(std::fabs(out.velocity[2]), 0.5f);
    EXPECT_EQ(out.active, 1);
}

// The follower places a state with its own velocity: one past any ride is
// stopped by the pass before the solver, the body never moved by the step.
// (Where its receipt refuses such a state, nothing is placed at all.)
TEST_F(RemoteBikeTest, PlacedPastAnyRideIsStoppedBeforeTheSolver)
{
    const RemoteBikeState fast = State(0.0f, 400.0f);
    if (Send(remote_, fast) != 0) {
        EXPECT_EQ(rb_->active, 0);
        return;
    }
    ASSERT_EQ(rb_->active, 1);
    const dReal* p = dBodyGetPosition(rb_->body);
    const float before[3] = {p[0], p[1], p[2]};
    ::testing::internal::CaptureStderr();
    Steps(1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(rb_->active, 0);
    EXPECT_EQ(dBodyIsEnabled(rb_->body), 0);
    p = dBodyGetPosition(rb_->body);
    for (int a = 0; a < 3; a++)
        EXPECT_EQ(p[a], before[a]) << a;
    EXPECT_NE(log.find("Remote bike"), std::string::npos) << log;
    EXPECT_NE(log.find("speed"), std::string::npos) << log;
}

TEST_F(RemoteBikeTest, RefusesStatesItCannotFollow)
{
    const RemoteBikeState good = State(0.0f, 5.0f);
    ASSERT_EQ(BikeRemoteSetState(remote_, &good), 0);
    Steps(5);
    ASSERT_EQ(BikePlace(id_, 3.0f, 130.0f, 0.0f, 0.0f), 0); // a local bike beside it
    struct Case {
        const char* what;
        void (*spoil)(RemoteBikeState*);
    } cases[] = {
        {"NaN in the pose", [](RemoteBikeState* s) { s->pose[5] = kNaN; }},
        {"infinite position", [](RemoteBikeState* s) { s->pose[3] = kInf; }},
        {"NaN velocity", [](RemoteBikeState* s) { s->velocity[0] = kNaN; }},
        {"NaN steering", [](RemoteBikeState* s) { s->steerRatio = kNaN; }},
        {"scaled rotation", [](RemoteBikeState* s) { s->pose[0] *= 2.0f; }},
        {"mirrored rotation",
         [](RemoteBikeState* s) { s->pose[0] = -s->pose[0], s->pose[4] = -s->pose[4], s->pose[8] = -s->pose[8]; }},
        {"zero rotation", [](RemoteBikeState* s) { s->pose[0] = s->pose[5] = s->pose[10] = 0.0f; }},
        {"far away", [](RemoteBikeState* s) { s->pose[11] = 1e7f; }},
        {"too fast", [](RemoteBikeState* s) { s->velocity[2] = 1e4f; }},
        {"huge acceleration", [](RemoteBikeState* s) { s->acceleration[1] = 1e6f; }},
        {"spinning", [](RemoteBikeState* s) { s->angularVelocity[0] = 1e5f; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteBikeState bad = State(1.0f, 5.0f);
        c.spoil(&bad);
        EXPECT_EQ(BikeRemoteSetState(remote_, &bad), 1);
        EXPECT_EQ(rb_->follow.velocity.z, 5.0f); // the last good state still followed
        EXPECT_EQ(rb_->follow.pose.m[11], good.pose[11]);
    }
    // Out-of-range pose parameters are taken, clamped.
    RemoteBikeState wild = State(0.1f, 5.0f);
    wild.steerRatio = 1e9f;
    wild.frontTravelRatio = -40.0f;
    wild.rearTravelRatio = 1e20f;
    wild.frontWheelAngle = 3e9f;
    EXPECT_EQ(BikeRemoteSetState(remote_, &wild), 0);
    Steps(100);
    EXPECT_TRUE(Finite(Current()));
    Mat4 local;
    PhyGetBodyMatrix(bike_->chassis.body, &local, nullptr);
    EXPECT_TRUE(Finite(local));
    for (int i = 0; i < 2; i++)
        EXPECT_TRUE(Finite(rb_->bike.step.wheelPose[i]));
}

TEST_F(RemoteBikeTest, SetupIsCheckedWholeBeforeUse)
{
    BikeSetup before;
    ASSERT_EQ(BikeRemoteGetSetup(remote_, &before), 0);
    struct Case {
        const char* what;
        void (*spoil)(BikeSetup*);
    } cases[] = {
        {"clutch ramps", [](BikeSetup* s) { s->clutchRampsAngle = 99; }},
        {"pressure plate", [](BikeSetup* s) { s->clutchPressurePlate = -1; }},
        {"front leverage", [](BikeSetup* s) { s->frontBrakeLeverage = 7; }},
        {"front master cylinder", [](BikeSetup* s) { s->frontMasterCylinder = 7; }},
        {"front disc", [](BikeSetup* s) { s->frontDisc = 9; }},
        {"rear leverage", [](BikeSetup* s) { s->rearBrakeLeverage = -3; }},
        {"rear master cylinder", [](BikeSetup* s) { s->rearMasterCylinder = 4; }},
        {"rear disc", [](BikeSetup* s) { s->rearDisc = 100000; }},
        {"gear ratio", [](BikeSetup* s) { s->gearRatio[0] = 1000; }},
        {"compound", [](BikeSetup* s) { s->rearCompound = 11; }},
        {"rake", [](BikeSetup* s) { s->rakeAngle = -1; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BikeSetup bad = before;
        c.spoil(&bad);
        EXPECT_EQ(BikeRemoteSetSetup(remote_, &bad), 1);
        BikeSetup now;
        ASSERT_EQ(BikeRemoteGetSetup(remote_, &now), 0);
        EXPECT_EQ(std::memcmp(&now, &before, offsetof(BikeSetup, notes)), 0);
    }
    ASSERT_EQ(Send(remote_, State(0.0f)), 0);
    Steps(50);
    EXPECT_TRUE(Finite(Current()));
}

TEST_F(RemoteBikeTest, SetupWeighsTheFollowedBody)
{
    // Half the tank the setup fills rides in a remote bike: a setup with
    // other fuel weighs the body by its kilograms, in the next state.
    BikeSetup setup;
    ASSERT_EQ(BikeRemoteGetSetup(remote_, &setup), 0);
    const RemoteBikeState riding = State(0.0f, 10.0f);
    ASSERT_EQ(Send(remote_, riding), 0);
    const float before = rb_->mass;
    const double fuelBefore = rb_->bike.run.fuel;
    BikeSetup fuller = setup;
    fuller.fuel = setup.fuel > 0 ? 0 : setup.fuel + 1;
    ASSERT_EQ(BikeRemoteSetSetup(remote_, &fuller), 0);
    ASSERT_NE(rb_->bike.run.fuel, fuelBefore);
    ASSERT_EQ(Send(remote_, riding), 0);
    EXPECT_NEAR(rb_->mass - before, 0.74 * (rb_->bike.run.fuel - fuelBefore), 0.01);
    dMass body;
    dBodyGetMass(rb_->body, &body);
    EXPECT_FLOAT_EQ(static_cast<float>(body.mass), rb_->mass);
}

TEST_F(RemoteBikeTest, StateSumsFollowGeometryNotDamping)
{
    // The rider's placed bike and its copy agree.
    int local = 0, copy = 0;
    ASSERT_EQ(BikeStateChecksumOp(id_, &local), 0);
    ASSERT_EQ(BikeRemoteQuery(remote_, &copy), 0);
    EXPECT_EQ(copy, local);
    EXPECT_NE(local, 0);

    BikeSetup setup;
    ASSERT_EQ(BikeRemoteGetSetup(remote_, &setup), 0);
    BikeSetup damped = setup;
    damped.frontCompression = damped.frontCompression > 0 ? 0 : 1;
    damped.rearRebound = damped.rearRebound > 0 ? 0 : 1;
    ASSERT_EQ(BikeRemoteSetSetup(remote_, &damped), 0);
    int sum = 0;
    ASSERT_EQ(BikeRemoteQuery(remote_, &sum), 0);
    EXPECT_EQ(sum, local);

    BikeSetup raked = setup;
    raked.rakeAngle = raked.rakeAngle > 0 ? 0 : 1;
    ASSERT_EQ(BikeRemoteSetSetup(remote_, &raked), 0);
    ASSERT_EQ(BikeRemoteQuery(remote_, &sum), 0);
    EXPECT_NE(sum, local);
    // The rider's bike on the same setup sums the same again.
    ASSERT_EQ(BikeApplySetup(id_, &raked), 0);
    ASSERT_EQ(BikeStateChecksumOp(id_, &local), 0);
    EXPECT_EQ(sum, local);

    EXPECT_EQ(BikeStateChecksumOp(999, &sum), 1);
    EXPECT_EQ(BikeRemoteQuery(999, &sum), 1);
}

TEST_F(RemoteBikeTest, CollideBitsFollowWorldAndEventMode)
{
    PhysWorld* w = PhyWorldGet(1);
    struct Case {
        int events;
        unsigned bits;
    } cases[] = {{0, 768u}, {1, 3840u}, {2, 770u}, {3, 3842u}};
    for (const Case& c : cases) {
        w->events.mode = c.events;
        ASSERT_EQ(BikeRemoteSetMode(remote_, 0), 0);
        EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(rb_->bike.space)), c.bits);
        EXPECT_EQ(dGeomGetCollideBits(rb_->bike.wheels[1].geom), c.bits);
        EXPECT_EQ(dGeomGetCollideBits(rb_->bike.chassis.collision.geoms[0]), c.bits);
        EXPECT_EQ(dGeomGetCategoryBits(rb_->bike.wheels[1].geom), 0x800u);
        EXPECT_EQ(dGeomGetCategoryBits(reinterpret_cast<dGeomID>(rb_->bike.steering.space)), 0x400u);
    }
    ASSERT_EQ(BikeRemoteSetMode(remote_, 1), 0);
    EXPECT_EQ(dGeomGetCategoryBits(rb_->bike.chassis.collision.geoms[0]), 0u);
    EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(rb_->bike.space)), 0u);

    // With the world's collide mode on, remote bikes touch nothing and the
    // call is refused.
    ASSERT_EQ(BikeRemoteSetMode(remote_, 0), 0);
    ASSERT_EQ(PhyWorldSetCollideMode(1, 1), 0);
    EXPECT_EQ(dGeomGetCollideBits(reinterpret_cast<dGeomID>(rb_->bike.space)), 0u);
    EXPECT_EQ(BikeRemoteSetMode(remote_, 0), 1);
    EXPECT_EQ(dGeomGetCategoryBits(rb_->bike.wheels[0].geom), 0u);
    EXPECT_EQ(BikeRemoteSetMode(999, 0), 1);
}

TEST_F(RemoteBikeTest, RidesIntoALocalBikeAndPushesIt)
{
    ASSERT_EQ(BikePlace(id_, 0.0f, 130.0f, 0.0f, 0.0f), 0);
    Steps(100);
    Mat4 start;
    PhyGetBodyMatrix(bike_->chassis.body, &start, nullptr);
    // The remote comes up from 8 m behind at 6 m/s and does not stop.
    for (int step = 0; step < 1000; step++) {
        if (step % 15 == 0) {
            const float t = static_cast<float>(step) * 0.002f;
            ASSERT_EQ(Send(remote_, State(2.0f + 6.0f * t, 6.0f)), 0);
        }
        Steps(1);
    }
    Mat4 now;
    PhyGetBodyMatrix(bike_->chassis.body, &now, nullptr);
    EXPECT_GT(Position(now).z - Position(start).z, 0.5f);
}

// A remote bike that can meet nothing waits in its world's parking space and
// comes back into the collision pass as soon as it can meet something again.
TEST_F(RemoteBikeTest, WaitsOutOfTheCollisionPassWhileItCanMeetNothing)
{
    // Alone in world 2, without events: nothing to meet.
    int alone = 0;
    ASSERT_EQ(CreateDemoRemote(&alone, 2), 0);
    RemoteBike* r2 = PhyWorldFindBikeRemote(alone);
    ASSERT_EQ(Send(alone, State(0.0f)), 0);
    PhysWorld* w2 = PhyWorldGet(2);
    PhyWorldStep(2, PhyStepMs());
    EXPECT_TRUE(Parked(r2, w2));
    // Events on, remote bikes meet each other: alone it still meets nothing,
    // and with a second one close by both are collided and the pass records
    // their meeting.
    w2->events.mode = 1;
    ASSERT_EQ(BikeRemoteSetMode(alone, 0), 0);
    PhyWorldStep(2, PhyStepMs());
    EXPECT_TRUE(Parked(r2, w2));
    int other = 0;
    ASSERT_EQ(CreateDemoRemote(&other, 2), 0);
    RemoteBike* o2 = PhyWorldFindBikeRemote(other);
    ASSERT_EQ(BikeRemoteSetMode(other, 0), 0);
    ASSERT_EQ(Send(other, State(40.0f)), 0);
    PhyWorldStep(2, PhyStepMs());
    EXPECT_TRUE(Parked(r2, w2));
    EXPECT_TRUE(Parked(o2, w2));
    EXPECT_EQ(w2->events.count, 0);
    ASSERT_EQ(Send(other, State(0.3f)), 0);
    PhyWorldStep(2, PhyStepMs());
    EXPECT_FALSE(Parked(r2, w2));
    EXPECT_FALSE(Parked(o2, w2));
    EXPECT_GT(w2->events.count, 0);
    ASSERT_EQ(BikeRemoteDestroy(other), 0);
    ASSERT_EQ(BikeRemoteDestroy(alone), 0);

    // A disabled local bike is passed by; beside a riding one it stays,
    // except while the world's collide mode keeps the two apart.
    PhysWorld* w1 = PhyWorldGet(1);
    ASSERT_EQ(Send(remote_, State(-8.0f)), 0);
    Steps(1);
    EXPECT_TRUE(Parked(rb_, w1));
    ASSERT_EQ(BikePlace(id_, 0.0f, 130.0f, 0.0f, 0.0f), 0);
    Steps(1);
    EXPECT_FALSE(Parked(rb_, w1));
    ASSERT_EQ(PhyWorldSetCollideMode(1, 1), 0);
    Steps(1);
    EXPECT_TRUE(Parked(rb_, w1));
    ASSERT_EQ(PhyWorldSetCollideMode(1, 0), 0);

    // Back from parking its bounds follow it again: it still pushes the bike.
    ASSERT_EQ(BikePlace(id_, 0.0f, 130.0f, 0.0f, 0.0f), 0);
    Steps(100);
    EXPECT_FALSE(Parked(rb_, w1));
    Mat4 start;
    PhyGetBodyMatrix(bike_->chassis.body, &start, nullptr);
    for (int step = 0; step < 1000; step++) {
        if (step % 15 == 0) {
            const float t = static_cast<float>(step) * 0.002f;
            ASSERT_EQ(Send(remote_, State(2.0f + 6.0f * t, 6.0f)), 0);
        }
        Steps(1);
    }
    Mat4 now;
    PhyGetBodyMatrix(bike_->chassis.body, &now, nullptr);
    EXPECT_GT(Position(now).z - Position(start).z, 0.5f);
}

// A row of bikes of unlike reaches, remote bikes meeting each other: each is
// collided exactly when another one's cube comes within its own (tried here
// pair by pair from where the bodies stand), whatever the order they stand
// in and however far the other's parts reach; the rest wait parked. A bike
// whose parts could be anywhere is near every other one.
TEST_F(RemoteBikeTest, ParksEachBikeNoOtherComesNear)
{
    PhysWorld* w2 = PhyWorldGet(2);
    w2->events.mode = 1;
    const struct {
        float dz, reach;
    } row[] = {{63.0f, 0.2f}, {0.0f, 0.6f}, {20.0f, 0.5f}, {3.3f, 2.9f}, {60.0f, 2.9f}, {11.2f, 1.0f}, {9.0f, 1.0f}};
    constexpr int kRow = sizeof(row) / sizeof(row[0]);
    RemoteBike* bikes[kRow];
    for (int k = 0; k < kRow; k++) {
        int id = 0;
        ASSERT_EQ(CreateDemoRemote(&id, 2), 0);
        ASSERT_EQ(BikeRemoteSetMode(id, 0), 0);
        ASSERT_EQ(Send(id, State(row[k].dz)), 0);
        bikes[k] = PhyWorldFindBikeRemote(id);
    }
    PhyWorldStep(2, PhyStepMs());
    for (int k = 0; k < kRow; k++)
        bikes[k]->reach = row[k].reach;
    const auto expectParked = [&](const char* what) {
        BikeRemoteParkAll(w2);
        int near = 0;
        for (int a = 0; a < kRow; a++) {
            bool meets = false;
            for (int b = 0; b < kRow; b++) {
                const dReal* pa = dBodyGetPosition(bikes[a]->body);
                const dReal* pb = dBodyGetPosition(bikes[b]->body);
                const double apart = static_cast<double>(bikes[a]->reach) + bikes[b]->reach + 0.05;
                meets = meets || (b != a && std::fabs(pa[0] - pb[0]) <= apart && std::fabs(pa[1] - pb[1]) <= apart &&
                                  std::fabs(pa[2] - pb[2]) <= apart);
            }
            EXPECT_EQ(Parked(bikes[a], w2), !meets) << what << " bike " << a;
            near += meets;
        }
        return near;
    };
    // Near: 0 and 3.3 (by the second one's reach), 60 and 63 (by the first's).
    EXPECT_EQ(expectParked("row"), 4);
    bikes[2]->reach = INFINITY;
    EXPECT_EQ(expectParked("unbounded"), kRow);
}

// Meeting the track's objects: the bike is collided only while something of
// the track it could meet lies within its reach, and a box set switched on
// or off under a bike that was found clear is seen at the next step.
TEST_F(RemoteBikeTest, MeetsTheTrackOnlyWhereSomethingIsNear)
{
    PhysWorld* w1 = PhyWorldGet(1);

    w1->events.mode = 2;
    ASSERT_EQ(BikeRemoteSetMode(remote_, 0), 0);
    ASSERT_EQ(Send(remote_, State(0.0f)), 0);
    Steps(2);
    ASSERT_TRUE(std::isfinite(rb_->reach));
    EXPECT_GT(rb_->reach, 0.5f);
    EXPECT_LT(rb_->reach, 3.0f);
    // The local bike is disabled and the straight holds no object.
    EXPECT_TRUE(Parked(rb_, w1));

    const Vec3 at = Position(rest_);
    const StaticBoxRecord boxes[2] = {{at.x + 1.5f, at.y - 1.0f, at.z, 0.0f, 1.0f, 3.0f, 1.0f},
                                      {at.x + 30.0f, at.y - 1.0f, at.z, 0.0f, 1.0f, 3.0f, 1.0f}};
    ASSERT_EQ(PhyWorldCreateStaticBoxes2(1, 2, boxes), 0);
    const struct {
        int flags[2];
        bool collided;
    } cases[] = {{{0, 1}, false}, {{1, 0}, true}, {{0, 0}, false}, {{1, 1}, true}, {{0, 1}, false}};
    for (const auto& c : cases) {
        ASSERT_EQ(PhyWorldEnableStaticBoxes2(1, c.flags), 0);
        Steps(1);
        EXPECT_EQ(Parked(rb_, w1), !c.collided) << c.flags[0] << c.flags[1];
    }
}

TEST_F(RemoteBikeTest, CreationFailsWithoutLeavingAnything)
{
    const int before = HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_REMOTE]);
    int id = 7;
    EXPECT_EQ(CreateDemoRemote(&id, 1, "other"), 1);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(CreateDemoRemote(&id, 4), 1);
    EXPECT_EQ(BikeRemoteCreate(&id, 1, "missing.cfg", kTyresPath.c_str(), nullptr, nullptr), 1);
    EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_BIKE_REMOTE]), before);
    // The id compares without regard to case; a missing rider file gives the
    // kind's default rider.
    ASSERT_EQ(BikeRemoteCreate(&id, 1, kDataPath.c_str(), kTyresPath.c_str(), "nobody.cfg", "DEMO1000"), 0);
    EXPECT_EQ(PhyWorldFindBikeRemote(id)->bike.rider.bodyMass, 75.0);
    EXPECT_EQ(BikeRemoteDestroy(id), 0);
    EXPECT_EQ(BikeRemoteDestroy(id), 1);
    RemoteBikeState s;
    EXPECT_EQ(BikeRemoteGetState(id, &s), 1);
    EXPECT_EQ(BikeRemoteSetState(id, &s), 1);
}

// A world of remote bikes alone reads no wakes and keeps none; a local bike
// that joins it rides in the remote bikes' wakes from its first step.
TEST_F(RemoteBikeTest, LocalBikeJoiningRidesInTheWakesFromItsFirstStep)
{
    ASSERT_EQ(BikeDestroy(id_), 0);
    // Over a crest: its wake at the height of a following bike's drag point.
    RemoteBikeState s = State(10.0f, 20.0f);
    s.pose[7] += 0.7f;
    ASSERT_EQ(Send(remote_, s), 0);
    Steps(10);
    ASSERT_EQ(DemoBikeCreateBike(&id_, 1), 0);
    bike_ = PhyWorldFindBikeLocal(id_);
    ASSERT_NE(bike_, nullptr);
    const float z = Position(Current()).z;
    ASSERT_EQ(BikePlace(id_, 0.0f, z - 3.0f, 0.0f, 0.0f), 0);
    Steps(1);
    EXPECT_LT(bike_->drive.aero.airDensity, 0.9f * bike_->world->weather.airDensity);
}

TEST_F(RemoteBikeTest, RepeatedCreateAndDestroyLeavesTheWorldAsItWas)
{
    PhysWorld* w = PhyWorldGet(1);
    BikeWake* head = w->wakes;
    for (int round = 0; round < 5; round++) {
        int ids[3] = {};
        for (int& id : ids) {
            ASSERT_EQ(CreateDemoRemote(&id), 0);
            ASSERT_EQ(Send(id, State(static_cast<float>(id) * 4.0f)), 0);
        }
        Steps(20);
        for (int id : ids)
            ASSERT_EQ(BikeRemoteDestroy(id), 0);
    }
    EXPECT_EQ(w->wakes, head);
    EXPECT_EQ(HndCount(w->vehicles[VEH_BIKE_REMOTE]), 1);
}

} // namespace

namespace {

// A remote bike fed a stream beside the held demo bike, hashed after 1,000
// steps: the same from scratch, again, and in another world. With jumps,
// every tenth state lies 2 m aside and 100 degrees turned, so the follower
// snaps there and back.
uint64_t RunRemoteStream(int world, bool jumps = false)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    int local = 0, remote = 0;
    EXPECT_EQ(DemoBikeCreate(&local, world), 0);
    EXPECT_EQ(BikeRespawnHeld(local, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    EXPECT_EQ(CreateDemoRemote(&remote, world), 0);
    LocalBike* bike = PhyWorldFindBikeLocal(local);
    Mat4 rest;
    PhyGetBodyMatrix(bike->chassis.body, &rest, &bike->massState.chassisCentre);
    for (int step = 0; step < 1000; step++) {
        if (step % 15 == 0) {
            RemoteBikeState s;
            std::memset(&s, 0, sizeof(s));
            s.active = 1;
            std::memcpy(s.pose, rest.m, sizeof(s.pose));
            s.pose[3] += 3.0f;
            s.pose[11] += 0.02f * static_cast<float>(step);
            s.velocity[2] = 10.0f;
            s.steerRatio = 0.05f;
            if (jumps && step % 150 == 75) {
                Mat4 turned = rest;
                Mat4PreRotateY(&turned, 100.0f);
                for (int k : {0, 1, 2, 4, 5, 6, 8, 9, 10})
                    s.pose[k] = turned.m[k];
                s.pose[3] += 2.0f;
            }
            EXPECT_EQ(BikeRemoteSetState(remote, &s), 0);
        }
        PhyWorldStep(world, PhyStepMs());
    }
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(world, &h), 0);
    PhyShutdown();
    return h;
}

// Three remote bikes beside a disabled local one in a world, spread along
// the straight and then driven together until they touch.
struct Meeting {
    int ids[3] = {};
    Mat4 rest = {};
};

Meeting StartMeeting(int world)
{
    Meeting m;
    int local = 0;
    EXPECT_EQ(DemoBikeCreate(&local, world), 0);
    EXPECT_EQ(BikeRespawnHeld(local, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    LocalBike* bike = PhyWorldFindBikeLocal(local);
    PhyGetBodyMatrix(bike->chassis.body, &m.rest, &bike->massState.chassisCentre);
    EXPECT_EQ(BikeDisable(local), 0);
    PhyWorldGet(world)->events.mode = 1;
    for (int& id : m.ids) {
        EXPECT_EQ(CreateDemoRemote(&id, world), 0);
        EXPECT_EQ(BikeRemoteSetMode(id, 0), 0);
    }
    return m;
}

constexpr int kMeetingSteps = 1500;

// The states of a step: from 30 m apart to overlapping by a metre, side by
// side, one every 15 steps.
void SendMeeting(const Meeting& m, int step)
{
    if (step % 15 != 0)
        return;
    const float t = static_cast<float>(step) / kMeetingSteps;
    for (int k = 0; k < 3; k++) {
        RemoteBikeState s;
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        std::memcpy(s.pose, m.rest.m, sizeof(s.pose));
        s.pose[3] += 0.1f * static_cast<float>(k);
        s.pose[11] += (30.0f * (1.0f - t) - 1.0f) * static_cast<float>(k - 1);
        s.velocity[2] = -20.0f * static_cast<float>(k - 1);
        s.frontTravelRatio = s.rearTravelRatio = 0.6f;
        // Turned parts: each state moves the geometry against the body.
        s.steerRatio = 0.4f * std::sin(0.01f * static_cast<float>(step + 40 * k));
        s.frontWheelAngle = s.rearWheelAngle = 0.5f * static_cast<float>(step);
        EXPECT_EQ(BikeRemoteSetState(m.ids[k], &s), 0);
    }
}

// Hashed when they have met: the same whether they waited parked while apart
// or were collided all along.
uint64_t RunMeetingBikes(bool parking)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    const Meeting m = StartMeeting(1);
    // Creating a remote bike registers its model: the pass is changed after.
    const PhyVehicleModel saved = *PhyVehicleModelOf(VEH_BIKE_REMOTE);
    if (!parking)
        const_cast<PhyVehicleModel*>(PhyVehicleModelOf(VEH_BIKE_REMOTE))->beforeCollide = nullptr;
    for (int step = 0; step < kMeetingSteps; step++) {
        SendMeeting(m, step);
        PhyWorldStep(1, PhyStepMs());
    }
    EXPECT_GT(PhyWorldGet(1)->events.count, 0);
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(1, &h), 0);
    // The contacts between the remote bikes, which touch no body, as events.
    int position = 0;
    WorldEventInfo e{};
    while (PhyEventBufferNext(1, &position, &e) == 0) {
        uint32_t speed = 0;
        std::memcpy(&speed, &e.normalSpeed, sizeof speed);
        h = h * 1099511628211ull ^ (static_cast<uint64_t>(speed) << 32 | static_cast<uint32_t>(e.duration));
    }
    PhyShutdown();
    *const_cast<PhyVehicleModel*>(PhyVehicleModelOf(VEH_BIKE_REMOTE)) = saved;
    return h;
}

TEST(RemoteBikeHashTest, ParkingLeavesTheWorldAsItWas)
{
    EXPECT_EQ(RunMeetingBikes(true), RunMeetingBikes(false));
}

// One enabled geometry as the collision pass meets it: its depth in the
// spaces, its place in its space's list, its class, its tag, the remote
// bike (0..2, -1 for none) it belongs to, where it stands (spaces have no
// place of their own) and where a body carries it.
struct PassGeom {
    int depth, index, geomClass, tagClass, sub, bike;
    float at[3];
    std::array<int64_t, 6> bounds; // a geometry's, to 0.01 mm: its pose as the pass takes it
    bool operator==(const PassGeom&) const = default;
};

std::vector<PassGeom> gPass[2];
PhyVehicleModel gParkingModel;
const Meeting* gPassMeeting[2];

void RecordPass(dSpaceID space, int depth, int bike, std::vector<PassGeom>* out, const Meeting& m)
{
    const int n = dSpaceGetNumGeoms(space);
    for (int i = 0; i < n; i++) {
        dGeomID g = dSpaceGetGeom(space, i);
        if (!dGeomIsEnabled(g))
            continue;
        int owner = bike;
        for (int k = 0; k < 3; k++) {
            if (reinterpret_cast<dGeomID>(PhyWorldFindBikeRemote(m.ids[k])->bike.space) == g)
                owner = k;
        }
        const GeomTag* tag = static_cast<const GeomTag*>(dGeomGetData(g));
        PassGeom p = {depth, i, dGeomGetClass(g), tag ? tag->tagClass : 0, tag ? tag->subIndex : 0, owner, {}, {}};
        if (!dGeomIsSpace(g) && dGeomGetClass(g) != dPlaneClass) {
            const dReal* at = dGeomGetPosition(g);
            p.at[0] = at[0], p.at[1] = at[1], p.at[2] = at[2];
        }
        if (!dGeomIsSpace(g) && dGeomGetBody(g)) {
            dReal box[6];
            dGeomGetAABB(g, box);
            for (int k = 0; k < 6; k++)
                p.bounds[k] = std::llround(box[k] * 1e5);
        }
        out->push_back(p);
        if (dGeomIsSpace(g))
            RecordPass(reinterpret_cast<dSpaceID>(g), depth + 1, owner, out, m);
    }
}

// World 1 parks its remote bikes, world 2 collides them all.
void ParkInWorldOne(PhysWorld* w)
{
    const int k = w == PhyWorldGet(1) ? 0 : 1;
    if (k == 0)
        gParkingModel.beforeCollide(w);
    gPass[k].clear();
    RecordPass(w->space, 0, -1, &gPass[k], *gPassMeeting[k]);
}

// The same meeting in two worlds, one parking its bikes: at every step the
// pass meets the first world's geometry in the order it meets the same
// geometry of the second, and where it stands, also just after a bike was
// placed and parked at once and when bikes come back from parking to meet.
// A parked bike's body carries the marker alone meanwhile.
TEST(RemoteBikeHashTest, BikesBackFromParkingMeetThePassInItsOrder)
{
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    const Meeting parking = StartMeeting(1), all = StartMeeting(2);
    PhyVehicleModel* model = const_cast<PhyVehicleModel*>(PhyVehicleModelOf(VEH_BIKE_REMOTE));
    const PhyVehicleModel saved = *model;
    gParkingModel = saved;
    model->beforeCollide = ParkInWorldOne;
    gPassMeeting[0] = &parking;
    gPassMeeting[1] = &all;
    int parkedSteps = 0, backSteps = 0;
    bool wasParked[3] = {};
    for (int step = 0; step < kMeetingSteps && !HasFailure(); step++) {
        SendMeeting(parking, step);
        SendMeeting(all, step);
        PhyWorldStep(1, PhyStepMs());
        PhyWorldStep(2, PhyStepMs());
        bool parked[3];
        for (int k = 0; k < 3; k++) {
            const RemoteBike* r = PhyWorldFindBikeRemote(parking.ids[k]);
            parked[k] = !dGeomIsEnabled(reinterpret_cast<dGeomID>(r->bike.space));
            EXPECT_EQ(r->partsOut != 0, parked[k]) << step;
            // Its parts wait off the body's list; a part's place read meanwhile
            // does not keep it from following the body once back.
            if (parked[k]) {
                EXPECT_TRUE(dBodyGetFirstGeom(r->body) == r->parkMarker && !dBodyGetNextGeom(r->parkMarker)) << step;
                dGeomGetPosition(r->bike.wheels[0].geom);
            }
            parkedSteps += parked[k];
            backSteps += wasParked[k] && !parked[k];
            wasParked[k] = parked[k];
        }
        std::vector<PassGeom> expected;
        for (const PassGeom& g : gPass[1]) {
            if (g.bike < 0 || !parked[g.bike])
                expected.push_back(g);
        }
        EXPECT_EQ(gPass[0], expected) << "step " << step;
    }
    EXPECT_GT(parkedSteps, 0);
    EXPECT_GT(backSteps, 0);
    EXPECT_GT(PhyWorldGet(1)->events.count, 0);
    uint64_t h1 = 0, h2 = 0;
    EXPECT_EQ(PhyWorldHashGet(1, &h1), 0);
    EXPECT_EQ(PhyWorldHashGet(2, &h2), 0);
    EXPECT_EQ(h1, h2);
    *model = saved;
    PhyShutdown();
}

// The hash the stream reaches; a deliberate change of the remote bike's
// follower updates it, and says so in its commit.
constexpr uint64_t kExpectedRemoteHash = 0x2f96e585f3ff7f42ull;
constexpr uint64_t kExpectedJumpsHash = 0xe816fb01e4ff6087ull;

TEST(RemoteBikeHashTest, SameStreamSameWorld)
{
    const uint64_t first = RunRemoteStream(1);
    EXPECT_EQ(RunRemoteStream(1), first);
    EXPECT_EQ(RunRemoteStream(2), first);
    std::printf("remote bike world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedRemoteHash) << "the remote bike's follower changed; update kExpectedRemoteHash if meant";
    const uint64_t jumps = RunRemoteStream(1, true);
    EXPECT_NE(jumps, first);
    std::printf("remote bike world hash with snaps 0x%016llx\n", static_cast<unsigned long long>(jumps));
    EXPECT_EQ(jumps, kExpectedJumpsHash) << "the remote bike's snaps changed; update kExpectedJumpsHash if meant";
}

} // namespace
