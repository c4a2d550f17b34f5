// The kart's chassis file (frame, tank, axle, spindles, brakes, steering,
// aerodynamics, wing, flex, bars, hubs, seat) and the geometry file it names
// (the points of masses, joints, driver, wheels and wings, and the chassis
// collision shapes).
#pragma once

#include "engine/vehicles/kart/kart_entries.h"

// Reads the chassis file and its geometry file into kart. 0; 1 (every file
// closed) when the chassis file cannot be opened, its id does not fit, the
// geometry file does not load or carries another id (ignoring case), or a
// choice list's default names no entry (0 for an empty list, 0 or 1 for the
// bar switches).
int KartLoadChassis(LocalKart* kart, const char* path);

// The reading behind KartLoadChassis: the open chassis file h (folder: its
// folder with the separator) and its geometry file into a zero-filled entry.
// 0; 1 as KartLoadChassis refuses, the geometry file closed.
int KartReadChassisInfo(KartChassisData* entry, int h, const char* folder);

// Copies a chassis record into the kart's chassis, geometry, tank, brakes,
// axle, steering, aerodynamics, spindles, spacers, ride heights, wheel
// factors and corner flex lengths.
void KartApplyChassis(LocalKart* kart, const KartChassisData* entry);

// Reads the geometry file into geometry and, when coll is given, its
// "chassis" collision set. 0; 1 (file closed) when the file cannot be
// opened, its "type" is not "kart" (ignoring case), its id does not fit or
// the collision set is refused.
int KartLoadGeometry(KartGeometry* geometry, CollisionSet* coll, const char* path);

// "Chassis/<name>/Setting%d/settingName" and "stiffness" for up to ten
// entries, ending at the first missing name, and "Chassis/<name>/Setting"
// as default and current. 0; 1 when the default names no entry.
int KartLoadSettingBlock(KartBarSettings* block, int handle, const char* name);

// The same with each entry's "damping".
int KartLoadHubSettingBlock(KartHubSettings* block, int handle, const char* name);
