// Bike setups: the chosen position of every adjustable item of a local bike,
// the binary setup file, the defaults, the validation of a setup against the
// bike's choices, and the ranges record the setup screens show.
#pragma once

#include "engine/bike/local_bike.h"
#include "interface/bike_records.h"

enum {
    BIKE_SETUP_MAGIC = 0x459353c8,
    BIKE_SETUP_VERSION = 277,
    BIKE_SETUP_MAX_NOTES = 499, // bytes of notes a file holds
};

// The bike's default setup: every item at its default position, both front
// springs at the spring default, each tyre set the first set of the default
// compound, the pressures at the default of those compounds' ranges, notes
// empty.
void BikeDefaultSetup(const LocalBike* bike, BikeSetup* setup);

// 0 when every index of setup lies among the bike's choices (gears beyond the
// bike's count ignored; an empty list or a single-position range takes index
// 0 only; the pressures against the setup's own compounds); 1 otherwise.
int BikeValidateSetup(const LocalBike* bike, const BikeSetup* setup);

// Stores every index of setup into the bike's current positions (gears beyond
// the bike's count are not stored); the tyre of each wheel follows its
// compound. The caller has validated the setup.
void BikeApplySetupToRecord(LocalBike* bike, const BikeSetup* setup);

// The bike's current positions into setup; gears beyond the bike's count are
// 0 and the notes are left as they were.
void BikeGetSetupFromRecord(const LocalBike* bike, BikeSetup* setup);

// 1 when the two setups differ in an item that moves the bike's geometry
// (geometry steps, fuel, springs, preloads, ride heights, fork oil, rod
// length, compounds, pressures), else 0.
int BikeSetupDiffers(const BikeSetup* a, const BikeSetup* b);

// Reads the setup file at path for bike: 0. 1, with the bike's defaults in
// setup, for an empty path, a file that cannot be opened, a wrong magic,
// version or bike id, a notes length outside 0..499, a file not exactly as
// long as its layout for the bike's gear count and its notes, or a setup the
// bike cannot take.
int BikeReadSetupFile(const LocalBike* bike, BikeSetup* setup, const char* path);

// Writes setup to path for bike through a whole-file replacement; 0, or 1
// when it cannot be written (an old file then stays as it was).
int BikeWriteSetupFile(const LocalBike* bike, const BikeSetup* setup, const char* path);

// Fills ranges with the bike's choices; the pressure ranges and the rear
// wheel radius follow setup's compounds, or the current ones when setup is
// null or names no compound of the bike.
void BikeFillSetupRanges(const LocalBike* bike, const BikeSetup* setup, BikeSetupRanges* ranges);

// The engine calls on bike id; 1 for an unknown id.
// Zero-fills setup, then reads the file (BikeReadSetupFile).
int BikeLoadSetup(int id, BikeSetup* setup, const char* path);
int BikeSaveSetup(int id, const BikeSetup* setup, const char* path);
// Makes setup the bike's setup; 1, the bike unchanged, when it is not valid.
int BikeSetSetup(int id, const BikeSetup* setup);
int BikeGetSetup(int id, BikeSetup* setup);
// setup may be null.
int BikeGetSetupRanges(int id, const BikeSetup* setup, BikeSetupRanges* ranges);
