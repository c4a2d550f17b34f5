// The rider's body on the bike: a rigid body of its own, held to the seat by
// the rider step's springs, coupled to the chassis.
#pragma once

struct LocalBike;

// Builds the rider's body and its link to the chassis in the bike's world.
// 0; 1 when its mass cannot be built (nothing is left then).
int BikeCreateRiderBody(LocalBike* bike);

// Puts the body on the seat (the chassis pose at the geometry's rider mass
// point) and takes it into the simulation; a fallen rider stays out.
void BikeEnableRiderBody(LocalBike* bike);

// Takes the body and its link out of the simulation.
void BikeDisableRiderBody(LocalBike* bike);

// Destroys the body and its link; safe when they were never built.
void BikeDestroyRiderBody(LocalBike* bike);

// One step of the rider model.
void BikeRiderStep(LocalBike* bike, float dt);
