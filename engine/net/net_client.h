// The game client: one connection to one game server, local (the in-program
// server over the loopback socket) or remote (enciphered UDP). It asks for a
// challenge, connects, keeps its network clock in step with the server's in
// 30 ms steps, and carries the reliable channel the server's messages arrive
// on. The record is taken by pointer so that tests and the load tool can run
// several clients in one program; the engine uses the program's own.
//
// Datagrams of the connection (little-endian int32 fields):
//   GETCHALLENGE  -1, 2, 39
//   CONNECTION    -1, 4, 39, game id\0, data version, challenge, password\0, rate, n, client data
//   KEEPALIVE     21                        (states 4-6, every 500 ms)
//   CLOCK         35, client time          (in the world, every 2000 ms)
//   CLIENT_DATA   40, step, followed key, 3 floats, 3 floats, own entities, -1
//   DISCONNECTION 44                        (NET_CLIENT_GOODBYES copies, same bytes)
#pragma once

#include <cstdint>

#include "engine/core/state_codec.h"
#include "engine/net/net_byte_list.h"
#include "engine/net/net_channel.h"
#include "engine/net/net_entity.h"
#include "engine/net/net_world.h"
#include "engine/net/sock.h"

struct BinBuffer;

constexpr int NET_CLIENT_ADDRESSES = 3;
constexpr int NET_CLIENT_RING = 10;
constexpr int NET_CLIENT_SERVER_DATA_SIZE = 400;
constexpr int NET_CLIENT_DATA_MAX = 652;
constexpr int NET_CLIENT_PASSWORD_SIZE = 32;
// An accepted remote client that hears nothing for this long takes its server
// for gone: in the world, or while a block of its own waits for an answer.
constexpr int NET_CLIENT_SILENT_MS = 30000;
// Copies of the leave datagram: one lost goodbye held the rider's slot until
// the server's silence time-out, and the server ignores the spare copies.
constexpr int NET_CLIENT_GOODBYES = 3;
constexpr int NET_LISTED_CLIENTS = 50;
constexpr int NET_OWN_ENTITIES = 3;
constexpr int NET_ENTERING_DATA_SIZE = 100;
// The last GAME_MESSAGE: class, subtype and payload.
constexpr int NET_GAME_MESSAGE_SIZE = 1400;
// The server's message of the day with its NUL.
constexpr int NET_WELCOME_SIZE = 204;
constexpr int NET_CLIENT_POLL_DATA_SIZE = 1000;
constexpr int NET_CLIENT_DATA_MSG_SIZE = 1100;

enum NetClientState {
    NET_CLIENT_NONE = 0,
    NET_CLIENT_CLOSED = 1,
    NET_CLIENT_CHALLENGING = 2,
    NET_CLIENT_CONNECTING = 3,
    NET_CLIENT_WORLD_CHANGED = 5,
    NET_CLIENT_ENTERING = 6,
    NET_CLIENT_IN_WORLD = 7,
};

// Client events (type, a, b, record).
enum NetClientEvent {
    NET_CLI_EV_FINISH = 0,
    NET_CLI_EV_LISTED = 1,
    NET_CLI_EV_ENTERED = 2,
    NET_CLI_EV_DISCONNECT_INFO = 3,
    NET_CLI_EV_CHANGE_ANSWER = 4,
    NET_CLI_EV_CHANGE_COMPLETE = 5,
    NET_CLI_EV_CHANGE_INFO = 6,
    NET_CLI_EV_MAXPING_WARNING = 7,
    NET_CLI_EV_EJECTED = 8,
    NET_CLI_EV_CHAT = 9,
    NET_CLI_EV_DATA = 10,
    NET_CLI_EV_POLL = 11,
    NET_CLI_EV_POLL_ANSWER = 12,
    NET_CLI_EV_WORLD_CHANGED = 13,
    NET_CLI_EV_ENTITY_DATA = 14,
    NET_CLI_EV_WORLD_TILE = 15,
    NET_CLI_EV_CHECK_REQUEST = 16,
    NET_CLI_EV_GAME_MESSAGE = 17,
    NET_CLI_EV_LEAVE_WORLD = 18,
    NET_CLI_EV_RIDER_AIDS = 19,
    NET_CLI_EV_FRAME = 20,
    NET_CLI_EV_FRAME_REST = 21,
};

// For events 9 and 10 record is the received record and a its size:
//   chat: int32 sender (-1 the server), int32 private flag, text and its NUL;
//   data: int32 sender, int32 kind, int32 length, the bytes.
using NetClientCallback = int (*)(int type, int a, int b, const void* record);

// Where a listed client stands; a level includes those above it.
enum NetListedState {
    NET_LISTED_FREE = 0,
    NET_LISTED_CONNECTED = 1,
    NET_LISTED_ENTERED = 2,
};

// The client's copy of one client of the same server.
struct NetListedClient {
    int32_t state; // NetListedState
    int32_t clientId;
    int32_t ping;
    int32_t dataLength;
    uint8_t data[NET_CLIENT_DATA_MAX];
};

// One of the client's own riders, reported in CLIENT_DATA.
struct NetOwnEntity {
    int32_t inUse;
    int32_t key;
    int32_t hasState;
    uint8_t flag;
    alignas(4) uint8_t state[NET_ENTITY_MAX_STATE];
};

struct NetClientPoll {
    int32_t open;
    int32_t creator;
    int32_t id; // 0: none seen yet
    int32_t kind;
    int32_t value;
    int32_t dataLength;
    uint8_t data[NET_CLIENT_POLL_DATA_SIZE];
    int32_t results[3]; // yes, no, passed
    int32_t mayVote;
    int32_t ownVote;
};

struct NetClient {
    int32_t addressCount;
    NetAddress addresses[NET_CLIENT_ADDRESSES];
    int32_t local;
    int32_t challenge;
    NetAddress server;
    int32_t socket;
    uint16_t ownPort;
    ReliableChannel channel;
    int32_t time;
    int32_t networkTime;
    int32_t step;
    int32_t stepDebt;
    int32_t tickRemainder;
    int32_t tickCorrection;
    int32_t pendingSteps;
    int32_t uploadSlices;
    int32_t rate;
    int32_t secondStart;
    int32_t serverDataCount;
    int32_t ratioIndex;
    float ratios[NET_CLIENT_RING];
    int32_t roundTrips[NET_CLIENT_RING];
    int32_t roundTripCount;
    int32_t ownPing;
    int32_t offsetCount;
    int32_t offsets[NET_CLIENT_RING];
    int32_t offsetHistory[NET_CLIENT_RING];
    int32_t correctionCount;
    int32_t corrections[NET_CLIENT_RING];
    int32_t lastClock;
    int32_t lastKeepAlive;
    int32_t state;
    int32_t clientId;
    int32_t privileges;
    int32_t serverDataLength;
    uint8_t serverData[NET_CLIENT_SERVER_DATA_SIZE];
    int32_t clientDataLength;
    uint8_t clientData[NET_CLIENT_DATA_MAX];
    int32_t ownDataLength;
    uint8_t ownData[NET_CLIENT_DATA_MAX];
    NetClientCallback callback;
    int32_t lastHandshake;
    int32_t result[3];
    char password[NET_CLIENT_PASSWORD_SIZE];
    int32_t lastHeard;    // client time of the server's last datagram
    int32_t pendingSince; // client time since which a block waits for its acknowledgement
    int32_t pending;      // 1 while one waits
    int32_t dataChanged;  // new client data since the world changed
    // The replicated entities the server sends and the schema of their
    // states.
    int32_t unpackedSize;
    StateSchema schema;
    NetEntity entities[NET_MAX_ENTITIES];
    NetListedClient listed[NET_LISTED_CLIENTS];
    int32_t viewKey;
    float viewPosition[3];
    float viewDirection[3];
    NetOwnEntity own[NET_OWN_ENTITIES];
    int32_t serverValue; // from SERVER_DATA
    int32_t gameMessageLength;
    uint8_t gameMessage[NET_GAME_MESSAGE_SIZE];
    int32_t enteringLength;
    uint8_t entering[NET_ENTERING_DATA_SIZE];
    int32_t checkAnswer;
    NetByteList checkQueue;   // the game's, sent on entering
    NetByteList checkBuffers; // received
    NetByteList adminBuffers; // received
    NetClientPoll poll;
    char welcome[NET_WELCOME_SIZE];
    int32_t malformed; // messages that broke their layout; ignored
    NetClientWorldRow worldRows[NET_WORLD_ROWS];
    int32_t worldIgnored; // world-data chunks broken or out of range
    int32_t worldDropped; // pending chunks past NET_WORLD_PENDING_CAP
};

// Default game port (the client's port and a server address's when they
// carry none) and the entity sampling option. Returns 0.
int NetClientSetPort(int port, int option);
// The "-clientport" number; 0 = the default game port.
int NetClientSetClientPort(int port);

// Starts the client on record c: packed server addresses (19 zero bytes in
// the first: the in-program server), client data, password, rate. 1 when
// the socket cannot be opened: the client is then closed with
// NET_REFUSE_NO_SOCKET and the port in the extra detail.
int NetClientStartOn(NetClient* c, const uint8_t* packed1, const uint8_t* packed2, const void* clientData,
                     int clientDataLength, const char* password, int rate, NetClientCallback callback);
// One frame of the client with the elapsed ms; 1 when idle (state 0 or 1).
int NetClientTickOn(NetClient* c, int elapsedMs);
// DISCONNECTION, NET_CLIENT_GOODBYES times, unless idle (then 1); state 1.
int NetClientSendDisconnectOn(NetClient* c);
// Disconnects, frees the channel and closes the socket.
int NetClientCloseOn(NetClient* c);
// Closes, raises event 18 and clears the record.
int NetClientDisconnectOn(NetClient* c);
// The summary (0 none, 1 connecting, 2 connected, 3 entering, 4 in the
// world) and the three result fields.
int NetClientGetStateOn(const NetClient* c, int* outState, int* outReason, int* outDetail1, int* outDetail2);

// One message from the server, reliable or not, reader at its id.
int NetClientHandleMessage(NetClient* c, BinBuffer* reader);
// Frees the three byte lists.
void NetClientFreeLists(NetClient* c);

// Samples every entity in use, in slot order, at the network time + offset.
// Returns 0.
int NetClientSampleEntities(NetClient* c, int offsetMs);

// Replaces the client data (up to NET_CLIENT_DATA_MAX bytes, else 1) and
// marks it changed: after a change of world it goes back as READY.
int NetClientSetDataOn(NetClient* c, const void* bytes, int length);

// The program's own client.
NetClient* NetClientDefault();
// EC_NET_CLIENT_START on the program's own client, its port from
// NetClientSetClientPort.
int NetClientStart(const uint8_t* packed1, const uint8_t* packed2, const void* clientData, int clientDataLength,
                   const char* password, int rate, NetClientCallback callback);
int NetClientTick(int elapsedMs);
// Takes what waits for the client's socket off the system (SockDrain), to be
// handled at the next tick: called where a frame spends long between two
// ticks, so that a flood between them cannot overflow the system's buffer.
// How many datagrams were taken.
int NetClientDrain();
int NetClientDisconnect();
int NetClientAbortMismatch();
// EC_NET_CLIENT_SET_DATA on the program's own client.
int NetClientSetData(const void* bytes, int length);
int NetClientGetState(int* outState, int* outReason, int* outDetail1, int* outDetail2);
// The clock statistics of the program's own client for the network overlay.
void NetClientGetPingHistory(float ratios[10], int roundTrips[10], int offsets[10], int corrections[10]);

// EC_NET_SET_PAUSED / EC_NET_IS_PAUSED: the network pause, only while this
// program runs a one-client server; else set answers 1 and read 0.
int NetSetPaused(int flag);
int NetIsPaused();
