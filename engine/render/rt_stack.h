// Render targets and the stack of targets being drawn into: the window's back
// buffer or a frame buffer object of the window's context, grouped into sets
// (a main target, a secondary of the same size and the glow chain). Pushing
// and popping switches the context, the bound frame buffer and gGlState.
#pragma once

#include "engine/render/gl_state.h"

// Pixel buffers are never made here (SDL makes none, and every driver that
// passes the GLSL check offers FBOs); the kind keeps its number.
enum RenderTargetKind {
    RT_WINDOW = 0,
    RT_FBO = 1,
    RT_PBUFFER = 2,
};

struct RenderTarget {
    int kind;
    int id;               // FBO table handle; 0 for the window and for a target not made
    unsigned int texture; // colour texture; 0 for the window and renderbuffer-only targets
    GlState* state;
    int width, height; // as requested
    float aspect;
};

struct TargetSet {
    int samples;
    RenderTarget main;
    RenderTarget secondary;
    int glowPresent;
    RenderTarget glowFull, glowHalf, glowQuarterA, glowQuarterB;
};

struct RtStackEntry {
    RenderTarget* target;
    RenderTarget* secondary; // may be null
    TargetSet* owner;        // may be null
};

constexpr int RT_STACK_SIZE = 10;

// The window's set: main = the window, secondary = the screen copy.
extern TargetSet gWindowTargets;
// The window target (gWindowTargets.main).
extern RenderTarget& gWindowTarget;
extern GlState gWindowGlState;
// The off-screen set of high-resolution screenshots.
extern TargetSet gOffscreenTargets;

// Copies the entry to the top and makes it current; 0, or 1 when the stack
// is full or the entry has no target.
int RtPush(const RtStackEntry* entry);
// Pops the top entry; the one below becomes current, or no context at all.
// 0, or 1 when the stack is empty.
int RtPop();
// The target on top, or null.
RenderTarget* RtCurrent();
// The entry on top, or null.
const RtStackEntry* RtCurrentEntry();
int RtStackDepth();
// Empties the stack without touching any context.
void RtResetStack();

int RtPushTarget(RenderTarget* target);
int RtPushRenderTexture(TargetSet* set);
// Pushes the current entry's secondary target; 1 when it has none.
int RtPushSecondary();
int RtBindOffscreen();
// Face 0..5 of a cube target (+X, -X, +Y, -Y, +Z, -Z); -1 none.
int RtSelectFace(int face);
// Multisample resolve of the current target.
int RtResolveCurrent();
int RtUnbind();
int RtResolveAndPop();
// Texture of the current entry's secondary target, 0 without one.
unsigned int RtGetSecondaryTexture();
