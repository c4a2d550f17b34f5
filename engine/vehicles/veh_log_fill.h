// What the kart's and car's data loggers share over their rings: the step
// that fills a sample, the engine calls over a vehicle record (running,
// logger and logCapacity fields) that may not exist, and the values every
// sample holds alike. The samples' layouts stay each vehicle's own.
#pragma once

#include "engine/vehicles/veh_logger.h"
#include "engine/vehicles/veh_wheel.h"

#include <cmath>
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

// A vector or a matrix into a sample's floats.
inline void VehLogPut(float* out, const Vec3& v)
{
    out[0] = v.x, out[1] = v.y, out[2] = v.z;
}

inline void VehLogPut(float* out, const Mat4& m)
{
    std::memcpy(out, m.m, sizeof(m.m));
}

// The wheelbase a sample holds: the distance between the midpoints of the
// centre contact points of wheels 0 and 1 and of wheels 2 and 3.
template <typename W> float VehLogWheelbase(const W* wheels)
{
    const auto mid = [](const Vec3& a, const Vec3& b) {
        return Vec3{0.5f * (a.x + b.x), 0.5f * (a.y + b.y), 0.5f * (a.z + b.z)};
    };
    const Vec3 front = mid(wheels[0].centre, wheels[1].centre);
    const Vec3 rear = mid(wheels[2].centre, wheels[3].centre);
    const Vec3 d = {front.x - rear.x, front.y - rear.y, front.z - rear.z};
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// n probes as a sample holds them, in records P of point, below (1 for a
// probe under the ground), ground point and ground normal.
template <typename P> void VehProbesLog(P* out, const VehWheelProbe* probes, int n)
{
    for (int i = 0; i < n; i++) {
        const VehWheelProbe& probe = probes[i];
        P& o = out[i];
        VehLogPut(o.point, probe.point);
        o.below = probe.depth < 0.0f ? 1 : 0;
        o.groundPoint[0] = probe.ground.x;
        o.groundPoint[1] = probe.ground.height;
        o.groundPoint[2] = probe.ground.z;
        std::memcpy(o.groundNormal, probe.ground.normal, sizeof(o.groundNormal));
    }
}
