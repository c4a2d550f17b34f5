// The wheel and tyre step a kart and a car share, over either wheel record
// (CarWheel, KartWheel: the fields read here carry the same names in both):
// the ground under the tyre, its load, and the tyre's forces with the
// outputs, heat, wear and marks they bring. Each model passes its frame, its
// rolling speed and its constants, and turns the forces onto its own bodies.
#pragma once

#include "engine/core/vec_ops.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/tyre_model.h"
#include "engine/vehicles/veh_tread.h"
#include "engine/vehicles/veh_wheel.h"

#include <algorithm>
#include <cmath>

// The constants a model steps its tyres with.
struct VehTyreLaw {
    VehGripOptions grip;
    float rutFactor;
    float trackTemperature; // without a world
};

// What the tyre forces came to, for the model's own part of the step.
struct VehTyreSolved {
    VehContactMotion motion;
    float rollingSpeed;
    float kappa, latSlip, alpha;
    float fx, fy; // finite
    float speed;  // of the contact point
    CarTyreForcesOut out;
};

// The probe fan under the tyre of radius R and tread width tw in frame L,
// its fit, the track's layers at the fitted point and the tread against that
// ground; sets the wheel's contact fields and returns the tread contact
// (zeroed when no probe found ground).
template <class Wheel> VehTreadContact VehWheelGround(Wheel* wh, PhysWorld* world, const Mat4& L, float R, float tw)
{
    VehProbeFan(world, &L, R, tw, wh->contactAngle, wh->probes);
    VehContactFit fit;
    wh->validProbe = VehProbeFit(wh->probes, wh->probeWeight, &fit) == 0;
    VehTreadContact tread = {};
    if (wh->validProbe) {
        wh->contactNormal = fit.normal;
        wh->contactPoint = fit.point;
        wh->surfaceClass = fit.cls;
        wh->deformable = fit.deformable;
        wh->section = -1;
        wh->distance = wh->lateral = wh->groove = wh->marbles = wh->wetness = 0.0f;
        if (world && PhyTrackQuerySurface(world, fit.point.x, fit.point.z, fit.point.y, &wh->section, &wh->distance,
                                          &wh->lateral, &wh->groove, &wh->marbles, &wh->wetness) != 0)
            wh->section = -1;
        VehTreadAgainstGround(&L, R, tw, &fit, &tread);
        wh->contactAngle = tread.angle;
    }
    return tread;
}

// The radial load of a tyre pressed into the ground as tread found it, soft
// ground giving way by law; penetration and sink carry the last step's values
// in and this step's out. Sets the wheel's load, loaded radius, shares and
// tread centres and the point the load acts at; false, with the load, shares,
// penetration and sink cleared, when the tread does not touch the ground.
template <class Wheel>
bool VehWheelLoad(Wheel* wh, const VehSoilLaw& law, const VehTreadContact& tread, float R, float stiffness,
                  float* penetration, float* sink, float dt, Vec3* at)
{
    if (!tread.contact) {
        wh->loadedRadius = R;
        wh->load = *penetration = *sink = 0.0f;
        wh->shares[0] = wh->shares[1] = wh->shares[2] = 0.0f;
        return false;
    }
    const float tw = wh->tyre.treadWidth;
    float s, soil;
    VehSoftGround(&law, wh->surfaceClass, tread.penetration, stiffness, tw, *sink, dt, &s, &soil);
    const float p = tread.penetration - s;
    *at = tread.forcePoint - tread.direction * s;
    const float F = VehRadialLoad(p, *penetration, stiffness, wh->tyre.damper, soil, dt);
    *penetration = p;
    *sink = s;
    wh->loadedRadius = p + R;
    wh->load = F;
    std::copy(tread.shares, tread.shares + 3, wh->shares);
    wh->previousCentre = wh->centre;
    wh->centre = tread.centrePoint;
    wh->loadPoint = *at;
    return true;
}

// Clears what the tyre forces put in the wheel and in entry w of the
// model's outputs.
template <class Wheel, class Outputs> void VehTyreClear(Wheel* wh, Outputs* o, int w)
{
    wh->slips = VehSlipState{};
    const Vec3 zero{0.0f, 0.0f, 0.0f};
    wh->contactVelocity = zero;
    wh->contactSpeed = wh->rollingSpeed = wh->slipAngle = wh->camber = 0.0f;
    wh->mx = wh->my = wh->mz = 0.0f;
    wh->peakFrictionX = wh->peakFrictionY = wh->slide = 0.0f;
    o->longForce[w] = o->latForce[w] = o->normalForce[w] = o->point[w] = o->normal[w] = zero;
}

// The tyre forces of wheel w in frame L at its load point, with its record
// rec (may be null). rolling(d) is the rolling speed for the load point's
// distance d from the axle; turn the model's turn-slip state (0 for none).
// Writes the slips, the wheel's force fields and entry w of the outputs,
// heats and wears the tread and marks the track; moments go to the wheel
// (Mx, My, Mz) as the model reads them after. False, with everything
// cleared, without contact in this and the last step.
template <class Wheel, class Outputs, class Rolling>
bool VehTyreSolve(Wheel* wh, Outputs* o, int w, VehTyreRecord* rec, const Mat4& L, const VehTyreLaw& law,
                  const VehRelaxation& relax, Rolling rolling, float turn, float dt, VehTyreSolved* s)
{
    if (!wh->contact || !wh->previousContact || !(dt > 0.0f)) {
        VehTyreClear(wh, o, w);
        return false;
    }
    TyreParams& t = wh->tyre;
    const Vec3 n = wh->contactNormal;
    VehContactMotion& cm = s->motion;
    VehContactMotionOf(L, n, wh->loadPoint, wh->centre, wh->previousCentre, dt, &cm);
    const Vec3 v = cm.velocity;
    wh->contactFrame = cm.frame;
    const Vec3 lp = PointToFrame(L, wh->loadPoint);
    const float vr = rolling(std::sqrt(lp.y * lp.y + lp.z * lp.z));

    const VehGripInput gi = VehGripInputOf(wh->surfaceClass, wh->wetness, wh->groove, v.z, wh->shares, wh->pressure,
                                           std::max({wh->grassPickup, wh->sandPickup, wh->marblesPickup}));
    VehTyreApplyGrip(&t, rec, &gi, &law.grip, &wh->peakFrictionX, &wh->peakFrictionY);

    const float F = wh->load;
    CarTyreSlip in = {};
    in.gamma = cm.camber;
    in.Fz = F;
    CarTyreLoadTerms load;
    VehTyreLoadTermsOf(&t.mf, &in, &load);
    CarTyreCoeffsOut co;
    VehTyreCoeffsAt(&load, &co);
    float kappa, latSlip;
    VehRelaxSlips(&relax, &wh->slips, v.x, v.z, vr, co.long_slope, co.lat_slope, dt, &kappa, &latSlip);
    const float alpha = std::atan(latSlip);
    in.kappa = kappa;
    in.alpha = alpha;
    in.unused[1] = turn;
    in.rolling_speed = vr;
    in.vx = v.z;
    CarTyreForcesOut& out = s->out;
    VehTyreForcesAt(&t.mf, &load, &in, &out);
    const float fx = std::isfinite(out.Fx) ? out.Fx : 0.0f, fy = std::isfinite(out.Fy) ? out.Fy : 0.0f;
    wh->slips.fx = fx;
    wh->slips.fy = fy;
    wh->slips.kappa = kappa;
    wh->slips.latSlip = latSlip;
    wh->mx = out.Mx;
    wh->my = out.My;
    wh->mz = out.Mz;
    wh->contactVelocity = cm.worldVelocity;
    wh->contactSpeed = v.z;
    wh->rollingSpeed = vr;
    wh->slipAngle = alpha * MTH_RAD_TO_DEG_F;
    wh->camber = cm.camber * MTH_RAD_TO_DEG_F;

    o->longForce[w] = cm.lon * fx;
    o->latForce[w] = cm.lat * fy;
    o->normalForce[w] = n * F;
    o->point[w] = wh->loadPoint;
    o->normal[w] = n;

    const float speed = Length(cm.worldVelocity);
    wh->slide = VehSlideLevel(speed, kappa, wh->slipAngle);
    s->rollingSpeed = vr;
    s->kappa = kappa;
    s->latSlip = latSlip;
    s->alpha = alpha;
    s->fx = fx;
    s->fy = fy;
    s->speed = speed;
    return true;
}

// The heat of the step's sliding and rolling into the tread and its wear,
// and the marks the tyre leaves, from what VehTyreSolve found and the
// rolling-resistance moment the model kept in the wheel; waterHeat is how
// much standing water cools the tread.
template <class Wheel>
void VehTyreHeatAndMarks(Wheel* wh, PhysWorld* world, VehTyreRecord* rec, const VehTyreLaw& law, const VehTyreSolved& s,
                         double waterHeat, float dt)
{
    const TyreParams& t = wh->tyre;
    const float T = VehTreadLoadTemperature(rec, wh->shares);
    const float trackT = world ? world->weather.trackTemperature : law.trackTemperature;
    const float Q =
        VehTreadHeat(&t.compound, s.alpha, s.kappa, s.fx, s.fy, wh->my, s.speed, wh->wetness, waterHeat, trackT, T, dt);
    if (rec)
        VehTreadHeatApply(rec, wh->shares, Q, t.compound.wearRate);
    const VehTrackSpot spot = {wh->section, wh->distance, wh->lateral, wh->contactPoint, wh->deformable};
    VehTrackMarks(world, &spot, wh->wetness, s.speed, Q, t.compound.wearRate, s.fx, s.fy, s.rollingSpeed, law.rutFactor,
                  dt);
}
