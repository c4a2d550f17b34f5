// Motion-history channels of cars and karts.
#include "engine/vehicles/veh_motion.h"

#include "engine/core/mem.h"

#include <cmath>
#include <cstring>

// Keeps a ring of recent directions or accelerations and a mean over it. VehMotionStart claims an
// inactive slot, VehMotionRefill presets the ring after a placement, VehMotionSample overwrites
// the oldest entry and recomputes the mean, and VehMotionFree makes the slot startable again. The
// other kinds get no ring, so refilling and sampling pass them by.
int VehMotionStart(MotionHistory* slot, int kind, int count)
{
    // The sampling takes the cursor modulo the count: a count below 1 has no ring.
    if (!slot || slot->active || count < 1)
        return 1;
    Vec3* ring = nullptr;
    if (kind == MOTION_DIRECTION || kind == MOTION_G_FORCE) {
        const size_t bytes = static_cast<size_t>(count) * sizeof(Vec3);
        // MemAlloc takes an int, so a larger byte count could not be passed on.
        if (bytes > 0x7fffffff)
            return 1;
        ring = static_cast<Vec3*>(MemAlloc(static_cast<int>(bytes)));
        if (!ring)
            return 1;
        std::memset(ring, 0, bytes);
    }
    *slot = MotionHistory{1, kind, count, 1, 0, ring, Vec3{0.0f, 0.0f, 0.0f}};
    return 0;
}

void VehMotionRefill(MotionHistory* slot, const Vec3* forward)
{
    if (!slot->active || !slot->ring || (slot->kind != MOTION_DIRECTION && slot->kind != MOTION_G_FORCE))
        return;
    const Vec3 v = slot->kind == MOTION_DIRECTION ? *forward : Vec3{0.0f, 0.0f, 0.0f};
    for (int i = 0; i < slot->count; i++)
        slot->ring[i] = v;
    slot->mean = v;
    slot->written = 0;
}

void VehMotionSample(MotionHistory* slot, const Vec3* forward, const Vec3* acceleration)
{
    if (!slot->active || !slot->ring || slot->count < 1 ||
        (slot->kind != MOTION_DIRECTION && slot->kind != MOTION_G_FORCE))
        return;
    // The cursor counts on without wrapping; the modulo picks the entry.
    slot->ring[slot->written % slot->count] = slot->kind == MOTION_DIRECTION ? *forward : *acceleration;
    slot->written++;
    Vec3 sum = {0.0f, 0.0f, 0.0f};
    // Summing the whole ring afresh keeps rounding errors from building up over the steps.
    for (int i = 0; i < slot->count; i++) {
        sum.x += slot->ring[i].x;
        sum.y += slot->ring[i].y;
        sum.z += slot->ring[i].z;
    }
    if (slot->kind == MOTION_DIRECTION) {
        const float len = std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z);
        // Opposite directions may cancel: the last sample then stands for the mean.
        slot->mean = len > 1e-6f ? Vec3{sum.x / len, sum.y / len, sum.z / len} : *forward;
    } else {
        // Entries not yet sampled count as zeros: with 10 entries, a first sample of 2 gives a
        // mean of 0.2.
        const float s = 1.0f / static_cast<float>(slot->count);
        slot->mean = Vec3{sum.x * s, sum.y * s, sum.z * s};
    }
}

void VehMotionFree(MotionHistory* slot)
{
    if (slot->ring)
        MemFree(slot->ring);
    *slot = MotionHistory{};
}
