// Steering control: the rider never turns the bars himself. Each step turns
// the lean input into a torque on the steering head's motor (or pins the
// bars in steer mode 3), adds the steering damper and the stability assist's
// roll torque, and keeps the lean measures that the aids, the rider model and
// the telemetry read.
#include "engine/bike/bike_steer.h"

#include "engine/core/maths_inline.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/core/intersect.h"
#include "engine/physics/ode_additions.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"

#include <algorithm>
#include <cmath>

namespace {

template <int N> void RingPush(BikeRing<N>* r, double v)
{
    r->value[r->next] = v;
    r->next = (r->next + 1) % N;
    if (r->count < N)
        r->count++;
}

float WheelMass(const BikeWheel& w)
{
    const int d = w.discCount > 0 && w.discCurrent >= 0 && w.discCurrent < w.discCount ? w.discCurrent : 0;
    return static_cast<float>(w.discs[d].mass + (w.tyre ? w.tyre->mass : 0.0));
}

// Bike and rider as the controller weighs them.
double TotalMass(const LocalBike* bike)
{
    double m = bike->chassis.mass + bike->steering.mass + WheelMass(bike->wheels[0]) + WheelMass(bike->wheels[1]) +
               bike->rider.bodyMass;
    if (!bike->engine.electric)
        m += 0.74 * bike->run.fuel;
    if (bike->frontSuspension.body)
        m += bike->frontSuspension.mass;
    if (bike->rearSuspension.body)
        m += bike->rearSuspension.mass;
    return m;
}

// The PD on the steering angle against a target (deg). A cleared history
// takes no rate on its first sample, so a controller switching in kicks
// nothing.
double SteerPd(BikeSteerState& st, float angle, double target, double kp, double kd, float dt)
{
    const float e = static_cast<float>(angle - target);
    st.pdErrorRate = st.pdValid ? (e - st.pdError) / dt : 0.0f;
    st.pdError = e;
    st.pdValid = 1;
    st.targetAngle = static_cast<float>(target);
    return kd * st.pdErrorRate * MTH_DEG_TO_RAD + kp * e * MTH_DEG_TO_RAD;
}

// Measures of steps 1 to 5: lean in the rear wheel's ground frame, the
// contact line and the lean about it, the mass-centre lean, road bank and
// heading with their rates.
void Measure(LocalBike* bike, const Mat4& chassis, float dt)
{
    BikeStepState& s = bike->step;
    BikeSteerState& st = s.steer;
    const BikeWheelContact& rear = bike->contact[BIKE_WHEEL_REAR];
    const Vec3 vertical = {0.0f, 1.0f, 0.0f};
    const Vec3 nr = rear.probe_hit ? Unit(rear.ground_normal, vertical) : vertical;
    st.ground = GroundFrameOf(nr, Col(chassis, 2), Col(chassis, 0), rear.ground_point);
    const Vec3 gy = ToFrame(st.ground, Col(chassis, 1));
    st.lean = std::atan2(gy.x, gy.y) * MTH_RAD_TO_DEG;

    // Wheel centres into the chassis frame, flattened onto its plane.
    Vec3 p[2];
    for (int i = 0; i < 2; i++) {
        p[i] = PointToFrame(chassis, Origin(bike->contact[i].tyre_frame));
        p[i].y = 0.0f;
    }
    const Vec3 dl = Unit(p[0] - p[1], Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 d = FromFrame(chassis, dl);
    const Vec3 lift = FromFrame(chassis, Cross(dl, Vec3{1.0f, 0.0f, 0.0f}));
    const TyreData* ft = bike->wheels[0].tyre;
    const Vec3 front = PointFromFrame(chassis, p[0]) - lift * (ft ? static_cast<float>(ft->radius) : 0.0f);
    Vec3 side;
    if (std::fabs(d.y) <= 0.8f) {
        Vec3 u = vertical;
        if (chassis.m[5] < 0.0f && std::fabs(s.leanVertical) < 45.0)
            u = Vec3{0.0f, -1.0f, 0.0f};
        side = Cross(u, d);
        side.y = 0.0f;
        side = Unit(side, Col(chassis, 0));
        s.keptUp = Cross(d, side);
    } else {
        // A steep line (a wheelie past 53 degrees, a bike on its tail): the
        // last good up keeps the side from flipping.
        side = Cross(s.keptUp, d);
        side.y = 0.0f;
        side = Unit(side, Col(chassis, 0));
    }
    const Vec3 up = Cross(d, side);
    s.contactLine = Frame(side, up, d, front);
    const Vec3 cy = ToFrame(s.contactLine, Col(chassis, 1));
    s.leanVertical = std::atan2(cy.x, cy.y) * MTH_RAD_TO_DEG;

    const double prevMassLean = s.massCentreLean;
    if (s.massCentreValid) {
        const Vec3 mc = PointToFrame(s.contactLine, s.massCentre);
        s.massCentreLean = std::atan2(mc.x, mc.y) * MTH_RAD_TO_DEG;
    }

    Vec3 heading = Col(chassis, 2);
    heading.y = 0.0f;
    const Mat4 level = GroundFrameOf(vertical, heading, Col(chassis, 0), Vec3{0.0f, 0.0f, 0.0f});
    const Vec3 bank = ToFrame(level, nr);
    st.roadBank = std::atan2(bank.x, bank.y);

    const Vec3 z = Col(chassis, 2);
    const double h = std::atan2(z.x, z.z) * MTH_RAD_TO_DEG;
    // The first step after placement has no previous sample to take a rate
    // from.
    st.massLeanRate = st.measured ? (s.massCentreLean - prevMassLean) / dt : 0.0;
    st.yawRate = st.measured ? MthAngleDiffDeg(h, st.heading) / dt : 0.0;
    st.heading = h;
    RingPush(&st.massLeanRates, st.massLeanRate);
    RingPush(&st.yawRates, st.yawRate);
    st.measured = 1;
}

// Angle of the ground-parallel velocity in the steering frame (deg): where
// the bars point the front wheel along the way the bike travels.
double VelocityAngle(const LocalBike* bike, const Mat4& chassis)
{
    const BikeWheelContact& f = bike->contact[BIKE_WHEEL_FRONT];
    const Vec3 n = f.probe_hit ? Unit(f.ground_normal, Vec3{0.0f, 1.0f, 0.0f}) : Vec3{0.0f, 1.0f, 0.0f};
    const Vec3 v = bike->step.velocity;
    const Vec3 flat = v - n * Dot(v, n);
    // The steering frame: the chassis turned about its x axis by -rake.
    const float r = static_cast<float>(-bike->setupValues.rakeAngle * MTH_DEG_TO_RAD);
    const Vec3 x = Col(chassis, 0), y = Col(chassis, 1), zc = Col(chassis, 2);
    const float c = std::cos(r), sn = std::sin(r);
    const Vec3 sy = y * c + zc * sn;
    const Vec3 sz = zc * c - y * sn;
    const Mat4 steer = Frame(x, sy, sz, Vec3{0.0f, 0.0f, 0.0f});
    const Vec3 local = ToFrame(steer, flat);
    if (Length(local) < 1e-6f)
        return 0.0;
    return -std::atan2(local.x, local.z) * MTH_RAD_TO_DEG;
}

// The largest lean the rear tyre's grip allows on the side the lean input
// asks for; the stability assist reads it in every steer mode.
void GripLimits(LocalBike* bike, double v)
{
    BikeSteerState& st = bike->step.steer;
    const double kr = bike->contact[BIKE_WHEEL_REAR].mu_y;
    const double b = st.roadBank;
    const double limPos = BikeGripLean(b, kr, v), limNeg = BikeGripLean(-b, kr, v);
    const bool positive = bike->step.lean >= 0.0;
    st.leanLimit = positive ? limPos : limNeg;
    st.leanSide = positive ? limPos : -limNeg;
}

// The lean target of the lean controller (step 8.1).
void LeanTarget(LocalBike* bike, double v, double W, float dt)
{
    BikeStepState& s = bike->step;
    BikeSteerState& st = s.steer;
    const double i = s.lean;
    const int assist = bike->aids.steerAssistMode;
    const BikeWheelContact& rear = bike->contact[BIKE_WHEEL_REAR];
    const double kr = rear.mu_y;
    const double b = st.roadBank;

    double theta = 0.0;
    if (!s.standstill) {
        if (bike->modelVariant == 0) {
            theta = i * BikeGripLean(i >= 0.0 ? b : -b, 0.8666 * kr, v);
        } else {
            theta = BikeLeanInputTable(i);
            if (!(assist & 2)) {
                if (v < 6.0)
                    theta *= v / 6.0;
            } else {
                const int c = rear.surface_class;
                // Every unpaved class but rock, and the unnamed fifteenth.
                const bool loose = !SurfaceClassPaved(c) && c != SURF_CLASS_ROCK && c >= 0 && c < SRF_CLASS_COUNT;
                const double k = loose ? kr * 1.4 : kr;
                theta = MthClamp(theta, -BikeGripLean(-b, k, v), BikeGripLean(b, k, v));
            }
        }
    }
    if (!(assist & 1)) {
        st.leanTarget = theta;
        return;
    }
    const double front = std::max(0.0, static_cast<double>(bike->contact[BIKE_WHEEL_FRONT].radial_force));
    double g;
    if (!(assist & 2)) {
        g = std::sqrt(front / W) * 0.8 + 0.2;
    } else if (front >= W) {
        g = 1.0;
    } else {
        // At a standstill the grip allows no lean on either side: no ratio.
        const double ratio = st.leanSide != 0.0 ? MthClamp(st.leanTarget / st.leanSide, -1.0, 1.0) : 0.0;
        const double g0 = (1.0 - std::sqrt(std::fabs(ratio))) * 0.2;
        g = front > 0.0 ? std::sqrt(front / W) * (1.0 - g0) + g0 : g0;
    }
    const double goal = (1.0 - g) * s.massCentreLean + g * theta;
    const double q = v < 20.0 ? 1.0 : 1.0 - 2.0 * std::atan(0.015 * (v - 20.0)) / MTH_PI;
    // A negative strength would turn the rate round and carry the target
    // away from its goal for good: it counts as none.
    const double strength = std::max(static_cast<double>(bike->aids.steerAssistStrength), 0.0);
    const double r0 = strength * q * 180.0;
    const double t = st.leanTarget;
    // Back towards 0 only while the goal lies between the target and 0; a
    // goal across 0 is a move away from it on the other side.
    const bool back = (t > 0.0 && goal < t && goal >= 0.0) || (t < 0.0 && goal > t && goal <= 0.0);
    const bool away = !back;
    double rate = r0;
    if (away)
        rate = (180.0 * q - r0) * (goal >= 0.0 ? i : std::fabs(i)) + r0;
    rate = std::max(rate, 0.0);
    st.leanTarget = MoveToward(t, goal, rate * dt);
}

// Steer mode 0: the lean controller's torque.
double LeanController(LocalBike* bike, const Mat4& chassis, double v, double W, float dt)
{
    BikeStepState& s = bike->step;
    BikeSteerState& st = s.steer;
    const BikeSteering& k = bike->steering;
    const double lock = k.lock;
    const double kp = bike->setupValues.steerKp, kd = bike->setupValues.steerKd;
    LeanTarget(bike, v, W, dt);

    const double e = s.massCentreLean - st.leanTarget;
    st.leanErrorRate = st.errorValid ? (e - st.leanError) / dt : 0.0;
    st.errorValid = 1;
    st.leanError = e;
    RingPush(&st.leanErrorRates, st.leanErrorRate);
    st.leanIntegral += e * dt;
    st.expectedYawRate = v >= 1.0 ? 9.81 * std::tan(s.massCentreLean * MTH_DEG_TO_RAD) / v * MTH_RAD_TO_DEG : 0.0;

    const BikeWheelContact& f = bike->contact[BIKE_WHEEL_FRONT];
    const BikeWheelContact& r = bike->contact[BIKE_WHEEL_REAR];
    const double fl = f.radial_force, rl = r.radial_force;
    st.termP = st.termD = st.termI = st.termYaw = 0.0f;
    double tau;
    if (s.standstill) {
        tau = SteerPd(st, s.steerAngle, -(lock * s.lean), kp, kd, dt);
    } else if (v < 1.0) {
        tau = SteerPd(st, s.steerAngle, 0.0, kp, kd, dt);
    } else if (fl >= 1.0 && (rl >= 1.0 || bike->rider.kind == RIDER_KIND_SEATED)) {
        const double qf = fl * f.mu_y;
        double h = 1.0, low = 0.0;
        if (qf >= 0.45 * W) {
            st.pdValid = 0;
            st.pdError = st.pdErrorRate = 0.0f;
        } else {
            h = qf > 0.0 ? std::sin(qf / (0.45 * W) * MTH_PI / 2.0) : 0.0;
            low = SteerPd(st, s.steerAngle, 0.0, kp, kd, dt);
        }
        st.termP = static_cast<float>((k.spg0 + k.spg1 * v) * e * MTH_DEG_TO_RAD);
        st.termD = static_cast<float>((k.sdg0 + k.sdg1 * v) * BikeRingMean(st.massLeanRates) * MTH_DEG_TO_RAD);
        st.termI = static_cast<float>((k.sig0 + k.sig1 * v) * st.leanIntegral * MTH_DEG_TO_RAD);
        st.termYaw = static_cast<float>(k.kYaw * (BikeRingMean(st.yawRates) - st.expectedYawRate) * MTH_DEG_TO_RAD);
        // Leans count positive towards the chassis' +x (its left) and the
        // bars turn right under a positive motor torque: the terms that act
        // on a lean error steer with the opposite sign of their sum.
        tau = -(static_cast<double>(st.termP) + st.termD + st.termI + st.termYaw) * h + (1.0 - h) * low;
    } else if (fl >= 1.0) {
        // A stoppie: the bars follow the way the bike travels.
        tau = SteerPd(st, s.steerAngle, VelocityAngle(bike, chassis), kp, kd, dt);
    } else {
        const bool lifted = f.probe_hit && (f.min_gap > 0.5f || (f.min_gap > 0.2f && f.gap_rate > 0.0f));
        double target = 0.0;
        if (lifted)
            target = bike->inputs.wheelieSteerInvert ? -(lock * s.lean) : lock * s.lean;
        else if (rl < 1.0)
            target = VelocityAngle(bike, chassis);
        tau = SteerPd(st, s.steerAngle, MthClamp(target, -lock, lock), kp, kd, dt);
    }
    st.termDamping = static_cast<float>(-(k.kDamping0 + k.kDamping1 * v) * s.steerRate * MTH_DEG_TO_RAD);
    return tau + st.termDamping;
}

void SetSteerStops(dJointID motor, float lo, float hi)
{
    dJointSetAMotorParam(motor, dParamHiStop, dInfinity);
    dJointSetAMotorParam(motor, dParamLoStop, lo);
    dJointSetAMotorParam(motor, dParamHiStop, hi);
}

// Step 11: where the two wheels' axle lines cross in the ground plane.
void AxleLines(LocalBike* bike)
{
    BikeSteerState& st = bike->step.steer;
    Vec3 p[2], dir[2];
    float len[2];
    for (int i = 0; i < 2; i++) {
        const BikeWheelContact& c = bike->contact[i];
        p[i] = c.contact_point;
        Vec3 a = Col(c.tyre_frame, 0);
        a.y = 0.0f;
        len[i] = Length(a);
        dir[i] = Unit(a, Vec3{1.0f, 0.0f, 0.0f});
    }
    float t[2];
    if (MthLineIntersect2D(&p[0], &dir[0], &p[1], &dir[1], &t[0], &t[1]) != 0) {
        st.axleLine[0][0] = st.axleLine[1][0] = 0.0f;
        st.axleLine[0][1] = st.axleLine[1][1] = 1.0f;
        return;
    }
    for (int i = 0; i < 2; i++) {
        st.axleLine[i][0] = t[i];
        st.axleLine[i][1] = len[i];
    }
}

// Step 14: the stability assist's roll torque about the contact line.
// cap: half the weight of bike and rider, the most the assist may use.
void StabilityAssist(LocalBike* bike, double cap)
{
    BikeStepState& s = bike->step;
    BikeSteerState& st = s.steer;
    const BikeWheelContact& f = bike->contact[BIKE_WHEEL_FRONT];
    const BikeWheelContact& r = bike->contact[BIKE_WHEEL_REAR];
    const int mode = bike->aids.slideAssistMode;
    double T = 0.0;
    if (mode == 1) {
        // In steer modes 1 to 3 there is no lean error: the rate term alone.
        const double e = bike->aids.steerMode == 0 ? st.leanError : 0.0;
        T = 200.0 * e + 40.0 * st.massLeanRate;
    } else {
        const double phi = s.massCentreLean, lim = std::fabs(st.leanSide);
        const double x = phi > lim ? phi - lim : (phi < -lim ? phi + lim : 0.0);
        T = (x - st.prevExcess) * 10.0 + 50.0 * x;
        st.prevExcess = static_cast<float>(x);
    }
    st.frontLoads[st.frontLoadNext] = f.radial_force;
    st.frontLoadNext = (st.frontLoadNext + 1) % BIKE_STEER_LOAD_RING;
    if (st.frontLoadCount < BIKE_STEER_LOAD_RING)
        st.frontLoadCount++;
    float load = 0.0f;
    for (int i = 0; i < st.frontLoadCount; i++)
        load += st.frontLoads[i];
    load /= static_cast<float>(st.frontLoadCount);
    const float kx = f.kappa / 0.3f, ka = f.alpha_deg / 20.0f;
    const float kg = f.soft_contact && bike->modelVariant ? 0.0f : f.gamma_deg / 50.0f;
    st.frontGripUsage = std::sqrt(kx * kx + ka * ka + kg * kg);
    st.gripFactor = 1.0f - std::atan(1.5f * st.frontGripUsage) / static_cast<float>(MTH_PI / 2.0);
    double limit = std::min(static_cast<double>(load) * f.mu_y * st.gripFactor, cap);
    if (f.in_contact || r.in_contact)
        limit += 100.0;
    T = MthClamp(T, -limit, limit);
    st.rollTorque = static_cast<float>(T);
    const Vec3 axis =
        Unit(f.low_point - r.low_point, Col(s.contactLine, 2)) * static_cast<float>(bike->aids.slideAssistStrength * T);
    const Vec3 at = (f.low_point + r.low_point) * 0.5f;
    OdeBodyAddTorqueAtPos(bike->chassis.body, axis.x, axis.y, axis.z, at.x, at.y, at.z);
}

} // namespace

double BikeGripLean(double beta, double k, double v)
{
    const double v2 = v * v;
    const double num = std::fabs((std::cos(beta) - k * std::sin(beta)) * v2);
    const double den = std::fabs((k * std::cos(beta) + std::sin(beta)) * 9.81);
    double lean = 90.0;
    // No grip at all (den 0) gives an endless radius and no lean.
    if (den == 0.0)
        lean = v2 > 0.0 ? 0.0 : 90.0;
    else if (num / den >= 1.0)
        lean = std::atan(v2 / (9.81 * (num / den))) * MTH_RAD_TO_DEG;
    if (v < 6.0)
        lean *= v / 6.0;
    return lean;
}

double BikeLeanInputTable(double i)
{
    const double a = std::fabs(i);
    double base;
    if (a < 0.4)
        base = 24.0 * a / 0.4;
    else if (a < 0.7)
        base = 24.0 + 21.0 * (a - 0.4) / 0.3;
    else
        base = 45.0 + 35.0 * (a - 0.7) / 0.3;
    return i < 0.0 ? -base : base;
}

int BikeSteerStep(LocalBike* bike, float dt)
{
    BikeStepState& s = bike->step;
    BikeSteerState& st = s.steer;
    BikeSteering& k = bike->steering;
    const Mat4 chassis = BikeChassisPoseAt(bike, &bike->massState.chassisCentre);
    Measure(bike, chassis, dt);

    const double v = bike->derived.speed;
    const double M = TotalMass(bike);
    // A bike without mass has no weight to share: count one kilogram.
    const double W = 4.905 * (M > 1.0 ? M : 1.0);
    GripLimits(bike, v);
    const double lock = k.lock;
    const int mode = bike->aids.steerMode;
    const bool fallen = bike->rider.fallen != 0;
    double tau = 0.0;
    double pinned = 0.0;
    if (fallen) {
        const double sf = v < 4.0 ? 0.0 : (v < 20.0 ? std::sin((v - 4.0) * 0.0625 * MTH_PI / 2.0) : 1.0);
        const double l = st.lean;
        const double f = l > 60.0 ? 1.0 : (l >= 0.0 ? (60.0 - l) / 60.0 : (l >= -60.0 ? (-60.0 - l) / 60.0 : -1.0));
        tau = 100.0 * sf * f;
    } else if (mode == 1) {
        if (s.standstill) {
            tau = SteerPd(st, s.steerAngle, -(lock * s.lean), k.directAngleP, k.directAngleD, dt);
        } else {
            const double th = k.directThresholdVelocity;
            const double c = v < th && th > 0.0 ? 1.0 - v / th : 0.0;
            const double pd = SteerPd(st, s.steerAngle, 0.0, k.directAngleP, k.directAngleD, dt);
            st.pdError = static_cast<float>(c * st.pdError);
            tau = c * pd + (1.0 - c) * bike->inputs.steerTorqueInput;
        }
    } else if (mode == 2) {
        tau = SteerPd(st, s.steerAngle, MthClamp(-bike->inputs.steerAngleInput, -lock, lock), k.directAngleP,
                      k.directAngleD, dt);
    } else if (mode == 3) {
        pinned = MthClamp(-bike->inputs.steerAngleInput, -lock, lock);
        st.targetAngle = static_cast<float>(pinned);
    } else {
        tau = LeanController(bike, chassis, v, W, dt);
    }
    if (!fallen)
        tau = MthClamp(tau, -250.0, 250.0);
    s.steerTorque = tau;

    AxleLines(bike);

    const double w = s.steerRate * MTH_DEG_TO_RAD;
    const double sign = w > 0.0 ? 1.0 : (w < 0.0 ? -1.0 : 0.0);
    st.damperTorque = MthClamp(-sign * std::pow(std::fabs(w), static_cast<double>(bike->setupValues.steerDamperK)) *
                                   bike->setupValues.steerDamperC,
                               -1000.0, 1000.0);

    dJointID motor = k.headMotor;
    if (motor) {
        const float lockRad = static_cast<float>(lock * MTH_DEG_TO_RAD);
        if (mode == 3) {
            if (fallen)
                SetSteerStops(motor, -lockRad, lockRad);
            else
                SetSteerStops(motor, static_cast<float>(pinned * MTH_DEG_TO_RAD),
                              static_cast<float>(pinned * MTH_DEG_TO_RAD));
            st.pinned = 1;
        } else {
            // Leaving mode 3 frees the bars to their lock again.
            if (st.pinned)
                SetSteerStops(motor, -lockRad, lockRad);
            st.pinned = 0;
            dJointAddAMotorTorques(motor, static_cast<float>(tau + st.damperTorque), 0.0f, 0.0f);
        }
    }
    st.totalTorque = tau + st.damperTorque;

    if (bike->aids.slideAssistMode != 0 && !fallen)
        StabilityAssist(bike, W);
    return 0;
}

int BikeGravityMoment(LocalBike* bike, const Mat4& pose)
{
    BikeStepState& s = bike->step;
    const BikeGeometry& g = bike->geometry;
    if (!bike->steering.body) {
        s.gravityMoment = 0.0f;
        return 0;
    }
    const Vec3 o = PointFromFrame(pose, g.steerJoint);
    const Vec3 axis = Col(pose, 1);
    Vec3 moment = {0.0f, 0.0f, 0.0f};
    const auto add = [&](Vec3 at, Vec3 force) { moment = moment + Cross(at - o, force); };
    const BikeWheelContact& f = bike->contact[BIKE_WHEEL_FRONT];
    if (f.in_contact && f.was_in_contact) {
        add(f.contact_point, f.force_vector + f.contact_normal * f.radial_force);
        moment = moment + Col(f.display_frame, 2) * f.Mx + Col(f.tyre_frame, 0) * f.My + f.contact_normal * f.Mz;
    }
    const auto weight = [&](dBodyID body, double mass) {
        if (body)
            add(V3(dBodyGetPosition(body)), Vec3{0.0f, static_cast<float>(-9.81 * mass), 0.0f});
    };
    weight(bike->steering.body, bike->steering.mass);
    weight(bike->frontSuspension.body, bike->frontSuspension.mass);
    weight(bike->wheels[0].body, WheelMass(bike->wheels[0]));
    s.gravityMoment = static_cast<float>(-(Dot(moment, axis) - s.steer.damperTorque));
    return 0;
}

int BikeTakeWheelAverages(int id, int channel, float* gravityMoment, float* steerTorque, float* steerRate)
{
    *gravityMoment = *steerTorque = *steerRate = 0.0f;
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    if (!bike || channel < 0 || channel > 2)
        return 1;
    BikeStepState& s = bike->step;
    const int n = s.feedbackCount[channel];
    if (n > 0) {
        *gravityMoment = s.feedback[channel][0] / static_cast<float>(n);
        *steerTorque = s.feedback[channel][1] / static_cast<float>(n);
        *steerRate = s.feedback[channel][2] / static_cast<float>(n);
    }
    s.feedback[channel][0] = s.feedback[channel][1] = s.feedback[channel][2] = 0.0f;
    s.feedbackCount[channel] = 0;
    return 0;
}
