// Geometric queries: rays against spheres, triangles; lines, segments and
// circles crossing in the ground plane (x-z); closest points on segments and
// lines; triangle area. Mind the result conventions: MthRaySphere and the 2-D
// line tests return 0 for a hit, MthRayTriangle returns 1 for a hit.
#pragma once

#include "engine/core/maths.h"

// The smallest t >= 0 at which origin + t*direction meets the sphere (the far
// side when the origin is inside); t is in units of |direction|. Returns 0 and
// writes t on a hit, 1 on a miss (a zero direction misses).
int MthRaySphere(const Vec3* origin, const Vec3* direction, const Vec3* centre, float radius, float* t);
// Two-sided ray-triangle test. Returns 1 on a hit, with the barycentric
// weights of p0, p1, p2 and the ray parameter t (negative when the triangle
// is behind the origin; edges and corners count); returns 0 and writes
// nothing when the ray misses or runs (nearly) parallel to the triangle.
int MthRayTriangle(const Vec3* origin, const Vec3* direction, const Vec3* p0, const Vec3* p1, const Vec3* p2, float* w0,
                   float* w1, float* w2, float* t);
// The area of the triangle.
double MthTriangleArea(const Vec3* p0, const Vec3* p1, const Vec3* p2);
// In the x-z plane: the s and t with p + s*dp = q + t*dq. Returns 0 and
// writes them, or 1 and writes nothing when the lines are within 0.001 (sine
// of the angle) of parallel or a direction is zero.
int MthLineIntersect2D(const Vec3* p, const Vec3* dp, const Vec3* q, const Vec3* dq, float* s, float* t);
// MthLineIntersect2D of the lines a0 + s*(a1 - a0) and b0 + t*(b1 - b0). The
// segments themselves cross when both s and t lie in [0, 1]: the caller
// checks.
int MthSegIntersect2D(const Vec3* a0, const Vec3* a1, const Vec3* b0, const Vec3* b1, float* s, float* t);
// Circle (x1, y1, r1) against circle (x2, y2, r2); out holds two points
// (x, y, x, y). Returns 2 when they touch or cross (the crossing points; a
// touch gives the same point twice), 1 when they lie apart (the point of each
// circle nearest the other), 0 when one lies inside the other or they
// coincide (out not written).
int MthCircleIntersect2D(float x1, float y1, float r1, float x2, float y2, float r2, float* out);
// The point of segment a-b closest to p and its distance. A segment with
// a == b gives a. Returns 0.
int MthPointSegmentClosest(const Vec3* p, const Vec3* a, const Vec3* b, float* distance, Vec3* closest);
// Distance of p from the line through a and b, and the parameter t of the
// foot a + t*(b - a) (not clamped). With a == b, t is 0 and the distance is
// that to a. Returns 0.
int MthPointLineParam(const Vec3* p, const Vec3* a, const Vec3* b, float* distance, float* t);
// Distance of p from the line o + t*d and the parameter t of the foot. With a
// zero d, t is 0 and the distance is that to o. Returns 0.
int MthPointLineDistance(const Vec3* p, const Vec3* o, const Vec3* d, float* distance, float* t);
