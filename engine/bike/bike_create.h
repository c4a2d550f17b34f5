// Creating a local bike in a physics world: its files read, its derived start
// values, the bodies, joints and geometry of the dynamics library, collide
// modes, disabling and destruction. The bike model also registers itself in
// the world's vehicle table here.
#pragma once

#include "engine/bike/local_bike.h"

// Puts the local and remote bikes' steps, collide-mode and release functions,
// record sizes and contact masses into the world's vehicle table. Called at engine start-up after PhyInit, and again (to no
// effect) by every BikeCreate.
void BikeRegisterModel();

// Creates a bike in world 1..3 from the bike data file at dataPath and the
// tyre list at tyresPath; expectedId (may be null) is the id the data file
// must carry, ignoring case; riderPath (may be null) the rider file, whose
// absence gives the rider kind's defaults. The bike starts disabled. 0 with
// *outId the new global id; 1 with *outId 0 and nothing left behind when the
// world, a file or an id is refused, a body's mass or a tyre's dimensions
// cannot be simulated, or memory cannot be had.
int BikeCreate(int* outId, int world, const char* dataPath, const char* tyresPath, const char* expectedId,
               const char* riderPath, int tyreSetsLimited, int modelVariant, int timerReport);

// Destroys bike id with everything it holds. 0; 1 for an unknown id.
int BikeDestroy(int id);

// Takes bike id out of the simulation: bodies disabled, geometry out of
// collision, not running. 0; 1 for an unknown id.
int BikeDisable(int id);

// BikeDisable on a record.
void BikeDisableRecord(LocalBike* bike);

// Collide bits of all the bike's geometry: with mode 0 it meets the track,
// objects, local and remote bikes; with any other mode remote bikes no
// longer. Wheels never meet the track through contacts. 0.
int BikeSetCollideMode(LocalBike* bike, int mode);

// Frees what the record holds without removing it from its world: motion
// rings, wake link, curve arrays, joints, bodies, geometry, rider body,
// logger buffer. Safe on a partly built or zero-filled record.
void BikeRelease(LocalBike* bike);
