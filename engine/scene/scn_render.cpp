// The view render.
#include "engine/scene/scn_render.h"

#include "engine/core/maths_inline.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_stack.h"
#include "engine/scene/fx_flares.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_track_query.h"
#include "engine/scene/mdl_vegetation_gen.h"
#include "engine/scene/scn_entry.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_gl.h"
#include "engine/scene/scn_mask_box.h"
#include "engine/scene/scn_render_parts.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

// Fills a column-major matrix for a camera that looks along +Z, so w takes the view depth itself.
// With near 1 and far 3, p[10] is 2 and p[14] is -3: depth 1 gives -1/1 = -1 and depth 3 gives 3/3
// = 1. The near rectangle must have width and height, and far must differ from near, or the
// divisions fail.
void ScnProjectionMatrix(const SceneView* v, float* p)
{
    const float l = v->nearLeft, r = v->nearRight, b = v->nearBottom, t = v->nearTop;
    const float n = v->nearUsed, f = v->farDistance;
    std::memset(p, 0, 16 * sizeof(float));
    p[0] = 2 * n / (r - l);
    p[5] = 2 * n / (t - b);
    // glFrustum's third column, negated by diag(1, 1, -1, 1).
    p[8] = -(r + l) / (r - l);
    p[9] = -(t + b) / (t - b);
    p[10] = (f + n) / (f - n);
    p[11] = 1;
    p[14] = -2 * f * n / (f - n);
}

// The view's rectangle is held as fractions of the target, so the viewport depends on the target
// current at the call: on a target 1280 wide, an x0 of 0.5 starts at pixel 640. Call it again
// after pushing another target. With no target the viewport is empty. It leaves the modelview
// matrix selected, which callers count on.
void ScnSetProjection(const SceneView* v)
{
    const GlExtProcs& gl = gGlProcs;
    const RenderTarget* t = RtCurrent();
    const float w = t ? static_cast<float>(t->width) : 0, h = t ? static_cast<float>(t->height) : 0;
    gl.glViewport(static_cast<GLint>(w * v->x0), static_cast<GLint>(h * v->bottom), static_cast<GLsizei>(w * v->width),
                  static_cast<GLsizei>(h * v->height));
    float p[16];
    ScnProjectionMatrix(v, p);
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadMatrixf(p);
    gl.glMatrixMode(GL_MODELVIEW);
}

// The w of 0 makes the light directional. OpenGL transforms the position by the modelview matrix
// loaded at the time of the call, so the camera matrix alone must be loaded here, before any node
// matrix.
static void SetLight0(const float* direction, const Vec3* colour)
{
    const GlExtProcs& gl = gGlProcs;
    const float c[4] = {colour->x, colour->y, colour->z, 1};
    const float pos[4] = {direction[0], direction[1], direction[2], 0};
    gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, c);
    gl.glLightfv(GL_LIGHT0, GL_SPECULAR, c);
    gl.glLightfv(GL_LIGHT0, GL_POSITION, pos);
}

static void SetAmbient0(const float* rgb)
{
    const float a[4] = {rgb[0], rgb[1], rgb[2], 1};
    gGlProcs.glLightfv(GL_LIGHT0, GL_AMBIENT, a);
}

// A reflected view turns the winding of each triangle round, so the faces to drop there are the
// front ones. Passing 0 restores the usual back-face culling.
static void CullFront(int front)
{
    gGlProcs.glCullFace(front ? GL_FRONT : GL_BACK);
}

// Places a sky layer around the camera.
static void PlaceSky(int handle, const SceneView* view, const Vec3* eye, int parallax)
{
    ModelInstance* inst = MdlFindInstance(handle);
    // Written as a negated comparison so that a NaN radius is turned away along with zero and
    // negative ones, before the division below.
    if (!inst || !(inst->radius > 0))
        return;
    // The layer is scaled until its radius equals the middle of the depth range, which keeps it
    // between the near and far planes. With near 1, far 999 and a radius of 250, c is 500 and the
    // scale is 2.
    const float c = (view->nearDistance + view->farDistance) / 2;
    const float s = c / inst->radius;
    Mat4 m;
    Mat4Identity(&m);
    Mat4PreRotateY(&m, inst->skyYaw);
    Mat4 scaled;
    Mat4Identity(&scaled);
    scaled.m[0] = scaled.m[5] = scaled.m[10] = s;
    Mat4Mul(&m, &scaled, &m);
    // A factor of 1 moves the layer fully with the camera, so it never seems to come nearer. With
    // skyParallax 2000 and c 500 the factor is 0.75: the layer follows three quarters of the
    // camera's movement and appears to drift by the rest.
    float f = 1;
    if (parallax && inst->skyParallax >= 1)
        f = 1 - c / inst->skyParallax;
    m.m[3] = f * eye->x;
    m.m[7] = c * inst->skyHeight + f * eye->y;
    m.m[11] = f * eye->z;
    std::memcpy(inst->draw.world, m.m, sizeof(m.m));
    ScnClearLodMarks(inst);
    // ScnDrawScene divides the fog density by this scale for the parallax layer. Distances within
    // the layer grew by the same factor, so the fog on it looks as it would at the model's own
    // size.
    if (parallax)
        gSceneEnvironment.fogDensityDivisor = s;
}

// Accepts null, so the result of MdlInstanceAt can be passed straight in. The loops over maps
// still have to test track and terrain, since an instance may lack either.
static int VisibleMap(const ModelInstance* inst)
{
    return inst && inst->draw.kind == MTL_KIND_TRACK && !(inst->draw.flags & MTL_INST_HIDDEN);
}

// Draws what gFlatList holds, so the caller must clear and collect the list first. The list is
// sorted in place to bring items of one texture together. Untextured items take the current
// colour, which the caller sets.
int ScnDrawTrackFlat(MapTrack* track, const float* cameraModelview)
{
    std::sort(gFlatList.items, gFlatList.items + gFlatList.count,
              [](const FlatItem* a, const FlatItem* b) { return ScnCompareByTexture(a, b) < 0; });
    gGlProcs.glMatrixMode(GL_MODELVIEW);
    ScnLoadModelview(cameraModelview);
    MtlBeginFlatPass(&track->flatBuffer);
    GlSetLighting(0);
    for (int i = 0; i < gFlatList.count; i++) {
        const FlatItem* f = gFlatList.items[i];
        const MtlRange r = {f->firstTriangle, f->triangleCount, f->firstVertex, f->vertexCount};
        // A texture number the track does not hold draws as untextured.
        if (f->texture >= 1 && f->texture <= track->flatTextureCount)
            MtlDrawTextured(&track->flatBuffer, r, track->flatTextures[f->texture - 1].texture);
        else
            MtlDrawUntextured(&track->flatBuffer, r);
    }
    return 0;
}

// Exponential fog of the scene's density in one colour, for the mask.
static void MaskFog(float grey)
{
    const float c[4] = {grey, grey, grey, 1};
    GlSetFogEnabled(1);
    gGlProcs.glFogf(GL_FOG_MODE, GL_EXP);
    gGlProcs.glFogf(GL_FOG_DENSITY, gSceneEnvironment.fogDensity);
    gGlProcs.glFogfv(GL_FOG_COLOR, c);
}

// Each shadow object's image for this view, two-level ones first.
static void RenderShadowImages(SceneView* view)
{
    for (HandleTable* table : {gShadows, gShadowsSingle}) {
        const int n = HndCount(table);
        for (int i = 0; i < n; i++) {
            auto* shadow = static_cast<ShadowObject*>(HndGetAt(table, i, nullptr));
            if (shadow && shadow->valid)
                ShwRender(shadow, view);
        }
    }
}

// The screen-space shadow mask in the current target's secondary target,
// holding the shadow amount (0 lit, 1 fully shaded): the tracks' flat
// geometry and the terrain's depth, the shadows multiplied in, the one-level
// shadows with the maximum. The flat and depth passes draw lit as white,
// written inverted through the logic op, and the multiplying blend works on
// the inverted values: the same mask as drawing it white and inverting it
// afterwards, without the pass over the whole target that inverting costs.
static void ShadowMask(SceneView* view, int flags, int mirrorPass)
{
    const int noObjects =
        gRenderOptions.words[11].i || (flags & (RVF_NO_PROJECTED_SHADOWS | RVF_ENVIRONMENT_ONLY)) != 0;
    if (!noObjects && !(flags & RVF_NO_SHADOW_MASK))
        RenderShadowImages(view);
    if (flags & RVF_NO_SHADOW_MASK)
        return;
    const int count = MdlInstanceCount();
    const int fog = gSceneEnvironment.fogOn;
    const GlExtProcs& gl = gGlProcs;
    Mat4 modelview;
    std::memcpy(modelview.m, view->camera->viewMatrix, sizeof(modelview.m));
    // clear stays 1 while the mask is known to be lit all over, which lets passes that could only
    // write "lit" leave colour alone.
    int seen = 0, front = 0, clear = 1, maskWidth = 0, maskHeight = 0;
    ScreenBox box = {0, 0, 0, 0};
    // The view as the mask's passes cull with it: geometry wholly outside the
    // box would be scissored away after costing its vertices and setup.
    SceneView inBox = *view;
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!VisibleMap(inst))
            continue;
        if (!seen) {
            // A target without a secondary one has no room for a mask.
            if (RtPushSecondary() != 0)
                return;
            seen = 1;
            // Outside the box the mask stays "lit" whatever is drawn there:
            // all of it is cleared to that and the passes draw only inside.
            const RenderTarget* t = RtCurrent();
            maskWidth = t->width;
            maskHeight = t->height;
            box = ScnShadowMaskBox(view, !noObjects, t->width, t->height);
            GlSetClearColor(0, 0, 0);
            GlClearColorDepth();
            // An empty box leaves the mask as cleared, lit everywhere. The break comes before
            // scissor, culling and colour are touched, so the matching branch after the loop only
            // has to pop the target.
            if (box.x0 >= box.x1 || box.y0 >= box.y1)
                break;
            if (box.x0 > 0 || box.y0 > 0 || box.x1 < t->width || box.y1 < t->height) {
                ScnNarrowFrustum(&inBox, box, t->width, t->height);
                gl.glEnable(GL_SCISSOR_TEST);
                gl.glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
            }
            ScnLimitFrustumDepth(&inBox, box.depth);
            // Set from the whole view, not from inBox: the narrowed frustum serves culling only,
            // and projecting with it would stretch the box over the target and put the mask out of
            // line with the scene.
            ScnSetProjection(view);
            // Untextured flat items draw in the current colour: white.
            gl.glColor4f(1, 1, 1, 1);
            front = view->mirrored || mirrorPass;
            if (front)
                CullFront(1);
        }
        if (fog)
            MaskFog(1);
        // Copying inverted stores white, 1, as 0, the value for lit.
        gl.glEnable(GL_COLOR_LOGIC_OP);
        gl.glLogicOp(GL_COPY_INVERTED);
        int texturedFlat = 0;
        if (MapTrack* track = inst->track) {
            texturedFlat = track->flatTextureCount > 0;
            // Cleared even when the track has no flat groups, because the draw below runs
            // regardless and would otherwise repeat the items of the previous map.
            ScnClearFlatList();
            if (track->flatGroupCount > 0)
                ScnCollectTree(track, 1, &inBox);
            // Untextured and fogged in white onto a mask that is still all
            // lit, the flat pass only lays depth: colour writes are saved.
            const int depthOnly = clear && track->flatTextureCount == 0;
            if (depthOnly)
                gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            ScnDrawTrackFlat(track, modelview.m);
            if (depthOnly)
                gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        }
        if (inst->terrain)
            MdlTerrainDrawDepth(inst->terrain, &inBox, modelview.m, clear && !texturedFlat);
        // OpenGL ignores blending while the colour logic op is enabled, so it has to be off before
        // the shadows are multiplied in.
        gl.glDisable(GL_COLOR_LOGIC_OP);
        // Textured flat items or terrain lightmaps may have darkened the mask. From then on a
        // further map must write its colour too, so that its lit surfaces replace the shadow of
        // whatever they cover.
        clear = clear && !texturedFlat && !(inst->terrain && inst->terrain->lightmapCount > 0);
        if (!noObjects) {
            if (fog)
                MaskFog(0);
            MtlSetShadowMaskInverted(1);
            ScnBeginShadowScissor(view, box, maskWidth, maskHeight);
            if (inst->track)
                ScnDrawShadowReceivers(inst->track, &inBox);
            if (inst->terrain)
                MdlTerrainDrawShadows(inst->terrain, &inBox);
            ScnEndShadowScissor();
            MtlSetShadowMaskInverted(0);
            gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            clear = 0;
        }
        if (fog)
            GlSetFogEnabled(0);
    }
    if (!seen)
        return;
    if (box.x0 >= box.x1 || box.y0 >= box.y1) {
        RtResolveAndPop();
        return;
    }
    // The state the scene's passes find, whichever passes ran: unlit, no
    // program, opaque white.
    GlSetLighting(0);
    GlUseProgram(0);
    GlSetAlphaTest(0, 0);
    gl.glColor4f(1, 1, 1, 1);
    // Projection and modelview are set anew for each map, so this loop relies on nothing the
    // earlier passes left in the matrices.
    for (int i = 0; i < count && !noObjects; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!VisibleMap(inst))
            continue;
        ScnSetProjection(view);
        gl.glMatrixMode(GL_MODELVIEW);
        ScnLoadModelview(modelview.m);
        ScnBeginShadowScissor(view, box, maskWidth, maskHeight);
        if (inst->track)
            ScnDrawShadowReceivers2(inst->track, &inBox);
        if (inst->terrain)
            MdlTerrainDrawShadowsMax(inst->terrain, &inBox);
        ScnEndShadowScissor();
    }
    // Turned off before the pop, since the scissor test would also clip drawing, clears and blits
    // on the target that comes back. Where the box filled the whole target it was never on, and
    // this does nothing.
    gl.glDisable(GL_SCISSOR_TEST);
    RtResolveAndPop();
    if (front)
        CullFront(0);
}

// The order matters. The frustum comes first because ShadowMask copies the view and narrows it,
// and terrain patches are prepared before any pass draws terrain. Mask and wet reflections are
// made before the scene that uses them, and the sky is placed just before ScnDrawScene. Overlays
// come last.
int ScnRenderView(SceneView* view, int flags, int mirrorPass, float lodScale)
{
    ScnBuildFrustum(view);
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (VisibleMap(inst) && inst->terrain)
            MdlTerrainPreparePatches(inst->terrain);
    }
    if (!gRenderOptions.words[10].i)
        ShadowMask(view, flags, mirrorPass);
    // Both reflection textures must exist before a track gets its reflection. Mirror passes and
    // views marked noWetReflection go without.
    if (!gRenderOptions.words[12].i && !view->noWetReflection && !mirrorPass) {
        for (int i = 0; i < count; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            if (inst && inst->draw.kind == MTL_KIND_TRACK && !(inst->draw.flags & MTL_INST_HIDDEN) && inst->track &&
                inst->track->wet.wetPass && inst->track->wetReflection[0].id && inst->track->wetReflection[1].id)
                ScnWetReflection(view, inst);
        }
    }
    // World matrices and the fog divisor are shared by all views, so the sky layers are placed
    // again for each view, around its own camera. Mirror passes skip this because ScnDrawScene
    // draws no sky layers in them.
    if (gSceneEnvironment.backgroundSet && !mirrorPass) {
        const Vec3 origin = {0, 0, 0};
        Vec3 eye;
        // Taking the origin through the camera matrix gives the camera's position in the world.
        Mat4TransformPoint(&eye, Mat4View(view->camera->cameraMatrix), &origin);
        PlaceSky(gSceneEnvironment.skyModel, view, &eye, 0);
        PlaceSky(gSceneEnvironment.parallaxModel, view, &eye, 1);
    }
    const int front = view->mirrored || mirrorPass;
    if (front)
        CullFront(1);
    ScnDrawScene(view, flags, mirrorPass, lodScale);
    if (!(flags & RVF_NO_OVERLAYS) && !mirrorPass) {
        // Tags, flares and sprites are drawn with ordinary culling even in a mirrored view, so the
        // flipped setting must be undone first.
        CullFront(0);
        if (!(flags & RVF_NO_NAME_TAGS)) {
            GlUseProgram(0);
            FxTagDraw(view);
        }
        FxFlareDraw(view);
        FxSpriteDraw(view);
    }
    if (front)
        CullFront(0);
    return 0;
}

// Builds upright axes that follow only the camera's heading. The forward row is flattened to the
// ground and normalised, and two cross products complete the set, so up comes out as world up. A
// view row of (0, 0, 1) gives the identity.
static void HeadingAxes(ViewCamera* camera)
{
    const float* v = camera->viewMatrix;
    Vec3 forward = {-v[8], 0, v[10]};
    // Looking almost straight up or down leaves too little of the forward row to give a heading:
    // for a unit row, 0.1 means within about 6 degrees of vertical. The up row then lies nearly
    // flat and takes its place.
    if (std::sqrt(v[8] * v[8] + v[10] * v[10]) < 0.1f)
        forward = {-v[4], 0, v[6]};
    Vec3Normalize(&forward, &forward);
    const Vec3 up0 = {0, 1, 0};
    Vec3 right, up;
    Vec3Cross(&right, &up0, &forward);
    Vec3Cross(&up, &forward, &right);
    float* h = camera->headingAxes;
    Mat4Identity(reinterpret_cast<Mat4*>(h));
    const Vec3* rows[3] = {&right, &up, &forward};
    for (int r = 0; r < 3; r++) {
        h[4 * r] = rows[r]->x;
        h[4 * r + 1] = rows[r]->y;
        h[4 * r + 2] = rows[r]->z;
    }
}

static void FogOn(float density)
{
    const GlExtProcs& gl = gGlProcs;
    GlSetFogEnabled(1);
    gl.glFogf(GL_FOG_MODE, GL_EXP);
    gl.glFogf(GL_FOG_DENSITY, density);
    gl.glFogfv(GL_FOG_COLOR, gSceneEnvironment.fogColor);
}

// Whether a collected chunk is drawn as an opaque surface of a track: its
// first pass writes depth and covers whatever lies behind it.
static bool OpaqueTrackChunk(const MeshChunk* chunk)
{
    const auto* inst = reinterpret_cast<const ModelInstance*>(chunk->draw.instance);
    // Only surfaces that the positions in the buffer describe completely may pass. A skinned chunk
    // is drawn somewhere other than its stored positions, and a blended or alpha-tested one lets
    // the land show through, which depth laid here would hide.
    if (!inst || inst->draw.kind != MTL_KIND_TRACK || (inst->draw.flags & MTL_INST_TRANSPARENT) ||
        chunk->draw.drawClass != 0 || (chunk->draw.flags & MTL_CHUNK_TERRAIN) || !chunk->draw.buffer)
        return false;
    const auto* node = reinterpret_cast<const ModelNode*>(chunk->draw.node);
    if (node && (node->draw.flags & MTL_NODE_SKINNED))
        return false;
    const auto* def = reinterpret_cast<const MaterialDef*>(chunk->draw.def);
    const int n = def ? def->texture : 0;
    // Texture numbers start at 1. A number outside the slots, or a slot with no texture, gives no
    // entry, and the chunk counts as opaque.
    const TextureEntry* entry = n >= 1 && n <= inst->slotCount ? inst->slots[n - 1].texture : nullptr;
    return !entry || !(entry->gl.flags & (MTL_TEX_BLENDED | MTL_TEX_ALPHA_TEST | MTL_TEX_NO_DEPTH_TEST));
}

// The depth of the track's opaque surfaces in the list, laid before the
// terrain's layers: the land runs on under the road and the buildings, and
// its shaded layers there would only be drawn over. Laid a little behind
// where the surfaces draw themselves, so that they still pass the depth
// test and a tie between land and road resolves as before.
static void LayOpaqueTrackDepth(const float* cameraModelview)
{
    const GlExtProcs& gl = gGlProcs;
    if (!gGlState || !gl.glPolygonOffset)
        return;
    bool begun = false;
    // Null stands for the camera matrix, which is loaded when the first chunk is found. A chunk
    // without a node therefore needs no load until some node's matrix has replaced it.
    const ModelNode* loaded = nullptr;
    for (int i = 0; i < gDrawList.count; i++) {
        const MeshChunk* chunk = gDrawList.chunks[i];
        if (!OpaqueTrackChunk(chunk))
            continue;
        // State is changed only once an opaque chunk turns up, so a list without one leaves
        // everything as it was.
        if (!begun) {
            GlUseProgram(0);
            GlSetLighting(0);
            GlSetBlend(0);
            GlSetAlphaTest(0, 0.5f);
            GlSetDepthTestOff(0);
            GlSetDepthWriteOff(0);
            gl.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
            gl.glEnable(GL_POLYGON_OFFSET_FILL);
            gl.glPolygonOffset(1, 4);
            gl.glMatrixMode(GL_MODELVIEW);
            ScnLoadModelview(cameraModelview);
            begun = true;
        }
        const auto* node = reinterpret_cast<const ModelNode*>(chunk->draw.node);
        if (node != loaded) {
            ScnLoadModelview(node ? node->drawMatrix.m : cameraModelview);
            loaded = node;
        }
        MtlDrawPositionsOnly(chunk->draw.buffer, chunk->draw.range);
    }
    if (!begun)
        return;
    gl.glDisable(GL_POLYGON_OFFSET_FILL);
    // Colour writes must come back on or the terrain and all that follows would be invisible. The
    // camera matrix is reloaded because a node's may still be in place.
    gl.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    ScnLoadModelview(cameraModelview);
}

// The main pass draws three collections in turn: the background without fog, the parallax layer
// with its own fog, then the world after a depth clear. gDrawList serves all three, so each is
// drawn before the list is cleared for the next. A mirror pass draws a single collection, with no
// sky layers and no terrain call.
int ScnDrawScene(SceneView* view, int flags, int mirrorPass, float lodScale)
{
    const GlExtProcs& gl = gGlProcs;
    ViewCamera* camera = view->camera;
    const SceneEnvironment& env = gSceneEnvironment;
    const int fog = env.fogOn;
    if (fog)
        FogOn(env.fogDensity);
    ScnSetProjection(view);
    Mat4 modelview;
    // The view matrix is stored by rows and OpenGL loads by columns, hence the transpose.
    Mat4Transpose(&modelview, Mat4View(camera->viewMatrix));
    gl.glLoadMatrixf(modelview.m);
    // With the global ambient at black, ambient light comes from light 0 alone, and SetAmbient0
    // controls all of it.
    const float black[4] = {0, 0, 0, 1};
    gl.glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
    SetAmbient0(env.ambient);
    gl.glEnable(GL_LIGHT0);
    HeadingAxes(camera);
    if (!mirrorPass) {
        GlSetFogEnabled(0);
        const float white[3] = {1, 1, 1};
        SetAmbient0(white);
        ScnClearDrawList();
        ScnCollectInstances(view, flags & RVF_ENVIRONMENT_ONLY, 1, 0, lodScale);
        ScnDrawLists(view, camera->viewMatrix, camera, 0, flags, 0);
        // Drawing the list leaves the last chunk's matrix loaded, so the camera's is put back
        // before the next collection.
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadMatrixf(modelview.m);
        SetAmbient0(env.ambient);
        // A density of 0.002 on a layer scaled by 2 becomes 0.001. The test avoids dividing by
        // zero when no scale has been set.
        if (fog)
            FogOn(env.fogDensityDivisor > 0 ? env.fogDensity / env.fogDensityDivisor : env.fogDensity);
        ScnClearDrawList();
        ScnCollectInstances(view, flags & RVF_ENVIRONMENT_ONLY, 2, 0, lodScale);
        ScnDrawLists(view, camera->viewMatrix, camera, 0, flags, 0);
        // The sky layers wrote depth around the middle of the view's range. Without this clear
        // they would hide any part of the world lying farther off than that.
        GlClearDepthOnly();
        if (fog)
            FogOn(env.fogDensity);
        // Collected before the terrain, so that the track's opaque surfaces
        // can lay their depth first.
        ScnClearDrawList();
        ScnCollectInstances(view, flags & RVF_ENVIRONMENT_ONLY, 0, 0, lodScale);
        const int count = MdlInstanceCount();
        bool laid = false;
        for (int i = 0; i < count; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            if (!VisibleMap(inst) || !inst->terrain)
                continue;
            // One laying covers the opaque chunks of every track in the list, so it is done once,
            // ahead of the first terrain, and not at all when no visible map has one.
            if (!laid)
                LayOpaqueTrackDepth(camera->viewMatrix);
            laid = true;
            MdlTerrainDraw(inst->terrain, inst, view, camera->viewMatrix, flags);
        }
    } else {
        ScnClearDrawList();
    }
    if (mirrorPass) {
        ScnCollectInstances(view, flags & RVF_ENVIRONMENT_ONLY, 0, 1, lodScale);
        const int count = MdlInstanceCount();
        for (int i = 0; i < count; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            // Mirror passes also take in each visible track's second groups, which are added to
            // the same list.
            if (inst && inst->draw.kind == MTL_KIND_TRACK && !(inst->draw.flags & MTL_INST_HIDDEN) && inst->track)
                ScnCollectNode(inst->track->secondGroups, inst->track->secondGroupCount, 1, view);
        }
    }
    // Only this call passes 1 for drawLayers, so trails and vegetation are drawn once per view and
    // not with each sky collection.
    ScnDrawLists(view, camera->viewMatrix, camera, 1, flags, mirrorPass);
    GlSetFogEnabled(0);
    return 0;
}

// The slot's material as the dispatcher takes it; 1 when the chunk's
// material names no slot.
static int SlotMaterial(const MeshChunk* chunk, const ModelInstance* inst, DrawMaterial* out, const MaterialSlot** slot)
{
    std::memset(out, 0, sizeof(*out));
    out->def = chunk->draw.def;
    // The memset left the tint black; white keeps the material's own colour.
    out->tint[0] = out->tint[1] = out->tint[2] = 1;
    *slot = nullptr;
    const auto* def = reinterpret_cast<const MaterialDef*>(chunk->draw.def);
    const int n = def ? def->texture : 0;
    // The caller ignores the return value and relies on the null slot: the chunk is still drawn
    // with its bare definition, and the loop over extra layers does not run.
    if (!inst || n < 1 || n > inst->slotCount)
        return 1;
    const MaterialSlot* s = &inst->slots[n - 1];
    *slot = s;
    out->frame = s->frame;
    out->texture = s->texture ? &s->texture->gl : nullptr;
    out->shading = s->shading;
    // Emission from the shading record wins over the slot's own, but only when the record is
    // flagged as having it.
    const float* e = s->shading && (s->shading->flags & SHD_EMISSION) ? s->shading->emission : s->emission;
    std::memcpy(out->emission, e, sizeof(out->emission));
    out->uvOffset = s->uvOffsetOn;
    out->u = s->uvOffset[0];
    out->v = s->uvOffset[1];
    return 0;
}

// Finds where trails and vegetation go: before the first chunk of a class above 1. Classes 0, 0,
// 1, 2 give 3. With none above 1 the result is the count, meaning after the last chunk. The list
// must already be sorted.
int ScnLayersPosition(const DrawList* list)
{
    for (int i = 0; i < list->count; i++)
        if (list->chunks[i]->draw.drawClass > 1)
            return i;
    return list->count;
}

int ScnDrawLists(SceneView* view, const float* cameraModelview, ViewCamera* camera, int drawLayers, int flags,
                 int mirrorPass)
{
    (void)camera;
    const GlExtProcs& gl = gGlProcs;
    ScnCountListTriangles();
    ScnSortDrawList();
    MtlView mv;
    std::memcpy(mv.viewMatrix, cameraModelview, sizeof(mv.viewMatrix));
    std::memcpy(mv.worldToScreen, view->worldToScreen, sizeof(mv.worldToScreen));
    mv.noWetReflection = view->noWetReflection;
    Mat4 cameraGl;
    Mat4Transpose(&cameraGl, Mat4View(cameraModelview));
    // Taken after the sort, as the position depends on it. The -1 matches neither an index nor the
    // count, so without drawLayers the layers are never drawn.
    const int layersAt = drawLayers ? ScnLayersPosition(&gDrawList) : -1;
    // The light last given under this camera: most instances share the
    // sun's, and each setting costs the driver a lighting update.
    float litDir[3] = {}, litColour[3] = {};
    bool lit = false;
    for (int i = 0; i < gDrawList.count; i++) {
        const MeshChunk* chunk = gDrawList.chunks[i];
        if (i == layersAt) {
            ScnDrawLayers(view, flags, mirrorPass);
            // The layers may have changed light 0, so the next chunk has to set it again even if
            // its values are unchanged.
            lit = false;
        }
        // A UV-offset pass leaves the texture matrix selected: loaded there,
        // the camera would move the following chunks' textures and leave
        // them drawn where the scrolled chunk was.
        gl.glMatrixMode(GL_MODELVIEW);
        // Loaded for each chunk before its light is set, since the light's direction is
        // transformed by the matrix in force. Skinned chunks and those without a node are then
        // drawn with this matrix as it stands.
        gl.glLoadMatrixf(cameraGl.m);
        const auto* inst = reinterpret_cast<const ModelInstance*>(chunk->draw.instance);
        if (inst) {
            const float* d = inst->draw.lightDir;
            const Vec3& c = inst->lightColour;
            if (!lit || d[0] != litDir[0] || d[1] != litDir[1] || d[2] != litDir[2] || c.x != litColour[0] ||
                c.y != litColour[1] || c.z != litColour[2]) {
                SetLight0(d, &c);
                litDir[0] = d[0], litDir[1] = d[1], litDir[2] = d[2];
                litColour[0] = c.x, litColour[1] = c.y, litColour[2] = c.z;
                lit = true;
            }
        }
        const auto* node = reinterpret_cast<const ModelNode*>(chunk->draw.node);
        if (node && !(node->draw.flags & MTL_NODE_SKINNED))
            ScnLoadModelview(node->drawMatrix.m);
        DrawMaterial material;
        const MaterialSlot* slot;
        SlotMaterial(chunk, inst, &material, &slot);
        MtlDrawChunk(&chunk->draw, &material, &mv, flags & RVF_NO_SHADOW_MASK, flags & RVF_SIMPLE_MATERIALS);
        // Each further layer draws the same triangles again with its own material, over the
        // slot's.
        for (int l = 0; slot && l < slot->layerCount; l++) {
            const MaterialLayer* layer = &slot->layers[l];
            DrawMaterial m{};
            // The node's first three values can push a layer's frame up but not down: a layer at
            // frame 2 with a node value of 5 shows frame 5. Without a node, or from the fourth
            // layer on, the other side is 0.
            m.frame = std::max<int>(layer->frame, node && l < 3 ? node->values[l] : 0);
            m.def = &layer->def.draw;
            m.texture = layer->texture ? &layer->texture->gl : nullptr;
            m.shading = layer->shading;
            std::memcpy(m.tint, layer->colour, sizeof(m.tint));
            MtlDrawChunk(&chunk->draw, &m, &mv, flags & RVF_NO_SHADOW_MASK, flags & RVF_SIMPLE_MATERIALS);
        }
        // A material may have turned the depth test off; the next chunk must not inherit that.
        GlSetDepthTestOff(0);
    }
    gl.glMatrixMode(GL_MODELVIEW);
    // The loop never reaches this index, so the layers are drawn here when no chunk has a class
    // above 1, and also when the list is empty.
    if (layersAt == gDrawList.count)
        ScnDrawLayers(view, flags, mirrorPass);
    return 0;
}

int ScnDrawLayers(SceneView* view, int flags, int mirrorPass)
{
    if ((flags & RVF_NO_OVERLAYS) || mirrorPass)
        return 0;
    const RenderOptions& o = gRenderOptions;
    // A shadow texture of 0 stands for no mask. The conditions match those under which
    // ScnRenderView and ShadowMask leave the mask unmade, so a stale one is not picked up.
    const unsigned int shadow = o.words[10].i || (flags & RVF_NO_SHADOW_MASK) ? 0 : RtGetSecondaryTexture();
    FxTrailDrawAll(view, shadow, (flags & RVF_NO_NAME_TAGS) ? 1 : 0);
    const int count = MdlInstanceCount();
    if (!o.words[14].i && !view->noGeneratedVegetation) {
        for (int i = 0; i < count; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            if (VisibleMap(inst) && inst->track)
                MdlVegetationDraw(inst->track->generated, view);
        }
    }
    // Stops only the terrain's and the track's placed vegetation. The generated kind has its own
    // switches and has been drawn by now.
    if (o.words[13].i || view->noVegetationGroups)
        return 0;
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (VisibleMap(inst) && inst->terrain)
            MdlTerrainDrawVegetation(inst->terrain, view, inst->draw.lightDir, shadow);
    }
    for (int i = 0; i < count; i++) {
        ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (VisibleMap(inst) && inst->track)
            MdlTrackDrawVegetation(inst->track->vegetation, view, shadow);
    }
    return 0;
}
