// Closed-form estimates of a local bike for the garage and setup screens:
// cornering speed, throttle or brake demand, speed after braking, fork and
// damper forces, the steering damper curve. Where a formula has no real
// result the output is 0: the menus draw these as read-outs and graphs.
#pragma once

// Each takes a local bike's global id, clears its outputs and returns 1 for
// an unknown id, else 0.
// Speed (m/s) on a corner of radius r leaning a further a degrees.
int BikeQueryCornerSpeed(int id, float* out, float r, float a);
// Throttle (0..1) or brake (-1..0) that gives acceleration c at speed v.
int BikeQueryPedalDemand(int id, float* out, float v, float c);
// Speed after braking hard over distance d from speed v.
int BikeQueryBrakingSpeed(int id, float* out, float v, float d);
// Fork force at length x: the total and its coil part.
int BikeQueryForkForce(int id, float x, float* total, float* coil);
// Damper force at the given shock velocity (negative in bump).
int BikeQueryFrontDamper(int id, float velocity, float* force);
int BikeQueryRearDamper(int id, float velocity, float* force);
// Steering damper torque at a steering angle in degrees.
int BikeQuerySteerCurve(int id, float angle, float* out);
