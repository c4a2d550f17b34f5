// Remote karts: construction, the received state and setup, the steps that
// follow the state, and destruction. The follower and the wheels' ground
// springs are the ones every remote vehicle shares.
#include "engine/vehicles/kart/kart_remote.h"
#include "engine/physics/phys_guard.h"

#include "engine/core/str.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/vehicle_steps.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_data.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_setup.h"
#include "engine/vehicles/kart/kart_step.h"
#include "engine/vehicles/veh_body.h"
#include "engine/vehicles/veh_model.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

// Keeps a kart driven elsewhere present in the local world as one rigid body. Creation loads the
// data into the embedded local record, checks it, then builds the body and geometry and leaves
// them disabled. The first active state places the body and enables it; later ones only update the
// follower's target and the kart's visible parts. Before the solver the pre-step pulls the body
// towards that target and adds ground springs, and afterwards the post-step reads the pose back.
// The embedded kart's pose slots, mass offsets and wheel frames are shared by all of these, so
// they are refreshed in a fixed order.
static_assert(offsetof(RemoteKart, globalId) == offsetof(VehicleHead, globalId) &&
                  offsetof(RemoteKart, world) == offsetof(VehicleHead, world),
              "the remote kart's record starts with the head the world reads");

// Category bits of the remote kart's geometry; what it meets is read from the
// world's collide mode when it is built.
static constexpr unsigned kSpaceCategory = 3072, kBodyCategory = 1024, kWheelCategory = 2048;
// The wide mask is 768 plus 3072, the two remote categories, plus the bit of value 2; with it
// remote karts also meet each other. CreateObjects picks one mask and gives it to the space, body,
// parts and wheels alike.
static constexpr unsigned kCollideWithRemotes = 3842, kCollideLocalOnly = 768;

// ---- the vehicle table ----------------------------------------------------------

static int RemotePostStep(RemoteKart* remote, float dt)
{
    return KartRemotePostStep(remote, dt);
}

// Only local vehicles' aerodynamics read the wake: in a world without one it
// is set when one joins.
static void UpdateWake(RemoteKart* remote)
{
    // Skipping the update costs nothing later: the table's refreshWakes entry, RefreshWake, brings
    // the wake up to date without asking this question.
    if (PhyWorldWantsWake(remote->world))
        KartWakeUpdate(&remote->kart);
}

static void RefreshWake(RemoteKart* remote)
{
    KartWakeUpdate(&remote->kart);
}

// The one body a remote kart follows its states with.
static dBodyID RemoteKartBody(const LocalKart* kart)
{
    return kart->bodies[1];
}

void KartRemoteRegisterModel()
{
    // Zeroed first, so an entry not assigned below stays null.
    PhyVehicleModel model = {};
    model.preStep = VehStepEntry<RemoteKart, KartRemotePreStep>;
    model.postStep = VehStepEntry<RemoteKart, RemotePostStep>;
    model.release = VehReleaseEntry<RemoteKart, KartRemoteRelease>;
    model.contactMass = VehContactMassEntry<RemoteKart>;
    model.refreshWakes = VehRefreshWakesEntry<RemoteKart, VEH_KART_REMOTE, RefreshWake>;
    model.bodies = VehRemoteBodiesEntry<RemoteKart, LocalKart, &RemoteKart::kart, RemoteKartBody>;
    model.stop = VehRemoteStopEntry<RemoteKart, LocalKart, &RemoteKart::kart, RemoteKartBody>;
    model.name = VehRemoteNameEntry<RemoteKart, LocalKart, &RemoteKart::kart>;
    model.breakdown = VehRemoteBreakdownEntry<RemoteKart>;
    VehRegisterModel<RemoteKart>(VEH_KART_REMOTE, model);
}

RemoteKart* PhyWorldAddKartRemote(int* outId, int worldIndex)
{
    return VehWorldAdd<RemoteKart>(VEH_KART_REMOTE, outId, worldIndex);
}

void PhyWorldRemoveKartRemote(int globalId)
{
    PhyWorldRemoveVehicle(VEH_KART_REMOTE, globalId);
}

RemoteKart* PhyWorldFindKartRemote(int globalId)
{
    return VehWorldFind<RemoteKart>(VEH_KART_REMOTE, globalId);
}

// ---- construction ------------------------------------------------------------------

namespace {

bool WheelsBuildable(const LocalKart& kart)
{
    // Radius and width go straight into dCreateCylinder, so both must be finite and above zero
    // before CreateObjects runs.
    for (const KartWheel& w : kart.wheels) {
        if (!VehFinitePositive(w.tyre.radius) || !VehFinitePositive(w.tyre.width))
            return false;
    }
    return true;
}

// The three chassis poses at pose, the steering and wheel frames from it.
void PoseFrames(LocalKart* kart, const Mat4& pose)
{
    // One rigid body has one pose, so all three chassis slots get the same one. The steering
    // geometry comes before the wheel frames here and wherever both are refreshed.
    for (Mat4& p : kart->bodyPoses)
        p = pose;
    KartSteeringGeometry(kart);
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelFrame(kart, w);
}

void CreateObjects(RemoteKart* remote)
{
    LocalKart* kart = &remote->kart;
    PhysWorld* w = remote->world;
    // The mode is read once, at creation; a later change of it does not reach geometry already
    // built.
    const unsigned collide = w->collideMode != 0 ? kCollideWithRemotes : kCollideLocalOnly;
    dBodyID body = dBodyCreate(w->world);
    kart->bodies[1] = body;
    kart->space = VehTaggedSpace(w->space, kSpaceCategory, collide, &kart->tag, GEOM_REMOTE_KART_BODY, remote, 0);
    PhyCollSetCreateGeoms(&kart->chassis.coll, kart->space, body, nullptr, kBodyCategory);
    PhyCollSetSetCollideBits(&kart->chassis.coll, collide);
    // The parts code expects one carrier for each of three chassis bodies; here all three are the
    // same body, so every part hangs on it.
    const dBodyID carriers[3] = {body, body, body};
    PhyPartsCreate(&kart->parts, w, kart->space, kBodyCategory, GEOM_REMOTE_KART_BODY, remote, carriers, 3);
    PhyPartsSetCollideBits(&kart->parts, collide);
    for (int i = 0; i < KART_WHEELS; i++) {
        // Each wheel gets a space of its own inside the kart's, tagged with its index i, so a
        // contact can be traced to the wheel it touched.
        kart->wheelSpaces[i] = VehTaggedSpace(kart->space, kWheelCategory, collide, &kart->wheelTags[i],
                                              GEOM_REMOTE_KART_WHEEL, remote, i);
        const TyreParams& t = kart->wheels[i].tyre;
        dGeomID g = dCreateCylinder(kart->wheelSpaces[i], t.radius, t.width);
        dGeomSetCategoryBits(g, kWheelCategory);
        dGeomSetCollideBits(g, collide);
        dGeomSetBody(g, body);
        kart->wheelGeoms[i] = g;
    }
}

} // namespace

int KartRemoteSetMass(RemoteKart* remote)
{
    LocalKart* kart = &remote->kart;
    dMass total;
    // The combined mass and centre are worked out before anything is stored, so a refusal below
    // leaves the old mass and offsets standing.
    KartTotalMass(&total, kart, 1);
    const Vec3 centre = {static_cast<float>(total.c[0]), static_cast<float>(total.c[1]),
                         static_cast<float>(total.c[2])};
    // ODE wants a body's centre of mass at the body's own origin. The centre is therefore saved
    // above, zeroed here and carried in massOffset, which turns body positions into chassis poses.
    total.c[0] = total.c[1] = total.c[2] = 0;
    // Written as a negated comparison so that a mass that is not a number is refused along with
    // zero and negative ones.
    if (!VehMassOk(total) || !(total.mass > 0))
        return 1;
    remote->mass = static_cast<float>(total.mass);
    // One body carries everything: the three chassis slots share its centre,
    // so the parts and wheels placed on "their" bodies land on it.
    for (Vec3& offset : kart->massOffset)
        offset = centre;
    // KartRemoteFinish calls this once before the body exists, purely to test the mass and fill
    // the offsets.
    if (kart->bodies[1])
        PhyBodySetMass(kart->bodies[1], &total);
    return 0;
}

int KartRemoteFinish(RemoteKart* remote, const char* expectedId, int* outId)
{
    LocalKart* kart = &remote->kart;
    const int id = remote->globalId;
    kart->globalId = id;
    kart->world = remote->world;
    // A null expectedId accepts any kart; otherwise a mismatch skips all the preparation and goes
    // straight to the clean-up.
    bool ok = !expectedId || StrICmp1252(kart->id, expectedId) == 0;
    if (ok) {
        // Tyres are fitted before the wheels are tested, and tyres and ballast are in place before
        // the mass is summed. The identity pose gives the frames a defined start before any state
        // has arrived. All checks finish before the first body or geometry is made.
        KartNameTyreSets(kart);
        KartFitTyres(kart);
        KartUpdateBallast(kart);
        Mat4 identity;
        Mat4Identity(&identity);
        PoseFrames(kart, identity);
        ok = WheelsBuildable(*kart) && KartRemoteSetMass(remote) == 0;
    }
    if (!ok) {
        // What the loaders made goes with the record.
        KartReleaseData(kart);
        // The body and spaces do not exist yet at this point, so freeing the loaded data and
        // dropping the record is the whole clean-up. The record must not be used afterwards.
        PhyWorldRemoveKartRemote(id);
        return 1;
    }
    CreateObjects(remote);
    // The second call hands the mass to the body that now exists.
    KartRemoteSetMass(remote);
    std::memset(&kart->wake, 0, sizeof(kart->wake));
    VehWakeLink(&kart->wake, remote->world);
    // The kart stays out of the simulation until an active state arrives: bodyEnabled 0 makes both
    // steps return at once and tells KartRemoteSetState to place the body instead of steering it.
    VehFollowDisable(kart->space, kart->bodies[1], &kart->parts);
    remote->bodyEnabled = 0;
    remote->spare[0] = remote->spare[1] = 0;
    kart->running = 0;
    if (outId)
        *outId = id;
    return 0;
}

int KartRemoteCreateWith(int* outId, int world, const char* expectedId, int (*fill)(LocalKart*, const void*),
                         const void* context)
{
    // Cleared first, so each failure below leaves the caller with 0; only KartRemoteFinish writes
    // the real id.
    if (outId)
        *outId = 0;
    KartRemoteRegisterModel();
    int id = 0;
    RemoteKart* remote = PhyWorldAddKartRemote(&id, world);
    if (!remote)
        return 1;
    // A failed fill may have allocated part of the data, so that is freed while the record is
    // still held, and the record goes after it. Once KartRemoteFinish is called, it does its own
    // clean-up.
    if (fill(&remote->kart, context) != 0) {
        KartReleaseData(&remote->kart);
        PhyWorldRemoveKartRemote(id);
        return 1;
    }
    return KartRemoteFinish(remote, expectedId, outId);
}

int KartRemoteCreate(int* outId, int world, const char* definition, const char* bodywork, const char* chassis,
                     const char* engine, const char* tyres, const char* driver, const char* frontBumper,
                     const char* sidePods, const char* rearBumper, const char* expectedId)
{
    // The order must match the indices the lambda reads. The lambda captures nothing, which lets
    // it convert to the plain function pointer, so the paths travel through context; the array
    // outlives the call that uses it.
    const char* files[9] = {definition, bodywork, chassis, engine, tyres, driver, frontBumper, sidePods, rearBumper};
    const auto load = [](LocalKart* kart, const void* context) {
        const auto* f = static_cast<const char* const*>(context);
        return KartLoadData(kart, f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7], f[8]);
    };
    return KartRemoteCreateWith(outId, world, expectedId, load, files);
}

void KartRemoteRelease(RemoteKart* remote)
{
    // The embedded record owns the one body, the space with every geometry,
    // the parts, the wake link and the loaders' arrays.
    KartRelease(&remote->kart);
    // Both steps test this flag before touching the body, so a released kart is stepped no more.
    remote->bodyEnabled = 0;
}

int KartRemoteDestroy(int id)
{
    RemoteKart* remote = PhyWorldFindKartRemote(id);
    if (!remote)
        return 1;
    KartRemoteRelease(remote);
    PhyWorldRemoveKartRemote(id);
    return 0;
}

// ---- received state ------------------------------------------------------------------

namespace {

// What keeps the follower from taking a state (PhyGuardFault): every float
// of it, common part and the kart's, finite; the pose a rotation; what it
// claims within the guard's limits.
int StateFault(const RemoteKart* remote, const RemoteVehicleState* s)
{
    // The check walks the state as one run of floats from pose up to, but not including,
    // partDetached. If that span were 240 bytes, count would be 60. A field of another type or
    // size placed inside it would be read as floats, so such fields belong after partDetached.
    const int count = static_cast<int>(
        (offsetof(RemoteVehicleState, kart.partDetached) - offsetof(RemoteVehicleState, pose)) / sizeof(float));
    return VehFollowStateFault(remote->world, s->pose, s->velocity, s->acceleration, s->angularVelocity, s->pose,
                               count);
}

// The wheel's lowest point under its level frame: where its spring probes.
VehGroundProbe Probe(const LocalKart* kart, int w)
{
    // The point sits straight below the wheel centre in its level frame: a radius of 0.14 gives
    // (0, -0.14, 0) before the transform. The frame must be current, so KartWheelFrame runs before
    // each use.
    VehGroundProbe p = {};
    const Vec3 low = {0.0f, -kart->wheels[w].tyre.radius, 0.0f};
    Mat4TransformPoint(&p.point, &kart->wheels[w].levelFrame, &low);
    p.valid = 1;
    return p;
}

// 1 when the pose was refused: the kart is stopped then.
int PlaceBody(RemoteKart* remote)
{
    LocalKart* kart = &remote->kart;
    VehGroundProbe probes[KART_WHEELS];
    // The probes are taken from the wheel frames of the pose about to be placed, so the caller
    // refreshes those frames first.
    for (int w = 0; w < KART_WHEELS; w++)
        probes[w] = Probe(kart, w);
    return VehFollowPlace(&remote->follow, remote->world, kart->space, kart->bodies[1], &kart->bodyPoses[1],
                          &kart->massOffset[1], &kart->velocity, &kart->angularVelocity, remote->wheels, probes,
                          KART_WHEELS, &remote->bodyEnabled);
}

} // namespace

int KartRemoteSetState(int id, const RemoteVehicleState* state)
{
    RemoteKart* remote = PhyWorldFindKartRemote(id);
    if (!remote || !state)
        return 1;
    LocalKart* kart = &remote->kart;
    // Handled before the fault check, so an inactive state hides the kart whatever its other
    // fields hold.
    if (state->active == 0) {
        kart->running = 0;
        VehFollowHide(kart->space, kart->bodies[1], &remote->bodyEnabled);
        kart->wake.active = 0;
        return 0;
    }
    VehFollower* f = &remote->follow;
    // The test comes before anything is written, so a refused state leaves both the follower and
    // the record as they were.
    if (const int fault = StateFault(remote, state))
        return VehFollowRefuse(f, remote->world, VEH_KART_REMOTE, remote->globalId, kart->id, PhyGuardFaultText(fault));
    const RemoteKartTail& t = state->kart;
    VehFollowReceiveState(f, state);
    // A hidden kart has nothing to follow from, so it takes the received pose and velocities at
    // once, and the frames and geometry below are built from them. While the body is enabled, its
    // pose is left to the steps, which avoids a jump at each state.
    if (!remote->bodyEnabled) {
        VehFollowTakeReceived(f, &kart->bodyPoses[1], &kart->velocity, &kart->speed, &kart->angularVelocity);
        kart->bodyPoses[0] = kart->bodyPoses[2] = kart->bodyPoses[1];
    }
    kart->running = 1;
    // Half of what the fuel setting converts to: a setting worth 8 gives 4.
    kart->engineState.fuel = 0.5 * VehRangeValue(&kart->fuelTank.capacity, kart->fuelTank.current);
    // The setup's indices are turned into values at each active state. That is how a setup stored
    // by KartRemoteSetSetup, which writes only indices, takes effect.
    for (KartSpindle& s : kart->spindles) {
        s.toe = VehRangeValue(&kart->toeIn, kart->toeInCurrent);
        s.camber = VehRangeValue(&s.camberRange, s.camberCurrent);
        s.caster = VehRangeValue(&s.casterRange, s.casterCurrent);
    }
    // No suspension or contact dynamics run for this kart, so the knuckle offsets are held at zero
    // and only the received flex bends the corners.
    for (KartKnuckleState& k : kart->knuckles)
        k.camberOffset = k.steerOffset = 0.0f;
    KartWheelTyres(kart);
    kart->steering = std::clamp(t.steering, -1.0f, 1.0f);
    for (int c = 0; c < KART_WHEELS; c++) {
        KartCornerState& cs = kart->cornerState[c];
        cs.linkAlpha = cs.linkBeta = 0.0f;
        cs.flexAngle = t.cornerFlex[c];
        // Angles arrive in degrees and are kept in radians: 90 becomes about 1.571.
        kart->wheels[c].angle = t.wheelAngle[c] * MTH_DEG_TO_RAD_F;
        kart->wheels[c].spinSpeed = t.wheelSpeed[c];
    }
    // Steering, toe, camber, caster and flex are all in the record by now; the steering geometry
    // is worked out from it first, and the wheel frames follow.
    KartSteeringGeometry(kart);
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelFrame(kart, w);
    // Tyres, fuel and setup may have changed, so the mass and centre are worked out afresh. This
    // has to come before the collision shapes, parts and body placement below, which all use
    // massOffset.
    KartRemoteSetMass(remote);
    PhyCollSetShiftOffsets(&kart->chassis.coll, &kart->massOffset[1]);
    VehFollowSetParts(&kart->parts, t.partDetached);
    PhyPartsStep(&kart->parts, kart->bodyPoses);
    PhyPartsUpdatePose(&kart->parts, kart->massOffset);
    // A state whose wheels come out as no number stops the kart unplaced.
    if (KartWheelGeomOffsets(kart) != 0)
        return 1;
    // Placement comes last, when the wheel frames, mass offset and geometry agree. If it is
    // refused, the wake is left as it was and 1 is returned.
    if (!remote->bodyEnabled && PlaceBody(remote) != 0)
        return 1;
    kart->wake.active = 1;
    UpdateWake(remote);
    return 0;
}

int KartRemoteGetState(int id, RemoteVehicleState* state)
{
    const RemoteKart* remote = PhyWorldFindKartRemote(id);
    if (!remote || !state)
        return 1;
    const LocalKart& kart = remote->kart;
    // The poses and velocities come from the record, where the post-step left the solver's result,
    // so they are the followed motion and not the last state received.
    VehFollowPutState(state, state->kart.wheels, remote->bodyEnabled, &kart.bodyPoses[1], &kart.velocity,
                      &kart.angularVelocity, remote->wheels, KART_WHEELS, 1);
    return 0;
}

int KartRemoteSetSetup(int id, const KartSetup* setup)
{
    RemoteKart* remote = PhyWorldFindKartRemote(id);
    // A peer's setup may name choices this kart does not have: checked whole
    // before any index is read.
    if (!remote || !setup || KartValidateSetup(&remote->kart, setup) != 0)
        return 1;
    // Only the record's indices change here; values, tyres and mass follow at the next active
    // state.
    KartApplySetupToRecord(&remote->kart, setup);
    return 0;
}

int KartRemoteGetSetup(int id, KartSetup* setup)
{
    const RemoteKart* remote = PhyWorldFindKartRemote(id);
    if (!remote || !setup)
        return 1;
    KartGetSetupFromRecord(&remote->kart, setup);
    return 0;
}

// ---- the steps --------------------------------------------------------------------------

int KartRemotePreStep(RemoteKart* remote, float dt)
{
    // The negated comparison also turns away a dt that is not a number.
    if (!remote->bodyEnabled || !(dt > 0.0f))
        return 0;
    LocalKart* kart = &remote->kart;
    dBodyID body = kart->bodies[1];
    VehFollowSnap snap;
    const int snapped =
        VehFollowStep(&remote->follow, &kVehFollowKart, body, remote->mass, &kart->bodyPoses[1], dt, &snap);
    // A snap moves the body outright instead of pulling it along. The record's poses are brought
    // to the new place at once, or the probes below would still measure the ground at the old one.
    if (snapped) {
        if (VehFollowSnapBody(&remote->follow, body, &snap, &kart->massOffset[1], &kart->bodyPoses[1], &kart->velocity,
                              &kart->speed, &kart->angularVelocity) != 0)
            return 1;
        kart->bodyPoses[0] = kart->bodyPoses[2] = kart->bodyPoses[1];
    }
    VehGroundProbe probes[KART_WHEELS];
    // Frames are rebuilt just before probing, so each spring acts at the wheel's present lowest
    // point. The springs are also told of a snap.
    for (int w = 0; w < KART_WHEELS; w++) {
        KartWheelFrame(kart, w);
        probes[w] = Probe(kart, w);
    }
    VehFollowGroundSprings(&remote->follow, &kVehFollowKart, remote->world, body, remote->mass, remote->wheels, probes,
                           KART_WHEELS, dt, snapped);
    return 0;
}

int KartRemotePostStep(RemoteKart* remote, float)
{
    if (!remote->bodyEnabled)
        return 0;
    LocalKart* kart = &remote->kart;
    // The solver has moved the body's centre of mass; massOffset takes that back to the chassis
    // pose. Slot 1 is the one read, and the other two are copies of it.
    VehFollowReadBody(kart->bodies[1], &kart->massOffset[1], &kart->bodyPoses[1], &kart->velocity, &kart->speed,
                      &kart->angularVelocity, &kart->localAngularVelocity);
    kart->bodyPoses[0] = kart->bodyPoses[2] = kart->bodyPoses[1];
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelFrame(kart, w);
    // Comes after the pose and frames, so the wake is taken from where the kart is now.
    UpdateWake(remote);
    return 0;
}
