// Level choice, patch filling and height of a track's terrain: the view
// picks each patch's level from its error on screen, the patches that need
// one get a slot of the buffer pool, and the slots whose contents changed
// are filled and sent once per frame.
#include "engine/scene/mdl_terrain.h"

#include "engine/core/maths_inline.h"
#include "engine/render/gl_front.h"
#include "engine/scene/scn_cull.h"

#include <algorithm>
#include <cmath>

namespace {

// Rebuilds one slot's vertices for the patch and level that MdlTerrainPreparePatches gave it. Slot
// and patch indices are stored plus one, so s->patch must be at least 1 here. The patch becomes a
// grid of n by n vertices with a ring of skirt vertices that hang down and hide cracks against
// neighbours of another level.
void FillSlot(TrackTerrain* t, TerrainSlot* s)
{
    const TerrainPatch& q = t->patches[s->patch - 1];
    const int32_t N = t->patchSize;
    // Each level halves the cells along a side. With patchSize 33 and level 2, h is 32 >> 2 = 8
    // cells and n is 9 vertices. The skirts add 4 * n, so such a slot holds 81 + 36 = 117
    // vertices.
    const int32_t h = (N - 1) >> s->level, n = h + 1;
    // Written into the client block (the buffer's arrays are offsets into
    // the vertex buffer once it exists), then sent whole.
    MeshBuffer b = s->buffer;
    GlPointArrays(&b, b.clientBlock);
    auto* pos = reinterpret_cast<float*>(b.positions);
    auto* uv1 = reinterpret_cast<float*>(b.uv[0]);
    auto* uv2 = reinterpret_cast<float*>(b.uv[1]);
    auto* col = reinterpret_cast<uint32_t*>(b.colours);
    auto* nor = reinterpret_cast<float*>(b.normals);
    auto* tan = reinterpret_cast<float*>(b.tangents);
    const TerrainLightmap* lm = q.lightmap ? &t->lightmaps[q.lightmap - 1] : nullptr;
    const int32_t C = t->columns, R = t->rows;
    // A sample of 65535 stands for heightScale. originY is not included: emit adds it for ground
    // vertices, while the skirt heights are used just as they are passed in.
    auto H = [&](int32_t c, int32_t r) {
        return static_cast<float>(t->heights[r * C + c]) * t->heightScale / 65535.0f;
    };
    int32_t v = 0;
    auto emit = [&](int32_t j, int32_t k, bool skirt, float skirtY) {
        const float fx = float(j) / float(h), fz = float(k) / float(h);
        // Turns the vertex's place in the patch back into a column of the whole grid. With N 33, h
        // 8, startColumn 64 and j 3, fx is 0.375 and c is 12 + 64 = 76.
        const int32_t c = static_cast<int32_t>(float(N - 1) * fx + float(q.startColumn));
        const int32_t r = static_cast<int32_t>(float(N - 1) * fz + float(q.startRow));
        const float y = skirt ? skirtY : H(c, r) + t->originY;
        pos[3 * v] = fx * t->patchExtentX + q.originX;
        pos[3 * v + 1] = y;
        pos[3 * v + 2] = fz * t->patchExtentZ + q.originZ;
        uv1[2 * v] = float(c) / float(C - 1);
        uv1[2 * v + 1] = float(r) / float(R - 1);
        uv2[2 * v] = lm ? fx * q.lightmapUSize + q.lightmapU : 0;
        uv2[2 * v + 1] = lm ? fz * q.lightmapVSize + q.lightmapV : 0;
        col[v] = 0xFFFFFFFFu;
        // The slope comes from the samples directly beside this one, whatever the level, so coarse
        // patches keep the shading of the full grid. At the grid's edge the sample stands in for
        // its missing neighbour, which keeps the reads inside heights.
        const float here = H(c, r);
        const float xm = c > 0 ? H(c - 1, r) : here, xp = c < C - 1 ? H(c + 1, r) : here;
        const float zm = r > 0 ? H(c, r - 1) : here, zp = r < R - 1 ? H(c, r + 1) : here;
        Vec3 tg = {2 * t->sizeX / float(C - 1), xp - xm, 0};
        Vec3 ax = {0, zp - zm, 2 * t->sizeZ / float(R - 1)};
        Vec3Normalize(&tg, &tg);
        Vec3 nn;
        // Z edge first, X edge second: in this order the cross product points up, and flat ground
        // gives 0, 1, 0. Swapping them would light the terrain from below.
        Vec3Cross(&nn, &ax, &tg);
        Vec3Normalize(&nn, &nn);
        nor[3 * v] = nn.x;
        nor[3 * v + 1] = nn.y;
        nor[3 * v + 2] = nn.z;
        tan[4 * v] = tg.x;
        tan[4 * v + 1] = tg.y;
        tan[4 * v + 2] = tg.z;
        tan[4 * v + 3] = 1;
        v++;
    };
    // The skirts sink by the patch's deepest dig, so that they still reach under ground lowered by
    // the overlay.
    const float dug = q.dugDepth;
    for (int32_t k = 0; k < n; k++)
        emit(0, k, true, q.borderLow[0] - dug);
    // The order is fixed: the j = 0 skirt, then for every j one skirt vertex, n ground vertices
    // and one more skirt vertex, then the j = h skirt. Whatever indexes these vertices relies on
    // it.
    for (int32_t j = 0; j <= h; j++) {
        emit(j, 0, true, q.borderLow[1] - dug);
        for (int32_t k = 0; k < n; k++)
            emit(j, k, false, 0);
        emit(j, h, true, q.borderLow[2] - dug);
    }
    for (int32_t k = 0; k < n; k++)
        emit(h, k, true, q.borderLow[3] - dug);
    s->vertexCount = v;
    if (b.vertexBuffer)
        GlUploadVertexBuffer(b.vertexBuffer, b.vertexCount, b.vertexSize, b.clientBlock);
    // Cleared only here, so a patch dug while out of view stays dirty until it is next filled.
    t->patches[s->patch - 1].dirty = 0;
    t->fills++;
}

// Walks the bounding tree, dropping whole branches outside the frustum, and marks the patch of
// each leaf it reaches as needed. Node numbers start at 1 and a child of 0 means none; the depth
// limit ends the recursion even if the nodes form a loop.
void SelectNode(TrackTerrain* t, int32_t node, SceneView* view, const float* eye, float a, float tanHalf, int depth)
{
    if (node < 1 || node > t->nodeCount || depth > TERRAIN_MAX_TREE_DEPTH)
        return;
    const TerrainNode& n = t->nodes[node - 1];
    const Vec3 lo = {n.boxMin[0], n.boxMin[1], n.boxMin[2]}, hi = {n.boxMax[0], n.boxMax[1], n.boxMax[2]};
    if (view && view->frustumBuilt && ScnAabbOutsideFrustum(&lo, &hi, view))
        return;
    if (n.leaf > 0) {
        TerrainPatch& q = t->patches[n.leaf - 1];
        const float blo[3] = {q.originX, q.minY, q.originZ};
        const float bhi[3] = {q.originX + t->patchExtentX, q.maxY, q.originZ + t->patchExtentZ};
        const float d = MdlTerrainBoxDistance(eye, blo, bhi);
        // The patch's height error as seen on screen, relative to half the view's height. The
        // floor of 0.01 avoids a division by zero when the eye is inside the box.
        const float u = (q.heightError + q.dugDepth) / std::max(d, 0.01f) / tanHalf;
        // Zero while the error is within the tolerance a, then one more for each doubling. Error
        // 0.5 at distance 50 with tanHalf 0.5 gives u = 0.02; against a = 0.0025 that is log2(8) =
        // 3.
        const float value = std::log2(std::max(a, u) / a);
        // The largest value wins, so a patch seen by several views gets the detail of the most
        // demanding one.
        q.levelValue = std::max(q.levelValue, value);
        q.needed = 1;
    }
    for (int32_t c : n.child)
        if (c)
            SelectNode(t, c, view, eye, a, tanHalf, depth + 1);
}

} // namespace

// Starts a new round: call it before the MdlTerrainSelectLod calls, which only ever raise the
// values. Slots and dirty flags are left alone, so unchanged contents can be reused.
void MdlTerrainResetLod(TrackTerrain* t)
{
    if (!t)
        return;
    for (int32_t i = 0; i < t->patchCount; i++) {
        t->patches[i].levelValue = 0;
        t->patches[i].needed = 0;
    }
    t->prepared = 0;
}

void MdlTerrainSelectLod(TrackTerrain* t, ModelInstance*, SceneView* view, float bias)
{
    if (!t || !view || !view->camera || t->nodeCount == 0)
        return;
    const float* m = view->camera->cameraMatrix;
    const float eye[3] = {m[3], m[7], m[11]};
    const float detail = static_cast<float>(gRenderOptions.words[5].i);
    // The tolerated error; a larger one gives coarser patches. Detail 0 and bias 0 give 0.0005,
    // detail 1 and bias 0 give 0.003.
    const float a = (detail * 5 + 1) * 0.0005f * (bias * 5 + 1);
    float tanHalf = std::tan(MthDegToRadF(view->camera->fov * 0.5f));
    // Written as a negation so that NaN is caught too; SelectNode divides by this value.
    if (!(tanHalf > 1e-6f))
        tanHalf = 1e-6f;
    SelectNode(t, 1, view, eye, a, tanHalf, 0);
}

// Turns the gathered values into levels and slots, then fills what changed. It runs once per
// MdlTerrainResetLod, so views selected after it have no effect until the next reset.
void MdlTerrainPreparePatches(TrackTerrain* t)
{
    if (!t || t->prepared)
        return;
    const int32_t L = t->levelCount, P = t->patchCount;
    int32_t needed = 0;
    for (int32_t i = 0; i < P; i++) {
        TerrainPatch& q = t->patches[i];
        if (!q.needed)
            continue;
        // Level 0 is the finest. With 5 levels a value of 3 gives level 2, and a value of 0 gives
        // 5, clamped to the coarsest level, 4.
        q.level = static_cast<int32_t>(MthClamp<float>(std::trunc(float(L) - q.levelValue), 0, float(L - 1)));
        t->order[needed++] = i;
    }
    for (int32_t i = 0; i < P; i++)
        t->slots[i].state = TERRAIN_SLOT_FREE;
    // The most demanding patches choose first. Equal values keep their patch order, which avoids
    // needless swapping of slots between frames.
    std::stable_sort(t->order, t->order + needed,
                     [t](int32_t a, int32_t b) { return t->patches[a].levelValue > t->patches[b].levelValue; });
    // Patches whose slot still holds them as they are keep it.
    for (int32_t i = 0; i < needed; i++) {
        TerrainPatch& q = t->patches[t->order[i]];
        if (q.slot) {
            TerrainSlot& s = t->slots[q.slot - 1];
            // The slot must still name this patch, since another may have taken it while this one
            // was out of view.
            if (s.patch == t->order[i] + 1 && s.level == q.level && !q.dirty) {
                s.state = TERRAIN_SLOT_KEEP;
                continue;
            }
        }
        q.slot = 0;
    }
    int32_t scan = 0;
    for (int32_t i = 0; i < needed; i++) {
        const int32_t p = t->order[i];
        TerrainPatch& q = t->patches[p];
        if (q.slot)
            continue;
        while (scan < P && t->slots[scan].state != TERRAIN_SLOT_FREE)
            scan++;
        if (scan >= P)
            break;
        TerrainSlot& s = t->slots[scan];
        // A slot cannot go finer than its baseLevel: a patch wanting level 1 in a slot of base 2
        // gets level 2. Such a patch fails the test above each time, but may land on the same slot
        // and be kept below.
        const int32_t e = std::max(q.level, s.baseLevel);
        if (s.patch == p + 1 && s.level == e && !q.dirty) {
            s.state = TERRAIN_SLOT_KEEP;
        } else {
            s.patch = p + 1;
            s.level = e;
            s.state = TERRAIN_SLOT_TO_FILL;
        }
        q.level = e;
        q.slot = scan + 1;
    }
    for (int32_t i = 0; i < P; i++)
        if (t->slots[i].state == TERRAIN_SLOT_TO_FILL)
            FillSlot(t, &t->slots[i]);
    t->prepared = 1;
}

// Gives the height at x, z by blending the four samples around it, digs included, and returns 0.
// Outside the terrain, or for NaN, it returns 1 with *out at 0. It reads the full grid, not the
// level being drawn.
int MdlTerrainHeight(const TrackTerrain* t, float x, float z, float* out)
{
    *out = 0;
    if (!t || !(x >= t->originX && x <= t->originX + t->sizeX && z >= t->originZ && z <= t->originZ + t->sizeZ))
        return 1;
    const float gx = (x - t->originX) / t->sizeX * float(t->columns - 1);
    const float gz = (z - t->originZ) / t->sizeZ * float(t->rows - 1);
    const int32_t c = std::min(static_cast<int32_t>(gx), t->columns - 1);
    const int32_t r = std::min(static_cast<int32_t>(gz), t->rows - 1);
    // On the far edge c is already the last column, so c1 repeats it instead of reading past the
    // row.
    const int32_t c1 = std::min(c + 1, t->columns - 1), r1 = std::min(r + 1, t->rows - 1);
    const float fx = gx - float(c), fz = gz - float(r);
    auto S = [&](int32_t cc, int32_t rr) { return static_cast<float>(t->heights[rr * t->columns + cc]); };
    const float s = (S(c, r) * (1 - fx) + S(c1, r) * fx) * (1 - fz) + (S(c, r1) * (1 - fx) + S(c1, r1) * fx) * fz;
    *out = t->originY + s * t->heightScale / 65535.0f;
    return 0;
}

// Distance from a point to the nearest point of a box, 0 inside it. A point 3 beyond one side and
// 4 beyond another is 5 away.
float MdlTerrainBoxDistance(const float* p, const float* lo, const float* hi)
{
    float s = 0;
    for (int k = 0; k < 3; k++) {
        const float d = p[k] < lo[k] ? lo[k] - p[k] : (p[k] > hi[k] ? p[k] - hi[k] : 0);
        s += d * d;
    }
    return std::sqrt(s);
}
