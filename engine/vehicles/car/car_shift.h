// Gear requests of a car: the engine-call operations that set them, the
// automatic gear choice, and the shift help that turns a request into a
// timed pedal sequence (declutch, lift, blip, double declutch) before the
// gearbox carries it out.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Ops 439..442 on the car of a global id: one gear up, one down, a direct
// selection of a gear index, the shift-unlock input. 0; 1 for no such car.
int CarShiftUp(int id);
int CarShiftDown(int id);
int CarSelectGear(int id, int gear);
int CarSetShiftUnlock(int id, int value);

// Sets the step's sequential request from the engine speed. 0.
int CarAutoShift(LocalCar* car);
// One step of the shift help. 1 when it is off (nothing done), else 0.
int CarShiftHelpStep(LocalCar* car, float dt);
