// Calls the race server makes into modules not built yet (replay recording
// and rider presentation's particles), by the names their owners give them.
// The bodies in srv_seams.cpp do nothing; the owning modules replace them.
#pragma once

#include <cstdint>

#include "game/multiplayer/srv_records.h"

// A rider's wheel and exhaust particle emitters (rider presentation).
struct RiderEmitters {
    int32_t handles[8];
};
// 0, or 1 when the catalogue gives the bike no emitters of its own.
int RdrInitEmitters(RiderEmitters* emitters, int bikeIndex);
int RdrLoadExhaust(RiderEmitters* emitters, const char* bikeFolder);
int RdrRemoveEmitters(RiderEmitters* emitters);

// Replay recording: a rider's row (0..49); 1 when the rows are full.
int RplAddRider(int* row, const char* name, const char* bikeId, const char* bikePaint, const char* rider,
                const char* helmet, const char* helmetPaint, const char* suitPaint, const char* ridingStyle,
                int raceNumber);
int RplPutRiderStatus(int row, int value);
// Replay marks and the replay frame of a dedicated server's recording.
int RplOpenLapMark(int* mark, int session, int row);
int RplCloseMark(int mark, int lapCount, int lapTimeMs);
int RplMarkSession(int session);
int RplGetClock(int* first, int* current);
int RplRiderTimingEnded(int row);
int RplClearRider(int row);
int RplPutGroove(const uint8_t* bytes, const uint8_t* rowFlags);
int RplPutMarbles(const uint8_t* bytes, const uint8_t* rowFlags);
int RplPutWetness(float level, const uint8_t* bytes, const uint8_t* rowFlags);
int RplPutSession(int session, int state, int clock, int value, int leaderLaps, int raceLaps);
int RplPutSessionData(int pitExitLight, int startLights, const int32_t* raceNumbers);
int RplPutValue7(int flagLevel);
int RplPutWeather(int condition, float windSpeed, float windDirection);
int RplPutRiderTiming(int row, float lastLap, int laps, float bestLap, int bestLapNumber, int position, float raceTime,
                      float gap, int lapsBehind, int status, int offTrack, int finished);
int RplPutRiderValue(int row, int value);
int RplEncodeRider(int row, int invalid, const void* riderState);
int RplPutRiderExtra(int row, const void* setup);
int RplPutArray21(const void* records, int count);
int RplMarkSpan(int session, int ageMs, int raceNumberA, int raceNumberB);
int RplFlushRiders();

// Particles of a dedicated server's recording (rider presentation).
int PfxUpdateSlot(RiderEmitters* emitters, const void* riderState, float seconds);
int PfxUpdateContacts(int count, const void* summaries);
int PfxUpdateAll(float seconds);

// The replay stream of a session, for the server and the client alike: its
// header (store bytes, track bounds, track and layout, two track check
// values, layer width and height, tile width and height, paint, sky value),
// the grid and pit-board slots (count and slot list), the timing lines
// (finish, three splits, speed trap) and the event kind; saving the clocks
// first..last (-1 for all) to a file, and dropping it.
int RplDefine(int storeBytes, const float* trackMin, const float* trackMax, const char* trackId, const char* layoutId,
              int check1, int check2, int layerWidth, int layerHeight, int tileWidth, int tileHeight, const char* paint,
              float sceneValue);
int RplSetGridSlots(int count, const float* slots);
int RplSetPitBoardSlots(int count, const float* slots);
int RplSetTrackValues(float finishLine, const float* splits, float speedTrap);
int RplPutEventKind(int kind);
int RplReset();
int RplSave(const char* path, int firstClock, int lastClock);
int PfxFreeAll();
