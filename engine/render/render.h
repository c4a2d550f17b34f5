// The renderer core as the engine's start-up, main loop, frame tick and
// shutdown call it.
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

// Opens the log, copies the settings and starts every render module.
void GlRendererInit(const RendererSettings* settings);
// Stops the render modules and closes the log; the log's close status.
int GlRendererShutdown();
// Monitors, modes, setup file and the driver probe; 0, or 1 when no GL
// context can be made or GLSL is missing.
int DspInit(int monitor, const char* setup);
// The main window and its context; 0, or 1 when no window or context.
int DspCreateWindow(int width, int height, int colourBits, int windowMode, int refreshRate, int multisample,
                    DspWindowCreateFn create);
// Stops GL, deletes the context and calls destroy. Harmless with no window.
void DspDestroyWindow(DspWindowDestroyFn destroy);
void DspPresent();
// 1 turns vertical sync off, 0 on.
void DspSetVsync(int flag);
void GlBeginFrame();
void GlTick(int elapsedMs);
void GlReleaseAll();
void GlUploadAll();
int GlGetUiRect(float* x1, float* y1, float* x2, float* y2);
int GlReadBackBuffer(int width, int height, uint8_t* pixels);
