// Screen aspect and UI area: the 3D views use the screen's shape, the
// interface the largest centred rectangle of its own shape; also scissors in
// UI coordinates, the clears and the read-back of the frame.
#pragma once

#include <cstdint>

extern int gAspectMode;
// The interface's shape; the game module keeps its own copy under the name
// the renderer would use, so the engine's lives in this module.
float GlGetUiAspect();

int GlSetAspectMode(int mode);
int GlSetUiAspect(float ratio);
int GlUpdateAspect();
int GlSetScissorUi(float x1, float y1, float x2, float y2);
int GlSetScissorRaw(float x1, float y1, float x2, float y2);
int GlClearScissor();
int GlClearColorDepth();
int GlClearColorOnly();
int GlClearDepthOnly();
int GlSetViewportFill(float x, float y, float width, float height);
