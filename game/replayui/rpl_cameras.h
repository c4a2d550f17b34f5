// The replay screen's camera list, which depends on the rider followed: the
// automatic track cameras, the target's own cameras, an orbit and a free
// camera that move with the target, a free-roam camera over the track and,
// while a headset answers, a head-tracked one. Also the camera keys.
#pragma once

struct CameraView;
struct RiderSlot;

constexpr int RPL_CAMERA_NAME_SIZE = 32;
constexpr int RPL_CAMERA_MAX = 64; // a list longer than this is cut

// The player-driven cameras' states; they take their start values at each
// entry of the replay screen and keep them while it is up.
struct ReplayFreeRoamCamera {
    float position[3];
    float yaw, pitch, roll, fov;
    int speedLevel;
    int mouseMode; // 0 off, 1 mouse look ("ML"), 2 tracking the target ("TR")
    int rollHeld;
    int lastRollPressMs;
};
struct ReplayOrbitCamera {
    float yaw, pitch, roll, distance, fov;
    int speedLevel;
    int rollHeld;
    int lastRollPressMs;
};
struct ReplayFreeCamera {
    float offset[3];
    float yaw, pitch, roll, fov;
    int speedLevel;
    int mouseLook;
    int rollHeld;
    int lastRollPressMs;
};
struct ReplayCameras {
    ReplayFreeRoamCamera freeRoam;
    ReplayOrbitCamera orbit;
    ReplayFreeCamera free;
    // The orbit and free cameras' last good heading frame, for a bike that
    // points straight up or down.
    float heading[16];
    int headingValid;
};
extern ReplayCameras gReplayCameras;

// The list's shape for the current target: n its own cameras, b 2 when it
// has its orbit and free cameras (a fully loaded target), else 0.
struct ReplayCameraList {
    int n;
    int b;
    int vr; // 1 while a head pose is available
};
void RplCameraListRead(ReplayCameraList* list);
int RplCameraCount(const ReplayCameraList* list); // entries, VR included
// The name of entry index, as the control bar and plug-ins show it. 1 and ""
// past the list.
int RplCameraName(const ReplayCameraList* list, int index, char* name, int size);
// k - 3 when it names one of the target's cameras (0 <= k - 4 < n), else the
// current camera.
int RplCameraForKey(const ReplayCameraList* list, int k, int camera);
// Start values of the three player-driven cameras; the free-roam camera
// starts above the track's first point looking along it.
void RplCamerasReset();
// The camera keys (Right Alt held, Right Shift not), then the clamp of the
// current camera to the list. Run every frame.
void RplCameraKeys(const ReplayCameraList* list);
// The plug-ins' choice of camera: names of the whole list (without VR) for a
// fully loaded target, else of the automatic and free-roam cameras.
void RplAskSpectateCameras(const ReplayCameraList* list);

// 1 when the slot's rider has a sample at the clock (live: and is present).
int RplHasSample(const RiderSlot* slot);
// Every loaded rider's engine camera slot gets its target for the frame: on
// the track with the pose, swingarm and (followed rider) helmet matrices,
// else parked with the pose and front suspension.
void RplCameraFeedSlots();
// The frame's camera: the player-driven cameras moved by the replay actions
// (gReplayInput, polled before), the target's or the automatic track cameras
// otherwise; stereo and the head pose's freeze; the free-roam camera then
// waits where any other view is.
void RplCameraOutput(const ReplayCameraList* list, CameraView* view);
// 1 while the free-roam camera's mouse look, or the free camera's on a
// target with a sample, is in use.
int RplCameraMouseLook(const ReplayCameraList* list);
