// Tabulated one-dimensional characteristics (engine torque and engine-brake
// curves, kart and car tables): sorted (x, y) points and flags that choose
// how values between and beyond the points are found.
#pragma once

#include <cstdint>

enum CurveFlags {
    CURVE_STEP = 1,        // inside: the y of the point at or left of x
    CURVE_LINEAR = 2,      // inside: linear interpolation
    CURVE_CUBIC = 4,       // inside: cubic Hermite interpolation
    CURVE_EXTRAPOLATE = 8, // outside: the first or last segment extended
    CURVE_CLAMP = 0x10,    // outside: the first or last y
};

struct CurvePoint {
    float x;
    float y;
};

// The points array belongs to the record: MemAlloc'd by the loader, MemFree'd
// with the owner.
struct CurveTable {
    int32_t flags; // CurveFlags bits
    int32_t count;
    CurvePoint* points; // count points, x strictly increasing
};
