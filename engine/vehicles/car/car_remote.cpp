// Remote cars: construction, the received state and setup, the steps that
// follow the state, and destruction. The follower and the wheels' ground
// springs are the ones every remote vehicle shares.
#include "engine/vehicles/car/car_remote.h"

#include "engine/core/maths.h"
#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/vehicles/car/car_aero.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_files.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/car/car_setup.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

#define REMOTE_HEAD_FIELD(f) offsetof(RemoteCar, f) == offsetof(CarRemoteHead, f)
static_assert(REMOTE_HEAD_FIELD(globalId) && REMOTE_HEAD_FIELD(world) && REMOTE_HEAD_FIELD(mass),
              "the remote car's record starts with the head the world reads");
#undef REMOTE_HEAD_FIELD

// Category bits of the remote car's geometry; it meets local vehicles only.
static constexpr unsigned kSpaceCategory = 3072, kBodyCategory = 1024, kWheelCategory = 2048;
static constexpr unsigned kCollide = 768;

// ---- the vehicle table ----------------------------------------------------------

static int RemotePostStep(RemoteCar* remote, float)
{
    return CarRemotePostStep(remote);
}

static double RemoteContactMass(const void* vehicle, int)
{
    return static_cast<const RemoteCar*>(vehicle)->mass;
}

void CarRemoteRegisterModel()
{
    PhyVehicleModel model = {};
    model.preStep = VehStepEntry<RemoteCar, CarRemotePreStep>;
    model.postStep = VehStepEntry<RemoteCar, RemotePostStep>;
    model.release = VehReleaseEntry<RemoteCar, CarRemoteRelease>;
    model.contactMass = RemoteContactMass;
    VehRegisterModel<RemoteCar>(VEH_CAR_REMOTE, model);
}

RemoteCar* PhyWorldAddCarRemote(int* outId, int worldIndex)
{
    return VehWorldAdd<RemoteCar>(VEH_CAR_REMOTE, outId, worldIndex);
}

void PhyWorldRemoveCarRemote(int globalId)
{
    PhyWorldRemoveVehicle(VEH_CAR_REMOTE, globalId);
}

RemoteCar* PhyWorldFindCarRemote(int globalId)
{
    return VehWorldFind<RemoteCar>(VEH_CAR_REMOTE, globalId);
}

// ---- construction ------------------------------------------------------------------

namespace {

int Axles(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

dSpaceID SubSpace(dSpaceID parent, unsigned category, GeomTag* tag, int tagClass, RemoteCar* owner, int sub)
{
    dSpaceID space = dSimpleSpaceCreate(parent);
    dGeomSetCategoryBits(reinterpret_cast<dGeomID>(space), category);
    dGeomSetCollideBits(reinterpret_cast<dGeomID>(space), kCollide);
    *tag = GeomTag{tagClass, owner, sub};
    dGeomSetData(reinterpret_cast<dGeomID>(space), tag);
    return space;
}

// Every wheel has a tyre the follower can probe with and, on an open-wheel
// car, tread boxes can be cut for.
bool WheelsBuildable(const LocalCar& car)
{
    for (int w = 0; w < 2 * Axles(&car); w++) {
        const TyreParams& t = car.wheels[w].tyre;
        if (!VehFinitePositive(t.radius) || !VehFinitePositive(t.width))
            return false;
    }
    return true;
}

// Each wheel's frame in the chassis pose, from the axle poses just solved.
void KeepWheelFrames(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    const Mat4 inv = KinInverse(car->chassisPose);
    for (int w = 0; w < 2 * Axles(car); w++)
        remote->wheelRelative[w] = KinMul(inv, car->wheels[w].frame);
}

// Each wheel's world frame from the chassis pose, and its contact frame
// rebuilt: side the wheel's x, forward level across it, up the rest.
void WheelFramesFromPose(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wheel = car->wheels[w];
        wheel.frame = KinMul(car->chassisPose, remote->wheelRelative[w]);
        const Vec3 x = KinAxis(wheel.frame, 0);
        const Vec3 z = KinCrossUnit(x, {0.0f, 1.0f, 0.0f});
        wheel.upright = KinFrame(x, KinCross(z, x), z, KinOrigin(wheel.frame));
    }
}

// The poses of every axle at the record's travels, the wheel frames kept, and
// the one body's mass with the wheels and suspension on it. 0; 1 when that
// mass cannot be simulated.
int PoseAndMass(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    for (int a = 0; a < Axles(car); a++)
        CarAxlePose(car, a);
    KeepWheelFrames(remote);
    CarUpdateBodyMass(car, 1);
    if (!(car->mass > 0.0f) || !std::isfinite(car->mass))
        return 1;
    remote->mass = car->mass;
    return 0;
}

void BuildTreads(RemoteCar* remote, int w)
{
    LocalCar* car = &remote->car;
    CarWheel* wheel = &car->wheels[w];
    wheel->space = SubSpace(car->space, kWheelCategory, &wheel->tag, GEOM_REMOTE_CAR_WHEEL, remote, w);
    const float side = 2.0f * std::sin(MTH_PI_F / static_cast<float>(CAR_TREAD_BOXES)) * wheel->tyre.radius;
    for (int j = 0; j < CAR_TREAD_BOXES; j++) {
        dGeomID g = dCreateBox(wheel->space, wheel->tyre.width, 0.1f, side);
        dGeomSetCategoryBits(g, kWheelCategory);
        dGeomSetCollideBits(g, kCollide);
        dGeomSetBody(g, car->chassisBody);
        wheel->treads[j] = g;
    }
}

void CreateObjects(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    PhysWorld* w = remote->world;
    car->chassisBody = dBodyCreate(w->world);
    car->space = SubSpace(w->space, kSpaceCategory, &car->tag, GEOM_REMOTE_CAR_BODY, remote, 0);
    PhyCollSetCreateGeoms(&car->chassisColl, car->space, car->chassisBody, nullptr, kBodyCategory);
    PhyCollSetSetCollideBits(&car->chassisColl, kCollide);
    PhyPartsCreate(&car->parts, w, car->space, kBodyCategory, GEOM_REMOTE_CAR_BODY, remote, &car->chassisBody, 1);
    PhyPartsSetCollideBits(&car->parts, kCollide);
    if (!car->closedWheels) {
        for (int i = 0; i < 2 * Axles(car); i++)
            BuildTreads(remote, i);
    }
}

void DisableObjects(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    dGeomDisable(reinterpret_cast<dGeomID>(car->space));
    dBodyDisable(car->chassisBody);
    for (int p = 0; p < car->parts.count; p++) {
        DetachablePart& part = car->parts.parts[p];
        if (part.detachedSpace)
            dGeomDisable(reinterpret_cast<dGeomID>(part.detachedSpace));
        if (part.detachedBody)
            dBodyDisable(part.detachedBody);
    }
}

} // namespace

int CarRemoteCreate(int* outId, int world, const char* dataPath, const char* tyrePath, const char* expectedId)
{
    if (outId)
        *outId = 0;
    CarRemoteRegisterModel();
    int id = 0;
    RemoteCar* remote = PhyWorldAddCarRemote(&id, world);
    if (!remote)
        return 1;
    LocalCar* car = &remote->car;
    car->globalId = id;
    bool ok = CarLoadData(car, dataPath, tyrePath) == 0 && (!expectedId || StrICmp1252(car->id, expectedId) == 0);
    if (ok) {
        CarBuildTyreSetSlots(&car->tyres, &car->sets);
        car->fittedSet = VehFirstTyreSet(
            &car->tyres, std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1));
        CarTakeTypeTyres(car);
        Mat4Identity(&car->chassisPose);
        ok = WheelsBuildable(*car) && PoseAndMass(remote) == 0;
    }
    if (!ok) {
        // What the loaders made goes with the record.
        CarRelease(car);
        PhyWorldRemoveCarRemote(id);
        return 1;
    }
    car->world = remote->world;
    CreateObjects(remote);
    CarUpdateBodyMass(car, 1);
    std::memset(&car->wake, 0, sizeof(car->wake));
    VehWakeLink(&car->wake, remote->world);
    DisableObjects(remote);
    remote->bodyEnabled = 0;
    car->running = 0;
    if (outId)
        *outId = id;
    return 0;
}

void CarRemoteRelease(RemoteCar* remote)
{
    // The embedded record owns the one body, the space with every geometry
    // and tread box, the parts, the wake link and the loaders' curves.
    CarRelease(&remote->car);
    remote->bodyEnabled = 0;
}

int CarRemoteDestroy(int id)
{
    RemoteCar* remote = PhyWorldFindCarRemote(id);
    if (!remote)
        return 1;
    CarRemoteRelease(remote);
    PhyWorldRemoveCarRemote(id);
    return 0;
}

// ---- received state ------------------------------------------------------------------

namespace {

Vec3 V3(const float* v)
{
    return Vec3{v[0], v[1], v[2]};
}

// Every float the car reads finite, the pose a rotation, positions and rates
// within the follower's bounds, travels within the suspension's reach.
bool StateUsable(const RemoteVehicleState* s)
{
    const int count = static_cast<int>((offsetof(RemoteVehicleState, car.unused) - offsetof(RemoteVehicleState, pose)) /
                                       sizeof(float));
    if (VehFollowStateUsable(s->pose, s->velocity, s->acceleration, s->angularVelocity, s->pose, count) == 0)
        return false;
    for (float t : s->car.travel) {
        if (std::fabs(t) > kCarRemoteMaxTravel)
            return false;
    }
    return true;
}

void Hide(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    car->running = 0;
    if (remote->bodyEnabled) {
        dGeomDisable(reinterpret_cast<dGeomID>(car->space));
        dBodyDisable(car->chassisBody);
        remote->bodyEnabled = 0;
    }
    car->wake.active = 0;
}

// Where wheel w's spring probes: the lowest point of its tyre under its
// contact frame.
VehGroundProbe Probe(const LocalCar* car, int w)
{
    VehGroundProbe p = {};
    const CarWheel& wheel = car->wheels[w];
    p.point = KinApply(wheel.upright, {0.0f, -wheel.tyre.radius, 0.0f});
    p.valid = 1;
    return p;
}

void PlaceBody(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    dBodyID body = car->chassisBody;
    const Vec3 centre = KinV(car->massCentre);
    PhySetBodyPose(body, &car->chassisPose, &centre);
    dBodySetLinearVel(body, car->velocity.x, car->velocity.y, car->velocity.z);
    dBodySetAngularVel(body, car->angularVelocity.x, car->angularVelocity.y, car->angularVelocity.z);
    dGeomEnable(reinterpret_cast<dGeomID>(car->space));
    dBodyEnable(body);
    for (int w = 0; w < 2 * Axles(car); w++) {
        const VehGroundProbe probe = Probe(car, w);
        VehFollowProbeAtPlacing(remote->world, &remote->wheels[w], &probe);
    }
    remote->bodyEnabled = 1;
    VehFollowPlaced(&remote->follow);
}

void SetParts(LocalCar* car, const RemoteCarTail& t)
{
    // Flags past the car's parts, or past the fifteen a state carries, are
    // not read.
    const int flagged = std::min(car->parts.count, static_cast<int>(REMOTE_KART_PARTS));
    for (int k = 0; k < flagged; k++) {
        DetachablePart& part = car->parts.parts[k];
        part.isDetached = t.partDetached[k] != 0 ? 1 : 0;
        if (!part.attachedSpace)
            continue;
        if (part.isDetached)
            dGeomDisable(reinterpret_cast<dGeomID>(part.attachedSpace));
        else
            dGeomEnable(reinterpret_cast<dGeomID>(part.attachedSpace));
    }
    const Vec3 centre = KinV(car->massCentre);
    PhyPartsStep(&car->parts, &car->chassisPose);
    PhyPartsUpdatePose(&car->parts, &centre);
}

} // namespace

int CarRemoteSetState(int id, const RemoteVehicleState* state)
{
    RemoteCar* remote = PhyWorldFindCarRemote(id);
    if (!remote || !state)
        return 1;
    LocalCar* car = &remote->car;
    if (state->active == 0) {
        Hide(remote);
        return 0;
    }
    if (!StateUsable(state))
        return 1;
    const RemoteCarTail& t = state->car;
    VehFollower* f = &remote->follow;
    const Vec3 velocity = V3(state->velocity), acceleration = V3(state->acceleration);
    const Vec3 angular = V3(state->angularVelocity);
    VehFollowReceive(f, state->pose, &velocity, &acceleration, &angular);
    if (!remote->bodyEnabled) {
        car->chassisPose = f->pose;
        car->velocity = velocity;
        car->speed = std::sqrt(KinDot(velocity, velocity));
        car->angularVelocity = angular;
        f->prevError = f->prevAngleError = Vec3{0.0f, 0.0f, 0.0f};
    }
    car->running = 1;
    // Half the setup's fuel, for the mass.
    car->fuelTank.fuel = 0.5 * VehRangeValue(&car->fuelTank.capacity, car->fuelTank.capacityCurrent);
    CarSteeringData& st = car->steering;
    if (st.kind == CAR_STEER_RACK)
        st.columnRotation = VehRangeValue(&st.ratio, st.ratioCurrent);
    for (int a = 0; a < Axles(car); a++) {
        for (int i = 0; i < 2; i++) {
            car->axles[a].sides[i].travel = t.travel[2 * a + i];
            CarSideSetupValues(car, a, i, nullptr);
        }
    }
    CarTakeTypeTyres(car);
    for (int w = 0; w < 2 * Axles(car); w++) {
        car->wheels[w].rotation = t.wheelAngle[w] * MTH_DEG_TO_RAD_F;
        car->wheels[w].spin = t.wheelSpin[w];
    }
    // The data's masses were checked at creation: the mass stays valid.
    PoseAndMass(remote);
    SetParts(car, t);
    CarWheelGeomsPlace(car);
    if (!remote->bodyEnabled)
        PlaceBody(remote);
    car->wake.active = 1;
    CarWakeUpdate(car);
    return 0;
}

int CarRemoteGetState(int id, RemoteVehicleState* state)
{
    const RemoteCar* remote = PhyWorldFindCarRemote(id);
    if (!remote || !state)
        return 1;
    const LocalCar& car = remote->car;
    state->active = remote->bodyEnabled;
    std::memcpy(state->pose, car.chassisPose.m, sizeof(state->pose));
    std::memcpy(state->velocity, &car.velocity, sizeof(state->velocity));
    std::memcpy(state->angularVelocity, &car.angularVelocity, sizeof(state->angularVelocity));
    for (int w = 0; w < 2 * Axles(&car); w++) {
        const VehGroundSpring& g = remote->wheels[w];
        RemoteVehicleWheel& out = state->car.wheels[w];
        out.contact = g.contact;
        out.surfaceClass = g.ground.cls;
        std::memcpy(out.contactPoint, &g.tickPoint, sizeof(out.contactPoint));
        std::memcpy(out.groundNormal, &g.normal, sizeof(out.groundNormal));
        std::memcpy(out.contactVelocity, &g.pointVelocity, sizeof(out.contactVelocity));
        out.wetness = g.ground.wetness;
    }
    return 0;
}

int CarRemoteSetSetup(int id, const CarSetup* setup)
{
    RemoteCar* remote = PhyWorldFindCarRemote(id);
    // A peer's setup may name choices this car does not have: checked whole
    // before any index is taken.
    if (!remote || !setup || CarValidateSetup(&remote->car, setup) != 0)
        return 1;
    CarApplySetupToRecord(&remote->car, setup);
    return 0;
}

int CarRemoteGetSetup(int id, CarSetup* setup)
{
    const RemoteCar* remote = PhyWorldFindCarRemote(id);
    if (!remote || !setup)
        return 1;
    CarGetSetupFromRecord(&remote->car, setup);
    return 0;
}

// ---- the steps --------------------------------------------------------------------------

int CarRemotePreStep(RemoteCar* remote, float dt)
{
    if (!remote->bodyEnabled || !(dt > 0.0f))
        return 0;
    LocalCar* car = &remote->car;
    dBodyID body = car->chassisBody;
    VehFollowSnap snap;
    const int snapped =
        VehFollowStep(&remote->follow, &kVehFollowCar, body, remote->mass, &car->chassisPose, dt, &snap);
    if (snapped) {
        car->chassisPose = snap.pose;
        car->velocity = snap.velocity;
        car->speed = std::sqrt(KinDot(snap.velocity, snap.velocity));
        car->angularVelocity = snap.angularVelocity;
        const Vec3 centre = KinV(car->massCentre);
        VehFollowSnapBody(&remote->follow, body, &snap, &centre);
        WheelFramesFromPose(remote);
    }
    const int wheels = 2 * Axles(car);
    VehGroundProbe probes[CAR_MAX_WHEELS];
    for (int w = 0; w < wheels; w++)
        probes[w] = Probe(car, w);
    VehFollowGroundSprings(&remote->follow, &kVehFollowCar, remote->world, body, remote->mass, remote->wheels, probes,
                           wheels, dt, snapped);
    return 0;
}

int CarRemotePostStep(RemoteCar* remote)
{
    if (!remote->bodyEnabled)
        return 0;
    LocalCar* car = &remote->car;
    dBodyID body = car->chassisBody;
    const Vec3 centre = KinV(car->massCentre);
    PhyGetBodyMatrix(body, &car->chassisPose, &centre);
    const dReal* lv = dBodyGetLinearVel(body);
    const dReal* av = dBodyGetAngularVel(body);
    car->velocity = Vec3{static_cast<float>(lv[0]), static_cast<float>(lv[1]), static_cast<float>(lv[2])};
    car->speed = std::sqrt(KinDot(car->velocity, car->velocity));
    car->angularVelocity = Vec3{static_cast<float>(av[0]), static_cast<float>(av[1]), static_cast<float>(av[2])};
    Mat4RotateVecInv(&car->localAngularVelocity, &car->chassisPose, &car->angularVelocity);
    WheelFramesFromPose(remote);
    CarWakeUpdate(car);
    return 0;
}
