// Renderer core until it is built: a real window and GL context through the
// platform layer, a cleared frame presented with the requested vertical
// sync, and no images, render targets or VR.
#include "engine/render/render_seams.h"

#include "engine/platform/plat_window.h"

#include <cstdio>

typedef void (*GlClearColorFn)(float r, float g, float b, float a);
typedef void (*GlClearFn)(unsigned int mask);

static struct {
    int window;
    GlClearColorFn clearColor;
    GlClearFn clear;
} sDsp;

void GlRendererInit(const RendererSettings*) {}

int DspInit(int, const char*)
{
    if (PlatVideoInit() != 0) {
        std::fprintf(stderr, "No display could be opened\n");
        return 1;
    }
    return 0;
}

int DspCreateWindow(int width, int height, int, int windowMode, int, int multisample, DspWindowCreateFn create)
{
    PlatGlSetAttributes(24, 8, multisample);
    int clientWidth = 0, clientHeight = 0;
    const int window = create(width, height, windowMode, &clientWidth, &clientHeight, nullptr);
    if (!window || PlatGlCreateContext(window) != 0)
        return 1;
    sDsp.window = window;
    sDsp.clearColor = reinterpret_cast<GlClearColorFn>(PlatGlGetProcAddress("glClearColor"));
    sDsp.clear = reinterpret_cast<GlClearFn>(PlatGlGetProcAddress("glClear"));
    return 0;
}

void DspDestroyWindow(DspWindowDestroyFn destroy)
{
    if (sDsp.window)
        PlatGlDeleteContext(sDsp.window);
    sDsp = {};
    destroy();
}

void DspPresent()
{
    if (sDsp.window)
        PlatGlSwap(sDsp.window);
}

void DspSetVsync(int flag)
{
    PlatGlSetSwapInterval(flag ? 0 : 1);
}

void GlBeginFrame()
{
    if (!sDsp.clearColor || !sDsp.clear)
        return;
    sDsp.clearColor(0, 0, 0, 1);
    sDsp.clear(0x4000 | 0x0100); // colour and depth
}

void GlTick(int) {}

void GlReleaseAll() {}

void GlUploadAll() {}

void GlRendererShutdown()
{
    PlatVideoShutdown();
}

int GlGetUiRect(float* x1, float* y1, float* x2, float* y2)
{
    *x1 = 0;
    *y1 = 0;
    *x2 = 1;
    *y2 = 1;
    return 0;
}

int GlReadBackBuffer(int, int, uint8_t*)
{
    return 1;
}

int RtCreateOffscreen(int, int, int)
{
    return 1;
}

void RtBindOffscreen() {}

void RtReadPixels(int, int, uint8_t*) {}

void RtUnbind() {}

void RtDeleteOffscreen() {}

int ImgWrite(const char*, int, int, const uint8_t*, int, int, int, int, int)
{
    return 1;
}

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
