// The ground mesh's hits under a point: the walk down the node tree and the
// cache of candidate triangles near recent points (its slots shared, or one
// per vehicle) that answers as the walk would, to the bit. The cache's slots
// are filled in surface_cache_fill.cpp.
#include "engine/physics/surface_query.h"

#include "engine/core/intersect.h"
#include "engine/core/mem.h"
#include "engine/physics/lanes.h"
#include "engine/physics/surface_cache_fill.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

void CopyHit(const SurfaceHit& h, float* height, float* normal, int32_t* cls, SurfaceValue* value)
{
    *height = h.height;
    std::memcpy(normal, h.normal, sizeof(h.normal));
    *cls = h.cls;
    *value = h.value;
}

} // namespace

void SrfAddHit(TrackSurface* s, float height, const float* normal, int32_t cls, SurfaceValue value)
{
    if (s->hitCount >= SRF_MAX_HITS)
        return;
    SurfaceHit& h = s->hits[s->hitCount++];
    h.height = height;
    std::memcpy(h.normal, normal, sizeof(h.normal));
    h.cls = cls;
    h.value = value;
}

namespace {

// Ray test of triangle t under (x, z), its hit appended; the plan-view box
// test first (with a margin far above rounding) spares most of a leaf's
// triangles the ray test.
void TestTriangle(TrackSurface* s, int t, float x, float z)
{
    const Vec3* v = reinterpret_cast<const Vec3*>(s->vertices);
    const int32_t* tri = s->triangles + 3 * t;
    const Vec3* a = &v[tri[0]];
    const Vec3* b = &v[tri[1]];
    const Vec3* c = &v[tri[2]];
    if ((x < a->x - kPlanMargin && x < b->x - kPlanMargin && x < c->x - kPlanMargin) ||
        (x > a->x + kPlanMargin && x > b->x + kPlanMargin && x > c->x + kPlanMargin) ||
        (z < a->z - kPlanMargin && z < b->z - kPlanMargin && z < c->z - kPlanMargin) ||
        (z > a->z + kPlanMargin && z > b->z + kPlanMargin && z > c->z + kPlanMargin))
        return;
    const Vec3 origin = {x, 0.0f, z};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    float w0, w1, w2, height;
    if (!MthRayTriangle(&origin, &up, a, b, c, &w0, &w1, &w2, &height))
        return;
    Vec3 ab, ac, normal = {0, 0, 0}, cross;
    Vec3Sub(&ab, b, a);
    Vec3Sub(&ac, c, a);
    Vec3Cross(&cross, &ab, &ac);
    Vec3Normalize(&normal, &cross);
    SurfaceValue value;
    value.zone = s->triangleZones[t];
    SrfAddHit(s, height, &normal.x, s->triangleClasses[t], value);
}

// TestTriangle's ray test on a candidate record: true with the hit's height.
inline bool CandidateHeight(const SurfaceCacheTriangle& r, float x, float z, float* height)
{
    if (x < r.loX || x > r.hiX || z < r.loZ || z > r.hiZ)
        return false;
    const Vec3 origin = {x, 0.0f, z};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Vec3 tv, qv;
    Vec3Sub(&tv, &origin, &r.p0);
    float u;
    Vec3Dot(&u, &tv, &r.pv);
    u *= r.inv;
    if (u < 0.0f || u > 1.0f)
        return false;
    Vec3Cross(&qv, &tv, &r.e1);
    float v;
    Vec3Dot(&v, &up, &qv);
    v *= r.inv;
    if (v < 0.0f || u + v > 1.0f)
        return false;
    float hit;
    Vec3Dot(&hit, &r.e2, &qv);
    *height = hit * r.inv;
    return true;
}

// TestTriangle on a candidate record.
void TestCandidate(TrackSurface* s, const SurfaceCacheTriangle& r, float x, float z)
{
    float height;
    if (!CandidateHeight(r, x, z, &height))
        return;
    SurfaceValue value;
    value.zone = r.zone;
    SrfAddHit(s, height, r.normal, r.cls, value);
}

} // namespace

void SrfMeshWalkHits(TrackSurface* s, int node, float x, float z)
{
    // Depth first, a node's own triangles before child 1's subtree before
    // child 2's. The reader refuses deeper trees, so the stack (one pending
    // child per level) cannot run over.
    int32_t stack[SRF_MAX_NODE_DEPTH + 2];
    int top = 0;
    stack[top++] = node;
    while (top > 0) {
        const MeshNode& n = s->nodes[stack[--top] - 1];
        if (!(x >= n.minX && x <= n.maxX && z >= n.minZ && z <= n.maxZ))
            continue;
        const int end = n.firstTriangle + n.triangleCount;
        for (int t = n.firstTriangle; t < end && s->hitCount < SRF_MAX_HITS; t++)
            TestTriangle(s, t, x, z);
        if (n.child2)
            stack[top++] = n.child2;
        if (n.child1)
            stack[top++] = n.child1;
    }
}

namespace {

// Calls test(k) for each candidate k of the cell (x, z) falls in, in the
// walk's order with the wide candidates merged in, while more() holds.
template <typename More, typename Test>
void ForCellCandidates(const SurfaceCacheSlot& b, float x, float z, More more, Test test)
{
    const int cell = SrfCacheCell(z, b.minZ, b.cellScaleZ) * SRF_CACHE_CELLS + SrfCacheCell(x, b.minX, b.cellScaleX);
    int i = b.cellFirst[cell], j = 0;
    const int end = b.cellFirst[cell + 1];
    while (more()) {
        int k;
        if (i < end && (j >= b.wideCount || b.entries[i] < b.wide[j]))
            k = b.entries[i++];
        else if (j < b.wideCount)
            k = b.wide[j++];
        else
            break;
        test(k);
    }
}

// The row of the querier asking now, with its slot; null for the shared
// slots (no owner, or no memory for one). The first query after the owner
// was set starts its step: the bounds of the step before move down.
SurfaceCacheOwner* OwnerRow(SurfaceWalkCache* cache)
{
    if (cache->owner == 0)
        return nullptr;
    cache->clock++;
    SurfaceCacheOwner* pick = nullptr;
    for (SurfaceCacheOwner& o : cache->owners) {
        if (o.key == cache->owner) {
            o.used = cache->clock;
            if (cache->fresh) {
                cache->fresh = 0;
                o.asked[1] = o.asked[0];
                std::memcpy(o.bounds[1], o.bounds[0], sizeof(o.bounds[0]));
                o.asked[0] = 0;
            }
            return &o;
        }
        // A free row first, else the one asked least recently.
        if (!pick || (pick->key != 0 && (o.key == 0 || o.used < pick->used)))
            pick = &o;
    }
    if (!pick->slot) {
        pick->slot = static_cast<SurfaceCacheSlot*>(MemAlloc(static_cast<int>(sizeof(SurfaceCacheSlot))));
        if (!pick->slot)
            return nullptr;
    }
    cache->fresh = 0;
    pick->key = cache->owner;
    pick->used = cache->clock;
    pick->asked[0] = pick->asked[1] = 0;
    pick->slot->state = SRF_CACHE_EMPTY;
    return pick;
}

void NoteAsked(SurfaceCacheOwner* o, float x, float z)
{
    float* b = o->bounds[0];
    if (!o->asked[0]) {
        o->asked[0] = 1;
        b[0] = b[1] = x;
        b[2] = b[3] = z;
        return;
    }
    b[0] = std::min(b[0], x);
    b[1] = std::max(b[1], x);
    b[2] = std::min(b[2], z);
    b[3] = std::max(b[3], z);
}

// Whether a recent miss of the shared slots lies in the box a fill at (x, z)
// would cover; a point that does not is remembered as a miss.
bool MissedNear(SurfaceWalkCache* cache, float x, float z)
{
    for (int i = 0; i < cache->missCount; i++) {
        const float* m = cache->misses[i];
        if (std::fabs(m[0] - x) <= kCacheHalfSize && std::fabs(m[1] - z) <= kCacheHalfSize)
            return true;
    }
    float* m = cache->misses[cache->missNext];
    m[0] = x;
    m[1] = z;
    cache->missNext = (cache->missNext + 1) % SRF_CACHE_MISSES;
    cache->missCount = std::min(cache->missCount + 1, SRF_CACHE_MISSES);
    return false;
}

// Points tested together against their cells' candidates.
constexpr int kGroupPoints = 16;
constexpr int kLanes = kLaneCount;

// SrfMeshHitBelow's answer for up to kGroupPoints points whose cells the
// slot holds: each point against its cell's candidates in the walk's order,
// up to SRF_MAX_HITS hits, the highest hit at most 0.5 above the point
// winning (the later one among equals). The points go through the union of
// their cells' candidates together, four at a time: a candidate that is not
// on a point's list lies outside the point's cell and so fails the point's
// box test, as a listed one outside the box does. Each lane works
// CandidateHeight's operations in its order, so the heights are its bits.
void GroupHitsBelow(const SurfaceCacheSlot& b, const Vec3* points, int n, SurfaceHit* hits, int* found)
{
    uint64_t listed[SRF_CACHE_TRIANGLES / 64] = {};
    auto mark = [&listed](int k) { listed[k >> 6] |= uint64_t{1} << (k & 63); };
    // Each cell's list once, however many points fall in it.
    constexpr int kCells = SRF_CACHE_CELLS * SRF_CACHE_CELLS;
    uint64_t cellsSeen[(kCells + 63) / 64] = {};
    for (int i = 0; i < n; i++) {
        const int cell = SrfCacheCell(points[i].z, b.minZ, b.cellScaleZ) * SRF_CACHE_CELLS +
                         SrfCacheCell(points[i].x, b.minX, b.cellScaleX);
        const uint64_t bit = uint64_t{1} << (cell & 63);
        if (cellsSeen[cell >> 6] & bit)
            continue;
        cellsSeen[cell >> 6] |= bit;
        for (int e = b.cellFirst[cell]; e < b.cellFirst[cell + 1]; e++)
            mark(b.entries[e]);
    }
    for (int j = 0; j < b.wideCount; j++)
        mark(b.wide[j]);

    constexpr int kVectors = kGroupPoints / kLanes;
    const int vectors = (n + kLanes - 1) / kLanes;
    Lanes xs[kVectors], zs[kVectors], ys[kVectors];
    LaneInts live[kVectors], tested[kVectors], best[kVectors];
    Lanes bestHeight[kVectors];
    // Each vector's plan-view box over its points, one vector to a lane: a
    // candidate whose box misses a vector's is refused by every lane's box
    // test there (the points are finite), and the vector is passed over.
    // The four boxes are tested together, so that which vectors a candidate
    // meets is one mask rather than a guess for each.
    static_assert(kVectors == kLanes, "one vector's box to a lane");
    Lanes boxLoX = {}, boxHiX = {}, boxLoZ = {}, boxHiZ = {};
    LaneInts vectorLive = {};
    for (int v = 0; v < vectors; v++) {
        float box[4];
        box[0] = box[1] = points[v * kLanes].x;
        box[2] = box[3] = points[v * kLanes].z;
        for (int l = 0; l < kLanes; l++) {
            const int i = v * kLanes + l;
            const bool in = i < n;
            xs[v][l] = in ? points[i].x : 0.0f;
            zs[v][l] = in ? points[i].z : 0.0f;
            ys[v][l] = in ? points[i].y : 0.0f;
            live[v][l] = in ? -1 : 0;
            if (in) {
                box[0] = std::min(box[0], points[i].x), box[1] = std::max(box[1], points[i].x);
                box[2] = std::min(box[2], points[i].z), box[3] = std::max(box[3], points[i].z);
            }
        }
        boxLoX[v] = box[0], boxHiX[v] = box[1], boxLoZ[v] = box[2], boxHiZ[v] = box[3];
        vectorLive[v] = -1;
        tested[v] = LaneInts{} + 0;
        best[v] = LaneInts{} - 1;
        bestHeight[v] = Lanes{} + 0.0f;
    }
    const LaneInts maxHits = LaneInts{} + SRF_MAX_HITS;
    for (int word = 0; word < SRF_CACHE_TRIANGLES / 64; word++) {
        for (uint64_t bits = listed[word]; bits; bits &= bits - 1) {
            const int k = word * 64 + __builtin_ctzll(bits);
            const SurfaceCacheTriangle& r = b.triangles[k];
            const float ty = 0.0f - r.p0.y;
            const LaneInts apart = (boxHiX < r.loX) | (boxLoX > r.hiX) | (boxHiZ < r.loZ) | (boxLoZ > r.hiZ);
            for (unsigned met = LaneMask(vectorLive & ~apart); met; met &= met - 1) {
                const int v = __builtin_ctz(met);
                const Lanes x = xs[v], z = zs[v];
                const LaneInts outside = (x < r.loX) | (x > r.hiX) | (z < r.loZ) | (z > r.hiZ);
                const Lanes tx = x - r.p0.x, tz = z - r.p0.z;
                const Lanes u = (tx * r.pv.x + ty * r.pv.y + tz * r.pv.z) * r.inv;
                const Lanes qx = ty * r.e1.z - tz * r.e1.y;
                const Lanes qy = tz * r.e1.x - tx * r.e1.z;
                const Lanes qz = tx * r.e1.y - ty * r.e1.x;
                const Lanes w = (0.0f * qx + 1.0f * qy + 0.0f * qz) * r.inv;
                // The refusals as CandidateHeight makes them, so that a
                // comparison with a NaN refuses nothing there either.
                const LaneInts refused = outside | (u < 0.0f) | (u > 1.0f) | (w < 0.0f) | (u + w > 1.0f);
                const LaneInts hit = live[v] & ~refused & (tested[v] < maxHits);
                // Most candidates that pass the box miss every point: nothing
                // to count or weigh.
                if (!LaneAny(hit))
                    continue;
                tested[v] -= hit;
                const Lanes h = (r.e2.x * qx + r.e2.y * qy + r.e2.z * qz) * r.inv;
                const LaneInts wins = hit & (h - ys[v] <= 0.5f) & ((best[v] < 0) | (h >= bestHeight[v]));
                best[v] = LaneSelect(wins, LaneInts{} + k, best[v]);
                bestHeight[v] = LaneSelect(wins, h, bestHeight[v]);
            }
        }
    }
    // Each point's winner read from plain rows rather than lane by lane.
    alignas(16) int32_t bestOf[kGroupPoints];
    alignas(16) float heightOf[kGroupPoints];
    for (int v = 0; v < vectors; v++) {
        std::memcpy(bestOf + v * kLanes, &best[v], sizeof(LaneInts));
        std::memcpy(heightOf + v * kLanes, &bestHeight[v], sizeof(Lanes));
    }
    for (int i = 0; i < n; i++) {
        const int k = bestOf[i];
        found[i] = k >= 0;
        if (k < 0)
            continue;
        const SurfaceCacheTriangle& r = b.triangles[k];
        hits[i].height = heightOf[i];
        std::memcpy(hits[i].normal, r.normal, sizeof(r.normal));
        hits[i].cls = r.cls;
        hits[i].value.zone = r.zone;
    }
}

} // namespace

void SrfCacheSetOwner(TrackSurface* s, int key)
{
    if (s->walkCache) {
        s->walkCache->owner = key;
        s->walkCache->fresh = 1;
    }
}

void SrfCacheFree(TrackSurface* s)
{
    if (!s->walkCache)
        return;
    for (SurfaceCacheOwner& o : s->walkCache->owners)
        MemFree(o.slot);
    MemFree(s->walkCache);
    s->walkCache = nullptr;
}

void SrfMeshCollectHits(TrackSurface* s, int node, float x, float z)
{
    if (node != 1 || !s->walkCache || !(std::fabs(x) < 1e7f && std::fabs(z) < 1e7f)) {
        SrfMeshWalkHits(s, node, x, z);
        return;
    }
    SurfaceWalkCache& cache = *s->walkCache;
    SurfaceCacheOwner* row = OwnerRow(&cache);
    SurfaceCacheSlot* b = row ? row->slot : nullptr;
    if (b) {
        if (!SrfCacheHolds(*b, x, z))
            SrfCacheFillOwner(s, row, x, z);
        NoteAsked(row, x, z);
    } else {
        for (SurfaceCacheSlot& slot : cache.slots) {
            if (SrfCacheHolds(slot, x, z)) {
                b = &slot;
                break;
            }
        }
        if (!b) {
            if (!MissedNear(&cache, x, z)) {
                SrfMeshWalkHits(s, node, x, z);
                return;
            }
            b = &cache.slots[cache.next];
            cache.next = (cache.next + 1) % SRF_CACHE_SLOTS;
            SrfCacheFillSlot(s, b, x, z);
        }
    }
    if (b->state != SRF_CACHE_FILLED) {
        SrfMeshWalkHits(s, node, x, z);
        return;
    }
    // The cell's candidates in the walk's order, each tested where the walk
    // would test it.
    ForCellCandidates(
        *b, x, z, [s] { return s->hitCount < SRF_MAX_HITS; },
        [s, b, x, z](int k) { TestCandidate(s, b->triangles[k], x, z); });
}

int SrfMeshHitsBelowMany(TrackSurface* s, const Vec3* points, int n, SurfaceHit* hits, int* found)
{
    if (n <= 0)
        return 0;
    if (s->nodeCount <= 0 || !s->walkCache || s->walkCache->owner == 0)
        return 1;
    float minX = points[0].x, maxX = minX, minZ = points[0].z, maxZ = minZ;
    for (int i = 0; i < n; i++) {
        const float x = points[i].x, z = points[i].z;
        if (!(std::fabs(x) < 1e7f && std::fabs(z) < 1e7f))
            return 1;
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minZ = std::min(minZ, z), maxZ = std::max(maxZ, z);
    }
    SurfaceCacheOwner* row = OwnerRow(s->walkCache);
    if (!row)
        return 1;
    SurfaceCacheSlot* b = row->slot;
    if (SrfCacheHolds(*b, minX, minZ) && SrfCacheHolds(*b, maxX, maxZ)) {
        // The slot holds every point: noting the corners of their box leaves
        // the bounds as noting each point would.
        NoteAsked(row, minX, minZ);
        NoteAsked(row, maxX, maxZ);
    } else {
        for (int i = 0; i < n; i++) {
            if (!SrfCacheHolds(*b, points[i].x, points[i].z))
                SrfCacheFillOwner(s, row, points[i].x, points[i].z);
            NoteAsked(row, points[i].x, points[i].z);
        }
    }
    if (b->state != SRF_CACHE_FILLED || !SrfCacheHolds(*b, minX, minZ) || !SrfCacheHolds(*b, maxX, maxZ))
        return 1;

    for (int first = 0; first < n; first += kGroupPoints)
        GroupHitsBelow(*b, points + first, std::min(kGroupPoints, n - first), hits + first, found + first);
    return 0;
}

int SrfMeshHitNearest(TrackSurface* s, float* height, float* normal, int32_t* cls, SurfaceValue* value, float x,
                      float z, float y)
{
    if (s->nodeCount <= 0)
        return 0;
    s->hitCount = 0;
    SrfMeshCollectHits(s, 1, x, z);
    int best = -1;
    float bestGap = 0;
    for (int i = 0; i < s->hitCount; i++) {
        const float gap = std::fabs(s->hits[i].height - y);
        if (best < 0 || gap <= bestGap) {
            best = i;
            bestGap = gap;
        }
    }
    if (best < 0)
        return 0;
    CopyHit(s->hits[best], height, normal, cls, value);
    return 1;
}

int SrfMeshHitBelow(TrackSurface* s, float* height, float* normal, int32_t* cls, SurfaceValue* value, float x, float z,
                    float y)
{
    if (s->nodeCount <= 0)
        return 0;
    s->hitCount = 0;
    SrfMeshCollectHits(s, 1, x, z);
    int best = -1;
    for (int i = 0; i < s->hitCount; i++) {
        const float h = s->hits[i].height;
        if (h - y <= 0.5f && (best < 0 || h >= s->hits[best].height))
            best = i;
    }
    if (best < 0)
        return 0;
    CopyHit(s->hits[best], height, normal, cls, value);
    return 1;
}
