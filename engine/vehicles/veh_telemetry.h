// What the kart's and car's telemetry snapshots share: frames and points
// copied into the snapshot's float arrays, angles reduced to a turn, and the
// surface class as the snapshot reports it.
#pragma once

#include "engine/core/maths.h"

#include <cmath>
#include <cstring>

// The sixteen floats of m, row-major as the pose is kept.
inline void VehCopyFrame(float* dst, const Mat4& m)
{
    std::memcpy(dst, m.m, sizeof(m.m));
}

inline void VehCopyPoint(float* dst, const Vec3& v)
{
    dst[0] = v.x, dst[1] = v.y, dst[2] = v.z;
}

// Radians as degrees reduced into 0..360.
inline float VehDegrees360(float radians)
{
    float d = std::fmod(static_cast<float>(radians * MTH_RAD_TO_DEG), 360.0f);
    return d < 0.0f ? d + 360.0f : d;
}

// The surface class a snapshot reports: the asphalt classes (0, 1, 2 and
// paint, 8) all read as 0, the rest as they are.
inline int VehReportedClass(int cls)
{
    return (cls == 0 || cls == 1 || cls == 2 || cls == 8) ? 0 : cls;
}
