// Rotations as Euler angles and quaternions, planes, and the small 3x3
// transform used for 2-D work. The Euler pair fixes the meaning of every
// rotation stored as three angles (replays, trainers, the state codec,
// plug-in telemetry): changing its order or rounding breaks stored data.
#pragma once

#include "engine/core/maths.h"

// Four floats x, y, z, w (w last). Its matrix (QuatToMat4) is the transpose
// of the usual Hamilton rotation matrix: Mat4RotateX by an angle a has the
// quaternion (-sin(a/2), 0, 0, cos(a/2)).
struct Quat {
    float x, y, z, w;
};
static_assert(sizeof(Quat) == 16, "Quat is four packed floats");

// The points p with a*p.x + b*p.y + c*p.z + d = 0: (a, b, c) is the normal n
// and d = -n.p0 for a point p0 on the plane. The signed distance n.p + d is
// positive on the side the normal points to.
struct Plane {
    float a, b, c, d;
};
static_assert(sizeof(Plane) == 16, "Plane is four packed floats");

// A 3x3 row-major matrix on column vectors (u, v, 1): u' = m0*u + m1*v + m2,
// v' = m3*u + m4*v + m5. Elements 2 and 5 are the translation.
struct Mat2D {
    float m[9];
};
static_assert(sizeof(Mat2D) == 36, "Mat2D is nine packed floats");

// ---- Euler angles (float degrees: x pitch, y yaw, z roll) ----

// m = Ry(y) * Rx(x) * Rz(z), zero translation: a point is rolled, then
// pitched, then turned by yaw.
void Mat4FromEuler(Mat4* m, float x, float y, float z);
// The angles for which Mat4FromEuler rebuilds the rotation part of m: x in
// [-90, 90], y and z in [-180, 180]. Near straight up or down the roll is
// folded into the yaw.
void Mat4ToEuler(Vec3* out, const Mat4* m);
// Mat4ToEuler, also giving the frames it turned through on the way, as
// Mat4FromEuler builds them: Y turned by the yaw, then X by the pitch.
void Mat4ToEulerFrames(Vec3* out, const Mat4* m, Mat4* yawFrame, Mat4* yawPitchFrame);
// m = Rz(z) * Ry(y) * Rx(x), zero translation.
void Mat4FromEulerXYZ(Mat4* m, float x, float y, float z);
// The angles for which Mat4FromEulerXYZ rebuilds the rotation part of m; at
// y = +-90 the z angle is folded into x.
void Mat4ToEulerAlt(Vec3* out, const Mat4* m);
// The angle (degrees) by which part is turned about its x axis against the
// pose it is mounted on: the x angle of Mat4ToEulerAlt of inverse(mount) x
// part. What rider states carry of a wheel and what turns its chain.
float SyncOrientationDelta(const Mat4* mount, const Mat4* part);

// ---- quaternions ----

// Writes the rotation part of m from q (translation and row 3 untouched; q is
// not normalised). Returns 0.
int QuatToMat4(Mat4* m, const Quat* q);
// The unit quaternion whose QuatToMat4 is the rotation part of m. Returns 0.
int QuatFromMat4(Quat* out, const Mat4* m);
// Returns a . b over all four components.
float QuatDot(const Quat* a, const Quat* b);
// dst = src / |src|. Returns 1 and leaves dst alone when |src| is not above
// 0, else 0. dst may be src.
int QuatNormalize(Quat* dst, const Quat* src);
// dst = src. Returns 0.
int QuatCopy(Quat* dst, const Quat* src);
// Spherical blend from a (t = 0) to b (t = 1) along the shorter arc; t is not
// clamped. When a . b < 0 the caller's b is negated in place (same rotation).
// out may be a. Returns 0.
int QuatSlerp(Quat* out, const Quat* a, Quat* b, float t);
// out = the time derivative of q while QuatToMat4(q) turns with angular
// velocity omega (radians per unit time, in the frame the matrix maps into).
// Returns 0.
int QuatDerivative(Quat* out, const Quat* q, const Vec3* omega);

// ---- planes ----

// The plane through three points, normal (p1 - p0) x (p2 - p0) normalised
// (left raw when too short to normalise: three points on a line give a zero
// normal). Seen from the normal's side p0, p1, p2 run counter-clockwise.
// Returns 0.
int MthPlaneFrom3Points(Plane* out, const Vec3* p0, const Vec3* p1, const Vec3* p2);
// The plane through point with the given normal, copied as it is. Returns 0.
int MthPlaneFromPointNormal(Plane* out, const Vec3* point, const Vec3* normal);
// Returns n . point + d (the point comes first).
float MthPlaneDistance(const Vec3* point, const Plane* plane);
// Returns s = n . point + d; projection, when not null, receives point - s*n.
double MthPlaneProject(const Plane* plane, const Vec3* point, Vec3* projection);
// Where the ray origin + t*direction meets the plane: writes point (when not
// null) and t, which may be negative, and returns 0; returns 1 and writes
// nothing when the direction is within 0.001 of parallel to the plane.
int MthRayPlane(const Plane* plane, const Vec3* origin, const Vec3* direction, float* t, Vec3* point);
// m = the mirror transform through the plane (exact for a unit normal).
// Returns 0.
int Mat4Reflect(Mat4* m, const Plane* plane);

// ---- 2-D transforms ----

// m = identity.
void Mth2DIdentity(Mat2D* m);
// dst = src.
void Mth2DCopy(Mat2D* dst, const Mat2D* src);
// dst = a * b; dst may be a or b.
void Mth2DMul(Mat2D* dst, const Mat2D* a, const Mat2D* b);
// Overwrites the translation with (tu, tv).
void Mth2DSetTranslation(Mat2D* m, float tu, float tv);
// m = m * R(degrees) with R rows (c, s, 0), (-s, c, 0), (0, 0, 1): on (x, z)
// pairs this is the turn Mat4RotateY makes.
void Mth2DRotate(Mat2D* m, float degrees);
// dst = m applied to the point src (two floats each); dst may be src.
void Mth2DTransformPoint(float* dst, const Mat2D* m, const float* src);
// dst = the point src taken back through m, exact when m's 2x2 part is a pure
// rotation; dst may be src.
void Mth2DInvTransformPoint(float* dst, const Mat2D* m, const float* src);
