// Frame constructions the suspension and steering solvers share. Every frame
// is rigid and built without a convergence test; a direction too short to
// normalise falls back to a fixed axis, so degenerate geometry (coincident
// points, equal hub links) still gives finite, orthonormal frames.
#pragma once

#include "engine/core/maths.h"
#include "engine/core/vec_ops.h"
#include "engine/vehicles/car/local_car.h"

// v / |v|, or fallback when v is too short.
Vec3 KinUnit(const Vec3& v, const Vec3& fallback);
// normalize(a x b) for a unit a; when a and b are parallel, a unit vector
// perpendicular to a.
Vec3 KinCrossUnit(const Vec3& a, const Vec3& b);
// The rigid frame with the given axes (columns) and origin.
Mat4 KinFrame(const Vec3& x, const Vec3& y, const Vec3& z, const Vec3& origin);
// z = normalize(b - a), origin a (identity rotation when a == b).
Mat4 KinAim(const Vec3& a, const Vec3& b);
// Axes x, y, axis with y = normalize(axis x (target - origin)): x points at
// the target's projection onto the plane normal to the unit axis.
Mat4 KinHinge(const Vec3& origin, const Vec3& axis, const Vec3& target);
// An arm hinged on b0-b1 (car coordinates) whose x axis points at q.
Mat4 KinDesignArm(const Vec3& b0, const Vec3& b1, const Vec3& q);
// y towards p1, x = normalize(y x (p2 - p0)), origin p0.
Mat4 KinThreePoint(const Vec3& p0, const Vec3& p1, const Vec3& p2);
// x = normalize(b - a), z = normalize(x x up), y = z x x, origin the midpoint.
Mat4 KinPairFrame(const Vec3& a, const Vec3& b, const Vec3& up);

// The wishbone and strut axles' solves (car_arms.cpp).
void CarSolveWishbone(const CarAxleData* data, int steered, const Mat4& chassis, CarAxleLinkage* block);
void CarSolveStrut(const CarAxleData* data, int steered, const Mat4& chassis, CarAxleLinkage* block);
