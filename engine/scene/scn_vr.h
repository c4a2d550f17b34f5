// The VR screen overlay: while VR stereo is on, the 2D interface is drawn
// into the screen target, and at presentation that target is shown in every
// eye as a virtual screen floating in the scene.
#pragma once

// The corners of the virtual screen in world space, in drawing order
// (top-left, bottom-left, bottom-right, top-right) for the eye slots of the
// chosen view; the screen target's placement wins when set.
struct FrameSlots;
void ScnVrScreenCorners(const FrameSlots* eyes, float out[4][3]);
// Draws the screen target into every eye view; 1 when no view is usable.
int ScnRenderVrEyes();
