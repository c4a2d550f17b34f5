// The kart's engine, driveline and rear axle. The engine works its torque
// from the curves, the throttle the limiter, idle and carburettor leave, and
// the cylinder temperature; a clutch couples it to the driveline, or without
// one the engine turns with the first axis. The rear axle is one rigid shaft
// for both rear wheels, braked by the rear brake.
#include "engine/vehicles/kart/kart_power.h"

#include "engine/physics/phys_world.h"
#include "engine/vehicles/curve_eval.h"

#include <algorithm>
#include <cmath>

// Standard air, for a kart outside any world (set-up views, tests).
static constexpr float kStdAirDensity = 1.225f;
static constexpr float kStdAirTemperature = 20.0f;
static constexpr double kTwoPi = MTH_TWO_PI;

static int KartLimiterCount(const LocalKart* kart)
{
    // The record keeps six limiters; the step runs the first two.
    return std::clamp(kart->engine.limiterCount, 0, 2);
}

static void KartAir(const LocalKart* kart, float* density, float* temperature, Vec3* wind)
{
    *density = kStdAirDensity;
    *temperature = kStdAirTemperature;
    *wind = Vec3{0.0f, 0.0f, 0.0f};
    if (kart->world) {
        *density = kart->world->weather.airDensity;
        *temperature = kart->world->weather.airTemperature;
        *wind = kart->world->weather.wind;
    }
}

// The air's velocity against the kart in the central body's frame.
static void KartAirVelocity(const LocalKart* kart, const Vec3* wind, Vec3* out)
{
    Vec3 v = {0.0f, 0.0f, 0.0f};
    if (kart->bodies[1]) {
        const dReal* lv = dBodyGetLinearVel(kart->bodies[1]);
        v = Vec3{static_cast<float>(lv[0]), static_cast<float>(lv[1]), static_cast<float>(lv[2])};
    }
    Vec3Sub(&v, &v, wind);
    Mat4RotateVecInv(out, &kart->bodyPoses[1], &v);
}

// The normal curve's value at x: 1 at the optimum; with no width, 1 there
// and 0 elsewhere.
static double KartTemperatureEfficiency(double x, double opt)
{
    const double s = x < opt ? 0.8 * opt : 0.5 * opt;
    if (s == 0.0)
        return x == opt ? 1.0 : 0.0;
    return std::exp(-(x - opt) * (x - opt) / (2.0 * s * s));
}

static float KartCarburettorEfficiency(float m, float ref)
{
    if (!(ref > 0.0f))
        return 1.0f; // no carburation reference: the mixture does not matter
    if (m < ref)
        return static_cast<float>((1.0 - std::cos(MTH_PI * m / ref)) / 2.0);
    const double w = 0.25 * ref;
    return static_cast<float>(std::exp(-(m - ref) * (m - ref) / (2.0 * w * w)));
}

static float KartClutchEngagement(const LocalKart* kart, float n)
{
    const KartClutch* c = &kart->engine.clutch;
    if (c->centrifugal) {
        if (n >= c->centrifugalMax)
            return 1.0f;
        if (n <= c->centrifugalMin)
            return 0.0f;
        return (n - c->centrifugalMin) / (c->centrifugalMax - c->centrifugalMin);
    }
    const double pedal = std::pow(1.0 - kart->gearboxState.clutch, static_cast<double>(c->mapping));
    // A dead zone of the whole travel engages nothing.
    if (c->deadZone >= 1.0f || pedal < c->deadZone)
        return 0.0f;
    return static_cast<float>((pedal - c->deadZone) / (1.0 - c->deadZone));
}

// Starter, limiter and idle: the throttle the engine takes this step.
static float KartThrottle(LocalKart* kart, float n, float dt)
{
    KartEngineState* es = &kart->engineState;
    const KartEngine* e = &kart->engine;
    float t = static_cast<float>(kart->gearboxState.throttle);
    es->starterTorque = 0.0f;
    if (e->starterPresent) {
        if (kart->inputs.starter > 0)
            es->starter = 1;
        else if (kart->inputs.starter < 0)
            es->starter = -1;
        else if (es->starter == 1)
            es->starter = 0;
        if (es->starter == 1) {
            if (n >= e->starterMaxSpeed)
                es->starter = 0;
            else
                es->starterTorque = e->starterTorque;
        }
    }
    for (int i = 0; i < KartLimiterCount(kart); i++) {
        if (n >= e->limiters[i]) {
            t = 0.0f;
            es->cut = 1;
            es->cutTimer = 0.1f;
            es->limiterLevel = std::min(1.0f, es->limiterLevel + 10.0f * dt);
            continue;
        }
        es->cutTimer -= dt;
        if (es->cutTimer > 0.0f && es->cut) {
            es->limiterLevel = std::min(1.0f, es->limiterLevel + 10.0f * dt);
        } else {
            if (es->cutTimer <= 0.0f)
                es->cut = 0;
            es->limiterLevel = std::max(0.0f, es->limiterLevel - 10.0f * dt);
        }
    }
    if (!e->idleElectronic) {
        t = std::max(t, es->idleThrottle);
    } else if (n < e->idleMax) {
        if (n < e->idleMin)
            t = std::max(t, es->idleThrottle);
        else
            t = std::max(t, (1.0f - (n - e->idleMin) / (e->idleMax - e->idleMin)) * es->idleThrottle);
    }
    return t;
}

// Heat into the cylinder and out through the air and the radiator.
static void KartHeat(LocalKart* kart, float tFull, float nEntry, float t, float fuelFlow, float dt)
{
    KartEngineState* es = &kart->engineState;
    const KartEngine* e = &kart->engine;
    float density, airT;
    Vec3 wind;
    KartAir(kart, &density, &airT, &wind);
    const double p = tFull * kTwoPi * nEntry / 1000.0;
    if (!e->electric) {
        es->headHeat += p * e->heating * t * dt;
        const double h = es->headHeat + (airT - es->cylinderTemperature) * fuelFlow * 0.001 * dt;
        const double q = (h - es->cylinderTemperature) * e->cylinderHeatTransfer * dt;
        es->headHeat = h - q;
        es->cylinderTemperature += q * e->cylinderMass;
    } else {
        es->cylinderTemperature += p * e->heating * t * dt;
    }
    es->cylinderTemperature += (airT - es->cylinderTemperature) * e->staticCooling * dt;
    Vec3 v;
    KartAirVelocity(kart, &wind, &v);
    float speed;
    Vec3Length(&speed, &v);
    es->cylinderTemperature += speed * e->cooling * (airT - es->cylinderTemperature) * dt;
    if (e->radiator.count == 0)
        return;
    const double tw = es->waterTemperature;
    if (!e->thermostat)
        es->thermostat = 1.0f;
    else if (tw < e->thermostatMin)
        es->thermostat = 0.0f;
    else if (tw >= e->thermostatMax) // a band of no width switches at its limit
        es->thermostat = 1.0f;
    else
        es->thermostat = static_cast<float>((tw - e->thermostatMin) / (e->thermostatMax - e->thermostatMin));
    const float b = std::max(es->radiatorBlind, kart->inputs.radiatorCover);
    const float vz = std::max(0.0f, v.z);
    const double tw1 = tw + (1.0f - b) * e->waterCooling * vz * (airT - tw) * dt * es->thermostat;
    const double q = (es->cylinderTemperature - tw1) * e->heatTransfer * dt;
    es->waterTemperature = tw1 + q;
    es->cylinderTemperature -= q * e->waterMass;
}

int KartEngineStep(LocalKart* kart, float dt)
{
    KartEngineState* es = &kart->engineState;
    const KartEngine* e = &kart->engine;
    const float nEntry = es->n;
    float t = KartThrottle(kart, nEntry, dt);
    float tFull = 0.0f, tBrake = 0.0f;
    VehCurveEval(&e->torque, nEntry, &tFull);
    VehCurveEval(&e->brake, nEntry, &tBrake);

    float fuelFlow = 0.0f, mixture = 0.0f;
    const float ref = e->refCarburation;
    if (!e->electric) {
        float density, airT;
        Vec3 wind;
        KartAir(kart, &density, &airT, &wind);
        const float rho = density / kStdAirDensity;
        const float omega = static_cast<float>(kTwoPi * nEntry);
        const float choke = kart->inputs.choke;
        float air = e->intakeScale * omega * t * rho;
        fuelFlow = es->carburettor * omega * e->intakeScale * t;
        if (kart->airChoking) {
            air *= (1.0f - choke) * 0.9f + 0.1f;
            fuelFlow *= choke * 4.0f + 1.0f;
        }
        air = std::max(air, 1e-5f);
        es->fuelFilm += fuelFlow;
        mixture = es->fuelFilm / air;
        t *= KartCarburettorEfficiency(mixture, ref);
        tBrake *= rho;
        es->fuel = std::max(0.0, es->fuel - e->fuelRatio * fuelFlow * dt);
        if (es->fuel <= 0.0)
            t = 0.0f;
    } else {
        es->battery -= (kTwoPi * nEntry * tFull / 1000.0 / 3600.0) * t * dt;
        es->battery = std::max(0.0, es->battery);
        if (es->battery <= 0.0)
            t = 0.0f;
    }

    if (!e->electric) {
        es->stalled = nEntry < e->stallSpeed;
        if (es->stalled)
            tFull = tBrake = -(nEntry * e->stallTorque);
    } else if (nEntry < e->stallSpeed) {
        tBrake = -(nEntry * e->stallTorque);
    }
    if (es->starter == -1) {
        t = 0.0f;
        es->stalled = 1;
    }
    if (es->broken) {
        es->stalled = 1;
        tFull = tBrake = -(nEntry * e->brokenTorque);
    }
    const float k = static_cast<float>(KartTemperatureEfficiency(es->cylinderTemperature, e->optTemperature));
    tFull *= k;
    tBrake *= k;
    const float torque = (tFull - tBrake) * t + tBrake + es->starterTorque;

    const float g = e->ratioInverse;
    es->effectiveThrottle = t;
    es->torqueOut = torque;
    if (!e->clutch.present) {
        es->clutchTorque = g != 0.0f ? torque / g : 0.0f;
    } else {
        es->clutchEngagement = KartClutchEngagement(kart, nEntry);
        const double we = g * es->omega;
        const double ie = g != 0.0f ? e->inertia / (g * g) : 0.0;
        const double wd = KartDrivelineSpeed(kart);
        const double id = KartDrivelineInertia(kart);
        double lock = ie + id > 0.0 && dt > 0.0f ? ie * id * (we - wd) / ((ie + id) * dt) : 0.0;
        lock = std::clamp(lock, -static_cast<double>(e->clutch.maxTorque), static_cast<double>(e->clutch.maxTorque));
        es->clutchTorque = static_cast<float>(lock * es->clutchEngagement);
        if (e->inertia > 0.0f)
            es->n += static_cast<float>(((torque - es->clutchTorque * g) * dt / e->inertia) / kTwoPi);
        es->omega = static_cast<float>(kTwoPi * es->n);
    }

    KartHeat(kart, tFull, nEntry, t, fuelFlow, dt);

    float lean = 1.0f;
    if (!e->electric) {
        es->mixture[es->mixtureCount % 4] = mixture;
        es->mixtureCount++;
        const int samples = std::min(es->mixtureCount, 4);
        float mean = 0.0f;
        for (int i = 0; i < samples; i++)
            mean += es->mixture[i];
        mean /= samples;
        if (mean < ref)
            lean = std::pow(mean / ref, 10.0f);
    }
    // Without a breaking speed the engine does not wear by revving.
    if (e->breakingSpeed > 0.0f) {
        const double x = std::min(0.99999, es->n / ((0.17 * lean + 0.83) * e->breakingSpeed));
        es->wear += x / (1.0 - x) * 0.005 * dt;
        if (es->wear > 100.0)
            es->broken = 1;
    }
    if (!e->electric) {
        es->fuelFilm = std::max(0.0f, static_cast<float>(es->fuelFilm - ref * kTwoPi * nEntry * e->intakeScale * 2.5));
        es->fuelFilmShown = es->fuelFilm;
    }
    return 0;
}

int KartEngineReset(LocalKart* kart)
{
    KartEngineState* es = &kart->engineState;
    const KartEngine* e = &kart->engine;
    es->idleThrottle = VehRangeValue(&e->idle, e->idleCurrent);
    es->carburettor = VehRangeValue(&e->carburettor, e->carburettorCurrent);
    es->radiatorBlind = VehRangeValue(&e->radiator, e->radiatorCurrent);
    es->mixtureCount = 0;
    es->fuelFilm = 0.0f;
    if (e->electric) {
        es->stalled = 0;
        es->n = 0.0f;
    } else if (kart->aids.autoIdleOn && e->clutch.present) {
        es->stalled = 0;
        es->n = e->idleSpeed;
    } else {
        es->stalled = 1;
        es->n = 0.0f;
    }
    es->clutchEngagement = 0.0f;
    es->effectiveThrottle = es->idleThrottle;
    es->starter = es->cut = 0;
    es->limiterLevel = es->cutTimer = 0.0f;
    es->omega = static_cast<float>(kTwoPi * es->n);
    return 0;
}

// In gear: a gear engaged, its dog in and the gear whole.
static bool KartInGear(const LocalKart* kart)
{
    const KartGearboxState* gs = &kart->gearboxState;
    return gs->gear > 0 && gs->gear <= KART_MAX_GEARS && !gs->disengaged && !gs->broken[gs->gear];
}

static double KartRearInertia(const LocalKart* kart)
{
    return kart->wheels[2].tyre.inertia + kart->wheels[3].tyre.inertia + kart->rearAxle.inertia;
}

double KartDrivelineSpeed(const LocalKart* kart)
{
    return kart->drivelineState.firstAxisSpeed;
}

double KartDrivelineInertia(const LocalKart* kart)
{
    const double fd = kart->drivelineState.finalDrive;
    double i = kart->driveline.firstAxisInertia;
    if (kart->gearbox.gearCount == 0) {
        i += KartRearInertia(kart) * fd * fd;
    } else if (KartInGear(kart)) {
        const double r = kart->gearboxState.ratio[kart->gearboxState.gear];
        i += r * r * kart->driveline.secondAxisInertia + KartRearInertia(kart) * (r * fd) * (r * fd);
    }
    return i;
}

int KartDrivelineTorque(LocalKart* kart)
{
    KartDrivelineState* ds = &kart->drivelineState;
    const KartDriveline* d = &kart->driveline;
    const KartEngine* e = &kart->engine;
    const double fd = ds->finalDrive;
    const double g = e->ratioInverse;
    const double engineInertia = !e->clutch.present && g != 0.0 ? e->inertia / (g * g) : 0.0;
    const double tc = kart->engineState.clutchTorque;
    double ta = 0.0, inertia = 0.0;
    if (kart->gearbox.gearCount == 0) {
        ta = fd != 0.0 ? tc / fd : 0.0;
        inertia = fd != 0.0 ? (engineInertia + d->firstAxisInertia) / (fd * fd) : 0.0;
    } else if (!KartInGear(kart)) {
        ds->secondAxisTorque = 0.0;
        inertia = fd != 0.0 ? d->secondAxisInertia / (fd * fd) : 0.0;
    } else {
        const double r = kart->gearboxState.ratio[kart->gearboxState.gear];
        ds->secondAxisTorque = r != 0.0 ? tc / r : 0.0;
        ta = fd != 0.0 ? ds->secondAxisTorque / fd : 0.0;
        const double rfd = r * fd;
        inertia = (rfd != 0.0 ? (d->firstAxisInertia + engineInertia) / (rfd * rfd) : 0.0) +
                  (fd != 0.0 ? d->secondAxisInertia / (fd * fd) : 0.0);
    }
    ds->driveTorque = ta * d->efficiency;
    ds->inertia = inertia;
    return 0;
}

int KartDrivelineUpdate(LocalKart* kart, float dt)
{
    KartDrivelineState* ds = &kart->drivelineState;
    const double fd = ds->finalDrive;
    const double axle = kart->rearAxleState.speed;
    if (kart->gearbox.gearCount > 0) {
        ds->secondAxisSpeed = fd != 0.0 ? axle / fd : 0.0;
        const double r = KartInGear(kart) ? kart->gearboxState.ratio[kart->gearboxState.gear] : 0.0;
        if (r != 0.0)
            ds->firstAxisSpeed = ds->secondAxisSpeed / r;
        else if (kart->driveline.firstAxisInertia > 0.0)
            ds->firstAxisSpeed += dt * kart->engineState.clutchTorque / kart->driveline.firstAxisInertia;
    } else {
        ds->firstAxisSpeed = fd != 0.0 ? axle / fd : 0.0;
    }
    ds->firstAxisAngle += dt * ds->firstAxisSpeed;
    const float g = kart->engine.ratioInverse;
    if (!kart->engine.clutch.present && g != 0.0f) {
        kart->engineState.omega = static_cast<float>(ds->firstAxisSpeed / g);
        kart->engineState.n = static_cast<float>(kart->engineState.omega / kTwoPi);
    }
    return 0;
}

int KartDrivelineReset(LocalKart* kart)
{
    KartDrivelineState* ds = &kart->drivelineState;
    ds->firstAxisSpeed = ds->firstAxisAngle = 0.0;
    ds->secondAxisSpeed = ds->secondAxisTorque = 0.0;
    const KartSprockets* f = &kart->driveline.front;
    const KartSprockets* r = &kart->driveline.rear;
    const int fi = std::clamp(f->current, 0, static_cast<int>(KART_SPROCKETS) - 1);
    const int ri = std::clamp(r->current, 0, static_cast<int>(KART_SPROCKETS) - 1);
    ds->finalDrive = r->teeth[ri] != 0 ? static_cast<double>(f->teeth[fi]) / r->teeth[ri] : 0.0;
    return 0;
}

int KartRearAxleStep(LocalKart* kart, float dt)
{
    KartRearAxleState* ax = &kart->rearAxleState;
    const KartBrakes* b = &kart->brakes;
    const float tt =
        kart->wheels[2].tyreTorque + static_cast<float>(kart->drivelineState.driveTorque) + kart->wheels[3].tyreTorque;
    const float inertia = static_cast<float>(kart->rearAxle.inertia + kart->drivelineState.inertia +
                                             kart->wheels[2].tyre.inertia + kart->wheels[3].tyre.inertia);
    const float f = b->brakingSystem == 2 ? 1.0f - ax->brakeBias : 1.0f;
    const int li = std::clamp(b->leverageCurrent, 0, static_cast<int>(KART_LEVERAGES) - 1);
    const float d = static_cast<float>(b->deadZone * b->leverages[li].ratio);
    const float brake = kart->inputs.brake;
    // A dead zone of the whole travel or more gives no brake.
    const float e = d < 1.0f && brake >= d ? (brake - d) / (1.0f - d) : 0.0f;
    ax->brakeFraction = e * f;
    ax->brakePressure = e * f * ax->brakePressureFactor;
    const float mag = ax->brakePressure * kart->rearAxle.brakePressureToTorque;
    ax->brakeTorque = ax->speed >= 0.0f ? -mag : mag;
    if (std::fabs(ax->brakeTorque * dt) > std::fabs(ax->speed * inertia + tt * dt)) {
        ax->speed = 0.0f; // the brake holds the axle, never turns it back
        ax->brakeTorque = -tt;
    } else if (inertia > 0.0f) {
        ax->speed += (ax->brakeTorque + tt) * dt / inertia;
    }
    for (int w = 2; w < 4; w++) {
        KartWheel* wh = &kart->wheels[w];
        wh->spinSpeed = ax->speed;
        wh->angle += ax->speed * dt;
        wh->angularMomentum = ax->speed * wh->tyre.inertia;
    }
    return 0;
}

int KartRearAxleReset(LocalKart* kart)
{
    kart->rearAxleState.speed = 0.0f;
    kart->rearAxleState.brakeTorque = 0.0f;
    return 0;
}
