// Bikes as this layer sees them. The bike model lives in a library above this
// one, so the tests put records of their own into the bike rows of the
// vehicle table, with the fields the world and the contact rules read through
// it: the timer, the masses and the fallen rider.
#pragma once

#include "engine/physics/phys_vehicles.h"

#include <cstddef>
#include <cstdint>

struct TestBike {
    int32_t globalId;
    PhysWorld* world;
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
    struct {
        double mass;
    } chassis;
    struct {
        double bodyMass;
        int32_t fallen;
    } rider;
};

struct TestRemoteBike {
    int32_t globalId;
    PhysWorld* world;
    int32_t active;
    float mass;
};

static_assert(offsetof(TestBike, world) == offsetof(VehicleHead, world));
static_assert(offsetof(TestRemoteBike, world) == offsetof(VehicleHead, world));

// Registers the two records' sizes, masses and timer; the steps stay as they
// are (a model's test may register its own).
inline void TestBikesRegister()
{
    PhyVehicleModel local{};
    local.recordSize = sizeof(TestBike);
    local.contactMass = [](const void* v, int aboard) {
        const auto* b = static_cast<const TestBike*>(v);
        return aboard ? b->chassis.mass + b->rider.bodyMass : b->chassis.mass;
    };
    local.riderFallen = [](const void* v) { return static_cast<const TestBike*>(v)->rider.fallen; };
    local.timer = [](void* v, VehicleTimer* out) {
        auto* b = static_cast<TestBike*>(v);
        *out = VehicleTimer{&b->running, &b->clock, &b->lastHundredths, &b->timerReport};
    };
    PhyVehicleRegister(VEH_BIKE_LOCAL, &local);
    PhyVehicleModel remote{};
    remote.recordSize = sizeof(TestRemoteBike);
    remote.contactMass = [](const void* v, int) {
        return static_cast<double>(static_cast<const TestRemoteBike*>(v)->mass);
    };
    PhyVehicleRegister(VEH_BIKE_REMOTE, &remote);
}

inline TestBike* TestAddBikeLocal(int* outId, int worldIndex)
{
    TestBikesRegister();
    return static_cast<TestBike*>(PhyWorldAddVehicle(VEH_BIKE_LOCAL, outId, worldIndex));
}

inline TestBike* TestFindBikeLocal(int globalId)
{
    return static_cast<TestBike*>(PhyWorldFindVehicle(VEH_BIKE_LOCAL, globalId));
}

inline void TestRemoveBikeLocal(int globalId)
{
    PhyWorldRemoveVehicle(VEH_BIKE_LOCAL, globalId);
}

inline TestRemoteBike* TestAddBikeRemote(int* outId, int worldIndex)
{
    TestBikesRegister();
    return static_cast<TestRemoteBike*>(PhyWorldAddVehicle(VEH_BIKE_REMOTE, outId, worldIndex));
}
