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

// The gathered run: one texture, one kind, drawn with identity matrices in
// the 2D state. A fixed block: the HUD draws a few hundred points a frame and
// a full block only means one more primitive.
constexpr int BATCH_POINTS = 4096;
static struct {
    DrwVertex points[BATCH_POINTS];
    int count;
    int kind;
    int textured;
    int texture;
    int on;
    // -1 until a session's first run set the matrices and state; then the
    // texturing (0 or 1) it left set.
    int sessionState = -1;
} sBatch;

void DrwSendVertices(unsigned primitive, const DrwVertex* points, int count, int textured)
{
    GlExtProcs& p = gGlProcs;
    p.glBegin(primitive);
    for (int i = 0; i < count; i++) {
        const DrwVertex& v = points[i];
        DrwSendColor(v.colour);
        if (textured)
            p.glTexCoord2f(v.u, v.v);
        p.glVertex3f(v.x, v.y, v.z);
    }
    p.glEnd();
}

// Each run is drawn in the identity matrices and the 2D state. While
// batching nothing else draws, so a session sets them once (again only when
// texturing changes) and leaves the depth test off until it ends; drawn at
// once, a run leaves the depth test on as every primitive always did.
static void DrawRun()
{
    const int count = sBatch.count;
    sBatch.count = 0;
    if (count == 0 || !gGlState)
        return;
    if (sBatch.sessionState < 0)
        DrwLoadIdentity();
    if (sBatch.sessionState != sBatch.textured)
        DrwSet2DState(sBatch.textured);
    if (sBatch.textured)
        GlBindTexture(sBatch.texture);
    GlExtProcs& p = gGlProcs;
    const int outline = sBatch.kind != DRW_RUN_QUADS;
    if (outline)
        p.glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    DrwSendVertices(sBatch.kind == DRW_RUN_LINES ? GL_LINES : GL_QUADS, sBatch.points, count, sBatch.textured);
    if (outline)
        p.glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    if (sBatch.on) {
        sBatch.sessionState = sBatch.textured;
    } else {
        GlSetDepthTestOff(0);
        sBatch.sessionState = -1;
    }
}

// After a flush others may draw: the state is left as a primitive drawn at
// once leaves it, and the next run sets its own again.
void DrwFlush()
{
    DrawRun();
    if (sBatch.sessionState >= 0 && gGlState)
        GlSetDepthTestOff(0);
    sBatch.sessionState = -1;
}

int DrwBatchSet(int on)
{
    DrwFlush();
    const int was = sBatch.on;
    sBatch.on = on ? 1 : 0;
    return was;
}

int DrwBatching()
{
    return sBatch.on;
}

DrwVertex* DrwBatchReserve(int kind, int textured, int texture, int count)
{
    if (!gGlState || count < 1 || count > BATCH_POINTS)
        return nullptr;
    if (sBatch.count > 0 && (kind != sBatch.kind || textured != sBatch.textured ||
                             (textured && texture != sBatch.texture) || sBatch.count + count > BATCH_POINTS))
        DrawRun();
    sBatch.kind = kind;
    sBatch.textured = textured;
    sBatch.texture = texture;
    DrwVertex* at = &sBatch.points[sBatch.count];
    sBatch.count += count;
    return at;
}

void DrwBatchCommit()
{
    if (!sBatch.on)
        DrawRun();
}

// (0, 0) is the target's top-left corner, (1, 1) its bottom-right.
static DrwVertex RawPoint(float x, float y, float u, float v, UiColor colour)
{
    return DrwVertex{2 * x - 1, 1 - 2 * y, 0.5f, u, v, colour};
}

// One primitive of n raw points, gathered.
static void RawShape(int kind, const float* xs, const float* ys, int n, UiColor colour)
{
    DrwVertex* out = DrwBatchReserve(kind, 0, 0, n);
    if (!out)
        return;
    for (int i = 0; i < n; i++)
        out[i] = RawPoint(xs[i], ys[i], 0, 0, colour);
    DrwBatchCommit();
}

// Every rectangle sends (x1, y1), (x1, y2), (x2, y2), (x2, y1).
static void RawRect(float x1, float y1, float x2, float y2, UiColor colour, int kind)
{
    const float xs[4] = {x1, x1, x2, x2}, ys[4] = {y1, y2, y2, y1};
    RawShape(kind, xs, ys, 4, colour);
}

int DrwQuadRaw(float x1, float y1, float x2, float y2, UiColor colour)
{
    RawRect(x1, y1, x2, y2, colour, DRW_RUN_QUADS);
    return 0;
}

int DrwRectFilled(float x1, float y1, float x2, float y2, UiColor colour)
{
    DrwLetterboxRect(&x1, &y1, &x2, &y2);
    return DrwQuadRaw(x1, y1, x2, y2, colour);
}

int DrwRectOutlineRaw(float x1, float y1, float x2, float y2, UiColor colour)
{
    RawRect(x1, y1, x2, y2, colour, DRW_RUN_OUTLINES);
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
    RawShape(DRW_RUN_LINES, xs, ys, 2, colour);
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
    RawShape(DRW_RUN_QUADS, xs, ys, 4, colour);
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
    DrwVertex* out = DrwBatchReserve(DRW_RUN_QUADS, 1, s->frames[0].texture, 4);
    if (!out)
        return 0;
    // Top-left, bottom-left, bottom-right, top-right of the whole image.
    const float u[4] = {s->umin, s->umin, s->umax, s->umax};
    const float v[4] = {s->vmax, s->vmin, s->vmin, s->vmax};
    for (int i = 0; i < 4; i++)
        out[i] = RawPoint(quad[3 * i], quad[3 * i + 1], u[i], v[i], colour);
    DrwBatchCommit();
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
    // In the caller's matrices: whatever was gathered goes first.
    DrwFlush();
    DrwSet2DState(0);
    const DrwVertex points[4] = {
        {x1, y1, z, 0, 0, colour}, {x1, y2, z, 0, 0, colour}, {x2, y2, z, 0, 0, colour}, {x2, y1, z, 0, 0, colour}};
    DrwSendVertices(GL_QUADS, points, 4, 0);
    GlSetDepthTestOff(0);
    return 0;
}
