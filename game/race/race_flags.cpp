/*
 * Turns rider positions, laps and session clocks into the flags and lights to be shown.
 * RaceUpdateRiderFlags first rewrites the slow and about-to-be-lapped bits in each entry, and
 * RaceGetRiderFlags then reads those bits, the asking rider's own and the other riders', so its
 * answer is as fresh as the last update. The start lights and the pit-exit light need no such
 * pass: they come straight from the session's state and clock. The Srv and Cli functions run the
 * same code on their own event record.
 */
#include "game/race/race_flags.h"

#include "game/race/race_track.h"
#include "interface/engine_call.h"

namespace {

float CentreLength(int track)
{
    // Starts at 0 because RaceLengthDelta takes 0 as a lap without wrap-around, should the call
    // leave it unwritten.
    float length = 0;
    EngPhyTrackGetCentreLength(track, &length);
    return length;
}

bool OnTrack(const RaceEntry& e)
{
    return !e.pos.offTrack && !e.pos.held;
}

bool IsRace(const RaceEvent* event)
{
    return event->header.kind == RACE_KIND_RACE_WEEKEND && event->currentSession == RACE_SESSION_RACE;
}

} // namespace

// The result is positive when a lies ahead of b, also across the lap's end: on a 5000 m lap, a =
// 100 and b = 4900 give 200, since b is first brought to -100.
void RaceTrackDelta(int trackWorld, float* metres, float a, float b)
{
    *metres = RaceLengthDelta(CentreLength(trackWorld), a, b);
}

void RaceUpdateRiderFlags(RaceEvent* event)
{
    // Cleared before any early exit, so riders off the track or held, and everyone in the first
    // ten seconds of a race, carry no bits from an earlier pass.
    for (int i = 0; i < event->entryCount; i++)
        event->entries[i].pos.flags = 0;
    const bool race = IsRace(event);
    const RaceSession* s = RaceGetSession(event, event->currentSession);
    if (race && (!s || s->state != RACE_PHASE_RUNNING || s->clockMs <= 9999))
        return;
    const float length = CentreLength(event->track);
    for (int i = 0; i < event->entryCount; i++) {
        RaceEntry& e = event->entries[i];
        if (!OnTrack(e))
            continue;
        // Filled by the query below; its zone is read only after the query has returned 0, so that
        // test has to stay first.
        RaceGround g;
        // Ground the query cannot find is not slow ground; a fallen rider
        // is flagged wherever he lies.
        const bool slowGround = RaceQueryGround(event->track, 0, e.pos.trackLong, e.pos.trackLat, &g) == 0 &&
                                g.value.zone == 0 && e.pos.speed < 10;
        if (slowGround || e.pos.fallen)
            e.pos.flags |= RACE_BIT_SLOW;
        if (!race || !s)
            continue;
        // The laps first: among riders on one lap, nearly all of them, no
        // distance need be taken.
        const int laps = s->timing[i].laps;
        for (int j = 0; j < event->entryCount; j++) {
            const RaceEntry& o = event->entries[j];
            if (s->timing[j].laps <= laps || j == i || !OnTrack(o))
                continue;
            // Positive when o is behind e: with e at 1200 m and o, a lap up, at 1050 m, this is
            // 150 and e is about to be lapped. One such rider is enough, hence the break.
            const float behind = RaceLengthDelta(length, e.pos.trackLong, o.pos.trackLong);
            if (behind > 0 && behind < 200) {
                e.pos.flags |= RACE_BIT_LAPPED;
                break;
            }
        }
    }
}

int RaceGetRiderFlags(RaceEvent* event, int raceNumber, int* positionFlag, int* lineFlag)
{
    *positionFlag = 0;
    *lineFlag = 0;
    const int i = RaceFindEntry(event, raceNumber);
    if (i < 0 || !OnTrack(event->entries[i]))
        return 1;
    RacePositionState& p = event->entries[i].pos;
    const float length = CentreLength(event->track);
    if (p.flags & RACE_BIT_LAPPED)
        *positionFlag = RACE_FLAG_BLUE;
    // The position flag holds one value, so later steps override earlier ones: blue, then green
    // for a slow rider up to 300 m behind, then yellow for one up to 400 m ahead. Two separate
    // loops let yellow win whatever the order of the entries.
    for (int j = 0; j < event->entryCount; j++) {
        const RaceEntry& o = event->entries[j];
        if (j == i || !OnTrack(o) || !(o.pos.flags & RACE_BIT_SLOW))
            continue;
        const float behind = RaceLengthDelta(length, p.trackLong, o.pos.trackLong);
        if (behind > 0 && behind < 300)
            *positionFlag = RACE_FLAG_GREEN;
    }
    for (int j = 0; j < event->entryCount; j++) {
        const RaceEntry& o = event->entries[j];
        if (j == i || !OnTrack(o) || !(o.pos.flags & RACE_BIT_SLOW))
            continue;
        // The arguments are swapped against the green loop, so here a positive distance means the
        // slow rider is still in front.
        const float ahead = RaceLengthDelta(length, o.pos.trackLong, p.trackLong);
        if (ahead > 0 && ahead < 400)
            *positionFlag = RACE_FLAG_YELLOW;
    }

    if (event->header.kind != RACE_KIND_RACE_WEEKEND)
        return 0;
    const RaceSession* s = RaceGetSession(event, event->currentSession);
    if (!s)
        return 0;
    // Negative before the finish line, positive past it.
    const float d = RaceLengthDelta(length, p.trackLong, event->finishLine.along);
    const bool near = d > -200 && d < 100;
    const int type = event->currentSession;
    if (type >= RACE_SESSION_PRACTICE && type <= RACE_SESSION_WARMUP) {
        // The session-complete phase shares the value 32 with the race's start sequence; the test
        // on the session type above keeps the two apart.
        const bool timeUp =
            (s->state == RACE_PHASE_RUNNING && s->clockMs >= s->lengthMs) || s->state == RACE_PHASE_SESSION_COMPLETE;
        if (timeUp && near)
            *lineFlag = RACE_FLAG_CHEQUERED_TIMED;
        return 0;
    }
    if (type != RACE_SESSION_RACE)
        return 0;
    const RaceTiming& t = s->timing[i];
    if (s->state == RACE_PHASE_RACE_OVER) {
        if (near)
            *lineFlag = RACE_FLAG_CHEQUERED;
        return 0;
    }
    if (s->state != RACE_PHASE_RUNNING)
        return 0;
    // A rider who has finished keeps getting the chequered flag near the line while others still
    // race.
    if (t.finished) {
        if (near)
            *lineFlag = RACE_FLAG_CHEQUERED;
        return 0;
    }
    // The flag is chosen from 200 to 50 m before the line and latched in finishFlag; from there to
    // 100 m past it the latched value is repeated, so a lap count that changes at the line does
    // not change the flag. With raceLaps 5, a rider with laps 3 latches white at d = -120 and
    // still sees it at d = 20 with laps 4; at the next approach he gets the chequered flag.
    const bool approaching = d > -200 && d <= -50;
    const bool atLine = d > -50 && d < 100;
    if (t.laps == s->raceLaps - 1) {
        // A one-lap race has no earlier lap on which white could be latched, so it is set here
        // wherever the rider is, even if he is already closer than 50 m to the line.
        if (s->raceLaps == 1 && p.behindFinish)
            p.finishFlag = RACE_FLAG_WHITE;
        if (approaching) {
            *lineFlag = p.behindFinish ? RACE_FLAG_WHITE : RACE_FLAG_CHEQUERED;
            p.finishFlag = *lineFlag;
        } else if (atLine && (p.finishFlag == RACE_FLAG_WHITE || p.finishFlag == RACE_FLAG_CHEQUERED)) {
            *lineFlag = p.finishFlag;
        }
    } else if (s->raceLaps > 1 && t.laps == s->raceLaps - 2) {
        // Only a white latch is repeated on this lap; a chequered one is ignored.
        if (approaching && !p.behindFinish) {
            *lineFlag = RACE_FLAG_WHITE;
            p.finishFlag = RACE_FLAG_WHITE;
        } else if (atLine && p.finishFlag == RACE_FLAG_WHITE) {
            *lineFlag = RACE_FLAG_WHITE;
        }
    }
    return 0;
}

int RaceSrvGetRiderFlags(int raceNumber, int* positionFlag, int* lineFlag)
{
    return RaceGetRiderFlags(&gRaceSrv, raceNumber, positionFlag, lineFlag);
}

// The latch lives in the entry, so the client's copy keeps its own, apart from the server's.
int RaceCliGetRiderFlags(int raceNumber, int* positionFlag, int* lineFlag)
{
    return RaceGetRiderFlags(&gRaceCli, raceNumber, positionFlag, lineFlag);
}

int RaceGetStartLights(const RaceEvent* event, int* lights)
{
    *lights = 0;
    if (event->header.kind != RACE_KIND_RACE_WEEKEND)
        return 0;
    if (event->currentSession != RACE_SESSION_RACE)
        return 1;
    const RaceSession& s = event->sessions[RACE_SESSION_RACE];
    if (s.state == RACE_PHASE_RUNNING && s.clockMs < 30000) {
        *lights = 5;
    } else if (s.state == RACE_PHASE_START_SEQUENCE) {
        // The reds come on one a second from 2 s into the sequence and stay
        // on through the random delay.
        const int start = s.lengthMs - s.startDelayMs;
        // Counts down so that the highest light already due is taken. With start at 6000 ms, red 1
        // is due at 2000, red 2 at 3000 and red 4 at 5000.
        for (int red = 4; red >= 1; red--) {
            if (s.clockMs >= start - (5 - red) * 1000) {
                *lights = red;
                break;
            }
        }
    }
    return 0;
}

int RaceSrvGetStartLights(int* lights)
{
    return RaceGetStartLights(&gRaceSrv, lights);
}

int RaceCliGetStartLights(int* lights)
{
    return RaceGetStartLights(&gRaceCli, lights);
}

int RaceGetPitExitLight(const RaceEvent* event, int* light)
{
    *light = PIT_EXIT_OFF;
    const int type = event->currentSession;
    if (event->header.kind == RACE_KIND_TESTING_DAY) {
        if (type == RACE_SESSION_WAITING)
            return 1;
        *light = PIT_EXIT_GREEN;
        return 0;
    }
    if (event->header.kind != RACE_KIND_RACE_WEEKEND || type == RACE_SESSION_WAITING || type > RACE_SESSION_RACE)
        return 1;
    const RaceSession& s = event->sessions[type];
    // In practice, qualifying and warm-up the exit closes as soon as the clock reaches the session
    // length, even while the state is still running.
    if (type != RACE_SESSION_RACE) {
        *light = s.state == RACE_PHASE_RUNNING && s.clockMs < s.lengthMs ? PIT_EXIT_GREEN : PIT_EXIT_RED;
        return 0;
    }
    switch (s.state) {
    case RACE_PHASE_SIGHTING_LAP:
    case RACE_PHASE_RUNNING:
        *light = PIT_EXIT_GREEN;
        break;
    case RACE_PHASE_PRE_START:
    case RACE_PHASE_WARMUP_LAP:
    case RACE_PHASE_START_SEQUENCE:
        *light = PIT_EXIT_RED;
        break;
    // Once the race is over or complete the light is off, not red.
    default:
        *light = PIT_EXIT_OFF;
        break;
    }
    return 0;
}

int RaceSrvGetPitExitLight(int* light)
{
    return RaceGetPitExitLight(&gRaceSrv, light);
}

int RaceCliGetPitExitLight(int* light)
{
    return RaceGetPitExitLight(&gRaceCli, light);
}
