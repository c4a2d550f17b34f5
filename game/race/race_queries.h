// Reading the two event copies: RaceSrv* read the authoritative one (result
// export, the server's data stream), RaceCli* the client's (display, menus).
// Every query clears its outputs first (0, or -1 for a place), checks race
// numbers, indexes, places and lap indexes, and answers 0, or 1 when refused.
// Nothing here changes the event.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_event.h"

// ---- Records the server sends whole -----------------------------------------

// (along, left, right) of the finish line, the speed trap and splits 1..3.
struct RaceTimingLinesRecord {
    float finish[3];
    float speedTrap[3];
    float splits[3][3];
};
static_assert(sizeof(RaceTimingLinesRecord) == 60, "timing lines as sent to clients");

// 0 count, 4 (along, lat, angle) per stall.
struct RacePitStallsRecord {
    int32_t count;
    float stalls[RACE_MAX_SLOTS][3];
};
static_assert(sizeof(RacePitStallsRecord) == 604, "pit stalls as sent to clients");

// 0 board height, 4 (along, lat) per stall.
struct RacePitBoardsRecord {
    float height;
    float boards[RACE_MAX_SLOTS][2];
};
static_assert(sizeof(RacePitBoardsRecord) == 404, "pit boards as sent to clients");

// 0 count, 4 (along, lat) per slot, pole first.
struct RaceGridSlotsRecord {
    int32_t count;
    float slots[RACE_MAX_SLOTS][2];
};
static_assert(sizeof(RaceGridSlotsRecord) == 404, "grid slots as sent to clients");

// Field sizes of the entry texts the info queries copy out.
constexpr int RACE_NAME_SIZE = 40;
constexpr int RACE_BIKE_SIZE = 64;
constexpr int RACE_BIKE_SHORT_SIZE = 32;
constexpr int RACE_CATEGORY_SIZE = 32;
constexpr int RACE_RIDER_ID_SIZE = 9;
constexpr int RACE_TAG_SIZE = 19;

// Marks of RaceSrvGetLap: best lap, best in sectors 1..4, top speed.
constexpr int RACE_LAP_MARKS = 6;

// ---- Event, track and geometry ----------------------------------------------

int RaceSrvGetHeader(RaceEventHeader* header);
int RaceCliGetHeader(RaceEventHeader* header);
// name: at least 100 bytes.
int RaceSrvGetTrackName(char* name);
int RaceCliGetTrackName(char* name);
int RaceSrvGetTrackLength(float* metres);
int RaceCliGetTrackLength(float* metres);
int RaceSrvGetTimingLines(RaceTimingLinesRecord* lines);
int RaceCliGetTimingLines(RaceTimingLinesRecord* lines);
int RaceSrvGetGridSlots(RaceGridSlotsRecord* slots);
int RaceCliGetGridSlots(RaceGridSlotsRecord* slots);
int RaceSrvGetPitStalls(RacePitStallsRecord* stalls);
int RaceCliGetPitStalls(RacePitStallsRecord* stalls);
// Boards of the first stallCount stalls.
int RaceSrvGetPitBoards(RacePitBoardsRecord* boards);
int RaceCliGetFinishLinePos(float* position);

// ---- Entries ----------------------------------------------------------------

int RaceSrvGetEntryCount(int* count);
int RaceCliGetEntryCount(int* count);
int RaceSrvGetEntryNumber(int index, int* raceNumber);
int RaceCliGetEntryNumber(int index, int* raceNumber);
// Buffers of the RACE_*_SIZE sizes; riderId and tag only the server keeps.
int RaceSrvGetEntryInfo(int raceNumber, char* name, char* bike, char* bikeShort, char* category, uint8_t* riderId,
                        char* tag);
int RaceCliGetEntryInfo(int raceNumber, char* name, char* bike, char* bikeShort, char* category);
int RaceSrvIsEntryPresent(int raceNumber, int* present);
int RaceSrvIsEntryOffTrack(int raceNumber, int* offTrack);
int RaceCliIsEntryOffTrack(int raceNumber, int* offTrack);
int RaceSrvIsEntryFinished(int raceNumber, int sessionType, int* finished);
int RaceCliIsEntryFinished(int raceNumber, int sessionType, int* finished);
int RaceSrvGetEntryStatus(int raceNumber, int sessionType, int* status, int* reason);
int RaceCliGetEntryStatus(int raceNumber, int sessionType, int* status, int* reason);
// 1 when the entry has no stall.
int RaceCliGetEntryStallPos(int raceNumber, float* along, float* lat, float* angle);
int RaceCliFindEntryByPitStall(int stall, int* raceNumber);
// side 0 when the board stands left of the line (lat < 0), else 1.
int RaceCliGetEntryPitBoard(int raceNumber, int* side, float* height, float* along, float* lat);
// Refused while the entry has no timed lap running or was reset this lap.
int RaceCliGetLapStartTime(int raceNumber, float* seconds);

// ---- Penalties (race session of a race weekend) -------------------------------

int RaceCliGetPenaltyCount(int raceNumber, int sessionType, int* count);
int RaceCliGetPenalty(int raceNumber, int sessionType, int index, int* reason, int* lap, int* type, int* seconds);
int RaceCliGetPenaltyTime(int raceNumber, int sessionType, float* seconds);
// pending 1 while a drive-through is not served.
int RaceCliHasPendingDriveThrough(int raceNumber, int* pending);

// ---- Sessions -----------------------------------------------------------------

int RaceSrvGetSessionIndex(int* sessionType);
// The current session and its state; the server's refuses an inactive
// record, the client's answers state 0 on a testing day.
int RaceSrvGetCurrentSession(int* sessionType, int* state);
int RaceCliGetCurrentSession(int* sessionType, int* state);
int RaceSrvIsSessionActive(int sessionType, int* active);
int RaceCliIsSessionActive(int sessionType, int* active);
// 1 while riders may ride for time or position in that session.
int RaceCliIsSessionRunning(int sessionType, int* running);
int RaceSrvGetSessionInfo(int sessionType, RaceSessionInfo* info);
// Minutes of practice, qualifying or warm-up (race weekend only).
int RaceSrvGetSessionLength(int sessionType, int* minutes);
int RaceCliGetSessionLength(int sessionType, int* minutes);
// Those minutes in ms as the session's own clock runs them: worked out in 64
// bits, as a server.ini may set more minutes than an int of ms holds, and
// held at INT_MAX where the session's clock stops; a negative count is 0.
int RaceMinutesToMs(int minutes);
// The time left after elapsed ms of a session of those minutes, held within
// the int of the clock boards, replays and plug-ins that show it.
int RaceTimeLeftMs(int minutes, int elapsed);
int RaceSrvGetRaceLaps(int sessionType, int* laps);
int RaceCliGetRaceLaps(int sessionType, int* laps);
int RaceCliGetSessionClock(int* ms);
int RaceCliGetSessionElapsed(int sessionType, int* ms);
int RaceSrvSetSessionConditions(int sessionType, int weather, float airTemperature, float trackTemperature,
                                float windSpeed, float windDirection);
int RaceCliSetSessionConditions(int sessionType, int weather, float airTemperature, float trackTemperature,
                                float windSpeed, float windDirection);
int RaceSrvGetSessionConditions(int sessionType, int* weather, float* airTemperature, float* trackTemperature,
                                float* windSpeed, float* windDirection);
int RaceCliGetSessionConditions(int sessionType, int* weather, float* airTemperature, float* trackTemperature,
                                float* windSpeed, float* windDirection);
// The race's starting order (50 numbers) once built.
int RaceSrvGetGridOrder(int32_t* order, int* count);
// Race number at grid place (below entryCount) of the race session, beyond 1
// when the place lies past the starting count.
int RaceSrvGetGridEntry(int place, int* raceNumber, int* beyond);
int RaceCliGetGridEntry(int place, int* raceNumber, int* beyond);
// Place in the race's starting order, -1 when absent (0 either way).
int RaceSrvFindGridPosition(int raceNumber, int* place);

// ---- Laps -------------------------------------------------------------------

int RaceSrvGetLapCount(int raceNumber, int sessionType, int* laps);
int RaceCliGetLapCount(int raceNumber, int sessionType, int* laps);
// Lap index with its RACE_LAP_MARKS marks.
int RaceSrvGetLap(int raceNumber, int sessionType, int index, LapRecord* lap, int* marks);
int RaceCliGetLap(int raceNumber, int sessionType, int index, LapRecord* lap, int* marks);
// An all-zero record when there is none.
int RaceSrvGetLastLap(int raceNumber, int sessionType, LapRecord* lap);
int RaceCliGetLastLap(int raceNumber, int sessionType, LapRecord* lap);
// lapNumber 1-based, 0 with a zero record when there is none.
int RaceSrvGetBestLap(int raceNumber, int sessionType, LapRecord* lap, int* lapNumber);
int RaceCliGetBestLap(int raceNumber, int sessionType, LapRecord* lap, int* lapNumber);
int RaceSrvGetBestSectors(int raceNumber, int sessionType, LapRecord* lap);
int RaceCliGetBestSectors(int raceNumber, int sessionType, LapRecord* lap);
int RaceSrvGetBestSector(int raceNumber, int sessionType, int sector, float* seconds);
int RaceCliGetBestSector(int raceNumber, int sessionType, int sector, float* seconds);

// ---- Orders -------------------------------------------------------------------

int RaceSrvFindClassPosition(int raceNumber, int sessionType, int* place);
int RaceCliFindClassPosition(int raceNumber, int sessionType, int* place);
int RaceSrvFindFastestLapPosition(int raceNumber, int sessionType, int* place);
int RaceCliFindFastestLapPosition(int raceNumber, int sessionType, int* place);
int RaceSrvGetClassifiedEntry(int sessionType, int place, int* raceNumber);
int RaceCliGetClassifiedEntry(int sessionType, int place, int* raceNumber);
int RaceSrvGetFastestLapEntry(int sessionType, int place, int* raceNumber);
int RaceCliGetFastestLapEntry(int sessionType, int place, int* raceNumber);
int RaceSrvGetIdealLapEntry(int sessionType, int place, int* raceNumber);
int RaceCliGetIdealLapEntry(int sessionType, int place, int* raceNumber);
int RaceSrvGetSectorRankEntry(int sessionType, int sector, int place, int* raceNumber);
int RaceCliGetSectorRankEntry(int sessionType, int sector, int place, int* raceNumber);

// ---- Either copy, by the event -------------------------------------------------

// The bodies the RaceSrv* and RaceCli* twins above share, for code that
// serves both copies alike (the replay frame). The race laps answer for an
// inactive race too, as the client's do.
int RaceIsEntryOffTrack(const RaceEvent* event, int raceNumber, int* offTrack);
int RaceIsEntryFinished(RaceEvent* event, int raceNumber, int sessionType, int* finished);
int RaceGetEntryStatus(RaceEvent* event, int raceNumber, int sessionType, int* status, int* reason);
int RaceGetSessionLength(const RaceEvent* event, int sessionType, int* minutes);
int RaceGetRaceLaps(RaceEvent* event, int sessionType, int* laps);
int RaceGetLapCount(RaceEvent* event, int raceNumber, int sessionType, int* laps);
int RaceGetLastLap(RaceEvent* event, int raceNumber, int sessionType, LapRecord* lap);
int RaceGetBestLap(RaceEvent* event, int raceNumber, int sessionType, LapRecord* lap, int* lapNumber);
int RaceFindClassPosition(RaceEvent* event, int raceNumber, int sessionType, int* place);
int RaceGetClassifiedEntry(RaceEvent* event, int sessionType, int place, int* raceNumber);

// ---- Contacts (authoritative copy) ------------------------------------------

// Time from the session's start; the array doubles when full.
int RaceSrvAddContact(int sessionType, int networkTime, int raceNumberA, int raceNumberB, float relativeSpeed);
int RaceSrvGetContactCount(int sessionType, int* count);
int RaceSrvGetContact(int sessionType, int index, int* timeMs, int* raceNumberA, int* raceNumberB,
                      float* relativeSpeed);
