// The client's copy of the race event, gRaceCli: filled when the client
// builds its race world, then kept by the notices the server forwards and by
// its own clocks from the network time. It never detects crossings, builds
// laps, gives penalties or changes phases beyond the race start: those all
// arrive from the server. Nothing the server sends is trusted: a count,
// index, stall, split or session type out of range is refused (1) and leaves
// the copy unchanged, as are unknown race numbers and absent sessions.
#pragma once

#include "game/race/race_event.h"

// RaceCliInit and RaceCliClear live with the event record.

int RaceCliSetHeader(const RaceEventHeader* header);
// finish, speedTrap and splits: (along, left, right) each, splits three of
// them; only the finish line gets its world ends.
int RaceCliSetTimingLines(const float* finish, const float* speedTrap, const float (*splits)[3]);
// count (0..50) stalls of (along, lat, angle), posed 2 x 6 m on line 0.
int RaceCliSetPitStalls(int count, const float (*stalls)[3]);
// count (0..50) slots of (along, lat), angle 0, posed 0.8 x 2.5 m.
int RaceCliSetGridSlots(int count, const float (*slots)[2]);
// (along, lat) for each of the current stallCount stalls: set stalls first.
int RaceCliSetPitBoards(float height, const float (*boards)[2]);
int RaceCliSetSessionIndex(int sessionType);
// order: 50 race numbers, count 0..50.
int RaceCliSetGridOrder(int sessionType, const int32_t* order, int count);
// A known number changes its left flag (and counts as off the track); a new
// one is appended with its texts cut to their fields, while room remains.
int RaceCliSetEntry(int raceNumber, const char* name, const char* bike, const char* bikeShort, const char* category,
                    int left);
int RaceCliMarkEntryLeft(int raceNumber);
int RaceCliDeleteEntry(int raceNumber);
// stall -1 (none) .. stallCount - 1.
int RaceCliSetEntryPitStall(int raceNumber, int stall);
int RaceCliSetEntryStatus(int raceNumber, int sessionType, int status, int reason);
// Race session of a race weekend; a sixth penalty is ignored.
int RaceCliAddPenalty(int raceNumber, int sessionType, int reason, int lap, int type, int seconds);
// While the race is the current session.
int RaceCliServePenalty(int raceNumber, int index);
int RaceCliConvertPenalty(int raceNumber, int index, int seconds);
// RACE_LAP_START_CLOCK: the lap clock starts at time; RACE_LAP_START_BEHIND:
// behindFinish = value.
int RaceCliSetLapStart(int raceNumber, int sessionType, int kind, float time, int value);
// A lap as the server recorded it; the next lap's clock starts at its end.
// Refused for a race entry already finished.
int RaceCliAddLap(int raceNumber, int sessionType, float lapTime, float totalTime, const float* splits, float topSpeed,
                  int flags);
int RaceCliAddSplit(int raceNumber, int sessionType, int lapCount, int split, float time);
int RaceCliAddSpeed(int raceNumber, int sessionType, int lapCount, float speed);
// Session records from the server: applied as they stand (joining), as a
// session that starts now, or as a change of state.
int RaceCliApplySession(const RaceSessionInfo* info);
int RaceCliOnSessionStart(const RaceSessionInfo* info);
int RaceCliApplySessionState(const RaceSessionInfo* info);
// Once a client frame: clocks from the network time, finished riders, the
// race start, classification and rider flags.
void RaceCliUpdate(int networkTime);
