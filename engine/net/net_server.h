// The game server: one record per program owning a loopback socket (the
// player of this program joins through it) and an enciphered UDP socket, up
// to 50 peers each with its reliable channel, the challenge table, the ban
// ring and the blobs that describe the server to clients and master servers.
// It admits clients (connectionless GETINFO, GETCHALLENGE, CONNECTION),
// routes every datagram that reaches its sockets, and advances in 30 ms
// network steps from the engine's frame tick.
//
// Connectionless answers to clients carry no leading -1:
//   SERVERINFO        1, echo, name\0, u8 max, u8 players, u8 password, location\0, rating, u16 n, host data
//   CHALLENGE         3, challenge
//   CONNECTION_ANSWER 5, 2, refusal, detail
//   CONNECTION_ANSWER 5, 1, id, privileges, server time, rate, n, server data, m, client data
#pragma once

#include <cstdint>

#include "engine/core/log_once.h"
#include "engine/net/net_byte_list.h"
#include "engine/net/net_channel.h"
#include "engine/net/net_entity.h"
#include "engine/net/sock.h"
#include "interface/net_records.h"

struct BinBuffer;

constexpr int NET_MAX_PEERS = 50;
constexpr int NET_PROTOCOL = 39;
constexpr int NET_FIRST_CLIENT_ID = 11;
constexpr int NET_STEP_MS = 30;
constexpr int NET_CHALLENGES = 1024;
constexpr int NET_BANS = 1024;
// A challenge is good for this long after it was handed out.
constexpr int NET_CHALLENGE_LIFE_MS = 10000;
constexpr int NET_PING_SAMPLES = 10;
// Entered peers get a SERVERPING this often.
constexpr int NET_SERVER_PING_MS = 2000;

constexpr int NET_SERVER_NAME_SIZE = 64;
constexpr int NET_PASSWORD_SIZE = 32;
constexpr int NET_LOCATION_SIZE = 32;
constexpr int NET_MOTD_SIZE = 100;
constexpr int NET_SESSION_BLOB_SIZE = 1000;
constexpr int NET_SERVER_DATA_SIZE = 400;
constexpr int NET_SERVER_INFO_SIZE = 300;
constexpr int NET_HOST_DATA_SIZE = 300;
constexpr int NET_CLIENT_DATA_SIZE = 652;
// A BOSS_MESSAGE: its int32 command and the bytes after it.
constexpr int NET_ADMIN_COMMAND_SIZE = 1400;
// DATA addressed to the server.
constexpr int NET_PEER_DATA_SIZE = 1100;
// The blob an ENTERING must match: u8 count, then u8 length and bytes per item.
constexpr int NET_ENTER_CHECK_SIZE = 112;
constexpr int NET_POLL_DATA_SIZE = 1000;
// SERVERPING times a peer may still echo: a slow answer still counts, an
// invented one does not.
constexpr int NET_PING_ECHOES = 4;
// Chat the server relays: what a client's chat entry holds.
constexpr int NET_CHAT_TEXT_MAX = 99;
// A sender's chat, a peer's or the console's: NET_CHAT_BURST lines at once,
// then NET_CHAT_LINES_PER_S a second, well above a person typing or pressing
// the quick-chat keys; past that a line is dropped and counted.
constexpr int NET_CHAT_LINES_PER_S = 3;
constexpr int NET_CHAT_BURST = 8;
// What other peers sent, held in a rider's reliable queue (bytes, sent or
// not), at which more of it stops being relayed to it: chat first, then the
// data one peer sends another. The server's own messages are queued
// whatever it holds.
constexpr int NET_RELAY_CHAT_QUEUE = 16 * 1024;
constexpr int NET_RELAY_QUEUE = 64 * 1024;
// The channel classes those bounds count: only what peers sent, over all
// senders together, never the server's own messages.
constexpr int NET_RELAY_CLASS_CHAT = 0;
constexpr int NET_RELAY_CLASS_DATA = 1;
// Polls: one every minute at most, closed after 15 s.
constexpr int NET_POLL_SPACING_MS = 60000;
constexpr int NET_POLL_LENGTH_MS = 15000;

enum NetPeerState {
    NET_PEER_FREE = 0,
    NET_PEER_CLOSING = 1,
    NET_PEER_CONNECTED = 2,
    NET_PEER_SYNCING = 3,
    NET_PEER_ENTERED = 4,
};

enum NetDropReason {
    NET_DROP_LEFT = 0,
    NET_DROP_TIMEOUT = 1,
    NET_DROP_REFUSED = 2,
    NET_DROP_BANNED = 3,
    NET_DROP_MISMATCH = 4,
    NET_DROP_EJECTED = 5,
};

enum NetBanReason {
    NET_BAN_ADMIN = 0,
    NET_BAN_POLL = 1,
    NET_BAN_PING = 2,
    NET_BAN_CHECK = 3,
};

// Server net events raised through the callback (type, a, b, c).
enum NetServerEvent {
    NET_SRV_EV_START = 0,
    NET_SRV_EV_CONNECT = 2,
    NET_SRV_EV_SYNC = 3,
    NET_SRV_EV_CHANGE_REQUEST = 4,
    NET_SRV_EV_CHANGED = 5,
    NET_SRV_EV_ENTERING = 6,
    NET_SRV_EV_DROP = 7,
    NET_SRV_EV_STOP = 8,
    NET_SRV_EV_POLL = 9,
    NET_SRV_EV_ADMIN = 10,
    NET_SRV_EV_STEP = 11,
    NET_SRV_EV_FRAME = 12,
    NET_SRV_EV_ENTITY_DATA = 13,
    NET_SRV_EV_CLIENT_TILE = 14,
    NET_SRV_EV_DATA = 15,
    NET_SRV_EV_STATUS = 16,
    NET_SRV_EV_HUB_TILE = 17,
    NET_SRV_EV_HUB_MESSAGE = 18,
    NET_SRV_EV_HUB_FRAME = 19,
};

enum NetServerState {
    NET_SERVER_STOPPED = 0,
    NET_SERVER_RUNNING = 3,
};

using NetServerCallback = int (*)(int type, int a, int b, int c);

// The state of this server's admission by a hub (a server with a host
// record); a server without one is ready.
enum NetUpstreamState {
    NET_UPSTREAM_FAILED = 0,
    NET_UPSTREAM_CHALLENGE = 1,
    NET_UPSTREAM_CONNECTING = 2,
    NET_UPSTREAM_SYNCING = 3,
    NET_UPSTREAM_READY = 4,
};
// The upstream handshake gives up at this server time.
constexpr int NET_UPSTREAM_GIVE_UP_MS = 5000;
constexpr int NET_UPSTREAM_REPEAT_MS = 1000;
constexpr int NET_UPSTREAM_KEEPALIVE_MS = 500;

// The optional second record of a server start: a server that also has
// itself admitted by a hub. Addresses are texts ("host" or "host:port"; no
// port means the default game port); the text and the data go with the
// connection request as its password and client data.
struct NetServerHostSettings {
    const char* address1;
    const char* address2;
    const char* text;
    const void* data;
    int32_t dataLength;
};

// What starts a server.
struct ServerSettings {
    int32_t port; // 0: the default game port
    char name[NET_SERVER_NAME_SIZE];
    int32_t maxClients; // cut to 1..50
    int32_t passwordFlag;
    char password[NET_PASSWORD_SIZE];
    int32_t adminPasswordFlag;
    char adminPassword[NET_PASSWORD_SIZE];
    int32_t rate; // bytes/s, 0 = unlimited
    int32_t maxPing;
    int32_t pollsDisabled;
    char location[NET_LOCATION_SIZE];
    int32_t sessionBlobLength;
    uint8_t sessionBlob[NET_SESSION_BLOB_SIZE];
    int32_t ratingClass;
    char motd[NET_MOTD_SIZE];
};

// One connection of the server.
struct NetPeer {
    int32_t clientId;
    int32_t socket;
    NetAddress address; // a loopback address is the player of this program
    int32_t state;      // NetPeerState
    int32_t lastReceive;
    int32_t connectTime;
    int32_t stepsEntered;
    int32_t rate;
    int32_t privileges; // 2 = administrator
    int32_t clientDataLength;
    uint8_t clientData[NET_CLIENT_DATA_SIZE];
    int32_t lastServerPing;
    int32_t pings[NET_PING_SAMPLES]; // newest round trips, written at count mod 10
    int32_t pingCount;
    int32_t ping; // ms
    int32_t lastPingCheck;
    int32_t warnings; // ping warnings; never lowered
    // A scheduled check: the request is due 30 s after next.
    int32_t checkScheduled;
    int32_t checkExpected;
    int32_t checkNext;
    int32_t challenge; // the challenge this record was admitted with
    // A fresh channel takes nothing before the client's first block (NEW):
    // a stale block of an earlier connection from the same port would
    // otherwise be delivered as this one's.
    int32_t channelFresh;
    // Joined again from an address that had a connection before: until its
    // first block, a goodbye from that address is the old connection's.
    int32_t goodbyeGuard;
    int32_t entitySent[NET_MAX_ENTITIES]; // last step each server entity went out; 0 never
    // The entity slots of the last SERVER_DATA's candidates, nearest first:
    // where this step's sort starts, as riders seldom pass each other.
    int32_t nearCount;
    uint8_t nearOrder[NET_MAX_ENTITIES];
    int32_t stateCount;         // CLIENT_DATA datagrams taken
    int32_t adminCommandLength; // the last BOSS_MESSAGE: command and bytes
    uint8_t adminCommand[NET_ADMIN_COMMAND_SIZE];
    int32_t changeDataLength; // the last CHANGEREQUEST
    uint8_t changeData[NET_CLIENT_DATA_SIZE];
    int32_t followedKey; // from CLIENT_DATA
    float view[3];
    float view2[3];
    int32_t enterCheckLength; // set by the game; ENTERING must match it
    uint8_t enterCheck[NET_ENTER_CHECK_SIZE];
    NetByteList checkBuffers; // received with ADDCHECKBUFFER
    int32_t dataKind;         // the last DATA addressed to the server
    int32_t dataLength;
    uint8_t data[NET_PEER_DATA_SIZE];
    int32_t mayVote;
    int32_t vote; // 2 yes, 1 no
    // Times of the SERVERPINGs not yet answered; a slot with its flag clear
    // is spent.
    int32_t pingSent[NET_PING_ECHOES];
    int32_t pingSentLive[NET_PING_ECHOES];
    int32_t pingSentCount;
    // The chat allowance: lines owed, in thousandths, at chatAt; and the
    // episode of lines dropped past it.
    int32_t chatOwed;
    int32_t chatAt;
    LogOnce chatOnce;
    // The same allowance for what it sends that goes to everybody (its
    // client data, its entity data): once a world, from an honest client.
    // What comes past it is held, not lost: the newest data goes out when
    // the allowance has room again (announceHeld: the client data;
    // entitiesHeld: bit slot per entity).
    int32_t relayOwed;
    int32_t relayAt;
    LogOnce relayOnce;
    int32_t announceHeld;
    uint64_t entitiesHeld;
    // A change of world left it to send READY again. Admitted (announced
    // at its admission) or ready again, it is listed to every peer that
    // synchronises from then on, whatever state it has reached itself.
    int32_t awaitingReady;
    // The episode of other riders' chat and data passed over for this one.
    LogOnce passedOnce;
    ReliableChannel channel;
};

// The one poll of the server: the current or the last.
struct NetPoll {
    int32_t running;
    int32_t number; // polls accepted since the server started
    int32_t start;
    int32_t creator;
    int32_t kind; // NetPollKind
    int32_t value;
    int32_t percentage;
    int32_t dataLength;
    uint8_t data[NET_POLL_DATA_SIZE];
};

// ---- Lifecycle -------------------------------------------------------------

// Clears the server record (next client id 11, the default port) and
// empties the challenge table and the ban ring. Returns 0.
int NetServerClear(int defaultPort);
// Opens both sockets and copies the settings. 1 (the port logged, nothing
// left open) when a socket does not open, else 0.
int NetServerOpen(const ServerSettings* settings, NetServerCallback callback);
// EC_NET_SERVER_START: NetServerOpen, hosting off, server event 0, running.
// 1 when the sockets could not open.
int NetServerStart(const ServerSettings* settings, NetServerCallback callback);
// The same with a host record (or none): such a server first has itself
// admitted by the hub and raises event 0 only then; 1 also when neither hub
// address reads as an address or the data does not fit a request.
int NetServerStart(const ServerSettings* settings, const NetServerHostSettings* host, NetServerCallback callback);
// Server-link mode: the UDP socket alone, the name, password, max clients,
// session blob and rating class of the settings. 1 (the port logged) when
// the socket does not open.
int NetServerInitLocal(const ServerSettings* settings, NetServerCallback callback);
// EC_NET_SERVER_START_LOCAL: NetServerInitLocal, hosting off, event 0,
// running. Such a server serves other servers only: it hands clients no
// challenge and admits none.
int NetServerStartLocal(const ServerSettings* settings, NetServerCallback callback);
int NetServerIsLinkMode();
// EC_NET_STOP_SERVER: the stop notices, event 8 (0), everything freed and
// the record cleared. 1 when no server runs.
int NetStopServer();
// EC_NET_SERVER_CHANGE_WORLD: event 8 (1), every peer above state 2 back to
// 2, the session blob replaced, event 0 (time, 1), CHANGE to every peer from
// state 2 on. 1 when the description does not fit the session blob.
int NetServerChangeWorld(const void* description, int length);
// Per-frame work with the elapsed ms; 1 when stopped.
int NetServerTick(int elapsedMs);
// 1 while a server runs.
int NetServerIsRunning();
// 1 while this program runs a server of one client (an offline session).
int NetIsLocalSingleClient();

// ---- Peers -----------------------------------------------------------------

// First used slot with that id / address; 1 when none.
int NetServerFindPeer(NetPeer** outPeer, int clientId);
int NetServerFindPeerByAddress(NetPeer** outPeer, const NetAddress* address);
// Queues the message on every slot in state 3 or 4 but clientId (0: all).
int NetServerSendToOthers(const void* message, int length, int clientId);
// Queues the message on the first slot in state 3 or 4 with that id.
int NetServerSendTo(const void* message, int length, int clientId);
// What peer fromId sent, relayed to the slots in state 3 or 4 other than
// it (toId 0) or to the one of toId, passing over (counted and told) each
// whose reliable queue holds queueLimit bytes or more of relays of the same
// class (NET_RELAY_CHAT_QUEUE for chat, else NET_RELAY_QUEUE). The number
// passed over.
int NetServerRelay(const void* message, int length, int fromId, int toId, int queueLimit);
int NetServerCountEntered();
// Peer slot i (0-based) for tests and the server's own services; null past
// the table.
NetPeer* NetServerGetPeer(int index);
// Queues EJECT and drops the peer (NET_DROP_BANNED with the flag, else
// NET_DROP_EJECTED). 1 for an unknown id or the local player.
int NetServerEject(int clientId, int banFlag);
// Bans the peer's address with the reason, then ejects it with the flag.
// 1 for an unknown id or the local player.
int NetServerBanAndEject(int clientId, int reason);
// Drops the peer: event 7 (id, reason) and DISCONNECTION_INFO to the others;
// a time-out or a leaver is freed at once, others linger closing.
int NetServerDropPeer(NetPeer* peer, int reason);
// EC_NET_SERVER_GRANT_ADMIN: privileges 2, the admin buffers, then
// PRIVILEGESCHANGE; nothing for an administrator or the local player. 1 for
// an unknown id.
int NetServerGrantAdmin(int clientId);

// ---- Check and admin buffers -------------------------------------------------

// EC_NET_SERVER_QUEUE_CHECK_BUFFER / _ADMIN_BUFFER: one entry for every peer
// that sends NEW / every administrator. 1 for a bad length or no memory.
int NetServerQueueCheckBuffer(const void* bytes, int length);
int NetServerQueueAdminBuffer(const void* bytes, int length);
// Appends to the peer's received check buffers; past NET_BYTE_LIST_CAP the
// peer is dropped and 1 returned.
int NetServerStoreCheckBuffer(NetPeer* peer, const void* bytes, int length);
// EC_NET_SERVER_COUNT_CHECK_BUFFERS: entries received from the peer.
int NetServerCountCheckBuffers(int clientId, int* outCount);
// EC_NET_SERVER_GET_CHECK_BUFFER: entry index (from 0) into outBytes and its
// length; 1 for an unknown id or index.
int NetServerGetCheckBuffer(int clientId, int index, void* outBytes, int* outLength);

// ---- Polls -------------------------------------------------------------------

// Closes a running poll 15 s after its start: POLL_INFO with the count to
// every peer in state 3 or 4, then the outcome. 1 when none was closed.
int NetServerClosePoll();

// ---- Services for the game ---------------------------------------------------

// EC_NET_SERVER_BROADCAST_GAME_MESSAGE / _SEND_GAME_MESSAGE: GAME_MESSAGE
// (class, subtype, payload) to every peer in state 3 or 4, or to one. 1 when
// the payload does not fit a message.
int NetServerBroadcastGameMessage(int messageClass, int subtype, const void* payload, int length);
int NetServerSendGameMessage(int clientId, int messageClass, int subtype, const void* payload, int length);
// EC_NET_SERVER_SEND_CHAT_INFO: CHAT_INFO from the server (-1) to everybody
// (target -1) or privately to one peer. 1 while no server runs, and for a
// line held back: the console's lines keep to a peer's chat allowance, and
// past it a line is dropped, counted and told once an episode.
int NetServerSendChatInfo(const char* text, int targetId);
// EC_NET_SERVER_GET_PEER_DATA / _SET_PEER_DATA: the peer's client data
// (NET_CLIENT_DATA_SIZE bytes of room, zeros after the stored ones); the
// setter refuses a longer one with 1.
int NetServerGetPeerData(int clientId, void* outBytes);
int NetServerSetPeerData(int clientId, const void* bytes, int length);
// EC_NET_SERVER_GET_PEER_INFO: the change-request data (652 bytes of room).
int NetServerGetPeerInfo(int clientId, void* outBytes);
// EC_NET_SERVER_SET_PEER_INFO: the entering-check blob of the peer (id 0:
// this server's own entering data); over 112 bytes is refused with 1.
int NetServerSetPeerInfo(int clientId, const void* bytes, int length);
// EC_NET_SERVER_SCHEDULE_CHECK: mode -1 bans, 0 cancels, else schedules
// check requests expecting the value.
int NetServerScheduleCheck(int clientId, int mode, int expected);
// EC_NET_SERVER_GET_ADMIN_COMMAND: the peer's last BOSS_MESSAGE (bytes:
// NET_ADMIN_COMMAND_SIZE of room, zeros after), or with id -1 the poll's
// value and data (NET_POLL_DATA_SIZE of room).
int NetServerGetAdminCommand(int clientId, int* outCommand, void* outBytes);
// EC_NET_SERVER_GET_PEER_DATA_MSG: the last DATA the peer sent the server
// (NET_PEER_DATA_SIZE bytes of room); 1 when none.
int NetServerGetPeerDataMsg(int clientId, int* outKind, int* outLength, void* outBytes);
// EC_NET_SERVER_GET_POLL: the current or last poll (NET_POLL_DATA_SIZE bytes
// of room).
int NetServerGetPoll(int* outCreator, int* outKind, int* outValue, int* outLength, void* outBytes);
// EC_NET_SERVER_SET_PEER_VOTE: may-vote and vote of an entered peer. 0.
int NetServerSetPeerVote(int clientId, int mayVote, int vote);
// The server entity in use with that key. 1 when none.
int NetServerFindEntity(NetEntity** outEntity, int key);

// EC_NET_SERVER_SEND_DATA: DATA (to the hub itself, kind, bytes) on the
// upstream channel. 1 without an admitted upstream or for bytes that do not
// fit a message.
int NetServerSendData(int kind, const void* bytes, int length);
// EC_NET_SERVER_GET_GAME_MESSAGE: the last GAME_MESSAGE from the hub (the
// payload: NET_CHANNEL_MAX_MESSAGE bytes of room); zeros and nothing copied
// while none came. 0.
int NetServerGetGameMessage(int* outClass, int* outSubtype, void* outPayload);
// EC_NET_GET_STATE: 0 failed, 1 connecting, 2 admitted, 3 ready (also
// without an upstream), then the kept outcome: reason (5 a handshake
// time-out, or the hub's refusal or DROP), value and detail. 0.
int NetGetState(int* outState, int* outReason, int* outValue, int* outDetail);
// The upstream state (NetUpstreamState).
int NetUpstreamState();

// ---- Bans ------------------------------------------------------------------

// Writes row (count mod 1024). Returns 0.
int NetServerBan(const NetAddress* address, int reason);
// 1 with the row's reason when the address's IP is banned, else 0.
int NetServerIsBanned(const NetAddress* address, int* outReason);

// ---- Blobs and queries -------------------------------------------------------

// Setters refuse bytes longer than their field with 1.
int NetServerSetServerData(const void* bytes, int length);
int NetServerSetServerInfo(const void* bytes, int length);
int NetServerSetHostData(const void* bytes, int length);
// Copies the session blob (NET_SESSION_BLOB_SIZE bytes of room).
int NetServerGetServerData(void* outBytes);
// Copies what a parent server sent about itself (NET_SERVER_INFO_SIZE bytes
// of room); without one nothing is copied. Returns 0.
int NetServerGetServerInfo(void* outBytes);
int NetServerGetOption(int* outValue);
// Copies the server name (NET_SERVER_NAME_SIZE bytes of room).
void NetServerGetName(char* outText);
int NetServerGetTime();

// ---- Entities --------------------------------------------------------------
// 50 slots, key = slot + 1. The table is usable from a successful
// NetServerSetStateSchema to the next change of world or stop; every entity
// call on an unusable table or an unknown key answers 1 and sends nothing.

// EC_NET_SERVER_SET_STATE_SCHEMA: builds the server's schema (the track
// bounds are the game's business). 1 when the description does not build
// whole or its states do not fit an entity.
int NetServerSetStateSchema(const float* boundsMin, const float* boundsMax, const int* words, const float* params,
                            int count);
// EC_NET_SERVER_ALLOC_ENTITY: the first free slot for owner; its data goes
// to every peer in state 3 or 4 but the owner. outKey 0 and 1 when full.
int NetServerAllocEntity(int* outKey, int ownerClientId);
// EC_NET_SERVER_DESTROY_ENTITY: removal to every peer in state 3 or 4 but
// the owner; the slot and the peers' sent marks for it cleared.
int NetServerDestroyEntity(int key);
// EC_NET_SERVER_GET_ENTITY: sample valid is 0 first; active (the owner's
// word that it has a state, kept across a hole in its states) and valid
// (this step's sample), and when valid the flag, the sampled state and (when
// asked) the estimated acceleration and world-frame angular velocity.
int NetServerGetEntity(int key, int* outActive, int* outSampleValid, uint8_t* outFlag, void* outState,
                       float* outAcceleration, float* outAngularVelocity);
// EC_NET_SERVER_SET_ENTITY_STATE: the server's own state of the entity,
// packed for SERVER_DATA at the current step.
int NetServerSetEntityState(int key, int hasState, int flag, const void* state);
// EC_NET_SERVER_GET_ENTITY_DATA: the entity's data (NET_ENTITY_DATA_SIZE
// bytes of room).
int NetServerGetEntityData(int key, int* outLength, void* outBytes);
// EC_NET_SERVER_SET_ENTITY_OPTION: the value sent with every SERVER_DATA.
int NetServerSetEntityOption(int value);
// The entity with that key in use, or null; for the server's own messages.
NetEntity* NetServerGetEntityByKey(int key);

// ---- Receiving -------------------------------------------------------------

// The connectionless dispatcher; the reader stands after the -1.
int NetServerHandleConnectionless(int socket, BinBuffer* reader);
// A hub admitting a server: SERVERCONNECTION, reader after the id. 0 when a
// record was created or refreshed, else 1.
int NetServerHandleServerConnection(BinBuffer* reader, int socket);
// The challenge for an address, creating a row when needed.
int NetServerGetChallenge(const NetAddress* address);
// A peer's unreliable datagram or reliable message, reader at the id.
int NetServerHandleMessage(NetPeer* peer, BinBuffer* reader);
// Routes one datagram received on socket (sender: the socket's last sender).
int NetServerHandleMaster(int socket, const void* data, int length);

// Internal to the network layer: the master routing and the stop notices.
int NetServerGetUdpSocket();
int NetServerIsLimited(const NetAddress* address);
