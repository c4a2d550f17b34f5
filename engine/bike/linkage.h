// Rear linkage and arm-front geometry in the bike's side plane: the swingarm
// angle that gives a shock length (direct shock and the four rocker-and-rod
// layouts), the poses of the rocker and rod, the motion-ratio table the rear
// suspension step reads, and the arm angle of a push-arm or trail-arm front.
//
// Angles are degrees. A swingarm angle theta is the swingarm's rotation from
// its pose in the geometry file: the swingarm frame is moved so that
// "rsusp_joint" lies on the pivot and turned about the chassis x axis by
// -theta, so a positive theta drops the rear wheel (the shock extends).
#pragma once

#include "engine/bike/bike_geometry.h"
#include "engine/core/maths.h"

enum {
    LINKAGE_RATIO_STEPS = 100, // entries of the motion-ratio table
};

// A posed rocker and rod. Frames: x the chassis x axis, z the unit vector
// from the link's pivot towards the rocker-rod joint, y = z x x, origin at
// the pivot. Frames and points are in the frame of the chassis pose given.
struct LinkageFrames {
    Mat4 rocker;
    Mat4 rod;
    Vec3 shockPoint; // the shock's moving end, on the rocker
    Vec3 fixedPoint; // the shock's other end, on the chassis or the swingarm
    Vec3 joint;      // where rocker and rod meet
};

// The swingarm pose for angle theta at pivot fraction f (0 at
// "chassis_rsusp_min", 1 at "chassis_rsusp_max"), in the chassis frame.
void VehLinkageSwingarmPose(Mat4* out, const BikeGeometry* g, float pivotFraction, float theta);

// Builds the rocker and rod frames from their pivots and the joint (chassis
// frame) and the shock's two ends. Rear kinds other than 1..4 leave the
// shock points unset.
void VehLinkagePoints(LinkageFrames* out, const BikeGeometry* g, const Mat4* chassisPose, const Mat4* swingarmPose,
                      const Vec3* rockerPivot, const Vec3* rodPivot, const Vec3* joint);

// Closes rocker and rod between the chassis and swingarm poses for the
// rod-length setting rod (added to the rod's length). Of two closures the one
// whose link lies nearer "ref_angle" is taken. Writes the frames, the shock's
// moving end, its fixed end and (when thirdPoint is not null) the joint.
// 0; 1 when the links cannot meet (nothing written) or the kind has none.
int VehLinkageIntersect(const BikeGeometry* g, float rod, const Mat4* chassisPose, const Mat4* swingarmPose,
                        Mat4* rockerPose, Mat4* rodPose, Vec3* shockPoint, Vec3* secondPoint, Vec3* thirdPoint);

// The swingarm angle at which the shock, extended by `extension` beyond
// "shock_minlength", fits between its mounts. 0; 1 when the linkage cannot
// close (angle untouched).
int VehLinkageSolve(const BikeGeometry* g, float pivotFraction, float extension, float rod, float* angle);

// Wheel travel per shock travel over each hundredth of the stroke, from full
// extension (entry 0) to full compression, for a swingarm of length
// swingarmLength and a shock extended by extensionOffset + "rear_length" at
// the start. Every entry is finite and non-zero: a hundredth where the
// linkage cannot close or does not move takes its nearest usable neighbour's
// ratio, and a stroke with none is all 1. Returns 0.
int VehLinkageRatioTable(const BikeGeometry* g, float pivotFraction, float swingarmLength, float extensionOffset,
                         float rod, float table[LINKAGE_RATIO_STEPS]);

// The table at travel fraction f (0 fully extended .. 1 fully compressed),
// linear between entries; fractions outside 0..1 and NaN read an end entry.
float BikeLinkageRatioAt(const float table[LINKAGE_RATIO_STEPS], float fraction);

// The arm angle of a push-arm or trail-arm front whose shock is extended by
// `extension` beyond "front_minlength", against its pose in the geometry
// file. 0; 1 for other front kinds or when the shock cannot reach (angle
// untouched).
int VehLinkageAngle(const BikeGeometry* g, float extension, float* angle);
