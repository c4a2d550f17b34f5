// The track's physical ground as a world holds it: zero-filled while no
// track is loaded. Only the global wetness level lives here so far; the
// surface file, its grids and meshes join it when the track loader does.
#pragma once

#include <cstdint>

struct TrackSurface {
    int32_t kind;  // 0 = nothing loaded
    // Wetness everywhere outside the wetness grid, as a cell value
    // (fraction x 2147483647).
    int32_t wetLevel;
    uint8_t wetLevelChanged;
    uint8_t wetLevelTaken;
    int32_t wetResetLevel;
    float wetLevelFraction;
};

// Fraction to cell: trunc(f x 2147483647) in double, limited to +-2147483647.
int32_t SrfFractionToCell(double fraction);

// Saturating cell addition.
int32_t SrfSatAdd(int32_t a, int32_t b);

// Adds fraction to the global wetness level (and every wetness cell),
// saturating, never below zero. The world step calls it every 10 s.
void SrfWetAddAll(TrackSurface* surface, float fraction);
