// Vectors, matrices and scalar helpers. The rounding of every step is part of
// the contract: replays, trainers and the network compare results computed on
// other instances, so sqrt, cos and sin go through double and come back as
// float exactly as written here.
#include "engine/core/maths.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>

// sqrt of a float taken in double and rounded back.
static float SqrtF(float v)
{
    return static_cast<float>(std::sqrt(static_cast<double>(v)));
}

// ---- vectors ----

void Vec3Set(Vec3* v, float x, float y, float z)
{
    v->x = x;
    v->y = y;
    v->z = z;
}

void Vec3Add(Vec3* dst, const Vec3* a, const Vec3* b)
{
    dst->x = a->x + b->x;
    dst->y = a->y + b->y;
    dst->z = a->z + b->z;
}

void Vec3Scale(Vec3* dst, const Vec3* v, float s)
{
    dst->x = v->x * s;
    dst->y = v->y * s;
    dst->z = v->z * s;
}

void Vec3MulAdd(Vec3* dst, const Vec3* a, const Vec3* b, float s)
{
    dst->x = a->x + b->x * s;
    dst->y = a->y + b->y * s;
    dst->z = a->z + b->z * s;
}

void Vec3LengthSq(float* out, const Vec3* v)
{
    *out = v->x * v->x + v->y * v->y + v->z * v->z;
}

void Vec3Length(float* out, const Vec3* v)
{
    float sq;
    Vec3LengthSq(&sq, v);
    *out = SqrtF(sq);
}

int Vec3Normalize(Vec3* dst, const Vec3* src)
{
    float len;
    Vec3Length(&len, src);
    if (static_cast<double>(len) < 0.000001)
        return 1;
    Vec3Scale(dst, src, 1.0f / len);
    return 0;
}

void Vec3Lerp(Vec3* dst, const Vec3* a, const Vec3* b, float t)
{
    if (t < 0.0f)
        t = 0.0f;
    else if (t > 1.0f)
        t = 1.0f;
    dst->x = a->x + (b->x - a->x) * t;
    dst->y = a->y + (b->y - a->y) * t;
    dst->z = a->z + (b->z - a->z) * t;
}

void Vec3Distance(float* out, const Vec3* a, const Vec3* b)
{
    Vec3 d;
    Vec3Sub(&d, a, b);
    Vec3Length(out, &d);
}

float Vec3DistanceF(const Vec3* a, const Vec3* b)
{
    Vec3 d;
    Vec3Sub(&d, b, a);
    float len;
    Vec3Length(&len, &d);
    return len;
}

// ---- matrices ----

// Copied whole: the poses of every remote vehicle start from it many times a
// step, and the loop it replaced was about a tenth of the server's tick.
static const Mat4 kMat4Identity = {
    {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f}};

int Mat4Identity(Mat4* m)
{
    *m = kMat4Identity;
    return 0;
}

void Mat4Copy(Mat4* dst, const Mat4* src)
{
    if (dst != src)
        *dst = *src;
}

void Mat4Mul(Mat4* dst, const Mat4* a, const Mat4* b)
{
    Mat4 r;
    const float* x = a->m;
    const float* y = b->m;
    for (int row = 0; row < 4; row++) {
        for (int c = 0; c < 4; c++) {
            r.m[4 * row + c] =
                x[4 * row] * y[c] + x[4 * row + 1] * y[4 + c] + x[4 * row + 2] * y[8 + c] + x[4 * row + 3] * y[12 + c];
        }
    }
    *dst = r;
}

void Mat4Scale(Mat4* dst, const Mat4* m, float x, float y, float z)
{
    for (int row = 0; row < 4; row++) {
        dst->m[4 * row] = m->m[4 * row] * x;
        dst->m[4 * row + 1] = m->m[4 * row + 1] * y;
        dst->m[4 * row + 2] = m->m[4 * row + 2] * z;
        dst->m[4 * row + 3] = m->m[4 * row + 3];
    }
}

void Mat4Transpose(Mat4* dst, const Mat4* src)
{
    Mat4 r;
    for (int row = 0; row < 4; row++)
        for (int c = 0; c < 4; c++)
            r.m[4 * row + c] = src->m[4 * c + row];
    *dst = r;
}

void Mat4InverseRigid(Mat4* dst, const Mat4* src)
{
    const float* s = src->m;
    const float tx = s[3], ty = s[7], tz = s[11];
    Mat4 r;
    for (int row = 0; row < 3; row++)
        for (int c = 0; c < 3; c++)
            r.m[4 * row + c] = s[4 * c + row];
    r.m[3] = -(r.m[0] * tx + r.m[1] * ty + r.m[2] * tz);
    r.m[7] = -(r.m[4] * tx + r.m[5] * ty + r.m[6] * tz);
    r.m[11] = -(r.m[8] * tx + r.m[9] * ty + r.m[10] * tz);
    r.m[12] = 0.0f;
    r.m[13] = 0.0f;
    r.m[14] = 0.0f;
    r.m[15] = 1.0f;
    *dst = r;
}

// Cosine and sine of an angle in float degrees, worked in double. A vehicle
// turns its frames by the same few set angles (caster, kingpin, camber, a
// column's rake) every step: the last angles asked keep their answers, by
// their bits, one memo per thread. No angle is the library's exact answer
// (1 and the signed zero) without the call.
static void TurnOf(float degrees, float* c, float* s)
{
    if (degrees == 0.0f) {
        *c = 1.0f;
        *s = degrees;
        return;
    }
    struct Entry {
        uint32_t bits;
        float c, s;
    };
    constexpr int kEntries = 16;
    // Bits 0 (the zero angle) never reach the memo, so they mark a free entry.
    thread_local Entry memo[kEntries] = {};
    uint32_t bits;
    std::memcpy(&bits, &degrees, sizeof(bits));
    Entry& e = memo[(bits * 0x9e3779b1u) >> 28];
    if (e.bits != bits) {
        const double rad = static_cast<double>(degrees) * MTH_DEG_TO_RAD;
        e = Entry{bits, static_cast<float>(std::cos(rad)), static_cast<float>(std::sin(rad))};
    }
    *c = e.c;
    *s = e.s;
}

void MthTurnOf(float degrees, float* c, float* s)
{
    TurnOf(degrees, c, s);
}

// The elementary rotation about one axis (0 X, 1 Y, 2 Z) by float degrees.
static void ElementaryRotation(Mat4* r, int axis, float degrees)
{
    float c, s;
    TurnOf(degrees, &c, &s);
    Mat4Identity(r);
    float* e = r->m;
    switch (axis) {
    case 0:
        e[5] = c;
        e[6] = -s;
        e[9] = s;
        e[10] = c;
        break;
    case 1:
        e[0] = c;
        e[2] = s;
        e[8] = -s;
        e[10] = c;
        break;
    default:
        e[0] = c;
        e[1] = -s;
        e[4] = s;
        e[5] = c;
        break;
    }
}

static void PostRotate(Mat4* m, int axis, float degrees)
{
    Mat4 r;
    ElementaryRotation(&r, axis, degrees);
    Mat4Mul(m, m, &r);
}

static void PreRotate(Mat4* m, int axis, float degrees)
{
    Mat4 r;
    ElementaryRotation(&r, axis, degrees);
    Mat4Mul(m, &r, m);
}

void Mat4RotateX(Mat4* m, float degrees)
{
    PostRotate(m, 0, degrees);
}
void Mat4RotateY(Mat4* m, float degrees)
{
    PostRotate(m, 1, degrees);
}
void Mat4RotateZ(Mat4* m, float degrees)
{
    PostRotate(m, 2, degrees);
}
void Mat4PreRotateX(Mat4* m, float degrees)
{
    PreRotate(m, 0, degrees);
}
void Mat4PreRotateY(Mat4* m, float degrees)
{
    PreRotate(m, 1, degrees);
}
void Mat4PreRotateZ(Mat4* m, float degrees)
{
    PreRotate(m, 2, degrees);
}

void Mat4AddTranslation(Mat4* m, float x, float y, float z)
{
    m->m[3] += x;
    m->m[7] += y;
    m->m[11] += z;
}

int Mat4FromDirection(Mat4* m, const Vec3* direction, float roll)
{
    float len;
    Vec3Length(&len, direction);
    if (len == 0.0f)
        return 1;
    Vec3 n;
    Vec3Scale(&n, direction, 1.0f / len);

    // Within about 5.7 degrees of vertical, world up is useless as a
    // reference; the horizontal axis opposite the tilt takes its place.
    const double h = std::sqrt(static_cast<double>(n.x * n.x + n.z * n.z));
    Vec3 up = {0.0f, 1.0f, 0.0f};
    if (h < 0.1)
        up = {-n.y, 0.0f, 0.0f};

    Vec3 s;
    Vec3Cross(&s, &up, &n);
    Vec3Length(&len, &s);
    if (len == 0.0f)
        return 1;
    Vec3Scale(&s, &s, 1.0f / len);

    Vec3 v;
    Vec3Cross(&v, &s, &n);
    Vec3Length(&len, &v);
    if (len == 0.0f)
        return 1;
    Vec3Scale(&v, &v, -(1.0f / len));

    Mat4 a;
    Mat4Identity(&a);
    const Vec3* rows[3] = {&s, &v, &n};
    for (int r = 0; r < 3; r++) {
        a.m[4 * r] = rows[r]->x;
        a.m[4 * r + 1] = rows[r]->y;
        a.m[4 * r + 2] = rows[r]->z;
    }
    Mat4 b;
    Mat4Identity(&b);
    Mat4RotateZ(&b, roll);
    Mat4Mul(m, &b, &a);
    return 0;
}

int Mat4LookAt(Mat4* m, const Vec3* from, const Vec3* to, float roll)
{
    Vec3 d;
    Vec3Sub(&d, to, from);
    return Mat4FromDirection(m, &d, roll);
}

// Row r of the rotation part as a Vec3, and back.
static Vec3 GetRow(const Mat4* m, int r)
{
    return {m->m[4 * r], m->m[4 * r + 1], m->m[4 * r + 2]};
}

static void PutRow(Mat4* m, int r, const Vec3* v)
{
    m->m[4 * r] = v->x;
    m->m[4 * r + 1] = v->y;
    m->m[4 * r + 2] = v->z;
}

static void ScaleToUnit(Vec3* v)
{
    float len;
    Vec3Length(&len, v);
    Vec3Scale(v, v, 1.0f / len);
}

void Mat4Orthonormalize(Mat4* m)
{
    Vec3 r0 = GetRow(m, 0), r1 = GetRow(m, 1), r2 = GetRow(m, 2);
    float d0, d1;
    ScaleToUnit(&r0);

    Vec3Dot(&d0, &r1, &r0);
    Vec3MulAdd(&r1, &r1, &r0, -d0);
    ScaleToUnit(&r1);

    Vec3Dot(&d0, &r2, &r0);
    Vec3Dot(&d1, &r2, &r1);
    Vec3MulAdd(&r2, &r2, &r0, -d0);
    Vec3MulAdd(&r2, &r2, &r1, -d1);
    ScaleToUnit(&r2);

    PutRow(m, 0, &r0);
    PutRow(m, 1, &r1);
    PutRow(m, 2, &r2);
}

int Mat4FromAxes(Mat4* m, const Vec3* xAxis, const Vec3* yAxis, const Vec3* zAxis)
{
    Mat4Identity(m);
    const Vec3* cols[3] = {xAxis, yAxis, zAxis};
    for (int c = 0; c < 3; c++) {
        m->m[c] = cols[c]->x;
        m->m[4 + c] = cols[c]->y;
        m->m[8 + c] = cols[c]->z;
    }
    return 0;
}

int Mat4FromTwoAxes(Mat4* m, const Vec3* a, const Vec3* b)
{
    Vec3 x;
    Vec3Cross(&x, a, b);
    return Mat4FromAxes(m, &x, a, b);
}

// ---- scalars ----

double MthRound(double x)
{
    return std::floor(x + 0.5);
}

int MthRoundInt(double x)
{
    const double r = std::floor(x + 0.5);
    // Converting a value beyond int is undefined behaviour; saturate instead.
    if (!(r == r))
        return 0;
    if (r >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (r <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(r);
}

double MthSign(double x)
{
    if (x < 0.0)
        return -1.0;
    if (x == 0.0)
        return 0.0;
    return 1.0;
}

// a - b with one correction each way by a full turn: callers pass angles
// that differ by less than one and a half turns.
static double AngleDiff(double a, double b, double half, double full)
{
    double d = a - b;
    if (d < -half)
        d += full;
    if (d > half)
        d -= full;
    return d;
}

double MthAngleDiffDeg(double a, double b)
{
    return AngleDiff(a, b, 180.0, 360.0);
}

double MthAngleDiffRad(double a, double b)
{
    return AngleDiff(a, b, MTH_PI, MTH_TWO_PI);
}

int MthCeilLog2(int n)
{
    if (n < 1)
        return -1;
    int k = 0;
    for (int v = n; v != 1; v >>= 1)
        k++;
    if ((1 << k) != n)
        k++;
    return k;
}

int MthNextPow2(int n)
{
    const int k = MthCeilLog2(n);
    // 2^31 does not fit an int.
    if (k < 0 || k > 30)
        return -1;
    return 1 << k;
}

float MthGaussian(float x, float sigma)
{
    const float e = -(x * x) / (2.0f * sigma * sigma);
    return static_cast<float>(std::exp(static_cast<double>(e)) / (std::sqrt(MTH_TWO_PI) * static_cast<double>(sigma)));
}
