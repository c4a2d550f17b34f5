// Making and deleting render targets and target sets: render textures, the
// off-screen sets of screenshots and extra monitors, the screen target the
// 2D interface goes into under VR, the cube render textures the game asks
// for by engine call, and reading or copying a target's picture.
#pragma once

#include "engine/render/rt_stack.h"

#include <cstdint>

struct ScreenTarget {
    int exists;
    int stereoOverlay; // the 2D interface goes into the target (GlSetStereo)
    int pushed;        // pushed at the end of this frame's 3D drawing
    RenderTarget target;
    int placementSet;
    float placement[16]; // the virtual screen's matrix (GlSetHeadMatrix)
    float placementWidth;
};
extern ScreenTarget gScreenTarget;

// A cube render texture: the owner instance's surroundings as a dynamic
// reflection, refreshed by the frame render.
struct RenderTexture {
    int size;
    int owner; // model instance handle; 0 none
    // Written by the frame render.
    int refresh;
    int keep;
    int farFromAllViews;
    float nearness;
    float position[3];
    // Written by the cube render.
    float lastPosition[3];
    int rendered;
    TargetSet set;
};

// Glow can be had: asked for by the game (options word 15) and offered by
// the driver (GLSL, float colour buffers and textures).
int RtGlowUsable();

// A texture target; texture non-zero is used as the colour texture. 0, or 1
// with the target untouched.
int RtCreateTarget(RenderTarget* out, unsigned int texture, int width, int height, int cube, int samples,
                   int floatColour, int depth, int mipmapped);
// A set's secondary target, of its main target's size, with depth.
int RtCreateSecondaryTarget(RenderTarget* out, int width, int height, int samples);
// Deletes what the target holds and empties it; the window is left alone.
int RtDeleteTarget(RenderTarget* target);
int RtCreateRenderTexture(TargetSet* set, unsigned int texture, int width, int height, int cube, int samples, int glow);
int RtDeleteRenderTexture(TargetSet* set);
// A set whose main target holds renderbuffers only.
int RtCreateOffscreenTarget(TargetSet* set, int width, int height, int samples);
int RtDeleteOffscreenTarget(TargetSet* set);
// The high-resolution screenshot's set.
int RtCreateOffscreen(int width, int height, int samples);
int RtDeleteOffscreen();
// on 1: a 2D target of the UI's shape inside the current target; absent when
// off or when it cannot be made.
int RtCreateScreenTarget(int on);
int RtDeleteScreenTarget();

// The current target's lower-left width x height pixels as R, G, B, A rows
// bottom-up, after its multisample resolve.
int RtReadPixels(int width, int height, uint8_t* pixels);
// Copies the source rectangle of an FBO target over the whole current
// target; straight 0 reverses the rows. 0 (nothing) for other kinds, 1 for
// an FBO that does not exist.
int RtBlitToWindow(const RenderTarget* target, int x0, int y0, int x1, int y1, int straight);

// Engine calls 206..208.
int RtCreateRenderTextureObj(int* handle, int size);
int RtSetRenderTextureFlag(int handle, int instance);
int RtDeleteRenderTextureObj(int handle);
// The record, or null.
RenderTexture* RtFindRenderTexture(int handle);
int RtRenderTextureCount();

// Renderer start and stop, and the context-loss pair.
void RtInitRenderTextures();
void RtShutdownRenderTextures();
void RtReleaseRenderTextures();
void RtUploadRenderTextures();
