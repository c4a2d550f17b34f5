// Track surface operations of a world.
#include "engine/physics/phys_track.h"

#include "engine/physics/centre_line.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/surface_cache_fill.h"

#include <cstdint>
#include <cstring>

namespace {

// The game asks about the ground mostly where a vehicle of the world rides
// (a server's race positions and flags for every rider, a client's hud and
// cameras about its own): the ground slot of the vehicle that holds the
// point answers as the tree walk would. Without an owner the query takes the
// few shared slots, which riders spread over the lap refill or walk past at
// each rider. A query made within a vehicle's step (the rider's aids) asks
// as that vehicle already.
//
// The slot holds the point, so nothing is refilled; what the vehicle itself
// asked, which places its next refill, and when it last asked are put back
// after the query, so that a point of another rider's near its box leaves
// the vehicle's own refills as they were.
struct VehicleAsking {
    SurfaceCacheOwner* row = nullptr;
    SurfaceCacheOwner before{};
};

VehicleAsking AskAsVehicleAt(TrackSurface* s, float x, float z)
{
    VehicleAsking a;
    SurfaceWalkCache* cache = s->walkCache;
    if (!cache || cache->owner != 0)
        return a;
    for (SurfaceCacheOwner& o : cache->owners) {
        if (o.key != 0 && o.slot && o.slot->state == SRF_CACHE_FILLED && SrfCacheHolds(*o.slot, x, z)) {
            a.row = &o;
            a.before = o;
            SrfCacheSetOwner(s, o.key);
            return a;
        }
    }
    return a;
}

void EndAsking(TrackSurface* s, const VehicleAsking& a)
{
    if (!a.row)
        return;
    a.row->used = a.before.used;
    std::memcpy(a.row->asked, a.before.asked, sizeof(a.row->asked));
    std::memcpy(a.row->bounds, a.before.bounds, sizeof(a.row->bounds));
    SrfCacheSetOwner(s, 0);
}

} // namespace

int PhyTrackGetCentreLength(int worldIndex, float* length)
{
    *length = 0;
    const PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    return SrfCentreLength(&w->surface, length);
}

int PhyTrackGetBounds(int worldIndex, Vec3* first, Vec3* second)
{
    const PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    const float* b = w->surface.bounds;
    Vec3Set(first, b[0], b[1], b[2]);
    Vec3Set(second, b[3], b[4], b[5]);
    return 0;
}

int PhyTrackGetChecksums(int worldIndex, int* count, int* sumA, int* sumB)
{
    const PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    int b = 0;
    SrfGetChecksums(&w->surface, count, sumA, &b);
    if (sumB) {
        // A wrapping 32-bit sum, as the values themselves are.
        const uint32_t sum =
            static_cast<uint32_t>(b) + static_cast<uint32_t>(w->objectCheck) + static_cast<uint32_t>(w->occluderCheck);
        *sumB = static_cast<int>(sum);
    }
    return 0;
}

int PhyTrackLayerQuery(int worldIndex, int section, float distance, float lateral, SurfaceContact* contact)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    // The point SrfTrackPoint asks the ground about.
    VehicleAsking asked;
    if (section >= 0 && section < SRF_LINE_COUNT) {
        const CentreLine* line = section == 0 ? &w->surface.main : &w->surface.extra[section - 1];
        float along = distance, point[2];
        const int k = SrfCentreSegmentAt(line, &along);
        if (k >= 0) {
            SrfCentreArcPoint(line, point, k, along - line->segments[k].startDistance, lateral);
            asked = AskAsVehicleAt(&w->surface, point[0], point[1]);
        }
    }
    const int result = SrfTrackPoint(&w->surface, section, distance, lateral, contact);
    EndAsking(&w->surface, asked);
    return result;
}

int PhyTrackContactQuery(int worldIndex, float x, float z, float y, float* distance, float* lateral)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    int section;
    const VehicleAsking asked = AskAsVehicleAt(&w->surface, x, z);
    const int result = SrfLocate(&w->surface, x, z, 1, y, 1, &section, distance, lateral);
    EndAsking(&w->surface, asked);
    return result;
}
