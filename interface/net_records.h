// Records the engine's network layer hands to the game module: one listed
// server, as the master-server list and the LAN search both fill it and the
// server browser reads it, and the live link's state as the game reads it.
#pragma once

#include <cstdint>

// The live race-data link's peer, as EC_LIVE_GET_STATE reports it (a link
// writing to a file counts as started).
enum LivePeerState {
    LIVE_PEER_NONE = 0,
    LIVE_PEER_CONNECTED = 1,
    LIVE_PEER_STARTED = 2,
};

// The client's connection summed up for the game by EC_NET_CLIENT_GET_STATE.
enum NetClientSummary {
    NET_SUMMARY_NONE = 0,       // no connection, or closed after a failure
    NET_SUMMARY_CONNECTING = 1, // asking for a challenge or a connection
    NET_SUMMARY_CONNECTED = 2,  // connected, or waiting for a changed world
    NET_SUMMARY_ENTERING = 3,   // accepted, synchronising the world
    NET_SUMMARY_IN_WORLD = 4,   // the server's data has arrived
};

// Why a connection was refused or ended, as the client reports it beside
// NET_SUMMARY_NONE.
enum NetRefusal {
    NET_REFUSE_GAME = 1,
    NET_REFUSE_FULL = 2,
    NET_REFUSE_PASSWORD = 3,
    NET_REFUSE_BANNED = 4,
    NET_REFUSE_TIMEOUT = 5,
    NET_REFUSE_CHALLENGE = 6,
    NET_REFUSE_MISMATCH = 7,
    // The client's own outcome, never sent: its game socket did not open
    // (another program holds the port); the extra detail is that port.
    NET_REFUSE_NO_SOCKET = 8,
};

// A peer's client data begins with its rider's name, zero-terminated in
// this many bytes (the game's join record), which the server's console
// lines of the network layer name him by.
constexpr int NET_CLIENT_NAME_SIZE = 32;

// The chat allowance a server holds every sender to: this many lines at
// once, then this many a second (the network layer checks that its own
// figures agree). A player's game keeps its lines within it, so that none
// it shows as said is dropped on the way.
constexpr int NET_CHAT_ALLOWANCE_BURST = 8;
constexpr int NET_CHAT_ALLOWANCE_PER_S = 3;

// A mismatch's first detail: the entering check's length (0) or item (1)
// differed, or the game listed what differs, row by row, before the end
// (2: the client's own check, or the server holding a join back for its
// bikes).
enum NetMismatchDetail {
    NET_MISMATCH_LENGTH = 0,
    NET_MISMATCH_ITEM = 1,
    NET_MISMATCH_GAME_LISTED = 2,
};

// What a poll asks: to ban or kick a rider, or a race-control command.
enum NetPollKind {
    NET_POLL_BAN = 1,
    NET_POLL_KICK = 2,
    NET_POLL_COMMAND = 10,
};

// The game's verdict on a newcomer (GE_SRV_CLIENT_CONNECT) that the network
// layer answers as a full server, so that the client says so, rather than
// as a refusal of the game's.
constexpr int NET_GAME_VERDICT_FULL = -2;

constexpr int SERVER_LIST_ADDRESS_SIZE = 19; // the packed address form
constexpr int SERVER_LIST_NAME_SIZE = 66;    // 65 characters and the zero
constexpr int SERVER_LIST_LOCATION_SIZE = 32;
constexpr int SERVER_LIST_HOST_DATA_SIZE = 300;

// One listed server. Offsets: address 0, second address 19, name 38, max
// players 104, players 108, password flag 112, ping 116, location 120, option
// value 152, host data 156, last ping send time 456, ping tries 460.
struct ServerListEntry {
    uint8_t address[SERVER_LIST_ADDRESS_SIZE];
    // A further address of the same server from the master; zero from a LAN
    // search.
    uint8_t secondAddress[SERVER_LIST_ADDRESS_SIZE];
    char name[SERVER_LIST_NAME_SIZE];
    int32_t maxPlayers;
    int32_t players;
    int32_t passwordFlag;
    int32_t ping; // ms; -1 until an answer arrived
    char location[SERVER_LIST_LOCATION_SIZE];
    int32_t option; // the server's rating class
    // The game's description of the event; zero past what the server sent.
    uint8_t hostData[SERVER_LIST_HOST_DATA_SIZE];
    int32_t lastPingSend; // ms on the master client's clock
    int32_t pingTries;
};
static_assert(sizeof(ServerListEntry) == 464, "ServerListEntry layout");
