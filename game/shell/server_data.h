// The multiplayer client's copy of the server data of the server it joined:
// the track and layout, what the event admits and how it is run. The client
// takes it when the race event header arrives; the race model and the menus
// read it. Kept here because both sides of the game module link the shell.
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

extern ServerData gCliServerData;
