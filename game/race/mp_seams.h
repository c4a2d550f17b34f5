// What the race model reads of the multiplayer client before it is built, by
// the name it gives it: the client's copy of the server data (the current
// track and layout).
// The bodies in mp_seams.cpp are the least that lets the race model run; the
// multiplayer code replaces them and takes the declarations into its own
// header.
#pragma once

#include <cstdint>

// The 324-byte server data a client receives with its connection answer.
struct ServerData {
    char trackId[32];
    char layoutId[32]; // empty: the track's default layout
    char trackPaint[32];
    char categories[100];
    char allowedBikes[100];
    int32_t damage;
    int32_t dynamicSurfaceDisabled;
    int32_t realisticWeather;
    int32_t forceCockpit;
    int32_t noAids;
    int32_t limitedTyreSets;
    int32_t eventKind;
};
static_assert(sizeof(ServerData) == 324, "server data as the network carries it");

// The client's copy, taken when it builds its race world.
extern ServerData gCliServerData;
