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

static_assert(offsetof(RemoteCar, globalId) == offsetof(VehicleHead, globalId) &&
                  offsetof(RemoteCar, world) == offsetof(VehicleHead, world),
              "the remote car's record starts with the head the world reads");

// Category bits of the remote car's geometry; it meets local vehicles only.
static constexpr unsigned kSpaceCategory = 3072, kBodyCategory = 1024, kWheelCategory = 2048;
static constexpr unsigned kCollide = 768;

// ---- the vehicle table ----------------------------------------------------------

static int RemotePostStep(RemoteCar* remote, float)
{
    return CarRemotePostStep(remote);
}

// Only local vehicles' aerodynamics read the wake: in a world without one it
// is set when one joins.
static void UpdateWake(RemoteCar* remote)
{
    if (PhyWorldWantsWake(remote->world))
        CarWakeUpdate(&remote->car);
}

static void RefreshWake(RemoteCar* remote)
{
    CarWakeUpdate(&remote->car);
}

// The one body a remote car follows its states with.
static dBodyID RemoteCarBody(const LocalCar* car)
{
    return car->chassisBody;
}

void CarRemoteRegisterModel()
{
    PhyVehicleModel model = {};
    model.preStep = VehStepEntry<RemoteCar, CarRemotePreStep>;
    model.postStep = VehStepEntry<RemoteCar, RemotePostStep>;
    model.release = VehReleaseEntry<RemoteCar, CarRemoteRelease>;
    model.contactMass = VehContactMassEntry<RemoteCar>;
    model.refreshWakes = VehRefreshWakesEntry<RemoteCar, VEH_CAR_REMOTE, RefreshWake>;
    model.bodies = VehRemoteBodiesEntry<RemoteCar, LocalCar, &RemoteCar::car, RemoteCarBody>;
    model.stop = VehRemoteStopEntry<RemoteCar, LocalCar, &RemoteCar::car, RemoteCarBody>;
    model.name = VehRemoteNameEntry<RemoteCar, LocalCar, &RemoteCar::car>;
    model.breakdown = VehRemoteBreakdownEntry<RemoteCar>;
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
    const Mat4 inv = InverseRigid(car->chassisPose);
    for (int w = 0; w < 2 * Axles(car); w++)
        remote->wheelRelative[w] = Mul(inv, car->wheels[w].frame);
}

// Each wheel's world frame from the chassis pose, and its contact frame
// rebuilt: side the wheel's x, forward level across it, up the rest.
void WheelFramesFromPose(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wheel = car->wheels[w];
        wheel.frame = Mul(car->chassisPose, remote->wheelRelative[w]);
        const Vec3 x = Col(wheel.frame, 0);
        const Vec3 z = KinCrossUnit(x, {0.0f, 1.0f, 0.0f});
        wheel.upright = KinFrame(x, Cross(z, x), z, Origin(wheel.frame));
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
    wheel->space = VehTaggedSpace(car->space, kWheelCategory, kCollide, &wheel->tag, GEOM_REMOTE_CAR_WHEEL, remote, w);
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
    car->space = VehTaggedSpace(w->space, kSpaceCategory, kCollide, &car->tag, GEOM_REMOTE_CAR_BODY, remote, 0);
    PhyCollSetCreateGeoms(&car->chassisColl, car->space, car->chassisBody, nullptr, kBodyCategory);
    PhyCollSetSetCollideBits(&car->chassisColl, kCollide);
    PhyPartsCreate(&car->parts, w, car->space, kBodyCategory, GEOM_REMOTE_CAR_BODY, remote, &car->chassisBody, 1);
    PhyPartsSetCollideBits(&car->parts, kCollide);
    if (!car->closedWheels) {
        for (int i = 0; i < 2 * Axles(car); i++)
            BuildTreads(remote, i);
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
    VehFollowDisable(car->space, car->chassisBody, &car->parts);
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

// Why the follower cannot take a state, or null: every float the car reads
// finite, the pose a rotation, what it claims within the guard's limits,
// travels within the suspension's reach.
const char* StateRefusal(const RemoteCar* remote, const RemoteVehicleState* s)
{
    const int count = static_cast<int>((offsetof(RemoteVehicleState, car.unused) - offsetof(RemoteVehicleState, pose)) /
                                       sizeof(float));
    if (const int fault = VehFollowStateFault(remote->world, s->pose, s->velocity, s->acceleration, s->angularVelocity,
                                              s->pose, count))
        return PhyGuardFaultText(fault);
    for (float t : s->car.travel) {
        if (std::fabs(t) > kCarRemoteMaxTravel)
            return "a suspension travel is past the suspension's reach";
    }
    return nullptr;
}

// Where wheel w's spring probes: the lowest point of its tyre under its
// contact frame.
VehGroundProbe Probe(const LocalCar* car, int w)
{
    VehGroundProbe p = {};
    const CarWheel& wheel = car->wheels[w];
    p.point = PointFromFrame(wheel.upright, {0.0f, -wheel.tyre.radius, 0.0f});
    p.valid = 1;
    return p;
}

// The ground springs' probe points of the car's wheels; their count.
int Probes(const LocalCar* car, VehGroundProbe* probes)
{
    const int wheels = 2 * Axles(car);
    for (int w = 0; w < wheels; w++)
        probes[w] = Probe(car, w);
    return wheels;
}

// 1 when the pose was refused: the car is stopped then.
int PlaceBody(RemoteCar* remote)
{
    LocalCar* car = &remote->car;
    const Vec3 centre = Vec3Of(car->massCentre);
    VehGroundProbe probes[CAR_MAX_WHEELS];
    const int wheels = Probes(car, probes);
    return VehFollowPlace(&remote->follow, remote->world, car->space, car->chassisBody, &car->chassisPose, &centre,
                          &car->velocity, &car->angularVelocity, remote->wheels, probes, wheels, &remote->bodyEnabled);
}

void SetParts(LocalCar* car, const RemoteCarTail& t)
{
    VehFollowSetParts(&car->parts, t.partDetached);
    const Vec3 centre = Vec3Of(car->massCentre);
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
        car->running = 0;
        VehFollowHide(car->space, car->chassisBody, &remote->bodyEnabled);
        car->wake.active = 0;
        return 0;
    }
    VehFollower* f = &remote->follow;
    if (const char* reason = StateRefusal(remote, state))
        return VehFollowRefuse(f, remote->world, VEH_CAR_REMOTE, remote->globalId, car->id, reason);
    const RemoteCarTail& t = state->car;
    VehFollowReceiveState(f, state);
    if (!remote->bodyEnabled)
        VehFollowTakeReceived(f, &car->chassisPose, &car->velocity, &car->speed, &car->angularVelocity);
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
    // A state whose wheels come out as no number stops the car unplaced.
    if (CarWheelGeomsPlace(car) != 0)
        return 1;
    if (!remote->bodyEnabled && PlaceBody(remote) != 0)
        return 1;
    car->wake.active = 1;
    UpdateWake(remote);
    return 0;
}

int CarRemoteGetState(int id, RemoteVehicleState* state)
{
    const RemoteCar* remote = PhyWorldFindCarRemote(id);
    if (!remote || !state)
        return 1;
    const LocalCar& car = remote->car;
    VehFollowPutState(state, state->car.wheels, remote->bodyEnabled, &car.chassisPose, &car.velocity,
                      &car.angularVelocity, remote->wheels, 2 * Axles(&car), 0);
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
        const Vec3 centre = Vec3Of(car->massCentre);
        if (VehFollowSnapBody(&remote->follow, body, &snap, &centre, &car->chassisPose, &car->velocity, &car->speed,
                              &car->angularVelocity) != 0)
            return 1;
        WheelFramesFromPose(remote);
    }
    VehGroundProbe probes[CAR_MAX_WHEELS];
    const int wheels = Probes(car, probes);
    VehFollowGroundSprings(&remote->follow, &kVehFollowCar, remote->world, body, remote->mass, remote->wheels, probes,
                           wheels, dt, snapped);
    return 0;
}

int CarRemotePostStep(RemoteCar* remote)
{
    if (!remote->bodyEnabled)
        return 0;
    LocalCar* car = &remote->car;
    const Vec3 centre = Vec3Of(car->massCentre);
    VehFollowReadBody(car->chassisBody, &centre, &car->chassisPose, &car->velocity, &car->speed, &car->angularVelocity,
                      &car->localAngularVelocity);
    WheelFramesFromPose(remote);
    UpdateWake(remote);
    return 0;
}
