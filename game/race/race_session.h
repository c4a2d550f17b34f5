// The session flow of the authoritative event: a testing day (waiting, then
// open testing while anyone is there) or a race weekend (waiting, practice,
// qualifying, warm-up and a race of sighting lap, pre-start, warm-up lap,
// start sequence, race, race over). The server calls RaceSrvUpdate once a
// frame after feeding the frame's position samples; every change of phase
// leaves as a notice.
#pragma once

#include "game/race/race_event.h"

constexpr int RACE_WAIT_LIMIT_MS = 900000; // resumed weekends only
constexpr int RACE_PRE_START_MS = 120000;
constexpr int RACE_READY_HOLD_MS = 5999; // held longer than this
constexpr int RACE_READY_ON_TRACK_MS = 5000;
constexpr int RACE_START_SEQUENCE_MS = 6000;   // plus the random delay
constexpr int RACE_JUMP_START_DRIVE_MS = 3000; // last part of the sequence
constexpr int RACE_TIMED_HOLD_MS = 9999;
constexpr int RACE_NEXT_SESSION_PAUSE_MS = 4999;

// name: a bounded copy of up to 99 characters into the header.
void RaceSrvInitTestingDay(const char* name, int networkTime);
// resume may be null (a new event).
void RaceSrvInitRaceWeekend(const char* name, int practiceMinutes, int qualifyMinutes, int warmupMinutes,
                            int sightingLap, int warmupLap, int raceLaps, int networkTime,
                            const RaceResumeInfo* resume);
// One server frame of frameMs at network time.
void RaceSrvUpdate(int frameMs, int networkTime);
// Opens session type 1..4 of a race weekend; 0, or 1 when refused.
int RaceSrvStartSession(int sessionType, int networkTime);
// Ends the running session and starts type after the pause; 0, or 1 on a
// testing day, for a type not enabled, or without an event.
int RaceSrvSkipToSession(int sessionType, int networkTime);
// 1 when a race weekend has nothing left to run.
int RaceSrvIsEventOver();
// The clock the screens show, and the time a session has run.
int RaceSrvGetSessionClock(int* ms);
int RaceSrvGetSessionElapsed(int sessionType, int* ms);
int RaceGetSessionClock(const RaceEvent* event, int* ms);
int RaceGetSessionElapsed(RaceEvent* event, int sessionType, int* ms);

// Lengths of the race's laps before the start from the time allowance,
// rounded up to whole minutes.
int RaceSightingLapMs(const RaceEvent* event);
int RaceWarmupLapMs(const RaceEvent* event);
