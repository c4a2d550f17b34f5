// The pedals round a gear change, as a semi-automatic gearbox and the shift
// help both drive them: the actions (declutch, lift, blip) ramp in over the
// end of the phase before the change, hold through it and ramp out after.
// Times is either record with the declutch, reclutch, lift and blip times
// and the lift and blip throttles; the pedals are the clutch (1 open) and the
// throttle in the caller's own type, each only ever moved toward an action.
#pragma once

#include "engine/vehicles/car/car_drive_state.h"

#include <algorithm>

// Progress of an action of time tx ramping over the last tx of a phase of
// length d at time t.
inline float CarRampLate(float t, float d, float tx)
{
    if (t < d - tx)
        return 0.0f;
    return tx > 0.0f ? std::min((t - (d - tx)) / tx, 1.0f) : 1.0f;
}

// Progress of an action of time tx ramping over the first tx of a phase.
inline float CarRampEarly(float t, float tx)
{
    return tx > 0.0f ? std::min(t / tx, 1.0f) : 1.0f;
}

template <class P> void CarPedalRaise(P* pedal, float v)
{
    *pedal = std::max(*pedal, static_cast<P>(v));
}

template <class P> void CarPedalLower(P* pedal, float v)
{
    *pedal = std::min(*pedal, static_cast<P>(v));
}

// The phase before the change (after false) or after it at time t: its
// length, the longest time of the actions (the clutch opening over the
// declutch time before, closing over the reclutch time after).
template <class Times, class P>
float CarPedalsRamp(bool after, int actions, float t, const Times& s, P* clutch, P* throttle)
{
    const float clutchTime = after ? s.reclutchTime : s.declutchTime;
    float len = 0.0f;
    if (actions & CAR_ACT_DECLUTCH)
        len = std::max(len, clutchTime);
    if (actions & CAR_ACT_LIFT)
        len = std::max(len, s.liftTime);
    if (actions & CAR_ACT_BLIP)
        len = std::max(len, s.blipTime);
    // How far an action of time tx is on, and how far off, each from its own
    // ramp: 1 - (1 - x) need not be x in floats.
    const auto on = [&](float tx) { return after ? 1.0f - CarRampEarly(t, tx) : CarRampLate(t, len, tx); };
    const auto off = [&](float tx) { return after ? CarRampEarly(t, tx) : 1.0f - CarRampLate(t, len, tx); };
    if (actions & CAR_ACT_DECLUTCH)
        CarPedalRaise(clutch, on(clutchTime));
    if (actions & CAR_ACT_LIFT)
        CarPedalLower(throttle, (1.0f - s.liftThrottle) * off(s.liftTime) + s.liftThrottle);
    if (actions & CAR_ACT_BLIP)
        CarPedalRaise(throttle, on(s.blipTime) * s.blipThrottle);
    return len;
}

// The actions held in full while the gears change.
template <class Times, class P> void CarPedalsHold(int actions, const Times& s, P* clutch, P* throttle)
{
    if (actions & CAR_ACT_DECLUTCH)
        *clutch = 1;
    if (actions & CAR_ACT_LIFT)
        CarPedalLower(throttle, s.liftThrottle);
    if (actions & CAR_ACT_BLIP)
        CarPedalRaise(throttle, s.blipThrottle);
}
