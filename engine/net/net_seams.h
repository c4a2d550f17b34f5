// Services the network layer calls whose own modules are not in the tree yet,
// under the names those modules give them. Each body in net_seams.cpp is the
// least that lets the network layer run; the owning module replaces it and
// takes the declaration into its own header.
#pragma once

#include "engine/net/sock.h"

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
