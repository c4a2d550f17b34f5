// The kart model's record: one simulated kart. Its data blocks
// (kart_part_data.h) are filled by the kart file loaders when the record is
// created (zero-filled) and read by the kart model afterwards; the drivetrain's
// running state is in kart_drive_state.h, the wheels', chassis' and driver's
// here. Wheels and chassis corners are indexed 0 front left, 1 front right,
// 2 rear left, 3 rear right.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/coll_set.h"
#include "engine/physics/curve_table.h"
#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/vehicle_wake.h"
#include "engine/vehicles/kart/kart_drive_state.h"
#include "engine/vehicles/kart/kart_part_data.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/tyre_sets.h"
#include "engine/vehicles/veh_logger.h"
#include "engine/vehicles/veh_motion.h"
#include "engine/vehicles/veh_tread.h"
#include "engine/vehicles/veh_wheel.h"

#include <cstdint>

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
    Mat4 spindle;       // the corner's knuckle frame K in the kingpin frame P
    float steerAngle;   // degrees
    float steerRatio;   // column angle over steer angle
    float camberOffset; // degrees, 0 unless a static pose sets it
    float steerOffset;
    Vec3 columnPoint;  // steered tie-rod end on the column
    Vec3 knucklePoint; // tie-rod end on the knuckle arm
};

// Where one of the driver's animations stands.
enum KartAnimPhase {
    KART_ANIM_PLAYING = 0,
    KART_ANIM_BLENDING_IN = 1,
    KART_ANIM_BLENDING_OUT = 2,
};

// The driver's head movement (headKind): none, or one of the two movements a
// request starts.
enum KartHeadKind {
    KART_HEAD_NONE = 0,
    KART_HEAD_FIRST = 1,
    KART_HEAD_SECOND = 2,
};

// The head's movement once turned (KART_HEAD_FIRST or KART_HEAD_SECOND).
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

// The hand animation the model starts by itself (handKind).
enum KartHandKind {
    KART_HAND_NONE = 0,
    KART_HAND_CLUTCH = 1,
    KART_HAND_RADIATOR_COVER = 2,
};

// The driver's animation state. Gestures 1, 2 gear lever, 9 front brake,
// 10 choke (started by the model), 3-8 requested; gesture and hand phases
// are KartAnimPhase.
struct KartDriverAnim {
    int32_t handsOff;
    float handsOffLevel;
    int32_t handKind; // KartHandKind
    float handTime;
    int32_t handPhase;
    float handBlend;
    int32_t gesture;
    float gestureTime;
    int32_t gesturePhase;
    float gestureBlend;
    int32_t headKind; // KartHeadKind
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
