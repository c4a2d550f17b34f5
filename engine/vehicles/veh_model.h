// What the kart and car models share in the world's vehicle table: the typed
// entries they register, the typed forms of the world list, and the tagged
// spaces by which the world's contacts find a vehicle. Each model keeps its
// own named wrappers; these hold the casts once.
#pragma once

#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/vehicles/veh_follow.h"

// A record type T's entry from a typed function: release, pre/post-step,
// logger step and model fault as the table calls them.
template <typename T, void (*F)(T*)> void VehReleaseEntry(void* vehicle)
{
    F(static_cast<T*>(vehicle));
}

template <typename T, int (*F)(T*, float)> int VehStepEntry(void* vehicle, float dt)
{
    return F(static_cast<T*>(vehicle), dt);
}

template <typename T, int (*F)(T*)> int VehLoggerEntry(void* vehicle)
{
    return F(static_cast<T*>(vehicle));
}

template <typename T, int (*F)(const T*)> int VehModelFaultEntry(const void* vehicle)
{
    return F(static_cast<const T*>(vehicle));
}

// The wakes entry of a remote record type T of kind Kind: every vehicle of
// the world's list sets its wake with Update.
template <typename T, int Kind, void (*Update)(T*)> void VehRefreshWakesEntry(PhysWorld* world)
{
    HandleTable* list = world->vehicles[Kind];
    const int n = HndCount(list);
    for (int i = 0; i < n; i++)
        Update(static_cast<T*>(HndGetAt(list, i, nullptr)));
}

// The guard's entries (vehicle_steps.h). Name: the id of a record type T, or
// of the vehicle record a remote type T embeds (Member).
template <typename T> const char* VehNameEntry(const void* vehicle)
{
    return static_cast<const T*>(vehicle)->id;
}

template <typename T, typename V, V T::*Member> const char* VehRemoteNameEntry(const void* vehicle)
{
    return (static_cast<const T*>(vehicle)->*Member).id;
}

// The breakdowns of a remote record type T, kept by its follower.
template <typename T> PhyGuardBreakdown* VehRemoteBreakdownEntry(void* vehicle)
{
    return &static_cast<T*>(vehicle)->follow.breakdowns;
}

// Stop of a remote record type T that embeds its vehicle record at Member
// and follows its states with one body: hidden until its next state places
// it anew, as an inactive state hides it.
template <typename T, typename V, V T::*Member, dBodyID (*Body)(const V*)> void VehRemoteStopEntry(void* vehicle)
{
    T* remote = static_cast<T*>(vehicle);
    V* v = &(remote->*Member);
    v->running = 0;
    VehFollowHide(v->space, Body(v), &remote->bodyEnabled);
    v->wake.active = 0;
}

// Bodies of such a remote record: its one body.
template <typename T, typename V, V T::*Member, dBodyID (*Body)(const V*)>
int VehRemoteBodiesEntry(void* vehicle, dBodyID* out, int capacity)
{
    if (capacity < 1)
        return 0;
    out[0] = Body(&(static_cast<T*>(vehicle)->*Member));
    return 1;
}

// Adds body to out while there is room; the guard's body lists.
inline void VehPutBody(dBodyID body, dBodyID* out, int capacity, int* n)
{
    if (*n < capacity)
        out[(*n)++] = body;
}

// The impact entry of a record type T with detachable parts riding on the
// bodies Poses gives: a body geometry's contact reaches the part its tag
// names, a wheel's every part (felt at the joints) and then the wheel's own
// handler Wheel. With SkipGone a part already detached takes nothing more.
template <typename T, const Mat4* (*Poses)(const T*), int (*Wheel)(T*, int, float, const Vec3*, const Vec3*),
          bool SkipGone>
void VehImpactEntry(void* vehicle, int wheel, int sub, float normalSpeed, const Vec3* position, const Vec3* normal,
                    const Vec3* tangential)
{
    T* v = static_cast<T*>(vehicle);
    if (wheel) {
        PhyPartsApplyImpact(&v->parts, Poses(v), normalSpeed, position, normal, tangential, 0);
        Wheel(v, sub, normalSpeed, position, normal);
        return;
    }
    if (SkipGone && sub >= 1 && sub <= v->parts.count && v->parts.parts[sub - 1].isDetached)
        return;
    PhyPartsApplyImpact(&v->parts, Poses(v), normalSpeed, position, normal, tangential, sub);
}

// The contact mass of a record type T that keeps the mass of its one body (a
// kart's holds its driver, who never leaves it).
template <typename T> double VehContactMassEntry(const void* vehicle, int)
{
    return static_cast<const T*>(vehicle)->mass;
}

// The lap timer fields of a record type T whose head keeps them.
template <typename T> void VehTimerEntry(void* vehicle, VehicleTimer* out)
{
    auto* v = static_cast<T*>(vehicle);
    *out = VehicleTimer{&v->running, &v->clock, &v->lastHundredths, &v->timerReport};
}

// Registers model's non-null entries for kind with T's size as the record
// size; again changes nothing.
template <typename T> void VehRegisterModel(int kind, PhyVehicleModel model)
{
    model.recordSize = static_cast<int>(sizeof(T));
    PhyVehicleRegister(kind, &model);
}

// The world list for records of type T of kind: add (null and *outId 0 on
// failure), remove, find.
template <typename T> T* VehWorldAdd(int kind, int* outId, int worldIndex)
{
    return static_cast<T*>(PhyWorldAddVehicle(kind, outId, worldIndex));
}

template <typename T> T* VehWorldFind(int kind, int globalId)
{
    return static_cast<T*>(PhyWorldFindVehicle(kind, globalId));
}

// A simple space in parent with category and collide bits, its data tag set
// to {tagClass, owner, sub}.
inline dSpaceID VehTaggedSpace(dSpaceID parent, unsigned category, unsigned collide, GeomTag* tag, int tagClass,
                               void* owner, int sub)
{
    dSpaceID space = dSimpleSpaceCreate(parent);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(space), category);
    dGeomSetCollideBits(reinterpret_cast<dGeomID>(space), collide);
    *tag = GeomTag{tagClass, owner, sub};
    dGeomSetData(reinterpret_cast<dGeomID>(space), tag);
    return space;
}
