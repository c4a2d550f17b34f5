// The remote bike's step: the body is pulled toward the extrapolated received
// pose by spring-damper forces and torques (or snapped to it when far off),
// its wheels rest on the ground through springs refreshed at 50 Hz, and the
// parts are posed for drawing. Nothing is allocated here.
#include "engine/bike/remote_bike.h"
#include "engine/physics/phys_guard.h"

#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_step.h"
#include "engine/core/prefetch.h"
#include "engine/core/rotation.h"
#include "engine/core/vec_ops.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/veh_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kFuelDensity = 0.74f; // kg per litre

// The frame of the body: the chassis frame moved to the mass centre.
Mat4 BodyFrame(const RemoteBike* remote)
{
    Mat4 m = remote->bike.step.chassisPose;
    Vec3 c;
    Mat4RotateVec(&c, &m, &remote->centre);
    m.m[3] += c.x;
    m.m[7] += c.y;
    m.m[11] += c.z;
    return m;
}

void BoxMass(dMass* m, double mass, const Vec3& box)
{
    dMassSetZero(m);
    if (mass > 0.0 && box.x > 0.0f && box.y > 0.0f && box.z > 0.0f)
        dMassSetBoxTotal(m, static_cast<dReal>(mass), box.x, box.y, box.z);
    else
        m->mass = static_cast<dReal>(mass > 0.0 ? mass : 0.0);
}

// Adds part (built about its own origin) moved by relative x translation(point).
void AddPart(dMass* total, dMass* part, const Mat4& relative, const Vec3& point)
{
    if (!(part->mass > 0))
        return;
    VehMassTransform(part, &relative, &point);
    dMassAdd(total, part);
}

} // namespace

void BikeRemoteCacheMassParts(RemoteBike* remote)
{
    const LocalBike& bike = remote->bike;
    const BikeGeometry& g = bike.geometry;
    int n = 0;
    // Parts of no mass add nothing and are left out.
    auto put = [&](const dMass& m, int frame, const Vec3& point, int isRider) {
        if (!(m.mass > 0))
            return;
        remote->massParts[n++] = RemoteMassPart{m, point, frame, isRider};
    };
    dMass m;
    dMassSetZero(&m);
    if (bike.chassis.mass > 0.0) {
        const Vec3& ci = bike.chassis.inertia;
        dMassSetParameters(&m, static_cast<dReal>(bike.chassis.mass), 0, 0, 0, ci.x, ci.y, ci.z, 0, 0, 0);
    }
    put(m, REMOTE_MASS_CHASSIS, g.chassisMass, 0);

    const float fuel = static_cast<float>(bike.run.fuel);
    if (!bike.engine.electric && std::isfinite(fuel) && fuel > 0.0f) {
        const double w = bike.fuel.tankWidth, l = bike.fuel.tankLength;
        if (std::isfinite(w) && std::isfinite(l) && w > 0.0 && l > 0.0) {
            BoxMass(&m, kFuelDensity * fuel,
                    Vec3{static_cast<float>(w), static_cast<float>(fuel * 0.001 / (w * l)), static_cast<float>(l)});
        } else {
            // A tank of no area holds its fuel as a point.
            dMassSetZero(&m);
            m.mass = kFuelDensity * fuel;
        }
        put(m, REMOTE_MASS_CHASSIS, g.fuel, 0);
    }

    BoxMass(&m, bike.steering.mass, bike.steering.inertiaBox);
    put(m, REMOTE_MASS_STEER, g.steerMass, 0);
    if (g.frontKind != BIKE_FRONT_RIGID) {
        BoxMass(&m, bike.frontSuspension.mass, bike.frontSuspension.inertiaBox);
        put(m, REMOTE_MASS_FORK, g.fsuspMass, 0);
    }
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        BoxMass(&m, bike.rearSuspension.mass, bike.rearSuspension.inertiaBox);
        put(m, REMOTE_MASS_SWINGARM, g.rsuspMass, 0);
    }
    for (int i = 0; i < 2; i++) {
        const TyreData* t = bike.wheels[i].tyre;
        if (!t || !(t->mass > 0.0))
            continue;
        dMassSetParameters(&m, static_cast<dReal>(t->mass), 0, 0, 0, t->inertia.x, t->inertia.y, t->inertia.z, 0, 0, 0);
        put(m, REMOTE_MASS_FRONT_WHEEL + i, Vec3{0.0f, 0.0f, 0.0f}, 0);
    }
    BoxMass(&m, bike.rider.bodyMass, bike.rider.bodyBox);
    put(m, REMOTE_MASS_CHASSIS, g.riderMass, 1);
    remote->massPartCount = n;
}

void BikeRemoteSetMass(const RemoteBike* remote, const Mat4* frame, dMass* total)
{
    const BikeStepState& s = remote->bike.step;
    const Mat4 inv = InverseRigid(*frame);
    dMassSetZero(total);
    const Mat4* poses[REMOTE_MASS_FRAMES] = {&s.chassisPose,  &s.steerPose,    &s.forkPose,
                                             &s.swingarmPose, &s.wheelPose[0], &s.wheelPose[1]};
    // Each frame's pose relative to frame, taken once for the parts it carries.
    Mat4 relative[REMOTE_MASS_FRAMES];
    bool made[REMOTE_MASS_FRAMES] = {};
    const bool fallen = remote->bike.rider.fallen;
    for (int i = 0; i < remote->massPartCount; i++) {
        const RemoteMassPart& part = remote->massParts[i];
        if (part.isRider && fallen)
            continue;
        if (!made[part.frame]) {
            relative[part.frame] = Mul(inv, *poses[part.frame]);
            made[part.frame] = true;
        }
        dMass m = part.mass;
        AddPart(total, &m, relative[part.frame], part.point);
    }
}

static bool MassUsable(const dMass& m)
{
    if (!std::isfinite(m.mass) || !(m.mass > 0))
        return false;
    for (int i = 0; i < 12; i++) {
        if (!std::isfinite(m.I[i]))
            return false;
    }
    return dMassCheck(&m) != 0;
}

void BikeRemoteComputeCentre(RemoteBike* remote)
{
    const Mat4& chassis = remote->bike.step.chassisPose;
    dMass total;
    BikeRemoteSetMass(remote, &chassis, &total);
    if (!std::isfinite(total.mass) || !(total.mass > 0))
        return;
    const Vec3 centre = {static_cast<float>(total.c[0]), static_cast<float>(total.c[1]),
                         static_cast<float>(total.c[2])};
    // The same parts about the centre, in the chassis frame's directions.
    dMassTranslate(&total, -total.c[0], -total.c[1], -total.c[2]);
    total.c[0] = total.c[1] = total.c[2] = 0;
    if (!MassUsable(total))
        return;
    remote->centre = centre;
    remote->mass = static_cast<float>(total.mass);
    if (remote->body)
        PhyBodySetMass(remote->body, &total);
    PhyCollSetShiftOffsets(&remote->bike.chassis.collision, &remote->centre);
}

void BikeRemoteSetPartOffsets(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    Mat4* frames = remote->turnFrames;
    const Mat4 toBody = InverseRigid(BodyFrame(remote));
    PhyCollSetSetOffsetPositions(&bike->steering.collision, &bike->step.steerPose, &toBody, &frames[0]);
    if (bike->geometry.frontKind != BIKE_FRONT_RIGID)
        PhyCollSetSetOffsetPositions(&bike->frontSuspension.collision, &bike->step.forkPose, &toBody, &frames[1]);
    if (bike->geometry.rearKind != BIKE_REAR_HARDTAIL)
        PhyCollSetSetOffsetPositions(&bike->rearSuspension.collision, &bike->step.swingarmPose, &toBody, &frames[2]);
    for (int i = 0; i < 2; i++) {
        dGeomID geom = bike->wheels[i].geom;
        if (!geom)
            continue;
        // The cylinder's axis is its z; the wheel turns about its x. The
        // quarter turn about y (Mat4RotateY's product) leaves the position
        // as these sums give it.
        const Mat4 local = Mul(toBody, bike->step.wheelPose[i]);
        const float* m = local.m;
        dGeomSetOffsetPosition(geom, m[0] * 0.0f + m[1] * 0.0f + m[2] * 0.0f + m[3] * 1.0f,
                               m[4] * 0.0f + m[5] * 0.0f + m[6] * 0.0f + m[7] * 1.0f,
                               m[8] * 0.0f + m[9] * 0.0f + m[10] * 0.0f + m[11] * 1.0f);
        frames[3 + i] = local;
    }
    remote->turnsDue = 1;
}

void BikeRemoteSetPartTurns(RemoteBike* remote)
{
    if (!remote->turnsDue)
        return;
    remote->turnsDue = 0;
    LocalBike* bike = &remote->bike;
    const Mat4* frames = remote->turnFrames;
    PhyCollSetSetOffsetTurns(&bike->steering.collision, &frames[0]);
    if (bike->geometry.frontKind != BIKE_FRONT_RIGID)
        PhyCollSetSetOffsetTurns(&bike->frontSuspension.collision, &frames[1]);
    if (bike->geometry.rearKind != BIKE_REAR_HARDTAIL)
        PhyCollSetSetOffsetTurns(&bike->rearSuspension.collision, &frames[2]);
    for (int i = 0; i < 2; i++) {
        dGeomID geom = bike->wheels[i].geom;
        if (!geom)
            continue;
        Mat4 local = frames[3 + i];
        Mat4RotateY(&local, 90.0f);
        dMatrix3 r = {local.m[0], local.m[1], local.m[2], 0,          local.m[4],  local.m[5],
                      local.m[6], 0,          local.m[8], local.m[9], local.m[10], 0};
        dGeomSetOffsetRotation(geom, r);
    }
}

void BikeRemotePoseParts(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    const BikeGeometry& g = bike->geometry;
    bike->poseValues.steerRatio = remote->steerRatio;
    bike->poseValues.frontTravel = remote->frontTravelRatio * g.frontLength;
    bike->poseValues.rearTravel = remote->rearTravelRatio * g.rearLength;
    bike->poseValues.frontWheelAngle = remote->frontWheelAngle;
    bike->poseValues.rearWheelAngle = remote->rearWheelAngle;
    // Posed about the chassis frame: the parts' world poses are products
    // that start from the chassis pose, so moving them with it needs no
    // geometry until the next state or setup.
    BikePoseInput in = {};
    Mat4 identity;
    Mat4Identity(&identity);
    std::memcpy(in.pose, identity.m, sizeof(in.pose));
    in.steerRatio = remote->steerRatio;
    in.frontTravelRatio = remote->frontTravelRatio;
    in.frontWheelAngle = remote->frontWheelAngle;
    in.rearTravelRatio = remote->rearTravelRatio;
    in.rearWheelAngle = remote->rearWheelAngle;
    BikeTelemetry tel;
    std::memset(&tel, 0, sizeof(tel));
    BikeComputePartPoses(bike, &tel, &in);
    Mat4* parts = remote->parts;
    std::memcpy(parts[0].m, tel.steerPose, sizeof(parts[0].m));
    // The fork body of the remote bike is the slider; a rigid front has none.
    if (g.frontKind != BIKE_FRONT_RIGID)
        std::memcpy(parts[1].m, tel.frontSuspensionPose, sizeof(parts[1].m));
    else
        parts[1] = parts[0];
    if (g.rearKind != BIKE_REAR_HARDTAIL)
        std::memcpy(parts[2].m, tel.swingarmPose, sizeof(parts[2].m));
    else
        parts[2] = identity;
    for (int i = 0; i < 2; i++)
        std::memcpy(parts[3 + i].m, tel.wheels[i].pose, sizeof(parts[3 + i].m));
    bike->step.steerAngle = static_cast<float>(remote->steerRatio * bike->steering.lock);
    BikeRemoteMoveParts(remote);
}

void BikeRemoteRepose(RemoteBike* remote)
{
    BikeRemotePoseParts(remote);
    BikeRemoteComputeCentre(remote);
    BikeRemoteSetPartOffsets(remote);
    BikeRemoteMeasureReach(remote);
}

void BikeRemoteMoveParts(RemoteBike* remote)
{
    BikeStepState& s = remote->bike.step;
    const Mat4& b = s.chassisPose;
    s.steerPose = Mul(b, remote->parts[0]);
    s.forkPose = Mul(b, remote->parts[1]);
    s.swingarmPose = Mul(b, remote->parts[2]);
    BikeRemoteMoveWheels(remote);
}

void BikeRemoteMoveWheels(RemoteBike* remote)
{
    BikeStepState& s = remote->bike.step;
    s.wheelPose[0] = Mul(s.chassisPose, remote->parts[3]);
    s.wheelPose[1] = Mul(s.chassisPose, remote->parts[4]);
}

// ---- the follower ---------------------------------------------------------------

// 1 when a snap's pose was refused: the bike is stopped then.
static int Follow(RemoteBike* remote, float dt, int* snapped)
{
    BikeStepState& s = remote->bike.step;
    VehFollowSnap snap;
    *snapped = VehFollowStep(&remote->follow, &kVehFollowBike, remote->body, remote->mass, &s.chassisPose, dt, &snap);
    if (!*snapped)
        return 0;
    float speed = 0.0f;
    const int refused = VehFollowSnapBody(&remote->follow, remote->body, &snap, &remote->centre, &s.chassisPose,
                                          &s.velocity, &speed, &s.angularVelocity);
    remote->bike.derived.speed = speed;
    return refused;
}

void BikeRemoteAeroStep(RemoteBike* remote)
{
    const LocalBike& bike = remote->bike;
    const BikeStepState& s = bike.step;
    const PhysWorld* w = remote->world;
    const Vec3 wind = w ? w->weather.wind : Vec3{0.0f, 0.0f, 0.0f};
    const Vec3 rel = {s.velocity.x - wind.x, s.velocity.y - wind.y, s.velocity.z - wind.z};
    Vec3 u;
    Mat4RotateVecInv(&u, &s.chassisPose, &rel);
    const double rho = w ? w->weather.airDensity : 0.0;
    const double drag = u.y > 0.0f ? -0.5 * bike.aero.dragUp : 0.5 * bike.aero.dragDown;
    const float f = static_cast<float>(drag * bike.aero.areaY * rho * u.y * u.y);
    if (f == 0.0f || !std::isfinite(f))
        return;
    // The rider's posture does not travel with a remote state: the pressure
    // centre stays where the geometry puts it.
    Vec3 at, up;
    Mat4TransformPoint(&at, &s.chassisPose, &bike.geometry.pressureCenterVert);
    const Vec3 y = Mat4Column(s.chassisPose, 1);
    Vec3Scale(&up, &y, f);
    dBodyAddForceAtPos(remote->body, up.x, up.y, up.z, at.x, at.y, at.z);
}

// ---- ground springs ----------------------------------------------------------------

static void GroundSprings(RemoteBike* remote, float dt, int snapped)
{
    const LocalBike& bike = remote->bike;
    VehGroundProbe probes[2] = {};
    for (int i = 0; i < 2; i++) {
        const TyreData* tyre = bike.wheels[i].tyre;
        if (!tyre || !(tyre->radius > 0.0))
            continue;
        // The tread's lowest point, the radius of its cross-section off.
        const float rc = static_cast<float>(tyre->torusRadius);
        Mat4 hub;
        BikeHubFrame(&hub, &bike.step.wheelPose[i]);
        const Vec3 low = {0.0f, rc - static_cast<float>(tyre->radius), 0.0f};
        Mat4TransformPoint(&probes[i].point, &hub, &low);
        probes[i].offset = rc;
        probes[i].valid = 1;
    }
    VehFollowGroundSprings(&remote->follow, &kVehFollowBike, remote->world, remote->body, remote->mass, remote->wheels,
                           probes, 2, dt, snapped);
}

int BikeRemotePreStep(RemoteBike* remote, float dt)
{
    if (!remote->active || !remote->body || !(dt > 0.0f))
        return 0;
    // The wheels' tyre records lie far into the large record and are read
    // last, by the ground springs: asked for before the follower's work.
    const BikeWheel* wheels = remote->bike.wheels;
    MemPrefetch(&wheels[0].tyre, sizeof(wheels[0].tyre));
    MemPrefetch(&wheels[1].tyre, sizeof(wheels[1].tyre));
    // A bike in the pass meets it turned as its last state has it (a parked
    // one's turns wait until the parking brings it back).
    if (remote->turnsDue && !remote->partsOut)
        BikeRemoteSetPartTurns(remote);
    int snapped = 0;
    if (Follow(remote, dt, &snapped) != 0)
        return 1;
    for (int i = 0; i < 2; i++) {
        if (const TyreData* tyre = wheels[i].tyre) {
            MemPrefetch(&tyre->radius, sizeof(tyre->radius));
            MemPrefetch(&tyre->torusRadius, sizeof(tyre->torusRadius));
        }
    }
    BikeRemoteAeroStep(remote);
    // Only the wheels probe the ground between states; the other parts'
    // poses are read where a state or setup poses them anew.
    BikeRemoteMoveWheels(remote);
    GroundSprings(remote, dt, snapped);
    return 0;
}

int BikeRemotePostStep(RemoteBike* remote)
{
    if (!remote->active || !remote->body)
        return 0;
    LocalBike* bike = &remote->bike;
    BikeStepState& s = bike->step;
    float speed = 0.0f;
    VehFollowReadBody(remote->body, &remote->centre, &s.chassisPose, &s.velocity, &speed, &s.angularVelocity,
                      &s.angularVelocityLocal);
    bike->derived.speed = speed;
    BikeRemoteUpdateWake(remote);
    return 0;
}

void BikeRemoteUpdateWake(RemoteBike* remote)
{
    PhysWorld* w = remote->world;
    if (!w || PhyWorldReadsWakes(w))
        BikeUpdateWake(&remote->bike);
    else
        w->wakesBehind = 1;
}

void BikeRemoteRefreshWakes(PhysWorld* w)
{
    HandleTable* list = w->vehicles[VEH_BIKE_REMOTE];
    const int n = HndCount(list);
    for (int i = 0; i < n; i++)
        BikeUpdateWake(&static_cast<RemoteBike*>(HndGetAt(list, i, nullptr))->bike);
}
