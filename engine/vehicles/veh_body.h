// What the bike, kart and car share when they build their bodies: the
// weights of a tyre's contact-patch probes, the move of an ODE mass into
// another frame, and the checks that refuse a mass the library cannot take;
// and the frame of the wake the kart and car trail.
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

// 1 for a finite value above 0.
bool VehFinitePositive(double v);
// 1 when the dynamics library takes mass: finite entries and its own check
// passed (it asserts on, or turns into NaN, one it cannot take).
bool VehMassOk(const dMass& mass);
// Sets *m to a box of total mass and sides box (zero first); 1 when mass
// and sides are finite and positive and the library takes the result.
bool VehBoxMass(dMass* m, double mass, const Vec3& box);
// Sets *m to mass with principal moments inertia about its centre (zero
// first); 1 when mass is finite and positive and the library takes it.
bool VehParameterMass(dMass* m, double mass, const Vec3& inertia);

// The pose a wake keeps: the world into the frame whose z axis is the unit
// direction of travel, origin at centre (the vehicle's pressure centre).
void VehWakePose(Mat4* pose, Vec3 direction, Vec3 centre);
