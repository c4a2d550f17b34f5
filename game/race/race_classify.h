// Classification of the sessions: orders of race numbers by the race's
// laps, progress and time, or by best, ideal and sector times.
#pragma once

#include "game/race/race_event.h"

// Race classification and the fastest-lap order of a session type.
void RaceClassifyRace(RaceEvent* event, int sessionType);
// Best-lap classification, ideal-lap and sector orders of a session type.
void RaceClassifyTimed(RaceEvent* event, int sessionType);
