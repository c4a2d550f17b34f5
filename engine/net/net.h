// The network layer's front door for the engine: start-up (every service's
// port from one base port), the per-frame tick that drives the lag simulation,
// LAN discovery, the master-server client, the server and the client in that
// order, the pause switch, shutdown, the game identity that connection
// requests carry, and this machine's address.
//
// Ports from the base port B (54300): master-server client B; LAN discovery
// and the default game server and client port B + 10; live race-data link and
// remote administration the server port + 10 and + 20.
#pragma once

#include <cstdint>

#include "engine/net/sock.h"

constexpr int NET_BASE_PORT = 54300;
// NetInit's client option, the only one used: entities are sampled at the
// plain network time.
constexpr int NET_CLIENT_OPTION_PLAIN = 0;
constexpr int NET_GAME_ID_SIZE = 100;

// Start-up: the socket layer, then every service's port. Returns 0; services
// report their own failures when their sockets cannot open.
int NetInit(int basePort, int clientOption);
// Closes the socket layer and releases the traffic log. Returns 0.
int NetShutdown();
// One frame's network work with the milliseconds since the last. Returns 0.
int NetTick(int elapsedMs);

// While set, NetTick does nothing at all (not even the lag simulation's clock).
int NetSetPausedFlag(int flag);
int NetGetPausedFlag();

// The game module's identifier (up to 99 characters kept) and data version.
int NetSetGameIdentity(const char* id, int dataVersion);
// outId holds NET_GAME_ID_SIZE characters.
int NetGetGameIdentity(char* outId, int* outDataVersion);

// This machine's first local address, port 0. Returns 0.
int NetGetLocalAddress(NetAddress* outAddress);

// Milliseconds of frame time handed to NetTick since NetInit, paused frames
// included: the time stamp of the traffic log.
int64_t NetGetTime();
