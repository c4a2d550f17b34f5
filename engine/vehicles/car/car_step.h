// The car's pre-step, the entry the physics world calls for every local car
// before collision and the solver: the inputs latched, pit service and hold,
// the push starter and the driving aids, then the model's sub-steps in a
// fixed order, and the step's bookkeeping (wipers, off-track distance, run
// time). The driver's animation state lives here too.
#pragma once

#include "engine/vehicles/car/local_car.h"

// One step of dt seconds. 0 when the car took part (its forces added); 1
// when it is not active (nothing done).
int CarPreStep(LocalCar* car, float dt);

// A running pit service holds brake and clutch until its time is up, then
// fuels, fits the requested tyre set and sets the front wing once. 0.
int CarPitServiceStep(LocalCar* car, float dt);

// The hold spring on the chassis (height free in mode 2); held tyres keep
// their blanket temperature. 0 while held, 1 when not held.
int CarHoldStep(LocalCar* car);

// The off-track distance grows with the speed while a front wheel (0 or 1)
// touches grass, sand, gravel or the like. 0.
int CarOffTrackStep(LocalCar* car, float dt);

// Gesture, head movement and animation distance of the drawn driver. 0.
int CarDriverAnimStep(LocalCar* car, float dt);

// The fitted slot's tyre for every wheel at its starting temperature: the
// blanket's when the tyre has one warmer than the air, else the air's; worn
// tyres renewed with fresh tyres on an unlocked car. Shared with respawn.
void CarFitSlotTyres(LocalCar* car);
