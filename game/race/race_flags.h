// Flags, start lights and the pit-exit light of an event: the flag bits of
// each rider (slow or fallen, about to be lapped), the position and line
// flags each rider is shown, the start lights of the race and the light at
// the pit exit. Both copies answer them.
#pragma once

#include "game/race/race_event.h"

// Position flags and line flags as the on-track display shows them.
enum {
    RACE_FLAG_YELLOW = 1,
    RACE_FLAG_GREEN = 2,
    RACE_FLAG_BLUE = 4,
    RACE_FLAG_WHITE = 16,
    RACE_FLAG_CHEQUERED_TIMED = 32,
    RACE_FLAG_CHEQUERED = 64,
};
// Flag bits kept per entry.
enum { RACE_BIT_SLOW = 1, RACE_BIT_LAPPED = 4 };

// Signed distance from track position b to a along the centre line of the
// world, within half a lap either way.
void RaceTrackDelta(int trackWorld, float* metres, float a, float b);
// The same on a lap of `length` metres (0: the plain difference).
inline float RaceLengthDelta(float length, float a, float b)
{
    const float half = length / 2;
    if (a > half)
        a -= length;
    if (b > half)
        b -= length;
    float d = a - b;
    if (d > half)
        d -= length;
    else if (d < -half)
        d += length;
    return d;
}
// Recomputes every entry's flag bits.
void RaceUpdateRiderFlags(RaceEvent* event);
// The flags a rider sees; 0, or 1 (both 0) for an unknown number or a rider
// off the track or held. Latches finishFlag, the only write of a query.
int RaceGetRiderFlags(RaceEvent* event, int raceNumber, int* positionFlag, int* lineFlag);
int RaceSrvGetRiderFlags(int raceNumber, int* positionFlag, int* lineFlag);
int RaceCliGetRiderFlags(int raceNumber, int* positionFlag, int* lineFlag);
// Start lights 0 off, 1..4 red, 5 green; refused (1) on a race weekend
// outside the race.
int RaceGetStartLights(const RaceEvent* event, int* lights);
int RaceSrvGetStartLights(int* lights);
int RaceCliGetStartLights(int* lights);
enum PitExitLight {
    PIT_EXIT_OFF = 0,
    PIT_EXIT_RED = 1,
    PIT_EXIT_GREEN = 2,
};

// The pit-exit light (PitExitLight); refused (1) while waiting.
int RaceGetPitExitLight(const RaceEvent* event, int* light);
int RaceSrvGetPitExitLight(int* light);
int RaceCliGetPitExitLight(int* light);
