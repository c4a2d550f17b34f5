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

// World-data tiles after the handshake: the snapshots a peer gets on NEW, a
// client's CLIENT_WORLDDATA chunk (reader after the id), the client's
// SERVER_WORLDDATA chunk (reader after the id) and the rows a world change
// unregisters.
struct BinBuffer;
struct NetClient;
int NetServerSendWorldSnapshots(NetPeer* peer);
int NetServerReadClientWorldData(NetPeer* peer, BinBuffer* reader);
int NetClientReadWorldData(NetClient* client, BinBuffer* reader);
int NetClientClearWorldData(NetClient* client);
// A SERVER_WORLDDATA chunk from this server's hub onto the server's own
// registered rows (reader after the id).
int NetServerReadHubWorldData(BinBuffer* reader);
