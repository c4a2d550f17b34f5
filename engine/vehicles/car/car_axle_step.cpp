// Suspension forces of a car's axles. Each side's spring unit acts along the
// line between its chassis-side anchor and its suspension-side anchor (on the
// beam, the lower arm, or a MacPherson side's spindle); the unit's length is
// the side's travel through the motion ratio, so the force it gives is
// scaled by that ratio again on its way to the bodies.
#include "engine/vehicles/car/car_axle_step.h"

#include "engine/core/maths.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_guard.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_pose.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/vehicles/setting_range.h"

#include <algorithm>
#include <cmath>

// Computes and applies the suspension forces one axle at a time. CarAxleStep measures both sides'
// travel from the body poses, lets CarRollbarStep shift force between the sides, runs the spring
// units through CarUnitForce and pushes the total onto the bodies at both anchors. The force field
// of each side is the shared accumulator, emptied at the end of the step. CarAxleReset turns the
// chosen settings into the values the step reads, and CarWheelGeomsPlace separately sets the tread
// shapes of wheels that have no body.
static constexpr float kAirExponent = 1.4f;

static bool CarAxleIn(const LocalCar* car, int a)
{
    // Bounded by the data's axle count and by the array size, whichever is smaller.
    return a >= 0 && a < std::min(static_cast<int>(car->geometry.axleCount), static_cast<int>(CAR_MAX_AXLES));
}

// The data curve's ratio at travel over the reference height; 1 where the
// curve has no points.
static float CarSideRatio(const CarAxleSide& side)
{
    float r = 1.0f;
    // A reference height of 0 would be a divisor, so the curve is skipped and the ratio stays 1.
    if (side.motionRatioRefHeight != 0.0f)
        VehCurveEval(&side.motionRatio, side.travel / side.motionRatioRefHeight, &r);
    return r;
}

// A positive result pushes the two anchors apart. The linear spring also pulls when x is beyond
// its rest length; the air spring gives 0 there.
float CarSpringForce(const CarShock* shock, float x)
{
    if (shock->airSpring) {
        const float area = MTH_PI_F * (shock->airDiameter * 0.5f) * (shock->airDiameter * 0.5f);
        // Volume swept since rest, held at 0 when the unit is longer than rest so that v stays at
        // v0.
        const float dv = std::max(0.0f, (shock->effectiveRest - x) * area);
        const float v0 = (shock->effectiveRest + shock->airExtraLength) * area;
        // The floor of a twentieth limits v0 / v to 20 and so the force near full compression.
        const float v = std::max(v0 - dv, v0 / 20.0f);
        // Catches a zero diameter, where both volumes are 0 and the ratio would be NaN.
        if (!(v > 0.0f))
            return 0.0f;
        // The excess of the volume ratio over one is raised, not the ratio:
        // no force at rest and none of the initial stiffness an adiabatic
        // charge would have. V never exceeds V0, so the base is never below 0.
        return std::pow(v0 / v - 1.0f, kAirExponent) * area * shock->airPressure * 1000.0f;
    }
    const float c = shock->effectiveRest - x;
    if (!shock->keeperValid)
        return c * shock->k;
    // The keeper spring shares the compression with the main spring in
    // series until it closes at its length. In series both carry one force,
    // the main spring's: adding the keeper's own Kk x xk counted it twice.
    const float xk = shock->k != 0.0f ? std::min(c / (shock->keeperRate / shock->k + 1.0f), shock->keeperLength)
                                      : shock->keeperLength;
    // With k = 100, a keeper rate of 50 and c = 30, the keeper takes 30 / 1.5 = 20 and the force
    // is 10 * 100 = 1000, equal to 20 * 50. If its length is only 12 it closes there, and the
    // force is 18 * 100 = 1800.
    return (c - xk) * shock->k;
}

float CarDamperForce(const CarShock* shock, float v)
{
    if (v < 0.0f) {
        // A negative v means the unit is shortening, and bumpThreshold is itself negative. With
        // -0.1, slow 1000 and fast 500, v = -0.3 gives 0.2 * 500 + 0.1 * 1000 = 200, so the two
        // slopes meet without a jump at the threshold.
        if (v < shock->bumpThreshold)
            return -(v - shock->bumpThreshold) * shock->bumpFast - shock->bumpThreshold * shock->bumpSlow;
        return -v * shock->bumpSlow;
    }
    // The mirror case for lengthening, with a positive threshold and a negative force.
    if (v > shock->reboundThreshold)
        return -(v - shock->reboundThreshold) * shock->reboundFast - shock->reboundThreshold * shock->reboundSlow;
    return -v * shock->reboundSlow;
}

void CarBumpStop(CarShock* shock, float x, float dt, float* spring, float* damper)
{
    // Clearing the stored depth off the stop lets the next contact measure its damping from zero
    // depth.
    if (x >= shock->bumpStopPos) {
        shock->bumpStopPrevMm = 0.0f;
        return;
    }
    // Depth in millimetres, from which the spring force grows as a cubic. A stop at 0.05 and x =
    // 0.04 give s = 10; with a rise of 0.1 and a base of 50 that adds (10 + 50) * 10 = 600.
    const float s = (shock->bumpStopPos - x) * 1000.0f;
    *spring += (s * s * shock->bumpStopSpringRise + shock->bumpStopSpringBase) * s;
    // Damping works on the change in depth since the last call, so it turns negative while the
    // stop is being released.
    if (dt > 0.0f)
        *damper += (s * s * shock->bumpStopDampingRise + shock->bumpStopDampingBase) * (s - shock->bumpStopPrevMm) / dt;
    shock->bumpStopPrevMm = s;
}

// Runs one unit at length x: its rate, forces and stored state.
static float CarUnitForce(CarShock* shock, float x, float dt)
{
    // The rate compares x with the length stored by the previous call, so each unit should run
    // once per step; a second call at the same x would see a rate of 0.
    shock->rate = dt > 0.0f ? (x - shock->x) / dt : 0.0f;
    shock->x = x;
    float fs = CarSpringForce(shock, x);
    float fd = CarDamperForce(shock, shock->rate);
    CarBumpStop(shock, x, dt, &fs, &fd);
    // A disconnected unit still tracks its length and rate and only its force is dropped, so
    // reconnecting brings no jump in rate.
    shock->force = shock->disconnected ? 0.0f : fs + fd;
    return shock->force;
}

int CarRollbarStep(LocalCar* car, int a, float dt)
{
    if (!CarAxleIn(car, a))
        return 0;
    CarAxle* axle = &car->axles[a];
    // With travels of 0.06 and 0.04 and a stiffness of 10000, f is 200 without damping: the longer
    // side 0 is drawn in and side 1 is pushed out by the same amount.
    const float d = axle->sides[0].travel - axle->sides[1].travel;
    const float rate = dt > 0.0f ? (d - axle->rollBarPrevDiff) / dt : 0.0f;
    const float f = rate * axle->rollBarDamping + d * axle->rollBarStiffness;
    axle->sides[1].force += f;
    axle->sides[0].force -= f;
    axle->rollBarPrevDiff = d;
    return 0;
}

static dBodyID CarSpringBody(const CarAxle& axle, int kind, int side)
{
    if (kind == CAR_SUSP_BEAM)
        return axle.beam;
    return kind == CAR_SUSP_MACPHERSON ? axle.sides[side].spindle : axle.sides[side].lowerArm;
}

int CarAxleStep(LocalCar* car, int a, float dt)
{
    if (!CarAxleIn(car, a))
        return 0;
    CarAxle* axle = &car->axles[a];
    const CarAxleData& d = car->geometry.axles[a];
    // Solid axles have no spring units. The check for both bodies comes before any state changes,
    // so an axle is stepped whole or not at all.
    if (d.kind == CAR_SUSP_SOLID || !CarSpringBody(*axle, d.kind, 0) || !CarSpringBody(*axle, d.kind, 1))
        return 0;
    const Mat4& chassis = car->chassisPose;
    for (int i = 0; i < 2; i++) {
        CarAxleSide& sd = axle->sides[i];
        Mat4 body;
        PhyGetBodyMatrix(CarSpringBody(*axle, d.kind, i), &body, nullptr);
        sd.anchorSusp = PointFromFrame(body, sd.springLocal);
        // The strut top depends on camber and caster and is stored by CarSolveStrut, so the
        // linkage must be solved before this step. Both choices are in chassis coordinates.
        const Vec3 top =
            d.kind == CAR_SUSP_MACPHERSON ? axle->linkage.sides[i].strutTop : Vec3Of(d.sides[i].shockBodyLink);
        sd.anchorBody = PointFromFrame(chassis, top);
        const Vec3 span = sd.anchorBody - sd.anchorSusp;
        // Points from the suspension to the chassis side, which makes a positive force push the
        // two apart.
        sd.unitDir = KinUnit(span, Col(chassis, 1));
        // On a beam with compress set, the ride height stays in the travel and comes off where the
        // unit's length is formed below.
        const bool keepRide = d.kind == CAR_SUSP_BEAM && sd.rideHeight.compress;
        // Inverts the length the arm solvers build from travel: anchors 0.50 apart, a minimum of
        // 0.30 and a ride height of 0.05 leave a travel of 0.15.
        const float travel =
            std::sqrt(Dot(span, span)) - d.sides[i].shockMinLength - (keepRide ? 0.0f : sd.rideHeightValue);
        sd.travelRate = dt > 0.0f ? (travel - sd.travel) / dt : 0.0f;
        sd.travel = travel;
    }
    // Needs the new travel of both sides, so it cannot move into the loop above.
    CarRollbarStep(car, a, dt);
    float r[2];
    for (int i = 0; i < 2; i++)
        r[i] = CarSideRatio(axle->sides[i]);
    if (axle->monoShock) {
        CarShock* shock = &axle->shocks[0];
        // A single unit sees the mean of both sides: ratios of 1, travels of 0.10 and 0.06 and a
        // preload of 0.01 give x = 0.07. Each side then gets half its force, so pure roll leaves
        // the unit still and only the roll bar resists it.
        const float x = (r[1] * axle->sides[1].travel + r[0] * axle->sides[0].travel) * 0.5f - shock->preloadValue;
        const float f = CarUnitForce(shock, x, dt);
        for (int i = 0; i < 2; i++)
            axle->sides[i].force += 0.5f * r[i] * f;
    } else {
        for (int i = 0; i < 2; i++) {
            CarAxleSide& sd = axle->sides[i];
            CarShock* shock = &axle->shocks[i];
            const float x = sd.rideHeight.compress ? (sd.travel - sd.rideHeightValue) * r[i]
                                                   : r[i] * sd.travel - shock->preloadValue;
            sd.force += r[i] * CarUnitForce(shock, x, dt);
        }
    }
    const Mat4 inv = InverseRigid(chassis);
    for (int i = 0; i < 2; i++) {
        CarAxleSide& sd = axle->sides[i];
        const Vec3 f = {sd.unitDir.x * sd.force, sd.unitDir.y * sd.force, sd.unitDir.z * sd.force};
        // A MacPherson side sends the upper force to its upperArm body instead of straight to the
        // chassis.
        dBodyID top = d.kind == CAR_SUSP_MACPHERSON ? sd.upperArm : car->chassisBody;
        if (top)
            dBodyAddForceAtPos(top, f.x, f.y, f.z, sd.anchorBody.x, sd.anchorBody.y, sd.anchorBody.z);
        dBodyAddForceAtPos(CarSpringBody(*axle, d.kind, i), -f.x, -f.y, -f.z, sd.anchorSusp.x, sd.anchorSusp.y,
                           sd.anchorSusp.z);
        const CarWheel& w = car->wheels[2 * a + i];
        if (w.body) {
            const dReal* p = dBodyGetPosition(w.body);
            const Vec3 c =
                PointFromFrame(inv, {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])});
            // Speed of the wheel centre along the chassis y axis, so movement of the whole car
            // does not count.
            sd.wheelVSpeed = dt > 0.0f ? (c.y - sd.wheelCentre.y) / dt : 0.0f;
            sd.wheelCentre = c;
        }
        // Without this the force would carry over and pile up in the next step.
        sd.force = 0.0f;
    }
    return 0;
}

int CarRollbarReset(LocalCar* car, int a)
{
    if (!CarAxleIn(car, a))
        return 0;
    CarAxle* axle = &car->axles[a];
    axle->rollBarStiffness = VehRangeValue(&axle->rollBar, axle->rollBarCurrent);
    axle->rollBarPrevDiff = 0.0f;
    return 0;
}

static CarDamperChoice CarDamperAt(const CarDamperChoice* list, int count, int current)
{
    if (count <= 0)
        return CarDamperChoice{0.0f, 0.0f};
    // The index is held inside both the count and the array: with 5 choices, a setting of 9 picks
    // entry 4.
    return list[std::clamp(current, 0, std::min(count, static_cast<int>(CAR_MAX_DAMPER_CHOICES)) - 1)];
}

static void CarShockReset(CarShock* shock)
{
    shock->k = VehRangeValue(&shock->spring, shock->springCurrent);
    const CarDamperChoice bump = CarDamperAt(shock->bump, shock->bumpCount, shock->bumpCurrent);
    const CarDamperChoice rebound = CarDamperAt(shock->rebound, shock->reboundCount, shock->reboundCurrent);
    shock->bumpSlow = bump.slow;
    shock->bumpFast = bump.fast;
    shock->reboundSlow = rebound.slow;
    shock->reboundFast = rebound.fast;
    shock->bumpStopPos = VehRangeValue(&shock->bumpStop, shock->bumpStopCurrent);
    shock->bumpStopPrevMm = 0.0f;
    shock->preloadValue = VehRangeValue(&shock->preload, shock->preloadCurrent);
    shock->x = shock->rate = shock->force = 0.0f;
    // Has to follow the preloadValue line, or it would use the previous setting's preload.
    shock->effectiveRest = shock->restLength - shock->preloadValue;
    shock->disconnected = 0;
}

static float CarSideValue(const SettingRange* range, int current, float divisor, bool fromRange)
{
    if (fromRange)
        return VehRangeValue(range, current);
    // Gives a step as a fraction, which the arm solvers use to blend their link tables: step 3 of
    // 12 is 0.25. No steps give 0.
    return divisor != 0.0f ? static_cast<float>(current) / divisor : 0.0f;
}

int CarAxleReset(LocalCar* car, int a)
{
    if (!CarAxleIn(car, a))
        return 0;
    CarAxle* axle = &car->axles[a];
    const CarAxleData& d = car->geometry.axles[a];
    // The units go first because the travel below is worked out from their effectiveRest and
    // preloadValue.
    for (CarShock& shock : axle->shocks)
        CarShockReset(&shock);
    const bool rigid = d.kind == CAR_SUSP_BEAM || d.kind == CAR_SUSP_SOLID;
    const float toe = VehRangeValue(&axle->toeIn, axle->toeInCurrent);
    const float spacer = VehRangeValue(&axle->spacers, axle->spacerCurrent);
    for (int i = 0; i < 2; i++) {
        CarAxleSide& sd = axle->sides[i];
        const CarSuspSide& g = d.sides[i];
        const CarShock& shock = axle->shocks[axle->monoShock ? 0 : i];
        sd.rideHeightValue = VehRangeValue(&sd.rideHeight.range, sd.rideHeight.current);
        const float x = shock.effectiveRest;
        float r = 1.0f;
        if (shock.restLength != 0.0f)
            VehCurveEval(&sd.ratioGen, x / shock.restLength, &r);
        // A ratio the travel cannot be divided by counts as 1.
        if (!(std::isfinite(r) && r > 0.0f))
            r = 1.0f;
        // Solves the step's length formula for the travel that puts the unit at its effective
        // rest. With x = 0.20, a preload of 0.02 and r = 0.8, travel is 0.275, and 0.8 * 0.275 -
        // 0.02 gives 0.20 again.
        sd.travel = sd.rideHeight.compress ? x / r + sd.rideHeightValue : (x + shock.preloadValue) / r;
        sd.travelRate = 0.0f;
        // Wishbones with no camber steps take the divisor form only when
        // their geometry gives one.
        const bool camberRange = rigid || (d.kind == CAR_SUSP_DOUBLE_WISHBONE && g.camberSteps == 0);
        const bool casterRange = rigid || (d.kind == CAR_SUSP_DOUBLE_WISHBONE && g.casterSteps == 0);
        sd.camberValue = CarSideValue(&sd.camber, sd.camberCurrent, static_cast<float>(g.camberSteps), camberRange);
        sd.casterValue = CarSideValue(&sd.caster, sd.casterCurrent, static_cast<float>(g.casterSteps), casterRange);
        sd.toeValue = toe;
        // spacerSide 0 means both sides, 1 side 0 and 2 side 1.
        const bool spaced = axle->spacerSide == 0 || axle->spacerSide == i + 1;
        sd.spacerValue = spaced ? spacer : 0.0f;
    }
    return CarRollbarReset(car, a);
}

int CarWheelGeomsPlace(LocalCar* car)
{
    const int wheels = 2 * std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
    for (int w = 0; w < wheels; w++) {
        // A single wheel with its own body leaves the treads of the whole car untouched.
        if (car->wheels[w].body)
            return 0;
    }
    const Vec3 centre = Vec3Of(car->massCentre);
    // Geom offsets are relative to the body's origin, which sits at the mass centre, so the
    // chassis pose is shifted there before it is inverted.
    const Mat4 bodyInv = InverseRigid(Mul(car->chassisPose, FrameAt(centre)));
    for (int w = 0; w < wheels; w++) {
        const CarWheel& wheel = car->wheels[w];
        int n = 0;
        // The tread list ends at the first null entry or at the array's end.
        while (n < CAR_TREAD_BOXES && wheel.treads[n])
            n++;
        const Mat4 rel = Mul(bodyInv, wheel.frame);
        // The boxes form a regular polygon inside the tyre circle, and cos(pi / n) * radius is the
        // distance to the middle of a side. With n = 12 and a radius of 0.33 that is about 0.319,
        // less 0.05 gives 0.269.
        const float dist = n > 0 ? std::cos(MTH_PI_F / n) * wheel.tyre.radius - 0.05f : 0.0f;
        for (int j = 0; j < n; j++) {
            const float angle = 2.0f * MTH_PI_F * j / n;
            Mat4 m = rel;
            // Turning about the wheel's x axis before moving out along y spreads the boxes around
            // the rim, each facing outward.
            Mat4RotateX(&m, MthRadToDegF(angle));
            m = Mul(m, FrameAt({0.0f, dist, 0.0f}));
            dMatrix3 rot;
            PhyRotationFromMat4(rot, &m);
            // Wheel states far past any car leave the frames no number,
            // which the collider must never take.
            if (PhyGuardSetGeomOffset(wheel.treads[j], m.m[3], m.m[7], m.m[11], rot) != 0)
                return 1;
        }
    }
    return 0;
}
