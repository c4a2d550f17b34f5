// Frames and small measures the rider model's steps share: the chassis and
// seat frames, Euler angles in the core's convention, the bike's pitch, and
// when a wheel counts as clear of or down on the ground.
#pragma once

#include "engine/bike/bike_step.h"
#include "engine/bike/bike_step_math.h"
#include "engine/bike/local_bike.h"
#include "engine/core/rotation.h"
#include "engine/physics/phys_file.h"

#include <cmath>

// The bike frame on the chassis body: the geometry's points are given in it.
inline Mat4 RiderChassisPose(const LocalBike* bike)
{
    const Vec3 c = bike->massState.set ? bike->massState.chassisCentre : bike->geometry.chassisMass;
    return BikeChassisPoseAt(bike, &c);
}

// m moved to its own point p.
inline Mat4 RiderTranslated(const Mat4& m, Vec3 p)
{
    Mat4 out = m;
    const Vec3 o = PointFromFrame(m, p);
    out.m[3] = o.x, out.m[7] = o.y, out.m[11] = o.z;
    return out;
}

inline Vec3 RiderEuler(const Mat4& m)
{
    Vec3 e;
    Mat4ToEuler(&e, &m);
    return e;
}

// Nose-up pitch of the chassis about its own lateral axis, degrees; 0 when
// the lateral axis stands vertical.
inline float RiderChassisPitch(const Mat4& chassis)
{
    const Vec3 a = Col(chassis, 0), f = Col(chassis, 2);
    const Vec3 u = Unit(Cross(a, Vec3{0.0f, 1.0f, 0.0f}), f);
    const Vec3 b = Cross(u, a);
    return static_cast<float>(std::atan2(Dot(f, b), Dot(f, u)) * MTH_RAD_TO_DEG);
}

// Ground found under the wheel and the gap wide, or opening.
inline bool RiderWheelClear(const BikeWheelContact& c)
{
    return c.probe_hit && (c.min_gap > 0.5f || (c.min_gap > 0.2f && c.gap_rate > 0.0f));
}

inline bool RiderWheelDown(const BikeWheelContact& c)
{
    return c.probe_hit && c.min_gap < 0.2f;
}

inline double RiderClamp(double v, double lo, double hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}
