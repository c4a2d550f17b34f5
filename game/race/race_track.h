// What the race model asks of the track, through the engine call interface:
// the ground at a track position and the track position of a world point,
// always in the physics world that holds the event's track. Also the one
// place the model writes its log lines from.
#pragma once

#include <cstdint>

#include "interface/world_records.h"

// The engine's ground record: the point, its normal, class and zone, the
// centre line's forward direction there.
using RaceGround = SurfaceContact;

// The ground at (along, lat) of track line `line` in world `track`; 0, or 1
// when the query found no point (ground then zero).
int RaceQueryGround(int track, int line, float along, float lat, RaceGround* ground);

// Writes a formatted line to the program's log.
void RaceLog(const char* format, ...) __attribute__((format(printf, 1, 2)));
