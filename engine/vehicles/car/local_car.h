// The car model's record: one simulated car. The data-file blocks are filled
// by the car file loaders when the record is created (zero-filled) and read by
// the car model afterwards. Wheel w is side w % 2 (0 left) of axle w / 2;
// coordinates: x lateral, y up, z forward, in metres.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/coll_set.h"
#include "engine/physics/curve_table.h"
#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/vehicle_wake.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/tyre_sets.h"
#include "engine/vehicles/veh_logger.h"
#include "engine/vehicles/veh_motion.h"
#include "engine/vehicles/veh_tread.h"
#include "engine/vehicles/veh_wheel.h"

#include <ode/ode.h>

#include <cstdint>

struct PhysWorld;

enum {
    CAR_MAX_AXLES = 3,
    CAR_MAX_WHEELS = CAR_MAX_AXLES * 2,
    CAR_MAX_LINKAGES = 6,
    CAR_MAX_LIMITERS = 6,
    CAR_MAX_GEARING_SETS = 3,
    CAR_MAX_GEAR_RATIOS = 100,
    CAR_MAX_GEARS = 8,
    CAR_GEAR_SLOTS = 10, // reverse, neutral and the forward gears
    CAR_MAX_FINAL_RATIOS = 20,
    CAR_MAX_RAMPS = 20,
    CAR_MAX_BRAKE_CHOICES = 3,
    CAR_MAX_STEER_CHOICES = 4,
    CAR_MAX_DAMPER_CHOICES = 40,
    CAR_ID_SIZE = 32,
    CAR_PROBES = 15,          // contact-patch probes per wheel, 5 along by 3 across
    CAR_TREAD_BOXES = 12,     // collision boxes around a tyre
    CAR_RATIO_POINTS = 20,    // points of a generated motion-ratio curve
    CAR_LOG_CAPACITY = 50000, // logger samples: 100 s of 2 ms steps
};

// The drivetrain's running state uses the sizes above.
#include "engine/vehicles/car/car_drive_state.h"

// Suspension kind of an axle.
enum CarSuspKind {
    CAR_SUSP_BEAM = 0,
    CAR_SUSP_DOUBLE_WISHBONE = 1,
    CAR_SUSP_MACPHERSON = 2,
    CAR_SUSP_SOLID = 3,
};

// How a steered beam axle is linked to the steering; any nonzero value
// steers the other kinds through the rack.
enum CarSteerLink {
    CAR_LINK_NONE = 0,
    CAR_LINK_DRAG = 1,       // drag link from a pitman arm
    CAR_LINK_STEER = 2,      // steer links driven by the steering input
    CAR_LINK_REAR_STEER = 3, // steer links driven by the rear-steer position
};

enum CarSteerKind {
    CAR_STEER_RACK = 0,
    CAR_STEER_PITMAN = 1,
    CAR_STEER_PISTONS = 2,
};

enum CarDriveKind {
    CAR_DRIVE_RWD = 0,
    CAR_DRIVE_FWD = 1,
    CAR_DRIVE_AWD = 2,
};

enum CarDiffKind {
    DIFF_OPEN = 0,
    DIFF_RAMP = 2,
    DIFF_SPOOL = 3,
};

// Which way the crankshaft turns, for the reaction torque on the chassis.
enum CarRotationAxis {
    CAR_ROTATION_FORWARD = 0,
    CAR_ROTATION_LONG_CW = 1,
    CAR_ROTATION_COUNTER = 2,
    CAR_ROTATION_LONG_CCW = 3,
};

// One side of an axle's suspension geometry. Tables of points are indexed
// [camber minimum, camber maximum][caster minimum, caster maximum].
struct CarSuspSide {
    float lowerBodyLink0[3];
    float lowerBodyLink1[3];
    float lowerSpindleLink[3];
    float upperBodyLink0[3];
    float upperBodyLink1[3];
    int32_t camberSetup; // double wishbone: camber set by moving the upper ball joint
    float upperSpindleLink[2][2][3];
    int32_t casterSteps;
    int32_t camberSteps;
    float tieBodyLink[3];
    float tieSpindleLink[3];
    float tieOffset;
    float shockBodyLink[3];       // beam and double wishbone
    float shockAxleLink[3];       // beam
    float shockLowerArmLink[3];   // double wishbone
    float strutBodyLink[2][2][3]; // MacPherson
    float shockSpindleLink[3];    // MacPherson
    float shockMinLength;
    float spindlePos[3];
    float spindleRot[3]; // Euler angles x, y, z in degrees
    float hubLink[3];    // double wishbone and MacPherson
};

// The suspension geometry of one axle; read-only once loaded.
struct CarAxleData {
    int32_t kind;               // CarSuspKind
    int32_t steerLink;          // CarSteerLink
    float steerLinkPoint[2][3]; // inner steer link ends (beam) or inner tie-rod points (solid)
    float dragLink[3];
    float dragLinkOffset;
    float spindleLink[2][3]; // steering-arm points (beam and solid)
    float tieRodOffset;
    CarSuspSide sides[2];
    float hubLink[2][3]; // beam and solid
    int32_t linkageCount;
    float linkageBodyLink[CAR_MAX_LINKAGES][3];
    float linkageAxleLink[CAR_MAX_LINKAGES][3];
    float linkageLength[CAR_MAX_LINKAGES];
};

struct CarGeometry {
    char id[CAR_ID_SIZE];
    float chassisMass[3];
    float pressureCentre[3];
    float pressureCentre2[3];
    float diffuser[3];
    float bottomFrontLeft[3];
    float bottomFrontRight[3];
    float bottomRearLeft[3];
    float bottomRearRight[3];
    float wingFrontLeft[3];
    float wingFrontRight[3];
    float wingRear[3];
    float wingRear2[3];
    float fuel[3];
    float driverMass[3];
    float driver[3];
    float driverEyes[3];
    float tCam[3];
    float boundingBox[3];
    int32_t axleCount; // 0..3
    CarAxleData axles[CAR_MAX_AXLES];
    float steerColumn[3];
};

struct CarBallastData {
    int32_t valid;
    float mass;
    float inertiaBox[3];
    float position[3];
    SettingRange longShift;
    SettingRange latShift;
    int32_t longShiftCurrent;
    int32_t latShiftCurrent;
};

struct CarFuelTankData {
    SettingRange capacity;
    int32_t capacityCurrent;
    double fuel; // litres, run time
    float width;
    float length;
};

struct CarBrakeLeverage {
    char name[104];
    double ratio;
};

struct CarMasterCylinder {
    char name[104];
    double diameter;
};

struct CarHandbrake {
    int32_t valid;
    float driverMaxForce;
    float deadZone;
    float leverageRatio;
    float masterCylinderDiameter;
};

struct CarBrakeData {
    SettingRange bias;
    int32_t biasCurrent;
    int32_t biasAdjustable;
    float driverMaxForce;
    float deadZone;
    int32_t leverageCount;
    CarBrakeLeverage leverages[CAR_MAX_BRAKE_CHOICES];
    int32_t leverageDefault;
    int32_t leverageCurrent;
    int32_t cylinderCount;
    CarMasterCylinder cylinders[CAR_MAX_BRAKE_CHOICES];
    int32_t cylinderDefault;
    int32_t cylinderCurrent;
    CarHandbrake handbrake;
    // Run time: pressure per unit of pedal and of handbrake (set at placing),
    // and the front share of the pedal's pressure.
    float pressureFactor;
    float handbrakeFactor;
    float biasValue;
};

struct CarClutchData {
    int32_t valid;
    float maxTorque;
    float mapping;
    float deadZone;
};

struct CarTurboData {
    int32_t valid;
    float turbineRatio;
    float compressorRatio;
    float pressureBuildUp;
    float friction;
    float wastegateStart;
    float wastegateEnd;
};

struct CarStarterData {
    int32_t type;
    float maxSpeed; // rev/s for types 1 and 2, road speed for type 3
    float torque;
    float force;
    float maxRoadSpeed;
};

struct CarOilPressure {
    float min;
    float max;
    float ratio;
    float buildUp;
};

// Engine speeds in revolutions per second.
struct CarEngineData {
    char id[CAR_ID_SIZE];
    float inertia;
    float inverseRatio;
    float idleSpeed;
    float maxSpeed;
    float stallSpeed;
    float stallTorque;
    float brokenTorque;
    int32_t electronicIdle;
    float idleMinSpeed;
    float idleMaxSpeed;
    int32_t limiterCount;
    float limiterSpeed[CAR_MAX_LIMITERS];
    CurveTable torque;
    CurveTable brake;
    float idleThrottle;
    float fuelRatio;
    int32_t rotationAxis; // CarRotationAxis
    CarClutchData clutch;
    float optTemperature;
    double coolingFactor;
    double heatingFactor;
    double waterCoolingFactor;
    double heatTransferFactor;
    float thermostatMin;
    float thermostatMax;
    CarTurboData turbo;
    float breakingSpeed;
    CarStarterData starter;
    CarOilPressure oil;
    float shiftSpeed;
    float tempAlarmMin;
    float tempAlarmMax;
    float firstAxisFriction;
    float firstAxisInertia;
};

// A ratio written as two whole numbers: first / second.
struct CarRatioPair {
    int32_t first;
    int32_t second;
};

struct CarGearingSet {
    char name[100];
    int32_t ratioCount;
    CarRatioPair ratios[CAR_MAX_GEAR_RATIOS];
    int32_t gearDefault[CAR_GEAR_SLOTS];
    int32_t gearCurrent[CAR_GEAR_SLOTS];
};

struct CarGatePos {
    int32_t x;
    int32_t y;
};

// Autoshift thresholds in revolutions per second.
struct CarAutoShiftSpeeds {
    float down;
    float up;
};

struct CarGearboxData {
    int32_t setCount;
    CarGearingSet sets[CAR_MAX_GEARING_SETS];
    int32_t setDefault;
    int32_t setCurrent;
    int32_t gearCount;
    float reverseRatio;
    int32_t noReverse;
    float synchroDamageFactor;
    int32_t type;
    float upShiftTime;
    float downShiftTime;
    float disengageTime;
    float disengageMaxTorque;
    float engageTime;
    float engageMaxSpeedDiff;
    int32_t synchromesh;
    float synchromeshMaxTorque;
    int32_t semiAutomatic;
    int32_t cutOff;
    float liftThrottle;
    float liftTime;
    float blipThrottle;
    float blipTime;
    float declutchTime;
    float reclutchTime;
    float doubleDeclutchDeclutchTime;
    float doubleDeclutchReclutchTime;
    CarGatePos gate[CAR_GEAR_SLOTS];
    CarAutoShiftSpeeds autoShift[CAR_GEAR_SLOTS];
};

struct CarDifferentialData {
    int32_t axle;
    int32_t kind; // CarDiffKind
    int32_t clutchesMin;
    int32_t clutchesMax;
    int32_t clutchesDefault;
    int32_t clutchesCurrent;
    float clutchMaxTorque;
    float preload;
    int32_t rampCount;
    CarRatioPair ramps[CAR_MAX_RAMPS]; // two angles in degrees
    int32_t rampDefault;
    int32_t rampCurrent;
};

struct CarDrivelineData {
    float friction;
    float inertia;
    float efficiency;
    int32_t finalCount;
    CarRatioPair finalRatios[CAR_MAX_FINAL_RATIOS];
    int32_t finalDefault;
    int32_t finalCurrent;
    int32_t driveTrain; // CarDriveKind
    CarDifferentialData main;
    CarDifferentialData front; // AWD only
    CarDifferentialData rear;  // AWD only
};

struct CarDiffuserData {
    int32_t valid;
    float lift;
    float optDistance;
    float maxDistance;
};

struct CarAeroData {
    float factors[6]; // 1, 1, 1, 1, 0, 1 at load
    float area[3];
    float rotation[3];
    float drag;
    float lift;
    CarDiffuserData diffuser;
};

struct CarWingData {
    int32_t valid;
    int32_t split;
    SettingRange angle;
    int32_t angleCurrent;
    float aoaBase;
    float dragSlope;
    float liftSlope;
    float aoaCritical;
    float areaLat;
    float yawOffset;
    int32_t movable;
    float moveVelocity;
};

struct CarSteerTorqueSlot {
    float torqueSum;
    int32_t count;
    float rateSum;
};

struct CarPitmanArm {
    float length;
    float lock;
};

struct CarPiston {
    float ratio;
    float lock;
};

struct CarSteeringData {
    int32_t kind; // CarSteerKind
    float rackLength;
    int32_t rackDirection;
    float columnRotation;
    float columnRatio;
    int32_t pitmanCount;
    CarPitmanArm pitmanArms[CAR_MAX_STEER_CHOICES];
    int32_t pitmanDefault;
    int32_t pitmanCurrent;
    int32_t pistonCount;
    CarPiston pistons[CAR_MAX_STEER_CHOICES];
    int32_t pistonDefault;
    int32_t pistonCurrent;
    SettingRange ratio;
    int32_t ratioCurrent;
    float lock;
    float rearSpeed;
    // Run time: the latched steering input (-1..1), the rear-steer position
    // and the pitman arm's frame (world) of the last drag-link solve.
    float value;
    float rearSteerPos;
    Mat4 pitmanFrame;
    float previousValue;
    float rate;       // of the value, per second
    float wheelAngle; // the steering wheel's, radians
    // The column torque for three readers, each summed until it reads.
    CarSteerTorqueSlot torqueSlots[3];
};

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

// World vectors of each wheel's tyre forces for the telemetry.
struct CarWheelOutputs {
    Vec3 longForce[CAR_MAX_WHEELS];
    Vec3 latForce[CAR_MAX_WHEELS];
    Vec3 normalForce[CAR_MAX_WHEELS];
    Vec3 point[CAR_MAX_WHEELS];
    Vec3 normal[CAR_MAX_WHEELS];
};

// The running state of one wing: a lost flag per surface, the angle, and a
// movable wing's position (0..1) and move command.
struct CarWingState {
    int32_t lost[2];
    float angle; // degrees
    float position;
    float moveCommand;
};

// What the air did in this pre-step, for the telemetry and the logger.
struct CarAeroSums {
    float drag; // N along the car's z: negative pushes back
    float lift; // N up in the car's frame
    Vec3 pressureCentre;
    Vec3 lastForcePoint;
    Vec3 bodySideForce;
    Vec3 bodyLiftForce;
};

struct CarPitLimiter {
    int32_t present;
};

struct CarWipers {
    int32_t speedCount;
    float period[2]; // seconds per sweep, by speed index (0 off)
    // Run time.
    float phase; // 0..1 through a sweep
    int32_t speed;
};

struct CarAutoClutch {
    int32_t on;
    float minSpeed; // rev/s
    float maxSpeed;
};

struct CarShiftHelp {
    int32_t on;
    float declutchTime;
    float reclutchTime;
    float liftTime;
    float liftThrottle;
    float blipTime;
    float blipThrottle;
    float doubleDeclutchDeclutchTime;
    float doubleDeclutchReclutchTime;
};

struct CarAids {
    CarAutoClutch autoClutch;
    int32_t autoShift;
    CarShiftHelp shiftHelp;
    int32_t brakeHelp;
    float brakeHelpSpeed; // m/s
    float brakeHelpRamp;  // per second
    int32_t tractionHelp;
    int32_t spareAid;
    int32_t freshTyres;
};

// The driver's inputs as the setters leave them; the pre-step latches them.
struct CarRawInputs {
    float steer;
    int32_t rearSteerTarget;
    float throttle;
    float brake;
    float clutch; // 1 open
    float handbrake;
};

// A timed pit stop.
enum CarPitState {
    CAR_PIT_NONE = 0,
    CAR_PIT_RUNNING = 1, // brake and clutch held
    CAR_PIT_DONE = 2,
};

struct CarPitService {
    int32_t state; // CarPitState
    float elapsed; // s
    float duration;
    int32_t fuelCode;
    int32_t tyreSet; // slot over all sets
    int32_t wing;    // first wing's angle setting
};

// The head's movement once turned (headKind 1 or 2).
enum CarHeadPhase {
    CAR_HEAD_TURNING = 1, // toward the target
    CAR_HEAD_RETURNING = 2,
};

// The driver's drawn animation: one gesture, a head movement and the
// distance cyclic clips run on.
struct CarDriverAnim {
    int32_t gesture;      // 0 none, 1/2 and 11/12 lever hand, 13 cranking, 14 handbrake, 3..8 requested
    float gestureTime;    // s, or the lever position for the lever gestures
    int32_t gesturePhase; // CarAnimPhase
    float gestureValue;   // the blend timer, s
    int32_t headKind;     // 0 none, 1 or 2
    float headValue;      // the movement's target
    int32_t headPhase;    // CarHeadPhase
    float headTimer;      // the head's position
    double distance;      // m
};

// What the post-step reads back of one suspension joint: the midpoint of its
// two world anchors, a hinge's axis and the anchors' gap.
struct CarJointRead {
    Vec3 mid;
    Vec3 axis;
    float gap;
};

// The read-back of one axle side (world frames): the bodies as they stand,
// the joints, the tie rod, and the frames the telemetry draws.
struct CarSideRead {
    Mat4 spindle;
    Mat4 lowerArm, lowerArmBody; // at the arm's mass centre, and the body's own
    Mat4 upperArm, upperArmBody;
    CarJointRead joints[4]; // lower hinge, lower ball, upper hinge or strut ball, upper ball or strut slider
    Vec3 tieAnchors[2];
    float tieStretch;
    Mat4 hub, shock, tieRod;
    Mat4 side, kingpin; // beam and solid sides
};

struct CarAxleRead {
    Mat4 beam;
    Vec3 linkAnchors[CAR_MAX_LINKAGES][2];
    float linkStretch[CAR_MAX_LINKAGES];
    CarSideRead sides[2];
};

enum {
    CAR_ACCEL_SAMPLES = 50, // steps per block mean, and block means kept
    CAR_MOTION_SLOTS = 5,
};

// Accelerations in g: the current block of step samples and a ring of block
// means (one per 0.1 s at 2 ms steps, the last 5 s).
struct CarAccelHistory {
    Vec3 block[CAR_ACCEL_SAMPLES];
    int32_t fill;
    Vec3 ring[CAR_ACCEL_SAMPLES];
    int32_t count;
    int32_t head;
};

// Starts with the head the physics world reads (VehicleHead); running is
// the car's active flag.
struct LocalCar {
    int32_t globalId;
    PhysWorld* world;
    float mass; // the whole car, as the last mass update found it
    DetachableParts parts;
    Mat4 chassisPose; // the car's reference frame, car to world
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;
    char id[CAR_ID_SIZE];
    int32_t closedWheels;
    int32_t closedCockpit;
    int32_t asymmetrical;
    VehTyreSets tyres;
    CarGeometry geometry;
    float chassisMass;
    float chassisInertia[3];
    CollisionSet chassisColl;
    CarBallastData ballast;
    CarFuelTankData fuelTank;
    CarBrakeData brakes;
    CarEngineData engine;
    CarGearboxData gearbox;
    CarDrivelineData driveline;
    CarAeroData aero;
    CarWingData wings[2];
    CarPitLimiter pitLimiter;
    CarWipers wipers;
    CarSteeringData steering;
    CarAxle axles[CAR_MAX_AXLES];
    CarWheel wheels[CAR_MAX_WHEELS];
    CarAids aids;
    // Run time.
    int32_t tyreSetLocked;
    VehTyreSetSlots sets;
    int32_t fittedSet;
    double offTrack;
    uint8_t placements;
    // The data logger's ring of CarLogSamples; logCapacity: samples a ring
    // holds (0: CAR_LOG_CAPACITY).
    VehLogRing logger;
    int32_t logCapacity;
    BikeWake wake;
    dSpaceID space;
    dBodyID chassisBody;
    GeomTag tag;
    float massCentre[3]; // the chassis body's origin in car coordinates
    CarDrive drive;
    CarWheelOutputs wheelOut;
    Plane groundPlane; // fitted under the wheel contacts
    int32_t groundPlaneValid;
    float airDensity; // what the body and wings meet, slipstream included
    CarWingState wingState[2];
    CarAeroSums aeroSums;
    Vec3 previousVelocity;
    Vec3 acceleration; // g, chassis frame
    // What the post-step reads back from the bodies.
    Vec3 velocity; // chassis, world
    float speed;
    Vec3 angularVelocity; // world
    Vec3 localAngularVelocity;
    CarAccelHistory accelHistory;
    MotionHistory motion[CAR_MOTION_SLOTS];
    CarAxleRead axleRead[CAR_MAX_AXLES];
    // The pre-step's own state.
    CarRawInputs raw;
    float brakeLimit; // brake help's current limit
    int32_t pushStart;
    CarPitService pit;
    int32_t holdMode; // 0 off, 1 all axes, 2 height free
    Vec3 holdPoint;
    Vec3 bottomWorld[4]; // front left, front right, rear left, rear right
    float bottomDistance[4];
    CarDriverAnim anim;
};
