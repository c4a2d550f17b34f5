// The kart model's record: one simulated kart. Its blocks are filled by the
// kart file loaders when the record is created (zero-filled) and read by the
// kart model afterwards. Wheels and chassis corners are indexed 0 front left,
// 1 front right, 2 rear left, 3 rear right.
#pragma once

#include "engine/physics/detach_parts.h"
#include "engine/vehicles/tyre_sets.h"

#include <cstdint>

enum {
    KART_WHEELS = 4,
    KART_BODY_PARTS = 3, // front bumper, side pods, rear bumper
};

struct KartDriverData {
    char id[32];
    float mass;
    float inertiaBox[3]; // box dimensions
};

struct LocalKart {
    char id[32];
    VehTyreSets tyres; // tyre-set types from the definition, tyres from the tyres file
    char bodyworkType[32];
    DetachableParts parts; // the body parts; 0 front bumper, 1 side pods, 2 rear bumper
    KartDriverData driver;
};
