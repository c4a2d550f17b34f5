// Least bodies of the renderer parts not built yet: no render targets,
// shaders or VR; every GL start and stop step they will
// own does nothing.
#include "engine/render/render_seams.h"

int RtCreateOffscreen(int, int, int)
{
    return 1;
}

void RtBindOffscreen() {}

void RtReadPixels(int, int, uint8_t*) {}

void RtUnbind() {}

void RtDeleteOffscreen() {}

// No VR wrapper libraries exist on Linux: every load reports them missing.
int VrOculusLoad()
{
    return 1;
}

int VrOpenVrLoad()
{
    return 1;
}

void VrOculusUnload() {}

void VrOpenVrUnload() {}

int VrOculusReset()
{
    return 1;
}

int VrOpenVrReset()
{
    return 1;
}

int VrOculusGetHeadPose(float[3], float[3])
{
    return 1;
}

int VrOpenVrGetHeadPose(float[3], float[3])
{
    return 1;
}

int VrOculusGetOffsets()
{
    return 0;
}

int VrOpenVrGetOffsets()
{
    return 0;
}

int VrSetTrackingOption(int)
{
    return 0;
}

int gVrFrameState;

void RtInitRenderTextures() {}
void RtShutdownRenderTextures() {}
void RtReleaseRenderTextures() {}
void RtUploadRenderTextures() {}
void RtCreateScreenCopyTarget(int, int, int) {}
void RtDeleteScreenCopyTarget() {}
void RtCreateGlowChain() {}
void RtDeleteGlowChain() {}
void RtCopyAspectToGlowChain(float) {}
void RtCreateOffscreenTarget(int, int, int, int) {}
void RtDeleteOffscreenTarget(int) {}
void RtCreateScreenTarget(int) {}
void RtDeleteScreenTarget() {}
void ShdBuildBasePrograms() {}
void ShdDeleteBasePrograms() {}
void ShdBuildEnvPrograms() {}
void ShdDeleteEnvPrograms() {}

int VrSetupEyeTargets()
{
    return 0;
}

void VrDeleteEyeTargets() {}

int DspOpenExtraMonitors(int)
{
    return 0;
}

void DspBlitExtraMonitors() {}
void DspCloseExtraMonitors() {}
