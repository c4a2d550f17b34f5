// The kart's wheel step and tyre forces. The ground, soil, grip, slip, heat
// and track-mark laws are the ones the car shares (veh_wheel, veh_tread);
// the constants here are the kart's.
#include "engine/vehicles/kart/kart_wheel.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/core/vec_ops.h"
#include "engine/vehicles/veh_tyre_step.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Steps one wheel at a time: it finds the ground, pushes the load and tyre forces into the body
// that carries the wheel, and updates heat and pressure. Torques about the wheel's axis gather in
// tyreTorque, which is cleared each step before friction and tyre forces add to it. The front
// wheels then turn that sum and their brake into spin here, while for the rear pair it is left in
// the wheel record. KartWheelReset supplies the peak slips and cooling values and clears the
// contact history that the steps build on.
constexpr float kSoilWidthFactor = 50.0f;
constexpr float kSoilExponent = 2.0f;
constexpr VehRelaxation kRelax = {0.1f, 0.3f, 0.08f, 0.2f, 0.4f, 250.0f, 500.0f, 2.5f};
constexpr VehTyreLaw kLaw = {{0, 0}, 0.0001f, 30.0f};
constexpr VehTreadCooling kCooling = {0.002, 0.0008, 0.05, 0.0025};

dBodyID CarryingBody(const LocalKart* kart, int wheel)
{
    return kart->bodies[wheel < 2 ? 0 : 2];
}

// A force that is not a number never reaches a body.
void AddForceAt(dBodyID body, Vec3 f, Vec3 at)
{
    // Testing the sums is enough: one bad component makes the sum non-finite, and opposite
    // infinities add up to a NaN.
    if (body && std::isfinite(f.x + f.y + f.z) && std::isfinite(at.x + at.y + at.z))
        dBodyAddForceAtPos(body, f.x, f.y, f.z, at.x, at.y, at.z);
}

// The front wheels' brake torque this step.
float FrontBrakeTorque(LocalKart* kart, KartWheel* wh)
{
    const KartInputs& in = kart->inputs;
    switch (kart->brakes.brakingSystem) {
    case 1:
        wh->brakeShare = in.frontBrake;
        wh->brakePressure = kart->frontBrakePressureFactor * in.frontBrake;
        break;
    // One brake input is split by the bias held in the rear axle state: a bias of 0.6 and a brake
    // of 0.5 give the front a share of 0.3.
    case 2:
        wh->brakeShare = kart->rearAxleState.brakeBias * in.brake;
        wh->brakePressure = wh->brakeShare * kart->rearAxleState.brakePressureFactor;
        break;
    default:
        wh->brakeShare = wh->brakePressure = 0.0f;
        return 0.0f;
    }
    const float t = wh->brakePressure * wh->brakePressureToTorque;
    // The torque opposes the spin. A standing wheel gets the negative sign, and the lock test in
    // KartWheelStep keeps the brake from driving it backwards.
    return wh->spinSpeed >= 0.0f ? -t : t;
}

float ClampDirt(float v)
{
    return Clampf(v, 0.0f, 1.0f);
}

} // namespace

// The result points into the kart's own set, so heat and wear written through it stay with that
// set. It is null when no valid set is fitted, which callers must expect. The type is clamped to
// keep the table read in bounds.
VehTyreRecord* KartWheelRecord(LocalKart* kart, int wheel)
{
    if (wheel < 0 || wheel >= KART_WHEELS || kart->fittedSet < 0 || kart->fittedSet >= kart->sets.count ||
        kart->fittedSet >= VEH_TYRE_SETS)
        return nullptr;
    VehTyreSetSlot* slot = &kart->sets.slots[kart->fittedSet];
    const int type = std::clamp(slot->typeIndex, 0, VEH_TYRE_SET_TYPES - 1);
    const int i = VehTyreRecordIndex(&kart->tyres.types[type], wheel);
    if (i < 0 || i >= VEH_TYRE_RECORDS)
        return nullptr;
    return &slot->records[i];
}

int KartWheelAccClear(KartWheel* wheel)
{
    wheel->tyreTorque = 0.0f;
    return 0;
}

int KartWheelAccAdd(KartWheel* wheel, float torque)
{
    wheel->tyreTorque += torque;
    return 0;
}

int KartWheelAccAddForce(KartWheel* wheel, float force)
{
    wheel->tyreTorque += force * wheel->tyre.radius;
    return 0;
}

int KartWheelContact(LocalKart* kart, int wheel, float normalSpeed, const Vec3* point, const Vec3* normal)
{
    (void)kart, (void)wheel, (void)normalSpeed, (void)point, (void)normal;
    return 0;
}

int KartWheelStep(LocalKart* kart, int w, float dt)
{
    if (w < 0 || w >= KART_WHEELS)
        return 0;
    KartWheel* wh = &kart->wheels[w];
    const TyreParams& t = wh->tyre;
    // The tyre grows with speed: a spin of 62.83 is 10 turns per second, so with radiusRps 0.0001
    // and radius 0.13 it becomes 0.131.
    const float R = std::fabs(wh->spinSpeed) / static_cast<float>(MTH_TWO_PI) * t.radiusRps + t.radius;
    wh->effectiveRadius = R;
    // This uses the pressure set at the end of the previous step, so heating stiffens the tyre one
    // step later.
    wh->verticalStiffness = t.springFactor * wh->pressure + t.springBase;

    const VehTreadContact tread = VehWheelGround(wh, kart->world, wh->levelFrame, R, t.treadWidth);
    wh->penetration = tread.penetration;
    // The old flag must be saved before it is overwritten, as KartTyreForces needs contact in both
    // steps to advance the turn.
    wh->previousContact = wh->contact;
    wh->contact = tread.contact;

    const VehSoilLaw law = {kSoilWidthFactor, kSoilExponent, kart->mass};
    Vec3 at;
    if (VehWheelLoad(wh, law, tread, R, wh->verticalStiffness, &wh->previousPenetration, &wh->previousSink, dt, &at)) {
        AddForceAt(CarryingBody(kart, w), wh->contactNormal * wh->load, at);
        wh->loadNormal = wh->contactNormal;
    }

    KartWheelAccClear(wh);
    // A smooth friction torque against the spin, zero at rest and at most half the coefficient: at
    // a spin of 2, atan(1) / pi makes it a quarter.
    KartWheelAccAdd(wh, static_cast<float>(-wh->friction * std::atan(0.5 * wh->spinSpeed) / MTH_PI));
    KartTyreForces(kart, w, dt);

    VehTyreRecord* rec = KartWheelRecord(kart, w);
    if (rec) {
        const float air = kart->world ? kart->world->weather.airTemperature : 20.0f;
        VehTreadCool(rec, &wh->core, air, kart->speed, &wh->cooling, dt);
    }
    wh->pressure = VehHotPressure(wh->coldPressure, wh->core, wh->referenceTemperature);

    if (w < 2) {
        wh->brakeTorque = FrontBrakeTorque(kart, wh);
        const float inertia = t.inertia;
        // Compares the brake's impulse with the momentum the tyre leaves. With momentum 0.5, tyre
        // torque -10 and dt 0.01, 0.4 is left: a brake torque of -30 takes 0.3 and leaves 0.1,
        // while -50 would take 0.5 and so locks the wheel.
        if (std::fabs(wh->brakeTorque * dt) <= std::fabs(wh->tyreTorque * dt + wh->angularMomentum))
            wh->angularMomentum += (wh->tyreTorque + wh->brakeTorque) * dt;
        else
            wh->angularMomentum = 0.0f; // the brake would turn it back: locked
        wh->spinSpeed = inertia > 0.0f ? wh->angularMomentum / inertia : 0.0f;
        wh->angle += wh->spinSpeed * dt;
    }
    return 0;
}

int KartTyreForces(LocalKart* kart, int w, float dt)
{
    KartWheel* wh = &kart->wheels[w];
    const TyreParams& t = wh->tyre;
    const float spin = wh->spinSpeed;
    const auto rolling = [spin](float d) { return d * spin; };
    // Uses the turn rate of the last solve, as this step's is not known yet.
    if (wh->contact && wh->previousContact && dt > 0.0f)
        wh->turn += dt * wh->turnRate;
    VehTyreRecord* rec = KartWheelRecord(kart, w);
    VehTyreSolved s;
    if (!VehTyreSolve(wh, &kart->wheelOut, w, rec, wh->levelFrame, kLaw, kRelax, rolling, static_cast<float>(wh->turn),
                      dt, &s))
        return 1;
    wh->turnRate = s.out.zero;
    const float drag = VehWaterDrag(wh->surfaceClass, wh->wetness, t.treadWidth, s.motion.velocity.z);
    // The rolling moment is divided by the radius because the call multiplies by it again, while
    // drag and tyre force gain their lever there. With my -2, fx 100, no drag and radius 0.13 the
    // torque is -15.
    KartWheelAccAddForce(wh, (t.radius > 0.0f ? wh->my / t.radius : 0.0f) + drag - s.fx);
    dBodyID body = CarryingBody(kart, w);
    const Mat4& K = s.motion.frame;
    AddForceAt(body, FromFrame(K, Vec3{s.fy, 0.0f, s.fx}), wh->loadPoint);
    // The front wheels' mz is left out here; kart_step.h declares a separate step for the front
    // tyres' torque on the steering column.
    const Vec3 m = FromFrame(K, Vec3{0.0f, w < 2 ? 0.0f : wh->mz, -wh->mx});
    if (body && std::isfinite(m.x + m.y + m.z))
        dBodyAddTorque(body, m.x, m.y, m.z);
    VehTyreHeatAndMarks(wh, kart->world, rec, kLaw, s, wh->cooling.water, dt);

    const float x = std::fabs(s.rollingSpeed) * dt;
    const float wet = (1.0f + 2.0f * wh->wetness) * 0.004f * x;
    // Pickup goes by distance rolled, not time. Full marbles add 0.2 per metre, so 5 m fill the
    // tyre; on a clear track 0.004 per metre wears off, which takes 250 m.
    wh->marblesPickup = ClampDirt(wh->marblesPickup + (0.204f * wh->marbles - 0.004f) * x);
    // Grass coats the tyre fully in 50 m. Off it the dirt wears away, three times as fast at
    // wetness 1 as in the dry.
    wh->grassPickup =
        ClampDirt(wh->surfaceClass == SURF_CLASS_GRASS ? wh->grassPickup + 0.02f * x : wh->grassPickup - wet);
    wh->sandPickup = ClampDirt(wh->surfaceClass == SURF_CLASS_SAND ? wh->sandPickup + 0.02f * x : wh->sandPickup - wet);
    return 0;
}

int KartWheelReset(LocalKart* kart, int w)
{
    if (w < 0 || w >= KART_WHEELS)
        return 1;
    KartWheel* wh = &kart->wheels[w];
    wh->contact = wh->previousContact = wh->validProbe = 0;
    wh->penetration = wh->previousPenetration = wh->previousSink = 0.0f;
    for (VehWheelProbe& p : wh->probes)
        p.valid = 0;
    wh->load = 0.0f;
    wh->turn = wh->turnRate = 0.0;
    wh->spinSpeed = wh->angularMomentum = wh->tyreTorque = 0.0f;
    wh->brakeTorque = wh->brakePressure = wh->brakeShare = 0.0f;
    VehTyreClear(wh, &kart->wheelOut, w);
    TyreParams& t = wh->tyre;
    // The grip scales go back to 1 and the load to nominal, so the peaks below are those of the
    // unmodified tyre.
    t.mf.mu_scale_x = t.mf.mu_scale_y = t.mf.shape_scale_y = 1.0f;
    CarTyreSlip in = {};
    in.Fz = t.mf.Fz0;
    CarTyreCoeffsOut co;
    VehTyreCoeffs(&t.mf, &in, &co);
    wh->negativePeakSlip = -co.long_peak_slip;
    wh->positivePeakSlip[0] = wh->positivePeakSlip[1] = co.long_peak_slip;
    wh->peakSlipAngle = co.lat_peak_slip * MTH_RAD_TO_DEG_F;
    wh->cooling = kCooling;
    return 0;
}
