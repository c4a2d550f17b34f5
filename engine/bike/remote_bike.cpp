// Remote bikes: construction, collide modes, the received state and setup,
// and destruction. The follower and the ground springs are remote_step.cpp.
#include "engine/bike/remote_bike.h"

#include "engine/bike/bike_checksum.h"
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_data.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_rider.h"
#include "engine/bike/bike_setup.h"
#include "engine/bike/bike_step.h"
#include "engine/vehicles/setting_range.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Builds and tears down bikes that are moved by states received from a peer, and plugs them into
// the world's vehicle table. One record holds an embedded bike, a single rigid body carrying the
// collision geometry, and a follower. Creation loads the data, checks the id and builds the bike
// hidden; the first active state then places it, and later ones feed the follower unless their
// sequence number changes. Stepping goes through the table's callbacks. One release routine serves
// the table, a failed build and explicit destruction, so it has to cope with a partly built bike.
static constexpr unsigned kCatSpace = COLL_CAT_REMOTE_BIKE_BODY | COLL_CAT_REMOTE_BIKE_WHEEL;
static constexpr unsigned kCatPart = COLL_CAT_REMOTE_BIKE_BODY;
static constexpr unsigned kCatWheel = COLL_CAT_REMOTE_BIKE_WHEEL;
static constexpr unsigned kMeetsLocalBikes = COLL_CAT_BIKE_BODY | COLL_CAT_BIKE_WHEEL;

// ---- the vehicle table ------------------------------------------------------

static int RemoteModelPreStep(void* vehicle, float dt)
{
    return BikeRemotePreStep(static_cast<RemoteBike*>(vehicle), dt);
}

static int RemoteModelPostStep(void* vehicle, float)
{
    return BikeRemotePostStep(static_cast<RemoteBike*>(vehicle));
}

static int RemoteModelSetCollideMode(void* vehicle, int mode)
{
    // Any nonzero mode becomes 1, which BikeRemoteSetCollideMode reads as "off".
    return BikeRemoteSetCollideMode(static_cast<RemoteBike*>(vehicle), mode != 0);
}

static void RemoteModelRelease(void* vehicle)
{
    BikeRemoteRelease(static_cast<RemoteBike*>(vehicle));
}

// The parts' turns of the bikes the coming pass walks into; a parked or
// hidden bike's wait.
static void RemoteModelBeforeCollide(PhysWorld* w)
{
    // Parking is settled first because the loop below skips bikes whose parts are out.
    BikeRemoteParkAll(w);
    HandleTable* list = w->vehicles[VEH_BIKE_REMOTE];
    const int n = HndCount(list);
    for (int i = 0; i < n; i++) {
        RemoteBike* r = static_cast<RemoteBike*>(HndGetAt(list, i, nullptr));
        // A skipped bike keeps turnsDue set, so its turns are still owed at a later pass. The cast
        // works because an ODE space is itself a geom and can be asked whether it is enabled.
        if (r->turnsDue && !r->partsOut && r->bike.space && dGeomIsEnabled(reinterpret_cast<dGeomID>(r->bike.space)))
            BikeRemoteSetPartTurns(r);
    }
}

// The mass its body was built with.
static double RemoteModelContactMass(const void* vehicle, int)
{
    return static_cast<const RemoteBike*>(vehicle)->mass;
}

static int RemoteModelBodies(void* vehicle, dBodyID* out, int capacity)
{
    // The whole bike is one rigid body, so one slot is enough; with no room, out is left
    // untouched.
    if (capacity < 1)
        return 0;
    out[0] = static_cast<RemoteBike*>(vehicle)->body;
    return 1;
}

// Hidden until its next state places it anew.
static void RemoteModelStop(void* vehicle)
{
    auto* remote = static_cast<RemoteBike*>(vehicle);
    VehFollowHide(remote->bike.space, remote->body, &remote->active);
    // The wake stays linked to the world from build to release, so a hidden bike silences it
    // through this flag instead of unlinking it.
    remote->bike.wake.active = 0;
}

static const char* RemoteModelName(const void* vehicle)
{
    return static_cast<const RemoteBike*>(vehicle)->bike.id;
}

static PhyGuardBreakdown* RemoteModelBreakdown(void* vehicle)
{
    return &static_cast<RemoteBike*>(vehicle)->follow.breakdowns;
}

// Shared vehicle code gets these records as untyped pointers and relies on VehicleHead for the
// common fields. Moving globalId or world in RemoteBike without keeping the two layouts equal
// would make it read the wrong memory, so the build stops here instead.
static_assert(offsetof(RemoteBike, globalId) == offsetof(VehicleHead, globalId) &&
              offsetof(RemoteBike, world) == offsetof(VehicleHead, world));

// BikeRemoteCreate calls this before it adds a record, because the table needs the entry for this
// kind first. The model starts zeroed, so a callback that is not set here is null.
void BikeRemoteRegisterModel()
{
    PhyVehicleModel model = {};
    model.preStep = RemoteModelPreStep;
    model.postStep = RemoteModelPostStep;
    model.setCollideMode = RemoteModelSetCollideMode;
    model.release = RemoteModelRelease;
    model.recordSize = static_cast<int>(sizeof(RemoteBike));
    model.contactMass = RemoteModelContactMass;
    model.beforeCollide = RemoteModelBeforeCollide;
    model.refreshWakes = BikeRemoteRefreshWakes;
    model.bodies = RemoteModelBodies;
    model.stop = RemoteModelStop;
    model.name = RemoteModelName;
    model.breakdown = RemoteModelBreakdown;
    PhyVehicleRegister(VEH_BIKE_REMOTE, &model);
}

RemoteBike* PhyWorldAddBikeRemote(int* outId, int worldIndex)
{
    return static_cast<RemoteBike*>(PhyWorldAddVehicle(VEH_BIKE_REMOTE, outId, worldIndex));
}

void PhyWorldRemoveBikeRemote(int globalId)
{
    PhyWorldRemoveVehicle(VEH_BIKE_REMOTE, globalId);
}

RemoteBike* PhyWorldFindBikeRemote(int globalId)
{
    return static_cast<RemoteBike*>(PhyWorldFindVehicle(VEH_BIKE_REMOTE, globalId));
}

// ---- geometry -----------------------------------------------------------------

void VehCollSetSetCategory(CollisionSet* set, unsigned bits)
{
    // Slots in a set may be empty, so geomCount is an upper bound and not the number of live
    // geoms.
    for (int i = 0; i < set->geomCount; i++) {
        if (set->geoms[i])
            dGeomSetCategoryBits(set->geoms[i], bits);
    }
}

// The index order is chassis, steering, front suspension, rear suspension. PartSpace and the
// arrays in CreateGeometry use the same order and must change together with it. The index is not
// checked, so it must be 0 to 3.
static CollisionSet* PartSet(LocalBike* bike, int part)
{
    CollisionSet* sets[4] = {&bike->chassis.collision, &bike->steering.collision, &bike->frontSuspension.collision,
                             &bike->rearSuspension.collision};
    return sets[part];
}

static dSpaceID PartSpace(const LocalBike* bike, int part)
{
    const dSpaceID spaces[4] = {bike->chassis.space, bike->steering.space, bike->frontSuspension.space,
                                bike->rearSuspension.space};
    return spaces[part];
}

// ODE applies these bits to a space before it looks inside, so a space with the wrong bits hides
// everything it contains, however its geoms are set.
static void SetSpaceBits(dSpaceID space, unsigned category, unsigned collide)
{
    if (!space)
        return;
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(space), category);
    dGeomSetCollideBits(reinterpret_cast<dGeomID>(space), collide);
}

// Writes the bits at each level: the bike space, the part and wheel sub-spaces, and the geoms. Off
// clears the category as well as the collide bits, because ODE tests a pair when either side's
// collide bits match the other's category; with the category left in place, a local bike that
// looks for remote ones would still hit it.
int BikeRemoteSetCollideMode(RemoteBike* remote, int off)
{
    LocalBike* bike = &remote->bike;
    unsigned collide = 0;
    if (!off) {
        // Event mode bit 0: remote bikes meet each other; bit 1: track objects.
        const int events = remote->world ? remote->world->events.mode : 0;
        // Local bikes are met whenever collision is on. Events 0 gives only those, 2 adds track
        // objects, and 3 adds both remote bikes and track objects.
        collide = kMeetsLocalBikes | ((events & 1) ? kCatSpace : 0u) |
                  ((events & 2) ? static_cast<unsigned>(COLL_CAT_OBJECTS) : 0u);
    }
    // The outer space carries the body and wheel categories together, so that something which
    // meets only wheels still gets through to the wheel sub-spaces.
    SetSpaceBits(bike->space, off ? 0u : kCatSpace, collide);
    for (int part = 0; part < 4; part++) {
        SetSpaceBits(PartSpace(bike, part), off ? 0u : kCatPart, collide);
        VehCollSetSetCategory(PartSet(bike, part), off ? 0u : kCatPart);
        PhyCollSetSetCollideBits(PartSet(bike, part), collide);
    }
    for (BikeWheel& wheel : bike->wheels) {
        SetSpaceBits(wheel.space, off ? 0u : kCatWheel, collide);
        // A tyre without usable dimensions has no cylinder, only its empty sub-space.
        if (wheel.geom) {
            dGeomSetCategoryBits(wheel.geom, off ? 0u : kCatWheel);
            dGeomSetCollideBits(wheel.geom, collide);
        }
    }
    return 0;
}

// ODE keeps the tag's address and not a copy, so the tag must live as long as the space. The
// callers pass tags stored inside the bike record itself.
static dSpaceID SubSpace(dSpaceID parent, unsigned category, GeomTag* tag, int tagClass, RemoteBike* owner, int sub)
{
    dSpaceID space = dSimpleSpaceCreate(parent);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(space), category);
    *tag = GeomTag{tagClass, owner, sub};
    dGeomSetData(reinterpret_cast<dGeomID>(space), tag);
    return space;
}

// The tyre cylinder's radius and width; false for a tyre without dimensions
// (a bike built without tyre physics has no cylinder).
static bool TyreCylinder(const TyreData* t, double* radius, double* length)
{
    // The comparisons are written as negations so that NaN fails them too. An infinite width would
    // pass a plain greater-than test, hence the separate finite check.
    if (!t || !(t->radius > 0.0) || !(t->torusRadius > 0.0) || !(t->torusRadius < t->radius) || !(t->width > 0.0) ||
        !std::isfinite(t->width))
        return false;
    // The width is used as an angle in degrees, from the crown of the round tyre section to its
    // edge. With radius 0.30, torus radius 0.06 and width 60, the cylinder's radius is 0.30 - 0.5
    // * 0.06 = 0.27 and its length 2 * 0.06 * 0.866, about 0.104.
    const double w = MthDegToRad(t->width);
    *radius = t->radius - (1.0 - std::cos(w)) * t->torusRadius;
    *length = 2.0 * t->torusRadius * std::sin(w);
    // An angle past 180 degrees makes the sine negative, and so the length, which is refused here.
    return *radius > 0.0 && *length > 0.0;
}

static void CreateGeometry(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    PhysWorld* w = remote->world;
    bike->space = dSimpleSpaceCreate(w->space);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(bike->space), kCatSpace);
    // Sub-index of each part: chassis 0, fork 1, swingarm 2, steering 3.
    const int subs[4] = {0, 3, 1, 2};
    // Slots follow PartSet's order and not the sub-index: steering is slot 1 with sub-index 3, the
    // fork slot 2 with sub-index 1.
    GeomTag* tags[4] = {&bike->chassis.tag, &bike->steering.tag, &bike->frontSuspension.tag, &bike->rearSuspension.tag};
    dSpaceID* spaces[4] = {&bike->chassis.space, &bike->steering.space, &bike->frontSuspension.space,
                           &bike->rearSuspension.space};
    for (int part = 0; part < 4; part++) {
        *spaces[part] = SubSpace(bike->space, kCatPart, tags[part], GEOM_REMOTE_BIKE_BODY, remote, subs[part]);
        PhyCollSetCreateGeoms(PartSet(bike, part), *spaces[part], remote->body, nullptr, kCatPart);
    }
    for (int i = 0; i < 2; i++) {
        BikeWheel* wheel = &bike->wheels[i];
        wheel->space = SubSpace(bike->space, kCatWheel, &wheel->tag, GEOM_REMOTE_BIKE_WHEEL, remote, i);
        double radius = 0.0, length = 0.0;
        if (!TyreCylinder(wheel->tyre, &radius, &length))
            continue;
        wheel->geom = dCreateCylinder(wheel->space, static_cast<dReal>(radius), static_cast<dReal>(length));
        dGeomSetCategoryBits(wheel->geom, kCatWheel);
        // ODE accepts an offset only for a geom that has a body, so attaching comes before any
        // offsets are set.
        dGeomSetBody(wheel->geom, remote->body);
    }
}

// Values the setup gives the embedded record: the rebuild's (rake with its
// offset, as the rider's own bike has it) and half a tank of fuel.
static void ComputeSetupValues(LocalBike* bike)
{
    BikeComputeSuspension(bike, 1);
    // A tank setting worth 12 gives 6; an electric bike carries none. Both callers run this before
    // BikeRemoteCacheMassParts, so the cached masses are taken after the fuel is set.
    bike->run.fuel = bike->engine.electric ? 0.0 : 0.5 * VehRangeValue(&bike->fuel.tank, bike->fuel.tankCurrent);
}

int BikeRemoteBuild(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    bike->world = remote->world;
    BikeSetup setup;
    BikeDefaultSetup(bike, &setup);
    BikeApplySetupToRecord(bike, &setup);
    ComputeSetupValues(bike);
    Mat4Identity(&bike->step.chassisPose);
    Mat4Identity(&remote->follow.pose);

    // The body has to exist before CreateGeometry attaches geoms to it. If the mass test below
    // refuses the bike, the body is left for the caller to free through BikeRemoteRelease.
    remote->body = dBodyCreate(remote->world->world);
    BikeRemoteCacheMassParts(remote);
    BikeRemotePoseParts(remote);
    BikeRemoteComputeCentre(remote);
    // A bike whose parts add up to no simulable mass is refused.
    if (!(remote->mass > 0.0f) || !std::isfinite(remote->mass))
        return 1;
    CreateGeometry(remote);
    BikeRemoteCreateParkMarker(remote);
    // Uses the centre found by BikeRemoteComputeCentre and the chassis geoms made just above, so
    // it cannot move ahead of either.
    PhyCollSetShiftOffsets(&bike->chassis.collision, &remote->centre);
    BikeRemoteSetPartOffsets(remote);
    BikeRemoteSetPartTurns(remote);
    BikeRemoteMeasureReach(remote);
    // A bike added while the world's collision is switched off starts switched off too.
    BikeRemoteSetCollideMode(remote, remote->world->collideMode != 0);
    // Cleared before linking; clearing afterwards would wipe anything the link stores in the
    // record.
    std::memset(&bike->wake, 0, sizeof(bike->wake));
    VehWakeLink(&bike->wake, remote->world);
    // The bike starts hidden. With active at 0, the first active state counts as a hard placement
    // and puts the bike straight at the received pose.
    dBodyDisable(remote->body);
    dGeomDisable(reinterpret_cast<dGeomID>(bike->space));
    remote->active = 0;
    bike->running = 0;
    return 0;
}

int BikeRemoteCreate(int* outId, int world, const char* dataPath, const char* tyresPath, const char* riderPath,
                     const char* expectedId)
{
    // Zeroed first, so each failure path leaves the caller with id 0.
    if (outId)
        *outId = 0;
    BikeRemoteRegisterModel();
    int id = 0;
    RemoteBike* remote = PhyWorldAddBikeRemote(&id, world);
    if (!remote)
        return 1;
    LocalBike* bike = &remote->bike;
    if (BikeLoadData(bike, dataPath, tyresPath) != 0) {
        PhyWorldRemoveBikeRemote(id);
        return 1;
    }
    BikeSetRiderDefaults(bike, BIKE_RIDER_BOX);
    // Result 2 refuses the whole bike. Any other nonzero result only drops the loaded rider, and
    // the bike goes on with the BIKE_RIDER_MASS defaults.
    const int rider = BikeLoadRider(bike, riderPath, 1);
    if (rider == 2) {
        BikeFreeData(bike);
        PhyWorldRemoveBikeRemote(id);
        return 1;
    }
    if (rider != 0)
        BikeSetRiderDefaults(bike, BIKE_RIDER_MASS);
    return BikeRemoteFinish(remote, expectedId, outId);
}

// Takes over a record whose data is already loaded. On failure the record is removed from the
// world, so the caller must not touch the pointer after a nonzero return. The id is copied at the
// start for those removals.
int BikeRemoteFinish(RemoteBike* remote, const char* expectedId, int* outId)
{
    LocalBike* bike = &remote->bike;
    const int id = remote->globalId;
    // A null expectedId skips the check, and case is ignored. Nothing physical has been built yet,
    // so freeing the data and removing the record is enough.
    if (expectedId && StrICmp1252(bike->id, expectedId) != 0) {
        BikeFreeData(bike);
        PhyWorldRemoveBikeRemote(id);
        return 1;
    }
    BikeBuildTyreSetNames(bike);
    if (BikeRemoteBuild(remote) != 0) {
        // The build may have stopped after creating the body, so this path needs the full release,
        // and before the record that holds the handles goes.
        BikeRemoteRelease(remote);
        PhyWorldRemoveBikeRemote(id);
        return 1;
    }
    if (outId)
        *outId = id;
    return 0;
}

// Also runs after a build that stopped at the mass test, when there is a body but no space. That
// is why handles are tested before they are destroyed, and cleared afterwards.
void BikeRemoteRelease(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    if (remote->world)
        VehWakeUnlink(&bike->wake, remote->world);
    BikeFreeData(bike);
    // The bike space takes its sub-spaces and their geometry along.
    BikeRemoteUnparkParts(remote);
    if (remote->parkMarker)
        dGeomDestroy(remote->parkMarker);
    remote->parkMarker = nullptr;
    // Destroying a space takes only what is inside it, so parked parts have to be back by now;
    // that is why the unparking comes earlier.
    if (bike->space)
        dSpaceDestroy(bike->space);
    bike->space = nullptr;
    // The sub-spaces and geoms went with the bike space, so these pointers and the geom counts
    // would otherwise refer to freed objects.
    bike->chassis.space = bike->steering.space = nullptr;
    bike->frontSuspension.space = bike->rearSuspension.space = nullptr;
    for (int part = 0; part < 4; part++)
        PartSet(bike, part)->geomCount = 0;
    for (BikeWheel& wheel : bike->wheels) {
        wheel.space = nullptr;
        wheel.geom = nullptr;
    }
    if (remote->body)
        dBodyDestroy(remote->body);
    remote->body = nullptr;
    remote->active = 0;
}

int BikeRemoteDestroy(int id)
{
    RemoteBike* remote = PhyWorldFindBikeRemote(id);
    if (!remote)
        return 1;
    BikeRemoteRelease(remote);
    PhyWorldRemoveBikeRemote(id);
    return 0;
}

// ---- received state -------------------------------------------------------------

static Vec3 V3(const float* v)
{
    return Vec3{v[0], v[1], v[2]};
}

// What keeps the follower from taking a state a peer sent (PhyGuardFault);
// a fallen rider's state is followed without its acceleration.
static int StateFault(const RemoteBike* remote, const RemoteBikeState* st)
{
    // pose, velocities and the pose parameters lie in one run of floats.
    const int count = static_cast<int>((offsetof(RemoteBikeState, fallen) - offsetof(RemoteBikeState, pose)) / 4);
    // A fallen rider's acceleration is checked as zeros because BikeRemoteSetState also follows it
    // as zeros. The count above divides bytes by the size of a float, so 120 bytes would be 30
    // values; a field of another type placed between pose and fallen would break the check.
    const float none[3] = {0.0f, 0.0f, 0.0f};
    return VehFollowStateFault(remote->world, st->pose, st->velocity, st->fallen ? none : st->acceleration,
                               st->angularVelocity, st->pose, count);
}

// Applies one received state: hide, refuse, or follow. A state that is accepted normally only
// updates the follower and the part positions; a hard one also moves the body at once.
int BikeRemoteSetState(int id, const RemoteBikeState* state)
{
    RemoteBike* remote = PhyWorldFindBikeRemote(id);
    if (!remote || !state)
        return 1;
    LocalBike* bike = &remote->bike;
    // Tested before the fault check, so the other fields of an inactive state are never examined.
    if (state->active == 0) {
        bike->running = 0;
        VehFollowHide(bike->space, remote->body, &remote->active);
        bike->wake.active = 0;
        return 0;
    }
    VehFollower* f = &remote->follow;
    // Refusal comes before any received value is written, so a bad state cannot leave the bike
    // half updated.
    if (const int fault = StateFault(remote, state))
        return VehFollowRefuse(f, remote->world, VEH_BIKE_REMOTE, remote->globalId, bike->id, PhyGuardFaultText(fault));

    const Vec3 velocity = V3(state->velocity), angular = V3(state->angularVelocity);
    const Vec3 acceleration = state->fallen ? Vec3{0.0f, 0.0f, 0.0f} : V3(state->acceleration);
    VehFollowReceive(f, state->pose, &velocity, &acceleration, &angular);
    // Out-of-range ratios are pulled to the limit and not refused: a steering ratio of 1.4 becomes
    // 1.
    remote->steerRatio = std::clamp(state->steerRatio, -1.0f, 1.0f);
    remote->frontTravelRatio = std::clamp(state->frontTravelRatio, 0.0f, 1.0f);
    remote->rearTravelRatio = std::clamp(state->rearTravelRatio, 0.0f, 1.0f);
    // The remainder keeps its sign: 725 becomes 5 and -370 becomes -10.
    remote->frontWheelAngle = std::fmod(state->frontWheelAngle, 360.0f);
    remote->rearWheelAngle = std::fmod(state->rearWheelAngle, 360.0f);

    // A changed sequence number marks a jump, such as 7 to 8. Only inequality matters, so the
    // number may also wrap or go down. While it stays the same on an active bike, the follower
    // closes the gap.
    const bool hard = !remote->active || state->sequence != bike->placeSequence;
    BikeStepState& s = bike->step;
    if (hard) {
        float speed = 0.0f;
        VehFollowTakeReceived(f, &s.chassisPose, &s.velocity, &speed, &s.angularVelocity);
        bike->derived.speed = speed;
    }
    bike->running = 1;
    bike->rider.fallen = state->fallen != 0;

    // Runs for hard and soft states alike, after the new steering and travel ratios are stored and
    // before VehFollowPlace reads the centre.
    BikeRemoteRepose(remote);

    if (hard) {
        // The wheels take the ground at their first probe, from no contact.
        if (VehFollowPlace(f, remote->world, bike->space, remote->body, &s.chassisPose, &remote->centre, &s.velocity,
                           &s.angularVelocity, nullptr, nullptr, 0, &remote->active) != 0)
            return 1;
        for (VehGroundSpring& w : remote->wheels) {
            w.contact = 0;
            w.force = Vec3{0.0f, 0.0f, 0.0f};
            w.pointVelocity = Vec3{0.0f, 0.0f, 0.0f};
        }
        // Stored only once the placement has succeeded, so after a failure the next state with the
        // same number is still treated as a jump.
        bike->placeSequence = state->sequence;
    }
    bike->wake.active = 1;
    BikeRemoteUpdateWake(remote);
    return 0;
}

int BikeRemoteGetState(int id, RemoteBikeState* state)
{
    if (!state)
        return 1;
    // Cleared before the lookup, so an unknown id gives an all-zero state. Fields not copied below
    // stay zero too.
    std::memset(state, 0, sizeof(*state));
    const RemoteBike* remote = PhyWorldFindBikeRemote(id);
    if (!remote)
        return 1;
    const LocalBike& bike = remote->bike;
    const BikeStepState& s = bike.step;
    state->active = remote->active;
    state->sequence = bike.placeSequence;
    // This is the pose the bike currently has in its step state, which can differ from the last
    // one received while the follower is catching up.
    std::memcpy(state->pose, s.chassisPose.m, sizeof(state->pose));
    std::memcpy(state->velocity, &s.velocity, sizeof(state->velocity));
    std::memcpy(state->angularVelocity, &s.angularVelocity, sizeof(state->angularVelocity));
    for (int i = 0; i < 2; i++) {
        const VehGroundSpring& w = remote->wheels[i];
        RemoteBikeWheelState& out = state->wheels[i];
        out.contact = w.contact;
        out.surfaceClass = w.ground.cls;
        std::memcpy(out.contactPoint, &w.point, sizeof(out.contactPoint));
        std::memcpy(out.groundNormal, &w.normal, sizeof(out.groundNormal));
        std::memcpy(out.contactVelocity, &w.pointVelocity, sizeof(out.contactVelocity));
        out.wetness = w.ground.wetness;
    }
    return 0;
}

// ---- setup, mode, checksum ----------------------------------------------------------

int BikeRemoteSetSetup(int id, const BikeSetup* setup)
{
    RemoteBike* remote = PhyWorldFindBikeRemote(id);
    // Every index is checked before anything reads one: a peer's setup may
    // name choices the bike does not have.
    if (!remote || !setup || BikeValidateSetup(&remote->bike, setup) != 0)
        return 1;
    LocalBike* bike = &remote->bike;
    // The order matters: the derived values come from the applied setup, and the masses are cached
    // after both.
    BikeApplySetupToRecord(bike, setup);
    ComputeSetupValues(bike);
    BikeRemoteCacheMassParts(remote);
    // A hidden bike can wait, because the next active state reposes it anyway.
    if (remote->active)
        BikeRemoteRepose(remote);
    return 0;
}

int BikeRemoteGetSetup(int id, BikeSetup* setup)
{
    const RemoteBike* remote = PhyWorldFindBikeRemote(id);
    if (!remote || !setup)
        return 1;
    BikeGetSetupFromRecord(&remote->bike, setup);
    return 0;
}

int BikeRemoteSetMode(int id, int off)
{
    RemoteBike* remote = PhyWorldFindBikeRemote(id);
    // While collision is off for the whole world, a single bike cannot be switched either way.
    if (!remote || (remote->world && remote->world->collideMode != 0))
        return 1;
    return BikeRemoteSetCollideMode(remote, off);
}

int BikeRemoteQuery(int id, int* out)
{
    // out may be null, in which case the call only tells whether the id exists.
    if (out)
        *out = 0;
    const RemoteBike* remote = PhyWorldFindBikeRemote(id);
    if (!remote)
        return 1;
    if (out)
        *out = BikeStateChecksum(&remote->bike);
    return 0;
}
