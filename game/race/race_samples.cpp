// A rider's position samples as the race event takes them: where his bike
// is, how it came there (ridden, put back by the reset key or a marker, held
// across a hole in his link, or taken to his stall after a breakdown), and
// what the move may credit him with along the track.
#include "game/race/race_timing.h"

#include <climits>
#include <cmath>

#include "game/race/race_flags.h"
#include "game/race/race_query_common.h"
#include "game/race/race_slots.h"
#include "game/race/race_track.h"
#include "interface/engine_call.h"

namespace {

void Copy3(float* dst, const float* src)
{
    dst[0] = src[0];
    dst[1] = src[1];
    dst[2] = src[2];
}

int SaturatedAdd(int value, int ms)
{
    return ms > 0 && value > INT_MAX - ms ? INT_MAX : value + ms;
}

// The first position after a hold is ridden there when the move is no
// longer than the bike goes in the time at the faster of its two speeds,
// with this margin and slack (a held rider is not blended, so he may brake
// or accelerate unseen); beyond that the bike was put there.
constexpr float kHoldMargin = 1.5f;
constexpr float kHoldSlackMetres = 5.0f;

bool JumpedAcrossHold(const RacePositionState* pos, float dx, float dz, float lastSpeed, float speed)
{
    const float seconds = static_cast<float>(pos->heldMs + pos->lastFrameMs) / 1000.0f;
    const float reach = kHoldMargin * std::fmax(lastSpeed, speed) * seconds + kHoldSlackMetres;
    return !(dx * dx + dz * dz <= reach * reach);
}

// How the bike came to a riding sample's place.
enum class SampleMove { Ridden, Placed, IntoLane };

void Sample(RaceEvent* event, RacePositionState* pos, int kind, const float* wheels, const float* heading, float speed,
            int fallen, SampleMove move)
{
    bool placed = move == SampleMove::Placed;
    if (kind == RACE_SAMPLE_RESET) {
        pos->offTrack = 1;
        pos->resetThisLap = 1;
        return;
    }
    if (kind == RACE_SAMPLE_HOLD) {
        // A hold carries no points or heading.
        pos->held = 1;
    } else {
        const float lastLong = pos->trackLong;
        const float lastSpeed = pos->speed;
        const float dx = wheels[0] - pos->position[0], dz = wheels[2] - pos->position[2];
        Copy3(pos->position, wheels);
        Copy3(pos->heading, heading);
        pos->speed = speed;
        Copy3(pos->wheelA, wheels);
        Copy3(pos->wheelB, wheels + 3);
        // Off the track surface the query keeps the last track position.
        EngPhyTrackContactQuery(event->track, pos->position[0], pos->position[2], pos->position[1], &pos->trackLong,
                                &pos->trackLat);
        const float length = event->trackLength;
        // The move across a hold, from the last place seen, is judged as one:
        // ridden, its lines count; too far for the time, it is a placement.
        // Only the authoritative copy keeps the frames' time to judge it by.
        if (pos->held && !pos->offTrack && move == SampleMove::Ridden && pos->lastFrameMs > 0 &&
            JumpedAcrossHold(pos, dx, dz, lastSpeed, speed)) {
            placed = true;
            // Outside the race, as any placement, the running lap is worthless.
            if (!race_query_detail::RaceOfWeekend(*event, event->currentSession))
                pos->resetThisLap = 1;
        }
        RaceProgress* progress = &pos->progress;
        if (pos->offTrack || move == SampleMove::IntoLane) {
            // No crossing can be seen across a reset, nor across the way
            // into the lane that a breakdown taken to the stall stands for.
            Copy3(pos->prevPosition, pos->position);
            pos->prevTrackLong = pos->trackLong;
            pos->prevTrackLat = pos->trackLat;
            RaceProgressPlace(progress, pos->position[0], pos->position[2], pos->trackLong, false);
        } else if (placed) {
            // Ahead only when past both where the bike was and the furthest
            // it honestly came in the lap: the one is wrong while the bike
            // lies nearer another stretch, the other when it went back
            // before it was put back.
            const float ahead = std::fmin(RaceLengthDelta(length, pos->trackLong, lastLong),
                                          RaceProgressAheadOfFurthest(progress, length, pos->trackLong));
            if (ahead > 0)
                pos->skippedMetres += ahead;
            RaceProgressPlace(progress, pos->position[0], pos->position[2], pos->trackLong, true);
        } else {
            RaceProgressMove(progress, length, pos->position[0], pos->position[2], pos->trackLong, pos->trackLat);
        }
        pos->placed = placed && !pos->offTrack ? 1 : 0;
        pos->fallen = fallen;
        pos->held = 0;
    }
    if (pos->offTrack) {
        pos->offTrack = 0;
        pos->onTrackMs = 0;
    }
}

} // namespace

void RaceSetPositionSample(RaceEvent* event, RacePositionState* pos, int kind, const float* wheels,
                           const float* heading, float speed, int fallen)
{
    Sample(event, pos, kind, wheels, heading, speed, fallen, SampleMove::Ridden);
}

static int SetEntryPosition(RaceEvent* event, int raceNumber, int kind, const float* wheels, const float* heading,
                            float speed, int fallen)
{
    const int index = RaceFindEntry(event, raceNumber);
    if (index < 0)
        return 1;
    if (kind != RACE_SAMPLE_RESET && kind != RACE_SAMPLE_HOLD && (!wheels || !heading))
        return 1;
    RaceSetPositionSample(event, &event->entries[index].pos, kind, wheels, heading, speed, fallen);
    return 0;
}

int RaceSrvSetEntryPosition(int raceNumber, int kind, const float* wheels, const float* heading, float speed,
                            int fallen)
{
    return SetEntryPosition(&gRaceSrv, raceNumber, kind, wheels, heading, speed, fallen);
}

int RaceCliSetEntryPosition(int raceNumber, int kind, const float* wheels, const float* heading, float speed,
                            int fallen)
{
    return SetEntryPosition(&gRaceCli, raceNumber, kind, wheels, heading, speed, fallen);
}

// A race lap's first placement into the entry's own pit stall, both wheels
// inside it: the way a breakdown is taken to the stall when the track
// behind is not clear.
static bool EntersPitLane(const RaceEvent& event, int index, const float* wheels)
{
    const RaceEntry& entry = event.entries[index];
    if (!race_query_detail::RaceOfWeekend(event, event.currentSession) ||
        event.sessions[RACE_SESSION_RACE].timing[index].stallPlaced || entry.pitStall < 0 ||
        entry.pitStall >= event.stallCount || entry.pitStall >= RACE_MAX_SLOTS)
        return false;
    const TrackSlot& stall = event.stalls[entry.pitStall];
    return stall.placed && RacePointInPolygon(4, stall.corners, wheels) &&
           RacePointInPolygon(4, stall.corners, wheels + 3);
}

static int SetRidingPosition(RaceEvent* event, int raceNumber, int placement, int* seen, const float* wheels,
                             const float* heading, float speed, int fallen)
{
    if (!wheels || !heading)
        return 1;
    const int index = RaceFindEntry(event, raceNumber);
    if (index < 0)
        return 1;
    const int now = 256 | (placement & 0xff);
    const bool placed = *seen != 0 && *seen != now;
    *seen = now;
    RacePositionState* pos = &event->entries[index].pos;
    if (placed && EntersPitLane(*event, index, wheels)) {
        // As if he had ridden into the pit lane where the bike stopped: no
        // crossing and no skipped track across the move, no checkpoint cut,
        // the lane's rules from the stall on, and the lap counts at the
        // line, though it can be nobody's best.
        event->sessions[RACE_SESSION_RACE].timing[index].stallPlaced = 1;
        for (int c = 0; c < event->checkpointCount && c < RACE_MAX_CHECKPOINTS; c++)
            pos->checkpointPassed[c] = 1;
        Sample(event, pos, 0, wheels, heading, speed, fallen, SampleMove::IntoLane);
        pos->inPitLane = 1;
        pos->pitTopSpeed = 0;
        return 0;
    }
    // Outside the race a placement makes the running lap worthless; the race
    // keeps its own rules, where a reset costs no lap. In both the jump is
    // movement backward only: a bike put back behind a line is behind it for
    // the line's memory, one put ahead passes nothing and skips the track it
    // jumped, which in the race makes its lap no lap.
    if (placed && !race_query_detail::RaceOfWeekend(*event, event->currentSession))
        pos->resetThisLap = 1;
    Sample(event, pos, 0, wheels, heading, speed, fallen, placed ? SampleMove::Placed : SampleMove::Ridden);
    return 0;
}

int RaceSrvSetRidingPosition(int raceNumber, int placement, int* seen, const float* wheels, const float* heading,
                             float speed, int fallen)
{
    return SetRidingPosition(&gRaceSrv, raceNumber, placement, seen, wheels, heading, speed, fallen);
}

int RaceCliSetRidingPosition(int raceNumber, int placement, int* seen, const float* wheels, const float* heading,
                             float speed, int fallen)
{
    return SetRidingPosition(&gRaceCli, raceNumber, placement, seen, wheels, heading, speed, fallen);
}

void RaceShiftFrame(RaceEvent* event, int frameMs)
{
    for (int i = 0; i < event->entryCount; i++) {
        RacePositionState& p = event->entries[i].pos;
        Copy3(p.prevPosition, p.position);
        p.placed = 0;
        p.heldMs = p.held ? SaturatedAdd(p.heldMs, frameMs) : 0;
        p.lastFrameMs = frameMs;
        p.prevSpeed = p.speed;
        p.prevTrackLong = p.trackLong;
        p.prevTrackLat = p.trackLat;
        // A rider who stays on for weeks saturates rather than wraps.
        p.onTrackMs = SaturatedAdd(p.onTrackMs, frameMs);
    }
}
