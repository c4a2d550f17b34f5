// The reliable link from a hosting server to one master server: stop and
// wait. One numbered block is in flight, resent every 800 ms until the master
// acknowledges it; only then is the next block packed from the queue. The
// race results that the game reports to master servers travel on it.
//
// Link block (little-endian int32 fields):
//   0x2001, block number, {length L, L bytes} repeated, -1
// The messages and the terminator take at most 1392 bytes, so a link block
// is at most 1400 bytes.
// Link acknowledgement:
//   0x2002, block number
#pragma once

#include <cstdint>

#include "engine/net/sock.h"

struct BinBuffer;

// Messages with their lengths in one block; the terminator follows.
constexpr int NET_LINK_MAX_PAYLOAD = 1388;
constexpr int NET_LINK_MAX_MESSAGE = NET_LINK_MAX_PAYLOAD - 4;
constexpr int NET_LINK_RESEND_MS = 800;
// A master that never answers would let the queue grow for as long as the
// server runs: past this many bytes the oldest whole messages give way.
constexpr int NET_LINK_MAX_QUEUE = 256 * 1024;

struct ReliableLink {
    int32_t socket;
    NetAddress peer;
    int32_t blockNumber; // the block in flight, or the next one; the first is 1
    int32_t blockLength; // bytes of the current block, 0 when none is pending
    uint8_t block[NET_LINK_MAX_PAYLOAD + 4];
    int32_t lastSend; // ms
    // Waiting messages, each {length L, L bytes}; grows in steps of 1000.
    int32_t queueCapacity;
    int32_t queueLength;
    uint8_t* queue;
    int32_t lastReceived; // highest block number received from the peer
    int32_t sendCount;    // sends of the current block
    int32_t dropped;      // queued messages dropped to keep the queue capped
};

// Binds the link to a socket and peer: block number 1, nothing pending.
// Returns 0.
int NetLinkInit(ReliableLink* link, int socket, const NetAddress* peer);

// Appends one message to the queue, first dropping the oldest waiting ones
// (counted) while the queue would pass NET_LINK_MAX_QUEUE. 0; 1 for a
// negative length or one above NET_LINK_MAX_MESSAGE (it could never fit a
// block and would hold the queue back for good), or when memory runs out.
int NetLinkQueue(ReliableLink* link, const void* bytes, int length);

// Packs the next block from the queue when none is pending (it then goes out
// at once), and sends the pending block when 800 ms passed since its last
// send. Returns 0.
int NetLinkUpdate(ReliableLink* link, int nowMs);

// A link block from the peer is acknowledged; 2 when it is new (the reader
// then stands at its first message), 0 when it was seen before. A link
// acknowledgement of the block in flight lets the next one go; 0. Anything
// else: the reader rewound and 1.
int NetLinkReceive(ReliableLink* link, BinBuffer* reader);

// Drops the pending block and the queue and frees the queue. Returns 0.
int NetLinkReset(ReliableLink* link);
