// The local bike's 2 ms step: the pre-step turns the latched inputs into
// forces on the bodies in a fixed order of sub-steps before the solver; the
// post-step reads the solved bodies back into the state the next pre-step,
// the telemetry and the rider use.
#pragma once

#include "engine/core/maths.h"

#include <ode/ode.h>

struct LocalBike;

// 1 when the bike is not running (nothing done); else 0: the world must
// collide and solve this step.
int BikePreStep(LocalBike* bike, float dt);
// 1 when the bike is not running (nothing done), else 0.
int BikePostStep(LocalBike* bike, float dt);

// Puts the step state back to what a freshly placed bike starts from;
// placement calls it once the bodies stand.
void BikeStepReset(LocalBike* bike);

// The mass-centre block; 1 (nothing done) unless both wheels have ground
// under their probes.
int BikeComputeMassCentre(LocalBike* bike);
// The chassis body's pose about centre (chassis frame): the pre-step's one
// read while it runs and centre is the one it read for, else read now.
Mat4 BikeChassisPoseAt(const LocalBike* bike, const Vec3* centre);
// Running mass-weighted mean: *total holds the mass so far and *mean the
// mean so far; body's position is folded in with mass.
void BikeAccumMass(float* total, Vec3* mean, dBodyID body, float mass);

// Post-step parts: g-forces, slide assist, the rider's acceleration history
// and the wake; BikeUpdateWake returns 1 when the bike is not running.
int BikeComputeGForces(LocalBike* bike, float dt);
int BikeSlideAssist(LocalBike* bike, float dt);
int BikeAccelHistory(LocalBike* bike, float dt);
int BikeUpdateWake(LocalBike* bike);

// Grows the off-track counter with the distance ridden while either tyre
// presses on grass, soil, soft soil or compact soil.
void BikeOffTrackAdd(LocalBike* bike, float dt);

// The vehicle-table entry of the data logger.
int BikeLoggerStep(LocalBike* bike);

// ---- Steps of the engine, driveline, steering, brakes and aerodynamics ----
int BikeAutoShift(LocalBike* bike);
int BikeShiftHelp(LocalBike* bike, float dt);
int BikeDrivelineStep(LocalBike* bike, float dt);
int BikeEngineStep(LocalBike* bike, float dt);
int BikeChainStep(LocalBike* bike, float dt);
// The input shaft's coupling to the rear wheel after the solver.
int BikeDrivelineCouple(LocalBike* bike, float dt);
int BikeBrakeStep(LocalBike* bike, float dt);
int BikeSteerStep(LocalBike* bike, float dt);
// The moment about the steering axis, from the steering body's pose about its
// mass centre as the post-step has just read it.
int BikeGravityMoment(LocalBike* bike, const Mat4& steerPose);
int BikeAeroStep(LocalBike* bike, float dt);
int BikeWingsStep(LocalBike* bike, float dt);
int BikeWheelBoxDrag(LocalBike* bike, float dt);
