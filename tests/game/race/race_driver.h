// Test driver of the race model without a bike: the demo circuit in the
// server's physics world (2), the fake engine passing the track, settings
// and log services through, synthetic riders turned from (centre distance,
// lateral offset, speed) into position samples, and a hook that keeps every
// race notice in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "game/race/race_event.h"

constexpr int RACE_DRIVER_WORLD = 2;
constexpr int RACE_DRIVER_FRAME_MS = 30;
// Front to rear wheel of the synthetic bikes.
constexpr float RACE_DRIVER_WHEELBASE = 1.4f;

// Loads the demo circuit into world 2 and starts the fake engine with the
// track, configuration and random opcodes passed through and the log
// lines kept.
void RaceDriverStart();
void RaceDriverStop();
// The track opcodes pass through unrecorded from here on, for long runs.
void RaceDriverQuiet();
// The generated timing file and the main line's length.
std::string RaceDriverTimingPath();
float RaceDriverLapLength();
// RaceSrvInit on the demo circuit with the capturing hook; its result.
int RaceDriverInitEvent();

// The sample of a bike whose front wheel stands at (distance, lateral) of
// centre line `section` (0 main, 1 pit lane), rear wheel behind it along the
// line, heading along the line. 0, or 1 off the ground.
int RaceDriverPose(int section, float distance, float lateral, float wheels[6], float heading[3]);
// RaceSrvSetEntryPosition with that sample; 0 or 1.
int RaceDriverPlace(int raceNumber, float distance, float lateral, float speed, int section = 0);

// The lines the race model logged since the start, each ended by a newline.
std::string& RaceDriverLog();

// Every notice the event sent since the last clear, in order.
struct RaceDriverNotice {
    int code;
    std::vector<uint8_t> bytes;
    template <typename T> T As() const
    {
        T t{};
        if (bytes.size() == sizeof(T))
            __builtin_memcpy(&t, bytes.data(), sizeof(T));
        return t;
    }
};
int RaceDriverHook(int code, const void* record);
std::vector<RaceDriverNotice>& RaceDriverNotices();
// "1 2 2 3 ..": the codes of the notices kept, for order checks.
std::string RaceDriverNoticeCodes();
