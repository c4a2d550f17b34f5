// Honest progress: how far along the track a rider has really come, the one
// rule that the timing's judgement of a placement, its lines and the reset
// guide's gates all follow. It moves with the rider's track position only
// as far as the way he moved allows, never through the position's jumps to
// another stretch, and takes up his own position again when he comes back
// from off the track no further on than he went.
#pragma once

#include <cstdint>

struct RaceProgress {
    int32_t known;
    float along;        // track distance honestly reached
    float furthest;     // the furthest along of the lap: a true maximum
    float last[2];      // world x, z of the last position fed
    float lastDistance; // and its track distance
    float anchor[3];    // world x, z and track distance where along last
                        // followed the position on the track
    // 0 once the rider, not followed, rode on another stretch: he comes back
    // to this one by a cut, not from a run off the track.
    int32_t anchored;
};

// Takes the progress up at the rider's own place (world x, z, track
// distance): his first position, or where the bike was put. keepFurthest
// leaves the lap's maximum as it was.
void RaceProgressPlace(RaceProgress* p, float x, float z, float distance, bool keepFurthest);
// A move of the rider to world x, z at track position (distance, lateral)
// on a lap of lapLength metres.
void RaceProgressFollow(RaceProgress* p, float lapLength, float x, float z, float distance, float lateral);
// The same, where a bike standing still (which changes nothing the last
// frame did not) costs the server's frame no call.
inline void RaceProgressMove(RaceProgress* p, float lapLength, float x, float z, float distance, float lateral)
{
    if (!p->known || x != p->last[0] || z != p->last[1] || distance != p->lastDistance)
        RaceProgressFollow(p, lapLength, x, z, distance, lateral);
}
// A new lap: its maximum starts where the rider is.
void RaceProgressNewLap(RaceProgress* p);
// How far track distance lies ahead of the lap's furthest point (negative
// behind it).
float RaceProgressAheadOfFurthest(const RaceProgress* p, float lapLength, float distance);
// Whether track distance lies within reach of where the rider has honestly
// come: a line there is on his own stretch.
bool RaceProgressNear(const RaceProgress* p, float lapLength, float distance);
