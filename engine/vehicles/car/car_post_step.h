// Reading the car's bodies back after each world step: the pose, velocities,
// wheel frames and spin, and the smoothed acceleration and motion histories.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Reads the car back from its bodies after a world step of dt seconds. 0; 1
// for a car not running (nothing read).
int CarPostStep(LocalCar* car, float dt);

// Reads the suspension's arms, joints and hubs back from their bodies for the
// data logger's samples; the post-step does it only while the logger runs.
void CarReadAxles(LocalCar* car);

// Files the current acceleration into the block and, every fiftieth sample,
// the block's mean into the ring. 0.
int CarAccelHistoryStep(LocalCar* car);
