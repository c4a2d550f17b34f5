// The car's data logger: one sample of the car per world step into a ring
// of the newest samples, read back one at a time or written whole as the
// logger file (int32 count, then the samples oldest first).
#pragma once

#include "engine/vehicles/car/local_car.h"
#include "interface/car_records.h"

// The engine calls on a car id; 1 for no such car.
// Starts (again, reusing the ring) a ring of the car's logCapacity samples
// (0: CAR_LOG_CAPACITY), count and next at 0; 1 with logging off when the
// ring cannot be had.
int CarLoggerStart(int id);
// Zero-fills out; 1 when not logging or nothing is logged, else sample n
// counted from the oldest: a negative n gives the newest, n at or past the
// count the newest while the ring fills and the oldest once it is full.
int CarLoggerGet(int id, CarLogSample* out, int n);
// *out = 0 first; 1 unless the car is active and logging; else the count.
int CarLoggerCount(int id, int* out);
// Writes the logger file through a whole-file replacement: 1 when not
// logging or the file cannot be written whole (an older file is left as it
// was, a new one not made).
int CarLoggerSave(int id, const char* path);

// Samples the car into its ring after the solver, before its post-step:
// 1 when the car is not active or not logging, else 0.
int CarLoggerStep(LocalCar* car);
// One sample of the car as the step left it (zero-filled first).
void CarLoggerFill(const LocalCar* car, CarLogSample* out);
