// The ground mesh's hits under a point: the walk down the node tree and the
// cache of candidate triangles near recent points (its slots shared, or one
// per vehicle) that answers as the walk would, to the bit.
#include "engine/physics/surface_query.h"

#include "engine/core/intersect.h"
#include "engine/core/mem.h"
#include "engine/physics/lanes.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Plan-view slack of the quick test before a triangle's ray test.
constexpr float kPlanMargin = 0.01f;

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

// Plan-view slack around a cached box: the box is refilled once a point
// leaves it, so a wheel rolling along keeps its slot for many steps.
constexpr float kCacheHalfSize = 1.5f;
// How far an owner's box reaches ahead of the point it is refilled at.
constexpr float kCacheLookAhead = 3.0f;
// An owner's box grows to hold the points it asks in a step (a car's probes
// span its whole length), up to this much either side of its centre.
constexpr float kCacheMaxHalfSize = 3.5f;
// Kept behind the points an owner asked lately when its box moves on.
constexpr float kCacheBehind = 0.1f;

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

// The candidate record of triangle t under nodes whose bounds meet in
// above: the points TestTriangle's plan-view test passes within those bounds,
// and MthRayTriangle's arithmetic for the ray straight up through (x, 0, z),
// cut where the point comes in. What depends on the triangle alone is worked
// out here once, in the same operations and order, so a cached test gives the
// walk's hit to the bit. False for a triangle that can never hit (the ray
// test's degenerate band, or no point passing both tests).
bool PrepareCandidate(const TrackSurface* s, int t, const SurfaceCacheScan& above, SurfaceCacheTriangle* out)
{
    const Vec3* v = reinterpret_cast<const Vec3*>(s->vertices);
    const int32_t* tri = s->triangles + 3 * t;
    const Vec3* a = &v[tri[0]];
    const Vec3* b = &v[tri[1]];
    const Vec3* c = &v[tri[2]];
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Vec3 e1, e2, pv;
    Vec3Sub(&e1, b, a);
    Vec3Sub(&e2, c, a);
    Vec3Cross(&pv, &up, &e2);
    float det;
    Vec3Dot(&det, &e1, &pv);
    if (static_cast<double>(det) > -0.0001 && static_cast<double>(det) < 0.0001)
        return false;
    // x < each of three rounded differences is x below their least (rounding
    // keeps order); a difference that is not a number fails every comparison.
    const float lx[3] = {a->x - kPlanMargin, b->x - kPlanMargin, c->x - kPlanMargin};
    const float hx[3] = {a->x + kPlanMargin, b->x + kPlanMargin, c->x + kPlanMargin};
    const float lz[3] = {a->z - kPlanMargin, b->z - kPlanMargin, c->z - kPlanMargin};
    const float hz[3] = {a->z + kPlanMargin, b->z + kPlanMargin, c->z + kPlanMargin};
    auto least = [](const float* f) {
        if (std::isnan(f[0]) || std::isnan(f[1]) || std::isnan(f[2]))
            return -INFINITY;
        return std::fmin(std::fmin(f[0], f[1]), f[2]);
    };
    auto most = [](const float* f) {
        if (std::isnan(f[0]) || std::isnan(f[1]) || std::isnan(f[2]))
            return INFINITY;
        return std::fmax(std::fmax(f[0], f[1]), f[2]);
    };
    // Comparisons bound to an interval each way: the walk's node tests hold x
    // from below and above as the plan-view test does, so the intervals meet.
    out->loX = std::max(least(lx), above.minX);
    out->hiX = std::min(most(hx), above.maxX);
    out->loZ = std::max(least(lz), above.minZ);
    out->hiZ = std::min(most(hz), above.maxZ);
    if (!(out->loX <= out->hiX && out->loZ <= out->hiZ))
        return false;
    out->p0 = *a;
    out->e1 = e1;
    out->e2 = e2;
    out->pv = pv;
    out->inv = 1.0f / det;
    Vec3 ab, ac, normal = {0, 0, 0}, cross;
    Vec3Sub(&ab, b, a);
    Vec3Sub(&ac, c, a);
    Vec3Cross(&cross, &ab, &ac);
    Vec3Normalize(&normal, &cross);
    out->normal[0] = normal.x;
    out->normal[1] = normal.y;
    out->normal[2] = normal.z;
    out->cls = s->triangleClasses[t];
    out->zone = s->triangleZones[t];
    return true;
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

// The cell along one side of a slot for coordinate v, clamped into the
// slot: rounding keeps order, so a point inside a candidate's box falls in a
// cell between those of the box's ends.
int CellAlong(float v, float origin, float scale)
{
    const float f = (v - origin) * scale;
    if (!(f > 0.0f))
        return 0;
    if (f >= static_cast<float>(SRF_CACHE_CELLS))
        return SRF_CACHE_CELLS - 1;
    return static_cast<int>(f);
}

// Fills a slot with the box around (x, z), stretched by the look-ahead
// (aheadX, aheadZ) on its side: the triangles of the nodes whose
// bounds meet the box, in the walk's order, with the points each is tested
// for; then the cells' lists.
void FillSlot(TrackSurface* s, SurfaceCacheSlot* b, float x, float z, float aheadX = 0.0f, float aheadZ = 0.0f,
              float halfX = kCacheHalfSize, float halfZ = kCacheHalfSize)
{
    b->fillX = x;
    b->fillZ = z;
    b->minX = x - halfX + std::min(aheadX, 0.0f);
    b->maxX = x + halfX + std::max(aheadX, 0.0f);
    b->minZ = z - halfZ + std::min(aheadZ, 0.0f);
    b->maxZ = z + halfZ + std::max(aheadZ, 0.0f);
    b->cellScaleX = static_cast<float>(SRF_CACHE_CELLS) / (b->maxX - b->minX);
    b->cellScaleZ = static_cast<float>(SRF_CACHE_CELLS) / (b->maxZ - b->minZ);
    b->triangleCount = 0;
    b->state = SRF_CACHE_OVERFLOWED;
    SurfaceCacheScan* scan = s->walkCache->scan;
    int scanned = 0;
    int32_t stack[SRF_MAX_NODE_DEPTH + 2];
    int32_t parents[SRF_MAX_NODE_DEPTH + 2];
    int top = 0;
    stack[top] = 1;
    parents[top++] = -1;
    while (top > 0) {
        top--;
        const MeshNode& n = s->nodes[stack[top] - 1];
        const int parent = parents[top];
        if (!(b->maxX >= n.minX && b->minX <= n.maxX && b->maxZ >= n.minZ && b->minZ <= n.maxZ))
            continue;
        if (scanned >= SRF_CACHE_SCAN_NODES)
            return;
        SurfaceCacheScan& c = scan[scanned];
        c = SurfaceCacheScan{n.minX, n.maxX, n.minZ, n.maxZ};
        if (parent >= 0) {
            c.minX = std::max(c.minX, scan[parent].minX);
            c.maxX = std::min(c.maxX, scan[parent].maxX);
            c.minZ = std::max(c.minZ, scan[parent].minZ);
            c.maxZ = std::min(c.maxZ, scan[parent].maxZ);
        }
        const int end = n.firstTriangle + n.triangleCount;
        for (int t = n.firstTriangle; t < end; t++) {
            if (b->triangleCount >= SRF_CACHE_TRIANGLES)
                return;
            SurfaceCacheTriangle& r = b->triangles[b->triangleCount];
            if (PrepareCandidate(s, t, c, &r) && r.loX <= b->maxX && r.hiX >= b->minX && r.loZ <= b->maxZ &&
                r.hiZ >= b->minZ)
                b->triangleCount++;
        }
        const int self = scanned++;
        if (n.child2) {
            stack[top] = n.child2;
            parents[top++] = self;
        }
        if (n.child1) {
            stack[top] = n.child1;
            parents[top++] = self;
        }
    }
    // Each cell's list in the candidates' order: count, place the ranges,
    // then fill. Wide candidates go on the list of every cell.
    constexpr int kCells = SRF_CACHE_CELLS * SRF_CACHE_CELLS;
    int32_t* first = b->cellFirst;
    std::memset(first, 0, sizeof(b->cellFirst));
    // Wide candidates only when listing all in their cells would overflow.
    int all = 0;
    for (int k = 0; k < b->triangleCount; k++) {
        const SurfaceCacheTriangle& r = b->triangles[k];
        all += (CellAlong(r.hiX, b->minX, b->cellScaleX) - CellAlong(r.loX, b->minX, b->cellScaleX) + 1) *
               (CellAlong(r.hiZ, b->minZ, b->cellScaleZ) - CellAlong(r.loZ, b->minZ, b->cellScaleZ) + 1);
    }
    const int wide = all <= SRF_CACHE_ENTRIES ? kCells : SRF_CACHE_WIDE;
    auto cells = [b, wide](const SurfaceCacheTriangle& r, int* x0, int* x1, int* z0, int* z1) {
        *x0 = CellAlong(r.loX, b->minX, b->cellScaleX);
        *x1 = CellAlong(r.hiX, b->minX, b->cellScaleX);
        *z0 = CellAlong(r.loZ, b->minZ, b->cellScaleZ);
        *z1 = CellAlong(r.hiZ, b->minZ, b->cellScaleZ);
        return (*x1 - *x0 + 1) * (*z1 - *z0 + 1) <= wide;
    };
    for (int k = 0; k < b->triangleCount; k++) {
        int x0, x1, z0, z1;
        if (!cells(b->triangles[k], &x0, &x1, &z0, &z1))
            continue;
        for (int cz = z0; cz <= z1; cz++)
            for (int cx = x0; cx <= x1; cx++)
                first[cz * SRF_CACHE_CELLS + cx + 1]++;
    }
    for (int i = 0; i < kCells; i++)
        first[i + 1] += first[i];
    int32_t next[kCells];
    std::memcpy(next, first, sizeof(next));
    b->wideCount = 0;
    for (int k = 0; k < b->triangleCount; k++) {
        int x0, x1, z0, z1;
        if (!cells(b->triangles[k], &x0, &x1, &z0, &z1)) {
            b->wide[b->wideCount++] = static_cast<int16_t>(k);
            continue;
        }
        for (int cz = z0; cz <= z1; cz++)
            for (int cx = x0; cx <= x1; cx++)
                b->entries[next[cz * SRF_CACHE_CELLS + cx]++] = static_cast<int16_t>(k);
    }
    b->state = SRF_CACHE_FILLED;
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
    const int cell = CellAlong(z, b.minZ, b.cellScaleZ) * SRF_CACHE_CELLS + CellAlong(x, b.minX, b.cellScaleX);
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

bool SlotHolds(const SurfaceCacheSlot& b, float x, float z)
{
    return b.state != SRF_CACHE_EMPTY && x >= b.minX && x <= b.maxX && z >= b.minZ && z <= b.maxZ;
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

// Where an owner's box goes along one axis when v leaves it: over all the
// points asked lately (lo..hi, v among them), the spare room on the side v
// left by, a little kept behind; centred on them when v left along the other
// axis; on v itself when they do not fit.
float FillCentreAlong(float v, float lo, float hi, float half, int filled, float oldMin, float oldMax)
{
    if (!(hi - lo + 2.0f * kCacheBehind <= 2.0f * half))
        return v;
    if (filled && v > oldMax)
        return lo - kCacheBehind + half;
    if (filled && v < oldMin)
        return hi + kCacheBehind - half;
    return 0.5f * (lo + hi);
}

// Half the side of an owner's box along one axis: room for the points asked
// lately (lo..hi) with a little kept behind, so that a vehicle longer than the
// plain box does not refill it for its own front and back in every step.
float OwnerHalfAlong(float lo, float hi)
{
    const float need = 0.5f * (hi - lo) + kCacheBehind;
    return need > kCacheHalfSize ? std::min(need, kCacheMaxHalfSize) : kCacheHalfSize;
}

// Refills an owner's slot so that it holds (x, z) and, where they fit, the
// points asked in this step and the one before.
void FillOwnerSlot(TrackSurface* s, SurfaceCacheOwner* o, float x, float z)
{
    SurfaceCacheSlot* b = o->slot;
    float lo[2] = {x, z}, hi[2] = {x, z};
    for (int k = 0; k < 2; k++) {
        if (!o->asked[k])
            continue;
        lo[0] = std::min(lo[0], o->bounds[k][0]);
        hi[0] = std::max(hi[0], o->bounds[k][1]);
        lo[1] = std::min(lo[1], o->bounds[k][2]);
        hi[1] = std::max(hi[1], o->bounds[k][3]);
    }
    const int filled = b->state != SRF_CACHE_EMPTY;
    const float halfX = OwnerHalfAlong(lo[0], hi[0]), halfZ = OwnerHalfAlong(lo[1], hi[1]);
    const float cx = FillCentreAlong(x, lo[0], hi[0], halfX, filled, b->minX, b->maxX);
    const float cz = FillCentreAlong(z, lo[1], hi[1], halfZ, filled, b->minZ, b->maxZ);
    // A vehicle moves on from where it last left its box: the box reaches
    // ahead along that way, so a bike at speed refills it every few ground
    // ticks instead of every other.
    float aheadX = 0.0f, aheadZ = 0.0f;
    if (filled) {
        const float dx = x - b->fillX, dz = z - b->fillZ;
        const float d = std::sqrt(dx * dx + dz * dz);
        if (d > kCacheHalfSize && d < 10.0f * kCacheLookAhead) {
            aheadX = dx * (kCacheLookAhead / d);
            aheadZ = dz * (kCacheLookAhead / d);
        }
    }
    FillSlot(s, b, cx, cz, aheadX, aheadZ, halfX, halfZ);
    // Rounding must never leave the asking point outside its own box.
    if (!SlotHolds(*b, x, z))
        FillSlot(s, b, x, z, aheadX, aheadZ, halfX, halfZ);
    b->fillX = x;
    b->fillZ = z;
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
    int cells[kGroupPoints];
    for (int i = 0; i < n; i++) {
        const int cell = CellAlong(points[i].z, b.minZ, b.cellScaleZ) * SRF_CACHE_CELLS +
                         CellAlong(points[i].x, b.minX, b.cellScaleX);
        bool seen = false;
        for (int j = 0; j < i && !seen; j++)
            seen = cells[j] == cell;
        cells[i] = cell;
        if (!seen)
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
    for (int v = 0; v < vectors; v++) {
        for (int l = 0; l < kLanes; l++) {
            const int i = v * kLanes + l;
            const bool in = i < n;
            xs[v][l] = in ? points[i].x : 0.0f;
            zs[v][l] = in ? points[i].z : 0.0f;
            ys[v][l] = in ? points[i].y : 0.0f;
            live[v][l] = in ? -1 : 0;
        }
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
            for (int v = 0; v < vectors; v++) {
                const Lanes x = xs[v], z = zs[v];
                const LaneInts outside = (x < r.loX) | (x > r.hiX) | (z < r.loZ) | (z > r.hiZ);
                const Lanes tx = x - r.p0.x, tz = z - r.p0.z;
                const Lanes u = (tx * r.pv.x + ty * r.pv.y + tz * r.pv.z) * r.inv;
                const Lanes qx = ty * r.e1.z - tz * r.e1.y;
                const Lanes qy = tz * r.e1.x - tx * r.e1.z;
                const Lanes qz = tx * r.e1.y - ty * r.e1.x;
                const Lanes w = (0.0f * qx + 1.0f * qy + 0.0f * qz) * r.inv;
                const Lanes h = (r.e2.x * qx + r.e2.y * qy + r.e2.z * qz) * r.inv;
                // The refusals as CandidateHeight makes them, so that a
                // comparison with a NaN refuses nothing there either.
                const LaneInts refused = outside | (u < 0.0f) | (u > 1.0f) | (w < 0.0f) | (u + w > 1.0f);
                const LaneInts hit = live[v] & ~refused & (tested[v] < maxHits);
                tested[v] -= hit;
                const LaneInts wins = hit & (h - ys[v] <= 0.5f) & ((best[v] < 0) | (h >= bestHeight[v]));
                best[v] = LaneSelect(wins, LaneInts{} + k, best[v]);
                bestHeight[v] = LaneSelect(wins, h, bestHeight[v]);
            }
        }
    }
    for (int i = 0; i < n; i++) {
        const int k = best[i / kLanes][i % kLanes];
        found[i] = k >= 0;
        if (k < 0)
            continue;
        const SurfaceCacheTriangle& r = b.triangles[k];
        hits[i].height = bestHeight[i / kLanes][i % kLanes];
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
        if (!SlotHolds(*b, x, z))
            FillOwnerSlot(s, row, x, z);
        NoteAsked(row, x, z);
    } else {
        for (SurfaceCacheSlot& slot : cache.slots) {
            if (SlotHolds(slot, x, z)) {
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
            FillSlot(s, b, x, z);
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
    for (int i = 0; i < n; i++) {
        if (!SlotHolds(*b, points[i].x, points[i].z))
            FillOwnerSlot(s, row, points[i].x, points[i].z);
        NoteAsked(row, points[i].x, points[i].z);
    }
    if (b->state != SRF_CACHE_FILLED || !SlotHolds(*b, minX, minZ) || !SlotHolds(*b, maxX, maxZ))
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
