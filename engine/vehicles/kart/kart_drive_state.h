// The running state of a kart's drivetrain: the latched inputs, engine,
// gearbox with the driver's hand on the lever, driveline and rear axle. Part
// of the kart record (local_kart.h).
#pragma once

#include "engine/vehicles/kart/kart_part_data.h"

#include <cstdint>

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
