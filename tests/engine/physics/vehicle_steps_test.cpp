// The vehicle table: a model registers only the entries it has, the world
// calls them for every vehicle of the kind, and the shutdown releases every
// vehicle left behind. The table is put back as it was after each test.
#include "engine/physics/vehicle_steps.h"

#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> gCalls;

int RecordPreStep(void* v, float)
{
    gCalls.push_back("pre " + std::to_string(static_cast<RemoteKart*>(v)->globalId));
    return 1;
}

int RecordCollideMode(void* v, int mode)
{
    gCalls.push_back("mode " + std::to_string(static_cast<RemoteKart*>(v)->globalId) + " " + std::to_string(mode));
    return 0;
}

void RecordRelease(void* v)
{
    gCalls.push_back("release " + std::to_string(static_cast<RemoteKart*>(v)->globalId));
}

class VehicleTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gCalls.clear();
        saved_ = *PhyVehicleModelOf(VEH_KART_REMOTE);
        ASSERT_EQ(PhyInit(2, nullptr), 0);
    }
    void TearDown() override
    {
        PhyShutdown();
        PhyVehicleRegister(VEH_KART_REMOTE, &saved_);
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
    ASSERT_NE(PhyWorldAddKartRemote(&a, 1), nullptr);
    ASSERT_NE(PhyWorldAddKartRemote(&b, 1), nullptr);
    ASSERT_NE(PhyWorldAddKartRemote(nullptr, 2), nullptr);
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
        ASSERT_NE(PhyWorldAddKartRemote(&id, w), nullptr);
    PhyWorldRemoveKartRemote(2); // the one of world 1: worlds go in index order
    PhyShutdown();
    EXPECT_EQ(gCalls, (std::vector<std::string>{"release 3", "release 1"}));
    ASSERT_EQ(PhyInit(2, nullptr), 0);
}

} // namespace
