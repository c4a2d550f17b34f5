// Render targets and target sets over the FBO back end.
#include "engine/render/rt_target.h"

#include "engine/render/gl_front.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/rt_fbo.h"
#include "engine/render/rt_glow.h"
#include "engine/render/tex_object.h"

#include <cmath>

// Turns sizes and sample counts into render targets, each an FBO table handle with its texture,
// size and GL state. A set is built main target first, because that one alone decides success; the
// secondary and the glow chain follow as extras. The screenshot set and the screen target are
// globals reused from one request to the next. Reading and blitting work with whatever target the
// stack has on top, so a caller pushes the right one first.
ScreenTarget gScreenTarget;

int RtGlowUsable()
{
    return gRenderOptions.words[15].i && gGlCaps.glsl && gGlCaps.colorBufferFloat && gGlCaps.textureFloat;
}

int RtCreateTarget(RenderTarget* out, unsigned int texture, int width, int height, int cube, int samples,
                   int floatColour, int depth, int mipmapped)
{
    // Nothing can be made without a context, nor without frame buffers.
    if (!out || !gGlState || !gGlCaps.fbo)
        return 1;
    int id = 0;
    GLuint tex = texture;
    if (RtCreateFbo(&id, &tex, texture != 0, width, height, cube, samples, floatColour, depth, mipmapped) != 0)
        return 1;
    out->kind = RT_FBO;
    out->id = id;
    out->texture = tex;
    // Targets made here share the window's state record, so a switch between two of them leaves
    // gGlState pointing at the same place.
    out->state = &gWindowGlState;
    out->width = width;
    out->height = height;
    out->aspect = static_cast<float>(width) / static_cast<float>(height);
    return 0;
}

// The shadow mask it holds is read one texel per pixel, at the texel's
// centre: nearest filtering reads there what linear reads, with one fetch
// instead of four in every shadowed pixel.
int RtCreateSecondaryTarget(RenderTarget* out, int width, int height, int samples)
{
    if (RtCreateTarget(out, 0, width, height, 0, samples, 0, 1, 0) != 0)
        return 1;
    TexSetNearest(out->texture);
    return 0;
}

int RtDeleteTarget(RenderTarget* target)
{
    if (!target || target->kind != RT_FBO)
        return 0;
    // Emptied, so that a second delete cannot reach a record that took the
    // handle since.
    if (target->id)
        RtDeleteFbo(target->id);
    *target = RenderTarget{};
    return 0;
}

int RtCreateRenderTexture(TargetSet* set, unsigned int texture, int width, int height, int cube, int samples, int glow)
{
    // With glow wanted and usable, the main target is made without multisampling while the
    // secondary keeps the requested count: samples 4 gives main 0 and secondary 4. Without usable
    // glow both get 4.
    const int mainSamples = RtGlowUsable() && glow ? 0 : samples;
    if (RtCreateTarget(&set->main, texture, width, height, cube, mainSamples, 0, 1, 0) != 0)
        return 1;
    set->samples = samples;
    // A failure here is not passed on. The secondary then stays as it came in, so the set must
    // arrive empty for RtPushSecondary and RtGetSecondaryTexture to see that there is none.
    RtCreateSecondaryTarget(&set->secondary, set->main.width, set->main.height, samples);
    if (glow)
        RtCreateGlowChain(set);
    return 0;
}

int RtDeleteRenderTexture(TargetSet* set)
{
    RtDeleteTarget(&set->main);
    RtDeleteTarget(&set->secondary);
    RtDeleteGlowChain(set);
    return 0;
}

int RtCreateOffscreenTarget(TargetSet* set, int width, int height, int samples)
{
    // The same guard as in RtCreateTarget, needed again because the main target is made here
    // directly through RtCreateScreenFbo.
    if (!gGlState || !gGlCaps.fbo)
        return 1;
    int id = 0;
    if (RtCreateScreenFbo(&id, width, height, RtGlowUsable() ? 0 : samples) != 0)
        return 1;
    set->main = RenderTarget{
        RT_FBO, id, 0, &gWindowGlState, width, height, static_cast<float>(width) / static_cast<float>(height)};
    set->samples = samples;
    RtCreateSecondaryTarget(&set->secondary, width, height, samples);
    RtCreateGlowChain(set);
    return 0;
}

int RtDeleteOffscreenTarget(TargetSet* set)
{
    // The final wipe also zeroes main.id, which RtCreateOffscreen tests to tell whether an earlier
    // set is still held.
    RtDeleteGlowChain(set);
    RtDeleteTarget(&set->secondary);
    RtDeleteTarget(&set->main);
    *set = TargetSet{};
    return 0;
}

int RtCreateOffscreen(int width, int height, int samples)
{
    // A set left from an earlier shot is not leaked.
    if (gOffscreenTargets.main.id)
        RtDeleteOffscreenTarget(&gOffscreenTargets);
    return RtCreateOffscreenTarget(&gOffscreenTargets, width, height, samples);
}

int RtDeleteOffscreen()
{
    return RtDeleteOffscreenTarget(&gOffscreenTargets);
}

int RtCreateScreenTarget(int on)
{
    ScreenTarget& s = gScreenTarget;
    s.exists = 0;
    const RenderTarget* current = RtCurrent();
    if (!on || !current)
        return 0;
    // Shrinks one side of the window's size to reach the UI's shape. In a 1920x1080 window with
    // current aspect 16:9 and a 4:3 UI, the width becomes 1920 * 0.75 = 1440 and the height stays.
    // A 16:9 UI in a 1600x1200 window of aspect 4:3 keeps the width and gets height 900. Adding
    // 0.5 before the floor rounds to nearest.
    const float u = GlGetUiAspect(), a = current->aspect;
    const RenderTarget& w = gWindowTarget;
    int width = w.width, height = w.height;
    if (u < a)
        width = static_cast<int>(std::floor(w.width * u / a + 0.5f));
    else
        height = static_cast<int>(std::floor(w.height * a / u + 0.5f));
    s.stereoOverlay = s.pushed = s.placementSet = 0;
    // A screen target that cannot be made is absent: drawing the interface
    // into it would otherwise go nowhere.
    if (RtCreateTarget(&s.target, 0, width, height, 0, gWindowTargets.samples, 0, 0, 0) != 0)
        return 1;
    s.exists = 1;
    return 0;
}

int RtDeleteScreenTarget()
{
    ScreenTarget& s = gScreenTarget;
    if (s.exists)
        RtDeleteTarget(&s.target);
    s.exists = s.stereoOverlay = s.pushed = 0;
    return 0;
}

int RtReadPixels(int width, int height, uint8_t* pixels)
{
    // The buffer must hold width * height * 4 bytes, so 3x2 pixels need 24. Four-byte pixels leave
    // no row padding under GL's default pack alignment of 4.
    if (!gGlState || !pixels || width <= 0 || height <= 0)
        return 1;
    gGlProcs.glFlush();
    RtResolveCurrent();
    gGlProcs.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return 0;
}

int RtBlitToWindow(const RenderTarget* target, int x0, int y0, int x1, int y1, int straight)
{
    if (!target || target->kind != RT_FBO)
        return 0;
    const FboRecord* r = RtFboFind(target->id);
    const RenderTarget* current = RtCurrent();
    if (!r || !current || !gGlProcs.glBlitFramebufferEXT)
        return 1;
    GlExtProcs& p = gGlProcs;
    // Binds the source for reading only; the draw binding stays on the current target, which
    // receives the copy. Nearest filtering applies if the two sizes differ.
    p.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, r->frameBuffer);
    if (straight)
        p.glBlitFramebufferEXT(x0, y0, x1, y1, 0, 0, current->width, current->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        p.glBlitFramebufferEXT(x0, y1, x1, y0, 0, 0, current->width, current->height, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    p.glBindFramebufferEXT(GL_READ_FRAMEBUFFER_EXT, 0);
    return 0;
}
