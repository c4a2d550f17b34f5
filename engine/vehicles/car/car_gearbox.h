// The car's gearbox: gear requests carried out as timed shifts (disengage
// against the torque carried, select, engage against the speed difference,
// with a synchromesh where the box has one), the clutch and throttle a
// semi-automatic box drives round a shift, and the gear lever with the hand
// on it. Gear indexes: 0 neutral, 1 reverse, 2 first, up to NumGears + 1.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Starts a shift to target. 0 accepted, or ignored while a shift runs; 1
// refused (outside 0..NumGears + 1, reverse on a box without, the gear
// already engaged).
int CarGearRequest(LocalCar* car, int target);
// One gearbox step: effective clutch and throttle from the latched inputs,
// the step's requests, the running shift, broken gears and the lever. 0.
int CarGearboxStep(LocalCar* car, float dt);
// Torque across the engaged gear (N m), speed difference across the target
// gear (rad/s) and the torque that would bring both sides of the target gear
// to one speed within dt.
float CarGearboxGearTorque(const LocalCar* car);
float CarGearboxSpeedDiff(const LocalCar* car);
float CarGearboxSyncTorque(const LocalCar* car, float dt);
// The running state at placement: the engaged gear kept, no shift, the
// statistics afresh. 0.
int CarGearboxReset(LocalCar* car);
