// Creation of a local car in a physics world: its record in the world's
// list, its files and tyres, the suspension's travel limits and motion-ratio
// curves, and its dynamics objects, built whole or not at all; disabling; the
// standalone records of the setup screens; the car's entry in the world's
// vehicle table.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Registers the car's record size and release with the world's vehicle
// table; again changes nothing. At start-up, and from CarCreate.
void CarRegisterModel();

// The world list's typed forms for local cars.
LocalCar* PhyWorldAddCarLocal(int* outId, int worldIndex);
void PhyWorldRemoveCarLocal(int globalId);
LocalCar* PhyWorldFindCarLocal(int globalId);

// Creates a car, disabled, in world 1..3 from its data file and tyre-set
// file; expectedId (null: any) must match the data file's id but for case.
// locked refuses tyre-set resets and fresh tyres; timerReport nonzero reports
// its clock's hundredths. 0 with *outId set; 1 with *outId 0 and nothing left
// in the world or allocated.
int CarCreate(int* outId, int world, const char* dataPath, const char* tyrePath, const char* expectedId, int locked,
              int timerReport);

// A world-less record for the setup screens, in the standalone list: the
// files, tyres and suspension curves, no dynamics objects. 0 with *outHandle
// set; 1 with *outHandle 0 and nothing kept.
int CarStandaloneLoad(int* outHandle, const char* dataPath, const char* tyrePath);
// The standalone record of handle, or null.
LocalCar* CarStandaloneFind(int handle);
// Frees a standalone record: its curves (the generated motion-ratio curves
// too) and its parts. 0; 1 for no such handle.
int CarStandaloneFree(int handle);
// Frees every standalone record left; engine shutdown calls it.
void CarStandaloneFreeAll();

// Each wheel's tyre from the current tyre-set type (a stagger wheel the
// stagger list's current one); pressures and the fitted set untouched.
void CarTakeTypeTyres(LocalCar* car);

// Switches the car's space, bodies and wake off until placed again, and
// clears its active flag. 0; 1 for no such car.
int CarDisable(int globalId);

// Travel limits and motion-ratio curves of every axle (the chassis pose
// becomes the identity). 0; 1 when memory for a curve cannot be had.
int CarInitSuspension(LocalCar* car);

// The dynamics objects of the car in its world: spaces, bodies and joints,
// without anchors, axes or the chassis mass (CarPlaceJoints and
// CarUpdateBodyMass set them). 0; 1, nothing built, when a mass or a wheel
// size cannot be simulated: named in the log with file (the data file) and
// the keys.
int CarBuildBodies(LocalCar* car, const char* file);

// Frees everything the record owns (dynamics objects, wake link, curves,
// parts) without removing it from its list. Safe on a partly built car.
void CarRelease(LocalCar* car);
