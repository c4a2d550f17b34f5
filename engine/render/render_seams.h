// Parts of the renderer core not built yet, by the names they will have: the
// high-resolution screenshot's target, VR, render targets and shaders. Their
// least bodies beside this header let the built parts start, run and stop;
// each goes when its own sources land.
#pragma once

#include "engine/render/render.h"

#include <cstdint>

int RtCreateOffscreen(int width, int height, int samples);
void RtBindOffscreen();
void RtReadPixels(int width, int height, uint8_t* pixels);
void RtUnbind();
void RtDeleteOffscreen();
int VrOculusLoad();
int VrOpenVrLoad();
void VrOculusUnload();
void VrOpenVrUnload();
int VrOculusReset();
int VrOpenVrReset();
int VrOculusGetHeadPose(float angles[3], float position[3]);
int VrOpenVrGetHeadPose(float angles[3], float position[3]);
int VrOculusGetOffsets();
int VrOpenVrGetOffsets();
int VrSetTrackingOption(int flag);

// ---- Steps of the GL start and stop that later parts fill ----------------

enum VrFrameState {
    VR_FRAME_NONE = 0,
    VR_FRAME_OCULUS = 1,
    VR_FRAME_OPENVR = 2,
};
extern int gVrFrameState;

void RtInitRenderTextures();
void RtShutdownRenderTextures();
void RtReleaseRenderTextures();
void RtUploadRenderTextures();
void RtCreateScreenCopyTarget(int width, int height, int samples);
void RtDeleteScreenCopyTarget();
void RtCreateGlowChain();
void RtDeleteGlowChain();
void RtCopyAspectToGlowChain(float aspect);
void RtCreateOffscreenTarget(int monitor, int width, int height, int samples);
void RtDeleteOffscreenTarget(int monitor);
void RtCreateScreenTarget(int flag);
void RtDeleteScreenTarget();
void ShdBuildBasePrograms();
void ShdDeleteBasePrograms();
void ShdBuildEnvPrograms();
void ShdDeleteEnvPrograms();
// Eyes set up (0 without VR).
int VrSetupEyeTargets();
void VrDeleteEyeTargets();
// Extra-monitor windows: opened after the main window, painted after every
// present, closed with it.
int DspOpenExtraMonitors(int mainWindow);
void DspBlitExtraMonitors();
void DspCloseExtraMonitors();
