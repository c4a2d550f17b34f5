// The operations the engine serves a local car with: placing, respawning and
// destroying it, the pit service, hold, the driver's inputs, brake bias,
// wing, pit limiter, starter, gestures, wipers, motion history, the
// off-track distance and the aid switches. Every one takes the car's global
// id first and returns 0 done, 1 refused (no such car, or the refusal its
// line gives); non-finite floats are stored as 0 by the setters and refused
// by placing.
#pragma once

#include "interface/car_records.h"

int CarDestroy(int id);
// Puts the car on the ground under (x, z), looked up from height y, turned
// by heading degrees, and enables it; 1 with the car unchanged when no
// ground lies there.
int CarPlace(int id, float x, float z, float heading, float y);
// Fresh running state (brakes, gearbox damage, engine, fuel, tyres, wings,
// parts, wipers), then placing, with the clock at 0.
int CarRespawn(int id, float x, float z, float heading, float y);
// Starts a timed pit service; nothing to do starts nothing. 1 for a tyre set
// outside the car's sets, a negative fuel code or a wing setting outside its
// range.
int CarStartPitService(int id, const CarPitServiceRequest* request);
// The service's state and its elapsed and total times in ms.
int CarGetPitService(int id, int* state, int* elapsedMs, int* durationMs);
// 0 releases; 1 or 2 (height free) hold the car where it is, unless held.
int CarSetHold(int id, int mode);
int CarResetDistance(int id);

int CarSetSteer(int id, float steer);     // -1..1
int CarSetRearSteer(int id, int target);  // -1..1
int CarSetThrottle(int id, float value);  // 0..1
int CarSetBrake(int id, float value);     // 0..1
int CarSetClutch(int id, float value);    // 0..1, 1 open
int CarSetHandbrake(int id, float value); // 0..1
// 1 on a car whose bias is not adjustable.
int CarSetBrakeBias(int id, float bias);
// Moves the second wing by command; 1 when it is not movable.
int CarSetWingPosition(int id, float command);
// On turns off; off turns on at speed km/h only below that speed. 1 on a car
// without a pit limiter.
int CarTogglePitLimiter(int id, float speed);
int CarSetStarter(int id, int starter);
// Kind a RiderRequestType, as the bike's gesture call: a gesture (3..8), or
// the head's movement (1 or 2) toward value; others are ignored.
int CarSetDriverGesture(int id, int kind, int code, float value);
// 0..speed count; other indexes are ignored.
int CarSetWiperSpeed(int id, int index);
// Starts slot 0..4 of kind with count samples; 1 for a slot out of range or
// active, a count below 1 or no memory.
int CarSetMotionHistory(int id, int slot, int kind, int count);

int CarSetAutoShift(int id, int on);
int CarSetBrakeHelp(int id, int on);
int CarSetTractionHelp(int id, int on);
int CarSetSpareAid(int id, int on);
int CarSetAutoClutch(int id, int on);
int CarSetShiftHelp(int id, int on);
int CarSetFreshTyres(int id, int on);
