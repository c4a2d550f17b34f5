// What the camera pipeline hands its rigs each frame, and the rigs and head
// pieces themselves; shared by view.cpp, view_head.cpp and view_rigs.cpp
// only.
#pragma once

#include "engine/core/maths.h"
#include "game/ontrack/view.h"
#include "interface/bike_records.h"

// Head angles (degrees) and eye offsets a rig composes.
struct ViewHead {
    float yaw, pitch, roll;
    float offset[3];
};

// One frame's geometry for a rig.
struct ViewFrame {
    const BikeTelemetry* state;
    float seat[2];     // fore-aft, height
    int lookBack;      // cleared on a fallen frame
    int vr;            // the headset answered this frame
    float vrAngles[3]; // yaw, pitch, roll, degrees
    float vrPosition[3];
    float lookYaw; // the smoothed look angle, degrees
    const ViewTuning* tuning;
    // Kept across frames for the fall glide.
    Mat4* vrBase;
    Vec3* vrVelocity;
    int* fallenMs;
    int elapsedMs;
    ViewHead* used; // out: the head angles the rig composed
};

// The head angles and offsets of a rig: the acceleration shift when the rig
// uses it, then the free-look device when allowed; the VR pose on a VR
// frame. platform: the joystick's yaw and pitch stay unlimited.
void ViewHeadFor(const ViewFrame* frame, int useShift, int freeLookAllowed, int platform, ViewHead* head);
// The acceleration shift of the frame (slot-2 acceleration in g).
void ViewAccelerationShift(const ViewFrame* frame, float offset[3]);
// The free-look device's angles and its effect on the offsets; angles 0 for
// no device. 1 when the chosen input is the joystick.
int ViewFreeLookDevice(float angles[3], float offset[3]);
// Onboard head matrix over base pitch p0, with lookBack and the VR pose.
void ViewOnboardHead(const ViewFrame* frame, const ViewHead* head, float p0, Mat4* out);
// Racing-line corner anticipation before scaling, degrees; 0 without a line.
float ViewRacingLineAim(const BikeTelemetry* state, const ViewTuning* tuning);

// The rigs; each fills the camera's matrix, fov, velocity and kind and hands
// its head reference to the VR output.
void ViewRigDynamicOnboard(const ViewFrame* frame, ViewCamera* camera);
void ViewRigStaticOnboard(const ViewFrame* frame, ViewCamera* camera);
void ViewRigExternal(const ViewFrame* frame, ViewCamera* camera);
void ViewRigPlatform(const ViewFrame* frame, ViewCamera* camera);
void ViewFallGlide(const ViewFrame* frame, ViewCamera* camera);

// Camera bases: the level basis of forward f, and the travel basis of the
// low-speed forward f0 (columns right, up, forward; no translation).
void ViewLevelBasis(Vec3 f, int vr, Mat4* out);
void ViewTravelBasis(const BikeTelemetry* state, Vec3 f0, int vr, Mat4* out);
// Rolls base about its Z axis to follow pose's up axis by tilt.
void ViewRollFollow(Mat4* base, const Mat4* pose, float tilt);
