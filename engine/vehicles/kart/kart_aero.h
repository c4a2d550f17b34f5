// The air on a kart: body drag, lift and side forces with rotational damping,
// thinned by the wakes of the vehicles ahead; the optional wing (movable,
// stalling, lost with its part); and the drag the track's drag boxes put on
// the chassis, wheels and their shapes.
#pragma once

#include "engine/physics/surface_query.h"
#include "engine/vehicles/kart/local_kart.h"

// Effective air density, then body forces and damping on the central body. 0.
int KartBodyAeroStep(LocalKart* kart);

// The wing moved, lost or applied at its point. 0 (nothing without a wing).
int KartWingStep(LocalKart* kart, float dt);

// Wing drag, side force and lift at point (world). 0.
int KartWingForces(LocalKart* kart, const Vec3* point);

// Wing angle from the setup, not lost, a movable wing centred and still. 0.
int KartWingReset(LocalKart* kart);

// Every collision shape and wheel box of the kart against the track's drag
// boxes. 0.
int KartDragBoxStep(LocalKart* kart);

// The drag of one overlap on the central body: user is the kart.
void KartDragCallback(const BoxOverlap* overlap, const Mat4* queryFrame, const Vec3* centre);
