// The remote bike's step: the body is pulled toward the extrapolated received
// pose by spring-damper forces and torques (or snapped to it when far off),
// its wheels rest on the ground through springs refreshed at 50 Hz, and the
// parts are posed for drawing. Nothing is allocated here.
#include "engine/bike/remote_bike.h"

#include "engine/bike/bike_pose.h"
#include "engine/bike/bike_step.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/veh_body.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kSnapDistance = 1.5f; // m, horizontal
constexpr float kSnapAngle = 90.0f;   // degrees
constexpr float kGroundTick = 0.02f;  // s between ground queries
constexpr float kFuelDensity = 0.74f; // kg per litre

Vec3 Translation(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}

Vec3 Column(const Mat4& m, int c)
{
    return Vec3{m.m[c], m.m[4 + c], m.m[8 + c]};
}

Mat4 Mul(const Mat4& a, const Mat4& b)
{
    Mat4 m;
    Mat4Mul(&m, &a, &b);
    return m;
}

Mat4 Inverse(const Mat4& a)
{
    Mat4 m;
    Mat4InverseRigid(&m, &a);
    return m;
}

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

void BikeRemoteSetMass(const RemoteBike* remote, const Mat4* frame, dMass* total)
{
    const LocalBike& bike = remote->bike;
    const BikeGeometry& g = bike.geometry;
    const BikeStepState& s = bike.step;
    const Mat4 inv = Inverse(*frame);
    dMassSetZero(total);

    dMass m;
    dMassSetZero(&m);
    if (bike.chassis.mass > 0.0) {
        const Vec3& ci = bike.chassis.inertia;
        dMassSetParameters(&m, static_cast<dReal>(bike.chassis.mass), 0, 0, 0, ci.x, ci.y, ci.z, 0, 0, 0);
    }
    const Mat4 chassis = Mul(inv, s.chassisPose);
    AddPart(total, &m, chassis, g.chassisMass);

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
        AddPart(total, &m, chassis, g.fuel);
    }

    BoxMass(&m, bike.steering.mass, bike.steering.inertiaBox);
    AddPart(total, &m, Mul(inv, s.steerPose), g.steerMass);
    if (g.frontKind != BIKE_FRONT_RIGID) {
        BoxMass(&m, bike.frontSuspension.mass, bike.frontSuspension.inertiaBox);
        AddPart(total, &m, Mul(inv, s.forkPose), g.fsuspMass);
    }
    if (g.rearKind != BIKE_REAR_HARDTAIL) {
        BoxMass(&m, bike.rearSuspension.mass, bike.rearSuspension.inertiaBox);
        AddPart(total, &m, Mul(inv, s.swingarmPose), g.rsuspMass);
    }
    for (int i = 0; i < 2; i++) {
        const TyreData* t = bike.wheels[i].tyre;
        if (!t || !(t->mass > 0.0))
            continue;
        dMassSetParameters(&m, static_cast<dReal>(t->mass), 0, 0, 0, t->inertia.x, t->inertia.y, t->inertia.z, 0, 0, 0);
        AddPart(total, &m, Mul(inv, s.wheelPose[i]), Vec3{0.0f, 0.0f, 0.0f});
    }
    if (!bike.rider.fallen) {
        BoxMass(&m, bike.rider.bodyMass, bike.rider.bodyBox);
        AddPart(total, &m, chassis, g.riderMass);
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
        dBodySetMass(remote->body, &total);
    PhyCollSetShiftOffsets(&remote->bike.chassis.collision, &remote->centre);
}

void BikeRemoteUpdatePartOffsets(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    const Mat4 toBody = Inverse(BodyFrame(remote));
    PhyCollSetSetOffsets(&bike->steering.collision, &bike->step.steerPose, &toBody);
    if (bike->geometry.frontKind != BIKE_FRONT_RIGID)
        PhyCollSetSetOffsets(&bike->frontSuspension.collision, &bike->step.forkPose, &toBody);
    if (bike->geometry.rearKind != BIKE_REAR_HARDTAIL)
        PhyCollSetSetOffsets(&bike->rearSuspension.collision, &bike->step.swingarmPose, &toBody);
}

void BikeRemoteSetGeomOffsets(RemoteBike* remote)
{
    LocalBike* bike = &remote->bike;
    const Mat4 toBody = Inverse(BodyFrame(remote));
    for (int i = 0; i < 2; i++) {
        dGeomID geom = bike->wheels[i].geom;
        if (!geom)
            continue;
        // The cylinder's axis is its z; the wheel turns about its x.
        Mat4 local = Mul(toBody, bike->step.wheelPose[i]);
        Mat4RotateY(&local, 90.0f);
        dMatrix3 r = {local.m[0], local.m[1], local.m[2], 0,          local.m[4],  local.m[5],
                      local.m[6], 0,          local.m[8], local.m[9], local.m[10], 0};
        dGeomSetOffsetPosition(geom, local.m[3], local.m[7], local.m[11]);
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
    BikeComputeGeometry(bike, &tel, &in);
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

void BikeRemoteMoveParts(RemoteBike* remote)
{
    BikeStepState& s = remote->bike.step;
    const Mat4& b = s.chassisPose;
    s.steerPose = Mul(b, remote->parts[0]);
    s.forkPose = Mul(b, remote->parts[1]);
    s.swingarmPose = Mul(b, remote->parts[2]);
    s.wheelPose[0] = Mul(b, remote->parts[3]);
    s.wheelPose[1] = Mul(b, remote->parts[4]);
}

// ---- the follower ---------------------------------------------------------------

// Puts the body at the received rotation at p with velocity v.
static void Snap(RemoteBike* remote, const Mat4& target, const Vec3& v, const Vec3& w)
{
    BikeStepState& s = remote->bike.step;
    s.chassisPose = target;
    s.velocity = v;
    float speed = 0.0f;
    Vec3Length(&speed, &v);
    remote->bike.derived.speed = speed;
    s.angularVelocity = w;
    remote->prevError = Vec3{0.0f, 0.0f, 0.0f};
    remote->prevAngleError = Vec3{0.0f, 0.0f, 0.0f};
    PhySetBodyPose(remote->body, &s.chassisPose, &remote->centre);
    dBodySetLinearVel(remote->body, v.x, v.y, v.z);
    dBodySetAngularVel(remote->body, w.x, w.y, w.z);
    remote->lastTick = -1;
}

static float Clamp(float v, float limit)
{
    return std::clamp(v, -limit, limit);
}

static void Follow(RemoteBike* remote, float dt)
{
    LocalBike* bike = &remote->bike;
    BikeStepState& s = bike->step;
    // A silent peer: the pose is held where the last state leads, at rest.
    const bool held = remote->sinceReceipt >= kRemoteMaxExtrapolation;
    const float t = held ? kRemoteMaxExtrapolation : remote->sinceReceipt;

    Quat q0, dq, q;
    QuatFromMat4(&q0, &remote->pose);
    QuatDerivative(&dq, &q0, &remote->angularVelocity);
    q = Quat{q0.x + t * dq.x, q0.y + t * dq.y, q0.z + t * dq.z, q0.w + t * dq.w};
    QuatNormalize(&q, &q);
    Mat4 target;
    Mat4Identity(&target);
    QuatToMat4(&target, &q);
    Vec3 aw;
    Mat4RotateVec(&aw, &remote->pose, &remote->acceleration);
    const Vec3 p0 = Translation(remote->pose);
    const Vec3& v = remote->velocity;
    const Vec3 pt = {p0.x + v.x * t + 0.5f * aw.x * t * t, p0.y + v.y * t + 0.5f * aw.y * t * t,
                     p0.z + v.z * t + 0.5f * aw.z * t * t};
    target.m[3] = pt.x;
    target.m[7] = pt.y;
    target.m[11] = pt.z;

    const Vec3 cur = Translation(s.chassisPose);
    const Vec3 e = {pt.x - cur.x, pt.y - cur.y, pt.z - cur.z};
    const Vec3 eRate = {(e.x - remote->prevError.x) / dt, (e.y - remote->prevError.y) / dt,
                        (e.z - remote->prevError.z) / dt};
    remote->prevError = e;
    Vec3 eulerTarget, eulerCur;
    Mat4ToEuler(&eulerTarget, &target);
    Mat4ToEuler(&eulerCur, &s.chassisPose);
    const float a[3] = {static_cast<float>(MthAngleDiffDeg(eulerTarget.x, eulerCur.x)),
                        static_cast<float>(MthAngleDiffDeg(eulerTarget.y, eulerCur.y)),
                        static_cast<float>(MthAngleDiffDeg(eulerTarget.z, eulerCur.z))};
    const float prev[3] = {remote->prevAngleError.x, remote->prevAngleError.y, remote->prevAngleError.z};
    float aRate[3];
    for (int i = 0; i < 3; i++)
        aRate[i] = static_cast<float>(MthAngleDiffDeg(a[i], prev[i]) / dt);
    remote->prevAngleError = Vec3{a[0], a[1], a[2]};

    if (std::fabs(e.x) > kSnapDistance || std::fabs(e.z) > kSnapDistance || std::fabs(a[0]) > kSnapAngle ||
        std::fabs(a[1]) > kSnapAngle || std::fabs(a[2]) > kSnapAngle) {
        const Vec3 vt = held ? Vec3{0.0f, 0.0f, 0.0f} : Vec3{v.x + aw.x * t, v.y + aw.y * t, v.z + aw.z * t};
        const Vec3 wt = held ? Vec3{0.0f, 0.0f, 0.0f} : remote->angularVelocity;
        Snap(remote, target, vt, wt);
        return;
    }

    const float m = remote->mass;
    const float k = 200.0f * m;
    const float dampH = 2.0f * std::sqrt(k * m);
    const float dampV = 2.0f * std::sqrt(0.1f * k * m);
    const float limit = 1.5f * k;
    dBodyAddForce(remote->body, Clamp(k * e.x + dampH * eRate.x, limit), Clamp(0.1f * k * e.y + dampV * eRate.y, limit),
                  Clamp(k * e.z + dampH * eRate.z, limit));

    dMass mass;
    dBodyGetMass(remote->body, &mass);
    const double i1 = mass.I[0], i2 = mass.I[5], i3 = mass.I[10];
    const double perDegree = MTH_RAD_TO_DEG;
    const double gain[3] = {10.0 * i1, 5.0 * (i1 + i2), 10.0 * i3};
    const double damping[3] = {2.0 * std::sqrt(572.9577950560105 * i1 * i1) / perDegree,
                               2.0 * std::sqrt(286.47889752800525 * (i1 + i2) * i2) / perDegree,
                               2.0 * std::sqrt(572.9577950560105 * i3 * i3) / perDegree};
    float torque[3];
    for (int i = 0; i < 3; i++)
        torque[i] =
            Clamp(static_cast<float>(gain[i] * a[i] + damping[i] * aRate[i]), static_cast<float>(50.0 * gain[i]));
    // About the Euler axes of the current pose: yaw about the vertical, pitch
    // about x turned by the yaw, roll about z turned by yaw and pitch.
    Mat4 turn;
    Mat4FromEuler(&turn, 0.0f, eulerCur.y, 0.0f);
    const Vec3 pitchAxis = Column(turn, 0);
    Mat4FromEuler(&turn, eulerCur.x, eulerCur.y, 0.0f);
    const Vec3 rollAxis = Column(turn, 2);
    dBodyAddTorque(remote->body, torque[0] * pitchAxis.x + torque[2] * rollAxis.x,
                   torque[1] + torque[0] * pitchAxis.y + torque[2] * rollAxis.y,
                   torque[0] * pitchAxis.z + torque[2] * rollAxis.z);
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
    const Vec3 y = Column(s.chassisPose, 1);
    Vec3Scale(&up, &y, f);
    dBodyAddForceAtPos(remote->body, up.x, up.y, up.z, at.x, at.y, at.z);
}

// ---- ground springs ----------------------------------------------------------------

static void GroundSprings(RemoteBike* remote, float dt)
{
    const LocalBike& bike = remote->bike;
    const float m = remote->mass;
    remote->sinceTick += dt;
    const int tick = static_cast<int>(remote->clock / kGroundTick);
    const bool newTick = tick > remote->lastTick;
    const bool afterSnap = remote->lastTick < 0;
    if (newTick)
        remote->lastTick = tick;
    for (int i = 0; i < 2; i++) {
        RemoteWheelGround& w = remote->wheels[i];
        const TyreData* tyre = bike.wheels[i].tyre;
        if (!tyre || !(tyre->radius > 0.0)) {
            w.contact = 0;
            continue;
        }
        w.k = 400.0f * m;
        w.c = std::sqrt(0.5f * m * w.k);
        const float rc = static_cast<float>(tyre->torusRadius);
        Mat4 hub;
        BikeHubFrame(&hub, &bike.step.wheelPose[i]);
        const Vec3 low = {0.0f, rc - static_cast<float>(tyre->radius), 0.0f};
        Vec3 L;
        Mat4TransformPoint(&L, &hub, &low);
        if (newTick) {
            const int was = w.contact;
            const Vec3 prevPoint = w.tickPoint;
            w.contact = 0;
            w.force = Vec3{0.0f, 0.0f, 0.0f};
            if (PhyGroundContact(remote->world, L.x, L.z, L.y, 0, &w.ground) != 0)
                continue;
            const Vec3 n = {w.ground.normal[0], w.ground.normal[1], w.ground.normal[2]};
            const Vec3 p = {w.ground.x, w.ground.height, w.ground.z};
            Plane plane;
            MthPlaneFromPointNormal(&plane, &p, &n);
            Vec3 foot;
            const float d = static_cast<float>(MthPlaneProject(&plane, &L, &foot)) - rc;
            if (!(d < 0.0f))
                continue;
            const float since = remote->sinceTick > 0.0f ? remote->sinceTick : dt;
            const float rate = afterSnap ? 0.0f : (d - w.penetration) / since;
            const float f = std::clamp(-(d * w.k) - rate * w.c, -w.k / 2.0f, w.k / 2.0f);
            Vec3Scale(&w.force, &n, f);
            if (was && !afterSnap)
                w.pointVelocity = Vec3{(foot.x - prevPoint.x) / since, (foot.y - prevPoint.y) / since,
                                       (foot.z - prevPoint.z) / since};
            else
                w.pointVelocity = Vec3{0.0f, 0.0f, 0.0f};
            w.penetration = d;
            w.normal = n;
            w.contact = 1;
            w.point = foot;
            w.tickPoint = foot;
        } else if (w.contact) {
            Vec3MulAdd(&w.point, &L, &w.normal, -(w.penetration + rc));
        }
        if (w.contact)
            dBodyAddForceAtPos(remote->body, w.force.x, w.force.y, w.force.z, w.point.x, w.point.y, w.point.z);
    }
    if (newTick)
        remote->sinceTick = 0.0f;
    remote->clock += dt;
}

// A remote bike that can meet nothing in its world (a dedicated server has no
// local bike; without events remote bikes never touch each other) waits out
// of the collision pass: its body then moves no geometry bounds every step.
static void ParkWhenAlone(RemoteBike* remote)
{
    PhysWorld* w = remote->world;
    dGeomID space = reinterpret_cast<dGeomID>(remote->bike.space);
    if (!w || !space)
        return;
    constexpr unsigned kRemote = COLL_CAT_REMOTE_BIKE_BODY | COLL_CAT_REMOTE_BIKE_WHEEL;
    const unsigned category = static_cast<unsigned>(dGeomGetCategoryBits(space));
    const unsigned collide = static_cast<unsigned>(dGeomGetCollideBits(space));
    unsigned others = 0, othersCollide = 0;
    PhyWorldTopBits(w, kRemote, &others, &othersCollide);
    // Remote bikes carry the same bits: they meet each other when their own
    // collide bits name their own kind.
    const bool meets =
        (collide & others) != 0 || (category & othersCollide) != 0 || (collide & category & kRemote) != 0;
    PhyWorldParkSpace(w, remote->bike.space, meets ? 0 : 1);
}

int BikeRemotePreStep(RemoteBike* remote, float dt)
{
    if (!remote->active || !remote->body || !(dt > 0.0f))
        return 0;
    ParkWhenAlone(remote);
    remote->sinceReceipt = std::min(remote->sinceReceipt + dt, kRemoteMaxExtrapolation);
    Follow(remote, dt);
    BikeRemoteAeroStep(remote);
    BikeRemoteMoveParts(remote);
    GroundSprings(remote, dt);
    return 0;
}

int BikeRemotePostStep(RemoteBike* remote)
{
    if (!remote->active || !remote->body)
        return 0;
    LocalBike* bike = &remote->bike;
    BikeStepState& s = bike->step;
    PhyGetBodyMatrix(remote->body, &s.chassisPose, &remote->centre);
    const dReal* lv = dBodyGetLinearVel(remote->body);
    const dReal* av = dBodyGetAngularVel(remote->body);
    s.velocity = Vec3{static_cast<float>(lv[0]), static_cast<float>(lv[1]), static_cast<float>(lv[2])};
    s.angularVelocity = Vec3{static_cast<float>(av[0]), static_cast<float>(av[1]), static_cast<float>(av[2])};
    Mat4RotateVecInv(&s.angularVelocityLocal, &s.chassisPose, &s.angularVelocity);
    float speed = 0.0f;
    Vec3Length(&speed, &s.velocity);
    bike->derived.speed = speed;
    BikeUpdateWake(bike);
    return 0;
}
