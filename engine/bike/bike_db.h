// The bike databases: parsed bike data files (with geometry and engine
// curves), tyre lists (with their tyre files) and rider masses, loaded once
// by the game module and used by handle to build standalone records and
// remote bikes without touching a file. Records built from an entry own
// copies of everything: an entry may be freed while they live.
#pragma once

#include "engine/bike/local_bike.h"

// One bike data file as read: the loaded groups in a record of their own
// (tyre kinds with ids, names and set counts but no tyre physics), and the
// rider id the file names.
struct BikeData {
    LocalBike data;
    char riderId[32]; // "Rider/id", "rider" when missing
};

// One tyre list with all its tyre files.
struct TyreSetData {
    char id[32];
    int32_t count[2]; // front, rear; at most TYRE_MAX_KINDS
    TyreData tyres[2][TYRE_MAX_KINDS];
};

struct RiderData {
    float mass;
};

// Loads: 0 with *outHandle the new entry; 1 with *outHandle 0 and nothing
// added when the file cannot be read or is refused. The bike entry refuses
// what the bike data reader refuses, bar the tyre list it does not open; the
// tyre set and the rider entry refuse files that give a number beyond
// VEH_FILE_NUMBER_MAX.
int BikeInfoLoad(int* outHandle, const char* dataPath);
int BikeTyreSetLoad(int* outHandle, const char* tyresPath);
int BikeRiderInfoLoad(int* outHandle, const char* riderPath);

// Frees: 0; BikeInfoFree returns 1 for an unknown handle, the others 0
// whatever the handle.
int BikeInfoFree(int handle);
int BikeTyreSetFree(int handle);
int BikeRiderInfoFree(int handle);

// The tyre-list id (32 bytes) and, when riderId is not null, the rider id
// (32 bytes) of a bike entry; nothing copied for an unknown handle. 0.
int BikeGetNames(int bikeHandle, char* tyresId, char* riderId);

// Fills a zero-filled bike from the entries so that it equals one read from
// the same files (tyre physics from the tyre set; an unknown tyre set leaves
// the tyre kinds without physics). 0; 1 for an unknown bike entry.
int BikeCopyInfo(LocalBike* bike, int bikeHandle, int tyreSetHandle);
// The tyre set's id and tyre kinds into the bike. 0; 1 for an unknown handle.
int BikeCopyTyreSet(LocalBike* bike, int tyreSetHandle);
// The rider entry's mass (the kind's default when not positive) and the body
// box scaled to it for kinds 0 to 2. 0; 1 for an unknown handle (nothing
// changed).
int BikeApplyRiderInfo(LocalBike* bike, int riderHandle);

// A standalone record from the entries: 0 with *outHandle its handle in the
// standalone list; 1 when the bike entry is unknown or no room is left.
int BikeCreateRecord(int* outHandle, int bikeHandle, int tyreSetHandle);

// A remote bike in world from the entries (expectedId may be null and is
// compared ignoring case): 0 with *outId its global id; 1 with *outId 0 and
// nothing left for an unknown world or bike entry, a wrong id or masses that
// cannot be simulated. Unknown tyre-set or rider entries are no failure.
int BikeCreateRemote(int* outId, int world, int bikeHandle, int tyreSetHandle, int riderHandle, const char* expectedId);

// The standalone list: records loaded for the garage, never in a world.
LocalBike* BikeStandaloneAdd(int* outHandle);
LocalBike* BikeStandaloneFind(int handle);
// Frees the record's curve arrays and removes it: 0; 1 for an unknown handle.
int BikeStandaloneFree(int handle);

// Frees every entry of the three databases and every standalone record.
void BikeDatabasesFreeAll();
