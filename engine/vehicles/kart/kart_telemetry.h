// A local kart's telemetry: one snapshot of its state for a caller, with
// the steering feedback averaged and the last shift result kept separately
// for each of three readers (views 0, 1 and 2).
#pragma once

#include "interface/kart_records.h"

// Fills out for view: 0; 1 with out untouched for no such kart, 1 with out
// zero-filled for a kart not running. A view outside 0..2 gets every field
// but the steering averages and the shift result, which stay 0.
int KartGetTelemetry(int id, KartTelemetry* out, int view);

// The view's mean steering-column torque and steering rate since its last
// read (0 without samples), then empties the view's sums. 1 for no such kart
// or a view outside 0..2.
int KartTakeViewAverages(int id, int view, float* torque, float* rate);
