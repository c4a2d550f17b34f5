// Empty steps of the input update until profiles, force feedback and head
// trackers are built.
#include "engine/input/input_seams.h"

// Lets callers of the input update link and run: the void steps do nothing, and the effect calls
// read no argument, so a null control is accepted, and return 0 whether or not there is an effect
// to act on.
void InpResetProfiles() {}
void InpMatchProfiles() {}
void InpUpdateForceFeedback(float) {}
void HtrLoadFreeTrack() {}
void HtrLoadTrackIR() {}
void HtrLoadKinect() {}
void HtrAttachTrackIR() {}
void HtrDetachTrackIR() {}
void HtrUpdateFreeTrack() {}
void HtrUpdateKinect() {}
void HtrUpdateTrackIR() {}
void HtrReadFreeTrackPose() {}
void HtrReadKinectPose() {}
void HtrReadTrackIRPose() {}
void HtrUnloadFreeTrack() {}
void HtrUnloadKinect() {}
void HtrUnloadTrackIR() {}
void FfbUpdateControl(InputControl*, float) {}
int FfbReleaseEffect(InputControl*)
{
    return 0;
}
int FfbCreateConstantEffect(InputControl*, int)
{
    return 0;
}
int FfbStartEffect(InputControl*)
{
    return 0;
}
int FfbStopEffect(InputControl*)
{
    return 0;
}
int FfbSetMagnitude(InputControl*, float)
{
    return 0;
}
