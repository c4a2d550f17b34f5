// The car's differentials: the drive reduced to the differential input, the
// open, ramp limited-slip and spool differentials solved with the wheels'
// road and brake torques in five fixed passes, and the spin torque that
// brings each driven wheel to its solved speed. All-wheel drive solves a
// centre differential and two axle differentials together.
#pragma once

#include "engine/vehicles/car/local_car.h"

// The new friction-torque estimate of a wheel: the torque opposing its spin
// with magnitude |available|, no more than stops it within dt, added to the
// previous estimate and held to ±|available|.
float CarWheelFrictionTorque(float previous, float available, float omega, float inertia, float dt);
// Rear- and front-wheel drive. 0.
int CarDiffStep(LocalCar* car, float dt);
// All-wheel drive. 0.
int CarDiffStepAwd(LocalCar* car, float dt);
// A slot's fill for a wheel pair, one pass of one differential, and the
// apply of a pair slot to its wheels.
int CarDiffCollect(LocalCar* car, CarDiffState* diff, int axle);
int CarDiffSolve(LocalCar* car, const CarDifferentialData* data, CarDiffState* diff, int axle, float dt);
int CarDiffApply(LocalCar* car, CarDiffState* diff, int axle, float dt);

// The differentials' placement values: each block's output inertia (the
// wheel inertia of its axle; the main block of all-wheel drive both
// axles'), its clutch count and the cosines of its ramp angles; carriers
// stopped. 0.
int CarDiffReset(LocalCar* car);
