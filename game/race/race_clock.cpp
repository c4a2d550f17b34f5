// The session clocks as the screens and the data stream read them: what the
// clock shows in each phase, and the time a session has run.
#include "game/race/race_session.h"

int RaceSrvGetSessionClock(int* ms)
{
    return RaceGetSessionClock(&gRaceSrv, ms);
}

// Counts down where a phase has a length to run out and up elsewhere. A phase with no case of its
// own shows 0, and an event of another kind answers 1.
int RaceGetSessionClock(const RaceEvent* event, int* ms)
{
    *ms = 0;
    const RaceEvent& e = *event;
    if (e.header.kind == RACE_KIND_TESTING_DAY) {
        *ms = e.currentSession == RACE_SESSION_WAITING ? e.sessions[0].clockMs : e.testing.clockMs;
        return 0;
    }
    if (e.header.kind != RACE_KIND_RACE_WEEKEND)
        return 1;
    const RaceSession& s = e.sessions[e.currentSession];
    // A waiting session of length 0 has no end to count to, so its clock counts up.
    if (e.currentSession == RACE_SESSION_WAITING) {
        *ms = s.lengthMs != 0 ? s.lengthMs - s.clockMs : s.clockMs;
    } else if (e.currentSession < RACE_SESSION_RACE) {
        // With a length of 600000, a clock of 598000 shows 2000. From 600000 on it shows 0 while
        // last laps are ridden, until completion switches to the running clock.
        if (s.state == RACE_PHASE_RUNNING)
            *ms = s.clockMs < s.lengthMs ? s.lengthMs - s.clockMs : 0;
        else if (s.state == RACE_PHASE_SESSION_COMPLETE)
            *ms = s.clockMs;
    } else {
        // The four phases before the start count down to it; from the start on the clock counts
        // up.
        switch (s.state) {
        case RACE_PHASE_START_SEQUENCE:
        case RACE_PHASE_SIGHTING_LAP:
        case RACE_PHASE_WARMUP_LAP:
        case RACE_PHASE_PRE_START:
            *ms = s.lengthMs - s.clockMs;
            break;
        case RACE_PHASE_RUNNING:
        case RACE_PHASE_RACE_OVER:
        case RACE_PHASE_COMPLETE:
            *ms = s.clockMs;
            break;
        default:
            break;
        }
    }
    return 0;
}

int RaceSrvGetSessionElapsed(int sessionType, int* ms)
{
    return RaceGetSessionElapsed(&gRaceSrv, sessionType, ms);
}

// Unlike the displayed clock, this works for a session other than the current one. Finished
// sessions give their stored end clock, and a running timed session is capped at its length. Race
// phases before the start leave 0.
int RaceGetSessionElapsed(RaceEvent* event, int sessionType, int* ms)
{
    *ms = 0;
    RaceEvent& e = *event;
    const RaceSession* s = RaceGetSession(&e, sessionType);
    if (!s)
        return 1;
    if (e.header.kind == RACE_KIND_TESTING_DAY || sessionType == RACE_SESSION_WAITING) {
        *ms = s->clockMs;
    } else if (sessionType < RACE_SESSION_RACE) {
        if (s->state == RACE_PHASE_RUNNING)
            *ms = s->clockMs < s->lengthMs ? s->clockMs : s->lengthMs;
        else if (s->state == RACE_PHASE_SESSION_COMPLETE)
            *ms = s->endClockMs;
    } else if (s->state == RACE_PHASE_RUNNING) {
        *ms = s->clockMs;
    } else if (s->state == RACE_PHASE_RACE_OVER || s->state == RACE_PHASE_COMPLETE) {
        *ms = s->endClockMs;
    }
    return 0;
}
