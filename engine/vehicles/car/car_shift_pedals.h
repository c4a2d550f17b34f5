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

// The phase before the change at time t: its length, the longest time of
// the actions.
template <class Times, class P> float CarPedalsBefore(int actions, float t, const Times& s, P* clutch, P* throttle)
{
    float len = 0.0f;
    if (actions & CAR_ACT_DECLUTCH)
        len = std::max(len, s.declutchTime);
    if (actions & CAR_ACT_LIFT)
        len = std::max(len, s.liftTime);
    if (actions & CAR_ACT_BLIP)
        len = std::max(len, s.blipTime);
    if (actions & CAR_ACT_DECLUTCH)
        CarPedalRaise(clutch, CarRampLate(t, len, s.declutchTime));
    if (actions & CAR_ACT_LIFT)
        CarPedalLower(throttle, (1.0f - s.liftThrottle) * (1.0f - CarRampLate(t, len, s.liftTime)) + s.liftThrottle);
    if (actions & CAR_ACT_BLIP)
        CarPedalRaise(throttle, CarRampLate(t, len, s.blipTime) * s.blipThrottle);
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

// The phase after the change at time t: its length, the longest time of the
// actions (the clutch closing over the reclutch time).
template <class Times, class P> float CarPedalsAfter(int actions, float t, const Times& s, P* clutch, P* throttle)
{
    float len = 0.0f;
    if (actions & CAR_ACT_DECLUTCH)
        len = std::max(len, s.reclutchTime);
    if (actions & CAR_ACT_LIFT)
        len = std::max(len, s.liftTime);
    if (actions & CAR_ACT_BLIP)
        len = std::max(len, s.blipTime);
    if (actions & CAR_ACT_DECLUTCH)
        CarPedalRaise(clutch, 1.0f - CarRampEarly(t, s.reclutchTime));
    if (actions & CAR_ACT_LIFT)
        CarPedalLower(throttle, (1.0f - s.liftThrottle) * CarRampEarly(t, s.liftTime) + s.liftThrottle);
    if (actions & CAR_ACT_BLIP)
        CarPedalRaise(throttle, (1.0f - CarRampEarly(t, s.blipTime)) * s.blipThrottle);
    return len;
}
