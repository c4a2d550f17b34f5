// The car's telemetry snapshot, read from the state the last world step left,
// and the suspension figures setup screens derive from the current geometry
// and setup: wheel rates with motion ratios, natural frequencies and damping
// ratios.
#pragma once

#include "interface/car_records.h"

// The steering-column averages of reader slot 0..2 since its last read:
// torque and steering rate (both 0 without samples); the slot's sums are
// cleared. 0; 1 for no such car or a slot outside 0..2.
int CarTakeSteerAverages(int id, int slot, float* torque, float* rate);

// Fills out (zero-filled first) for reader slot: slots 0 and 1 take their
// steering averages, slots 0..2 their last shift result and peak boost, which
// the read clears. 0; 1 for no such car, or an inactive car (out zeroed).
int CarGetTelemetry(int id, CarTelemetry* out, int slot);

// Per wheel (2 x axles entries each): the wheel rate (N/m) and motion ratio
// of each side between 100 % and 85 % of its full-droop travel. Figures that
// would divide by 0 are 0. 0; 1 for no such car.
int CarGetWheelRates(int id, float* rate, float* ratio);

// Per wheel: natural frequency (Hz) and the bump slow, bump fast, rebound
// slow and rebound fast damping ratios over the corner's sprung mass. 0; 1
// for no such car, or with all five arrays zeroed while a wheel has no ground
// contact. Figures that would divide by 0 are 0.
int CarGetSuspensionRates(int id, float* frequency, float* bumpSlow, float* bumpFast, float* reboundSlow,
                          float* reboundFast);
