// Track surface operations of a world.
#include "engine/physics/phys_track.h"

#include "engine/physics/phys_world.h"

#include <cstdint>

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
    return SrfTrackPoint(&w->surface, section, distance, lateral, contact);
}

int PhyTrackContactQuery(int worldIndex, float x, float z, float y, float* distance, float* lateral)
{
    PhysWorld* w = PhyWorldGet(worldIndex);
    if (!w)
        return 1;
    int section;
    return SrfLocate(&w->surface, x, z, 1, y, 1, &section, distance, lateral);
}
