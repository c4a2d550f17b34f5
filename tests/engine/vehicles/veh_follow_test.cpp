// The follower of remote bikes, karts and cars against what a peer may
// claim: any state the claim check takes, however far above or below the
// body, however it turns or spins, is followed or snapped onto, never pulled
// into what the world's guard stops; an honest jump is followed as before.
#include "engine/vehicles/veh_follow.h"

#include "engine/bike/remote_bike.h"
#include "engine/core/vec_ops.h"
#include "engine/vehicles/car/car_remote.h"
#include "engine/vehicles/kart/kart_remote.h"

#include "tests/engine/bike/demo_bike_fixture.h"
#include "tests/engine/vehicles/car/car_fixture.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

// What a peer claims of its vehicle.
struct Claim {
    Mat4 pose;
    Vec3 velocity, acceleration, angularVelocity; // acceleration in the pose's frame
};

// One kind of remote vehicle on the demo circuit: its follower's parameters,
// its rider's resting pose (the local vehicle settled on the start straight,
// then taken away), and its remote ops.
struct Kind {
    const char* name;
    const VehFollowParams* follow;
    int (*settle)(Mat4* rest);
    int (*create)(int* id);
    int (*send)(int id, const Claim& c);
    int (*read)(int id, int* active, Mat4* pose);
    int (*hide)(int id);
    VehFollower* (*follower)(int id);
};

void PrintTo(const Kind& k, std::ostream* os)
{
    *os << k.name;
}

int gStops = 0;

int CountStops(int, int notice, int, int)
{
    gStops += notice != 0;
    return 0;
}

void Steps(int n)
{
    PhyWorldStep(1, n * PhyStepMs());
}

const std::string kBike = kDemoData + "bikes/demo1000/demo1000.cfg";
const std::string kBikeTyres = kDemoData + "tyres/demo_slicks/demo_slicks.cfg";
const std::string kRider = kDemoData + "rider/racer.cfg";

int KartFiles(int* id, bool remote)
{
    const auto at = [](const char* n) { return kDemoKart + n; };
    const std::string f[9] = {at("demo125.cfg"), at("bodywork.cfg"),    at("chassis.cfg"),
                              at("engine.cfg"),  at("tyres/tyres.cfg"), at("driver.cfg"),
                              at("fbumper.cfg"), at("sidepods.cfg"),    at("rbumper.cfg")};
    if (remote)
        return KartRemoteCreate(id, 1, f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(),
                                f[5].c_str(), f[6].c_str(), f[7].c_str(), f[8].c_str(), "demo125");
    return KartCreate(id, 1, f[0].c_str(), f[1].c_str(), f[2].c_str(), f[3].c_str(), f[4].c_str(), f[5].c_str(),
                      f[6].c_str(), f[7].c_str(), f[8].c_str(), "demo125", 0, 0);
}

// A kart's or car's state ops (Set, Get) over the shared record.
template <int (*Set)(int, const RemoteVehicleState*)> int SendVehicle(int id, const Claim& c)
{
    RemoteVehicleState s;
    std::memset(&s, 0, sizeof(s));
    s.active = 1;
    std::memcpy(s.pose, c.pose.m, sizeof(s.pose));
    std::memcpy(s.velocity, &c.velocity, sizeof(s.velocity));
    std::memcpy(s.acceleration, &c.acceleration, sizeof(s.acceleration));
    std::memcpy(s.angularVelocity, &c.angularVelocity, sizeof(s.angularVelocity));
    return Set(id, &s);
}

template <int (*Set)(int, const RemoteVehicleState*)> int HideVehicle(int id)
{
    const RemoteVehicleState off = {};
    return Set(id, &off);
}

template <int (*Get)(int, RemoteVehicleState*)> int ReadVehicle(int id, int* active, Mat4* pose)
{
    RemoteVehicleState out;
    std::memset(&out, 0, sizeof(out));
    const int r = Get(id, &out);
    *active = out.active;
    std::memcpy(pose->m, out.pose, sizeof(pose->m));
    return r;
}

const Kind kKinds[] = {
    {"Bike", &kVehFollowBike,
     [](Mat4* rest) {
         int id = 0;
         if (DemoBikeCreateBike(&id, 1) != 0 || BikePlace(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0)
             return 1;
         const LocalBike* bike = PhyWorldFindBikeLocal(id);
         PhyGetBodyMatrix(bike->chassis.body, rest, &bike->massState.chassisCentre);
         return BikeDestroy(id);
     },
     [](int* id) { return BikeRemoteCreate(id, 1, kBike.c_str(), kBikeTyres.c_str(), kRider.c_str(), "demo1000"); },
     [](int id, const Claim& c) {
         RemoteBikeState s;
         std::memset(&s, 0, sizeof(s));
         s.active = 1;
         s.sequence = 1;
         std::memcpy(s.pose, c.pose.m, sizeof(s.pose));
         std::memcpy(s.velocity, &c.velocity, sizeof(s.velocity));
         std::memcpy(s.acceleration, &c.acceleration, sizeof(s.acceleration));
         std::memcpy(s.angularVelocity, &c.angularVelocity, sizeof(s.angularVelocity));
         s.frontTravelRatio = s.rearTravelRatio = 0.6f;
         return BikeRemoteSetState(id, &s);
     },
     [](int id, int* active, Mat4* pose) {
         RemoteBikeState out;
         const int r = BikeRemoteGetState(id, &out);
         *active = out.active;
         std::memcpy(pose->m, out.pose, sizeof(pose->m));
         return r;
     },
     [](int id) {
         const RemoteBikeState off = {};
         return BikeRemoteSetState(id, &off);
     },
     [](int id) { return &PhyWorldFindBikeRemote(id)->follow; }},
    {"Kart", &kVehFollowKart,
     [](Mat4* rest) {
         int id = 0;
         if (KartFiles(&id, false) != 0 || KartPlace(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0)
             return 1;
         Steps(500);
         *rest = PhyWorldFindKartLocal(id)->bodyPoses[1];
         return KartDestroy(id);
     },
     [](int* id) { return KartFiles(id, true); }, SendVehicle<KartRemoteSetState>, ReadVehicle<KartRemoteGetState>,
     HideVehicle<KartRemoteSetState>, [](int id) { return &PhyWorldFindKartRemote(id)->follow; }},
    {"Car", &kVehFollowCar,
     [](Mat4* rest) {
         const std::string data = kCarDemo + "demo2000.cfg", tyres = kCarDemo + "tyres/tyresets.cfg";
         int id = 0;
         if (CarCreate(&id, 1, data.c_str(), tyres.c_str(), "demo2000", 0, 0) != 0 ||
             CarPlace(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0)
             return 1;
         Steps(1000);
         *rest = PhyWorldFindCarLocal(id)->chassisPose;
         return CarDestroy(id);
     },
     [](int* id) {
         return CarRemoteCreate(id, 1, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                                "demo2000");
     },
     SendVehicle<CarRemoteSetState>, ReadVehicle<CarRemoteGetState>, HideVehicle<CarRemoteSetState>,
     [](int id) { return &PhyWorldFindCarRemote(id)->follow; }},
};

class VehFollowTest : public ::testing::TestWithParam<Kind> {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, CountStops), 0);
        BikeRegisterModel();
        ASSERT_EQ(PhyWorldLoadTrack(1, kDemoTrack.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, 0, 1),
                  0);
        ASSERT_EQ(GetParam().settle(&rest_), 0);
        ASSERT_EQ(GetParam().create(&id_), 0);
    }
    void TearDown() override { PhyShutdown(); }

    Mat4 rest_ = {};
    int id_ = 0;
};

// A claim's state at t seconds into a row, from the resting pose; t = 0 is
// where the vehicle is placed anew.
struct Row {
    const char* what;
    float seconds; // of states, one each 32 ms
    Claim (*at)(const Mat4& rest, const VehFollowParams& p, float t);
};

Claim AtRest(const Mat4& rest, float up)
{
    Claim c = {rest, {}, {}, {}};
    c.pose.m[7] += up;
    return c;
}

// The resting pose turned by deg about the pose's own axis (0 x, 1 y, 2 z).
Claim Turned(const Mat4& rest, int axis, float deg)
{
    Claim c = AtRest(rest, 0.0f);
    Mat4 r;
    Mat4Identity(&r);
    if (axis == 0)
        Mat4PreRotateX(&r, deg);
    else if (axis == 1)
        Mat4PreRotateY(&r, deg);
    else
        Mat4PreRotateZ(&r, deg);
    Mat4 turned = Mul(rest, r);
    for (int k : {3, 7, 11})
        turned.m[k] = rest.m[k];
    c.pose = turned;
    return c;
}

const Row kHostile[] = {
    {"at rest 400 m above the last", 3.0f,
     [](const Mat4& rest, const VehFollowParams&, float t) { return AtRest(rest, t > 0.0f ? 400.0f : 0.0f); }},
    {"at rest 600 m below the last", 3.0f,
     [](const Mat4& rest, const VehFollowParams&, float t) { return AtRest(rest, t > 0.0f ? 0.0f : 600.0f); }},
    {"rising at 270 m/s for a second, then at rest where that led", 2.0f,
     [](const Mat4& rest, const VehFollowParams&, float t) {
         Claim c = AtRest(rest, 270.0f * std::fmin(t, 1.0f));
         c.velocity.y = t < 1.0f ? 270.0f : 0.0f;
         return c;
     }},
    {"270 m/s along the straight 50 m up, each state just short of a snap ahead", 1.0f,
     [](const Mat4& rest, const VehFollowParams& p, float t) {
         const int n = static_cast<int>(t / 0.032f + 0.5f);
         Claim c = AtRest(rest, 50.0f);
         c.pose.m[11] += (270.0f * 0.032f + p.snapDistance * 0.9f) * static_cast<float>(n);
         c.velocity.z = 270.0f;
         return c;
     }},
    {"270 m/s up, each state just short of a snap above where the last led", 1.0f,
     [](const Mat4& rest, const VehFollowParams& p, float t) {
         const int n = static_cast<int>(t / 0.032f + 0.5f);
         Claim c = AtRest(rest, (270.0f * 0.032f + p.snapVerticalDistance * 0.9f) * static_cast<float>(n));
         c.velocity.y = 270.0f;
         return c;
     }},
    {"turned just short of a snap about each axis in turn", 2.0f,
     [](const Mat4& rest, const VehFollowParams& p, float t) {
         const int n = static_cast<int>(t / 0.032f + 0.5f);
         return Turned(rest, n % 3, n % 2 ? p.snapAngle - 1.0f : 1.0f - p.snapAngle);
     }},
    {"spinning at 1900 rad/s about each axis in turn", 2.0f,
     [](const Mat4& rest, const VehFollowParams&, float t) {
         const int n = static_cast<int>(t / 0.032f + 0.5f);
         Claim c = AtRest(rest, 20.0f);
         (&c.angularVelocity.x)[n % 3] = n % 2 ? 1900.0f : -1900.0f;
         return c;
     }},
};

TEST_P(VehFollowTest, NoClaimTakenIsPulledPastTheGuard)
{
    const Kind& kind = GetParam();
    for (const Row& row : kHostile) {
        SCOPED_TRACE(row.what);
        // Placed anew at the row's first state, then fed the rest.
        ASSERT_EQ(kind.hide(id_), 0);
        gStops = 0;
        Claim last = {};
        const int states = static_cast<int>(row.seconds / 0.032f);
        for (int k = 0; k <= states; k++) {
            last = row.at(rest_, *kind.follow, 0.032f * static_cast<float>(k));
            ASSERT_EQ(kind.send(id_, last), 0) << "state " << k;
            Steps(16);
        }
        Steps(750); // a silent peer: held where its last state led
        EXPECT_EQ(gStops, 0);
        int active = 0;
        Mat4 now;
        ASSERT_EQ(kind.read(id_, &active, &now), 0);
        EXPECT_EQ(active, 1);
        // Followed to where the last state led, or snapped onto it.
        EXPECT_NEAR(now.m[7], last.pose.m[7] + last.velocity.y * kVehFollowMaxAge, 2.0f);
        EXPECT_NEAR(now.m[11], last.pose.m[11] + last.velocity.z * kVehFollowMaxAge, 2.0f);
    }
}

// A rider's jump, placed as he leaves the ground with states as his machine
// sends them (gravity in the acceleration), to his landing and rest: pulled
// along all the way, never snapped, never stopped.
TEST_P(VehFollowTest, HonestJumpIsFollowed)
{
    const Kind& kind = GetParam();
    ASSERT_EQ(kind.hide(id_), 0);
    gStops = 0;
    // Off 0.5 m above the resting pose at 5 m/s, down to it again.
    const float up = 5.0f, g = 9.81f, flight = (up + std::sqrt(up * up + g)) / g;
    const Vec3 gravity = {0.0f, -g, 0.0f};
    const VehFollower* f = kind.follower(id_);
    for (int k = 0; k <= 100; k++) {
        const float t = std::fmin(0.032f * static_cast<float>(k), flight);
        Claim c = AtRest(rest_, 0.5f + up * t - 0.5f * g * t * t);
        if (t < flight) {
            c.velocity.y = up - g * t;
            Mat4RotateVecInv(&c.acceleration, &rest_, &gravity);
        } else {
            c.pose.m[7] = rest_.m[7];
        }
        ASSERT_EQ(kind.send(id_, c), 0);
        for (int i = 0; i < 16; i++) {
            Steps(1);
            const Vec3& e = f->prevError;
            ASSERT_NE(e.x * e.x + e.y * e.y + e.z * e.z, 0.0f) << "snapped at state " << k;
        }
        int active = 0;
        Mat4 now;
        ASSERT_EQ(kind.read(id_, &active, &now), 0);
        EXPECT_NEAR(now.m[7], c.pose.m[7] + c.velocity.y * 0.032f, 1.0f) << "state " << k;
    }
    EXPECT_EQ(gStops, 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, VehFollowTest, ::testing::ValuesIn(kKinds),
                         [](const ::testing::TestParamInfo<Kind>& i) { return std::string(i.param.name); });

} // namespace
