// The world's guard on bikes whose values break the dynamics: copies of the
// demo bike that used to end the process inside the library a few seconds
// into a ride, and a force that is no number. Each ends stopped and named,
// every body finite after every step, and rides again once placed. A remote
// copy broken the same way, and a peer claiming more than the guard allows,
// are named once, never once a state.
#include "engine/bike/remote_bike.h"

#include "tests/engine/bike/demo_bike_fixture.h"
#include "tests/engine/vehicles/hostile_files.h"

#include <gtest/gtest.h>

#include <array>
#include <list>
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

// The lines of text that hold what.
int CountLines(const std::string& text, const std::string& what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        n++;
    return n;
}

// The state a rider's machine sends of its own bike.
RemoteBikeState StateOf(const LocalBike* bike)
{
    RemoteBikeState s = {};
    s.active = 1;
    s.sequence = bike->placeSequence;
    Mat4 m;
    PhyGetBodyMatrix(bike->chassis.body, &m, &bike->massState.chassisCentre);
    std::memcpy(s.pose, m.m, sizeof(s.pose));
    const dReal* v = dBodyGetLinearVel(bike->chassis.body);
    const dReal* w = dBodyGetAngularVel(bike->chassis.body);
    for (int a = 0; a < 3; a++) {
        s.velocity[a] = v[a];
        s.angularVelocity[a] = w[a];
    }
    s.frontTravelRatio = s.rearTravelRatio = 0.5f;
    return s;
}

// A bike whose copies other worlds follow, as the in-program session holds
// them: the rider's own bike in world 1, its remote copies in the server's
// world 2 (or a rider's world 3) fed 30 states a second, the rider putting his
// bike back after each breakdown. The copies broken by their geometry are
// stopped at nearly every state they are placed by.
class BikeGuardSessionTest : public HostileFilesTest {
protected:
    struct Copy {
        int id, world;
        float dx, dz;
    };

    void SetUp() override
    {
        gStops.clear();
        CopyData({"bikes/demo1000", "tyres/demo_slicks", "rider"}, RecordTick);
        const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
        for (int w = 2; w <= 3; w++)
            ASSERT_EQ(
                PhyWorldLoadTrack(w, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
                0);
        BikeRegisterModel();
        ASSERT_EQ(BikeCreate(&id_, 1, File("bikes/demo1000/demo1000.cfg"), File("tyres/demo_slicks/demo_slicks.cfg"),
                             "demo1000", File("rider/racer.cfg"), 1, 0, 1),
                  0);
        DemoBikeRideOff(id_);
    }

    const char* File(const char* below)
    {
        files_.push_back(root_ + below);
        return files_.back().c_str();
    }

    // A copy in world, fed the rider's states moved by dx and dz.
    void AddCopy(int world, float dx = 0.0f, float dz = 0.0f)
    {
        Copy c = {0, world, dx, dz};
        ASSERT_EQ(BikeRemoteCreate(&c.id, world, File("bikes/demo1000/demo1000.cfg"),
                                   File("tyres/demo_slicks/demo_slicks.cfg"), File("rider/racer.cfg"), "demo1000"),
                  0);
        copies_.push_back(c);
    }

    // Rides for seconds; hostile: every state carries a new placement
    // counter. The rider's breakdowns and the copies' stops are added up.
    void Ride(int seconds, bool hostile)
    {
        const LocalBike* bike = PhyWorldFindBikeLocal(id_);
        for (int step = 1; step <= seconds * 500; step++) {
            for (int w = 1; w <= 3; w++)
                PhyWorldStep(w, PhyStepMs());
            if (step % 17 == 0) {
                RemoteBikeState s = StateOf(bike);
                if (hostile)
                    s.sequence = static_cast<uint8_t>(++sequence_);
                for (const Copy& c : copies_) {
                    RemoteBikeState moved = s;
                    moved.pose[3] += c.dx;
                    moved.pose[11] += c.dz;
                    BikeRemoteSetState(c.id, &moved);
                }
            }
            for (const Stop& st : gStops) {
                breakdowns_ += st.world == 1;
                copyStops_ += st.world != 1;
            }
            if (!gStops.empty() && gStops.back().world == 1)
                DemoBikeRideOff(id_); // put back on the track
            gStops.clear();
        }
    }

    // The lines of log naming copy c stopped.
    static int CopyLines(const std::string& log, const Copy& c)
    {
        return CountLines(log,
                          "(vehicle " + std::to_string(c.id) + " of world " + std::to_string(c.world) + ") stopped");
    }

    int id_ = 0;
    std::vector<Copy> copies_;
    std::list<std::string> files_;
    int sequence_ = 0, breakdowns_ = 0, copyStops_ = 0;
};

// The honest rider: each world names one line per breakdown.
TEST_P(BikeGuardSessionTest, EachWorldNamesOneLinePerBreakdown)
{
    AddCopy(2);
    ::testing::internal::CaptureStderr();
    Ride(30, false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    const int local = CountLines(log, "(vehicle " + std::to_string(id_) + " of world 1) stopped");
    EXPECT_EQ(local, breakdowns_);
    EXPECT_GE(copyStops_, 1) << "the copy rode clean: the case shows nothing";
    const int remote = CopyLines(log, copies_[0]);
    EXPECT_GE(remote, 1);
    EXPECT_LE(remote, breakdowns_ + 1) << copyStops_ << " stops";
}

// A hostile peer changes its placement counter at every state: a placing the
// peer asks for begins no episode, so the server's world and another rider's
// each name its copy once, and tell the running episode's count about once a
// minute.
TEST_P(BikeGuardSessionTest, APlacementCounterAtEveryStateBeginsNoEpisode)
{
    AddCopy(2);
    AddCopy(3);
    ::testing::internal::CaptureStderr();
    Ride(30, true);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(copyStops_, 2 * 300) << "the copies rode clean: the case shows nothing";
    for (const Copy& c : copies_)
        EXPECT_EQ(CopyLines(log, c), 1) << log.substr(0, 3000);

    ::testing::internal::CaptureStderr();
    Ride(40, true);
    log = ::testing::internal::GetCapturedStderr();
    for (const Copy& c : copies_)
        EXPECT_EQ(CopyLines(log, c), 1) << log.substr(0, 3000);
    EXPECT_EQ(CountLines(log, "times since the line before)"), 2) << log.substr(0, 3000);
}

// Forty copies on the server's world, the peers honest: each copy is named
// once a breakdown of its rider, none pushing another's episode out.
TEST_P(BikeGuardSessionTest, FortyBrokenCopiesInOneWorldAreNamedAFewTimesEach)
{
    for (int i = 0; i < 40; i++)
        AddCopy(2, -4.5f + 3.0f * static_cast<float>(i % 4), 5.0f * static_cast<float>(i / 4));
    ::testing::internal::CaptureStderr();
    Ride(10, false);
    const std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_GE(copyStops_, 40 * 50) << "the copies rode clean: the case shows nothing";
    for (const Copy& c : copies_)
        EXPECT_LE(CopyLines(log, c), breakdowns_ + 1) << breakdowns_ << " breakdowns\n" << log.substr(0, 3000);
}

const HostileValue kBrokenCopies[] = {
    {"front length 999", "bikes/demo1000/geometry.cfg", "front_length", "999", true},
};

INSTANTIATE_TEST_SUITE_P(Values, BikeGuardSessionTest, ::testing::ValuesIn(kBrokenCopies), HostileValueName);

// A peer claiming more than the guard lets a body have is refused at each
// state, on the server's world and on another rider's alike: nothing is
// placed, and each world names it once for 30 s of states.
class RemoteClaimTest : public DemoBikeTest {};

TEST_F(RemoteClaimTest, StatesPastTheGuardAreRefusedAndNamedOnce)
{
    ASSERT_EQ(
        PhyWorldLoadTrack(2, kDemoTrack.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
        0);
    ASSERT_EQ(BikePlace(id_, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    Mat4 rest;
    PhyGetBodyMatrix(bike_->chassis.body, &rest, &bike_->massState.chassisCentre);
    ASSERT_EQ(BikeDisable(id_), 0);
    const std::string data = kDemoData + "bikes/demo1000/demo1000.cfg";
    const std::string tyres = kDemoData + "tyres/demo_slicks/demo_slicks.cfg";
    const std::string rider = kDemoData + "rider/racer.cfg";
    int peers[2] = {}; // on a rider's world, on the server's
    for (int w = 0; w < 2; w++)
        ASSERT_EQ(BikeRemoteCreate(&peers[w], w + 1, data.c_str(), tyres.c_str(), rider.c_str(), "demo1000"), 0);

    struct Claim {
        const char* what;
        void (*set)(RemoteBikeState*);
    } claims[] = {
        {"350 m/s", [](RemoteBikeState* s) { s->velocity[2] = 350.0f; }},
        {"250 m/s gaining 100 m/s2 over its age",
         [](RemoteBikeState* s) {
             s->velocity[2] = 250.0f;
             s->acceleration[2] = 100.0f;
         }},
        {"spin 2500 rad/s", [](RemoteBikeState* s) { s->angularVelocity[1] = 2500.0f; }},
        {"20 km down the straight", [](RemoteBikeState* s) { s->pose[11] += 20000.0f; }},
    };
    bool first = true;
    for (const Claim& c : claims) {
        SCOPED_TRACE(c.what);
        RemoteBikeState s = {};
        s.active = 1;
        std::memcpy(s.pose, rest.m, sizeof(s.pose));
        c.set(&s);
        ::testing::internal::CaptureStderr();
        int taken = 0, placed = 0;
        for (int state = 0; state < 30 * 30; state++) {
            for (int w = 0; w < 2; w++) {
                taken += BikeRemoteSetState(peers[w], &s) == 0;
                placed += PhyWorldFindBikeRemote(peers[w])->active;
                PhyWorldStep(w + 1, 16 * PhyStepMs());
            }
        }
        const std::string log = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(taken, 0);
        EXPECT_EQ(placed, 0);
        for (int w = 0; w < 2; w++) {
            const std::string name =
                "(vehicle " + std::to_string(peers[w]) + " of world " + std::to_string(w + 1) + ")";
            EXPECT_EQ(CountLines(log, name + " refused a state"), 1) << log.substr(0, 2000);
        }
        EXPECT_EQ(CountLines(log, "stopped"), 0);
        // Each episode's line tells the states the one before counted.
        EXPECT_EQ(CountLines(log, "(and 899 since the line before)"), first ? 0 : 2) << log;
        first = false;
        for (int w = 0; w < 2; w++)
            PhyWorldStep(w + 1, PHY_GUARD_CLEAN_MS + 100);
    }
    // Just inside the claim's bounds a state is taken and followed, and the
    // guard never meets what the follower made of it.
    ::testing::internal::CaptureStderr();
    for (int state = 0; state < 60; state++) {
        RemoteBikeState fast = {};
        fast.active = 1;
        std::memcpy(fast.pose, rest.m, sizeof(fast.pose));
        fast.pose[11] += 270.0f * 0.033f * static_cast<float>(state);
        fast.velocity[2] = 270.0f;
        EXPECT_EQ(BikeRemoteSetState(peers[1], &fast), 0);
        PhyWorldStep(2, 16 * PhyStepMs());
    }
    PhyWorldStep(2, 1500); // held where the last state led
    EXPECT_EQ(CountLines(::testing::internal::GetCapturedStderr(), "stopped"), 0);
    EXPECT_EQ(PhyWorldFindBikeRemote(peers[1])->active, 1);

    // A state of a real ride is taken and placed.
    RemoteBikeState ride = {};
    ride.active = 1;
    std::memcpy(ride.pose, rest.m, sizeof(ride.pose));
    ride.velocity[2] = 90.0f;
    ride.acceleration[2] = 9.0f;
    ride.angularVelocity[0] = 300.0f; // its wheels, as a whole
    for (int w = 0; w < 2; w++) {
        EXPECT_EQ(BikeRemoteSetState(peers[w], &ride), 0);
        EXPECT_EQ(PhyWorldFindBikeRemote(peers[w])->active, 1);
    }
}

} // namespace
