// Ground and track-position queries. The ground is the triangle mesh, found
// by walking its node tree down the vertical line through a point, and the
// height grid, sampled bilinearly; the track position is the best fit over
// the segments of the centre lines. Heights and positions decide where every
// wheel stands, so the arithmetic is the same on every machine: single
// precision, the same constants, the same order.
#include "engine/physics/surface_query.h"

#include "engine/core/intersect.h"
#include "engine/core/mem.h"
#include "engine/physics/centre_line.h"
#include "engine/physics/surface_bumps.h"
#include "engine/physics/surface_layers.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// The float degree factor widened to double, not MTH_RAD_TO_DEG: the arc
// tests have always measured with it, and the other would move their edges.
constexpr double kRadToDeg = static_cast<double>(MTH_RAD_TO_DEG_F);
// A mask byte of 255 weighs 1.
constexpr float kMaskScale = 0.003921569f;
// Below this a ground patch does not win over the ones beneath it.
constexpr float kPatchThreshold = 0.01f;
// Plan-view slack of the quick test before a triangle's ray test.
constexpr float kPlanMargin = 0.01f;

// Interpolation index and weight along one axis of n samples for a position
// f = fraction x (n - 1); the second index stays on the last sample.
void AxisCell(float f, int n, int* i, int* i1, float* t)
{
    int k = static_cast<int>(f);
    if (k > n - 1)
        k = n - 1;
    *i = k;
    *t = f - static_cast<float>(k);
    *i1 = k < n - 1 ? k + 1 : k;
}

// Bilinear mask weight of a ground patch or value layer at (u, v) in 0..1;
// 1 without a mask.
float MaskWeight(const uint8_t* mask, int width, int height, float u, float v)
{
    if (!mask || width <= 0 || height <= 0)
        return 1.0f;
    int ix, ix1, iz, iz1;
    float tx, tz;
    AxisCell(u * static_cast<float>(width - 1), width, &ix, &ix1, &tx);
    AxisCell(v * static_cast<float>(height - 1), height, &iz, &iz1, &tz);
    const float m00 = mask[iz * width + ix];
    const float m10 = mask[iz * width + ix1];
    const float m01 = mask[iz1 * width + ix];
    const float m11 = mask[iz1 * width + ix1];
    const float sample = (1 - tx) * (1 - tz) * m00 + tx * (1 - tz) * m10 + (1 - tx) * tz * m01 + tx * tz * m11;
    return sample * kMaskScale;
}

int32_t ZoneOf(const SurfaceHit& hit)
{
    // Grid hits carry a float here; the zone filter reads the same 4 bytes.
    int32_t zone;
    std::memcpy(&zone, &hit.value, sizeof(zone));
    return zone;
}

// Whether ground of this zone belongs to the section's line.
bool ZoneFits(const TrackSurface* s, int section, int32_t zone)
{
    switch (section) {
    case 0:
        if (zone >= 1 && zone <= 3 && s->extra[0].segmentCount > 0)
            return false;
        if (zone == 5 && s->extra[1].segmentCount > 0)
            return false;
        if (zone == 6 && s->extra[2].segmentCount > 0)
            return false;
        return true;
    case 1:
        return zone >= 1 && zone <= 4;
    case 2:
        return zone == 4 || zone == 5;
    default:
        return zone == 4 || zone == 6;
    }
}

const CentreLine* LineOf(const TrackSurface* s, int section)
{
    return section == 0 ? &s->main : &s->extra[section - 1];
}

// Centre-line height at a fraction of segment k: from the previous segment's
// end height (the last one's for k = 0) to k's own.
float CentreHeight(const CentreLine* line, int k, float fraction)
{
    const float hk = line->segments[k].endHeight;
    const float hp = line->segments[k == 0 ? line->segmentCount - 1 : k - 1].endHeight;
    return hp + (hk - hp) * fraction;
}

void AddHit(TrackSurface* s, float height, const float* normal, int32_t cls, SurfaceValue value)
{
    if (s->hitCount >= SRF_MAX_HITS)
        return;
    SurfaceHit& h = s->hits[s->hitCount++];
    h.height = height;
    std::memcpy(h.normal, normal, sizeof(h.normal));
    h.cls = cls;
    h.value = value;
}

void CopyHit(const SurfaceHit& h, float* height, float* normal, int32_t* cls, SurfaceValue* value)
{
    *height = h.height;
    std::memcpy(normal, h.normal, sizeof(h.normal));
    *cls = h.cls;
    *value = h.value;
}

// The height grid's ground at (x, z) as a hit; 0 when there is none.
int GridHit(const TrackSurface* s, float x, float z, SurfaceHit* hit)
{
    if (!SrfHeightAt(s, &hit->height, hit->normal, x, z))
        return 0;
    float amount = 0;
    SrfGridQuery(s, &hit->cls, &amount, x, z);
    hit->value.amount = amount;
    return 1;
}

} // namespace

int SrfGridLocate(const TrackSurface* s, float x, float z, HeightGridCell* cell, float* u, float* v)
{
    if (!s->heights || s->columns <= 0 || s->rows <= 0)
        return 1;
    if (!(x >= s->originX && x <= s->originX + s->sizeX && z >= s->originZ && z <= s->originZ + s->sizeZ))
        return 1;
    *u = (x - s->originX) / s->sizeX;
    *v = (z - s->originZ) / s->sizeZ;
    AxisCell(*u * static_cast<float>(s->columns - 1), s->columns, &cell->ix, &cell->ix1, &cell->tx);
    AxisCell(*v * static_cast<float>(s->rows - 1), s->rows, &cell->iz, &cell->iz1, &cell->tz);
    cell->w00 = (1 - cell->tx) * (1 - cell->tz);
    cell->w10 = cell->tx * (1 - cell->tz);
    cell->w01 = (1 - cell->tx) * cell->tz;
    cell->w11 = cell->tx * cell->tz;
    return 0;
}

namespace {

// Plan-view slack around a cached box: the box is refilled once a point
// leaves it, so a wheel rolling along keeps its slot for many steps.
constexpr float kCacheHalfSize = 1.5f;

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
    AddHit(s, height, &normal.x, s->triangleClasses[t], value);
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

// TestTriangle on a candidate record.
void TestCandidate(TrackSurface* s, const SurfaceCacheTriangle& r, float x, float z)
{
    if (x < r.loX || x > r.hiX || z < r.loZ || z > r.hiZ)
        return;
    const Vec3 origin = {x, 0.0f, z};
    const Vec3 up = {0.0f, 1.0f, 0.0f};
    Vec3 tv, qv;
    Vec3Sub(&tv, &origin, &r.p0);
    float u;
    Vec3Dot(&u, &tv, &r.pv);
    u *= r.inv;
    if (u < 0.0f || u > 1.0f)
        return;
    Vec3Cross(&qv, &tv, &r.e1);
    float v;
    Vec3Dot(&v, &up, &qv);
    v *= r.inv;
    if (v < 0.0f || u + v > 1.0f)
        return;
    float hit;
    Vec3Dot(&hit, &r.e2, &qv);
    SurfaceValue value;
    value.zone = r.zone;
    AddHit(s, hit * r.inv, r.normal, r.cls, value);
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

// Fills a slot with the box around (x, z): the triangles of the nodes whose
// bounds meet the box, in the walk's order, with the points each is tested
// for; then the cells' lists.
void FillSlot(TrackSurface* s, SurfaceCacheSlot* b, float x, float z)
{
    b->minX = x - kCacheHalfSize;
    b->maxX = x + kCacheHalfSize;
    b->minZ = z - kCacheHalfSize;
    b->maxZ = z + kCacheHalfSize;
    b->cellScale = static_cast<float>(SRF_CACHE_CELLS) / (2.0f * kCacheHalfSize);
    b->triangleCount = 0;
    b->state = 2;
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
        all += (CellAlong(r.hiX, b->minX, b->cellScale) - CellAlong(r.loX, b->minX, b->cellScale) + 1) *
               (CellAlong(r.hiZ, b->minZ, b->cellScale) - CellAlong(r.loZ, b->minZ, b->cellScale) + 1);
    }
    const int wide = all <= SRF_CACHE_ENTRIES ? kCells : SRF_CACHE_WIDE;
    auto cells = [b, wide](const SurfaceCacheTriangle& r, int* x0, int* x1, int* z0, int* z1) {
        *x0 = CellAlong(r.loX, b->minX, b->cellScale);
        *x1 = CellAlong(r.hiX, b->minX, b->cellScale);
        *z0 = CellAlong(r.loZ, b->minZ, b->cellScale);
        *z1 = CellAlong(r.hiZ, b->minZ, b->cellScale);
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
    b->state = 1;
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

bool SlotHolds(const SurfaceCacheSlot& b, float x, float z)
{
    return b.state != 0 && x >= b.minX && x <= b.maxX && z >= b.minZ && z <= b.maxZ;
}

// The slot of the querier asking now; null for the shared slots (no owner,
// or no memory for one).
SurfaceCacheSlot* OwnerSlot(SurfaceWalkCache* cache)
{
    if (cache->owner == 0)
        return nullptr;
    cache->clock++;
    SurfaceCacheOwner* pick = nullptr;
    for (SurfaceCacheOwner& o : cache->owners) {
        if (o.key == cache->owner) {
            o.used = cache->clock;
            return o.slot;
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
    pick->key = cache->owner;
    pick->used = cache->clock;
    pick->slot->state = 0;
    return pick->slot;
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

} // namespace

void SrfCacheSetOwner(TrackSurface* s, int key)
{
    if (s->walkCache)
        s->walkCache->owner = key;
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
    SurfaceCacheSlot* b = OwnerSlot(&cache);
    if (b) {
        if (!SlotHolds(*b, x, z))
            FillSlot(s, b, x, z);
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
    if (b->state != 1) {
        SrfMeshWalkHits(s, node, x, z);
        return;
    }
    // The cell's candidates in the walk's order, each tested where the walk
    // would test it.
    const int cell = CellAlong(z, b->minZ, b->cellScale) * SRF_CACHE_CELLS + CellAlong(x, b->minX, b->cellScale);
    int i = b->cellFirst[cell], j = 0;
    const int end = b->cellFirst[cell + 1];
    if (b->wideCount == 0) {
        for (; i < end && s->hitCount < SRF_MAX_HITS; i++)
            TestCandidate(s, b->triangles[b->entries[i]], x, z);
        return;
    }
    while (s->hitCount < SRF_MAX_HITS) {
        int k;
        if (i < end && (j >= b->wideCount || b->entries[i] < b->wide[j]))
            k = b->entries[i++];
        else if (j < b->wideCount)
            k = b->wide[j++];
        else
            break;
        TestCandidate(s, b->triangles[k], x, z);
    }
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

int SrfHeightAt(const TrackSurface* s, float* height, float* normal, float x, float z)
{
    HeightGridCell c;
    float u, v;
    if (SrfGridLocate(s, x, z, &c, &u, &v))
        return 0;
    const int nc = s->columns;
    const int nr = s->rows;
    const int16_t* H = s->heights;
    const float unit = s->heightRange / 65535.0f;
    auto at = [&](int col, int row) { return unit * static_cast<float>(H[row * nc + col]); };
    const float h00 = at(c.ix, c.iz);
    const float h10 = at(c.ix1, c.iz);
    const float h01 = at(c.ix, c.iz1);
    const float h11 = at(c.ix1, c.iz1);
    const float w00 = c.w00, w10 = c.w10, w01 = c.w01, w11 = c.w11;
    *height = unit * 32768.0f + s->originY + c.Sample(at);

    // Neighbours one sample further out; at the grid's edge the corner itself.
    const float hm0 = c.ix < 1 ? h00 : at(c.ix - 1, c.iz);
    const float hm1 = c.ix < 1 ? h01 : at(c.ix - 1, c.iz1);
    const float hp0 = c.ix1 >= nc - 1 ? h10 : at(c.ix1 + 1, c.iz);
    const float hp1 = c.ix1 >= nc - 1 ? h11 : at(c.ix1 + 1, c.iz1);
    const float h0m = c.iz < 1 ? h00 : at(c.ix, c.iz - 1);
    const float h1m = c.iz < 1 ? h10 : at(c.ix1, c.iz - 1);
    const float h0p = c.iz1 >= nr - 1 ? h01 : at(c.ix, c.iz1 + 1);
    const float h1p = c.iz1 >= nr - 1 ? h11 : at(c.ix1, c.iz1 + 1);
    // A grid one sample wide has no slope that way; any run keeps it flat.
    const float runX = nc > 1 ? 2 * s->sizeX / static_cast<float>(nc - 1) : 1.0f;
    const float runZ = nr > 1 ? 2 * s->sizeZ / static_cast<float>(nr - 1) : 1.0f;
    Vec3 tx = {runX, w00 * (h10 - hm0) + w10 * (hp0 - h00) + w01 * (h11 - hm1) + w11 * (hp1 - h01), 0};
    Vec3 tz = {0, w10 * (h11 - h1m) + w00 * (h01 - h0m) + w01 * (h0p - h00) + w11 * (h1p - h10), runZ};
    Vec3Normalize(&tx, &tx);
    Vec3Normalize(&tz, &tz);
    // The two tangents are not at right angles on a slope both ways: their
    // cross product is shorter than 1 and is made a unit normal again.
    Vec3 n;
    Vec3Cross(&n, &tz, &tx);
    Vec3Normalize(&n, &n);
    normal[0] = n.x;
    normal[1] = n.y;
    normal[2] = n.z;
    return 1;
}

int SrfGridQuery(const TrackSurface* s, int32_t* cls, float* value, float x, float z)
{
    HeightGridCell c;
    float u, v;
    if (SrfGridLocate(s, x, z, &c, &u, &v))
        return 1;

    // Ruts wear the upper patches away before they count.
    float depth = 0;
    const int32_t* cells = s->deform.cells;
    if (cells) {
        const int nc = s->columns;
        auto at = [&](int col, int row) {
            return static_cast<float>(static_cast<int16_t>(cells[row * nc + col] >> 16));
        };
        depth = c.Sample(at) * (s->heightRange / 65535.0f);
    }

    int32_t found = 7; // bare soil when the grid has no patches
    float threshold = kPatchThreshold;
    for (int i = s->patchCount - 1; i >= 0; i--) {
        const GroundPatch& p = s->patches[i];
        if (i == 0) {
            found = p.cls;
            break;
        }
        const float o = MaskWeight(p.mask, p.maskWidth, p.maskHeight, u, v) * p.opacity;
        float e;
        if (depth < o) {
            e = o * (1 - depth / o);
            depth = 0;
        } else {
            e = 0;
            depth = depth - o;
        }
        if (threshold < e) {
            found = p.cls;
            break;
        }
        threshold = threshold - e;
    }
    *cls = found;

    if (value) {
        float best = 0, amount = 0, transmit = 1;
        for (int j = s->valueLayerCount - 1; j >= 0; j--) {
            const ValueLayer& layer = s->valueLayers[j];
            const float m = MaskWeight(layer.mask, layer.maskWidth, layer.maskHeight, u, v);
            const float e = transmit * m;
            if (best < e) {
                amount = layer.value;
                best = e;
                if (e > 0.5f)
                    break;
            }
            transmit = transmit * (1 - m);
        }
        *value = amount;
    }
    return 0;
}

namespace {

// Whether the direction (v, p) from an arc's centre lies more than half a
// degree outside the turn the arc covers, as SrfSegmentProject measures it
// (degrees from its start, bending either way). A short polynomial stands in
// for the library's arctangent: it is within a thousandth of a degree, so
// what it passes over the exact angle would refuse too. False whenever that
// cannot be told so (a turn of nearly a whole circle or more, no direction).
bool FarOutsideArc(float p, float v, float radius, float arcAngle)
{
    constexpr double kMargin = 0.5;
    if (!(arcAngle >= 0.0f && arcAngle < 360.0 - 2.0 * kMargin))
        return false;
    const double ay = std::fabs(static_cast<double>(p)), ax = std::fabs(static_cast<double>(v));
    const double most = std::max(ax, ay);
    if (!(most > 0.0 && most < 1e30))
        return false;
    const double q = std::min(ax, ay) / most, q2 = q * q;
    double a = ((-0.0464964749 * q2 + 0.15931422) * q2 - 0.327622764) * q2 * q + q;
    if (ay > ax)
        a = MTH_HALF_PI - a;
    if (v < 0.0f)
        a = 2.0 * MTH_HALF_PI - a;
    if (p < 0.0f)
        a = -a;
    double t = (radius > 0 ? a + MTH_HALF_PI : MTH_HALF_PI - a) * kRadToDeg;
    if (t < 0.0)
        t += 360.0;
    return t > arcAngle + kMargin && t < 360.0 - kMargin;
}

// SrfSegmentProject, also refusing a point whose lateral offset is more than
// bound (of any size: SrfLocate's cost is never below it).
int ProjectWithin(const CentreLine* line, int segment, float x, float z, float bound, float* distance, float* lateral,
                  float* fraction)
{
    const CentreSegment& seg = line->segments[segment];
    const float world[2] = {x, z};
    float local[2];
    Mth2DInvTransformPoint(local, &seg.startFrame, world);
    const float u = local[0];
    const float v = local[1];
    const float length = seg.length;
    float f, side;
    bool before, beyond;
    if (seg.kind == CENTRE_SEG_ARC) {
        const float radius = seg.radius;
        const float p = u - radius;
        // Only the ends of an open line take points outside their turn.
        if (!(line->open && (segment == 0 || segment == line->segmentCount - 1)) &&
            FarOutsideArc(p, v, radius, seg.arcAngle))
            return 1;
        const float r = std::sqrt(p * p + v * v);
        side = radius > 0 ? radius - r : r + radius;
        if (std::fabs(side) > bound)
            return 1;
        float t;
        if (radius > 0) {
            t = static_cast<float>((std::atan2(static_cast<double>(p), static_cast<double>(v)) + MTH_HALF_PI) *
                                   kRadToDeg);
            if (t > 180.0f)
                t -= 360.0f;
        } else {
            t = static_cast<float>((MTH_HALF_PI - std::atan2(static_cast<double>(p), static_cast<double>(v))) *
                                   kRadToDeg);
            if (t < -180.0f)
                t += 360.0f;
        }
        // The angle comes out within one turn starting half a turn behind
        // (or a quarter, bending the other way); on an arc longer than that
        // the last part of its turn would read as lying before it.
        if (t < 0 && t + 360.0f <= seg.arcAngle)
            t += 360.0f;
        f = seg.arcAngle != 0 ? t / seg.arcAngle : 0;
        before = t < 0;
        beyond = t > seg.arcAngle;
    } else {
        f = length != 0 ? v / length : 0;
        side = u;
        if (std::fabs(side) > bound)
            return 1;
        before = v < 0;
        beyond = v > length;
    }
    if (before && !(segment == 0 && line->open))
        return 1;
    if (beyond && !(segment == line->segmentCount - 1 && line->open))
        return 1;
    *distance = seg.startDistance + f * length;
    *lateral = side;
    if (fraction)
        *fraction = f;
    return 0;
}

} // namespace

int SrfSegmentProject(const CentreLine* line, int segment, float x, float z, float* distance, float* lateral,
                      float* fraction)
{
    return ProjectWithin(line, segment, x, z, INFINITY, distance, lateral, fraction);
}

int SrfLocate(TrackSurface* s, float x, float z, int useHeight, float y, int flags, int* section, float* distance,
              float* lateral)
{
    s->hitCount = 0;
    if (s->nodeCount > 0)
        SrfMeshCollectHits(s, 1, x, z);
    SurfaceHit grid;
    if (GridHit(s, x, z, &grid))
        AddHit(s, grid.height, grid.normal, grid.cls, grid.value);
    if (s->hitCount == 0)
        return 1;

    const bool mainOnly = (flags & 1) != 0;
    bool found = false;
    float bestCost = 0;
    int bestSection = 0;
    float bestDistance = 0, bestLateral = 0;
    for (int i = 0; i < SRF_LINE_COUNT && (i == 0 || !mainOnly); i++) {
        const CentreLine* line = LineOf(s, i);
        for (int k = 0; k < line->segmentCount; k++) {
            // A segment whose lateral offset alone costs more than the best
            // so far cannot win: the costs add up from non-negative terms.
            float d, side, f;
            if (ProjectWithin(line, k, x, z, found ? bestCost : INFINITY, &d, &side, &f))
                continue;
            const float hc = CentreHeight(line, k, f < 0 ? 0 : (f > 1 ? 1 : f));
            int nearest = 0;
            for (int h = 1; h < s->hitCount; h++) {
                if (std::fabs(s->hits[h].height - hc) < std::fabs(s->hits[nearest].height - hc))
                    nearest = h;
            }
            const SurfaceHit& hit = s->hits[nearest];
            if (!mainOnly && !ZoneFits(s, i, ZoneOf(hit)))
                continue;
            const float overrun = d < 0 ? d : (d > line->length ? d - line->length : 0);
            float cost = std::fabs(overrun) + std::fabs(side);
            if (useHeight)
                cost += 10 * std::fabs(y - hit.height);
            if (!found || cost <= bestCost) {
                found = true;
                bestCost = cost;
                bestSection = i;
                bestDistance = d;
                bestLateral = side;
            }
        }
    }
    if (!found)
        return 1;
    *section = bestSection;
    *distance = bestDistance;
    *lateral = bestLateral;
    return 0;
}

int SrfTrackPoint(TrackSurface* s, int section, float distance, float lateral, SurfaceContact* contact)
{
    if (section < 0 || section >= SRF_LINE_COUNT)
        return 1;
    const CentreLine* line = LineOf(s, section);
    const int k = SrfCentreSegmentAt(line, &distance);
    if (k < 0)
        return 1;
    const CentreSegment& seg = line->segments[k];
    const float into = distance - seg.startDistance;
    float point[2];
    SrfCentreArcPoint(line, point, k, into, lateral);

    Mat2D frame = seg.startFrame;
    const float fraction = seg.length != 0 ? into / seg.length : 0;
    if (seg.kind == CENTRE_SEG_ARC) {
        const float turn = fraction * seg.arcAngle;
        Mth2DRotate(&frame, seg.radius > 0 ? turn : -turn);
    }
    const float hc = CentreHeight(line, k, fraction);

    SurfaceHit mesh, grid;
    const int onMesh = SrfMeshHitNearest(s, &mesh.height, mesh.normal, &mesh.cls, &mesh.value, point[0], point[1], hc);
    const int onGrid = GridHit(s, point[0], point[1], &grid);
    const SurfaceHit* hit;
    if (onGrid && (!onMesh || mesh.height < grid.height))
        hit = &grid;
    else if (onMesh)
        hit = &mesh;
    else
        return 1;

    contact->x = point[0];
    contact->height = hit->height;
    contact->z = point[1];
    std::memcpy(contact->normal, hit->normal, sizeof(contact->normal));
    contact->cls = hit->cls;
    contact->value = hit->value;
    contact->fromGrid = hit == &grid ? 1 : 0;
    contact->groove = 0;
    contact->marbles = 0;
    contact->wetness = 0;
    contact->direction[0] = frame.m[1];
    contact->direction[1] = 0;
    contact->direction[2] = frame.m[4];
    return 0;
}

int SrfQuery(TrackSurface* s, float x, float z, float y, int* section, float* distance, float* lateral, float* groove,
             float* marbles, float* wetness)
{
    int sec;
    float d, side;
    if (SrfLocate(s, x, z, 1, y, 0, &sec, &d, &side))
        return 1;
    *section = sec;
    *distance = d;
    *lateral = side;
    *groove = static_cast<float>(SrfGrooveRead(s, sec, d, side));
    *marbles = static_cast<float>(SrfMarblesRead(s, sec, d, side));
    *wetness = static_cast<float>(SrfWetRead(s, sec, d, side));
    return 0;
}

int SrfQueryRadius(TrackSurface* s, float x, float z, float y, int flags, SurfaceContact* contact)
{
    SurfaceHit mesh, grid;
    const SurfaceHit* hit = nullptr;
    int onMesh = 0;
    if (s->kind == SURF_MESH || s->kind == SURF_HEIGHT_GRID)
        onMesh = SrfMeshHitBelow(s, &mesh.height, mesh.normal, &mesh.cls, &mesh.value, x, z, y);
    if (s->kind == SURF_HEIGHT_GRID && GridHit(s, x, z, &grid) && (!onMesh || mesh.height < grid.height))
        hit = &grid;
    else if (onMesh)
        hit = &mesh;
    if (!hit)
        return 1;

    // A located query can still fail and must then leave the record as it
    // was: it works on a copy. Without locating nothing below fails, and the
    // record is filled in place (the copy back would wait on the field stores).
    const bool locate = !(flags & 1);
    SurfaceContact copy;
    if (locate)
        copy = *contact;
    SurfaceContact& c = locate ? copy : *contact;
    c.x = x;
    c.height = hit->height;
    c.z = z;
    std::memcpy(c.normal, hit->normal, sizeof(c.normal));
    c.cls = hit->cls;
    c.value = hit->value;
    c.fromGrid = hit == &grid ? 1 : 0;
    c.groove = c.marbles = c.wetness = 0;
    c.direction[0] = c.direction[1] = c.direction[2] = 0;
    if (locate) {
        if (SrfLocate(s, x, z, 1, c.height, 0, &c.section, &c.distance, &c.lateral))
            return 1;
        c.groove = static_cast<float>(SrfGrooveRead(s, c.section, c.distance, c.lateral));
        c.marbles = static_cast<float>(SrfMarblesRead(s, c.section, c.distance, c.lateral));
        c.wetness = static_cast<float>(SrfWetRead(s, c.section, c.distance, c.lateral));
    }
    // The height grid's ground is final; mesh ground gets its material's bumps.
    if (hit == &mesh && c.cls >= 0 && c.cls < SRF_CLASS_COUNT && s->classBinding[c.cls] > 0) {
        float bump;
        SrfNoiseOctaves(&bump, &s->materials[s->classBinding[c.cls] - 1], x, z);
        c.height += bump;
    }
    if (locate)
        *contact = c;
    return 0;
}
