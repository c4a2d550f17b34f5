// UI space mapping and the 2D primitives.
#include "engine/gui/drw_prim.h"

#include "engine/gui/spr_sprite.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/rt_stack.h"

float DrwTargetAspect()
{
    const RenderTarget* t = RtCurrent();
    return t && t->aspect > 0 ? t->aspect : GlGetUiAspect();
}

void DrwLetterboxPoint(float* x, float* y)
{
    const float u = GlGetUiAspect(), s = DrwTargetAspect();
    if (s > u) {
        const float g = u / s;
        *x = g * *x + (1 - g) / 2;
    } else {
        const float f = s / u;
        *y = f * *y + (1 - f) / 2;
    }
}

void DrwLetterboxRect(float* x1, float* y1, float* x2, float* y2)
{
    DrwLetterboxPoint(x1, y1);
    DrwLetterboxPoint(x2, y2);
}

void DrwSet2DState(int textured)
{
    GlSetLighting(0);
    GlSetDepthTestOff(1);
    GlSetAlphaTest(0, 0);
    GlSetBlend(1);
    GlDisableTexUnits(textured ? 1 : 0);
}

void DrwLoadIdentity()
{
    gGlProcs.glMatrixMode(GL_PROJECTION);
    gGlProcs.glLoadIdentity();
    gGlProcs.glMatrixMode(GL_MODELVIEW);
    gGlProcs.glLoadIdentity();
}

void DrwSendColor(UiColor colour)
{
    gGlProcs.glColor4ub(static_cast<GLubyte>(colour), static_cast<GLubyte>(colour >> 8),
                        static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 24));
}

// (0, 0) is the target's top-left corner, (1, 1) its bottom-right.
static void RawVertex(float x, float y)
{
    gGlProcs.glVertex3f(2 * x - 1, 1 - 2 * y, 0.5f);
}

// One primitive of n raw points with identity matrices, in the 2D state,
// rasterised as polygonMode; the depth test on again afterwards.
static void RawShape(GLenum primitive, const float* xs, const float* ys, int n, UiColor colour, GLenum polygonMode)
{
    if (!gGlState)
        return;
    DrwLoadIdentity();
    DrwSet2DState(0);
    GlExtProcs& p = gGlProcs;
    if (polygonMode != GL_FILL)
        p.glPolygonMode(GL_FRONT_AND_BACK, polygonMode);
    p.glBegin(primitive);
    for (int i = 0; i < n; i++) {
        DrwSendColor(colour);
        RawVertex(xs[i], ys[i]);
    }
    p.glEnd();
    if (polygonMode != GL_FILL)
        p.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    GlSetDepthTestOff(0);
}

// Every rectangle sends (x1, y1), (x1, y2), (x2, y2), (x2, y1).
static void RawRect(float x1, float y1, float x2, float y2, UiColor colour, GLenum polygonMode)
{
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y2, y1};
    RawShape(GL_QUADS, xs, ys, 4, colour, polygonMode);
}

int DrwQuadRaw(float x1, float y1, float x2, float y2, UiColor colour)
{
    RawRect(x1, y1, x2, y2, colour, GL_FILL);
    return 0;
}

int DrwRectFilled(float x1, float y1, float x2, float y2, UiColor colour)
{
    DrwLetterboxRect(&x1, &y1, &x2, &y2);
    return DrwQuadRaw(x1, y1, x2, y2, colour);
}

int DrwRectOutlineRaw(float x1, float y1, float x2, float y2, UiColor colour)
{
    RawRect(x1, y1, x2, y2, colour, GL_LINE);
    return 0;
}

int DrwRectOutline(float x1, float y1, float x2, float y2, UiColor colour)
{
    DrwLetterboxRect(&x1, &y1, &x2, &y2);
    return DrwRectOutlineRaw(x1, y1, x2, y2, colour);
}

int DrwLineRaw(float x1, float y1, float x2, float y2, UiColor colour)
{
    const float xs[2] = {x1, x2}, ys[2] = {y1, y2};
    RawShape(GL_LINES, xs, ys, 2, colour, GL_LINE);
    return 0;
}

int DrwLine(float x1, float y1, float x2, float y2, UiColor colour)
{
    DrwLetterboxRect(&x1, &y1, &x2, &y2);
    return DrwLineRaw(x1, y1, x2, y2, colour);
}

int DrwPolyRaw(const float* quad, UiColor colour)
{
    if (!quad)
        return 1;
    const float xs[4] = {quad[0], quad[3], quad[6], quad[9]}, ys[4] = {quad[1], quad[4], quad[7], quad[10]};
    RawShape(GL_QUADS, xs, ys, 4, colour, GL_FILL);
    return 0;
}

// The quad with each point's x and y corrected; z kept as given.
static void CorrectQuad(const float* quad, float* out)
{
    for (int i = 0; i < DRW_QUAD_FLOATS; i++)
        out[i] = quad[i];
    for (int i = 0; i < 4; i++)
        DrwLetterboxPoint(&out[3 * i], &out[3 * i + 1]);
}

int DrwPoly(const float* quad, UiColor colour)
{
    if (!quad)
        return 1;
    float corrected[DRW_QUAD_FLOATS];
    CorrectQuad(quad, corrected);
    return DrwPolyRaw(corrected, colour);
}

int DrwTexQuadRaw(int sprite, const float* quad, UiColor colour)
{
    const Sprite* s = SprFind(sprite);
    if (!s || !s->frames || !quad)
        return 1;
    if (!gGlState)
        return 0;
    DrwLoadIdentity();
    DrwSet2DState(1);
    GlBindTexture(s->frames[0].texture);
    // Top-left, bottom-left, bottom-right, top-right of the whole image.
    const float u[4] = {s->umin, s->umin, s->umax, s->umax};
    const float v[4] = {s->vmax, s->vmin, s->vmin, s->vmax};
    gGlProcs.glBegin(GL_QUADS);
    for (int i = 0; i < 4; i++) {
        DrwSendColor(colour);
        gGlProcs.glTexCoord2f(u[i], v[i]);
        RawVertex(quad[3 * i], quad[3 * i + 1]);
    }
    gGlProcs.glEnd();
    GlSetDepthTestOff(0);
    return 0;
}

int DrwTexQuad(int sprite, const float* quad, UiColor colour)
{
    if (!quad)
        return 1;
    float corrected[DRW_QUAD_FLOATS];
    CorrectQuad(quad, corrected);
    return DrwTexQuadRaw(sprite, corrected, colour);
}

int DrwRectRaw(float x1, float y1, float x2, float y2, float z, UiColor colour)
{
    if (!gGlState)
        return 0;
    DrwSet2DState(0);
    GlExtProcs& p = gGlProcs;
    p.glBegin(GL_QUADS);
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y2, y1};
    for (int i = 0; i < 4; i++) {
        DrwSendColor(colour);
        p.glVertex3f(xs[i], ys[i], z);
    }
    p.glEnd();
    GlSetDepthTestOff(0);
    return 0;
}
