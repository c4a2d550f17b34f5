// The car's steering: the latched input turned into the steering value,
// rate and steering-wheel angle, the rear-steer position moving toward its
// target, and each steered axle following (beam and solid axles pinned at the
// solved spindle angles, wishbone and strut axles pulled by the rack through
// their tie rods); and the torque the tyres send back up the column.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Steering state and steered axles for one step. 0.
int CarSteeringStep(LocalCar* car, float dt);

// The rack's displacement (m, car x) at steering value s: full lock moves it
// half the rack length, the direction flag turning it.
float CarRackPosition(const LocalCar* car, float s);

// The column torque of the steered wheels in contact, added with the
// steering rate to each of the three reader slots. 0.
int CarAccumulateSteerTorque(LocalCar* car);
