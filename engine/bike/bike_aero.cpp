// Aerodynamics of a local bike, at the end of its pre-step: body drag, lift
// and side forces at pressure centres that move with the rider, rotational
// air damping and the slipstream of other vehicles' wakes; the wings' drag
// and downforce; and the resistance of the track's drag boxes (gravel beds)
// around each wheel. Every force acts on the chassis.
#include "engine/bike/bike_drive.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

Mat4 ChassisPose(const LocalBike* bike)
{
    return BikeChassisPoseAt(bike, &bike->massState.chassisCentre);
}

// Air velocity over the chassis, in its frame.
Vec3 RelativeAir(const LocalBike* bike, const Mat4& chassis)
{
    Vec3 v = V3(dBodyGetLinearVel(bike->chassis.body));
    if (bike->world)
        v = v - bike->world->weather.wind;
    return ToFrame(chassis, v);
}

void AddForce(dBodyID body, const Mat4& frame, Vec3 local, Vec3 at)
{
    const Vec3 f = FromFrame(frame, local);
    dBodyAddForceAtPos(body, f.x, f.y, f.z, at.x, at.y, at.z);
}

// Air density at point p behind the other vehicles' wakes: the thinnest wins.
float WakeDensity(const LocalBike* bike, Vec3 p, float rho)
{
    float out = rho;
    if (!bike->world)
        return out;
    for (const BikeWake* w = bike->world->wakes; w; w = w->next) {
        if (w == &bike->wake || !w->active || !(w->length > 0.0f) || !(w->width > 0.0f) || !(w->height > 0.0f))
            continue;
        Vec3 q;
        Mat4TransformPoint(&q, &w->pose, &p);
        const float behind = -q.z;
        if (behind < 0.0f || behind >= w->length || std::fabs(q.x) >= w->width / 2.0f ||
            std::fabs(q.y) >= w->height / 2.0f)
            continue;
        const float a = std::pow(std::fabs(q.x / (w->width / 2.0f)), 3.0f);
        const float b = (behind / w->length) * (behind / w->length);
        const float candidate = (1.0f - (1.0f - a) * (1.0f - b) * 0.5f) * rho;
        if (candidate < out)
            out = candidate;
    }
    return out;
}

} // namespace

int BikeAeroStep(LocalBike* bike, float dt)
{
    (void)dt;
    const BikeAero& ae = bike->aero;
    const BikeRider& rider = bike->rider;
    dBodyID body = bike->chassis.body;
    if (!body)
        return 0;
    const Mat4 chassis = ChassisPose(bike);
    // s: how far a standing rider's body has risen off the seat (0 seated, 1
    // at the full 0.18 m); his body lifts the pressure centres with it. The
    // seat's own few millimetres of squash move nothing that matters.
    const double p = rider.pitch, l = rider.lean, s = rider.standRatio, t = rider.standRatio;
    // Rider kinds beyond the standing ones sit like a road rider.
    const bool standing = BikeRiderStandingKind(rider.kind);
    const BikeGeometry& g = bike->geometry;

    Vec3 drag = g.pressureCenter;
    if (standing)
        drag.y += static_cast<float>(0.05 * s);
    else
        drag.x += static_cast<float>(((2.0 - p) / 3.0 * 0.08 + 0.04) * l);
    const Vec3 dragAt = PointFromFrame(chassis, drag);

    const float rho = bike->world ? bike->world->weather.airDensity : 1.225f;
    const float r = WakeDensity(bike, dragAt, rho);
    bike->drive.aero.airDensity = r;
    const Vec3 u = RelativeAir(bike, chassis);

    double fz;
    if (u.z <= 0.0f)
        fz = ae.dragAft * 0.5 * ae.areaZ * r * u.z * u.z;
    else if (rider.fallen)
        fz = -0.5 * ae.cx * ae.areaZ * r * u.z * u.z;
    else if (standing)
        fz = -0.5 * (ae.minCdA + (ae.maxCdA - ae.minCdA) * t) * r * u.z * u.z;
    else
        fz = -0.5 * (ae.maxCdA - (ae.maxCdA - ae.minCdA) * (p + 1.0) / 3.0) * r * u.z * u.z;
    const double lift = u.z > 0.0f ? 0.5 * ae.cl * ae.areaZ * r * u.z * u.z : 0.0;
    AddForce(body, chassis, Vec3{0.0f, static_cast<float>(lift), static_cast<float>(fz)}, dragAt);

    Vec3 lat = g.pressureCenterLat;
    if (standing) {
        lat.y += static_cast<float>(0.05 * s);
        lat.z += static_cast<float>(0.1 * p);
    }
    const double fx =
        u.x > 0.0f ? -0.5 * ae.dragRight * ae.areaX * r * u.x * u.x : 0.5 * ae.dragLeft * ae.areaX * r * u.x * u.x;
    AddForce(body, chassis, Vec3{static_cast<float>(fx), 0.0f, 0.0f}, PointFromFrame(chassis, lat));

    Vec3 vert = g.pressureCenterVert;
    if (standing && p > 0.0)
        vert.z += static_cast<float>(0.1 * p);
    const double fy =
        u.y > 0.0f ? -0.5 * ae.dragUp * ae.areaY * r * u.y * u.y : 0.5 * ae.dragDown * ae.areaY * r * u.y * u.y;
    AddForce(body, chassis, Vec3{0.0f, static_cast<float>(fy), 0.0f}, PointFromFrame(chassis, vert));

    const Vec3 w = ToFrame(chassis, V3(dBodyGetAngularVel(body)));
    const double rot[3] = {ae.rotX, ae.rotY, ae.rotZ};
    const float wi[3] = {w.x, w.y, w.z};
    float tq[3];
    for (int i = 0; i < 3; i++)
        tq[i] = static_cast<float>(rot[i] * (wi[i] < 0.0f ? wi[i] * wi[i] : -(wi[i] * wi[i])));
    const Vec3 torque = FromFrame(chassis, Vec3{tq[0], tq[1], tq[2]});
    dBodyAddTorque(body, torque.x, torque.y, torque.z);
    return 0;
}

namespace {

// One wing's drag and downforce at point, for the chassis pose and the air
// over the chassis in its frame, u; both wings see the same.
void WingForce(LocalBike* bike, const Mat4& chassis, const Vec3& u, double alpha, const Vec3& point)
{
    const BikeAero& ae = bike->aero;
    const double q = (u.z > 0.0f ? 1.0 : 0.0) * bike->drive.aero.airDensity * u.z * u.z;
    const double D = (std::fabs(alpha) + ae.wingBase) * ae.wingCd * q;
    double L = 0.0;
    if (alpha < ae.wingCritical && alpha + ae.wingBase >= 0.0)
        L = (alpha + ae.wingBase) * ae.wingCl * q;
    AddForce(bike->chassis.body, chassis, Vec3{0.0f, static_cast<float>(-L), static_cast<float>(-D)}, point);
    bike->drive.aero.wingDrag += static_cast<float>(D);
    bike->drive.aero.wingDownforce += static_cast<float>(L);
}

double AngleOfAttack(const Vec3& u)
{
    return std::atan2(u.y, u.z) * MTH_RAD_TO_DEG;
}

} // namespace

int BikeWingForce(LocalBike* bike, const Vec3* point)
{
    const Mat4 chassis = ChassisPose(bike);
    const Vec3 u = RelativeAir(bike, chassis);
    WingForce(bike, chassis, u, AngleOfAttack(u), *point);
    return 0;
}

int BikeWingsStep(LocalBike* bike, float dt)
{
    (void)dt;
    if (!bike->aero.wingsValid || !bike->chassis.body)
        return 0;
    const Mat4 chassis = ChassisPose(bike);
    const Vec3 u = RelativeAir(bike, chassis);
    const double alpha = AngleOfAttack(u);
    const Vec3 points[2] = {bike->geometry.wingLeft, bike->geometry.wingRight};
    for (int i = 0; i < 2; i++) {
        if (bike->drive.aero.wingDisabled[i])
            continue;
        WingForce(bike, chassis, u, alpha, PointFromFrame(chassis, points[i]));
    }
    return 0;
}

void BikeBoxDragCallback(const BoxOverlap* overlap, const Mat4* queryFrame, const Vec3* centre)
{
    (void)queryFrame;
    LocalBike* bike = reinterpret_cast<LocalBike*>(static_cast<uintptr_t>(overlap->user));
    if (!bike || !bike->chassis.body)
        return;
    const Mat4& frame = overlap->frame;
    const Vec3 v = ToFrame(frame, V3(dBodyGetLinearVel(bike->chassis.body)));
    const double k = (3.0 - 2.0 * overlap->value) * 300.0;
    const double a = overlap->size[0], b = overlap->size[1], c = overlap->size[2];
    auto resist = [k](float s) { return (s > 0.0f ? -0.5 * k : 0.5 * k) * s * s; };
    const Vec3 f = {static_cast<float>(b * c * resist(v.x)), static_cast<float>(a * c * resist(v.y)),
                    static_cast<float>(a * b * resist(v.z))};
    AddForce(bike->chassis.body, frame, f, *centre);
}

int BikeWheelBoxDrag(LocalBike* bike, float dt)
{
    (void)dt;
    if (!bike->world)
        return 0;
    for (int i = 0; i < 2; i++) {
        const TyreData* t = bike->wheels[i].tyre;
        if (!t || !bike->wheels[i].body)
            continue;
        PreparedBox q;
        std::memset(&q, 0, sizeof(q));
        q.user = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(bike));
        q.frame = bike->contact[i].tyre_frame;
        const float rc = static_cast<float>(t->torusRadius), R = static_cast<float>(t->radius);
        q.localMin[0] = -rc, q.localMax[0] = rc;
        q.localMin[1] = -R, q.localMax[1] = R;
        q.localMin[2] = -R, q.localMax[2] = R;
        PhyTrackBoxQuery(bike->world, &q, BikeBoxDragCallback);
    }
    return 0;
}
