// Kinematic poses of a car's suspension: for one axle, a chassis pose and the
// inputs of the axle's linkage block (travel, camber, caster, toe, ride
// height, rack position), every frame of its arms, struts, links, spindles,
// wheels and kingpins, without stepping the physics. Each solve starts from
// the design pose under the chassis with a fixed number of passes, so its
// result depends on its inputs alone; nothing is allocated.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Solves axle a of car under the chassis pose (car to world) into block,
// whose inputs the caller set. 0. An axle index outside the car or a kind
// outside the four leaves block untouched.
int CarSolveAxleLinkage(LocalCar* car, int a, const Mat4* chassis, CarAxleLinkage* block);

// Steering angles of a beam axle steered by a drag link from the pitman arm,
// from car->steering.value; the kingpin frames and beam frame of the axle's
// linkage block must be current. Writes the pitman frame. 0.
int CarSolveDragLinkSteering(LocalCar* car, int a, const Mat4* chassis);
// Steering angles of a beam axle on steer links (pistons): selector 0 strokes
// them by the steering value, 1 by the rear-steer position. 0.
int CarSolveSteerLinkSteering(LocalCar* car, int a, int selector);
// Steering angles of a steered solid axle from the rack position and the
// sides' toe (metres of tie rod). 0.
int CarSolveSolidRackSteering(LocalCar* car, int a, const Mat4* chassis);

// The same on an explicit linkage block (the axle solver's own).
void CarSteerDragLink(LocalCar* car, int a, const Mat4* chassis, CarAxleLinkage* block);
void CarSteerLinks(LocalCar* car, int a, int selector, CarAxleLinkage* block);
void CarSteerSolidRack(LocalCar* car, int a, const Mat4* chassis, CarAxleLinkage* block);

// A beam axle's design frame (car coordinates): origin between the hubs, x
// from hub 0 to hub 1.
Mat4 CarBeamDesignFrame(const CarAxleData* data);
