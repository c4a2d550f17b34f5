// Motion-history channels the vehicle models feed once per step: a ring of
// samples of one quantity whose mean the readers take. The bike keeps its own
// kinds and periods; cars and karts sample kinds 0 (forward axis) and 3
// (acceleration in g) every step.
#pragma once

#include "engine/core/maths.h"

#include <cstdint>

// A history of one motion quantity sampled each step; the mean of the ring is
// what the readers take.
// What a slot samples.
enum MotionKind {
    MOTION_DIRECTION = 0, // travel direction, or the forward axis
    MOTION_UP = 1,        // ground normal
    MOTION_VELOCITY = 2,  // chassis velocity
    MOTION_G_FORCE = 3,
    MOTION_KIND_COUNT = 4,
};

struct MotionHistory {
    int32_t active;
    int32_t kind;   // MotionKind
    int32_t count;  // entries of the ring
    int32_t period; // steps per entry
    int32_t written;
    Vec3* ring; // null for other kinds
    Vec3 mean;
};

// Starts an inactive slot of kind with count entries sampled every step; kinds
// 0 and 3 get a zeroed ring. 1, the slot left inactive, for an active slot, a
// count below 1 or a ring that cannot be had.
int VehMotionStart(MotionHistory* slot, int kind, int count);

// After placing: kind 0 fills its ring and mean with forward, kind 3 with
// zeros, both restart their cursor; other kinds are left alone.
void VehMotionRefill(MotionHistory* slot, const Vec3* forward);

// One step's sample: kind 0 takes forward and reports the ring's mean made
// unit length, kind 3 takes acceleration and reports the plain mean.
void VehMotionSample(MotionHistory* slot, const Vec3* forward, const Vec3* acceleration);

// Frees the ring and clears the slot.
void VehMotionFree(MotionHistory* slot);
