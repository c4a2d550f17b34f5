// Car setups: the current index of every adjustable item as a CarSetup, the
// checks a setup passes before the car takes it, the binary setup file, and
// the running state of the car's tyre sets.
#pragma once

#include "engine/vehicles/car/local_car.h"
#include "interface/car_records.h"

enum {
    CAR_SETUP_MAGIC = 0x89abcdef,
    CAR_SETUP_VERSION = 272,
};

// The car's current indexes into out: all three axles and six wheels whatever
// the car has, the gear entries up to its gear count; the notes, the
// asymmetrical int and the gear entries beyond are left as they were.
void CarGetSetupFromRecord(const LocalCar* car, CarSetup* out);

// 0 when every index of setup for the car's own axles and wheels lies among
// its choices (gears in the setup's gearing set, the stagger choice and the
// pressures against the tyres the setup's tyre-set type chooses); 1
// otherwise. Entries of axles and wheels the car lacks are not looked at.
int CarValidateSetup(const LocalCar* car, const CarSetup* setup);

// Stores every index of a validated setup as its item's current index: gears
// into the setup's gearing set, the stagger choice into its tyre-set type,
// the fitted set as the setup names it. Nothing derived is recomputed.
void CarApplySetupToRecord(LocalCar* car, const CarSetup* setup);

// Ride height, toe-in, spacer, camber and caster values of axle a's side i
// from from's indexes (null: the record's current ones); the indexes and the
// travel stay.
void CarSideSetupValues(LocalCar* car, int a, int i, const CarSetup* from);

// The car's default setup: every item's default, the first set of the default
// tyre-set type with its stagger default and the default pressures of its
// tyres, notes empty, the asymmetrical int the car's.
void CarDefaultSetup(const LocalCar* car, CarSetup* out);

// 1 when any item of a and b differs (gears up to the car's gear count); the
// notes and the asymmetrical int are not compared.
int CarSetupDiffers(const LocalCar* car, const CarSetup* a, const CarSetup* b);

// Reads the setup file at path written for the car whose 32-byte id field is
// carId, with gearCount gears, into out: 0. 1, out unchanged, for a missing
// or foreign file (magic, version, id) or one not exactly as long as its
// layout.
int CarReadSetupFileFor(const char* carId, int gearCount, CarSetup* out, const char* path);

// Reads the setup file at path written for local car id into out: 0. 1, out
// unchanged, for no such car, a missing or foreign file (magic, version, id),
// or one not exactly as long as its layout for the car's gear count.
int CarReadSetupFile(int id, CarSetup* out, const char* path);

// The shock's current bump (rebound 0) or rebound choice {slow, fast}; zeros
// for a shock without choices.
CarDamperChoice CarShockDamper(const CarShock* shock, int rebound);

// The engine calls on local car id; 1 for an unknown id.
// Zero-fills out, then reads the file; 1 with the car's defaults in out when
// it cannot be read or holds a setup the car cannot take.
int CarLoadSetup(int id, CarSetup* out, const char* path);
// Writes setup (not the car's own) with the car's id; 1 when the file cannot
// be written, an older file then left whole.
int CarSaveSetup(int id, const CarSetup* setup, const char* path);
// Takes setup's indexes without recomputing (1, the car unchanged, when it is
// not valid).
int CarSetSetup(int id, const CarSetup* setup);
// When setup differs from the car's: takes its indexes (refused as above),
// refills the tank, fits the tyres and pressures, resets the shocks' values
// and each side's travel and angles, and moves the assembly onto the new
// poses.
int CarApplySetup(int id, const CarSetup* setup);
int CarGetSetup(int id, CarSetup* out);

// Set 0: the fitted set; n: set n - 1. 1 for a set beyond the car's sets.
int CarGetTyreState(int id, CarTyreStateReport* out, int set);
// Zeroes the temperatures and wear of set n - 1 (set 0: nothing); 1 while
// the car is locked or for a set beyond the car's sets.
int CarResetTyreSet(int id, int set);
// Writes three wear values per record of set n - 1 from wear (set 0:
// nothing), whatever the lock; 1 for a set beyond the car's sets.
int CarSetTyreState(int id, int set, const float* wear);
