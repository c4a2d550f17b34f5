// What the kart's and car's data loggers share over their rings: the step
// that fills a sample, the engine calls over a vehicle record (running,
// logger and logCapacity fields) that may not exist, and the probes as a
// sample holds them. The samples' layouts stay each vehicle's own.
#pragma once

#include "engine/vehicles/veh_logger.h"
#include "engine/vehicles/veh_wheel.h"

#include <cstring>

// The logger step: 1 while the vehicle is inactive or not logging; else
// Fill writes the next sample, of type S, into its zero-filled slot: 0.
template <typename V, typename S, void (*Fill)(const V*, S*)> int VehLoggerStep(V* vehicle)
{
    void* slot = vehicle->running ? VehLogSlot(&vehicle->logger, sizeof(S)) : nullptr;
    if (!slot)
        return 1;
    Fill(vehicle, static_cast<S*>(slot));
    VehLogCommit(&vehicle->logger);
    return 0;
}

// Starts logging samples of type S into a ring of the vehicle's own
// capacity, or defaultCapacity when it sets none. 1 for no vehicle.
template <typename V, typename S> int VehLoggerStart(V* vehicle, int defaultCapacity)
{
    if (!vehicle)
        return 1;
    const int capacity = vehicle->logCapacity > 0 ? vehicle->logCapacity : defaultCapacity;
    return VehLogStart(&vehicle->logger, capacity, sizeof(S));
}

// Sample n into out (VehLogGet); no vehicle: out zero-filled, 1.
template <typename V, typename S> int VehLoggerGet(const V* vehicle, S* out, int n)
{
    if (!out)
        return 1;
    if (!vehicle) {
        std::memset(out, 0, sizeof(*out));
        return 1;
    }
    return VehLogGet(&vehicle->logger, n, sizeof(S), out);
}

// The count into *out (VehLogCount); no vehicle: *out 0, 1.
template <typename V> int VehLoggerCount(const V* vehicle, int* out)
{
    if (!out)
        return 1;
    if (!vehicle) {
        *out = 0;
        return 1;
    }
    return VehLogCount(&vehicle->logger, vehicle->running, out);
}

// n probes as a sample holds them, in records P of point, below (1 for a
// probe under the ground), ground point and ground normal.
template <typename P> void VehProbesLog(P* out, const VehWheelProbe* probes, int n)
{
    for (int i = 0; i < n; i++) {
        const VehWheelProbe& probe = probes[i];
        P& o = out[i];
        o.point[0] = probe.point.x, o.point[1] = probe.point.y, o.point[2] = probe.point.z;
        o.below = probe.depth < 0.0f ? 1 : 0;
        o.groundPoint[0] = probe.ground.x;
        o.groundPoint[1] = probe.ground.height;
        o.groundPoint[2] = probe.ground.z;
        std::memcpy(o.groundNormal, probe.ground.normal, sizeof(o.groundNormal));
    }
}
