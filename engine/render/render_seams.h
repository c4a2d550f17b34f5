// Renderer core as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

#include <cstdint>

// Render work-arounds read from "core.ini" section "hacks", in record order.
struct RendererSettings {
    int colormipmaps;
    int norendertotexture;
    int nopbuffer;
    int nofbo;
    int nopbo;
    int novbo;
    int force32ib;
    int interleavedvb;
    int interleavedvbpadding;
    int mapvb;
    int reserved;
    int mirrors_scale;
};

// A monitor's rectangle on the desktop.
struct DspRect {
    int left, top, right, bottom;
};

// The engine's main-window callbacks: create gives a window handle (0 on
// failure) and its client size; destroy takes the main window down.
typedef int (*DspWindowCreateFn)(int width, int height, int windowMode, int* clientWidth, int* clientHeight,
                                 const DspRect* monitor);
typedef void (*DspWindowDestroyFn)();

void GlRendererInit(const RendererSettings* settings);
int DspInit(int monitor, const char* setup);
int DspCreateWindow(int width, int height, int colourBits, int windowMode, int refreshRate, int multisample,
                    DspWindowCreateFn create);
void DspDestroyWindow(DspWindowDestroyFn destroy);
void DspPresent();
void DspSetVsync(int flag);
void GlBeginFrame();
void GlTick(int elapsedMs);
void GlReleaseAll();
void GlUploadAll();
void GlRendererShutdown();
int GlGetUiRect(float* x1, float* y1, float* x2, float* y2);
int GlReadBackBuffer(int width, int height, uint8_t* pixels);
int RtCreateOffscreen(int width, int height, int samples);
void RtBindOffscreen();
void RtReadPixels(int width, int height, uint8_t* pixels);
void RtUnbind();
void RtDeleteOffscreen();
int ImgWrite(const char* path, int type, int bitsOrQuality, const uint8_t* pixels, int width, int height, int ignored,
             int channelOrder, int flags);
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
