// Body aerodynamics with slipstream, the wing and the drag boxes of a kart.
#include "engine/vehicles/kart/kart_aero.h"

#include "engine/core/str.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/core/vec_ops.h"

#include <cmath>
#include <cstdint>

namespace {

// A missing body counts as standing still, so the air speed callers need no null check of their
// own.
Vec3 BodyVelocity(dBodyID body)
{
    if (!body)
        return Vec3{0.0f, 0.0f, 0.0f};
    const dReal* v = dBodyGetLinearVel(body);
    return Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

Vec3 Wind(const LocalKart* kart)
{
    return kart->world ? kart->world->weather.wind : Vec3{0.0f, 0.0f, 0.0f};
}

// Kart velocity against the air in the central body's frame.
Vec3 AirVelocity(const LocalKart* kart)
{
    return ToFrame(kart->bodyPoses[1], BodyVelocity(kart->bodies[1]) - Wind(kart));
}

// Drops a force with a NaN or infinite component, since ODE would carry it into the body's
// velocity and from there into its pose.
void AddForceAt(dBodyID body, Vec3 f, Vec3 at)
{
    if (body && std::isfinite(f.x) && std::isfinite(f.y) && std::isfinite(f.z))
        dBodyAddForceAtPos(body, f.x, f.y, f.z, at.x, at.y, at.z);
}

// Quadratic drag along one axis: c against the motion.
float Quadratic(float c, float u)
{
    // Squaring loses the direction of u, so the sign is chosen first: c 2 at u 3 gives -9, at u -3
    // gives +9.
    return c * (u > 0.0f ? -0.5f : 0.5f) * u * u;
}

// The thinnest air any other vehicle's wake leaves at p.
float WakeDensity(const LocalKart* kart, Vec3 p, float rho)
{
    // Starts from the undisturbed density and only ever falls. Overlapping wakes do not add up;
    // the strongest one wins.
    float out = rho;
    if (!kart->world)
        return out;
    for (const BikeWake* w = kart->world->wakes; w; w = w->next) {
        // The kart's own wake is skipped, or it would slipstream itself. The size tests also keep
        // the divisions by width and length below from meeting zero.
        if (w == &kart->wake || !w->active || !(w->length > 0.0f) || !(w->width > 0.0f) || !(w->height > 0.0f))
            continue;
        Vec3 q;
        Mat4TransformPoint(&q, &w->pose, &p);
        const float d = -q.z;
        if (!(d >= 0.0f && d < w->length && std::fabs(q.x) < w->width && std::fabs(q.y) < w->height * 0.5f))
            continue;
        // The loss is greatest on the centre line at the wake's start, factor 0.6, and fades to
        // none at the sides and the far end. Halfway along and half the width out: 1 - 0.5 * 0.5 *
        // 0.4 = 0.9.
        const float factor = 1.0f - (1.0f - std::fabs(q.x) / w->width) * (1.0f - d / w->length) * 0.4f;
        if (factor * rho < out)
            out = factor * rho;
    }
    return out;
}

int DetachedBumpers(const LocalKart* kart)
{
    int n = 0;
    for (int i = 0; i < kart->parts.count; i++) {
        const DetachablePart& p = kart->parts.parts[i];
        if (p.isDetached && StrICmp1252(p.name, "fbumper") == 0)
            n++;
    }
    return n;
}

} // namespace

// Drag along z and lift act at the first pressure centre, the sideways and vertical drag at the
// second, so the two groups turn the body differently. Run it before KartWingForces in a step,
// which reads the airDensity stored here.
int KartBodyAeroStep(LocalKart* kart)
{
    const Mat4& M = kart->bodyPoses[1];
    const KartAero& a = kart->aero;
    const Vec3 p1 = PointFromFrame(M, kart->geometry.pressureCentre);
    const Vec3 p2 = PointFromFrame(M, kart->geometry.pressureCentre2);
    const float air = kart->world ? kart->world->weather.airDensity : 1.225f;
    const float rho = WakeDensity(kart, p1, air);
    kart->airDensity = rho;
    dBodyID body = kart->bodies[1];
    const Vec3 u = AirVelocity(kart);

    float fz, lift = 0.0f;
    // Moving backwards against the air: fz is positive, so it still opposes the motion, and there
    // is no lift.
    if (u.z <= 0.0f) {
        fz = a.drag[5] * 0.5f * a.area[2] * rho * u.z * u.z;
    } else {
        double c = a.cx;
        const KartDriverAnim& an = kart->anim;
        // Blends in from level 0.9 without a jump: 0.95 scales the drag by 0.95, a full 1.0 by
        // 0.9.
        if (an.handsOff && an.handsOffLevel > 0.9f)
            c *= 1.0 - ((an.handsOffLevel - 0.9) / 0.1) * 0.1;
        // Compounds per detached front bumper: none leaves the drag as it is, one makes it 1.5
        // times, two 2.25 times.
        c *= std::pow(1.5, DetachedBumpers(kart));
        fz = static_cast<float>(-0.5 * c * a.area[2] * rho * u.z * u.z);
        lift = a.cl * 0.5f * a.area[2] * rho * u.z * u.z;
    }
    AddForceAt(body, FromFrame(M, Vec3{0.0f, 0.0f, fz}), p1);
    const Vec3 liftWorld = FromFrame(M, Vec3{0.0f, lift, 0.0f});
    if (lift != 0.0f)
        AddForceAt(body, liftWorld, p1);

    const float fx = Quadratic(u.x > 0.0f ? a.drag[0] : a.drag[1], u.x) * a.area[0] * rho;
    const float fy = Quadratic(u.y > 0.0f ? a.drag[2] : a.drag[3], u.y) * a.area[1] * rho;
    const Vec3 side = FromFrame(M, Vec3{fx, fy, 0.0f});
    AddForceAt(body, side, p2);

    if (body) {
        const dReal* av = dBodyGetAngularVel(body);
        const Vec3 w =
            ToFrame(M, Vec3{static_cast<float>(av[0]), static_cast<float>(av[1]), static_cast<float>(av[2])});
        // The squared rate has no sign, so VehSign restores it and each torque works against its
        // own axis's spin.
        const Vec3 t = {-VehSign(w.x) * w.x * w.x * a.rot[0], -VehSign(w.y) * w.y * w.y * a.rot[1],
                        -VehSign(w.z) * w.z * w.z * a.rot[2]};
        const Vec3 tw = FromFrame(M, t);
        if (std::isfinite(tw.x) && std::isfinite(tw.y) && std::isfinite(tw.z))
            dBodyAddTorque(body, tw.x, tw.y, tw.z);
    }
    kart->aeroPoint = p2;
    // Holds the x and y drag only; the z drag is not part of it.
    kart->aeroForce = side;
    kart->aeroLift = liftWorld;
    return 0;
}

int KartWingStep(LocalKart* kart, float dt)
{
    const KartWing& wing = kart->wing;
    if (!wing.valid)
        return 0;
    // The position is a fraction of the travel: direction 1 at velocity 0.5 over 0.002 s adds
    // 0.001, and the clamp stops it at either end.
    if (wing.movable)
        kart->wingPosition = Clampf(kart->wingPosition + kart->wingMoveDirection * wing.moveVelocity * dt, 0.0f, 1.0f);
    // The first part named "wing" decides. The lost flag is latched and stays set until
    // KartWingReset clears it.
    for (int i = 0; i < kart->parts.count; i++) {
        const DetachablePart& p = kart->parts.parts[i];
        if (StrICmp1252(p.name, "wing") == 0) {
            if (p.isDetached)
                kart->wingLost = 1;
            break;
        }
    }
    if (kart->wingLost)
        return 0;
    Vec3 local = kart->geometry.wing;
    // Position 0 is the wing point, 1 is wing2, and 0.5 lies midway.
    if (wing.movable)
        local = local + (kart->geometry.wing2 - kart->geometry.wing) * kart->wingPosition;
    const Vec3 at = PointFromFrame(kart->bodyPoses[1], local);
    return KartWingForces(kart, &at);
}

int KartWingForces(LocalKart* kart, const Vec3* point)
{
    const KartWing& wing = kart->wing;
    const Mat4& M = kart->bodyPoses[1];
    const float rho = kart->airDensity;
    const Vec3 u = AirVelocity(kart);
    const float f = u.z > 0.0f ? 1.0f : 0.0f;
    // Angle of attack in degrees: sinking at 1 m/s while moving at 10 m/s gives about -5.7, so a
    // wing set to 10 meets the air at about 4.3.
    const float A = static_cast<float>(std::atan2(u.y, u.z) * MTH_RAD_TO_DEG) + kart->wingAngle;
    const float D = (std::fabs(A) + wing.aoaBase) * wing.cd * f * rho * u.z * u.z;
    const float S = wing.areaLat * (u.x > 0.0f ? -0.5f : 0.5f) * rho * u.x * u.x;
    dBodyID body = kart->bodies[1];
    AddForceAt(body, FromFrame(M, Vec3{S, 0.0f, -D}), *point);

    // The yaw offset turns the air velocity about y for the lift alone; drag and side force above
    // use the unturned one.
    const double yaw = wing.yawOffset * MTH_DEG_TO_RAD;
    const float cy = static_cast<float>(std::cos(yaw)), sy = static_cast<float>(std::sin(yaw));
    const Vec3 v = {u.x * cy - u.z * sy, u.y, u.x * sy + u.z * cy};
    const float f2 = v.z > 0.0f ? 1.0f : 0.0f;
    const float A2 = static_cast<float>(std::atan2(v.y, v.z) * MTH_RAD_TO_DEG) + kart->wingAngle;
    float L = 0.0f;
    // Lift grows from zero at -aoaBase and drops to nothing once the angle reaches aoaCritical,
    // which is the stall. With base 5 and critical 15, an angle of 5 counts as 10 and one of 15
    // gives none.
    if (A2 < wing.aoaCritical && A2 + wing.aoaBase >= 0.0f)
        L = (A2 + wing.aoaBase) * wing.cl * f2 * rho * v.z * v.z;
    if (L != 0.0f)
        AddForceAt(body, FromFrame(M, Vec3{0.0f, -L, 0.0f}), *point);
    return 0;
}

int KartWingReset(LocalKart* kart)
{
    kart->wingAngle = VehRangeValue(&kart->wing.angle, kart->wing.angleCurrent);
    kart->wingLost = 0;
    if (kart->wing.movable) {
        kart->wingPosition = 0.5f;
        kart->wingMoveDirection = 0.0f;
    }
    return 0;
}

void KartDragCallback(const BoxOverlap* overlap, const Mat4*, const Vec3*)
{
    auto* kart = reinterpret_cast<LocalKart*>(static_cast<uintptr_t>(overlap->user));
    if (!kart)
        return;
    const Mat4& F = overlap->frame;
    // Speed over the ground, without the wind, since this drag comes from the track's boxes.
    const Vec3 u = ToFrame(F, BodyVelocity(kart->bodies[1]));
    // An overlap value of 1 gives 300 and a value of 0 gives 900.
    const float c = (3.0f - 2.0f * overlap->value) * 300.0f;
    const float* s = overlap->size;
    // Each axis is scaled by the overlap's face across it, so x takes the y by z area.
    const Vec3 f = {Quadratic(c, u.x) * s[1] * s[2], Quadratic(c, u.y) * s[0] * s[2], Quadratic(c, u.z) * s[0] * s[1]};
    AddForceAt(kart->bodies[1], FromFrame(F, f), Origin(F));
}

static void KartDragQuery(LocalKart* kart, const Mat4& frame, Vec3 lo, Vec3 hi)
{
    PreparedBox q = {};
    // The kart travels through the query as an integer, and KartDragCallback turns it back into a
    // pointer.
    q.user = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(kart));
    q.frame = frame;
    q.localMin[0] = lo.x, q.localMin[1] = lo.y, q.localMin[2] = lo.z;
    q.localMax[0] = hi.x, q.localMax[1] = hi.y, q.localMax[2] = hi.z;
    PhyTrackBoxQuery(kart->world, &q, KartDragCallback);
}

int KartDragBoxStep(LocalKart* kart)
{
    if (!kart->world)
        return 0;
    const Mat4& M = kart->bodyPoses[1];
    const CollisionSet& set = kart->chassis.coll;
    // Spheres are queried as cubes of equal volume. The side is radius times the cube root of 4 pi
    // / 3, about 1.612, so radius 0.1 gives a half side of about 0.081.
    const float cube = static_cast<float>(std::cbrt(4.0 * MTH_PI / 3.0));
    for (int i = 0; i < set.sphereCount && i < COLL_SET_MAX_SPHERES; i++) {
        const CollSphere& s = set.spheres[i];
        Mat4 f = M;
        const Vec3 o = PointFromFrame(M, s.position);
        f.m[3] = o.x, f.m[7] = o.y, f.m[11] = o.z;
        const float h = 0.5f * s.radius * cube;
        KartDragQuery(kart, f, Vec3{-h, -h, -h}, Vec3{h, h, h});
    }
    for (int i = 0; i < set.boxCount && i < COLL_SET_MAX_BOXES; i++) {
        const CollBox& b = set.boxes[i];
        Mat4 f = M;
        const Vec3 o = PointFromFrame(M, b.position);
        f.m[3] = o.x, f.m[7] = o.y, f.m[11] = o.z;
        // Yaw is applied before pitch; swapping the two would tilt the box about a different axis.
        Mat4RotateY(&f, b.yaw);
        Mat4RotateX(&f, b.pitch);
        const Vec3 h = b.size * 0.5f;
        KartDragQuery(kart, f, -h, h);
    }
    for (const KartWheel& w : kart->wheels) {
        const float r = w.tyre.radius, hw = 0.5f * w.tyre.width;
        KartDragQuery(kart, w.levelFrame, Vec3{-hw, -r, -r}, Vec3{hw, r, r});
    }
    return 0;
}
