// The kart's per-step entries in the world's vehicle table: the pre-step
// (inputs, aids, hold, then the model's steps in a fixed order) and the
// post-step (read-back, mass distribution, wheel geometry, wake,
// accelerations, motion history); and the mass distribution they share with
// placing.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

#include <ode/ode.h>

// 1 when the kart is not active (nothing done), else 0: it needs the solver.
int KartPreStep(LocalKart* kart, float dt);
// 1 when not active, else 0.
int KartPostStep(LocalKart* kart, float dt);

// The guard's view of the values the kart's model carries from step to step
// outside its bodies (the engine, its heat, the clutch, the driveline, the
// rear axle and the front wheels' spins; the rear wheels turn with the
// axle): the PhyGuardFault of the first that is no number, 0 when all are
// numbers or the kart is not running.
int KartModelFault(const LocalKart* kart);

// Gear requests by the engine speed thresholds; 1 without a gearbox.
int KartAutoShift(LocalKart* kart);
// Clutch and throttle around a shift; 1 when shift help is off.
int KartShiftHelpStep(LocalKart* kart, float dt);
// Spring to the hold point; 1 when not held.
int KartHoldStep(LocalKart* kart);
int KartSteerInputStep(LocalKart* kart, float dt);
// The front tyres' torque on the steering column, summed with the steer
// rate into each telemetry view. 0.
int KartSteeringTorqueStep(LocalKart* kart);

// Total mass and mass centre, each body's mass-centre offset and mass,
// given to the bodies (their centres zeroed). 0.
int KartMassUpdate(LocalKart* kart);
// Mass records of the three chassis bodies about their mass centres (centres
// relative to the current poses); the At form about the given reference poses.
int KartChassisMasses(dMass out[3], const LocalKart* kart);
int KartChassisMassesAt(dMass out[3], const LocalKart* kart, const Mat4 reference[3]);
// The whole kart relative to the central body, with or without the driver.
int KartTotalMass(dMass* out, const LocalKart* kart, int withDriver);
int KartTotalMassAt(dMass* out, const LocalKart* kart, const Mat4* reference, int withDriver);

// Wheel cylinders placed at their hub frames on their bodies. 0; 1 when a
// hub frame is no number: the kart is stopped then as the world's guard
// stops one, named.
int KartWheelGeomOffsets(LocalKart* kart);
// The kart's own wake record; 1 when not active.
int KartWakeUpdate(LocalKart* kart);
int KartAccelerations(LocalKart* kart, float dt);
