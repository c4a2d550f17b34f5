// Body aerodynamics with slipstream, diffuser, wings and the wake of a car.
// Every force goes to the chassis body at a world point.
#include "engine/vehicles/car/car_aero.h"

#include "engine/core/debug_assert.h"
#include "engine/core/str.h"
#include "engine/core/vec_ops.h"
#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_wheel.h"
#include "engine/vehicles/veh_body.h"

#include <cmath>

namespace {

// Turns the chassis velocity through the air into forces and a torque on the chassis body.
// CarAeroStep stores the air density it finds in car->airDensity and CarWingForces reads it from
// there, so the body step has to run before the wing steps of the same frame. Both add to
// car->aeroSums, and each new vertical force pulls the shared pressure centre toward its own
// point. CarWakeUpdate fills the car's own wake record, while WakeDensity walks the world's wake
// list to find how much the air is thinned.
void AddForceAt(dBodyID body, Vec3 f, Vec3 at)
{
    // One sum tests three components at once, since a NaN or infinity in any of them survives the
    // addition.
    if (body && std::isfinite(f.x + f.y + f.z) && std::isfinite(at.x + at.y + at.z))
        dBodyAddForceAtPos(body, f.x, f.y, f.z, at.x, at.y, at.z);
}

Vec3 Wind(const LocalCar* car)
{
    return car->world ? car->world->weather.wind : Vec3{0.0f, 0.0f, 0.0f};
}

// The car's motion through the air, in its own frame.
Vec3 AirVelocity(const LocalCar* car)
{
    // Wind comes off in world axes before the turn into the chassis frame: 30 forward with a
    // tailwind of 5 gives z = 25.
    return ToFrame(car->chassisPose, CarChassisVelocity(car) - Wind(car));
}

Vec3 At(const LocalCar* car, const float* p)
{
    return PointFromFrame(car->chassisPose, Vec3{p[0], p[1], p[2]});
}

// Quadratic drag along one axis with c toward + and cNeg toward -.
float Quadratic(float c, float cNeg, float u)
{
    // The result opposes the motion on both sides: with both coefficients 1, u = 2 gives -2 and u
    // = -2 gives +2. Density and area are left to the caller.
    return u > 0.0f ? -0.5f * c * u * u : 0.5f * cNeg * u * u;
}

// The thinnest air that any other vehicle's active wake leaves at p.
float WakeDensity(const LocalCar* car, Vec3 p, float air)
{
    float rho = air;
    if (!car->world)
        return rho;
    for (const BikeWake* w = car->world->wakes; w; w = w->next) {
        // The negated comparisons also reject NaN sizes, and a zero width or length would be a
        // divisor below.
        if (w == &car->wake || !w->active || !(w->length > 0.0f) || !(w->width > 0.0f) || !(w->height > 0.0f))
            continue;
        Vec3 q;
        Mat4TransformPoint(&q, &w->pose, &p);
        // The wake trails along its own -z, so d is the distance behind its origin.
        const float d = -q.z, hw = 0.5f * w->width;
        if (!(d >= 0.0f && d < w->length && std::fabs(q.x) < hw && std::fabs(q.y) < 0.5f * w->height))
            continue;
        const float x = std::fabs(q.x / hw), e = d / w->length;
        const float factor = 1.0f - (1.0f - x * x * x) * (1.0f - e * e) * 0.8f;
        // Overlapping wakes do not multiply; the strongest one counts.
        rho = std::fmin(rho, factor * air);
    }
    return rho;
}

// Moves the centre of pressure toward point by force's share of the lift sum.
void ShiftPressureCentre(CarAeroSums* s, float force, Vec3 point)
{
    if (!(std::fabs(s->lift) > 0.001f))
        return;
    // The caller must have added force to s->lift already. A first force then gets w = 1 and takes
    // the centre to its own point; 100 that brings the sum to 400 moves it a quarter of the way.
    const float w = force / s->lift;
    s->pressureCentre = s->pressureCentre * (1.0f - w) + point * w;
}

// Sets lost flag of wing's surface when the first part called name came off.
void CheckPart(LocalCar* car, CarWingState* ws, int surface, const char* name)
{
    for (int i = 0; i < car->parts.count; i++) {
        const DetachablePart& p = car->parts.parts[i];
        if (StrICmp1252(p.name, name) == 0) {
            // The flag is set here and not cleared when the part is back; CarWingReset does that.
            if (p.isDetached)
                ws->lost[surface] = 1;
            return;
        }
    }
}

// Rises linearly from 0 at the ground to 1 at optDistance, then falls along half a cosine to 0 at
// maxDistance. With 0.1 and 0.5, a height of 0.05 gives 0.5, and so does 0.3. The order of the
// tests keeps both divisors above zero.
float DiffuserHeightFactor(const CarDiffuserData& d, float h)
{
    if (h < 0.0f)
        return 0.0f;
    if (h < d.optDistance)
        return h / d.optDistance;
    if (h < d.maxDistance)
        return static_cast<float>((std::cos(MTH_PI * (h - d.optDistance) / (d.maxDistance - d.optDistance)) + 1.0) *
                                  0.5);
    return 0.0f;
}

} // namespace

int CarAeroStep(LocalCar* car)
{
    const Mat4& M = car->chassisPose;
    const CarAeroData& a = car->aero;
    CarAeroSums& sums = car->aeroSums;
    dBodyID body = car->chassisBody;
    const Vec3 p1 = At(car, car->geometry.pressureCentre);
    const Vec3 p2 = At(car, car->geometry.pressureCentre2);
    const float air = car->world ? car->world->weather.airDensity : 1.225f;
    // One density, sampled at the first pressure centre, serves the whole body and later the
    // wings.
    const float rho = WakeDensity(car, p1, air);
    car->airDensity = rho;
    const Vec3 u = AirVelocity(car);
    const float q = 0.5f * rho * u.z * u.z;

    float fz, drag = 0.0f, lift = 0.0f;
    // Air from behind takes the other branch: it pushes forward with its own factor, and lift and
    // the drag sum get nothing.
    if (u.z > 0.0f) {
        fz = -a.drag * a.area[2] * q;
        drag = fz;
        lift = a.lift * a.area[2] * q;
    } else {
        fz = a.factors[5] * a.area[2] * q;
    }
    AddForceAt(body, FromFrame(M, Vec3{0.0f, 0.0f, fz}), p1);
    AddForceAt(body, FromFrame(M, Vec3{0.0f, lift, 0.0f}), p1);

    // Quadratic already holds the factor 0.5, so rho goes in plain here and not as q.
    const float fx = Quadratic(a.factors[0], a.factors[1], u.x) * a.area[0] * rho;
    const float fy = Quadratic(a.factors[2], a.factors[3], u.y) * a.area[1] * rho;
    const Vec3 side = FromFrame(M, Vec3{fx, fy, 0.0f});
    AddForceAt(body, side, p2);

    float vertical = lift;
    Vec3 point = p2;
    if (a.diffuser.valid && car->groundPlaneValid) {
        const float fd = u.z > 0.0f ? a.diffuser.lift * a.area[2] * q : 0.0f;
        const Vec3 p3 = At(car, car->geometry.diffuser);
        const float k = DiffuserHeightFactor(a.diffuser, MthPlaneDistance(&p3, &car->groundPlane));
        AddForceAt(body, FromFrame(M, Vec3{0.0f, fd * k, 0.0f}), p3);
        vertical = fd * k;
        point = p3;
    }

    const Vec3 w = ToFrame(M, CarChassisAngularVelocity(car));
    // Damping grows with the square of the spin about each chassis axis; the sign factor restores
    // the direction that squaring loses.
    const Vec3 tau = {-VehSign(w.x) * w.x * w.x * a.rotation[0], -VehSign(w.y) * w.y * w.y * a.rotation[1],
                      -VehSign(w.z) * w.z * w.z * a.rotation[2]};
    const Vec3 tw = FromFrame(M, tau);
    if (body && std::isfinite(tw.x + tw.y + tw.z))
        dBodyAddTorque(body, tw.x, tw.y, tw.z);

    sums.drag += drag;
    // The sum has to take in this force before ShiftPressureCentre divides by it.
    sums.lift += vertical;
    sums.lastForcePoint = point;
    sums.bodySideForce = side;
    sums.bodyLiftForce = FromFrame(M, Vec3{0.0f, vertical, 0.0f});
    ShiftPressureCentre(&sums, vertical, point);
    return 0;
}

int CarWingStep(LocalCar* car, int i, float dt)
{
    MRV_ASSERT(i == 0 || i == 1); // front, rear
    const int slot = i == 0 ? 0 : 1;
    const CarWingData& wing = car->wings[slot];
    CarWingState* ws = &car->wingState[slot];
    if (!wing.valid)
        return 0;
    const CarGeometry& g = car->geometry;
    if (i == 0) {
        // An undivided front wing uses the left mounting point and lost flag 0 alone.
        if (!wing.split) {
            CheckPart(car, ws, 0, "wingf");
            if (!ws->lost[0]) {
                const Vec3 p = At(car, g.wingFrontLeft);
                CarWingForces(car, 0, &p);
            }
            return 0;
        }
        CheckPart(car, ws, 0, "wingfl");
        CheckPart(car, ws, 1, "wingfr");
        for (int k = 0; k < 2; k++) {
            if (ws->lost[k])
                continue;
            // Each half applies the full data of wing 0 at its own point, so losing one half
            // removes half of the wing's force.
            const Vec3 p = At(car, k == 0 ? g.wingFrontLeft : g.wingFrontRight);
            CarWingForces(car, 0, &p);
        }
        return 0;
    }
    // Position runs from 0 to 1: a command of 1 at velocity 0.5 moves it 0.005 in a step of 0.01.
    // It moves even when the wing turns out to be lost below.
    if (wing.movable)
        ws->position = Clampf(ws->position + ws->moveCommand * wing.moveVelocity * dt, 0.0f, 1.0f);
    CheckPart(car, ws, 0, "wingr");
    if (ws->lost[0])
        return 0;
    Vec3 local{g.wingRear[0], g.wingRear[1], g.wingRear[2]};
    if (wing.movable)
        local = local + (Vec3{g.wingRear2[0], g.wingRear2[1], g.wingRear2[2]} - local) * ws->position;
    const Vec3 p = PointFromFrame(car->chassisPose, local);
    return CarWingForces(car, i, &p);
}

int CarWingForces(LocalCar* car, int i, const Vec3* point)
{
    const int slot = i == 0 ? 0 : 1;
    const CarWingData& wing = car->wings[slot];
    const float angle = car->wingState[slot].angle;
    const Mat4& M = car->chassisPose;
    const float rho = car->airDensity;
    const Vec3 u = AirVelocity(car);
    const float f = u.z > 0.0f ? 1.0f : 0.0f;
    // Angle of attack in degrees: the slope of the airflow in the chassis y-z plane plus the
    // wing's set angle.
    const float A = static_cast<float>(std::atan2(u.y, u.z) * MTH_RAD_TO_DEG) + angle;
    // The factor f removes the drag when air comes from behind; the angle counts by size, so
    // tilting either way adds drag.
    const float D = (std::fabs(A) + wing.aoaBase) * wing.dragSlope * f * rho * u.z * u.z;
    const float S = wing.areaLat * (u.x > 0.0f ? -0.5f : 0.5f) * rho * u.x * u.x;
    dBodyID body = car->chassisBody;
    AddForceAt(body, FromFrame(M, Vec3{S, 0.0f, -D}), *point);

    // The lift sees the air along the wing's own yawed chord.
    const float cy = wing.yawCos, sy = wing.yawSin;
    const Vec3 v = {u.x * cy - u.z * sy, u.y, u.x * sy + u.z * cy};
    const float f2 = v.z > 0.0f ? 1.0f : 0.0f;
    const float A2 = static_cast<float>(std::atan2(v.y, v.z) * MTH_RAD_TO_DEG) + angle;
    float L = 0.0f;
    // Lift exists only from -aoaBase up to, but not including, aoaCritical, and drops straight to
    // 0 outside. With 5 and 15, an angle of 10 gives 15 times the slope, and 15 gives nothing.
    if (A2 < wing.aoaCritical && A2 + wing.aoaBase >= 0.0f)
        L = (A2 + wing.aoaBase) * wing.liftSlope * f2 * rho * v.z * v.z;
    AddForceAt(body, FromFrame(M, Vec3{0.0f, -L, 0.0f}), *point);

    CarAeroSums& sums = car->aeroSums;
    sums.drag -= D;
    // L presses the car down, so it enters the sums as a negative lift, and the same -L must go to
    // ShiftPressureCentre.
    sums.lift -= L;
    ShiftPressureCentre(&sums, -L, *point);
    return 0;
}

void CarWingReset(LocalCar* car, int i)
{
    const int slot = i == 0 ? 0 : 1;
    const CarWingData& wing = car->wings[slot];
    CarWingState* ws = &car->wingState[slot];
    ws->angle = VehRangeValue(&wing.angle, wing.angleCurrent);
    ws->lost[0] = ws->lost[1] = 0;
    if (wing.movable) {
        ws->position = 0.5f;
        ws->moveCommand = 0.0f;
    }
}

int CarWakeUpdate(LocalCar* car)
{
    // The record keeps its last contents in this case.
    if (!car->running)
        return 1;
    BikeWake& w = car->wake;
    const Vec3 v = CarChassisVelocity(car);
    const float speed = Length(v);
    w.velocity = v;
    Vec3 d;
    // A car at rest has no direction of travel, so the chassis z axis stands in.
    if (Vec3Normalize(&d, &v) != 0 || !std::isfinite(d.x + d.y + d.z))
        d = Col(car->chassisPose, 2);
    // Length grows with the square of speed: 2 at a speed of 10, 50 at 50. At rest it is 0, and
    // WakeDensity skips such a wake.
    w.length = speed * speed * 0.02f;
    VehWakePose(&w.pose, d, At(car, car->geometry.pressureCentre));
    w.width = 1.8f;
    w.height = 1.0f;
    return 0;
}

int CarAccelStep(LocalCar* car, float dt)
{
    const Vec3 v = CarChassisVelocity(car);
    // A step without time gives zero acceleration, yet the velocity is still stored for the next
    // call.
    const Vec3 a = dt > 0.0f ? (v - car->previousVelocity) * (1.0f / dt) : Vec3{0.0f, 0.0f, 0.0f};
    car->previousVelocity = v;
    car->acceleration = ToFrame(car->chassisPose, a) * (1.0f / 9.81f);
    return 0;
}
