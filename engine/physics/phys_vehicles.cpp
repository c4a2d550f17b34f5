// Six kinds of vehicle handled alike: a block in the world's list of the kind
// and an id record in the kind's global table.
#include "engine/physics/phys_vehicles.h"

#include <cstddef>

// Block of a global id table.
struct VehicleIdRecord {
    int32_t listHandle; // handle of the vehicle in its world's list
    PhysWorld* world;
};

// Head shared by every vehicle record.
struct VehicleHead {
    int32_t globalId;
    PhysWorld* world;
};

static struct {
    HandleTable* ids[VEH_KIND_COUNT];
} s;

static void* PhyVehicleAdd(VehicleKind kind, int size, int* outId, int worldIndex)
{
    if (outId)
        *outId = 0;
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return nullptr;
    int listHandle = 0;
    auto* head = static_cast<VehicleHead*>(HndAdd(w->vehicles[kind], &listHandle, size));
    if (!head)
        return nullptr;
    int id = 0;
    auto* rec = static_cast<VehicleIdRecord*>(HndAdd(s.ids[kind], &id, sizeof(VehicleIdRecord)));
    if (!rec) {
        HndRemove(w->vehicles[kind], listHandle);
        return nullptr;
    }
    rec->listHandle = listHandle;
    rec->world = w;
    head->globalId = id;
    head->world = w;
    if (outId)
        *outId = id;
    return head;
}

static void* PhyVehicleFind(VehicleKind kind, int globalId)
{
    const auto* rec = static_cast<const VehicleIdRecord*>(HndFind(s.ids[kind], globalId));
    if (!rec)
        return nullptr;
    return HndFind(rec->world->vehicles[kind], rec->listHandle);
}

static void PhyVehicleRemove(VehicleKind kind, int globalId)
{
    const auto* rec = static_cast<const VehicleIdRecord*>(HndFind(s.ids[kind], globalId));
    if (!rec)
        return;
    HndRemove(rec->world->vehicles[kind], rec->listHandle);
    HndRemove(s.ids[kind], globalId);
}

void PhyVehicleIdsFreeAll()
{
    for (int k = 0; k < VEH_KIND_COUNT; k++)
        HndFreeAll(s.ids[k]);
}

#define PHY_VEHICLE_KIND(Type, Name, kind)                                                                             \
    static_assert(offsetof(Type, globalId) == offsetof(VehicleHead, globalId) &&                                       \
                  offsetof(Type, world) == offsetof(VehicleHead, world));                                              \
    Type* PhyWorldAdd##Name(int* outId, int worldIndex)                                                                \
    {                                                                                                                  \
        return static_cast<Type*>(PhyVehicleAdd(kind, sizeof(Type), outId, worldIndex));                               \
    }                                                                                                                  \
    void PhyWorldRemove##Name(int globalId)                                                                            \
    {                                                                                                                  \
        PhyVehicleRemove(kind, globalId);                                                                              \
    }                                                                                                                  \
    Type* PhyWorldFind##Name(int globalId)                                                                             \
    {                                                                                                                  \
        return static_cast<Type*>(PhyVehicleFind(kind, globalId));                                                     \
    }

PHY_VEHICLE_KIND(LocalCar, CarLocal, VEH_CAR_LOCAL)
PHY_VEHICLE_KIND(RemoteCar, CarRemote, VEH_CAR_REMOTE)
PHY_VEHICLE_KIND(LocalKart, KartLocal, VEH_KART_LOCAL)
PHY_VEHICLE_KIND(RemoteKart, KartRemote, VEH_KART_REMOTE)
PHY_VEHICLE_KIND(LocalBike, BikeLocal, VEH_BIKE_LOCAL)
PHY_VEHICLE_KIND(RemoteBike, BikeRemote, VEH_BIKE_REMOTE)
