// The bike data file and the files it names: it fills the loaded groups of a
// local bike (engine, gearbox, driveline, wheels and brakes, chassis,
// electronics, aerodynamics, suspensions, steering, rider kind and aids) and
// reads the geometry file, the engine-curve files, the tyre list with its
// tyre files, and "directsteer.cfg" beside the data file.
#pragma once

#include "engine/bike/local_bike.h"

// Fills a zero-filled bike from the data file at dataPath and the tyre list
// at tyresPath: 0; 1 when the data file cannot be opened or is not of type
// "bike"; when the geometry file, an engine-curve file or the tyre list
// cannot be read or names another id; when an id does not fit its field;
// when a count overruns its list (limiters, gears, more than 25 tyre sets on
// a wheel) or a default index lies outside its list; when any of these files
// gives a number beyond VEH_FILE_NUMBER_MAX. Every file is closed
// and the curve arrays freed on failure. Missing keys read as 0 or their
// documented default.
int BikeLoadData(LocalBike* bike, const char* dataPath, const char* tyresPath);

// Reads the engine-curve file at path: its "id" into map->id, its "torque"
// and "brake" curves. 0; 1 when the file cannot be opened, its id does not
// fit, or a curve is refused (no arrays are kept then).
int BikeLoadEngineCurves(EngineMapping* map, const char* path);

// Reads "directsteer.cfg" from the folder of dataPath into the steering's
// direct-steer gains: 0; 1 when there is no such file (nothing changed) or it
// gives a number beyond VEH_FILE_NUMBER_MAX (the caller sets the defaults).
int BikeLoadDirectSteer(LocalBike* bike, const char* dataPath);

// Rebuilds both wheels' numbered tyre sets from their tyre kinds: kind j with
// n sets gives the sets "<name> 1" .. "<name> n". 0.
int BikeBuildTyreSetNames(LocalBike* bike);

// Points the wheel's tyre at the kind of currentTyre (kind 0 for an index
// outside the list); every change of the compound and every copy of a record
// goes through it.
void BikeWheelSelectTyre(BikeWheel* wheel);

// Frees the curve arrays of every engine map; the maps keep their other
// values. Safe on a zero-filled bike and after a failed load.
void BikeFreeData(LocalBike* bike);
