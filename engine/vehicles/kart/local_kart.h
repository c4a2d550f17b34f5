// The kart model's record: one simulated kart. Its blocks are filled by the
// kart file loaders when the record is created (zero-filled) and read by the
// kart model afterwards. Wheels and chassis corners are indexed 0 front left,
// 1 front right, 2 rear left, 3 rear right.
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

#include <cstdint>

enum {
    KART_WHEELS = 4,
    KART_BODY_PARTS = 3, // front bumper, side pods, rear bumper
    KART_BAR_ENTRIES = 10,
    KART_BARS = 3,         // front, mid, rear
    KART_BAR_SWITCHES = 5, // front crash bar, side-pod bars, rear crash bar, floor pan, seat mount
    KART_HUBS = 2,         // front, rear
    KART_LEVERAGES = 3,
    KART_AXLE_TYPES = 20,
    KART_STEER_CHOICES = 4,
    KART_LIMITERS = 6,
    KART_GEAR_RATIOS = 100,
    KART_MAX_GEARS = 9,
    KART_SPROCKETS = 100,
    KART_BATTERY_PACKS = 2,
    KART_NAME_SIZE = 20, // list entry names; longer names are cut
    KART_PROBES = 15,    // surface probes per wheel, 5 along by 3 across
};

// Where the geometry file puts the chassis masses and joints, the driver,
// the wheels and the wings.
struct KartGeometry {
    char id[32];
    Vec3 frontMass, centralMass, rearMass; // chassis body mass centres
    Vec3 frontJoint, rearJoint;            // chassis hinges
    Vec3 steerColumn;
    float steerColumnAngle;
    Vec3 engineMass, pressureCentre, pressureCentre2;
    Vec3 bottomFront, bottomRear;
    Vec3 fuel, driverMass, driver, driverEyes, standLink;
    Vec3 tyrePos[KART_WHEELS];
    Vec3 wing, wing2;
};

struct KartBarEntry {
    char name[KART_NAME_SIZE];
    float stiffness;
};

// A frame bar and its stiffness choices.
struct KartBarSettings {
    int32_t count;
    KartBarEntry entries[KART_BAR_ENTRIES];
    int32_t defaultIndex;
    int32_t current;
};

// A part fitted (1) or not (0), with the damping of each.
struct KartBarSwitch {
    int32_t defaultIndex;
    int32_t current;
    float damping[2];
};

struct KartHubEntry {
    char name[KART_NAME_SIZE];
    float stiffness;
    float damping;
};

struct KartHubSettings {
    int32_t count;
    KartHubEntry entries[KART_BAR_ENTRIES];
    int32_t defaultIndex;
    int32_t current;
};

struct KartChassis {
    char id[32];
    float frontMass, centralMass, rearMass;
    Vec3 frontInertia, centralInertia, rearInertia;
    CollisionSet coll; // on the central body
    float frontLeftStiffness, frontRightStiffness;
    float frontLeftDamping, frontRightDamping;
    float rearAxleLeftLink, rearAxleRightLink;
    float frontTorsionStiffness, frontTorsionDamping;
    float rearTorsionStiffness, rearTorsionDamping;
    KartBarSettings bars[KART_BARS];
    KartBarSwitch switches[KART_BAR_SWITCHES];
    KartHubSettings hubs[KART_HUBS];
    SettingRange seatHorizontal;
    int32_t seatHorizontalCurrent;
    float seatRefDistToFrame;
    SettingRange seatVertical;
    int32_t seatVerticalCurrent;
    int32_t seatStaysDefault;
    int32_t seatStaysCurrent;
};

struct KartBallast {
    float density;
    float height;
    float ratio;
    float spare[4]; // no key sets them
    float mass;     // minimum mass less the base mass, at least 0
    Vec3 position;
};

struct KartBatteryPacks {
    int32_t count;
    float capacity[KART_BATTERY_PACKS];
    float mass[KART_BATTERY_PACKS];
    Vec3 inertiaBox[KART_BATTERY_PACKS];
    Vec3 position[KART_BATTERY_PACKS];
    double totalCapacity;
};

struct KartFuelTank {
    SettingRange capacity;
    int32_t current;
    float width;
    float length;
};

struct KartBrakeLeverage {
    char name[104];
    double ratio;
};

struct KartBrakes {
    int32_t brakingSystem; // 0, 1 or 2
    SettingRange bias;
    int32_t biasCurrent;
    float driverMaxForce;
    float deadZone;
    int32_t leverageCount;
    KartBrakeLeverage leverages[KART_LEVERAGES];
    int32_t leverageDefault;
    int32_t leverageCurrent;
    float masterCylinderDiameter;
    float frontDriverMaxForce;
    float frontDeadZone;
    float frontLeverageRatio;
    float frontMasterCylinderDiameter;
};

struct KartAxleType {
    int32_t diameter;
    char stiffness[KART_NAME_SIZE]; // label
    float k;
    float damping;
};

struct KartRearAxle {
    float inertia;
    int32_t typeCount;
    KartAxleType types[KART_AXLE_TYPES];
    int32_t typeDefault;
    int32_t typeCurrent;
    float brakePressureToTorque;
};

struct KartAero {
    float drag[6]; // x+, x-, y+, y-, z+, z- of the air velocity
    float area[3];
    float rot[3];
    float cx;
    float cl;
};

struct KartWing {
    int32_t valid;
    SettingRange angle;
    int32_t angleCurrent;
    float aoaBase;
    float cd;
    float cl;
    float aoaCritical;
    float areaLat;
    float yawOffset;
    int32_t movable;
    float moveVelocity;
};

// An ackermann choice (third value vert) or a steering ratio (maxsteer).
struct KartSteerChoice {
    char name[KART_NAME_SIZE];
    float dist;
    float lat;
    float third;
};

struct KartSteerList {
    int32_t count;
    KartSteerChoice entries[KART_STEER_CHOICES];
    int32_t defaultIndex;
    int32_t current;
};

struct KartCorner {
    float flexLength;
};

struct KartSpindle {
    SettingRange camberRange;
    int32_t camberCurrent;
    float camber; // from the setup
    float toe;    // from the setup
    float length;
    float kingpinInclination;
    float casterOffset;
    SettingRange casterRange;
    int32_t casterCurrent;
    float caster; // from the setup
};

struct KartWheel {
    float friction;
    float brakePressureToTorque;
    TyreParams tyre; // the fitted set's tyre of this wheel
    int32_t pressureSetting;
    float pressure;
    float probeWeight[KART_PROBES];
    float angle;     // radians
    float spinSpeed; // rad/s
    float angularMomentum;
    float tyreTorque; // accumulated about the axle by the tyre step
    Mat4 hubFrame;
    Mat4 levelFrame;

    // Contact with the ground, found by the wheel step.
    float verticalStiffness;
    float previousPenetration;
    float previousSink;
    float coldPressure; // kPa gauge, as set
    float effectiveRadius;
    float loadedRadius;
    VehWheelProbe probes[KART_PROBES];
    float contactAngle; // degrees: the probe fan's centre
    int32_t validProbe;
    Vec3 contactNormal;
    Vec3 contactPoint;
    int32_t surfaceClass;
    float groove, wetness, marbles;
    int32_t section; // track position for the layer writes; -1 off the track
    float distance, lateral;
    Vec3 previousCentre, centre;
    Vec3 loadPoint;
    Vec3 loadNormal;
    int32_t previousContact;
    int32_t contact;
    int32_t deformable;
    float shares[3];
    float penetration; // of the last step

    // Tyre forces.
    VehSlipState slips;
    float load;
    Vec3 contactVelocity;
    float rollingSpeed;
    float slipAngle; // degrees
    float contactSpeed;
    float camber; // degrees
    float mx, my, mz;
    double turn, turnRate;
    Mat4 contactFrame; // lateral, normal, longitudinal
    float slide;
    float peakFrictionX, peakFrictionY;
    float grassPickup, sandPickup, marblesPickup;
    float negativePeakSlip, positivePeakSlip[2], peakSlipAngle;

    // Tread temperatures live in the fitted set's record; the core here.
    double referenceTemperature;
    double core;
    VehTreadCooling cooling;

    // Front brakes.
    float brakePressure;
    float brakeTorque;
    float brakeShare;
};

// Per-wheel vectors for telemetry and the logger (world frame, zero without
// contact).
struct KartWheelOutputs {
    Vec3 longForce[KART_WHEELS];
    Vec3 latForce[KART_WHEELS];
    Vec3 normalForce[KART_WHEELS];
    Vec3 point[KART_WHEELS];
    Vec3 normal[KART_WHEELS];
};

// Running frames of one chassis corner.
struct KartCornerState {
    float flexAngle; // radians
    float linkAlpha; // rear corners: link angles (degrees), 0 unless a static pose sets them
    float linkBeta;
    float hubOffset; // spacer plus flex length
    Mat4 frame;      // F
    Mat4 wheel;      // W
    Mat4 link;       // X, rear corners
    float flexRate;  // radians per s
    float flexMoment;
    float stiffness; // effective, of the last flex step
    float damping;
};

// Running frames of one front knuckle and its tie rod.
struct KartKnuckleState {
    Mat4 knuckle;       // N
    Mat4 steer;         // G
    float steerAngle;   // degrees
    float steerRatio;   // column angle over steer angle
    float camberOffset; // degrees, 0 unless a static pose sets it
    float steerOffset;
    Vec3 columnPoint;  // steered tie-rod end on the column
    Vec3 knucklePoint; // tie-rod end on the knuckle arm
};

struct KartClutch {
    int32_t present;
    float maxTorque;
    float mapping;
    float deadZone;
    int32_t centrifugal;
    float centrifugalMin; // rev/s
    float centrifugalMax; // rev/s
};

// Engine speeds in revolutions per second.
struct KartEngine {
    char id[32];
    float mass;
    float inertiaBox[3];
    float inertia;
    float ratioInverse; // 1 / "engine/Ratio"
    int32_t electric;
    float idleSpeed;
    float maxSpeed;
    float stallSpeed;
    float stallTorque;
    float brokenTorque;
    int32_t idleElectronic;
    float idleMin;
    float idleMax;
    SettingRange idle;
    int32_t idleCurrent;
    int32_t limiterCount;
    float limiters[KART_LIMITERS];
    CurveTable torque; // points owned by the record
    CurveTable brake;
    float fuelRatio;
    KartClutch clutch;
    float intakeScale;
    SettingRange carburettor;
    int32_t carburettorCurrent;
    float refCarburation;
    float optTemperature;
    double staticCooling, cooling, heating, waterMass, waterCooling, heatTransfer, cylinderMass, cylinderHeatTransfer;
    int32_t thermostat;
    float thermostatMin;
    float thermostatMax;
    SettingRange radiator;
    int32_t radiatorCurrent;
    float breakingSpeed;
    int32_t starterPresent;
    float starterMaxSpeed;
    float starterTorque;
    float shiftSpeed;
    float temperatureAlarmMin;
    float temperatureAlarmMax;
};

// A gear ratio choice: a / b.
struct KartGearRatio {
    int32_t a;
    int32_t b;
};

struct KartAutoShift {
    float down; // rev/s
    float up;
};

struct KartGearbox {
    int32_t ratioCount;
    KartGearRatio ratios[KART_GEAR_RATIOS];
    int32_t gearCount;
    int32_t gearDefault[KART_MAX_GEARS + 1]; // ratio choice of each gear
    int32_t gearCurrent[KART_MAX_GEARS + 1];
    float synchroDamage;
    float upShiftTime;
    float downShiftTime;
    float disengageTime;
    float disengageMaxTorque;
    float engageTime;
    float engageMaxSpeedDiff;
    KartAutoShift autoShift[KART_MAX_GEARS + 1];
};

struct KartSprockets {
    int32_t count;
    int32_t teeth[KART_SPROCKETS];
    int32_t defaultIndex;
    int32_t current;
};

struct KartDriveline {
    KartSprockets front;
    KartSprockets rear;
    double firstAxisInertia;
    double secondAxisInertia;
    double efficiency;
};

struct KartDriverData {
    char id[32];
    float mass;
    float inertiaBox[3]; // box dimensions
};

// The pilot's aids: the definition file gives their values, every switch
// starts off.
struct KartAids {
    int32_t autoIdleOn;
    float autoIdleMin; // rev/s
    float autoIdleMax;
    float autoIdleThrottle;
    int32_t autoClutchOn;
    float autoClutchMin; // rev/s
    float autoClutchMax;
    int32_t shiftHelpOn;
    float declutchTime;
    float reclutchTime;
    float liftTime;
    float liftThrottle;
    int32_t autoShiftOn;
    int32_t brakeHelpOn;
    float brakeHelpSpeed;
    float brakeHelpRate;
    int32_t tractionHelpOn;
    int32_t spareAid;
    int32_t freshTyresOn;
};

// The driver's inputs as the pre-step latched them for this step.
struct KartInputs {
    float steer, throttle, brake, frontBrake, clutch;
    int32_t gearValue;   // +1 up, -1 down, 0 none
    int32_t gearLever;   // 1 when the command comes from the shift lever
    int32_t gearPending; // a new command this step
    int32_t starter;     // +1 crank, -1 off, 0 released
    float choke;         // 0..1
    float radiatorCover; // 0..1
};

// Engine speeds in revolutions per second, torques in N m.
struct KartEngineState {
    float n;
    float omega;
    int32_t stalled;
    int32_t broken;
    double wear;     // breaks beyond 100
    int32_t starter; // +1 cranking, -1 switched off, 0
    float starterTorque;
    int32_t cut;
    float limiterLevel;
    float cutTimer;
    float idleThrottle;
    float carburettor;
    float radiatorBlind;
    float fuelFilm;
    float fuelFilmShown;
    float mixture[4];
    int32_t mixtureCount;
    float torqueOut;
    float effectiveThrottle;
    float clutchEngagement;
    float clutchTorque; // at the first axis
    double cylinderTemperature;
    double waterTemperature;
    double headHeat;
    float thermostat; // opening 0..1
    double fuel;
    double battery; // kWh
};

enum {
    KART_SHIFT_DISENGAGE = 2,
    KART_SHIFT_MOVE = 4,
    KART_SHIFT_ENGAGE = 8,
    KART_SHIFT_WAIT = 0x20,
};

struct KartGearboxState {
    float ratio[KART_MAX_GEARS + 1]; // gear 1.. ; 0 neutral unused
    double damage[KART_MAX_GEARS + 1];
    int32_t broken[KART_MAX_GEARS + 1];
    int32_t gear;
    int32_t disengaged;
    double clutch; // latched inputs for the engine step
    double throttle;
    int32_t down;
    int32_t target;
    int32_t lever; // lever value of the command that started the shift
    int32_t shifting;
    int32_t phase;
    float timer;
    float torqueSum;
    int32_t torqueCount;
    float speedDiffSum;
    int32_t speedDiffCount;
    int32_t result[3]; // per telemetry view: 1 up, 2 down, 3 failed or crunched
    float torqueMin, torqueMax;
    int32_t torqueStats;
    float speedDiffMin, speedDiffMax;
    int32_t speedDiffStats;
    // The driver's hand on the lever.
    int32_t leverDirection;
    int32_t handPhase; // 1 to the lever, 0 at it, 2 back
    float handPosition;
    int32_t leverReleased;
    float leverPosition;
};

struct KartDrivelineState {
    double finalDrive;
    double firstAxisSpeed;
    double firstAxisAngle;
    double secondAxisSpeed;
    double secondAxisTorque;
    double driveTorque; // at the rear axle
    double inertia;     // at the rear axle
};

struct KartRearAxleState {
    float speed; // rad/s
    float brakePressureFactor;
    float brakePressure;
    float brakeTorque;
    float brakeFraction;
    float brakeBias; // running input, 0..1
};

// Where one of the driver's animations stands.
enum KartAnimPhase {
    KART_ANIM_PLAYING = 0,
    KART_ANIM_BLENDING_IN = 1,
    KART_ANIM_BLENDING_OUT = 2,
};

// The head's movement once turned (headKind 1 or 2).
enum KartHeadPhase {
    KART_HEAD_TURNING = 1, // toward the target
    KART_HEAD_RETURNING = 2,
};

// Shift help's course through one gear change, and what it does meanwhile.
enum KartShiftHelpPhase {
    KART_SHIFT_HELP_IDLE = 0,
    KART_SHIFT_HELP_PREPARING = 1,
    KART_SHIFT_HELP_SHIFTING = 2,
    KART_SHIFT_HELP_REENGAGING = 4,
};
constexpr int KART_SHIFT_HELP_DECLUTCH = 1;
constexpr int KART_SHIFT_HELP_LIFT = 2;

// The driver's animation state. Gestures 1, 2 gear lever, 9 front brake,
// 10 choke (started by the model), 3-8 requested; gesture and hand phases
// are KartAnimPhase. Hand kinds 1 clutch, 2 radiator cover.
struct KartDriverAnim {
    int32_t handsOff;
    float handsOffLevel;
    int32_t handKind;
    float handTime;
    int32_t handPhase;
    float handBlend;
    int32_t gesture;
    float gestureTime;
    int32_t gesturePhase;
    float gestureBlend;
    int32_t headKind;
    float headTarget;
    int32_t headPhase; // KartHeadPhase
    float headValue;
    double distance; // m
};

// The driver's inputs as the operations wrote them, with the latches and
// run-time values of the aids that act on them.
struct KartRawInputs {
    float steer, throttle, brake, frontBrake, clutch;
    int32_t shiftRequest; // +1, -1 or 0; cleared by every pre-step
    int32_t shiftLever;   // held +1, -1 or 0
    int32_t liftPush;
    float liftPushDirection;
    int32_t liftPushActive;
    int32_t pushStart;
    int32_t pushStartActive;
    int32_t starter;
    int32_t raiseArm;
    int32_t airChoke;
    int32_t radiatorCover;
    int32_t steerUpdated;
    float lastSteerTime; // kart clock
    float previousSteer;
    float steerRate;        // per s
    int32_t shiftHelpPhase; // KartShiftHelpPhase
    float shiftHelpTimer;
    int32_t shiftHelpMask; // KART_SHIFT_HELP_DECLUTCH, KART_SHIFT_HELP_LIFT
    int32_t shiftHelpCommand;
    float brakeLimit[2]; // rear, front
};

enum {
    KART_MOTION_SLOTS = 5,
};

struct PhysWorld;

struct LocalKart {
    // The head the physics world reads (VehicleHead), then the contact mass
    // (kart and driver), the detachable parts with the front, central and
    // rear body poses they ride on, and the timer block.
    int32_t globalId;
    PhysWorld* world;
    float mass;
    DetachableParts parts; // the body parts; 0 front bumper, 1 side pods, 2 rear bumper
    Mat4 bodyPoses[3];
    int32_t running;
    float clock;
    int32_t lastHundredths;
    int32_t timerReport;

    char id[32];
    VehTyreSets tyres; // tyre-set types from the definition, tyres from the tyres file
    KartGeometry geometry;
    KartChassis chassis;
    char bodyworkType[32];
    KartBallast ballast;
    KartFuelTank fuelTank;
    KartBatteryPacks batteries; // electric engines only
    KartBrakes brakes;
    KartEngine engine;
    KartGearbox gearbox;
    KartDriveline driveline;
    KartRearAxle rearAxle;
    KartAero aero;
    KartWing wing;
    KartDriverData driver;
    float minimumMass;
    int32_t airChoking;
    KartSteerList ackermann;
    KartSteerList steerRatio;
    KartCorner corners[KART_WHEELS];
    KartSpindle spindles[2];
    SettingRange toeIn;
    int32_t toeInCurrent;
    SettingRange spacers[2];
    int32_t spacerCurrent[2];
    SettingRange rideHeights[2];
    int32_t rideHeightCurrent[2];
    KartWheel wheels[KART_WHEELS];
    KartAids aids;

    // Tyre sets: every type's sets by name, the one fitted, the lock on
    // the tyres' running state.
    VehTyreSetSlots sets;
    int32_t fittedSet;
    int32_t tyreStateLock;

    KartInputs inputs;
    KartEngineState engineState;
    KartGearboxState gearboxState;
    KartDrivelineState drivelineState;
    KartRearAxleState rearAxleState;
    float speed; // m/s, of the central body

    // Dynamics objects: the chassis bodies and their hinges, the driver's
    // body, the kart space with its tag, a space and cylinder per wheel.
    dBodyID bodies[3];  // front, central, rear
    dJointID hinges[2]; // front (central-front), rear (central-rear)
    dBodyID driverBody;
    dSpaceID space;
    GeomTag tag;
    dSpaceID wheelSpaces[KART_WHEELS];
    dGeomID wheelGeoms[KART_WHEELS];
    GeomTag wheelTags[KART_WHEELS];
    BikeWake wake;

    // Geometry of corners, knuckles and steering column.
    KartCornerState cornerState[KART_WHEELS];
    KartKnuckleState knuckles[2];
    float steering;    // -1..1
    float columnAngle; // degrees
    Mat4 column;       // column frame, unsteered
    Mat4 columnSteered;

    KartWheelOutputs wheelOut;
    float frontBrakePressureFactor; // set at placing, brakingSystem 1

    // Frame flex: hinge angles and rates (degrees) and the chassis body
    // masses, kept by the post-step.
    float hingeAngle[2];
    float hingeRate[2];
    float bodyMass[3];

    // Air: ground plane under the wheels, effective density, the wing.
    Plane groundPlane;
    float airDensity;
    Vec3 aeroPoint, aeroForce, aeroLift;
    float wingAngle; // degrees
    int32_t wingLost;
    float wingPosition; // 0..1
    float wingMoveDirection;
    Vec3 wingPoints[2];
    float wingHeights[2];

    // The driver in his seat and his animation.
    KartDriverAnim anim;
    Mat4 driverPose;
    Vec3 previousSeat;
    Vec3 previousOrientation; // degrees

    // Operations and steps: inputs, hold, motion history.
    KartRawInputs raw;
    int32_t holdMode; // 0 free, 1 held, 2 held with the height free
    Vec3 holdPoint;
    MotionHistory motion[KART_MOTION_SLOTS];

    // The post-step's read-back: velocities (world; local in the kart pose's
    // frame), acceleration in g, the mass distribution.
    Vec3 velocity;
    Vec3 angularVelocity;
    Vec3 localAngularVelocity;
    Vec3 previousVelocity;
    Vec3 localAcceleration;
    Mat4 rawPoses[3];
    Vec3 hingeAnchors[2][2];
    float totalMass; // without the driver
    Vec3 massCentre; // of the kart without the driver, in the central body's frame
    Vec3 massOffset[3];
    // Steering-column torque (N m) and steer rate summed per step for each
    // of the three telemetry views, which read and reset them.
    float columnTorqueSum[3];
    float steerRateSum[3];
    int32_t columnSamples[3];

    // The data logger's ring of KartLogSamples; logCapacity: samples a ring
    // started by the engine call holds (0: KART_LOG_CAPACITY).
    VehLogRing logger;
    int32_t logCapacity;
};
