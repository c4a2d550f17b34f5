// Driving aids and the hold spring.
#include "engine/vehicles/veh_aids.h"

#include <algorithm>

float VehBrakeHelpTarget(float slip, float peak)
{
    // Both values are negative while braking, so the knee lies above the peak: a peak of -0.1 puts
    // it at -0.07, and a slip of -0.085 then gives 1 - 0.015 / 0.03 = 0.5.
    const float knee = 0.7f * peak;
    if (slip >= knee)
        return 1.0f;
    if (slip < peak)
        return 0.0f;
    // peak == knee only for a zero peak, caught by the tests above.
    return 1.0f - (slip - knee) / (peak - knee);
}

float VehBrakeHelpRamp(float limit, float target, float rate, float dt)
{
    const float step = rate * dt;
    // rate x dt must not be negative, or the bounds cross and std::clamp is undefined.
    return std::clamp(target, limit - step, limit + step);
}

float VehTractionLimit(float throttle, float slip, float peak)
{
    if (!(slip > 0.8f * peak))
        return throttle;
    // For a peak of 0.1 the cap is 1 at slip 0.08, 0.5 at 0.1 and 0 from 0.12 on; a zero peak
    // takes the 0 branch and so skips the division.
    const float cap = slip <= 1.2f * peak ? 1.0f - (slip - 0.8f * peak) / (1.2f * peak - 0.8f * peak) : 0.0f;
    return std::min(throttle, cap);
}

float VehAutoIdle(float throttle, float n, float minSpeed, float maxSpeed, float idleThrottle)
{
    if (!(n < maxSpeed))
        return throttle;
    if (n <= minSpeed)
        return std::max(throttle, idleThrottle);
    // Only speeds strictly between the two limits get here, so the divisor is above zero.
    return std::max(throttle, (1.0f - (n - minSpeed) / (maxSpeed - minSpeed)) * idleThrottle);
}

float VehAutoClutch(float clutch, float n, float minSpeed, float maxSpeed)
{
    if (!(n < maxSpeed))
        return clutch;
    if (n <= minSpeed)
        return 1.0f;
    return std::max(clutch, 1.0f - (n - minSpeed) / (maxSpeed - minSpeed));
}

Vec3 VehHoldForce(int mode, const Vec3* position, const Vec3* hold, const Vec3* velocity)
{
    auto axis = [](float p, float h, float v) {
        // A spring and damper per axis: at rest the force saturates 0.5 from the hold point.
        return std::clamp((p - h) * -10000.0f - v * 1000.0f, -5000.0f, 5000.0f);
    };
    Vec3 f = {axis(position->x, hold->x, velocity->x), axis(position->y, hold->y, velocity->y),
              axis(position->z, hold->z, velocity->z)};
    if (mode == 2)
        f.y = 0.0f;
    return f;
}
