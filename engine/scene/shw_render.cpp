// Shadow images and their receivers: the casters' silhouettes drawn from the
// light into the object's level targets, once a frame, and the track's
// flat-pass geometry in reach drawn again into a view's shadow mask with the
// image projected onto it.
#include "engine/scene/shw_shadows.h"

#include "engine/core/maths_inline.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/gl_state.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_stack.h"
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_mask_box.h"

#include <algorithm>
#include <cmath>
#include <cstring>

static void LoadModelview(const Mat4* rowMajor)
{
    Mat4 t;
    Mat4Transpose(&t, rowMajor);
    gGlProcs.glLoadMatrixf(t.m);
}

// glOrtho (-m, m, -m, m, 0.1, 100) times diag(1, 1, -1, 1): the light looks
// along +z.
static void LoadOrtho(float m)
{
    const float n = 0.1f, f = 100.0f;
    float p[16] = {};
    p[0] = p[5] = 1 / m;
    p[10] = 2 / (f - n);
    p[14] = -(f + n) / (f - n);
    p[15] = 1;
    gGlProcs.glMatrixMode(GL_PROJECTION);
    gGlProcs.glLoadMatrixf(p);
    gGlProcs.glMatrixMode(GL_MODELVIEW);
}

// One chunk of a caster at grey level v: its texture's silhouette (alpha
// tested or blended as the texture asks), or untextured without one.
static void DrawCasterChunk(const ModelInstance* m, const ModelLod* lod, const MeshChunk* chunk, float v)
{
    const MeshBuffer* buffer = chunk->draw.buffer;
    if (!buffer)
        return;
    const MaterialSlot* slot = nullptr;
    if (chunk->material >= 0 && chunk->material < lod->materialCount) {
        const int s = lod->materials[chunk->material].texture;
        if (s >= 1 && s <= m->slotCount)
            slot = &m->slots[s - 1];
    }
    const int transparent = (m->draw.flags & MTL_INST_TRANSPARENT) != 0;
    gGlProcs.glColor4f(v, v, v, transparent ? m->draw.alpha : 1.0f);
    if (slot && slot->texture) {
        const MtlTexture* t = &slot->texture->gl;
        const GLuint texture = MtlTextureFrame(t, slot->frame);
        if (!texture)
            return;
        const int blended = (t->flags & MTL_TEX_BLENDED) != 0;
        const int tested = !blended && (t->flags & MTL_TEX_ALPHA_TEST);
        GlSetBlend(blended || transparent);
        GlSetAlphaTest(tested, 0.5f);
        MtlDrawTexturedUv1(buffer, chunk->draw.range, texture);
    } else {
        GlDisableTexUnits(0);
        GlSetBlend(transparent);
        GlSetAlphaTest(0, 0);
        MtlDrawPositionsOnly(buffer, chunk->draw.range);
    }
}

static void DrawCaster(ShadowObject* s, ShadowCaster* c, const Mat4* worldToLight)
{
    ModelInstance* m = c->model;
    m->currentLod = 0;
    MdlEnsureNodeMatrices(m);
    MdlSkinVertices(m, 1);
    MdlMorphVertices(m, 1);
    const ModelLod* lod = m->lods[0];
    for (int i = 0; i < lod->nodeCount; i++) {
        const ModelNode* n = &lod->nodes[i];
        if ((n->draw.flags & (MDL_NODE_HIDDEN | MDL_NODE_LOCKED)) || n->chunkCount <= 0)
            continue;
        if (n->draw.flags & MDL_NODE_SKINNED) {
            LoadModelview(worldToLight);
        } else {
            Mat4 mv;
            Mat4Mul(&mv, worldToLight, Mat4View(n->draw.world));
            LoadModelview(&mv);
        }
        for (int k = 0; k < n->chunkCount; k++) {
            const MeshChunk* chunk = &n->chunks[k];
            float v = 1;
            if (s->single) {
                const float w = chunk->depth;
                if (!(w < 0.5f))
                    continue;
                if (w > 0)
                    v = 1 - 2 * w;
            }
            DrawCasterChunk(m, lod, chunk, v);
        }
    }
}

// FNV-1a over the bytes of what an image is drawn from.
static void Mix(uint64_t* key, const void* data, size_t bytes)
{
    const auto* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < bytes; i++)
        *key = (*key ^ p[i]) * 0x100000001b3ull;
}

template <typename T> static void MixValue(uint64_t* key, const T& value)
{
    Mix(key, &value, sizeof value);
}

// Everything the casters' draws read: their placement in light space, each
// node's pose and morph (skinned vertices follow the poses), each chunk's
// texture and fade. An image drawn from the same is the same image. False
// when a caster draws with an editable texture, whose pixels may change
// under the same key.
static bool ImageKey(ShadowObject* s, int edge, uint64_t* key)
{
    *key = 0xcbf29ce484222325ull;
    MixValue(key, edge);
    Mix(key, s->projection, sizeof s->projection);
    Mix(key, s->worldToLight, sizeof s->worldToLight);
    for (int i = 0; i < s->casterCount && i < SHW_MAX_CASTERS; i++) {
        ShadowCaster* c = &s->casters[i];
        const int drawn = !c->skip && c->model;
        MixValue(key, drawn);
        if (!drawn)
            continue;
        ModelInstance* m = c->model;
        m->currentLod = 0;
        MdlEnsureNodeMatrices(m);
        const unsigned transparent = m->draw.flags & MTL_INST_TRANSPARENT;
        MixValue(key, transparent);
        if (transparent)
            MixValue(key, m->draw.alpha);
        const ModelLod* lod = m->lods[0];
        for (int n = 0; n < lod->nodeCount; n++) {
            const ModelNode* node = &lod->nodes[n];
            MixValue(key, node->draw.flags);
            Mix(key, node->draw.world, sizeof node->draw.world);
            MixValue(key, node->morphCurrent);
            MixValue(key, node->morphValue);
            for (int k = 0; k < node->chunkCount; k++) {
                const MeshChunk* chunk = &node->chunks[k];
                if (s->single)
                    MixValue(key, chunk->depth);
                if (chunk->material < 0 || chunk->material >= lod->materialCount)
                    continue;
                const int slot = lod->materials[chunk->material].texture;
                if (slot < 1 || slot > m->slotCount || !m->slots[slot - 1].texture)
                    continue;
                const TextureEntry* t = m->slots[slot - 1].texture;
                if (t->workPixels)
                    return false;
                MixValue(key, MtlTextureFrame(&t->gl, m->slots[slot - 1].frame));
            }
        }
    }
    return true;
}

// Clears the image's outermost texels. Receivers take the clamped edge
// texels wherever they lie outside the image's square, so a caster part
// reaching the edge (the casters are measured by their models' boxes, not
// by their poses) drew a dark line from the shadow along the track. Drawn
// as four black strips a texel wide: a scissored clear per strip made the
// software rasteriser finish the image four times.
static void ClearEdgeTexels(int edge)
{
    const GlExtProcs& gl = gGlProcs;
    gl.glMatrixMode(GL_PROJECTION);
    gl.glLoadIdentity();
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadIdentity();
    GlDisableTexUnits(0);
    gl.glColor4f(0, 0, 0, 1);
    // Texel centres lie at odd multiples of 1 / edge, the strips' sides at
    // even ones: each strip covers exactly its row or column.
    const float h = 2.0f / static_cast<float>(edge);
    const float strips[4][4] = {{-1, -1, 1, -1 + h}, {-1, 1 - h, 1, 1}, {-1, -1, -1 + h, 1}, {1 - h, -1, 1, 1}};
    gl.glBegin(GL_QUADS);
    for (const auto& r : strips) {
        gl.glVertex3f(r[0], r[1], 0);
        gl.glVertex3f(r[2], r[1], 0);
        gl.glVertex3f(r[2], r[3], 0);
        gl.glVertex3f(r[0], r[3], 0);
    }
    gl.glEnd();
}

static int OutsideView(const Vec3* corners, const SceneView* view)
{
    for (const Plane& plane : view->planes) {
        int out = 0;
        for (int k = 0; k < 8; k++)
            out += MthPlaneDistance(&corners[k], &plane) < 0;
        if (out == 8)
            return 1;
    }
    return 0;
}

int ShwRender(ShadowObject* s, SceneView* view)
{
    if (!s->hasCasters)
        return 1;
    if (s->rendered)
        return 0;
    ScnBuildFrustum(view);
    if (OutsideView(s->receiverCorners, view))
        return 1;
    if (!s->valid || !gGlState)
        return 1;
    const GlExtProcs& gl = gGlProcs;
    const float d = std::max(
        {std::fabs(s->boxMin.x), std::fabs(s->boxMax.x), std::fabs(s->boxMin.y), std::fabs(s->boxMax.y), 0.01f});
    Mat4 toTexture;
    Mat4Identity(&toTexture);
    toTexture.m[0] = toTexture.m[5] = 1 / (2 * d);
    toTexture.m[3] = toTexture.m[7] = 0.5f;
    Mat4Mul(reinterpret_cast<Mat4*>(s->projection), &toTexture, Mat4View(s->worldToLight));

    // Near objects render at full size and are filtered down; middle ones
    // render the last level directly.
    const int full = s->detail == 0;
    RenderTarget* target = full ? &s->levels[0] : &s->levels[s->levelCount - 1];
    const int border = full ? 2 << (s->levelCount - 1) : 2;
    const int edge = full ? s->size : s->size >> (s->levelCount - 1);
    if (edge <= border)
        return 1;
    // A grid waiting for the start, a bike in its stall: the casters stand
    // still and the last image is the one they would draw again.
    uint64_t key = 0;
    const bool keyed = ImageKey(s, edge, &key);
    if (keyed && s->imageKept && s->imageKey == key) {
        // The state a drawn image leaves, for what follows.
        GlDisableTexUnits(0);
        GlUseProgram(0);
        GlSetLighting(0);
        GlSetBlend(0);
        GlSetAlphaTest(0, 0);
        s->shadowTexture = s->levels[s->levelCount - 1].texture;
        s->rendered = 1;
        return 0;
    }
    s->imageKept = 0;
    if (RtPushTarget(target) != 0)
        return 1;
    RtSelectFace(-1);
    GlSetClearColor(0, 0, 0);
    GlClearColorOnly();
    gl.glViewport(0, 0, edge, edge);
    LoadOrtho(static_cast<float>(edge) / static_cast<float>(edge - border) * d);
    GlDisableTexUnits(0);
    GlUseProgram(0);
    GlSetLighting(0);
    GlSetBlend(0);
    GlSetAlphaTest(0, 0);
    GlSetDepthTestOff(1);
    for (int i = 0; i < s->casterCount && i < SHW_MAX_CASTERS; i++)
        if (!s->casters[i].skip && s->casters[i].model)
            DrawCaster(s, &s->casters[i], Mat4View(s->worldToLight));
    GlSetBlend(0);
    GlSetAlphaTest(0, 0);
    const int filtered = full && s->levelCount == 2;
    if (!filtered)
        ClearEdgeTexels(edge);
    RtResolveAndPop();
    if (filtered && RtPushTarget(&s->levels[1]) == 0) {
        RtSelectFace(-1);
        gl.glViewport(0, 0, s->size / 2, s->size / 2);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        gl.glColor4f(1, 1, 1, 1);
        RtDrawTexturedQuad(static_cast<int>(s->levels[0].texture));
        ClearEdgeTexels(s->size / 2);
        RtResolveAndPop();
    }
    GlSetDepthTestOff(0);
    s->shadowTexture = s->levels[s->levelCount - 1].texture;
    s->rendered = 1;
    s->imageKey = key;
    s->imageKept = keyed;
    return 0;
}

// Whether any of the world box [boxMin, boxMax] can take the image: its
// texture coordinates (s, t) leave the image's square on one side for the
// whole box otherwise, where the clamped edge texels, kept clear, shade
// nothing.
static bool ReachesImage(const float* projection, const float* boxMin, const float* boxMax)
{
    constexpr float kEdge = 0.02f; // filtering at the square's edge
    for (int row = 0; row < 2; row++) {
        const float* a = projection + 4 * row;
        float lo = a[3], hi = a[3];
        for (int k = 0; k < 3; k++) {
            lo += a[k] * (a[k] > 0 ? boxMin[k] : boxMax[k]);
            hi += a[k] * (a[k] > 0 ? boxMax[k] : boxMin[k]);
        }
        if (hi < -kEdge || lo > 1 + kEdge)
            return false;
    }
    return true;
}

// A group's triangle range, as the runs of its blocks in view that can take
// the shadow's image, in their order: a group spans a thousand triangles
// of road where a rider's shadow falls on a few dozen.
static void DrawReceiverRange(const MapTrack* t, int first, int count, const ShadowObject* s, const SceneView* view)
{
    const MtlRange whole = {first, count, 0, t->flatVertexCount};
    if (!t->flatBlockBoxes) {
        MtlDrawRange(&t->flatBuffer, whole);
        return;
    }
    const int end = first + count;
    int runFirst = 0, runEnd = 0;
    for (int b = first / MDL_FLAT_BLOCK_TRIANGLES; b * MDL_FLAT_BLOCK_TRIANGLES < end; b++) {
        const float* box = &t->flatBlockBoxes[6 * b];
        const int lo = std::max(first, b * MDL_FLAT_BLOCK_TRIANGLES);
        const int hi = std::min(end, (b + 1) * MDL_FLAT_BLOCK_TRIANGLES);
        if (b < t->flatBlockCount && !ReachesImage(s->projection, box, box + 3))
            continue;
        if (b < t->flatBlockCount &&
            ScnAabbOutsideFrustum(reinterpret_cast<const Vec3*>(box), reinterpret_cast<const Vec3*>(box + 3), view))
            continue;
        if (runEnd != lo) {
            if (runEnd > runFirst)
                MtlDrawRange(&t->flatBuffer, {runFirst, runEnd - runFirst, 0, t->flatVertexCount});
            runFirst = lo;
        }
        runEnd = hi;
    }
    if (runEnd > runFirst)
        MtlDrawRange(&t->flatBuffer, {runFirst, runEnd - runFirst, 0, t->flatVertexCount});
}

// Drops a flat group outside the view or the receiver box, with its
// children; a group holding a triangle range draws the parts of it the
// shadow can reach.
static void ScnCollectShadowTree(MapTrack* t, int group, const SceneView* view, const ShadowObject* s, const Vec3& lo,
                                 const Vec3& hi)
{
    if (group < 1 || group > t->flatGroupCount)
        return;
    const TrackGroup* g = &t->flatGroups[group - 1];
    const Vec3* gMin = reinterpret_cast<const Vec3*>(g->boxMin);
    const Vec3* gMax = reinterpret_cast<const Vec3*>(g->boxMax);
    if (ScnAabbOutsideFrustum(gMin, gMax, view))
        return;
    if (lo.x >= gMax->x || hi.x <= gMin->x || lo.y >= gMax->y || hi.y <= gMin->y || lo.z >= gMax->z || hi.z <= gMin->z)
        return;
    const int first = g->words[0], count = g->words[1];
    if (count > 0) {
        // A range from the file that leaves the flat mesh draws nothing.
        if (first >= 0 && first <= t->flatTriangleCount - count)
            DrawReceiverRange(t, first, count, s, view);
        return;
    }
    // Children are later in the list; a child naming itself or an earlier
    // group would loop.
    for (int c : g->child)
        if (c > group)
            ScnCollectShadowTree(t, c, view, s, lo, hi);
}

static void DrawReceivers(HandleTable* table, MapTrack* track, SceneView* view, int maximum)
{
    if (!track || track->flatGroupCount <= 0)
        return;
    for (int i = 0, n = HndCount(table); i < n; i++) {
        auto* s = static_cast<ShadowObject*>(HndGetAt(table, i, nullptr));
        if (!ShwDrawn(s) || ScnShadowScissor(s, SCN_RECEIVERS_TRACK) != 0)
            continue;
        GlSetLighting(0);
        if (maximum)
            MtlBeginShadowMax(&track->flatBuffer, s->shadowTexture, s->projection, 1);
        else
            MtlBeginShadowMultiply(&track->flatBuffer, s->shadowTexture, s->projection, 1);
        Vec3 lo = s->receiverCorners[0], hi = lo;
        for (const Vec3& p : s->receiverCorners) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
        }
        ScnCollectShadowTree(track, 1, view, s, lo, hi);
        if (maximum)
            MtlEndShadowMax();
        else
            MtlEndShadowBlend();
    }
}

void ScnDrawShadowReceivers(MapTrack* track, SceneView* view)
{
    DrawReceivers(gShadows, track, view, 0);
}

void ScnDrawShadowReceivers2(MapTrack* track, SceneView* view)
{
    DrawReceivers(gShadowsSingle, track, view, 1);
}
