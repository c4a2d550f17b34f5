// The pre-step of a local bike: input latch, shift event, hold modes, the
// riding aids, then the drivetrain, chassis flex, suspension, wheels,
// brakes, mass centre, steering, rider and aerodynamics in that order.
#include "engine/bike/bike_step.h"

#include "engine/bike/bike_step_math.h"
#include "engine/bike/bike_wheel.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/bike/suspension.h"
#include "engine/physics/phys_file.h"

#include <cmath>
#include <cstring>

namespace {

// Copies the rider's inputs into bike->step, lets the enabled aids trim those copies, and then
// calls the sub-steps that load the ODE bodies with forces and torques. Nothing moves until the
// world is solved, so the chassis and steering poses read near the start serve the whole pre-step.
// The functions share their results through LocalBike: step carries the latched controls and the
// limits that ramp over several steps, contact the state of each wheel. A change of placeSequence
// forces BikeStepReset before anything else uses that state.
constexpr double kDeg = MTH_RAD_TO_DEG;

Mat4 BodyPose(dBodyID body, const Vec3* centre)
{
    Mat4 m;
    PhyGetBodyMatrix(body, &m, centre);
    return m;
}

// The chassis and steering poses the pre-step reads: the bodies only gather
// forces until the world steps, so each pose is read once.
struct PrePoses {
    // Chassis about massState.chassisCentre, steering about geometry.steerMass; identity where the
    // body is missing.
    Mat4 chassis, steer;
};

// The aids change the copies in step, not bike->inputs, so each pre-step starts again from the raw
// controls.
void Latch(LocalBike* bike)
{
    const BikeInputs& in = bike->inputs;
    BikeStepState& s = bike->step;
    s.lean = in.leanInput;
    s.throttle = in.throttleInput;
    s.frontBrake = in.frontBrakeInput;
    s.rearBrake = in.rearBrakeInput;
    s.clutch = in.clutchInput;
    s.riderLateral = in.riderLateralInput;
    s.riderForeAft = in.riderForeAftInput;
    s.dab = in.dabRequest;
    // A request wins over a preload and is new on each step that latches it; BikePreStep clears it
    // at the end so that it acts once.
    if (in.shiftRequest != 0) {
        s.shiftNew = 1;
        s.shiftDirection = in.shiftRequest;
        s.shiftFromPreload = 0;
    } else if (in.shiftPreload != 0) {
        // A held preload is new only when it differs from the last latched direction: preload 1
        // after an idle step gives shiftNew 1, and 0 on the next step.
        s.shiftNew = in.shiftPreload != s.shiftDirection ? 1 : 0;
        s.shiftDirection = in.shiftPreload;
        s.shiftFromPreload = 1;
    } else {
        s.shiftNew = s.shiftDirection = s.shiftFromPreload = 0;
    }
    // Must follow the copying above, since it overrides it: a fallen rider or a held bike gets no
    // control or shift through these fields.
    if (bike->rider.fallen || bike->run.holdMode != 0) {
        s.lean = s.throttle = s.frontBrake = s.rearBrake = s.clutch = s.riderLateral = s.riderForeAft = 0.0;
        s.shiftNew = s.shiftDirection = s.shiftFromPreload = 0;
        s.standstill = 0;
    }
}

// Held at the respawn point: upright by the mass-centre lean, bars centred,
// the chassis pulled back over the point.
void Hold(LocalBike* bike, const Mat4& chassis)
{
    BikeStepState& s = bike->step;
    dBodyAddRelTorque(bike->steering.body, 0.0f, 0.0f, static_cast<float>(100.0 * s.massCentreLean));
    if (bike->steering.headMotor) {
        // The first motor axis is the steering axis: a spring of 10 on the angle, then a damper of
        // 1 on the rate.
        dJointAddAMotorTorques(bike->steering.headMotor, -10.0f * s.steerAngle, 0.0f, 0.0f);
        dJointAddAMotorTorques(bike->steering.headMotor, -s.steerRate, 0.0f, 0.0f);
    }
    const Vec3 o = Origin(chassis);
    const Vec3 v = V3(dBodyGetLinearVel(bike->chassis.body));
    const Vec3& h = bike->run.holdAnchor;
    // Spring and damper act in the horizontal plane only, leaving height to gravity and the
    // suspension. Being 0.1 off the anchor at rest gives a pull of 1000.
    dBodyAddForce(bike->chassis.body, -10000.0f * (o.x - h.x) - 1000.0f * v.x, 0.0f,
                  -10000.0f * (o.z - h.z) - 1000.0f * v.z);
}

// Caps the throttle by rear slip. Full throttle is allowed up to 0.7 d, 0.75 above 2.1 d, and a
// straight line between: slip 1.4 d gives 0.5 * 0.25 + 0.75 = 0.875. The ramp is reached only with
// d above 0, so its divisor cannot be zero.
void ThrottleHelp(LocalBike* bike)
{
    BikeStepState& s = bike->step;
    const double c = std::cos(s.leanVertical * MTH_DEG_TO_RAD);
    // Lean shrinks the slip allowance by the cube of the cosine: at 60 degrees one eighth of the
    // upright value is left.
    const double d = c * c * c * bike->setupValues.aidSlips[BIKE_WHEEL_REAR][1];
    const double slip = bike->contact[BIKE_WHEEL_REAR].kappa;
    double ceiling = 1.0;
    if (slip > 2.1 * d)
        ceiling = 0.75;
    else if (slip > 0.7 * d)
        ceiling = (2.1 * d - slip) / (2.1 * d - 0.7 * d) * 0.25 + 0.75;
    s.throttle = s.throttle < ceiling ? s.throttle : ceiling;
}

void WheelingHelp(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    const BikeAids& a = bike->aids;
    const double r = s.pitchRate;
    double target = 1.0;
    if (r > a.wheelingMaxRatio)
        target = a.wheelingThrottle;
    else if (r > a.wheelingMinRatio)
        target = (a.wheelingMaxRatio - r) * (1.0 - a.wheelingThrottle) / (a.wheelingMaxRatio - a.wheelingMinRatio) +
                 a.wheelingThrottle;
    // The limit is kept between steps and ramps at 3 per second, so the throttle is not cut or
    // restored in one jump. BikeStepReset leaves it at 0, from where it climbs after a placement.
    s.wheelingLimit = static_cast<float>(MoveToward(s.wheelingLimit, target, 3.0 * dt));
    s.throttle = s.throttle < s.wheelingLimit ? s.throttle : s.wheelingLimit;
}

// Clutch 1 means no drive. Between the two speeds the opening falls linearly: with limits 1000 and
// 3000, a speed of 1500 gives 0.75. The two early returns leave only lo < e < hi, so the division
// is never by zero.
void AutoClutch(LocalBike* bike)
{
    BikeStepState& s = bike->step;
    const double e = bike->run.engineSpeed, lo = bike->aids.autoClutchMinSpeed, hi = bike->aids.autoClutchMaxSpeed;
    if (e >= hi)
        return;
    if (e <= lo) {
        s.clutch = 1.0;
        return;
    }
    const double c = 1.0 - (e - lo) / (hi - lo);
    // The larger value wins, so the rider can open the clutch further than the aid but not close
    // it against it.
    s.clutch = s.clutch > c ? s.clutch : c;
}

// Holds a stopped bike in place, or pushes it forward or back on lowSpeedInput. It reads the
// throttle and clutch as the earlier aids left them, so an automatically opened clutch counts as
// no drive.
void StandstillHold(LocalBike* bike, const Mat4& pose)
{
    BikeStepState& s = bike->step;
    const bool neutral = bike->gearbox.gearCount > 0 && bike->drive.gearbox.gear == 0;
    const double drive = neutral ? 0.0 : (1.0 - s.clutch) * s.throttle;
    const double speed = bike->derived.speed;
    const float g0 = bike->contact[0].min_gap, g1 = bike->contact[1].min_gap;
    // Entry needs speed below 0.5 but exit waits for more than 3.0, so pushing at up to about 1.5
    // does not end the state. Both wheels must also be within 0.05 of the ground.
    if (!s.standstill) {
        if (speed < 0.5 && drive < 0.1 && g0 < 0.05f && g1 < 0.05f)
            s.standstill = 1;
    } else if (speed > 3.0 || drive >= 0.1 || g0 > 0.05f || g1 > 0.05f) {
        s.standstill = 0;
    }
    if (!s.standstill) {
        s.holdValid = 0;
        return;
    }
    dBodyID chassis = bike->chassis.body;
    const Vec3 v = V3(dBodyGetLinearVel(chassis));
    const float u = Dot(v, Col(pose, 2));
    const float p = bike->inputs.lowSpeedInput;
    if (p > 0.1f) {
        if (u < 1.5f)
            dBodyAddRelForce(chassis, 0.0f, 0.0f, 1500.0f);
        // Pushing drops the hold point, so that on release the bike is held where it then stands
        // and not dragged back to the old place.
        s.pushState = 1;
        s.holdValid = 0;
    } else if (p < -0.1f) {
        if (u > -1.5f)
            dBodyAddRelForce(chassis, 0.0f, 0.0f, -1500.0f);
        s.pushState = -1;
        s.holdValid = 0;
    } else {
        const Vec3 o = Origin(pose);
        if (!s.holdValid) {
            s.holdPoint = o;
            s.holdValid = 1;
        }
        const double m = s.bikeMass + bike->rider.bodyMass;
        // The damper is critical for this spring, so the bike returns without swinging past the
        // point. For m = 250, k is 5000 and c about 2236. The mass comes from an earlier
        // MassCentre run, as this step's comes after the aids.
        const double k = 20.0 * m, c = 2.0 * std::sqrt(k * m);
        dBodyAddForce(chassis, static_cast<float>(-k * (o.x - s.holdPoint.x) - c * v.x), 0.0f,
                      static_cast<float>(-k * (o.z - s.holdPoint.z) - c * v.z));
        s.pushState = 0;
    }
}

// Full release is asked for only above brakeHelpSpeed, once kappa falls below the limit; otherwise
// the ceiling heads for the input. The limit shrinks with the squared cosine of the lean, to a
// quarter at 60 degrees.
double BrakeCeilingTarget(const LocalBike* bike, int i, double input)
{
    const double c = std::cos(bike->step.leanVertical * MTH_DEG_TO_RAD);
    if (bike->derived.speed > bike->aids.brakeHelpSpeed &&
        bike->contact[i].kappa < c * c * bike->setupValues.aidSlips[i][0])
        return 0.0;
    return input;
}

double MoveCeiling(double ceiling, double target, double rate, float dt)
{
    if (target < ceiling)
        return MoveToward(ceiling, target, rate * 0.2 * dt);
    return MoveToward(ceiling, target, rate * dt);
}

void BrakeHelp(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    double f = BrakeCeilingTarget(bike, 0, s.frontBrake);
    if (bike->derived.speed > 8.0) {
        const double nf = bike->contact[0].radial_force, nr = bike->contact[1].radial_force;
        if (nf + nr > 0.0) {
            // Maps the front wheel's share of the load to 0..1: an even split gives 0, 75 percent
            // 0.5, and a front wheel carrying everything 1. A rear-heavy bike is clamped to 0.
            double t = 2.0 * nf / (nf + nr) - 1.0;
            t = t > 0.0 ? t : 0.0;
            // The power of 200 makes this nearly a switch on lean: u is 1.0 upright but already
            // about 0.71 at 10 degrees. Front braking fades out over the 0.4 below u, so upright
            // with t = 0.8 the factor is 0.5.
            const double u = 0.3 * std::pow(std::cos(s.leanVertical * MTH_DEG_TO_RAD), 200.0) + 0.7;
            const double factor = t > u ? 0.0 : (t > u - 0.4 ? (u - t) / 0.4 : 1.0);
            f = f < factor ? f : factor;
        }
    }
    const double rate = bike->aids.brakeHelpRate;
    s.frontCeiling = MoveCeiling(s.frontCeiling, f, rate, dt);
    // The brake is the lesser of input and ceiling, so letting go acts at once while a sudden grab
    // is slowed to the ceiling's rise.
    s.frontBrake = s.frontBrake < s.frontCeiling ? s.frontBrake : s.frontCeiling;
    s.rearCeiling = MoveCeiling(s.rearCeiling, BrakeCeilingTarget(bike, 1, s.rearBrake), rate, dt);
    s.rearBrake = s.rearBrake < s.rearCeiling ? s.rearBrake : s.rearCeiling;
}

// Order matters: StandstillHold judges the drive from the throttle and clutch the first three aids
// have trimmed. It runs whatever aids are switched on.
void Aids(LocalBike* bike, const Mat4& chassis, float dt)
{
    if (bike->aids.throttleHelp)
        ThrottleHelp(bike);
    if (bike->aids.wheelingHelp)
        WheelingHelp(bike, dt);
    if (bike->aids.autoClutch)
        AutoClutch(bike);
    StandstillHold(bike, chassis);
    if (bike->aids.brakeHelp)
        BrakeHelp(bike, dt);
    BikeShiftHelp(bike, dt);
}

// Flex springs of one three-axis motor from the post-step's angles.
void Flex(dJointID motor, const float angle[2], const float rate[2], double latK, double latD, double longK,
          double longD)
{
    if (!motor)
        return;
    // The first axis gets no torque because it is the free one, the steering or swingarm pivot;
    // only the lateral and longitudinal flex are sprung and damped.
    dJointAddAMotorTorques(motor, 0.0f, static_cast<float>(-(rate[0] * latD) - angle[0] * latK),
                           static_cast<float>(-(rate[1] * longD) - angle[1] * longK));
}

void Suspensions(LocalBike* bike, const PrePoses& poses, float dt)
{
    const BikeGeometry& g = bike->geometry;
    if (bike->frontSuspension.body) {
        const BikeFrontSuspensionLinks links = {poses.steer, BodyPose(bike->frontSuspension.body, &g.fsuspMass),
                                                bike->frontSuspension.joint};
        BikeFrontSuspensionApply(&g, &bike->frontSuspension, &bike->setupValues.front, &links, &bike->frontState, dt);
    }
    if (bike->rearSuspension.body) {
        const BikeRearSuspensionLinks links = {poses.chassis, BodyPose(bike->rearSuspension.body, &g.rsuspMass),
                                               bike->rearSuspension.pivotMotor, bike->step.swingarmAngle};
        BikeRearSuspensionApply(&g, &bike->rearSuspension, &bike->setupValues.rear, &links, &bike->rearState, dt);
    }
}

float DiscAndTyreMass(const BikeWheel& w)
{
    // Falls back to disc 0 when the current index is out of range.
    const int d = w.discCount > 0 ? (w.discCurrent >= 0 && w.discCurrent < w.discCount ? w.discCurrent : 0) : 0;
    return static_cast<float>(w.discs[d].mass + (w.tyre ? w.tyre->mass : 0.0));
}

} // namespace

// For example, 100 at x = 0 joined by 50 at x = 3 gives a total of 150 and a mean of 1. A null
// body or zero mass changes nothing, and a sum of zero is refused before it could divide.
void BikeAccumMass(float* total, Vec3* mean, dBodyID body, float mass)
{
    if (!body || !(mass != 0.0f))
        return;
    const Vec3 p = V3(dBodyGetPosition(body));
    const float t = *total + mass;
    if (t == 0.0f)
        return;
    *mean = (*mean * *total + p * mass) * (1.0f / t);
    *total = t;
}

namespace {

// Returns before writing anything when a probe misses, so the previous results stay in step.
// BikePreStep ignores the return value and carries on with them.
int MassCentre(LocalBike* bike, const PrePoses& poses)
{
    const BikeWheelContact& f = bike->contact[0];
    const BikeWheelContact& r = bike->contact[1];
    if (!f.probe_hit || !r.probe_hit)
        return 1;
    BikeStepState& s = bike->step;
    const Mat4& chassis = poses.chassis;
    const Vec3 n = Unit(f.ground_normal + r.ground_normal, Vec3{0.0f, 1.0f, 0.0f});
    const Vec3 mid = (f.ground_point + r.ground_point) * 0.5f;
    const Mat4 ground = GroundFrameOf(n, Col(chassis, 2), Col(chassis, 0), mid);
    s.groundFrame = ground;

    float total = 0.0f;
    Vec3 mc = {0, 0, 0};
    const float fuel = bike->engine.electric ? 0.0f : 0.74f * static_cast<float>(bike->run.fuel);
    BikeAccumMass(&total, &mc, bike->chassis.body, static_cast<float>(bike->chassis.mass) + fuel);
    BikeAccumMass(&total, &mc, bike->steering.body, static_cast<float>(bike->steering.mass));
    if (bike->geometry.frontKind != BIKE_FRONT_RIGID)
        BikeAccumMass(&total, &mc, bike->frontSuspension.body, static_cast<float>(bike->frontSuspension.mass));
    BikeAccumMass(&total, &mc, bike->wheels[0].body, DiscAndTyreMass(bike->wheels[0]));
    if (bike->geometry.rearKind != BIKE_REAR_HARDTAIL)
        BikeAccumMass(&total, &mc, bike->rearSuspension.body, static_cast<float>(bike->rearSuspension.mass));
    BikeAccumMass(&total, &mc, bike->wheels[1].body, DiscAndTyreMass(bike->wheels[1]));
    s.bikeMass = total;
    // Must be taken before the rider is folded into total and mc, or the figures without rider
    // would include him.
    s.massCentreGroundNoRider = PointToFrame(ground, mc);
    if (!bike->rider.fallen)
        BikeAccumMass(&total, &mc, bike->rider.body, static_cast<float>(bike->rider.bodyMass));
    s.massCentre = mc;
    s.massCentreGround = PointToFrame(ground, mc);
    s.wheelbase = Length(f.ground_point - r.ground_point);
    // The ground frame's origin lies midway between the contacts, with z forward. A mass centre
    // 0.14 ahead of it on a wheelbase of 1.4 gives 0.6 on the front; a zero wheelbase falls back
    // to an even split.
    s.frontShare = s.wheelbase > 0.0f ? s.massCentreGround.z / s.wheelbase + 0.5f : 0.5f;
    s.frontShareNoRider = s.wheelbase > 0.0f ? s.massCentreGroundNoRider.z / s.wheelbase + 0.5f : 0.5f;

    // Rake and trail of the steering body against the front ground plane.
    const Mat4& steer = poses.steer;
    const Vec3 up = Unit(f.ground_normal, Vec3{0.0f, 1.0f, 0.0f});
    Vec3 heading = Col(chassis, 2);
    heading.y = 0.0f;
    const Mat4 rakeFrame = GroundFrameOf(up, heading, Col(chassis, 0), mid);
    const Vec3 sy = ToFrame(rakeFrame, Col(steer, 1));
    // Positive when the steering axis leans back: an axis of z = -0.4 and y = 0.917 gives about
    // 23.6 degrees.
    s.rake = static_cast<float>(-std::atan2(sy.z, sy.y) * kDeg);
    Vec3 sp = bike->geometry.chassisSteer;
    sp.z += bike->setupValues.steerOffset;
    const Vec3 from = PointFromFrame(chassis, sp);
    const Vec3 dir = -Col(steer, 1);
    const float den = Dot(dir, up);
    s.trail = 0.0f;
    // Follows the steering axis down to the plane through the front contact; trail is the unsigned
    // distance from there to the contact point. An axis almost parallel to the ground has no
    // usable crossing and keeps trail 0.
    if (std::fabs(den) > 1e-6f) {
        const float t = Dot(f.ground_point - from, up) / den;
        s.trail = Length(from + dir * t - f.ground_point);
    }
    s.massCentreValid = 1;
    return 0;
}

PrePoses ReadPoses(const LocalBike* bike)
{
    PrePoses p;
    Mat4Identity(&p.chassis);
    Mat4Identity(&p.steer);
    if (bike->chassis.body)
        p.chassis = BodyPose(bike->chassis.body, &bike->massState.chassisCentre);
    if (bike->steering.body)
        p.steer = BodyPose(bike->steering.body, &bike->geometry.steerMass);
    return p;
}

} // namespace

// Reads the poses afresh, so it also works outside the pre-step.
int BikeComputeMassCentre(LocalBike* bike)
{
    return MassCentre(bike, ReadPoses(bike));
}

Mat4 BikeChassisPoseAt(const LocalBike* bike, const Vec3* centre)
{
    const BikeStepState& s = bike->step;
    // The comparison is bitwise; a centre that is equal but stored differently merely costs
    // another read.
    if (s.stepChassisValid && std::memcmp(centre, &s.stepChassisCentre, sizeof(Vec3)) == 0)
        return s.stepChassis;
    return BodyPose(bike->chassis.body, centre);
}

void BikeStepReset(LocalBike* bike)
{
    // Everything not set again below starts from zero, including the aid ceilings and the
    // standstill state.
    std::memset(&bike->step, 0, sizeof(bike->step));
    std::memset(bike->contact, 0, sizeof(bike->contact));
    BikeStepState& s = bike->step;
    for (int i = 0; i < 2; i++) {
        BikeWheelContact& c = bike->contact[i];
        c.pressure = c.cold_pressure = bike->run.pressure[i];
        c.outer_radius = c.loaded_radius =
            bike->wheels[i].tyre ? static_cast<float>(bike->wheels[i].tyre->radius) : 0.0f;
        if (bike->wheels[i].body) {
            c.tyre_frame = BodyPose(bike->wheels[i].body, nullptr);
            // Previous and current points start equal, so the first step sees no jump from a zero
            // position.
            c.tread_bottom = c.prev_tread_bottom = c.halfway = c.prev_halfway = Origin(c.tyre_frame);
        }
    }
    Mat4Identity(&s.groundFrame);
    Mat4Identity(&s.contactLine);
    s.groundNormal = Vec3{0.0f, 1.0f, 0.0f};
    s.travelDirection = Vec3{0.0f, 0.0f, 1.0f};
    if (bike->chassis.body) {
        s.chassisPose = BodyPose(bike->chassis.body, &bike->massState.chassisCentre);
        s.origin = s.slideOrigin = Origin(s.chassisPose);
        // Equal velocities keep the placement from showing up as an acceleration.
        s.prevVelocity = s.velocity = V3(dBodyGetLinearVel(bike->chassis.body));
        s.travelDirection = Col(s.chassisPose, 2);
    }
    // Records the placement as handled; otherwise BikePreStep would reset the state on every step.
    s.placeSeen = bike->placeSequence;
    s.started = 1;
}

int BikePreStep(LocalBike* bike, float dt)
{
    if (!bike->running)
        return 1;
    if (!bike->step.started || bike->step.placeSeen != bike->placeSequence)
        BikeStepReset(bike);
    BikeStepState& s = bike->step;
    // Has to come before Latch: a shift request written to the inputs later would miss this step's
    // copy and be cleared at the end.
    if (bike->aids.autoShift && !bike->rider.fallen)
        BikeAutoShift(bike);
    Latch(bike);
    const PrePoses poses = ReadPoses(bike);
    s.stepChassis = poses.chassis;
    s.stepChassisCentre = bike->massState.chassisCentre;
    // From here until the end of the pre-step BikeChassisPoseAt may hand out this pose.
    s.stepChassisValid = bike->chassis.body ? 1 : 0;
    if (bike->run.holdMode != 0)
        Hold(bike, poses.chassis);
    if (!bike->rider.fallen)
        Aids(bike, poses.chassis, dt);

    BikeDrivelineStep(bike, dt);
    BikeEngineStep(bike, dt);
    BikeChainStep(bike, dt);

    const BikeChassis& ch = bike->chassis;
    Flex(bike->steering.headMotor, s.headFlex, s.headFlexRate, ch.frontLatStiffness, ch.frontLatDamping,
         ch.frontLongStiffness, ch.frontLongDamping);
    if (bike->geometry.rearKind != BIKE_REAR_HARDTAIL)
        Flex(bike->rearSuspension.pivotMotor, s.armFlex, s.armFlexRate, ch.rearLatStiffness, ch.rearLatDamping,
             ch.rearTorsionalStiffness, ch.rearTorsionalDamping);

    Suspensions(bike, poses, dt);
    BikeWheelStep(bike, BIKE_WHEEL_FRONT, dt);
    BikeWheelStep(bike, BIKE_WHEEL_REAR, dt);
    BikeBrakeStep(bike, dt);
    for (int i = 0; i < 2; i++) {
        dBodyID w = bike->wheels[i].body;
        // ODE gathers torque until the world steps, so this is the sum so far, taken along the
        // axle. Moving it would change which sub-steps are counted.
        bike->contact[i].axle_torque = w ? Dot(V3(dBodyGetTorque(w)), Col(bike->contact[i].tyre_frame, 0)) : 0.0f;
    }

    MassCentre(bike, poses);
    BikeSteerStep(bike, dt);
    BikeRiderStep(bike, dt);
    bike->drive.aero.wingDrag = bike->drive.aero.wingDownforce = 0.0f;
    BikeAeroStep(bike, dt);
    BikeWingsStep(bike, dt);
    BikeWheelBoxDrag(bike, dt);

    // Both are one-shot requests, cleared once used; shiftPreload is left alone because it is a
    // held state.
    bike->inputs.shiftRequest = 0;
    bike->inputs.dabRequest = 0;
    BikeOffTrackAdd(bike, dt);
    bike->clock += dt;
    // The solver moves the chassis next, which would make the cached pose stale.
    s.stepChassisValid = 0;
    return 0;
}

// The return after the first matching wheel keeps two wheels off the track from counting twice. A
// speed of 20 held for one second adds 0.002.
void BikeOffTrackAdd(LocalBike* bike, float dt)
{
    for (const BikeWheelContact& c : bike->contact) {
        if (c.in_contact && SurfaceClassOffTrack(c.surface_class)) {
            bike->derived.offTrackDirt += dt * bike->derived.speed * 0.0001;
            return;
        }
    }
}
