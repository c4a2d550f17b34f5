// The render-target stack in its window-only form: drawing goes to the target
// on top, and pushing or popping switches the current context and gGlState
// with it. Off-screen targets join when they are built.
#pragma once

#include "engine/render/gl_state.h"

enum RenderTargetKind {
    RT_NONE = 0,
    RT_WINDOW = 1,
};

struct RenderTarget {
    int kind;
    int width, height;
    float aspect;
    int samples;
    GlState* state;
};

constexpr int RT_STACK_SIZE = 10;

// The main window's target and the record of its context.
extern RenderTarget gWindowTarget;
extern GlState gWindowGlState;

// Makes the target current; 0, or 1 when the stack is full.
int RtPush(RenderTarget* target);
// Pops the top target; the one below becomes current, or none.
int RtPop();
// The target on top, or null.
RenderTarget* RtCurrent();
// Empties the stack without touching any context.
void RtResetStack();
