// The drivetrain, brakes and aerodynamics of a local bike beyond the step
// entries of bike_step.h: gear requests, the shaft and clutch figures the
// engine and gearbox share, the logger's torque read-outs, the wing force and
// the drag-box callback.
#pragma once

#include "engine/core/maths.h"

struct LocalBike;
struct BoxOverlap;

// Starts a shift to gear target (0 neutral); preload is the held lever's
// direction when the request came from it, else 0. 1 when target is out of
// range or already the gear of an idle gearbox; 0 otherwise, also when a
// shift is running (the request is then ignored).
int BikeSetGear(LocalBike* bike, int target, int preload);

// Speed of the gearbox input shaft (rad/s).
double BikeEngineOmega(const LocalBike* bike);
// Inertia seen at the gearbox input shaft: the shaft alone, or with the
// engaged gear the output shaft and the rear wheel reflected to it.
double BikeReflectedInertia(const LocalBike* bike);
// Spin inertia of the rear wheel body about its axle.
double BikeRearSpinInertia(const LocalBike* bike);
// 1 when gear g (1..count) is engaged, whole and has a usable ratio.
int BikeGearEngaged(const LocalBike* bike);

// Slip speed of the target gear's dogs over the shift's engagement.
float BikeClutchSlipSpeed(const LocalBike* bike);
// Torque that locks the input shaft to the engaged gear's output in one step.
float BikeClutchCoupledTorque(const LocalBike* bike, float dt);
// Logger read-outs of the gearbox torques; gear - 1.
int BikeGearTorqueReadout(LocalBike* bike);

// Drag and downforce of one wing at point (world).
int BikeWingForce(LocalBike* bike, const Vec3* point);
// Resistance of one overlapped drag box; the query's user value is the bike.
void BikeBoxDragCallback(const BoxOverlap* overlap, const Mat4* queryFrame, const Vec3* centre);

// Puts the engine, clutch, limiters and shift state back to rest; placement
// and respawn call it with the engine speed reset.
void BikeDriveReset(LocalBike* bike);
