// Steps of the input update that belong to parts of the input module not
// built yet (controller profiles, force feedback, rumble and LEDs, head
// trackers). They keep their names and do nothing until then.
#pragma once

struct InputControl;

void InpResetProfiles();
void InpMatchProfiles();
void InpUpdateForceFeedback(float dt);
void HtrLoadFreeTrack();
void HtrLoadTrackIR();
void HtrLoadKinect();
void HtrAttachTrackIR();
void HtrDetachTrackIR();
void HtrUpdateFreeTrack();
void HtrUpdateKinect();
void HtrUpdateTrackIR();
void HtrReadFreeTrackPose();
void HtrReadKinectPose();
void HtrReadTrackIRPose();
void HtrUnloadFreeTrack();
void HtrUnloadKinect();
void HtrUnloadTrackIR();
// Force feedback, rumble and LED steps of one control's update, and the
// effect calls a copy makes on its destination.
void FfbUpdateControl(InputControl* control, float dt);
int FfbReleaseEffect(InputControl* control);
int FfbCreateConstantEffect(InputControl* control, int twoAxis);
int FfbStartEffect(InputControl* control);
int FfbStopEffect(InputControl* control);
int FfbSetMagnitude(InputControl* control, float magnitude);
