// Our additions to the dynamics library's body functions.
#pragma once

#include <ode/ode.h>

// Adds v to the body's torque and (p - body position) x v to its force: the
// reverse of dBodyAddForceAtPos. p is a world point.
void OdeBodyAddTorqueAtPos(dBodyID body, float vx, float vy, float vz, float px, float py, float pz);

// The world's bodies in the library's own list order (newest first): fills out
// with up to capacity of them and returns how many the world holds.
int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity);
