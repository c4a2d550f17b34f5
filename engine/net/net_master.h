// The master-server addresses a hosting server reports to, the reliable link
// to each, and the stop notices. The list is filled from the game settings;
// the master-server client's listing and the host reports build on it.
#pragma once

#include "engine/net/sock.h"

struct BinBuffer;

constexpr int MST_MAX_SERVERS = 10;

// EC_MST_ADD_SERVER: resolves the text into the next entry (the failure
// address when it does not resolve, still counted). 1 when the list is full.
int MstAddServer(const char* text);
// EC_MST_ENABLE_HOSTING: the running server reports to the masters. 0.
int MstEnableHosting();
int MstSetHosting(int flag);
int MstIsHosting();
// Master address i, or null.
const NetAddress* MstGetAddress(int index);
int MstGetAddressCount();
// Index of the master with that address, or -1.
int MstFindAddress(const NetAddress* address);

// The server's side: links bound to its game socket at open, received
// blocks, their per-step update, and the queues emptied at stop.
int MstBindLinks(int socket);
int MstReceiveLink(int index, BinBuffer* reader);
int MstUpdateLinks(int nowMs);
int MstResetLinks();
// The first report goes out once the server clock passes 9999 ms.
int MstResetReportTime();
// Server stop: SERVERDISCONNECTION to every peer, CLOSE to master 0 while
// hosting. Returns 0.
int MstSendClose();
