// The post-step of a local bike: the solved bodies and joints read back into
// the chassis kinematics, wheel spins, steering and flex angles and anchor
// gaps, then the g-forces, the slide assist, the rider's acceleration
// history, the wake and the motion-history slots.
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/core/debug_assert.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/vehicle_wake.h"
#include "engine/vehicles/veh_body.h"

#include <cmath>

namespace {

// Turns the state the solver left in the bodies and joints into the values kept in bike->step,
// which later stages of the same call and the next step use. BikePostStep sets the order: chassis,
// wheels and steering are read first, since the g-force, slide, rider and wake stages work from
// those poses and velocities. Many rates are differences against the value stored one step
// earlier, so each stage must run once per step with a non-zero dt. The pitch, drift and rider
// rings share one slot counter, advanced only after they are written.
constexpr float kDeg = static_cast<float>(MTH_RAD_TO_DEG);

// centre is the part's mass centre in its own frame, so the pose is that of the part's origin
// although the body sits at its mass centre. Wheels pass null.
Mat4 BodyPose(dBodyID body, const Vec3* centre)
{
    Mat4 m;
    PhyGetBodyMatrix(body, &m, centre);
    return m;
}

// Divides by the full ring size, so slots not yet written count with whatever they hold.
double RingMean(const double* ring)
{
    double sum = 0.0;
    for (int i = 0; i < BIKE_RING; i++)
        sum += ring[i];
    return sum / static_cast<double>(BIKE_RING);
}

// Angle of a motor axis (deg) and its rate over the step.
void MotorAngle(dJointID motor, int axis, float dt, float* angle, float* rate)
{
    // The motor reports radians. *angle still holds the last step's value when the rate is taken,
    // so it is overwritten last: 10 to 10.5 degrees over 0.01 s gives 50 degrees per second.
    const float a = static_cast<float>(dJointGetAMotorAngle(motor, axis)) * kDeg;
    *rate = (a - *angle) / dt;
    *angle = a;
}

void ReadChassis(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    dBodyID body = bike->chassis.body;
    // Must use the centre the body was solved with, so this read comes before BikeSetMasses, which
    // may move it.
    s.chassisPose = BodyPose(body, &bike->massState.chassisCentre);
    s.velocity = V3(dBodyGetLinearVel(body));
    bike->derived.speed = Length(s.velocity);
    s.angularVelocity = V3(dBodyGetAngularVel(body));
    s.angularVelocityLocal = ToFrame(s.chassisPose, s.angularVelocity);
    const Vec3 o = Origin(s.chassisPose);
    // Velocity of the frame origin, from its displacement; the body's linear velocity is that of
    // the mass centre and differs while the chassis turns.
    s.originVelocity = (o - s.origin) * (1.0f / dt);
    s.origin = o;
}

void ReadWheels(LocalBike* bike)
{
    BikeStepState& s = bike->step;
    for (int i = 0; i < 2; i++) {
        const BikeWheel& w = bike->wheels[i];
        if (!w.body)
            continue;
        s.wheelPose[i] = BodyPose(w.body, nullptr);
        const Vec3 axle = Col(s.wheelPose[i], 0);
        // Only the part of the angular velocity along the axle counts as spin, in rad/s; lean and
        // yaw of the wheel drop out.
        s.wheelSpin[i] = Dot(V3(dBodyGetAngularVel(w.body)), axle);
        const Vec3 fb = {static_cast<float>(w.hingeFeedback.t2[0]), static_cast<float>(w.hingeFeedback.t2[1]),
                         static_cast<float>(w.hingeFeedback.t2[2])};
        s.axleTotal[i] = Dot(fb, axle) + bike->contact[i].axle_torque;
    }
    // The wheel side's share of the rear axle torque: the total less what
    // the clutch sends through the current gear, engaged or not.
    s.wheelTorqueResidue = s.axleTotal[BIKE_WHEEL_REAR];
    const int g = bike->drive.gearbox.gear;
    // Gears count from 1 and the table from 0, so gear 3 reads gearRatio[2]. A gear outside the
    // table gets ratio 0, which skips the subtraction below instead of dividing by zero.
    const double r = g >= 1 && g <= BIKE_PLACE_GEARS ? bike->setupValues.gearRatio[g - 1] : 0.0;
    const double f = bike->setupValues.finalDrive;
    if (g != 0 && r != 0.0 && f != 0.0)
        s.wheelTorqueResidue -= bike->drive.shafts.clutchTorqueCopy / r / f;
}

void ReadSteering(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    const BikeSteering& st = bike->steering;
    s.steerPose = BodyPose(st.body, &bike->geometry.steerMass);
    if (st.headMotor) {
        MotorAngle(st.headMotor, 0, dt, &s.steerAngle, &s.steerRate);
        MotorAngle(st.headMotor, 1, dt, &s.headFlex[0], &s.headFlexRate[0]);
        MotorAngle(st.headMotor, 2, dt, &s.headFlex[1], &s.headFlexRate[1]);
    }
    const dJointFeedback& fb = st.headFeedback;
    const Vec3 t1 = {static_cast<float>(fb.t1[0]), static_cast<float>(fb.t1[1]), static_cast<float>(fb.t1[2])};
    const Vec3 t2 = {static_cast<float>(fb.t2[0]), static_cast<float>(fb.t2[1]), static_cast<float>(fb.t2[2])};
    // Column 1 of the steering pose is the steering axis. The torque applied on purpose is taken
    // off, leaving the joint's own reaction about that axis.
    s.headReaction = Dot(t1 - t2, Col(s.steerPose, 1)) - s.steerTorque;
}

void ReadRear(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    const BikeGeometry& g = bike->geometry;
    if (g.rearKind != BIKE_REAR_HARDTAIL && bike->rearSuspension.pivotMotor) {
        MotorAngle(bike->rearSuspension.pivotMotor, 1, dt, &s.armFlex[0], &s.armFlexRate[0]);
        MotorAngle(bike->rearSuspension.pivotMotor, 2, dt, &s.armFlex[1], &s.armFlexRate[1]);
    }
    if (g.frontKind != BIKE_FRONT_RIGID && bike->frontSuspension.body)
        s.forkPose = BodyPose(bike->frontSuspension.body, &g.fsuspMass);
    if (g.rearKind != BIKE_REAR_HARDTAIL && bike->rearSuspension.body) {
        s.swingarmPose = BodyPose(bike->rearSuspension.body, &g.rsuspMass);
        if (bike->rearSuspension.pivotMotor)
            s.swingarmAngle =
                static_cast<float>(dJointGetAMotorAngle(bike->rearSuspension.pivotMotor, 0)) * kDeg + g.refAngle;
    }
}

// A missing joint keeps its previous gap. maxAnchorGap only rises here, so it holds the worst gap
// seen and not the current one.
void AnchorGaps(LocalBike* bike)
{
    BikeStepState& s = bike->step;
    const dJointID joints[4] = {bike->steering.headJoint,
                                bike->geometry.rearKind != BIKE_REAR_HARDTAIL ? bike->rearSuspension.pivotJoint
                                                                              : nullptr,
                                bike->wheels[0].hinge, bike->wheels[1].hinge};
    for (int i = 0; i < 4; i++) {
        if (!joints[i])
            continue;
        s.anchorGap[i] = PhyJointAnchorGap(joints[i]);
        if (s.anchorGap[i] > s.maxAnchorGap)
            s.maxAnchorGap = s.anchorGap[i];
    }
}

void MotionSlots(LocalBike* bike)
{
    const BikeStepState& s = bike->step;
    const int hundredths = bike->lastHundredths;
    for (MotionHistory& m : bike->motion) {
        // A slot of an unknown kind has no ring to write.
        if (!m.active || !m.ring || m.count <= 0 || m.kind < 0 || m.kind >= MOTION_KIND_COUNT)
            continue;
        // A slot is written only when the hundredths count is a multiple of its period: period 5
        // writes at 0, 5, 10 and so on.
        if (m.period <= 0 || hundredths < 0 || hundredths % m.period != 0)
            continue;
        Vec3 v = s.travelDirection;
        if (m.kind == MOTION_UP)
            v = s.riderDetached ? Vec3{0.0f, 1.0f, 0.0f} : s.groundNormal;
        else if (m.kind == MOTION_VELOCITY)
            v = s.velocity;
        else if (m.kind == MOTION_G_FORCE)
            v = s.gForce;
        MRV_ASSERT(m.written >= 0);
        // written keeps counting up, and the modulo makes each new sample replace the oldest one.
        m.ring[m.written % m.count] = v;
        m.written++;
        Vec3 sum = {0, 0, 0};
        for (int i = 0; i < m.count; i++)
            sum = sum + m.ring[i];
        sum = sum * (1.0f / static_cast<float>(m.count));
        // Averaging unit vectors shortens them, so the two direction kinds are brought back to
        // unit length, with the newest sample as the fallback when the sum cancels out.
        m.mean = m.kind == MOTION_DIRECTION || m.kind == MOTION_UP ? Unit(sum, v) : sum;
    }
}

} // namespace

int BikeComputeGForces(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    // Taken from the change of velocity alone, so a bike at rest reads zero and not 1 g. A change
    // of 0.0981 m/s over 0.01 s reads 1 g.
    const Vec3 a = (s.velocity - s.prevVelocity) * (1.0f / dt);
    s.gForce = ToFrame(s.chassisPose, a) * (1.0f / 9.81f);
    s.prevVelocity = s.velocity;
    return 0;
}

int BikeSlideAssist(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    const BikeWheelContact& f = bike->contact[0];
    const BikeWheelContact& r = bike->contact[1];
    Vec3 n = {0.0f, 1.0f, 0.0f};
    // The ground normal is used only when both probes hit and at least one tyre touches; otherwise
    // world up serves, so an airborne bike still has a frame to measure in.
    if (f.probe_hit && r.probe_hit && (f.in_contact || r.in_contact))
        n = Unit(f.ground_normal + r.ground_normal, n);
    const Mat4 ground = GroundFrameOf(n, Col(s.chassisPose, 2), Col(s.chassisPose, 0), Vec3{0, 0, 0});
    const Vec3 h = ToFrame(ground, Col(s.chassisPose, 2));
    const int slot = s.ringCounter % BIKE_RING;

    const double pitch = std::atan2(h.y, h.z) * MTH_RAD_TO_DEG;
    const double rate = (pitch - s.pitch) / dt;
    // Needs the old pitchRate, so it must stay above the line that stores the new one.
    s.pitchAccRing[slot] = (rate - s.pitchRate) / dt;
    s.pitch = pitch;
    s.pitchRate = rate;
    s.pitchRateRing[slot] = rate;
    s.pitchRateMean = RingMean(s.pitchRateRing);
    s.pitchAccMean = RingMean(s.pitchAccRing);

    const Vec3 d = ToFrame(ground, s.origin - s.slideOrigin);
    s.slideOrigin = s.origin;
    const float dl = Length(d);
    Vec3 dir = h;
    if (dl >= 0.02f) {
        dir = d * (1.0f / dl);
    } else if (dl >= 0.01f) {
        // Movement under 1 cm per call is too short to give a direction, so the heading is used;
        // from 2 cm the movement is used alone. Between them the weight follows a quarter sine:
        // 1.5 cm gives sin(45 degrees), about 0.71.
        const float w = std::sin((dl - 0.01f) / 0.01f * static_cast<float>(MTH_PI) / 2.0f);
        dir = Unit(h * (1.0f - w) + d * (w / dl), h);
    }
    const Vec3 hf = Unit(Vec3{h.x, 0.0f, h.z}, Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 df = Unit(Vec3{dir.x, 0.0f, dir.z}, hf);
    const Vec3 cr = Cross(hf, df);
    // This is 90 times the sine between heading and travel, not the angle itself: 30 degrees gives
    // 45. It is positive when travel points to the +x side of the heading.
    double angle = 90.0 * Length(cr);
    if (cr.y < 0.0f)
        angle = -angle;
    s.driftRateRing[slot] = (angle - s.drift) / dt;
    s.drift = angle;
    s.driftRateMean = RingMean(s.driftRateRing);

    s.slideTorque = 0.0f;
    if (bike->aids.slideAssistMode == 1 && !bike->rider.fallen && bike->derived.speed > 2.0 && f.radial_force >= 1.0f &&
        r.radial_force < 1.0f) {
        // Turns the chassis against the drift, with the mean drift rate as damping: drift 10, mean
        // rate 5 and strength 1 give -200 - 15 = -215. It acts only with the front tyre loaded and
        // the rear unloaded.
        s.slideTorque = static_cast<float>((-20.0 * angle - 3.0 * s.driftRateMean) * bike->aids.slideAssistStrength);
        dBodyAddRelTorque(bike->chassis.body, 0.0f, s.slideTorque, 0.0f);
    }
    s.travelDirection = FromFrame(ground, dir);
    s.groundNormal = n;
    return 0;
}

int BikeAccelHistory(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    if (!bike->rider.body)
        return 0;
    // Measured in the chassis frame, so a rider who does not move relative to the bike gives zero
    // acceleration however the bike itself moves.
    const Vec3 p = PointToFrame(s.chassisPose, V3(dBodyGetPosition(bike->rider.body)));
    const Vec3 v = (p - s.riderPos) * (1.0f / dt);
    s.accRing[s.ringCounter % BIKE_RING] = (v - s.riderVel) * (1.0f / dt);
    s.riderPos = p;
    s.riderVel = v;
    Vec3 sum = {0, 0, 0};
    for (const Vec3& a : s.accRing)
        sum = sum + a;
    s.accMean = sum * (1.0f / (static_cast<float>(BIKE_RING) * 9.81f));
    return 0;
}

int BikeUpdateWake(LocalBike* bike)
{
    if (!bike->running)
        return 1;
    const BikeStepState& s = bike->step;
    BikeWake* w = &bike->wake;
    const float speed = static_cast<float>(bike->derived.speed);
    w->velocity = s.velocity;
    // At a standstill the velocity has no direction, so the chassis's forward axis is used, and +z
    // if that fails too.
    const Vec3 dir = Unit(s.velocity, Unit(Col(s.chassisPose, 2), Vec3{0.0f, 0.0f, 1.0f}));
    // Grows with the square of speed: 30 m/s gives 900 * 0.02 = 18 m, and a standing bike has
    // none.
    w->length = speed * speed * 0.02f;
    // The geometry file names no wake point: the wake starts at the chassis
    // frame's origin.
    VehWakePose(&w->pose, dir, Origin(s.chassisPose));
    w->width = 0.8f;
    w->height = 1.2f;
    return 0;
}

int BikePostStep(LocalBike* bike, float dt)
{
    if (!bike->running)
        return 1;
    // A new placement moves the bike in one jump; without the reset, the differences against the
    // last step would read that jump as speed.
    if (!bike->step.started || bike->step.placeSeen != bike->placeSequence)
        BikeStepReset(bike);
    BikeStepState& s = bike->step;
    // The rings' slot is the counter modulo their size: never negative.
    MRV_ASSERT(s.ringCounter >= 0);
    ReadChassis(bike, dt);
    ReadWheels(bike);
    ReadSteering(bike, dt);
    BikeGravityMoment(bike, s.steerPose);
    // Each channel keeps running sums and a count.
    for (int c = 0; c < 3; c++) {
        s.feedback[c][0] += s.gravityMoment;
        s.feedback[c][1] += static_cast<float>(s.steerTorque);
        s.feedback[c][2] += s.steerRate;
        s.feedbackCount[c]++;
    }
    ReadRear(bike, dt);
    AnchorGaps(bike);
    BikeDrivelineCouple(bike, dt);
    if (bike->run.holdMode != 2)
        BikeAccelHistory(bike, dt);
    // When the new chassis pose is refused the bike has been stopped, so the remaining stages are
    // skipped and the ring counter stays put.
    if (BikeSetMasses(bike) != 0)
        return 1;
    BikeUpdateWake(bike);
    BikeComputeGForces(bike, dt);
    BikeSlideAssist(bike, dt);
    s.ringCounter++;
    // Runs after the g-force and slide stages, because it samples the gForce, travelDirection and
    // groundNormal they have just stored.
    MotionSlots(bike);
    return 0;
}
