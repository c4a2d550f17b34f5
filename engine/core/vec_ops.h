// Inline vector and frame helpers for the vehicle steps (bike, kart, car):
// operators and small functions over Vec3 and Mat4 frames, so that the hot
// path of the 2 ms step stays free of calls. Every normalisation that can
// meet a vanishing vector takes a fixed fallback instead of producing NaN.
// Single precision throughout: the stored world hashes depend on it. Dot,
// Cross, the difference, Col and Clampf pass through to maths.h, their home.
#pragma once

#include "engine/core/maths_inline.h"

#include <cmath>

inline Vec3 operator+(Vec3 a, Vec3 b)
{
    return Vec3{a.x + b.x, a.y + b.y, a.z + b.z};
}
inline Vec3 operator-(Vec3 a, Vec3 b)
{
    Vec3 d;
    Vec3Sub(&d, &a, &b);
    return d;
}
inline Vec3 operator-(Vec3 a)
{
    return Vec3{-a.x, -a.y, -a.z};
}
inline Vec3 operator*(Vec3 a, float s)
{
    return Vec3{a.x * s, a.y * s, a.z * s};
}
inline float Dot(Vec3 a, Vec3 b)
{
    float d;
    Vec3Dot(&d, &a, &b);
    return d;
}
inline Vec3 Cross(Vec3 a, Vec3 b)
{
    Vec3 c;
    Vec3Cross(&c, &a, &b);
    return c;
}
inline bool Finite(Vec3 a)
{
    return MthFinite(a.x, a.y, a.z);
}
inline float Length(Vec3 a)
{
    return std::sqrt(Dot(a, a));
}
// Whether a length l is long enough and finite to divide by: one test of a
// range, not a chain of two branches (a NaN fails both bounds).
inline bool UsableLength(float l)
{
    return (l > 1e-12f) & (l < HUGE_VALF);
}
// Unit a; fallback when a has no usable length.
inline Vec3 Unit(Vec3 a, Vec3 fallback)
{
    const float l = Length(a);
    if (!UsableLength(l))
        return fallback;
    return a * (1.0f / l);
}
inline bool TryUnit(Vec3* out, Vec3 a)
{
    const float l = Length(a);
    if (!UsableLength(l))
        return false;
    *out = a * (1.0f / l);
    return true;
}
inline Vec3 Col(const Mat4& m, int c)
{
    return Mat4Column(m, c);
}
inline Vec3 Origin(const Mat4& m)
{
    return Vec3{m.m[3], m.m[7], m.m[11]};
}
inline void SetOrigin(Mat4* m, Vec3 o)
{
    m->m[3] = o.x;
    m->m[7] = o.y;
    m->m[11] = o.z;
}
// Three floats of a record or an array.
inline Vec3 Vec3Of(const float* p)
{
    return Vec3{p[0], p[1], p[2]};
}
// A frame with the given axes as columns and origin o.
inline Mat4 Frame(Vec3 x, Vec3 y, Vec3 z, Vec3 o)
{
    Mat4 m;
    m.m[0] = x.x, m.m[1] = y.x, m.m[2] = z.x, m.m[3] = o.x;
    m.m[4] = x.y, m.m[5] = y.y, m.m[6] = z.y, m.m[7] = o.y;
    m.m[8] = x.z, m.m[9] = y.z, m.m[10] = z.z, m.m[11] = o.z;
    m.m[12] = 0, m.m[13] = 0, m.m[14] = 0, m.m[15] = 1;
    return m;
}
// The unrotated frame at o.
inline Mat4 FrameAt(Vec3 o)
{
    return Frame(Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}, o);
}
// a x b by value, and the inverse of a rigid frame (rotation and translation).
inline Mat4 Mul(const Mat4& a, const Mat4& b)
{
    Mat4 m;
    Mat4Mul(&m, &a, &b);
    return m;
}
inline Mat4 InverseRigid(const Mat4& a)
{
    Mat4 m;
    Mat4InverseRigid(&m, &a);
    return m;
}
// World vector into the frame's axes, and back; points likewise.
inline Vec3 ToFrame(const Mat4& m, Vec3 v)
{
    return Vec3{Dot(Col(m, 0), v), Dot(Col(m, 1), v), Dot(Col(m, 2), v)};
}
inline Vec3 FromFrame(const Mat4& m, Vec3 v)
{
    return Col(m, 0) * v.x + Col(m, 1) * v.y + Col(m, 2) * v.z;
}
inline Vec3 PointToFrame(const Mat4& m, Vec3 p)
{
    return ToFrame(m, p - Origin(m));
}
inline Vec3 PointFromFrame(const Mat4& m, Vec3 p)
{
    return Origin(m) + FromFrame(m, p);
}
inline float Clampf(float v, float lo, float hi)
{
    return MthClamp(v, lo, hi);
}
