// The operations the engine serves a local kart with: placing, respawning,
// holding and destroying it, the driver's inputs, gestures, motion history
// and the aid switches. Every one takes the kart's global id first and
// returns 0 done, 1 refused (no such kart, or the refusal its line gives);
// non-finite floats are stored as 0 by the setters and refused by placing.
#pragma once

int KartDestroy(int id);
// Puts the kart on the ground under (x, z), looked up from height y, turned
// by heading degrees; 1 with the kart unchanged when no ground lies there.
int KartPlace(int id, float x, float z, float heading, float y);
// Fresh running state (temperatures, fuel, tyres, wing, parts), then placing.
int KartRespawn(int id, float x, float z, float heading, float y);
// 0 releases; 1 or 2 (height free) hold the kart where it is, unless held.
int KartSetHold(int id, int mode);

int KartSetSteer(int id, float steer);       // -1..1
int KartSetThrottle(int id, float throttle); // 0..1
int KartSetBrake(int id, float brake);       // 0..1
int KartSetFrontBrake(int id, float brake);  // 0..1
int KartSetClutch(int id, float clutch);     // 0..1, 1 pressed
int KartShiftUp(int id);
int KartShiftDown(int id);
// The held shift lever: +1 up, -1 down, 0 rest; a change raises one command.
int KartSelectGear(int id, int gear);
int KartSetBrakeBias(int id, float bias);         // 0..1
int KartSetRadiator(int id, float blind);         // within the radiator's range
int KartSetWingPosition(int id, float direction); // 1 without a movable wing
int KartSetLiftPush(int id, int flag, float direction);
int KartSetPushStart(int id, int flag);
int KartSetStarter(int id, int starter); // +1 crank, -1 off, 0 release
int KartSetRaiseArm(int id, int flag);
int KartSetAirChoke(int id, int flag);
int KartSetRadiatorCover(int id, int flag);
// Kind a RiderRequestType, as the bike's gesture call: a gesture number
// (1..10), or the head's movement (1 or 2) with value; others are ignored.
int KartSetDriverGesture(int id, int kind, int number, float value);
// Starts slot 0..4 of kind with count samples; 1 for a slot out of range or
// active, a count below 1 or no memory.
int KartSetMotionHistory(int id, int slot, int kind, int count);

int KartSetAutoShift(int id, int on);
int KartSetBrakeHelp(int id, int on);
int KartSetTractionHelp(int id, int on);
int KartSetSpareAid(int id, int on);
int KartSetAutoClutch(int id, int on);
int KartSetShiftHelp(int id, int on);
int KartSetAutoIdle(int id, int on);
int KartSetFreshTyres(int id, int on);
