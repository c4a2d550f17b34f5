// The rider of a local bike: a rigid body of his own, pulled toward the pose
// he wants on the seat by spring-damper forces whose reaction works on the
// chassis. He watches for a crash, and once off the bike tumbles and slides
// under a ground model of his own until the bike is placed again. After the
// coupling his balance aids, look-ahead and gesture states run.
#pragma once

struct LocalBike;

// ---- body lifecycle ----

// Builds the body (a box of the rider's mass) and its collision: a sphere of
// 0.3 m in a sub-space of the world's space that meets track objects only.
// 0; 1 when the mass cannot be built (nothing is left then).
int BikeCreateRiderBody(LocalBike* bike);
// Riding: the body simulated, its collision off. 0.
int BikeEnableRiderBody(LocalBike* bike);
// Collision and body out of the simulation. 0.
int BikeDisableRiderBody(LocalBike* bike);
// Destroys collision and body; safe when they were never built. 0.
int BikeDestroyRiderBody(LocalBike* bike);

// The rider's share of a placement: the body back on the seat at rest and
// the riding, crash and gesture state of a rider who just sat down; hold
// mode 2 leaves him off the bike (fallen) with the body still, anything
// else rides.
void BikeRiderPlace(LocalBike* bike);

// ---- steps ----

// One 2 ms step of the rider model inside the pre-step. 0 after a riding
// step; 1 when the model did not run or stopped (hold mode 2, fallen, or a
// crash found in this step).
int BikeRiderStep(LocalBike* bike, float dt);
// Switches the rider to fallen: where he left the bike, his collision on, a
// fall animation. 0; 1 when he had already fallen (nothing changes).
int BikeRiderCrash(LocalBike* bike);
// The fallen body: own ground contact, friction, drag, uprighting torque,
// and the fall animation. 0.
int BikeFallenRiderStep(LocalBike* bike, float dt);

// The balance aids, look-ahead and tallies after the coupling (dab, low
// speed support, air stability, travel heading, off-track tally, corner
// look), and the animation states. Parts of BikeRiderStep.
void BikeRiderAids(LocalBike* bike, float dt);
void BikeRiderGestures(LocalBike* bike, float dt);
// Seconds of play of a one-shot gesture; 0 for the held and other kinds.
float BikeGestureLength(int kind);
