// Our additions to the dynamics library's body and space functions.
#pragma once

#include <ode/ode.h>

// Adds v to the body's torque and (p - body position) x v to its force: the
// reverse of dBodyAddForceAtPos. p is a world point.
void OdeBodyAddTorqueAtPos(dBodyID body, float vx, float vy, float vz, float px, float py, float pz);

// The world's bodies in the library's own list order (newest first): fills out
// with up to capacity of them and returns how many the world holds.
int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity);

// Puts in (a geometry in no space) in the place of out in space's list and
// takes out out of the space; in comes in dirty where out was dirty, else
// clean with its bounds worked out. 0, or 1 with nothing changed when out is
// not in space, in is in a space, or space is being walked.
int OdeSpaceSwap(dSpaceID space, dGeomID in, dGeomID out);
