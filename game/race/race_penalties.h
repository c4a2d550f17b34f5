// Penalties and rider status of the race session: drive-throughs served in
// the pit lane or turned into a disqualification, time penalties added to
// the race time, and the status changes of the race director and the race
// phases. Every change goes to the clients as a communication notice.
#pragma once

#include "game/race/race_event.h"

// Seconds of the time penalty that replaces a drive-through left unserved at
// the flag; laps after which an unserved one disqualifies.
constexpr float RACE_UNSERVED_PENALTY_SECONDS = 20.0f;
constexpr int RACE_DRIVE_THROUGH_LAPS = 4;

// All of these refuse (1, no change, no notice) an unknown race number, a
// testing day or a race weekend whose current session is not the race.
int RaceSetEntryStatus(RaceEvent* event, int raceNumber, int status, int reason);
// A sixth penalty disqualifies (too many offences) in place of being stored.
int RaceAddDriveThrough(RaceEvent* event, int raceNumber, int reason);
// seconds rounded up; beyond the int range saturating, NaN as 0.
int RaceAddTimePenalty(RaceEvent* event, int raceNumber, int reason, float seconds);
// Serves the first unserved drive-through; nothing to serve is no change.
int RaceServeDriveThrough(RaceEvent* event, int raceNumber);
// Penalty index becomes a time penalty of seconds rounded up.
int RaceConvertPenalty(RaceEvent* event, int raceNumber, int penaltyIndex, float seconds);
int RaceSrvDisqualify(int raceNumber);

// Time penalties of a race-weekend race entry that count at lap (all for lap
// < 0; with excludeCutting, not the cutting penalty given on that very lap).
// 0 with the sum when one counts, else 1 with 0.
int RaceSumTimePenalties(RaceEvent* event, int raceNumber, int sessionType, int lap, int excludeCutting,
                         float* seconds);
int RaceSrvGetPenaltyTime(int raceNumber, int sessionType, float* seconds);
int RaceSrvGetPenaltyCount(int raceNumber, int sessionType, int* count);
int RaceSrvGetPenalty(int raceNumber, int sessionType, int index, int* reason, int* lap, int* type, int* seconds);

// The race frame's check of one running entry: an unserved drive-through
// more than 4 laps old disqualifies; one still unserved when the entry has
// finished becomes a 20-second time penalty.
void RaceCheckDriveThroughs(RaceEvent* event, int entryIndex);
