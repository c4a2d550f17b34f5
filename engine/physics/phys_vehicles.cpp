// Six kinds of vehicle handled alike: a block in the world's list of the kind
// and an id record in the kind's global table.
#include "engine/physics/phys_vehicles.h"

#include "engine/core/debug_assert.h"

// Block of a global id table.
struct VehicleIdRecord {
    int32_t listHandle; // handle of the vehicle in its world's list
    PhysWorld* world;
};

static struct {
    HandleTable* ids[VEH_KIND_COUNT];
} s;

void* PhyWorldAddVehicle(int kind, int* outId, int worldIndex)
{
    if (outId)
        *outId = 0;
    const PhyVehicleModel* model = PhyVehicleModelOf(kind);
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!model || !w || model->recordSize < static_cast<int>(sizeof(VehicleHead)))
        return nullptr;
    const int size = model->recordSize;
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

void* PhyWorldFindVehicle(int kind, int globalId)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT)
        return nullptr;
    const auto* rec = static_cast<const VehicleIdRecord*>(HndFind(s.ids[kind], globalId));
    if (!rec)
        return nullptr;
    auto* head = static_cast<VehicleHead*>(HndFind(rec->world->vehicles[kind], rec->listHandle));
    // The id table and the world's list name the same record.
    MRV_ASSERT(!head || (head->globalId == globalId && head->world == rec->world));
    return head;
}

void PhyWorldRemoveVehicle(int kind, int globalId)
{
    if (kind < 0 || kind >= VEH_KIND_COUNT)
        return;
    const auto* rec = static_cast<const VehicleIdRecord*>(HndFind(s.ids[kind], globalId));
    if (!rec)
        return;
    MRV_ASSERT(HndFind(rec->world->vehicles[kind], rec->listHandle) != nullptr);
    HndRemove(rec->world->vehicles[kind], rec->listHandle);
    HndRemove(s.ids[kind], globalId);
}

void PhyVehicleIdsFreeAll()
{
    for (int k = 0; k < VEH_KIND_COUNT; k++)
        HndFreeAll(s.ids[k]);
}
