// The bike showroom of the screen "home", by the names its owner gives it;
// each does nothing until it lands.
#pragma once

// 1 lets the showroom behind the pages take camera input, 0 stops it.
int MenuShowroomSetInput(int flag);
// The showroom camera takes the dialog's mouse and key input this frame.
int MenuShowroomHandleInput(int dialog);

// ---- The rider presentation and the track scene the pit box drives, by
// their owners' names.
struct BikeGfx;
struct BikeTelemetry;
struct StandModel;
// The visual instance: hidden, shown, posed from telemetry and its sounds.
int RdrHide(BikeGfx* gfx);
int RdrClearHidden(BikeGfx* gfx);
int RdrUpdate(BikeGfx* gfx, const BikeTelemetry* telemetry, int cockpitMode, const void* dashboard, int weather,
              int viewId);
int RdrStartSounds(BikeGfx* gfx, float volumeOffset, float brakeVolumeOffset);
int RdrStopSounds(BikeGfx* gfx);
// The 3D sound listener at a camera matrix with a velocity.
int RdrSetListener(const float* camera, const float* velocity);
// Shows a stand pair at its two transforms unless it is parked.
int RdrPlaceStand(StandModel* stand, const float* standPose, const float* frontPose);
// The track's ambient sounds, boards and flag posts.
int TscStartAmbientSounds();
int TscStopAmbientSounds();
int TscUpdateBoards();
int TscUpdateFlagPostsFromRiders();
