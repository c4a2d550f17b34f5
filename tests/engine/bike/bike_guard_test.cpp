// The world's guard on bikes whose values break the dynamics: copies of the
// demo bike that used to end the process inside the library a few seconds
// into a ride, and a force that is no number. Each ends stopped and named,
// every body finite after every step, and rides again once placed.
#include "tests/engine/bike/demo_bike_fixture.h"
#include "tests/engine/vehicles/hostile_files.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity);

namespace {

struct Stop {
    int world, notice, id;
};
std::vector<Stop> gStops;

int RecordTick(int world, int notice, int id, int)
{
    if (notice != 0)
        gStops.push_back({world, notice, id});
    return 0;
}

// Every body of the world finite: position, rotation and both velocities.
void ExpectBodiesFinite(int world, int step)
{
    dBodyID bodies[64];
    const int n = OdeWorldBodies(PhyWorldGet(world)->world, bodies, 64);
    ASSERT_LE(n, 64);
    for (int i = 0; i < n; i++) {
        const dReal* p = dBodyGetPosition(bodies[i]);
        const dReal* q = dBodyGetQuaternion(bodies[i]);
        const dReal* v = dBodyGetLinearVel(bodies[i]);
        const dReal* w = dBodyGetAngularVel(bodies[i]);
        for (int a = 0; a < 3; a++)
            ASSERT_TRUE(std::isfinite(p[a]) && std::isfinite(v[a]) && std::isfinite(w[a]))
                << "body " << i << ", step " << step;
        ASSERT_TRUE(std::isfinite(q[0] + q[1] + q[2] + q[3])) << "body " << i << ", step " << step;
    }
}

// Rides up to seconds; stops at the first vehicle the guard stopped.
void RideUntilStopped(int seconds)
{
    const size_t before = gStops.size();
    for (int step = 1; step <= seconds * 500 && gStops.size() == before; step++) {
        PhyWorldStep(1, PhyStepMs());
        ExpectBodiesFinite(1, step);
        if (::testing::Test::HasFatalFailure())
            return;
    }
}

using BikeGuardTest = HostileFilesTest;

TEST_P(BikeGuardTest, StopsAndNamesTheBikeAndLetsItBePlacedAgain)
{
    gStops.clear();
    CopyData({"bikes/demo1000", "tyres/demo_slicks", "rider"}, RecordTick);
    BikeRegisterModel();
    int id = 0;
    ASSERT_EQ(BikeCreate(&id, 1, (root_ + "bikes/demo1000/demo1000.cfg").c_str(),
                         (root_ + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                         (root_ + "rider/racer.cfg").c_str(), 1, 0, 1),
              0);
    DemoBikeRideOff(id);
    RideUntilStopped(10);
    ASSERT_EQ(gStops.size(), 1u);
    EXPECT_EQ(gStops[0].world, 1);
    EXPECT_EQ(gStops[0].notice, PHY_TICK_STOPPED + VEH_BIKE_LOCAL);
    EXPECT_EQ(gStops[0].id, id);
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    EXPECT_EQ(bike->running, 0);

    // Stopped, it waits as it is, finite, for its owner.
    for (int step = 1; step <= 250; step++) {
        PhyWorldStep(1, PhyStepMs());
        ExpectBodiesFinite(1, step);
    }
    EXPECT_EQ(gStops.size(), 1u);

    // Placed again (as the reset key places it) it runs, and breaks down
    // again the same way: stopped once more, never more than once a step.
    ASSERT_EQ(BikePlace(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(bike->running, 1);
    ExpectBodiesFinite(1, 0);
    RideUntilStopped(10);
    EXPECT_EQ(gStops.size(), 2u);
}

const HostileValue kBreakingBikes[] = {
    {"frame lateral stiffness 900000", "bikes/demo1000/demo1000.cfg", "Chassis/FrontLatStiffness", "900000", true},
    {"fork top 17 m off", "bikes/demo1000/geometry.cfg", "front_upper", "-9.9, -9.9, -9.9", true},
    {"swingarm pivot 5 m off", "bikes/demo1000/geometry.cfg", "rsusp_joint", "2.97, 2.97, 2.97", true},
};

INSTANTIATE_TEST_SUITE_P(Values, BikeGuardTest, ::testing::ValuesIn(kBreakingBikes), HostileValueName);

// A force our code adds that is no number never reaches the solver: the bike
// is stopped before the step and its bodies stay as they were.
class BikeLoadGuardTest : public DemoBikeTest {};

TEST_F(BikeLoadGuardTest, ForceThatIsNoNumberStopsTheBikeBeforeTheSolver)
{
    DemoBikeRideOff(id_);
    for (int step = 0; step < 50; step++)
        PhyWorldStep(1, PhyStepMs());
    ASSERT_EQ(bike_->running, 1);
    const dReal* p = dBodyGetPosition(bike_->chassis.body);
    const float before[3] = {p[0], p[1], p[2]};
    dBodyAddForce(bike_->wheels[1].body, NAN, 0.0f, 0.0f);
    PhyWorldStep(1, PhyStepMs());
    ExpectBodiesFinite(1, 1);
    EXPECT_EQ(bike_->running, 0);
    p = dBodyGetPosition(bike_->chassis.body);
    for (int a = 0; a < 3; a++)
        EXPECT_EQ(p[a], before[a]);
    EXPECT_EQ(dBodyIsEnabled(bike_->chassis.body), 0);
}

// What the pre-steps and placings set between steps is checked before the
// solver as what it made is checked after it: a velocity left no number or
// far past any ride stops the bike before the step, every body where it
// stood, and names it.
struct LeftVelocity {
    const char* name;
    int body; // 0 chassis, 1 front wheel, 2 rear wheel, 3 rider
    bool spin;
    float value;
    const char* fault;
};

const LeftVelocity kLeftVelocities[] = {
    {"FrontWheelSpeedNoNumber", 1, false, NAN, "speed"},
    {"ChassisSpeedPastAnyRide", 0, false, 400.0f, "speed"},
    {"RearWheelSpinNoNumber", 2, true, NAN, "spin"},
    {"RiderSpinPastAnyRide", 3, true, 3000.0f, "spin"},
};

void PrintTo(const LeftVelocity& c, std::ostream* os)
{
    *os << c.name;
}

class BikeVelocityGuardTest : public DemoBikeTest, public ::testing::WithParamInterface<LeftVelocity> {};

TEST_P(BikeVelocityGuardTest, StopsTheBikeBeforeTheSolverSeesIt)
{
    const LeftVelocity& c = GetParam();
    DemoBikeRideOff(id_);
    for (int step = 0; step < 50; step++)
        PhyWorldStep(1, PhyStepMs());
    ASSERT_EQ(bike_->running, 1);
    const dBodyID bodies[4] = {bike_->chassis.body, bike_->wheels[0].body, bike_->wheels[1].body, bike_->rider.body};
    std::vector<std::array<float, 3>> before;
    for (dBodyID b : bodies) {
        const dReal* p = dBodyGetPosition(b);
        before.push_back({p[0], p[1], p[2]});
    }
    if (c.spin)
        dBodySetAngularVel(bodies[c.body], 0.0f, c.value, 0.0f);
    else
        dBodySetLinearVel(bodies[c.body], c.value, 0.0f, 0.0f);
    ::testing::internal::CaptureStderr();
    PhyWorldStep(1, PhyStepMs());
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bike_->running, 0);
    ExpectBodiesFinite(1, 1);
    for (int i = 0; i < 4; i++) {
        const dReal* p = dBodyGetPosition(bodies[i]);
        for (int a = 0; a < 3; a++)
            EXPECT_EQ(p[a], before[i][a]) << "body " << i;
    }
    EXPECT_NE(log.find("Bike \"demo1000\""), std::string::npos) << log;
    EXPECT_NE(log.find(c.fault), std::string::npos) << log;
}

INSTANTIATE_TEST_SUITE_P(Left, BikeVelocityGuardTest, ::testing::ValuesIn(kLeftVelocities),
                         [](const ::testing::TestParamInfo<LeftVelocity>& info) { return info.param.name; });

// A placing whose pose is no rotation stops the bike, named once, and leaves
// it stopped: it never runs on at the pose it had.
TEST_F(BikeLoadGuardTest, RefusedPoseOfAPlacingStopsTheBike)
{
    DemoBikeRideOff(id_);
    ASSERT_EQ(bike_->running, 1);
    BikeTelemetry tel;
    std::memset(&tel, 0, sizeof(tel)); // every pose all zeros
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(BikeSetupJoints(bike_, &tel), 1);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(bike_->running, 0);
    EXPECT_EQ(dBodyIsEnabled(bike_->chassis.body), 0);
    EXPECT_NE(log.find("Bike \"demo1000\""), std::string::npos) << log;
    EXPECT_NE(log.find("rotation is no rotation"), std::string::npos) << log;
    EXPECT_EQ(log.find("stopped"), log.rfind("stopped")) << log;
    for (int step = 1; step <= 50; step++) {
        PhyWorldStep(1, PhyStepMs());
        ExpectBodiesFinite(1, step);
    }
    EXPECT_EQ(bike_->running, 0);
}

} // namespace
