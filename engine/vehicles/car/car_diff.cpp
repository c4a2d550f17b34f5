// Car differentials. Each solve runs its fixed five passes with no
// convergence test: friction estimates of the brakes, the common part the
// input drives and the split the road torques (and a limited-slip lock)
// make. The spin torque applied is half what would reach the solved speed
// within the step, less the road torque already on the wheel.
#include "engine/vehicles/car/car_diff.h"

#include "engine/core/maths.h"

#include <algorithm>
#include <cmath>

// Passes refine estimates only: brake friction and lock torques carry over from one pass to the
// next, while the trial speeds are rebuilt each time from the speeds read at the start of the
// step. Raising the count therefore sharpens the estimates without integrating further in time.
static constexpr int kPasses = 5;

// The first column of ODE's row-major 3x4 rotation, which is the body's local x axis in world
// space. CarApplyWheel adds its torque about the same local axis, so the two must change together.
static Vec3 CarSpinAxis(dBodyID body)
{
    const dReal* r = dBodyGetRotation(body);
    return {static_cast<float>(r[0]), static_cast<float>(r[4]), static_cast<float>(r[8])};
}

static float CarDot(const dReal* v, const Vec3& a)
{
    return static_cast<float>(v[0]) * a.x + static_cast<float>(v[1]) * a.y + static_cast<float>(v[2]) * a.z;
}

// With available 100, inertia 1 and dt 0.01, a wheel at 2 rad/s would need 200 to stop, so the
// estimate moves by the full -100; at 0.5 rad/s it moves by only -50. At zero speed nothing is
// added and the previous estimate stands, which is how a brake goes on holding a wheel that an
// earlier pass stopped.
float CarWheelFrictionTorque(float previous, float available, float omega, float inertia, float dt)
{
    const float b = std::fabs(available);
    float t = omega > 0.0f ? -b : (omega < 0.0f ? b : 0.0f);
    // No more than stops the wheel within the step.
    if (dt > 0.0f && std::fabs(inertia * omega / dt) < b)
        t = -inertia * omega / dt;
    return std::clamp(previous + t, -b, b);
}

// Spin speed and road torque of a wheel about its spin axis.
static void CarWheelRead(LocalCar* car, int w)
{
    CarWheelDrive* d = &car->drive.wheels[w];
    dBodyID b = car->wheels[w].body;
    // A wheel without a body reads as still and unloaded, and CarApplyWheel skips it, but its tyre
    // inertia still counts in the solve.
    if (!b) {
        d->omega = d->roadTorque = 0.0f;
        return;
    }
    const Vec3 axis = CarSpinAxis(b);
    d->omega = CarDot(dBodyGetAngularVel(b), axis);
    // ODE's torque accumulator holds what has been added since the last world step, so the road
    // forces must already be on the body. Torque applied by an earlier solve in the same step
    // would be read back as road torque.
    d->roadTorque = CarDot(dBodyGetTorque(b), axis);
}

// Axle a owns wheels 2a and 2a+1, so this check guards the wheel indexing in the solves.
static bool CarAxleOk(const LocalCar* car, int a)
{
    return a >= 0 && a < std::min(static_cast<int>(car->geometry.axleCount), static_cast<int>(CAR_MAX_AXLES));
}

// Torque and inertia of the drive at the differential input; with a clutch
// in neutral only the drivetrain (and a synchromesh engaging) drives it.
static void CarDriveInput(const LocalCar* car, float* torque, float* inertia)
{
    const CarDrive& d = car->drive;
    const CarGearboxState& g = d.gearbox;
    const float f = g.finalRatio;
    const float k = car->engine.inverseRatio;
    const float di = car->driveline.inertia, fi = car->engine.firstAxisInertia;
    // Torque is multiplied by the inverse ratio and inertia by its square. A final ratio of 0.25
    // gives four times the torque and sixteen times the inertia; a zero ratio drops its terms
    // instead of dividing by zero.
    const float inv = f != 0.0f ? 1.0f / f : 0.0f;
    const int e = g.engaged;
    // An engaged index outside the slots acts as ratio 0: the clutch and first-axis terms vanish
    // and only the drivetrain's remain.
    const float r = e >= 0 && e < CAR_GEAR_SLOTS ? g.ratio[e] : 0.0f;
    const float gg = f * r != 0.0f ? 1.0f / (f * r) : 0.0f;
    if (!car->engine.clutch.valid) {
        *torque = (k * d.engine.clutchTorque + d.firstAxis.frictionTorque + d.drivetrain.frictionTorque) * inv;
        *inertia = (di + fi) * inv * inv;
    } else if (e == 0) {
        *torque = (d.drivetrain.frictionTorque + g.syncTorqueDrive) * inv;
        *inertia = di * inv * inv;
    } else {
        *torque = gg * d.firstAxis.frictionTorque + gg * d.engine.clutchTorque + d.drivetrain.frictionTorque * inv;
        *inertia = di * inv * inv + gg * gg * fi;
    }
    *torque *= car->driveline.efficiency;
}

// The preload is a floor under the ramp's share of the input, and the clutch pack caps both. Input
// 200 with factor 0.5 and preload 40 gives 100, but four clutches of 20 hold it to 80. Zero input
// takes the coast side, and no clutches means no lock at all.
static float CarLockLimit(const CarDifferentialData& data, const CarDiffState& diff, float input)
{
    const float l = input > 0.0f ? std::max(std::fabs(input * diff.powerFactor), data.preload)
                                 : std::max(std::fabs(input * diff.coastFactor), data.preload);
    return std::min(l, static_cast<float>(diff.clutches) * data.clutchMaxTorque);
}

static void CarApplyWheel(LocalCar* car, int w, float omega0, float target, float dt)
{
    dBodyID b = car->wheels[w].body;
    if (!b || dt <= 0.0f)
        return;
    // The road torque is already in the body's accumulator, so subtracting it leaves a net spin
    // torque of inertia times the speed change over 2 dt.
    const float t = car->wheels[w].tyre.inertia * (target - omega0) / (2.0f * dt) - car->drive.wheels[w].roadTorque;
    dBodyAddRelTorque(b, t, 0, 0);
}

// ---- single differential -------------------------------------------------------

int CarDiffStep(LocalCar* car, float dt)
{
    const CarDifferentialData& data = car->driveline.main;
    CarDiffState* diff = &car->drive.main;
    const int a = data.axle;
    if (!CarAxleOk(car, a) || dt <= 0.0f)
        return 0;
    const int wa = 2 * a, wb = 2 * a + 1;
    CarWheelRead(car, wa);
    CarWheelRead(car, wb);
    const CarWheelDrive& da = car->drive.wheels[wa];
    const CarWheelDrive& db = car->drive.wheels[wb];
    const float ia = car->wheels[wa].tyre.inertia, ib = car->wheels[wb].tyre.inertia;
    float tin = 0.0f, iin = 0.0f;
    CarDriveInput(car, &tin, &iin);
    const float w0a = da.omega, w0b = db.omega;
    float wa1 = w0a, wb1 = w0b, sum = 0.0f;
    // A spool integrates one carrier speed kept in the state from step to step and drives both
    // wheels towards it; the wheels' own speeds serve only to work out the torque to apply.
    if (data.kind == DIFF_SPOOL) {
        float brakes = std::fabs(da.brakeTorque) + std::fabs(db.brakeTorque);
        if (diff->carrierOmega > 0.0f)
            brakes = -brakes;
        const float inertia = ia + ib + iin;
        const float tau = da.roadTorque + db.roadTorque + tin;
        float brake = brakes;
        // Compares the brakes' impulse with the momentum left at the end of the step. With inertia
        // 10, carrier speed 1, no other torque and dt 0.01, brakes of 1200 give 12 against 10 and
        // stop it; 800 give 8, leaving 0.2. Without this test strong brakes would spin the carrier
        // backwards.
        if (std::fabs(brakes * dt) > std::fabs(inertia * diff->carrierOmega + tau * dt)) {
            // The brakes hold the carrier within the step.
            diff->carrierOmega = 0.0f;
            brake = -tau;
        } else if (inertia > 0.0f) {
            diff->carrierOmega += (tau + brakes) * dt / inertia;
        }
        wa1 = wb1 = diff->carrierOmega;
        sum = tau + brake;
    } else {
        const bool ramp = data.kind == DIFF_RAMP;
        const float limit = ramp ? CarLockLimit(data, *diff, tin) : 0.0f;
        float ba = 0.0f, bb = 0.0f, lock = 0.0f;
        // A positive lock slows wheel a and speeds up wheel b. With unit inertias, dt 0.01, no
        // torques and speeds 12 and 10, the lock estimate is 200 and both reach 11; a limit of 50
        // leaves them at 11.75 and 10.25.
        for (int pass = 0; pass < kPasses; pass++) {
            if (ramp)
                lock = std::clamp(lock + (wa1 * ia - wb1 * ib) / dt, -limit, limit);
            ba = CarWheelFrictionTorque(ba, da.brakeTorque, wa1, ia, dt);
            bb = CarWheelFrictionTorque(bb, db.brakeTorque, wb1, ib, dt);
            const float ta = da.roadTorque + ba, tb = db.roadTorque + bb;
            sum = ta + tb;
            const float all = ia + ib + iin;
            // The common part moves the wheels and the drive's reflected inertia together; the
            // split works against the two wheels' inertia alone.
            const float c = all > 0.0f ? (sum + tin) * dt / all : 0.0f;
            const float split = ia + ib > 0.0f ? (tb - ta + lock) * dt / (ia + ib) : 0.0f;
            wa1 = w0a + c - split;
            wb1 = w0b + c + split;
        }
        diff->carrierOmega = (wa1 + wb1) * 0.5f;
    }
    car->drive.wheelSum = sum;
    CarApplyWheel(car, wa, w0a, wa1, dt);
    CarApplyWheel(car, wb, w0b, wb1, dt);
    return 0;
}

// ---- all-wheel drive ------------------------------------------------------------

int CarDiffCollect(LocalCar* car, CarDiffState* diff, int axle)
{
    // The whole slot is reset, estimates included, so the caller must fill in the drive input and
    // coupling after this call.
    CarDiffSlot* s = &diff->slot;
    *s = CarDiffSlot{};
    if (!CarAxleOk(car, axle))
        return 0;
    CarWheelRead(car, 2 * axle);
    CarWheelRead(car, 2 * axle + 1);
    s->omegaA = car->drive.wheels[2 * axle].omega;
    s->omegaB = car->drive.wheels[2 * axle + 1].omega;
    return 0;
}

// Adds to the lock estimate from the slot's latest speeds. A ramp is held to its limit, a spool
// has none, and other kinds leave the lock as it was, so they stay open.
static void CarSlotLock(const CarDifferentialData& data, CarDiffState* diff, float ia, float ib, float dt)
{
    CarDiffSlot* s = &diff->slot;
    if (data.kind == DIFF_RAMP) {
        const float l = CarLockLimit(data, *diff, s->inputTorque);
        s->lock = std::clamp(s->lock + (ia * s->omegaA - ib * s->omegaB) / dt, -l, l);
    } else if (data.kind == DIFF_SPOOL) {
        s->lock += (ia * s->omegaA - ib * s->omegaB) / dt;
    }
}

// One pass of an axle block: axle is its wheels' axle.
int CarDiffSolve(LocalCar* car, const CarDifferentialData* data, CarDiffState* diff, int axle, float dt)
{
    if (!CarAxleOk(car, axle) || dt <= 0.0f)
        return 0;
    CarDiffSlot* s = &diff->slot;
    const int wa = 2 * axle, wb = 2 * axle + 1;
    const CarWheelDrive& da = car->drive.wheels[wa];
    const CarWheelDrive& db = car->drive.wheels[wb];
    const float ia = car->wheels[wa].tyre.inertia, ib = car->wheels[wb].tyre.inertia;
    CarSlotLock(*data, diff, ia, ib, dt);
    s->frictionA = CarWheelFrictionTorque(s->frictionA, da.brakeTorque, s->omegaA, ia, dt);
    s->frictionB = CarWheelFrictionTorque(s->frictionB, db.brakeTorque, s->omegaB, ib, dt);
    const float ta = da.roadTorque + s->frictionA, tb = db.roadTorque + s->frictionB;
    s->sum = ta + tb;
    float c = 0.0f, e = 0.0f;
    // Coupled, the axle also shares the centre differential: c is the change common to both axles
    // and e the part that sets them apart. The other axle's slot gets the mirrored torques and
    // lock, so its e has the opposite sign.
    if (s->coupled) {
        const float all = ia + ib + s->extraInertia + s->inputInertia;
        const float own = ia + ib + s->extraInertia;
        c = all > 0.0f ? (s->otherTorque + s->sum + s->inputTorque) * dt / all : 0.0f;
        e = own > 0.0f ? (s->otherTorque - s->sum + s->centreLock) * dt / own : 0.0f;
    } else {
        const float all = ia + ib + s->inputInertia;
        c = all > 0.0f ? (s->sum + s->inputTorque) * dt / all : 0.0f;
    }
    const float split = ia + ib > 0.0f ? (tb - ta + s->lock) * dt / (ia + ib) : 0.0f;
    s->omegaA = da.omega + c - e - split;
    s->omegaB = db.omega + c - e + split;
    return 0;
}

// Stores the mean of the solved speeds as the carrier speed, which the next all-wheel-drive step
// uses to start its centre lock.
int CarDiffApply(LocalCar* car, CarDiffState* diff, int axle, float dt)
{
    if (!CarAxleOk(car, axle))
        return 0;
    diff->carrierOmega = (diff->slot.omegaA + diff->slot.omegaB) * 0.5f;
    CarApplyWheel(car, 2 * axle, car->drive.wheels[2 * axle].omega, diff->slot.omegaA, dt);
    CarApplyWheel(car, 2 * axle + 1, car->drive.wheels[2 * axle + 1].omega, diff->slot.omegaB, dt);
    return 0;
}

int CarDiffStepAwd(LocalCar* car, float dt)
{
    const CarDrivelineData& dl = car->driveline;
    CarDrive* d = &car->drive;
    const int fa = dl.front.axle, ra = dl.rear.axle;
    if (!CarAxleOk(car, fa) || !CarAxleOk(car, ra) || dt <= 0.0f)
        return 0;
    float tin = 0.0f, iin = 0.0f;
    CarDriveInput(car, &tin, &iin);
    const bool hand = d->inputs.handbrakeEngaged != 0;
    CarDiffCollect(car, &d->front, fa);
    CarDiffCollect(car, &d->rear, ra);
    for (CarDiffState* s : {&d->front, &d->rear}) {
        s->slot.inputInertia = iin;
        s->slot.inputTorque = tin;
        s->slot.coupled = 1;
    }
    // Each axle carries the other's wheel inertia, taken from the values CarDiffReset stored, so
    // that must have run first.
    d->front.slot.extraInertia = d->rear.outputInertia;
    d->rear.slot.extraInertia = d->front.outputInertia;
    if (hand) {
        // The handbrake frees the rear axle from the centre.
        d->rear.slot.inputInertia = 0.0f;
        d->rear.slot.inputTorque = 0.0f;
        d->rear.slot.coupled = 0;
        d->rear.slot.extraInertia = 0.0f;
        // The front is uncoupled too but keeps the full drive input, so all the drive goes to it.
        d->front.slot.coupled = 0;
        d->front.slot.extraInertia = 0.0f;
    }
    CarDiffSlot& c = d->main.slot;
    c = CarDiffSlot{};
    c.omegaA = d->front.carrierOmega;
    c.omegaB = hand ? d->front.carrierOmega : d->rear.carrierOmega;
    c.inputInertia = iin;
    c.inputTorque = tin;
    d->main.outputInertia = d->front.outputInertia + (hand ? 0.0f : d->rear.outputInertia);
    // Under the handbrake both centre outputs mirror the front, so their difference is zero and
    // the centre lock gains nothing.
    const float ia = d->front.outputInertia, ib = hand ? d->front.outputInertia : d->rear.outputInertia;
    for (int pass = 0; pass < kPasses; pass++) {
        CarDiffSolve(car, &dl.front, &d->front, fa, dt);
        CarDiffSolve(car, &dl.rear, &d->rear, ra, dt);
        // Runs before the centre speeds are refreshed, so the first pass uses the carrier speeds
        // of the previous step and later ones those of the pass before.
        CarSlotLock(dl.main, &d->main, ia, ib, dt);
        c.omegaA = (d->front.slot.omegaA + d->front.slot.omegaB) * 0.5f;
        c.omegaB = hand ? c.omegaA : (d->rear.slot.omegaA + d->rear.slot.omegaB) * 0.5f;
        c.sum = d->front.slot.sum + (hand ? 0.0f : d->rear.slot.sum);
        // Sums are exchanged only after both axles are solved, so neither axle sees a fresher
        // value than the other.
        d->front.slot.otherTorque = d->rear.slot.sum;
        d->front.slot.centreLock = c.lock;
        d->rear.slot.otherTorque = d->front.slot.sum;
        d->rear.slot.centreLock = -c.lock;
    }
    d->wheelSum = c.sum;
    CarDiffApply(car, &d->front, fa, dt);
    CarDiffApply(car, &d->rear, ra, dt);
    d->main.carrierOmega = (c.omegaA + c.omegaB) * 0.5f;
    return 0;
}

// Copies the chosen clutch count and ramp into the state the solves read; a new choice or tyre
// inertia takes effect there only once copied again. A 60 degree ramp gives factor 0.5; without a
// valid ramp the factor stays 1, the full input torque before the clutch cap.
static void CarDiffPlace(const LocalCar* car, const CarDifferentialData& data, CarDiffState* diff)
{
    diff->outputInertia = 0.0f;
    if (CarAxleOk(car, data.axle))
        diff->outputInertia = car->wheels[2 * data.axle].tyre.inertia + car->wheels[2 * data.axle + 1].tyre.inertia;
    diff->carrierOmega = 0.0f;
    diff->clutches = data.clutchesCurrent;
    diff->powerFactor = diff->coastFactor = 1.0f;
    if (data.rampCurrent >= 0 && data.rampCurrent < std::min(static_cast<int>(data.rampCount), int{CAR_MAX_RAMPS})) {
        const CarRatioPair& r = data.ramps[data.rampCurrent];
        diff->powerFactor = std::cos(static_cast<float>(r.first) * MTH_DEG_TO_RAD_F);
        diff->coastFactor = std::cos(static_cast<float>(r.second) * MTH_DEG_TO_RAD_F);
    }
    diff->slot = CarDiffSlot{};
}

int CarDiffReset(LocalCar* car)
{
    CarDrive* d = &car->drive;
    const CarDrivelineData& dl = car->driveline;
    CarDiffPlace(car, dl.main, &d->main);
    if (dl.driveTrain == CAR_DRIVE_AWD) {
        CarDiffPlace(car, dl.front, &d->front);
        CarDiffPlace(car, dl.rear, &d->rear);
        // The centre drives both axles, so this replaces the inertia CarDiffPlace derived from the
        // main block's own axle.
        d->main.outputInertia = d->front.outputInertia + d->rear.outputInertia;
    }
    return 0;
}
