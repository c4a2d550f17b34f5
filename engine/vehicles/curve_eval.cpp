// Curve tables. The cubic takes its end slopes from the secant over the
// neighbouring segments, so it passes through every point and reproduces a
// straight line exactly.
#include "engine/vehicles/curve_eval.h"

int VehCurveEval(const CurveTable* curve, float x, float* y)
{
    const int n = curve->count;
    if (n < 1 || !curve->points)
        return 1;
    const CurvePoint* p = curve->points;
    if (n == 1) {
        *y = p[0].y;
        return 0;
    }
    if (x < p[0].x) {
        if (curve->flags & CURVE_CLAMP)
            *y = p[0].y;
        else if (curve->flags & CURVE_EXTRAPOLATE)
            *y = p[0].y - (p[1].y - p[0].y) / (p[1].x - p[0].x) * (p[0].x - x);
        else
            *y = 0.0f;
        return 0;
    }
    if (x > p[n - 1].x) {
        if (curve->flags & CURVE_CLAMP)
            *y = p[n - 1].y;
        else if (curve->flags & CURVE_EXTRAPOLATE)
            *y = p[n - 1].y + (p[n - 1].y - p[n - 2].y) / (p[n - 1].x - p[n - 2].x) * (x - p[n - 1].x);
        else
            *y = 0.0f;
        return 0;
    }
    // First point at or right of x; a NaN x matches none and takes the last
    // segment rather than reading past the table.
    int i1 = 1;
    while (i1 < n - 1 && !(x <= p[i1].x))
        i1++;
    const int i0 = i1 - 1;
    if (curve->flags & CURVE_STEP) {
        *y = p[i0].y;
    } else if (curve->flags & CURVE_LINEAR) {
        *y = p[i0].y + (p[i1].y - p[i0].y) / (p[i1].x - p[i0].x) * (x - p[i0].x);
    } else if (curve->flags & CURVE_CUBIC) {
        const float h = p[i1].x - p[i0].x;
        const float t = (x - p[i0].x) / h;
        const float s0 =
            i0 == 0 ? (p[i1].y - p[0].y) / (p[i1].x - p[0].x) : (p[i1].y - p[i0 - 1].y) / (p[i1].x - p[i0 - 1].x);
        const float s1 =
            i1 == n - 1 ? (p[i1].y - p[i0].y) / (p[i1].x - p[i0].x) : (p[i1 + 1].y - p[i0].y) / (p[i1 + 1].x - p[i0].x);
        const float m0 = s0 * h;
        const float m1 = s1 * h;
        const float a = 2.0f * p[i0].y - 2.0f * p[i1].y + m0 + m1;
        const float b = 3.0f * p[i1].y - 3.0f * p[i0].y - 2.0f * m0 - m1;
        *y = ((a * t + b) * t + m0) * t + p[i0].y;
    } else {
        *y = 0.0f;
    }
    return 0;
}
