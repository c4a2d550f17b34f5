// Determinism of a world with the held demo kart on Morvale Park's start
// straight, alone and with a remote kart fed states beside it: the same hash
// from scratch, after a rebuild and in the other world, and the stored hash in every build (scripts/test.sh runs this in an
// optimised tree too).
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/kart_remote.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// The hash the world reaches after kSteps steps of the held kart. A
// deliberate change of the kart's physics updates it, and says so in its
// commit.
constexpr uint64_t kExpectedHash = 0xeba026dc8065ab7cull;
constexpr uint64_t kExpectedRemoteHash = 0x306fd699b3d9057full;
constexpr int kSteps = 1000;

// With remote: a remote kart beside the held one, fed a state every 30 ms
// that drives it down the straight at 10 m/s, wheels turning.
uint64_t RunHeldKart(int world, bool remote = false)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    const std::string trp = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    EXPECT_EQ(
        PhyWorldLoadTrack(world, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    const auto at = [](const char* n) { return kDemoKart + n; };
    int id = 0;
    EXPECT_EQ(KartCreate(&id, world, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                         at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                         at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                         0),
              0);
    EXPECT_EQ(KartRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(KartSetHold(id, 1), 0);
    if (!remote) {
        PhyWorldStep(world, kSteps * PhyStepMs());
    } else {
        int other = 0;
        EXPECT_EQ(KartRemoteCreate(&other, world, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(),
                                   at("chassis.cfg").c_str(), at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(),
                                   at("driver.cfg").c_str(), at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(),
                                   at("rbumper.cfg").c_str(), "demo125"),
                  0);
        const Mat4 rest = PhyWorldFindKartLocal(id)->bodyPoses[1];
        for (int step = 0; step < kSteps; step++) {
            if (step % 15 == 0) {
                RemoteVehicleState s;
                std::memset(&s, 0, sizeof(s));
                s.active = 1;
                std::memcpy(s.pose, rest.m, sizeof(s.pose));
                s.pose[3] += 3.0f;
                s.pose[11] += 0.02f * static_cast<float>(step);
                s.velocity[2] = 10.0f;
                s.kart.steering = 0.1f;
                for (int w = 0; w < 4; w++) {
                    s.kart.wheelAngle[w] = 0.02f * static_cast<float>(step) * 360.0f;
                    s.kart.wheelSpeed[w] = 10.0f / 0.14f;
                }
                EXPECT_EQ(KartRemoteSetState(other, &s), 0);
            }
            PhyWorldStep(world, PhyStepMs());
        }
    }
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(world, &h), 0);
    PhyShutdown();
    return h;
}

TEST(WorldHashTest, HeldDemoKartGivesTheStoredHash)
{
    const uint64_t first = RunHeldKart(1);
    EXPECT_EQ(RunHeldKart(1), first);
    EXPECT_EQ(RunHeldKart(2), first);
    std::printf("held kart world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedHash) << "the kart's physics changed; update kExpectedHash if meant";
}

TEST(WorldHashTest, RemoteKartFedStatesGivesTheStoredHash)
{
    const uint64_t first = RunHeldKart(1, true);
    EXPECT_EQ(RunHeldKart(1, true), first);
    EXPECT_EQ(RunHeldKart(2, true), first);
    std::printf("remote kart world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedRemoteHash) << "the remote kart's follower changed; update kExpectedRemoteHash if meant";
}

} // namespace
