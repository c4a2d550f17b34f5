// The small state operations of the pit and garage screens: engine, tyre and
// electronics read-out, tyre sets renewed or worn, the off-track tally.
#pragma once

#include "interface/bike_records.h"

// Fills info; a set argument of 0 reads the wheel's current set, n > 0 set
// n - 1. 1 for an unknown id or a set argument that is negative or beyond
// the wheel's sets (info untouched).
int BikeGetState(int id, BikeStateInfo* info, int frontSet, int rearSet);
// Clears the tread of set n - 1 of each wheel whose argument n is non-zero.
// 1 while the bike's tyre sets are limited or for a set out of range,
// changing nothing.
int BikeResetTyreSets(int id, int frontSet, int rearSet);
// Stores the three zone wear values (clamped to 0..1, NaN 0) of set n - 1
// of each wheel whose argument n is non-zero; 1 for a set out of range.
int BikeSetTyreWear(int id, int frontSet, const float* front, int rearSet, const float* rear);
int BikeClearOffTrack(int id);
