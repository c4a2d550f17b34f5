// The kart's wheels on the ground: each wheel's contact from the probe fan,
// its radial load on the front or rear chassis body, the tyre forces with
// grip, heat, wear and track marks, the front wheels' spin and brakes, and
// the torque the rear axle reads. The wheels are cylinders on the chassis
// bodies; their collision contacts change nothing here.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

// One wheel (0..3) for one step: contact, load, tyre forces, temperatures,
// pressure and, for the front wheels, brake and spin. 0.
int KartWheelStep(LocalKart* kart, int wheel, float dt);

// Tyre forces of a wheel in contact in this and the previous step: 0; else 1
// with its slips, forces, moments and outputs cleared.
int KartTyreForces(LocalKart* kart, int wheel, float dt);

// The world's contact dispatch for a wheel cylinder's contact; it changes
// nothing the model uses. 0.
int KartWheelContact(LocalKart* kart, int wheel, float normalSpeed, const Vec3* point, const Vec3* normal);

// The torque accumulated about a wheel's axle: cleared, added to, and a
// force at the tyre's radius added. 0.
int KartWheelAccClear(KartWheel* wheel);
int KartWheelAccAdd(KartWheel* wheel, float torque);
int KartWheelAccAddForce(KartWheel* wheel, float force);

// Clears the wheel's running state, sets its tyre's scales to 1, its peak
// slips from the tyre model at the nominal load and its cooling constants.
// 0; 1 for a wheel outside 0..3.
int KartWheelReset(LocalKart* kart, int wheel);

// The fitted set's running record of a wheel's tyre, or null.
VehTyreRecord* KartWheelRecord(LocalKart* kart, int wheel);
