// Poses of a car's assembly: the wheel frames of an axle from its linkage, a
// whole car put into a given pose and suspension state, its bodies and
// joints moved onto the solved frames, and the chassis body's mass from the
// chassis, ballast, driver and fuel.
#pragma once

#include "engine/vehicles/car/local_car.h"
#include "interface/car_records.h"

#include <ode/ode.h>

// Solves axle a under the car's chassis pose from each side's travel and
// setup values (the rack from the steering value on a steered wishbone or
// strut axle), then each wheel's spinning and upright frames. 0; an axle
// outside the car does nothing.
int CarAxlePose(LocalCar* car, int a);

// Puts the car into state's pose, travels, wheel angles, spins and steering
// and solves every axle; out (may be null) gets the pose part of the
// telemetry record, cleared first. 0.
int CarApplyPoseState(LocalCar* car, CarTelemetry* out, const CarPoseState* state);

// Axle a's frames of the telemetry from the solved block b: the beam, each
// side's travel, shock ratio, wheel and spindle frames and steer angle, and
// the drawn suspension entry with its linkage points.
void CarWriteSusp(const LocalCar* car, int a, const CarAxleLinkage& b, CarTelemetry* out);

// Moves the chassis body to the chassis pose at the mass centre, every
// suspension and wheel body onto its solved frame, and sets every joint's
// anchors, axes, distances and stops. 0; 1 when a body's pose was refused:
// the car is stopped then as the world's guard stops one, named.
int CarPlaceJoints(LocalCar* car);

// Moves part (at partPose, world) into the frame of invChassis (world to
// chassis) and adds it to total. 0.
int CarMassAddPart(dMass* total, dMass* part, const Mat4* partPose, const Mat4* invChassis);

// The chassis body's mass from the chassis, ballast, driver and fuel, with
// includeParts the wheels and suspension parts as well (a car whose wheels
// ride on the chassis body); stores the total and its centre in the car. 0.
int CarUpdateBodyMass(LocalCar* car, int includeParts);
