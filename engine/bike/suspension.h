// Front and rear suspension of the motorbike, run every physics step before
// the wheels: the fork is pushed along its slider (or turned about its arm's
// hinge) by spring, air spring, damper and top-out spring; the rear shock's
// force turns the swingarm through the linkage's motion ratio.
//
// Signs: the spring length x grows in extension; damper speeds are positive
// in rebound (extension) and bump thresholds are negative. A positive force
// extends the suspension.
//
// The steps work on the parts of the bike record they need, passed apart:
// the fixed data (geometry, data file), the values the setup rebuild derives
// (…Setup), the poses and joints of the dynamics bodies (…Links) and the
// state kept from step to step (…State).
#pragma once

#include "engine/bike/linkage.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/suspension_records.h"
#include "engine/core/maths.h"

#include <ode/ode.h>

#include <cstdint>

// The law of a damper at its current bump, fast-bump and rebound positions;
// with bump set apart the mid and high bump stages come from the fast row.
void BikeDamperSelect(BikeDamperLaw* law, const BikeDamper* damper);
// The damper force at shock speed v (positive in rebound): against the
// motion, within -2.5 x the low rebound and +2.5 x the low bump coefficient.
float BikeDamperForce(const BikeDamperLaw* law, float v);

struct BikeFrontSuspensionLinks {
    Mat4 steerPose; // bike-frame poses of the steering and fork bodies
    Mat4 forkPose;
    dJointID forkJoint; // slider for a telescopic fork, hinge for the arms (arm second)
};

struct BikeRearSuspensionLinks {
    Mat4 chassisPose; // bike-frame poses of the chassis and swingarm bodies
    Mat4 swingarmPose;
    dJointID swingarmMotor; // axis 0 turns the swingarm about the pivot
    float swingarmAngle;    // degrees, as the last post-step read it back
};

// The fork's spring length x (growing in extension, counted past preload and
// ride height) between the mounts on the given steering and fork poses: what
// the front step reads and what the geometry poses the fork back from. 0 for
// a rigid front.
float BikeFrontSpringLength(const BikeGeometry* g, const BikeFrontSuspensionSetup* setup, const Mat4* steerPose,
                            const Mat4* forkPose);

// The front step: pushes the fork joint with the suspension force. Does
// nothing for a rigid front. Returns 0.
int BikeFrontSuspensionApply(const BikeGeometry* g, const BikeFrontSuspension* data,
                             const BikeFrontSuspensionSetup* setup, const BikeFrontSuspensionLinks* links,
                             BikeFrontSuspensionState* state, float dt);

// The rear step: turns the swingarm's angular motor with the shock force
// through the motion ratio. Does nothing for a hardtail, nor in a step where
// the linkage cannot close between the solved bodies. Returns 0.
int BikeRearSuspensionApply(const BikeGeometry* g, const BikeRearSuspension* data, const BikeRearSuspensionSetup* setup,
                            const BikeRearSuspensionLinks* links, BikeRearSuspensionState* state, float dt);
