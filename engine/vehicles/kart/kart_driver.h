// The kart's driver: a body of his own held in the seat by springs and
// leaning with the kart against the ground, and his animation state
// (gestures, the hand on the clutch or radiator cover, the head) with the
// distance he has travelled.
#pragma once

#include "engine/vehicles/kart/local_kart.h"

// Seat forces and lean torques between the driver and the central body, then
// the animation state for one step. 0.
int KartDriverStep(LocalKart* kart, float dt);

// 1 when the seat's springs bear the driver's weight: their force is bounded,
// and a driver heavier than that falls through the kart, his pull on the
// seat from ever farther away spinning the kart apart. 0 otherwise.
int KartSeatHolds(float driverMass);
