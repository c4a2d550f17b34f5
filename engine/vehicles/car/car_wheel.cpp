// The car's wheel step and tyre forces. The ground, soil, grip, slip, heat
// and track-mark laws are the ones the kart shares (veh_wheel, veh_tread);
// the constants and the rolling radius here are the car's, and its wheels are
// bodies of their own.
#include "engine/vehicles/car/car_wheel.h"

#include "engine/core/vec_ops.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/veh_tyre_step.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr float kSoilWidthFactor = 10.0f;
constexpr float kSoilExponent = 1.0f; // a linear soil spring
constexpr VehTyreLaw kLaw = {{1, 1}, 0.00001f, 20.0f};
constexpr float kLowSpeedGain = 1000.0f;

int WheelCount(const LocalCar* car)
{
    return 2 * std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// A force or point that is not a number never reaches a body.
void AddForceAt(dBodyID body, Vec3 f, Vec3 at)
{
    if (body && Finite(f) && Finite(at))
        dBodyAddForceAtPos(body, f.x, f.y, f.z, at.x, at.y, at.z);
}

Vec3 BodyVector(const dReal* v)
{
    return Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// The wheel body's spin about its own axis (its frame's x).
float SpinOf(const CarWheel* wh)
{
    if (!wh->body)
        return 0.0f;
    const dReal* r = dBodyGetRotation(wh->body);
    const Vec3 axis{static_cast<float>(r[0]), static_cast<float>(r[4]), static_cast<float>(r[8])};
    return Dot(BodyVector(dBodyGetAngularVel(wh->body)), axis);
}

// A pedal past its dead zone, over what is left of its travel; a dead zone of
// the whole travel or more never brakes.
float PastDeadZone(float input, float zone)
{
    if (input <= zone || !(zone < 1.0f))
        return 0.0f;
    return (input - zone) / (1.0f - zone);
}

void Brakes(LocalCar* car, int w)
{
    CarWheel* wh = &car->wheels[w];
    const CarBrakeData& b = car->brakes;
    const CarInputs& in = car->drive.inputs;
    const float bias = b.biasValue;
    const float s = w < 2 ? bias : 1.0f - bias;
    const int lev = b.leverageCurrent;
    const float leverage = lev >= 0 && lev < CAR_MAX_BRAKE_CHOICES ? static_cast<float>(b.leverages[lev].ratio) : 1.0f;
    const bool hand = b.handbrake.valid && w >= 2;
    const int driven = CarWheelDriven(car, w);
    float command, share;
    if (driven) {
        command = s * in.brake * b.pressureFactor;
        if (hand)
            command += in.handbrake * b.handbrakeFactor;
        share = s * in.brake;
    } else {
        const float pedal = PastDeadZone(in.brake, b.deadZone * leverage);
        command = pedal * s * b.pressureFactor;
        if (hand)
            command += PastDeadZone(in.handbrake, b.handbrake.leverageRatio * b.handbrake.deadZone) * b.handbrakeFactor;
        share = pedal * s;
    }
    wh->brakePressure = command;
    wh->brakeShare = share;
    wh->brakeTorque = wh->brakePressureToTorque * command;
    car->drive.wheels[w].brakeTorque = wh->brakeTorque;
    if (driven || !wh->joint)
        return;
    // Undriven wheels hold against their spin through the wheel joint.
    const dReal fmax = std::max(0.0f, wh->friction + wh->brakeTorque);
    if (dJointGetType(wh->joint) == dJointTypeHinge2) {
        dJointSetHinge2Param(wh->joint, dParamVel2, 0);
        dJointSetHinge2Param(wh->joint, dParamFMax2, std::isfinite(fmax) ? fmax : 0);
    } else {
        dJointSetHingeParam(wh->joint, dParamVel, 0);
        dJointSetHingeParam(wh->joint, dParamFMax, std::isfinite(fmax) ? fmax : 0);
    }
}

float Pickup(float v)
{
    return Clampf(v, 0.0f, 1.0f);
}

int TyreForces(LocalCar* car, int w, float dt, float spin, VehTyreRecord* rec);

} // namespace

Vec3 CarChassisVelocity(const LocalCar* car)
{
    return car->chassisBody ? BodyVector(dBodyGetLinearVel(car->chassisBody)) : Vec3{0.0f, 0.0f, 0.0f};
}

Vec3 CarChassisAngularVelocity(const LocalCar* car)
{
    return car->chassisBody ? BodyVector(dBodyGetAngularVel(car->chassisBody)) : Vec3{0.0f, 0.0f, 0.0f};
}

VehTyreRecord* CarWheelRecord(LocalCar* car, int wheel)
{
    if (wheel < 0 || wheel >= WheelCount(car))
        return nullptr;
    return VehFittedTyreRecord(&car->sets, &car->tyres, car->fittedSet, wheel);
}

int CarWheelDriven(const LocalCar* car, int wheel)
{
    const int a = wheel / 2;
    const CarDrivelineData& d = car->driveline;
    if (d.driveTrain == CAR_DRIVE_AWD)
        return a == d.front.axle || a == d.rear.axle;
    return a == d.main.axle;
}

int CarWheelContact(LocalCar* car, int wheel, float normalSpeed, const Vec3* point, const Vec3* normal)
{
    (void)car, (void)wheel, (void)normalSpeed, (void)point, (void)normal;
    return 0;
}

int CarWheelStep(LocalCar* car, int w, float dt)
{
    if (w < 0 || w >= WheelCount(car))
        return 0;
    CarWheel* wh = &car->wheels[w];
    const TyreParams& t = wh->tyre;
    const float omega = SpinOf(wh);
    const float R = std::fabs(omega) / static_cast<float>(MTH_TWO_PI) * t.radiusRps + t.radius;
    wh->effectiveRadius = R;
    wh->radialStiffness = t.springFactor * wh->pressure + t.springBase;

    const VehTreadContact tread = VehWheelGround(wh, car->world, wh->upright, R, t.treadWidth);
    wh->previousContact = wh->contact;
    wh->contact = tread.contact;

    const VehSoilLaw law = {kSoilWidthFactor, kSoilExponent, car->chassisMass};
    Vec3 at;
    if (VehWheelLoad(wh, law, tread, R, wh->radialStiffness, &wh->penetration, &wh->sink, dt, &at))
        AddForceAt(wh->body, wh->contactNormal * wh->load, at);

    // The body's spin and the fitted record are as they were: the forces so
    // far only add to the body's accumulators.
    VehTyreRecord* rec = CarWheelRecord(car, w);
    TyreForces(car, w, dt, omega, rec);
    if (rec) {
        const VehTreadCooling cooling = {wh->airHeatFactor, wh->speedHeatFactor, wh->coreHeatFactor,
                                         wh->waterHeatFactor};
        const float air = car->world ? car->world->weather.airTemperature : 20.0f;
        VehTreadCool(rec, &wh->core, air, Length(CarChassisVelocity(car)), &cooling, dt);
    }
    wh->pressure = VehHotPressure(wh->coldPressure, wh->core, wh->referenceTemperature);
    Brakes(car, w);
    return 0;
}

namespace {

// The tyre forces of wheel w spinning at spin with its fitted record rec (may
// be null), as CarTyreForces gives them: the wheel step has both at hand.
int TyreForces(LocalCar* car, int w, float dt, float spin, VehTyreRecord* rec)
{
    CarWheel* wh = &car->wheels[w];
    const TyreParams& t = wh->tyre;
    // The relaxation lengths scale with the tyre's nominal radius.
    const float scale = t.mf.R0 / 0.3f;
    const VehRelaxation relax = {0.2f * scale,  0.6f * scale,  0.08f, 0.5f, std::numeric_limits<float>::max(),
                                 kLowSpeedGain, kLowSpeedGain, 2.5f};
    // The rolling radius a third of the way from the unloaded one to the
    // load point.
    const float r = wh->effectiveRadius;
    const auto rolling = [r, spin](float d) { return (r - (r - d) / 3.0f) * spin; };
    VehTyreSolved s;
    if (!VehTyreSolve(wh, &car->wheelOut, w, rec, wh->upright, kLaw, relax, rolling, 0.0f, dt, &s))
        return 1;
    const CarTyreForcesOut& out = s.out;
    wh->mx = std::isfinite(out.Mx) ? out.Mx : 0.0f;
    wh->my = std::isfinite(out.My) ? out.My : 0.0f;
    wh->mz = std::isfinite(out.Mz) ? out.Mz : 0.0f;
    const Mat4& K = s.motion.frame;
    const float water = VehWaterDrag(wh->surfaceClass, wh->wetness, t.treadWidth, s.motion.velocity.z);
    AddForceAt(wh->body, FromFrame(K, Vec3{s.fy, 0.0f, s.fx + water}), wh->loadPoint);
    if (wh->body) {
        dBodyAddRelTorque(wh->body, wh->my, 0, 0);
        // The front wheels' aligning moment reaches the driver through the
        // steering column instead.
        const Vec3 m = FromFrame(K, Vec3{0.0f, wh->mz, 0.0f});
        if (w >= 2 && Finite(m) && Finite(wh->loadPoint))
            OdeBodyAddTorqueAtPos(wh->body, m.x, m.y, m.z, wh->loadPoint.x, wh->loadPoint.y, wh->loadPoint.z);
    }
    VehTyreHeatAndMarks(wh, car->world, rec, kLaw, s, wh->waterHeatFactor, dt);

    const float d = std::fabs(s.rollingSpeed) * dt;
    const int c = wh->surfaceClass;
    wh->marblesPickup = Pickup(wh->marblesPickup + (wh->marbles * 0.024f - 0.004f) * d);
    if (c == 4) {
        wh->grassPickup = Pickup(wh->grassPickup + 0.005f * d);
        wh->sandPickup = Pickup(wh->sandPickup - 0.001f * d);
    } else if (c == 5) {
        wh->sandPickup = Pickup(wh->sandPickup + 0.005f * d);
        wh->grassPickup = Pickup(wh->grassPickup - 0.001f * d);
    } else {
        wh->grassPickup = Pickup(wh->grassPickup - 0.001f * d);
        wh->sandPickup = Pickup(wh->sandPickup - 0.001f * d);
    }
    const bool dirty = c == 7 || c == 10 || c == 11;
    wh->dirtPickup = Pickup(wh->dirtPickup + (dirty ? 0.0005f : -0.0001f) * d);
    return 0;
}

} // namespace

int CarTyreForces(LocalCar* car, int w, float dt)
{
    if (w < 0 || w >= WheelCount(car))
        return 1;
    return TyreForces(car, w, dt, SpinOf(&car->wheels[w]), CarWheelRecord(car, w));
}

int CarGroundPlane(LocalCar* car)
{
    const Mat4& M = car->chassisPose;
    const CarWheel* c = car->wheels;
    const Vec3 rear = (c[2].contactPoint + c[3].contactPoint) * 0.5f;
    const Vec3 front = (c[0].contactPoint + c[1].contactPoint) * 0.5f;
    const Vec3 left = (c[0].contactPoint + c[2].contactPoint) * 0.5f;
    const Vec3 right = (c[1].contactPoint + c[3].contactPoint) * 0.5f;
    const Vec3 f = Unit(front - rear, Col(M, 2));
    const Vec3 l = Unit(right - left, Col(M, 0) * -1.0f);
    // Left is +x, so forward x (left to right) points into the ground: the
    // normal is turned to the car's upper side, where heights count positive.
    Vec3 n = Unit(Cross(f, l), Col(M, 1));
    if (Dot(n, Col(M, 1)) < 0.0f)
        n = -n;
    MthPlaneFromPointNormal(&car->groundPlane, &rear, &n);
    car->groundPlaneValid = 1;
    return 0;
}

int CarWheelReset(LocalCar* car, int w)
{
    if (w < 0 || w >= WheelCount(car))
        return 1;
    CarWheel* wh = &car->wheels[w];
    wh->contact = wh->previousContact = wh->validProbe = 0;
    for (VehWheelProbe& p : wh->probes)
        p.valid = 0;
    wh->contactAngle = 0.0f;
    wh->penetration = wh->sink = wh->load = 0.0f;
    wh->shares[0] = wh->shares[1] = wh->shares[2] = 0.0f;
    wh->loadedRadius = wh->effectiveRadius = wh->tyre.radius;
    VehTyreClear(wh, &car->wheelOut, w);
    TyreParams& t = wh->tyre;
    t.mf.mu_scale_x = t.mf.mu_scale_y = t.mf.shape_scale_y = 1.0f;
    return 0;
}
