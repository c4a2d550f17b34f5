// Remote cars on flat ground: resting on the wheel springs, the snap and
// spring cases with the follower's clamps, the ground probes' clock, hiding
// and placing anew, refused states and a silent peer, the state read back,
// setups, a three-axle open-wheel car on one body, creation failures and
// destruction.
#include "engine/vehicles/car/car_remote.h"

#include "engine/core/mem.h"
#include "engine/core/rotation.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_setup.h"
#include "tests/engine/vehicles/broken_crowd.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <string>

namespace {

int CreateDemoRemote(int* id, int world = 1, const char* expected = "demo2000")
{
    return CarRemoteCreate(id, world, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                           expected);
}

int CreateDemoLocal(int* id)
{
    return CarCreate(id, 1, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(), "demo2000",
                     0, 0);
}

Vec3 Position(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}

float Distance(const Vec3& a, const Vec3& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

// The demo car settled on flat ground gives the pose a remote driver would
// send of his own resting car, with its travels; it is then destroyed.
class CarRemoteTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
        PhyWorldSetGroundPlane(1, &o, &up);
        int local = 0;
        ASSERT_EQ(CreateDemoLocal(&local), 0);
        ASSERT_EQ(CarPlace(local, 0.0f, 0.0f, 0.0f, 1.0f), 0);
        Steps(2000);
        const LocalCar* car = PhyWorldFindCarLocal(local);
        rest_ = car->chassisPose;
        for (int w = 0; w < 4; w++)
            travel_[w] = car->axles[w / 2].sides[w % 2].travel;
        ASSERT_EQ(CarDestroy(local), 0);
        ASSERT_EQ(CreateDemoRemote(&id_), 0);
        remote_ = PhyWorldFindCarRemote(id_);
        ASSERT_NE(remote_, nullptr);
    }
    void TearDown() override
    {
        MemFailAfter(-1);
        PhyShutdown();
        TempFolderTest::TearDown();
    }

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
        for (int w = 0; w < 4; w++)
            s.car.travel[w] = travel_[w];
        return s;
    }

    static void Steps(int n, int world = 1)
    {
        for (int i = 0; i < n; i++)
            PhyWorldStepOnce(world, 0.002f);
    }

    const Mat4& Pose() const { return remote_->car.chassisPose; }
    dBodyID Body() const { return remote_->car.chassisBody; }

    Mat4 rest_ = {};
    float travel_[4] = {};
    int id_ = 0;
    RemoteCar* remote_ = nullptr;
};

TEST_F(CarRemoteTest, IsBuiltDisabledOnOneBodyAndFreedWhole)
{
    EXPECT_EQ(remote_->bodyEnabled, 0);
    EXPECT_EQ(remote_->car.running, 0);
    // One body, and a free one for each part that can come off.
    int parts = 0;
    for (int p = 0; p < remote_->car.parts.count; p++) {
        const DetachablePart& part = remote_->car.parts.parts[p];
        for (int g = 0; g < part.attached.geomCount; g++)
            EXPECT_EQ(dGeomGetBody(part.attached.geoms[g]), Body()) << p;
        if (part.detachedBody) {
            parts++;
            EXPECT_FALSE(dBodyIsEnabled(part.detachedBody));
        }
    }
    EXPECT_EQ(OdeWorldBodies(PhyWorldGet(1)->world, nullptr, 0), 1 + parts);
    EXPECT_FALSE(dBodyIsEnabled(Body()));
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(remote_->car.space)));
    // The demo car is open-wheeled: twelve boxes a wheel, all on the body.
    for (int w = 0; w < 4; w++) {
        const CarWheel& wheel = remote_->car.wheels[w];
        ASSERT_NE(wheel.space, nullptr);
        EXPECT_EQ(dSpaceGetNumGeoms(wheel.space), CAR_TREAD_BOXES);
        for (dGeomID g : wheel.treads) {
            EXPECT_EQ(dGeomGetBody(g), Body());
            EXPECT_EQ(dGeomGetCategoryBits(g), 2048u);
            EXPECT_EQ(dGeomGetCollideBits(g), 768u);
        }
    }
    EXPECT_EQ(dGeomGetCategoryBits(reinterpret_cast<dGeomID>(remote_->car.space)), 3072u);
    EXPECT_GT(remote_->mass, 600.0f) << "the wheels and suspension ride on the body";

    EXPECT_EQ(CarRemoteDestroy(id_), 0);
    EXPECT_EQ(PhyWorldFindCarRemote(id_), nullptr);
    EXPECT_EQ(OdeWorldBodies(PhyWorldGet(1)->world, nullptr, 0), 0);
    EXPECT_EQ(dSpaceGetNumGeoms(PhyWorldGet(1)->space), dSpaceGetNumGeoms(PhyWorldGet(2)->space));
    EXPECT_EQ(CarRemoteDestroy(id_), 1);
}

TEST_F(CarRemoteTest, CreationFailuresLeaveNothing)
{
    const int bodies = OdeWorldBodies(PhyWorldGet(1)->world, nullptr, 0);
    const struct {
        const char* what;
        int world;
        const char* data;
        const char* expected;
    } cases[] = {
        {"no world 0", 0, "demo2000.cfg", nullptr},
        {"no world 4", 4, "demo2000.cfg", nullptr},
        {"another car's id", 1, "demo2000.cfg", "demo3000"},
        {"no data file", 1, "missing.cfg", nullptr},
    };
    for (const auto& c : cases) {
        int id = 7;
        EXPECT_EQ(CarRemoteCreate(&id, c.world, (kCarDemo + c.data).c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                                  c.expected),
                  1)
            << c.what;
        EXPECT_EQ(id, 0) << c.what;
    }
    int id = 0;
    MemFailAfter(0);
    EXPECT_EQ(CreateDemoRemote(&id), 1);
    MemFailAfter(-1);
    EXPECT_EQ(HndCount(PhyWorldGet(1)->vehicles[VEH_CAR_REMOTE]), 1);
    EXPECT_EQ(OdeWorldBodies(PhyWorldGet(1)->world, nullptr, 0), bodies);
    // The case of the id does not matter.
    EXPECT_EQ(CreateDemoRemote(&id, 2, "DEMO2000"), 0);
    EXPECT_EQ(id, 2);
}

TEST_F(CarRemoteTest, ThreeAxleOpenWheelCarCarriesEveryWheelOnItsBody)
{
    CarWriteMassedFixtures();
    std::string text = Read("strut.cfg");
    const size_t at = text.find("ClosedWheel = 1");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "ClosedWheel = 0");
    Write("strut.cfg", text);
    int id = 0;
    ASSERT_EQ(CarRemoteCreate(&id, 2, "strut.cfg", "tyres.cfg", nullptr), 0);
    const RemoteCar* r = PhyWorldFindCarRemote(id);
    ASSERT_EQ(r->car.geometry.axleCount, 3);
    EXPECT_EQ(OdeWorldBodies(PhyWorldGet(2)->world, nullptr, 0), 1);
    for (int w = 0; w < 6; w++) {
        ASSERT_NE(r->car.wheels[w].space, nullptr) << w;
        EXPECT_EQ(dSpaceGetNumGeoms(r->car.wheels[w].space), CAR_TREAD_BOXES);
        for (dGeomID g : r->car.wheels[w].treads)
            EXPECT_EQ(dGeomGetBody(g), r->car.chassisBody);
        const GeomTag* tag =
            static_cast<const GeomTag*>(dGeomGetData(reinterpret_cast<dGeomID>(r->car.wheels[w].space)));
        EXPECT_EQ(tag->tagClass, GEOM_REMOTE_CAR_WHEEL);
        EXPECT_EQ(tag->subIndex, w);
    }
    EXPECT_EQ(CarRemoteDestroy(id), 0);
}

TEST_F(CarRemoteTest, RestsOnItsWheelSpringsAndReportsTheGround)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    EXPECT_EQ(remote_->bodyEnabled, 1);
    for (int k = 0; k < 20; k++) {
        Steps(15);
        ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    }
    EXPECT_NEAR(Pose().m[7], rest_.m[7], 0.02f);
    EXPECT_NEAR(Pose().m[5], rest_.m[5], 1e-3f);
    RemoteVehicleState out;
    std::memset(&out, 0x5a, sizeof(out));
    const RemoteVehicleState before = out;
    ASSERT_EQ(CarRemoteGetState(id_, &out), 0);
    EXPECT_EQ(out.active, 1);
    EXPECT_EQ(std::memcmp(out.pose, Pose().m, sizeof(out.pose)), 0);
    for (int w = 0; w < 4; w++) {
        EXPECT_EQ(out.car.wheels[w].contact, 1) << w;
        EXPECT_NEAR(out.car.wheels[w].groundNormal[1], 1.0f, 1e-5f);
        EXPECT_NEAR(out.car.wheels[w].contactPoint[1], 0.0f, 1e-4f);
    }
    // Only what the get writes: not the acceleration, the travels or the
    // wheels the car lacks.
    EXPECT_EQ(std::memcmp(out.acceleration, before.acceleration, sizeof(out.acceleration)), 0);
    EXPECT_EQ(out.car.travel[0], before.car.travel[0]);
    EXPECT_EQ(std::memcmp(&out.car.wheels[4], &before.car.wheels[4], 2 * sizeof(RemoteVehicleWheel)), 0);
}

// A wheel frame that comes out as no number stops the car where its rims'
// offsets are set, named: the collider never takes it.
TEST_F(CarRemoteTest, WheelOffsetOfNoNumberStopsTheCarWhereItIsSet)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    Steps(15);
    ASSERT_EQ(remote_->bodyEnabled, 1);
    dGeomID tread = remote_->car.wheels[1].treads[0];
    ASSERT_NE(tread, nullptr);
    dVector3 before;
    std::memcpy(before, dGeomGetOffsetPosition(tread), sizeof(before));
    remote_->car.wheels[1].frame.m[7] = std::numeric_limits<float>::quiet_NaN();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(CarWheelGeomsPlace(&remote_->car), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(remote_->bodyEnabled, 0);
    EXPECT_EQ(remote_->car.running, 0);
    const dReal* after = dGeomGetOffsetPosition(tread);
    for (int a = 0; a < 3; a++)
        EXPECT_EQ(after[a], before[a]) << a;
    EXPECT_NE(log.find("Remote car \"demo2000\""), std::string::npos) << log;
    EXPECT_EQ(log.find("stopped"), log.rfind("stopped")) << log;
}

// From rest at the resting pose, one step after a state that lies off by the
// case's error: a snap puts the body on the received pose at once, a spring
// moves it by millimetres.
TEST_F(CarRemoteTest, SnapsBeyondItsLimitsAndPullsWithinThem)
{
    const struct {
        const char* what;
        float dx, dy, yaw;
        bool snaps;
    } cases[] = {
        {"0.6 m aside", 0.6f, 0.0f, 0.0f, true},     {"0.4 m aside", 0.4f, 0.0f, 0.0f, false},
        {"0.6 m up", 0.0f, 0.6f, 0.0f, true},        {"0.4 m up", 0.0f, 0.4f, 0.0f, false},
        {"31 degrees yaw", 0.0f, 0.0f, 31.0f, true}, {"29 degrees yaw", 0.0f, 0.0f, 29.0f, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
        ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
        Steps(50);
        s = State(c.dx, c.dy, 0.0f, c.yaw);
        ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
        const Mat4 start = Pose();
        Steps(1);
        const float moved = Distance(Position(Pose()), Position(start));
        const float off = Distance(Position(Pose()), Vec3{s.pose[3], s.pose[7], s.pose[11]});
        Vec3 e0, e1;
        Mat4ToEuler(&e0, &Pose());
        Mat4 target;
        std::memcpy(target.m, s.pose, sizeof(target.m));
        Mat4ToEuler(&e1, &target);
        if (c.snaps) {
            EXPECT_LT(off, 0.01f);
            EXPECT_NEAR(MthAngleDiffDeg(e0.y, e1.y), 0.0, 0.5);
        } else {
            EXPECT_LT(moved, 0.01f);
            EXPECT_GT(std::fabs(MthAngleDiffDeg(e0.y, e1.y)) + off, 0.3);
        }
        // Back to rest for the next case, placed anew.
        s.active = 0;
        ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    }
}

// A pull far inside the snap limits, the body in the air: the force is
// 100 x mass and the torque 50 x mass per axis at most, however large the
// error's rate.
TEST_F(CarRemoteTest, ForceAndTorqueStayWithinTheirClamps)
{
    RemoteVehicleState s = State(0.0f, 3.0f, 0.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    s = State(0.45f, 3.45f, -0.45f, 25.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    dBodySetForce(Body(), 0, 0, 0);
    dBodySetTorque(Body(), 0, 0, 0);
    ASSERT_EQ(CarRemotePreStep(remote_, 0.002f), 0);
    const float m = remote_->mass;
    const dReal* f = dBodyGetForce(Body());
    const dReal* t = dBodyGetTorque(Body());
    for (int k = 0; k < 3; k++) {
        EXPECT_LE(std::fabs(f[k]), 100.0f * m * 1.0001f) << k;
        EXPECT_LE(std::fabs(t[k]), 50.0f * m * 1.0001f) << k;
    }
    // The error's rate in this first step is large: both sit at their clamps.
    EXPECT_NEAR(f[0], 100.0f * m, 1e-3f * m);
    EXPECT_NEAR(f[2], -100.0f * m, 1e-3f * m);
    EXPECT_NEAR(std::fabs(t[1]), 50.0f * m, 1e-2f * m);
}

TEST_F(CarRemoteTest, GroundSpringsAreRefreshedEveryFiftiethOfItsClock)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    Steps(100);
    std::set<int> probes;
    Vec3 last = remote_->wheels[0].force;
    for (int step = 0; step < 60; step++) {
        Steps(1);
        const Vec3 f = remote_->wheels[0].force;
        if (f.x != last.x || f.y != last.y || f.z != last.z)
            probes.insert(step);
        last = f;
    }
    ASSERT_GE(probes.size(), 5u);
    ASSERT_LE(probes.size(), 7u);
    int previous = -100;
    for (int step : probes) {
        EXPECT_GE(step - previous, 9) << "probed at step " << step << " and " << previous;
        previous = step;
    }
}

// In a world of remote vehicles alone nothing reads the wake and it is not
// kept; a local car that joins behind a moving remote one is in its
// slipstream from its first step.
TEST_F(CarRemoteTest, LocalCarJoiningDrivesInTheWakeFromItsFirstStep)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    s.velocity[2] = 20.0f;
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    Steps(10);
    EXPECT_EQ(remote_->car.wake.length, 0.0f);
    int local = 0;
    ASSERT_EQ(CreateDemoLocal(&local), 0);
    ASSERT_EQ(CarPlace(local, Position(Pose()).x, Position(Pose()).z - 4.0f, 0.0f, 1.0f), 0);
    Steps(1);
    const LocalCar* car = PhyWorldFindCarLocal(local);
    EXPECT_LT(car->airDensity, 0.9f * car->world->weather.airDensity);
}

TEST_F(CarRemoteTest, InactiveStateHidesAndTheNextPlacesDirectly)
{
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    Steps(50);
    s.active = 0;
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    EXPECT_EQ(remote_->bodyEnabled, 0);
    EXPECT_FALSE(dGeomIsEnabled(reinterpret_cast<dGeomID>(remote_->car.space)));
    EXPECT_FALSE(dBodyIsEnabled(Body()));
    EXPECT_EQ(remote_->car.wake.active, 0);
    RemoteVehicleState out;
    ASSERT_EQ(CarRemoteGetState(id_, &out), 0);
    EXPECT_EQ(out.active, 0);

    // Within the spring's reach, yet placed there at once.
    s = State(0.3f, 0.0f, 0.2f, 10.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    EXPECT_EQ(remote_->bodyEnabled, 1);
    EXPECT_EQ(std::memcmp(Pose().m, s.pose, sizeof(s.pose)), 0);
    const dReal* p = dBodyGetPosition(Body());
    Vec3 centre;
    const Vec3 c = {remote_->car.massCentre[0], remote_->car.massCentre[1], remote_->car.massCentre[2]};
    Mat4TransformPoint(&centre, &Pose(), &c);
    EXPECT_NEAR(p[0], centre.x, 1e-4f);
    EXPECT_NEAR(p[2], centre.z, 1e-4f);
    EXPECT_EQ(remote_->follow.prevError.x, 0.0f);
}

TEST_F(CarRemoteTest, RefusesStatesItCannotFollowAndStopsAfterSilence)
{
    RemoteVehicleState good = State(0.0f, 0.0f, 0.0f);
    good.velocity[2] = 10.0f;
    ASSERT_EQ(CarRemoteSetState(id_, &good), 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        void (*edit)(RemoteVehicleState&, float);
    } bad[] = {
        {"pose not finite", [](RemoteVehicleState& s, float n) { s.pose[5] = n; }},
        {"velocity not finite", [](RemoteVehicleState& s, float n) { s.velocity[0] = n; }},
        {"travel not finite", [](RemoteVehicleState& s, float n) { s.car.travel[3] = n; }},
        {"spin not finite", [](RemoteVehicleState& s, float n) { s.car.wheelSpin[1] = n; }},
        {"pose scaled", [](RemoteVehicleState& s, float) { s.pose[0] = 2.0f; }},
        {"pose mirrored",
         [](RemoteVehicleState& s, float) { s.pose[0] = -s.pose[0], s.pose[4] = -s.pose[4], s.pose[8] = -s.pose[8]; }},
        {"far away", [](RemoteVehicleState& s, float) { s.pose[3] = 1e6f; }},
        {"too fast", [](RemoteVehicleState& s, float) { s.velocity[2] = 600.0f; }},
        {"spinning past the guard", [](RemoteVehicleState& s, float) { s.angularVelocity[1] = 2500.0f; }},
        {"travel out of reach", [](RemoteVehicleState& s, float) { s.car.travel[0] = 2.0f; }},
    };
    for (const auto& b : bad) {
        RemoteVehicleState s = State(0.1f, 0.0f, 0.0f);
        b.edit(s, nan);
        EXPECT_EQ(CarRemoteSetState(id_, &s), 1) << b.what;
        EXPECT_EQ(remote_->follow.velocity.z, 10.0f) << b.what << ": the last good state kept";
        EXPECT_EQ(remote_->follow.pose.m[3], good.pose[3]) << b.what;
    }
    // The unread float of the tail may hold anything.
    RemoteVehicleState odd = good;
    odd.car.unused = nan;
    EXPECT_EQ(CarRemoteSetState(id_, &odd), 0);

    // The peer falls silent: its car runs on for a second, then holds.
    Steps(200);
    const Vec3 a = Position(Pose());
    Steps(200);
    const Vec3 b = Position(Pose());
    Steps(350);
    const Vec3 c = Position(Pose());
    Steps(250);
    const Vec3 d = Position(Pose());
    EXPECT_NEAR(b.z - a.z, 4.0f, 0.5f) << "extrapolated at 10 m/s";
    EXPECT_LT(Distance(c, d), 0.1f) << "held once the state is a second old";
}

// Forty copies in one world, each broken down at every state its peer sends
// and so placed anew by each: each is named once, its repeats counted in its
// own record. Only a copy that has driven clean a while after its placing
// begins a new episode, its line telling the count of the last.
TEST_F(CarRemoteTest, ACrowdBreakingDownAtEveryStateIsNamedOnceEach)
{
    BrokenCrowd crowd;
    crowd.setState = CarRemoteSetState;
    crowd.body = [](int id) { return PhyWorldFindCarRemote(id)->car.chassisBody; };
    BrokenCrowdFill(
        &crowd, id_, [](int* id) { return CreateDemoRemote(id); },
        [this](float dx, float dz) { return State(dx, 0.0f, dz); }, 4.0f, 6.0f);
    ASSERT_FALSE(HasFatalFailure());
    std::string log;
    for (int lines : BrokenCrowdRide(crowd, 10, true, &log))
        EXPECT_EQ(lines, 1) << log.substr(0, 3000);

    for (int lines : BrokenCrowdRide(crowd, 6, false, &log))
        EXPECT_EQ(lines, 0) << log.substr(0, 3000);
    for (int lines : BrokenCrowdRide(crowd, 1, true, &log))
        EXPECT_EQ(lines, 1) << log.substr(0, 3000);
    // 295 states in 10 s, the first named.
    EXPECT_EQ(BrokenCrowdCount(log, "(and 294 times since the line before)"), 40) << log.substr(0, 3000);
}

TEST_F(CarRemoteTest, SetupsGoThroughTheEmbeddedRecord)
{
    CarSetup setup;
    std::memset(&setup, 0, sizeof(setup));
    ASSERT_EQ(CarRemoteGetSetup(id_, &setup), 0);
    setup.rideHeight[0][0] = 0;
    ASSERT_EQ(CarRemoteSetSetup(id_, &setup), 0);
    EXPECT_EQ(remote_->car.axles[0].sides[0].rideHeight.current, 0);
    CarSetup bad = setup;
    bad.tyreSetType = 9;
    EXPECT_EQ(CarRemoteSetSetup(id_, &bad), 1);
    CarSetup out;
    std::memset(&out, 0, sizeof(out));
    ASSERT_EQ(CarRemoteGetSetup(id_, &out), 0);
    EXPECT_EQ(out.rideHeight[0][0], 0);
    EXPECT_EQ(out.tyreSetType, setup.tyreSetType);
    EXPECT_EQ(CarRemoteSetSetup(id_ + 1, &setup), 1);
    EXPECT_EQ(CarRemoteGetSetup(id_ + 1, &out), 1);

    // The stored ride height shapes the next state's wheel frames.
    RemoteVehicleState s = State(0.0f, 0.0f, 0.0f);
    ASSERT_EQ(CarRemoteSetState(id_, &s), 0);
    EXPECT_NEAR(remote_->car.axles[0].sides[0].rideHeightValue,
                VehRangeValue(&remote_->car.axles[0].sides[0].rideHeight.range, 0), 1e-6f);
}

} // namespace
