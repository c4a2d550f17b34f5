// The reliable channel: every message queued on one end arrives exactly once
// and in queue order at the other, over lossy, reordering datagrams. Messages
// are packed into numbered blocks, sent within a byte budget per tick, resent
// every 800 ms until the peer acknowledges them, and delivered strictly in
// block order. The client keeps one channel to its server, the server one per
// client and one for its link to another server.
//
// Block datagram (little-endian int32 fields):
//   0x3001, block number, {length L, L bytes} repeated, -1
// The payload (the messages with their lengths) is at most 1388 bytes, so a
// block datagram is at most 1400 bytes.
// Acknowledgement datagram:
//   0x3002, 1 to 348 block numbers, -1
#pragma once

#include <cstdint>

#include "engine/net/sock.h"

struct BinBuffer;

// Payload bytes of one block.
constexpr int NET_CHANNEL_MAX_PAYLOAD = 1388;
// The longest message: one message with its length alone fills a block.
constexpr int NET_CHANNEL_MAX_MESSAGE = NET_CHANNEL_MAX_PAYLOAD - 4;
// Block numbers one acknowledgement datagram carries (1396 bytes with its
// kind and terminator).
constexpr int NET_CHANNEL_MAX_ACKS = 348;
// Blocks after the last delivered one that a receiver stores and
// acknowledges. A sender under heavy loss stays far below it; anything
// beyond is from a broken or hostile peer and is left for the sender to
// resend, since acknowledging a block that is not kept would lose it.
constexpr int NET_CHANNEL_WINDOW = 1024;
constexpr int NET_CHANNEL_RESEND_MS = 800;
constexpr int NET_CHANNEL_SILENT_MS = 1000;
constexpr int NET_CHANNEL_RATE = 50000;
// Outgoing bytes one channel holds at most, sent or not: 80 s of its rate,
// far above a join's whole synchronisation, so that only a peer that stops
// acknowledging, or a flood its owner let through, reaches it.
constexpr int NET_CHANNEL_QUEUE_MAX = 4 * 1024 * 1024;
// Classes an owner may count its messages by (NetChannelQueueAs), so that
// a bound on what it relays ignores what it says itself.
constexpr int NET_CHANNEL_CLASSES = 2;

// A growable byte buffer of the channel; grows in steps of 1000 bytes and is
// reused, so steady traffic allocates nothing.
struct NetChannelBytes {
    int32_t capacity;
    int32_t length;
    uint8_t* data;
};

// One end of a channel. Zero-filled by its owner before NetChannelInit.
struct ReliableChannel {
    int32_t socket;
    NetAddress peer;
    int32_t blockCounter; // number of the newest block; the first is 2
    int32_t lastHeard;    // owner's clock when the peer was last heard
    // Blocks not yet acknowledged, oldest first, each {payload length,
    // number, last send time (-1 never sent)} and the payload.
    NetChannelBytes outgoing;
    int32_t newestOffset; // offset of the newest block in outgoing
    int32_t rate;         // bytes per second
    // Unspent budget. 64-bit: it grows without limit while little is sent,
    // and a 32-bit carry would wrap after half a day of a quiet connection.
    int64_t budgetCarry;
    // Received blocks not yet fully delivered, in number order, each
    // {payload length, number} and the payload.
    NetChannelBytes incoming;
    int32_t ackCount;
    int32_t ackCapacity;
    int32_t* acks;         // numbers to acknowledge, in arrival order
    int32_t lastDelivered; // number of the last block wholly delivered
    // A message was refused (NET_CHANNEL_QUEUE_MAX, or no memory): the peer
    // misses it, so every later one is refused too, never delivered past
    // the hole, until its owner ends the connection.
    int32_t overflowed;
    // Bytes of the messages queued with each class, sent or not, until their
    // blocks are acknowledged; and the marks that say which blocks hold
    // them, {block number, class, bytes} each, in block order.
    int32_t classBytes[NET_CHANNEL_CLASSES];
    NetChannelBytes classMarks;
};

// Binds the channel to a socket and peer: block counter 1 (the first block
// is number 2), last delivered 1, rate 50000. Returns 0.
int NetChannelInit(ReliableChannel* ch, int socket, const NetAddress* peer);

// Appends one message of length bytes: to the newest block while it has
// never been sent and has room, else to a new block. 0; 1 for a null
// channel, a negative length or one above NET_CHANNEL_MAX_MESSAGE, when the
// outgoing blocks would pass NET_CHANNEL_QUEUE_MAX (overflowed is then set)
// or when memory runs out (nothing is queued then).
int NetChannelQueue(ReliableChannel* ch, const void* bytes, int length);

// NetChannelQueue, the message counted in classBytes[cls] until its block is
// acknowledged (cls outside 0..NET_CHANNEL_CLASSES-1: not counted).
int NetChannelQueueAs(ReliableChannel* ch, const void* bytes, int length, int cls);

// NetChannelQueue for a message that only its newest copy matters of: a
// queued, never-sent message whose first keyLength bytes are the same is
// replaced by this one (in its place while its block has room, else
// removed and this one appended), so a sender repeating itself holds one
// copy of the queue however often it repeats. The same results.
int NetChannelQueueLatest(ReliableChannel* ch, const void* bytes, int length, int keyLength);

// Sends the never-sent blocks and those unacknowledged for 800 ms, oldest
// first, within the rate budget of elapsedMs. Returns 1 without sending when
// the peer has been silent for more than 1000 ms, else 0. Called once per
// 30-ms network tick with elapsed 30.
int NetChannelUpdate(ReliableChannel* ch, int nowMs, int elapsedMs);

// Takes a block or acknowledgement datagram from the peer and returns 0;
// returns 1 with the reader rewound when the datagram is neither (it is then
// an unreliable message). A block is stored when it is new and within the
// window, and acknowledged whenever it is stored, already stored or already
// delivered; a damaged block (a message length that runs outside the
// datagram, no terminator) is neither.
int NetChannelReceive(ReliableChannel* ch, BinBuffer* reader);

// Sends the pending acknowledgements (348 numbers per datagram) and empties
// the list. Returns 0.
int NetChannelSendAcks(ReliableChannel* ch);

// Copies the next message in order into outBytes (capacity bytes;
// NET_CHANNEL_MAX_MESSAGE always suffices) and its length into outLength.
// 0 when one was delivered; 1 when none is ready, or it does not fit (it
// then stays).
int NetChannelNextMessage(ReliableChannel* ch, void* outBytes, int capacity, int* outLength);

// The peer was heard at timeMs. Returns 0.
int NetChannelSetHeard(ReliableChannel* ch, int timeMs);

// Starts the numbering over in both directions, for a peer that bound a
// fresh channel (a repeated connection): block counter and last delivered
// back to 1, outgoing blocks, received blocks and pending acknowledgements
// dropped. Memory is kept. Returns 0.
int NetChannelReset(ReliableChannel* ch);

// Releases the buffers and zeroes their lengths and capacities. Returns 0.
int NetChannelFree(ReliableChannel* ch);
