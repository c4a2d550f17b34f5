// Filling the ground mesh's walk cache: a slot's candidate triangles under a
// box, each with what its ray test needs worked out once, in the walk's
// order, and the cells' lists; and where an owner's box goes when a point
// leaves it.
#include "engine/physics/surface_cache_fill.h"

#include "engine/core/maths.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// How far an owner's box reaches ahead of the point it is refilled at.
constexpr float kCacheLookAhead = 3.0f;
// An owner's box grows to hold the points it asks in a step (a car's probes
// span its whole length), up to this much either side of its centre.
constexpr float kCacheMaxHalfSize = 3.5f;
// Kept behind the points an owner asked lately when its box moves on.
constexpr float kCacheBehind = 0.1f;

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

} // namespace

void SrfCacheFillSlot(TrackSurface* s, SurfaceCacheSlot* b, float x, float z, float aheadX, float aheadZ, float halfX,
                      float halfZ)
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
        all += (SrfCacheCell(r.hiX, b->minX, b->cellScaleX) - SrfCacheCell(r.loX, b->minX, b->cellScaleX) + 1) *
               (SrfCacheCell(r.hiZ, b->minZ, b->cellScaleZ) - SrfCacheCell(r.loZ, b->minZ, b->cellScaleZ) + 1);
    }
    const int wide = all <= SRF_CACHE_ENTRIES ? kCells : SRF_CACHE_WIDE;
    auto cells = [b, wide](const SurfaceCacheTriangle& r, int* x0, int* x1, int* z0, int* z1) {
        *x0 = SrfCacheCell(r.loX, b->minX, b->cellScaleX);
        *x1 = SrfCacheCell(r.hiX, b->minX, b->cellScaleX);
        *z0 = SrfCacheCell(r.loZ, b->minZ, b->cellScaleZ);
        *z1 = SrfCacheCell(r.hiZ, b->minZ, b->cellScaleZ);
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

namespace {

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

} // namespace

void SrfCacheFillOwner(TrackSurface* s, SurfaceCacheOwner* o, float x, float z)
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
    SrfCacheFillSlot(s, b, cx, cz, aheadX, aheadZ, halfX, halfZ);
    // Rounding must never leave the asking point outside its own box.
    if (!SrfCacheHolds(*b, x, z))
        SrfCacheFillSlot(s, b, x, z, aheadX, aheadZ, halfX, halfZ);
    b->fillX = x;
    b->fillZ = z;
}
