// The poses of a bike's bodies for a chassis pose and the travels, angles and
// setup values the bike record holds: what the placement builds the bodies
// at, and what the standalone and remote bikes draw.
#pragma once

#include "engine/bike/local_bike.h"
#include "interface/bike_records.h"

// Rake angle in degrees of rake position `step`: the geometry's offset, its
// minimum and the step's share of the range (no step term without steps).
float BikeRakeAngle(const BikeGeometry* g, int step);

// Writes the pose and geometry fields of out for the chassis pose and values
// of in; every other field of out is left as it was. The travels come from
// bike->poseValues, the setup values from bike->setupValues.
void BikeComputeGeometry(const LocalBike* bike, BikeTelemetry* out, const BikePoseInput* in);

// The first part of BikeComputeGeometry alone: the chassis, steering, fork,
// slider, swingarm and wheel poses with the steer and travel fields (the
// fork, slider and swingarm only for a bike that has them).
void BikeComputePartPoses(const LocalBike* bike, BikeTelemetry* out, const BikePoseInput* in);

// The hub frame of a wheel pose: x the axle, z level and forward, y up in
// the wheel plane; origin at the wheel centre.
void BikeHubFrame(Mat4* out, const Mat4* wheelPose);
