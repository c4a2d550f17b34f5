// Seat springs, lean torques and the driver's animation state.
#include "engine/vehicles/kart/kart_driver.h"

#include "engine/core/rotation.h"
#include "engine/core/vec_ops.h"

#include <algorithm>
#include <cmath>

namespace {

// The lean spring gives this much torque per radian for each unit of inertia, which is about 5 N m
// per degree: 10 degrees off at inertia 1 asks for about 50 N m.
constexpr double kLeanStiffness = 286.47889752800523; // per unit inertia, N m per radian
// kForceLimit bounds each seat force component and is also the weight limit in KartSeatHolds, so
// changing it changes which drivers are accepted.
constexpr float kForceLimit = 10000.0f, kTorqueLimit = 500.0f, kLeanLimit = 30.0f;

float Axis(const Vec3& v, int i)
{
    return i == 0 ? v.x : (i == 1 ? v.y : v.z);
}

// The seat springs and the lean between driver and central body.
void SeatForces(LocalKart* kart, float dt)
{
    dBodyID driver = kart->driverBody, central = kart->bodies[1];
    // The negated test also catches a dt that is not a number. Both damping terms divide by dt.
    if (!driver || !central || !(dt > 0.0f))
        return;
    const KartChassis& ch = kart->chassis;
    const float seatV = VehRangeValue(&ch.seatVertical, ch.seatVerticalCurrent);
    const float seatH = VehRangeValue(&ch.seatHorizontal, ch.seatHorizontalCurrent);
    // S is the central body's pose with its origin moved to the adjusted seat point. Positions
    // taken into S are therefore offsets from the seat along the kart's own axes.
    Mat4 S = kart->bodyPoses[1];
    const Vec3 seat = PointFromFrame(
        S, Vec3{kart->geometry.driverMass.x, kart->geometry.driverMass.y + seatV, kart->geometry.driverMass.z + seatH});
    S.m[3] = seat.x, S.m[7] = seat.y, S.m[11] = seat.z;
    const dReal* pos = dBodyGetPosition(driver);
    const Vec3 p = {static_cast<float>(pos[0]), static_cast<float>(pos[1]), static_cast<float>(pos[2])};
    const Vec3 q = PointToFrame(S, p);
    const KartDriverAnim& an = kart->anim;
    // With the hands off, the rest point moves up to 0.05 along z per unit of handsOffLevel;
    // otherwise the driver is pulled to the seat point itself.
    const Vec3 t = {0.0f, 0.0f, an.handsOff ? 0.05f * an.handsOffLevel : 0.0f};

    const float m = kart->driver.mass;
    // The springs differ by side. Below the seat point y gets the stiff 100000, above it only 200
    // per kg, so 15000 for 75 kg. Below the target in z the seat stays carry him: two stays give
    // (2 + 2) * 25000 = 100000.
    const float k[3] = {1000.0f * m, t.y > q.y ? 100000.0f : 200.0f * m,
                        t.z > q.z ? (ch.seatStaysCurrent + 2) * 25000.0f : 1000.0f * m};
    float F[3];
    for (int i = 0; i < 3; i++) {
        const float qi = Axis(q, i), prev = Axis(kart->previousSeat, i);
        // The damping 2 * sqrt(m * k) is the critical value for mass m on spring k, so he settles
        // without swinging. For 75 kg and k = 75000 it is about 4743 N s/m. The speed is the
        // change of q since the last step.
        const double f = (Axis(t, i) - qi) * k[i] - 2.0 * std::sqrt(std::fmax(0.0, m * k[i])) * (qi - prev) / dt;
        F[i] = std::isfinite(f) ? Clampf(static_cast<float>(f), -kForceLimit, kForceLimit) : 0.0f;
    }
    const Vec3 fw = FromFrame(S, Vec3{F[0], F[1], F[2]});
    // The two forces are opposite and act at the same point, so the pair moves driver and kart
    // against each other without pushing the two as a whole.
    dBodyAddForceAtPos(driver, fw.x, fw.y, fw.z, p.x, p.y, p.z);
    dBodyAddForceAtPos(central, -fw.x, -fw.y, -fw.z, p.x, p.y, p.z);
    // Stored only after the damping has used the old value. It must be in the seat frame, like the
    // q of the next step.
    kart->previousSeat = q;

    // The driver's angles in the seat, and the roll he leans to: the kart's
    // roll against the ground under its wheels.
    Mat4 inv, rel;
    Mat4InverseRigid(&inv, &S);
    Mat4Mul(&rel, &inv, &kart->driverPose);
    Vec3 E;
    Mat4ToEuler(&E, &rel);
    const Vec3* c[KART_WHEELS];
    for (int w = 0; w < KART_WHEELS; w++)
        c[w] = &kart->wheels[w].contactPoint;
    const Mat4& M = kart->bodyPoses[1];
    // gx runs across the contact points from wheels 0 and 2 to wheels 1 and 3, gz along them from
    // wheels 2 and 3 to wheels 0 and 1. Their cross product gy is the ground's upward direction.
    const Vec3 gx = Unit((*c[1] + *c[3]) * 0.5f - (*c[0] + *c[2]) * 0.5f, Col(M, 0));
    const Vec3 gz = Unit((*c[0] + *c[1]) * 0.5f - (*c[2] + *c[3]) * 0.5f, Col(M, 2));
    const Vec3 gy = Cross(gz, gx);
    const Vec3 up = Col(M, 1);
    // Level on its contact points the kart gives atan2(0, 1) = 0. With its up axis tipped 10
    // degrees towards gx it gives atan2(0.17, 0.98), about 10. A roll of 45 is cut to 30.
    const float r =
        Clampf(static_cast<float>(std::atan2(Dot(gx, up), Dot(gy, up)) * MTH_RAD_TO_DEG), -kLeanLimit, kLeanLimit);
    const Vec3 T = {0.0f, 0.0f, r};
    dMass dm;
    dBodyGetMass(driver, &dm);
    // ODE keeps the inertia as rows of four values, so the diagonal lies at 0, 5 and 10.
    const double I[3] = {dm.I[0], dm.I[5], dm.I[10]};
    float torque[3];
    for (int i = 0; i < 3; i++) {
        // Stiffness and damping both grow with the inertia, so the response is equally quick about
        // each axis whatever the driver's build.
        const double ki = I[i] * kLeanStiffness;
        const double ci = 2.0 * std::sqrt(std::fmax(0.0, ki * I[i]));
        const double v = MthAngleDiffDeg(Axis(T, i), Axis(E, i)) * ki / MTH_RAD_TO_DEG -
                         MthAngleDiffDeg(Axis(E, i), Axis(kart->previousOrientation, i)) / dt * ci / MTH_RAD_TO_DEG;
        torque[i] = std::isfinite(v) ? Clampf(static_cast<float>(v), -kTorqueLimit, kTorqueLimit) : 0.0f;
    }
    dBodyAddRelTorque(driver, torque[0], torque[1], torque[2]);
    dBodyAddRelTorque(central, -torque[0], -torque[1], -torque[2]);
    kart->previousOrientation = E;
}

// Blending in to limit, out below 0 (returning false: the animation ended).
bool Blend(int* phase, float* blend, float limit, float dt)
{
    // The blend may end slightly above limit, since the phase changes only once it has passed it.
    // A playing animation returns true untouched.
    if (*phase == KART_ANIM_BLENDING_IN) {
        *blend += dt;
        if (*blend > limit)
            *phase = KART_ANIM_PLAYING;
    } else if (*phase == KART_ANIM_BLENDING_OUT) {
        *blend -= dt;
        if (*blend < 0.0f)
            return false;
    }
    return true;
}

// A held control: released below 0.1 the animation blends out, pressed again
// it blends back in.
void Follow(int* phase, float input)
{
    // The blend value is kept when the direction turns, so a control pressed again halfway carries
    // on from the present pose.
    if ((*phase == KART_ANIM_PLAYING || *phase == KART_ANIM_BLENDING_IN) && input < 0.1f)
        *phase = KART_ANIM_BLENDING_OUT;
    else if (*phase == KART_ANIM_BLENDING_OUT && input >= 0.1f)
        *phase = KART_ANIM_BLENDING_IN;
}

void Start(int* kind, int value, float* time, int* phase, float* blend)
{
    *kind = value;
    *time = 0.0f;
    *phase = KART_ANIM_BLENDING_IN;
    *blend = 0.0f;
}

void GestureStep(LocalKart* kart, float dt)
{
    KartDriverAnim* a = &kart->anim;
    const KartInputs& in = kart->inputs;
    const KartGearboxState& gs = kart->gearboxState;
    switch (a->gesture) {
    case 0:
        a->gestureTime = 0.0f;
        // One gesture runs at a time, and a new one starts only from 0, in the order lever, front
        // brake, choke. A hand on the radiator cover holds back the lever and the choke but not
        // the brake.
        if (gs.leverDirection != 0 && a->handKind != KART_HAND_RADIATOR_COVER)
            Start(&a->gesture, gs.leverDirection > 0 ? 1 : 2, &a->gestureTime, &a->gesturePhase, &a->gestureBlend);
        else if (kart->brakes.brakingSystem == 1 && in.frontBrake >= 0.1f)
            Start(&a->gesture, 9, &a->gestureTime, &a->gesturePhase, &a->gestureBlend);
        else if (in.choke >= 0.1f && a->handKind != KART_HAND_RADIATOR_COVER)
            Start(&a->gesture, 10, &a->gestureTime, &a->gesturePhase, &a->gestureBlend);
        break;
    case 1:
    case 2:
        if (gs.leverDirection == 0) {
            a->gesture = 0;
            break;
        }
        // The gearbox drives this gesture, so nothing is timed here. Its handPhase is taken over
        // as it stands, so both numberings must agree.
        a->gesturePhase = gs.handPhase;
        a->gestureBlend = gs.handPosition * 0.3f;
        // Gesture 2 mirrors gesture 1 for negative lever positions. In both, time runs from 0 to
        // 0.5 as the lever moves fully over, then from 0.5 to 1 as it returns: at position 1, 0.5
        // * 1 and 1 - 0.5 * 1 meet at 0.5.
        if (a->gesture == 2)
            a->gestureTime = gs.leverReleased ? 1.0f + 0.5f * gs.leverPosition : -0.5f * gs.leverPosition;
        else
            a->gestureTime = gs.leverReleased ? 1.0f - 0.5f * gs.leverPosition : 0.5f * gs.leverPosition;
        break;
    case 3:
        if (!Blend(&a->gesturePhase, &a->gestureBlend, 0.3f, dt))
            a->gesture = 0;
        else if (a->gesturePhase == KART_ANIM_PLAYING)
            a->gestureTime = std::fmod(a->gestureTime + dt, 1.0f);
        break;
    case 4:
    case 5:
    case 6:
    case 7:
    case 8: {
        // Gestures 4 to 8 play once for this many seconds, then blend out by themselves.
        const float length = a->gesture == 5 ? 2.0f : (a->gesture == 8 ? 0.5f : 1.2f);
        if (!Blend(&a->gesturePhase, &a->gestureBlend, 0.2f, dt)) {
            a->gesture = 0;
        } else if (a->gesturePhase == KART_ANIM_PLAYING) {
            a->gestureTime += dt;
            if (a->gestureTime >= length) {
                // Blending in overshoots a little; setting 0.2 again makes the way out last 0.2
                // seconds.
                a->gestureBlend = 0.2f;
                a->gesturePhase = KART_ANIM_BLENDING_OUT;
            }
        }
        break;
    }
    case 9:
        // Only the blend moves for the front brake; gestureTime stays at 0, a held pose.
        if (!Blend(&a->gesturePhase, &a->gestureBlend, 0.1f, dt))
            a->gesture = 0;
        else
            Follow(&a->gesturePhase, in.frontBrake);
        break;
    case 10:
        if (!Blend(&a->gesturePhase, &a->gestureBlend, 0.2f, dt)) {
            a->gesture = 0;
            break;
        }
        if (a->gesturePhase == KART_ANIM_PLAYING)
            a->gestureTime = std::fmod(a->gestureTime + dt, 1.0f);
        Follow(&a->gesturePhase, in.choke);
        break;
    default:
        a->gesture = 0;
        break;
    }
}

void HandStep(LocalKart* kart, float dt)
{
    KartDriverAnim* a = &kart->anim;
    const KartInputs& in = kart->inputs;
    switch (a->handKind) {
    case KART_HAND_NONE:
        a->handTime = 0.0f;
        // The clutch comes before the radiator cover when both are pressed, and neither interrupts
        // the other.
        if (in.clutch >= 0.1f)
            Start(&a->handKind, KART_HAND_CLUTCH, &a->handTime, &a->handPhase, &a->handBlend);
        else if (in.radiatorCover >= 0.1f)
            Start(&a->handKind, KART_HAND_RADIATOR_COVER, &a->handTime, &a->handPhase, &a->handBlend);
        break;
    case KART_HAND_CLUTCH:
        if (!Blend(&a->handPhase, &a->handBlend, 0.1f, dt))
            a->handKind = KART_HAND_NONE;
        else
            Follow(&a->handPhase, in.clutch);
        break;
    case KART_HAND_RADIATOR_COVER:
        if (!Blend(&a->handPhase, &a->handBlend, 0.2f, dt)) {
            a->handKind = KART_HAND_NONE;
            break;
        }
        if (a->handPhase == KART_ANIM_PLAYING)
            a->handTime = std::fmod(a->handTime + dt, 1.0f);
        Follow(&a->handPhase, in.radiatorCover);
        break;
    default:
        a->handKind = KART_HAND_NONE;
        break;
    }
}

void HeadStep(KartDriverAnim* a, float dt)
{
    if (a->headKind != KART_HEAD_FIRST && a->headKind != KART_HEAD_SECOND)
        return;
    const float step = 3.5f * dt;
    if (a->headPhase == KART_HEAD_TURNING) {
        const float d = a->headTarget - a->headValue;
        // Within one step of the target the value is set to it exactly, so the head does not swing
        // around it. At dt 0.01 a step is 0.035.
        a->headValue = std::fabs(d) <= step ? a->headTarget : a->headValue + (d > 0.0f ? step : -step);
    } else if (a->headPhase == KART_HEAD_RETURNING) {
        a->headValue -= step;
        if (a->headValue < 0.0f)
            a->headKind = KART_HEAD_NONE;
    }
}

} // namespace

int KartSeatHolds(float driverMass)
{
    // The limit lies near 1019 kg: 1019 * 9.81 = 9996 N is held, 1020 * 9.81 = 10006 N is not.
    return driverMass * 9.81f < kForceLimit ? 1 : 0;
}

int KartDriverStep(LocalKart* kart, float dt)
{
    SeatForces(kart, dt);
    // Gestures run before the hand, so they see the handKind left by the previous step.
    GestureStep(kart, dt);
    HandStep(kart, dt);
    HeadStep(&kart->anim, dt);
    kart->anim.distance += static_cast<double>(dt) * kart->speed;
    return 0;
}
