// The rider's inputs and riding aids: the engine calls the game module makes
// each client tick to drive a local bike. Each finds the bike by its global
// id (1 for an unknown one, nothing stored), clamps or checks its argument
// and stores it; the next pre-step reads what was stored.
#pragma once

// Controls. Floats are clamped to their range, never refused; NaN stores 0.
int BikeSetTrackLine(int id, int trackLine);
int BikeSetLean(int id, float x);       // -1..1
int BikeSetThrottle(int id, float x);   // 0..1
int BikeSetFrontBrake(int id, float x); // 0..1
int BikeSetRearBrake(int id, float x);  // 0..1
int BikeSetClutch(int id, float x);     // 0..1
int BikeShiftUp(int id);                // one up-shift at the next step
int BikeShiftDown(int id);              // one down-shift at the next step
int BikeSetShiftPreload(int id, int preload);
int BikeSetRiderLateral(int id, float x);  // -1..1
int BikeSetRiderFore(int id, float x);     // -1..1
int BikeRequestDab(int id);                // one foot dab at the next step
int BikeSetRidingStyle(int id, int style); // riding style
// The walking-pace push while the bike is held at a standstill: x -1..1.
int BikeSetLowSpeed(int id, int flag, float x);
int BikeSetStarter(int id, int crank);
// Steering torque (steer mode 1) and angle in degrees (modes 2 and 3); a
// value that is not finite stores 0.
int BikeSetSteerTorque(int id, float torque);
int BikeSetSteerAngle(int id, float angle);

// Electronics.
// Switches the pit limiter off, or on at limit km/h when slower than that.
// 1 also when the bike has no pit limiter.
int BikeTogglePitLimiter(int id, float limit);
// 1 also when the bike has no launch control.
int BikeToggleLaunchControl(int id);
// 1 also for a map outside the bike's maps.
int BikeSelectEngineMap(int id, int map);
// Next existing electronics page; 1 also without electronics.
int BikeCycleEcuPage(int id);
// One step (+1 or -1) of the current page's setting; 1 also without
// electronics.
int BikeChangeEcuSetting(int id, int direction);

// Riding aids and rider options: stored as given.
int BikeSetSteerOption(int id, int invert);
int BikeSetAutoShift(int id, int on);
int BikeSetBrakeHelp(int id, int on);
int BikeSetThrottleHelp(int id, int on);
int BikeSetWheelingHelp(int id, int on);
int BikeSetRiderForeLimit(int id, int value);
int BikeSetAutoRiderLean(int id, int mask);
int BikeSetAutoDab(int id, int value);
int BikeSetRiderSitDown(int id, int value);
int BikeSetSteerAssist(int id, int mode, float strength); // strength -1..1
int BikeSetSlideAssist(int id, int mode, float strength); // strength -1..1
int BikeSetAutoClutch(int id, int on);
int BikeSetShiftHelp(int id, int on);
int BikeSetRespawnOption(int id, int value);
int BikeSetSteerMode(int id, int mode);

// Gesture request of a RiderRequestType.
int BikeRiderGesture(int id, int type, int kind, float value);
