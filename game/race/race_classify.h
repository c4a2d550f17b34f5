// Classification of the sessions: the race by status, classified laps,
// progress in the running lap and time; testing, practice, qualifying and
// warm-up by best lap, ideal lap and sectors; the race's starting order; and
// the gaps and times the screens ask for. Every order comes from one
// exchange sort, whose sequence of exchanges decides ties.
#pragma once

#include "game/race/race_event.h"

// Race classification and fastest-lap order of a session type.
void RaceClassifyRace(RaceEvent* event, int sessionType);
// Best-lap classification, ideal-lap and sector orders of a session type.
void RaceClassifyTimed(RaceEvent* event, int sessionType);
// Takes a race number out of every order of a session, the places behind it
// moving up: a session that is over keeps its riders and their order.
void RaceDropFromOrders(RaceSession* session, int raceNumber);
// Race numbers of the entries by best lap into order (entryCount places).
void RaceSortByBestLap(int* order, RaceEvent* event, RaceSession* session);
void RaceSortIdealAndSectors(int* idealOrder, int (*sectorOrders)[RACE_MAX_ENTRIES], RaceEvent* event, int sessionType);
// 1 when a is the worse lap (slower, or as fast and set later), -1 when the
// better, 0 when equal.
int RaceCompareLaps(const LapRecord* a, const LapRecord* b);
// The ideal lap of the best sectors (zero when a sector or the top speed is
// missing); 0, or 1 for an unknown number or no session.
int RaceGetBestSectors(RaceEvent* event, int raceNumber, int sessionType, LapRecord* lap);
// Best time of sector 0..3, 0 when none; 0, or 1 when refused.
int RaceGetBestSector(RaceEvent* event, int raceNumber, int sessionType, int sector, float* seconds);

// Steps of the race classification: laps whose end, penalties added, the
// clock has passed, with that time; the furthest split of a lap the clock has
// passed and the time there; the time at split 0..2 of a lap (1 when it has
// none or the clock has not reached it); 1 when b goes before a on the grid.
void RaceCountClassifiedLaps(RaceEvent* event, int sessionType, int entryIndex, int* laps, float* time);
void RaceGetLapProgress(RaceEvent* event, int sessionType, int entryIndex, int lap, int* progress, float* time);
int RaceGetSplitTimeAt(RaceEvent* event, int sessionType, int entryIndex, int lap, int split, float* time);
int RaceCompareStartOrder(const RaceSession* session, int a, int b);

// The race's starting order, when it opens: qualifying result, a resumed
// one, or the entry list; riders who left go last.
void RaceBuildGridOrder(RaceEvent* event, int sessionType);

// Gaps and times, 0 or 1 when refused (outputs 0). Gaps are positive when
// the asked rider is behind; offset 0 compares with the first place.
int RaceGetRaceGap(RaceEvent* event, int raceNumber, int sessionType, int offset, float* seconds, int* lapsBehind);
int RaceGetBestLapGap(RaceEvent* event, int raceNumber, int sessionType, int offset, float* seconds);
int RaceGetTimeAtLap(RaceEvent* event, int raceNumber, int sessionType, int lap, float* seconds);
int RaceGetRaceTime(RaceEvent* event, int raceNumber, int sessionType, float* seconds, int* laps);
int RaceSrvGetRaceGap(int raceNumber, int sessionType, int offset, float* seconds, int* lapsBehind);
int RaceCliGetRaceGap(int raceNumber, int sessionType, int offset, float* seconds, int* lapsBehind);
int RaceSrvGetBestLapGap(int raceNumber, int sessionType, int offset, float* seconds);
int RaceCliGetBestLapGap(int raceNumber, int sessionType, int offset, float* seconds);
int RaceSrvGetTimeAtLap(int raceNumber, int sessionType, int lap, float* seconds);
int RaceCliGetTimeAtLap(int raceNumber, int sessionType, int lap, float* seconds);
int RaceSrvGetRaceTime(int raceNumber, int sessionType, float* seconds, int* laps);
int RaceCliGetRaceTime(int raceNumber, int sessionType, float* seconds, int* laps);
