// The on-track views and the frame's camera: which of the three views the
// rider looks through (or the motion platform), the look axis with its
// corner anticipation, VR and free-look head poses, the rigs that place the
// eye, the wind heard from the camera, and the head yaw published for the
// rider's head gesture. The visor effects are in visor.h.
#pragma once

#include "engine/core/maths.h"
#include "interface/bike_records.h"

// View indexes; the motion platform has none, it replaces them all.
enum ViewIndex {
    VIEW_DYNAMIC_ONBOARD = 0,
    VIEW_STATIC_ONBOARD = 1,
    VIEW_EXTERNAL = 2,
    VIEW_PLATFORM = 3, // effective view only
};

// Camera kinds of the frame.
enum ViewCameraKind {
    VIEW_KIND_EXTERNAL = 0,
    VIEW_KIND_ONBOARD = 1,
    VIEW_KIND_PLATFORM = 2,
};

// The frame's camera, owned by the caller: camera to world (row-major,
// translation in 3, 7 and 11, looking along +Z with +Y up), field of view in
// degrees, the listener's velocity, whether the view is onboard and the
// kind above.
struct ViewCamera {
    Mat4 matrix;
    float fov;
    Vec3 velocity;
    int onboard;
    int kind;
};

// Head shift and look shaping, fixed; the anticipation values come from
// "misc\view.cfg".
struct ViewTuning {
    float shiftLatFactor, shiftLatLimit;
    float shiftVertFactor, shiftVertLimit;
    float shiftLongFactor, shiftLongLimit;
    float lookDeadZone;
    float lookExponentBase;
    float anticipationSpeedExponent;
    float anticipationFactor;
    float anticipationMinDistance;
};

// Loads the tuning, the wind, the visor effects into scene view `view`, the
// saved view and the font; onboardOnly restricts cycling to the onboard
// views. 0.
int ViewLoad(int view, int onboardOnly);
// Saves the current view to the profile and frees what ViewLoad took. 0.
int ViewSave();
// Cycles to the next view. 0.
int ViewNextView();
// The view code: 1 dynamic onboard, 2 static onboard, 0 external, 3 platform. 0.
int ViewGetViewCode(int* code);
// The screen's pause flag; silences the wind. 0.
int ViewSetPaused(int paused);
// The frame's camera from the local bike's state. seat: fore-aft and height
// offsets of the current view code's seat; lookBack: the look-back action is
// held; heading: the two-way look axis -1..1. 0.
int ViewUpdateCamera(const BikeTelemetry* state, const float seat[2], int lookBack, float heading, ViewCamera* camera);
// Draws the fading name of the view after a change. 0.
int ViewDrawViewName();
