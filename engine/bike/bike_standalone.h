// Bike services that need no physics world: what the menus and the game's
// catalogue ask of a bike's data file before any bike is loaded, and the
// garage's standalone records for geometry previews and setup ranges.
#pragma once

#include "interface/bike_records.h"

// Size of the tyre and rider id texts handed out (the catalogues' name size).
constexpr int BIKE_DATA_ID_SIZE = 32;

// Reads the ids of the tyre set and the rider set that the bike data file at
// dataPath names. tyreId (BIKE_DATA_ID_SIZE bytes) gets "tyres/id" and is
// left as it was when the file has none; riderId (BIKE_DATA_ID_SIZE bytes,
// may be null) gets "rider/id", or "rider" when the file has none. An id too
// long for its text is handed out as "", which names no installed set,
// rather than cut into some other set's name. 0; 1 when the file cannot be
// opened (outputs untouched).
int BikeReadDataIds(const char* dataPath, char* tyreId, char* riderId);

// ---- Standalone records (the garage's bikes outside any world) ----
// Each returns 1 for an unknown handle.

// Loads the bike data file and the files it names (tyresPath: the tyre list)
// into a new standalone record on its default setup: 0 with *outHandle the
// handle; 1 with *outHandle 0 and no record or curve array left.
int BikeStandaloneLoad(int* outHandle, const char* dataPath, const char* tyresPath);
// The default choices into setup's fields up to the compounds and from the
// brake leverages to the engine map; tyre sets, pressures, the electronics
// and the notes stay as the caller had them.
int BikeStandaloneGetSetup(int handle, BikeSetup* setup);
// Takes the setup's front and rear preloads: the static travels (length less
// preload) are stored and their ratios to the lengths handed out (0 for a
// zero length).
int BikeStandaloneSetSetup(int handle, const BikeSetup* setup, float* frontRatio, float* rearRatio);
// Takes the setup's geometry choices and compounds, the travels from the
// input's ratios, and writes the pose and geometry fields of out (the others
// left as they were).
int BikeStandaloneGeometry(int handle, BikeTelemetry* out, const BikePoseInput* in, const BikeSetup* setup);
// The setup ranges with the record's current compounds.
int BikeStandaloneGetRanges(int handle, BikeSetupRanges* ranges);
