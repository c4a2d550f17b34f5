// The axle and wheel keys of the car data file: shocks with springs, dampers,
// bump stops and preload, the anti-roll bar, toe-in, spacers, per side the
// motion-ratio curve, camber, caster, ride height and the moving masses.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Reads the keys of axle a (its geometry already loaded) from the open data
// file. 0; 1 when a choice default lies outside its list, a motion-ratio
// curve is refused, or the springs could not be simulated: an air spring
// without a positive diameter, or on a sprung (not solid) axle a shock in
// use without a positive rest length or a side without a positive
// motion-ratio reference height.
int CarLoadAxle(LocalCar* car, int handle, int a);

// 1 when choice lies outside 0..count - 1 (an empty list takes 0 only).
int CarChoiceInvalid(int choice, int count);

// Names the integer key of the file open in h that lies outside 0..max (a
// count or a choice of a list) and refuses the car: 1.
int CarNameOutside(int h, const char* key, int max);
