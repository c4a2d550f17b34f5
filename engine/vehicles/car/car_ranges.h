// What a setup screen needs of a car beside its setup: the range or choice
// list of every setup item and a few facts of the car (gear count, limiters,
// driven-wheel radius).
#pragma once

#include "engine/vehicles/car/local_car.h"
#include "interface/car_records.h"

// Fills out with the car's ranges and choice names; the record is not
// cleared (entries beyond each count keep the caller's bytes). The pressure
// ranges and the driven-wheel radius follow the tyres setup chooses, or the
// fitted tyres when setup is null or names a tyre-set type, stagger choice or
// tyre outside the car's lists. 0.
int CarExportSetupRanges(const LocalCar* car, const CarSetup* setup, CarSetupRanges* out);
// 1, out untouched, for no such local car.
int CarGetSetupRanges(int id, const CarSetup* setup, CarSetupRanges* out);
