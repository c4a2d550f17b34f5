// Steering control of a local bike: the lean measures, the four steer modes
// (lean controller, direct torque, steering-angle controller, pinned angle),
// the steering damper and the stability assist, run once per pre-step; the
// steering-axis moment of the post-step and the force-feedback channels.
#pragma once

// Largest lean (deg) the grip k allows at speed v (m/s) on a road banked by
// beta (rad): 90 when the turn radius it gives falls under 1 m, scaled down
// with the speed below 6 m/s.
double BikeGripLean(double beta, double k, double v);

// The lean (deg) the lean input i (-1..1) asks for when the bike's
// modelVariant is set, before any speed or grip limit.
double BikeLeanInputTable(double i);

// Hands out the mean gravity moment, steering torque and steering rate that
// the post-step summed into channel 0..2 since the channel's last call, and
// clears it. 1 for an unknown bike id or channel (outs 0), else 0.
int BikeTakeWheelAverages(int id, int channel, float* gravityMoment, float* steerTorque, float* steerRate);
