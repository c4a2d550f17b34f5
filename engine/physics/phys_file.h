// Helpers the vehicle models share around the dynamics library: distances of
// joint anchors, poses moved between bodies and Mat4s, the car model's packed
// pose, and configuration readers for doubles and curve tables.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/curve_table.h"

#include <ode/ode.h>

// A curve may hold at most this many points; a file that asks for more is
// refused rather than read key by key for ever.
constexpr int PHY_CURVE_MAX_POINTS = 1000;

// Position and 3x3 block packed as the dynamics library's mass record keeps
// its centre and inertia: four groups of four floats; floats 1..3 of group 0
// are the translation, floats 1..3 of groups 1..3 the rotation rows. The first
// float of every group is not ours.
struct CompactPose {
    float group[4][4];
};
static_assert(sizeof(CompactPose) == 64, "four groups of four floats");

// |a - b|.
float PhyPointDistance(const Vec3* a, const Vec3* b);

// Distance between the two world anchors of a ball or hinge joint (0 for any
// other joint type).
float PhyJointAnchorGap(dJointID joint);

// Distance between the world anchors of a double-ball joint minus its target
// distance.
float PhyDBallStretch(dJointID joint);

// Puts body at pose x translation(offset) (offset may be null) and stops it.
// 0; 1 when the pose is no rotation or not finite: the body is stopped and
// left where it was (the library would end the process on such a rotation).
int PhySetBodyPose(dBodyID body, const Mat4* pose, const Vec3* offset);

// The body's rotation and position; with an offset multiplied on the right by
// translation(-offset): the frame whose origin lies offset behind the body's
// (mass-centred) origin.
void PhyGetBodyMatrix(dBodyID body, Mat4* out, const Vec3* offset);

// Between the packed pose and a Mat4 (row 3 of the Mat4 becomes 0, 0, 0, 1).
void PhyPoseToMatrix(const CompactPose* pose, Mat4* out);
void PhyMatrixToPose(CompactPose* pose, const Mat4* m);

// CfgReadFloat of the formatted key, widened: 0 found, 1 missing (out 0).
int PhyCfgReadDouble(int handle, double* out, const char* keyFormat, ...) __attribute__((format(printf, 3, 4)));

// Reads the curve under the formatted prefix: "%s/numpoints" points, each
// "%s/point%d" as two floats (a missing one reads 0, 0), sorted by x; flags
// cubic with extrapolation. The curve is overwritten (free an earlier table
// first). 0; 1 with an empty table when the count is negative or above
// PHY_CURVE_MAX_POINTS, two points share an x, or memory runs out; each
// refusal is named with its key (CfgNameRefusedKey).
int PhyCfgReadCurve(CurveTable* curve, int handle, const char* prefixFormat, ...) __attribute__((format(printf, 3, 4)));

// The 3x3 part of m as the dynamics library's rotation (same row-major
// layout, one pad float per row).
void PhyRotationFromMat4(dMatrix3 out, const Mat4* m);
