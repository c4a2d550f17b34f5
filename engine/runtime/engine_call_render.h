// Engine calls of the renderer core that need more than forwarding.
#pragma once

#include "engine/render/dsp_display.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_front.h"
#include "engine/render/rt_target.h"
#include "engine/render/tex_cache.h"
#include "engine/render/tex_object.h"
#include "engine/render/vr_output.h"

// 58: the aspect mode; the UI area that results becomes the mouse's area.
int EcGlSetAspectModeRender(int mode);
// 73 and 74: the game module's lists hold 5 depths and 19 refresh rates.
int EcDspListDepths(int width, int height, int* count, int* values);
int EcDspListRefreshRates(int width, int height, int bpp, int* count, int* values);
