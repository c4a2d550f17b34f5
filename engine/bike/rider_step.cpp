// The riding rider, once per 2 ms pre-step after the steering step: the
// crash tests, the posture he wants (lean, tuck or sit back, stand), the
// spring-damper coupling that pulls his body there and pushes the chassis
// back, then his aids and gesture states. Weight shift reaches the bike only
// through this coupling.
#include "engine/bike/rider_body.h"

#include "engine/bike/rider_frames.h"
#include "engine/core/debug_assert.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"

#include <cmath>
#include <cstring>

namespace {

// Rounded to five places, not MTH_RAD_TO_DEG: the rider's joint springs are
// scaled by it, and the exact factor would change every step.
constexpr double kDegPerRad = 57.29578;
constexpr double kSeatSpring = 20000.0; // N/m, lateral and (seated) fore/aft
constexpr double kStandHeight = 0.18;   // m above the seat at full stand

// What the last steps worked out and may ask again, each under the inputs
// it was worked out from: the tuck speed by peak power (a map's power
// changes only with the map), and the pose and the arctangents of pitch and
// lean by the target angles' bits (a rider holding his posture asks for the
// same ones step after step).
struct {
    double power = -1.0;
    double tuckSpeed = 0.0;
    bool pose = false;
    float poseAngle[3];
    Mat4 poseTarget;
    bool slopes = false;
    float slopeX, slopeZ;
    double atanX, atanZ;
} memo;

// The speed above which a peak power (at least 0) makes the drag count.
double TuckSpeed(double power)
{
    if (power != memo.power) {
        memo.tuckSpeed = 11.0 * std::pow(power, 0.3);
        memo.power = power;
    }
    return memo.tuckSpeed;
}

// Mat4FromEuler of the target angles.
void TargetPose(Mat4* out, const Vec3& angle)
{
    const float a[3] = {angle.x, angle.y, angle.z};
    if (!memo.pose || std::memcmp(a, memo.poseAngle, sizeof(a)) != 0) {
        Mat4FromEuler(&memo.poseTarget, a[0], a[1], a[2]);
        std::memcpy(memo.poseAngle, a, sizeof(a));
        memo.pose = true;
    }
    *out = memo.poseTarget;
}

// The arctangents of the target's pitch and lean (x and z) in radians.
void TargetSlopes(const Vec3& angle, double* atanX, double* atanZ)
{
    if (!memo.slopes || std::memcmp(&angle.x, &memo.slopeX, sizeof(float)) != 0 ||
        std::memcmp(&angle.z, &memo.slopeZ, sizeof(float)) != 0) {
        memo.atanZ = std::atan(MthDegToRad(angle.z));
        memo.atanX = std::atan(MthDegToRad(angle.x));
        memo.slopeX = angle.x;
        memo.slopeZ = angle.z;
        memo.slopes = true;
    }
    *atanX = memo.atanX;
    *atanZ = memo.atanZ;
}

// A stand-weighted mix of a seated and a standing value.
double Mix(double seated, double standing, double blend)
{
    return seated * (1.0 - blend) + standing * blend;
}

// Square root of a spring-mass product; a negative spring from a file damps
// nothing rather than turning the step into NaN.
double Root(double x)
{
    return x > 0.0 ? std::sqrt(x) : 0.0;
}

// Moves the target by the rider input g toward its end: +1 for g > 0, -1
// otherwise.
double Bend(double t, double g)
{
    return g > 0.0 ? t + (1.0 - t) * g : t - (-1.0 - t) * g;
}

// Lateral body target.
void LeanTarget(LocalBike* bike, bool standing, float dt)
{
    BikeRider& r = bike->rider;
    const BikeStepState& s = bike->step;
    const double l = s.riderLateral, in = s.lean, speed = bike->derived.speed;
    double& T = r.leanTarget;
    if (!(bike->aids.riderMask & RIDER_AUTO_LATERAL_LEAN)) {
        T = l;
    } else if (!standing) {
        // Automatic lateral lean: he goes with the lean input, and comes back
        // at the steering assist's share of his rate.
        const double v = RiderClamp(l + in, -1.0, 1.0);
        const double b = speed < 20.0 ? 2.0 : 2.0 * (1.0 - (2.0 / MTH_PI) * std::atan(0.015 * (speed - 20.0)));
        const float strength = bike->aids.steerAssistStrength > 0.0f ? bike->aids.steerAssistStrength : 0.0f;
        const double q = (bike->aids.steerAssistMode & 1) ? b * strength : b;
        const bool outward = (v > T && v > 0.0) || (v < T && v < 0.0);
        const double w = outward ? std::fabs(v) : 0.0;
        T = MoveToward(T, v, (q + (b - q) * w) * dt);
    } else {
        const double drift = s.drift;
        T = RiderClamp(s.frontBrake > 0.1 ? drift / -45.0 : drift / 45.0, -1.0, 1.0);
        if (RiderWheelClear(bike->contact[BIKE_WHEEL_FRONT]))
            T = -in;
        T = Bend(T, l);
    }
    r.lean = MoveToward(r.lean, T, r.params.leanSpeed * dt);
}

// Fore/aft body target; theta and omega are the bike's pitch and its rate.
void PitchTarget(LocalBike* bike, bool standing, double theta, double omega, float dt)
{
    BikeRider& r = bike->rider;
    const BikeRiderParams& p = r.params;
    const BikeStepState& s = bike->step;
    const double g = s.riderForeAft, speed = bike->derived.speed;
    const double thetaG = s.pitch, omegaG = s.pitchRate;
    const bool automatic = (bike->aids.riderMask & RIDER_AUTO_FORE_AFT_LEAN) != 0;
    double& T = r.pitchTarget;
    if (!standing) {
        const int map = bike->engine.mapCurrent;
        const double power = map >= 0 && map < bike->engine.mapCount && map < BIKE_MAX_ENGINE_MAPS
                                 ? bike->engine.maps[map].peakPower
                                 : 0.0;
        const double V = TuckSpeed(power > 0.0 ? power : 0.0);
        if (automatic) {
            // Tucked under full throttle, fully only above the speed where
            // the bike's power makes the drag count.
            double v = speed > 0.5 ? s.throttle - s.frontBrake : 0.0;
            if (bike->electronics.pitLimiterOn && v >= 0.0)
                v = 0.0;
            v += g;
            if (speed > V && v > 0.0)
                v *= 2.0;
            else if (speed <= V)
                v = v < 1.0 ? v : 1.0;
            if (thetaG > 0.0)
                v += thetaG / 30.0;
            T = RiderClamp(v, -1.0, 2.0);
            const double rate =
                r.pitch < T ? 0.3 + 0.6 * (v > 0.0 ? v : 0.0) : 0.3 + 5.7 * (0.5 - v > 0.0 ? 0.5 - v : 0.0) / 1.5;
            r.pitch = MoveToward(r.pitch, T, rate * dt);
        } else {
            const double v = speed > 0.5 ? g : 0.0;
            if (v < 0.0)
                T = v;
            else
                T = bike->aids.riderFlagA && speed <= V ? v : 2.0 * v;
            r.pitch = MoveToward(r.pitch, T, 4.0 * dt);
        }
        return;
    }
    if (automatic) {
        if (!r.airborne) {
            const double b = r.standBlend;
            const double e = theta - thetaG;
            const double M = e >= 0.0 ? Mix(p.sittingMaxAngleForward, p.standingMaxAngleForward, b)
                                      : Mix(p.sittingMaxAngleBackward, p.standingMaxAngleBackward, b);
            const double R = Mix(p.sittingPitchRate, p.standingPitchRate, b);
            T = e / M + (omega - omegaG) / R;
            if (thetaG > 0.0) {
                T += thetaG / p.wheelieMaxAngle + omegaG / p.wheelieRate;
            } else {
                const double fb = s.frontBrake;
                const double F = fb > 0.1 ? -1.0 / p.stoppieMaxAngle : (1.0 - 2.0 * fb / 0.1) / p.stoppieMaxAngle;
                T += omegaG / p.stoppieRate + F * thetaG;
            }
            if (speed > 1.5)
                T += 0.25 * s.frontBrake;
            T = RiderClamp(T, -1.0, 1.0);
        } else {
            T = RiderClamp(-theta / p.jumpMaxAngle + omega / p.jumpRate, -1.0, 1.0);
        }
        T = Bend(T, g);
    } else {
        T = g;
    }
    r.pitch = MoveToward(r.pitch, T, p.pitchSpeed * dt);
}

// Height the legs hold him above the seat, m.
double StandHeight(const LocalBike* bike, const Mat4& chassis, bool standing)
{
    if (!standing)
        return 0.0;
    const BikeRider& r = bike->rider;
    const double vz = Dot(V3(dBodyGetLinearVel(bike->chassis.body)), Col(chassis, 2));
    double base = 1.0;
    if (RiderWheelDown(bike->contact[0]) && RiderWheelDown(bike->contact[1]))
        base = vz < 3.0 ? 0.0 : (vz <= 7.0 ? (vz - 3.0) * 0.25 : 1.0);
    double z = 1.0;
    if (bike->aids.riderFlagB && !r.airborne) {
        const double lambda = std::fabs(bike->step.leanVertical);
        if (lambda >= 30.0) {
            z = 1.0 - (lambda - 27.0) / 18.0;
            z = z > 0.0 ? z : 0.0;
        }
    }
    return kStandHeight * base * r.standBlend * z;
}

// The coupling force in the seat frame; false when its 50 ms mean is more
// than a rider can hold (no force is applied then).
bool Couple(LocalBike* bike, bool standing, const Vec3& rel, double sH, float dt, Vec3* out)
{
    BikeRider& r = bike->rider;
    const BikeRiderParams& p = r.params;
    const double m = r.bodyMass;
    const double c = 1.6 * Root(kSeatSpring * m);
    const Vec3 O = r.offsetTarget;
    const Vec3 u = (rel - r.prevPosition) * (1.0f / dt);
    r.relVelocity = u;

    const double fx = kSeatSpring * (O.x - rel.x) - c * u.x;

    double d = 0.0, e = 0.0;
    if (O.y > rel.y) {
        d = O.y - rel.y;
        r.standRatio = 0.0;
    } else {
        e = rel.y - O.y;
        r.standRatio = e / kStandHeight < 1.0 ? e / kStandHeight : 1.0;
    }
    double seat = 100000.0 * d;
    const double pressRate = (d - r.seatDepth) / dt;
    if (pressRate > 0.0)
        seat += c * pressRate;
    const double K = m * (p.legsSeatSpring + (p.legsStandSpring - p.legsSeatSpring) * r.standRatio);
    const double eRate = (e - r.legExtension) / dt;
    const double D = eRate < 0.0 ? p.legsCompDamping : p.legsExtDamping;
    double legs = K * (sH - e) - 2.0 * D * Root(K * m) * eRate;
    legs = legs > 0.0 ? legs : 0.0; // legs push, never pull
    const double top = sH > 0.0 ? sH : 0.0;
    const double stop = e > top ? 10000.0 * (top - e) : 0.0;
    const double fy = seat + legs + stop;
    r.seatDepth = d;
    r.legExtension = e;

    const double kz = standing ? p.longSpring : kSeatSpring;
    const double fz = kz * (O.z - rel.z) - 2.0 * p.longDamping * Root(kz * m) * u.z;

    const Vec3 F = {static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(fz)};
    r.couplingForce = F;
    MRV_ASSERT(r.forceCount >= 0);
    r.forceRing[r.forceCount % BIKE_RIDER_RING] = F;
    r.forceCount++;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    for (const Vec3& f : r.forceRing)
        sum = sum + f;
    const Vec3 mean = sum * 0.04f;
    *out = F;
    return !(std::fabs(mean.x) > 5000.0f || std::fabs(mean.z) > 15000.0f);
}

double ClampTorque(double t)
{
    return RiderClamp(t, -2000.0, 2000.0);
}

} // namespace

int BikeRiderStep(LocalBike* bike, float dt)
{
    BikeRider& r = bike->rider;
    if (bike->run.holdMode == 2 || !r.body)
        return 1;
    if (r.fallen) {
        BikeFallenRiderStep(bike, dt);
        return 1;
    }
    const bool standing = BikeRiderStandingKind(r.kind);
    const BikeGeometry& geo = bike->geometry;
    const BikeRiderParams& p = r.params;
    const BikeStepState& s = bike->step;
    const Mat4 chassis = RiderChassisPose(bike);
    const Mat4 seat = RiderTranslated(chassis, geo.riderMass);
    PhyGetBodyMatrix(r.body, &r.bodyPose, nullptr);

    // Head on the ground.
    const float h = standing ? 0.44f : -0.1f, clearance = standing ? 0.31f : 0.35f;
    const Vec3 head = PointFromFrame(chassis, geo.riderMass + Vec3{0.0f, h, 0.0f});
    if (PhyGroundContact(bike->world, head.x, head.z, head.y, 1, &r.groundRecord) == 0 &&
        head.y - r.groundRecord.height - clearance <= 0.0f) {
        BikeRiderCrash(bike);
        return 1;
    }
    r.headClearance = clearance;
    r.headPoint = head;

    // Looped over: a seated rider cannot hold on past 75 degrees.
    const double theta = RiderChassisPitch(chassis);
    const double omega = (theta - r.prevBikePitch) / dt;
    r.prevBikePitch = static_cast<float>(theta);
    if (!standing && std::fabs(theta) > 75.0) {
        BikeRiderCrash(bike);
        return 1;
    }

    LeanTarget(bike, standing, dt);
    if (standing) {
        r.airborne = RiderWheelClear(bike->contact[0]) && RiderWheelClear(bike->contact[1]) ? 1 : 0;
        r.airborneBlend = static_cast<float>(MoveToward(r.airborneBlend, r.airborne, 4.0 * dt));
    }
    PitchTarget(bike, standing, theta, omega, dt);

    Mat4 seatInverse;
    Mat4InverseRigid(&seatInverse, &seat);
    const Vec3 rel = PointToFrame(seat, Origin(r.bodyPose));
    r.standBlend = MoveToward(r.standBlend, bike->inputs.ridingStyle, (r.airborne ? 2.0 : 4.0) * dt);
    if (bike->run.holdMode != 0)
        r.pitch = r.lean = r.standBlend = 0.0;

    const double sH = StandHeight(bike, chassis, standing);

    // Targets.
    Mat4 relPose;
    Mat4Mul(&relPose, &seatInverse, &r.bodyPose);
    const Vec3 current = RiderEuler(relPose);
    Vec3 angle = {0.0f, 0.0f, 0.0f};
    if (standing) {
        const double q = r.standRatio;
        angle.x = static_cast<float>(r.pitch > 0.0 ? r.pitch * Mix(p.sittingPitchForward, p.standingPitchForward, q)
                                                   : r.pitch * Mix(p.sittingPitchBackward, p.standingPitchBackward, q));
        angle.y = p.steerRot ? -0.5f * s.steerAngle : 0.0f;
        angle.z = static_cast<float>(s.massCentreLean / 90.0 * p.sittingLean * (1.0 - r.standBlend) - p.lean * r.lean);
    }
    const double L = r.bodyLength;
    double atanX, atanZ;
    TargetSlopes(r.angleTarget, &atanX, &atanZ);
    Vec3 O = {static_cast<float>(-L * atanZ), 0.0f, static_cast<float>(L * atanX)};
    if (!standing)
        O = O + Vec3{static_cast<float>(0.12 * r.lean), 0.0f, static_cast<float>(0.08 * r.pitch)};
    r.offsetTarget = O;

    Vec3 F;
    if (!Couple(bike, standing, rel, sH, dt, &F)) {
        BikeRiderCrash(bike);
        return 1;
    }
    const Vec3 Fw = FromFrame(chassis, F);
    const Vec3 at = Origin(r.bodyPose);
    dBodyAddForceAtPos(r.body, Fw.x, Fw.y, Fw.z, at.x, at.y, at.z);
    dBodyAddForceAtPos(bike->chassis.body, -Fw.x, -Fw.y, -Fw.z, at.x, at.y, at.z);

    r.angleTarget = angle;
    TargetPose(&r.poseTarget, angle);
    const Vec3 place = O + Vec3{0.0f, static_cast<float>(sH), 0.0f} + geo.riderMass;
    r.poseTarget.m[3] = place.x, r.poseTarget.m[7] = place.y, r.poseTarget.m[11] = place.z;

    // Torque toward the target angles, each axis a damped spring.
    dMass mass;
    dBodyGetMass(r.body, &mass);
    const double I[3] = {mass.I[0], mass.I[5], mass.I[10]};
    const double err[3] = {MthAngleDiffDeg(angle.x, current.x), MthAngleDiffDeg(angle.y, current.y),
                           MthAngleDiffDeg(angle.z, current.z)};
    const double rate[3] = {MthAngleDiffDeg(current.x, r.prevAngles.x) / dt,
                            MthAngleDiffDeg(current.y, r.prevAngles.y) / dt,
                            MthAngleDiffDeg(current.z, r.prevAngles.z) / dt};
    double k[3];
    if (standing) {
        const double G = (std::fabs(r.pitch) * p.springsFactor + 1.0) * 0.5;
        const double P = err[0] >= 0.0 ? p.pitchSpringBackward : p.pitchSpringForward;
        k[0] = P * kDegPerRad * G * I[0];
    } else {
        k[0] = p.rotationSpring * kDegPerRad * I[0];
    }
    k[1] = p.rotationSpring * kDegPerRad * I[1];
    k[2] = p.rotationSpring * kDegPerRad * I[2];
    const double c[3] = {2.0 * p.pitchSpringDamping * Root(k[0] * I[0]), 1.6 * Root(k[1] * I[1]),
                         1.6 * Root(k[2] * I[2])};
    float tau[3];
    for (int i = 0; i < 3; i++)
        tau[i] = static_cast<float>(ClampTorque(k[i] / kDegPerRad * err[i] - c[i] / kDegPerRad * rate[i]));
    dBodyAddRelTorque(r.body, tau[0], tau[1], tau[2]);
    dBodyAddRelTorque(bike->chassis.body, -tau[0], -tau[1], -tau[2]);

    r.prevPosition = rel;
    r.prevAngles = current;

    if (!standing) {
        r.pitchOut = RiderClamp(r.pitch, -1.0, 2.0);
    } else {
        const double a = L > 0.0 ? std::atan(rel.z / L) * kDegPerRad : 0.0;
        const double q = r.standRatio;
        const double div = a > 0.0 ? Mix(p.sittingPitchForward, p.standingPitchForward, q)
                                   : Mix(p.sittingPitchBackward, p.standingPitchBackward, q);
        // Standing fully, the default backward range is 0: all the way back.
        if (div != 0.0)
            r.pitchOut = RiderClamp(a / div, -1.0, 1.0);
        else
            r.pitchOut = a == 0.0 ? 0.0 : (a > 0.0 ? 1.0 : -1.0);
    }

    BikeRiderAids(bike, dt);
    BikeRiderGestures(bike, dt);
    bike->run.distanceRidden += static_cast<float>(dt * bike->derived.speed);
    return 0;
}
