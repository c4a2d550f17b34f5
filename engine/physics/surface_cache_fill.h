// The ground mesh's walk cache as its queries (surface_mesh.cpp) and its
// fill (surface_cache_fill.cpp) share it: the plan-view slacks, where a point
// falls in a slot, and the fills of a shared slot and of an owner's slot.
#pragma once

#include "engine/physics/surface_query.h"

// Plan-view slack of the quick test before a triangle's ray test.
constexpr float kPlanMargin = 0.01f;

// Plan-view slack around a cached box: the box is refilled once a point
// leaves it, so a wheel rolling along keeps its slot for many steps.
constexpr float kCacheHalfSize = 1.5f;

// The cell along one side of a slot for coordinate v, clamped into the
// slot: rounding keeps order, so a point inside a candidate's box falls in a
// cell between those of the box's ends.
inline int SrfCacheCell(float v, float origin, float scale)
{
    const float f = (v - origin) * scale;
    if (!(f > 0.0f))
        return 0;
    if (f >= static_cast<float>(SRF_CACHE_CELLS))
        return SRF_CACHE_CELLS - 1;
    return static_cast<int>(f);
}

inline bool SrfCacheHolds(const SurfaceCacheSlot& b, float x, float z)
{
    return b.state != SRF_CACHE_EMPTY && x >= b.minX && x <= b.maxX && z >= b.minZ && z <= b.maxZ;
}

// Fills a slot with the box around (x, z), stretched by the look-ahead
// (aheadX, aheadZ) on its side: the triangles of the nodes whose
// bounds meet the box, in the walk's order, with the points each is tested
// for; then the cells' lists.
void SrfCacheFillSlot(TrackSurface* s, SurfaceCacheSlot* b, float x, float z, float aheadX = 0.0f, float aheadZ = 0.0f,
                      float halfX = kCacheHalfSize, float halfZ = kCacheHalfSize);

// Refills an owner's slot so that it holds (x, z) and, where they fit, the
// points asked in this step and the one before.
void SrfCacheFillOwner(TrackSurface* s, SurfaceCacheOwner* o, float x, float z);
