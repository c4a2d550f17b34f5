// Bike services that need no physics world: what the menus and the game's
// catalogue ask of a bike's data file before any bike is loaded.
#pragma once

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
