// Car engine step. Torque comes from the curves at the engine speed, scaled
// by the intake density and a temperature efficiency; the friction clutch
// passes at most the torque that would lock engine and first axis within the
// step. Without a clutch the first axis drives the engine speed (the
// pre-step sets it), so the engine's whole torque goes to the first axis.
#include "engine/vehicles/car/car_engine.h"

#include "engine/core/maths.h"
#include "engine/physics/phys_world.h"
#include "engine/vehicles/curve_eval.h"

#include <algorithm>
#include <cmath>

// Advances a car's engine by one time step and sets up the shaft and gear-ratio values it needs.
// CarEngineStep is the hub: it takes the gearbox state's throttle, limits or raises it, settles
// the intake density, turns curve values into an output torque, passes that to the clutch and then
// updates heat, oil pressure and wear. The helpers share car->drive.engine, so their order
// matters, and the turbo reads effectiveThrottle as the step before left it. CarGearRatiosSet has
// to run before the clutch step, which asks CarFirstAxisInertia what hangs on the first axis in
// the engaged gear.
static constexpr float kStdAirDensity = 1.225f;
static constexpr double kEfficiencyBase = 2.71828;
static constexpr float kLimiterHold = 0.1f;
static constexpr float kLimiterRate = 10.0f;
static constexpr float kCrankDelay = 1.0f;
static constexpr float kCrankMaxRoadSpeed = 0.5f;
static constexpr float kTurboLift = 0.1f;
static constexpr double kBreakDamage = 100.0;

float CarSpeed(const LocalCar* car)
{
    if (!car->chassisBody)
        return 0.0f;
    const dReal* v = dBodyGetLinearVel(car->chassisBody);
    return static_cast<float>(std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
}

static float CarAmbientDensity(const LocalCar* car)
{
    return car->world ? car->world->weather.airDensity : kStdAirDensity;
}

// The air's speed through the radiator: the forward part of the car's
// velocity against the wind, none backwards.
static float CarRadiatorAirSpeed(const LocalCar* car)
{
    if (!car->chassisBody)
        return 0.0f;
    const dReal* lv = dBodyGetLinearVel(car->chassisBody);
    Vec3 v = {static_cast<float>(lv[0]), static_cast<float>(lv[1]), static_cast<float>(lv[2])};
    // The wind is subtracted in world axes, so it has to happen before the vector is turned into
    // the chassis axes, where z points forward.
    if (car->world)
        Vec3Sub(&v, &v, &car->world->weather.wind);
    Vec3 local;
    Mat4RotateVecInv(&local, &car->chassisPose, &v);
    return std::max(0.0f, local.z);
}

int CarShaftReset(CarShaft* shaft)
{
    shaft->angularVelocity = 0.0f;
    shaft->frictionTorque = 0.0f;
    shaft->torque = 0.0f;
    return 0;
}

// Copies the data's inertia and friction into the running shafts and then stops both;
// CarShaftReset alone leaves inertia and friction untouched.
int CarShaftsReset(LocalCar* car)
{
    CarDrive* d = &car->drive;
    d->firstAxis.inertia = car->engine.firstAxisInertia;
    d->firstAxis.friction = car->engine.firstAxisFriction;
    d->drivetrain.inertia = car->driveline.inertia;
    d->drivetrain.friction = car->driveline.friction;
    CarShaftReset(&d->firstAxis);
    CarShaftReset(&d->drivetrain);
    return 0;
}

static float CarPairRatio(const CarRatioPair& p)
{
    return p.second != 0 ? static_cast<float>(p.first) / static_cast<float>(p.second) : 0.0f;
}

// Fills the ratio table from the current choices. Slot 0 stays 0, slot 1 is reverse and forward
// gear g sits in slot g + 2. It must run again after a gearing or final ratio choice changes,
// because the step reads only this table.
int CarGearRatiosSet(LocalCar* car)
{
    const CarGearboxData& g = car->gearbox;
    CarGearboxState* st = &car->drive.gearbox;
    std::fill(st->ratio, st->ratio + CAR_GEAR_SLOTS, 0.0f);
    st->ratio[1] = g.noReverse ? 0.0f : g.reverseRatio;
    if (g.setCount > 0) {
        const CarGearingSet& set = g.sets[std::clamp(static_cast<int>(g.setCurrent), 0, g.setCount - 1)];
        for (int gear = 0; gear < std::min(static_cast<int>(g.gearCount), static_cast<int>(CAR_MAX_GEARS)); gear++) {
            const int i = set.gearCurrent[gear];
            // A choice outside the set's list leaves the slot at the 0 filled in above instead of
            // reading past the list.
            if (i >= 0 && i < set.ratioCount)
                st->ratio[gear + 2] = CarPairRatio(set.ratios[i]);
        }
    }
    const CarDrivelineData& d = car->driveline;
    st->finalRatio =
        d.finalCurrent >= 0 && d.finalCurrent < d.finalCount ? CarPairRatio(d.finalRatios[d.finalCurrent]) : 0.0f;
    return 0;
}

// Brings everything behind the gearbox to the first axis: an inertia seen through a ratio counts
// by the ratio's square, so reverse's negative ratio makes no difference. With ratio 0.5, final
// ratio 0.25, output inertia 2, driveline inertia 0.04 and own inertia 0.02 the sum is 0.03125 +
// 0.01 + 0.02 = 0.06125.
int CarFirstAxisInertia(const LocalCar* car, float* outInertia)
{
    const CarGearboxState& g = car->drive.gearbox;
    const float first = car->engine.firstAxisInertia;
    const int e = g.engaged;
    // Neutral and any index outside the table leave the first axis turning alone.
    if (e < 1 || e >= CAR_GEAR_SLOTS) {
        *outInertia = first;
        return 0;
    }
    const float r = g.ratio[e], f = g.finalRatio;
    *outInertia = r * r * car->drive.main.outputInertia * f * f + r * r * car->driveline.inertia + first;
    return 0;
}

int CarFirstAxisFriction(LocalCar* car)
{
    CarShaft& s = car->drive.firstAxis;
    s.frictionTorque = -s.angularVelocity * s.friction;
    return 0;
}

int CarDrivetrainFriction(LocalCar* car)
{
    CarShaft& s = car->drive.drivetrain;
    s.frictionTorque = -s.angularVelocity * s.friction;
    return 0;
}

// Spins the turbine from throttle and engine speed, then lets the boost follow it. Without a turbo
// it returns before touching intakeDensity, so the ambient value CarEngineStep has just stored
// stays in force.
int CarTurboStep(LocalCar* car, float dt)
{
    const CarTurboData& t = car->engine.turbo;
    if (!t.valid)
        return 1;
    CarEngineState* e = &car->drive.engine;
    CarTurboState* ts = &e->turbo;
    const float ambient = CarAmbientDensity(car);
    // Boost as a multiple of standard air. The wastegate value is the share of drive the turbine
    // still gets: with start 1.5 and end 2.0, a boost of 1.75 gives 0.5.
    const float q = ts->boostDensity / kStdAirDensity;
    if (q <= t.wastegateStart)
        ts->wastegate = 1.0f;
    else if (q > t.wastegateEnd)
        ts->wastegate = 0.0f;
    else
        ts->wastegate = 1.0f - (q - t.wastegateStart) / (t.wastegateEnd - t.wastegateStart);
    ts->turbineSpeed += car->drive.inputs.throttle * e->n * ts->wastegate * t.turbineRatio * dt;
    // Friction takes a share of the speed each step; the floor at 0 keeps a long step from turning
    // the turbine backwards.
    ts->turbineSpeed = std::max(0.0f, ts->turbineSpeed - ts->turbineSpeed * t.friction * dt);
    if (e->effectiveThrottle < kTurboLift) {
        // A lift dumps the boost; the peaks keep what it reached.
        for (int i = 0; i < 3; i++) {
            ts->peak[i] = ts->peakSet[i] ? std::max(ts->peak[i], ts->boostDensity) : ts->boostDensity;
            ts->peakSet[i] = 1;
        }
        ts->boostDensity = ambient;
        e->intakeDensity = ambient;
        return 0;
    }
    const float target = t.compressorRatio * ts->turbineSpeed + ambient;
    const float step = t.pressureBuildUp * dt;
    // The boost moves towards its target by at most pressureBuildUp per second, which is what
    // makes the turbo lag.
    ts->boostDensity += std::clamp(target - ts->boostDensity, -step, step);
    e->intakeDensity = ts->boostDensity;
    return 0;
}

// Fades the throttle out between the release speed and the limit. With 15 and 20 m/s, a car at 18
// m/s gets at most 0.4. If both speeds are equal the ramp is never reached, so it cannot divide by
// zero.
static float CarPitLimit(const CarEngineState& e, float v, float thr)
{
    if (!e.pitLimiterOn || v <= e.pitRelease)
        return thr;
    if (v > e.pitLimit)
        return 0.0f;
    return std::min(thr, 1.0f - (v - e.pitRelease) / (e.pitLimit - e.pitRelease));
}

// Type 1 gives its torque at once. Type 2 needs an almost standing car and first cranks for
// kCrankDelay; crankStart is set only in the step the cranking begins.
static float CarStarterTorque(LocalCar* car, float v, float dt)
{
    const CarStarterData& s = car->engine.starter;
    CarEngineState* e = &car->drive.engine;
    e->starterEngaged = 0;
    e->crankStart = 0;
    const bool input = car->drive.inputs.starter != 0;
    if (s.type == 1 && input && e->n < s.maxSpeed) {
        e->starterEngaged = 1;
        return s.torque;
    }
    if (s.type == 2) {
        if (!(input && e->n < s.maxSpeed && v < kCrankMaxRoadSpeed)) {
            e->cranking = 0;
            return 0.0f;
        }
        if (!e->cranking) {
            e->crankStart = 1;
            e->cranking = 1;
            e->crankTimer = 0.0f;
        }
        // Tested before the timer advances: with steps of 0.25 s the torque first comes on the
        // fifth step. Letting go of the starter clears cranking, so the next attempt waits the
        // full delay again.
        const bool turning = e->crankTimer >= kCrankDelay;
        e->crankTimer += dt;
        if (turning) {
            e->starterEngaged = 1;
            return s.torque;
        }
    }
    return 0.0f;
}

// Returns the cut the limiters ask for.
static bool CarLimiters(LocalCar* car, float dt)
{
    CarEngineState* e = &car->drive.engine;
    bool cut = false;
    const int count = std::clamp(static_cast<int>(car->engine.limiterCount), 0, static_cast<int>(CAR_MAX_LIMITERS));
    for (int i = 0; i < count; i++) {
        if (e->n >= car->engine.limiterSpeed[i]) {
            cut = true;
            e->limiterActive = 1;
            e->limiterHold = kLimiterHold;
            e->limiterIndicator = std::min(e->limiterIndicator + kLimiterRate * dt, 1.0f);
            continue;
        }
        // With one limiter, the active flag outlives the over-speed by kLimiterHold, 0.1 s, while
        // the returned cut ends at once. The indicator needs 0.1 s to run from 0 to 1.
        e->limiterHold -= dt;
        if (e->limiterHold > 0.0f && e->limiterActive) {
            e->limiterIndicator = std::min(e->limiterIndicator + kLimiterRate * dt, 1.0f);
        } else {
            e->limiterActive = 0;
            e->limiterIndicator = std::max(e->limiterIndicator - kLimiterRate * dt, 0.0f);
        }
    }
    return cut;
}

// Raises the throttle to hold idle and never lowers it. The electronic kind fades its help out:
// with 10 and 20 rev/s and an idle throttle of 0.2, an engine at 15 rev/s gets at least 0.1.
static float CarIdle(const CarEngineData& d, float n, float thr)
{
    if (!d.electronicIdle)
        return std::max(thr, d.idleThrottle);
    if (n >= d.idleMaxSpeed)
        return thr;
    if (n >= d.idleMinSpeed)
        return std::max(thr, (1.0f - (n - d.idleMinSpeed) / (d.idleMaxSpeed - d.idleMinSpeed)) * d.idleThrottle);
    return std::max(thr, d.idleThrottle);
}

// The temperature efficiency; with no optimum its limit (1 there only).
static double CarTemperatureEfficiency(double t, double opt)
{
    const double s = opt / 2.0;
    if (s == 0.0)
        return t == opt ? 1.0 : 0.0;
    // A bell curve around the optimum with half the optimum as its width: at an optimum of 90, a
    // temperature of 45 gives an exponent of -0.5 and an efficiency of about 0.61.
    return std::pow(kEfficiencyBase, -(t - opt) * (t - opt) / (2.0 * s * s));
}

static float CarOilTarget(const CarEngineData& d, float n)
{
    // Below the stall speed the target rises in proportion to the speed up to oil.min, and above
    // it by oil.ratio per rev/s. With stall speed 10, min 1 and ratio 0.05, 5 rev/s gives 0.5 and
    // 50 rev/s gives 3.
    float target = n < d.stallSpeed ? (d.stallSpeed > 0.0f ? n / d.stallSpeed * d.oil.min : 0.0f)
                                    : (n - d.stallSpeed) * d.oil.ratio + d.oil.min;
    return std::clamp(target, 0.0f, std::max(0.0f, d.oil.max));
}

// The clutch's engagement after its mapping and dead zone; a dead zone of
// 1 or more engages nothing.
static float CarClutchEngagement(const CarClutchData& c, double effectiveClutch)
{
    const float open = static_cast<float>(std::clamp(effectiveClutch, 0.0, 1.0));
    const float e = std::pow(1.0f - open, c.mapping);
    if (c.deadZone >= 1.0f || e < c.deadZone)
        return 0.0f;
    // Rescales what lies beyond the dead zone to 0..1. With mapping 1 and dead zone 0.1, a clutch
    // value of 0.45 leaves 0.55 and engages (0.55 - 0.1) / 0.9 = 0.5.
    return (e - c.deadZone) / (1.0f - c.deadZone);
}

static void CarClutchStep(LocalCar* car, float tout, float dt)
{
    const CarEngineData& d = car->engine;
    CarEngineState* e = &car->drive.engine;
    if (!d.clutch.valid) {
        e->clutchTorque = tout;
        return;
    }
    const float k = d.inverseRatio;
    const float c = CarClutchEngagement(d.clutch, car->drive.gearbox.clutch);
    e->clutchEngagement = c;
    const float w1 = car->drive.firstAxis.angularVelocity;
    const float we = k * e->omega;
    // The clutch sum is done on the first axis side, which turns at k times the engine's speed, so
    // the engine's inertia is divided by k squared.
    const float ie = k != 0.0f ? d.inertia / (k * k) : 0.0f;
    float i1 = 0.0f;
    CarFirstAxisInertia(car, &i1);
    e->speedRatio = we != 0.0f ? w1 / we : 0.0f;
    float lock = 0.0f;
    if (i1 + ie > 0.0f && dt > 0.0f)
        lock = ie * i1 * (we - w1) / ((i1 + ie) * dt);
    // The unclamped torque makes both sides meet in this step. For inertias 0.2 and 0.05, a
    // difference of 100 rad/s and dt 0.01 it is 400: one side loses 20 rad/s and the other gains
    // 80. The clamp lets the clutch slip beyond its maximum.
    lock = std::clamp(lock, -d.clutch.maxTorque, d.clutch.maxTorque);
    e->clutchTorque = lock * c;
    if (d.inertia > 0.0f) {
        // The clutch torque goes back through k to the engine side, and the division by 2 pi turns
        // rad/s into rev/s. n and omega are written together because other code here reads either
        // one.
        e->n += (tout - e->clutchTorque * k) * dt / d.inertia / (2.0f * MTH_PI_F);
        e->omega = 2.0f * MTH_PI_F * e->n;
    }
}

// Heat from the work done, the water through the thermostat and radiator.
static void CarEngineHeat(LocalCar* car, float power, float thr, float dt)
{
    const CarEngineData& d = car->engine;
    CarEngineState* e = &car->drive.engine;
    e->temperature += static_cast<double>(power) * d.heatingFactor * thr * dt;
    if (e->waterTemperature < d.thermostatMin)
        e->thermostat = 0.0f;
    else if (e->waterTemperature > d.thermostatMax || d.thermostatMax <= d.thermostatMin)
        e->thermostat = 1.0f;
    else
        e->thermostat =
            static_cast<float>((e->waterTemperature - d.thermostatMin) / (d.thermostatMax - d.thermostatMin));
    const double air = car->world ? car->world->weather.airTemperature : 20.0;
    const double water = e->waterTemperature + (air - e->waterTemperature) * CarRadiatorAirSpeed(car) *
                                                   d.waterCoolingFactor * dt * e->thermostat;
    // What the engine loses the water gains: at 100 and 80 degrees, factor 0.5 and dt 0.01, q is
    // 0.1. It uses the water temperature after the radiator's share.
    const double q = (e->temperature - water) * d.heatTransferFactor * dt;
    e->temperature -= q;
    e->waterTemperature = water + q;
}

static void CarEngineWear(LocalCar* car, float dt)
{
    const CarEngineData& d = car->engine;
    CarEngineState* e = &car->drive.engine;
    // Without a breaking speed the engine takes no over-rev damage.
    if (!(d.breakingSpeed > 0.0f))
        return;
    if (e->n > d.breakingSpeed) {
        e->broken = 1;
        return;
    }
    // Capped at 0.999 because the next line divides by 1 - x, which would be 0 at exactly the
    // breaking speed.
    const double x = std::min(static_cast<double>(e->n) / d.breakingSpeed, 0.999);
    const double r = x / (1.0 - x);
    // Wear grows steeply near the breaking speed: at half of it r is 1 and costs 0.0005 a second,
    // at nine tenths r is 9 and costs about 0.36.
    e->damage += r * r * r * 0.0005 * dt;
    if (e->damage > kBreakDamage)
        e->broken = 1;
}

int CarEngineStep(LocalCar* car, float dt)
{
    const CarEngineData& d = car->engine;
    CarEngineState* e = &car->drive.engine;
    const float v = CarSpeed(car);
    float thr = CarPitLimit(*e, v, static_cast<float>(car->drive.gearbox.throttle));
    // Has to come before the turbo step, which replaces the value only on a car with a turbo.
    e->intakeDensity = CarAmbientDensity(car);
    CarTurboStep(car, dt);
    const float ts = CarStarterTorque(car, v, dt);
    bool cut = CarLimiters(car, dt);
    thr = CarIdle(d, e->n, thr);
    cut = cut || car->drive.gearbox.cut;
    float t = 0.0f, b = 0.0f;
    VehCurveEval(&d.torque, e->n, &t);
    VehCurveEval(&d.brake, e->n, &b);
    // With both torques equal the throttle drops out of the blend below, so a cut engine brakes at
    // any throttle.
    if (cut)
        t = b;
    if (e->n < d.stallSpeed) {
        e->stalled = 1;
        t = b = -(e->n * d.stallTorque);
    } else {
        e->stalled = 0;
    }
    const float density = e->intakeDensity / kStdAirDensity;
    t *= density;
    b *= density;
    double& fuel = car->fuelTank.fuel;
    // Comes after the idle help, which would otherwise open the throttle again on an empty tank.
    if (fuel <= 0.0)
        thr = 0.0f;
    const float power = 2.0f * MTH_PI_F * e->n * t / 1000.0f;
    // Power is in kW, so dividing by 3600 and multiplying by seconds gives kWh; fuelRatio is the
    // fuel used per kWh.
    fuel = std::max(0.0, fuel - static_cast<double>(d.fuelRatio) * (power / 3600.0) * thr * dt);
    if (e->broken) {
        e->stalled = 1;
        t = b = -(e->n * d.brokenTorque);
    }
    const float eff = static_cast<float>(CarTemperatureEfficiency(e->temperature, d.optTemperature));
    // Blends from brake torque at closed throttle to full torque at open throttle: 300 and -60 at
    // throttle 0.25 and efficiency 1 give 30. The starter's torque is added whole.
    e->torqueOut = (t * eff - b * eff) * thr + b * eff + ts;
    CarClutchStep(car, e->torqueOut, dt);
    e->effectiveThrottle = thr;
    CarEngineHeat(car, power, thr, dt);
    // The clutch step has already moved the engine speed, so oil pressure and wear go by the new
    // one.
    const float target = CarOilTarget(d, e->n);
    const float step = d.oil.buildUp * dt;
    e->oilPressure += std::clamp(target - e->oilPressure, -step, step);
    CarEngineWear(car, dt);
    return 0;
}

int CarEngineReset(LocalCar* car)
{
    const CarEngineData& d = car->engine;
    CarEngineState* e = &car->drive.engine;
    // Only an automatic clutch can keep a standing car's engine running, so any other car starts
    // stalled. Temperatures, damage and the broken flag are not touched here.
    const bool idling = car->aids.autoClutch.on && d.clutch.valid;
    e->n = idling ? d.idleSpeed : 0.0f;
    e->stalled = idling ? 0 : 1;
    e->omega = 2.0f * MTH_PI_F * e->n;
    e->effectiveThrottle = 0.0f;
    e->turbo = CarTurboState{};
    e->turbo.boostDensity = 1.0f;
    e->turbo.wastegate = 1.0f;
    e->starterEngaged = 0;
    e->cranking = 0;
    e->limiterActive = 0;
    e->limiterHold = 0.0f;
    e->limiterIndicator = 0.0f;
    e->oilPressure = CarOilTarget(d, e->n);
    return 0;
}
