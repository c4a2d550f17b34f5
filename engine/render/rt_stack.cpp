// The render-target stack: every target lives in the window's context, so a
// switch is a frame-buffer binding, and the context itself changes only when
// the stack fills from empty or empties.
#include "engine/render/rt_stack.h"

#include "engine/render/dsp_display.h"
#include "engine/render/rt_fbo.h"

TargetSet gWindowTargets;
RenderTarget& gWindowTarget = gWindowTargets.main;
GlState gWindowGlState;
TargetSet gOffscreenTargets;

static struct {
    RtStackEntry stack[RT_STACK_SIZE];
    int depth;
} sRt;

int RtPush(const RtStackEntry* entry)
{
    if (!entry || !entry->target || sRt.depth >= RT_STACK_SIZE)
        return 1;
    const RtStackEntry* below = sRt.depth ? &sRt.stack[sRt.depth - 1] : nullptr;
    sRt.stack[sRt.depth] = *entry;
    RenderTarget* t = entry->target;
    if (t->kind == RT_FBO) {
        if (!below)
            GlMakeWindowCurrent();
        RtFboBind(t->id);
    } else {
        GlMakeWindowCurrent();
        // The window over a frame buffer must draw into the window, not the
        // frame buffer that is still bound.
        if (below && below->target->kind == RT_FBO)
            gGlProcs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    }
    sRt.depth++;
    gGlState = t->state;
    return 0;
}

int RtPop()
{
    if (sRt.depth == 0)
        return 1;
    sRt.depth--;
    RtStackEntry popped = sRt.stack[sRt.depth];
    sRt.stack[sRt.depth] = RtStackEntry{};
    if (sRt.depth == 0) {
        GlClearCurrent();
        gGlState = nullptr;
        return 0;
    }
    RenderTarget* t = sRt.stack[sRt.depth - 1].target;
    if (t->kind == RT_FBO)
        RtFboBind(t->id);
    else if (popped.target->kind == RT_FBO)
        gGlProcs.glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    gGlState = t->state;
    return 0;
}

RenderTarget* RtCurrent()
{
    return sRt.depth ? sRt.stack[sRt.depth - 1].target : nullptr;
}

const RtStackEntry* RtCurrentEntry()
{
    return sRt.depth ? &sRt.stack[sRt.depth - 1] : nullptr;
}

int RtStackDepth()
{
    return sRt.depth;
}

void RtResetStack()
{
    for (RtStackEntry& e : sRt.stack)
        e = RtStackEntry{};
    sRt.depth = 0;
}

// A secondary target that was never made is no secondary at all.
static RenderTarget* Made(RenderTarget* t)
{
    return t && t->kind == RT_FBO && t->id != 0 ? t : nullptr;
}

int RtPushTarget(RenderTarget* target)
{
    const RtStackEntry e{target, nullptr, nullptr};
    return RtPush(&e);
}

int RtPushRenderTexture(TargetSet* set)
{
    if (!set)
        return 1;
    const RtStackEntry e{&set->main, &set->secondary, set};
    return RtPush(&e);
}

int RtPushSecondary()
{
    const RtStackEntry* top = RtCurrentEntry();
    RenderTarget* secondary = top ? Made(top->secondary) : nullptr;
    if (!secondary || RtPushTarget(secondary) != 0)
        return 1;
    RtSelectFace(-1);
    return 0;
}

int RtBindOffscreen()
{
    const RtStackEntry e{&gOffscreenTargets.main, &gOffscreenTargets.secondary, &gOffscreenTargets};
    if (RtPush(&e) != 0)
        return 1;
    RtSelectFace(-1);
    return 0;
}

int RtSelectFace(int face)
{
    const RenderTarget* t = RtCurrent();
    if (!t || t->kind != RT_FBO)
        return 0;
    // No face leaves an FBO as it is.
    if (face == -1)
        return 0;
    return RtFboSelectFace(t->id, face);
}

int RtResolveCurrent()
{
    const RenderTarget* t = RtCurrent();
    if (t && t->kind == RT_FBO)
        return RtFboResolve(t->id);
    return 0;
}

int RtUnbind()
{
    return RtPop();
}

int RtResolveAndPop()
{
    RtResolveCurrent();
    return RtUnbind();
}

unsigned int RtGetSecondaryTexture()
{
    const RtStackEntry* top = RtCurrentEntry();
    const RenderTarget* secondary = top ? Made(top->secondary) : nullptr;
    return secondary ? secondary->texture : 0;
}
