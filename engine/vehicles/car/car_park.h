// The car's wheel spaces out of the collision pass while nothing they could
// meet lies near: the tread boxes meet walls, objects and other vehicles,
// never the ground (the probes find that), so on open track they cost the
// pass their bounds and pair tests for nothing.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Gives each wheel space of a built car its marker (after the treads: it
// must come first in the wheel body's list). 0, or 1 without memory.
int CarParkCreate(LocalCar* car);

// Brings every parked wheel space back and destroys the markers.
void CarParkRelease(LocalCar* car);

// Before the pass: parks or brings back the wheel spaces of every local car
// of world.
void CarParkAll(PhysWorld* world);
