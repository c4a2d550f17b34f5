// The running state of the engine, clutch, gearbox, shafts, chain, brakes
// and aerodynamics of a local bike: what their steps carry from one 2 ms step
// to the next beside the engine speed, temperatures and fuel of the run
// state. Kept in the bike record; nothing is allocated while stepping.
#pragma once

#include "engine/core/maths.h"

#include <cstdint>

enum {
    BIKE_DRIVE_GEARS = 11, // neutral and up to ten gears
};

// Where a running gear shift stands.
enum GearShiftPhase {
    SHIFT_IDLE = 0,
    SHIFT_PRE = 1, // semi-automatic clutch and throttle ramps before the shift
    SHIFT_DISENGAGE = 2,
    SHIFT_NEUTRAL = 4,
    SHIFT_ENGAGE = 8,
    SHIFT_POST = 16, // semi-automatic ramps after the shift
    SHIFT_WAIT_THROTTLE = 32,
};

// Result codes of a shift.
enum {
    SHIFT_RESULT_UP = 1,
    SHIFT_RESULT_DOWN = 2,
    SHIFT_RESULT_FAILED = 3,
};

struct BikeEngineState {
    int32_t starterEngaged;
    int32_t broken;
    double overRevDamage;
    int32_t limiterCut;
    float limiterTimer, limiterIndicator;
    double engineTorque;
    float engineOmega;       // rad/s, 2 pi x engine speed at the end of the step
    double clutchTorque;     // at the gearbox input shaft
    double clutchEngagement; // 0..1
    double clutchSpeedRatio;
    double slipperFactor;
    int32_t ecuFlags; // 1 traction control, 2 engine braking, 4 anti-wheeling acted
    float antiWheelCeiling;
    int32_t pitCutting;
    float pitCutLevel, pitIndicator, pitTimer;
    int32_t launchCutting;
    float launchIndicator, launchTimer;
};

struct BikeGearboxState {
    int32_t gear; // 0 neutral .. gear count
    int32_t disengaged, shifting;
    int32_t phase; // GearShiftPhase
    float timer;
    int32_t target, preload, downshift;
    int32_t semiFlags; // 1 clutch, 2 lift throttle, 4 blip
    double driveSum;
    int32_t driveCount;
    double slipSum;
    int32_t slipCount;
    int32_t result[3]; // the same code three times, for the readers
    int32_t broken[BIKE_DRIVE_GEARS];
    double clutch, throttle;  // the gearbox's copies, which the engine uses
    float driveMin, driveMax; // logger: means of the disengage checks
    int32_t driveChecks;
    float slipMin, slipMax; // logger: means of the engage checks
    int32_t slipChecks;
};

struct BikeShaftState {
    double inputSpeed, inputAngle; // rad/s, rad
    double outputSpeed;            // rad/s
    double outputTorque;
    float clutchTorqueCopy;
    float readout[3]; // logger: input torque, input less output, output negated
};

struct BikeChainState {
    double frontRadius, rearRadius; // m
    Vec3 frontTangent, rearTangent; // loaded run, world
    float wheelTorque;
    float axleTorque; // what the chain force adds about the rear axle
};

// Where the gear lever's travel stands.
enum ShiftLeverPhase {
    LEVER_AT_END = 0,
    LEVER_PRESSING = 1,
    LEVER_RELEASING = 2,
};

struct BikeShiftLever {
    int32_t direction; // -1, 0, +1
    int32_t phase;     // ShiftLeverPhase
    float travel;
    float position; // -1..1
    int32_t returning;
};

// Where the shift help's ramps stand around a shift it asked for.
enum ShiftHelpPhase {
    SHIFT_HELP_IDLE = 0,
    SHIFT_HELP_BEFORE = 1,   // declutch and lift ramps before the shift
    SHIFT_HELP_SHIFTING = 2, // the shift asked for, until the gearbox is done
    SHIFT_HELP_AFTER = 4,    // re-clutch, lift and blip ramps after it
};

struct BikeShiftHelpState {
    int32_t phase; // ShiftHelpPhase
    float timer;
    int32_t flags; // 1 declutch, 2 lift, 4 blip
    int32_t pending;
};

struct BikeBrakeState {
    double pressure[2];
    double torque[2];
};

struct BikeAeroState {
    float airDensity; // with the slipstream of others
    int32_t wingDisabled[2];
    float wingDrag, wingDownforce;
};

struct BikeDriveState {
    BikeEngineState engine;
    BikeGearboxState gearbox;
    BikeShaftState shafts;
    BikeChainState chain;
    BikeShiftLever lever;
    BikeShiftHelpState shiftHelp;
    BikeBrakeState brakes;
    BikeAeroState aero;
};
