// The car's engine with its turbo, starter, limiters and friction clutch, and
// the two driveline shafts (first axis and drivetrain) with their friction.
// Engine speeds are in revolutions per second, angular velocities in rad/s.
#pragma once

#include "engine/vehicles/car/local_car.h"

// One engine step: throttle aids, turbo, starter, limiters, idle, torque,
// stall, fuel, the clutch and the engine speed, heat, oil and damage. 0.
int CarEngineStep(LocalCar* car, float dt);
// The boost of a turbocharged engine. 1 when the car has no turbo, else 0.
int CarTurboStep(LocalCar* car, float dt);
// The inertia the clutch sees on the first axis in the engaged gear. 0.
int CarFirstAxisInertia(const LocalCar* car, float* outInertia);
// Each shaft's friction torque from its speed. 0.
int CarFirstAxisFriction(LocalCar* car);
int CarDrivetrainFriction(LocalCar* car);
// The running state at placement: idling with an automatic clutch, else
// stopped; turbo, starter, limiter and oil pressure afresh. 0.
int CarEngineReset(LocalCar* car);
// Clears a shaft's speed and torques, and takes its inertia and friction
// from the data. 0.
int CarShaftReset(CarShaft* shaft);
int CarShaftsReset(LocalCar* car);
// The gear ratios by gear index (output over input) and the final ratio of
// the current gearing choices. 0.
int CarGearRatiosSet(LocalCar* car);
// The car's speed (m/s) from its chassis body; 0 without one.
float CarSpeed(const LocalCar* car);
