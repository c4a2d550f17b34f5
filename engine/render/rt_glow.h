// Passes that draw one rectangle over a whole target: the glow chain (a
// bloom over a floating-point copy of the scene), the two-pass blur of post
// effects and shadows, and the full-target quads.
#pragma once

#include "engine/render/rt_stack.h"

// Makes the set's four glow targets; 1 (no chain) when glow is not usable
// or the targets cannot all be made.
int RtCreateGlowChain(TargetSet* set);
// 1 when the set has no chain.
int RtDeleteGlowChain(TargetSet* set);
// Redirects drawing into the glow target of the current set and clears it
// to the colour given; the set, or null when glow is off (nothing changed).
TargetSet* RtBeginGlow(float red, float green, float blue);
// Bright pass, blur and composite of what was drawn since RtBeginGlow, then
// the glowing picture copied into the set's own target. 1 without a chain.
int RtApplyGlow(TargetSet* set);
// Blurs a texture into the destination through the temporary target (a
// horizontal, then a vertical pass). 1 without GLSL.
int RtBlurTarget(GLuint texture, RenderTarget* temporary, RenderTarget* destination);
// The full-target quad with a texture on unit 0 (negative: keep the bound
// one), linear filtering.
int RtDrawTexturedQuad(int texture);
// The full-target quad in the current colour, untextured.
int RtDrawQuad();
// As RtDrawTexturedQuad with the coordinates scaled by (s, t) and, when a
// mask texture is given, the alpha taken from it on unit 1.
int RtDrawTexturedQuadMatrix(int texture, GLuint mask, float s, float t);
