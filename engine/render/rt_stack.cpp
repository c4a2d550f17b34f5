// Window-only render-target stack.
#include "engine/render/rt_stack.h"

#include "engine/render/dsp_display.h"

RenderTarget gWindowTarget;
GlState gWindowGlState;

static struct {
    RenderTarget* stack[RT_STACK_SIZE];
    int depth;
} sRt;

static void MakeCurrent(RenderTarget* target)
{
    if (!target) {
        GlClearCurrent();
        gGlState = nullptr;
        return;
    }
    GlMakeWindowCurrent();
    gGlState = target->state;
}

int RtPush(RenderTarget* target)
{
    if (!target || sRt.depth >= RT_STACK_SIZE)
        return 1;
    sRt.stack[sRt.depth++] = target;
    MakeCurrent(target);
    return 0;
}

int RtPop()
{
    if (sRt.depth == 0)
        return 1;
    sRt.depth--;
    MakeCurrent(sRt.depth ? sRt.stack[sRt.depth - 1] : nullptr);
    return 0;
}

RenderTarget* RtCurrent()
{
    return sRt.depth ? sRt.stack[sRt.depth - 1] : nullptr;
}

void RtResetStack()
{
    sRt.depth = 0;
}
