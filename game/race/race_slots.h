// Pit stalls and starting-grid slots: rectangles on the track surface whose
// world pose is built once from their track position, and the tests of
// whether a rider stands in his grid slot.
#pragma once

#include "game/race/race_event.h"

constexpr float RACE_STALL_WIDTH = 2.0f;
constexpr float RACE_STALL_LENGTH = 6.0f;
constexpr float RACE_GRID_SLOT_WIDTH = 0.8f;
constexpr float RACE_GRID_SLOT_LENGTH = 2.5f;

// Fills the slot's corners and forward direction from the ground at its
// (line, along, lat), turned by its angle: corners (-w/2, 0, 0), (w/2, 0, 0),
// (w/2, 0, -l), (-w/2, 0, -l) of that frame. A failed track query leaves the
// slot unplaced (it then holds nobody), logged; 0 or 1.
int RaceComputeSlotPose(RaceEvent* event, TrackSlot* slot, float width, float length);

// 1 when point lies inside the polygon or on its edge (x-z plane).
int RacePointInPolygon(int count, const float (*corners)[3], const float* point);
// 0 when both wheels stand in the slot (and, with checkHeading, the bike
// points within 8 degrees of its forward direction at 0.5 m/s or less), 1
// otherwise, also off the track, held, or in a slot never placed.
int RaceIsInSlot(const RacePositionState* pos, const TrackSlot* slot, int checkHeading);
// The slot test of an entry against the grid slot of its place in the
// current session's starting order; 1 also for an unknown number or one not
// on the grid.
int RaceCheckEntryGridSlot(RaceEvent* event, int raceNumber, int checkHeading);
// Client copy: the same, with the heading check the race phase calls for.
int RaceCliCheckGridSlot(int raceNumber);
// Client copy: flag 1 in the pre-start, or in the warm-up lap after 30 s;
// 1 (refused) on a race weekend outside the race.
int RaceCliIsGridPhase(int* flag);
// Client copy: track position of the grid slot at the number's place.
int RaceCliGetEntryGridSlot(int raceNumber, float* along, float* lat, float* angle);
