// Intersection and distance queries in single precision; square roots go
// through double like everywhere in the maths library.
#include "engine/core/intersect.h"

#include <cmath>

static float SqrtF(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

int MthRaySphere(const Vec3* origin, const Vec3* direction, const Vec3* centre, float radius, float* t)
{
    Vec3 delta;
    Vec3Sub(&delta, origin, centre);
    float k2, k1, k0;
    Vec3Dot(&k2, direction, direction);
    Vec3Dot(&k1, direction, &delta);
    k1 *= 2.0f;
    Vec3Dot(&k0, &delta, &delta);
    k0 -= radius * radius;
    // No direction, no ray: the roots below would be 0 / 0.
    if (k2 == 0.0f)
        return 1;
    const float disc = k1 * k1 - 4.0f * k2 * k0;
    if (disc < 0.0f)
        return 1;
    const float h = SqrtF(disc);
    const float t1 = (-k1 - h) / (2.0f * k2);
    const float t2 = (-k1 + h) / (2.0f * k2);
    if (t2 < 0.0f)
        return 1;
    *t = t1 >= 0.0f ? t1 : t2;
    return 0;
}

int MthRayTriangle(const Vec3* origin, const Vec3* direction, const Vec3* p0, const Vec3* p1, const Vec3* p2, float* w0,
                   float* w1, float* w2, float* t)
{
    Vec3 e1, e2, pv, tv, qv;
    Vec3Sub(&e1, p1, p0);
    Vec3Sub(&e2, p2, p0);
    Vec3Cross(&pv, direction, &e2);
    float det;
    Vec3Dot(&det, &e1, &pv);
    // An absolute threshold: parallel rays and degenerate triangles alike.
    if (static_cast<double>(det) > -0.0001 && static_cast<double>(det) < 0.0001)
        return 0;
    const float inv = 1.0f / det;
    Vec3Sub(&tv, origin, p0);
    float u;
    Vec3Dot(&u, &tv, &pv);
    u *= inv;
    if (u < 0.0f || u > 1.0f)
        return 0;
    Vec3Cross(&qv, &tv, &e1);
    float v;
    Vec3Dot(&v, direction, &qv);
    v *= inv;
    if (v < 0.0f || u + v > 1.0f)
        return 0;
    float hit;
    Vec3Dot(&hit, &e2, &qv);
    *w0 = 1.0f - u - v;
    *w1 = u;
    *w2 = v;
    *t = hit * inv;
    return 1;
}

double MthTriangleArea(const Vec3* p0, const Vec3* p1, const Vec3* p2)
{
    Vec3 e1, e2;
    Vec3Sub(&e1, p1, p0);
    Vec3Sub(&e2, p2, p0);
    const double ax = e1.x, ay = e1.y, az = e1.z;
    const double bx = e2.x, by = e2.y, bz = e2.z;
    const double cx = ay * bz - az * by;
    const double cy = az * bx - ax * bz;
    const double cz = ax * by - ay * bx;
    return std::sqrt(cx * cx + cy * cy + cz * cz) * 0.5;
}

int MthLineIntersect2D(const Vec3* p, const Vec3* dp, const Vec3* q, const Vec3* dq, float* s, float* t)
{
    const float k = dp->z * dq->x - dp->x * dq->z;
    // k is |dp| |dq| sin(angle): crossing needs the sine above 0.001.
    if (!(k * k > 0.000001f * (dp->x * dp->x + dp->z * dp->z) * (dq->x * dq->x + dq->z * dq->z)))
        return 1;
    const float dx = q->x - p->x;
    const float dz = q->z - p->z;
    const float inv = 1.0f / k;
    *s = (dz * dq->x - dx * dq->z) * inv;
    *t = (dz * dp->x - dx * dp->z) * inv;
    return 0;
}

int MthSegIntersect2D(const Vec3* a0, const Vec3* a1, const Vec3* b0, const Vec3* b1, float* s, float* t)
{
    Vec3 da, db;
    Vec3Sub(&da, a1, a0);
    Vec3Sub(&db, b1, b0);
    return MthLineIntersect2D(a0, &da, b0, &db, s, t);
}

int MthCircleIntersect2D(float x1, float y1, float r1, float x2, float y2, float r2, float* out)
{
    const float dx = x2 - x1, dy = y2 - y1;
    const float dist = SqrtF(dx * dx + dy * dy);
    if (dist > r1 + r2) {
        const float ux = dx / dist, uy = dy / dist;
        out[0] = x1 + ux * r1;
        out[1] = y1 + uy * r1;
        out[2] = x2 - ux * r2;
        out[3] = y2 - uy * r2;
        return 1;
    }
    if (std::fabs(r1 - r2) > dist)
        return 0;
    if (dist == 0.0f) // with equal radii: the same circle, no single crossing
        return 0;
    const float ux = dx / dist, uy = dy / dist;
    const float a = (r1 * r1 - r2 * r2 + dist * dist) / (2.0f * dist);
    // Touching circles can leave r1^2 - a^2 a rounding error below zero.
    float hh = r1 * r1 - a * a;
    if (hh < 0.0f)
        hh = 0.0f;
    const float h = SqrtF(hh);
    const float bx = x1 + a * ux, by = y1 + a * uy;
    out[0] = bx + h * uy;
    out[1] = by - h * ux;
    out[2] = bx - h * uy;
    out[3] = by + h * ux;
    return 2;
}

// The parameter of the foot of p on the line a + u*d, clamped to the segment
// when asked. A zero d has no direction to project on: its foot is a.
static float FootParam(const Vec3* p, const Vec3* a, const Vec3* d, bool clamp)
{
    Vec3 ap;
    Vec3Sub(&ap, p, a);
    float num, den;
    Vec3Dot(&num, &ap, d);
    Vec3Dot(&den, d, d);
    float u = den != 0.0f ? num / den : 0.0f;
    if (clamp)
        u = u < 0.0f ? 0.0f : (u > 1.0f ? 1.0f : u);
    return u;
}

// |(p - a) - u*d|
static float OffLine(const Vec3* p, const Vec3* a, const Vec3* d, float u)
{
    Vec3 off;
    Vec3Sub(&off, p, a);
    Vec3MulAdd(&off, &off, d, -u);
    float len;
    Vec3Length(&len, &off);
    return len;
}

int MthPointSegmentClosest(const Vec3* p, const Vec3* a, const Vec3* b, float* distance, Vec3* closest)
{
    Vec3 d, c;
    Vec3Sub(&d, b, a);
    Vec3MulAdd(&c, a, &d, FootParam(p, a, &d, true));
    *distance = Vec3DistanceF(p, &c);
    *closest = c;
    return 0;
}

int MthPointLineParam(const Vec3* p, const Vec3* a, const Vec3* b, float* distance, float* t)
{
    Vec3 d;
    Vec3Sub(&d, b, a);
    const float u = FootParam(p, a, &d, false);
    *distance = OffLine(p, a, &d, u);
    *t = u;
    return 0;
}

int MthPointLineDistance(const Vec3* p, const Vec3* o, const Vec3* d, float* distance, float* t)
{
    const float u = FootParam(p, o, d, false);
    *distance = OffLine(p, o, d, u);
    *t = u;
    return 0;
}
