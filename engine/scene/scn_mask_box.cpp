// The shadow mask's box. Outside it the mask pass would draw white depth-only
// geometry into a white target and invert it to "lit"; inside it everything
// that can darken the mask lands: a shadow image reaches only the receivers
// whose texture coordinates fall in its square, a lightmapped patch only its
// own ground, a flat texture anywhere its track is seen.
#include "engine/scene/scn_mask_box.h"

#include "engine/core/maths.h"
#include "engine/render/gl_procs.h"
#include "engine/render/mtl_draw.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/scn_cull.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxDepth = 32;

bool Empty(const ScreenBox& b)
{
    return b.x0 >= b.x1 || b.y0 >= b.y1;
}

void Unite(ScreenBox* box, const ScreenBox& add)
{
    if (Empty(add))
        return;
    if (Empty(*box)) {
        *box = add;
        return;
    }
    box->x0 = std::min(box->x0, add.x0);
    box->y0 = std::min(box->y0, add.y0);
    box->x1 = std::max(box->x1, add.x1);
    box->y1 = std::max(box->y1, add.y1);
}

// Pixel edge of a target fraction, clamped before it becomes an int.
int Pixel(float fraction, int size, int below)
{
    const float p = fraction * static_cast<float>(size);
    const float q = below ? std::floor(p) - 1 : std::ceil(p) + 1;
    return static_cast<int>(std::clamp(q, 0.0f, static_cast<float>(size)));
}

bool Overlaps(const Vec3& lo, const Vec3& hi, const float* boxMin, const float* boxMax)
{
    return !(lo.x >= boxMax[0] || hi.x <= boxMin[0] || lo.y >= boxMax[1] || hi.y <= boxMin[1] || lo.z >= boxMax[2] ||
             hi.z <= boxMin[2]);
}

struct Walk {
    const SceneView* view;
    int width, height;
    const ShadowObject* shadow; // null: the lightmapped patches
    ScreenBox* box;
};

void AddFootprint(const Walk& w, const float* boxMin, const float* boxMax)
{
    Vec3 lo = {boxMin[0], boxMin[1], boxMin[2]}, hi = {boxMax[0], boxMax[1], boxMax[2]};
    if (w.shadow && ShwFootprint(w.shadow, &lo, &hi) != 0)
        return;
    ScnScreenBoxAdd(w.box, w.view, &lo, &hi, w.width, w.height);
}

// A lightmapped patch's ground under the lightmap's dark texels.
void AddDarkGround(const Walk& w, const TrackTerrain* t, const TerrainPatch& p, const TerrainNode& n)
{
    if (p.lightmap < 1 || p.lightmap > t->lightmapCount)
        return;
    const float* d = t->lightmaps[p.lightmap - 1].dark;
    if (d[0] >= d[2] || d[1] >= d[3])
        return;
    // The patch's share of the lightmap, as its vertices take it; one that
    // leaves the picture (repeating it) or squeezes it is taken whole.
    const float u[2] = {p.lightmapU, p.lightmapU + p.lightmapUSize};
    const float v[2] = {p.lightmapV, p.lightmapV + p.lightmapVSize};
    float f[4] = {0, 0, 1, 1}; // patch fractions x0, z0, x1, z1
    const bool inside = std::min(u[0], u[1]) >= 0 && std::max(u[0], u[1]) <= 1 && std::min(v[0], v[1]) >= 0 &&
                        std::max(v[0], v[1]) <= 1 && std::fabs(p.lightmapUSize) > 1e-6f &&
                        std::fabs(p.lightmapVSize) > 1e-6f;
    if (inside) {
        const float a = (d[0] - u[0]) / p.lightmapUSize, b = (d[2] - u[0]) / p.lightmapUSize;
        const float c = (d[1] - v[0]) / p.lightmapVSize, e = (d[3] - v[0]) / p.lightmapVSize;
        f[0] = std::max(0.0f, std::min(a, b));
        f[2] = std::min(1.0f, std::max(a, b));
        f[1] = std::max(0.0f, std::min(c, e));
        f[3] = std::min(1.0f, std::max(c, e));
        if (f[0] > f[2] || f[1] > f[3])
            return;
    }
    const float x0 = p.originX + f[0] * t->patchExtentX, x1 = p.originX + f[2] * t->patchExtentX;
    const float z0 = p.originZ + f[1] * t->patchExtentZ, z1 = p.originZ + f[3] * t->patchExtentZ;
    const float lo[3] = {std::min(x0, x1), n.boxMin[1], std::min(z0, z1)};
    const float hi[3] = {std::max(x0, x1), n.boxMax[1], std::max(z0, z1)};
    AddFootprint(w, lo, hi);
}

// The flat groups the receivers pass draws, as it picks them.
void FlatGroups(const Walk& w, const MapTrack* t, int group, const Vec3& lo, const Vec3& hi)
{
    if (group < 1 || group > t->flatGroupCount)
        return;
    const TrackGroup* g = &t->flatGroups[group - 1];
    const Vec3* gMin = reinterpret_cast<const Vec3*>(g->boxMin);
    const Vec3* gMax = reinterpret_cast<const Vec3*>(g->boxMax);
    if (ScnAabbOutsideFrustum(gMin, gMax, w.view) || !Overlaps(lo, hi, g->boxMin, g->boxMax))
        return;
    const int first = g->words[0], count = g->words[1];
    if (count > 0) {
        // A rider's shadow falls on a few of a range's blocks: its footprint
        // on the whole range reached over the screen from under the camera.
        if (!w.shadow || !t->flatBlockBoxes || first < 0 || first > t->flatTriangleCount - count) {
            AddFootprint(w, g->boxMin, g->boxMax);
            return;
        }
        for (int b = first / MDL_FLAT_BLOCK_TRIANGLES; b * MDL_FLAT_BLOCK_TRIANGLES < first + count; b++) {
            const float* box = &t->flatBlockBoxes[6 * b];
            if (!ScnAabbOutsideFrustum(reinterpret_cast<const Vec3*>(box), reinterpret_cast<const Vec3*>(box + 3),
                                       w.view))
                AddFootprint(w, box, box + 3);
        }
        return;
    }
    for (int c : g->child)
        if (c > group)
            FlatGroups(w, t, c, lo, hi);
}

void TerrainLeaves(const Walk& w, const TrackTerrain* t, int32_t node, int depth)
{
    if (node < 1 || node > t->nodeCount || depth > kMaxDepth)
        return;
    const TerrainNode& n = t->nodes[node - 1];
    const Vec3 lo = {n.boxMin[0], n.boxMin[1], n.boxMin[2]}, hi = {n.boxMax[0], n.boxMax[1], n.boxMax[2]};
    if (ScnAabbOutsideFrustum(&lo, &hi, w.view))
        return;
    if (w.shadow && MdlTerrainOutOfReach(n, w.shadow->receiverCorners))
        return;
    if (n.leaf > 0 && n.leaf <= t->patchCount) {
        if (w.shadow)
            AddFootprint(w, n.boxMin, n.boxMax);
        else
            AddDarkGround(w, t, t->patches[n.leaf - 1], n);
    }
    for (int32_t c : n.child)
        if (c)
            TerrainLeaves(w, t, c, depth + 1);
}

} // namespace

void ScnScreenBoxAdd(ScreenBox* box, const SceneView* view, const Vec3* lo, const Vec3* hi, int width, int height)
{
    // worldToScreen gives (u z, v z, z) with z the depth along the view.
    const auto* m = reinterpret_cast<const Mat4*>(view->worldToScreen);
    Vec3 c[8];
    for (int k = 0; k < 8; k++) {
        const Vec3 p = {(k & 1) ? hi->x : lo->x, (k & 2) ? hi->y : lo->y, (k & 4) ? hi->z : lo->z};
        Mat4TransformPoint(&c[k], m, &p);
    }
    const float zn = view->nearUsed > 0 ? view->nearUsed : 1e-3f;
    float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
    bool any = false;
    auto take = [&](const Vec3& h) {
        const float u = h.x / h.z, v = h.y / h.z;
        u0 = any ? std::min(u0, u) : u;
        u1 = any ? std::max(u1, u) : u;
        v0 = any ? std::min(v0, v) : v;
        v1 = any ? std::max(v1, v) : v;
        any = true;
    };
    for (int k = 0; k < 8; k++) {
        if (c[k].z >= zn)
            take(c[k]);
        // The edges to the corners one axis further, cut at the near plane.
        for (int axis = 1; axis < 8; axis <<= 1) {
            if (k & axis)
                continue;
            const Vec3& a = c[k];
            const Vec3& b = c[k | axis];
            if ((a.z >= zn) == (b.z >= zn))
                continue;
            const float t = (zn - a.z) / (b.z - a.z);
            take({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), zn});
        }
    }
    if (!any || !std::isfinite(u0 + u1 + v0 + v1))
        return;
    const ScreenBox add = {Pixel(u0, width, 1), Pixel(v0, height, 1), Pixel(u1, width, 0), Pixel(v1, height, 0)};
    if (Empty(add))
        return;
    Unite(box, add);
    for (const Vec3& h : c)
        box->depth = std::max(box->depth, h.z);
}

int ShwFootprint(const ShadowObject* shadow, Vec3* lo, Vec3* hi)
{
    // s and t of the image are planes in world space; along the light they
    // stay the same, so with y fixed the square's corners are two lines
    // crossing.
    const float* p = shadow->projection;
    const float ax = p[0], ay = p[1], az = p[2], bx = p[4], by = p[5], bz = p[6];
    const float det = ax * bz - az * bx;
    const float scale = std::sqrt((ax * ax + ay * ay + az * az) * (bx * bx + by * by + bz * bz));
    // A light near the horizontal sweeps the square along the ground: no
    // narrowing.
    if (!(std::fabs(det) > 1e-3f * scale))
        return 0;
    constexpr float kEdge = 0.02f; // filtering at the square's edge
    float x0 = 0, x1 = 0, z0 = 0, z1 = 0;
    bool any = false;
    for (float s : {-kEdge, 1 + kEdge})
        for (float t : {-kEdge, 1 + kEdge})
            for (float y : {lo->y, hi->y}) {
                const float r1 = s - p[3] - ay * y, r2 = t - p[7] - by * y;
                const float x = (r1 * bz - r2 * az) / det, z = (ax * r2 - bx * r1) / det;
                x0 = any ? std::min(x0, x) : x;
                x1 = any ? std::max(x1, x) : x;
                z0 = any ? std::min(z0, z) : z;
                z1 = any ? std::max(z1, z) : z;
                any = true;
            }
    if (x1 < lo->x || x0 > hi->x || z1 < lo->z || z0 > hi->z)
        return 1;
    lo->x = std::max(lo->x, x0);
    hi->x = std::min(hi->x, x1);
    lo->z = std::max(lo->z, z0);
    hi->z = std::min(hi->z, z1);
    return 0;
}

void ScnDxt1DarkBox(const uint8_t* data, int32_t width, int32_t height, float* box)
{
    box[0] = box[1] = 1;
    box[2] = box[3] = 0;
    if (!data || width < 1 || height < 1)
        return;
    const int32_t bw = (width + 3) / 4, bh = (height + 3) / 4;
    int32_t x0 = bw, y0 = bh, x1 = -1, y1 = -1;
    for (int32_t by = 0; by < bh; by++)
        for (int32_t bx = 0; bx < bw; bx++) {
            const uint8_t* p = data + 8 * (size_t(by) * size_t(bw) + size_t(bx));
            const unsigned c0 = p[0] | (p[1] << 8), c1 = p[2] | (p[3] << 8);
            const uint32_t bits = p[4] | (p[5] << 8) | (p[6] << 16) | (uint32_t(p[7]) << 24);
            bool white = true;
            for (int k = 0; k < 16 && white; k++) {
                // Index 2 is white only between two white ends (equal ends
                // draw three colours and index 3 transparent black); in four
                // colours the ends differ and no blend of them is white.
                const unsigned i = (bits >> (2 * k)) & 3;
                white =
                    (i == 0 && c0 == 0xFFFF) || (i == 1 && c1 == 0xFFFF) || (i == 2 && c0 == 0xFFFF && c1 == 0xFFFF);
            }
            if (white)
                continue;
            x0 = std::min(x0, bx);
            y0 = std::min(y0, by);
            x1 = std::max(x1, bx);
            y1 = std::max(y1, by);
        }
    if (x1 < 0)
        return;
    box[0] = static_cast<float>(4 * x0 - 1) / static_cast<float>(width);
    box[1] = static_cast<float>(4 * y0 - 1) / static_cast<float>(height);
    box[2] = static_cast<float>(4 * x1 + 5) / static_cast<float>(width);
    box[3] = static_cast<float>(4 * y1 + 5) / static_cast<float>(height);
}

void ScnLimitFrustumDepth(SceneView* view, float depth)
{
    const float n = view->nearUsed, f = view->farDistance;
    // A hair deeper: the boxes' depths and the plane's come from different
    // sums.
    depth = depth * 1.001f + 0.01f;
    if (!(depth > n) || !(depth < f) || !(f > n))
        return;
    // The near and far rectangles' corners lie on rays from the eye, the
    // depth growing along each in step.
    const Vec3 &a = view->corners[0], &b = view->corners[4];
    const float t = (depth - n) / (f - n);
    const Vec3 p = {a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    Plane& q = view->planes[5];
    q.d = -(q.a * p.x + q.b * p.y + q.c * p.z);
}

void ScnNarrowFrustum(SceneView* view, const ScreenBox& box, int width, int height)
{
    if (width < 1 || height < 1 || !(view->width > 0) || !(view->height > 0) || Empty(box))
        return;
    // The box in fractions of the view's rectangle, as its viewport spreads
    // the near and far rectangles over the target.
    const float u0 = (static_cast<float>(box.x0) / static_cast<float>(width) - view->x0) / view->width;
    const float u1 = (static_cast<float>(box.x1) / static_cast<float>(width) - view->x0) / view->width;
    const float v0 = (static_cast<float>(box.y0) / static_cast<float>(height) - view->bottom) / view->height;
    const float v1 = (static_cast<float>(box.y1) / static_cast<float>(height) - view->bottom) / view->height;
    if (!(u0 < u1) || !(v0 < v1))
        return;
    const Vec3* c = view->corners;
    // The point at (u, v) of the near (0) or far (4) rectangle.
    auto at = [c](int k, float u, float v) {
        const Vec3 &o = c[k], &r = c[k + 1], &t = c[k + 3];
        return Vec3{o.x + u * (r.x - o.x) + v * (t.x - o.x), o.y + u * (r.y - o.y) + v * (t.y - o.y),
                    o.z + u * (r.z - o.z) + v * (t.z - o.z)};
    };
    const Vec3 inside = at(4, (u0 + u1) / 2, (v0 + v1) / 2);
    auto side = [&](Plane* p, const Vec3& a, const Vec3& b, const Vec3& far) {
        Vec3 ab, af, n;
        Vec3Sub(&ab, &b, &a);
        Vec3Sub(&af, &far, &a);
        Vec3Cross(&n, &ab, &af);
        if (Vec3Normalize(&n, &n) != 0)
            return;
        float d;
        Vec3Dot(&d, &n, &a);
        Plane q = {n.x, n.y, n.z, -d};
        // Inward, whichever way a mirrored camera turns the winding.
        if (q.a * inside.x + q.b * inside.y + q.c * inside.z + q.d < 0)
            q = {-q.a, -q.b, -q.c, -q.d};
        *p = q;
    };
    // Planes: near, left, right, top, bottom, far.
    if (u0 > 0)
        side(&view->planes[1], at(0, u0, 0), at(0, u0, 1), at(4, u0, 0));
    if (u1 < 1)
        side(&view->planes[2], at(0, u1, 0), at(0, u1, 1), at(4, u1, 0));
    if (v1 < 1)
        side(&view->planes[3], at(0, 0, v1), at(0, 1, v1), at(4, 0, v1));
    if (v0 > 0)
        side(&view->planes[4], at(0, 0, v0), at(0, 1, v0), at(4, 0, v0));
}

namespace {

// What one rendered shadow can shade of the map instance: its footprint
// on the track's flat groups, the terrain's leaves, or both.
void AddShadowReach(ScreenBox* box, const SceneView* view, const ModelInstance* inst, const ShadowObject* s, int width,
                    int height, int receivers)
{
    const Walk w = {view, width, height, s, box};
    const MapTrack* track = (receivers & SCN_RECEIVERS_TRACK) ? inst->track : nullptr;
    if (track && track->flatGroupCount > 0) {
        Vec3 lo = s->receiverCorners[0], hi = lo;
        for (const Vec3& c : s->receiverCorners) {
            lo = {std::min(lo.x, c.x), std::min(lo.y, c.y), std::min(lo.z, c.z)};
            hi = {std::max(hi.x, c.x), std::max(hi.y, c.y), std::max(hi.z, c.z)};
        }
        FlatGroups(w, track, 1, lo, hi);
    }
    if (inst->terrain && (receivers & SCN_RECEIVERS_TERRAIN))
        TerrainLeaves(w, inst->terrain, 1, 0);
}

bool ShownMap(const ModelInstance* inst)
{
    return inst && inst->draw.kind == MTL_KIND_TRACK && !(inst->draw.flags & MTL_INST_HIDDEN);
}

struct {
    bool on;
    const SceneView* view;
    ScreenBox mask;
    int width, height;
} sScissor;

} // namespace

void ScnBeginShadowScissor(const SceneView* view, const ScreenBox& mask, int width, int height)
{
    sScissor = {true, view, mask, width, height};
}

int ScnShadowScissor(const ShadowObject* shadow, int receivers)
{
    if (!sScissor.on || !shadow)
        return 0;
    ScreenBox box = {0, 0, 0, 0};
    for (int i = 0, n = MdlInstanceCount(); i < n; i++)
        if (const ModelInstance* inst = MdlInstanceAt(i, nullptr); ShownMap(inst))
            AddShadowReach(&box, sScissor.view, inst, shadow, sScissor.width, sScissor.height, receivers);
    const ScreenBox& m = sScissor.mask;
    box = {std::max(box.x0, m.x0), std::max(box.y0, m.y0), std::min(box.x1, m.x1), std::min(box.y1, m.y1)};
    if (box.x0 >= box.x1 || box.y0 >= box.y1)
        return 1;
    gGlProcs.glEnable(GL_SCISSOR_TEST);
    gGlProcs.glScissor(box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0);
    return 0;
}

void ScnEndShadowScissor()
{
    if (!sScissor.on)
        return;
    const ScreenBox& m = sScissor.mask;
    if (m.x0 > 0 || m.y0 > 0 || m.x1 < sScissor.width || m.y1 < sScissor.height)
        gGlProcs.glScissor(m.x0, m.y0, m.x1 - m.x0, m.y1 - m.y0);
    else
        gGlProcs.glDisable(GL_SCISSOR_TEST);
    sScissor.on = false;
}

ScreenBox ScnShadowMaskBox(const SceneView* view, int withShadows, int width, int height)
{
    ScreenBox box = {0, 0, 0, 0};
    const int count = MdlInstanceCount();
    for (int i = 0; i < count; i++) {
        const ModelInstance* inst = MdlInstanceAt(i, nullptr);
        if (!inst || inst->draw.kind != MTL_KIND_TRACK || (inst->draw.flags & MTL_INST_HIDDEN))
            continue;
        const MapTrack* track = inst->track;
        if (track && track->flatTextureCount > 0 && track->flatGroupCount > 0)
            return {0, 0, width, height, INFINITY};
        if (inst->terrain && inst->terrain->lightmapCount > 0)
            TerrainLeaves({view, width, height, nullptr, &box}, inst->terrain, 1, 0);
        if (!withShadows)
            continue;
        for (HandleTable* table : {gShadows, gShadowsSingle}) {
            for (int k = 0, n = HndCount(table); k < n; k++) {
                const auto* s = static_cast<const ShadowObject*>(HndGetAt(table, k, nullptr));
                if (ShwDrawn(s))
                    AddShadowReach(&box, view, inst, s, width, height, SCN_RECEIVERS_TRACK | SCN_RECEIVERS_TERRAIN);
            }
        }
    }
    return box;
}
