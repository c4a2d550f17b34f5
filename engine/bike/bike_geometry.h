// The bike's fixed geometry: suspension kinds, joint, linkage and wheel
// points, mass-centre points of the bodies, aerodynamic and rider points,
// sprockets and stand, all in the bike's body frame (x lateral along the
// axles, y up, z forward). The setup-dependent poses are built from these.
#pragma once

#include "engine/core/maths.h"
#include "interface/bike_records.h"

#include <cstdint>

struct LocalBike;

enum BikeFrontKind {
    BIKE_FRONT_TELESCOPIC = 0,
    BIKE_FRONT_PUSH_ARM = 1,
    BIKE_FRONT_TRAIL_ARM = 2,
    BIKE_FRONT_RIGID = 3,
};

// "stand_type": a stand hung from the swing arm ("stand_link") and the
// chassis ("stand_linkfront"), or a paddock stand between "stand_linkfront"
// and "stand_linkrear"; any other kind has no stand points.
enum BikeStandKind {
    BIKE_STAND_LINKED = 0,
    BIKE_STAND_PADDOCK = 1,
};

struct BikeGeometry {
    char geomId[32];
    Vec3 chassisSteer;
    float rakeOffset, rakeMin, rakeMax; // degrees
    int32_t rakeSteps;
    Vec3 steerJoint;
    Vec3 chassisRsuspMin, chassisRsuspMax; // swingarm pivot range
    int32_t pivotSteps;
    Vec3 rsuspJoint;
    int32_t frontKind; // BikeFrontKind
    Vec3 frontUpper, frontLower;
    Vec3 steerFsusp, fsuspJoint;
    float frontMinLength;
    float frontLength;
    int32_t rearKind; // BikeRearKind
    Vec3 shockChassis;
    Vec3 shockSwingarm;
    Vec3 link1Point; // the rocker, in the sense of the kind's keys
    float link1Length;
    Vec3 link2Point; // the rod
    float link2Length;
    float rodLength; // whichever link is the rod; 0 without linkage
    Vec3 shockLinkPoint;
    float refAngle; // degrees
    float shockMinLength;
    float rearLength; // shock stroke
    Vec3 frontWheel;
    Vec3 rearWheelMin, rearWheelMax;
    int32_t swingarmSteps;
    Vec3 chassisMass, steerMass, fsuspMass, rsuspMass;
    Vec3 fuel;
    Vec3 pressureCenter, pressureCenterLat, pressureCenterVert;
    Vec3 wingLeft, wingRight;
    Vec3 riderMass;
    Vec3 rider;
    Vec3 riderView;
    Vec3 frontSprocket;
    float rearSprocket;
    float chainPitch;
    Vec3 tCam;
    int32_t standKind; // BikeStandKind
    Vec3 standLink1, standLink2;
    Vec3 groundClearanceRef;
    Vec3 seatHeightRef;
};

// Reads the geometry file at path into geometry (which the caller zeroes);
// with a bike also its four collision sets "chassis", "steer", "fsusp" and
// "rsusp". 0; 1 when the file cannot be opened, its id does not fit the
// field, or a collision set is refused (the file closed in every case).
int BikeLoadGeometry(BikeGeometry* geometry, LocalBike* bike, const char* path);
