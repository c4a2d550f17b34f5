// The air on a car: body drag, lift, side and vertical drag and rotational
// damping, the diffuser over the ground plane, the front wing (one surface or
// two) and the rear wing (optionally moving between two positions), all in
// air that other vehicles' wakes may have thinned; the car's own wake for
// the others, and its acceleration in g.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Slipstream density, body forces, diffuser and rotational damping onto the
// chassis, summed into the aero accumulators. 0.
int CarAeroStep(LocalCar* car);

// Wing 0 (front, one or two surfaces) or any other index (the rear wing,
// moving first when movable); nothing for a wing that is not valid or whose
// surface came off. 0.
int CarWingStep(LocalCar* car, int wing, float dt);

// Forces of one surface of wing at the world point. 0.
int CarWingForces(LocalCar* car, int wing, const Vec3* point);

// The wing's angle from its setting, its surfaces back on, a movable wing in
// the middle and still.
void CarWingReset(LocalCar* car, int wing);

// The car's wake record from its speed, direction and centre of pressure. 1
// when the car is not active, else 0.
int CarWakeUpdate(LocalCar* car);

// Acceleration (g, chassis frame) since the last call's velocity. 0.
int CarAccelStep(LocalCar* car, float dt);
