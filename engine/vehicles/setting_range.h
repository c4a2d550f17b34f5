// Setting ranges: an adjustable setup item whose values lie on an even grid
// (spring rate, preload, ride height, fuel load, tyre pressure ...). Data
// files give min, step, max and a default position; setups store positions.
#pragma once

// The record is shared with the game module, which reads it in the setup
// ranges.
#include "interface/bike_records.h"

// Fills range; a step below 0.0001 gives a single position. 0.
int VehRangeInit(SettingRange* range, float min, float step, float max, int defaultPos);

// Value at position, the position first clamped to 0..count.
float VehRangeValue(const SettingRange* range, int position);

// (position - default) x step with the position clamped as above: the change
// against the default position.
float VehRangeOffset(const SettingRange* range, int position);

// 1 when position lies outside 0..count, else 0.
int VehRangeInvalid(const SettingRange* range, int position);

// 1 when position lies outside 0..max, else 0 (plain list indices).
int VehIndexInvalid(int max, int position);
