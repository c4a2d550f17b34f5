// Services the network layer calls whose own modules are not in the tree yet,
// under the names those modules give them. Each body in net_seams.cpp is the
// least that lets the network layer run; the owning module replaces it and
// takes the declaration into its own header.
#pragma once

#include "engine/net/sock.h"

// LAN discovery: stores the discovery port and clears the search; per-frame
// work (1 when not open).
int LanSetBasePort(int port);
int LanTick(int elapsedMs);

// Master-server client: stores the port its socket binds; per-frame work
// (1 when not open).
int MstSetBasePort(int port);
int MstTick(int elapsedMs);
// Asks master 0 to relay a hole punch towards target for our port.
int MstSendPunch(const NetAddress* target, int port);
// Host reports: the periodic tick and one report now (1 while not hosting).
int MstHostTick();
int MstSendHostData();

// Server's entity updates and world-data upload: one peer's SERVER_DATA,
// and the upload of one step.
struct NetPeer;
int NetServerSendServerData(NetPeer* peer);
int NetServerSendWorldData();
// Server polls: closes a running poll once its time is up (1 when none runs).
int NetServerClosePoll();
// Live race-data link and remote administration: once per server receive
// step (1 while closed).
int LiveReceive();
int NetAdminReceive();

// Game client query the engine's overlay reads: the ping of a listed client
// (-1: our own).
int NetClientGetPing(int id, int* ping);
