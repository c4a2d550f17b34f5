// Small inline helpers beside maths.h, shared by the engine and the game
// module: clamping, finiteness checks, and matrix columns and views. Kept out
// of maths.h so that the many files that need only its records do not build
// against <cmath>.
#pragma once

#include "engine/core/maths.h"

#include <cmath>

// v held to [lo, hi]. Compared with lo first: lo wins when lo > hi, and a NaN
// comes back as it went in.
template <class T> constexpr T MthClamp(T v, T lo, T hi)
{
    return v < lo ? lo : (v > hi ? hi : v);
}

// Whether every one of the values is a number and finite.
template <class... T> bool MthFinite(T... v)
{
    return (std::isfinite(v) && ...);
}

// v, or 0 when it is no number or infinite: a value from outside that is no
// number falls back to the neutral one rather than poisoning what follows.
inline float MthFiniteOrZero(float v)
{
    return std::isfinite(v) ? v : 0.0f;
}
inline double MthFiniteOrZero(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

// Column c of the upper three rows: axis c of the frame, its origin for c = 3.
inline Vec3 Mat4Column(const Mat4& m, int c)
{
    return Vec3{m.m[c], m.m[4 + c], m.m[8 + c]};
}

// Sixteen floats of a record or an array, read in place as a Mat4.
inline const Mat4* Mat4View(const float* m)
{
    return reinterpret_cast<const Mat4*>(m);
}
