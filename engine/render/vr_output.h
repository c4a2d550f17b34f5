// VR output through the two wrapper libraries ("Oculus.so", "OpenVR.so" in the
// program's folder, loaded at run time): the eye targets the views are drawn
// into, the frame begun and ended around them, the mirror copy into the
// window, the head pose with recentre and hold, and the game's stereo and
// virtual-screen calls. Without a wrapper every call answers as VR-less.
#pragma once

#include "engine/render/rt_stack.h"

// ---- The wrapper libraries' entry points (C linkage, by these names) ------
//
// Oculus: "OculusInit", "OculusSetup", "OculusShutdown", "OculusStereo",
// "OculusMono", "Oculus2D", "OculusReset", "OculusBeginFrame",
// "OculusEndFrame", "OculusGetTracking", "OculusDeinit".
// OpenVR: "OpenVRInit", "OpenVRSetup", "OpenVRShutdown", "OpenVR3D",
// "OpenVR2D", "OpenVRReset", "OpenVRBeginFrame", "OpenVREndFrame",
// "OpenVRGetTracking", "OpenVRDeinit".
// Every entry returns int; 0 is success where the result is read.
extern "C" {
typedef int (*VrInitFn)(int* renderWidth, int* renderHeight, int* eyeWidth, int* eyeHeight);
// Texture names are GL textures of the window's context.
typedef int (*VrOculusSetupFn)(int eyeWidth, int eyeHeight, int* eyeCount, unsigned int textures[4], int windowWidth,
                               int windowHeight, unsigned int* mirrorTexture, int* mirrorFlag);
typedef int (*VrOpenVrSetupFn)(unsigned int eyeTexture, int eyeWidth, int eyeHeight);
typedef int (*VrCallFn)();
// eyeRecords: room for 4 records of 8 four-byte values.
typedef int (*VrOculusBeginFrameFn)(int* mode, int* eyeCount, float* eyeRecords, int* eyeIndex);
typedef int (*VrOpenVrBeginFrameFn)(int* mode, int* eyeCount, float* eyeRecords);
typedef int (*VrEndFrameFn)(int* blit, int* x0, int* y0, int* x1, int* y1);
// Angles in radians, the first the yaw about the vertical axis.
typedef int (*VrGetTrackingFn)(float angles[3], float position[3]);
}

constexpr int VR_MAX_EYES = 4;

enum VrFrameState {
    VR_FRAME_NONE = 0,
    VR_FRAME_OCULUS = 1,
    VR_FRAME_OPENVR = 2,
};

// How the VR library lays a frame out: one view on the first eye's tangents,
// one view per eye, or the view left as it is.
enum VrFrameMode {
    VR_MODE_ONE_VIEW = 0,
    VR_MODE_VIEW_PER_EYE = 1,
    VR_MODE_PLAIN_VIEW = 2,
};

// The viewport half an eye record takes in the per-eye mode.
enum VrEyeKind {
    VR_EYE_LEFT = 0,
    VR_EYE_RIGHT = 1,
};

struct VrFrameInfo {
    int mode; // VrFrameMode
    int eyeCount;
    float eyes[VR_MAX_EYES][8];
};
static_assert(sizeof(VrFrameInfo) == 136);

struct VrEyes {
    int eyeWidth, eyeHeight;
    int eyeCount; // 0: no VR eyes
    unsigned int textures[VR_MAX_EYES];
    unsigned int mirrorTexture;
    int mirrorFlag;
    TargetSet sets[VR_MAX_EYES];
    RenderTarget mirror;
};

extern VrEyes gVrEyes;
extern VrFrameInfo gVrFrameInfo;
extern int gVrFrameState;
// The eye index of the Oculus frame begun.
extern int gVrFrameEye;

// Where the wrappers are looked for: null restores the program's folder.
void VrSetLibraryFolder(const char* folder);

// Loading and unloading (engine start-up and shutdown); 0, or 1 when the
// library is missing, lacks an entry point or fails Init.
int VrOculusLoad();
int VrOpenVrLoad();
int VrOculusUnload();
int VrOpenVrUnload();

// Every call below returns 1 and calls nothing when its wrapper is not
// loaded; otherwise the wrapper's own result.
int VrOculusGetRenderSize(int* width, int* height);
int VrOpenVrGetRenderSize(int* width, int* height);
int VrOculusGetEyeSize(int* width, int* height);
int VrOpenVrGetEyeSize(int* width, int* height);
int VrOculusSetup(int eyeWidth, int eyeHeight, int* eyeCount, unsigned int textures[4], int windowWidth,
                  int windowHeight, unsigned int* mirrorTexture, int* mirrorFlag);
int VrOpenVrSetup(unsigned int eyeTexture, int eyeWidth, int eyeHeight);
int VrOculusShutdown();
int VrOpenVrShutdown();
int VrOculusStereo();
int VrOpenVr3D();
int VrOculus2D();
int VrOpenVr2D();
int VrOculusReset();
int VrOpenVrReset();
int VrOculusBeginFrame(int* mode, int* eyeCount, float* eyeRecords, int* eyeIndex);
int VrOpenVrBeginFrame(int* mode, int* eyeCount, float* eyeRecords);
int VrOculusEndFrame(int* blit, int* x0, int* y0, int* x1, int* y1);
int VrOpenVrEndFrame(int* blit, int* x0, int* y0, int* x1, int* y1);

// Head pose against the recentred reference: angles in radians, position.
int VrOculusGetHeadPose(float angles[3], float position[3]);
int VrOpenVrGetHeadPose(float angles[3], float position[3]);
// Recentre: the current pose becomes the reference (zero when not loaded).
int VrOculusGetOffsets();
int VrOpenVrGetOffsets();
// Non-zero freezes the last pose of both wrappers.
int VrSetTrackingOption(int hold);

// Engine calls 60 and 76.
int GlSetStereo(int on);
int GlSetHeadMatrix(const float* matrix, float width);

// Steps of the GL start and stop, the frame begin and the present.
// Sets up the eye targets with the window's context current; the number of
// eyes made.
int VrSetupEyeTargets(int windowWidth, int windowHeight, int samples, int flags);
// Shuts both wrappers down for this context and deletes the eye targets.
void VrDeleteEyeTargets();
// Begins the wrapper's frame and pushes its eye set (GlBeginFrame).
void VrFrameBegin();
// Pops the eye set, ends the wrapper's frame and copies its mirror into the
// window (DspPresent).
void VrFramePresent();
