// 2D drawing and dialogs until they are built: no fonts, nothing drawn.
#include "engine/gui/gui_seams.h"

void GuiUpdate(int) {}

void GuiDraw() {}

int FntLoad(int* handle, const char*)
{
    *handle = 0;
    return 1;
}

void FntRelease(int) {}

int FntTextWidth(float* width, int, float, const char*)
{
    *width = 0;
    return 1;
}

int FntDrawText(int, float, float, float, uint32_t, const char*)
{
    return 1;
}

void DrwRectFilled(float, float, float, float, uint32_t) {}

void DrwRectOutline(float, float, float, float, uint32_t) {}
