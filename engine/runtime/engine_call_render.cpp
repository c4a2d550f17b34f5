// Renderer engine calls with an argument of the engine's own.
#include "engine/runtime/engine_call_render.h"

#include "engine/input/input.h"
#include "engine/runtime/engine_call_cases.h"

// Room of the game module's depth and refresh-rate lists.
static const int kDepthRoom = 5;
static const int kRefreshRoom = 19;

int EcGlSetAspectModeRender(int mode)
{
    return EcGlSetAspectMode<GlSetAspectMode, GlGetUiRect, InpSetMouseRect>(mode);
}

int EcDspListDepths(int width, int height, int* count, int* values)
{
    return DspListDepths(width, height, count, values, kDepthRoom);
}

int EcDspListRefreshRates(int width, int height, int bpp, int* count, int* values)
{
    return DspListRefreshRates(width, height, bpp, count, values, kRefreshRoom);
}
