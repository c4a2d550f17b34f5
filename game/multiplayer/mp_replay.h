// The race's part of a replay frame, written alike by a recording dedicated
// server from its event and by a client from its copy: the session record,
// each rider's timing row and the tick's contacts.
#pragma once

#include "game/multiplayer/srv_frame.h"
#include "game/race/race_event.h"

// Session, session data (pit-exit light, start lights, the first ten
// classified) and the flag level, the highest over the given riders' finish-
// line flags. session and state as the copy's own current-session query
// gives them.
void MpReplaySession(RaceEvent* event, int session, int state, const int* raceNumbers, int riderCount);
// A rider's timing row of replay row; race number 0 (a rider gone) writes
// all zeros. Timed sessions give the gap to the best lap of the first
// place, the race its race time, gap and laps behind.
void MpReplayRiderTiming(RaceEvent* event, int row, int raceNumber, int session);
// The tick's collision summaries (at most 20) as replay contact records.
void MpReplayContacts(const CollisionEvent* summaries, int count);
