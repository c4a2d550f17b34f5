// The car's data blocks as the car file loaders fill them (zero-filled at
// creation) and the car model reads them: chassis geometry, ballast, fuel,
// brakes, engine, gearbox, driveline, aerodynamics, wings and steering, with
// the sizes of their lists. Where a block keeps run-time values beside its
// data, they are marked. Part of the car record (local_car.h).
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/curve_table.h"
#include "engine/vehicles/setting_range.h"

#include <cstdint>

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
    // cos and sin of the yaw offset, worked out as the file is read: the
    // lift's chord turns the air by them in every step.
    float yawCos, yawSin;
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
