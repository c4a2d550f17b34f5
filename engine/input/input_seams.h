// Steps of the input update that belong to parts of the input module not
// built yet (controls and bindings, controller profiles, force feedback,
// head trackers). They keep their names and do nothing until then.
#pragma once

void InpResetProfiles();
void InpUpdateControls(float dt, int inactive);
void InpValidateBindings();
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
