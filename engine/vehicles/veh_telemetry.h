// What the kart's and car's telemetry snapshots share: frames and points
// copied into the snapshot's float arrays, angles reduced to a turn, and the
// surface class as the snapshot reports it.
#pragma once

#include "engine/core/maths.h"
#include "interface/world_records.h"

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

// The surface class a snapshot reports: the asphalt classes and paint all
// read as the first asphalt, the rest as they are.
inline int VehReportedClass(int cls)
{
    const bool asphalt = cls == SURF_CLASS_ASPHALT1 || cls == SURF_CLASS_ASPHALT2 || cls == SURF_CLASS_ASPHALT3 ||
                         cls == SURF_CLASS_PAINT;
    return asphalt ? SURF_CLASS_ASPHALT1 : cls;
}
