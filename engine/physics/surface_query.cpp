// Ground and track-position queries. The ground is the triangle mesh, found
// by walking its node tree down the vertical line through a point, and the
// height grid, sampled bilinearly; the track position is the best fit over
// the segments of the centre lines. Heights and positions decide where every
// wheel stands, so the arithmetic is the same on every machine: single
// precision, the same constants, the same order. The mesh's walk and its
// cache are in surface_mesh.cpp, the grid's sampling in surface_grid.cpp.
#include "engine/physics/surface_query.h"

#include "engine/core/intersect.h"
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

// Whether (x, z) lies so far from segment seg that the segment would refuse
// it by the lateral bound, by the reach the build laid; a segment not laid so
// is never passed over, nor are the end segments of an open line, which take
// points beyond their ends (the caller's test). lead is the bound's share of
// the reach, 1.01 x bound.
bool FarFromSegment(const CentreSegment& seg, double x, double z, double lead)
{
    if (!seg.reachable)
        return false;
    const double reach = lead + seg.reach;
    const double dx = x - static_cast<double>(seg.reachX), dz = z - static_cast<double>(seg.reachZ);
    return dx * dx + dz * dz > reach * reach; // not a number: not passed over
}

} // namespace

int SrfSegmentProject(const CentreLine* line, int segment, float x, float z, float* distance, float* lateral,
                      float* fraction)
{
    return ProjectWithin(line, segment, x, z, INFINITY, distance, lateral, fraction);
}

// SrfLocate once the mesh's hits at (x, z) are in the surface's hit list.
static int LocateAmongHits(TrackSurface* s, float x, float z, int useHeight, float y, int flags, int* section,
                           float* distance, float* lateral)
{
    SurfaceHit grid;
    if (GridHit(s, x, z, &grid))
        SrfAddHit(s, grid.height, grid.normal, grid.cls, grid.value);
    if (s->hitCount == 0)
        return 1;

    const bool mainOnly = (flags & 1) != 0;
    // The cost of placing the point on segment k of line i, or false when the
    // segment cannot take it or its lateral offset alone is above bound.
    auto costOn = [&](int i, int k, float bound, float* cost, float* d, float* side) {
        const CentreLine* line = LineOf(s, i);
        float f;
        if (ProjectWithin(line, k, x, z, bound, d, side, &f))
            return false;
        const float hc = CentreHeight(line, k, f < 0 ? 0 : (f > 1 ? 1 : f));
        int nearest = 0;
        for (int h = 1; h < s->hitCount; h++) {
            if (std::fabs(s->hits[h].height - hc) < std::fabs(s->hits[nearest].height - hc))
                nearest = h;
        }
        const SurfaceHit& hit = s->hits[nearest];
        if (!mainOnly && !ZoneFits(s, i, ZoneOf(hit)))
            return false;
        const float overrun = *d < 0 ? *d : (*d > line->length ? *d - line->length : 0);
        *cost = std::fabs(overrun) + std::fabs(*side);
        if (useHeight)
            *cost += 10 * std::fabs(y - hit.height);
        return true;
    };
    // A point is usually found on the segment that took the last one: its cost
    // bounds the search from the first segment on. A segment refused by that
    // bound costs more than it, so it could not have won, and the winner (the
    // last of the cheapest, in line and segment order) is the same whatever
    // the hint.
    float hintBound = INFINITY;
    float hintDistance = 0, hintLateral = 0;
    int hintLine = s->locateLine, hintSegment = s->locateSegment;
    if (hintLine >= 0 && hintLine < SRF_LINE_COUNT && (hintLine == 0 || !mainOnly) && hintSegment >= 0 &&
        hintSegment < LineOf(s, hintLine)->segmentCount) {
        float cost;
        if (costOn(hintLine, hintSegment, INFINITY, &cost, &hintDistance, &hintLateral) && std::isfinite(cost))
            hintBound = cost;
    }
    if (hintBound == INFINITY)
        hintLine = -1; // no hint's cost to take again below
    bool found = false;
    float bestCost = 0;
    int bestSection = 0, bestSegment = 0;
    float bestDistance = 0, bestLateral = 0;
    // The lesser of the best cost so far and the hint's, and its share of a
    // segment's reach: they change only with the best.
    float bound = hintBound;
    double lead = 1.01 * bound;
    const double px = x, pz = z;
    for (int i = 0; i < SRF_LINE_COUNT && (i == 0 || !mainOnly); i++) {
        const CentreLine* line = LineOf(s, i);
        const CentreSegment* segments = line->segments;
        const int count = line->segmentCount;
        // The segments an open line's ends leave to be passed over.
        const int firstFar = line->open ? 1 : 0, lastFar = line->open ? count - 2 : count - 1;
        for (int k = 0; k < count; k++) {
            // A segment whose lateral offset alone costs more than the best
            // so far cannot win: the costs add up from non-negative terms.
            float cost, d, side;
            if (k >= firstFar && k <= lastFar && FarFromSegment(segments[k], px, pz, lead))
                continue;
            if (i == hintLine && k == hintSegment) {
                // Taken without a bound above: only the lateral bound can
                // refuse it now, and its cost is the same.
                if (std::fabs(hintLateral) > bound)
                    continue;
                cost = hintBound, d = hintDistance, side = hintLateral;
            } else if (!costOn(i, k, bound, &cost, &d, &side)) {
                continue;
            }
            if (!found || cost <= bestCost) {
                found = true;
                bestCost = cost;
                bestSection = i;
                bestSegment = k;
                bestDistance = d;
                bestLateral = side;
                bound = bestCost < hintBound ? bestCost : hintBound;
                lead = 1.01 * bound;
            }
        }
    }
    if (!found)
        return 1;
    s->locateLine = bestSection;
    s->locateSegment = bestSegment;
    *section = bestSection;
    *distance = bestDistance;
    *lateral = bestLateral;
    return 0;
}

int SrfLocate(TrackSurface* s, float x, float z, int useHeight, float y, int flags, int* section, float* distance,
              float* lateral)
{
    s->hitCount = 0;
    if (s->nodeCount > 0)
        SrfMeshCollectHits(s, 1, x, z);
    return LocateAmongHits(s, x, z, useHeight, y, flags, section, distance, lateral);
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
    double g, m, w;
    SrfLayersRead(s, sec, d, side, &g, &m, &w);
    *groove = static_cast<float>(g);
    *marbles = static_cast<float>(m);
    *wetness = static_cast<float>(w);
    return 0;
}

int SrfQueryRadius(TrackSurface* s, float x, float z, float y, int flags, SurfaceContact* contact)
{
    SurfaceHit mesh, grid;
    const SurfaceHit* hit = nullptr;
    int onMesh = 0;
    // The mesh's hits SrfMeshHitBelow leaves in the list are those locating
    // the point would collect again.
    const bool collected = (s->kind == SURF_MESH || s->kind == SURF_HEIGHT_GRID) && s->nodeCount > 0;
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
        if (collected ? LocateAmongHits(s, x, z, 1, c.height, 0, &c.section, &c.distance, &c.lateral)
                      : SrfLocate(s, x, z, 1, c.height, 0, &c.section, &c.distance, &c.lateral))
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

namespace {

// Points a many-point ground query works at a time.
constexpr int kQueryChunk = 16;

// The memo's entry for the bumps of material number m (1-based) at (x, z):
// the same point asked of the same material lately finds its bump there.
SurfaceBumpMemo* MemoEntry(TrackSurface* s, int m, float x, float z)
{
    uint32_t bx, bz;
    std::memcpy(&bx, &x, sizeof(bx));
    std::memcpy(&bz, &z, sizeof(bz));
    static_assert((SRF_BUMP_MEMO & (SRF_BUMP_MEMO - 1)) == 0, "the memo's index is a mask");
    const uint32_t h = (bx * 0x9e3779b1u) ^ (bz * 0x85ebca77u) ^ static_cast<uint32_t>(m);
    return &s->walkCache->bumps[(h ^ (h >> 16)) & (SRF_BUMP_MEMO - 1)];
}

bool MemoHolds(const SurfaceBumpMemo& e, int m, float x, float z)
{
    uint32_t bx, bz;
    std::memcpy(&bx, &x, sizeof(bx));
    std::memcpy(&bz, &z, sizeof(bz));
    // One test, not three: a moving wheel misses here nearly always, and
    // each of the three would be a branch to guess.
    return ((e.material ^ m) | (e.xBits ^ bx) | (e.zBits ^ bz)) == 0;
}

// Adds the bumps of material number m (1-based) to the heights of the n
// contacts at points p: from the memo where it holds them, the others worked
// out together and kept there.
void AddBumps(TrackSurface* s, int m, const Vec3* p, SurfaceContact* const* out, const int* which, int n)
{
    const SurfaceMaterial* material = &s->materials[m - 1];
    int missed[kQueryChunk];
    float xs[kQueryChunk], zs[kQueryChunk], bumps[kQueryChunk];
    int misses = 0;
    // A moving wheel's points are new at every step: when the first point
    // misses, the others are neither looked up nor kept, and only the first
    // is. A wheel that comes to rest finds its first point at the next step,
    // keeps the others then, and finds them all from the step after.
    const bool memo = s->walkCache && n > 0 &&
                      MemoHolds(*MemoEntry(s, m, p[which[0]].x, p[which[0]].z), m, p[which[0]].x, p[which[0]].z);
    for (int k = 0; k < n; k++) {
        const int i = which[k];
        if (memo) {
            const SurfaceBumpMemo& e = *MemoEntry(s, m, p[i].x, p[i].z);
            if (MemoHolds(e, m, p[i].x, p[i].z)) {
                out[i]->height += e.bump;
                continue;
            }
        }
        missed[misses] = i;
        xs[misses] = p[i].x;
        zs[misses] = p[i].z;
        misses++;
    }
    SrfNoiseOctavesMany(bumps, material, xs, zs, misses);
    for (int k = 0; k < misses; k++) {
        const int i = missed[k];
        out[i]->height += bumps[k];
        if (s->walkCache && (memo || k == 0)) {
            uint32_t bx, bz;
            std::memcpy(&bx, &xs[k], sizeof(bx));
            std::memcpy(&bz, &zs[k], sizeof(bz));
            *MemoEntry(s, m, xs[k], zs[k]) = SurfaceBumpMemo{m, bx, bz, bumps[k]};
        }
    }
}

} // namespace

void SrfQueryRadiusMany(TrackSurface* s, const Vec3* points, int n, SurfaceContact* const* contacts, int* found)
{
    constexpr int kChunk = kQueryChunk;
    for (int first = 0; first < n; first += kChunk) {
        const int m = std::min(kChunk, n - first);
        const Vec3* p = points + first;
        SurfaceContact* const* out = contacts + first;
        int* got = found + first;
        SurfaceHit hits[kChunk];
        if (s->kind != SURF_MESH || SrfMeshHitsBelowMany(s, p, m, hits, got) != 0) {
            for (int i = 0; i < m; i++)
                got[i] = SrfQueryRadius(s, p[i].x, p[i].z, p[i].y, 1, out[i]) == 0;
            continue;
        }
        // As SrfQueryRadius fills an unlocated contact on mesh ground, the
        // bumps of each material added together after.
        int bumped[kChunk], material[kChunk];
        int toBump = 0;
        for (int i = 0; i < m; i++) {
            if (!got[i])
                continue;
            SurfaceContact& c = *out[i];
            c.x = p[i].x;
            c.height = hits[i].height;
            c.z = p[i].z;
            std::memcpy(c.normal, hits[i].normal, sizeof(c.normal));
            c.cls = hits[i].cls;
            c.value = hits[i].value;
            c.fromGrid = 0;
            c.groove = c.marbles = c.wetness = 0;
            c.direction[0] = c.direction[1] = c.direction[2] = 0;
            if (c.cls >= 0 && c.cls < SRF_CLASS_COUNT && s->classBinding[c.cls] > 0) {
                bumped[toBump] = i;
                material[toBump++] = s->classBinding[c.cls];
            }
        }
        while (toBump > 0) {
            // The points of the first one's material; the rest wait.
            const int mat = material[0];
            int same[kChunk], count = 0, left = 0;
            for (int k = 0; k < toBump; k++) {
                if (material[k] == mat) {
                    same[count++] = bumped[k];
                } else {
                    bumped[left] = bumped[k];
                    material[left++] = material[k];
                }
            }
            AddBumps(s, mat, p, out, same, count);
            toBump = left;
        }
    }
}
