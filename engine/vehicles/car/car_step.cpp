// The car's pre-step: the order in which one world step runs the car model,
// with the inputs, pit service, hold, push starter and aids before the
// sub-steps and the bookkeeping after them.
#include "engine/vehicles/car/car_step.h"

#include "engine/physics/phys_world.h"
#include "engine/physics/track_surface.h"
#include "engine/vehicles/car/car_aero.h"
#include "engine/vehicles/car/car_axle_step.h"
#include "engine/vehicles/car/car_diff.h"
#include "engine/vehicles/car/car_engine.h"
#include "engine/vehicles/car/car_gearbox.h"
#include "engine/vehicles/car/car_kin.h"
#include "engine/vehicles/car/car_shift.h"
#include "engine/vehicles/car/car_steering.h"
#include "engine/vehicles/car/car_wheel.h"
#include "engine/vehicles/veh_aids.h"

#include <algorithm>
#include <cmath>

namespace {

// Advances one car through one world step around a working copy of the driver's inputs in
// drive.inputs. The raw inputs are copied first, and pit service, the driving aids and the
// gearless case then change that copy in place, so the order of these stages decides which one
// wins. The steering, gearbox, engine, wheel, axle and differential steps follow, after which the
// shaft speeds are tied together. Ground clearance, aero, wipers, driver animation and off-track
// distance close the step, and the one-shot shift requests are cleared. Tyre fitting is shared
// between pit service and outside callers through the tyre type chosen in car->tyres.
constexpr float kTractionHelpSpeed = 8.0f; // m/s
// Applied to metres travelled: 40 m/s for 0.01 s is 0.4 m and adds 0.00004.
constexpr double kOffTrackScale = 0.0001;

int Axles(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->geometry.axleCount), 0, static_cast<int>(CAR_MAX_AXLES));
}

// A result of 0 means a car without a gearbox: ShaftCoupling then runs both shafts at one speed
// and CarPreStep zeroes the clutch input.
int Gears(const LocalCar* car)
{
    return std::clamp(static_cast<int>(car->gearbox.gearCount), 0, static_cast<int>(CAR_MAX_GEARS));
}

float Mean2(float a, float b)
{
    return 0.5f * (a + b);
}

// Copying afresh each step keeps a brake or throttle limit set by an aid from carrying over into
// the next step. The starter and shift requests are not copied here.
void Latch(LocalCar* car)
{
    CarInputs& in = car->drive.inputs;
    const CarRawInputs& r = car->raw;
    in.steer = r.steer;
    in.rearSteerTarget = r.rearSteerTarget;
    in.throttle = r.throttle;
    in.brake = r.brake;
    in.clutch = r.clutch;
    in.handbrake = r.handbrake;
}

void PushStarter(LocalCar* car)
{
    const CarStarterData& st = car->engine.starter;
    if (st.type != 3)
        return;
    const int starter = car->drive.inputs.starter;
    // Starting and stopping use different tests: the push begins below 0.5 m/s with a stalled
    // engine, then goes on, even once the engine runs, until the starter is released or maxSpeed
    // is passed.
    if (car->pushStart) {
        if (starter == 0 || car->speed > st.maxSpeed)
            car->pushStart = 0;
    } else if (starter != 0 && car->speed < 0.5f && car->drive.engine.stalled) {
        car->pushStart = 1;
    }
}

// Brake help watches the axle that slips more under braking: the front only
// when its mean slip is strictly below the rear's.
void BrakeHelp(LocalCar* car, float dt)
{
    const CarWheel* w = car->wheels;
    // With a single axle both means read axle 0, so the choice below makes no difference.
    const int rear = Axles(car) >= 2 ? 1 : 0;
    const float front = Mean2(w[0].slips.kappa, w[1].slips.kappa);
    const float back = Mean2(w[2 * rear].slips.kappa, w[2 * rear + 1].slips.kappa);
    // Braking slip is negative, so the lower mean is the harder braked axle: -0.12 in front
    // against -0.08 behind picks the front, and a tie picks the rear.
    const int a = front < back ? 0 : rear;
    const float slip = a == 0 ? front : back;
    const float peak = Mean2(w[2 * a].peakBrakeSlip, w[2 * a + 1].peakBrakeSlip);
    // brakeLimit lives on between steps, as the ramp starts from its last value.
    car->brakeLimit = VehBrakeHelpRamp(car->brakeLimit, VehBrakeHelpTarget(slip, peak), car->aids.brakeHelpRamp, dt);
    // Taking the minimum lets the aid reduce the driver's braking but not add to it.
    car->drive.inputs.brake = std::min(car->drive.inputs.brake, car->brakeLimit);
}

// Traction help reads the driven wheels: the differential's axle, or the
// first two axles under all-wheel drive.
void TractionHelp(LocalCar* car)
{
    float slip = 0.0f, peak = 0.0f;
    int n = 0;
    const bool awd = car->driveline.driveTrain == CAR_DRIVE_AWD;
    // The inner max keeps the upper bound at 0 for a car without axles, since std::clamp needs its
    // bounds in order.
    const int axle = std::clamp(static_cast<int>(car->driveline.main.axle), 0, std::max(0, Axles(car) - 1));
    // A differential on axle 1 reads wheels 2 and 3; all-wheel drive reads wheels 0 to 3, or 0 and
    // 1 when there is one axle.
    const int first = awd ? 0 : 2 * axle, last = awd ? std::min(4, 2 * Axles(car)) : 2 * axle + 2;
    for (int w = first; w < last; w++, n++) {
        slip += car->wheels[w].slips.kappa;
        peak += car->wheels[w].peakTractionSlip;
    }
    // Under all-wheel drive without axles no wheel is read, and n = 0 would divide by zero.
    if (n > 0)
        car->drive.inputs.throttle = VehTractionLimit(car->drive.inputs.throttle, slip / n, peak / n);
}

// The gearbox carries the differential's speed up to the clutch; in neutral
// the first axis turns on its own against the clutch and the synchromesh.
void ShaftCoupling(LocalCar* car, float dt)
{
    CarDrive& d = car->drive;
    const CarGearboxState& gb = d.gearbox;
    const float finalRatio = gb.finalRatio;
    const float input = d.main.carrierOmega;
    // A zero ratio has no defined input speed, so the shaft is taken as standing still; the gear
    // ratio below is treated alike.
    const float drive = finalRatio != 0.0f ? input / finalRatio : 0.0f;
    const int g = gb.engaged;
    // In gear the first axis has no motion of its own: its speed follows from the differential
    // through both ratios.
    if (Gears(car) > 0 && g >= 1 && g < CAR_GEAR_SLOTS) {
        const float r = gb.ratio[g];
        d.drivetrain.angularVelocity = drive;
        d.firstAxis.angularVelocity = r != 0.0f ? drive / r : 0.0f;
        d.drivetrain.torque = d.engine.clutchTorque * r + d.drivetrain.frictionTorque;
    } else if (Gears(car) > 0) {
        d.drivetrain.torque = d.drivetrain.frictionTorque;
        const float inertia = car->engine.firstAxisInertia;
        // In neutral the speed is integrated from the net torque: 10 N m on an inertia of 0.05
        // over 0.01 s adds 2 rad/s. Without a positive inertia it stays as it was.
        if (inertia > 0.0f)
            d.firstAxis.angularVelocity +=
                (d.engine.clutchTorque - gb.syncTorque + d.firstAxis.frictionTorque) * dt / inertia;
        d.drivetrain.angularVelocity = drive;
    } else {
        d.drivetrain.torque = d.drivetrain.frictionTorque;
        d.drivetrain.angularVelocity = d.firstAxis.angularVelocity = drive;
    }
    // Without a clutch the engine is tied rigidly to the first axis, so its speed is overwritten
    // here, after that axis has its new speed.
    if (!car->engine.clutch.valid && car->engine.inverseRatio != 0.0f) {
        d.engine.omega = d.firstAxis.angularVelocity / car->engine.inverseRatio;
        // n is in turns per second: 628.3 rad/s gives about 100.
        d.engine.n = d.engine.omega / (2.0f * MTH_PI_F);
    }
}

void BottomClearances(LocalCar* car)
{
    const CarGeometry& g = car->geometry;
    const float* points[4] = {g.bottomFrontLeft, g.bottomFrontRight, g.bottomRearLeft, g.bottomRearRight};
    const Plane& p = car->groundPlane;
    for (int i = 0; i < 4; i++) {
        const Vec3 w = PointFromFrame(car->chassisPose, Vec3Of(points[i]));
        car->bottomWorld[i] = w;
        // The plane equation gives a signed value, negative behind the plane and a true distance
        // when the normal has unit length. It needs this step's groundPlane.
        car->bottomDistance[i] = p.a * w.x + p.b * w.y + p.c * w.z + p.d;
    }
}

float StartTemperature(const LocalCar* car, const TyreParams& tyre)
{
    // A car not attached to a world takes 20 degrees as its air temperature.
    const float air = car->world ? car->world->weather.airTemperature : 20.0f;
    return tyre.heater && tyre.heaterTemperature > air ? tyre.heaterTemperature : air;
}

void ApplyPitService(LocalCar* car)
{
    CarPitService& p = car->pit;
    CarFuelTankData& tank = car->fuelTank;
    const double capacity = VehRangeValue(&tank.capacity, tank.capacityCurrent);
    double added = 0.0;
    // For a capacity of 90, codes 1, 2, 3 and 4 add 15, 30, 60 and 90; zero or a negative code
    // adds nothing, and the sum is capped at the capacity.
    if (p.fuelCode == 1)
        added = capacity / 6.0;
    else if (p.fuelCode > 1)
        added = (p.fuelCode - 1) * capacity / 3.0;
    tank.fuel = std::min(tank.fuel + added, capacity);
    // The type changes just for a valid set other than the fitted one, and before CarFitSlotTyres
    // reads it. The fitting below runs either way, so an unchanged set also returns to its
    // starting temperature and pressure.
    if (p.tyreSet != car->fittedSet && p.tyreSet >= 0 && p.tyreSet < car->sets.count) {
        car->fittedSet = p.tyreSet;
        car->tyres.typeCurrent = car->sets.slots[p.tyreSet].typeIndex;
    }
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wh = car->wheels[w];
        wh.grassPickup = wh.sandPickup = wh.marblesPickup = wh.dirtPickup = 0.0f;
    }
    CarFitSlotTyres(car);
    CarWingData& wing = car->wings[0];
    if (wing.valid) {
        wing.angleCurrent = p.wing;
        car->wingState[0].angle = VehRangeValue(&wing.angle, p.wing);
    }
}

// ---- driver animation ------------------------------------------------------------

// Blending in past limit, or out below 0 (false: the animation ended).
bool Blend(CarDriverAnim& a, float limit, float dt)
{
    // gestureValue is the blend clock in seconds, counted up to limit when fading in and down to
    // zero when fading out. The result is false just on the step where the gesture ends.
    if (a.gesturePhase == CAR_ANIM_BLENDING_IN) {
        a.gestureValue += dt;
        if (a.gestureValue > limit)
            a.gesturePhase = CAR_ANIM_PLAYING;
    } else if (a.gesturePhase == CAR_ANIM_BLENDING_OUT) {
        a.gestureValue -= dt;
        if (a.gestureValue < 0.0f) {
            a.gesture = 0;
            return false;
        }
    }
    return true;
}

void StartGesture(CarDriverAnim& a, int gesture)
{
    a.gesture = gesture;
    a.gestureTime = 0.0f;
    a.gesturePhase = CAR_ANIM_BLENDING_IN;
    a.gestureValue = 0.0f;
}

float PlayLength(int gesture)
{
    switch (gesture) {
    case 5:
    case 13:
        return 1.5f;
    case 8:
        return 1.0f;
    default:
        return 1.2f;
    }
}

void GestureStep(LocalCar* car, float dt)
{
    CarDriverAnim& a = car->anim;
    const CarGearLever& lever = car->drive.gearbox.lever;
    const float handbrake = car->drive.inputs.handbrake;
    switch (a.gesture) {
    case 0: {
        a.gestureTime = 0.0f;
        const int gate = car->gearbox.type;
        // The order sets the priority: a hand on the lever, then engine cranking, then the
        // handbrake. With another gearbox type a moving hand starts no gesture and still holds
        // back the other two.
        if (lever.hand != 0) {
            if (gate == 0 || gate == 1)
                StartGesture(a, lever.hand == -1 ? 2 : 1);
            else if (gate == 2)
                StartGesture(a, lever.hand == -1 ? 12 : 11);
        } else if (car->drive.engine.crankStart) {
            StartGesture(a, 13);
        } else if (handbrake >= 0.1f) {
            StartGesture(a, 14);
        }
        break;
    }
    case 1:
    case 2:
    case 11:
    case 12:
        // Shift gestures follow the lever instead of a clock and end when the hand leaves it.
        if (lever.hand == 0) {
            a.gesture = 0;
            break;
        }
        // Mirroring x for hand -1 lets both directions run the same way: -0.4 becomes 0.4.
        a.gestureTime = lever.hand == -1 ? -lever.x : lever.x;
        a.gesturePhase = lever.blendPhase;
        a.gestureValue = lever.blend;
        break;
    case 3:
        // Gesture 3 loops with its time wrapped into 0..1 and has no end of its own; it fades once
        // its phase is set to blending out.
        if (Blend(a, 0.3f, dt) && a.gesturePhase == CAR_ANIM_PLAYING)
            a.gestureTime = std::fmod(a.gestureTime + dt, 1.0f);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8:
    case 13:
        if (Blend(a, 0.2f, dt) && a.gesturePhase == CAR_ANIM_PLAYING) {
            a.gestureTime += dt;
            if (a.gestureTime >= PlayLength(a.gesture)) {
                // The blend in may have run past 0.2 by part of a step, so the fade is started
                // from exactly 0.2.
                a.gestureValue = 0.2f;
                a.gesturePhase = CAR_ANIM_BLENDING_OUT;
            }
        }
        break;
    case 14:
        if (!Blend(a, 0.2f, dt))
            break;
        // This gesture lasts as long as the handbrake is held. Reversing the phase while keeping
        // gestureValue lets a fade turn round midway without a jump.
        if ((a.gesturePhase == CAR_ANIM_PLAYING || a.gesturePhase == CAR_ANIM_BLENDING_IN) && handbrake < 0.1f)
            a.gesturePhase = CAR_ANIM_BLENDING_OUT;
        else if (a.gesturePhase == CAR_ANIM_BLENDING_OUT && handbrake >= 0.1f)
            a.gesturePhase = CAR_ANIM_BLENDING_IN;
        break;
    default:
        break;
    }
}

void HeadStep(CarDriverAnim& a, float dt)
{
    if (a.headKind != CAR_HEAD_FIRST && a.headKind != CAR_HEAD_SECOND)
        return;
    // The head moves at 3.5 units per second, so a turn from 0 to 1 takes about 0.29 s.
    const float move = 3.5f * dt;
    if (a.headPhase == CAR_HEAD_TURNING) {
        // The target can lie on either side of headTimer; min and max stop the move exactly on it.
        if (a.headTimer < a.headValue)
            a.headTimer = std::min(a.headTimer + move, a.headValue);
        else
            a.headTimer = std::max(a.headTimer - move, a.headValue);
    } else if (a.headPhase == CAR_HEAD_RETURNING) {
        a.headTimer -= move;
        if (a.headTimer < 0.0f)
            a.headKind = CAR_HEAD_NONE;
    }
}

} // namespace

void CarFitSlotTyres(LocalCar* car)
{
    const int type = std::clamp(static_cast<int>(car->tyres.typeCurrent), 0, VEH_TYRE_SET_TYPES - 1);
    const VehTyreSetType& t = car->tyres.types[type];
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wh = car->wheels[w];
        const int i = VehWheelTyre(&t, w);
        // When no valid tyre index is found the wheel keeps its present tyre, but its temperatures
        // and pressures are still reset below.
        if (i >= 0 && i < t.tyreCount && i < VEH_TYRES_PER_TYPE)
            wh.tyre = t.tyres[i];
        const double temperature = StartTemperature(car, wh.tyre);
        // A wheel may have no record; then just the wheel's own values are set.
        if (VehTyreRecord* rec = CarWheelRecord(car, w)) {
            std::fill(rec->temperature, rec->temperature + 3, temperature);
            if (car->aids.freshTyres && !car->tyreSetLocked)
                std::fill(rec->wear, rec->wear + 3, 0.0);
        }
        wh.core = wh.referenceTemperature = temperature;
        // The pressure range belongs to the tyre, so this must come after the new tyre is in
        // place. Cold and running pressure start equal.
        wh.coldPressure = wh.pressure = VehRangeValue(&wh.tyre.pressure, wh.pressureSetting);
    }
}

int CarPitServiceStep(LocalCar* car, float dt)
{
    CarPitService& p = car->pit;
    if (p.state == CAR_PIT_NONE)
        return 0;
    if (p.state == CAR_PIT_RUNNING) {
        // Coming after the input latch, this overrides the driver's pedals while the service runs.
        if (p.elapsed <= p.duration) {
            car->drive.inputs.brake = 1.0f;
            car->drive.inputs.clutch = 1.0f;
        } else {
            ApplyPitService(car);
            // Restarting the clock makes elapsed count the time since completion in the done
            // state.
            p.elapsed = 0.0f;
            p.state = CAR_PIT_DONE;
        }
    }
    p.elapsed += dt;
    return 0;
}

int CarHoldStep(LocalCar* car)
{
    if (car->holdMode == 0)
        return 1;
    const Vec3 p = Origin(car->chassisPose);
    const Vec3 f = VehHoldForce(car->holdMode, &p, &car->holdPoint, &car->velocity);
    dBodyAddForce(car->chassisBody, f.x, f.y, f.z);
    for (int w = 0; w < 2 * Axles(car); w++) {
        CarWheel& wh = car->wheels[w];
        if (!wh.tyre.heater)
            continue;
        if (VehTyreRecord* rec = CarWheelRecord(car, w))
            std::fill(rec->temperature, rec->temperature + 3, static_cast<double>(wh.tyre.heaterTemperature));
        // Held tyres take the heater temperature as it is, without the comparison with the air
        // made when fitting.
        wh.core = wh.tyre.heaterTemperature;
    }
    return 0;
}

int CarOffTrackStep(LocalCar* car, float dt)
{
    for (int w = 0; w < 2 && w < 2 * Axles(car); w++) {
        const CarWheel& wh = car->wheels[w];
        if (wh.contact && SurfaceClassOffTrack(wh.surfaceClass)) {
            car->offTrack += static_cast<double>(dt) * car->speed * kOffTrackScale;
            // One front wheel off the track is enough, and the break keeps two from counting the
            // distance twice.
            break;
        }
    }
    return 0;
}

int CarDriverAnimStep(LocalCar* car, float dt)
{
    GestureStep(car, dt);
    HeadStep(car->anim, dt);
    car->anim.distance += static_cast<double>(dt) * car->speed;
    return 0;
}

int CarPreStep(LocalCar* car, float dt)
{
    if (!car->running)
        return 1;
    CarInputs& in = car->drive.inputs;
    const CarAids& aids = car->aids;
    Latch(car);
    CarPitServiceStep(car, dt);
    CarHoldStep(car);
    PushStarter(car);
    if (aids.brakeHelp && car->speed > aids.brakeHelpSpeed)
        BrakeHelp(car, dt);
    if (aids.tractionHelp && car->speed > kTractionHelpSpeed)
        TractionHelp(car);
    // The engine step has not run yet, so this speed is the one left by the previous step.
    if (aids.autoClutch.on)
        in.clutch = VehAutoClutch(in.clutch, car->drive.engine.n, aids.autoClutch.minSpeed, aids.autoClutch.maxSpeed);
    // The push acts along the chassis's own z axis, so it turns with the car.
    if (car->pushStart)
        dBodyAddRelForce(car->chassisBody, 0.0, 0.0, car->engine.starter.force);
    // This comes after the auto clutch so that a gearless car ends with no clutch input whatever
    // the aid returned.
    if (Gears(car) == 0)
        in.clutch = 0.0f;
    if (aids.autoShift)
        CarAutoShift(car);
    CarShiftHelpStep(car, dt);
    CarSteeringStep(car, dt);
    CarGearboxStep(car, dt);
    CarEngineStep(car, dt);
    CarFirstAxisFriction(car);
    CarDrivetrainFriction(car);
    for (int w = 0; w < 2 * Axles(car); w++)
        CarWheelStep(car, w, dt);
    for (int a = 0; a < Axles(car); a++)
        CarAxleStep(car, a, dt);
    if (car->brakes.handbrake.valid)
        in.handbrakeEngaged = in.handbrake > 0.1f ? 1 : 0;
    if (car->driveline.driveTrain == CAR_DRIVE_AWD)
        CarDiffStepAwd(car, dt);
    else
        CarDiffStep(car, dt);
    // The coupling reads the differential's carrier speed, so it follows the differential step.
    ShaftCoupling(car, dt);
    CarGroundPlane(car);
    BottomClearances(car);
    // Cleared once before the aero and both wing steps, not between them.
    car->aeroSums = CarAeroSums{};
    CarAeroStep(car);
    CarWingStep(car, 0, dt);
    CarWingStep(car, 1, dt);
    CarWipers& wp = car->wipers;
    // Only speed setting 1 passes this test, and a period of zero is kept out of the division.
    // With a period of 1.25 s, a step of 0.01 s moves the phase by 0.008.
    if (wp.speed > 0 && wp.speed < 2 && wp.period[wp.speed] > 0.0f)
        wp.phase = std::fmod(wp.phase + dt / wp.period[wp.speed], 1.0f);
    CarDriverAnimStep(car, dt);
    // Requests are dropped once the shift and gearbox steps have run, so one request does not act
    // again in the next step.
    in.shiftRequest = 0;
    in.directSelect = 0;
    CarOffTrackStep(car, dt);
    car->clock += dt;
    return 0;
}
