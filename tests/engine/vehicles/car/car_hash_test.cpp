// Determinism of a world with the held demo car on Morvale Park's start
// straight: the same hash from scratch, after a rebuild and in the other
// world, and the stored hash in every build (scripts/test.sh runs this in an
// optimised tree too).
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "tests/engine/vehicles/car/car_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The hash the world reaches after kSteps steps of the held car. A
// deliberate change of the car's physics updates it, and says so in its
// commit.
constexpr uint64_t kExpectedHash = 0x4fc55178e7f3a063ull;
constexpr int kSteps = 1000;

uint64_t RunHeldCar(int world)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    const std::string trp = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.trp";
    EXPECT_EQ(
        PhyWorldLoadTrack(world, trp.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1), 0);
    int id = 0;
    EXPECT_EQ(CarCreate(&id, world, (kCarDemo + "demo2000.cfg").c_str(), (kCarDemo + "tyres/tyresets.cfg").c_str(),
                        "demo2000", 0, 0),
              0);
    EXPECT_EQ(CarRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    EXPECT_EQ(CarSetHold(id, 1), 0);
    PhyWorldStep(world, kSteps * PhyStepMs());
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

} // namespace
