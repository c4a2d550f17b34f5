// Vectors, 4x4 matrices and scalar helpers shared by the engine and the game
// module. Every function works on caller storage, destination first, keeps no
// state and allocates nothing. Rotations, planes and 2-D transforms are in
// rotation.h, the random generator in random.h, geometric queries in
// intersect.h.
//
// Conventions that stored files, replays and peers depend on:
// - Mat4 is row-major, points are column vectors on the right, the
//   translation sits in elements 3, 7 and 11 and row 3 is 0, 0, 0, 1.
// - Angles at the interface are float degrees; pi is 3.141592654, not the
//   full double value. cos, sin and sqrt run in double and are rounded back
//   to float; everything else is single precision.
// - The vertical axis is +Y; the ground plane is x-z.
// - A destination may be the very same object as a source wherever a
//   function's comment says so; partial overlap is never allowed.
#pragma once

#include <cstdint>

// Three consecutive floats. Any three consecutive floats of a record or an
// array may be passed where a Vec3 is expected.
struct Vec3 {
    float x, y, z;
};
static_assert(sizeof(Vec3) == 12, "Vec3 is three packed floats");

// Sixteen floats, row-major: element (row r, column c) is m[4r + c]. The
// upper-left 3x3 block is the rotation (and scale), elements 3, 7, 11 the
// translation. OpenGL wants the transpose (Mat4Transpose).
struct Mat4 {
    float m[16];
};
static_assert(sizeof(Mat4) == 64, "Mat4 is sixteen packed floats");

// The library's pi and its degree/radian factors, all in double. The two
// factors, 2 * MTH_PI and MTH_PI / 2 are the very doubles those expressions
// give, so a constant and its expression may stand for each other.
constexpr double MTH_PI = 3.141592654;
constexpr double MTH_TWO_PI = 6.283185308;
constexpr double MTH_HALF_PI = 1.570796327;
constexpr double MTH_DEG_TO_RAD = 0.017453292522222223; // MTH_PI / 180
constexpr double MTH_RAD_TO_DEG = 57.29577950560105;    // 180 / MTH_PI

// The same rounded once to float, for single-precision expressions.
constexpr float MTH_PI_F = static_cast<float>(MTH_PI);
constexpr float MTH_HALF_PI_F = static_cast<float>(MTH_HALF_PI);
constexpr float MTH_DEG_TO_RAD_F = static_cast<float>(MTH_DEG_TO_RAD);
constexpr float MTH_RAD_TO_DEG_F = static_cast<float>(MTH_RAD_TO_DEG);

// The full double pi of the C library, for code bound to no stored value
// (camera and controller set-up, the content generators).
constexpr double MTH_PI_FULL = 3.14159265358979323846;

// Degrees and radians computed as a product then a quotient of pi, as the
// stored results (tyre widths, the rider's step, the world hash) were: not the
// same bits as one multiply by MTH_DEG_TO_RAD or MTH_RAD_TO_DEG.
inline double MthDegToRad(double degrees)
{
    return degrees * MTH_PI / 180.0;
}

inline float MthDegToRadF(float degrees)
{
    return degrees * MTH_PI_F / 180.0f;
}

inline double MthRadToDeg(double radians)
{
    return radians * 180.0 / MTH_PI;
}

inline float MthRadToDegF(float radians)
{
    return radians * 180.0f / MTH_PI_F;
}

// The same with the full pi, for code bound to no stored value.
inline double MthDegToRadFull(double degrees)
{
    return degrees * MTH_PI_FULL / 180.0;
}

// ---- vectors ----

// v = (x, y, z).
void Vec3Set(Vec3* v, float x, float y, float z);
// dst = a + b; dst may be a or b.
void Vec3Add(Vec3* dst, const Vec3* a, const Vec3* b);
// dst = a - b; dst may be a or b. Inline, with the two below: the ground
// probes' ray tests call them per triangle.
inline void Vec3Sub(Vec3* dst, const Vec3* a, const Vec3* b)
{
    dst->x = a->x - b->x;
    dst->y = a->y - b->y;
    dst->z = a->z - b->z;
}
// dst = s * v; dst may be v.
void Vec3Scale(Vec3* dst, const Vec3* v, float s);
// dst = a + s * b (b is the scaled one); dst may be a or b.
void Vec3MulAdd(Vec3* dst, const Vec3* a, const Vec3* b, float s);
// *out = a . b
inline void Vec3Dot(float* out, const Vec3* a, const Vec3* b)
{
    *out = a->x * b->x + a->y * b->y + a->z * b->z;
}
// dst = a x b; dst may be a or b.
inline void Vec3Cross(Vec3* dst, const Vec3* a, const Vec3* b)
{
    const float ax = a->x, ay = a->y, az = a->z;
    const float bx = b->x, by = b->y, bz = b->z;
    dst->x = ay * bz - az * by;
    dst->y = az * bx - ax * bz;
    dst->z = ax * by - ay * bx;
}
// *out = |v|
void Vec3Length(float* out, const Vec3* v);
// *out = |v|^2
void Vec3LengthSq(float* out, const Vec3* v);
// dst = src / |src|. Returns 1 and leaves dst alone when |src| is below
// 0.000001 (a zero vector included), else 0. dst may be src.
int Vec3Normalize(Vec3* dst, const Vec3* src);
// dst = a + (b - a) * t with t clamped to [0, 1]; dst may be a or b.
void Vec3Lerp(Vec3* dst, const Vec3* a, const Vec3* b, float t);
// *out = |a - b|
void Vec3Distance(float* out, const Vec3* a, const Vec3* b);
// Returns |b - a|.
float Vec3DistanceF(const Vec3* a, const Vec3* b);

// ---- matrices ----

// m = identity. Returns 0.
int Mat4Identity(Mat4* m);
// dst = src.
void Mat4Copy(Mat4* dst, const Mat4* src);
// dst = a * b over all sixteen elements (b is applied first); dst may be a or b.
void Mat4Mul(Mat4* dst, const Mat4* a, const Mat4* b);
// dst = m * diag(x, y, z, 1): scales in m's local frame, translation kept.
// dst may be m.
void Mat4Scale(Mat4* dst, const Mat4* m, float x, float y, float z);
// dst = src transposed; dst may be src.
void Mat4Transpose(Mat4* dst, const Mat4* src);
// dst = inverse of the rigid transform src (orthonormal rotation, no scale);
// row 3 becomes 0, 0, 0, 1. dst may be src.
void Mat4InverseRigid(Mat4* dst, const Mat4* src);
// m = m * R(degrees): rotates in m's local frame, before m's own transform.
void Mat4RotateX(Mat4* m, float degrees);
void Mat4RotateY(Mat4* m, float degrees);
void Mat4RotateZ(Mat4* m, float degrees);
// m = R(degrees) * m: rotates in the outer frame, after m's own transform.
void Mat4PreRotateX(Mat4* m, float degrees);
void Mat4PreRotateY(Mat4* m, float degrees);
void Mat4PreRotateZ(Mat4* m, float degrees);
// Cosine and sine of float degrees, the very values the turns above take.
void MthTurnOf(float degrees, float* c, float* s);
// Adds (x, y, z) to the translation (outer frame); nothing else changes.
void Mat4AddTranslation(Mat4* m, float x, float y, float z);
// dst = R * src (a direction); dst may be src.
inline void Mat4RotateVec(Vec3* dst, const Mat4* m, const Vec3* src)
{
    const float* e = m->m;
    const float x = src->x, y = src->y, z = src->z;
    dst->x = e[0] * x + e[1] * y + e[2] * z;
    dst->y = e[4] * x + e[5] * y + e[6] * z;
    dst->z = e[8] * x + e[9] * y + e[10] * z;
}
// dst = R * src + t (a point); dst may be src.
inline void Mat4TransformPoint(Vec3* dst, const Mat4* m, const Vec3* src)
{
    Mat4RotateVec(dst, m, src);
    dst->x += m->m[3];
    dst->y += m->m[7];
    dst->z += m->m[11];
}
// dst = R transposed * src: a parent-frame direction into m's local frame for
// a rigid m; dst may be src.
inline void Mat4RotateVecInv(Vec3* dst, const Mat4* m, const Vec3* src)
{
    const float* e = m->m;
    const float x = src->x, y = src->y, z = src->z;
    dst->x = e[0] * x + e[4] * y + e[8] * z;
    dst->y = e[1] * x + e[5] * y + e[9] * z;
    dst->z = e[2] * x + e[6] * y + e[10] * z;
}
// m = the rotation taking direction onto +Z (rows: right, up, forward, with
// up as near to +Y as possible), then rolled about Z by roll degrees.
// Returns 1 and leaves m alone when the direction is degenerate, else 0.
int Mat4FromDirection(Mat4* m, const Vec3* direction, float roll);
// Mat4FromDirection of to - from with the same roll, and its result.
int Mat4LookAt(Mat4* m, const Vec3* from, const Vec3* to, float roll);
// Gram-Schmidt over the rows of the rotation part; translation and row 3 are
// kept. For rotations that drifted through repeated products: a zero row is
// not guarded against.
void Mat4Orthonormalize(Mat4* m);
// m = identity with columns 0, 1, 2 = a x b, a, b (a is local Y, b local Z).
// Returns 0.
int Mat4FromTwoAxes(Mat4* m, const Vec3* a, const Vec3* b);
// m = identity with columns 0, 1, 2 = the three axes, not normalised.
// Returns 0.
int Mat4FromAxes(Mat4* m, const Vec3* xAxis, const Vec3* yAxis, const Vec3* zAxis);

// ---- scalars ----

// floor(x + 0.5)
double MthRound(double x);
// floor(x + 0.5) as int: halves round upwards (2.5 -> 3, -2.5 -> -2). Results
// beyond the int range saturate; NaN gives 0.
int MthRoundInt(double x);
// -1.0 for x < 0, 0.0 for x == 0 (either sign), else 1.0 (NaN included).
double MthSign(double x);
// a - b brought into [-180, 180] by at most one turn either way.
double MthAngleDiffDeg(double a, double b);
// a - b brought into [-pi, pi] by at most one turn either way.
double MthAngleDiffRad(double a, double b);
// The smallest k with 2^k >= n; -1 when n < 1.
int MthCeilLog2(int n);
// The smallest power of two >= n; -1 when n < 1 or n > 2^30.
int MthNextPow2(int n);
// The normal density at x for standard deviation sigma.
float MthGaussian(float x, float sigma);
