// Screen aspect, UI rectangle, scissors and clears.
#include "engine/render/gl_screen_ratio.h"

#include "engine/render/gl_front.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"

#include <initializer_list>

// Keeps the shape of the picture apart from that of the interface, and turns rectangles given as
// fractions of a render target into pixel scissors and viewports. GlUpdateAspect derives the
// window's aspect and hands it to the glow targets; the UI functions then centre the interface
// inside such a shape. Nothing here watches the window, so GlUpdateAspect has to be called after
// its size or mode changes. The depth clears and the viewport fill go through the state setters
// and need a current GL state record.
int gAspectMode;
// Stays above zero, as GlSetUiAspect refuses other values, so it can be divided by.
static float sUiAspect = 4.0f / 3.0f;

float GlGetUiAspect()
{
    return sUiAspect;
}

// A mode outside 0 to 5 is stored, but leaves the full-screen aspect as it was.
int GlSetAspectMode(int mode)
{
    gAspectMode = mode;
    return GlUpdateAspect();
}

int GlSetUiAspect(float ratio)
{
    // A layout without a usable ratio keeps the interface's shape.
    if (ratio > 0)
        sUiAspect = ratio;
    return 0;
}

int GlUpdateAspect()
{
    RenderTarget& w = gWindowTarget;
    // In a window the shape follows the pixel size and gAspectMode is ignored. A height of 0 keeps
    // the last aspect.
    if (gWindowMode == WINDOW_MODE_WINDOWED) {
        if (w.height > 0)
            w.aspect = static_cast<float>(w.width) / static_cast<float>(w.height);
    } else {
        // Indexed by mode; entry 0 only fills the place of the measured mode. Mode 3 gives 5:3
        // whatever the resolution, which suits a display that stretches its picture.
        static const float kAspects[] = {0, 4.0f / 3.0f, 16.0f / 9.0f, 5.0f / 3.0f, 1.6f, 1.25f};
        if (gAspectMode == 0 && w.height > 0)
            w.aspect = static_cast<float>(w.width) / static_cast<float>(w.height);
        else if (gAspectMode >= 1 && gAspectMode <= 5)
            w.aspect = kAspects[gAspectMode];
    }
    // They take the window's aspect rather than one worked out from their own sizes.
    if (gWindowTargets.glowPresent) {
        for (RenderTarget* g : {&gWindowTargets.glowFull, &gWindowTargets.glowHalf, &gWindowTargets.glowQuarterA,
                                &gWindowTargets.glowQuarterB})
            g->aspect = w.aspect;
    }
    return 0;
}

int GlGetUiRect(float* x1, float* y1, float* x2, float* y2)
{
    const float u = sUiAspect;
    // Before an aspect is known the interface's own is used, which yields the full rectangle.
    const float s = gWindowTarget.aspect > 0 ? gWindowTarget.aspect : u;
    // A 4:3 interface on a 16:9 screen has u / s = 0.75, so x runs from 0.125 to 0.875 and y from
    // 0 to 1.
    if (u < s) {
        *x1 = (1 - u / s) / 2;
        *y1 = 0;
        *x2 = *x1 + u / s;
        *y2 = 1;
    } else {
        *x1 = 0;
        *y1 = (1 - s / u) / 2;
        *x2 = 1;
        *y2 = *y1 + s / u;
    }
    return 0;
}

int GlSetScissorUi(float x1, float y1, float x2, float y2)
{
    const RenderTarget* t = RtCurrent();
    if (!t)
        return 1;
    const float a = t->aspect, u = sUiAspect;
    // Centres as GlGetUiRect does, but by the current target's aspect. With g = 0.75, x values 0
    // and 1 become 0.125 and 0.875.
    if (a > u) {
        const float g = u / a;
        x1 = g * x1 + (1 - g) / 2;
        x2 = g * x2 + (1 - g) / 2;
    } else {
        const float f = a / u;
        y1 = f * y1 + (1 - f) / 2;
        y2 = f * y2 + (1 - f) / 2;
    }
    return GlSetScissorRaw(x1, y1, x2, y2);
}

int GlSetScissorRaw(float x1, float y1, float x2, float y2)
{
    const RenderTarget* t = RtCurrent();
    if (!t)
        return 1;
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    gGlProcs.glEnable(GL_SCISSOR_TEST);
    // GL counts rows from the bottom while y here runs down from the top. On a target 600 high, y
    // from 0 to 0.25 gives a lower edge of 450 and a height of 150.
    gGlProcs.glScissor(static_cast<GLint>(w * x1), static_cast<GLint>((1.0 - y2) * h),
                       static_cast<GLsizei>((x2 - x1) * w), static_cast<GLsizei>((y2 - y1) * h));
    return 0;
}

int GlClearScissor()
{
    gGlProcs.glDisable(GL_SCISSOR_TEST);
    return 0;
}

// Depth test and writes must be on for a depth clear to reach the buffer.
static void DepthOn()
{
    GlSetDepthTestOff(0);
    GlSetDepthWriteOff(0);
}

int GlClearColorDepth()
{
    DepthOn();
    gGlProcs.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    return 0;
}

int GlClearColorOnly()
{
    gGlProcs.glClear(GL_COLOR_BUFFER_BIT);
    return 0;
}

int GlClearDepthOnly()
{
    DepthOn();
    gGlProcs.glClear(GL_DEPTH_BUFFER_BIT);
    return 0;
}

// Fills only part of the target, which glClear cannot do by viewport, so a quad is drawn. Here y
// counts from the bottom, unlike in GlSetScissorRaw. The viewport and identity matrices stay set
// afterwards.
int GlSetViewportFill(float x, float y, float width, float height)
{
    const RenderTarget* t = RtCurrent();
    if (!t)
        return 1;
    GlExtProcs& p = gGlProcs;
    const float w = static_cast<float>(t->width), h = static_cast<float>(t->height);
    p.glViewport(static_cast<GLint>(w * x), static_cast<GLint>(h * y), static_cast<GLsizei>(w * width),
                 static_cast<GLsizei>(h * height));
    GlSetLighting(0);
    GlSetBlend(0);
    GlDisableTexUnits(0);
    DepthOn();
    p.glMatrixMode(GL_MODELVIEW);
    p.glLoadIdentity();
    p.glMatrixMode(GL_PROJECTION);
    p.glLoadIdentity();
    const float* c = gGlState->clearColor;
    // The quad lies on the far plane, so it must pass against any stored depth; it then resets
    // that depth along with the colour.
    p.glDepthFunc(GL_ALWAYS);
    // The corners run counter-clockwise, the front face in the default state, so culling does not
    // drop the quad.
    p.glBegin(GL_QUADS);
    p.glColor3f(c[0], c[1], c[2]);
    p.glVertex3f(-1, 1, 1);
    p.glVertex3f(-1, -1, 1);
    p.glVertex3f(1, -1, 1);
    p.glVertex3f(1, 1, 1);
    p.glEnd();
    // Puts back the comparison set by GlInitDefaultState.
    p.glDepthFunc(GL_LEQUAL);
    return 0;
}

// Rows arrive bottom first at four bytes a pixel, so pixels must hold width * height * 4 bytes.
int GlReadBackBuffer(int width, int height, uint8_t* pixels)
{
    if (!gGlState || !pixels || width <= 0 || height <= 0)
        return 1;
    gGlProcs.glReadBuffer(GL_BACK);
    gGlProcs.glFlush();
    gGlProcs.glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    return 0;
}
