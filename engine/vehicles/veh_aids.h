// Driving aids and the hold spring shared by the four-wheeled models: each aid
// is a function of the wheels' slips and peaks or of the engine speed, the
// model deciding which axle and input it applies to.
#pragma once

#include "engine/core/maths.h"

// Brake help's target limit from an axle's slip s and its peak p (both
// negative while braking): 1 at or above 0.7 p, falling to 0 at p.
float VehBrakeHelpTarget(float slip, float peak);

// The limit moved toward target by at most rate x dt.
float VehBrakeHelpRamp(float limit, float target, float rate, float dt);

// Traction help: throttle limited once the slip s passes 0.8 of the positive
// peak p, to 0 at 1.2 p.
float VehTractionLimit(float throttle, float slip, float peak);

// Automatic idle: below maxSpeed the throttle is raised toward idleThrottle,
// fully at or below minSpeed (engine speeds in one unit).
float VehAutoIdle(float throttle, float n, float minSpeed, float maxSpeed, float idleThrottle);

// Automatic clutch (1 = pressed): fully pressed at or below minSpeed, partly
// up to maxSpeed.
float VehAutoClutch(float clutch, float n, float minSpeed, float maxSpeed);

// Hold spring of mode 1 (all axes) or 2 (height free): force pulling position
// to hold against velocity, each component within -5000..5000 N.
Vec3 VehHoldForce(int mode, const Vec3* position, const Vec3* hold, const Vec3* velocity);
