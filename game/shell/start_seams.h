// Records and calls of later parts of the game module that the game's start,
// frame and exit use, by the names their owners give them. The records are
// laid out whole; each call does the least that lets the start run, and the
// owning module replaces it and takes the declaration into its own header.
#pragma once

#include <cstdint>

// ---- Hosted event settings (race server): the record a server starts with,
// handed whole to the network layer.
struct EventSettings {
    char eventName[100];
    char trackId[32];
    char layoutId[32];
    char trackPaint[32];
    char categoryList[100];
    char allowedBikes[100];
    int32_t damage;
    int32_t dynamicSurfaceDisabled;
    int32_t persistentSurface;
    int32_t realisticWeather;
    int32_t fixedCondition;
    float fixedTrackConditions;
    int32_t fixedTemperature;
    int32_t fixedWindDirection;
    int32_t fixedWindSpeed;
    int32_t forceCockpit;
    int32_t noAids;
    int32_t limitedTyreSets;
    int32_t noPollsDuringRaces;
    int32_t eventKind;
    int32_t quickRace;
    int32_t practiceMinutes;
    int32_t qualifyMinutes;
    int32_t warmupMinutes;
    int32_t sightingLap;
    int32_t warmupLap;
    int32_t raceLength;
    int32_t raceLengthInLaps;
};
static_assert(sizeof(EventSettings) == 484);

// ---- Menus (game/menus): the session set-up handed to the in-program
// server, and the filter the bike choice page shows.
extern EventSettings gSessionSetup;

struct BikeChoiceFilter {
    char trackId[40];
    char layoutId[40];
    char categoryList[100]; // '/'-separated, empty for any
    char bikeList[100];     // '/'-separated, empty for any
};
extern BikeChoiceFilter gBikeChoiceFilter;

// ---- Multiplayer (game/multiplayer): the server the password page asks for.
struct PasswordPageServer {
    char serverName[100];
    char trackId[40];
    char layoutId[40];
    char categoryList[100];
    char bikeList[100];
};
extern PasswordPageServer gPasswordPageServer;

// ---- On-track display (game/ontrack): the list of dash styles.
int HudBuildDashList();
int HudFreeDashList();

// ---- Rider and bike presentation (game/presentation): mode 0 releases the
// models and sounds cached in every bike record.
int BgfxReleaseCatalog(int mode, const char* categoryList, const char* bikeList);
