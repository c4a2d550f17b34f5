// The socket table and the loopback queues, shared by the socket layer's
// table file (opening, closing, sending) and its receive file. Nothing
// outside engine/net includes this.
#pragma once

#include <cstdint>

#include "engine/net/sock.h"
#include "engine/net/sock_internal.h"
#include "engine/platform/plat_socket.h"

// Datagrams taken off a UDP socket in one system call and handed out one
// per receive. Room starts small (a client sees a few per frame) and doubles
// while calls come back full, as they do on a busy server.
struct RecvBatch {
    int32_t room;
    int32_t count;
    int32_t next;
    PlatSockDatagram* slots;
    uint8_t* bytes; // room x kSockSlotBytes
};

// Datagrams a held socket has ready to go, enciphered and addressed.
struct SendBatch {
    int32_t holding;
    int32_t count;
    PlatSockDatagram* slots; // kSendRoom, allocated at the first hold
    uint8_t* bytes;          // kSendRoom x kSockSlotBytes
};

// One of the 100 table entries; all zero when free.
struct SockEntry {
    int32_t inUse;
    int32_t kind;
    int32_t system;         // OS descriptor, or the loopback slot
    NetAddress sender;      // last received from (bound address after open)
    NetAddress destination; // where the next send goes
    // This socket's share of the totals, and its longest send.
    int64_t received;
    int64_t sent;
    int32_t largestSent;
    int32_t receiveBuffer; // as the system reports it granted, 0 for loopback
    RecvBatch in;
    SendBatch out;
};

struct LoopDatagram {
    int32_t senderSlot;
    int32_t length;
    uint8_t data[NET_MAX_DATAGRAM];
};

// A loopback slot's first-in first-out queue; room starts at 2 and doubles.
struct LoopSlot {
    int32_t inUse;
    int32_t count;
    int32_t capacity;
    LoopDatagram* queue;
};

constexpr int kSockLoopSlots = 2;
// A datagram's room in the batches: one byte more than the longest allowed
// would do to tell it from a longer one; whole cipher blocks keep it tidy.
constexpr int kSockSlotBytes = NET_MAX_DATAGRAM + 8;

// Global rather than in either file's own block because both reach it on
// every datagram: the table file opens, closes and sends, the receive file
// takes datagrams in (a loopback send fills the queue a receive empties).
// Only what both files touch is here; the rest stays in each file's own
// block. SockInit clears it.
struct SockTable {
    SockEntry entries[SOCK_MAX];
    LoopSlot loop[kSockLoopSlots];
    int64_t received;
    int64_t dropped;
};
extern SockTable gSockTable;

inline bool SockIsCipherKind(int kind)
{
    return kind == SOCK_KIND_UDP6_CIPHER || kind == SOCK_KIND_UDP4_CIPHER;
}

// Inline: every send and receive starts here.
inline SockEntry* SockLookup(int handle)
{
    if (handle < 1 || handle > SOCK_MAX || !gSockTable.entries[handle - 1].inUse) {
        SockSetError(SOCK_ERR_BAD_HANDLE);
        return nullptr;
    }
    return &gSockTable.entries[handle - 1];
}
