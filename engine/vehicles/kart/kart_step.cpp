// The kart's pre-step and post-step: the order in which one world step runs
// the model, the inputs and aids before it, the read-back after the solver,
// and the model's values that the world's guard looks at after it.
#include "engine/vehicles/kart/kart_step.h"

#include "engine/core/debug_assert.h"
#include "engine/core/maths_inline.h"
#include "engine/core/vec_ops.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_guard.h"
#include "engine/vehicles/kart/kart_aero.h"
#include "engine/vehicles/kart/kart_driver.h"
#include "engine/vehicles/kart/kart_flex.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_power.h"
#include "engine/vehicles/kart/kart_wheel.h"
#include "engine/vehicles/veh_aids.h"
#include "engine/vehicles/veh_body.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace {

// ODE hands out pointers into the body's own storage; copying the three components to floats gives
// a value that stays put when the body moves.
Vec3 BodyVector(const dReal* v)
{
    return Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

// Turns the raw shift inputs into one gear command per step. A sequential request wins over a held
// lever, and with neither the command is cleared. That clearing also lets the same lever position
// raise a new command after a release.
void GearCommand(LocalKart* kart)
{
    KartRawInputs& r = kart->raw;
    KartInputs& in = kart->inputs;
    if (r.shiftRequest != 0) {
        in.gearPending = 1;
        in.gearValue = r.shiftRequest;
        in.gearLever = 0;
    } else if (r.shiftLever != 0) {
        // A held lever raises a command only when its value changes.
        in.gearPending = r.shiftLever != in.gearValue ? 1 : 0;
        // Remembering the lever's value is what makes the command fire once: moving from 1 to 2
        // sets gearPending, and the next step finds 2 equal to 2 and leaves it 0.
        in.gearValue = r.shiftLever;
        in.gearLever = 1;
    } else {
        in.gearPending = in.gearValue = in.gearLever = 0;
    }
}

// Runs the raised-arm state. The level climbs by 1.2 a second to 1, about 0.83 s in full, and
// sinks by 2.1 a second, about 0.48 s. An arm asked up again while still sinking climbs on from
// where it is.
void HandsOff(LocalKart* kart, float dt)
{
    KartDriverAnim& a = kart->anim;
    if (!kart->raw.raiseArm) {
        a.handsOffLevel -= 2.1f * dt;
        if (a.handsOffLevel <= 0.0f)
            a.handsOff = 0;
    } else if (!a.handsOff) {
        const bool head = a.headKind != KART_HEAD_NONE && std::fabs(a.headValue) >= 0.1f;
        // The arm may only start to rise when the steering is nearly straight and no gesture or
        // noticeable head movement is playing. Once up, these conditions are not checked again.
        if (std::fabs(kart->inputs.steer) < 0.1f && a.gesture == 0 && !head) {
            a.handsOff = 1;
            // The reset is needed because the sinking branch keeps subtracting every step, so the
            // level may be far below 0 by now.
            a.handsOffLevel = 0.0f;
        }
    } else {
        a.handsOffLevel = std::min(1.0f, a.handsOffLevel + 1.2f * dt);
    }
}

// Latches the two pushing aids. Their start conditions are stricter than their end conditions, so
// an aid does not drop out as soon as it gets the kart moving. It runs before Aids, whose
// automatic clutch looks at pushStartActive.
void Assists(LocalKart* kart)
{
    KartRawInputs& r = kart->raw;
    if (!r.liftPushActive) {
        // Needs a nearly standing kart and a closed throttle to begin; afterwards only letting go
        // of the input ends it.
        if (r.liftPush && kart->speed < 0.5f && kart->inputs.throttle < 0.1f)
            r.liftPushActive = 1;
    } else if (!r.liftPush) {
        r.liftPushActive = 0;
    }
    if (!r.pushStartActive) {
        if (r.pushStart && kart->speed < 0.5f && kart->engineState.stalled)
            r.pushStartActive = 1;
    } else if (!r.pushStart || kart->speed > 6.0f) {
        // Ends on release or above 6 m/s, not when the engine fires.
        r.pushStartActive = 0;
    }
}

float Mean2(float a, float b)
{
    return 0.5f * (a + b);
}

// Caps the brake inputs from wheel slip. The caps live in brakeLimit from step to step and move at
// a limited rate, and taking the minimum means the help can reduce the driver's braking but never
// add to it.
void BrakeHelp(LocalKart* kart, float dt)
{
    const KartWheel* w = kart->wheels;
    KartRawInputs& r = kart->raw;
    const KartAids& aids = kart->aids;
    // A rate that is not positive in the data falls back to 6.
    const float rate = aids.brakeHelpRate > 0.0f ? aids.brakeHelpRate : 6.0f;
    float s = Mean2(w[2].slips.kappa, w[3].slips.kappa);
    float p = Mean2(w[2].negativePeakSlip, w[3].negativePeakSlip);
    if (kart->brakes.brakingSystem == 2) {
        const float sf = Mean2(w[0].slips.kappa, w[1].slips.kappa);
        // With system 2 one cap serves both axles, so the axle with the lower slip decides and
        // brings its own peak along. Rear -0.05 and front -0.12 give s = -0.12 with the front
        // peak.
        if (s > sf) {
            s = sf;
            p = Mean2(w[0].negativePeakSlip, w[1].negativePeakSlip);
        }
    }
    r.brakeLimit[0] = VehBrakeHelpRamp(r.brakeLimit[0], VehBrakeHelpTarget(s, p), rate, dt);
    kart->inputs.brake = std::min(kart->inputs.brake, r.brakeLimit[0]);
    // System 1 has a separate front brake input, so the front axle gets its own cap in
    // brakeLimit[1] and the rear cap is left alone.
    if (kart->brakes.brakingSystem == 1) {
        const float sf = Mean2(w[0].slips.kappa, w[1].slips.kappa);
        const float pf = Mean2(w[0].negativePeakSlip, w[1].negativePeakSlip);
        r.brakeLimit[1] = VehBrakeHelpRamp(r.brakeLimit[1], VehBrakeHelpTarget(sf, pf), rate, dt);
        kart->inputs.frontBrake = std::min(kart->inputs.frontBrake, r.brakeLimit[1]);
    }
}

// Applies the driving aids to this step's copy of the inputs. The raw inputs stay as the driver
// gave them, apart from the brake caps that BrakeHelp keeps there.
void Aids(LocalKart* kart, float dt)
{
    const KartAids& a = kart->aids;
    KartInputs& in = kart->inputs;
    // Below this speed neither slip aid acts; a threshold that is not positive in the data becomes
    // 8.
    const float threshold = a.brakeHelpSpeed > 0.0f ? a.brakeHelpSpeed : 8.0f;
    if (a.brakeHelpOn && kart->speed > threshold)
        BrakeHelp(kart, dt);
    if (a.tractionHelpOn && kart->speed > threshold) {
        const KartWheel* w = kart->wheels;
        in.throttle = VehTractionLimit(in.throttle, Mean2(w[2].slips.kappa, w[3].slips.kappa),
                                       Mean2(w[2].positivePeakSlip[0], w[3].positivePeakSlip[0]));
    }
    const float n = kart->engineState.n;
    // Runs after the traction limit and so works on the already limited throttle. Engines with
    // electronic idle are left out.
    if (a.autoIdleOn && !kart->engine.idleElectronic)
        in.throttle = VehAutoIdle(in.throttle, n, a.autoIdleMin, a.autoIdleMax, a.autoIdleThrottle);
    // Stays out of the way during a push start, so the clutch remains as the driver holds it while
    // the kart is pushed.
    if (a.autoClutchOn && !kart->raw.pushStartActive)
        in.clutch = VehAutoClutch(in.clutch, n, a.autoClutchMin, a.autoClutchMax);
}

// Adds the forces of the latched aids to the central body. ODE clears a body's forces after each
// step, so they have to be added again in every step the aid is active.
void AssistForces(LocalKart* kart)
{
    const KartRawInputs& r = kart->raw;
    dBodyID central = kart->bodies[1];
    if (r.liftPushActive) {
        // Forward speed: the velocity along the body's z axis, which is the third column of its
        // pose.
        const float u = kart->velocity.x * kart->bodyPoses[1].m[2] + kart->velocity.y * kart->bodyPoses[1].m[6] +
                        kart->velocity.z * kart->bodyPoses[1].m[10];
        // Three quarters of the kart's weight is carried, which leaves a quarter on the tyres.
        const float lift = 0.75f * kart->mass * 9.81f;
        const float d = r.liftPushDirection;
        if (d > 0.1f) {
            // The push stops at 0.9 m/s in the chosen direction, which holds the kart to about
            // walking pace.
            if (u < 0.9f)
                dBodyAddRelForce(central, 0, lift, 1500);
        } else if (d < -0.1f) {
            if (u > -0.9f)
                dBodyAddRelForce(central, 0, lift, -1500);
        } else {
            // With no direction chosen the force opposes the rolling, smoothly and never beyond
            // 1500. At u = 0.1 the arctangent of 1 is half of its limit, giving -750.
            dBodyAddRelForce(central, 0, lift, -1500.0f * std::atan(10.0f * u) / (MTH_PI_F * 0.5f));
        }
    }
    if (r.pushStartActive)
        dBodyAddRelForce(central, 0, 0, 500);
}

void HandsOffEffects(LocalKart* kart)
{
    if (!kart->anim.handsOff)
        return;
    const float l = kart->anim.handsOffLevel;
    // The cube keeps the effect small early in the movement: level 0.5 gives only 0.125.
    const float h = l * l * l;
    KartInputs& in = kart->inputs;
    // Only the part of the steering beyond 0.1 either way is faded out, so there is no jump at the
    // threshold. With h = 0.125 a steer of 0.5 becomes 0.4 * 0.875 + 0.1 = 0.45.
    if (in.steer < -0.1f)
        in.steer = (in.steer + 0.1f) * (1.0f - h) - 0.1f;
    else if (in.steer > 0.1f)
        in.steer = (in.steer - 0.1f) * (1.0f - h) + 0.1f;
    in.frontBrake = in.clutch = in.choke = in.radiatorCover = 0.0f;
    kart->raw.shiftRequest = 0;
}

} // namespace

// Raises a shift request from the engine speed and the thresholds of the current gear. The request
// goes into the raw inputs, so this has to run before GearCommand reads them.
int KartAutoShift(LocalKart* kart)
{
    const int gears = KartGearCount(kart);
    if (gears == 0)
        return 1;
    const KartGearboxState& gs = kart->gearboxState;
    // No new request while a shift is under way, since the engine speed during it says little
    // about the gear.
    if (gs.shifting)
        return 0;
    const int g = std::clamp(gs.gear, 0, gears);
    const float n = kart->engineState.n;
    // The struct keyword is required: the function of the same name hides the type.
    const struct KartAutoShift& t = kart->gearbox.autoShift[g];
    if (n < t.down) {
        if (g > 0)
            kart->raw.shiftRequest = -1;
    } else if (n > t.up && g < gears) {
        if (g == 0) {
            kart->raw.shiftRequest = -1; // neutral to first
        } else {
            const float radius = Mean2(kart->wheels[2].tyre.radius, kart->wheels[3].tyre.radius);
            // The road speed that matches the upshift engine speed: wheel turns through the
            // ratios, times the rear circumference. Ten turns a second on a radius of 0.14 give
            // about 8.8 m/s. Requiring the kart to exceed it stops an upshift when the engine has
            // merely run up on spinning wheels.
            const float v = t.up * kart->engine.ratioInverse * gs.ratio[g] *
                            static_cast<float>(kart->drivelineState.finalDrive) * radius * 2.0f * MTH_PI_F;
            if (kart->speed > v)
                kart->raw.shiftRequest = 1;
        }
    }
    return 0;
}

// Wraps a shift in clutch and throttle work. It withholds the gear command from the gearbox,
// prepares, hands the command back, waits for the shift to end, then releases. It must run between
// GearCommand and KartGearboxStep. Clutch is only raised and throttle only lowered, so the
// driver's stronger input still counts.
int KartShiftHelpStep(LocalKart* kart, float dt)
{
    const KartAids& a = kart->aids;
    if (!a.shiftHelpOn)
        return 1;
    KartRawInputs& r = kart->raw;
    KartInputs& in = kart->inputs;
    const int gear = kart->gearboxState.gear;
    if (in.gearPending && r.shiftHelpPhase != KART_SHIFT_HELP_PREPARING &&
        r.shiftHelpPhase != KART_SHIFT_HELP_SHIFTING) {
        int mask = 0;
        // Leaving neutral needs the clutch and a change between gears needs only a throttle lift.
        // A downward command in gear 1 gets neither.
        if (in.gearValue > 0)
            mask = gear == 0 ? KART_SHIFT_HELP_DECLUTCH : KART_SHIFT_HELP_LIFT;
        else if (in.gearValue < 0)
            mask = gear == 0 ? KART_SHIFT_HELP_DECLUTCH : (gear == 1 ? 0 : KART_SHIFT_HELP_LIFT);
        r.shiftHelpMask = mask;
        r.shiftHelpCommand = in.gearValue;
        r.shiftHelpTimer = 0.0f;
        r.shiftHelpPhase = KART_SHIFT_HELP_PREPARING;
        // Removing the command from the inputs keeps the gearbox from shifting before the
        // preparation is over.
        in.gearPending = in.gearValue = in.gearLever = 0;
    }
    const bool declutch = (r.shiftHelpMask & KART_SHIFT_HELP_DECLUTCH) != 0,
               lift = (r.shiftHelpMask & KART_SHIFT_HELP_LIFT) != 0;
    const float lt = a.liftThrottle;
    if (r.shiftHelpPhase == KART_SHIFT_HELP_PREPARING) {
        // t is the length of the preparation, and each ramp is placed to finish exactly at t. With
        // an empty mask t stays 0, so the first dt passes it and the command goes out in the step
        // that brought it.
        float t = 0.0f;
        if (declutch && a.declutchTime >= 0.0f)
            t = a.declutchTime;
        if (lift)
            t = std::max(t, a.liftTime);
        const float timer = r.shiftHelpTimer;
        if (declutch && a.declutchTime > 0.0f && timer >= t - a.declutchTime)
            in.clutch = std::max(in.clutch, (timer - (t - a.declutchTime)) / a.declutchTime);
        if (lift) {
            const float l =
                a.liftTime > 0.0f && timer >= t - a.liftTime ? (timer - (t - a.liftTime)) / a.liftTime : 0.0f;
            // The throttle cap falls from 1 to liftThrottle. With liftThrottle 0.2 and half the
            // lift time gone it is 0.8 * 0.5 + 0.2 = 0.6.
            in.throttle = std::min(in.throttle, (1.0f - lt) * (1.0f - l) + lt);
        }
        r.shiftHelpTimer += dt;
        if (t < r.shiftHelpTimer) {
            r.shiftHelpPhase = KART_SHIFT_HELP_SHIFTING;
            // Reissued as a sequential command, gearLever 0, even if it came from a lever.
            in.gearPending = 1;
            in.gearValue = r.shiftHelpCommand;
            in.gearLever = 0;
        }
    } else if (r.shiftHelpPhase == KART_SHIFT_HELP_SHIFTING) {
        if (declutch)
            in.clutch = 1.0f;
        if (lift)
            in.throttle = std::min(in.throttle, lt);
        // Waits until the gearbox has taken the command and finished. In the step that issued it
        // this branch does not run, so the gearbox always gets to see it first.
        if (!kart->gearboxState.shifting && !in.gearPending) {
            r.shiftHelpPhase = KART_SHIFT_HELP_REENGAGING;
            r.shiftHelpTimer = 0.0f;
        }
    } else if (r.shiftHelpPhase == KART_SHIFT_HELP_REENGAGING) {
        // The release lasts as long as the ramp in use.
        float t = 0.0f;
        if (declutch && a.reclutchTime >= 0.0f)
            t = a.reclutchTime;
        if (lift)
            t = std::max(t, a.liftTime);
        const float timer = r.shiftHelpTimer;
        // The clutch floor falls from 1 to 0 over reclutchTime: 0.1 s into 0.4 s it is 0.75. A
        // time of zero would divide by zero, so it counts as already finished.
        if (declutch)
            in.clutch =
                std::max(in.clutch, 1.0f - (a.reclutchTime > 0.0f ? std::min(1.0f, timer / a.reclutchTime) : 1.0f));
        // The reverse of the lift: the cap climbs from liftThrottle back to 1, where it no longer
        // limits anything.
        if (lift)
            in.throttle = std::min(in.throttle,
                                   (1.0f - lt) * (a.liftTime > 0.0f ? std::min(1.0f, timer / a.liftTime) : 1.0f) + lt);
        r.shiftHelpTimer += dt;
        if (r.shiftHelpTimer >= t)
            r.shiftHelpPhase = KART_SHIFT_HELP_IDLE;
    }
    return 0;
}

// Pulls the kart's central body towards its hold point in modes 1 and 2; other modes add nothing.
// The force is in world axes and acts at the mass centre, so it does not turn the body by itself.
int KartHoldStep(LocalKart* kart)
{
    if (kart->holdMode != 1 && kart->holdMode != 2)
        return 1;
    const Vec3 p = BodyVector(dBodyGetPosition(kart->bodies[1]));
    const Vec3 f = VehHoldForce(kart->holdMode, &p, &kart->holdPoint, &kart->velocity);
    dBodyAddForce(kart->bodies[1], f.x, f.y, f.z);
    return 0;
}

// Takes the steering after hands-off has had its say, so the rate describes the steering really
// applied. The post-step adds this rate to its steering sums. From 0.10 to 0.12 in 0.01 s is a
// rate of 2.
int KartSteerInputStep(LocalKart* kart, float dt)
{
    KartRawInputs& r = kart->raw;
    kart->steering = kart->inputs.steer;
    r.steerRate = dt > 0.0f ? (kart->inputs.steer - r.previousSteer) / dt : 0.0f;
    r.previousSteer = kart->inputs.steer;
    return 0;
}

int KartPreStep(LocalKart* kart, float dt)
{
    if (!kart->running)
        return 1;
    KartRawInputs& r = kart->raw;
    KartInputs& in = kart->inputs;
    // Comes first so that its request is picked up by GearCommand in the same step.
    if (kart->aids.autoShiftOn)
        KartAutoShift(kart);
    // The inputs are copied afresh from the raw values each step, so what the aids changed last
    // step does not build up.
    in.steer = r.steer;
    in.throttle = r.throttle;
    in.brake = r.brake;
    in.frontBrake = r.frontBrake;
    in.clutch = r.clutch;
    in.starter = r.starter;
    KartHoldStep(kart);
    GearCommand(kart);
    // Choke and radiator cover pass through only on karts that have the part; otherwise they are
    // held at 0.
    in.choke = kart->airChoking ? static_cast<float>(r.airChoke) : 0.0f;
    in.radiatorCover = kart->engine.radiator.count != 0 ? static_cast<float>(r.radiatorCover) : 0.0f;
    HandsOff(kart, dt);
    Assists(kart);
    Aids(kart, dt);
    AssistForces(kart);
    // Has to follow Aids, because the automatic clutch may just have set a clutch value that a
    // kart without gears must not use.
    if (KartGearCount(kart) == 0) {
        in.clutch = 0.0f;
        in.gearPending = in.gearValue = in.gearLever = 0;
    }
    // Before the shift help on purpose: it zeroes the clutch, which would otherwise undo a
    // declutch in progress.
    HandsOffEffects(kart);
    KartShiftHelpStep(kart, dt);
    KartGearboxStep(kart, dt);
    KartEngineStep(kart, dt);
    KartDrivelineTorque(kart);
    KartSteerInputStep(kart, dt);
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelStep(kart, w, dt);
    KartChassisFlexStep(kart);
    KartRearAxleStep(kart, dt);
    KartDrivelineUpdate(kart, dt);
    KartGroundPlane(kart);
    KartBodyAeroStep(kart);
    KartWingStep(kart, dt);
    KartDragBoxStep(kart);
    KartDriverStep(kart, dt);
    PhyPartsApplyDrag(&kart->parts);
    // A request lasts for one step; left standing, it would shift again in the next.
    r.shiftRequest = 0;
    if (r.steerUpdated) {
        r.steerUpdated = 0;
        // Stamped before the clock advances, so it holds the time at which this step began.
        r.lastSteerTime = kart->clock;
    }
    kart->clock += dt;
    return 0;
}

// ---- post-step -------------------------------------------------------------------

int KartWheelGeomOffsets(LocalKart* kart)
{
    // The cylinder's own axis is z: turned onto the axle. One turn for every
    // wheel, and each body's inverse worked out once for both its wheels.
    Mat4 onAxle;
    Mat4Identity(&onAxle);
    Mat4RotateY(&onAxle, 90.0f);
    Mat4 inverse[3];
    bool inverted[3] = {false, false, false};
    for (int w = 0; w < KART_WHEELS; w++) {
        // The front wheels belong to body 0 and the rear wheels to body 2.
        const int body = w < 2 ? 0 : 2;
        if (!kart->wheelGeoms[w])
            continue;
        if (!inverted[body]) {
            Mat4 b, t;
            Mat4Identity(&t);
            // ODE measures geom offsets from the mass centre, while the pose has the chassis
            // frame's origin, so the pose is first moved by the mass offset.
            t.m[3] = kart->massOffset[body].x, t.m[7] = kart->massOffset[body].y, t.m[11] = kart->massOffset[body].z;
            Mat4Mul(&b, &kart->bodyPoses[body], &t);
            Mat4InverseRigid(&inverse[body], &b);
            inverted[body] = true;
        }
        Mat4 rel, turn;
        Mat4Mul(&rel, &inverse[body], &kart->wheels[w].hubFrame);
        Mat4Mul(&turn, &rel, &onAxle);
        // ODE's dMatrix3 has rows of four, the fourth a filler. Only the rotation comes from turn;
        // the turn onto the axle does not move the hub's position, which is taken from rel.
        dMatrix3 r = {turn.m[0], turn.m[1], turn.m[2], 0,         turn.m[4],  turn.m[5],
                      turn.m[6], 0,         turn.m[8], turn.m[9], turn.m[10], 0};
        // Corner flex and steering far past any chassis leave the frames no
        // number, which the collider must never take.
        if (PhyGuardSetGeomOffset(kart->wheelGeoms[w], rel.m[3], rel.m[7], rel.m[11], r) != 0)
            return 1;
    }
    return 0;
}

int KartWakeUpdate(LocalKart* kart)
{
    if (!kart->running)
        return 1;
    BikeWake& w = kart->wake;
    w.velocity = kart->velocity;
    Vec3 d = kart->velocity;
    const float len = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    // A standing kart has no direction of travel, so its forward axis stands in and the division
    // by a vanishing length is avoided.
    d = len >= 1e-6f ? Vec3{d.x / len, d.y / len, d.z / len} : Mat4Column(kart->bodyPoses[1], 2);
    // Grows with the square of the speed: 4 m at 10 m/s, 16 m at 20 m/s.
    w.length = kart->speed * kart->speed * 0.04f;
    Vec3 centre;
    Mat4TransformPoint(&centre, &kart->bodyPoses[1], &kart->geometry.pressureCentre);
    VehWakePose(&w.pose, d, centre);
    w.width = 1.5f;
    w.height = 1.0f;
    return 0;
}

// Differences the velocity over one step, turns it into the chassis frame and expresses it in g. A
// gain of 0.0981 m/s in 0.01 s reads as 1. dt must not be 0.
int KartAccelerations(LocalKart* kart, float dt)
{
    const Vec3 a = {(kart->velocity.x - kart->previousVelocity.x) / dt,
                    (kart->velocity.y - kart->previousVelocity.y) / dt,
                    (kart->velocity.z - kart->previousVelocity.z) / dt};
    const Vec3 l = ToFrame(kart->bodyPoses[1], a);
    kart->localAcceleration = Vec3{l.x / 9.81f, l.y / 9.81f, l.z / 9.81f};
    // Updated last, and only here in the step, since the next call differences against it.
    kart->previousVelocity = kart->velocity;
    return 0;
}

// Reads the solver's result back and prepares the next step. Poses and velocities come first
// because the later stages work from them. A refusal by either guard returns 1 at once and leaves
// the remaining stages undone.
int KartPostStep(LocalKart* kart, float dt)
{
    if (!kart->running)
        return 1;
    // A running kart has its three bodies in the world.
    MRV_ASSERT(kart->bodies[0] && kart->bodies[1] && kart->bodies[2]);
    // Uses the mass offsets the bodies had during the solve; KartMassUpdate may change them only
    // further down.
    for (int b = 0; b < 3; b++)
        PhyGetBodyMatrix(kart->bodies[b], &kart->bodyPoses[b], &kart->massOffset[b]);
    kart->velocity = BodyVector(dBodyGetLinearVel(kart->bodies[1]));
    const Vec3& v = kart->velocity;
    kart->speed = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    kart->angularVelocity = BodyVector(dBodyGetAngularVel(kart->bodies[1]));
    kart->localAngularVelocity = ToFrame(kart->bodyPoses[1], kart->angularVelocity);
    PhyPartsStep(&kart->parts, kart->bodyPoses);
    PhyPartsCheckBreak(&kart->parts, kart->bodyPoses, kart->bodies);
    PhyGetBodyMatrix(kart->driverBody, &kart->driverPose, nullptr);
    for (int h = 0; h < 2; h++) {
        const float a = static_cast<float>(dJointGetHingeAngle(kart->hinges[h]) * MTH_RAD_TO_DEG);
        // The rate needs the previous angle, so it is worked out before hingeAngle is overwritten.
        // Both are in degrees.
        kart->hingeRate[h] = (a - kart->hingeAngle[h]) / dt;
        kart->hingeAngle[h] = a;
        dVector3 p1, p2;
        dJointGetHingeAnchor(kart->hinges[h], p1);
        dJointGetHingeAnchor2(kart->hinges[h], p2);
        kart->hingeAnchors[h][0] = BodyVector(p1);
        kart->hingeAnchors[h][1] = BodyVector(p2);
    }
    for (int b = 0; b < 3; b++)
        PhyGetBodyMatrix(kart->bodies[b], &kart->rawPoses[b], nullptr);
    KartCornerFlexIntegrate(kart, dt);
    KartSteeringTorqueStep(kart);
    KartWheelFrames(kart);
    KartMassUpdate(kart);
    Vec3 centres[3];
    // The poses are kept and the new offsets applied to them, so a shifted mass centre moves the
    // ODE body without moving the chassis itself.
    for (int b = 0; b < 3; b++)
        Mat4TransformPoint(&centres[b], &kart->bodyPoses[b], &kart->massOffset[b]);
    // The corner flex is integrated here, after the world's guard: flex
    // rates far past any chassis leave the mass centres no number, which the
    // bodies must never take.
    for (int b = 0; b < 3; b++) {
        if (PhyGuardSetBodyPosition(kart->bodies[b], centres[b].x, centres[b].y, centres[b].z) != 0)
            return 1;
    }
    // Collision shapes, parts and wheel geoms hang on the mass centre, so they are realigned once
    // the new offsets are known.
    PhyCollSetShiftOffsets(&kart->chassis.coll, &kart->massOffset[1]);
    PhyPartsUpdatePose(&kart->parts, kart->massOffset);
    if (KartWheelGeomOffsets(kart) != 0)
        return 1;
    KartWakeUpdate(kart);
    // Before the motion samples, which take the acceleration worked out here.
    KartAccelerations(kart, dt);
    const Vec3 forward = Mat4Column(kart->bodyPoses[1], 2);
    for (MotionHistory& m : kart->motion)
        VehMotionSample(&m, &forward, &kart->localAcceleration);
    return 0;
}

// Hands the model's own speeds, temperatures and torque to the guard and returns its fault code. A
// kart that is not running reports none.
int KartModelFault(const LocalKart* kart)
{
    if (!kart->running)
        return PHY_FAULT_NONE;
    const KartEngineState& e = kart->engineState;
    // Each value is paired with the fault at the same position in kFaults, so both lists must be
    // changed together and in the same order.
    const double values[] = {e.n,
                             e.cylinderTemperature,
                             e.headHeat,
                             e.waterTemperature,
                             e.clutchTorque,
                             kart->drivelineState.firstAxisSpeed,
                             kart->rearAxleState.speed,
                             kart->wheels[0].spinSpeed,
                             kart->wheels[1].spinSpeed};
    static const int kFaults[] = {PHY_FAULT_ENGINE_SPEED, PHY_FAULT_ENGINE_HEAT, PHY_FAULT_ENGINE_HEAT,
                                  PHY_FAULT_COOLANT_HEAT, PHY_FAULT_CLUTCH,      PHY_FAULT_DRIVELINE,
                                  PHY_FAULT_WHEEL_SPIN,   PHY_FAULT_WHEEL_SPIN,  PHY_FAULT_WHEEL_SPIN};
    // Catches a list of the wrong length at compile time, but not entries in the wrong order.
    static_assert(std::size(values) == std::size(kFaults));
    return PhyGuardModelFault(values, kFaults, static_cast<int>(std::size(values)));
}
