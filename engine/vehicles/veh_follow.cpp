// The follower of a received state and the ground springs of its wheels.
#include "engine/vehicles/veh_follow.h"
#include "engine/vehicles/veh_telemetry.h"

#include "engine/core/vec_ops.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_guard.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/platform/plat_log.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// The bike keeps its rider upright with a softer vertical pull and its own
// yaw gain, and snaps to the extrapolated rotation. A vertical error is left
// to that pull and the wheels' springs, up to the distance the pull closes
// within the claim check's margin; from further off it would drive the body
// faster than the guard lets one go.
const VehFollowParams kVehFollowBike = {
    .snapDistance = 1.5f,
    .snapVerticalDistance = 5.0f,
    .snapAngle = 90.0f,
    .snapExtrapolatedRotation = 1,
    .forceRate = 200.0f,
    .verticalShare = 0.1f,
    .forceClamp = 1.5f,
    .torqueGain = {10.0, 5.0, 10.0},
    .torqueStiffness = {572.9577950560105, 286.47889752800525, 572.9577950560105},
    .yawSumsInertia = 1,
    .torqueClamp = 50.0,
    .torqueClampByMass = 0,
    .torqueAxes = VEH_FOLLOW_AXES_EULER,
    .springRate = 400.0f,
    .springDamping = 1.0f,
    .dampingShare = 0.5f,
    .springClamp = 0.5f,
    .rateResetOnPlacement = 1,
    .clearDepthOffGround = 0,
};

// At 1.5 m of error the spring term alone reaches the 1.5 x gain force clamp, just where the snap
// takes over. Vertical and horizontal errors are treated alike here, unlike the bike's.
const VehFollowParams kVehFollowKart = {
    .snapDistance = 1.5f,
    .snapVerticalDistance = 1.5f,
    .snapAngle = 90.0f,
    .snapExtrapolatedRotation = 0,
    .forceRate = 200.0f,
    .verticalShare = 1.0f,
    .forceClamp = 1.5f,
    .torqueGain = {10.0, 10.0, 10.0},
    .torqueStiffness = {572.9577950560105, 572.9577950560105, 572.9577950560105},
    .yawSumsInertia = 0,
    .torqueClamp = 50.0,
    .torqueClampByMass = 0,
    .torqueAxes = VEH_FOLLOW_AXES_EULER,
    .springRate = 200.0f,
    .springDamping = 0.2f,
    .dampingShare = 0.25f,
    .springClamp = 1.0f,
    .rateResetOnPlacement = 0,
    .clearDepthOffGround = 1,
};

// The car's pitch and roll act about its own axes; its force and torque
// limits scale with its mass.
const VehFollowParams kVehFollowCar = {
    .snapDistance = 0.5f,
    .snapVerticalDistance = 0.5f,
    .snapAngle = 30.0f,
    .snapExtrapolatedRotation = 0,
    .forceRate = 100.0f,
    .verticalShare = 1.0f,
    .forceClamp = 1.0f,
    .torqueGain = {10.0, 10.0, 10.0},
    .torqueStiffness = {572.9577950560105, 572.9577950560105, 572.9577950560105},
    .yawSumsInertia = 0,
    .torqueClamp = 50.0,
    .torqueClampByMass = 1,
    .torqueAxes = VEH_FOLLOW_AXES_BODY,
    .springRate = 200.0f,
    .springDamping = 1.0f,
    .dampingShare = 0.25f,
    .springClamp = 0.0f,
    .rateResetOnPlacement = 0,
    .clearDepthOffGround = 1,
};

namespace {

// Measured on the follower's own clock, not in steps: at a step of 0.01 s about every second step
// probes, and at steps longer than a tick each one does.
constexpr float kGroundTick = 0.02f; // s between ground probes

bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; i++) {
        if (!std::isfinite(v[i]))
            return false;
    }
    return true;
}

// The rotation part is orthonormal and right-handed within the tolerance.
bool IsRotation(const float* m)
{
    // The matrix is stored row by row, so a column takes every fourth value; the position in slots
    // 3, 7 and 11 is left out.
    const Vec3 c[3] = {{m[0], m[4], m[8]}, {m[1], m[5], m[9]}, {m[2], m[6], m[10]}};
    for (int i = 0; i < 3; i++) {
        // Six pairs are enough, as the dot product is symmetric. A column against itself must give
        // 1, so its length may be off by about 0.005; two different columns must give 0.
        for (int j = i; j < 3; j++) {
            float d = 0.0f;
            Vec3Dot(&d, &c[i], &c[j]);
            if (std::fabs(d - (i == j ? 1.0f : 0.0f)) > kVehFollowRotationTolerance)
                return false;
        }
    }
    // A mirrored basis passes the dot products too: diag(1, 1, -1) is orthonormal, but its
    // determinant is -1.
    Vec3 x;
    Vec3Cross(&x, &c[0], &c[1]);
    float det = 0.0f;
    Vec3Dot(&det, &x, &c[2]);
    return det > 0.0f;
}

} // namespace

// The previous errors, the clock and the probe state stay as they are: a new state moves the
// target of a follower already running and does not restart it.
void VehFollowReceive(VehFollower* f, const float pose[16], const Vec3* velocity, const Vec3* acceleration,
                      const Vec3* angularVelocity)
{
    for (int i = 0; i < 12; i++)
        f->pose.m[i] = pose[i];
    // The last row is set here rather than copied, so the stored pose is affine whatever the
    // sender put there.
    f->pose.m[12] = f->pose.m[13] = f->pose.m[14] = 0.0f;
    f->pose.m[15] = 1.0f;
    f->velocity = *velocity;
    f->acceleration = *acceleration;
    f->angularVelocity = *angularVelocity;
    f->age = 0.0f;
    // Makes the next step work out the rotation, its rate and the world acceleration again;
    // without this it would extrapolate from the previous state's.
    f->derived = 0;
}

void VehFollowReceiveState(VehFollower* f, const RemoteVehicleState* s)
{
    const Vec3 velocity = {s->velocity[0], s->velocity[1], s->velocity[2]};
    const Vec3 acceleration = {s->acceleration[0], s->acceleration[1], s->acceleration[2]};
    const Vec3 angular = {s->angularVelocity[0], s->angularVelocity[1], s->angularVelocity[2]};
    VehFollowReceive(f, s->pose, &velocity, &acceleration, &angular);
}

int VehFollowStateFault(PhysWorld* world, const float pose[16], const float velocity[3], const float acceleration[3],
                        const float angularVelocity[3], const float* floats, int count)
{
    // The run of floats holds the velocities; what else the caller passes
    // for them (none for a fallen rider's acceleration) is finite.
    if (!AllFinite(floats, count))
        return PHY_FAULT_FAR;
    // Must come before the acceleration is turned below, since that uses these same rows as a
    // rotation.
    if (!IsRotation(pose))
        return PHY_FAULT_TURN;
    const float position[3] = {pose[3], pose[7], pose[11]};
    // Turned from the pose's frame into the world, so that the claim is judged along the path
    // VehFollowStep will extrapolate with accelerationWorld.
    float accel[3];
    for (int i = 0; i < 3; i++)
        accel[i] =
            pose[4 * i] * acceleration[0] + pose[4 * i + 1] * acceleration[1] + pose[4 * i + 2] * acceleration[2];
    // The speed and spin allowed are the guard's less the pull's share, which leaves room for what
    // the follower's forces add on top of the claim.
    return PhyGuardMotionFault(PhyGuardLimitsOf(world), position, velocity, accel, angularVelocity, kVehFollowMaxAge,
                               PHY_GUARD_SPEED - kVehFollowPullSpeed, PHY_GUARD_SPIN - kVehFollowPullSpin,
                               kVehFollowBodyReach);
}

int VehFollowRefuse(VehFollower* f, const PhysWorld* world, int kind, int globalId, const char* name,
                    const char* reason)
{
    // A result of 0 means this refusal is counted but not logged. The function returns 1 on both
    // paths, so a caller can pass its result straight on as "refused".
    int unsaid = 0;
    if (PhyGuardOnceMet(&f->refusals, world, &unsaid) == 0)
        return 1;
    char more[64] = "";
    if (unsaid > 0)
        std::snprintf(more, sizeof(more), " (and %d since the line before)", unsaid);
    PlatLogError("%s \"%s\" (vehicle %d of world %d) refused a state: %s%s", PhyGuardKindName(kind), name ? name : "",
                 globalId, world->id, reason, more);
    return 1;
}

// With lastTick at -1 and the clock at 0, the next ground step computes tick 0, which is greater,
// and so probes at once.
void VehFollowPlaced(VehFollower* f)
{
    f->prevError = Vec3{0.0f, 0.0f, 0.0f};
    f->prevAngleError = Vec3{0.0f, 0.0f, 0.0f};
    f->clock = 0.0f;
    f->lastTick = -1;
    f->sinceTick = 0.0f;
}

void VehFollowTakeReceived(VehFollower* f, Mat4* pose, Vec3* velocity, float* speed, Vec3* angular)
{
    *pose = f->pose;
    *velocity = f->velocity;
    *speed = Length(f->velocity);
    *angular = f->angularVelocity;
    // The caller is about to move the body, so errors measured from its old place would give the
    // next step a false rate and a kick of damping force.
    f->prevError = Vec3{0.0f, 0.0f, 0.0f};
    f->prevAngleError = Vec3{0.0f, 0.0f, 0.0f};
}

// dt must be above zero, since both error rates divide by it. The previous errors are updated even
// when the step ends in a snap; VehFollowSnapBody then clears them.
int VehFollowStep(VehFollower* f, const VehFollowParams* p, dBodyID body, float mass, const Mat4* current, float dt,
                  VehFollowSnap* snap)
{
    // At the cap the target stands still: a state received at 10 m/s without acceleration is held
    // 10 m ahead of its pose.
    f->age = std::min(f->age + dt, kVehFollowMaxAge);
    // A silent peer: the pose is held where the last state leads, at rest.
    const bool held = f->age >= kVehFollowMaxAge;
    const float t = held ? kVehFollowMaxAge : f->age;

    // The received state is extrapolated at every step until the next one
    // arrives: what follows from it alone is worked out once.
    if (!f->derived) {
        QuatFromMat4(&f->rotation, &f->pose);
        // Needs the rotation from the line above. All three derived values depend on the received
        // state alone, so they hold until the next VehFollowReceive.
        QuatDerivative(&f->rotationRate, &f->rotation, &f->angularVelocity);
        Mat4RotateVec(&f->accelerationWorld, &f->pose, &f->acceleration);
        f->derived = 1;
    }
    const Quat& q0 = f->rotation;
    const Quat& dq = f->rotationRate;
    // A straight step along the derivative lengthens the quaternion, so it is normalised before it
    // becomes a matrix. This is close for small turns and falls short of the full angle for large
    // ones.
    Quat q = {q0.x + t * dq.x, q0.y + t * dq.y, q0.z + t * dq.z, q0.w + t * dq.w};
    QuatNormalize(&q, &q);
    Mat4 target;
    Mat4Identity(&target);
    QuatToMat4(&target, &q);
    const Vec3& aw = f->accelerationWorld;
    const Vec3 p0 = Origin(f->pose);
    const Vec3& v = f->velocity;
    // Constant acceleration from the received position: 10 m/s with 2 m/s2 along it, at an age of
    // 0.5 s, leads 5 + 0.25 = 5.25 m ahead.
    const Vec3 pt = {p0.x + v.x * t + 0.5f * aw.x * t * t, p0.y + v.y * t + 0.5f * aw.y * t * t,
                     p0.z + v.z * t + 0.5f * aw.z * t * t};
    target.m[3] = pt.x;
    target.m[7] = pt.y;
    target.m[11] = pt.z;

    const Vec3 cur = Origin(*current);
    const Vec3 e = {pt.x - cur.x, pt.y - cur.y, pt.z - cur.z};
    // The change of the error is the target's speed relative to the body, so the damping below
    // resists only their difference: a body moving along with the target is not slowed.
    const Vec3 eRate = {(e.x - f->prevError.x) / dt, (e.y - f->prevError.y) / dt, (e.z - f->prevError.z) / dt};
    f->prevError = e;
    Vec3 eulerTarget, eulerCur;
    Mat4ToEuler(&eulerTarget, &target);
    Mat4 yawFrame, yawPitchFrame;
    // The two frames are kept for the end of the step, where they give the axes the torques act
    // about.
    Mat4ToEulerFrames(&eulerCur, current, &yawFrame, &yawPitchFrame);
    const float a[3] = {static_cast<float>(MthAngleDiffDeg(eulerTarget.x, eulerCur.x)),
                        static_cast<float>(MthAngleDiffDeg(eulerTarget.y, eulerCur.y)),
                        static_cast<float>(MthAngleDiffDeg(eulerTarget.z, eulerCur.z))};
    const float prev[3] = {f->prevAngleError.x, f->prevAngleError.y, f->prevAngleError.z};
    float aRate[3];
    // The change between two angle errors goes through the same angle difference as the errors
    // themselves, not a plain subtraction.
    for (int i = 0; i < 3; i++)
        aRate[i] = static_cast<float>(MthAngleDiffDeg(a[i], prev[i]) / dt);
    f->prevAngleError = Vec3{a[0], a[1], a[2]};

    // Two tests, not six: the largest error of each kind against its limit.
    const float off =
        std::max(std::max(std::fabs(e.x), std::fabs(e.z)) - p->snapDistance, std::fabs(e.y) - p->snapVerticalDistance);
    const float turned = std::max(std::max(std::fabs(a[0]), std::fabs(a[1])), std::fabs(a[2]));
    // off is the larger excess over the two position limits. For the bike, 1.2 m sideways and 4 m
    // up give max(-0.3, -1.0) = -0.3: no snap. An error exactly at its limit does not snap either.
    if (off > 0.0f || turned > p->snapAngle) {
        if (p->snapExtrapolatedRotation) {
            snap->pose = target;
        } else {
            // The rotation is the received one, but the position is still the extrapolated one.
            snap->pose = f->pose;
            snap->pose.m[3] = pt.x;
            snap->pose.m[7] = pt.y;
            snap->pose.m[11] = pt.z;
        }
        // A held target does not move, so the body is put there at rest; with the state's velocity
        // it would leave the target again at once.
        snap->velocity = held ? Vec3{0.0f, 0.0f, 0.0f} : Vec3{v.x + aw.x * t, v.y + aw.y * t, v.z + aw.z * t};
        snap->angularVelocity = held ? Vec3{0.0f, 0.0f, 0.0f} : f->angularVelocity;
        return 1;
    }

    const float m = mass;
    // For a kart of 150 kg: k = 30000 N/m, dampH = 2 sqrt(30000 x 150) = about 4243 N s/m, and the
    // limit is 45000 N. Scaling with mass makes the motion the same for any weight.
    const float k = p->forceRate * m;
    const float ky = p->verticalShare * k;
    const float dampH = 2.0f * std::sqrt(k * m);
    const float dampV = 2.0f * std::sqrt(p->verticalShare * k * m);
    const float limit = p->forceClamp * k;
    // Each component is clamped by itself, so at the limit the force may point away from the
    // error. The vertical one shares the horizontal limit, even where verticalShare softens its
    // gain.
    dBodyAddForce(body, std::clamp(k * e.x + dampH * eRate.x, -limit, limit),
                  std::clamp(ky * e.y + dampV * eRate.y, -limit, limit),
                  std::clamp(k * e.z + dampH * eRate.z, -limit, limit));

    dMass dm;
    dBodyGetMass(body, &dm);
    // ODE pads each row of a 3x3 matrix to four values, which puts the diagonal at 0, 5 and 10.
    const double inertia[3] = {dm.I[0], dm.I[5], dm.I[10]};
    const double perDegree = MTH_RAD_TO_DEG;
    float torque[3];
    for (int i = 0; i < 3; i++) {
        const double ig = i == 1 && p->yawSumsInertia ? inertia[0] + inertia[1] : inertia[i];
        const double gain = p->torqueGain[i] * ig;
        const double damping = 2.0 * std::sqrt(p->torqueStiffness[i] * ig * inertia[i]) / perDegree;
        // Without torqueClampByMass the limit is the torque of a 50 degree error. With it, a car
        // of 1000 kg gets 50000 N m on each axis, whatever its inertia.
        const double limitT = p->torqueClampByMass ? p->torqueClamp * m : p->torqueClamp * gain;
        const float limitF = static_cast<float>(limitT);
        torque[i] = std::clamp(static_cast<float>(gain * a[i] + damping * aRate[i]), -limitF, limitF);
    }
    // Yaw stays about the world's vertical here too; only pitch and roll are handed over in the
    // body's frame, which dBodyAddRelTorque turns into the world.
    if (p->torqueAxes == VEH_FOLLOW_AXES_BODY) {
        dBodyAddTorque(body, 0.0f, torque[1], 0.0f);
        dBodyAddRelTorque(body, torque[0], 0.0f, torque[2]);
        return 0;
    }
    // About the Euler axes of the current pose: yaw about the vertical, pitch
    // about x turned by the yaw, roll about z turned by yaw and pitch: the
    // frames the angles were read through, whose x and z columns a turn by
    // no angle about them would leave as they are.
    const Vec3 pitchAxis = Mat4Column(yawFrame, 0);
    const Vec3 rollAxis = Mat4Column(yawPitchFrame, 2);
    // The yaw axis is the world's y, so its torque enters the middle component alone; pitch and
    // roll spread over all three through their axes.
    dBodyAddTorque(body, torque[0] * pitchAxis.x + torque[2] * rollAxis.x,
                   torque[1] + torque[0] * pitchAxis.y + torque[2] * rollAxis.y,
                   torque[0] * pitchAxis.z + torque[2] * rollAxis.z);
    return 0;
}

int VehFollowSnapBody(VehFollower* f, dBodyID body, const VehFollowSnap* snap, const Vec3* centre, Mat4* pose,
                      Vec3* velocity, float* speed, Vec3* angular)
{
    *pose = snap->pose;
    *velocity = snap->velocity;
    *speed = Length(snap->velocity);
    *angular = snap->angularVelocity;
    f->prevError = Vec3{0.0f, 0.0f, 0.0f};
    f->prevAngleError = Vec3{0.0f, 0.0f, 0.0f};
    // The clock runs on after a snap; resetting the tick alone is enough to make the next ground
    // step probe.
    f->lastTick = -1;
    // The vehicle's own pose and motion are already written at this point, so a caller that gets 1
    // finds them at the snap although the body's velocities were not set.
    if (PhyGuardSetBodyPose(body, &snap->pose, centre) != 0)
        return 1;
    const Vec3& v = snap->velocity;
    const Vec3& w = snap->angularVelocity;
    dBodySetLinearVel(body, v.x, v.y, v.z);
    dBodySetAngularVel(body, w.x, w.y, w.z);
    return 0;
}

void VehFollowGroundSprings(VehFollower* f, const VehFollowParams* p, PhysWorld* world, dBodyID body, float mass,
                            VehGroundSpring* wheels, const VehGroundProbe* probes, int n, float dt, int snapped)
{
    const float m = mass;
    // Added before the probe, so that the time since the last one includes this step.
    f->sinceTick += dt;
    const int tick = static_cast<int>(f->clock / kGroundTick);
    const bool newTick = tick > f->lastTick;
    // Must be read before lastTick is overwritten, as -1 is what marks the first probe after a
    // placement. Old depths say nothing about a body just moved, so the rate then counts as zero.
    const bool reset = snapped || (p->rateResetOnPlacement && f->lastTick < 0);
    if (newTick)
        f->lastTick = tick;
    for (int i = 0; i < n; i++) {
        VehGroundSpring& w = wheels[i];
        const VehGroundProbe& probe = probes[i];
        if (!probe.valid) {
            w.contact = 0;
            continue;
        }
        w.k = p->springRate * m;
        // For a kart of 150 kg: k = 30000 N/m and c = 0.2 x sqrt(0.25 x 150 x 30000) = about 212 N
        // s/m.
        w.c = p->springDamping * std::sqrt(p->dampingShare * m * w.k);
        const float rc = probe.offset;
        const Vec3& L = probe.point;
        if (newTick) {
            // Kept because the contact is cleared next and set again only if this probe touches;
            // the foot's velocity needs to know whether the last one did.
            const int was = w.contact;
            const Vec3 prevPoint = w.tickPoint;
            w.contact = 0;
            w.force = Vec3{0.0f, 0.0f, 0.0f};
            if (PhyGroundContact(world, L.x, L.z, L.y, 0, &w.ground) != 0) {
                // Where the depth is not cleared, the last contact's depth stays, and the next
                // contact's rate is measured from it.
                if (p->clearDepthOffGround)
                    w.depth = 0.0f;
                continue;
            }
            const Vec3 normal = {w.ground.normal[0], w.ground.normal[1], w.ground.normal[2]};
            const Vec3 at = {w.ground.x, w.ground.height, w.ground.z};
            Plane plane;
            MthPlaneFromPointNormal(&plane, &at, &normal);
            Vec3 foot;
            // The offset moves the surface from the probe point out to the tread: a point 0.10 m
            // above the plane with an offset of 0.12 m gives d = -0.02, pressed in by 2 cm.
            const float d = static_cast<float>(MthPlaneProject(&plane, &L, &foot)) - rc;
            w.normal = normal;
            // Written as a negation so that a distance that is no number also counts as no
            // contact.
            if (!(d < 0.0f)) {
                if (p->clearDepthOffGround)
                    w.depth = 0.0f;
                continue;
            }
            const float since = f->sinceTick > 0.0f ? f->sinceTick : dt;
            const float rate = reset ? 0.0f : (d - w.depth) / since;
            const float limit = p->springClamp > 0.0f ? p->springClamp * w.k : INFINITY;
            // For that kart, going from -0.01 to -0.02 m in 0.02 s gives a rate of -0.5 m/s and a
            // force of 600 + 106 = 706 N along the normal. A wheel rising fast enough gets a
            // negative force, down to -limit.
            const float force = std::clamp(-(d * w.k) - rate * w.c, -limit, limit);
            Vec3Scale(&w.force, &normal, force);
            // Two feet from neighbouring probes are needed; after a gap or a jump the previous
            // point is stale and would give a false speed.
            if (was && !reset)
                w.pointVelocity = Vec3{(foot.x - prevPoint.x) / since, (foot.y - prevPoint.y) / since,
                                       (foot.z - prevPoint.z) / since};
            else
                w.pointVelocity = Vec3{0.0f, 0.0f, 0.0f};
            w.depth = d;
            w.contact = 1;
            w.point = foot;
            w.tickPoint = foot;
        } else if (w.contact) {
            // Between probes the force and depth are held, but the point moves with the wheel.
            // With a depth of -0.02 and an offset of 0.12 it lies 0.10 m from the probe point
            // against the normal, as the foot did.
            Vec3MulAdd(&w.point, &L, &w.normal, -(w.depth + rc));
        }
        // Added at every step, not only at probes, because ODE clears a body's forces after each
        // world step.
        if (w.contact)
            dBodyAddForceAtPos(body, w.force.x, w.force.y, w.force.z, w.point.x, w.point.y, w.point.z);
    }
    if (newTick)
        f->sinceTick = 0.0f;
    // Advanced last, so the first step after a placement still sees clock 0.
    f->clock += dt;
}

// k and c are left alone, as VehFollowGroundSprings sets them before it uses them. With no tyre or
// no ground below, the wheel is left without contact, depth or force.
void VehFollowProbeAtPlacing(PhysWorld* world, VehGroundSpring* wheel, const VehGroundProbe* probe)
{
    wheel->depth = 0.0f;
    wheel->contact = 0;
    wheel->force = Vec3{0.0f, 0.0f, 0.0f};
    wheel->pointVelocity = Vec3{0.0f, 0.0f, 0.0f};
    if (!probe->valid)
        return;
    const Vec3& g = probe->point;
    if (PhyGroundContact(world, g.x, g.z, g.y, 0, &wheel->ground) != 0)
        return;
    const SurfaceContact& ground = wheel->ground;
    const Vec3 normal = {ground.normal[0], ground.normal[1], ground.normal[2]};
    const Vec3 at = {ground.x, ground.height, ground.z};
    Plane plane;
    MthPlaneFromPointNormal(&plane, &at, &normal);
    const float d = static_cast<float>(MthPlaneDistance(&g, &plane)) - probe->offset;
    wheel->normal = normal;
    if (!(d < 0.0f))
        return;
    // Seeds the next probe: unless that one resets its rate, it measures the change of depth from
    // here instead of from zero.
    wheel->depth = d;
    wheel->contact = 1;
    // The point is the one PhyGroundContact found, not the probe point's foot on the plane as in
    // the running probe.
    wheel->point = wheel->tickPoint = at;
}

void VehFollowDisable(dSpaceID space, dBodyID body, DetachableParts* parts)
{
    // An ODE space is itself a geometry, so the cast is valid, and disabling the space takes all
    // it holds out of collision.
    dGeomDisable(reinterpret_cast<dGeomID>(space));
    dBodyDisable(body);
    for (int p = 0; p < parts->count; p++) {
        DetachablePart& part = parts->parts[p];
        // Either handle may be null for a part.
        if (part.detachedSpace)
            dGeomDisable(reinterpret_cast<dGeomID>(part.detachedSpace));
        if (part.detachedBody)
            dBodyDisable(part.detachedBody);
    }
}

void VehFollowHide(dSpaceID space, dBodyID body, int32_t* placed)
{
    // Makes a second call do nothing.
    if (!*placed)
        return;
    if (space)
        dGeomDisable(reinterpret_cast<dGeomID>(space));
    if (body)
        dBodyDisable(body);
    *placed = 0;
}

int VehFollowPlace(VehFollower* f, PhysWorld* world, dSpaceID space, dBodyID body, const Mat4* pose, const Vec3* centre,
                   const Vec3* v, const Vec3* w, VehGroundSpring* wheels, const VehGroundProbe* probes, int n,
                   int32_t* placed)
{
    // Comes first: if the pose is refused, nothing has been enabled, no wheel probed and *placed
    // not touched.
    if (PhyGuardSetBodyPose(body, pose, centre) != 0)
        return 1;
    dBodySetLinearVel(body, v->x, v->y, v->z);
    dBodySetAngularVel(body, w->x, w->y, w->z);
    dGeomEnable(reinterpret_cast<dGeomID>(space));
    dBodyEnable(body);
    // The probes must already be worked out for the new pose, since they are used as given here.
    for (int i = 0; i < n; i++)
        VehFollowProbeAtPlacing(world, &wheels[i], &probes[i]);
    *placed = 1;
    // Sets lastTick back to -1, so the first ground step probes again in spite of the probe just
    // made.
    VehFollowPlaced(f);
    PhyGuardBreakdownPlaced(&f->breakdowns, world);
    return 0;
}

void VehFollowSetParts(DetachableParts* parts, const int32_t* flags)
{
    // Flags past the vehicle's parts, or past those a state carries, are
    // not read.
    const int flagged = std::min(parts->count, static_cast<int>(REMOTE_KART_PARTS));
    for (int k = 0; k < flagged; k++)
        parts->parts[k].isDetached = flags[k] != 0 ? 1 : 0;
    // Runs over all the parts, not just the flagged ones, so that a part past the flags also has
    // its geometry agree with the mark it already had.
    for (int k = 0; k < parts->count; k++) {
        const DetachablePart& part = parts->parts[k];
        if (!part.attachedSpace)
            continue;
        if (part.isDetached)
            dGeomDisable(reinterpret_cast<dGeomID>(part.attachedSpace));
        else
            dGeomEnable(reinterpret_cast<dGeomID>(part.attachedSpace));
    }
}

void VehFollowReadBody(dBodyID body, const Vec3* centre, Mat4* pose, Vec3* velocity, float* speed, Vec3* angular,
                       Vec3* localAngular)
{
    // Read first, because the local angular velocity at the end is turned back through this pose.
    PhyGetBodyMatrix(body, pose, centre);
    const dReal* lv = dBodyGetLinearVel(body);
    const dReal* av = dBodyGetAngularVel(body);
    *velocity = Vec3{static_cast<float>(lv[0]), static_cast<float>(lv[1]), static_cast<float>(lv[2])};
    *speed = Length(*velocity);
    *angular = Vec3{static_cast<float>(av[0]), static_cast<float>(av[1]), static_cast<float>(av[2])};
    Mat4RotateVecInv(localAngular, pose, angular);
}

void VehFollowPutState(RemoteVehicleState* out, RemoteVehicleWheel* wheels, int active, const Mat4* pose,
                       const Vec3* velocity, const Vec3* angular, const VehGroundSpring* springs, int n,
                       int asphaltAsZero)
{
    out->active = active;
    std::memcpy(out->pose, pose->m, sizeof(out->pose));
    std::memcpy(out->velocity, velocity, sizeof(out->velocity));
    std::memcpy(out->angularVelocity, angular, sizeof(out->angularVelocity));
    for (int i = 0; i < n; i++) {
        const VehGroundSpring& g = springs[i];
        RemoteVehicleWheel& w = wheels[i];
        w.contact = g.contact;
        const int cls = g.ground.cls;
        w.surfaceClass = asphaltAsZero ? VehReportedClass(cls) : cls;
        // This is the foot the last probe found, not the point carried along between probes, so it
        // matches the normal and velocity beside it. Without contact these may be left from an
        // earlier probe: contact tells whether they hold.
        std::memcpy(w.contactPoint, &g.tickPoint, sizeof(w.contactPoint));
        std::memcpy(w.groundNormal, &g.normal, sizeof(w.groundNormal));
        std::memcpy(w.contactVelocity, &g.pointVelocity, sizeof(w.contactVelocity));
        w.wetness = g.ground.wetness;
    }
}
