// The race-data stream: plain-text records for outside tools, carried by the
// live link to a connected peer or into a file. A record is a run of fields,
// each ended by a line feed, closed by an empty field; it is built in 1000
// bytes and a field that no longer fits is dropped. Records are built only
// while the live link reports its stream open (state 2).
#pragma once

#include <cstdint>

#include "game/race/race_event.h"
#include "game/race/race_notices.h"

constexpr int LIVE_RECORD_SIZE = 1000;

struct LiveRecord {
    char bytes[LIVE_RECORD_SIZE];
    int length;
};

// Starts a record with its word.
void LiveRecordBegin(LiveRecord* r, const char* word);
// Appends one field; a line feed inside becomes a blank. 0, or 1 when the
// field did not fit and was dropped.
int LiveRecordField(LiveRecord* r, const char* text);
int LiveRecordInt(LiveRecord* r, int value);
// value printed with fmt ("%.1f" ...).
int LiveRecordFloat(LiveRecord* r, const char* fmt, float value);
// Closes with the empty field (room for it is always kept). Length.
int LiveRecordEnd(LiveRecord* r);

// Seconds as the stream's integer milliseconds: single-precision product,
// truncated toward zero.
int LiveTimeMs(float seconds);
// Upper-case hex of an id, last byte first, zero bytes at the end skipped.
void LiveRiderIdHex(const uint8_t id[9], char out[19]);

// 1 while the stream is open; options word of the link into *options.
int SrvLiveStreaming(int* options);

// Words of the tables.
const char* LiveSessionWord(int kind, int session);          // null outside the table
const char* LiveStateWord(int kind, int session, int phase); // null: no state field
const char* LiveStatusWord(int status);                      // "" for others
const char* LiveDsqWord(int reason);
const char* LivePenaltyWord(int reason);

// Emitters, each sends its record when the stream is open.
void SrvLiveEmitEvent(const char* category);
void SrvLiveEmitEntry(int row);
void SrvLiveEmitDumpEntry(int raceNumber);
void SrvLiveEmitSession(const RaceSessionInfo* info);
void SrvLiveEmitWeather(int session);
void SrvLiveEmitLap(const RaceLapNotice* n);
void SrvLiveEmitSplit(const RaceSplitNotice* n);
void SrvLiveEmitSpeed(const RaceSpeedNotice* n);
void SrvLiveEmitComm(const RaceCommNotice* n);
void SrvLiveEmitEntryRemove(int raceNumber);
void SrvLiveEmitBestAndLast(int raceNumber, int session);
void SrvLiveEmitDriverStatus(int raceNumber, int status, int reason);
void SrvLiveEmitPenalty(int raceNumber, int index, int type, int seconds, int reason);
void SrvLiveEmitTrack();
void SrvLiveEmitContact(int timeMs, int raceNumberA, int raceNumberB, float speed);
void SrvLiveEmitEnd();
// The periodic records, sent with EngLiveSendPeriodic.
void SrvLiveEmitClassification();
void SrvLiveEmitTrackPositions();

// The master servers' binary messages; length, 0 when not built.
int SrvBuildLapData(uint8_t* out, int size, int row, const LapRecord* lap);
int SrvBuildRaceData(uint8_t* out, int size);
