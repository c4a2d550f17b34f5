// The master servers on both sides. A player's game fetches the server list
// page by page from master 0, pings every listed server and asks the master
// to relay hole punches; a hosting server reports its description to every
// master every 30 s, sends race results over a reliable link to each and
// says goodbye at stop. The addresses come from the game settings.
//
// Master datagrams are text lines (a word, then fields, each ended by a line
// feed; binary fields follow their line directly, little-endian):
//   GETLIST / GETLIST2  first entry wanted (1-based)
//   LIST / LIST2        first index; "0" while more pages follow; per entry:
//                       name, address[19], second address[19], u8 players,
//                       u8 max players, u8 password, location, s32 option,
//                       s16 n, n bytes host data; an empty line ends them
//   PING / ECHO         the sender's clock, echoed unchanged
//   PUNCH               target[19], our first local address[19], u16 port
//   ENDPOINT            address[19], address[19] (master to host)
//   HOSTDATA            39, game id, data version, address[19], u8 link mode,
//                       name, u8 players, u8 max, u8 password, location,
//                       s32 option, u16 n, n bytes host data, server info
//   CLOSE               an empty line
#pragma once

#include <cstdint>

#include "engine/net/sock.h"
#include "interface/net_records.h"

struct BinBuffer;

constexpr int MST_MAX_SERVERS = 10;
constexpr int MST_MAX_ENTRIES = 4096;
// An unanswered page is asked for again after this long; a listing ends
// after MST_LIST_MS whatever happened.
constexpr int MST_PAGE_REPEAT_MS = 3000;
constexpr int MST_LIST_MS = 30000;
constexpr int MST_PING_TRIES = 3;
constexpr int MST_PING_REPEAT_MS = 1000;
constexpr int MST_REPORT_MS = 30000;

// ---- Player's side ---------------------------------------------------------

// NetInit: the port the list socket binds; forgets the list, the master
// addresses, their links and the hosting flag. Returns 0.
int MstSetBasePort(int port);
// EC_MST_START_LIST: opens the list socket on the base port. 1 when no
// master is registered, the client is open already or the port cannot be
// bound (logged with the port).
int MstStartList();
// EC_MST_REQUEST_LIST: empties the list and asks master 0 for it again from
// the next tick on (kind 0 GETLIST, 1 GETLIST2). 1 when not open.
int MstRequestList(int kind);
// EC_MST_IS_LISTING: 1 while open and listing.
int MstIsListing();
// EC_MST_GET_SERVERS: copies entries first .. first + copied - 1. Returns 0.
int MstGetServers(int first, ServerListEntry* outEntries, int maxCount, int* outCopied);
// NetTick: one received datagram, the clock, the page requests and the
// pings. 1 when not open.
int MstTick(int elapsedMs);
// Asks master 0 to relay a hole punch towards target for our port. Returns 0.
int MstSendPunch(const NetAddress* target, int port);
// One datagram that reached the list socket from sender. Returns 0.
int MstHandleDatagram(const uint8_t* data, int length, const NetAddress* sender);
// One LIST entry from the reader: 0 read into out, 1 the empty line that
// ends the entries, 2 malformed (a field past the datagram, or a description
// length below 0 or above 300): the page ends there.
int MstReadListEntry(BinBuffer* reader, ServerListEntry* out);

// ---- Host's side -----------------------------------------------------------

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
// Copies of the stop notice each peer gets: it is never acknowledged, and a
// client that loses it learns of the stop only by its silence time-out. The
// client takes the first and ignores the rest.
constexpr int MST_SERVER_GOODBYES = 3;

// Server stop: SERVERDISCONNECTION (MST_SERVER_GOODBYES copies) to every
// peer, CLOSE to master 0 while hosting. Returns 0.
int MstSendClose();
// HOSTDATA to every master through the server's game socket. 1 while not
// hosting or no server runs.
int MstSendHostData();
// Each server step: HOSTDATA once 30 s passed since the last report. 1 while
// not hosting.
int MstHostTick();
// EC_MST_SEND_TO_MASTERS: queues one result message on every master's link.
// 1 while not hosting, or for a length no link block can carry.
int MstSendToMasters(const void* bytes, int length);
// Forgets the master addresses, their links and the hosting flag.
int MstClearServers();
