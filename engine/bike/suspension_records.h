// What the setup rebuild derives for the front and rear suspension and the
// state they keep from step to step; the bike record holds one of each.
#pragma once

#include "engine/bike/linkage.h"
#include "engine/core/maths.h"

#include <cstdint>

// The damping of one spring-damper at its chosen settings: coefficients per
// stage (low, mid, high; high only with three stages), thresholds in m/s.
struct BikeDamperLaw {
    int32_t threeStage;
    float bump[3];
    float rebound[3];
    float bumpThreshold[2]; // negative
    float reboundThreshold[2];
};

struct BikeFrontSuspensionSetup {
    float springRate; // N/m, both legs' mean unless mono-shock
    float preload;    // m
    float rideHeight; // m, offset from the default position
    float airVolume;  // m^3; below 1e-5 no air spring
    BikeDamperLaw damper;
};

struct BikeFrontSuspensionState {
    float x; // spring length, m
    float v; // its rate, m/s
    float springForce, airForce, damperForce;
    float force;  // as applied, doubled for two legs
    float travel; // ("front_length" - preload) - x
};

struct BikeRearSuspensionSetup {
    float springRate;
    float preload;
    float rideHeight;
    float rodLength;                       // rod-length setting, added to the rod
    float pivotFraction;                   // 0..1 along the swingarm pivot range
    float swingarmLength;                  // pivot to rear wheel, m
    float bumpStopLength;                  // m
    float swingarmAngle, swingarmRefAngle; // degrees, from the setup computation
    BikeDamperLaw damper;
    float ratio[LINKAGE_RATIO_STEPS]; // VehLinkageRatioTable
};

struct BikeRearSuspensionState {
    float x, v;
    float bumpStop;  // bump-stop compression of the last step, mm
    Vec3 mounts[2];  // the shock's ends: on the swingarm or rocker, on the chassis or swingarm
    Mat4 rockerPose; // linkage kinds: the posed rocker and rod, for display
    Mat4 rodPose;
    Vec3 linkJoint;
    float wheelTravel;     // m, from the swingarm bottomed
    float wheelTravelRate; // m/s
};
