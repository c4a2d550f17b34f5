// The game's replay: one recording stream holding, every 30 ms tick, what a
// replay shows (bike states, timing, session, weather, track layers, skid
// marks, wakes, particles, contacts) plus marks for sessions, laps and
// contacts, and the ReplayHeader stored as the blob of every ".rpy" file.
// Without a stream every put and get fails quietly (1, nothing recorded).
#pragma once

#include <cstddef>
#include <cstdint>

#include "interface/file_records.h"

struct BikeSetup;
struct BikeTelemetry;

constexpr int RPL_MAX_RIDERS = 50;
constexpr int RPL_NAME_SIZE = 32;
constexpr int RPL_USER_VERSION = 19;
constexpr const char* RPL_STREAM_NAME = "morvale";

// One rider row of the header: [0] the entry's name, [1..7] the rider
// slot's names (bike folder, bike paint, rider model, helmet, helmet paint,
// rider paint, riding style).
struct ReplayRider {
    int32_t inUse;
    char names[8][RPL_NAME_SIZE];
    int32_t raceNumber;
    int32_t leftFlag;     // status -1 has been recorded
    int32_t leftClock;    // clock of the first frame that recorded it
    int32_t timedFlag;    // a classified position has been recorded
    int32_t timedClock;   // clock of the last frame recorded with one
    int32_t leftPending;  // set by the status put, settled at frame end
    int32_t timedPending; // set by the timing put, settled at frame end
};
static_assert(sizeof(ReplayRider) == 288, "rider row of the replay file");
static_assert(offsetof(ReplayRider, names) == 4 && offsetof(ReplayRider, raceNumber) == 260);
static_assert(offsetof(ReplayRider, leftFlag) == 264 && offsetof(ReplayRider, leftClock) == 268);
static_assert(offsetof(ReplayRider, timedFlag) == 272 && offsetof(ReplayRider, timedClock) == 276);
static_assert(offsetof(ReplayRider, leftPending) == 280 && offsetof(ReplayRider, timedPending) == 284);

// The blob of every replay file, written and read as one block.
struct ReplayHeader {
    char track[RPL_NAME_SIZE];  // track folder id
    char layout[RPL_NAME_SIZE]; // "" for none
    int32_t trackCheck1;        // the track surface's check values
    int32_t trackCheck2;
    char paint[RPL_NAME_SIZE]; // track paint file, "" for none
    float skyValue;            // [0, 1): picks the scene's sky
    int32_t gridCount;
    float grid[RPL_MAX_RIDERS][2]; // longitudinal, lateral
    int32_t stallCount;
    float stalls[RPL_MAX_RIDERS][3]; // longitudinal, lateral, angle
    float finishLine;
    float splits[3];
    float speedTrap;
    ReplayRider riders[RPL_MAX_RIDERS];
};
static_assert(sizeof(ReplayHeader) == 15536, "blob of the replay file");
static_assert(offsetof(ReplayHeader, layout) == 32 && offsetof(ReplayHeader, trackCheck1) == 64);
static_assert(offsetof(ReplayHeader, trackCheck2) == 68 && offsetof(ReplayHeader, paint) == 72);
static_assert(offsetof(ReplayHeader, skyValue) == 104 && offsetof(ReplayHeader, gridCount) == 108);
static_assert(offsetof(ReplayHeader, grid) == 112 && offsetof(ReplayHeader, stallCount) == 512);
static_assert(offsetof(ReplayHeader, stalls) == 516 && offsetof(ReplayHeader, finishLine) == 1116);
static_assert(offsetof(ReplayHeader, splits) == 1120 && offsetof(ReplayHeader, speedTrap) == 1132);
static_assert(offsetof(ReplayHeader, riders) == 1136);

enum ReplayChannelId : int {
    RPL_CH_WEATHER = 1,
    RPL_CH_TRACK_WETNESS = 2,
    RPL_CH_TRACK_LAYERS = 3,
    RPL_CH_EVENT_KIND = 4,
    RPL_CH_SESSION = 5,
    RPL_CH_SESSION_DATA = 6,
    RPL_CH_VALUE_7 = 7,
    RPL_CH_RIDER_TIMING = 8,
    RPL_CH_RIDER_EXTRA = 9,
    RPL_CH_RIDER_STATUS = 10,
    RPL_CH_RIDER_VALUE = 11,
    RPL_CH_RIDER_SAMPLES = 12,
    RPL_CH_SKID_QUADS = 13,
    RPL_CH_PARTICLES_A = 14,
    RPL_CH_PARTICLES_B = 15,
    RPL_CH_PARTICLES_C = 16,
    RPL_CH_PARTICLES_D = 17,
    RPL_CH_WAKE = 18,
    RPL_CH_PARTICLES_E = 19,
    RPL_CH_PARTICLES_F = 20,
    RPL_CH_ARRAY_21 = 21,
};

enum ReplayMarkKind : int {
    RPL_MARK_SESSION = 1, // value0: the session
    RPL_MARK_LAP = 2,     // key1 session, key2 rider row; value0 lap, value1 lap time ms
    RPL_MARK_SPAN = 3,    // key1 session; value0 age ms, values 1, 2 race numbers
};

constexpr int RPL_SKID_SLOTS = 4000;
constexpr int RPL_PARTICLES_MAX = 1000;
constexpr int RPL_PARTICLE_BYTES = 36;
constexpr int RPL_WAKE_MAX = 400;
constexpr int RPL_COLLISIONS_MAX = 20;
constexpr int RPL_COLLISION_BYTES = 36;
constexpr int RPL_TRAIL_POINT_BYTES = 88;

// What a file list shows of a replay file.
struct ReplaySummary {
    char track[RPL_NAME_SIZE];
    char layout[RPL_NAME_SIZE];
    int32_t lengthSeconds;
    int32_t creationTime;
};

// The module's stream (0 while there is none) and header.
extern int gRplStream;
extern ReplayHeader gReplayHeader;

// ---- Stream and header ----
// Creates the stream and its channels (the track layer grid only when
// layerWidth and layerHeight are both set) over storeBytes of frame store,
// and fills the header's names, check values, paint and sky value. 1 when
// the stream could not be made (no stream then).
int RplDefine(int storeBytes, const float* trackMin, const float* trackMax, const char* track, const char* layout,
              int trackCheck1, int trackCheck2, int layerWidth, int layerHeight, int tileWidth, int tileHeight,
              const char* paint, float skyValue);
int RplReset();
// The clocks from..to (-1: the whole window) with the header as blob.
int RplSave(const char* path, int from, int to);
// Replaces the stream with the file's; 1 when the file is refused (no
// stream then), REC_FILE_DAMAGED when it is one of this game's replays
// cut short or damaged (logged with its path).
int RplOpen(const char* path);
// The opened stream's track layers against the loaded track's layer size
// (the shape RplDefine is given): 1 when they differ, so the layers' cells
// and tile flags would not be what the track's maps read. 0 also when the
// file recorded no layers.
int RplCheckTrackLayers(int width, int height, int tileWidth, int tileHeight);
// 1 when the file is refused, REC_FILE_DAMAGED when it is one of this
// game's replays cut short or damaged (the summary then empty).
int RplReadHeader(const char* path, ReplaySummary* summary);
// Names the file in the log as a damaged replay; returns REC_FILE_DAMAGED.
int RplLogDamaged(const char* path);
// Out names take 32 bytes each and always come back terminated.
int RplGetNames(char* track, char* layout, int* trackCheck1, int* trackCheck2, char* paint);
int RplGetSkyValue(float* skyValue);
// pairs: count {longitudinal, lateral}; triples: count {.., .., angle}.
// Counts are clamped to 0..50 on the way in and out.
int RplSetStartGrid(int count, const float* pairs);
int RplGetStartGrid(int* count, float* pairs);
int RplSetPitStalls(int count, const float* triples);
int RplGetPitStalls(int* count, float* triples);
int RplSetTrackValues(float finishLine, const float* splits, float speedTrap);
int RplGetTrackValues(float* finishLine, float* splits, float* speedTrap);
int RplGetClock(int* oldest, int* newest);
int RplSeek(int clock);

// ---- Rider rows (0..49) ----
int RplAddRider(int* row, const char* name, const char* bikeFolder, const char* bikePaint, const char* riderModel,
                const char* helmet, const char* helmetPaint, const char* riderPaint, const char* ridingStyle,
                int raceNumber);
int RplClearRider(int row);
int RplCountRiders(int* count);
int RplGetNthRider(int n, int* row);
// names: 8 × 32 bytes, each terminated.
int RplGetRiderNames(int row, int* raceNumber, char (*names)[RPL_NAME_SIZE]);

// ---- Channel puts and gets ----
int RplPutWeather(int code, float windSpeed, float windDirection);
int RplGetWeather(int* code, float* windSpeed, float* windDirection);
// cells: the layer grid; bandFlags: one byte per band of full rows.
int RplPutWetness(float wetness, const uint8_t* cells, const uint8_t* bandFlags);
int RplGetWetness(float* wetness, uint8_t** cells, uint8_t** tileFlags);
int RplPutGroove(const uint8_t* cells, const uint8_t* bandFlags);
int RplGetGroove(uint8_t** cells, uint8_t** tileFlags);
int RplPutMarbles(const uint8_t* cells, const uint8_t* bandFlags);
int RplGetMarbles(uint8_t** cells, uint8_t** tileFlags);
int RplPutEventKind(int kind);
int RplGetEventKind(int* kind);
int RplPutSession(int session, int state, int clock, int boardValue, int leaderLaps, int raceLaps);
int RplGetSession(int* session, int* state, int* clock, int* boardValue, int* leaderLaps, int* raceLaps);
int RplPutSessionData(int pitExitLight, int startLights, const int32_t* raceNumbers);
int RplGetSessionData(int* pitExitLight, int* startLights, int32_t* raceNumbers);
int RplPutValue7(int flagLevel);
int RplGetValue7(int* flagLevel);
// Lap count, best-lap number and position travel as u16; a position other
// than 0 marks the row classified in this frame.
int RplPutRiderTiming(int row, float lastLap, int lapCount, float bestLap, int bestLapNumber, int position,
                      float raceTime, float gap, int lapsBehind, int status, int offTrack, int finished);
int RplGetRiderTiming(int row, float* lastLap, int* lapCount, float* bestLap, int* bestLapNumber, int* position,
                      float* raceTime, float* gap, int* lapsBehind, int* status, int* offTrack, int* finished);
// Twelve words of the 716-byte setup; the get writes only those words.
int RplPutRiderExtra(int row, const void* setup);
int RplGetRiderExtra(int row, void* setup);
// status: the pit-stall index, -1 once the rider has left.
int RplPutRiderStatus(int row, int status);
int RplGetRiderStatus(int row, int* status);
int RplPutRiderValue(int row, int value);
int RplGetRiderValue(int row, int* value);
// slot 0..3999; point: an 88-byte skid-mark trail point.
int RplPutSkidQuad(int slot, const void* point);
// records: count 36-byte particle records, the first 1000 stored.
int RplPutParticles14(const void* records, int count);
int RplPutParticles15(const void* records, int count);
int RplPutParticles16(const void* records, int count);
int RplPutParticles17(const void* records, int count);
int RplPutParticles19(const void* records, int count);
int RplPutParticles20(const void* records, int count);
// records: room for 1000.
int RplGetParticles14(void* records, int* count);
int RplGetParticles15(void* records, int* count);
int RplGetParticles16(void* records, int* count);
int RplGetParticles17(void* records, int* count);
int RplGetParticles19(void* records, int* count);
int RplGetParticles20(void* records, int* count);
// points: count 88-byte water-wake trail points, the first 400 stored.
int RplPutWake(int count, const void* points);
// records: count 36-byte collision records, the first 20 stored.
int RplPutArray21(const void* records, int count);
int RplGetArray21(void* records, int* count);

// The skid and wake records as the files store them, from and back to an
// 88-byte trail point.
void RplSkidFromPoint(uint8_t* record, const void* point);
void RplSkidToPoint(void* point, const uint8_t* record);
void RplWakeFromPoint(uint8_t* record, const void* point);
void RplWakeToPoint(void* point, const uint8_t* record);

// ---- Trails at the playback position ----
// The trail sets the restores draw into (0: none, nothing drawn); the skid
// code names them as it makes and frees its trails.
void RplSetSkidTrail(int trail);
void RplSetWakeTrail(int trail);
// Clears the skid trail and adds every recorded slot that holds a mark.
int RplRestoreSkidMarks();
// Only the skid slots the last seek changed: a mark, or an end of strip.
int RplRestoreSkidMarksPresent();
// Replaces the wake trail with the recorded strips of the frame.
int RplRestoreWake();

// ---- Rider samples ----
// Records the row's sample this frame; nothing when skip is not 0.
int RplEncodeRider(int row, int skip, const BikeTelemetry* telemetry);
// The row's sample at the playback position; all zero (field 0 too) when
// the row has none there.
int RplDecodeRider(int row, BikeTelemetry* telemetry, int standaloneBike, const BikeSetup* setup);

// ---- Frame end and rider ends ----
int RplFlushRiders();
// 1 once the rider's end has left the window: mode 1 its departure, other
// modes its last sample. With no stream nothing holds a rider: 1.
int RplRiderEnded(int row, int mode);
int RplRiderTimingEnded(int row);

// ---- Marks ----
int RplMarkSession(int session);
int RplCountSessionMarks(int* count);
int RplGetSessionMark(int n, int* session, int* clock);
int RplOpenLapMark(int* id, int session, int row);
int RplCloseMark(int id, int value0, int value1);
// A lap time in seconds as a lap mark's second value: the nearest
// millisecond (a float of 83.944 s lies just below 83,944 ms), 0 for a time
// no int holds.
int RplLapMarkMs(float seconds);
int RplCountLapMarks(int* count, int session, int row);
int RplGetLapMark(int n, int session, int row, int* value0, int* value1, int* clock);
int RplMarkSpan(int session, int value0, int value1, int value2);
int RplCountSpanMarks(int* count, int session);
// target: the mark's clock - value0, where the contact happened.
int RplGetSpanMark(int n, int session, int* value1, int* value2, int* target);
