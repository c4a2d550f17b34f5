// Records of a car that the engine hands to callers of EngineCall: the pose
// a caller asks a car to take without simulation, and the telemetry snapshot
// whose pose part that pose fills. Every field is four bytes (floats unless
// named int); frames are sixteen floats, row-major, translation in elements
// 3, 7 and 11. Axle arrays hold 3 axles, wheel arrays 6 wheels; wheel w is
// side w % 2 (0 left) of axle w / 2. Sizes asserted.
#pragma once

#include <cstdint>

enum {
    CAR_REC_AXLES = 3,
    CAR_REC_WHEELS = 6,
    CAR_REC_PARTS = 15,
    CAR_REC_PART_BYTES = 244,
    CAR_REC_LINKS = 6,
    CAR_REC_MOTION_SLOTS = 5,
    CAR_REC_ACCEL_HISTORY = 50,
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

// One side's drawn suspension: the solved frames and points of its links.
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

// A timed pit stop's request: the fuel to add (0 none, 1 a sixth of the
// tank, n > 1 (n - 1) thirds), the tyre set to fit (0-based over all sets)
// and the front wing's angle setting.
struct CarPitServiceRequest {
    int32_t fuelCode;
    int32_t tyreSet;
    int32_t frontWing;
};
static_assert(sizeof(CarPitServiceRequest) == 12, "three ints");
