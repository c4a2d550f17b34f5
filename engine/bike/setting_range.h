// Setting ranges: an adjustable setup item whose values lie on an even grid
// (spring rate, preload, ride height, fuel load, tyre pressure ...). Data
// files give min, step, max and a default position; setups store positions.
#pragma once

#include <cstdint>

// Copied whole into the setup-ranges record the game module reads.
struct SettingRange {
    float min;           // value at position 0
    float step;          // difference between neighbouring positions
    int32_t count;       // highest valid position (count + 1 positions)
    int32_t defaultPos;  // default position as the data file writes it
};
static_assert(sizeof(SettingRange) == 16, "four 32-bit fields");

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
