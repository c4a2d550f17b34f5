// Services the network layer calls whose own modules are not in the tree yet,
// under the names those modules give them. Each body in net_seams.cpp is the
// least that lets the network layer run; the owning module replaces it and
// takes the declaration into its own header.
#pragma once

// LAN discovery: stores the discovery port and clears the search; per-frame
// work (1 when not open).
int LanSetBasePort(int port);
int LanTick(int elapsedMs);

// Master-server client: stores the port its socket binds; per-frame work
// (1 when not open).
int MstSetBasePort(int port);
int MstTick(int elapsedMs);

// Game server: clears the server record with its default port; per-frame
// work (1 when stopped).
int NetServerClear(int defaultPort);
int NetServerTick(int elapsedMs);

// Game client: default game port and option; per-frame work (1 when idle).
int NetClientSetPort(int port, int option);
int NetClientTick(int elapsedMs);

// Game client and server queries the engine's start-up and overlays read.
void NetClientGetPingHistory(float ratios[10], int roundTrips[10], int offsets[10], int corrections[10]);
int NetClientGetPing(int id, int* ping);
void NetServerGetName(char* out);
