// Euler angles, quaternions, planes and 2-D transforms over the conventions of
// maths.h. Angle computations run in double and are stored as float degrees.
#include "engine/core/rotation.h"

#include <cmath>

static float SqrtF(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

static float ToDegrees(double radians)
{
    return static_cast<float>(radians * MTH_RAD_TO_DEG);
}

// A sine or cosine that rounding pushed just past +-1 would turn asin into
// NaN; the angle it means is +-90.
static double ClampUnit(double v)
{
    return v > 1.0 ? 1.0 : (v < -1.0 ? -1.0 : v);
}

// ---- Euler angles ----

// r = x * y as Mat4Mul sums it, term for term, inlined where the factors
// are known.
[[gnu::always_inline]] static inline void MulKnown(float* r, const float* x, const float* y)
{
#pragma GCC unroll 4
    for (int row = 0; row < 4; row++) {
#pragma GCC unroll 4
        for (int c = 0; c < 4; c++)
            r[4 * row + c] =
                x[4 * row] * y[c] + x[4 * row + 1] * y[4 + c] + x[4 * row + 2] * y[8 + c] + x[4 * row + 3] * y[12 + c];
    }
}

void Mat4FromEuler(Mat4* m, float x, float y, float z)
{
    Mat4Identity(m);
    Mat4RotateY(m, y);
    Mat4RotateX(m, x);
    Mat4RotateZ(m, z);
}

void Mat4ToEuler(Vec3* out, const Mat4* m)
{
    Mat4 yawFrame, yawPitchFrame;
    Mat4ToEulerFrames(out, m, &yawFrame, &yawPitchFrame);
}

void Mat4ToEulerFrames(Vec3* out, const Mat4* m, Mat4* yawFrame, Mat4* yawPitchFrame)
{
    const float* e = m->m;
    const double m2 = e[2], m10 = e[10];
    // Near straight up or down the forward axis no longer shows the yaw; the
    // up axis does, with the roll folded into it.
    const double h = std::sqrt(m2 * m2 + m10 * m10);
    const double yaw =
        h >= 0.1 ? std::atan2(m2, m10) : std::atan2(static_cast<double>(e[1]), static_cast<double>(e[9]));
    const double pitch = std::asin(ClampUnit(-static_cast<double>(e[6])));
    const float y = ToDegrees(yaw);
    const float x = ToDegrees(pitch);

    // Undo yaw and pitch; what is left turns about Z only. The frames are
    // the identity turned by the yaw, then by the pitch, as Mat4RotateY and
    // Mat4RotateX turn it, with Mat4Mul's sums written out over the turns'
    // known zeros and ones: the same bits without the calls and copies (the
    // follower reads two poses' angles at every step of every remote
    // vehicle).
    float cy, sy, cx, sx;
    MthTurnOf(y, &cy, &sy);
    MthTurnOf(x, &cx, &sx);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const float turnY[16] = {cy, 0, sy, 0, 0, 1, 0, 0, -sy, 0, cy, 0, 0, 0, 0, 1};
    const float turnX[16] = {1, 0, 0, 0, 0, cx, -sx, 0, 0, sx, cx, 0, 0, 0, 0, 1};
    Mat4 yf, ypf;
    MulKnown(yf.m, identity, turnY);
    MulKnown(ypf.m, yf.m, turnX);
    *yawFrame = yf;
    *yawPitchFrame = ypf;
    // Of transpose(yawPitchFrame) x m only elements 1 and 5 are needed,
    // summed in Mat4Mul's order.
    const float* f = ypf.m;
    const float b1 = f[0] * e[1] + f[4] * e[5] + f[8] * e[9] + f[12] * e[13];
    const float b5 = f[1] * e[1] + f[5] * e[5] + f[9] * e[9] + f[13] * e[13];
    const double roll = -std::atan2(static_cast<double>(b1), static_cast<double>(b5));

    out->x = x;
    out->y = y;
    out->z = ToDegrees(roll);
}

void Mat4FromEulerXYZ(Mat4* m, float x, float y, float z)
{
    Mat4Identity(m);
    Mat4PreRotateX(m, x);
    Mat4PreRotateY(m, y);
    Mat4PreRotateZ(m, z);
}

void Mat4ToEulerAlt(Vec3* out, const Mat4* m)
{
    const float* e = m->m;
    float sy = -e[8];
    if (sy > 1.0f)
        sy = 1.0f;
    else if (sy < -1.0f)
        sy = -1.0f;
    const float cy = SqrtF(1.0f - sy * sy);
    const double y = std::atan2(static_cast<double>(sy), static_cast<double>(cy));
    double x, z;
    if (1.0 - std::fabs(static_cast<double>(sy)) > static_cast<double>(0.00001f)) {
        x = std::atan2(static_cast<double>(e[9] / cy), static_cast<double>(e[10] / cy));
        z = std::atan2(static_cast<double>(e[4] / cy), static_cast<double>(e[0] / cy));
    } else {
        // At y = +-90 x and z turn about the same axis: z folds into x.
        x = std::atan2(-static_cast<double>(e[6]), static_cast<double>(e[5]));
        z = 0.0;
    }
    out->x = ToDegrees(x);
    out->y = ToDegrees(y);
    out->z = ToDegrees(z);
}

// ---- quaternions ----

int QuatToMat4(Mat4* m, const Quat* q)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    float* e = m->m;
    e[0] = 1.0f - 2.0f * (y * y + z * z);
    e[1] = 2.0f * (x * y + z * w);
    e[2] = 2.0f * (x * z - y * w);
    e[4] = 2.0f * (x * y - z * w);
    e[5] = 1.0f - 2.0f * (x * x + z * z);
    e[6] = 2.0f * (y * z + x * w);
    e[8] = 2.0f * (x * z + y * w);
    e[9] = 2.0f * (y * z - x * w);
    e[10] = 1.0f - 2.0f * (x * x + y * y);
    return 0;
}

int QuatFromMat4(Quat* out, const Mat4* m)
{
    const float* e = m->m;
    const float trace = e[0] + e[5] + e[10];
    if (trace > 0.0f) {
        const float s = SqrtF(trace + 1.0f);
        const float f = 0.5f / s;
        out->w = s / 2.0f;
        out->x = (e[6] - e[9]) * f;
        out->y = (e[8] - e[2]) * f;
        out->z = (e[1] - e[4]) * f;
        return 0;
    }
    // Build from the largest diagonal element, the best-conditioned one.
    int i = 0;
    if (e[5] > e[0])
        i = 1;
    if (e[10] > e[5 * i])
        i = 2;
    const int j = (i + 1) % 3;
    const int k = (i + 2) % 3;
    auto at = [e](int r, int c) { return e[4 * r + c]; };
    const float s = SqrtF(at(i, i) - at(j, j) - at(k, k) + 1.0f);
    const float f = 0.5f / s;
    float v[3];
    v[i] = s / 2.0f;
    v[j] = (at(j, i) + at(i, j)) * f;
    v[k] = (at(k, i) + at(i, k)) * f;
    out->x = v[0];
    out->y = v[1];
    out->z = v[2];
    out->w = (at(j, k) - at(k, j)) * f;
    return 0;
}

float QuatDot(const Quat* a, const Quat* b)
{
    return a->x * b->x + a->y * b->y + a->z * b->z + a->w * b->w;
}

int QuatNormalize(Quat* dst, const Quat* src)
{
    const float len = SqrtF(QuatDot(src, src));
    if (!(len > 0.0f))
        return 1;
    dst->x = src->x / len;
    dst->y = src->y / len;
    dst->z = src->z / len;
    dst->w = src->w / len;
    return 0;
}

int QuatCopy(Quat* dst, const Quat* src)
{
    *dst = *src;
    return 0;
}

int QuatSlerp(Quat* out, const Quat* a, Quat* b, float t)
{
    float c = QuatDot(a, b);
    if (c < 0.0f) {
        // -b is the same rotation; taking it keeps the blend on the short arc.
        b->x = -b->x;
        b->y = -b->y;
        b->z = -b->z;
        b->w = -b->w;
        c = -c;
    }
    float wa, wb;
    if (1.0 - static_cast<double>(c) > 0.00001) {
        const float theta = static_cast<float>(std::acos(static_cast<double>(c)));
        const float inv = 1.0f / static_cast<float>(std::sin(static_cast<double>(theta)));
        wa = static_cast<float>(std::sin(static_cast<double>((1.0f - t) * theta))) * inv;
        wb = static_cast<float>(std::sin(static_cast<double>(t * theta))) * inv;
    } else if (t <= 0.0f) {
        QuatCopy(out, a);
        return 0;
    } else if (t >= 1.0f) {
        QuatCopy(out, b);
        return 0;
    } else {
        // Nearly equal: the arc is too short for sin(theta) to divide by.
        wa = 1.0f - t;
        wb = t;
    }
    const Quat r = {wa * a->x + wb * b->x, wa * a->y + wb * b->y, wa * a->z + wb * b->z, wa * a->w + wb * b->w};
    *out = r;
    return 0;
}

int QuatDerivative(Quat* out, const Quat* q, const Vec3* omega)
{
    const float x = q->x, y = q->y, z = q->z, w = q->w;
    const float ox = omega->x, oy = omega->y, oz = omega->z;
    out->x = 0.5f * (z * oy - w * ox - y * oz);
    out->y = 0.5f * (x * oz - z * ox - w * oy);
    out->z = 0.5f * (y * ox - x * oy - w * oz);
    out->w = 0.5f * (x * ox + y * oy + z * oz);
    return 0;
}

// ---- planes ----

static Vec3 PlaneNormal(const Plane* p)
{
    return {p->a, p->b, p->c};
}

int MthPlaneFrom3Points(Plane* out, const Vec3* p0, const Vec3* p1, const Vec3* p2)
{
    Vec3 e1, e2, n;
    Vec3Sub(&e1, p1, p0);
    Vec3Sub(&e2, p2, p0);
    Vec3Cross(&n, &e1, &e2);
    Vec3Normalize(&n, &n); // too short: the raw cross product stays
    return MthPlaneFromPointNormal(out, p0, &n);
}

int MthPlaneFromPointNormal(Plane* out, const Vec3* point, const Vec3* normal)
{
    float d;
    Vec3Dot(&d, normal, point);
    out->a = normal->x;
    out->b = normal->y;
    out->c = normal->z;
    out->d = -d;
    return 0;
}

float MthPlaneDistance(const Vec3* point, const Plane* plane)
{
    const Vec3 n = PlaneNormal(plane);
    float s;
    Vec3Dot(&s, &n, point);
    return s + plane->d;
}

double MthPlaneProject(const Plane* plane, const Vec3* point, Vec3* projection)
{
    const double s = MthPlaneDistance(point, plane);
    if (projection) {
        projection->x = static_cast<float>(point->x - plane->a * s);
        projection->y = static_cast<float>(point->y - plane->b * s);
        projection->z = static_cast<float>(point->z - plane->c * s);
    }
    return s;
}

int MthRayPlane(const Plane* plane, const Vec3* origin, const Vec3* direction, float* t, Vec3* point)
{
    const Vec3 n = PlaneNormal(plane);
    float k;
    Vec3Dot(&k, &n, direction);
    if (std::fabs(static_cast<double>(k)) < 0.001)
        return 1;
    const float hit = -MthPlaneDistance(origin, plane) / k;
    if (point)
        Vec3MulAdd(point, origin, direction, hit);
    *t = hit;
    return 0;
}

int Mat4Reflect(Mat4* m, const Plane* plane)
{
    const float a = plane->a, b = plane->b, c = plane->c, d = plane->d;
    float* e = m->m;
    e[0] = 1.0f - 2.0f * a * a;
    e[1] = -2.0f * a * b;
    e[2] = -2.0f * a * c;
    e[3] = -2.0f * a * d;
    e[4] = -2.0f * a * b;
    e[5] = 1.0f - 2.0f * b * b;
    e[6] = -2.0f * b * c;
    e[7] = -2.0f * b * d;
    e[8] = -2.0f * a * c;
    e[9] = -2.0f * b * c;
    e[10] = 1.0f - 2.0f * c * c;
    e[11] = -2.0f * c * d;
    e[12] = 0.0f;
    e[13] = 0.0f;
    e[14] = 0.0f;
    e[15] = 1.0f;
    return 0;
}

// ---- 2-D transforms ----

void Mth2DIdentity(Mat2D* m)
{
    for (int i = 0; i < 9; i++)
        m->m[i] = (i % 4 == 0) ? 1.0f : 0.0f;
}

void Mth2DCopy(Mat2D* dst, const Mat2D* src)
{
    if (dst != src)
        *dst = *src;
}

void Mth2DMul(Mat2D* dst, const Mat2D* a, const Mat2D* b)
{
    Mat2D r;
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++)
            r.m[3 * row + c] =
                a->m[3 * row] * b->m[c] + a->m[3 * row + 1] * b->m[3 + c] + a->m[3 * row + 2] * b->m[6 + c];
    *dst = r;
}

void Mth2DSetTranslation(Mat2D* m, float tu, float tv)
{
    m->m[2] = tu;
    m->m[5] = tv;
}

void Mth2DRotate(Mat2D* m, float degrees)
{
    const double rad = static_cast<double>(degrees) * MTH_DEG_TO_RAD;
    const float c = static_cast<float>(std::cos(rad));
    const float s = static_cast<float>(std::sin(rad));
    Mat2D r;
    Mth2DIdentity(&r);
    r.m[0] = c;
    r.m[1] = s;
    r.m[3] = -s;
    r.m[4] = c;
    Mth2DMul(m, m, &r);
}

void Mth2DTransformPoint(float* dst, const Mat2D* m, const float* src)
{
    const float u = src[0], v = src[1];
    dst[0] = m->m[0] * u + m->m[1] * v + m->m[2];
    dst[1] = m->m[3] * u + m->m[4] * v + m->m[5];
}

void Mth2DInvTransformPoint(float* dst, const Mat2D* m, const float* src)
{
    const float du = src[0] - m->m[2], dv = src[1] - m->m[5];
    dst[0] = m->m[0] * du + m->m[3] * dv;
    dst[1] = m->m[1] * du + m->m[4] * dv;
}

float SyncOrientationDelta(const Mat4* mount, const Mat4* part)
{
    // Mat4ToEulerAlt's x angle of inverse(mount) x part, computing only rows 1
    // and 2 of the product, each element summed as Mat4Mul and
    // Mat4InverseRigid sum it: every rider state of every frame asks for two.
    const float* s = mount->m;
    const float* p = part->m;
    const float tx = s[3], ty = s[7], tz = s[11];
    const float t1 = -(s[1] * tx + s[5] * ty + s[9] * tz);
    const float t2 = -(s[2] * tx + s[6] * ty + s[10] * tz);
    auto row1 = [&](int c) { return s[1] * p[c] + s[5] * p[4 + c] + s[9] * p[8 + c] + t1 * p[12 + c]; };
    auto row2 = [&](int c) { return s[2] * p[c] + s[6] * p[4 + c] + s[10] * p[8 + c] + t2 * p[12 + c]; };
    float sy = -row2(0);
    if (sy > 1.0f)
        sy = 1.0f;
    else if (sy < -1.0f)
        sy = -1.0f;
    const float cy = SqrtF(1.0f - sy * sy);
    double x;
    if (1.0 - std::fabs(static_cast<double>(sy)) > static_cast<double>(0.00001f))
        x = std::atan2(static_cast<double>(row2(1) / cy), static_cast<double>(row2(2) / cy));
    else
        x = std::atan2(-static_cast<double>(row1(2)), static_cast<double>(row1(1)));
    return ToDegrees(x);
}
