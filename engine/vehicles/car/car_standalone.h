// What the setup screens ask of a car without one in a world: the tyre-set
// id its data file names, the checksum of its file family (so two machines
// can tell they hold the same car), and the standalone records' setup
// defaults, static pose for a setup, ranges and release.
#pragma once

#include "interface/car_records.h"

// The "tyres/id" of the data file into tyreSetId (32 bytes: at most 31
// characters and the terminator; "" when missing). 0; 1 when the file cannot
// be opened or the id does not fit (tyreSetId "").
int CarReadDataIds(const char* dataPath, char* tyreSetId);

// The sum of the Fletcher-16 checksums of the data file, its geometry and
// curves files, the tyre-set file and every tyre parameter file it names (a
// file that cannot be read adds nothing). 0 with *sum; 1, *sum untouched,
// when the data file cannot be opened.
int CarFilesChecksum(int* sum, const char* dataPath, const char* tyrePath);

// The standalone record of handle; 1 for a handle not in the table.
// Writes the data's defaults for the car's own axles and wheels only (no
// ballast shifts, notes or asymmetrical int); the rest of out is left.
int CarStandaloneGetSetup(int handle, CarSetup* out);
// Takes setup's values for the items that shape the static pose (steering,
// suspension sides, tyres, wings) without changing the record's indexes, then
// poses the car as poseIn says into poseOut. 1 also for a tyre-set type,
// set or stagger choice the car does not have (nothing changed).
int CarStandaloneSetSetup(int handle, CarTelemetry* poseOut, const CarPoseState* poseIn, const CarSetup* setup);
int CarStandaloneGetRanges(int handle, CarSetupRanges* out);
