// Slipstream wakes: every local and remote vehicle of a world keeps one wake
// record, linked into the world's list (newest at the head), which the
// aerodynamics of the others read.
#pragma once

#include "engine/core/maths.h"

#include <cstdint>

struct PhysWorld;

struct BikeWake {
    int32_t active; // 0 while the vehicle is disabled
    Mat4 pose;
    Vec3 velocity;
    float length, width, height; // the wake's box
    BikeWake* prev;
    BikeWake* next;
};

// Inserts wake at the head of world's list. 0.
int VehWakeLink(BikeWake* wake, PhysWorld* world);

// Takes wake out of world's list; its links are cleared. 0.
int VehWakeUnlink(BikeWake* wake, PhysWorld* world);
