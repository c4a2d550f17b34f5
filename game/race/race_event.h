// The race event record: everything one event knows (header, resume data,
// the track's timing geometry, up to 50 entries with their live position
// state, and the sessions with each entry's laps, penalties and orders). Two
// copies exist, the server's authoritative one and the client's; RaceSrv*
// functions address gRaceSrv, RaceCli* gRaceCli, other Race* functions take
// the record first. One thread; nothing is locked.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_progress.h"

constexpr int RACE_MAX_ENTRIES = 50;
constexpr int RACE_MAX_SLOTS = 50;
constexpr int RACE_MAX_CHECKPOINTS = 50;
constexpr int RACE_MAX_PENALTIES = 5;
constexpr int RACE_SESSION_COUNT = 5;

enum RaceEventKind { RACE_KIND_NONE = 0, RACE_KIND_TESTING_DAY = 1, RACE_KIND_RACE_WEEKEND = 2 };

enum RaceSessionType {
    RACE_SESSION_WAITING = 0,
    RACE_SESSION_PRACTICE = 1,
    RACE_SESSION_TESTING = 1, // the same record slot on a testing day
    RACE_SESSION_QUALIFY = 2,
    RACE_SESSION_WARMUP = 3,
    RACE_SESSION_RACE = 4,
};

// Bit values, so that a set of phases is one mask.
enum RacePhase {
    RACE_PHASE_WAITING = 0,
    RACE_PHASE_RUNNING = 16,
    RACE_PHASE_START_SEQUENCE = 32,   // race
    RACE_PHASE_SESSION_COMPLETE = 32, // practice, qualify, warm-up
    RACE_PHASE_SIGHTING_LAP = 64,
    RACE_PHASE_WARMUP_LAP = 128,
    RACE_PHASE_PRE_START = 256,
    RACE_PHASE_RACE_OVER = 512,
    RACE_PHASE_COMPLETE = 1024,
};

enum RiderStatus { RIDER_STATUS_RUNNING = 0, RIDER_STATUS_DNS = 1, RIDER_STATUS_RET = 2, RIDER_STATUS_DSQ = 3 };

enum DsqReason {
    DSQ_JUMP_START = 0,
    DSQ_TOO_MANY_OFFENCES = 1,
    DSQ_DRIVE_THROUGH_NOT_CLEARED = 2,
    DSQ_DIRECTOR = 3,
};

enum PenaltyType { PENALTY_DRIVE_THROUGH = 0, PENALTY_TIME = 1 };

enum PenaltyReason {
    PENALTY_REASON_JUMP_START = 1,
    PENALTY_REASON_PITLANE_SPEEDING = 2,
    PENALTY_REASON_CUTTING = 3,
};

// ---- Records that travel whole ----------------------------------------------

// The event's header, copied out and sent to clients as it stands.
//   0 kind, 4 name[100], 104 practiceMinutes, 108 qualifyMinutes,
//   112 warmupMinutes, 116 raceLaps, 120 sightingLap, 124 warmupLap
struct RaceEventHeader {
    int32_t kind;
    char name[100];
    int32_t practiceMinutes;
    int32_t qualifyMinutes;
    int32_t warmupMinutes;
    int32_t raceLaps;
    int32_t sightingLap; // only together with warmupLap
    int32_t warmupLap;
};
static_assert(sizeof(RaceEventHeader) == 128, "event header as sent to clients");
static_assert(offsetof(RaceEventHeader, practiceMinutes) == 104, "event header layout");

// What a resumed race weekend carries over from the interrupted one.
//   0 reservedCount, 4 reservedNumbers[50], 204 resumeSession,
//   208 qualifyValid, 212 qualifyOrder[50], 412 qualifyCount, 416 lastSession
struct RaceResumeInfo {
    int32_t reservedCount;
    int32_t reservedNumbers[50];
    int32_t resumeSession;
    int32_t qualifyValid;
    int32_t qualifyOrder[50];
    int32_t qualifyCount;
    int32_t lastSession; // 0 = up to the race
};
static_assert(sizeof(RaceResumeInfo) == 420, "resume record as the caller passes it");
static_assert(offsetof(RaceResumeInfo, qualifyOrder) == 212, "resume record layout");

// One session's state as copied out and as session notices carry it.
//   0 session, 4 state, 8 endClockMs, 12 lengthMs, 16 startTime,
//   20 startingOrder[50], 220 startingCount, 224 startDelayMs
struct RaceSessionInfo {
    int32_t session;
    int32_t state;
    int32_t endClockMs;
    int32_t lengthMs;
    int32_t startTime;
    int32_t startingOrder[50]; // race only
    int32_t startingCount;     // race only
    int32_t startDelayMs;      // race only
};
static_assert(sizeof(RaceSessionInfo) == 228, "session record of the session notices");
static_assert(offsetof(RaceSessionInfo, startingCount) == 220, "session record layout");

// One lap: times in seconds, totalTime from the session's start.
//   0 flags (bit 0 invalid), 4 split[3], 16 lapTime, 20 totalTime, 24 topSpeed
struct LapRecord {
    int32_t flags;
    float split[3];
    float lapTime;
    float totalTime;
    float topSpeed;
};
static_assert(sizeof(LapRecord) == 28, "lap record");

// ---- Timing geometry --------------------------------------------------------

// A line across the track in the coordinates of track line `line`, with its
// two world ends worked out at initialisation.
struct TimingLine {
    int32_t line;
    float along; // distance along the line
    float left;  // lateral offset of endA
    float right; // lateral offset of endB
    float endA[3];
    float endB[3];
};

struct Checkpoint {
    TimingLine line;
    float penalty; // seconds charged when a lap misses it
};

// A pit stall or a grid slot: (along, lat) is the centre of the front edge,
// the rectangle extends backwards by its length.
struct TrackSlot {
    int32_t line;
    float along;
    float lat;
    float angle; // degrees about the vertical
    float corners[4][3];
    float forward[3];
    // 1 once the pose was built on the track; a slot whose track query failed
    // holds nobody (zero corners would hold every point).
    int32_t placed;
};

// ---- Entries ----------------------------------------------------------------

struct RacePositionState {
    int32_t offTrack;
    int32_t onTrackMs;
    int32_t held;
    float position[3];
    float prevPosition[3];
    float heading[3];
    float prevTrackLong, prevTrackLat;
    float trackLong, trackLat;
    float speed;
    float prevSpeed;
    int32_t fallen;
    float wheelA[3], wheelB[3];
    int32_t flags;      // 1 slow or fallen, 4 about to be lapped
    int32_t finishFlag; // 0, 16 or 64
    int32_t resetThisLap;
    int32_t checkpointPassed[RACE_MAX_CHECKPOINTS];
    int32_t noTimedLap;
    float lapStart;
    int32_t raceStartPending;
    int32_t behindFinish;
    int32_t behindSpeedTrap;
    int32_t behindSplit[3];
    int32_t inPitLane;
    float pitTopSpeed;
    // This frame's movement is a placement (the bike put elsewhere), not
    // riding: it crosses lines backward only.
    int32_t placed;
    // How far along the track the bike has honestly come in the lap.
    RaceProgress progress;
    // Milliseconds the rider has been held since his last position, and the
    // length of the last frame: the first position after a hold moves over
    // both.
    int32_t heldMs;
    int32_t lastFrameMs;
    // Metres of track the bike was put ahead since the lap began.
    float skippedMetres;
};

struct RaceEntry {
    char name[40];
    char bike[64];
    char bikeShort[32];
    char category[32];
    uint8_t riderId[9];
    char tag[19];
    int32_t raceNumber;   // 1..99, the key everywhere
    int32_t listPosition; // row in the server's entry list from 1, 0 = none
    int32_t left;
    int32_t pitStall; // client copy: -1 for none
    RacePositionState pos;
};

// ---- Sessions ---------------------------------------------------------------

struct RacePenalty {
    int32_t reason;
    int32_t lap;
    int32_t type;
    int32_t seconds;
    int32_t served;
};

struct RaceContact {
    int32_t timeMs;
    int32_t raceNumberA;
    int32_t raceNumberB;
    float relativeSpeed;
};

struct RaceTiming {
    int32_t status;
    int32_t statusReason;
    int32_t laps;
    int32_t jumpStart;
    int32_t warmupCrossings;
    int32_t finished;
    int32_t bestLap;     // 1-based, 0 = none
    int32_t topSpeedLap; // 1-based
    int32_t bestSectorLap[4];
    int32_t lapCapacity;
    // The race lap in progress went into the rider's own pit stall (a
    // breakdown put there): his way into the pit lane, not a jump. In the
    // room the pointer's alignment leaves.
    int32_t stallPlaced;
    LapRecord* lapRecords; // owned; record `laps` is the lap in progress
    int32_t penaltyCount;
    RacePenalty penalties[RACE_MAX_PENALTIES];
};

struct RaceSession {
    int32_t active;
    int32_t state;
    RaceTiming timing[RACE_MAX_ENTRIES]; // parallel to the event's entries
    int32_t startingOrder[RACE_MAX_ENTRIES];
    int32_t startingCount;
    int32_t startingOrderBuilt;
    int32_t leaderLaps;
    int32_t raceLaps;
    int32_t winnerFinished;
    int32_t sinceWinnerMs;
    int32_t startDelayMs;
    int32_t holdMs;
    int32_t endClockMs;
    int32_t completeHoldMs;
    int32_t startTime;
    int32_t lengthMs;
    int32_t clockMs;
    // Places the orders below hold: the entries there when they were last
    // sorted. Riders who joined after a session ended are not of it.
    int32_t orderCount;
    int32_t classification[RACE_MAX_ENTRIES];
    int32_t fastestLapOrder[RACE_MAX_ENTRIES];
    int32_t idealLapOrder[RACE_MAX_ENTRIES];
    int32_t sectorOrder[4][RACE_MAX_ENTRIES];
    int32_t weather;
    float airTemperature;
    float trackTemperature;
    float windSpeed;
    float windDirection;
    int32_t contactCount;
    int32_t contactCapacity;
    RaceContact* contacts; // owned; doubles when full
};

struct RaceEvent {
    RaceEventHeader header;
    RaceResumeInfo resume;
    int32_t track; // physics world of every track query: 2 server, 1 client
    char trackName[100];
    float trackLength;
    int32_t timeAllowance; // ms
    TimingLine finishLine;
    TimingLine splitLines[3];
    TimingLine speedTrap;
    TimingLine pitIn;
    TimingLine pitOut;
    int32_t stallCount;
    TrackSlot stalls[RACE_MAX_SLOTS];
    int32_t pitBoardLine;
    float pitBoards[RACE_MAX_SLOTS][2];
    float pitBoardHeight;
    int32_t gridSlotCount;
    TrackSlot gridSlots[RACE_MAX_SLOTS]; // slot 0 = pole
    int32_t checkpointCount;
    Checkpoint checkpoints[RACE_MAX_CHECKPOINTS];
    int32_t entryCount;
    RaceEntry entries[RACE_MAX_ENTRIES]; // packed; the rest zero
    RaceSession testing;                 // the testing session of a testing day
    int32_t currentSession;
    int32_t nextSession;
    RaceSession sessions[RACE_SESSION_COUNT];
    int32_t linesChecksum;
};

extern RaceEvent gRaceSrv;
extern RaceEvent gRaceCli;

// The session record of a type: testing day, 0 the waiting session and any
// other type the testing session; race weekend, types 0..4. Null otherwise
// (and always for an event of kind 0).
RaceSession* RaceGetSession(RaceEvent* event, int sessionType);
// Index of the entry with the race number; -1 when none.
int RaceFindEntry(const RaceEvent* event, int raceNumber);
// Frees the lap arrays of the first entryCount timing blocks and the contact
// array, then zero-fills the session.
void RaceClearSessionRecord(RaceEvent* event, RaceSession* session);
// Frees every array the event owns and zero-fills it (an event of kind 0
// keeps no arrays).
void RaceClear(RaceEvent* event);
void RaceSrvClear();
void RaceCliClear();
// Zero-fills the client copy and sets its track world, name and length.
void RaceCliInit(int trackWorld, const char* trackName, float trackLength);

// Timing block of an entry index in a session; null when either is out of
// range.
RaceTiming* RaceTimingOf(RaceEvent* event, RaceSession* session, int entryIndex);
