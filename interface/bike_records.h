// Records of a bike that the game module and the engine pass between them
// through EngineCall: the setup (the chosen position of every adjustable
// item) and the setup ranges (every item's choices, for the setup screens).
// Their layouts are shared with the game side's copies: sizes asserted.
#pragma once

#include <cstddef>
#include <cstdint>

// Bits of a bike's rider options mask (riderMask).
enum RiderMaskBit {
    RIDER_AUTO_LATERAL_LEAN = 1,    // the rider leans sideways by himself ("autoriderlrlean")
    RIDER_AUTO_FORE_AFT_LEAN = 2,   // and fore and aft, tucking in at speed ("autoriderfblean")
    RIDER_LATERAL_ROLLS_IN_AIR = 4, // the rider lateral input commands the roll in the air
};

// The rear suspension: the shock straight on the swing arm, one of the four
// linkages (a rocker or a rod on the chassis or the swing arm), or none.
enum BikeRearKind {
    BIKE_REAR_CLASSIC = 0,
    BIKE_REAR_ROCKER_CHASSIS = 1,
    BIKE_REAR_ROD_CHASSIS = 2,
    BIKE_REAR_ROCKER_SWINGARM = 3,
    BIKE_REAR_ROD_SWINGARM = 4,
    BIKE_REAR_HARDTAIL = 5,
};

// The request types of the rider gesture call, each with its own meaning of
// the kind word.
enum RiderRequestType {
    RIDER_REQUEST_GESTURE = 0, // kind: the gesture asked for, 0 none
    RIDER_REQUEST_ARM = 1,     // kind: RIDER_ARM_RAISE raises the arm, any other lowers it
    RIDER_REQUEST_HEAD = 2,    // kind: the side the head turns to, 0 none; value: how far
};
constexpr int RIDER_ARM_RAISE = 1;

// An adjustable item whose values lie on an even grid: value at position p is
// min + p x step, p in 0..count.
struct SettingRange {
    float min;          // value at position 0
    float step;         // difference between neighbouring positions
    int32_t count;      // highest valid position (count + 1 positions)
    int32_t defaultPos; // default position as the data file writes it
};
static_assert(sizeof(SettingRange) == 16, "four 32-bit fields");

enum {
    BIKE_SETUP_GEARS = 10,
    BIKE_SETUP_FIELDS = 54,
    BIKE_SETUP_NOTES = 500, // with its terminator
};

// 54 int32 indexes and the notes.
struct BikeSetup {
    int32_t rakeAngle;
    int32_t steerOffset;
    int32_t forkOffset;
    int32_t swingarmPivot;
    int32_t swingarmLength;
    int32_t fuel;
    int32_t clutchRampsAngle;
    int32_t clutchPressurePlate;
    int32_t primaryRatio;
    int32_t gearRatio[BIKE_SETUP_GEARS]; // gears 1..10; unused gears 0
    int32_t frontSprocket;
    int32_t rearSprocket;
    int32_t frontSpringLeft;
    int32_t frontSpringRight;
    int32_t frontCompression;
    int32_t frontRebound;
    int32_t frontPreload;
    int32_t frontRideHeight;
    int32_t frontOil;
    int32_t rearSpring;
    int32_t rearCompression;
    int32_t rearFastCompression;
    int32_t rearRebound;
    int32_t rearPreload;
    int32_t rearRideHeight;
    int32_t rodLength;
    int32_t frontCompound;
    int32_t rearCompound;
    int32_t frontTyreSet; // over all sets of the wheel, whatever their compound
    int32_t rearTyreSet;
    int32_t frontPressure;
    int32_t rearPressure;
    int32_t frontBrakeLeverage;
    int32_t frontMasterCylinder;
    int32_t frontDisc;
    int32_t rearBrakeLeverage;
    int32_t rearMasterCylinder;
    int32_t rearDisc;
    int32_t steerDamper;
    int32_t engineMap;
    int32_t tcs;
    int32_t engineBraking;
    int32_t antiWheeling;
    int32_t launchControlRpm;
    int32_t launchControlDisableGear; // 0..gear count
    char notes[BIKE_SETUP_NOTES];     // zero-terminated
};
static_assert(sizeof(BikeSetup) == 716, "54 ints and 500 bytes of notes");

// Two tooth counts, worth a / b.
struct RatioPair {
    int32_t a;
    int32_t b;
};

enum {
    BIKE_RANGES_NAME = 100,
    BIKE_RANGES_COMPOUNDS = 10,
    BIKE_RANGES_TYRE_SETS = 25,
    BIKE_RANGES_PRIMARIES = 5,
    BIKE_RANGES_RATIOS = 100,
    BIKE_RANGES_SPROCKETS = 100,
    BIKE_RANGES_LEVERAGES = 3,
    BIKE_RANGES_CYLINDERS = 3,
    BIKE_RANGES_DISCS = 5,
    BIKE_RANGES_MAPS = 5,
};

// Every item's choices; lists are a count and their entries.
struct BikeSetupRanges {
    float rakeMin; // degrees
    float rakeStep;
    int32_t rakePositions;
    int32_t unused; // the game side's layout keeps a word here
    SettingRange steerOffset;
    SettingRange forkOffset;
    float forkOffsetBase; // z of "front_upper" minus z of "steer_joint"
    int32_t swingarmPivotPositions;
    int32_t swingarmLengthPositions;
    int32_t electric;
    float batteryCapacity;
    SettingRange fuel;
    int32_t slipper;
    SettingRange rampsAngle;
    SettingRange pressurePlate;
    int32_t primaryRatioCount;
    RatioPair primaryRatios[BIKE_RANGES_PRIMARIES];
    int32_t gearRatioCount;
    RatioPair gearRatios[BIKE_RANGES_RATIOS];
    int32_t frontSprocketCount;
    int32_t frontSprockets[BIKE_RANGES_SPROCKETS];
    int32_t rearSprocketCount;
    int32_t rearSprockets[BIKE_RANGES_SPROCKETS];
    float frontLength;
    SettingRange frontSpring;
    int32_t frontCompressionCount;
    int32_t frontReboundCount;
    SettingRange frontPreload;
    SettingRange frontRideHeight;
    float frontRideHeightMinDist;
    SettingRange frontOilLevel;
    float rearLength;
    SettingRange rearSpring;
    int32_t rearCompressionCount;
    int32_t rearFastCompressionCount; // 0: no separate fast-compression adjuster
    int32_t rearReboundCount;
    SettingRange rearPreload;
    SettingRange rearRideHeight;
    SettingRange rodLength;
    float rodBaseLength;
    int32_t frontCompoundCount;
    char frontCompoundNames[BIKE_RANGES_COMPOUNDS][BIKE_RANGES_NAME];
    int32_t rearCompoundCount;
    char rearCompoundNames[BIKE_RANGES_COMPOUNDS][BIKE_RANGES_NAME];
    int32_t frontTyreSetCount;
    char frontTyreSetNames[BIKE_RANGES_TYRE_SETS][BIKE_RANGES_NAME];
    int32_t frontTyreSetCompounds[BIKE_RANGES_TYRE_SETS]; // each set's compound
    int32_t rearTyreSetCount;
    char rearTyreSetNames[BIKE_RANGES_TYRE_SETS][BIKE_RANGES_NAME];
    int32_t rearTyreSetCompounds[BIKE_RANGES_TYRE_SETS];
    SettingRange frontPressure; // of the setup's front compound
    SettingRange rearPressure;
    int32_t frontLeverageCount;
    char frontLeverageNames[BIKE_RANGES_LEVERAGES][BIKE_RANGES_NAME];
    int32_t frontMasterCylinderCount;
    char frontMasterCylinderNames[BIKE_RANGES_CYLINDERS][BIKE_RANGES_NAME];
    int32_t frontDiscCount;
    char frontDiscNames[BIKE_RANGES_DISCS][BIKE_RANGES_NAME];
    int32_t rearLeverageCount;
    char rearLeverageNames[BIKE_RANGES_LEVERAGES][BIKE_RANGES_NAME];
    int32_t rearMasterCylinderCount;
    char rearMasterCylinderNames[BIKE_RANGES_CYLINDERS][BIKE_RANGES_NAME];
    int32_t rearDiscCount;
    char rearDiscNames[BIKE_RANGES_DISCS][BIKE_RANGES_NAME];
    int32_t steerDamperCount;
    int32_t engineMapCount;
    char engineMapNames[BIKE_RANGES_MAPS][BIKE_RANGES_NAME];
    char engineMapShortNames[BIKE_RANGES_MAPS][3];
    float steerLock; // degrees
    int32_t gearCount;
    int32_t limiterCount;
    float limiterRevs[2]; // rev/s
    float maxRevs;
    float shiftRevs;
    float optTemperature;
    float temperatureAlarmMin;
    float temperatureAlarmMax;
    float rearWheelRadius; // of the setup's rear compound
    int32_t ecuValid;
    int32_t tcsCount;
    int32_t engineBrakingCount;
    int32_t antiWheelingCount;
    SettingRange launchRpm; // rpm; count 0: no launch control
    int32_t pitLimiter;
    int32_t riderType; // "Rider/Type"
};
static_assert(sizeof(BikeSetupRanges) == 12020, "the game side's layout");

// ---- Telemetry, pose input and state ----
//
// Poses are sixteen floats row-major (translation in elements 3, 7 and 11),
// vectors three floats: the same layout as the engine's Mat4 and Vec3.

enum {
    BIKE_MOTION_SLOTS_SHOWN = 5,
};

// One wheel of the telemetry record.
struct BikeTelemetryWheel {
    float pose[16];
    float spin;         // rad/s about the axle
    float loadedRadius; // m
    float torusRadius;  // m
    int32_t inContact;
    float contactPoint[3];
    float contactVelocity[3];
    float contactNormal[3];
    int32_t surfaceMaterial;
    float wetness;
    float longitudinalRatio;
    float lateralRatio;
    float loadRatio;
    float tyreVector[3];
    int32_t compound;
    float tyrePickups[4]; // marbles, grass, sand, soil
    float tyreTemperatures[3];
    float tyreWear[3];
    float brakePressure;
    float load; // N
};
static_assert(sizeof(BikeTelemetryWheel) == 200, "the game side's layout");

// The read-back of a local bike and its rider; also what the geometry
// computation writes and what rider-state packers unpack into.
struct BikeTelemetry {
    int32_t free;
    float chassisPose[16];
    float velocity[3];
    float speed;
    float angularVelocity[3];
    float gForce[3];
    float steerPose[16];
    float steerRatio;
    float steerAngle; // degrees
    float steerGravityMomentMean;
    float steerTorqueMean;
    float forkPose[16];
    BikeTelemetryWheel wheels[2];
    float frontSuspensionPose[16];
    float frontTravel;
    float frontTravelVelocity;
    float frontTravelRatio;
    float frontStroke;
    float swingarmPose[16];
    float rearTravel;
    float rearTravelVelocity;
    float rearTravelRatio;
    float rearAxleTravel;
    int32_t rearSuspensionType;
    float linkagePose1[16];
    float linkagePose2[16];
    float engineThrottle;
    float engineSpeed; // rev/s
    int32_t engineStopped;
    float engineLimiter;
    float fuel;
    float engineTemperature;
    float reserved1;
    float waterTemperature;
    int32_t starterActive;
    float drivelineSpeeds[3];
    float outputShaftTorque;
    int32_t pitLimiterOn;
    float pitLimiterCut;
    int32_t launchControlOn;
    float launchControlCut;
    int32_t ecuPage;
    char engineMapShortName[4];
    int32_t tcsLevel;
    int32_t engineBrakingLevel;
    int32_t antiWheelingLevel;
    int32_t ecuActive; // 1 traction control, 2 engine braking, 4 anti-wheeling
    float contactLineLean;
    float throttleInput;
    float frontBrakeInput;
    float rearBrakeInput;
    float clutchInput;
    float gearLever;
    int32_t gear;
    int32_t gearEngageEvent;
    float offTrackAccumulator;
    int32_t riderFallen;
    int32_t fallenTime; // ms
    float riderPose[16];
    float standRatio;
    float riderPitch;
    float riderLean;
    float pitchBlend;
    float riderBikePitch;
    float travelHeading;
    float reserved2;
    float stopRatio;
    float footSide;
    int32_t gestureKind;
    float gesturePhase;
    int32_t gestureState;
    float gestureBlend;
    int32_t armRaise;
    float armRaiseTime;
    int32_t armRaiseState;
    float armRaisePhase;
    int32_t clutchHand;
    float clutchHandInput;
    int32_t clutchHandState;
    float clutchHandPhase;
    int32_t brakeHand;
    float brakeHandInput;
    int32_t brakeHandState;
    float brakeHandPhase;
    int32_t shiftFoot;
    float shiftFootValue;
    int32_t shiftFootWords[2];
    int32_t rearBrakeFoot;
    float rearBrakeFootInput;
    int32_t rearBrakeFootState;
    float rearBrakeFootPhase;
    int32_t headTurnSide;
    float headTurnUnused;
    int32_t headTurnState;
    float headTurnValue;
    float distanceRidden;
    int32_t slideFlag;
    float offTrackDistance;
    int32_t ridingStyle;
    int32_t airborne;
    float airborneBlend;
    int32_t lookSide;
    float lookBlend;
    int32_t lookState;
    float lookBlendScaled;
    int32_t dabSide;
    float dabAmount;
    int32_t dabFading;
    float dabBlend;
    float riderViewPose[16];
    float tCamPose[16];
    int32_t placeSequence; // low byte only
    int32_t clockMs;
    float motionHistory[BIKE_MOTION_SLOTS_SHOWN][3];
    int32_t holdMode;
    float standPose[16];
    float standFrontPose[16];
    float wheelbase;
    float casterAngle; // degrees
    float trail;
    float swingarmLength;
    float groundClearance;
    float seatHeight;
    float frontLoadPercent;
    float comHeight;
    float brakeDiscTemperature[2];
    float engineWear;
    float clutchEngagement;
    float shiftThrottle;
    float shiftClutch;
    float linkagePoints[3][3];
    float frontNaturalFrequency;
    float rearNaturalFrequency;
    float frontBumpDamping;
    float rearBumpDamping;
    float frontBumpFastDamping;
    float rearBumpFastDamping;
    float frontReboundDamping;
    float rearReboundDamping;
    float frontReboundFastDamping;
    float rearReboundFastDamping;
    float wingForces[2]; // drag, downforce
    float pitchAngle;
    float leanAngle;
    float riderTargetPose[16];
};
static_assert(sizeof(BikeTelemetry) == 1888, "the game side's layout");
static_assert(offsetof(BikeTelemetry, wheels) == 252, "wheels after the fork pose");
static_assert(offsetof(BikeTelemetry, engineThrottle) == 944, "engine block");
static_assert(offsetof(BikeTelemetry, riderPose) == 1080, "rider block");
static_assert(offsetof(BikeTelemetry, placeSequence) == 1476, "sequence byte");
static_assert(offsetof(BikeTelemetry, riderTargetPose) == 1824, "last field");

// Input of the geometry computation: a chassis pose and eight values.
struct BikePoseInput {
    float pose[16];
    float steerRatio; // steering angle / "Steer/Lock"
    float frontTravelRatio;
    float frontWheelAngle; // degrees
    float rearTravelRatio;
    float rearWheelAngle; // degrees
    float offTrack;
    float frontSoil;
    float rearSoil;
};
static_assert(sizeof(BikePoseInput) == 96, "pose and eight floats");

// What the pit screens read of a bike's engine, tyres and electronics.
struct BikeStateInfo {
    float engineTemperature;
    float coolantTemperature;
    float thermostat; // opening 0..1
    float fuel;
    float frontZoneTemperatures[3];
    float rearZoneTemperatures[3];
    float frontZoneWear[3];
    float rearZoneWear[3];
    float carcassTemperatures[2]; // front, rear
    float hotPressures[2];        // kPa gauge
    float soilPickups[2];
    int32_t frontTyreSet;
    int32_t rearTyreSet;
    int32_t pitLimiterOn;
    int32_t launchControlOn;
    int32_t ecuPage;
    char engineMapShortName[4];
    int32_t tcsLevel;
    int32_t engineBrakingLevel;
    int32_t antiWheelingLevel;
    int32_t ecuActive;
    int32_t ridingStyle;
    float offTrack;
};
static_assert(sizeof(BikeStateInfo) == 136, "fields in order");

// ---- Remote bikes ----

// What one wheel of a remote bike last found on the ground.
struct RemoteBikeWheelState {
    int32_t contact;
    int32_t surfaceClass; // of the last ground query
    float contactPoint[3];
    float groundNormal[3];
    float contactVelocity[3];
    float wetness;
};
static_assert(sizeof(RemoteBikeWheelState) == 48, "twelve four-byte fields");

// The state another rider's bike follows (set) and what it reports (get).
// Velocities are world-frame; the acceleration is in the frame of the pose.
// On set: active 0 disables the bike whatever the rest holds; a sequence
// other than the bike's placement byte snaps it to the pose; fallen drops
// the acceleration and the rider's mass. On get: active, sequence, pose,
// velocity, angular velocity and the wheels are written, the rest cleared.
struct RemoteBikeState {
    int32_t active;
    uint8_t sequence; // the sender's placement byte
    float pose[16];
    float velocity[3];
    float acceleration[3];
    float angularVelocity[3];
    float frontTravelRatio;
    float rearTravelRatio;
    float frontWheelAngle; // degrees
    float rearWheelAngle;  // degrees
    float spinRates[2];    // not read
    float steerRatio;      // steering angle / "Steer/Lock"
    int32_t fallen;
    RemoteBikeWheelState wheels[2]; // front, rear
};
static_assert(offsetof(RemoteBikeState, sequence) == 4, "sequence byte");
static_assert(offsetof(RemoteBikeState, pose) == 8, "pose after the sequence word");
static_assert(offsetof(RemoteBikeState, velocity) == 72, "velocities after the pose");
static_assert(offsetof(RemoteBikeState, acceleration) == 84, "acceleration");
static_assert(offsetof(RemoteBikeState, angularVelocity) == 96, "angular velocity");
static_assert(offsetof(RemoteBikeState, frontTravelRatio) == 108, "pose parameters");
static_assert(offsetof(RemoteBikeState, steerRatio) == 132, "steering ratio after the spin rates");
static_assert(offsetof(RemoteBikeState, fallen) == 136, "fallen flag");
static_assert(offsetof(RemoteBikeState, wheels) == 140, "front wheel block");
static_assert(sizeof(RemoteBikeState) == 236, "the game side's layout");
