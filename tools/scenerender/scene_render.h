// The demo scene rendered as the game renders it: Morvale Park with its sky,
// sun and fog, and the demo bike standing on the main straight on the
// physics ground, built and drawn through EngineCall (lights, models, view,
// camera, the frame render). The scenerender program, the demo-frame picture
// test and the frame benchmark share it.
#pragma once

#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/sys_main.h"
#include "interface/game_module.h"

#include <cstdint>
#include <string>
#include <vector>

// Where the camera stands and what it looks at (world metres), and its
// horizontal field of view in degrees.
struct SrCamera {
    float eye[3];
    float target[3];
    float fov;
};

// Handles of the scene's parts as the engine gave them.
struct SrScene {
    int track;     // Morvale Park's MAP instance
    int bike;      // the whole demo bike
    int tyres[2];  // front and rear tyres on their wheels
    int sun;       // light slot
    int view;      // 0-based view index
    int camera;    // view camera handle
    float spot[3]; // the bike's place on the ground
};

// The picture's default camera: beside the bike, a little ahead, looking
// back at it along the straight.
SrCamera SrDefaultCamera(const SrScene* scene);

// Starts the engine's renderer on a window of width x height and the physics
// worlds, and hands engineCall to the game side; bindRendererHooks binds the
// modules that follow the renderer (the program's SysBindRendererHooks). 0,
// or 1 with nothing left open.
int SrOpen(int width, int height, EngineCallFn engineCall, void (*bindRendererHooks)());
// The same with the engine's own entry and hooks, for a program that links
// the engine's top (engine_runtime): the library itself stays below it.
inline int SrOpen(int width, int height)
{
    return SrOpen(width, height, EngineCall, SysBindRendererHooks);
}
// Takes down what SrOpen made.
void SrClose();

// Builds the scene from the generated content folder (holding tracks/ and
// bikes/), the track's layout from physics world 1's grid 0 included. 0, or
// 1 with a message in error and what was made freed.
int SrBuildDemoScene(const std::string& generatedDir, SrScene* out, std::string* error);
// Frees the scene's models, light, view and camera.
void SrFreeScene(SrScene* scene);

// Points the scene's camera; 1 when the eye and the target coincide.
int SrSetCamera(const SrScene* scene, const SrCamera* camera);
// A display change as the engine runs it: every GL object released, the
// window and its context made anew, the objects uploaded again. 0 or 1.
int SrChangeContext(int width, int height);
// Begins the frame and renders it through the frame render at timeMs.
int SrRenderFrame(int timeMs);
// The window's pixels, RGBA rows bottom-up.
std::vector<uint8_t> SrReadFrame(int width, int height);

// Share of pixels (0..1) of two equal-sized RGBA frames whose colour
// channels differ by more than tolerance; 1 when the sizes differ. With diff,
// a grey picture of the largest channel difference (x 4) is made beside.
double SrDifferentShare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance,
                        std::vector<uint8_t>* diff);

// 32-bit TGA of RGBA rows bottom-up; 0 or 1.
int SrWriteTga(const char* path, const std::vector<uint8_t>& rgba, int width, int height);
// Reads a TGA into RGBA rows bottom-up; 1 when it cannot be read or is not
// width x height.
int SrReadTga(const char* path, int width, int height, std::vector<uint8_t>* rgba);
