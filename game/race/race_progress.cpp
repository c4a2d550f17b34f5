// The rule of honest progress along the track.
#include "game/race/race_progress.h"

#include <cmath>

#include "game/race/race_flags.h"

namespace {

// Inside a bend the centre line runs longer than the rider's way: a frame's
// move gains up to this many times its length. Across an infield it runs far
// longer; that gain is left behind and made up on the straight after.
constexpr float kBendGain = 1.5f;
// The position is followed only while it lies within this (and a frame's
// gain) of where the progress stands. Off the track beside an infield the
// track position is the nearest stretch's, which may be another one: it
// jumps by hundreds of metres there, across the inside of a 25 m hairpin by
// 78 m. Such a jump neither adds to the progress nor takes from it (taken
// off, it left the progress short for good after a trip onto the grass).
constexpr float kNear = 50.0f;
// Coming back from such a run, the rider's own position is taken up again
// when it lies no further on than the straight way from where the progress
// last followed him: a run deep into the infield or a slide along it comes
// back where it went, while a cut across to another stretch lands hundreds
// of metres on from a few dozen of way, and circles or zig-zags add nothing
// to the straight way.
constexpr float kResumeSlack = 5.0f;
// A rider this near the centre line of the stretch whose position he has is
// on that stretch: when it is another one he went there by a cut, and
// nothing takes his position up until the progress follows him again.
constexpr float kOnStretch = 8.0f;

float Apart(const float* a, float x, float z)
{
    const float dx = x - a[0], dz = z - a[1];
    return std::sqrt(dx * dx + dz * dz);
}

float Wrap(float lapLength, float distance)
{
    if (lapLength <= 0)
        return distance;
    if (distance >= lapLength)
        return distance - lapLength;
    if (distance < 0)
        return distance + lapLength;
    return distance;
}

} // namespace

void RaceProgressPlace(RaceProgress* p, float x, float z, float distance, bool keepFurthest)
{
    if (!keepFurthest || !p->known)
        p->furthest = distance;
    p->known = 1;
    p->along = distance;
    p->lastDistance = distance;
    p->last[0] = p->anchor[0] = x;
    p->last[1] = p->anchor[1] = z;
    p->anchor[2] = distance;
    p->anchored = 1;
}

void RaceProgressFollow(RaceProgress* p, float lapLength, float x, float z, float distance, float lateral)
{
    if (!p->known) {
        RaceProgressPlace(p, x, z, distance, false);
        return;
    }
    const float dx = x - p->last[0], dz = z - p->last[1];
    const float lastDistance = p->lastDistance;
    const float rawStep = distance - lastDistance, rawGain = distance - p->along;
    p->last[0] = x;
    p->last[1] = z;
    p->lastDistance = distance;
    // Riding on along the track, as nearly every frame of every rider: the
    // position a little ahead and going forward, within the frame's bend
    // gain, on the stretch. Within the lap's two ends the plain differences
    // are the deltas; everything else takes the whole rule.
    if (rawStep > 0 && rawGain >= 0 && rawGain <= kNear &&
        rawGain * rawGain <= kBendGain * kBendGain * (dx * dx + dz * dz) && std::fabs(lateral) <= kOnStretch) {
        p->along = distance;
        p->anchor[0] = x;
        p->anchor[1] = z;
        p->anchor[2] = distance;
        p->anchored = 1;
        if (RaceLengthDelta(lapLength, distance, p->furthest) > 0)
            p->furthest = distance;
        return;
    }
    const float moved = std::sqrt(dx * dx + dz * dz);
    const float step = RaceLengthDelta(lapLength, distance, lastDistance);
    const float gain = RaceLengthDelta(lapLength, distance, p->along);
    const float bend = kBendGain * moved;
    const bool on = std::fabs(lateral) <= kOnStretch;
    if (gain <= 0 ? -gain <= kNear + bend : on && step > 0 && gain <= kNear + bend) {
        // Track lost is taken off whole; track gained counts only on the
        // track and while the position goes forward, so circles and
        // zig-zags gain nothing either way round.
        p->along = Wrap(lapLength, p->along + std::fmin(gain, bend));
        if (on) {
            p->anchor[0] = x;
            p->anchor[1] = z;
            p->anchor[2] = p->along;
            p->anchored = 1;
        }
    } else if (gain > 0 && p->anchored &&
               RaceLengthDelta(lapLength, distance, p->anchor[2]) <= Apart(p->anchor, x, z) + kResumeSlack) {
        // Off the track the position is taken up no further on than the
        // straight way from where the rider left it.
        p->along = distance;
    } else {
        if (on && std::fabs(gain) > kNear + bend)
            p->anchored = 0;
        return;
    }
    if (RaceLengthDelta(lapLength, p->along, p->furthest) > 0)
        p->furthest = p->along;
}

void RaceProgressNewLap(RaceProgress* p)
{
    p->furthest = p->along;
}

float RaceProgressAheadOfFurthest(const RaceProgress* p, float lapLength, float distance)
{
    return RaceLengthDelta(lapLength, distance, p->furthest);
}

bool RaceProgressNear(const RaceProgress* p, float lapLength, float distance)
{
    return std::fabs(RaceLengthDelta(lapLength, distance, p->along)) <= kNear;
}
