// The kart's power path, run every step from the pre-step: the sequential
// gearbox with its shift phases and the gear lever, the engine (starter,
// limiter, idle, carburettor, energy, stall, temperature, clutch, wear), the
// driveline between clutch and rear axle and the rigid rear axle with its
// brake; and the resets placing calls. Engine speeds in revolutions per
// second, shaft speeds in rad/s, torques in N m.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

#include <algorithm>

// The gears the kart has, within its gearbox's table.
inline int KartGearCount(const LocalKart* kart)
{
    return std::clamp(kart->gearbox.gearCount, 0, static_cast<int>(KART_MAX_GEARS));
}

// One gearbox step: 1 when the kart has no gears (after copying the latched
// clutch and throttle), else 0.
int KartGearboxStep(LocalKart* kart, float dt);
// Starts a shift to target with the command's lever value: 1 when target is
// outside 0..NumGears or is the current gear of an idle gearbox; 0 otherwise
// (also while a shift runs, which it leaves alone).
int KartGearboxSelect(LocalKart* kart, int target, int lever);
// Torque on the current gear's dog, and the speed difference the target
// gear's dog meets while engaging.
float KartDogTorque(const LocalKart* kart);
float KartDogSpeedDiff(const LocalKart* kart);
// Neutral, no shift, results and statistics cleared, gear ratios from the
// current choices. 0.
int KartGearboxReset(LocalKart* kart);

int KartEngineStep(LocalKart* kart, float dt);
int KartEngineReset(LocalKart* kart);

// First-axis speed, and the inertia the clutch sees at the first axis.
double KartDrivelineSpeed(const LocalKart* kart);
double KartDrivelineInertia(const LocalKart* kart);
// Drive torque and inertia at the rear axle for this step. 0.
int KartDrivelineTorque(LocalKart* kart);
// Shaft speeds from the rear axle's after the axle step; without a clutch
// the engine follows. 0.
int KartDrivelineUpdate(LocalKart* kart, float dt);
int KartDrivelineReset(LocalKart* kart);

// Rear axle with both rear wheels and the rear brake. 0.
int KartRearAxleStep(LocalKart* kart, float dt);
int KartRearAxleReset(LocalKart* kart);
