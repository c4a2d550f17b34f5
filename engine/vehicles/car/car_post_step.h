// Reading the car's bodies back after each world step: the pose, velocities,
// wheel frames and spin, and the smoothed acceleration and motion histories;
// and the model's values that the world's guard looks at after it.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Reads the car back from its bodies after a world step of dt seconds. 0; 1
// for a car not running (nothing read).
int CarPostStep(LocalCar* car, float dt);

// The guard's view of the values the car's model carries from step to step
// outside its bodies (the engine, its heat, the clutch, both shafts, the
// turbine, the differentials' carriers; the wheels spin in their bodies): the
// PhyGuardFault of the first that is no number, 0 when all are numbers or the
// car is not running.
int CarModelFault(const LocalCar* car);

// Reads the suspension's arms, joints and hubs back from their bodies for the
// data logger's samples; the post-step does it only while the logger runs.
void CarReadAxles(LocalCar* car);

// Files the current acceleration into the block and, every fiftieth sample,
// the block's mean into the ring. 0.
int CarAccelHistoryStep(LocalCar* car);
