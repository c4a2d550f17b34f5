// The settings of a hosted event: filled by the dedicated server from
// server.ini and by the menus' host and offline start pages, handed whole to
// the network layer as the server's session blob and read back at every
// event start, track rotation and server description. It lives in the shell,
// below the menus and the server that fill it, so that the shell's testing
// start fills it too.
#pragma once

#include <cstdint>

// Texts are zero-terminated. Offsets: eventName 0, trackId 100, layoutId 132,
// trackPaint 164, categoryList 196, allowedBikes 296, then 22 four-byte
// fields from 396.
struct EventSettings {
    char eventName[100]; // control bytes and bytes from 128 up are blanks
    char trackId[32];
    char layoutId[32];
    char trackPaint[32];
    char categoryList[100]; // "/"-separated, empty for any
    char allowedBikes[100]; // "/"-separated bike folders, empty for any
    int32_t damage;
    int32_t dynamicSurfaceDisabled;
    int32_t persistentSurface; // groove and marbles survive a return to waiting
    int32_t realisticWeather;
    int32_t fixedCondition;     // 0 clear, 1 cloudy, 2 rain
    float fixedTrackConditions; // wetness 0..1
    int32_t fixedTemperature;   // degrees C
    int32_t fixedWindDirection; // steps of 45 degrees
    int32_t fixedWindSpeed;
    int32_t forceCockpit;
    int32_t noAids;
    int32_t limitedTyreSets;
    int32_t noPollsDuringRaces;
    int32_t eventKind; // EventKind
    int32_t quickRace; // qualify and race only
    int32_t practiceMinutes;
    int32_t qualifyMinutes;
    int32_t warmupMinutes;
    int32_t sightingLap;
    int32_t warmupLap;
    int32_t raceLength;       // laps, or percent of the bikes' race distance
    int32_t raceLengthInLaps; // raceLength counts laps
};
static_assert(sizeof(EventSettings) == 484, "the session blob as the network layer keeps it");

enum EventKind {
    EVENT_OFFLINE_TESTING = 0,
    EVENT_RACE_WEEKEND_ALIAS = 1, // run as a race weekend
    EVENT_RACE_WEEKEND = 2,
    EVENT_TESTING_DAY = 3,
};
