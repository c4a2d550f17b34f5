// Terrain drawing: the base pass, the layer passes through the dispatcher,
// far textures and projected shadows on the land; its plants are drawn in
// mdl_terrain_plants.cpp.
// Near patches draw every visible layer with its shading, middle ones fold
// their two lowest layers into one pass and far ones take one pass of a
// texture baked from all layers.
#include "engine/core/long_work.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_screen_ratio.h"
#include "engine/render/mtl_draw.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/rt_glow.h"
#include "engine/render/rt_stack.h"
#include "engine/render/rt_target.h"
#include "engine/render/tex_object.h"
#include "engine/render/tex_packed.h"
#include "engine/scene/lights.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/mdl_vegetation.h"
#include "engine/scene/scn_cull.h"
#include "engine/scene/scn_gl.h"
#include "engine/scene/scn_mask_box.h"
#include "engine/scene/shw_shadows.h"

#include <algorithm>
#include <utility>
#include <cmath>
#include <cstring>
#include <vector>

// DrawItem hands over pointers to a chunk, a material and a view that live on the stack, so
// whatever is installed here must copy what it wants to keep after the call returns.
TerrainChunkDispatch gTerrainDispatch = MtlDrawChunk;

namespace {

bool OutsideView(const TerrainNode& n, const SceneView* view)
{
    // Without a view or a built frustum no node counts as outside: the walk then visits the whole
    // tree and leaves no patches out.
    if (!view || !view->frustumBuilt)
        return false;
    const Vec3 lo = {n.boxMin[0], n.boxMin[1], n.boxMin[2]}, hi = {n.boxMax[0], n.boxMax[1], n.boxMax[2]};
    return ScnAabbOutsideFrustum(&lo, &hi, view) != 0;
}

// Calls f(patch index) for every leaf patch of the quadtree in view whose
// node keep(node) accepts, children in order.
template <typename Keep, typename F>
void Walk(const TrackTerrain* t, int32_t node, const SceneView* view, const Keep& keep, const F& f, int depth = 0)
{
    // Node numbers are 1-based, so 0 or a number past the table ends this branch. The depth limit
    // bounds the recursion should the child links form a loop.
    if (node < 1 || node > t->nodeCount || depth > TERRAIN_MAX_TREE_DEPTH)
        return;
    const TerrainNode& n = t->nodes[node - 1];
    // A rejected node takes its whole subtree with it. Its box therefore has to enclose the boxes
    // below it, and keep must accept each node that has an acceptable leaf underneath.
    if (OutsideView(n, view) || !keep(n))
        return;
    // Leaf numbers are 1-based in the tree, while the callbacks get the 0-based index into
    // patches.
    if (n.leaf > 0)
        f(n.leaf - 1);
    for (int32_t c : n.child)
        if (c)
            Walk(t, c, view, keep, f, depth + 1);
}

// For the walks that filter by the frustum alone.
const auto kAll = [](const TerrainNode&) { return true; };

// The slot's buffer and range of a patch that holds a slot with a level.
bool PatchRange(TrackTerrain* t, int32_t p, TerrainSlot** slot, MtlRange* r)
{
    const TerrainPatch& q = t->patches[p];
    // A patch without a slot has no vertices to draw this frame; callers skip it when this returns
    // false, and slot and range are left unset.
    if (q.slot < 1 || q.slot > t->patchCount)
        return false;
    TerrainSlot& s = t->slots[q.slot - 1];
    // Patch and slot must name each other: a slot since handed to another patch holds that one's
    // vertices. The level must lie inside the level table before it is used as an index below.
    if (s.patch != p + 1 || s.level < 0 || s.level >= t->levelCount || s.vertexCount <= 0)
        return false;
    // The triangle range belongs to the level and is shared by all patches; only the vertex buffer
    // and its count are the slot's own.
    const TerrainLevel& l = t->levels[s.level];
    *slot = &s;
    *r = MtlRange{l.firstTriangle, l.triangleCount, 0, s.vertexCount};
    return true;
}

// One byte per pair of patch and layer, the layers of a patch side by side. 0 means the layer is
// not drawn there, and 2 lets PatchItems treat it as hiding all layers below it.
int Presence(const TrackTerrain* t, int32_t p, int32_t l)
{
    return t->presence[size_t(p) * size_t(t->layerCount) + size_t(l)];
}

bool Dug(const TrackTerrain* t, int32_t p, int32_t l)
{
    // Without a deformation overlay the table is null and no layer counts as dug.
    return t->dug && t->dug[size_t(p) * size_t(t->layerCount) + size_t(l)];
}

int32_t CurrentFrame(const TerrainLayer& l)
{
    // Gives 0 for a layer with no frames too, so callers must check frameCount before they index
    // the per-frame tables with it.
    return std::clamp(l.currentFrame, 0, std::max(l.frameCount - 1, 0));
}

// Null, for a layer without frames or with an empty entry, means the layer is drawn untextured.
const MtlTexture* LayerTexture(const TerrainLayer& l)
{
    if (l.frameCount < 1)
        return nullptr;
    const TextureEntry* e = l.textures[CurrentFrame(l)];
    return e ? &e->gl : nullptr;
}

// The items of one patch at detail class d, appended at out.
int PatchItems(const TrackTerrain* t, int32_t p, int detail, TerrainDrawItem* out)
{
    const int32_t L = t->layerCount;
    int32_t b = 0;
    // Finds the topmost layer that hides all those below, so drawing can start there. A dug layer
    // does not qualify, since lower ones may show through the holes. With presences 2, 1, 2, 1
    // from the bottom, b is 2 and two layers are drawn; once layer 2 is dug, b falls to 0 and all
    // four are.
    for (int32_t l = L - 1; l >= 1; l--)
        if (Presence(t, p, l) == 2 && !Dug(t, p, l)) {
            b = l;
            break;
        }
    static thread_local std::vector<int32_t> scratch;
    // The vector is kept per thread, so its storage is reused from patch to patch.
    scratch.resize(size_t(L));
    int32_t* layers = scratch.data();
    int count = 0;
    if (detail < 2) {
        for (int32_t l = b; l < L; l++)
            if (Presence(t, p, l))
                layers[count++] = l;
    } else {
        // What shows of each layer through the ones above it.
        float a = 255, best[2] = {-1, -1};
        int32_t pick[2] = {-1, -1};
        // Goes from the top down, a being the share of light still passing. With coverages 255,
        // 102, 51 from the bottom, the top layer shows 51 and leaves 204, the middle one shows 204
        // * 102 / 255 = 81.6 and leaves 122.4, which the bottom one shows in full. Layers 0 and 1
        // are picked and the top one is dropped.
        for (int32_t l = L - 1; l >= b; l--) {
            if (!Presence(t, p, l))
                continue;
            const float c = t->coverage[size_t(p) * size_t(L) + size_t(l)];
            const float w = a * c / 255;
            a = a * (255 - c) / 255;
            // The weights start at -1, so a layer that shows nothing can still fill an empty
            // place. On a tie the layer found first, the upper one, keeps its rank.
            if (w > best[0]) {
                best[1] = best[0];
                pick[1] = pick[0];
                best[0] = w;
                pick[0] = l;
            } else if (w > best[1]) {
                best[1] = w;
                pick[1] = l;
            }
        }
        // Picked by weight, but passed on from lower to upper, because the second is laid over the
        // first. A place still at -1 is skipped.
        for (int32_t l : {std::min(pick[0], pick[1]), std::max(pick[0], pick[1])})
            if (l >= 0)
                layers[count++] = l;
    }
    // The most advanced frame of the listed layers selects the far texture. The other passes
    // ignore it and take each layer's own current frame.
    int32_t frame = 0;
    for (int i = 0; i < count; i++)
        frame = std::max(frame, CurrentFrame(t->layers[layers[i]]));
    int n = 0;
    auto item = [&](int kind, int32_t first, int32_t layer, int position) {
        out[n++] = TerrainDrawItem{p, kind, first, layer, position, detail, frame};
    };
    // Taken only when a texture was baked for this frame; otherwise a far patch falls through to
    // the passes below, with the two layers chosen above.
    if (detail == 2 && frame < t->farCount) {
        item(TERRAIN_ITEM_FAR, 0, 0, 0);
    } else if (detail >= 1 && count >= 2) {
        // The first pass uses up two layers, so the single ones go on at index 2. Their position
        // stays above 0, which makes DrawItem bind their masks.
        item(TERRAIN_ITEM_TWO, layers[0], layers[1], 0);
        for (int i = 2; i < count; i++)
            item(TERRAIN_ITEM_ONE, layers[i], layers[i], i);
    } else {
        for (int i = 0; i < count; i++)
            item(TERRAIN_ITEM_ONE, layers[i], layers[i], i);
    }
    return n;
}

void SetLight0(const Vec3& direction, const Vec3& colour)
{
    const GlExtProcs& gl = gGlProcs;
    const float c[4] = {colour.x, colour.y, colour.z, 1};
    // The zero fourth component makes the light directional. OpenGL transforms the position by the
    // modelview matrix current at this call, so that matrix must be loaded beforehand.
    const float pos[4] = {direction.x, direction.y, direction.z, 0};
    gl.glLightfv(GL_LIGHT0, GL_DIFFUSE, c);
    gl.glLightfv(GL_LIGHT0, GL_SPECULAR, c);
    gl.glLightfv(GL_LIGHT0, GL_POSITION, pos);
}

// The shadow objects the mask's shadow passes draw, and whether anything
// but the terrain's own depth pass can leave the mask dark over a patch.
struct MaskSources {
    // Both lists borrow pointers to shadows and tree nodes owned elsewhere, so they are good only
    // for the draw call that gathered them.
    std::vector<const ShadowObject*> shadows;
    std::vector<const TerrainNode*> leafOf; // by patch, with shadows only
    bool flatTextures = false;
};

// Kept from frame to frame: gathered anew for every view, its lists keep
// their storage, so a frame allocates nothing once they have grown.
MaskSources sMaskSources;

void GatherMaskSources(const TrackTerrain* t, MaskSources& m)
{
    m.shadows.clear();
    m.leafOf.clear();
    m.flatTextures = false;
    // Both the two-level and the single-level shadows darken the mask, so both tables are
    // collected.
    for (HandleTable* table : {gShadows, gShadowsSingle})
        for (int i = 0, n = HndCount(table); i < n; i++) {
            const auto* s = static_cast<const ShadowObject*>(HndGetAt(table, i, nullptr));
            if (ShwDrawn(s))
                m.shadows.push_back(s);
        }
    // A single visible track with flat textures sets the flag for the whole terrain, as their
    // position is not compared with the patches.
    for (int i = 0, n = MdlInstanceCount(); i < n; i++) {
        const ModelInstance* map = MdlInstanceAt(i, nullptr);
        if (map && map->draw.kind == MTL_KIND_TRACK && !(map->draw.flags & MTL_INST_HIDDEN) && map->track &&
            map->track->flatTextureCount > 0)
            m.flatTextures = true;
    }
    // MaskLit reads leafOf only when there are shadows, so the tree scan is saved otherwise.
    // Patches that no leaf names keep a null entry.
    if (!m.shadows.empty()) {
        m.leafOf.assign(size_t(std::max(t->patchCount, 0)), nullptr);
        for (int32_t i = 0; i < t->nodeCount; i++) {
            const int32_t leaf = t->nodes[i].leaf;
            if (leaf >= 1 && leaf <= t->patchCount)
                m.leafOf[size_t(leaf - 1)] = &t->nodes[i];
        }
    }
}

// The mask over a patch holds what its depth pass laid there: lit without
// a lightmap (or with one that is white throughout), unless a shadow can
// reach the patch or a flat texture lies in front of it.
bool MaskLit(const TrackTerrain* t, int32_t p, const MaskSources& m)
{
    if (m.flatTextures)
        return false;
    const int32_t lm = t->patches[p].lightmap;
    // A lightmap number outside the table counts as none, just as the depth pass lays only
    // positions for it.
    if (lm >= 1 && lm <= t->lightmapCount) {
        const float* d = t->lightmaps[lm - 1].dark;
        // A box with any extent rules the patch out, even if its own part of the lightmap is
        // white: the test is per lightmap and errs towards reading the mask.
        if (d[0] < d[2] && d[1] < d[3])
            return false;
    }
    if (m.shadows.empty())
        return true;
    const TerrainNode* leaf = m.leafOf[size_t(p)];
    // With no box to test against the shadows, the patch cannot be proved lit.
    if (!leaf)
        return false;
    for (const ShadowObject* s : m.shadows)
        if (!MdlTerrainOutOfReach(*leaf, s->receiverCorners))
            return false;
    return true;
}

// Turns one item into a chunk and a material for the dispatcher. An item whose patch holds no
// usable slot draws nothing.
void DrawItem(TrackTerrain* t, ModelInstance* inst, const TerrainDrawItem& it, const MtlView& mv, int flags,
              bool maskLit)
{
    TerrainSlot* slot;
    MtlRange range;
    if (!PatchRange(t, it.patch, &slot, &range))
        return;
    // Static and neutral: the far texture already has the layers' colours in it, so no layer's
    // material applies.
    static const MtlMaterialDef kWhite = {0, {1, 1, 1}, {1, 1, 1}, 0, 0};
    MtlChunk c{};
    c.instance = &inst->draw;
    c.flags = MTL_CHUNK_STATIC | MTL_CHUNK_TERRAIN | (maskLit ? MTL_CHUNK_MASK_LIT : 0);
    c.buffer = &slot->buffer;
    c.range = range;
    DrawMaterial m{};
    m.tint[0] = m.tint[1] = m.tint[2] = 1;
    if (it.kind == TERRAIN_ITEM_FAR) {
        c.def = &kWhite;
        m.def = &kWhite;
        m.texture = it.frame < t->farCount && t->far[it.frame].texture ? &t->far[it.frame] : nullptr;
        // The bake has already repeated the layers' textures, so the result is stretched once over
        // the terrain.
        m.terrainRepetitions[0] = m.terrainRepetitions[1] = 1;
    } else {
        const TerrainLayer& l = t->layers[it.layer];
        c.def = &l.material.draw;
        m.def = &l.material.draw;
        m.texture = LayerTexture(l);
        // Only near single-layer passes get the layer's own shading; m.shading stays null for the
        // middle, far and two-layer passes.
        if (it.kind == TERRAIN_ITEM_ONE && it.detail == 0 && l.frameCount > 0)
            m.shading = l.shadings[CurrentFrame(l)];
        m.terrainRepetitions[0] = l.repeatU;
        m.terrainRepetitions[1] = l.repeatV;
        // The lowest drawn layer covers everything under it.
        if (it.kind == TERRAIN_ITEM_TWO || it.position > 0) {
            // In a two-layer pass the upper layer needs its mask even at position 0, to be mixed
            // with the lower one.
            c.maskTexture = l.maskTexture;
            // The overlay's coverage is bound only where this layer has been dug in this patch;
            // elsewhere the plain mask is enough.
            if (Dug(t, it.patch, it.layer))
                c.coverageTexture = l.coverageTexture;
        }
        if (it.kind == TERRAIN_ITEM_TWO) {
            // The item's main material is the upper layer; the lower one contributes only its
            // texture and repetitions.
            const TerrainLayer& lower = t->layers[it.firstLayer];
            m.terrainBase = LayerTexture(lower);
            m.baseRepetitions[0] = lower.repeatU;
            m.baseRepetitions[1] = lower.repeatV;
        }
    }
    gTerrainDispatch(&c, &m, &mv, flags & RVF_NO_SHADOW_MASK, flags & RVF_SIMPLE_MATERIALS);
    // The dispatcher leaves the depth test to its caller.
    if (gGlState)
        GlSetDepthTestOff(0);
}

} // namespace

bool MdlTerrainOutOfReach(const TerrainNode& n, const Vec3* corners)
{
    // Tests the box's three axes only. A slanted reach that misses the box may still be reported
    // as touching it, which costs a needless draw but never loses a shadow.
    for (int k = 0; k < 3; k++) {
        bool below = true, above = true;
        for (int i = 0; i < 8; i++) {
            const float v = (&corners[i].x)[k];
            // Touching counts as outside: for a box from 10 to 20 on an axis, corners from 2 to 10
            // are out of reach, while corners from 2 to 11 are not on that axis. All eight must
            // lie on the same side.
            below = below && v <= n.boxMin[k];
            above = above && v >= n.boxMax[k];
        }
        if (below || above)
            return true;
    }
    return false;
}

int MdlTerrainBuildItems(TrackTerrain* t, const SceneView* view)
{
    if (!t)
        return 0;
    t->itemCount = 0;
    if (!view || !view->camera || t->layerCount < 1)
        return 0;
    const float* cm = view->camera->cameraMatrix;
    // Elements 3, 7 and 11 hold the camera's position, the translation column of a matrix stored
    // by rows.
    const float eye[3] = {cm[3], cm[7], cm[11]};
    const float tanHalf = std::tan(MthDegToRadF(view->camera->fov * 0.5f));
    const float detail = static_cast<float>(gRenderOptions.words[5].i);
    Walk(t, 1, view, kAll, [&](int32_t p) {
        const TerrainPatch& q = t->patches[p];
        const float lo[3] = {q.originX, q.minY, q.originZ};
        const float hi[3] = {q.originX + t->patchExtentX, q.maxY, q.originZ + t->patchExtentZ};
        // Distance scaled by the field of view, so zooming in keeps near detail further out. At 90
        // degrees with the option at 1 the factor is 1.65 + 0.67 = 2.32: patches turn middle
        // beyond about 21.6 units and far beyond about 43.1. A larger option value brings both
        // closer.
        const float v = tanHalf * std::max(MdlTerrainBoxDistance(eye, lo, hi), 0.01f) * (detail * 1.65f + 0.67f);
        const int d = v > 100 ? 2 : (v > 50 ? 1 : 0);
        // A patch reached twice (a damaged tree is refused on reading, so
        // never) would overrun the storage.
        if (t->itemCount + t->layerCount <= int64_t(t->patchCount) * t->layerCount)
            t->itemCount += PatchItems(t, p, d, t->items + t->itemCount);
    });
    // Lower layers come first, since upper ones are blended over them. A middle patch with layers
    // 0, 1 and 3 gives a two-layer item at 0 and a single one at 3, so its own passes stay in
    // order. Kind, detail and patch then group similar passes and make the order definite.
    std::sort(t->items, t->items + t->itemCount, [](const TerrainDrawItem& a, const TerrainDrawItem& b) {
        if (a.firstLayer != b.firstLayer)
            return a.firstLayer < b.firstLayer;
        if (a.kind != b.kind)
            return a.kind < b.kind;
        if (a.detail != b.detail)
            return a.detail > b.detail;
        return a.patch < b.patch;
    });
    return t->itemCount;
}

void MdlTerrainDrawDepth(TrackTerrain* t, SceneView* view, const float* modelview, int unlitLaid)
{
    if (!t || !gGlState || t->nodeCount == 0)
        return;
    ScnLoadModelview(modelview);
    MtlBeginSortedLayer();
    GlSetLighting(0);
    int32_t n = 0;
    Walk(t, 1, view, kAll, [&](int32_t p) {
        // Keeps the walk from writing more than patchCount entries into the scratch list.
        if (n < t->patchCount)
            t->order[n++] = p;
    });
    // Patches that share a lightmap end up next to each other, and the stable sort keeps the
    // tree's order among them.
    std::stable_sort(t->order, t->order + n,
                     [t](int32_t a, int32_t b) { return t->patches[a].lightmap < t->patches[b].lightmap; });
    // Sorted, the patches without a lightmap come first: while the target
    // still holds only what they draw, their colour writes are saved.
    int colourOff = unlitLaid && n > 0 && t->patches[t->order[0]].lightmap <= 0;
    if (colourOff)
        gGlProcs.glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
    for (int32_t i = 0; i < n; i++) {
        const int32_t p = t->order[i];
        const int32_t lm = t->patches[p].lightmap;
        // Happens once, before the slot check, so a first lightmapped patch without a slot cannot
        // leave colour writes off for the next one.
        if (colourOff && lm > 0) {
            gGlProcs.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
            colourOff = 0;
        }
        TerrainSlot* slot;
        MtlRange r;
        if (!PatchRange(t, p, &slot, &r))
            continue;
        if (lm > 0 && lm <= t->lightmapCount)
            MtlDrawTexturedUv2(&slot->buffer, r, t->lightmaps[lm - 1].texture);
        else
            MtlDrawPositionsOnly(&slot->buffer, r);
    }
    // Reached with the writes still off when no patch had a lightmap; left that way, later drawing
    // would lay no colour.
    if (colourOff)
        gGlProcs.glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
}

int MdlTerrainDraw(TrackTerrain* t, ModelInstance* inst, SceneView* view, const float* modelview, int flags)
{
    if (!t || !inst || !view)
        return 0;
    // The lights are blended once, at the world origin, so the whole terrain shares one direction
    // and colour.
    const Vec3 origin = {0, 0, 0};
    LightBlend light{};
    LgtBlendLightsAtPoint(&origin, &light);
    // Kept in the instance because each chunk points to inst->draw.
    inst->draw.lightDir[0] = light.direction.x;
    inst->draw.lightDir[1] = light.direction.y;
    inst->draw.lightDir[2] = light.direction.z;
    inst->lightColour = light.colour;
    Mat4 m;
    Mat4Identity(&m);
    Mat4FromDirection(&m, &light.direction, 0);
    Mat4InverseRigid(&inst->lightMatrix, &m);
    if (gGlState) {
        gGlProcs.glMatrixMode(GL_MODELVIEW);
        // Must come before SetLight0, whose direction OpenGL takes through this matrix.
        ScnLoadModelview(modelview);
        SetLight0(light.direction, light.colour);
    }
    MtlView mv;
    std::memcpy(mv.viewMatrix, modelview, sizeof(mv.viewMatrix));
    std::memcpy(mv.worldToScreen, view->worldToScreen, sizeof(mv.worldToScreen));
    mv.noWetReflection = view->noWetReflection;
    const int n = MdlTerrainBuildItems(t, view);
    // Only a view that reads the mask gains from knowing where it is lit.
    const bool readsMask = !(flags & RVF_NO_SHADOW_MASK) && !gRenderOptions.words[10].i;
    MaskSources& sources = sMaskSources;
    if (readsMask)
        GatherMaskSources(t, sources);
    // The order of the items has to be kept for the blending. MaskLit is not called when the mask
    // goes unread, so sources left from an earlier view are never consulted.
    for (int i = 0; i < n; i++)
        DrawItem(t, inst, t->items[i], mv, flags, readsMask && MaskLit(t, t->items[i].patch, sources));
    return 0;
}

// Every layer drawn over one target as far patches would show them, read
// back and kept as one opaque texture per frame. Without a target F stays
// 0 and far patches take their two-layer pass.
void MdlTerrainCreateFarTextures(TrackTerrain* t)
{
    // Makes a repeated call start from nothing instead of leaking the earlier textures; it accepts
    // a null terrain, which is checked only afterwards.
    MdlTerrainReleaseFarTextures(t);
    if (!t || !gGlState)
        return;
    int32_t frames = 0;
    for (int32_t i = 0; i < t->layerCount; i++)
        frames = std::max(frames, t->layers[i].frameCount);
    // Frames past the limit get no texture; PatchItems sees them at or above farCount and uses the
    // ordinary passes.
    const int32_t F = std::min(frames, TERRAIN_MAX_FAR);
    if (F < 1)
        return;
    // One texel per grid cell, a grid having one cell fewer than samples on each side.
    int w = t->columns - 1, h = t->rows - 1;
    // Both sides are halved together to keep the proportions: 4097 by 1025 samples start as 4096
    // by 1024 and become 2048 by 512. A side of 1 is not halved to 0.
    while (w > 2048 || h > 2048) {
        if (w > 1)
            w /= 2;
        if (h > 1)
            h /= 2;
    }
    RenderTarget target{};
    if (RtCreateTarget(&target, 0, w, h, 0, 0, 0, 0, 0) != 0)
        return;
    std::vector<uint8_t> pixels(size_t(w) * size_t(h) * 4);
    const GlExtProcs& gl = gGlProcs;
    GLint viewport[4];
    // Saved because each frame sets a viewport of the target's size; put back after the loop,
    // including when it breaks off early.
    gl.glGetIntegerv(GL_VIEWPORT, viewport);
    for (int32_t k = 0; k < F; k++) {
        // A frame of a large terrain takes seconds to draw and read back.
        LongWorkStep();
        if (RtPushTarget(&target) != 0)
            break;
        RtSelectFace(-1);
        gl.glViewport(0, 0, w, h);
        gl.glMatrixMode(GL_PROJECTION);
        gl.glLoadIdentity();
        gl.glMatrixMode(GL_MODELVIEW);
        gl.glLoadIdentity();
        GlUseProgram(0);
        GlSetLighting(0);
        GlSetAlphaTest(0, 0);
        GlSetDepthTestOff(1);
        gl.glColor4f(1, 1, 1, 1);
        GlSetClearColor(1, 1, 1);
        GlClearColorOnly();
        // Painted from the lowest layer up, each masked one blended over the result so far; one
        // without a mask replaces it entirely.
        for (int32_t i = 0; i < t->layerCount; i++) {
            const TerrainLayer& l = t->layers[i];
            // A layer with fewer frames stays on its last one, as CurrentFrame would clamp it.
            const TextureEntry* e = l.frameCount > 0 ? l.textures[std::min(k, l.frameCount - 1)] : nullptr;
            if (l.maskTexture) {
                GlSetBlend(1);
                gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
            } else {
                GlSetBlend(0);
            }
            // A layer without a texture paints white, as it draws untextured.
            RtDrawTexturedQuadMatrix(e ? static_cast<int>(e->gl.texture) : 0, l.maskTexture, l.repeatU, l.repeatV);
        }
        GlSetBlend(0);
        gl.glMatrixMode(GL_MODELVIEW);
        const int read = RtReadPixels(w, h, pixels.data());
        // State and target are restored before the read's result is checked, so a failure leaves
        // neither behind.
        GlSetDepthTestOff(0);
        RtPop();
        if (read != 0)
            break;
        // Blending mixes the alpha channel as well, so it is set to opaque by hand:
        // half-transparent over full would leave 0.75.
        for (size_t i = 3; i < pixels.size(); i += 4)
            pixels[i] = 255;
        if (TexCreateRgbaMipmapped(&t->far[k].texture, w, h, pixels.data(), TEX_CLAMP_S | TEX_CLAMP_T, TEX_MIP_CHAIN) !=
            0)
            break;
        // Raised only once the texture exists, so entries below farCount are always complete and a
        // failure keeps the frames already made.
        t->farCount = k + 1;
    }
    gl.glViewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    RtDeleteTarget(&target);
}

void MdlTerrainReleaseFarTextures(TrackTerrain* t)
{
    if (!t)
        return;
    // Goes through the whole array whatever farCount says, so a handle beyond the count is
    // released too.
    for (MtlTexture& f : t->far) {
        if (f.texture)
            TexDelete(f.texture);
        f = MtlTexture{};
    }
    t->farCount = 0;
}

namespace {

// Lays each shadow of one table over the patches it may reach. A patch under several shadows is
// drawn once for each, and the blend mode combines them.
void DrawShadows(TrackTerrain* t, SceneView* view, HandleTable* table, int maximum)
{
    if (!t || !gGlState || t->nodeCount == 0)
        return;
    for (int i = 0, n = HndCount(table); i < n; i++) {
        auto* s = static_cast<ShadowObject*>(HndGetAt(table, i, nullptr));
        if (!ShwDrawn(s) || ScnShadowScissor(s, SCN_RECEIVERS_TERRAIN) != 0)
            continue;
        GlSetLighting(0);
        if (maximum)
            MtlSetShadowMaxBlend();
        else
            MtlSetShadowMultiplyBlend();
        // The reach test runs on inner nodes too, so a shadow skips whole branches of the tree and
        // not just single patches.
        Walk(
            t, 1, view, [s](const TerrainNode& node) { return !MdlTerrainOutOfReach(node, s->receiverCorners); },
            [&](int32_t p) {
                TerrainSlot* slot;
                MtlRange r;
                if (PatchRange(t, p, &slot, &r))
                    MtlDrawTrackShadow(&slot->buffer, r, s->shadowTexture, s->projection, 1.0f);
            });
        // Each shadow closes the blend it opened above; the begin and end calls must stay matched
        // by the same flag.
        if (maximum)
            MtlEndShadowMax();
        else
            MtlEndShadowBlend();
    }
}

} // namespace

void MdlTerrainDrawShadows(TrackTerrain* t, SceneView* view)
{
    DrawShadows(t, view, gShadows, 0);
}

void MdlTerrainDrawShadowsMax(TrackTerrain* t, SceneView* view)
{
    DrawShadows(t, view, gShadowsSingle, 1);
}
