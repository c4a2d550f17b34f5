// Determinism of a world with the held demo kart on Morvale Park's start
// straight: the same hash from scratch, after a rebuild and in the other
// world, and the stored hash in every build (scripts/test.sh runs this in an
// optimised tree too).
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "tests/engine/vehicles/kart/kart_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The hash the world reaches after kSteps steps of the held kart. A
// deliberate change of the kart's physics updates it, and says so in its
// commit.
constexpr uint64_t kExpectedHash = 0xf201cbdea44de26bull;
constexpr int kSteps = 1000;

uint64_t RunHeldKart(int world)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    const std::string trp = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.trp";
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
    PhyWorldStep(world, kSteps * PhyStepMs());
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

} // namespace
