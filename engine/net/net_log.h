// The vocabulary of game datagrams and the traffic log.
//
// A binary game datagram begins with an int32 (little-endian, like every
// field after it): -1 for a connectionless request, 0x2001/0x2002 for a
// reliable-link block or its acknowledgement, 0x3001/0x3002 for a reliable-
// channel block or its acknowledgement, else a NetMessageId and that message's
// fields. Master-server datagrams begin with a text line instead, live-link
// datagrams have their own form, and enciphered datagrams may end with up to
// 7 bytes 0x0A of padding that readers ignore. There is no length field: a
// datagram is one message or one block. Every value read off the wire is
// checked against NET_MSG_COUNT before it names or dispatches anything.
//
// The traffic log records every datagram sent or received (but the entity
// streams CLIENT_DATA and SERVER_DATA) once NetLogEnable was called; the
// engine writes it to "netlog.txt" and shows its tail in the network overlay.
#pragma once

#include <cstdint>

#include "engine/net/sock.h"

enum NetMessageId : int32_t {
    NET_MSG_GETINFO = 0,
    NET_MSG_SERVERINFO = 1,
    NET_MSG_GETCHALLENGE = 2,
    NET_MSG_CHALLENGE = 3,
    NET_MSG_CONNECTION = 4,
    NET_MSG_CONNECTION_ANSWER = 5,
    NET_MSG_SERVERGETCHALLENGE = 6,
    NET_MSG_SERVERCONNECTION = 7,
    NET_MSG_READY = 8,
    NET_MSG_NEW = 9,
    NET_MSG_FINISH = 10,
    NET_MSG_ADDCHECKBUFFER = 11,
    NET_MSG_ADDADMINBUFFER = 12,
    NET_MSG_ENTERING = 13,
    NET_MSG_PRIVILEGESCHANGE = 14,
    NET_MSG_CHANGEREQUEST = 15,
    NET_MSG_CHANGEANSWER = 16,
    NET_MSG_CHECKENTERING = 17,
    NET_MSG_CHANGECOMPLETE = 18,
    NET_MSG_CHANGEINFO = 19,
    NET_MSG_CLIENTS_LIST = 20,
    NET_MSG_KEEPALIVE = 21,
    NET_MSG_ENTITY_DATA = 22,
    NET_MSG_ENTITY_DESTROY = 23,
    NET_MSG_ENTITY_CLIENTSETDATA = 24,
    NET_MSG_CONNECTION_INFO = 25,
    NET_MSG_ENTERING_INFO = 26,
    NET_MSG_WRONGDATA_END = 27,
    NET_MSG_WRONGDATA_ENDACK = 28,
    NET_MSG_CHAT = 29,
    NET_MSG_CHAT_INFO = 30,
    NET_MSG_DATA = 31,
    NET_MSG_DATA_INFO = 32,
    NET_MSG_CHANGE = 33,
    NET_MSG_READYANSWER = 34,
    NET_MSG_CLOCK = 35,
    NET_MSG_CLOCKSERVER = 36,
    NET_MSG_SERVERPING = 37,
    NET_MSG_SERVERPINGANSWER = 38,
    NET_MSG_MAXPING_WARNING = 39,
    NET_MSG_CLIENT_DATA = 40,
    NET_MSG_SERVER_DATA = 41,
    NET_MSG_CLIENT_WORLDDATA = 42,
    NET_MSG_SERVER_WORLDDATA = 43,
    NET_MSG_DISCONNECTION = 44,
    NET_MSG_DISCONNECTION_INFO = 45,
    NET_MSG_SERVERDISCONNECTION = 46,
    NET_MSG_DROP = 47,
    NET_MSG_EJECTREQUEST = 48,
    NET_MSG_EJECT = 49,
    NET_MSG_SERVERRESTART = 50,
    NET_MSG_GAME_MESSAGE = 51,
    NET_MSG_BOSS_MESSAGE = 52,
    NET_MSG_POLL_CREATE = 53,
    NET_MSG_POLL_INFO = 54,
    NET_MSG_POLL_ANSWER = 55,
    NET_MSG_VOTE = 56,
    NET_MSG_VOTE_INFO = 57,
    NET_MSG_NOP = 58,
    NET_MSG_COUNT = 59,
};

// The second word of a POLL_INFO: the poll opened with its fields, or closed
// with its three results; another kind only repeats the open flag.
enum NetPollInfoKind {
    NET_POLL_OPENED = 0,
    NET_POLL_CLOSED = 1,
};

enum NetPacketKind : int32_t {
    NET_PACKET_CONNECTIONLESS = -1,
    NET_PACKET_LINK_BLOCK = 0x2001,
    NET_PACKET_LINK_ACK = 0x2002,
    NET_PACKET_BLOCK = 0x3001,
    NET_PACKET_ACK = 0x3002,
};

enum NetLogChannel {
    NET_CHANNEL_CLIENT = 0,
    NET_CHANNEL_SERVER = 1,
    NET_CHANNEL_RELIABLE = 2,
    NET_CHANNEL_LAN = 3,
    NET_CHANNEL_MASTER = 4,
    NET_CHANNEL_LIVE = 5,
};

enum NetLogDirection {
    NET_DIR_RECEIVED = 0,
    NET_DIR_SENT = 1,
};

constexpr int NET_LOG_NAME_SIZE = 100;
constexpr int NET_LOG_MAX_BLOCKS = 10;
// Room NetLogFormatLine needs for any record.
constexpr int NET_LOG_LINE_SIZE = 256;

// One logged datagram.
struct NetLogRecord {
    int32_t channel;   // NetLogChannel
    int32_t direction; // NetLogDirection
    int32_t kind;      // first int32 of a binary datagram; 0 for text and live ones
    char name[NET_LOG_NAME_SIZE];
    int32_t length;                        // bytes
    uint8_t peer[NET_PACKED_ADDRESS_SIZE]; // sender or destination, packed; zero for the loopback
    int32_t value;                         // the caller's: 0 received, 1 or a link block's send count sent
    int32_t blockCount;                    // block numbers of a reliable-channel block or acknowledgement
    int32_t blocks[NET_LOG_MAX_BLOCKS];
    int32_t state; // the caller's: its owner's state, -1 for the reliable layers
    int64_t time;  // NetGetTime when logged
};

// The exact name of a message id; null for any value outside 0..58.
const char* NetMessageName(int id);

// Turns the log on for good. Returns 0.
int NetLogEnable();
// Records one datagram right after it was sent or received on that socket.
// 1 at once while the log is off; else 0 (also when the datagram is an entity
// stream and makes no record).
int NetLogPacket(int channel, int direction, int handle, const void* data, int length, int value, int state);
// The log keeps the last NET_LOG_KEPT records: a flood of datagrams from
// anyone must not grow the program's memory. A reader that falls further
// behind finds the older records gone (NetLogFirst says how many).
constexpr int NET_LOG_KEPT = 8192;

// Number of records logged so far, dropped ones included. Returns 0.
int NetLogCount(int* outCount);
// The index of the oldest record still kept (0 until records were dropped).
// Returns 0.
int NetLogFirst(int* outFirst);
// Copies record index (0-based); 0, or 1 when the index is out of range or
// its record was dropped.
int NetLogGet(int index, NetLogRecord* outRecord);
// Turns the log off and frees it (NetShutdown).
void NetLogRelease();

// One line of the traffic log, ended by a line feed:
// "<channel> <name> (<length>) <direction> <peer> | <time>", where direction
// is "<<" for received records, ">> [value]" for sent ones when showValue is
// set, else ">>"; the peer is "a.b.c.d:port" or "[ipv6]:port". Returns out.
char* NetLogFormatLine(const NetLogRecord* record, int showValue, char* out, int size);
