// Lookups both halves of the event queries use: whether a session is the
// race of a weekend, and the timing block of a number in a session.
#pragma once

#include "game/race/race_session.h"

namespace race_query_detail {

inline bool RaceOfWeekend(const RaceEvent& e, int sessionType)
{
    return e.header.kind == RACE_KIND_RACE_WEEKEND && sessionType == RACE_SESSION_RACE;
}

// The timing block of a number in a session type, for reading.
inline const RaceTiming* TimingFor(RaceEvent& e, int raceNumber, int sessionType)
{
    const int index = RaceFindEntry(&e, raceNumber);
    const RaceSession* s = RaceGetSession(&e, sessionType);
    return index < 0 || !s ? nullptr : &s->timing[index];
}

} // namespace race_query_detail
