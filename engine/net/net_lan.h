// LAN discovery: while a search runs, GETINFO goes out as a broadcast to the
// four ports from the LAN port once a second for 5 s, and every server that
// hears it answers with SERVERINFO; up to 8 distinct answering servers are
// listed with the ping measured from the echoed request time.
//
// GETINFO: s32 -1, s32 0, s32 39, s32 the LAN clock (echoed).
// SERVERINFO (the answer): s32 1, s32 echo, name\0, u8 max players,
// u8 players, u8 password, location\0, s32 option, s16 n, n bytes host data.
#pragma once

#include <cstdint>

#include "interface/net_records.h"

struct BinBuffer;

constexpr int LAN_MAX_SERVERS = 8;
constexpr int LAN_BROADCAST_PORTS = 4;
constexpr int LAN_SEARCH_MS = 5000;
constexpr int LAN_BROADCAST_MS = 1000;

// NetInit: the LAN port; the found list and the search forgotten. Returns 0.
int LanSetBasePort(int port);
// EC_LAN_OPEN: the broadcasting socket on the LAN port. 1 when open already
// or the port cannot be bound.
int LanOpen();
// EC_LAN_START_SEARCH: empties the found list and broadcasts from the next
// tick on. 1 when not open.
int LanStartSearch();
// EC_LAN_IS_SEARCHING: 1 while open and searching.
int LanIsSearching();
// EC_LAN_CLOSE: closes the socket; the found list stays readable. Returns 0.
int LanClose();
// EC_LAN_GET_SERVERS: copies found entries first .. first + copied - 1.
// Returns 0.
int LanGetServers(int first, ServerListEntry* outEntries, int maxCount, int* outCopied);
// NetTick: every answer waiting, the clock and the broadcasts. 1 when not
// open.
int LanTick(int elapsedMs);
// A SERVERINFO after its id into out (address, second address and ping left
// zero) and the echoed time: 0, or 1 when a field runs past the datagram or
// the description length is below 0 or above 300 (the answer is ignored).
int LanReadServerInfo(BinBuffer* reader, ServerListEntry* out, int32_t* outEcho);
