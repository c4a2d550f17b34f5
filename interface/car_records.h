// Records of a car that the engine hands to callers of EngineCall: the pose
// a caller asks a car to take without simulation, the telemetry snapshot
// whose pose part that pose fills, the setup with its ranges, and the tyre
// sets' running state. Every field is four bytes (floats unless
// named int); frames are sixteen floats, row-major, translation in elements
// 3, 7 and 11. Axle arrays hold 3 axles, wheel arrays 6 wheels; wheel w is
// side w % 2 (0 left) of axle w / 2. Sizes asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/bike_records.h" // SettingRange

enum {
    CAR_REC_AXLES = 3,
    CAR_REC_WHEELS = 6,
    CAR_REC_PARTS = 15,
    CAR_REC_PART_BYTES = 244,
    CAR_REC_LINKS = 6,
    CAR_REC_MOTION_SLOTS = 5,
    CAR_REC_ACCEL_HISTORY = 50,
    CAR_SETUP_GEARS = 10,
    CAR_SETUP_NOTES = 500, // 499 characters and the terminator
    CAR_SETUP_SHOCK_ITEMS = 5,
};

// The pose and suspension state a car is put into (set-up previews,
// placement).
struct CarPoseState {
    float pose[16];                 // chassis pose, car to world
    float travel[CAR_REC_WHEELS];   // metres
    float rotation[CAR_REC_WHEELS]; // wheel rotation angle, degrees
    float spin[CAR_REC_WHEELS];     // radians per second
    float steering;                 // -1..1
    float rearSteering;
    float movableWing;
};
static_assert(sizeof(CarPoseState) == (16 + 3 * 6 + 3) * 4, "37 fields");

struct CarTelemetryAxleSide {
    float travel;
    float shockLengthRatio; // current length / rest length
    float wheel[16];
    float spindle[16];
    float steerAngle; // degrees
    float unused[3];
};
static_assert(sizeof(CarTelemetryAxleSide) == 38 * 4);

struct CarTelemetryAxle {
    float beam[16];
    CarTelemetryAxleSide sides[2];
};

struct CarTelemetryWheel {
    int32_t contact;
    int32_t surfaceClass;
    float wetness;
    float load;
    float contactPoint[3];
    float groundNormal[3];
    float frame[16]; // spinning
    float lowest[3]; // one tyre radius below the centre, upright frame
    float longSlip;  // over the slip reference 0.1
    float slipAngle; // over the angle reference 8
    float unused;
    float contactVelocity[3];
    float angularVelocity;
    float rotation; // degrees in [0, 360)
    float loadedRadius;
    float brakeShare;
    float pickup[4]; // marbles, grass, sand, dirt
    float wear[3];
    float stagger; // stagger choice of a wheel whose tyre comes from it, else 0
};
static_assert(sizeof(CarTelemetryWheel) == 47 * 4);

struct CarTelemetryWheelDynamics {
    float load;
    float camber;
    float longRelaxation;
    float latRelaxation;
    float turnSlip;
};

// One side's drawn suspension: the frames and points of its links as the
// linkage solver gives them for the side's travel at the moment of the read
// (CarLinkPoint order of the solver's display points: lower body links, the
// balls, upper body links with the tie rod's inner end, the shock's ends).
// The spare entries are left 0.
struct CarTelemetrySuspSide {
    float shockTop[3];
    float kingpin[16];
    float caster, kingpinInclination, trail, scrub, toe;
    float lowerBody[2][3];
    float balls[3][3];     // lower ball, upper ball (strut top), tie-rod outer end
    float upperBody[3][3]; // upper body links 0 and 1, tie-rod inner end
    float shock[2][3];     // top and lower end
    float lowerArm[16];
    float hub[3];
    float upperArm[16]; // the strut on a MacPherson side
    float springDir[3];
    float steerArm[2][3]; // beam and solid: steering arm and inner link points
    float spare1[3];
    float spare2[6];
    float spare3[3];
    float unused[6];
    float preloadShare;  // 1 - preload / rest length
    float bumpStopShare; // bump-stop position / rest length
    float beam[16];      // side 1: the beam frame again
};
static_assert(sizeof(CarTelemetrySuspSide) == 536);

struct CarTelemetryLink {
    float bodyEnd[3];
    float axleEnd[3];
};

struct CarTelemetrySusp {
    int32_t kind;
    uint8_t unused[64];
    CarTelemetrySuspSide sides[2];
    float beamInertiaBox[3];
    int32_t linkCount;
    CarTelemetryLink links[CAR_REC_LINKS];
    float linkLength[CAR_REC_LINKS];
    float axlePoints[5][3]; // two inner steer-link points, drag arm, two steering arms
    int32_t unused2;
};

struct CarTelemetry {
    float columnTorque;
    float frontLongSlip, rearLongSlip, frontSlipAngle, rearSlipAngle;
    int32_t valid;
    float pose[16];
    float steering;
    float steeringWheelAngle;
    float steeringRate;
    float rearSteer;
    float velocity[3];
    float speed;
    float angularVelocity[3];
    float acceleration[3];
    float throttle, brake, clutch, handbrake;
    float engineThrottle;
    float engineSpeed;
    int32_t engineStopped;
    float revLimiter;
    float drivetrainSpeed;
    float drivetrainTorque;
    int32_t gear;
    int32_t shiftResult;
    float synchroTorque;
    float synchroDrivetrain;
    int32_t shiftBlocked;
    float fuel;
    float engineTemperature;
    float oilPressure;
    float waterTemperature;
    int32_t starter;
    int32_t turbo;
    float turbineSpeed;
    float boost;
    int32_t peakBoostSet;
    float peakBoost;
    CarTelemetryAxle axles[CAR_REC_AXLES];
    CarTelemetryWheel wheels[CAR_REC_WHEELS];
    int32_t tyreSetType;
    int32_t partCount;
    uint8_t parts[CAR_REC_PARTS][CAR_REC_PART_BYTES];
    float wingAngle[2];
    float wingPosition;
    float offTrack;
    int32_t pitLimiter;
    float wiperPhase;
    int32_t unused1;
    float driver[16];
    float driverEyes[16];
    int32_t gesture;
    float gestureTime;
    int32_t gesturePhase;
    float gestureValue;
    int32_t headMovement;
    int32_t zero;
    int32_t headPhase;
    int32_t headTimer;
    float animationDistance;
    float camera[16];
    float box[3];
    uint8_t placements;
    uint8_t unused2[3];
    int32_t clockMs;
    float motion[CAR_REC_MOTION_SLOTS][3];
    float wheelbase;
    float frontTrack;
    float rearTrack;
    float unused3;
    CarTelemetryWheelDynamics dynamics[CAR_REC_WHEELS];
    float bottomClearance[4];
    float massCentreHeight;
    float engineDamage;
    float gearboxThrottle;
    float gearboxClutch;
    float dragCoefficient;
    float liftCoefficient;
    float aeroBalance;
    int32_t steeringKind;
    CarTelemetrySusp susp[CAR_REC_AXLES];
    float steeringWheel[16];
    int32_t accelCount;
    int32_t unused4;
    float accelHistory[CAR_REC_ACCEL_HISTORY][3];
};
static_assert(sizeof(CarTelemetrySusp) == 4 + 64 + 2 * 536 + 12 + 4 + 6 * 24 + 24 + 60 + 4, "1388 bytes an axle");
static_assert(sizeof(CarTelemetry) == 4 + 16 + 4 + 64 + 16 + 40 + 16 + 24 + 20 + 20 + 20 + 3 * 368 + 6 * 188 + 4 +
                                          (4 + 15 * 244) + 12 + 16 + 128 + 36 + 76 + 8 + 60 + 16 + 6 * 20 + 16 + 4 +
                                          12 + 8 + 4 + 4 + 3 * 1388 + 64 + 608,
              "fields in the order of the layout, no padding");

// A timed pit stop's request: the fuel to add (0 none, 1 a sixth of the
// tank, n > 1 (n - 1) thirds), the tyre set to fit (0-based over all sets)
// and the front wing's angle setting.
struct CarPitServiceRequest {
    int32_t fuelCode;
    int32_t tyreSet;
    int32_t frontWing;
};
static_assert(sizeof(CarPitServiceRequest) == 12, "three ints");

// A car's setup: the current index of every adjustable item (into its
// setting range, or its list of choices), the notes and the data file's
// "asymmetrical" value. Entries of axles and wheels the car lacks are carried
// but mean nothing; shock items are spring, bump, rebound, bump stop and
// preload.
struct CarSetup {
    int32_t fuel;
    int32_t ballastLong;
    int32_t ballastLat;
    int32_t brakeBias;
    int32_t brakeLeverage;
    int32_t masterCylinder;
    int32_t steering; // ratio, pitman arm or piston choice by steering kind
    int32_t caster[CAR_REC_AXLES][2];
    int32_t toeIn[CAR_REC_AXLES];
    int32_t spacers[CAR_REC_AXLES];
    int32_t camber[CAR_REC_AXLES][2];
    int32_t rideHeight[CAR_REC_AXLES][2];
    int32_t gearingSet;
    int32_t gear[CAR_SETUP_GEARS]; // ratio choice of gears 1.., up to the gear count
    int32_t finalDrive;
    int32_t mainRamp, mainClutches;
    int32_t frontRamp, frontClutches;
    int32_t rearRamp, rearClutches;
    int32_t shock[CAR_REC_AXLES][2][CAR_SETUP_SHOCK_ITEMS];
    int32_t rollbar[CAR_REC_AXLES];
    int32_t tyreSetType;
    int32_t tyreSet; // over all sets, type 0's first
    int32_t stagger;
    int32_t pressure[CAR_REC_WHEELS];
    int32_t wingAngle[2];
    char notes[CAR_SETUP_NOTES];
    int32_t asymmetrical;
};
static_assert(sizeof(CarSetup) == 93 * 4 + 500 + 4, "876 bytes");

// The running state of one of the car's tyre sets with the car's own running
// values beside it; wheels 0..3 are filled.
struct CarTyreStateReport {
    float engineTemperature;
    float waterTemperature;
    float thermostat;
    float fuel;
    int32_t tyreRecord[CAR_REC_WHEELS]; // each wheel's record within the set
    float temperature[CAR_REC_WHEELS][3];
    float wear[CAR_REC_WHEELS][3];
    float innerTemperature[CAR_REC_WHEELS];
    float pressure[CAR_REC_WHEELS]; // running (hot)
    float brakeBias;
    int32_t pitLimiter;
    int32_t fittedSet;
    float offTrack;
};
static_assert(sizeof(CarTyreStateReport) == 62 * 4, "62 fields");

// What a setup screen shows of a car beside its CarSetup: each item's range
// or choice names and facts of the car. Counts are the car's own; arrays are
// filled up to them and left as the caller gave them beyond. Speeds in
// revolutions per second.
struct CarRangesShock {
    SettingRange spring;
    int32_t bumpCount;
    int32_t reboundCount;
    SettingRange bumpStop;
    SettingRange preload;
};

struct CarRangesTyreType {
    char name[100];
    int32_t recordsPerSet;
    int32_t staggerCount;
    float staggerRadius[10];
};

struct CarRangesRatio {
    int32_t a, b; // the ratio a / b, or a ramp's two angles
};

struct CarRangesGearing {
    char name[100];
    int32_t ratioCount;
    CarRangesRatio ratios[100];
};

struct CarRangesDiff {
    int32_t rampCount;
    CarRangesRatio ramps[20];
    int32_t clutchesMin;
    int32_t clutchesMax;
};

struct CarSetupRanges {
    SettingRange fuel;
    int32_t ballast;
    SettingRange ballastLong;
    SettingRange ballastLat;
    int32_t steeringKind;
    SettingRange steeringRatio; // rack
    float steeringLock;         // rack
    float steeringRotation;     // pitman arm and pistons
    int32_t steeringChoiceCount;
    float steeringChoiceLock[4];
    int32_t axleCount;
    int32_t casterSteps[CAR_REC_AXLES][2];
    SettingRange toeIn[CAR_REC_AXLES];
    SettingRange spacers[CAR_REC_AXLES];
    SettingRange rideHeight[CAR_REC_AXLES][2];
    int32_t camberSteps[CAR_REC_AXLES][2];
    SettingRange pressure[CAR_REC_WHEELS];
    SettingRange brakeBias;
    int32_t brakeBiasAdjustable;
    int32_t brakeLeverageCount;
    char brakeLeverageNames[3][100];
    int32_t masterCylinderCount;
    char masterCylinderNames[3][100];
    int32_t reserved0;
    int32_t suspensionKind[CAR_REC_AXLES];
    int32_t monoShock[CAR_REC_AXLES];
    CarRangesShock shocks[CAR_REC_AXLES][2];
    SettingRange rollbar[CAR_REC_AXLES];
    int32_t tyreSetTypeCount;
    CarRangesTyreType tyreSetTypes[6];
    int32_t tyreSetCount;
    char tyreSetNames[25][100];
    int32_t tyreSetTypeOf[25];
    int32_t gearingSetCount;
    CarRangesGearing gearingSets[3];
    int32_t finalCount;
    CarRangesRatio finals[10];
    CarRangesDiff main;         // the clutch limits stand after all 20 ramp pairs
    int32_t diffLayout;         // 0 open, 1 ramps, 2 all-wheel, 3 all-wheel with ramps
    CarRangesDiff axleDiffs[2]; // front, rear; all-wheel drive only
    int32_t wingLayout;         // 0 none, 1 second wing, 2 both
    SettingRange wingAngle[2];
    int32_t wingMovable;
    int32_t closedCockpit;
    int32_t reserved1;
    int32_t gearboxType;
    int32_t gearCount;
    float columnRotation;
    int32_t starterType;
    int32_t pitLimiter;
    float idleSpeed;
    int32_t limiterCount;
    float limiters[2];
    float maxSpeed;
    float shiftSpeed;
    float optTemperature;
    float temperatureAlarmMin;
    float temperatureAlarmMax;
    float engineSpeedFactor;
    float drivenWheelRadius;
};
static_assert(sizeof(CarRangesShock) == 56 && sizeof(CarRangesTyreType) == 148 && sizeof(CarRangesGearing) == 904 &&
                  sizeof(CarRangesDiff) == 172,
              "sub-records without padding");
static_assert(sizeof(CarSetupRanges) == 16 + 4 + 32 + 4 + 16 + 4 + 4 + 4 + 16 + 4 + 24 + 48 + 48 + 96 + 24 + 96 + 16 +
                                            4 + 4 + 300 + 4 + 300 + 4 + 12 + 12 + 6 * 56 + 48 + 4 + 6 * 148 + 4 + 2500 +
                                            100 + 4 + 3 * 904 + 4 + 80 + 172 + 4 + 2 * 172 + 4 + 32 + 4 + 4 + 4 + 4 +
                                            4 + 4 + 4 + 4 + 4 + 4 + 8 + 4 * 7,
              "fields in the order of the layout, no padding");

// ---- Data logger ---------------------------------------------------------------
// One world step of a car as the data logger keeps it and its file holds it
// (int32 count, then the samples oldest first). Poses, velocities, frames
// and joints are those of the previous post-step; inputs, engine values and
// tyre forces those of this step's pre-step. World coordinates unless noted;
// reserved fields are zero.

struct CarLogProbe {
    float point[3];
    int32_t below; // 1: the probe lies under the ground
    float groundPoint[3];
    float groundNormal[3];
};
static_assert(sizeof(CarLogProbe) == 10 * 4, "10 fields");

struct CarLogWheel {
    float frame[16]; // spinning
    float normalLoad;
    float longSlip;
    float slipAngle; // degrees
    float camber;    // degrees
    float reserved0[5];
    float angularSpeed; // rad/s
    float heading;
    float turnSlip;
    float aligningMoment;
    CarLogProbe probes[15];
    float reserved1;
    float contactPoint[3];
    float contactNormal[3];
    float centreContactPoint[3];
};
static_assert(sizeof(CarLogWheel) == 189 * 4, "189 fields");

struct CarLogLinkage {
    float chassisAnchor[3];
    float axleAnchor[3];
};

struct CarLogAxle {
    int32_t suspKind;
    float beamFrame[16];
    int32_t linkageCount;
    CarLogLinkage linkages[6];
    float steerInner[2][3];
    float dragArm[3];
    float reserved0;
    float steerArm[2][3];
    float reserved1;
};
static_assert(sizeof(CarLogAxle) == 71 * 4, "71 fields");

struct CarLogSide {
    float shockFrame[16]; // the kingpin frame on beam and solid axles
    float spindleFrame[16];
    float hubFrame[16];
    float steerAngle;  // degrees
    float wheelHeight; // of the wheel centre, car coordinates
    float lowerArmFrame[16];
    float upperArmFrame[16];
    float lowerHingeMid[3], lowerHingeAxis[3], lowerBallMid[3];
    float upperHingeMid[3], upperHingeAxis[3], upperBallMid[3]; // strut: its ball and the slider axis
    float springChassisAnchor[3], springSuspAnchor[3];
    float upperArmPoints[3][3], lowerArmPoints[3][3]; // body link 0, body link 1, ball joint
    float tieChassisAnchor[3], tieSpindleAnchor[3];
    float gaps[4]; // lower hinge, lower ball, upper hinge, upper ball
    float tieStretch;
    float reserved;
    float wheelJointGap;
    float toe;                        // radians
    float camber;                     // radians
    float beamSpindleLean, wheelLean; // steered beam axles only
};
static_assert(sizeof(CarLogSide) == 141 * 4, "141 fields");

// The first three side blocks are each followed by 11 reserved fields.
struct CarLogSideSlot {
    CarLogSide side;
    float reserved[11];
};

struct CarLogSample {
    float speed;        // m/s
    float engineSpeed;  // rev/s
    float turbineSpeed; // over 2 pi
    float boostDensity;
    int32_t gear;      // 0 neutral, 1 reverse, 2.. forward
    float bodyAero[9]; // force point, side and vertical force, lift force
    float latchedSteer;
    float throttle; // effective
    float latchedBrake;
    float clutchEngagement;
    float steering;
    float frontSteerAngle;   // degrees
    float bottomDistance[2]; // front left and right bottom points over the ground
    float forcePoint[4][3];
    float contactNormal[4][3];
    float normalForce[4][3];
    float longForce[4][3];
    float latForce[4][3];
    CarLogWheel wheels[4];
    int32_t steeringKind;
    float columnFrame[16];
    CarLogAxle axles[2];
    float reserved[11];
    CarLogSideSlot sides[3]; // axle 0 side 0, axle 0 side 1, axle 1 side 0
    CarLogSide lastSide;     // axle 1 side 1
    float carrierSpeed;      // main differential, rad/s
    float pose[16];
    float massCentre[3];
    float massCentreHeight;
    float wheelbase;
    float acceleration[3]; // g, car coordinates
    float totalNormalLoad;
};
static_assert(sizeof(CarLogSample) == 6524, "1,631 fields: 6,524 bytes");
static_assert(offsetof(CarLogSample, bodyAero) == 20 && offsetof(CarLogSample, bottomDistance) == 80 &&
              offsetof(CarLogSample, forcePoint) == 88 && offsetof(CarLogSample, wheels) == 328);
static_assert(offsetof(CarLogSample, steeringKind) == 3352 && offsetof(CarLogSample, columnFrame) == 3356 &&
              offsetof(CarLogSample, axles) == 3420 && offsetof(CarLogSample, reserved) == 3988);
static_assert(offsetof(CarLogSample, sides[0]) == 4032 && offsetof(CarLogSample, sides[1]) == 4640 &&
                  offsetof(CarLogSample, sides[2]) == 5248 && offsetof(CarLogSample, lastSide) == 5856,
              "the side blocks");
static_assert(offsetof(CarLogSample, carrierSpeed) == 6420 && offsetof(CarLogSample, pose) == 6424 &&
              offsetof(CarLogSample, massCentre) == 6488 && offsetof(CarLogSample, acceleration) == 6508 &&
              offsetof(CarLogSample, totalNormalLoad) == 6520);
