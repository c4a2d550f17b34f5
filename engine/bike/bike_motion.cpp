// Setting up the motion-history slots.
#include "engine/bike/bike_motion.h"

#include "engine/bike/local_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"

#include <cmath>

// All checks and the allocation come before the first write to the slot, so a return of 1 leaves
// it untouched.
int BikeSetRiderAnimation(int id, int slot, int kind, int length)
{
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    // A length below 2 would give a ring of no entry and a mean divided by 0.
    if (!bike || slot < 0 || slot >= BIKE_MOTION_SLOTS || bike->motion[slot].active || length < 2)
        return 1;
    MotionHistory* m = &bike->motion[slot];
    int count = length / 2;
    int period = 1;
    if (count > 500) {
        // Rounding up keeps the ring within 500 entries. 3000 ms gives period 3 and 500 entries;
        // 2500 ms gives ceil(2.5) = 3 and 2500 / 6 = 416.
        period = static_cast<int>(std::ceil(static_cast<double>(length) / 500.0 * 0.5));
        count = length / (2 * period);
    }
    Vec3* ring = nullptr;
    if (kind >= 0 && kind < MOTION_KIND_COUNT) {
        ring = static_cast<Vec3*>(MemAlloc(count * static_cast<int>(sizeof(Vec3))));
        if (!ring)
            return 1;
    }
    m->kind = kind;
    m->count = count;
    m->period = period;
    m->written = 0;
    m->ring = ring;
    m->mean = Vec3{0.0f, 0.0f, 0.0f};
    m->active = 1;
    return 0;
}
