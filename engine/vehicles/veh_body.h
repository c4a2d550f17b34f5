// What the bike, kart and car share when they build their bodies: the
// weights of a tyre's contact-patch probes and the move of an ODE mass into
// another frame.
#pragma once

#include "engine/core/maths.h"

#include <ode/ode.h>

enum {
    VEH_PROBE_ROWS = 5,    // along the tyre
    VEH_PROBE_COLUMNS = 3, // across it
    VEH_PROBES = VEH_PROBE_ROWS * VEH_PROBE_COLUMNS,
};

// Weights of the probes, index 3 x row + column: a Gaussian each way about the
// middle probe (sigma 1 along, 2/3 across), normalised to sum to 1. 0.
int VehProbeWeights(float weights[VEH_PROBES]);

// Moves mass by pose x translation(point); point may be null. 0.
int VehMassTransform(dMass* mass, const Mat4* pose, const Vec3* point);
