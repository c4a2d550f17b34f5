// The neighbouring subsystems that start-up, the main loop, the frame tick
// and the shutdown call, by the names those subsystems give them. Until a
// subsystem is built its calls land on the small bodies of the matching
// seam_*.cpp, which do just enough for the engine to start, run and stop;
// the subsystem's own sources replace that file and these declarations.
#pragma once

#include <cstdint>

struct PlatEvent;

// ============================================================================
// Network transport: the game client and server
// ============================================================================

void NetClientGetPingHistory(float ratios[10], int roundTrips[10], int offsets[10], int corrections[10]);
int NetClientGetPing(int id, int* ping);
void NetServerGetName(char* out);

// ============================================================================
// Input devices
// ============================================================================

int InpInit(int ffUpdatePeriod, int ledsUpdatePeriod, int ffSpring, const char* joystickFile);
void InpResetProfiles();
void InpUpdate(int elapsedMs);
// 1 when the key (DirectInput key code) went down in this frame.
int InpWasKeyPressed(int code);
void InpShutdown();
void InpAttachWindow(int window);
void InpDetachWindow();
// See every key and mouse event of the main window before the engine does.
void InpOnKeyMessage(const PlatEvent* event);
void InpOnMouseMessage(const PlatEvent* event);
int InpSetMouseRect(float x1, float y1, float x2, float y2);

// ============================================================================
// Renderer core
// ============================================================================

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
int ImgWrite(const char* path, int type, int bitsOrQuality, const uint8_t* pixels, int width, int height,
             int ignored, int channelOrder, int flags);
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

// ============================================================================
// 3D scene
// ============================================================================

void CamInit();
void CamShutdown();
int ScnGetMainView(int* timeMs);
void ScnRenderFrame(int timeMs);
int ScnEnableStats(int flag);
int ScnQueryStats(int* triangles, int batches[3], int* heightmapBatches, int* textureSwitches, int textures[3]);
// The network adapters advance every particle system and rain surface by ms
// with each network tick.
void FxPartUpdateAll(int ms);
void RainUpdateAll(int ms);

// ============================================================================
// 2D drawing and dialogs
// ============================================================================

void GuiUpdate(int elapsedMs);
void GuiDraw();
int FntLoad(int* handle, const char* file);
void FntRelease(int handle);
int FntTextWidth(float* width, int font, float size, const char* text);
int FntDrawText(int font, float x, float y, float size, uint32_t colour, const char* text);
void DrwRectFilled(float x1, float y1, float x2, float y2, uint32_t colour);
void DrwRectOutline(float x1, float y1, float x2, float y2, uint32_t colour);

// ============================================================================
// Sound and video playback
// ============================================================================

int SndLoad();
void SndUnload();
void SndOpenDevice(int device, int rate, int bits, int sources, int effects);
void SndCloseDevice();
void SndReleaseAll();
void SndRecreateAll();
void SndUpdate(int elapsedMs);
void VidInit();
void VidShutdown();
void VidUpdateAll(int elapsedMs);

// ============================================================================
// Plug-in host
// ============================================================================

void PlgUnloadAll();
