// The suspension geometry blocks of a car's geometry file: per axle the kind
// of suspension, how it is steered and the points of its links, arms, shocks,
// spindles and hubs, which the rest of the car model derives its poses from.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Reads the block under prefix ("axle0" ...) of the open file into axle,
// which the caller gives zero-filled; missing keys leave 0. 0; 1 when the
// kind word ("beam", "doublewishbone", "macpherson", "solid", any case) is
// missing or another, or the linkage count lies outside 0..6.
int CarLoadSuspension(CarAxleData* axle, int handle, const char* prefix);
