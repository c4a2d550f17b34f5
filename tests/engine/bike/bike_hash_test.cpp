// Determinism of a world with the held demo bike on the start straight: the
// same hash from scratch and after a rebuild, and the stored hash in every
// build (scripts/test.sh runs this in an optimised tree too).
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_hash.h"

#include "tests/engine/bike/demo_bike_fixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// The hash world 1 reaches after kSteps steps of the held bike. A deliberate
// change of the bike's physics updates it, and says so in its commit.
constexpr uint64_t kExpectedHash = 0x3d671b163d8ecad7ull;
constexpr int kSteps = 1000;

uint64_t RunHeldBike(int world)
{
    EXPECT_EQ(PhyInit(2, nullptr), 0);
    BikeRegisterModel();
    int id = 0;
    EXPECT_EQ(DemoBikeCreate(&id, world), 0);
    EXPECT_EQ(BikeRespawnHeld(id, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    PhyWorldStep(world, kSteps * PhyStepMs());
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(world, &h), 0);
    PhyShutdown();
    return h;
}

TEST(WorldHashTest, HeldDemoBikeGivesTheStoredHash)
{
    const uint64_t first = RunHeldBike(1);
    const uint64_t second = RunHeldBike(1);
    EXPECT_EQ(first, second);
    EXPECT_EQ(RunHeldBike(2), first);
    std::printf("held bike world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedHash) << "the bike's physics changed; update kExpectedHash if meant";
}

} // namespace
