// One frame of the engine, run by the main loop with the milliseconds since
// the previous one: input, network, the free-running physics world, the
// network log files, the game module's frame, and on a client the GUI, the
// engine's own overlays, a requested screenshot, presenting the frame and a
// pending display change.
#pragma once

#include <cstdio>

// Corner flags of the overlays: right edge, bottom edge (0 is top-left).
constexpr int SYS_CORNER_RIGHT = 1;
constexpr int SYS_CORNER_BOTTOM = 2;

// Screenshot formats.
constexpr int SYS_SHOT_TGA = 0;
constexpr int SYS_SHOT_JPEG = 1;

// One frame. 0.
int SysFrameTick(int elapsedMs);
// Writes the network records logged since the last write to the "-netlog"
// file; nothing without one.
void SysWriteNetLog();

// Clears the frame state (overlays, logs read so far, carried physics time,
// screenshot request) for a new start-up.
void SysTickReset();

// Screenshot format and high-resolution screenshot size from "core.ini"; also
// clears the request and its folder.
void SysScreenshotConfigure(int format, int hrsWidth, int hrsHeight, int hrsSamples);

// Begins the rendered frame; presents it.
void SysFrameBegin();
void SysPresent();

// EC_SYS_SET_OVERLAY_FONT: loads the overlay font. 0.
int SysSetOverlayFont(const char* fontFile);
// Releases the overlay font.
void SysFreeOverlayFont();
// EC_SYS_SET_FPS_OVERLAY, EC_SYS_SET_VERSION_OVERLAY, EC_SYS_SET_RENDER_STATS:
// an overlay on or off, and its corner. 0.
int SysSetFpsOverlay(int on, int corner);
int SysSetVersionOverlay(int on, int corner);
int SysSetRenderStats(int on, int corner);

// Puts one frame time into the frames-per-second ring and returns the figure
// over the last four frames.
int SysFpsPush(int elapsedMs);

// Under "-log" (gLogFile open): counts one frame time and, once the frames
// counted reach a second, writes one line on them to the log and starts
// again. Without the log nothing is counted.
void SysLogFrameTime(int elapsedMs);

// Draws a boxed text in a corner, as wide as template (or the text itself).
void SysDrawCornerText(const char* text, const char* widthTemplate, int corner);
void SysDrawStatsOverlay(int elapsedMs);

// EC_SYS_SETUP_NET_DEBUG: packet log on, simulated lag and loss, the
// network overlay's font, and the overlay on in mode 1. 0.
int SysSetupNetDebug(int ignored, int latencyMs, int lossPercent, const char* fontFile);
// The network overlay; 1 when it is off.
int SysDrawNetOverlay(int elapsedMs);
// Mode of the network overlay: 0 hidden, 1 graphs, 2 graphs and packets.
int SysGetNetOverlayMode();

// EC_SYS_REQUEST_SCREENSHOT: a screenshot into folder at the end of the
// frame. 0.
int SysRequestScreenshot(const char* folder);
// The first number 0..999 whose "screen%03d.<extension>" is not in folder,
// or -1 when all are taken.
int SysFindScreenshotNumber(const char* folder, const char* extension);
// Writes the back buffer into the folder; 0, or 1 for another format than
// TGA or JPEG, no free number, or a failed write (said as "Not written: "
// and the path on the error output; no file, not even part of one, left).
int SysSaveScreenshot(const char* folder, int format);
// EC_SYS_SCREENSHOT_HIGH_RES: renders and writes a high-resolution
// screenshot at once; 0 or 1.
int SysScreenshotHighRes(const char* folder);
