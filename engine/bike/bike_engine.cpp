// The engine of a local bike, once per 2 ms step between the gearbox and the
// chain: starter, the engine control unit (throttle maps, traction and
// engine-braking control, anti-wheeling, pit limiter, launch control), rev
// limiters, idle, torque and brake curves, stall and breakage, temperature,
// fuel, the clutch with its slipper, the engine speed, over-rev damage and
// the reaction torque on the frame. Engine speeds are rev/s throughout.
#include "engine/bike/bike_drive.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/vehicles/curve_eval.h"
#include "engine/bike/local_bike.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Engine speeds are kept in rev/s, so this factor turns them into rad/s wherever torque, power or
// shaft speeds are worked out.
constexpr double kTwoPi = 2.0 * MTH_PI;

// exp(-(x - opt)^2 / (2 sigma^2)); a zero sigma takes its limit, 1 only at
// the optimum.
double Efficiency(double x, double opt, double sigma)
{
    if (sigma == 0.0)
        return x == opt ? 1.0 : 0.0;
    // At the optimum, where the engine's temperature settles, the exponent
    // is a zero, and any power of a zero is exactly 1: no call for it.
    const double e = -((x - opt) * (x - opt)) / (2.0 * sigma * sigma);
    return e == 0.0 ? 1.0 : std::pow(2.71828, e);
}

// Indicator of a cut: up to level while cutting, else down to 0.
float Indicator(float value, bool cutting, float level, float dt)
{
    // Both directions move 10 per second: a 2 ms step changes the value by 0.02, so a full sweep
    // from 0 to 1 takes 0.1 s.
    if (cutting)
        return std::min(value + 10.0f * dt, level);
    value -= 10.0f * dt;
    return value < 0.0f ? 0.0f : value;
}

// The level's target of a control with n settings between lo and hi; a single
// setting takes hi.
double LevelTarget(int n, int level, double lo, double hi)
{
    // With one setting n - 1 would be 0, so the division below must not be reached.
    if (n == 1)
        return hi;
    // Level 1 gives hi and level n gives lo. With n = 5, lo = 0.1 and hi = 0.3, level 2 gives 0.3
    // - 0.2 / 4 = 0.25. Level 0 means the control is off, and the callers test for it first.
    return hi - (hi - lo) / (n - 1) * (level - 1);
}

// Rolling radius at the current lean, taking the tyre's section as a circle of torusRadius.
// Upright it is the full radius; with radius 0.30, torusRadius 0.06 and 60 degrees of lean it is
// 0.24 + 0.03 = 0.27. A wheel without a tyre gives 0, which Electronics checks before dividing.
double EffectiveRadius(const LocalBike* bike, int wheel)
{
    const TyreData* t = bike->wheels[wheel].tyre;
    if (!t)
        return 0.0;
    return (t->radius - t->torusRadius) + t->torusRadius * std::cos(bike->step.leanVertical * MTH_DEG_TO_RAD);
}

// The ceiling falls from 1 to t between the first two speeds, stays at t up to the third and
// climbs back to 1 at the fourth. With t = 0.6 and a first ramp from 100 to 120 rev/s, 110 rev/s
// gives 0.5 * 0.4 + 0.6 = 0.8. Testing the speeds in rising order means a ramp of no width is
// skipped, so it never divides by 0. The gear counts from 1.
double ThrottleMapCeiling(const ThrottleMap& m, int gear, double e)
{
    const float* r = m.speeds[gear - 1];
    const double t = m.throttle[gear - 1];
    if (e <= r[0])
        return 1.0;
    if (e < r[1])
        return (1.0 - (e - r[0]) / (r[1] - r[0])) * (1.0 - t) + t;
    if (e < r[2])
        return t;
    if (e < r[3])
        return (e - r[2]) / (r[3] - r[2]) * (1.0 - t) + t;
    return 1.0;
}

// Turns the throttle b into the one the control unit allows. The order of the stages matters: the
// engine-braking floor comes after traction control and can raise what that has cut, while launch
// control comes last and can take the throttle to 0 whatever the others chose.
double Electronics(LocalBike* bike, double b, double e, float dt)
{
    BikeElectronics& ecu = bike->electronics;
    BikeEngineState& es = bike->drive.engine;
    const BikeStepState& s = bike->step;
    // Rebuilt on each call: bit 1 for traction control, 2 for engine braking, 4 for anti-wheeling.
    // A bit is set only when its control really changes b, not when it is merely switched on.
    es.ecuFlags = 0;
    const int gear = bike->drive.gearbox.gear;
    // The bounds come before the read of broken[gear], and they keep gear - 1 inside the map's
    // tables. In neutral or in a broken gear no map applies.
    if (gear >= 1 && gear <= bike->gearbox.gearCount && gear <= BIKE_MAX_GEARS && !bike->drive.gearbox.broken[gear]) {
        for (const ThrottleMap& m : ecu.throttleMaps) {
            // mapCurrent counts from 0 but engineMap from 1. The first entry that matches is used
            // and later ones are ignored.
            if (m.engineMap == bike->engine.mapCurrent + 1) {
                b = std::min(b, ThrottleMapCeiling(m, gear, e));
                break;
            }
        }
    }

    const double wf = s.wheelSpin[BIKE_WHEEL_FRONT];
    // The front wheel is the speed reference. At a spin of 10 or less the relative slip would blow
    // up, so slip stays 0 and both slip controls are skipped.
    const bool frontTurns = wf > 10.0;
    double slip = 0.0;
    if (frontTurns) {
        const double rf = EffectiveRadius(bike, BIKE_WHEEL_FRONT), rr = EffectiveRadius(bike, BIKE_WHEEL_REAR);
        // Slip is the rear wheel's surface speed relative to the front's: 33 against 30 gives 0.1.
        // It is negative when the rear turns slower, as under engine braking.
        if (rf * wf != 0.0)
            slip = (rr * s.wheelSpin[BIKE_WHEEL_REAR] - rf * wf) / (rf * wf);
    }
    // The slip target only matters while the front wheel turns.
    if (frontTurns && ecu.tcsCount != 0 && ecu.tcsLevel != 0) {
        // Lean shrinks the allowed slip: at 60 degrees the factor is 0.5 to the power 1.2, about
        // 0.44. The cosine is held at 0 or more because a negative base with a fractional power
        // gives NaN.
        const double c = std::max(0.0, std::cos(s.leanVertical * MTH_DEG_TO_RAD));
        const double target =
            LevelTarget(ecu.tcsCount, ecu.tcsLevel, ecu.tcsMinSlip, ecu.tcsMaxSlip) * std::pow(c, 1.2);
        const double smooth = ecu.tcsThrottleSmooth;
        if (slip > target - smooth) {
            // The ceiling falls from 1 at target - smooth to 0 at the target. With a target of
            // 0.20, a smooth of 0.05 and a slip of 0.19 it is 0.01 / 0.05 = 0.2. A smooth of 0
            // makes it a plain on-off cut and avoids the division.
            const double ceiling = slip >= target || smooth <= 0.0 ? 0.0 : (target - slip) / smooth;
            if (ceiling < b) {
                b = ceiling;
                es.ecuFlags |= 1;
            }
        }
    }
    if (ecu.engineBrakingCount != 0 && ecu.engineBrakingLevel != 0) {
        const double target = LevelTarget(ecu.engineBrakingCount, ecu.engineBrakingLevel, ecu.engineBrakingMinSlip,
                                          ecu.engineBrakingMaxSlip);
        const double smooth = ecu.engineBrakingThrottleSmooth;
        if (frontTurns && slip < target + smooth) {
            // The mirror image of traction control: a floor that holds the throttle open when the
            // rear wheel drags. It is full up to the target and fades to 0 at target + smooth;
            // with a target of -0.10, a smooth of 0.05 and a slip of -0.08 the share is 0.6.
            const double share = slip <= target || smooth <= 0.0 ? 1.0 : 1.0 - (slip - target) / smooth;
            const double floor = ecu.engineBrakingThrottle * share;
            if (b < floor) {
                b = floor;
                es.ecuFlags |= 2;
            }
        }
    }
    if (ecu.antiWheelingLevel != 0 && ecu.antiWheelingCount != 0) {
        const double target = LevelTarget(ecu.antiWheelingCount, ecu.antiWheelingLevel, ecu.antiWheelingMinRatio,
                                          ecu.antiWheelingMaxRatio);
        const double smooth = ecu.antiWheelingThrottleSmooth;
        const double w = s.pitchRateMean;
        double goal = 0.0;
        if (w <= target)
            goal = 1.0;
        else if (smooth > 0.0 && w < target + smooth)
            goal = (target + smooth - w) / smooth;
        // The ceiling carries over between steps and moves at most 10 per second, so a full cut or
        // release takes 0.1 s and the drive does not jump when the pitch rate crosses the target.
        es.antiWheelCeiling = static_cast<float>(MoveToward(es.antiWheelCeiling, goal, 10.0 * dt));
        if (es.antiWheelCeiling < b) {
            b = es.antiWheelCeiling;
            es.ecuFlags |= 4;
        }
    }

    if (ecu.pitLimiterOn) {
        // Above L4 the ceiling ramps down from 1 to reach 0 at L. With L4 = 15, L = 20 and v = 16
        // the ramp is 0.8; past L the throttle is shut.
        const double v = bike->derived.speed, L = ecu.pitLimiterSpeed, L4 = ecu.pitLimiterLowSpeed;
        bool cut = false;
        if (v > L4) {
            // The ramp starts from the rider's throttle, not from what the
            // map and traction control left of it.
            const double ramp = L > L4 ? 1.0 - (v - L4) / (L - L4) : 0.0;
            const double next = v <= L ? std::min(s.throttle, ramp) : std::min(b, 0.0);
            if (b - next > 0.0) {
                cut = true;
                es.pitCutting = 1;
                es.pitCutLevel = 1.0f;
                es.pitTimer = 0.1f;
            }
            b = next;
        }
        // The cutting state outlasts the last cut by the 0.1 s timer, so the indicator does not
        // flicker when single steps go without a cut.
        if (!cut) {
            es.pitTimer -= dt;
            if (es.pitTimer <= 0.0f)
                es.pitCutting = 0;
        }
        es.pitIndicator = Indicator(es.pitIndicator, es.pitCutting != 0, es.pitCutLevel, dt);
    } else {
        es.pitIndicator = 0.0f;
    }

    if (ecu.launchControlOn) {
        // Launch control ends itself on the front brake or on reaching launchDisableGear. The gear
        // counts only once no shift is running.
        const BikeGearboxState& gb = bike->drive.gearbox;
        if (s.frontBrake > 0.1 || (!gb.shifting && gb.gear >= ecu.launchDisableGear))
            ecu.launchControlOn = 0;
    }
    if (ecu.launchControlOn) {
        // launchSpeed is an engine speed in rev/s. The throttle is shut at or above it and given
        // back below it, so the engine hovers there.
        if (e >= bike->setupValues.launchSpeed) {
            b = 0.0;
            es.launchCutting = 1;
            es.launchTimer = 0.1f;
        } else {
            es.launchTimer -= dt;
            if (es.launchTimer <= 0.0f)
                es.launchCutting = 0;
        }
        es.launchIndicator = Indicator(es.launchIndicator, es.launchCutting != 0, 1.0f, dt);
    } else {
        es.launchIndicator = 0.0f;
    }
    return b;
}

double Limiters(LocalBike* bike, double b, double e, float dt)
{
    BikeEngineState& es = bike->drive.engine;
    const BikeEngine& eng = bike->engine;
    for (int i = 0; i < eng.limiterCount && i < BIKE_MAX_LIMITERS; i++) {
        // The cut itself lasts only while the engine is at or above a limiter; the throttle is
        // back on the first step below. Only limiterCut and the indicator are held on by the
        // timer.
        if (e >= eng.limiters[i]) {
            b = 0.0;
            es.limiterCut = 1;
            es.limiterTimer = 0.1f;
            es.limiterIndicator = std::min(es.limiterIndicator + 10.0f * dt, 1.0f);
            continue;
        }
        es.limiterTimer -= dt;
        if (es.limiterTimer > 0.0f && es.limiterCut) {
            es.limiterIndicator = std::min(es.limiterIndicator + 10.0f * dt, 1.0f);
        } else {
            es.limiterCut = 0;
            es.limiterIndicator = std::max(es.limiterIndicator - 10.0f * dt, 0.0f);
        }
    }
    return b;
}

// Gives a floor for the throttle, never a cut. With electronic idle the floor fades out between
// the two idle speeds: from 20 to 25 rev/s with an idleThrottle of 0.08, 22 rev/s gives (1 - 2 /
// 5) * 0.08 = 0.048.
double Idle(const BikeEngine& eng, double b, double e)
{
    if (eng.electric)
        return b;
    if (!eng.idleElectronic)
        return std::max(b, eng.idleThrottle);
    if (e < eng.idleMinSpeed)
        return std::max(b, eng.idleThrottle);
    if (e < eng.idleMaxSpeed && eng.idleMaxSpeed > eng.idleMinSpeed)
        return std::max(b, (1.0 - (e - eng.idleMinSpeed) / (eng.idleMaxSpeed - eng.idleMinSpeed)) * eng.idleThrottle);
    return b;
}

// The clutch between crank and gearbox input: the torque it passes (at the
// input shaft) and its engagement.
double Clutch(LocalBike* bike, double u, float dt)
{
    const BikeEngine& eng = bike->engine;
    BikeEngineState& es = bike->drive.engine;
    // A lever let go is the usual case: 1 to any power is 1, NaN included.
    const double lever = std::clamp(1.0 - bike->drive.gearbox.clutch, 0.0, 1.0);
    const double x = lever == 1.0 ? 1.0 : std::pow(lever, eng.clutchMapping);
    es.clutchEngagement = x;
    const double dz = eng.clutchDeadZone;
    // Rescales what lies beyond the dead zone to 0..1: with a dead zone of 0.2 an engagement of
    // 0.6 gives 0.4 / 0.8 = 0.5.
    double v = 0.0;
    if (x >= dz && dz < 1.0)
        v = (x - dz) / (1.0 - dz);
    const double we = es.engineOmega;
    const double w1 = BikeEngineOmega(bike), I1 = BikeReflectedInertia(bike);
    // The crank's inertia as felt at the input shaft, which turns u times as fast as the crank. An
    // inertia of 0.02 with u = 0.5 counts as 0.08 there.
    const double Ie = u != 0.0 ? eng.inertia / (u * u) : 0.0;
    es.clutchSpeedRatio = we * u != 0.0 ? w1 / (we * u) : 0.0;
    // B is the torque that would bring both sides to one speed within a single step, positive when
    // the engine is the faster side. With Ie = 0.08, I1 = 0.02, a gap of 1 rad/s and a step of
    // 0.002 s it is 0.0016 / 0.0002 = 8.
    double B = 0.0;
    if (u != 0.0 && I1 + Ie > 0.0)
        B = Ie * I1 * (we * u - w1) / ((I1 + Ie) * dt);
    // This limit is what lets the clutch slip: when B would be larger, the speeds do not meet
    // within the step. clutchMaxTorque must not be negative, since std::clamp needs its lower
    // bound to be no higher than its upper one.
    B = std::clamp(B, -eng.clutchMaxTorque, eng.clutchMaxTorque);

    double offset = 0.0;
    if (eng.slipper) {
        double goal = 1.0;
        const double A = eng.clutchMaxTorque / 3.2;
        // Only back torque opens the slipper. D is then negative, so the ramp term counts as an
        // opening force, and the clutchPlate term resists it. E stays within 0..A, which keeps
        // goal within 0..1: E at a quarter of A gives 0.75.
        if (B < 0.0 && A > 0.0) {
            const double D = B * 0.125 * std::min(v, es.slipperFactor) / 0.05;
            const double th = bike->run.clutchRamps * MTH_DEG_TO_RAD;
            const double E = std::clamp(-(std::sin(th) * std::cos(th) * D) - bike->run.clutchPlate / 0.005 * A, 0.0, A);
            goal = 1.0 - E / A;
            offset = -(D * std::cos(th)) * 0.05;
        }
        // At 5 per second a full opening or closing takes 0.2 s. The factor is kept between steps
        // and also limits D in the next one.
        es.slipperFactor = MoveToward(es.slipperFactor, goal, 5.0 * dt);
        v = std::min(v, es.slipperFactor);
        es.clutchEngagement = v;
    } else {
        es.slipperFactor = 1.0;
    }
    return B * v - offset;
}

// Two stores of heat: the engine is warmed by its power and passes heat to the coolant, and the
// coolant loses heat to the air through the thermostat.
void Heat(LocalBike* bike, double power, double b, float dt)
{
    const BikeEngine& eng = bike->engine;
    BikeRunState& run = bike->run;
    double T = run.engineTemperature;
    T += power / 1000.0 * eng.heatingFactor * b * dt;
    const double Tw = run.coolantTemperature;
    double open = 0.0;
    // The thermostat opens linearly: between 80 and 90 degrees, a coolant at 82 gives 0.2. Equal
    // limits make it a switch without a division by 0.
    if (Tw >= eng.thermostatMax)
        open = 1.0;
    else if (Tw >= eng.thermostatMin && eng.thermostatMax > eng.thermostatMin)
        open = (Tw - eng.thermostatMin) / (eng.thermostatMax - eng.thermostatMin);
    run.thermostat = static_cast<float>(open);
    Vec3 air = V3(dBodyGetLinearVel(bike->chassis.body));
    float airTemperature = 20.0f;
    if (bike->world) {
        air = air - bike->world->weather.wind;
        airTemperature = bike->world->weather.airTemperature;
    }
    // Only air flowing the positive way along the chassis's z axis cools. Standing in still air,
    // the coolant loses nothing even with the thermostat open.
    const double a = std::max(0.0f, ToFrame(bike->step.chassisPose, air).z);
    const double Tw1 = Tw + (airTemperature - Tw) * a * eng.waterCoolingFactor * dt * open;
    // The same q leaves the engine and enters the coolant, so the exchange adds no heat of its
    // own.
    const double q = (T - Tw1) * eng.heatTransferFactor * dt;
    run.engineTemperature = static_cast<float>(T - q);
    run.coolantTemperature = static_cast<float>(Tw1 + q);
}

// Past breakingSpeed the engine breaks at once; below it damage builds up and breaks it at 100. A
// limit of 0 or less turns both off.
void OverRev(LocalBike* bike, double e, float dt)
{
    BikeEngineState& es = bike->drive.engine;
    const double limit = bike->engine.breakingSpeed;
    if (limit <= 0.0)
        return;
    if (e > limit) {
        es.broken = 1;
        return;
    }
    // The cap at 0.999 keeps 1 - f from being 0 at the limit itself. Damage climbs steeply near
    // it: at 90% r is 9 and the rate about 0.36 per second, some 270 s to break, while at 98% r is
    // 49 and breaking takes under 2 s.
    const double f = std::clamp(e / limit, 0.0, 0.999);
    const double r = f / (1.0 - f);
    es.overRevDamage += r * r * r * 0.0005 * dt;
    if (es.overRevDamage > 100.0)
        es.broken = 1;
}

void ReactionTorque(LocalBike* bike, double N)
{
    const BikeEngine& eng = bike->engine;
    // The frame feels the engine's torque reversed, and the two opposite rotation axes flip the
    // sign again. The torque is given in the body's own frame, about its x axis for the crosswise
    // layouts and z for the others.
    double R = -(eng.reactionTorqueScale * N);
    const int axis = eng.rotationAxis;
    if (axis == BIKE_AXIS_COUNTER_ROTATING || axis == BIKE_AXIS_LONGITUDINAL_CCW)
        R = -R;
    dBodyID body = eng.swingarmMounted && bike->rearSuspension.body ? bike->rearSuspension.body : bike->chassis.body;
    const float r = static_cast<float>(R);
    if (axis == BIKE_AXIS_FORWARD || axis == BIKE_AXIS_COUNTER_ROTATING)
        dBodyAddRelTorque(body, r, 0.0f, 0.0f);
    else
        dBodyAddRelTorque(body, 0.0f, 0.0f, r);
}

} // namespace

// This is the speed of the gearbox input shaft, not of the crank; the crank's own is engineOmega
// in the engine state. Clutch compares the two.
double BikeEngineOmega(const LocalBike* bike)
{
    return bike->drive.shafts.inputSpeed;
}

double BikeRearSpinInertia(const LocalBike* bike)
{
    dBodyID w = bike->wheels[BIKE_WHEEL_REAR].body;
    if (!w)
        return 0.0;
    dMass m;
    dBodyGetMass(w, &m);
    // The first entry of the inertia matrix, about the wheel body's x axis, which serves as its
    // spin axis.
    return m.I[0];
}

int BikeGearEngaged(const LocalBike* bike)
{
    const BikeGearboxState& gb = bike->drive.gearbox;
    const int g = gb.gear;
    // The range tests must come before broken[g] and gearRatio[g - 1] are read.
    if (g < 1 || g > bike->gearbox.gearCount || g > BIKE_PLACE_GEARS || gb.disengaged || gb.broken[g])
        return 0;
    return bike->setupValues.gearRatio[g - 1] != 0.0 ? 1 : 0;
}

// Inertia that the clutch has to turn at the input shaft. Parts behind a ratio count with its
// square: with r = 0.5 and f = 0.4 a wheel of 0.6 adds 0.6 * 0.04 = 0.024. With no gear engaged
// only the first axis is left.
double BikeReflectedInertia(const LocalBike* bike)
{
    double I = bike->gearbox.firstAxisInertia;
    if (BikeGearEngaged(bike)) {
        const double r = bike->setupValues.gearRatio[bike->drive.gearbox.gear - 1];
        const double f = bike->setupValues.finalDrive;
        I += r * r * bike->gearbox.secondAxisInertia + BikeRearSpinInertia(bike) * (r * f) * (r * f);
    }
    return I;
}

// The engine speed, primary ratio, gear and gear ratios are read here, so they must be set before
// the call. The selected gear and the broken gears are kept.
void BikeDriveReset(LocalBike* bike)
{
    BikeDriveState& d = bike->drive;
    std::memset(&d.engine, 0, sizeof(d.engine));
    // These two are upper limits that move slowly. Left at 0 by the memset, they would hold the
    // clutch open or the throttle shut at the start.
    d.engine.slipperFactor = 1.0;
    d.engine.antiWheelCeiling = 1.0f;
    d.engine.engineOmega = static_cast<float>(kTwoPi * bike->run.engineSpeed);
    BikeGearboxState& gb = d.gearbox;
    gb.disengaged = gb.shifting = 0;
    gb.phase = SHIFT_IDLE;
    gb.timer = 0.0f;
    gb.target = gb.gear;
    gb.preload = gb.downshift = gb.semiFlags = 0;
    // The logger's trackers of the shift checks start empty.
    gb.driveMin = gb.slipMin = 3.4028235e38f;
    gb.driveMax = gb.slipMax = -3.4028235e38f;
    gb.driveChecks = gb.slipChecks = 0;
    std::memset(&d.shafts, 0, sizeof(d.shafts));
    std::memset(&d.shiftHelp, 0, sizeof(d.shiftHelp));
    std::memset(&d.lever, 0, sizeof(d.lever));
    const double u = bike->run.primaryRatio;
    // In gear the input shaft starts at rest; otherwise it turns with the crank. BikeGearEngaged
    // reads disengaged, so that flag has to be cleared first, as above.
    d.shafts.inputSpeed = BikeGearEngaged(bike) ? 0.0 : d.engine.engineOmega * u;
}

// Clutch and throttle come from the gearbox state, where BikeDrivelineStep leaves them, so that
// must run earlier in the step or the engine works with old values.
int BikeEngineStep(LocalBike* bike, float dt)
{
    const BikeEngine& eng = bike->engine;
    BikeEngineState& es = bike->drive.engine;
    BikeRunState& run = bike->run;
    const double e = run.engineSpeed;
    double b = bike->drive.gearbox.throttle;
    double K = 0.0;

    es.starterEngaged = eng.starter && bike->inputs.starterInput == 1 ? 1 : 0;
    if (es.starterEngaged) {
        if (e >= eng.starterMaxSpeed)
            es.starterEngaged = 0;
        else
            K = eng.starterTorque;
    }
    if (bike->electronics.valid)
        b = Electronics(bike, b, e, dt);
    b = Limiters(bike, b, e, dt);
    // Idle comes after the cuts, so without electronic idle a combustion engine keeps at least
    // idleThrottle even while a limiter cuts.
    b = Idle(eng, b, e);

    double on = 0.0, off = 0.0;
    if (eng.mapCount > 0) {
        const EngineMapping& m = eng.maps[std::clamp(eng.mapCurrent, 0, eng.mapCount - 1)];
        float t = 0.0f, d = 0.0f;
        VehCurveEval(&m.torque, static_cast<float>(e), &t);
        VehCurveEval(&m.brake, static_cast<float>(e), &d);
        on = t, off = d;
    }
    run.stalled = 0;
    // Below stallSpeed a combustion engine has only drag in proportion to its speed, whatever the
    // throttle, and needs the starter's K to climb out. An electric one keeps its drive torque.
    if (e < eng.stallSpeed) {
        off = -(eng.stallTorque * e);
        if (!eng.electric) {
            run.stalled = 1;
            on = off;
        }
    }
    // The spread is half the optimum: with an optimum of 80, an engine at 40 is one spread away
    // and gives about 0.61 of its torque.
    const double eta = Efficiency(run.engineTemperature, eng.optTemperature, eng.optTemperature * 0.5);
    on *= eta;
    off *= eta;
    if (es.broken)
        on = off = -(eng.brokenTorque * e);

    if (run.fuel <= 0.0)
        b = 0.0;
    // The throttle blends between the brake curve at 0 and the torque curve at 1. With on = 80,
    // off = -20 and b = 0.25 the engine gives 100 * 0.25 - 20 = 5, before the starter.
    const double N = (on - off) * b + off + K;
    // Power in watts at full throttle; the fuel line and Heat scale it by b. Dividing by 1000 and
    // 3600 makes watt-seconds into kWh, so 36 kW at b = 1 uses 0.01 * fuelRatio per second.
    const double power = std::max(0.0, e * kTwoPi * on);
    run.fuel = std::max(0.0, run.fuel - power / 1000.0 / 3600.0 * eng.fuelRatio * b * dt);

    // A primary ratio of 0 (a zero tooth count) transmits nothing.
    const double u = run.primaryRatio;
    // Without a clutch the engine torque goes straight to the input shaft, and the engine speed is
    // not integrated below.
    if (!eng.clutch)
        es.clutchTorque = u != 0.0 ? N / u : 0.0;
    else
        es.clutchTorque = Clutch(bike, u, dt);

    run.appliedThrottle = b;
    es.engineTorque = N;
    // clutchTorque is taken at the input shaft, so u brings it back to the crank. The last
    // division turns rad/s into rev/s.
    if (eng.clutch && eng.inertia > 0.0)
        run.engineSpeed = e + (N - u * es.clutchTorque) * dt / eng.inertia / kTwoPi;
    es.engineOmega = static_cast<float>(kTwoPi * run.engineSpeed);

    Heat(bike, power, b, dt);
    OverRev(bike, e, dt);
    // OverRev has already run, so an engine that breaks in this step gives no reaction torque.
    if (!es.broken)
        ReactionTorque(bike, N);
    return 0;
}
