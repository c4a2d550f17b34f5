// The local bike record: one motorbike simulated in full in a world, kept as
// one zero-filled block in the world's list of local bikes. The same layout
// is the data part of a remote bike and of a standalone record. Its groups
// hold what the bike's data, geometry, tyre and rider files give; the state
// of the simulation joins them in the same groups.
#pragma once

#include "engine/bike/bike_drive_records.h"
#include "engine/bike/bike_geometry.h"
#include "engine/bike/bike_place_records.h"
#include "engine/bike/bike_step_records.h"
#include "engine/bike/bike_tyre.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/veh_logger.h"
#include "engine/vehicles/veh_motion.h"
#include "engine/core/maths.h"
#include "engine/physics/coll_set.h"
#include "engine/physics/curve_table.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/surface_query.h"
#include "engine/physics/vehicle_wake.h"

#include <cstdint>

struct PhysWorld;

enum {
    BIKE_MAX_ENGINE_MAPS = 5,
    BIKE_MAX_LIMITERS = 3,
    BIKE_MAX_PRIMARY_RATIOS = 5,
    BIKE_MAX_GEARS = 10,
    BIKE_MAX_GEAR_RATIOS = 100,
    BIKE_MAX_SPROCKETS = 100,
    BIKE_MAX_DAMPER_SETTINGS = 40,
    BIKE_MAX_THROTTLE_MAPS = 5,
    BIKE_MAX_TYRE_SETS = 25,
    BIKE_MAX_LEVERAGES = 3,
    BIKE_MAX_MASTER_CYLINDERS = 3,
    BIKE_MAX_DISCS = 5,
    BIKE_CONTACT_SAMPLES = 15,
    BIKE_MOTION_SLOTS = 5,
    BIKE_WHEEL_FRONT = 0,
    BIKE_WHEEL_REAR = 1,
};

// Sense of the crankshaft, "engine/RotationAxis".
enum BikeRotationAxis {
    BIKE_AXIS_FORWARD = 0,
    BIKE_AXIS_LONGITUDINAL_CW = 1,
    BIKE_AXIS_COUNTER_ROTATING = 2,
    BIKE_AXIS_LONGITUDINAL_CCW = 3,
};

// A ratio given by two tooth counts; the setup screens show the counts.
struct BikeToothRatio {
    int32_t teeth[2];
    double ratio; // teeth[0] / teeth[1]
};

struct EngineMapping {
    char name[100];
    char shortName[3];
    char id[32];
    CurveTable torque; // engine torque over engine speed (rev/s)
    CurveTable brake;  // engine-brake torque over engine speed
    float peakPower;   // kW
};

struct BikeEngine {
    double inertia;
    char id[32];
    int32_t mapCount;
    EngineMapping maps[BIKE_MAX_ENGINE_MAPS];
    int32_t mapDefault;
    int32_t mapCurrent; // the map the engine runs
    int32_t mapSetting; // the setup's map, taken at every respawn
    int32_t electric;
    float stallSpeed;  // rev/s
    float stallTorque; // torque per rev/s below the stall speed
    double idleThrottle;
    int32_t idleElectronic;
    double idleMinSpeed, idleMaxSpeed; // rev/s, electronic idle
    double idleSpeed;                  // rev/s
    int32_t limiterCount;
    double limiters[BIKE_MAX_LIMITERS]; // rev/s
    float breakingSpeed;                // rev/s
    float brokenTorque;                 // torque per rev/s of a broken engine
    double fuelRatio;
    int32_t rotationAxis; // BikeRotationAxis
    float reactionTorqueScale;
    int32_t swingarmMounted;
    int32_t primaryCount;
    BikeToothRatio primaries[BIKE_MAX_PRIMARY_RATIOS];
    int32_t primaryDefault;
    int32_t primaryCurrent;
    float optTemperature;
    double coolingFactor, heatingFriction, heatingFactor, waterCoolingFactor, heatTransferFactor;
    float thermostatMin, thermostatMax;
    int32_t clutch; // 1 when the bike has a clutch model
    double clutchMaxTorque, clutchMapping, clutchDeadZone;
    int32_t slipper;
    SettingRange rampsAngle;
    int32_t rampsAngleCurrent;
    SettingRange pressurePlate;
    int32_t pressurePlateCurrent;
    int32_t starter; // 1 when the bike has a starter
    float starterTorque;
    float starterMaxSpeed; // rev/s
    float shiftSpeed;      // rev/s
    float maxSpeed;        // rev/s
    float temperatureAlarmMin, temperatureAlarmMax;
};

struct BikeFuel {
    SettingRange tank; // litres, combustion engines
    int32_t tankCurrent;
    float batteryCapacity; // electric engines
    double energy;         // battery capacity of an electric bike at creation
    double tankLength, tankWidth;
};

// Gear g (1..count) is gears[g - 1]; neutral has no entry.
struct BikeGear {
    int32_t ratioDefault; // index into the gear-ratio list
    int32_t ratioCurrent;
};

struct BikeGearbox {
    int32_t ratioCount;
    BikeToothRatio ratios[BIKE_MAX_GEAR_RATIOS];
    int32_t gearCount;
    BikeGear gears[BIKE_MAX_GEARS];
    float upShiftTime, downShiftTime, disengageTime, disengageMaxTorque, engageTime, engageMaxSpeedDiff;
    double synchroDamageFactor;
    int32_t semiAutomatic;
    float liftThrottle, liftTime, blipThrottle, blipTime, deClutchTime, reClutchTime;
    int32_t cutOff;
    float throttleWaitTime;
    double firstAxisInertia, secondAxisInertia;
    float autoShiftDown[BIKE_MAX_GEARS + 1]; // rev/s, per gear 0..count
    float autoShiftUp[BIKE_MAX_GEARS + 1];
    int32_t frontSprocketCount;
    int32_t frontSprockets[BIKE_MAX_SPROCKETS];
    int32_t frontSprocketDefault, frontSprocketCurrent;
    int32_t rearSprocketCount;
    int32_t rearSprockets[BIKE_MAX_SPROCKETS];
    int32_t rearSprocketDefault, rearSprocketCurrent;
    double efficiency;
};

struct BikeChassis {
    double mass;
    Vec3 inertia; // principal moments
    double frontLatStiffness, frontLatDamping, frontLongStiffness, frontLongDamping;
    double rearLatStiffness, rearLatDamping, rearTorsionalStiffness, rearTorsionalDamping;
    CollisionSet collision;
    dBodyID body;
    dSpaceID space;
    GeomTag tag; // {1, bike, 0}
};

struct BikeSteerDamper {
    double coefficient;
    double power;
};

struct BikeSteering {
    double mass;
    Vec3 inertiaBox;                  // box sides of the steer body
    int32_t rakeDefault, rakeCurrent; // steps of the geometry's rake range
    SettingRange offset;
    int32_t offsetCurrent;
    SettingRange forkOffset;
    int32_t forkOffsetCurrent;
    double lock; // degrees
    double spg0, spg1, sdg0, sdg1, sig0, sig1;
    double kB, kYaw, kDamping0, kDamping1;
    int32_t damperCount;
    BikeSteerDamper dampers[BIKE_MAX_DAMPER_SETTINGS];
    int32_t damperDefault, damperCurrent;
    double directAngleP, directAngleD, directThresholdVelocity; // "directsteer.cfg"
    CollisionSet collision;
    dBodyID body;
    dJointID headJoint; // ball joint of the steering head
    dJointFeedback headFeedback;
    dJointID headMotor; // angular motor of the steering head
    dSpaceID space;
    GeomTag tag; // {1, bike, 3}
};

// Damping rows of one spring-damper: coefficients per stage (low, mid and,
// three-stage, high); thresholds in m/s, negative in bump.
struct BikeDamper {
    int32_t threeStage;
    double bumpThreshold[2];
    int32_t bumpSeparate; // rear only: slow and fast bump set apart
    int32_t bumpCount;
    double bump[BIKE_MAX_DAMPER_SETTINGS][3]; // the slow value alone when set apart
    int32_t bumpDefault, bumpCurrent;
    int32_t fastBumpCount;
    double fastBump[BIKE_MAX_DAMPER_SETTINGS][2];
    int32_t fastBumpDefault, fastBumpCurrent;
    double reboundThreshold[2];
    int32_t reboundCount;
    double rebound[BIKE_MAX_DAMPER_SETTINGS][3];
    int32_t reboundDefault, reboundCurrent;
};

struct BikeFrontSuspension {
    double mass;
    Vec3 inertiaBox;
    int32_t monoShock;
    SettingRange spring;
    int32_t springCurrent[2]; // left and right leg
    SettingRange oil;
    int32_t oilCurrent;
    double area, airPressure, airLengthBase;
    SettingRange preload;
    int32_t preloadCurrent;
    SettingRange rideHeight;
    int32_t rideHeightCurrent;
    float rideHeightMinDist;
    float topOutK, topOutLength;
    BikeDamper damper;
    CollisionSet collision;
    dBodyID body;   // null with a rigid front
    dJointID joint; // slider (telescopic) or hinge (push and trail arm)
    dSpaceID space;
    GeomTag tag; // {1, bike, 1}
};

struct BikeRearSuspension {
    double mass;
    Vec3 inertiaBox;
    int32_t pivotDefault, pivotCurrent;   // steps of the geometry's pivot range
    int32_t lengthDefault, lengthCurrent; // steps of the geometry's swingarm length
    int32_t twinShock;
    SettingRange spring;
    int32_t springCurrent;
    SettingRange preload;
    int32_t preloadCurrent;
    SettingRange rideHeight;
    int32_t rideHeightCurrent;
    SettingRange rodLength;
    int32_t rodLengthCurrent;
    float topOutK, topOutLength;
    BikeDamper damper;
    SettingRange bumpStop;
    int32_t bumpStopCurrent;
    float bumpStopSpringBase, bumpStopSpringRisingRate, bumpStopDampingBase, bumpStopDampingRisingRate;
    CollisionSet collision;
    dBodyID body;        // null with a hardtail
    dJointID pivotJoint; // ball joint of the swingarm pivot
    dJointID pivotMotor; // angular motor of the swingarm
    dSpaceID space;
    GeomTag tag; // {1, bike, 2}
};

struct BrakeLeverage {
    char name[100];
    double ratio;
};

struct BrakeMasterCylinder {
    char name[100];
    double diameter; // m
};

struct BrakeDisc {
    char name[100];
    double pressureToTorque;
    double mass;
    Vec3 inertia; // added to the wheel body's moments
    double optTemp, tempFactor, heating, coolingBase, coolingFactor;
};

// One probe of the tyre's contact patch: its fixed weight and what the last
// wheel step found under it.
struct ContactSample {
    float weight; // the 15 weights of a wheel sum to 1
    Vec3 point;   // world
    float gap;    // probe height above the ground
    int32_t hit;
    SurfaceContact ground;
};

// One numbered tyre set of a wheel with its own tread.
struct TyreSet {
    char name[100]; // "<kind name> <n>"
    int32_t tyre;   // index of its tyre kind
    double zone_temperature[TYRE_ZONES];
    double zone_wear[TYRE_ZONES];
    float pickups[4]; // marbles, grass, sand, soil
};

struct BikeWheel {
    int32_t tyreCount;
    TyreData tyres[TYRE_MAX_KINDS];
    int32_t defaultTyre;
    int32_t currentTyre;
    TyreData* tyre; // tyres[currentTyre], set only by BikeWheelSelectTyre
    double friction;
    ContactSample samples[BIKE_CONTACT_SAMPLES];
    double thermal[4]; // air, speed, zone-to-carcass and wet cooling
    int32_t tyreSetCount;
    TyreSet tyreSets[BIKE_MAX_TYRE_SETS];
    int32_t firstSetOfTyre;
    int32_t tyreSetCurrent;  // the set fitted, over all sets of the wheel
    int32_t pressureCurrent; // position in the current kind's pressure range
    double brakeRiderMaxForce, brakeDeadzone;
    int32_t leverageCount;
    BrakeLeverage leverages[BIKE_MAX_LEVERAGES];
    int32_t leverageDefault, leverageCurrent;
    int32_t masterCylinderCount;
    BrakeMasterCylinder masterCylinders[BIKE_MAX_MASTER_CYLINDERS];
    int32_t masterCylinderDefault, masterCylinderCurrent;
    int32_t discCount;
    BrakeDisc discs[BIKE_MAX_DISCS];
    int32_t discDefault, discCurrent;
    dBodyID body;
    dSpaceID space;
    dGeomID geom; // the tyre cylinder
    GeomTag tag;  // {2, bike, wheel index}
    dJointID hinge;
    dJointFeedback hingeFeedback;
};

// An electronic throttle map: per gear a throttle ceiling and the four
// engine speeds (rev/s) of its ramps.
struct ThrottleMap {
    char name[100];
    int32_t engineMap; // 1 + index of the engine map of the same name, 0 none
    float throttle[BIKE_MAX_GEARS];
    float speeds[BIKE_MAX_GEARS][4];
};

struct BikeElectronics {
    int32_t valid;
    ThrottleMap throttleMaps[BIKE_MAX_THROTTLE_MAPS];
    int32_t tcsCount;
    float tcsMinSlip, tcsMaxSlip, tcsThrottleSmooth;
    int32_t tcsDefault, tcsLevel;
    int32_t engineBrakingCount;
    float engineBrakingMinSlip, engineBrakingMaxSlip, engineBrakingThrottle, engineBrakingThrottleSmooth;
    int32_t engineBrakingDefault, engineBrakingLevel;
    int32_t antiWheelingCount;
    float antiWheelingAccFactor, antiWheelingMinRatio, antiWheelingMaxRatio, antiWheelingThrottleSmooth;
    int32_t antiWheelingDefault, antiWheelingLevel;
    int32_t pitLimiter;
    SettingRange launchRpm; // kept in revolutions per minute
    int32_t launchRpmCurrent;
    int32_t launchDisableGearDefault, launchDisableGear;
    int32_t tyreTemperatureSensor;
    // The setup's levels, taken into the live ones at every respawn.
    int32_t tcsSetting, engineBrakingSetting, antiWheelingSetting;
    // Set by the rider's engine calls.
    int32_t pitLimiterOn;
    float pitLimiterSpeed, pitLimiterLowSpeed; // m/s
    int32_t launchControlOn;
    int32_t ecuPage; // 0 engine map, 1 traction control, 2 engine braking, 3 anti-wheeling
};

// The rider model's springs, speeds and angle limits.
struct BikeRiderParams {
    float leanSpeed, pitchSpeed;
    float pitchSpringForward, pitchSpringBackward, pitchSpringDamping;
    float rotationSpring;
    float longSpring, springsFactor, longDamping;
    float legsSeatSpring, legsStandSpring, legsCompDamping, legsExtDamping;
    float lean, sittingLean;
    float standingPos;
    float sittingPitchForward, sittingPitchBackward, standingPitchForward, standingPitchBackward;
    float sittingMaxAngleForward, sittingMaxAngleBackward, sittingPitchRate;
    float standingMaxAngleForward, standingMaxAngleBackward, standingPitchRate;
    float wheelieMaxAngle, wheelieRate, stoppieMaxAngle, stoppieRate, jumpMaxAngle, jumpRate;
    float stabilityPitchFactor, stabilityPitchRate, stabilityYawFactor, stabilityYawRate;
    float stabilityRollFactor, stabilityRollRate;
    int32_t steerRot;
};

// The rider's main gesture (gestureKind) and the request that starts it:
// most have a seated and a standing form, the look back a side as well (the
// side the head is turned to, else the one he leans away from). The look
// back and the other arm play up, hold until released and play down; the
// rest play once. Falls come from a crash; nothing starts 13 to 15.
enum RiderGesture {
    GESTURE_NONE = 0,
    GESTURE_PUSH_FORWARD = 1, // pushing the bike at a standstill
    GESTURE_PUSH_BACK = 2,
    GESTURE_LOOK_BACK_LEFT = 3,
    GESTURE_LOOK_BACK_RIGHT = 4,
    GESTURE_TEAR_OFF = 5,
    GESTURE_COMPLAIN = 6,
    GESTURE_WIN = 7,
    GESTURE_ANGRY = 8,
    GESTURE_FALL_LEFT = 9,
    GESTURE_FALL_RIGHT = 10,
    GESTURE_TUMBLING = 11,
    GESTURE_LYING = 12,
    GESTURE_SET_FIRST = 16, // requests 6 to 15, one each
    GESTURE_SET_LAST = 25,
    GESTURE_LOOK_BACK_LEFT_STANDING = 26,
    GESTURE_LOOK_BACK_RIGHT_STANDING = 27,
    GESTURE_COMPLAIN_STANDING = 28,
    GESTURE_WIN_STANDING = 29,
    GESTURE_OTHER_ARM = 30, // held until its request comes again
    GESTURE_OTHER_ARM_STANDING = 31,
};

// The kind of the game's gesture request (type 0).
enum RiderGestureRequest {
    GESTURE_REQUEST_LOOK_BACK = 1,
    GESTURE_REQUEST_COMPLAIN = 2,
    GESTURE_REQUEST_WIN = 3,
    GESTURE_REQUEST_ANGRY = 4,
    GESTURE_REQUEST_TEAR_OFF = 5,
    GESTURE_REQUEST_SET_FIRST = 6,
    GESTURE_REQUEST_SET_LAST = 15,
    GESTURE_REQUEST_OTHER_ARM = 16,
};

// Where a limb's or the head's own animation stands.
enum RiderAnimPhase {
    RIDER_ANIM_PLAYING = 0,
    RIDER_ANIM_FADING_IN = 1,
    RIDER_ANIM_FADING_OUT = 2,
};

// A limb or the head playing its own animation beside the main gesture.
struct BikeRiderSlot {
    int32_t active;
    float time;
    int32_t phase; // RiderAnimPhase
    float timer;
};

// A hand or foot working a control: value is the control's position.
struct BikeRiderLimb {
    int32_t active;
    float value;
    int32_t phase; // RiderAnimPhase
    float timer;
};

enum ShiftFootKind {
    SHIFT_FOOT_IDLE = 0,
    SHIFT_FOOT_UP = 1,
    SHIFT_FOOT_DOWN = 2,
};

struct BikeRiderShiftFoot {
    int32_t kind; // ShiftFootKind
    float value;
    int32_t words[2]; // the gear lever's phase and returning flag
};

enum HeadTurnPhase {
    HEAD_TURNING = 1,
    HEAD_TURNING_BACK = 2,
};

struct BikeRiderHeadTurn {
    int32_t side; // 0 none, 1, 2
    float amount;
    int32_t phase; // HeadTurnPhase
    float value;
};

enum {
    BIKE_RIDER_RING = 25,
    BIKE_AIR_STABILITY_VALUES = 11,
};

// "Rider/Type": the seated road rider, or the standing model, which the
// rider of kind 1 starts standing and that of kind 2 seated. Other kinds lie
// outside the model.
enum RiderKind {
    RIDER_KIND_SEATED = 0,
    RIDER_KIND_STANDING = 1,
    RIDER_KIND_STANDING_SAT = 2,
};

// True for the rider kinds with a standing posture; any other kind rides as
// the seated road rider.
inline bool BikeRiderStandingKind(int kind)
{
    return kind == RIDER_KIND_STANDING || kind == RIDER_KIND_STANDING_SAT;
}

struct BikeRider {
    int32_t kind;      // RiderKind
    double bodyMass;   // kg
    Vec3 bodyBox;      // m
    Vec3 fallRef;      // body offset shown once the rider lies on the ground
    float detachBlend; // s
    int32_t customParams;
    float bodyLength;
    BikeRiderParams params;

    // Riding: the posture he wants and how he is coupled to the seat.
    int32_t fallen;            // off the bike after a crash: the bike's contact mass is the chassis alone
    double leanTarget, lean;   // lateral body position -1..1
    double pitchTarget, pitch; // fore-aft body position: kind 0 -1..2 (2 tucked), others -1..1
    double pitchOut;           // pitch normalised for the read-back
    double standBlend;         // 0 seated .. 1 standing, follows the riding style
    double standRatio;         // measured height above the seat over 0.18 m, 0..1
    double seatDepth, legExtension;
    Vec3 offsetTarget; // seat frame, m
    Vec3 angleTarget;  // Euler angles relative to the seat frame, deg
    Vec3 prevPosition, prevAngles;
    Vec3 relVelocity;
    Vec3 couplingForce; // seat frame
    Vec3 forceRing[BIKE_RIDER_RING];
    int32_t forceCount;
    Mat4 poseTarget; // chassis frame
    Vec3 headPoint;
    float headClearance;
    SurfaceContact groundRecord;
    int32_t airborne, wasAirborne;
    float airborneBlend;
    Mat4 bodyPose; // world
    float prevBikePitch;

    // After a crash.
    Vec3 detachPoint; // the chassis' rider point in the body's frame at the crash
    Mat4 crashPose;
    Vec3 fallenPosition, fallenAngles;
    int32_t groundTouch;
    float groundDepth;
    float slideDistance;
    int32_t slideFlag;
    double offTrackDistance; // units of 10 km on grass and soil
    float fallenTime;

    // Balance aids and look-ahead.
    int32_t dabState; // 0 idle, 2 going down, 1 down, 3 coming up
    int32_t dabSide;  // 0 the negative-lean side, 1 the positive
    float dabTimer;
    float airStability[BIKE_AIR_STABILITY_VALUES];
    Mat4 levelFrame, pitchedLevelFrame;
    float travelHeading; // deg, relative to the chassis
    float accelRing[BIKE_RIDER_RING];
    int32_t accelCount;
    float accelMean;
    int32_t cornerLookSide;  // -1, 0, +1
    int32_t cornerLookState; // 0 steady, 1 turning in, 2 turning back
    float cornerLookBlend;
    float bikePitchCopy;

    // Gestures: the main one and the raised arm start on the game's request.
    int32_t gestureKind; // RiderGesture
    int32_t gestureRelease;
    float gestureTime;
    int32_t gestureState; // RiderAnimPhase
    float gestureBlend;
    float stopRatio;
    float footSide; // -1..1
    int32_t softStopSurface;
    BikeRiderSlot raiseArm;
    BikeRiderLimb clutchHand, frontBrakeHand, rearBrakeFoot;
    BikeRiderShiftFoot shiftFoot;
    BikeRiderHeadTurn headTurn;

    dBodyID body;
    dSpaceID space; // the fallen rider's collision: one sphere, objects only
    dGeomID sphere;
    GeomTag tag;
};

// What the rider's engine calls store; the pre-step latches them.
struct BikeInputs {
    double leanInput;                                    // -1..1
    double throttleInput;                                // 0..1
    double frontBrakeInput, rearBrakeInput, clutchInput; // 0..1
    int32_t shiftRequest;                                // +1 up, -1 down, for one pre-step
    int32_t shiftPreload;
    double riderLateralInput, riderForeAftInput; // -1..1
    int32_t dabRequest;                          // for one pre-step
    int32_t ridingStyle;
    int32_t starterInput;
    double steerTorqueInput; // steer mode 1
    double steerAngleInput;  // degrees, steer modes 2 and 3
    int32_t lowSpeedActive;
    float lowSpeedInput; // -1..1
    int32_t wheelieSteerInvert;
};

// State the steps derive and share.
struct BikeDerived {
    double speed;        // m/s
    double offTrackDirt; // accumulated off the track
};

struct BikeLogger {
    VehLogRing ring;
    float frontLoadShare; // percent, kept while the wheels carry nothing
};

struct BikeAero {
    double areaX, areaY, areaZ;
    double dragRight, dragLeft, dragUp, dragDown, dragAft;
    double cx, cl;
    double rotX, rotY, rotZ;
    double minCdA, maxCdA;
    int32_t wingsValid;
    float wingCd, wingCl, wingBase, wingCritical; // per degree of attack; degrees
};

// Riding aids and rider options: start values from the data reader, then set
// by the game module.
struct BikeAids {
    int32_t steerAssistMode;
    float steerAssistStrength;
    int32_t brakeHelp;
    float brakeHelpSpeed; // m/s
    float brakeHelpRate;
    int32_t throttleHelp;
    int32_t autoShift;
    int32_t wheelingHelp;
    float wheelingMinRatio, wheelingMaxRatio, wheelingThrottle;
    int32_t autoClutch;
    float autoClutchMinSpeed, autoClutchMaxSpeed; // rev/s
    int32_t shiftHelp;
    float shiftDeClutchTime, shiftReClutchTime, shiftLiftTime, shiftLiftThrottle, shiftBlipTime, shiftBlipThrottle;
    // The rider options under the names the engine calls give them:
    // riderFlagA holds a seated rider without automatic tuck to his fore/aft
    // lean limit at or below the tuck speed; riderMask takes RiderMaskBit
    // bits; riderFlagB sits a standing rider down as he leans past 30
    // degrees.
    int32_t riderFlagA, riderMask, autoDab, riderFlagB;
    int32_t respawnResetsTyres;
    int32_t steerMode;
    int32_t slideAssistMode;
    float slideAssistStrength;
};

struct LocalBike {
    int32_t globalId;
    PhysWorld* world;
    int32_t trackLine;
    char id[32];
    int32_t running; // 1 once placed
    uint8_t placeSequence;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;

    BikeGeometry geometry;
    int32_t modelVariant;
    BikeInputs inputs;
    BikeChassis chassis;
    BikeFuel fuel;
    BikeEngine engine;
    BikeGearbox gearbox;
    BikeSteering steering;
    BikeFrontSuspension frontSuspension;
    BikeRearSuspension rearSuspension;
    char tyreListId[32];
    BikeWheel wheels[2]; // BIKE_WHEEL_FRONT, BIKE_WHEEL_REAR
    int32_t tyreSetsLimited;
    BikeElectronics electronics;
    BikeRider rider;
    BikeAero aero;
    BikeWake wake;
    BikeAids aids;
    BikeDerived derived;
    dSpaceID space; // holds all the bike's geometry
    MotionHistory motion[BIKE_MOTION_SLOTS];
    BikeLogger logger;

    // Derived by the setup rebuild and reset by placement and respawn.
    BikeSetupValues setupValues;
    BikePoseValues poseValues;
    // The setting positions a standalone record's setup values were last
    // derived from (standaloneApplied nonzero once they were): a state of
    // the same setup is posed without deriving them again.
    int32_t standaloneApplied;
    int32_t standaloneSetup[10];
    BikeMassState massState;
    BikeRunState run;
    BikeFrontSuspensionState frontState;
    BikeRearSuspensionState rearState;
    BikeWheelContact contact[2];
    BikeStepState step;
    BikeDriveState drive;
};

// The local bikes in the worlds' vehicle lists: the physics layer's add,
// remove and find (phys_vehicles.h) for this kind, typed.
LocalBike* PhyWorldAddBikeLocal(int* outId, int worldIndex);
void PhyWorldRemoveBikeLocal(int globalId);
LocalBike* PhyWorldFindBikeLocal(int globalId);
