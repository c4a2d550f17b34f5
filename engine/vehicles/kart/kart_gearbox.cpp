// The kart's sequential gearbox: a shift takes the dog out (failing when it
// is loaded beyond the limit), moves the selector, then engages the target
// gear, reporting a crunch when the shafts' speeds differ too much. Neutral
// lies between first and second. The driver's hand works the lever meanwhile.
#include "engine/vehicles/kart/kart_power.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

// Below this speed (m/s) an up-shift from first and a down-shift from second
// stop in neutral.
static constexpr float kNeutralSpeed = 4.5f;
// Time (s) the hand takes to reach the lever, and the lever's speed (1/s).
static constexpr float kHandTime = 0.3f;
// At this rate the lever goes from the centre to its end in 0.1 s.
static constexpr float kLeverRate = 10.0f;

// Gears 1 to 4 carry their dog on the second (output) axis; 5 and above on
// the first.
static bool KartDogOnFirstAxis(int gear)
{
    return gear >= 5;
}

// Adds the rear wheels' and the clutch's torque as seen at the dog of the engaged gear. Neutral, a
// dog already out and a broken gear carry none.
float KartDogTorque(const LocalKart* kart)
{
    const KartGearboxState* gs = &kart->gearboxState;
    const int g = gs->gear;
    // Gears count from 1 and index the arrays directly, so the range tests have to come before
    // broken[g].
    if (g <= 0 || g > KartGearCount(kart) || gs->disengaged || gs->broken[g])
        return 0.0f;
    const float r = gs->ratio[g];
    const float fd = static_cast<float>(kart->drivelineState.finalDrive);
    const float tr = kart->wheels[2].tyreTorque + kart->wheels[3].tyreTorque + kart->rearAxleState.brakeTorque;
    const float tc = kart->engineState.clutchTorque;
    if (KartDogOnFirstAxis(g))
        return tr * fd * r + tc;
    // Each torque is brought to the axis that carries the dog. With tr 100, fd 0.4, r 0.5 and tc
    // 10, a second-axis dog sees 40 + 20 = 60, a first-axis dog 20 + 10 = 30. A zero ratio drops
    // the clutch part instead of dividing by it.
    return r != 0.0f ? tr * fd + tc / r : tr * fd;
}

// Works on the target gear, not the current one, as it is sampled while that gear is being
// engaged. With first 100, second 60 and ratio 0.5, gear 2 gives 50 - 60 = -10 and gear 5 gives
// 100 - 120 = -20.
float KartDogSpeedDiff(const LocalKart* kart)
{
    const KartGearboxState* gs = &kart->gearboxState;
    const int t = gs->target;
    if (t <= 0 || t > KartGearCount(kart))
        return 0.0f;
    const float r = gs->ratio[t];
    const float first = static_cast<float>(kart->drivelineState.firstAxisSpeed);
    const float second = static_cast<float>(kart->drivelineState.secondAxisSpeed);
    if (KartDogOnFirstAxis(t))
        return r != 0.0f ? first - second / r : first;
    return r * first - second;
}

int KartGearboxSelect(LocalKart* kart, int target, int lever)
{
    KartGearboxState* gs = &kart->gearboxState;
    if (target < 0 || target > KartGearCount(kart))
        return 1;
    // A request during a shift returns 0 but is dropped; the running shift keeps its target.
    if (gs->shifting)
        return 0;
    if (target == gs->gear)
        return 1;
    gs->lever = lever;
    gs->target = target;
    gs->shifting = 1;
    // From neutral no dog has to come out, so the shift starts with the selector's move. Otherwise
    // a held lever waits for the load to fall, while a plain command starts disengaging at once
    // and may fail.
    if (gs->gear == 0) {
        gs->phase = KART_SHIFT_MOVE;
    } else {
        gs->phase = lever != 0 ? KART_SHIFT_WAIT : KART_SHIFT_DISENGAGE;
        gs->torqueSum = 0.0f;
        gs->torqueCount = 0;
    }
    gs->timer = 0.0f;
    // Neutral is gear 0, so going from first or second to neutral counts as a down-shift and takes
    // downShiftTime, even when an up command caused it.
    gs->down = target <= gs->gear;
    return 0;
}

// Codes used here: 0 after a reset, 1 an up-shift, 2 a down-shift, 3 a dog that would not come out
// or a crunch. A shift ending in neutral leaves the last code standing.
static void KartSetResults(KartGearboxState* gs, int result)
{
    for (int32_t& r : gs->result)
        r = result;
}

// Neutral sits between first and second, so from neutral up selects 2 and down selects 1. In first
// a down command does nothing, and in top gear the target g + 1 is refused by KartGearboxSelect.
static void KartCommand(LocalKart* kart)
{
    const KartInputs* in = &kart->inputs;
    if (!in->gearPending || in->gearValue == 0)
        return;
    const int v = in->gearLever ? in->gearValue : 0;
    const int g = kart->gearboxState.gear;
    const bool fast = kart->speed >= kNeutralSpeed;
    if (in->gearValue > 0) {
        if (g == 0)
            KartGearboxSelect(kart, 2, v);
        else if (g == 1)
            KartGearboxSelect(kart, fast ? 2 : 0, v);
        else
            KartGearboxSelect(kart, g + 1, v);
    } else {
        if (g == 0)
            KartGearboxSelect(kart, 1, v);
        else if (g == 2)
            KartGearboxSelect(kart, fast ? 1 : 0, v);
        else if (g > 2)
            KartGearboxSelect(kart, g - 1, v);
    }
}

// At most one phase runs per step. Time beyond a phase's end is carried into the next, so the
// length of a shift does not grow with the step size.
static void KartShiftPhase(LocalKart* kart, float dt)
{
    KartGearboxState* gs = &kart->gearboxState;
    const KartGearbox* gb = &kart->gearbox;
    switch (gs->phase) {
    case KART_SHIFT_DISENGAGE: {
        gs->timer += dt;
        if (gs->timer < gb->disengageTime) {
            gs->torqueSum += KartDogTorque(kart);
            gs->torqueCount++;
            break;
        }
        // When the first step already exceeds disengageTime no sample was taken; the mean is then
        // 0 rather than a division by zero.
        const float mean = gs->torqueCount ? gs->torqueSum / gs->torqueCount : 0.0f;
        gs->torqueMin = std::min(gs->torqueMin, mean);
        gs->torqueMax = std::max(gs->torqueMax, mean);
        gs->torqueStats++;
        if (mean > gb->disengageMaxTorque) {
            // The shift is given up with the old gear still engaged, since disengaged was not set.
            KartSetResults(gs, 3);
            gs->shifting = 0;
            gs->phase = 0;
            break;
        }
        gs->disengaged = 1;
        gs->phase = KART_SHIFT_MOVE;
        gs->timer -= gb->disengageTime;
        break;
    }
    case KART_SHIFT_MOVE: {
        // Set again here because a shift out of neutral enters at this phase without passing
        // through the disengaging one.
        gs->disengaged = 1;
        gs->timer += dt;
        const float t = gs->down ? gb->downShiftTime : gb->upShiftTime;
        if (gs->timer < t)
            break;
        // Neutral has no dog to engage, so the shift ends here without a speed check.
        if (gs->target == 0) {
            gs->timer = t;
            gs->gear = 0;
            gs->disengaged = gs->shifting = gs->phase = 0;
        } else {
            gs->phase = KART_SHIFT_ENGAGE;
            gs->speedDiffSum = 0.0f;
            gs->speedDiffCount = 0;
            gs->timer -= t;
        }
        break;
    }
    case KART_SHIFT_ENGAGE: {
        gs->timer += dt;
        if (gs->timer < gb->engageTime) {
            gs->speedDiffSum += KartDogSpeedDiff(kart);
            gs->speedDiffCount++;
            break;
        }
        // The sign is removed after averaging, so differences of -10 and +10 within the window
        // cancel to 0.
        const float mean = std::fabs(gs->speedDiffCount ? gs->speedDiffSum / gs->speedDiffCount : gs->speedDiffSum);
        gs->speedDiffMin = std::min(gs->speedDiffMin, mean);
        gs->speedDiffMax = std::max(gs->speedDiffMax, mean);
        gs->speedDiffStats++;
        // Too large a speed difference only changes the reported code; the target gear is engaged
        // all the same.
        KartSetResults(gs, mean > gb->engageMaxSpeedDiff ? 3 : (gs->down ? 2 : 1));
        gs->disengaged = gs->shifting = 0;
        gs->gear = gs->target;
        gs->phase = 0;
        gs->timer = gb->engageTime;
        break;
    }
    case KART_SHIFT_WAIT:
        // While the dog is overloaded the shift stays pending only as long as the lever is held
        // the same way; letting go cancels it. Once the load falls, disengaging starts with a
        // fresh timer.
        if (KartDogTorque(kart) > gb->disengageMaxTorque) {
            const KartInputs* in = &kart->inputs;
            if (!(in->gearLever && in->gearValue == gs->lever)) {
                gs->shifting = gs->phase = 0;
                gs->timer = 0.0f;
            }
        } else {
            gs->timer = 0.0f;
            gs->phase = KART_SHIFT_DISENGAGE;
        }
        break;
    default:
        break;
    }
}

static void KartLeverStart(KartGearboxState* gs, int value, bool keepHand)
{
    gs->leverReleased = 0;
    gs->leverDirection = value > 0 ? 1 : -1;
    gs->handPhase = KART_ANIM_BLENDING_IN;
    if (!keepHand)
        gs->handPosition = 0.0f;
    gs->leverPosition = 0.0f;
}

// Moves the hand and lever from the raw gear input, whether or not the gearbox accepted a shift:
// the hand reaches out, the lever goes to its end, returns when released, and the hand withdraws.
static void KartLeverStep(LocalKart* kart, float dt)
{
    KartGearboxState* gs = &kart->gearboxState;
    const int value = kart->inputs.gearValue;
    if (gs->leverDirection == 0) {
        if (value != 0)
            KartLeverStart(gs, value, false);
        return;
    }
    if (gs->handPhase == KART_ANIM_BLENDING_IN) {
        gs->handPosition += dt / kHandTime;
        if (gs->handPosition > 1.0f) {
            gs->handPosition = 1.0f;
            gs->handPhase = KART_ANIM_PLAYING;
        }
    } else if (gs->handPhase == KART_ANIM_BLENDING_OUT) {
        gs->handPosition -= dt / kHandTime;
        if (gs->handPosition < 0.0f) {
            gs->handPosition = 0.0f;
            gs->leverDirection = 0;
        }
        // A new pull while the hand withdraws keeps its position, so it turns back from there
        // instead of jumping to 0.
        if (value != 0)
            KartLeverStart(gs, value, true);
    } else if (!gs->leverReleased) {
        const float end = static_cast<float>(gs->leverDirection);
        const float step = kLeverRate * dt;
        gs->leverPosition =
            end > 0.0f ? std::min(end, gs->leverPosition + step) : std::max(end, gs->leverPosition - step);
        // The exact comparison holds because min and max return the end value itself once it is
        // reached.
        if (gs->leverPosition == end && value != gs->leverDirection)
            gs->leverReleased = 1;
    } else {
        const float step = kLeverRate * dt;
        gs->leverPosition += gs->leverPosition > 0.0f ? -step : step;
        // The product turns 0 or negative once the lever reaches or crosses the centre from either
        // side: direction -1 at position 0.05 gives -0.05, and the overshoot is set to 0.
        if (gs->leverDirection * gs->leverPosition <= 0.0f) {
            gs->handPhase = KART_ANIM_BLENDING_OUT;
            gs->leverPosition = 0.0f;
        }
    }
}

int KartGearboxStep(LocalKart* kart, float dt)
{
    KartGearboxState* gs = &kart->gearboxState;
    gs->clutch = kart->inputs.clutch;
    gs->throttle = kart->inputs.throttle;
    const int gears = KartGearCount(kart);
    if (gears == 0)
        return 1;
    // The command comes before the phase, so a new shift already uses this step's time.
    KartCommand(kart);
    if (gs->shifting)
        KartShiftPhase(kart, dt);
    // A gear stays broken once its damage reaches 1; KartGearboxReset clears neither the damage
    // nor the flag.
    for (int g = 1; g <= gears; g++) {
        if (gs->damage[g] >= 1.0)
            gs->broken[g] = 1;
    }
    KartLeverStep(kart, dt);
    return 0;
}

int KartGearboxReset(LocalKart* kart)
{
    KartGearboxState* gs = &kart->gearboxState;
    const KartGearbox* gb = &kart->gearbox;
    const int gears = KartGearCount(kart);
    for (int g = 1; g <= gears; g++) {
        // Gear g takes its choice from slot g - 1. The clamp keeps a choice outside the ratio list
        // within it.
        const int choice = std::clamp(gb->gearCurrent[g - 1], 0, std::max(gb->ratioCount - 1, 0));
        const KartGearRatio& r = gb->ratios[choice];
        gs->ratio[g] = r.b != 0 ? static_cast<float>(r.a) / static_cast<float>(r.b) : 0.0f;
    }
    gs->gear = 0;
    gs->disengaged = gs->shifting = gs->phase = 0;
    gs->target = gs->down = gs->lever = 0;
    gs->timer = 0.0f;
    KartSetResults(gs, 0);
    // The extremes start reversed, so the first measured mean replaces both the minimum and the
    // maximum.
    gs->torqueMin = gs->speedDiffMin = FLT_MAX;
    gs->torqueMax = gs->speedDiffMax = -FLT_MAX;
    gs->torqueStats = gs->speedDiffStats = 0;
    gs->leverDirection = gs->handPhase = gs->leverReleased = 0;
    gs->handPosition = gs->leverPosition = 0.0f;
    return 0;
}
