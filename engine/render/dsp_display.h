// The display: monitors and their modes, the multi-monitor setup file, the
// probe of the driver through a hidden window, the main window's GL context
// around the engine's window callbacks, vertical sync and the present.
#pragma once

#include "engine/render/render.h"
#include "engine/render/rt_stack.h"

#include <cstdint>

constexpr int DSP_MAX_MONITORS = 10;
constexpr int DSP_NAME_SIZE = 32;

struct DisplayMode {
    int width, height, bpp, refresh, reserved;
};

struct MonitorInfo {
    DspRect rect;
    int primary;
    char name[DSP_NAME_SIZE];
    DisplayMode current;
};

struct MonitorConfigEntry {
    int display;
    int resX, resY, bpp, refresh, multisample;
    float width, height;
    int posX, posY;
    float shiftX, shiftY, shiftZ;
    float angleX, angleY;
    // Made with the context: the set the monitor's view is drawn into and
    // the pixel-pack buffer its picture is read through.
    TargetSet targets;
    unsigned int packBuffer;
    int extraIndex; // 1-based
};

struct MonitorConfig {
    float screenDistance, screenWidth, screenHeight;
    float primaryWidth, primaryHeight;
    float angleX, angleY;
    int count;
    MonitorConfigEntry monitors[DSP_MAX_MONITORS];
};

// A window of its own on another display, without GL: the frame render
// reads the monitor's view into the pixels (32-bit B, G, R, A, rows
// bottom-up) and the present paints them.
struct ExtraMonitor {
    int display, width, height, bpp, refresh;
    int window;
    uint8_t* pixels;
    int filled; // pixels hold this frame's picture
};

extern MonitorInfo gMonitors[DSP_MAX_MONITORS];
extern int gMonitorCount;
extern MonitorConfig gMonitorConfig;
extern ExtraMonitor gExtraMonitors[DSP_MAX_MONITORS];
extern int gExtraMonitorCount;

// Where monitors and modes come from: the platform layer, or a test's own
// lists (Xvfb offers one display with one mode).
struct DspDisplaySource {
    int (*monitorCount)();
    int (*monitorInfo)(int monitor, MonitorInfo* out);
    // Mode number index of the display (-1: the primary); 0, or 1 past the end.
    int (*mode)(int display, int index, DisplayMode* out);
    // Full screen in that mode for the window; 0 or 1.
    int (*setFullscreen)(int window, int width, int height, int bpp, int refresh);
};
// Null restores the platform layer.
void DspSetDisplaySource(const DspDisplaySource* source);

// The mode list of the chosen monitor, sorted.
const DisplayMode* DspModes(int* count);

int DspHasMode(int width, int height, int bpp, int refresh);
int DspReadMonitorConfig(const char* setupPath);
int DspSetSwapInterval(int interval);
// Makes the main window's context current / no context current.
int GlMakeWindowCurrent();
int GlClearCurrent();
// Extra-monitor windows: opened after the main window, painted after every
// present (black when no picture was put in this frame), closed with it.
int DspOpenExtraMonitors(int mainWindow);
int DspBlitExtraMonitors();
int DspCloseExtraMonitors();
// The pixels of extra monitor index (1-based), marked filled for this frame;
// 1 (null) for an index outside the monitors or one without a window.
int DspGetExtraMonitorSize(int index, uint8_t** pixels);
// Closes the display after the renderer stopped.
void DspShutdown();

// Engine calls 70..74. The list calls write at most room values.
int DspGetMode(int* width, int* height, int* samples, int* windowMode);
int DspListResolutions(int* count);
int DspListModes(int* pairs, int room);
int DspListDepths(int width, int height, int* count, int* values, int room);
int DspListRefreshRates(int width, int height, int bpp, int* count, int* values, int room);
