// Determinism of a world with the held demo car on Morvale Park's start
// straight, alone and with a remote car fed states beside it: the same hash from scratch, after a rebuild and in the other
// world, and the stored hash in every build (scripts/test.sh runs this in an
// optimised tree too).
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/car_remote.h"
#include "engine/vehicles/car/local_car.h"
#include "tests/engine/vehicles/car/car_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The hash the world reaches after kSteps steps of the held car. A
// deliberate change of the car's physics updates it, and says so in its
// commit.
constexpr uint64_t kExpectedHash = 0x9e58ae137a999593ull;
constexpr uint64_t kExpectedRemoteHash = 0x85da87e10923b9b1ull;
constexpr uint64_t kExpectedBarrierHash = 0xc5b08d1ef339c855ull;
constexpr int kSteps = 1000;

// With remote: a remote car beside the held one, fed a state every 30 ms
// that drives it down the straight at 10 m/s, wheels turning.
// The demo car in world on Morvale Park, placed at (x, z) heading heading
// degrees; its id.
int DemoCarAt(int world, float x, float z, float heading)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    EXPECT_EQ(
        PhyWorldLoadTrack(world, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    int id = 0;
    EXPECT_EQ(CarCreate(&id, world, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                        "demo2000", 0, 0),
              0);
    EXPECT_EQ(CarRespawn(id, x, z, heading, 0.0f), 0);
    return id;
}

uint64_t RunHeldCar(int world, bool remote = false)
{
    const int id = DemoCarAt(world, 0.0f, 120.0f, 0.0f);
    EXPECT_EQ(CarSetHold(id, 1), 0);
    if (!remote) {
        PhyWorldStep(world, kSteps * PhyStepMs());
    } else {
        int other = 0;
        EXPECT_EQ(CarRemoteCreate(&other, world, (kCarDemo + "demo2000.cfg").c_str(),
                                  (kCarDemo + "tyres/tyresets.cfg").c_str(), "demo2000"),
                  0);
        const Mat4 rest = PhyWorldFindCarLocal(id)->chassisPose;
        for (int step = 0; step < kSteps; step++) {
            if (step % 15 == 0) {
                RemoteVehicleState s;
                std::memset(&s, 0, sizeof(s));
                s.active = 1;
                std::memcpy(s.pose, rest.m, sizeof(s.pose));
                s.pose[3] += 3.0f;
                s.pose[11] += 0.02f * static_cast<float>(step);
                s.velocity[2] = 10.0f;
                for (int w = 0; w < 4; w++) {
                    s.car.travel[w] = 0.01f;
                    s.car.wheelAngle[w] = 0.02f * static_cast<float>(step) * 360.0f;
                    s.car.wheelSpin[w] = 10.0f / 0.3f;
                }
                EXPECT_EQ(CarRemoteSetState(other, &s), 0);
            }
            PhyWorldStep(world, PhyStepMs());
        }
    }
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(world, &h), 0);
    PhyShutdown();
    return h;
}

TEST(WorldHashTest, HeldDemoCarGivesTheStoredHash)
{
    const uint64_t first = RunHeldCar(1);
    EXPECT_EQ(RunHeldCar(1), first);
    EXPECT_EQ(RunHeldCar(2), first);
    std::printf("held car world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedHash) << "the car's physics changed; update kExpectedHash if meant";
}

TEST(WorldHashTest, RemoteCarFedStatesGivesTheStoredHash)
{
    const uint64_t first = RunHeldCar(1, true);
    EXPECT_EQ(RunHeldCar(1, true), first);
    EXPECT_EQ(RunHeldCar(2, true), first);
    std::printf("remote car world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedRemoteHash) << "the remote car's follower changed; update kExpectedRemoteHash if meant";
}

// The geometries on a body, in its list's order.
std::vector<dGeomID> BodyGeoms(dBodyID body)
{
    std::vector<dGeomID> out;
    for (dGeomID g = dBodyGetFirstGeom(body); g; g = dBodyGetNextGeom(g))
        out.push_back(g);
    return out;
}

// The demo car sent at 20 m/s into the barrier beside the track after the
// long straight, where it ends against it: its wheel spaces wait out of the
// collision pass until the barrier comes within their reach, their treads
// off the wheel bodies' lists meanwhile, and back in their order after.
uint64_t RunIntoBarrier(int world, bool* parked, bool* unparked)
{
    const LocalCar* car = PhyWorldFindCarLocal(DemoCarAt(world, 22.0f, 543.0f, 28.0f));
    const Vec3 forward = Col(car->chassisPose, 2);
    dBodyID bodies[64];
    const int n = OdeWorldBodies(PhyWorldGet(world)->world, bodies, 64);
    for (int i = 0; i < n && i < 64; i++)
        dBodySetLinearVel(bodies[i], 20.0f * forward.x, 20.0f * forward.y, 20.0f * forward.z);
    const dBodyID wheel = car->wheels[0].body;
    const std::vector<dGeomID> all = BodyGeoms(wheel);
    EXPECT_EQ(all.size(), size_t{CAR_TREAD_BOXES + 1});
    *parked = *unparked = false;
    bool held = false;
    for (int step = 0; step < 1500; step++) {
        PhyWorldStep(world, PhyStepMs());
        (car->park.parked ? *parked : *unparked) = true;
        const std::vector<dGeomID> now = BodyGeoms(wheel);
        if (car->park.parked && now.size() == 1) {
            held = true;
            EXPECT_EQ(now[0], car->park.markers[0]);
        } else {
            EXPECT_EQ(now, all) << step;
        }
    }
    EXPECT_TRUE(held);
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(world, &h), 0);
    PhyShutdown();
    return h;
}

TEST(WorldHashTest, CarIntoTheBarrierGivesTheStoredHash)
{
    bool parked = false, unparked = false;
    const uint64_t first = RunIntoBarrier(1, &parked, &unparked);
    EXPECT_TRUE(parked);
    EXPECT_TRUE(unparked);
    EXPECT_EQ(RunIntoBarrier(2, &parked, &unparked), first);
    std::printf("car into the barrier world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedBarrierHash) << "the car's physics changed; update kExpectedBarrierHash if meant";
}

} // namespace
