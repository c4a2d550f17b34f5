// The car's springs, dampers, bump stops and anti-roll bars: forces the
// pre-step adds to the chassis and the suspension bodies for every axle; the
// resets that turn setup choices into their running values; the rim
// geometries of a car whose wheels ride on its chassis body.
#pragma once

#include "engine/vehicles/car/local_car.h"

// Spring and damper forces of axle a (nothing for a solid axle) from the
// bodies' poses under the car's chassis pose, applied to the chassis and the
// suspension bodies; the wheel centres and vertical speeds stored. 0.
int CarAxleStep(LocalCar* car, int a, float dt);
// The anti-roll bar's force from the two sides' travels into their
// accumulators. 0.
int CarRollbarStep(LocalCar* car, int a, float dt);
// Running spring, damper, bump-stop and preload values from the settings;
// each side at the travel that puts its unit at its rest length, with its
// ride height, camber, caster, toe and spacer values; then the roll bar. 0.
int CarAxleReset(LocalCar* car, int a);
int CarRollbarReset(LocalCar* car, int a);
// Rim geometries on the chassis body around each wheel (nothing for a car
// with wheel bodies). 0; 1 when a wheel's frame is no number: the car is
// stopped then as the world's guard stops one, named.
int CarWheelGeomsPlace(LocalCar* car);

// The laws of one unit at length x (metres) and length rate v (m/s, negative
// in compression): the spring force, the damper force, and the bump stop's
// additions (its previous compression updated).
float CarSpringForce(const CarShock* shock, float x);
float CarDamperForce(const CarShock* shock, float v);
void CarBumpStop(CarShock* shock, float x, float dt, float* spring, float* damper);
