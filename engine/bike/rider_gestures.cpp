// The rider's animation states as the physics keeps them: the main gesture
// with its fades, the foot he puts down when stopping, the raised arm, the
// hands and feet on the controls and the head turn. Only timing and state
// live here; the presentation plays the clips.
#include "engine/bike/rider_body.h"

#include "engine/bike/rider_frames.h"
#include "engine/physics/world_services.h"

#include <cmath>

namespace {

// These kinds stay up until released instead of running for a set length. For them gestureTime is
// a position from 0 to 1, not seconds.
bool Held(int kind)
{
    return kind == GESTURE_LOOK_BACK_LEFT || kind == GESTURE_LOOK_BACK_RIGHT ||
           kind == GESTURE_LOOK_BACK_LEFT_STANDING || kind == GESTURE_LOOK_BACK_RIGHT_STANDING ||
           kind == GESTURE_OTHER_ARM || kind == GESTURE_OTHER_ARM_STANDING;
}

bool InSet(int kind)
{
    return kind >= GESTURE_SET_FIRST && kind <= GESTURE_SET_LAST;
}

// Fade in over a: fading in turns to playing once the blend exceeds it; fading out,
// the gesture ends when the blend drops below 0.
void Fade(BikeRider& r, float a, float dt)
{
    // The blend counts seconds of fade, not a weight, and is not clamped: it stops just above a or
    // just below 0.
    if (r.gestureState == RIDER_ANIM_FADING_IN) {
        r.gestureBlend += dt;
        if (r.gestureBlend > a)
            r.gestureState = RIDER_ANIM_PLAYING;
    } else if (r.gestureState == RIDER_ANIM_FADING_OUT) {
        r.gestureBlend -= dt;
        // Ending clears the kind alone; state, time and blend keep their last values until Start
        // resets them. Callers must therefore test gestureKind again after a Fade.
        if (r.gestureBlend < 0.0f)
            r.gestureKind = GESTURE_NONE;
    }
}

void Start(BikeRider& r, int kind)
{
    r.gestureKind = kind;
    r.gestureTime = 0.0f;
    r.gestureState = RIDER_ANIM_FADING_IN;
    r.gestureBlend = 0.0f;
}

void MainGesture(LocalBike* bike, float dt)
{
    BikeRider& r = bike->rider;
    const BikeStepState& s = bike->step;
    // k keeps the kind from the start of the step, while Fade may clear r.gestureKind; the checks
    // after a Fade read the field for that reason.
    const int k = r.gestureKind;
    float& t = r.gestureTime;
    if (k == GESTURE_NONE) {
        // Only the two pushes are started here, and only from idle. Their fade begins on the next
        // step.
        if (s.standstill && s.pushState == 1)
            Start(r, GESTURE_PUSH_FORWARD);
        else if (s.standstill && s.pushState == -1)
            Start(r, GESTURE_PUSH_BACK);
        return;
    }
    if (k == GESTURE_PUSH_FORWARD || k == GESTURE_PUSH_BACK) {
        Fade(r, 0.2f, dt);
        if (r.gestureKind == GESTURE_NONE)
            return;
        // The push cycle repeats every 1.5 s as a position from 0 to 1, and stands still during
        // fades.
        if (r.gestureState == RIDER_ANIM_PLAYING)
            t = std::fmod(t + dt / 1.5f, 1.0f);
        // A push the other way counts as not pushing, so this gesture must fade out fully before
        // the idle branch can start the opposite one.
        const bool pushing = s.standstill && s.pushState == (k == GESTURE_PUSH_FORWARD ? 1 : -1);
        // A fade reverses from the blend it has reached: pushing again at 0.1 s needs just over
        // 0.1 s more to play, not a whole fade.
        if (r.gestureState != RIDER_ANIM_FADING_OUT && !pushing)
            r.gestureState = RIDER_ANIM_FADING_OUT;
        else if (r.gestureState == RIDER_ANIM_FADING_OUT && pushing)
            r.gestureState = RIDER_ANIM_FADING_IN;
        return;
    }
    if (Held(k)) {
        const float fade = k == GESTURE_LOOK_BACK_LEFT_STANDING || k == GESTURE_LOOK_BACK_RIGHT_STANDING ? 0.4f : 0.2f;
        Fade(r, fade, dt);
        if (r.gestureKind == GESTURE_NONE)
            return;
        const bool releasable = k != GESTURE_OTHER_ARM && k != GESTURE_OTHER_ARM_STANDING;
        const bool pushing = s.standstill && s.pushState != 0;
        if (r.gestureState == RIDER_ANIM_PLAYING) {
            // Full travel takes 0.5 s for a look back and 0.75 s for the other arm kinds. A push
            // releases only the look backs; the release flag itself works on both.
            const float step = releasable ? 2.0f * dt : dt / 0.75f;
            if (releasable && pushing)
                r.gestureRelease = 1;
            if (!r.gestureRelease) {
                // Stops at 1 and holds the end pose until the release flag is set.
                t = t + step < 1.0f ? t + step : 1.0f;
            } else {
                // Release runs the motion backward from where it stands, so a look back at 0.6
                // needs 0.3 s to return before its fade-out starts.
                t -= step;
                if (t < 0.0f) {
                    t = 0.0f;
                    r.gestureState = RIDER_ANIM_FADING_OUT;
                    r.gestureBlend = fade;
                }
            }
        } else if (r.gestureState == RIDER_ANIM_FADING_IN && releasable && pushing) {
            // The position does not advance during a fade-in, so there is no motion to run back
            // and the blend can drop at once.
            r.gestureState = RIDER_ANIM_FADING_OUT;
        }
        return;
    }
    // A kind with length 0 that reaches this point is left untouched.
    const float length = BikeGestureLength(k);
    if (length > 0.0f) {
        const float fade = k == GESTURE_WIN_STANDING ? 0.4f : 0.2f;
        Fade(r, fade, dt);
        // Time counts in seconds here and only between the fades, so a tear-off lasts about 0.2 +
        // 0.9 + 0.2 = 1.3 s in all.
        if (r.gestureKind != GESTURE_NONE && r.gestureState == RIDER_ANIM_PLAYING) {
            t += dt;
            if (t >= length) {
                r.gestureState = RIDER_ANIM_FADING_OUT;
                r.gestureBlend = fade;
            }
        }
    }
}

// The foot a rider puts down when slowing to a stop.
void StopFoot(LocalBike* bike, float dt)
{
    BikeRider& r = bike->rider;
    const bool standing = BikeRiderStandingKind(r.kind);
    const double v = bike->derived.speed;
    // Sand takes a standing rider's feet off the pegs sooner.
    bool sand = false;
    // Only a standing rider's stop depends on the surface, so a seated one skips the ground query.
    // Without a world the ground counts as not sand.
    if (standing && bike->world) {
        const Vec3 o = Origin(RiderChassisPose(bike));
        SurfaceContact ground;
        sand = PhyGroundContact(bike->world, o.x, o.z, o.y, 0, &ground) == 0 && ground.cls == SURF_CLASS_SAND;
    }
    // The side follows the lean and saturates at 4: a lean of 2 gives 0.5.
    float side = static_cast<float>(RiderClamp(0.25 * bike->step.steer.lean, -1.0, 1.0));
    if (standing && sand)
        side = 0.0f;
    float target = 0.0f;
    // The sign of stopRatio tells slowing down from pulling away. From -1, a speed under 4 gives
    // -0.25 * v; at about 0.4 this reaches -0.1 and the next step enters this branch. The foot
    // then stays out until speed V, so a seated rider puts it down below 4 but lifts it only at
    // 12.
    if (r.stopRatio >= -0.1f) {
        const double V = !standing ? 12.0 : (r.softStopSurface ? 8.0 : 4.0);
        if (v < V) {
            r.stopRatio = static_cast<float>(v / V);
            target = side;
        } else {
            // The surface is sampled here and while slowing, not while pulling away below V, so
            // the threshold cannot jump between 4 and 8 partway.
            if (standing)
                r.softStopSurface = sand ? 1 : 0;
            r.stopRatio = -1.0f;
        }
    } else {
        r.stopRatio = v < 4.0 ? static_cast<float>(-0.25 * v) : -1.0f;
        if (standing)
            r.softStopSurface = sand ? 1 : 0;
        target = v < 4.0 ? side : 0.0f;
    }
    // Limits the foot to 4 per second: from centre to full side takes 0.25 s, even if the target
    // jumps.
    r.footSide = static_cast<float>(MoveToward(r.footSide, target, 4.0 * dt));
}

bool ArmConflict(int rider, int g)
{
    // The range test depends on the order of the gesture constants.
    if (g == GESTURE_PUSH_FORWARD || g == GESTURE_PUSH_BACK || (g >= GESTURE_TEAR_OFF && g <= GESTURE_ANGRY) ||
        InSet(g))
        return true;
    return BikeRiderStandingKind(rider) ? g == GESTURE_COMPLAIN_STANDING || g == GESTURE_WIN_STANDING
                                        : g == GESTURE_LOOK_BACK_RIGHT;
}

void RaiseArm(BikeRider& r, float dt)
{
    BikeRiderSlot& a = r.raiseArm;
    if (!a.active)
        return;
    if (a.phase == RIDER_ANIM_FADING_IN) {
        a.timer += dt;
        if (a.timer > 0.45f)
            a.phase = RIDER_ANIM_PLAYING;
    } else if (a.phase == RIDER_ANIM_FADING_OUT) {
        a.timer -= dt;
        if (a.timer < 0.0f)
            a.active = 0;
    } else {
        a.time = std::fmod(a.time + dt, 1.0f);
    }
    // A conflict fades the arm out from its current timer. Nothing here turns that fade around,
    // even if the conflict ends first.
    if (a.active && a.phase != RIDER_ANIM_FADING_OUT && r.gestureKind != GESTURE_NONE &&
        ArmConflict(r.kind, r.gestureKind))
        a.phase = RIDER_ANIM_FADING_OUT;
}

// A hand or foot on a control: it comes in above 0.1 of travel unless
// something else occupies it.
void Limb(BikeRiderLimb& l, double input, bool blocked, float dt)
{
    // Being blocked acts exactly like letting go of the control.
    const bool working = input >= 0.1 && !blocked;
    if (!l.active) {
        l.value = 0.0f;
        if (working) {
            l.active = 1;
            l.phase = RIDER_ANIM_FADING_IN;
            l.timer = 0.0f;
            l.value = static_cast<float>(input);
        }
        return;
    }
    if (l.phase == RIDER_ANIM_FADING_IN) {
        l.timer += dt;
        if (l.timer > 0.1f)
            l.phase = RIDER_ANIM_PLAYING;
    } else if (l.phase == RIDER_ANIM_FADING_OUT) {
        l.timer -= dt;
        if (l.timer < 0.0f) {
            l.active = 0;
            l.phase = RIDER_ANIM_PLAYING;
            l.value = 0.0f;
            // Leaving here keeps the cleared value; the code below would start another fade-out
            // and store the input in an inactive limb.
            return;
        }
    }
    if (l.phase != RIDER_ANIM_FADING_OUT && !working)
        l.phase = RIDER_ANIM_FADING_OUT;
    else if (l.phase == RIDER_ANIM_FADING_OUT && working)
        l.phase = RIDER_ANIM_FADING_IN;
    // The value follows the input even during fades; phase and timer carry the blending.
    l.value = static_cast<float>(input);
}

void ShiftFoot(LocalBike* bike)
{
    BikeRiderShiftFoot& f = bike->rider.shiftFoot;
    const BikeShiftLever& lever = bike->drive.lever;
    if (f.kind == SHIFT_FOOT_IDLE) {
        f.value = 0.0f;
        if (lever.direction != 0) {
            // The foot keeps this kind until the lever's direction returns to 0.
            f.kind = lever.direction < 0 ? SHIFT_FOOT_DOWN : SHIFT_FOOT_UP;
            f.words[0] = 1;
            f.words[1] = 0;
        }
        return;
    }
    if (lever.direction == 0) {
        f.kind = SHIFT_FOOT_IDLE;
        f.value = 0.0f;
        return;
    }
    const float p = Clampf(lever.travel, 0.0f, 1.0f);
    const bool first = lever.phase == LEVER_PRESSING;
    // At travel 0.5 a down shift gives -0.25 while pressing and 1.25 afterwards; an up shift gives
    // 0.25, then 0.75.
    if (f.kind == SHIFT_FOOT_DOWN)
        f.value = first ? -0.5f * p : 0.5f * p + 1.0f;
    else
        f.value = first ? 0.5f * p : 1.0f - 0.5f * p;
    f.words[0] = lever.phase;
    f.words[1] = lever.returning;
}

void HeadTurn(BikeRiderHeadTurn& h, float dt)
{
    if (h.side != 1 && h.side != 2)
        return;
    if (h.phase == HEAD_TURNING) {
        // Once at amount, the head stays there until the phase is changed from outside this
        // function.
        h.value = static_cast<float>(MoveToward(h.value, h.amount, 3.5 * dt));
    } else if (h.phase == HEAD_TURNING_BACK) {
        h.value -= 3.5f * dt;
        if (h.value < 0.0f) {
            h.value = 0.0f;
            // Side 0 marks the turn as finished, and later steps return early.
            h.side = 0;
        }
    }
}

} // namespace

float BikeGestureLength(int kind)
{
    switch (kind) {
    case GESTURE_TEAR_OFF:
        return 0.9f;
    case GESTURE_COMPLAIN:
    case GESTURE_COMPLAIN_STANDING:
        return 1.2f;
    case GESTURE_WIN:
    case GESTURE_WIN_STANDING:
        return 1.6f;
    case GESTURE_ANGRY:
        return 1.3f;
    default:
        return InSet(kind) ? 1.5f : 0.0f;
    }
}

void BikeRiderGestures(LocalBike* bike, float dt)
{
    BikeRider& r = bike->rider;
    const BikeStepState& s = bike->step;
    // A nonzero hold mode freezes gesture, stop foot and raised arm, while the controls and head
    // below still run. MainGesture goes first so that the arm and limb checks see this step's
    // gesture.
    if (bike->run.holdMode == 0) {
        MainGesture(bike, dt);
        StopFoot(bike, dt);
        RaiseArm(r, dt);
    }
    const bool standing = BikeRiderStandingKind(r.kind);
    const int g = r.gestureKind;
    const bool handGesture = g >= GESTURE_TEAR_OFF && g <= GESTURE_WIN;
    // A raised arm blocks the clutch hand until its fade-out has ended, since active is cleared
    // only then.
    const bool clutchBlocked =
        r.raiseArm.active || handGesture ||
        (standing ? g == GESTURE_COMPLAIN_STANDING || g == GESTURE_WIN_STANDING : g == GESTURE_LOOK_BACK_LEFT);
    Limb(r.clutchHand, s.clutch, clutchBlocked, dt);
    Limb(r.frontBrakeHand, s.frontBrake, r.gestureKind == GESTURE_PUSH_BACK, dt);
    ShiftFoot(bike);
    Limb(r.rearBrakeFoot, s.rearBrake, r.gestureKind != GESTURE_NONE, dt);
    HeadTurn(r.headTurn, dt);
}
