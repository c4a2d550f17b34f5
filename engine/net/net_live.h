// The live race-data link: the server streams its race records (the game
// decides what they say) to one outside program over plain UDP, or writes
// them to a file. The program connects with a password and asks for the
// stream with START; reliable records travel numbered and are resent every
// 2 s until acknowledged, periodic ones go once. Runs inside the server's
// receive step and closes when the server stops.
//
// Datagrams are text lines, each ended by a byte 10:
//   from the program  CONNECT password | START a b | ACK sequence |
//                     KEEPALIVE | DISCONNECT
//   from the server   OK game-id data-version | WRONGPASSWORD | FULL | ALIVE |
//                     MSG sequence, records, "" | DATA records, ""
// A record is itself lines ending with an empty line, copied byte for byte.
#pragma once

#include "interface/net_records.h"

#include <cstdint>

enum LiveMode {
    LIVE_MODE_NONE = 0,
    LIVE_MODE_NETWORK = 1,
    LIVE_MODE_FILE = 2,
};

// The longest record: one that fits a datagram with the longest MSG header
// ("MSG", ten digits) and the closing empty line.
constexpr int LIVE_MAX_RECORD = 1399 - 15;
// Records held for a slow program, per queue.
constexpr int LIVE_QUEUE_CAP = 1024 * 1024;
constexpr int LIVE_SILENCE_MS = 60000;
constexpr int LIVE_RESEND_MS = 2000;

// EC_LIVE_OPEN: mode 1 writes the records to the file named by text (options
// = number) and raises the status event; any other mode listens on port
// number (0: the server's port + 10) with text as the password. 1 when the
// link is open already, the file cannot be created or the socket does not
// open (a busy port), else 0.
int LiveOpen(int mode, int number, const char* text);
// EC_LIVE_GET_STATE: LIVE_PEER_STARTED in file mode, else the peer state, and
// the options; both 0 and 1 while closed.
int LiveGetState(int* outState, int* outOptions);
// EC_LIVE_SEND / EC_LIVE_SEND_PERIODIC: one record, written at once in file
// mode, else queued while the program has started. 1 when closed, not
// started, past LIVE_MAX_RECORD, past the queue's cap, or not written.
int LiveSend(const void* bytes, int length);
int LiveSendPeriodic(const void* bytes, int length);
// Forgets the program (queues, sequence and the datagram in flight stay for
// the next one). Returns 0.
int LiveDisconnect();
// Once per server receive step: the waiting datagrams, the silence limit and
// the sending. 1 while closed.
int LiveReceive();
// One datagram from the socket's last sender. Returns 0.
int LiveHandle(int socket, const void* data, int length);
// The server stops: queues freed, socket or file closed, the link closed.
void LiveClose();
// The bound port in network mode, else 0.
int LiveGetPort();
