// Cell arithmetic of the surface layers and the global wetness level. The
// wetness grid itself comes with the layers; until then only the level moves.
#include "engine/physics/track_surface.h"

#include <cmath>

int32_t SrfFractionToCell(double fraction)
{
    const double v = std::trunc(fraction * 2147483647.0);
    if (!(v > -2147483647.0))
        return v != v ? 0 : -2147483647;
    if (v > 2147483647.0)
        return 2147483647;
    return static_cast<int32_t>(v);
}

int32_t SrfSatAdd(int32_t a, int32_t b)
{
    if (a > 0 && b > INT32_MAX - a)
        return INT32_MAX;
    if (a < 0 && b < INT32_MIN - a)
        return INT32_MIN;
    return a + b;
}

void SrfWetAddAll(TrackSurface* surface, float fraction)
{
    const int32_t a = SrfFractionToCell(fraction);
    int32_t level = SrfSatAdd(surface->wetLevel, a);
    if (level < 0)
        level = 0;
    if (level != surface->wetLevel)
        surface->wetLevelChanged = 1;
    surface->wetLevel = level;
}
