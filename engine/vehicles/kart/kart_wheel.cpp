// The kart's wheel step and tyre forces. The ground, soil, grip, slip, heat
// and track-mark laws are the ones the car shares (veh_wheel, veh_tread);
// the constants here are the kart's.
#include "engine/vehicles/kart/kart_wheel.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/core/vec_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr float kSoilWidthFactor = 50.0f;
constexpr float kSoilExponent = 2.0f;
constexpr VehRelaxation kRelax = {0.1f, 0.3f, 0.08f, 0.2f, 0.4f, 250.0f, 500.0f, 2.5f};
constexpr VehGripOptions kGrip = {0, 0};
constexpr float kRutFactor = 0.0001f;
constexpr VehTreadCooling kCooling = {0.002, 0.0008, 0.05, 0.0025};

dBodyID CarryingBody(const LocalKart* kart, int wheel)
{
    return kart->bodies[wheel < 2 ? 0 : 2];
}

// A force that is not a number never reaches a body.
void AddForceAt(dBodyID body, Vec3 f, Vec3 at)
{
    if (body && std::isfinite(f.x + f.y + f.z) && std::isfinite(at.x + at.y + at.z))
        dBodyAddForceAtPos(body, f.x, f.y, f.z, at.x, at.y, at.z);
}

void ClearTyreOutputs(LocalKart* kart, int w)
{
    KartWheel* wh = &kart->wheels[w];
    wh->slips = VehSlipState{};
    wh->contactVelocity = Vec3{0.0f, 0.0f, 0.0f};
    wh->rollingSpeed = wh->slipAngle = wh->contactSpeed = wh->camber = 0.0f;
    wh->mx = wh->my = wh->mz = 0.0f;
    wh->slipLevel = wh->peakFrictionX = wh->peakFrictionY = 0.0f;
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    KartWheelOutputs* o = &kart->wheelOut;
    o->longForce[w] = o->latForce[w] = o->normalForce[w] = o->point[w] = o->normal[w] = zero;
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
    case 2:
        wh->brakeShare = kart->rearAxleState.brakeBias * in.brake;
        wh->brakePressure = wh->brakeShare * kart->rearAxleState.brakePressureFactor;
        break;
    default:
        wh->brakeShare = wh->brakePressure = 0.0f;
        return 0.0f;
    }
    const float t = wh->brakePressure * wh->brakePressureToTorque;
    return wh->spinSpeed >= 0.0f ? -t : t;
}

float ClampDirt(float v)
{
    return Clampf(v, 0.0f, 1.0f);
}

} // namespace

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
    const float tw = t.treadWidth;
    const float R = std::fabs(wh->spinSpeed) / static_cast<float>(MTH_TWO_PI) * t.radiusRps + t.radius;
    wh->effectiveRadius = R;
    wh->verticalStiffness = t.springFactor * wh->pressure + t.springBase;

    VehProbeFan(kart->world, &wh->levelFrame, R, tw, wh->contactAngle, wh->probes);
    VehContactFit fit;
    wh->validProbe = VehProbeFit(wh->probes, wh->probeWeight, &fit) == 0;
    int contact = 0;
    VehTreadContact tread = {};
    if (wh->validProbe) {
        wh->contactNormal = fit.normal;
        wh->contactPoint = fit.point;
        wh->surfaceClass = fit.cls;
        wh->deformable = fit.deformable;
        wh->section = -1;
        wh->distance = wh->lateral = wh->rubber = wh->marbles = wh->water = 0.0f;
        if (kart->world &&
            PhyTrackQuerySurface(kart->world, fit.point.x, fit.point.z, fit.point.y, &wh->section, &wh->distance,
                                 &wh->lateral, &wh->rubber, &wh->marbles, &wh->water) != 0)
            wh->section = -1;
        VehTreadAgainstGround(&wh->levelFrame, R, tw, &fit, &tread);
        contact = tread.contact;
        wh->penetration = tread.penetration;
        wh->contactAngle = tread.angle;
    } else {
        wh->penetration = 0.0f;
    }
    wh->previousContact = wh->contact;
    wh->contact = contact;

    if (!contact) {
        wh->loadedRadius = R;
        wh->load = wh->previousPenetration = wh->previousSink = 0.0f;
        wh->shares[0] = wh->shares[1] = wh->shares[2] = 0.0f;
    } else {
        float p = tread.penetration;
        Vec3 at = tread.forcePoint;
        const VehSoilLaw law = {kSoilWidthFactor, kSoilExponent, kart->mass};
        float sink, soil;
        VehSoftGround(&law, wh->surfaceClass, p, wh->verticalStiffness, tw, wh->previousSink, dt, &sink, &soil);
        p -= sink;
        at = at - tread.direction * sink;
        const float F = VehRadialLoad(p, wh->previousPenetration, wh->verticalStiffness, t.damper, soil, dt);
        wh->previousPenetration = p;
        wh->previousSink = sink;
        wh->loadedRadius = p + R;
        wh->load = F;
        std::copy(tread.shares, tread.shares + 3, wh->shares);
        AddForceAt(CarryingBody(kart, w), wh->contactNormal * F, at);
        wh->previousCentre = wh->centre;
        wh->centre = tread.centrePoint;
        wh->forcePoint = at;
        wh->loadNormal = wh->contactNormal;
    }

    KartWheelAccClear(wh);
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
    if (!wh->contact || !wh->previousContact || !(dt > 0.0f)) {
        ClearTyreOutputs(kart, w);
        return 1;
    }
    TyreParams& t = wh->tyre;
    const Vec3 n = wh->contactNormal;
    const Mat4& L = wh->levelFrame;
    VehContactMotion cm;
    VehContactMotionOf(L, n, wh->forcePoint, wh->centre, wh->previousCentre, dt, &cm);
    const Vec3 lat = cm.lat, lon = cm.lon, vw = cm.worldVelocity, v = cm.velocity;
    const Mat4& K = cm.frame;
    const float camber = cm.camber;
    wh->contactFrame = K;
    const Vec3 fp = PointToFrame(L, wh->forcePoint);
    const float r = std::sqrt(fp.y * fp.y + fp.z * fp.z);
    const float wr = r * wh->spinSpeed;
    const float drag = VehWaterDrag(wh->surfaceClass, wh->water, t.treadWidth, v.z);

    VehTyreRecord* rec = KartWheelRecord(kart, w);
    const VehGripInput gi = VehGripInputOf(wh->surfaceClass, wh->water, wh->rubber, v.z, wh->shares, wh->pressure,
                                           std::max({wh->grassDirt, wh->sandDirt, wh->marblesPickup}));
    VehTyreApplyGrip(&t, rec, &gi, &kGrip, &wh->peakFrictionX, &wh->peakFrictionY);

    const float F = wh->load;
    CarTyreSlip in = {};
    in.gamma = camber;
    in.Fz = F;
    CarTyreCoeffsOut co;
    VehTyreCoeffs(&t.mf, &in, &co);
    float kappa, latSlip;
    VehRelaxSlips(&kRelax, &wh->slips, v.x, v.z, wr, co.long_slope, co.lat_slope, dt, &kappa, &latSlip);
    const float alpha = std::atan(latSlip);

    wh->turn += dt * wh->turnRate;
    in.kappa = kappa;
    in.alpha = alpha;
    in.unused[1] = static_cast<float>(wh->turn);
    in.rolling_speed = wr;
    in.vx = v.z;
    CarTyreForcesOut out;
    VehTyreForces(&t.mf, &in, &out);
    const float fx = std::isfinite(out.Fx) ? out.Fx : 0.0f, fy = std::isfinite(out.Fy) ? out.Fy : 0.0f;
    wh->slips.fx = fx;
    wh->slips.fy = fy;
    wh->slips.kappa = kappa;
    wh->slips.latSlip = latSlip;
    wh->mx = out.Mx;
    wh->my = out.My;
    wh->mz = out.Mz;
    wh->turnRate = out.zero;
    wh->contactVelocity = vw;
    wh->rollingSpeed = wr;
    wh->slipAngle = alpha * MTH_RAD_TO_DEG_F;
    wh->camber = camber * MTH_RAD_TO_DEG_F;
    wh->contactSpeed = v.z;

    KartWheelAccAddForce(wh, (t.radius > 0.0f ? wh->my / t.radius : 0.0f) + drag - fx);
    dBodyID body = CarryingBody(kart, w);
    AddForceAt(body, FromFrame(K, Vec3{fy, 0.0f, fx}), wh->forcePoint);
    const Vec3 m = FromFrame(K, Vec3{0.0f, w < 2 ? 0.0f : wh->mz, -wh->mx});
    if (body && std::isfinite(m.x + m.y + m.z))
        dBodyAddTorque(body, m.x, m.y, m.z);

    KartWheelOutputs* o = &kart->wheelOut;
    o->longForce[w] = lon * fx;
    o->latForce[w] = lat * fy;
    o->normalForce[w] = n * F;
    o->point[w] = wh->forcePoint;
    o->normal[w] = n;

    const float speed = Length(vw);
    wh->slipLevel = VehSlideLevel(speed, kappa, wh->slipAngle);

    const float T = VehTreadLoadTemperature(rec, wh->shares);
    const float track_t = kart->world ? kart->world->weather.trackTemperature : 30.0f;
    const float Q =
        VehTreadHeat(&t.compound, alpha, kappa, fx, fy, wh->my, speed, wh->water, wh->cooling.water, track_t, T, dt);
    if (rec)
        VehTreadHeatApply(rec, wh->shares, Q, t.compound.wearRate);
    const VehTrackSpot spot = {wh->section, wh->distance, wh->lateral, wh->contactPoint, wh->deformable};
    VehTrackMarks(kart->world, &spot, wh->water, speed, Q, t.compound.wearRate, fx, fy, wr, kRutFactor, dt);

    const float x = std::fabs(wr) * dt;
    const float wet = (1.0f + 2.0f * wh->water) * 0.004f * x;
    wh->marblesPickup = ClampDirt(wh->marblesPickup + (0.204f * wh->marbles - 0.004f) * x);
    wh->grassDirt = ClampDirt(wh->surfaceClass == SURF_CLASS_GRASS ? wh->grassDirt + 0.02f * x : wh->grassDirt - wet);
    wh->sandDirt = ClampDirt(wh->surfaceClass == SURF_CLASS_SAND ? wh->sandDirt + 0.02f * x : wh->sandDirt - wet);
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
    ClearTyreOutputs(kart, w);
    TyreParams& t = wh->tyre;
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
