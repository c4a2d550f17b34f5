// Records of a kart that the engine hands to callers of EngineCall: the
// setup, the tyre sets' running state, the telemetry snapshot and the input
// of a pose computed without simulation.
// Every field is four bytes (floats unless named int); frames are sixteen
// floats, row-major, translation in elements 3, 7 and 11. Sizes asserted.
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/bike_records.h" // SettingRange

enum {
    KART_TELEMETRY_PARTS = 15,
    KART_TELEMETRY_PART_NAME = 100,
    KART_TELEMETRY_GEARS = 10,
    KART_SETUP_GEARS = 10,
    KART_SETUP_NOTES = 500, // 499 characters and the terminator
};

// A kart's setup: the current index of every adjustable item (into its
// setting range, or its list of choices) and the notes.
struct KartSetup {
    int32_t fuel;
    int32_t brakeBias;
    int32_t brakeLeverage;
    int32_t steeringRatio;
    int32_t ackermann;
    int32_t caster[2]; // spindles 0, 1
    int32_t toeIn;
    int32_t camber[2];
    int32_t rideHeight[2]; // front, rear
    int32_t spacers[2];
    int32_t gear[KART_SETUP_GEARS]; // ratio choice of gears 1.., up to the gear count
    int32_t frontSprocket;
    int32_t rearSprocket;
    int32_t tyreSetType;
    int32_t tyreSet; // into the kart's list of sets, type 0's first
    int32_t staggerTyre;
    int32_t pressure[4]; // wheels 0..3, into the wheel tyre's pressure range
    int32_t frontHubs;
    int32_t rearHubs;
    int32_t rearAxle;
    int32_t bars[3];     // front, mid, rear
    int32_t switches[5]; // front crash bar, side-pod bars, rear crash bar, floor pan, seat mount
    int32_t seatHorizontal;
    int32_t seatVertical;
    int32_t seatStays;
    int32_t idle;
    int32_t carburettor;
    int32_t radiator;
    int32_t wingAngle;
    char notes[KART_SETUP_NOTES];
    int32_t reserved; // carried to and from the file, read by nothing
};
static_assert(sizeof(KartSetup) == 51 * 4 + 500 + 4, "708 bytes");

// The running state of one of the kart's tyre sets with the kart's own
// running values beside it.
struct KartTyreState {
    float energy;             // fuel, or an electric engine's charge
    int32_t tyreRecord[4];    // each wheel's record within the set
    float temperature[4][3];  // records 0..3 of the set, tread left, middle, right
    float wear[4][3];         // records 0..3 of the set
    float coreTemperature[4]; // the kart's wheels
    float pressure[4];        // running pressure of the kart's wheels
    float brakeBias;
    float radiator;
    int32_t fittedSet;
    float steeringLock; // degrees, both ways
};
static_assert(sizeof(KartTyreState) == 41 * 4, "41 fields");

// A kart posed without simulation (set-up view, placement's contact frame).
// What a setup screen shows of a kart beside its KartSetup: each item's
// range or choice names, and facts of the engine, gearbox and tyres. Counts
// are the kart's own; arrays are filled up to them and left as the caller
// gave them beyond. Speeds in revolutions per second.
struct KartRangesAxleType {
    int32_t diameter;
    char stiffness[20];
};

struct KartRangesTyreType {
    char name[100];
    int32_t recordsPerSet;
    int32_t staggerCount;
    float staggerRadius[10];
};

// A list of up to ten named choices (hubs, frame bars).
struct KartRangesList {
    int32_t count;
    char names[10][20];
};

struct KartRangesRatio {
    int32_t a, b; // the ratio a / b
};

struct KartSetupRanges {
    int32_t electric;
    float batteryCapacity;
    SettingRange fuel;
    int32_t steeringRatioCount;
    char steeringRatioNames[4][20];
    int32_t ackermannCount;
    char ackermannNames[4][20];
    SettingRange caster[2];
    SettingRange toeIn;
    SettingRange rideHeight[2];
    SettingRange camber[2];
    SettingRange pressure[4];
    SettingRange spacers[2];
    KartRangesList hubs[2]; // front, rear
    int32_t rearAxleTypeCount;
    KartRangesAxleType rearAxleTypes[20];
    KartRangesList bars[3]; // front, mid, rear
    SettingRange seatHorizontal;
    SettingRange seatVertical;
    int32_t brakingSystem;
    SettingRange brakeBias;
    int32_t brakeLeverageCount;
    char brakeLeverageNames[3][100];
    SettingRange idle;
    SettingRange carburettor;
    SettingRange radiator;
    int32_t tyreSetTypeCount;
    KartRangesTyreType tyreSetTypes[6];
    int32_t tyreSetCount;
    char tyreSetNames[25][100];
    int32_t tyreSetTypeOf[25];
    int32_t gearRatioCount;
    KartRangesRatio gearRatios[100];
    int32_t frontSprocketCount;
    int32_t frontSprocketTeeth[100];
    int32_t rearSprocketCount;
    int32_t rearSprocketTeeth[100];
    int32_t reserved[5];
    int32_t wingMovable;
    int32_t gearCount;
    int32_t transmissionKind; // 2 gearbox, 1 direct drive with a clutch, 0 without
    float idleSpeed;
    int32_t limiterCount;
    float limiters[2];
    float maxSpeed;
    float shiftSpeed;
    int32_t radiatorAdjustable;
    float optTemperature;
    float temperatureAlarmMin;
    float temperatureAlarmMax;
    float engineSpeedFactor;
    float frontTyreRadius, rearTyreRadius;
    float frontWidth, rearWidth;
    float seatRefDistance;
    float spindleLength;
};
static_assert(sizeof(KartSetupRanges) == 2 * 4 + 16 + 2 * (4 + 80) + 13 * 16 + 2 * 204 + 4 + 20 * 24 + 3 * 204 +
                                             2 * 16 + 4 + 16 + 4 + 300 + 3 * 16 + 4 + 6 * 148 + 4 + 2500 + 100 + 4 +
                                             800 + 2 * 404 + 5 * 4 + 3 * 4 + 4 + 4 + 8 + 8 + 4 + 12 + 4 + 16 + 8,
              "fields in the order of the layout, no padding");

struct KartStaticPoseInput {
    float pose[16];           // the chassis pose
    float cornerFlexAngle[4]; // radians
    float frontWheelAngle[2]; // degrees
    float frontWheelSpeed[2]; // rad/s
    float rearWheelAngle;     // degrees
    float rearWheelSpeed;     // rad/s
    float camberOffset[2];    // spindles 0 and 1, degrees
    float steerOffset[2];     // degrees
    float steering;           // -1..1
    int32_t radiatorOverride; // nonzero: radiatorBlind below replaces the setup's
    float radiatorBlind;
};
static_assert(sizeof(KartStaticPoseInput) == 33 * 4, "33 fields");

struct KartTelemetryWheel {
    int32_t contact;
    int32_t surfaceClass; // 0 for asphalt
    float waterLevel;
    float normalLoad; // N
    float forcePoint[3];
    float appliedNormal[3];
    float hubFrame[16];
    float groundPoint[3];
    float slipRatio;
    float slipAngleRatio;
    float loadRatio;
    float contactVelocity[3];
    float angularSpeed; // rad/s
    float angle;        // degrees, 0..360
    float loadedRadius;
    float brakeShare;
    float marbles, grassDirt, sandDirt;
    float reserved0;
    float wear[3];
    float reserved1;
};
static_assert(sizeof(KartTelemetryWheel) == 47 * 4, "47 fields");

struct KartTelemetrySteer {
    float steerFrame[16];
    float steerAngle; // degrees
    float camberOffset;
    float steerOffset;
};
static_assert(sizeof(KartTelemetrySteer) == 19 * 4, "19 fields");

// One detachable part as the parts export gives it.
struct KartTelemetryPart {
    char name[KART_TELEMETRY_PART_NAME];
    int32_t scratched;
    int32_t damageLevel;
    int32_t detached;
    float freePose[16]; // detached parts only
    float pose[16];
    int32_t atRest; // detached parts only
};
static_assert(sizeof(KartTelemetryPart) == 61 * 4, "61 fields");

struct KartTelemetryWheelForces {
    float normalLoad;
    float camber; // degrees
    float longitudinalDeflection;
    float lateralDeflection;
    float turn;
};

struct KartTelemetryKnuckle {
    float knuckleFrame[16];
    float kingpinAlong;
    float kingpinAcross;
    float reserved;
    float trail;
    float scrub;
    float axleAngle;
};
static_assert(sizeof(KartTelemetryKnuckle) == 22 * 4, "22 fields");

struct KartTelemetry {
    float steeringTorque;
    float frontSlip, rearSlip;
    float frontSlipAngle, rearSlipAngle;
    int32_t valid;
    float pose[16]; // central chassis body
    float steering;
    float columnAngle; // degrees
    float steeringRate;
    float velocity[3];
    float speed;
    float angularVelocity[3];
    float acceleration[3]; // g
    float throttle, brake, frontBrake, clutch;
    float gearLever;
    float effectiveThrottle;
    float engineSpeed; // rev/s
    int32_t engineStopped;
    int32_t limiter;
    float secondAxisSpeed; // rev/s
    float reserved0;
    int32_t gear;
    int32_t shiftResult;
    float fuel;
    float headHeat, cylinderTemperature, waterTemperature, thermostat;
    float shownTemperature;
    float radiatorBlind, radiatorBlindMax;
    int32_t starter;
    float cornerFlexAngle[4]; // radians
    KartTelemetryWheel wheels[4];
    KartTelemetrySteer steer[2];
    float rearAxleSpeed;  // rad/s
    float rearWheelAngle; // degrees
    float rearBrakeFraction;
    int32_t tyreType;
    int32_t partCount; // at most 15
    KartTelemetryPart parts[KART_TELEMETRY_PARTS];
    float wingPosition;
    float reserved1;
    float driverFrame[16];
    float eyesFrame[16];
    int32_t armRaised;
    float handsOff;
    int32_t gesture;
    float gestureProgress;
    int32_t gesturePhase;
    float gestureRamp;
    int32_t handAnimation;
    float handValue;
    int32_t handPhase;
    float handRamp;
    int32_t headMovement;
    float reserved2;
    int32_t headPhase;
    float headTimer;
    float driverAnimation;
    float reserved3;
    int32_t clockMs;
    float motionHistory[5][3];
    float standFrame[16];
    float wheelbase;
    float frontTrack, rearTrack;
    float massCentreHeight;
    KartTelemetryWheelForces wheelForces[4];
    float wingHeight[2];
    float engineWear;
    float fuelFilm;
    float gearDamage[KART_TELEMETRY_GEARS];
    float dogTorque[3];       // current, minimum, maximum
    float engageSpeedDiff[3]; // current, minimum, maximum
    float columnFrame[16];
    float steeringPoints[4][3]; // column points of spindles 0, 1, then knuckle points
    KartTelemetryKnuckle knuckles[2];
    float hingeAnchors[2][2][3]; // front then rear hinge, each body's anchor
    float cornerPoints[4][3];
};
static_assert(sizeof(KartTelemetry) == 1429 * 4, "1,429 fields");
static_assert(offsetof(KartTelemetry, wheels) == 61 * 4, "wheel blocks at field 62");
static_assert(offsetof(KartTelemetry, partCount) == 291 * 4, "parts count at field 292");
static_assert(offsetof(KartTelemetry, columnFrame) == 1333 * 4, "column frame at field 1334");

// ---- Data logger ----

enum {
    KART_LOG_CAPACITY = 50000, // samples, 100 s of steps
};

// One probe of a wheel's contact patch: where it is, 1 when it lies under
// the ground, and what the surface query found there.
struct KartLogProbe {
    float point[3];
    int32_t below;
    float groundPoint[3];
    float groundNormal[3];
};
static_assert(sizeof(KartLogProbe) == 10 * 4, "10 fields");

struct KartLogWheel {
    float hubFrame[16];
    float normalLoad;
    float longSlip;
    float slipAngle; // degrees
    float camber;    // degrees
    float reserved[5];
    float angularSpeed; // rad/s
    float heading;      // at the last steering input, degrees
    float headingRate;
    float aligningMoment;
    KartLogProbe probes[15];
    float penetration; // of the last step
    float contactPoint[3];
    float contactNormal[3];
    float centreContactPoint[3];
};
static_assert(sizeof(KartLogWheel) == 189 * 4, "189 fields");

struct KartLogKnuckle {
    float frame[16];
    float reserved[11];
};
static_assert(sizeof(KartLogKnuckle) == 27 * 4, "27 fields");

// One world step of a kart as the data logger keeps it. Poses, velocities
// and frames are those of the previous post-step; inputs, engine values and
// tyre forces those of this step's pre-step. World frame unless named.
struct KartLogSample {
    float speed;        // m/s
    float engineSpeed;  // rev/s
    int32_t gear;       // 0 neutral
    float aeroPoint[3]; // the second pressure centre
    float aeroForce[3]; // side and vertical force
    float aeroLift[3];
    float steer;    // latched inputs
    float throttle; // effective
    float brake;
    float clutchEngagement;
    float steering; // the running steering value
    float reserved0;
    float wingHeights[2]; // over the ground plane
    float forcePoint[4][3];
    float contactNormal[4][3];
    float normalForce[4][3];
    float longForce[4][3];
    float latForce[4][3];
    KartLogWheel wheels[4];
    KartLogKnuckle knuckles[2];
    float reserved1[54];
    float centralPose[16];
    float massCentre[3];
    float massCentreHeight; // over the kart's ground plane
    float wheelbase;        // between the midpoints of the front and rear centre contact points
    float acceleration[3];  // in the central body's frame, g
    float totalNormalLoad;
    float driverPose[16];
    float bodyMatrices[3][16]; // front, central, rear as the dynamics library holds them
    float hingeAngle[2];       // front, rear; degrees
    float hingeRate[2];        // degrees per s
};
static_assert(sizeof(KartLogSample) == 1037 * 4, "1,037 fields: 4,148 bytes");
static_assert(offsetof(KartLogSample, wheels) == 80 * 4, "wheel blocks at field 81");
static_assert(offsetof(KartLogSample, knuckles) == 836 * 4, "knuckle blocks at field 837");
static_assert(offsetof(KartLogSample, centralPose) == 944 * 4, "central pose at field 945");
static_assert(offsetof(KartLogSample, bodyMatrices) == 985 * 4, "body matrices at field 986");
