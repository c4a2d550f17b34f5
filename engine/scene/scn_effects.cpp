// Post effects of the views: effect files, the quads and trail segments the
// game sends each frame, their drawing and the image checksums.
#include "engine/scene/scn_effects.h"

#include "engine/core/cfg_file.h"
#include "engine/core/checksum.h"
#include "engine/core/mem.h"
#include "engine/core/str.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/img_file.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_target.h"
#include "engine/render/shd_programs.h"
#include "engine/render/tex_object.h"
#include "engine/scene/fx_quads.h"
#include "engine/scene/scn_render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Capacity of the trail's vertex buffer in quads, one quad per segment. ScnEffectDrawTrail flushes
// at this count, so 1200 segments go out as batches of 500, 500 and 200.
constexpr int kTrailQuads = 500;

// Starts with every hook null. Callers test a hook before using it: without one a load or checksum
// fails and a draw is skipped.
static ScnEffectSpriteHooks sHooks;

void ScnEffectSetSpriteHooks(const ScnEffectSpriteHooks* hooks)
{
    // The table is copied, so the caller's struct need not outlive the call; null clears every
    // hook.
    sHooks = hooks ? *hooks : ScnEffectSpriteHooks{};
}

// Gives null for an unused view or an index out of range; the range tests come first so that
// gViews is never indexed with a bad view. An empty slot is still returned, so callers check type
// themselves, 0 meaning empty.
static PostEffect* Slot(int view, int slot)
{
    if (view < 0 || view >= SCN_VIEW_COUNT || slot < 0 || slot > 1 || !gViews[view].used)
        return nullptr;
    return &gViews[view].effects[slot];
}

// folder + file into path (STR_PATH_SIZE bytes); 1 when it does not fit,
// since a cut name could open another file.
static int JoinPath(char* path, const char* folder, const char* file)
{
    // No separator is added between the two parts, so the folder text has to end with its own.
    const size_t a = std::strlen(folder), b = std::strlen(file);
    if (a + b >= static_cast<size_t>(STR_PATH_SIZE))
        return 1;
    std::memcpy(path, folder, a);
    // The extra byte copies the terminator, which is why a joined length equal to STR_PATH_SIZE is
    // already refused above.
    std::memcpy(path + a, file, b + 1);
    return 0;
}

static int LoadSprite(const char* folder, const char* file, int* handle)
{
    *handle = 0;
    char path[STR_PATH_SIZE];
    if (JoinPath(path, folder, file) != 0)
        return 1;
    return sHooks.sprLoad ? sHooks.sprLoad(path, handle) : 1;
}

// Zeroing the handle afterwards makes a second call do nothing.
static void ReleaseSprite(int* handle)
{
    if (*handle && sHooks.sprRelease)
        sHooks.sprRelease(*handle);
    *handle = 0;
}

// The five targets and the rain-drop programs of a type 2 effect.
static void CreateTargets(PostEffect* e)
{
    const int w = e->bufferWidth, h = e->bufferHeight;
    RtCreateTarget(&e->mask, 0, w, h, 0, 0, 0, 1, 0);
    RtCreateRenderTexture(&e->sceneCopy, 0, 256, 128, 0, 0, 0);
    RtCreateTarget(&e->refraction, 0, w, h, 0, 0, 0, 0, 0);
    RtCreateTarget(&e->blur1, 0, w, h, 0, 0, 0, 0, 0);
    RtCreateTarget(&e->blur2, 0, w, h, 0, 0, 0, 0, 0);
    // Remembers whether the program was really acquired, so that DeleteTargets gives back exactly
    // what was taken.
    e->dropsHeld = ShdAcquireDropProgram() == 0;
}

static void DeleteTargets(PostEffect* e)
{
    // Everything is cleared after deletion, so a second call finds no ids and does nothing.
    // FreeEffect relies on this after ScnEffectReleaseGl, and for type 1 effects, which have no
    // targets.
    for (RenderTarget* t : {&e->mask, &e->refraction, &e->blur1, &e->blur2}) {
        if (t->id)
            RtDeleteTarget(t);
        std::memset(t, 0, sizeof(*t));
    }
    if (e->sceneCopy.main.id)
        RtDeleteRenderTexture(&e->sceneCopy);
    std::memset(&e->sceneCopy, 0, sizeof(e->sceneCopy));
    if (e->dropsHeld)
        ShdReleaseDropProgram();
    e->dropsHeld = 0;
}

// The pixels stay in memory after the upload, so ScnEffectRecreateGl can build the texture again.
// A failed upload leaves trailTexture 0.
static void MakeTrailTexture(PostEffect* e)
{
    if (!gGlState || !e->trailPixels || e->trailTexture)
        return;
    GLuint texture = 0;
    if (TexCreate2D(&texture, e->trailWidth, e->trailHeight, e->trailPixels, TEX_CLAMP_S | TEX_CLAMP_T, TEX_MIP_CHAIN,
                    TEX_PIXELS_RGBA, 0) == 0)
        e->trailTexture = texture;
}

int ScnEffectCreateTrail(PostEffect* e)
{
    // A vertex count means the quads object already exists and only its GL side has to be made
    // again, as after ScnEffectReleaseGl.
    if (e->trail.vertexCount) {
        FxQuadsCreateGl(&e->trail);
        return 0;
    }
    return FxQuadsCreate(&e->trail, kTrailQuads, VERTEX_LAYOUT_PARTICLE);
}

// Loads only into an empty slot; an effect already there has to be freed first. Sprites or a trail
// image that fail to load do not fail the effect, which then draws without them.
int ScnEffectLoad(int view, int slot, const char* path)
{
    PostEffect* e = Slot(view, slot);
    if (!e || e->type != 0 || !path)
        return 1;
    int cfg = 0;
    if (CfgOpen(&cfg, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    int type = 0;
    CfgReadInt(cfg, &type, "type");
    if (type != 1 && type != 2) {
        CfgClose(cfg);
        return 1;
    }
    // Cleared only once the file and its type are accepted, so a rejected file leaves the slot as
    // it was.
    std::memset(e, 0, sizeof(*e));
    e->bufferWidth = 256;
    e->bufferHeight = 128;
    if (type == 2) {
        CfgReadFloat(cfg, &e->threshold, "threshold");
        CfgReadFloat(cfg, &e->factorMin, "factormin");
        CfgReadFloat(cfg, &e->factorMax, "factormax");
        CfgReadFloat(cfg, &e->factorExp, "factorexp");
        int size = 0;
        // A buffer size that is not a sensible texture keeps its default.
        if (CfgReadInt(cfg, &size, "buffer_width") == 0 && size >= 1 && size <= 4096)
            e->bufferWidth = size;
        if (CfgReadInt(cfg, &size, "buffer_height") == 0 && size >= 1 && size <= 4096)
            e->bufferHeight = size;
    }
    char file[CFG_LINE_SIZE];
    if (CfgReadString(cfg, file, sizeof(file), "base") == 0)
        LoadSprite(folder, file, &e->baseSprite);
    // Reading stops at the first missing number: with tex0, tex1 and tex3 only two are read. A
    // sprite that fails to load is skipped and the rest close up, so if tex1 fails, tex2 takes
    // index 1.
    for (int i = 0; i < SCN_EFFECT_TEXTURES && CfgReadString(cfg, file, sizeof(file), "tex%d", i) == 0; i++) {
        int handle = 0;
        if (LoadSprite(folder, file, &handle) == 0)
            e->texSprites[e->texCount++] = handle;
    }
    if (CfgReadString(cfg, file, sizeof(file), "trail") == 0) {
        char image[STR_PATH_SIZE];
        if (JoinPath(image, folder, file) == 0)
            FxLoadImage(image, 1, &e->trailWidth, &e->trailHeight, &e->trailPixels);
        MakeTrailTexture(e);
    }
    e->blur = 1;
    CfgClose(cfg);
    if (type == 2) {
        // Without GL the targets are left for ScnEffectRecreateGl to create.
        if (gGlState)
            CreateTargets(e);
        ScnEffectCreateTrail(e);
    }
    // Set last, because a non-zero type is what marks the slot as occupied for the other
    // functions.
    e->type = type;
    return 0;
}

// The array grown to hold count records of size bytes; 1 when memory runs
// out (the old one kept).
static int Grow(void** array, int* capacity, int count, size_t size)
{
    // The array never shrinks, and a count of 0 allocates nothing.
    if (count <= *capacity)
        return 0;
    void* grown = MemReallocArray(*array, size * static_cast<size_t>(count), 1);
    if (!grown)
        return 1;
    *array = grown;
    *capacity = count;
    return 0;
}

// Replaces the effect's whole input and enables it. Each quad is six floats: x, y, angle, size,
// sprite fraction and value. Segments are copied byte for byte, so the caller's floats must follow
// the layout of EffectSegment.
int ScnEffectSetTrail(int view, int slot, float baseOpacity, int quadCount, const float* quads, int segmentCount,
                      const float* segments)
{
    PostEffect* e = Slot(view, slot);
    if (!e || e->type == 0)
        return 1;
    // A null array or a negative count becomes an empty list.
    quadCount = quads ? std::max(quadCount, 0) : 0;
    segmentCount = segments ? std::max(segmentCount, 0) : 0;
    // Both arrays are grown before any content or count changes, so when memory runs out the
    // previous quads and segments remain drawable.
    if (Grow(reinterpret_cast<void**>(&e->quads), &e->quadCapacity, quadCount, sizeof(PostEffectQuad)) ||
        Grow(reinterpret_cast<void**>(&e->segments), &e->segmentCapacity, segmentCount, sizeof(EffectSegment)))
        return 1;
    e->baseOpacity = baseOpacity;
    for (int i = 0; i < quadCount; i++) {
        const float* q = &quads[6 * i];
        PostEffectQuad* out = &e->quads[i];
        out->x = q[0];
        out->y = q[1];
        out->angle = q[2];
        out->size = q[3];
        // The fraction picks a tex sprite; anything outside 0..1 (or not a
        // number) lands on the first or last.
        const float pick = e->texCount * q[4];
        // With 4 sprites, a fraction of 0.6 gives 2.4 and so sprite 2, while 1.0 gives 4 and is
        // held to 3. The negated comparison sends NaN to 0.
        out->sprite = !(pick >= 0) ? 0 : pick >= e->texCount ? e->texCount - 1 : static_cast<int>(pick);
        // With no tex sprites the line above can yield -1.
        if (out->sprite < 0)
            out->sprite = 0;
        out->value = q[5];
    }
    e->quadCount = quadCount;
    if (segmentCount)
        std::memcpy(e->segments, segments, sizeof(EffectSegment) * static_cast<size_t>(segmentCount));
    e->segmentCount = segmentCount;
    e->enabled = 1;
    return 0;
}

int ScnEffectDisable(int view, int slot)
{
    PostEffect* e = Slot(view, slot);
    if (!e || e->type == 0)
        return 1;
    // Sprites, quads and segments are kept; the next ScnEffectSetTrail enables the effect again.
    e->enabled = 0;
    return 0;
}

static void FreeEffect(PostEffect* e)
{
    if (e->type == 0)
        return;
    MemFree(e->quads);
    MemFree(e->segments);
    ReleaseSprite(&e->baseSprite);
    for (int i = 0; i < e->texCount; i++)
        ReleaseSprite(&e->texSprites[i]);
    // Without GL the texture id is simply dropped by the memset below.
    if (gGlState && e->trailTexture)
        TexDelete(e->trailTexture);
    MemFree(e->trailPixels);
    if (gGlState)
        DeleteTargets(e);
    FxQuadsFree(&e->trail);
    // Also resets type to 0, which lets ScnEffectLoad use the slot again.
    std::memset(e, 0, sizeof(*e));
}

void ScnEffectFreeAll(SceneView* view)
{
    for (PostEffect& e : view->effects)
        FreeEffect(&e);
}

// Drops only the GL objects. The type, settings, sprites, trail pixels and current input survive
// for ScnEffectRecreateGl.
void ScnEffectReleaseGl(SceneView* view)
{
    for (PostEffect& e : view->effects) {
        if (e.type == 0)
            continue;
        if (e.trailTexture)
            TexDelete(e.trailTexture);
        e.trailTexture = 0;
        if (e.type == 2) {
            FxQuadsReleaseGl(&e.trail);
            DeleteTargets(&e);
        }
    }
}

// Expects ScnEffectReleaseGl to have run before: CreateTargets does not look for existing targets
// and takes another hold on the drop program.
void ScnEffectRecreateGl(SceneView* view)
{
    for (PostEffect& e : view->effects) {
        if (e.type == 0)
            continue;
        MakeTrailTexture(&e);
        if (e.type == 2) {
            CreateTargets(&e);
            ScnEffectCreateTrail(&e);
        }
    }
}

static uint8_t Grey(float intensity)
{
    const float v = intensity * 255;
    // Clamped before the cast, since converting an out-of-range float to a byte is undefined. 0.5
    // gives 127; NaN fails the first comparison and gives 0.
    return !(v > 0) ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v);
}

static void DrawBatch(PostEffect* e, int quads)
{
    // The buffer must be unmapped before GL may draw from it. Each quad has 4 vertices and 2
    // triangles, so a full batch is 2000 vertices and 1000 triangles.
    FxQuadsUnmap(&e->trail, 4 * quads);
    MtlDrawColoredTextured(&e->trail, {0, 2 * quads, 0, 4 * quads}, e->trailTexture);
}

// Returns the number of batches drawn. The vertices are written directly in clip space, so the
// caller must have loaded identity matrices.
int ScnEffectDrawTrail(PostEffect* e)
{
    if (e->segmentCount <= 0 || !e->segments || !e->trail.vertexCount)
        return 0;
    const int n = e->trail.vertexCount;
    // Positions, texture coordinates and colours lie in separate arrays inside the block, each
    // sized for all n vertices, so the offsets hold for every mapping.
    const size_t positions = FxQuadsArrayOffset(VERTEX_LAYOUT_PARTICLE, 0, n);
    const size_t uvs = FxQuadsArrayOffset(VERTEX_LAYOUT_PARTICLE, 1, n);
    const size_t colours = FxQuadsArrayOffset(VERTEX_LAYOUT_PARTICLE, 2, n);
    GlSetDepthTestOff(1);
    uint8_t* block = FxQuadsMap(&e->trail);
    if (!block) {
        GlSetDepthTestOff(0);
        return 0;
    }
    int written = 0, batches = 0;
    for (int i = 0; i < e->segmentCount; i++) {
        // Tested before writing, so a full buffer is flushed here only when another segment
        // follows; exactly 500 segments are drawn by the tail below.
        if (written == kTrailQuads) {
            DrawBatch(e, written);
            batches++;
            written = 0;
            block = FxQuadsMap(&e->trail);
            // A failed mapping ends the loop with a null block, which skips the tail but still
            // restores the depth test.
            if (!block)
                break;
        }
        const EffectSegment& s = e->segments[i];
        // Corners 1 and 4 share one end of the segment, with its v and intensity, and corners 2
        // and 3 the other; u runs from 0 on the 1-2 side to 1 on the 3-4 side.
        const float* corners[4] = {s.p1, s.p2, s.p3, s.p4};
        const float v[4] = {s.v14, s.v23, s.v23, s.v14};
        const float u[4] = {0, 0, 1, 1};
        const uint8_t grey[4] = {Grey(s.intensity14), Grey(s.intensity23), Grey(s.intensity23), Grey(s.intensity14)};
        for (int k = 0; k < 4; k++) {
            const int vertex = 4 * written + k;
            float* p = reinterpret_cast<float*>(block + positions) + 3 * vertex;
            // Turns 0..1 coordinates with y downwards into clip space with y upwards: (0.25, 0.25)
            // becomes (-0.5, 0.5).
            p[0] = 2 * corners[k][0] - 1;
            p[1] = 1 - 2 * corners[k][1];
            p[2] = 0.5f;
            float* t = reinterpret_cast<float*>(block + uvs) + 2 * vertex;
            t[0] = u[k];
            t[1] = v[k];
            uint8_t* c = block + colours + 4 * static_cast<size_t>(vertex);
            c[0] = c[1] = c[2] = grey[k];
            c[3] = 255;
        }
        written++;
    }
    if (block && written > 0) {
        DrawBatch(e, written);
        batches++;
    }
    GlSetDepthTestOff(0);
    return batches;
}

static void IdentityMatrices()
{
    const GlExtProcs& gl = gGlProcs;
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
}

static void ViewViewport(const SceneView* view)
{
    const RenderTarget* t = RtCurrent();
    const float w = t ? static_cast<float>(t->width) : 0, h = t ? static_cast<float>(t->height) : 0;
    gGlProcs.glViewport(static_cast<GLint>(w * view->x0), static_cast<GLint>(h * view->bottom),
                        static_cast<GLsizei>(w * view->width), static_cast<GLsizei>(h * view->height));
}

// The base sprite over the whole target and the turned sprite quads.
static void DrawSprites(const PostEffect* e)
{
    const int b = static_cast<int>(e->baseOpacity * 255);
    // Opacity goes into the top byte over white: 0.5 gives 127 and the colour 0x7fffffff.
    if (b > 0 && e->baseSprite && sHooks.sprDrawRaw)
        sHooks.sprDrawRaw(e->baseSprite, 0, 0, 1, 1.0f, static_cast<uint32_t>(b > 255 ? 255 : b) << 24 | 0xffffffu);
    if (e->texCount <= 0 || !sHooks.drwTexQuadRaw)
        return;
    for (int i = 0; i < e->quadCount; i++) {
        const PostEffectQuad& q = e->quads[i];
        const float s = q.size, c = std::cos(q.angle), n = std::sin(q.angle);
        const float local[4][2] = {{-s / 2, -s / 2}, {-s / 2, s / 2}, {s / 2, s / 2}, {s / 2, -s / 2}};
        float corners[12];
        for (int k = 0; k < 4; k++) {
            const float x = c * local[k][0] - n * local[k][1];
            const float y = n * local[k][0] + c * local[k][1];
            // Only x is halved, and after the turn, so the squeeze stays along the x axis at any
            // angle. Size 0.2 at angle 0 reaches 0.05 to each side and 0.1 up and down.
            corners[3 * k] = q.x + x / 2;
            corners[3 * k + 1] = q.y + y;
            corners[3 * k + 2] = 0;
        }
        const int sprite = q.sprite < 0 ? 0 : q.sprite >= e->texCount ? e->texCount - 1 : q.sprite;
        sHooks.drwTexQuadRaw(e->texSprites[sprite], corners, 0xffffffffu);
    }
}

// The view again, simpler and nearer, into the scene copy the drops
// refract.
static void CopyScene(const SceneView* view, PostEffect* e)
{
    // Works on a copy so that the real view keeps its settings and its built frustum.
    SceneView copy = *view;
    copy.noWetReflection = 1;
    copy.farDistance = 200;
    copy.noVegetationGroups = copy.noGeneratedVegetation = 1;
    // Forces a new frustum, since the built one has the old far distance and the aspect of another
    // target.
    copy.frustumBuilt = 0;
    if (RtPushRenderTexture(&e->sceneCopy) == 0) {
        RtSelectFace(-1);
        GlClearColorDepth();
        ScnRenderView(&copy, RVF_NO_PROJECTED_SHADOWS | RVF_SIMPLE_MATERIALS | RVF_NO_OVERLAYS, 0, 1.0f);
        RtResolveCurrent();
        RtUnbind();
    }
    // Done even when the push failed, so the caller always gets the view's viewport back.
    ViewViewport(view);
}

// Draws in stages: the scene copy, the drop mask, the refraction of the copy through the mask, an
// optional blur, and the result blended over the view. Each stage samples the picture of an
// earlier one, so their order is fixed.
static void DrawRefraction(SceneView* view, PostEffect* e)
{
    const GlExtProcs& gl = gGlProcs;
    // Comes first because it renders a whole view; the state the drops need is set after it.
    CopyScene(view, e);
    GlSetLighting(0);
    GlUseProgram(0);
    ShdBeginDropMask();
    if (RtPushTarget(&e->mask) != 0) {
        ShdEndDrops();
        return;
    }
    RtSelectFace(-1);
    gl.glViewport(0, 0, e->mask.width, e->mask.height);
    GlSetClearColor(0, 0, 0);
    GlClearColorDepth();
    GlSetBlend(1);
    // Sprites and trail add up where they overlap, starting from the black clear.
    gl.glBlendFunc(GL_ONE, GL_ONE);
    DrawSprites(e);
    IdentityMatrices();
    ScnEffectDrawTrail(e);
    GlSetBlend(0);
    // Puts back the usual alpha blending, which the final quad over the view depends on.
    gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // The mask has to be resolved and popped before the refraction pass can read it as a texture.
    RtResolveAndPop();
    ShdEndDrops();
    if (RtPushTarget(&e->refraction) == 0) {
        RtSelectFace(-1);
        gl.glViewport(0, 0, e->refraction.width, e->refraction.height);
        IdentityMatrices();
        GlSetDepthTestOff(1);
        ShdBeginDropRefraction(e->sceneCopy.main.texture, e->threshold, e->factorMin, e->factorMax, e->factorExp);
        RtDrawTexturedQuad(static_cast<int>(e->mask.texture));
        ShdEndDrops();
        RtResolveAndPop();
    }
    GLuint picture = e->refraction.texture;
    // If the blur fails, the unblurred refraction is shown instead.
    if (e->blur && RtBlurTarget(e->refraction.texture, &e->blur1, &e->blur2) == 0)
        picture = e->blur2.texture;
    // The passes above set viewports of their own targets' size.
    ViewViewport(view);
    IdentityMatrices();
    GlSetLighting(0);
    GlUseProgram(0);
    GlSetAlphaTest(0, 0);
    GlSetDepthTestOff(1);
    GlSetBlend(1);
    // Keeps a colour left by earlier drawing from tinting the picture.
    gl.glColor4f(1, 1, 1, 1);
    RtDrawTexturedQuad(static_cast<int>(picture));
    GlSetBlend(0);
    GlSetDepthTestOff(0);
}

// Type 2 effects go through the refraction passes; type 1 effects draw their sprites straight into
// the view, without a trail.
void ScnRenderPostEffects(SceneView* view)
{
    if (!gGlState)
        return;
    for (PostEffect& e : view->effects) {
        if (e.type == 0 || !e.enabled)
            continue;
        if (e.type == 2) {
            // The drops refract through programs: without GLSL, or without
            // the targets, they are not drawn.
            if (!gGlCaps.glsl || !e.dropsHeld || !e.mask.id || !e.refraction.id || !e.sceneCopy.main.id)
                continue;
            DrawRefraction(view, &e);
            continue;
        }
        ViewViewport(view);
        GlSetLighting(0);
        GlUseProgram(0);
        DrawSprites(&e);
    }
}

// Sums the decoded RGBA pixels, not the bytes of the file. On failure the result is 0.
int ScnImageChecksum(const char* path, int* out)
{
    *out = 0;
    Image image;
    if (!path || ImgOpen(&image, path, 0) != 0)
        return 1;
    // The sides are rounded up to powers of two and the zeroed padding is summed too: 300 by 200
    // becomes 512 by 256, or 524288 bytes.
    const int w = MthNextPow2(image.width), h = MthNextPow2(image.height);
    // Computed in 64 bits because 32768 by 32768 at 4 bytes would overflow an int; the limit below
    // keeps the length within the int that the checksum takes.
    const int64_t bytes = static_cast<int64_t>(w) * h * 4;
    uint8_t* buffer = w > 0 && h > 0 && bytes <= INT32_MAX
                          ? static_cast<uint8_t*>(MemAllocZero(static_cast<size_t>(bytes), 1))
                          : nullptr;
    if (!buffer || ImgCopyAll(&image, buffer, w, IMG_CHANNELS_RGBA, IMG_FLAG_BOTTOM_UP) != 0) {
        MemFree(buffer);
        ImgClose(&image);
        return 1;
    }
    *out = SumFletcher16(buffer, static_cast<int>(bytes)) & 0xffff;
    MemFree(buffer);
    ImgClose(&image);
    return 0;
}

int ScnSpriteChecksum(int handle, int* out)
{
    *out = 0;
    return sHooks.sprChecksum ? sHooks.sprChecksum(handle, out) : 1;
}

// Reads the same base and tex entries as ScnEffectLoad without loading an effect; the trail image
// is not counted. An image that cannot be read adds 0 and the call still succeeds.
int ScnEffectFileChecksum(const char* path, int* outSum)
{
    *outSum = 0;
    int cfg = 0;
    if (!path || CfgOpen(&cfg, path) != 0)
        return 1;
    char folder[STR_PATH_SIZE];
    StrCopy(folder, sizeof(folder), StrPathFolder(path));
    int type = 0;
    CfgReadInt(cfg, &type, "type");
    if (type != 1 && type != 2) {
        CfgClose(cfg);
        return 1;
    }
    char file[CFG_LINE_SIZE], image[STR_PATH_SIZE];
    int sum = 0, one = 0;
    if (CfgReadString(cfg, file, sizeof(file), "base") == 0) {
        // Reset because a path that does not fit leaves the value untouched.
        one = 0;
        if (JoinPath(image, folder, file) == 0)
            ScnImageChecksum(image, &one);
        // The total is not masked, so it may exceed 16 bits: 0xffff plus 1 gives 0x10000.
        sum += one;
    }
    for (int i = 0; i < SCN_EFFECT_TEXTURES && CfgReadString(cfg, file, sizeof(file), "tex%d", i) == 0; i++) {
        one = 0;
        if (JoinPath(image, folder, file) == 0)
            ScnImageChecksum(image, &one);
        sum += one;
    }
    CfgClose(cfg);
    *outSum = sum;
    return 0;
}

// The counterpart of ScnEffectFileChecksum for a loaded effect, summed from its sprites. Those
// that failed to load have no handle and add nothing.
int ScnEffectChecksum(int view, int slot, int* outSum)
{
    *outSum = 0;
    PostEffect* e = Slot(view, slot);
    if (!e || e->type == 0)
        return 1;
    int sum = 0, one = 0;
    if (e->baseSprite) {
        ScnSpriteChecksum(e->baseSprite, &one);
        sum += one;
    }
    for (int i = 0; i < e->texCount; i++) {
        // ScnSpriteChecksum zeroes the value first, so a failing sprite cannot repeat the previous
        // one's sum.
        ScnSpriteChecksum(e->texSprites[i], &one);
        sum += one;
    }
    *outSum = sum;
    return 0;
}
