// The bike step's own inline helpers over the shared vector operators:
// dynamics-library vectors, the ground frame and rate-limited moves.
#pragma once

#include "engine/core/vec_ops.h"

#include <ode/ode.h>

#include <cmath>

inline Vec3 V3(const dReal* v)
{
    return Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}
// Ground frame (right, n, forward) from a unit normal and a forward hint;
// falls back on the given right axis when the two are parallel.
inline Mat4 GroundFrameOf(Vec3 n, Vec3 forward, Vec3 fallbackRight, Vec3 origin)
{
    Vec3 r;
    Vec3 f;
    if (TryUnit(&r, Cross(n, forward))) {
        f = Cross(r, n);
    } else {
        r = fallbackRight;
        f = Unit(Cross(r, n), Vec3{0.0f, 0.0f, 1.0f});
        r = Cross(n, f);
    }
    return Frame(r, n, f, origin);
}
// Moves value toward target by at most rate, never past it.
inline double MoveToward(double value, double target, double rate)
{
    if (value < target)
        return value + rate < target ? value + rate : target;
    return value - rate > target ? value - rate : target;
}
