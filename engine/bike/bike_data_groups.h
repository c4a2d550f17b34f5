// The key groups of the bike data file, read by BikeLoadData in the file's
// order, and the small readers they share. Engine speeds written in rpm are
// held in revolutions per second, except the launch-control range, which stays
// in rpm. Counts that would overrun a list and default indices outside their
// list refuse the bike: the physics would otherwise read past what the file
// gave. The group readers return 0, or 1 when the bike is refused.
#pragma once

#include "engine/bike/bike_data.h"

#include <cstdint>

// The file's type, ids, geometry, engine and gearbox, in the file's order.
int BikeReadHead(LocalBike* bike, int h, const char* folder);
// Brakes, chassis, electronics, aerodynamics, suspensions and steering.
int BikeReadRunningGear(LocalBike* bike, int h);
int BikeReadEngine(LocalBike* bike, int h, const char* folder);
int BikeReadGearbox(LocalBike* bike, int h);
int BikeReadTyres(LocalBike* bike, int h, const char* tyresPath);
int BikeReadWheelTyres(LocalBike* bike, int h, int w);
int BikeReadBrakes(LocalBike* bike, int h, int w);
void BikeReadChassis(LocalBike* bike, int h);
void BikeReadElectronics(LocalBike* bike, int h);
void BikeReadAero(LocalBike* bike, int h);
int BikeReadFrontSuspension(LocalBike* bike, int h);
int BikeReadRearSuspension(LocalBike* bike, int h);
int BikeReadSteering(LocalBike* bike, int h);
void BikeReadAids(LocalBike* bike, int h);
void BikeSetAidStartValues(LocalBike* bike);
bool BikeIndexOk(int index, int count);
double BikeRps(double rpm);
float BikeRpsF(float rpm);
int BikeReadToothRatio(int h, BikeToothRatio* r, const char* keyFormat, int index);
int BikeReadIndex(int h, int32_t* defaultIndex, int32_t* current, int count, const char* key);
// 1 when count lies in 0..max, else 0 with the key named as refusing the bike.
int BikeCountOk(int h, int count, int max, const char* key);
