// 2D drawing and dialogs as the engine's start-up, main loop, frame tick and shutdown
// call it, by the names the subsystem gives them. Until the subsystem is
// built these land on the least bodies beside this header, which do just
// enough for the engine to start, run and stop; the subsystem's own sources
// replace both.
#pragma once

#include <cstdint>

void GuiUpdate(int elapsedMs);
void GuiDraw();
int FntLoad(int* handle, const char* file);
void FntRelease(int handle);
int FntTextWidth(float* width, int font, float size, const char* text);
int FntDrawText(int font, float x, float y, float size, uint32_t colour, const char* text);
void DrwRectFilled(float x1, float y1, float x2, float y2, uint32_t colour);
void DrwRectOutline(float x1, float y1, float x2, float y2, uint32_t colour);
