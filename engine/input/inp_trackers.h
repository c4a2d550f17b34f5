// Head trackers: FreeTrack, a Kinect wrapper and TrackIR, each an optional
// library in the program's folder (Linux has no registry to name another
// place). Every tracker is polled each update; its pose is taken over while
// the module is not inactive, and stays 0 while the library is missing.
#pragma once

// ---- Services ---------------------------------------------------------------

// Rotation (radians for Kinect and TrackIR, as reported for FreeTrack) and
// position.
int HtrGetFreeTrackPose(float* rotation, float* position);
int HtrGetKinectPose(float* rotation, float* position);
int HtrGetTrackIRPose(float* rotation, float* position);

// ---- Module steps -----------------------------------------------------------

void HtrLoadFreeTrack();
void HtrLoadTrackIR();
void HtrLoadKinect();
void HtrAttachTrackIR(int window);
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
void HtrResetPoses();

// 1 while that tracker's library is loaded.
int HtrIsFreeTrackLoaded();
int HtrIsKinectLoaded();
int HtrIsTrackIRLoaded();

// Where the libraries are looked for; null restores the program's folder.
void HtrSetLibraryFolder(const char* folder);
