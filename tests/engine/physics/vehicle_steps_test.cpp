// The vehicle table: a model registers only the entries it has, the world
// calls them for every vehicle of the kind, allocates its records at the
// registered size and weighs them through it, and the shutdown releases
// every vehicle left behind. The table is put back as it was after each test.
#include "engine/physics/vehicle_steps.h"

#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_services.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

int RecordPreStep(void* v, float)
{
    gCalls.push_back("pre " + std::to_string(static_cast<KartRemoteHead*>(v)->globalId));
    return 1;
}

int RecordCollideMode(void* v, int mode)
{
    gCalls.push_back("mode " + std::to_string(static_cast<KartRemoteHead*>(v)->globalId) + " " + std::to_string(mode));
    return 0;
}

void RecordRelease(void* v)
{
    gCalls.push_back("release " + std::to_string(static_cast<KartRemoteHead*>(v)->globalId));
}

class VehicleTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        RegisterStandInVehicles();
        saved_ = *PhyVehicleModelOf(VEH_KART_REMOTE);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
    }
    void TearDown() override
    {
        PhyShutdown();
        // Registering takes only entries given, never clears one: put the
        // row back whole.
        *const_cast<PhyVehicleModel*>(PhyVehicleModelOf(VEH_KART_REMOTE)) = saved_;
    }
    PhyVehicleModel saved_{};
};

TEST_F(VehicleTableTest, RegisteredEntriesAreCalledAndTheOthersKept)
{
    EXPECT_EQ(PhyVehicleModelOf(-1), nullptr);
    EXPECT_EQ(PhyVehicleModelOf(VEH_KIND_COUNT), nullptr);
    PhyVehicleModel model{};
    model.preStep = RecordPreStep;
    model.setCollideMode = RecordCollideMode;
    PhyVehicleRegister(VEH_KART_REMOTE, &model);
    PhyVehicleRegister(VEH_KART_REMOTE, &model); // again: no change
    const PhyVehicleModel* m = PhyVehicleModelOf(VEH_KART_REMOTE);
    EXPECT_EQ(m->preStep, RecordPreStep);
    EXPECT_EQ(m->postStep, saved_.postStep);
    EXPECT_EQ(m->release, saved_.release);
    EXPECT_EQ(m->loggerStep, nullptr); // remote kinds have none

    int a = 0, b = 0;
    ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, &a, 1), nullptr);
    ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, &b, 1), nullptr);
    ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, nullptr, 2), nullptr);
    // No pre-step asked for the solver: the free body stays where it is.
    dBodyID body = dBodyCreate(PhyWorldGet(1)->world);
    EXPECT_EQ(PhyWorldStepOnce(1, 0.002f), 0);
    EXPECT_EQ(dBodyGetPosition(body)[1], 0.0f);
    EXPECT_EQ(PhyWorldSetCollideMode(1, 1), 0);
    EXPECT_EQ(gCalls, (std::vector<std::string>{"pre 1", "pre 2", "mode 1 1", "mode 2 1"}));
}

TEST_F(VehicleTableTest, ShutdownReleasesEveryVehicleLeftInAnyWorld)
{
    PhyVehicleModel model{};
    model.release = RecordRelease;
    PhyVehicleRegister(VEH_KART_REMOTE, &model);
    int id = 0;
    for (int w : {3, 1, 2})
        ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, &id, w), nullptr);
    PhyWorldRemoveVehicle(VEH_KART_REMOTE, 2); // the one of world 1: worlds go in index order
    PhyShutdown();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"release 3", "release 1"}));
    ASSERT_EQ(PhyInit(2, nullptr), 0);
}

// A remote kart grown by a model of its own: a rider who can fall off, and
// room behind the head the layer knows nothing of.
struct GrownKart {
    KartRemoteHead head;
    int32_t fallen;
    char tail[64];
};

TEST_F(VehicleTableTest, RecordsTakeTheRegisteredSizeAndMass)
{
    PhyVehicleModel tooSmall{};
    tooSmall.recordSize = static_cast<int>(sizeof(VehicleHead)) - 1;
    PhyVehicleRegister(VEH_KART_REMOTE, &tooSmall);
    EXPECT_EQ(PhyVehicleModelOf(VEH_KART_REMOTE)->recordSize, static_cast<int>(sizeof(KartRemoteHead)));

    PhyVehicleModel model{};
    model.recordSize = sizeof(GrownKart);
    model.contactMass = [](const void* v, int aboard) {
        return static_cast<const GrownKart*>(v)->head.mass + (aboard ? 80.0 : 0.0);
    };
    model.riderFallen = [](const void* v) { return static_cast<const GrownKart*>(v)->fallen; };
    PhyVehicleRegister(VEH_KART_REMOTE, &model);

    int id = 0;
    auto* kart = static_cast<GrownKart*>(PhyWorldAddVehicle(VEH_KART_REMOTE, &id, 2));
    ASSERT_NE(kart, nullptr);
    EXPECT_EQ(PhyWorldFindVehicle(VEH_KART_REMOTE, id), &kart->head);
    EXPECT_EQ(kart->head.world, PhyWorldGet(2));
    EXPECT_EQ(kart->tail[63], 0); // zero-filled to the end, and the end is ours
    kart->tail[63] = 1;
    kart->head.mass = 120.0f;

    GeomTag tag{GEOM_REMOTE_KART_BODY, kart, 0};
    float mass = 0.0f;
    EXPECT_EQ(PhyTagMass(&tag, &mass), 0);
    EXPECT_FLOAT_EQ(mass, 200.0f);
    kart->fallen = 1;
    EXPECT_EQ(PhyTagMass(&tag, &mass), 0);
    EXPECT_FLOAT_EQ(mass, 120.0f);

    EXPECT_EQ(PhyWorldAddVehicle(-1, &id, 1), nullptr);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(PhyWorldAddVehicle(VEH_KIND_COUNT, nullptr, 1), nullptr);
    EXPECT_EQ(PhyWorldFindVehicle(VEH_KIND_COUNT, 1), nullptr);
    PhyWorldRemoveVehicle(-1, 1); // nothing
}

// Ids are unique only within a kind: a remote car and a remote kart both
// numbered 1, each asking the ground at its own end of the demo circuit in
// its pre-step, keep a cache slot each rather than one slot refilled for
// whichever asked last.
class VehicleGroundCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_[0] = *PhyVehicleModelOf(VEH_CAR_REMOTE);
        saved_[1] = *PhyVehicleModelOf(VEH_KART_REMOTE);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
    }
    void TearDown() override
    {
        PhyShutdown();
        *const_cast<PhyVehicleModel*>(PhyVehicleModelOf(VEH_CAR_REMOTE)) = saved_[0];
        *const_cast<PhyVehicleModel*>(PhyVehicleModelOf(VEH_KART_REMOTE)) = saved_[1];
    }
    PhyVehicleModel saved_[2] = {};
};

Vec3 gSpots[2];

int AskAt(void* vehicle, int k)
{
    SurfaceContact c;
    PhyGroundContact(static_cast<VehicleHead*>(vehicle)->world, gSpots[k].x, gSpots[k].z, gSpots[k].y + 0.3f, 1, &c);
    return 1;
}

TEST_F(VehicleGroundCacheTest, SameIdOfTwoKindsKeepsTwoSlots)
{
    const std::string track = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");
    ASSERT_EQ(PhyWorldLoadTrack(1, track.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0),
              0);
    PhysWorld* w = PhyWorldGet(1);
    ASSERT_NE(w->surface.walkCache, nullptr);
    ASSERT_GT(w->surface.triangleCount, 2);
    const auto* v = reinterpret_cast<const Vec3*>(w->surface.vertices);
    gSpots[0] = v[w->surface.triangles[0]];
    gSpots[1] = v[w->surface.triangles[3 * (w->surface.triangleCount - 1)]];
    PhyVehicleModel car = stand_in::Remote<CarRemoteHead>(), kart = stand_in::Remote<KartRemoteHead>();
    car.preStep = [](void* vehicle, float) { return AskAt(vehicle, 0); };
    kart.preStep = [](void* vehicle, float) { return AskAt(vehicle, 1); };
    PhyVehicleRegister(VEH_CAR_REMOTE, &car);
    PhyVehicleRegister(VEH_KART_REMOTE, &kart);
    int a = 0, b = 0;
    ASSERT_NE(PhyWorldAddVehicle(VEH_CAR_REMOTE, &a, 1), nullptr);
    ASSERT_NE(PhyWorldAddVehicle(VEH_KART_REMOTE, &b, 1), nullptr);
    ASSERT_EQ(a, b);
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(PhyWorldStepOnce(1, 0.002f), 0);
    int rows = 0, held[2] = {0, 0};
    for (const SurfaceCacheOwner& o : w->surface.walkCache->owners) {
        if (o.key == 0)
            continue;
        rows++;
        ASSERT_NE(o.slot, nullptr);
        EXPECT_EQ(o.slot->state, 1);
        for (int k = 0; k < 2; k++) {
            const SurfaceCacheSlot& box = *o.slot;
            held[k] += gSpots[k].x >= box.minX && gSpots[k].x <= box.maxX && gSpots[k].z >= box.minZ &&
                       gSpots[k].z <= box.maxZ;
        }
    }
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(held[0], 1);
    EXPECT_EQ(held[1], 1);
}

} // namespace
