// The car model's record: one simulated car. Its data blocks
// (car_part_data.h) are filled by the car file loaders when the record is
// created (zero-filled) and read by the car model afterwards; the running
// gear (car_running_gear.h) and the drivetrain (car_drive_state.h) hold their
// parts' running state, this file the rest. Wheel w is side w % 2 (0 left) of
// axle w / 2; coordinates: x lateral, y up, z forward, in metres.
#pragma once

#include "engine/core/maths.h"
#include "engine/physics/coll_set.h"
#include "engine/physics/curve_table.h"
#include "engine/physics/detach_parts.h"
#include "engine/physics/phys_contact.h"
#include "engine/physics/vehicle_wake.h"
#include "engine/vehicles/car/car_part_data.h"
#include "engine/vehicles/car/car_running_gear.h"
#include "engine/vehicles/setting_range.h"
#include "engine/vehicles/tyre_sets.h"
#include "engine/vehicles/veh_logger.h"
#include "engine/vehicles/veh_motion.h"
#include "engine/vehicles/veh_tread.h"
#include "engine/vehicles/veh_wheel.h"

#include <ode/ode.h>

#include <cstdint>

struct PhysWorld;

// The drivetrain's running state uses the sizes of the data blocks.
#include "engine/vehicles/car/car_drive_state.h"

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

// The driver's head movement (headKind): none, or one of the two movements a
// request starts.
enum CarHeadKind {
    CAR_HEAD_NONE = 0,
    CAR_HEAD_FIRST = 1,
    CAR_HEAD_SECOND = 2,
};

// The head's movement once turned (CAR_HEAD_FIRST or CAR_HEAD_SECOND).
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
    int32_t headKind;     // CarHeadKind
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

// The wheel spaces out of the collision pass while nothing they could meet
// lies near (car_park.cpp).
struct CarWheelPark {
    dGeomID markers[CAR_MAX_WHEELS]; // in a parked wheel space's place
    dGeomID held[CAR_MAX_WHEELS];    // a parked wheel's treads, held off its body's list
    int32_t parked;
    float reach;       // furthest a tread's point lies from its wheel's centre
    float clearBox[6]; // found clear of the track's geometry; min x, y, z, max x, y, z
    uint32_t clearSerial;
    int32_t clearValid;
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
    CarWheelPark park;
};
