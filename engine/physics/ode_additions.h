// Our additions to the dynamics library's body and space functions.
#pragma once

#include "engine/physics/ode/ode/src/body_limits.h"

#include <ode/ode.h>

// Adds v to the body's torque and (p - body position) x v to its force: the
// reverse of dBodyAddForceAtPos. p is a world point.
void OdeBodyAddTorqueAtPos(dBodyID body, float vx, float vy, float vz, float px, float py, float pz);

// The world's bodies in the library's own list order (newest first): fills out
// with up to capacity of them and returns how many the world holds.
int OdeWorldBodies(dWorldID world, dBodyID* out, int capacity);

// The first enabled body of the world, in list order, whose position lies
// outside the box or is no number, whose speed or spin is past its limit or
// no number, and then: with loads (before a step) whose force or torque
// accumulator is no number; without (after it) whose rotation is no
// rotation. Null when there is none. *fault gets what was wrong
// (PhyGuardFault), 0 with null. One pass over the library's own records, a
// handful of comparisons per body.
dBodyID OdeWorldFindOutside(dWorldID world, const OdeBodyLimits* limits, int loads, int* fault);

// Puts in (a geometry in no space) in the place of out in space's list and
// takes out out of the space; in comes in dirty where out was dirty, else
// clean with its bounds worked out. 0, or 1 with nothing changed when out is
// not in space, in is in a space, or space is being walked.
int OdeSpaceSwap(dSpaceID space, dGeomID in, dGeomID out);

// 1 when no geometry of space has its bounds to work out again and no space
// among them holds a geometry moved since it was last cleaned: bounding each
// of them, or cleaning one of those spaces, would change nothing.
int OdeSpaceChildrenClean(dSpaceID space);

// 1 when g is a sphere, a box or a cylinder, or a space holding nothing else
// and something at each of at most levels depths below it; 0 otherwise.
int OdeGeomSolidsOnly(dGeomID g, int levels);

// A geometry on a body moves with it while it is on the body's list: each move
// of the body (the solver's step, a placing) marks every one moved. Takes the
// geometries after keep off the list, so that the body's moves mark keep alone,
// and returns the first of them, linked in list order (null when none follows
// keep). They stay carried by the body: their poses still follow it once they
// are marked moved. Meanwhile none of them may be destroyed or put on a body.
dGeomID OdeBodyHoldGeomsAfter(dGeomID keep);
// The same, only when each geometry after keep, and each space above it, is
// marked moved already: a body's move then only marks them moved again, which
// rejoining them does just as well. Null, holding nothing, otherwise.
dGeomID OdeBodyHoldMovedGeomsAfter(dGeomID keep);

// Puts geometries held by OdeBodyHoldGeomsAfter back at the end of keep's list
// in their order and marks each moved, as the body's moves would have.
void OdeBodyRejoinGeoms(dGeomID keep, dGeomID held);
