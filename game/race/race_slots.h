// Pit stalls and starting-grid slots: rectangles on the track surface whose
// world pose is built once from their track position.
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
