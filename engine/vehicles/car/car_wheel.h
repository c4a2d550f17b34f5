// The car's wheels on the ground: each wheel's contact from the probe fan,
// soft ground, the radial load on the wheel body, the tyre forces with grip,
// heat, wear, pick-ups and track marks, the tyre temperatures and pressure,
// and the brakes (undriven wheels through their joint's motor, driven ones
// through the differential). The ground plane under the car follows from the
// contacts. The probe, grip, slip and tread laws are shared with the kart.
#pragma once

#include "engine/vehicles/car/local_car.h"

// One wheel for one step: contact, load, tyre forces, temperatures, pressure
// and brake. 0.
int CarWheelStep(LocalCar* car, int wheel, float dt);

// Tyre forces of a wheel in contact in this and the previous step: 0; else 1
// with its slips, forces, moments and outputs cleared.
int CarTyreForces(LocalCar* car, int wheel, float dt);

// The plane through the wheels' contact points, its normal on the car's
// upper side; marks it valid. 0.
int CarGroundPlane(LocalCar* car);

// The world's contact dispatch for a wheel geometry's contact; the wheel
// step alone decides contact and load. 0.
int CarWheelContact(LocalCar* car, int wheel, float normalSpeed, const Vec3* point, const Vec3* normal);

// Clears the wheel's contact, slip, force and relaxation values. 0; 1 for a
// wheel outside the car.
int CarWheelReset(LocalCar* car, int wheel);

// The fitted set's running record of a wheel's tyre, or null.
VehTyreRecord* CarWheelRecord(LocalCar* car, int wheel);

// Whether wheel's axle is driven through a differential.
int CarWheelDriven(const LocalCar* car, int wheel);

// The chassis body's velocity and angular velocity (world); 0 without one.
Vec3 CarChassisVelocity(const LocalCar* car);
Vec3 CarChassisAngularVelocity(const LocalCar* car);
