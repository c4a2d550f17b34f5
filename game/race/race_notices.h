// Notices of the authoritative race event: every change the clients must
// mirror and every timing result leaves through one hook that the server
// installs, which forwards the record unchanged as race data. The records are
// wire formats: little-endian 4-byte fields, no padding, unnamed fields 0.
#pragma once

#include <cstddef>
#include <cstdint>

#include "game/race/race_event.h"

enum RaceNotifyCode {
    RACE_NOTIFY_LAP = 1,
    RACE_NOTIFY_LAP_START = 2,
    RACE_NOTIFY_SPLIT = 3,
    RACE_NOTIFY_SPEED = 4,
    RACE_NOTIFY_SESSION = 5,
    RACE_NOTIFY_SESSION_STATE = 6,
    RACE_NOTIFY_COMMUNICATION = 7,
    RACE_NOTIFY_ENTRY_REMOVED = 8,
};

// (code, record valid only during the call); the result is ignored.
typedef int (*RaceNotifyHook)(int code, const void* record);

// The hook of the authoritative event; null sends nothing. Set by
// RaceSrvInit, kept by clearing.
extern RaceNotifyHook gRaceNotifyHook;

// Code 1, an appended lap.
//   0 raceNumber, 4 session, 8 lapFlags, 12 totalTime, 16 lapTime,
//   20 split[3], 32 topSpeed, 36 lapCount
struct RaceLapNotice {
    int32_t raceNumber;
    int32_t session;
    int32_t lapFlags;
    float totalTime;
    float lapTime;
    float split[3];
    float topSpeed;
    int32_t lapCount; // laps after the append
};
static_assert(sizeof(RaceLapNotice) == 40, "lap notice");
static_assert(offsetof(RaceLapNotice, lapCount) == 36, "lap notice layout");

enum { RACE_LAP_START_CLOCK = 0, RACE_LAP_START_BEHIND = 2 };

// Code 2: kind 0 the lap clock starts at time; kind 2 behindFinish changed
// to value.
//   0 raceNumber, 4 session, 8 value, 12 kind, 16 time
struct RaceLapStartNotice {
    int32_t raceNumber;
    int32_t session;
    int32_t value;
    int32_t kind;
    float time;
};
static_assert(sizeof(RaceLapStartNotice) == 20, "lap-start notice");

// Code 3.  0 raceNumber, 4 session, 8 lapCount, 12 split (0..2), 16 time
struct RaceSplitNotice {
    int32_t raceNumber;
    int32_t session;
    int32_t lapCount;
    int32_t split;
    float time; // from the lap's start
};
static_assert(sizeof(RaceSplitNotice) == 20, "split notice");

// Code 4.  0 raceNumber, 4 session, 8 lapCount, 12 speed
struct RaceSpeedNotice {
    int32_t raceNumber;
    int32_t session;
    int32_t lapCount;
    float speed;
};
static_assert(sizeof(RaceSpeedNotice) == 16, "speed notice");

enum {
    RACE_COMM_STATUS = 1,
    RACE_COMM_PENALTY_ADDED = 2,
    RACE_COMM_DRIVE_THROUGH_SERVED = 3,
    RACE_COMM_PENALTY_CHANGED = 4,
};

// Code 7, status and penalty changes of the race session.
//   0 kind, 4 raceNumber, 8 session, 12 status, 16 reason, 20 penaltyIndex,
//   24 penaltyReason, 28 penaltyLap, 32 penaltyType, 36 penaltySeconds
struct RaceCommNotice {
    int32_t kind;
    int32_t raceNumber;
    int32_t session;
    int32_t status;
    int32_t reason;
    int32_t penaltyIndex;
    int32_t penaltyReason;
    int32_t penaltyLap;
    int32_t penaltyType;
    int32_t penaltySeconds;
};
static_assert(sizeof(RaceCommNotice) == 40, "communication notice");

// Code 8 carries the removed entry's race number as one int32_t.
static_assert(sizeof(int32_t) == 4, "entry-removed notice");

// Calls the hook, when one is installed, with code and record.
void RaceNotify(int code, const void* record);

// Builders of the notices, each sent through RaceNotify.
void RaceNotifyLap(int raceNumber, int session, const LapRecord* lap, int lapCount);
void RaceNotifyLapStart(int raceNumber, int session, int kind, int value, float time);
void RaceNotifySplit(int raceNumber, int session, int lapCount, int split, float time);
void RaceNotifySpeed(int raceNumber, int session, int lapCount, float speed);
void RaceNotifyEntryRemoved(int raceNumber);
