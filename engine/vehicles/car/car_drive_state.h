// The running state of a car's drivetrain: the latched inputs and gear
// requests, engine, shafts, gearbox with its lever, shift help and
// differentials. Part of the car record; local_car.h includes it after the
// sizes it uses.
#pragma once

#include <cstdint>

// The driver's inputs as latched for the step, and the gear requests, which
// live for one step.
struct CarInputs {
    float throttle; // 0..1
    float clutch;   // 1 open
    float brake;
    float handbrake;
    int32_t handbrakeEngaged;
    int32_t starter;
    int32_t shiftRequest; // +1 up, -1 down
    int32_t directSelect;
    int32_t directGear;
    int32_t shiftUnlock;
    float steer;             // -1..1
    int32_t rearSteerTarget; // -1, 0 or 1
};

// A driveline shaft: the first axis (gearbox input) or the drivetrain
// (gearbox output to the differential).
struct CarShaft {
    float friction;
    float inertia;
    float angularVelocity;
    float frictionTorque;
    float torque;
};

struct CarTurboState {
    float wastegate;
    float turbineSpeed;
    float boostDensity;
    int32_t peakSet[3];
    float peak[3];
};

// Engine speeds in revolutions per second, angular velocities in rad/s.
struct CarEngineState {
    float n;
    float omega;
    float intakeDensity;
    float torqueOut;
    float clutchTorque;
    float clutchEngagement;
    float speedRatio; // first axis over engine
    float effectiveThrottle;
    int32_t stalled;
    int32_t broken;
    double damage;
    double temperature;
    double waterTemperature;
    float thermostat;
    float oilPressure;
    int32_t starterEngaged;
    int32_t cranking;
    float crankTimer;
    int32_t crankStart;
    int32_t limiterActive;
    float limiterHold;
    float limiterIndicator;
    CarTurboState turbo;
    int32_t pitLimiterOn;
    float pitLimit;   // m/s
    float pitRelease; // m/s
};

enum CarShiftPhase {
    CAR_SHIFT_IDLE = 0,
    CAR_SHIFT_PREPARE = 1,
    CAR_SHIFT_DISENGAGE = 2,
    CAR_SHIFT_SELECT = 4,
    CAR_SHIFT_ENGAGE = 8,
    CAR_SHIFT_RESTORE = 16,
};

enum CarShiftResult {
    CAR_SHIFT_UP_DONE = 1,
    CAR_SHIFT_DOWN_DONE = 2,
    CAR_SHIFT_FAILED = 3,
};

struct CarShiftStats {
    float min;
    float max;
    int32_t count;
};

// Where one of the driver's animations stands.
enum CarAnimPhase {
    CAR_ANIM_PLAYING = 0,
    CAR_ANIM_BLENDING_IN = 1,
    CAR_ANIM_BLENDING_OUT = 2,
};

struct CarGearLever {
    float x;
    float y;
    int32_t hand; // 0 none, 1 on the lever, -1 pulling
    int32_t handState;
    int32_t blendPhase; // CarAnimPhase
    float blend;
    float blendTime;
    float pushTime;
};

struct CarGearboxState {
    int32_t engaged;
    int32_t selected;
    double clutch;
    double throttle;
    int32_t cut;
    int32_t busy;
    int32_t phase; // CarShiftPhase
    float time;
    int32_t from;
    int32_t target;
    int32_t down;
    float disengageSum;
    int32_t disengageCount;
    float engageSum;
    int32_t engageCount;
    float syncTorque;
    float syncTorqueDrive;
    int32_t revMatch;
    float revMatchTimer;
    double synchroDamage[CAR_GEAR_SLOTS];
    int32_t broken[CAR_GEAR_SLOTS];
    int32_t blocked;
    int32_t result[3];
    CarShiftStats disengageStats;
    CarShiftStats engageStats;
    CarGearLever lever;
    float ratio[CAR_GEAR_SLOTS]; // output over input, by gear index
    float finalRatio;
};

enum CarShiftHelpPhase {
    CAR_SHIFTHELP_IDLE = 0,
    CAR_SHIFTHELP_DECLUTCH = 1,
    CAR_SHIFTHELP_WAIT = 2,
    CAR_SHIFTHELP_RECLUTCH = 4,
    CAR_SHIFTHELP_DDC_NEUTRAL = 8,
    CAR_SHIFTHELP_DDC_RECLUTCH = 16,
    CAR_SHIFTHELP_DDC_BLIP = 32,
    CAR_SHIFTHELP_DDC_DECLUTCH = 64,
};

enum {
    CAR_ACT_DECLUTCH = 1,
    CAR_ACT_LIFT = 2,
    CAR_ACT_BLIP = 4,
};

struct CarShiftHelpState {
    int32_t phase;
    float time;
    int32_t actions;
    int32_t request;
    int32_t direct;
    int32_t target;
};

// A differential's solver slot, refilled every step.
struct CarDiffSlot {
    float frictionA;
    float frictionB;
    float omegaA;
    float omegaB;
    float inputInertia;
    float inputTorque;
    float lock;
    float sum;
    int32_t coupled;
    float extraInertia;
    float otherTorque;
    float centreLock;
};

// A differential's running values: the inertia of what it drives seen at
// its input, its carrier speed (rad/s, wheel side), locking data set at
// placement and its slot.
struct CarDiffState {
    float outputInertia;
    float carrierOmega;
    float powerFactor;
    float coastFactor;
    int32_t clutches;
    CarDiffSlot slot;
};

// Per driven wheel: spin speed about its axis, road and brake torques.
struct CarWheelDrive {
    float omega;
    float roadTorque;
    float brakeTorque;
};

struct CarDrive {
    CarInputs inputs;
    CarEngineState engine;
    CarShaft firstAxis;
    CarShaft drivetrain;
    CarGearboxState gearbox;
    CarShiftHelpState shiftHelp;
    CarDiffState main;
    CarDiffState front;
    CarDiffState rear;
    CarWheelDrive wheels[CAR_MAX_WHEELS];
    float wheelSum; // summed torque of the driven wheels, for the gearbox
    float speed;    // the car's speed, m/s
};
