// What the value texts and the setup page share: the value of a setting
// index, the unit forms, list names by index and the top speed of a gear.
#pragma once

#include "interface/bike_records.h"

constexpr int GAR_TEXT_SIZE = 128; // every text the garage formats

enum GarForm { GAR_FORM_SPRING, GAR_FORM_LENGTH, GAR_FORM_FUEL, GAR_FORM_PRESSURE, GAR_FORM_SPEED };

// The value at index i of a range: min + i x step in single precision,
// unclamped.
float GarRangeValue(const SettingRange& r, int i);
// A value in its form for units (0 metric, 1 US, 2 UK; others read as
// metric) into out (GAR_TEXT_SIZE bytes).
void GarFormatValue(char* out, GarForm form, float value, int units);
// Entry index of a list of count names held in capacity rows; "-" when the
// index lies outside either.
const char* GarListName(const char (*names)[BIKE_RANGES_NAME], int count, int capacity, int index);
// "%d/%d" of pairs[index], "%d" of teeth[index]; "-" outside the list.
void GarFormatRatio(char* out, const RatioPair* pairs, int count, int capacity, int index);
void GarFormatTeeth(char* out, const int32_t* teeth, int count, int capacity, int index);
// The engine mapping's "name (short name)"; "-" outside the list.
void GarFormatMapping(char* out, const BikeSetupRanges& r, int index);
// Front ride height for an index: index 0 is the greatest height.
float GarFrontRideHeight(const BikeSetupRanges& r, int index);
// Top speed in m/s in gear 1.. of the setup, 0 for a bike without a gearbox;
// false when a ratio or sprocket lies outside its list or is zero.
bool GarTopSpeed(const BikeSetupRanges& r, const BikeSetup& s, int gear, float* speed);
// The number part of a turns text for t quarter turns ("1-1/4", "3/4").
void GarTurnsNumber(char* out, int t);
