// The surface-file harnesses: the input is read as a surface file of the
// given extension with its condition grids, then queried at a few points
// inside its bounds, since the queries trust what the reader accepted. The
// harnesses of files that lie over a surface load a fixed one from
// fuzz/data/.
#pragma once

#include "engine/physics/surface_query.h"
#include "engine/physics/track_surface.h"
#include "fuzz/fuzz_util.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

// Opens fuzz/data/<name> with its condition grids (and ruts over a height
// grid), then makes the working folder; aborts when the file does not load.
inline void FuzzOpenDataSurface(TrackSurface* surface, const char* name)
{
    char path[512];
    std::snprintf(path, sizeof(path), "%s/fuzz/data/%s", MORVALE_SOURCE_DIR, name);
    if (SrfOpen(surface, path, nullptr, nullptr, nullptr, nullptr, 1, 0)) {
        std::fprintf(stderr, "fuzz: %s does not load\n", path);
        std::abort();
    }
    FuzzWorkFolder();
}

// The fixed surface fuzz/data/<name> of a harness of files that lie over
// one, opened at the first input and kept for the run.
inline TrackSurface* FuzzDataSurface(const char* name)
{
    static TrackSurface surface;
    static bool opened = false;
    if (!opened) {
        FuzzOpenDataSurface(&surface, name);
        opened = true;
    }
    return &surface;
}

// Takes the input's first byte (the harness's choice of reader) and writes
// the rest to path.
inline uint8_t FuzzTakeModeWriteRest(const uint8_t* data, size_t size, const char* path)
{
    const uint8_t mode = FuzzTakeByte(&data, &size);
    FuzzWriteFile(path, data, size);
    return mode;
}

inline int FuzzSurfaceFile(const char* path, const uint8_t* data, size_t size)
{
    FuzzWorkFolder();
    FuzzWriteFile(path, data, size);
    static TrackSurface surface;
    // A few bytes may lay out condition grids of hundreds of millions of
    // cells (the reader bounds them by the int range only); their buffers
    // would take the run's time and memory, so such surfaces are read and
    // queried without their layers.
    if (SrfReadFile(&surface, path))
        return 0;
    double cells = 0;
    for (const SurfaceGrid& grid : surface.grids)
        cells += grid.cellCount;
    const int noLayers = cells > (1 << 20) ? 1 : 0;
    SrfFreeDeform(&surface);
    if (SrfOpen(&surface, path, nullptr, nullptr, nullptr, nullptr, 1, noLayers))
        return 0;
    const float* b = surface.bounds;
    for (int i = 0; i <= 4; i++) {
        const float t = static_cast<float>(i) / 4;
        const float x = b[0] + (b[3] - b[0]) * t, z = b[2] + (b[5] - b[2]) * (1 - t);
        int section = 0;
        float distance = 0, lateral = 0, groove = 0, marbles = 0, wet = 0;
        SrfQuery(&surface, x, z, b[4], &section, &distance, &lateral, &groove, &marbles, &wet);
        SurfaceContact contact;
        SrfQueryRadius(&surface, x, z, b[4], 0, &contact);
        SrfTrackPoint(&surface, i % SRF_LINE_COUNT, distance + t * 10, lateral, &contact);
        float height = 0, normal[3];
        SrfHeightAt(&surface, &height, normal, x, z);
        int32_t cls = 0;
        float value = 0;
        SrfGridQuery(&surface, &cls, &value, x, z);
    }
    SrfFreeDeform(&surface);
    return 0;
}
