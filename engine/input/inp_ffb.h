// Output to controllers through controls: a constant force on the joystick
// axis a control is bound to (a wheel's steering force), averaged over the
// force-feedback period and shaped by the control's settings; the two rumble
// motors of a plug-in controller, fed from request slots; and LED values for
// the joystick's device. The game sets a force every frame; the control
// update sends it at the module's periods.
#pragma once

struct InputControl;

// ---- Services (1 when the control does not exist) ---------------------------

// out 1 when the control is bound to a present joystick with force feedback.
int FfbIsSupported(int id, int unused, int* out);
// Creates the effect (when enabled) in single-axis (0) or two-axis mode.
int FfbPrepareConstant(int id, int twoAxis);
int FfbPlay(int id);
int FfbPause(int id);
// Releases the effect and gives the wheel its own centring back.
int FfbClear(int id);
// force[0] (x) and force[1] (y, two-axis mode only); 1 while force feedback
// is disabled for the control.
int FfbSetForce(int id, const float* force);
// 0 on; 1 off; 2 off with every request dropped; other values on.
int FfbSetRumbleMode(int id, int mode);
// A request per motor: duration 0 a steady level (strength 0 ends it), above
// 0 a pulse of that many seconds.
int FfbAddRumble(int id, float strength0, float duration0, float strength1, float duration1);
// Red, green and blue 0..1, sent at the next LED period.
int FfbQueueLeds(int id, float a, float b, float c);

// ---- For the control update and copies --------------------------------------

// Force averaging, rumble and LED steps of one control's update.
void FfbUpdateControl(InputControl* control, float dt);
// 0, or 1 when the control has no joystick axis to carry it, the axis holds
// an effect already, a two-axis effect is asked on other than X or Rx, or the
// device refuses.
int FfbCreateConstantEffect(InputControl* control, int twoAxis);
int FfbStartEffect(InputControl* control);
int FfbStopEffect(InputControl* control);
int FfbReleaseEffect(InputControl* control);
// v in -1..1 (saturated; NaN sends 0); direction (x, y) for a two-axis effect
// or null.
int FfbSetMagnitude(InputControl* control, float v, const float* direction = nullptr);
