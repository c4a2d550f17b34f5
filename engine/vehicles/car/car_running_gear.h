// The car's running gear: per axle the shocks, anti-roll bar, toe, spacers
// and sides as loaded with their running values, the linkage pose a solve
// writes and the joint bodies; per wheel the tyre, its contact with the
// ground, the tyre forces and the brake. Part of the car record (local_car.h).
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/curve_table.h"
#include "engine/physics/phys_contact.h"
#include "engine/vehicles/car/car_part_data.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/tyre_params.h"
#include "engine/vehicles/veh_tread.h"
#include "engine/vehicles/veh_wheel.h"

#include <ode/ode.h>

#include <cstdint>

struct CarDamperChoice {
    float slow;
    float fast;
};

struct CarShock {
    SettingRange spring;
    int32_t springCurrent;
    int32_t airSpring;
    float airDiameter;
    float airExtraLength;
    float airPressure;
    int32_t keeperValid;
    float keeperRate;
    float keeperLength;
    int32_t bumpCount;
    CarDamperChoice bump[CAR_MAX_DAMPER_CHOICES];
    int32_t bumpDefault;
    int32_t bumpCurrent;
    float bumpThreshold;
    int32_t reboundCount;
    CarDamperChoice rebound[CAR_MAX_DAMPER_CHOICES];
    int32_t reboundDefault;
    int32_t reboundCurrent;
    float reboundThreshold;
    SettingRange bumpStop;
    int32_t bumpStopCurrent;
    float bumpStopSpringBase;
    float bumpStopSpringRise;
    float bumpStopDampingBase;
    float bumpStopDampingRise;
    SettingRange preload;
    int32_t preloadCurrent;
    float restLength;
    // Run time, from the settings (CarAxleReset) and the axle step.
    float k;
    float bumpSlow, bumpFast, reboundSlow, reboundFast;
    float bumpStopPos;
    float bumpStopPrevMm;
    float preloadValue;
    float effectiveRest;
    float x, rate, force;
    int32_t disconnected;
};

struct CarRideHeight {
    SettingRange range;
    int32_t current;
    int32_t compress;
};

struct CarAxleSide {
    int32_t camberChoice; // kinds whose camber comes from the geometry's steps
    SettingRange camber;
    int32_t camberCurrent;
    int32_t casterChoice;
    SettingRange caster;
    int32_t casterCurrent;
    CarRideHeight rideHeight;
    CurveTable motionRatio;     // x in metres
    float motionRatioRefHeight; // metres
    float spindleLength;
    float kingpinInclination;
    float casterOffset;
    float spindleMass;
    float spindleInertiaBox[3];
    float lowerMass;
    float lowerInertiaBox[3];
    float upperMass;
    float upperInertiaBox[3];
    // Run time. The generated motion-ratio curve maps the shock's length
    // over its rest length to the ratio (CarInitSuspension).
    CurveTable ratioGen;
    float droopTravel; // metres of travel at full droop
    float travel;
    float travelRate;
    float rideHeightValue;
    float camberValue, casterValue, toeValue, spacerValue;
    float force; // accumulated along the unit, reset every step
    Vec3 anchorSusp, anchorBody, unitDir;
    Vec3 springLocal; // the unit's suspension-side anchor on its body
    // The hub link and the tie rod's spindle link in spindle coordinates, as
    // last placed: fixed by the geometry, so the post-step need not rebuild
    // and invert the spindle's design frame every step.
    Vec3 hubLocal, tieLocal;
    float tieLength;  // the tie rod's distance as last placed
    Vec3 wheelCentre; // chassis coordinates
    float wheelVSpeed;
    // The arm bodies' origins in their arm frames (their mass centres).
    Vec3 lowerCentre, upperCentre;
    // Double wishbone and MacPherson (the upper arm is the strut).
    dBodyID spindle, lowerArm, upperArm;
    dJointID lowerHinge, lowerBall;
    dJointID upperJoint; // upper hinge, or the strut's ball to the chassis
    dJointID upperLink;  // upper ball, or the strut's slider on the spindle
    dJointID tieRod;     // double ball
};

// Display points of one side, in order (world).
enum CarLinkPoint {
    CAR_PT_SHOCK_TOP = 0,
    CAR_PT_SHOCK_END,
    CAR_PT_LOWER_BODY0,
    CAR_PT_LOWER_BODY1,
    CAR_PT_LOWER_BALL,
    CAR_PT_UPPER_BODY0,
    CAR_PT_UPPER_BODY1,
    CAR_PT_UPPER_BALL,
    CAR_PT_TIE_INNER,
    CAR_PT_TIE_OUTER,
    CAR_PT_COUNT,
};

// One side's linkage pose: the inputs the caller sets before a solve and the
// frames the solve writes (world unless noted).
struct CarSideLinkage {
    float travel;     // metres
    float camber;     // degrees, or a 0..1 fraction where the geometry has camber steps
    float caster;     // degrees (beam, solid), or a 0..1 fraction (wishbone, strut)
    int32_t compress; // beam: ride height left out of the shock length
    float rideHeight; // metres
    float toe;        // degrees (beam, unsteered solid), else metres of tie rod
    float spindleLength;
    float kingpinInclination; // degrees
    float casterOffset;
    Vec3 shockTop;
    Vec3 shockAxlePoint; // beam: axle-frame coordinates
    Vec3 upperBall;      // wishbone: car coordinates, chosen from the table
    Vec3 strutTop;       // strut: car coordinates, chosen from the table
    Mat4 hub;
    Mat4 lowerArm;
    Mat4 upperArm; // the strut on a MacPherson side
    Mat4 tieRod;
    Mat4 shock;
    Vec3 shockAxis;
    Vec3 shockEnd;
    Mat4 spindle;
    Mat4 wheel;
    Mat4 kingpin;
    Vec3 tieOuter;
    float steerAngle; // degrees, 0 at the design position
    Vec3 springAnchorSusp;
    Vec3 springAnchorBody;
    Vec3 springDir;
    Vec3 points[CAR_PT_COUNT];
};

// One beam-axle linkage rod.
struct CarLinkage {
    Vec3 bodyEnd;
    Vec3 axleEndLink; // link-frame coordinates
    Vec3 axleEndAxle; // axle-frame coordinates
    Mat4 frame;
    Vec3 drawBody;
    Vec3 drawEnd;
};

// The axle's run-time pose block, recomputed whole by every solve.
struct CarAxleLinkage {
    float rackPosition; // metres, set by the caller
    Vec3 steerInner[2]; // drag link: entry 0 is the pitman arm ball
    Vec3 dragArm;
    Vec3 steerArm[2];
    CarSideLinkage sides[2];
    Mat4 beam;
    CarLinkage linkages[CAR_MAX_LINKAGES];
};

struct CarAxle {
    int32_t monoShock; // one central shock (shock 0) instead of one per side
    CarShock shocks[2];
    SettingRange rollBar;
    int32_t rollBarCurrent;
    float rollBarDamping;
    SettingRange toeIn;
    int32_t toeInCurrent;
    int32_t spacerSide; // 0 both sides, 1 side 0 only, 2 side 1 only
    SettingRange spacers;
    int32_t spacerCurrent;
    CarAxleSide sides[2];
    float beamMass;
    float beamInertiaBox[3];
    CarAxleLinkage linkage;
    // Run time.
    float rollBarStiffness;
    float rollBarPrevDiff;
    dBodyID beam;
    dJointID linkJoints[CAR_MAX_LINKAGES]; // double balls, beam axles
    dJointID shockJoints[2];               // double balls, beam axles
};

struct CarWheel {
    float friction;
    float brakePressureToTorque;
    // Heat exchange of the tyre: with the air, per unit of speed, between
    // surface and core, with water.
    double airHeatFactor;
    double speedHeatFactor;
    double coreHeatFactor;
    double waterHeatFactor;
    float peakBrakeSlip;    // kept up to date by the tyre model
    float peakTractionSlip; // likewise
    float slideSlip;
    float slideSpeed;
    // Run time.
    TyreParams tyre;
    int32_t pressureSetting;
    float pressure;
    float probeWeight[CAR_PROBES];
    float rotation; // radians
    float spin;     // radians per second
    Mat4 frame;     // spinning, world
    Mat4 upright;   // the same origin without spin or camber, world
    dBodyID body;
    dJointID joint; // hinge, or hinge-2 on a steered beam or solid axle
    dSpaceID space; // null on a closed-wheel car
    GeomTag tag;
    dGeomID treads[CAR_TREAD_BOXES];
    // Where the tyre meets the ground (the wheel step).
    VehWheelProbe probes[CAR_PROBES];
    float contactAngle; // degrees about the axle: the next fan's centre
    int32_t validProbe;
    Vec3 contactNormal;
    Vec3 contactPoint; // the probes' weighted fit
    int32_t surfaceClass;
    int32_t deformable;
    int32_t section; // track layers at the contact point
    float distance, lateral, groove, marbles, wetness;
    float shares[3]; // load of the left, middle and right tread
    Vec3 centre;     // the tread centre's contact point, and the last step's
    Vec3 previousCentre;
    Vec3 loadPoint;
    int32_t contact;
    int32_t previousContact;
    float effectiveRadius;
    float radialStiffness;
    float loadedRadius;
    float penetration; // of the tyre, last step
    float sink;        // of the ground, last step
    float load;        // radial, N
    // Tyre state beside the fitted set's record: core temperature, the
    // temperature the cold pressure was set at, and that pressure (kPa).
    double core;
    double referenceTemperature;
    float coldPressure;
    // Brakes.
    float brakePressure;
    float brakeTorque;
    float brakeShare;
    // Tyre forces (the tyre step).
    VehSlipState slips;
    Mat4 contactFrame; // x lateral, y the normal, z longitudinal
    Vec3 contactVelocity;
    float contactSpeed; // longitudinal
    float rollingSpeed;
    float slipAngle; // degrees
    float camber;    // degrees
    float mx, my, mz;
    float peakFrictionX, peakFrictionY;
    float slide;
    float grassPickup, sandPickup, marblesPickup, dirtPickup;
};
