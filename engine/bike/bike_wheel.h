// Where each tyre meets the ground: fifteen probes around the tyre's torus
// find the ground, a carcass spring in series with a soft-ground model gives
// the radial load, and the tyre contact turns slip and camber into the
// Magic-Formula forces, heats and wears the tread and marks the track.
#pragma once

struct LocalBike;

// Soft-ground stiffness k (N/m) and depth limit d (m) of a surface class; 0
// with both cleared for hard ground.
int BikeSoftGround(int surfaceClass, float* k, float* d);

// Paved classes drain water and take rubber: 0..3, 6 and 8.
int BikeSurfacePaved(int surfaceClass);

// Splits a penetration V < 0 over the tyre (stiffness kt) and soft ground of
// stiffness k and depth limit d: the ground share X, the soft layer's share s
// and the base's share b (the tyre takes V - s - b).
void BikeSoftSplit(float V, float k, float d, float kt, float* X, float* s, float* b);

// The wheel step of wheel 0 (front) or 1 (rear): probes, radial load, the
// tyre contact, temperatures and hot pressure. Returns 0.
int BikeWheelStep(LocalBike* bike, int wheel, float dt);

// Slip, forces and the tread's heat, wear and pick-ups. 0 after computing
// forces; 1 when the tyre is not in contact now or was not in the previous
// step (its slip state cleared then).
int BikeTyreContact(LocalBike* bike, int wheel, float dt);
