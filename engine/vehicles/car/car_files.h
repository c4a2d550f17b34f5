// The car's files: the data file, which names the geometry file and the
// engine curves file, and the tyre-set file the caller names beside it. The
// loader fills the data blocks of one zero-filled car record, checks that
// every file is the one the data file names and starts every setup item at
// its default.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Reads the data file at dataPath with its geometry and curves files (named
// relative to its folder) and the tyre-set file at tyrePath into car, which
// the caller gives zero-filled. 0; 1, every file closed, when a file is
// refused: the data file cannot be opened or is not of type "car"; the
// geometry, curves or tyre-set id differs from the one the data file gives
// (a missing file has the empty id); an id does not fit its field; a count
// lies outside its table or below 0; a choice default lies outside its list;
// a curve, the collision set or the detachable parts are refused; a file
// gives a number beyond VEH_FILE_NUMBER_MAX; or the car could not be
// simulated (see the checks in the loader). A refused car keeps
// what was read: free it with CarFreeData.
int CarLoadData(LocalCar* car, const char* dataPath, const char* tyrePath);

// Reads the geometry file at path into geometry, the chassis collision set
// and the detachable parts (either may be null). 0; 1 when the file cannot
// be opened or its "type" is not "car"; 2 when its content is refused (an id
// that does not fit, a negative axle count, an axle block refused by
// CarLoadSuspension, a collision set or detachable part list refused by its
// reader).
int CarLoadGeometry(CarGeometry* geometry, CollisionSet* chassis, DetachableParts* parts, const char* path);

// Reads the differential block under prefix of the open data file; only the
// ramp kind reads the limited-slip keys. 0; 1 when the clutch count default
// lies outside its minimum and maximum or the ramp default outside its list.
int CarLoadDifferential(CarDifferentialData* differential, int handle, const char* prefix);

// Frees what the loader allocated (curves, detachable parts); the record may
// be partly filled. Safe to call twice.
void CarFreeData(LocalCar* car);
