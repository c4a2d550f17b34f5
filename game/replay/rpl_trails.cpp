// The recorded skid marks and water wakes put back on their trail sets: the
// whole ring after a jump, only the slots the last seek changed while
// playing, and the wake strips of the frame.
#include <cstring>

#include "game/replay/rpl_stream.h"
#include "interface/engine_call.h"
#include "interface/fx_records.h"

namespace {

struct TrailSets {
    int skid;
    int wake;
};
TrailSets sTrails;

// A record whose two sizes are both 0 is an empty slot of the ring.
bool Empty(const TrailPoint& p)
{
    return p.startWidth == 0.0f && p.endWidth == 0.0f;
}

} // namespace

void RplSetSkidTrail(int trail)
{
    sTrails.skid = trail;
}

void RplSetWakeTrail(int trail)
{
    sTrails.wake = trail;
}

int RplRestoreSkidMarks()
{
    if (gRplStream == 0 || sTrails.skid == 0)
        return 1;
    EngFxTrailSetPoints(sTrails.skid, 0, nullptr);
    for (int slot = 0; slot < RPL_SKID_SLOTS; ++slot) {
        uint8_t record[80];
        TrailPoint point{};
        if (EngRecGetSparse(gRplStream, RPL_CH_SKID_QUADS, slot, record) != 0)
            continue;
        RplSkidToPoint(&point, record);
        if (!Empty(point))
            EngFxTrailAddPoint(sTrails.skid, slot, &point);
    }
    return 0;
}

int RplRestoreSkidMarksPresent()
{
    if (gRplStream == 0 || sTrails.skid == 0)
        return 1;
    int count = 0;
    if (EngRecCountSparse(gRplStream, RPL_CH_SKID_QUADS, &count) != 0)
        return 1;
    for (int n = 0; n < count; ++n) {
        int slot = -1;
        uint8_t record[80];
        if (EngRecGetNthSparse(gRplStream, RPL_CH_SKID_QUADS, n, &slot, record) != 0)
            break;
        if (slot < 0 || slot >= RPL_SKID_SLOTS)
            continue;
        TrailPoint point{};
        RplSkidToPoint(&point, record);
        // An emptied slot ends the strip there.
        EngFxTrailAddPoint(sTrails.skid, slot, Empty(point) ? nullptr : &point);
    }
    return 0;
}

int RplRestoreWake()
{
    if (gRplStream == 0 || sTrails.wake == 0)
        return 1;
    static uint8_t records[RPL_WAKE_MAX][80];
    static TrailPoint points[RPL_WAKE_MAX];
    int count = 0;
    if (EngRecGetArray(gRplStream, RPL_CH_WAKE, &count, records) != 0)
        return 1;
    if (count < 0)
        count = 0;
    if (count > RPL_WAKE_MAX)
        count = RPL_WAKE_MAX;
    for (int i = 0; i < count; ++i)
        RplWakeToPoint(&points[i], records[i]);
    return EngFxTrailSetPoints(sTrails.wake, count, points);
}
