// Determinism of a world: the same scene gives the same state hash from
// scratch, after the layer is emptied and rebuilt, beside another world
// stepping its own scene, and in every build (the stored hash). Later
// vehicles join the scene in DeterminismScene::Build.
#include "engine/physics/world_hash.h"

#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

namespace {

const std::string kDemo = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");

// The hash world 1 reaches after kSteps steps of the scene with variant 0.
// A deliberate change of the physics updates it, and says so in its commit.
constexpr uint64_t kExpectedHash = 0xf073430c085661ffull;
constexpr int kSteps = 2000;
constexpr int kBodies = 10;

// The demo circuit with plain bodies dropped onto the start straight, each a
// collision party of its own so that they meet the track and each other. A
// remote kart record makes the world collide and solve every step.
struct DeterminismScene {
    int world = 0;
    std::array<GeomTag, kBodies> tags{};
    std::array<double, kBodies> masses{};

    void Build(int worldIndex, int variant)
    {
        world = worldIndex;
        ASSERT_EQ(PhyWorldLoadTrack(world, kDemo.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    0, 0),
                  0);
        int id = 0;
        ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, &id, world), nullptr);
        PhysWorld* w = PhyWorldGet(world);
        for (int i = 0; i < kBodies; i++) {
            const int k = i + variant;
            masses[i] = 5.0 + 2.0 * k;
            tags[i] = PhyRiderTag(&masses[i], i);
            dSpaceID space = dSimpleSpaceCreate(w->space);
            dGeomSetData(reinterpret_cast<dGeomID>(space), &tags[i]);
            dBodyID body = dBodyCreate(w->world);
            dMass m;
            dGeomID geom;
            if (k % 2) {
                dMassSetBoxTotal(&m, static_cast<float>(masses[i]), 0.6f, 0.4f, 0.8f);
                geom = dCreateBox(space, 0.6f, 0.4f, 0.8f);
            } else {
                dMassSetSphereTotal(&m, static_cast<float>(masses[i]), 0.3f);
                geom = dCreateSphere(space, 0.3f);
            }
            dBodySetMass(body, &m);
            dGeomSetBody(geom, body);
            // Close enough in x and z that some land on each other.
            dBodySetPosition(body, -2.0f + 0.9f * (k % 5), 1.0f + 0.7f * k, 8.0f + 0.5f * (k % 3));
            dBodySetLinearVel(body, 0.3f * (k % 4), 0.0f, 1.5f);
            dBodySetAngularVel(body, 0.5f * k, -1.0f, 0.25f * (k % 3));
        }
    }

    void Step(int steps) { PhyWorldStep(world, steps * PhyStepMs()); }
};

class WorldHashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterStandInVehicles();
        ASSERT_EQ(PhyInit(2, nullptr), 0);
    }
    void TearDown() override { PhyShutdown(); }

    // Builds variant 0 in world index alone and steps it; its hash.
    static uint64_t RunAlone(int worldIndex)
    {
        DeterminismScene scene;
        scene.Build(worldIndex, 0);
        scene.Step(kSteps);
        uint64_t h = 0;
        EXPECT_EQ(PhyWorldHashGet(worldIndex, &h), 0);
        return h;
    }
};

TEST_F(WorldHashTest, SameSceneGivesTheStoredHashFromScratchAndAfterARebuild)
{
    const uint64_t first = RunAlone(1);
    // Emptied and rebuilt within the process: new worlds, reused memory.
    PhyShutdown();
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    const uint64_t second = RunAlone(1);
    EXPECT_EQ(first, second);
    std::printf("world hash 0x%016llx\n", static_cast<unsigned long long>(first));
    EXPECT_EQ(first, kExpectedHash) << "the scene's physics changed; update kExpectedHash if meant";

    // The bodies came to rest on the circuit rather than falling through it.
    PhysWorld* w = PhyWorldGet(1);
    std::array<dBodyID, kBodies> bodies{};
    ASSERT_EQ(OdeWorldBodies(w->world, bodies.data(), kBodies), kBodies);
    for (dBodyID b : bodies) {
        EXPECT_GT(dBodyGetPosition(b)[1], -1.0f);
        EXPECT_LT(dBodyGetPosition(b)[1], 1.0f);
    }
}

TEST_F(WorldHashTest, AnotherWorldSteppingBetweenChangesNothing)
{
    DeterminismScene mine;
    DeterminismScene other;
    mine.Build(1, 0);
    other.Build(2, 3);
    // Uneven turns, so that the other world's steps fall between ours.
    for (int done = 0; done < kSteps; done += 7) {
        mine.Step(std::min(7, kSteps - done));
        other.Step(5);
    }
    uint64_t h = 0;
    ASSERT_EQ(PhyWorldHashGet(1, &h), 0);
    EXPECT_EQ(h, kExpectedHash);
    // The world's index plays no part either.
    PhyShutdown();
    ASSERT_EQ(PhyInit(2, nullptr), 0);
    EXPECT_EQ(RunAlone(3), kExpectedHash);
}

TEST_F(WorldHashTest, HashSeesEveryBodyValueAndTheContacts)
{
    PhysWorld* w = PhyWorldGet(1);
    dBodyID body = dBodyCreate(w->world);
    uint64_t base = PhyWorldHash(w);
    const auto changes = [&](auto&& change) {
        change();
        const uint64_t h = PhyWorldHash(w);
        EXPECT_NE(h, base);
        base = h;
    };
    changes([&] { dBodySetPosition(body, 0.0f, 0.0f, 1e-6f); });
    changes([&] {
        const dQuaternion q{0.0f, 1.0f, 0.0f, 0.0f};
        dBodySetQuaternion(body, q);
    });
    changes([&] { dBodySetLinearVel(body, 0.0f, 1.0f, 0.0f); });
    changes([&] { dBodySetAngularVel(body, 1.0f, 0.0f, 0.0f); });
    changes([&] { w->contacts[5].age = 1; });
    changes([&] { w->contacts[19].slots[1].normalSpeed = 2.0f; });
    changes([&] { dBodyCreate(w->world); });
    uint64_t h = 0;
    EXPECT_EQ(PhyWorldHashGet(0, &h), 1);
    EXPECT_EQ(PhyWorldHashGet(4, &h), 1);
}

} // namespace
