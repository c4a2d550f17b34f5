// The demo bike on the demo circuit: one loader for the tests that step or
// place it, so they all ride the same files.
#pragma once

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/core/maths_inline.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"

#include <gtest/gtest.h>

#include <string>

inline const std::string kDemoData = std::string(MORVALE_SOURCE_DIR "/data/");
inline const std::string kDemoTrack = std::string(MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp");

// Creates the demo bike in a world as it stands (a flat ground plane, say).
inline int DemoBikeCreateBike(int* id, int world)
{
    return BikeCreate(id, world, (kDemoData + "bikes/demo1000/demo1000.cfg").c_str(),
                      (kDemoData + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000",
                      (kDemoData + "rider/racer.cfg").c_str(), 1, 0, 1);
}

// Loads the demo circuit into a world and creates the demo bike in it.
inline int DemoBikeCreate(int* id, int world)
{
    if (PhyWorldLoadTrack(world, kDemoTrack.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0,
                          1) != 0)
        return 1;
    return DemoBikeCreateBike(id, world);
}

// Sends the bike off on the demo circuit's start straight, running, with
// automatic shifting and clutch at half throttle; its forward axis.
inline Vec3 DemoBikeRideOff(int id)
{
    EXPECT_EQ(BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f), 0);
    BikeSetAutoShift(id, 1);
    BikeSetAutoClutch(id, 1);
    BikeSetThrottle(id, 0.5f);
    const LocalBike* bike = PhyWorldFindBikeLocal(id);
    Mat4 m;
    PhyGetBodyMatrix(bike->chassis.body, &m, &bike->massState.chassisCentre);
    return Mat4Column(m, 2);
}

// The demo bike in world 1 with the demo circuit loaded.
class DemoBikeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(PhyInit(2, nullptr), 0);
        BikeRegisterModel();
        ASSERT_EQ(DemoBikeCreate(&id_, 1), 0);
        bike_ = PhyWorldFindBikeLocal(id_);
        ASSERT_NE(bike_, nullptr);
    }
    void TearDown() override { PhyShutdown(); }

    int id_ = 0;
    LocalBike* bike_ = nullptr;
};
