// Frame constructions of the suspension and steering solvers.
#include "engine/vehicles/car/car_kin.h"

#include <cmath>

Vec3 KinUnit(const Vec3& v, const Vec3& fallback)
{
    Vec3 r;
    if (Vec3Normalize(&r, &v) != 0)
        return fallback;
    return r;
}

Vec3 KinCrossUnit(const Vec3& a, const Vec3& b)
{
    const Vec3 c = Cross(a, b);
    Vec3 r;
    if (Vec3Normalize(&r, &c) == 0)
        return r;
    // The basis axis least aligned with a gives a well-conditioned normal.
    const float ax = std::fabs(a.x), ay = std::fabs(a.y), az = std::fabs(a.z);
    Vec3 e = {1.0f, 0.0f, 0.0f};
    if (ay <= ax && ay <= az)
        e = {0.0f, 1.0f, 0.0f};
    else if (az <= ax && az <= ay)
        e = {0.0f, 0.0f, 1.0f};
    return KinUnit(Cross(a, e), {0.0f, 1.0f, 0.0f});
}

Mat4 KinFrame(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin)
{
    Mat4 m;
    Mat4FromAxes(&m, &x, &y, &z);
    SetOrigin(&m, origin);
    return m;
}

Mat4 KinAim(const Vec3& a, const Vec3& b)
{
    // The rotation of Mat4FromDirection with no roll, transposed, written
    // out: the solvers aim rods and shocks many times per pass, and the
    // library's roll would cost a sine and a cosine each time.
    Mat4 m;
    Mat4Identity(&m);
    SetOrigin(&m, a);
    const Vec3 d = b - a;
    Vec3 n;
    if (Vec3Normalize(&n, &d) != 0)
        return m;
    // Within about 5.7 degrees of vertical, world up is useless as a
    // reference; the horizontal axis opposite the tilt takes its place.
    Vec3 up = {0.0f, 1.0f, 0.0f};
    if (std::sqrt(static_cast<double>(n.x * n.x + n.z * n.z)) < 0.1)
        up = {-n.y, 0.0f, 0.0f};
    const Vec3 side = Cross(up, n);
    Vec3 x;
    if (Vec3Normalize(&x, &side) != 0)
        return m;
    const Vec3 y = Cross(n, x);
    return KinFrame(x, y, n, a);
}

Mat4 KinHinge(const Vec3& origin, const Vec3& axis, const Vec3& target)
{
    const Vec3 y = KinCrossUnit(axis, target - origin);
    return KinFrame(Cross(y, axis), y, axis, origin);
}

Mat4 KinDesignArm(const Vec3& b0, const Vec3& b1, const Vec3& q)
{
    const Vec3 o = {(b0.x + b1.x) * 0.5f, (b0.y + b1.y) * 0.5f, (b0.z + b1.z) * 0.5f};
    const Vec3 z = KinUnit(b1 - b0, {0.0f, 0.0f, 1.0f});
    return KinHinge(o, z, q);
}

Mat4 KinThreePoint(const Vec3& p0, const Vec3& p1, const Vec3& p2)
{
    const Vec3 y = KinUnit(p1 - p0, {0.0f, 1.0f, 0.0f});
    const Vec3 x = KinCrossUnit(y, p2 - p0);
    return KinFrame(x, y, Cross(x, y), p0);
}

Mat4 KinPairFrame(const Vec3& a, const Vec3& b, const Vec3& up)
{
    const Vec3 x = KinUnit(b - a, {1.0f, 0.0f, 0.0f});
    const Vec3 z = KinCrossUnit(x, up);
    const Vec3 o = {(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f, (a.z + b.z) * 0.5f};
    return KinFrame(x, Cross(z, x), z, o);
}
