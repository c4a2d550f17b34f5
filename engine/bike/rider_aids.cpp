// What the rider does besides shifting his weight, after the coupling: a
// foot put down to catch the bike at walking pace, holding it up near a
// standstill, straightening it in the air, where he is heading, what he
// rides over, and his head turning toward the next corner when he brakes
// hard for it.
#include "engine/bike/rider_body.h"

#include "engine/bike/rider_frames.h"
#include "engine/core/debug_assert.h"
#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_line.h"

#include <cmath>

namespace {

// Computes, once per call, torques that catch, hold or straighten the bike, along with rider
// values that move gradually toward their goals. BikeRiderAids drives it: it takes the chassis
// pose once, picks the ground helpers by hold mode and speed, then runs the airborne, heading and
// corner-look work. Torques go straight to the physics bodies, while timers, previous angles and
// blends stay in bike->rider between steps. AirStability has to run before wasAirborne is
// refreshed, since its rates depend on the value left by the step before.
constexpr double kG = 9.81;

double Limit(double v, double limit)
{
    return RiderClamp(v, -limit, limit);
}

// Roll torque about the ground frame's forward axis, on the chassis.
void RollChassis(LocalBike* bike, double tau)
{
    // The sign flips here: callers pass a positive tau to raise the lean value, and that is a
    // negative torque about the frame's z axis.
    const Vec3 t = FromFrame(bike->step.groundFrame, Vec3{0.0f, 0.0f, static_cast<float>(-tau)});
    dBodyAddTorque(bike->chassis.body, t.x, t.y, t.z);
}

// Runs a cycle of four states: 0 idle, 2 foot going out for 0.15 s, 1 foot down for at most 0.5 s,
// 3 foot coming back for 0.15 s. Torque is applied in state 1 alone.
void Dab(LocalBike* bike, float vh, bool bothDown, float dt)
{
    BikeRider& r = bike->rider;
    const BikeStepState& s = bike->step;
    const double lambda = s.massCentreLean, target = s.steer.leanTarget, rate = s.steer.massLeanRate;
    const bool allowed = vh > 2.5f && vh < 9.0f && bothDown && r.standRatio < 0.5;
    int request = s.dab;
    // The automatic request needs a lean past 20 that the target does not ask for: lambda -25 with
    // target -10 fires, but with target -30 it does not, because the bike is still meant to lean
    // further.
    if (allowed && bike->aids.autoDab && ((lambda < -20.0 && target > lambda) || (lambda > 20.0 && lambda > target)))
        request = 1;
    const int q = allowed && request ? (lambda < 0.0 ? 1 : 2) : 0;
    float& t = r.dabTimer;
    switch (r.dabState) {
    case 0:
        if (q != 0) {
            r.dabState = 2;
            t = 0.0f;
            r.dabSide = q - 1;
        }
        break;
    case 2:
        t += dt;
        if (!allowed) {
            r.dabState = 3;
            // Turns round in mid-movement: a foot 0.05 s on its way out starts the return timer at
            // 0.10, so coming back takes the same 0.05 s. State 3 mirrors this when the same side
            // is requested again.
            t = 0.15f - t;
        } else if (t >= 0.15f) {
            r.dabState = 1;
            t -= 0.15f;
        }
        break;
    case 1:
        t += dt;
        // A foot on one side has nothing left to catch once the lean has crossed zero to the
        // other, so it comes back before the 0.5 s are up.
        if (!allowed || (r.dabSide == 0 && lambda > 0.0) || (r.dabSide == 1 && lambda < 0.0)) {
            r.dabState = 3;
            t = 0.0f;
        } else if (t >= 0.5f) {
            r.dabState = 3;
            t -= 0.5f;
        } else {
            // Spring and damper toward the target lean: lambda -25, target -10 and no rate ask for
            // 1500, which a 75 kg rider cuts to 75 * 9.81 * 1.3, about 956.
            RollChassis(bike, Limit(-100.0 * (lambda - target) - 10.0 * rate, r.bodyMass * kG * 1.3));
        }
        break;
    case 3:
        t += dt;
        if (q != 0 && q - 1 == r.dabSide) {
            r.dabState = 2;
            t = 0.15f - t;
        } else if (t >= 0.15f) {
            r.dabState = 0;
        }
        break;
    default:
        break;
    }
}

void LowSpeedSupport(LocalBike* bike, bool bothDown)
{
    const BikeStepState& s = bike->step;
    const double lambda = s.massCentreLean, target = s.steer.leanTarget;
    // Keeps the goal at least 2 from upright. A target of -1 becomes -2, so lambda -5 without any
    // rate gives a torque of 300, while a lean between upright and the goal gets none.
    const double t = target < 0.0 ? (target < -2.0 ? target : -2.0) : (target > 2.0 ? target : 2.0);
    const bool beyond = lambda < 0.0 ? lambda < t : lambda > t;
    if (!beyond || !bothDown)
        return;
    const double limit = (s.bikeMass + bike->rider.bodyMass) * 0.8 * kG;
    RollChassis(bike, Limit(-100.0 * (lambda - t) - 10.0 * s.steer.massLeanRate, limit));
}

// Rate of an angle since the last airborne step, 0 on the first.
float AirRate(bool was, float angle, float previous, float dt)
{
    return was ? (angle - previous) / dt : 0.0f;
}

void AirStability(LocalBike* bike, const Mat4& chassis, float dt)
{
    BikeRider& r = bike->rider;
    float* a = r.airStability;
    if (!bike->aids.slideAssistMode || !r.airborne) {
        // Slots 1, 5 and 8 hold the last roll, pitch and yaw angles for AirRate. The indices
        // follow the order of the values array at the end, so reordering that array means changing
        // them too.
        a[1] = a[5] = a[8] = 0.0f;
        return;
    }
    const BikeRiderParams& p = r.params;
    const BikeStepState& s = bike->step;
    const Mat4& H = s.contactLine;
    const float strength = bike->aids.slideAssistStrength;
    const bool was = r.wasAirborne != 0;
    const double deg = MTH_RAD_TO_DEG;

    const Vec3 u = ToFrame(H, Col(chassis, 1));
    const float roll = static_cast<float>(std::atan2(u.x, u.y) * deg);
    const float command = (bike->aids.riderMask & RIDER_LATERAL_ROLLS_IN_AIR)
                              ? static_cast<float>(-90.0 * bike->inputs.riderLateralInput)
                              : static_cast<float>(90.0 * bike->inputs.leanInput);
    const float rollRate = AirRate(was, roll, a[1], dt);
    // No minus sign is needed: the up axis tipping toward +x is positive roll, and a positive
    // torque about z turns it back.
    const float tauRoll = ((roll - command) * p.stabilityRollFactor + rollRate * p.stabilityRollRate) * strength;

    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Vec3 w = Col(H, 2);
    w.y = 0.0f;
    const float heading = Length(w);
    // Below 0.5 the line stands more than 60 degrees from level and says little about heading, so
    // the frame's up axis is flattened instead. With the nose up that axis points backward, hence
    // the sign change.
    if (heading < 0.5f) {
        w = Col(H, 1);
        w.y = 0.0f;
        if (chassis.m[6] > 0.0f && std::fabs(roll) < 90.0f)
            w = -w;
    } else if (chassis.m[5] < 0.0f && std::fabs(roll) < 90.0f) {
        // Chassis upside down without having rolled means it went over in pitch. Turning the
        // heading round lets the pitch run on to, say, -135 instead of folding back to -45.
        w = -w;
    }
    w = Unit(w, Vec3{0.0f, 0.0f, 1.0f});
    const Vec3 rear = Origin(bike->contact[BIKE_WHEEL_REAR].tyre_frame);
    const Mat4 level = Frame(Unit(Cross(up, w), Vec3{1.0f, 0.0f, 0.0f}), up, w, rear);
    r.levelFrame = level;

    const Vec3 f = ToFrame(level, Col(chassis, 2));
    const float pa = static_cast<float>(std::atan2(f.y, f.z) * deg);
    const float paRate = AirRate(was, pa, a[5], dt);
    float tauPitch = 0.0f;
    if (pa < 0.0f) {
        // Only a nose that drops is lifted.
        tauPitch = (paRate * p.stabilityPitchRate + pa * p.stabilityPitchFactor) * strength;
        // Past vertical the lift fades out: full at -90, half at -135, nothing at -180, where
        // either way round is equally far.
        if (pa < -90.0f)
            tauPitch *= (pa + 180.0f) / 90.0f;
    }
    Mat4 turn;
    Mat4FromEuler(&turn, -pa, 0.0f, 0.0f);
    Mat4Mul(&r.pitchedLevelFrame, &level, &turn);

    const Vec3 v = ToFrame(level, V3(dBodyGetLinearVel(bike->chassis.body)));
    // Angle from the level heading to the direction of travel. Under 1 m/s that direction is
    // mostly noise, so the last angle is kept and its rate comes out as 0.
    const float ya = std::sqrt(v.x * v.x + v.z * v.z) >= 1.0f ? static_cast<float>(std::atan2(v.x, v.z) * deg) : a[8];
    const float yaRate = AirRate(was, ya, a[8], dt);
    // A product below zero means the angle is already closing, and the damping doubles so that the
    // bike does not swing past its direction of travel.
    const float gain = ya * yaRate < 0.0f ? 2.0f * p.stabilityYawRate : p.stabilityYawRate;
    const float tauYaw = (ya * p.stabilityYawFactor + gain * yaRate) * strength;

    const Vec3 torque = FromFrame(H, Vec3{0.0f, 0.0f, tauRoll}) + FromFrame(level, Vec3{tauPitch, tauYaw, 0.0f});
    // Chassis and rider body each receive the whole sum, not a share of it.
    dBodyAddTorque(bike->chassis.body, torque.x, torque.y, torque.z);
    dBodyAddTorque(r.body, torque.x, torque.y, torque.z);
    const float values[BIKE_AIR_STABILITY_VALUES] = {heading, roll,     command, rollRate, tauRoll, pa,
                                                     paRate,  tauPitch, ya,      yaRate,   tauYaw};
    for (int i = 0; i < BIKE_AIR_STABILITY_VALUES; i++)
        a[i] = values[i];
}

void TravelHeading(LocalBike* bike, const Mat4& chassis, float dt)
{
    const BikeWheelContact& front = bike->contact[BIKE_WHEEL_FRONT];
    double a;
    // With the front wheel down the heading is where the tyre points relative to the chassis. In
    // the air it is the direction of travel, or 0 without more than 1 m/s forward.
    if (!front.in_contact) {
        const Vec3 v = ToFrame(chassis, V3(dBodyGetLinearVel(bike->chassis.body)));
        a = v.z > 1.0f ? std::atan2(v.x, v.z) * MTH_RAD_TO_DEG : 0.0;
    } else {
        const Vec3 z = ToFrame(chassis, Col(front.tyre_frame, 2));
        a = std::atan2(z.x, z.z) * MTH_RAD_TO_DEG;
    }
    BikeRider& r = bike->rider;
    // At 120 degrees a second, a step of 0.01 s moves the heading by 1.2 degrees at most, which
    // smooths the switch between the two sources.
    r.travelHeading = static_cast<float>(MoveToward(r.travelHeading, a, 120.0 * dt));
}

// Walks the bike's line from where it is for the first tight bend within
// the braking reach: -1 or +1, 0 for none (or when the bike is not on the
// track or the line).
int CornerSearch(const LocalBike* bike, const Mat4& chassis)
{
    const BikeRider& r = bike->rider;
    const double speed = bike->derived.speed;
    // Stopping distance with half as much again: 40 m/s at a mean of -10 gives 80 m, so 120 m are
    // searched. The caller asks only with a mean below -9, which keeps the divisor away from zero.
    double reach = 1.5 * speed * speed / (2.0 * std::fabs(r.accelMean));
    const Vec3 o = Origin(chassis);
    float distance = 0.0f, lateral = 0.0f;
    int index = 0, count = 0;
    TrackLineSummary seg;
    if (!bike->world || PhyTrackContactQuery(bike->world->id, o.x, o.z, o.y, &distance, &lateral) != 0 ||
        TlnProject(bike->trackLine, o.x, o.z, &index, &seg) != 0 || TlnGetSegmentCount(bike->trackLine, &count) != 0)
        return 0;
    bool negative = false, positive = false;
    // The bike is already part way along its first segment, so only the rest of that one counts
    // against the reach.
    double length = seg.length - seg.distance;
    // A closed line wraps; its segment count bounds the walk.
    for (int walked = 0; walked < count; walked++) {
        const double radius = seg.radius, size = std::fabs(radius);
        if (radius != 0.0 && size < 50.0) {
            if (radius < 0.0 && !positive)
                return -1;
            if (!negative)
                return 1;
        } else if (radius != 0.0 && size < 100.0) {
            (radius < 0.0 ? negative : positive) = true;
        }
        // A segment is looked at if it begins within reach: with 120 m and lengths of 50 and 60,
        // the third still counts because 10 m remain.
        reach -= length;
        if (reach <= 0.0 || TlnGetNextSegment(bike->trackLine, index, &index, &seg) != 0)
            return 0;
        length = seg.length;
    }
    return 0;
}

void CornerLook(LocalBike* bike, const Mat4& chassis, float dt)
{
    BikeRider& r = bike->rider;
    const BikeStepState& s = bike->step;
    MRV_ASSERT(r.accelCount >= 0);
    r.accelRing[r.accelCount % BIKE_RIDER_RING] = static_cast<float>(s.gForce.z * kG);
    r.accelCount++;
    float sum = 0.0f;
    for (float v : r.accelRing)
        sum += v;
    // The divisor is the full ring even before it has filled. Placement zeroes the ring, so early
    // means lean toward 0 and a look cannot start on a few samples.
    r.accelMean = sum / static_cast<float>(BIKE_RIDER_RING);
    // Adds a tenth of the mean lean rate to look slightly ahead: a lean of 12 growing at 40 counts
    // as 16 and is no longer level.
    const double mu = s.steer.lean + 0.1 * BikeRingMean(s.steer.massLeanRates);
    const double speed = bike->derived.speed;
    const bool level = std::fabs(mu) < 15.0;
    if (r.cornerLookSide == 0) {
        // Starting takes harder braking and more speed than keeping the look going (-4.5 and 15
        // below), so small changes around one threshold do not make the head flicker.
        if (r.accelMean < -9.0f && speed > 30.0 && level) {
            const int side = CornerSearch(bike, chassis);
            if (side == 0) {
                r.cornerLookState = 2;
            } else {
                r.cornerLookSide = side;
                r.cornerLookState = 1;
                r.cornerLookBlend = 0.0f;
            }
        } else {
            r.cornerLookState = 2;
        }
    } else if (!(r.accelMean < -4.5f && speed > 15.0 && level)) {
        r.cornerLookState = 2;
    }
    if (r.cornerLookState == 1) {
        r.cornerLookBlend += 2.0f * dt;
        if (r.cornerLookBlend >= 1.0f) {
            r.cornerLookBlend = 1.0f;
            r.cornerLookState = 0;
        }
    } else if (r.cornerLookState == 2) {
        // Once begun, the way back runs to the end, because state 1 is set only while the side is
        // 0. The side is cleared last, so the blend keeps its direction until it reaches zero.
        r.cornerLookBlend -= 1.5f * dt;
        if (r.cornerLookBlend <= 0.0f) {
            r.cornerLookBlend = 0.0f;
            r.cornerLookState = 0;
            r.cornerLookSide = 0;
        }
    }
}

} // namespace

void BikeRiderAids(LocalBike* bike, float dt)
{
    BikeRider& r = bike->rider;
    const Mat4 chassis = RiderChassisPose(bike);
    const bool bothDown = RiderWheelDown(bike->contact[0]) && RiderWheelDown(bike->contact[1]);
    if (bike->run.holdMode == 0) {
        const Vec3 v = ToFrame(chassis, V3(dBodyGetLinearVel(bike->chassis.body)));
        const float vh = std::sqrt(v.x * v.x + v.z * v.z);
        Dab(bike, vh, bothDown, dt);
        // Dab allows itself only above 2.5, so the two never push in the same step. It is still
        // called at lower speeds so that a foot already out can finish its return.
        if (vh < 2.5f)
            LowSpeedSupport(bike, bothDown);
    }
    AirStability(bike, chassis, dt);
    r.wasAirborne = r.airborne;
    r.bikePitchCopy = static_cast<float>(bike->step.pitch);
    TravelHeading(bike, chassis, dt);
    for (const BikeWheelContact& c : bike->contact) {
        if (c.in_contact && SurfaceClassOffTrack(c.surface_class)) {
            r.offTrackDistance += dt * bike->derived.speed * 0.0001;
            // One wheel is enough; without the break, two wheels off the track would count the
            // distance twice.
            break;
        }
    }
    CornerLook(bike, chassis, dt);
}
