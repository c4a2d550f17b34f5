// Vegetation sprites and the MAP file's vegetation groups: the generator and
// sprite routine every user shares, the quad batches, the block reader (which
// checks every count, range and tree link before anything is drawn from it)
// and the per-view draw of the groups, lit and alpha-tested, far to near.
#include "engine/scene/mdl_vegetation.h"

#include "engine/core/maths.h"
#include "engine/core/mem.h"
#include "engine/render/gl_front.h"
#include "engine/render/mtl_passes.h"
#include "engine/render/tex_object.h"
#include "engine/render/tex_packed.h"
#include "engine/scene/fx_quads.h"
#include "engine/scene/lights.h"
#include "engine/scene/scn_cull.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

// Null until set, as a global pointer starts at zero. VegBatchAdd calls it once the quad is
// written and counted, so a quad dropped for want of a buffer is not reported.
void (*gVegQuadHook)(const VegQuad* quad);

namespace {

// A zeroed block; null when memory runs out.
void* Alloc(size_t bytes)
{
    // Zero bytes become one, so an empty table still gets a real block and the callers can take
    // null to mean failure alone.
    return MemAllocZero(1, bytes ? bytes : 1);
}

bool PowerOfTwo(int32_t n)
{
    // n & (n - 1) clears the lowest set bit: 8 & 7 is 0, but 6 & 5 leaves 4. Zero would pass that
    // test, hence n > 0.
    return n > 0 && (n & (n - 1)) == 0;
}

Vec3 V3(const float* p)
{
    return Vec3{p[0], p[1], p[2]};
}

void Put3(float* out, const Vec3& v)
{
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
}

} // namespace

// ---- Shared sprite generation ----

int VegSpriteCount(float area, float density, float distance, float nearDistance, float farDistance)
{
    // With near 10, far 60 and distance 35 the fade is 1 - 25 / 50 = 0.5, so area 4 and density 3
    // give n = 6. Past far the fade turns negative and so does n.
    const float fade = distance < nearDistance ? 1.0f : 1.0f - (distance - nearDistance) / (farDistance - nearDistance);
    const float n = area * density * fade;
    // Written as a negation so that a NaN, which fails every comparison, also ends up here.
    if (!(n > 0))
        return 0;
    // The cap comes before the cast, since converting a float too large for an int is undefined.
    if (n >= static_cast<float>(VEG_MAX_SPRITES_PER_TRIANGLE))
        return VEG_MAX_SPRITES_PER_TRIANGLE;
    // Rounding up gives even a small triangle a sprite: n = 0.2 yields one.
    return static_cast<int>(std::ceil(n));
}

int VegLog2(int powerOfTwo)
{
    // Finds the smallest shift whose power reaches the argument: 8 gives 3. Sizes 0 and 1 both
    // give 0, and the bound of 30 keeps 1 << shift inside an int.
    int shift = 0;
    while (shift < 30 && (1 << shift) < powerOfTwo)
        shift++;
    return shift;
}

void VegTriangleFinish(VegetationTriangle* t)
{
    // Corners (0,0,0), (2,0,0), (0,0,2) give the cross product (0,4,0): area 2 and normal (0,1,0).
    // The order of the two edges decides which side the normal points to, and DrawGroup grows its
    // sprites along it.
    const Vec3 c0 = V3(t->corners[0]), c1 = V3(t->corners[1]), c2 = V3(t->corners[2]);
    Vec3 e1, e2, n;
    Vec3Sub(&e1, &c2, &c0);
    Vec3Sub(&e2, &c1, &c0);
    Vec3Cross(&n, &e1, &e2);
    float length = 0;
    Vec3Length(&length, &n);
    t->area = length / 2;
    // A triangle without a usable direction gets a zero normal. DrawGroup then finds no side
    // vector for it and skips it.
    if (Vec3Normalize(&n, &n) != 0)
        n = Vec3{0, 0, 0};
    Put3(t->normal, n);
    for (int k = 0; k < 3; k++)
        t->centroid[k] = (t->corners[0][k] + t->corners[1][k] + t->corners[2][k]) / 3;
}

static void PlaceOnTriangle(const void* source, float a, float b, VegSprite* sprite)
{
    const auto* t = static_cast<const VegetationTriangle*>(source);
    // The two fractions cover a parallelogram; its far half is mirrored back onto the triangle.
    // For a = 0.8 and b = 0.6 they become 0.2 and 0.4, leaving c = 0.4, where the unfolded pair
    // would give c = -0.4, a point outside.
    if (a + b > 1) {
        a = 1 - a;
        b = 1 - b;
    }
    const float c = 1 - a - b;
    for (int k = 0; k < 3; k++)
        sprite->point[k] = a * t->corners[0][k] + b * t->corners[1][k] + c * t->corners[2][k];
    sprite->u = a * t->u[0] + b * t->u[1] + c * t->u[2];
    sprite->v = a * t->v[0] + b * t->v[1] + c * t->v[2];
}

int VegTriangleSprites(const VegetationTriangle* t, const VegSpriteShape* s,
                       void (*emit)(void* context, const VegSprite* sprite), void* emitContext)
{
    // Reads t->distance, so the draw has to store the current camera distance in the triangle
    // before it calls this. The count returned is of candidates: the far and density tests in
    // VegSprites may still drop some.
    const int n = VegSpriteCount(t->area, s->density, t->distance, s->nearDistance, s->farDistance);
    if (n >= 1)
        VegSprites(t->seed1, t->seed2, n, s, PlaceOnTriangle, t, emit, emitContext);
    return n < 1 ? 0 : n;
}

void VegSprites(uint32_t seed1, uint32_t seed2, int n, const VegSpriteShape* s, VegPlaceFn place, const void* source,
                void (*emit)(void* context, const VegSprite* sprite), void* emitContext)
{
    // The generator is local and seeded afresh on each call, so the order and number of steps
    // below are part of the result: one more or one fewer would move or resize the sprites that
    // follow. Without a keep function a sprite spends five steps, so the fourth sprite starts
    // after step 15.
    VegRandom r;
    VegRandomSeed(&r, seed1, seed2);
    const float far2 = s->farDistance * s->farDistance;
    for (int i = 0; i < n; i++) {
        // The two steps are separate statements because C++ leaves the order of evaluation of
        // function arguments open, and swapping a and b would put the sprite elsewhere.
        const float a = VegFraction(VegRandomNext(&r));
        const float b = VegFraction(VegRandomNext(&r));
        VegSprite sprite;
        place(source, a, b, &sprite);
        const float heightFraction = VegFraction(VegRandomNext(&r));
        const float widthFraction = VegFraction(VegRandomNext(&r));
        sprite.picture = static_cast<int>(VegRandomNext(&r) >> 30);
        const float dx = sprite.point[0] - s->camera[0], dy = sprite.point[1] - s->camera[1],
                    dz = sprite.point[2] - s->camera[2];
        // Tested per sprite, because the triangle was measured at its centroid and parts of it can
        // lie beyond far. Comparing squares saves a root.
        if (dx * dx + dy * dy + dz * dz > far2)
            continue;
        // Variations only add to the base for positive values: height 1, variation 0.4 and
        // fraction 0.5 give 1.2. The width is halved because the quad is built outwards from its
        // foot point to both sides.
        sprite.height = heightFraction * s->heightVariation + s->height;
        sprite.halfWidth = (widthFraction * s->widthVariation + s->width) * 0.5f;
        // The test gets the address of the running generator, so its random byte comes out of the
        // same sequence, after the five steps above.
        if (s->keep && !s->keep(s->context, sprite.u, sprite.v, &r))
            continue;
        emit(emitContext, &sprite);
    }
}

// ---- Quad batches ----

// The buffer's index list is the quad blocks' (q, q+1, q+2), (q, q+2, q+3);
// the corners go in as bottom-left, bottom-right, top-right, top-left so
// that the quad's two triangles are (0, 3, 2) and (0, 2, 1) of its corners:
// wound with the ground they stand on.
static const int kSlotCorner[4] = {0, 3, 2, 1};

int VegBufferCreate(MeshBuffer* buffer, int layout)
{
    // 1000 quads make 4000 vertices and 2000 triangles. The full-batch test in VegBatchAdd relies
    // on this size.
    return FxQuadsCreate(buffer, VEG_BATCH_QUADS, layout);
}

void VegBufferCreateGl(MeshBuffer* buffer)
{
    FxQuadsCreateGl(buffer);
}

void VegBufferReleaseGl(MeshBuffer* buffer)
{
    FxQuadsReleaseGl(buffer);
}

void VegBufferFree(MeshBuffer* buffer)
{
    FxQuadsFree(buffer);
}

void VegPicturesCreate(unsigned int* texture, int32_t width, int32_t height, const uint8_t* data, int32_t length)
{
    // A non-zero name means that the texture exists, so calling this again makes no second one.
    // Clamping keeps filtering at the strip's outer edges from blending in the opposite edge.
    if (!*texture && data)
        TexCreateFromPacked(texture, width, height, 0, 0, data, length, TEX_KIND_PACKED, TEX_CLAMP_S | TEX_CLAMP_T,
                            TEX_MIP_KEEP_COVERAGE, 0, 1, 0);
}

void VegPicturesRelease(unsigned int* texture)
{
    // The name is set back to zero afterwards, which is what lets VegPicturesCreate make the
    // texture again.
    if (*texture)
        TexDelete(*texture);
    *texture = 0;
}

void VegBatchBegin(VegBatch* batch, MeshBuffer* buffer)
{
    // Has to run before the first VegBatchAdd. Nothing is mapped yet: base stays null until a quad
    // arrives, so a batch that gets none never touches the buffer.
    batch->buffer = buffer;
    batch->base = nullptr;
    batch->quads = 0;
    batch->drawnQuads = 0;
}

void VegBatchAdd(VegBatch* batch, const VegQuad* q)
{
    MeshBuffer* b = batch->buffer;
    if (!b || !b->vertexCount)
        return;
    // Two triangles a quad: at 999 queued quads 1998 is still below the limit and the 1000th fits;
    // at 1000 the batch is drawn first. The first vertex of a quad thus stays at or below 3996.
    if (2 * batch->quads >= 1999)
        VegBatchFlush(batch);
    // Mapped on the first quad after a begin or a flush. When mapping fails this quad is dropped,
    // and the next one tries again.
    if (!batch->base) {
        batch->base = FxQuadsMap(b);
        if (!batch->base)
            return;
    }
    // The attributes lie in separate runs, not interleaved, so the offsets scale with the buffer's
    // vertex count and not with the queued quads. For 4000 vertices: positions at 0, texture
    // coordinates at 48000, colours at 80000, normals at 96000, foot points at 144000.
    const size_t n = static_cast<size_t>(b->vertexCount);
    const int first = 4 * batch->quads;
    auto* pos = reinterpret_cast<float*>(batch->base);
    auto* uv = reinterpret_cast<float*>(batch->base + 12 * n);
    // The four pictures stand side by side, a quarter of the width each: picture 2 covers u from
    // 0.5 to 0.75. v runs from 0 at the foot to 1 at the top.
    const float u0 = static_cast<float>(q->picture) / 4, u1 = u0 + 0.25f;
    const float uvs[4][2] = {{u0, 0}, {u0, 1}, {u1, 1}, {u1, 0}};
    for (int s = 0; s < 4; s++) {
        const int c = kSlotCorner[s];
        std::memcpy(pos + 3 * (first + s), q->corners[c], 12);
        std::memcpy(uv + 2 * (first + s), uvs[c], 8);
    }
    // The 20-byte layout ends after the texture coordinates, so writing these runs there would go
    // past its block.
    if (b->layout == VERTEX_LAYOUT_TRACK_LAYER) {
        uint8_t* colour = batch->base + 20 * n;
        auto* normal = reinterpret_cast<float*>(batch->base + 24 * n);
        auto* foot = reinterpret_cast<float*>(batch->base + 36 * n);
        for (int s = 0; s < 4; s++) {
            const int c = kSlotCorner[s];
            std::memcpy(colour + 4 * (first + s), q->colour, 4);
            std::memcpy(normal + 3 * (first + s), q->normal, 12);
            // Corners 0 and 1 are the left edge, 2 and 3 the right one, so a top vertex carries
            // the foot point of its own edge.
            std::memcpy(foot + 3 * (first + s), c < 2 ? q->footLeft : q->footRight, 12);
        }
    }
    batch->quads++;
    if (gVegQuadHook)
        gVegQuadHook(q);
}

void VegBatchFlush(VegBatch* batch)
{
    if (!batch->base || batch->quads == 0)
        return;
    MeshBuffer* b = batch->buffer;
    // Only the queued vertices go to the buffer object.
    FxQuadsUnmap(b, 4 * batch->quads);
    // Without a GL context the drawing is left out but the counting below goes on. Three quads
    // make 6 triangles over 12 vertices.
    if (gGlState)
        MtlDrawRange(b, MtlRange{0, 2 * batch->quads, 0, 4 * batch->quads});
    batch->drawnQuads += batch->quads;
    // Counter and base are reset together: the next VegBatchAdd maps anew and writes from vertex
    // 0.
    batch->quads = 0;
    batch->base = nullptr;
}

// ---- The MAP file's groups ----

namespace {

// A group takes at least its counts, parameters and sizes.
constexpr int64_t kGroupMinBytes = 4 + 4 + 20 + 12 + 8 + 8;

// Children and triangle ranges inside their tables, and every node reached
// at most once from the root: the walk while drawing then ends, and no
// triangle is collected twice through a shared node.
bool NodesValid(const VegetationNode* nodes, int32_t count, int32_t triangles)
{
    for (int32_t i = 0; i < count; i++) {
        const VegetationNode& n = nodes[i];
        // Child codes are 1-based with 0 for none, so the code equal to count is still valid: with
        // 3 nodes it names node 2.
        for (int32_t c : n.child)
            if (c < 0 || c > count)
                return false;
        // Added in 64 bits, since two large values from the file could overflow an int and slip
        // under the limit.
        if (n.firstTriangle < 0 || n.triangleCount < 0 ||
            static_cast<int64_t>(n.firstTriangle) + n.triangleCount > triangles)
            return false;
    }
    if (count == 0)
        return true;
    std::vector<uint8_t> reached(static_cast<size_t>(count), 0);
    std::vector<int32_t> stack = {0};
    while (!stack.empty()) {
        const int32_t i = stack.back();
        stack.pop_back();
        // A second visit means a loop or a shared child: a root with the code 2 in both slots
        // pushes node 1 twice and fails on the second pop. Nodes that the root does not reach are
        // accepted, as the draw does not reach them either.
        if (reached[static_cast<size_t>(i)])
            return false;
        reached[static_cast<size_t>(i)] = 1;
        for (int32_t c : nodes[i].child)
            if (c)
                stack.push_back(c - 1);
    }
    return true;
}

// A map of width x height texels of bytes each, when both sizes are non-zero.
bool ReadMap(MdlFile* f, int32_t* width, int32_t* height, int bytes, uint8_t** out)
{
    int32_t w = 0, h = 0;
    if (!MdlFileInt(f, &w) || !MdlFileInt(f, &h) || w < 0 || h < 0)
        return false;
    // An empty map leaves the outputs alone. The group was allocated zeroed, so its map pointer
    // stays null, which the draw takes as having no map.
    if (w == 0 || h == 0)
        return true;
    // The lookups mask with size - 1.
    if (!PowerOfTwo(w) || !PowerOfTwo(h))
        return false;
    // Widened before multiplying: 65536 x 65536 would not fit 32 bits. The size is then held
    // against the bytes left before any memory is asked for.
    const int64_t size = static_cast<int64_t>(w) * h * bytes;
    if (size > MdlFileLeft(f))
        return false;
    void* p = nullptr;
    if (!MdlFileArray(f, &p, w * h, bytes))
        return false;
    *out = static_cast<uint8_t*>(p);
    *width = w;
    *height = h;
    return true;
}

bool ReadGroup(MdlFile* f, VegetationGroup* g)
{
    // Expects a zeroed group and fills it piece by piece. On failure the parts read so far stay
    // attached to it for the caller to free, while the raw tables are released here.
    int32_t t = 0;
    // 68 bytes are 17 words of 4: nine for the corners, three u, three v and two seeds. Area,
    // normal and centroid are not stored and are worked out by VegTriangleFinish.
    if (!MdlFileCount(f, &t, 68))
        return false;
    uint32_t* raw = nullptr;
    if (!MdlFileArrayOf(f, &raw, t, 17))
        return false;
    g->triangles = static_cast<VegetationTriangle*>(Alloc(sizeof(VegetationTriangle) * static_cast<size_t>(t)));
    if (!g->triangles) {
        MemFree(raw);
        return false;
    }
    g->triangleCount = t;
    for (int32_t i = 0; i < t; i++) {
        VegetationTriangle& v = g->triangles[i];
        const uint32_t* r = raw + 17 * i;
        std::memcpy(v.corners, r, 36);
        std::memcpy(v.u, r + 9, 12);
        std::memcpy(v.v, r + 12, 12);
        v.seed1 = r[15];
        v.seed2 = r[16];
        VegTriangleFinish(&v);
    }
    MemFree(raw);
    int32_t k = 0;
    int32_t* nodes = nullptr;
    if (!MdlFileCount(f, &k, 40) || !MdlFileArrayOf(f, &nodes, k, 10))
        return false;
    g->nodes = static_cast<VegetationNode*>(Alloc(sizeof(VegetationNode) * static_cast<size_t>(k)));
    if (!g->nodes) {
        MemFree(nodes);
        return false;
    }
    g->nodeCount = k;
    for (int32_t i = 0; i < k; i++) {
        VegetationNode& n = g->nodes[i];
        const int32_t* r = nodes + 10 * i;
        std::memcpy(n.boxMin, r, 12);
        std::memcpy(n.boxMax, r + 3, 12);
        n.child[0] = r[6];
        n.child[1] = r[7];
        // The record holds the count ahead of the first index, the reverse of the struct's order.
        n.triangleCount = r[8];
        n.firstTriangle = r[9];
    }
    MemFree(nodes);
    // Checked here because it needs the triangle count read above, and because DrawGroup walks the
    // tree without checks of its own on links.
    if (!NodesValid(g->nodes, k, t))
        return false;
    float p[5];
    if (!MdlFileFloats(f, p, 5))
        return false;
    g->density = p[0];
    g->height = p[1];
    g->heightVariation = p[2];
    g->width = p[3];
    g->widthVariation = p[4];
    int32_t length = 0;
    void* data = nullptr;
    if (!MdlFileInt(f, &g->textureWidth) || !MdlFileInt(f, &g->textureHeight) || g->textureWidth < 0 ||
        g->textureHeight < 0 || !MdlFileCount(f, &length, 1) || !MdlFileArray(f, &data, length, 1))
        return false;
    g->textureData = static_cast<uint8_t*>(data);
    g->textureLength = length;
    if (!ReadMap(f, &g->colourWidth, &g->colourHeight, 4, &g->colourMap) ||
        !ReadMap(f, &g->densityWidth, &g->densityHeight, 1, &g->densityMap))
        return false;
    // ReadMap let through only powers of two or left zero, so the shift stands for a
    // multiplication by the width: 256 gives 8.
    g->colourShift = VegLog2(g->colourWidth);
    g->densityShift = VegLog2(g->densityWidth);
    return true;
}

void FreeGroup(VegetationGroup* g)
{
    if (gGlState && g->texture)
        TexDelete(g->texture);
    MemFree(g->triangles);
    MemFree(g->nodes);
    MemFree(g->textureData);
    MemFree(g->colourMap);
    MemFree(g->densityMap);
    std::memset(g, 0, sizeof(*g));
}

void FreeVegetation(TrackVegetation* v)
{
    if (!v)
        return;
    // groupCount is set only once the group array exists, and groups not yet read are still
    // zeroed, so this also serves a load that stopped halfway.
    for (int32_t i = 0; i < v->groupCount; i++)
        FreeGroup(&v->groups[i]);
    MemFree(v->groups);
    VegBufferFree(&v->buffer);
    MemFree(v->list);
    MemFree(v);
}

// What the draw of one group hands the sprite routine.
struct GroupDraw {
    const VegetationGroup* group;
    VegBatch* batch;
    Vec3 side, up;
    float normal[3];
};

int KeepByMap(const void* context, float u, float v, VegRandom* random)
{
    // Installed only when the group has a density map, which VegGroupKeeps reads without a null
    // test.
    return VegGroupKeeps(static_cast<const VegetationGroup*>(context), u, v, VegRandomByte(random));
}

void EmitGroupSprite(void* context, const VegSprite* s)
{
    // The sprite's point is the middle of its foot edge. Point (0,0,0), side (1,0,0), half width
    // 0.5, up (0,1,0) and height 2 give feet at x = -0.5 and 0.5 and the top edge at y = 2.
    const auto* d = static_cast<const GroupDraw*>(context);
    const VegetationGroup* g = d->group;
    VegQuad q;
    const Vec3 p = V3(s->point);
    Vec3 half, rise, left, right;
    Vec3Scale(&half, &d->side, s->halfWidth);
    Vec3Scale(&rise, &d->up, s->height);
    Vec3Sub(&left, &p, &half);
    Vec3Add(&right, &p, &half);
    Put3(q.corners[0], left);
    Put3(q.footLeft, left);
    Put3(q.corners[3], right);
    Put3(q.footRight, right);
    Vec3 top;
    Vec3Add(&top, &left, &rise);
    Put3(q.corners[1], top);
    Vec3Add(&top, &right, &rise);
    Put3(q.corners[2], top);
    q.picture = s->picture;
    // In a 256 x 256 map, u = 0.5 and v = 0.25 pick texel 64 * 256 + 128 = 16512, at byte 66048.
    // Without a map the quad is white.
    if (g->colourMap)
        std::memcpy(q.colour,
                    g->colourMap + 4 * VegMapIndex(g->colourWidth, g->colourHeight, g->colourShift, s->u, s->v), 4);
    else
        std::memset(q.colour, 255, 4);
    std::memcpy(q.normal, d->normal, 12);
    VegBatchAdd(d->batch, &q);
}

void DrawGroup(TrackVegetation* veg, VegetationGroup* g, SceneView* view, const float* light, unsigned int shadow)
{
    if (g->nodeCount == 0 || g->triangleCount == 0)
        return;
    const ViewCamera* camera = view->camera;
    const float* m = camera->cameraMatrix;
    const Vec3 eye = {m[3], m[7], m[11]};
    const Vec3 viewAxis = {m[2], m[6], m[10]};
    float nearD = 0, farD = 0;
    VegGroupDistances(camera->fov, g->height, g->heightVariation, &nearD, &farD);
    // Works on a copy, so the caller's view keeps its own far distance. The flag is cleared
    // because the frustum copied along belongs to that other distance.
    SceneView culled = *view;
    culled.farDistance = farD;
    culled.frustumBuilt = 0;
    ScnBuildFrustum(&culled);

    // Nodes in view, their triangles within far of the camera.
    static std::vector<int32_t> stack;
    stack.assign(1, 0);
    int count = 0;
    while (!stack.empty()) {
        const VegetationNode& n = g->nodes[stack.back()];
        stack.pop_back();
        const Vec3 lo = V3(n.boxMin), hi = V3(n.boxMax);
        if (ScnAabbOutsideFrustum(&lo, &hi, &culled))
            continue;
        // The list holds as many entries as the largest group has triangles. NodesValid does not
        // forbid overlapping ranges in different nodes, so the bound is what stops the list from
        // overflowing.
        for (int32_t i = n.firstTriangle; i < n.firstTriangle + n.triangleCount && count < veg->listSize; i++) {
            VegetationTriangle* t = &g->triangles[i];
            const Vec3 c = V3(t->centroid);
            const float d = Vec3DistanceF(&eye, &c);
            // The negated test also drops a NaN distance, which would break the ordering that the
            // sort below needs.
            if (!(d <= farD))
                continue;
            t->distance = d;
            veg->list[count++] = t;
        }
        // Pushed in reverse so that the first child is popped first.
        for (int k = 1; k >= 0; k--)
            if (n.child[k])
                stack.push_back(n.child[k] - 1);
    }
    if (!count)
        return;
    // Farthest first, so distances 12, 40, 25 are drawn as 40, 25, 12. A stable sort keeps
    // triangles at equal distance in tree order.
    std::stable_sort(veg->list, veg->list + count, [](const VegetationTriangle* a, const VegetationTriangle* b) {
        return a->distance > b->distance;
    });

    MtlBeginLayerShadowed(&veg->buffer, g->texture, light, shadow ? shadow : gBlackTexture, view->worldToScreen);
    VegBatch batch;
    VegBatchBegin(&batch, &veg->buffer);
    GroupDraw draw{g, &batch, {}, {}, {}};
    VegSpriteShape shape{};
    shape.nearDistance = nearD;
    shape.farDistance = farD;
    shape.density = g->density;
    shape.height = g->height;
    shape.heightVariation = g->heightVariation;
    shape.width = g->width;
    shape.widthVariation = g->widthVariation;
    Put3(shape.camera, eye);
    if (g->densityMap) {
        shape.keep = KeepByMap;
        shape.context = g;
    }
    for (int i = 0; i < count; i++) {
        const VegetationTriangle* t = veg->list[i];
        const Vec3 normal = V3(t->normal);
        Vec3 side;
        // Perpendicular to both the normal and the view axis: the sprite stands along the normal
        // and turns about it towards the camera. Normal (0,1,0) and axis (0,0,1) give side
        // (1,0,0).
        Vec3Cross(&side, &normal, &viewAxis);
        // Seen edge-on along its normal, a triangle shows no sprites.
        if (Vec3Normalize(&side, &side) != 0 || !std::isfinite(side.x))
            continue;
        draw.side = side;
        draw.up = normal;
        std::memcpy(draw.normal, t->normal, 12);
        VegTriangleSprites(t, &shape, EmitGroupSprite, &draw);
    }
    // Draws the last, partly filled batch while this group's texture is still the one set up.
    VegBatchFlush(&batch);
}

} // namespace

int VegGroupKeeps(const VegetationGroup* g, float u, float v, uint32_t randomByte)
{
    // A texel of 128 passes the bytes 0 to 128; 255 passes every byte, and 0 still passes the byte
    // 0.
    return g->densityMap[VegMapIndex(g->densityWidth, g->densityHeight, g->densityShift, u, v)] >= randomByte;
}

void VegGroupDistances(float fovDegrees, float height, float heightVariation, float* outNear, float* outFar)
{
    // At 90 degrees t is 1, so near is about 7.07. With height 0.3 and variation 0.2, far is 34.64
    // * 0.4 * 5, about 69.3. A narrower field of view magnifies, and both distances grow.
    const float t = std::tan(fovDegrees * MTH_DEG_TO_RAD_F / 2);
    *outNear = std::sqrt(50 / t);
    *outFar = std::sqrt(1200 / t) * (height + 0.5f * heightVariation) * 5;
}

int MdlTrackReadVegetation(TrackVegetation** out, MdlFile* f)
{
    *out = nullptr;
    int32_t groups = 0;
    if (!MdlFileCount(f, &groups, kGroupMinBytes))
        return 2;
    if (groups == 0)
        return 1;
    auto* v = static_cast<TrackVegetation*>(Alloc(sizeof(TrackVegetation)));
    if (!v)
        return 2;
    v->groups = static_cast<VegetationGroup*>(Alloc(sizeof(VegetationGroup) * static_cast<size_t>(groups)));
    if (!v->groups) {
        FreeVegetation(v);
        return 2;
    }
    // Set before the groups are read, so that a failure partway frees those already filled.
    v->groupCount = groups;
    for (int32_t i = 0; i < groups; i++) {
        if (!ReadGroup(f, &v->groups[i])) {
            FreeVegetation(v);
            return 2;
        }
        // Groups are drawn one after another through the same list, so the largest one sets its
        // size.
        v->listSize = std::max(v->listSize, v->groups[i].triangleCount);
    }
    v->list = static_cast<VegetationTriangle**>(Alloc(sizeof(VegetationTriangle*) * static_cast<size_t>(v->listSize)));
    if (!v->list) {
        FreeVegetation(v);
        return 2;
    }
    *out = v;
    return 0;
}

void MdlTrackFreeVegetation(MapTrack* track)
{
    if (!track)
        return;
    FreeVegetation(track->vegetation);
    track->vegetation = nullptr;
}

void MdlTrackCreateVegetationBuffers(MapTrack* track)
{
    TrackVegetation* v = track ? track->vegetation : nullptr;
    if (!v)
        return;
    // A non-zero vertex count marks the buffer as made, so at context re-creation only the GL side
    // below is done again.
    if (!v->buffer.vertexCount && VegBufferCreate(&v->buffer, VERTEX_LAYOUT_TRACK_LAYER) != 0)
        return;
    if (!gGlState)
        return;
    VegBufferCreateGl(&v->buffer);
    for (int32_t i = 0; i < v->groupCount; i++) {
        VegetationGroup& g = v->groups[i];
        VegPicturesCreate(&g.texture, g.textureWidth, g.textureHeight, g.textureData, g.textureLength);
    }
}

void MdlTrackReleaseVegetationBuffers(MapTrack* track)
{
    TrackVegetation* v = track ? track->vegetation : nullptr;
    if (!v)
        return;
    // The groups keep their packed picture data, from which the textures can be made again.
    VegBufferReleaseGl(&v->buffer);
    for (int32_t i = 0; i < v->groupCount; i++)
        VegPicturesRelease(&v->groups[i].texture);
}

int MdlTrackDrawVegetation(TrackVegetation* v, SceneView* view, unsigned int shadow)
{
    if (!v || v->groupCount == 0)
        return 1;
    if (!gGlState || !view || !view->camera || !v->buffer.vertexCount)
        return 0;
    GlExtProcs& gl = gGlProcs;
    GlSetLighting(1);
    const float black[4] = {0, 0, 0, 1};
    GlSetMaterial(GL_SPECULAR, black);
    GlSetMaterial(GL_EMISSION, black);
    // The mode is chosen before tracking is enabled, so that the current colour does not flow into
    // another material property. From here on the vertex colours supply ambient and diffuse, with
    // specular and emission black.
    gl.glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.glEnable(GL_COLOR_MATERIAL);
    // Zero means on for the depth test and depth writes. Sprites are cut out by alpha at 0.5
    // without blending, so the depth they write hides what lies behind their solid parts.
    GlSetDepthTestOff(0);
    GlSetDepthWriteOff(0);
    GlSetBlend(0);
    GlSetAlphaTest(1, 0.5f);
    const ViewCamera* camera = view->camera;
    Mat4 modelview;
    // The camera's matrix is stored by rows, while glLoadMatrixf expects columns.
    Mat4Transpose(&modelview, reinterpret_cast<const Mat4*>(camera->viewMatrix));
    gl.glMatrixMode(GL_MODELVIEW);
    gl.glLoadMatrixf(modelview.m);
    LightBlend blend;
    LgtDirectionAtPoint(&blend);
    Vec3 l;
    Mat4RotateVec(&l, reinterpret_cast<const Mat4*>(camera->viewMatrix), &blend.direction);
    const float light[3] = {l.x, l.y, l.z};
    for (int32_t i = 0; i < v->groupCount; i++)
        DrawGroup(v, &v->groups[i], view, light, shadow);
    gl.glDisable(GL_COLOR_MATERIAL);
    // While colour tracking was on, GL changed the material from the vertex colours without going
    // through GlSetMaterial, so values remembered there no longer hold.
    GlForgetMaterial();
    return 0;
}
