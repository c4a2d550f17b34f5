// Cell arithmetic of the condition layers and the global wetness level. For
// now only what opening, releasing and the world step need: the grids stay
// without cells, no layer file is taken, and only the level moves.
#include "engine/physics/surface_layers.h"

#include "engine/core/mem.h"

#include <cmath>
#include <cstring>
#include <initializer_list>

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

int SrfLayerAlloc(SurfaceGrid*, int)
{
    return 0;
}

void SrfLayerFree(SurfaceGrid* grid)
{
    for (SurfaceLayer* layer : {&grid->groove, &grid->marbles, &grid->wetness}) {
        MemFree(layer->cells);
        MemFree(layer->dirty);
        MemFree(layer->dirtyTaken);
        MemFree(layer->saved);
        MemFree(layer->delta);
        MemFree(layer->deltaDirty);
        MemFree(layer->deltaDirtyTaken);
        MemFree(layer->exportBytes);
        MemFree(layer->exportDirty);
        MemFree(layer->exportChanged);
        std::memset(layer, 0, sizeof(*layer));
    }
}

int SrfReadGroove(TrackSurface*, const char*)
{
    return 1;
}

int SrfReadMarbles(TrackSurface*, const char*)
{
    return 1;
}

int SrfReadWet(TrackSurface*, const char*)
{
    return 1;
}

// Until the grids get cells every position lies outside them.
double SrfGrooveRead(const TrackSurface*, int, float, float)
{
    return 0;
}

double SrfMarblesRead(const TrackSurface*, int, float, float)
{
    return 0;
}

double SrfWetRead(const TrackSurface* surface, int section, float, float)
{
    if (section < 0 || section > 3)
        return 0;
    const CentreLine& line = section == 0 ? surface->main : surface->extra[section - 1];
    if (line.segmentCount <= 0)
        return 0;
    return surface->wetLevel / 2147483647.0;
}
