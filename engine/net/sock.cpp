// The socket table: opening and closing sockets, sending (one by one or
// held for a batch), the loopback queues' sending end, addresses and totals.
#include "engine/net/sock.h"

#include <cstring>

#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"
#include "engine/net/sock_internal.h"
#include "engine/net/sock_table.h"
#include "engine/platform/plat_log.h"

SockTable gSockTable;

namespace {

// A held socket sends when this many are waiting, or at the flush.
constexpr int kSendRoom = 64;

struct SockState {
    int initialized;
    int error;
    NetAddress local[SOCK_MAX_LOCAL_ADDRESSES];
    int localCount;
    int64_t sent;
    // Room for a datagram padded to whole cipher blocks.
    uint8_t sendBuffer[NET_MAX_DATAGRAM + 8];
};
SockState sSock;
// Outside sSock, which SockInit clears: said once a process.
int sSaidSmallBuffer;

bool IsIpv6Kind(int kind)
{
    return kind == SOCK_KIND_UDP6 || kind == SOCK_KIND_UDP6_CIPHER;
}

void CountSent(SockEntry* e, int padded)
{
    e->sent += padded;
    if (padded > e->largestSent)
        e->largestSent = padded;
}

int FreeEntry()
{
    for (int i = 0; i < SOCK_MAX; ++i) {
        if (!gSockTable.entries[i].inUse)
            return i + 1;
    }
    return -1;
}

void LoopClear(int slot)
{
    // A loopback socket's system number is its slot: a wrong one would clear
    // memory behind the table.
    MRV_ASSERT(slot >= 0 && slot < kSockLoopSlots);
    MemFree(gSockTable.loop[slot].queue);
    memset(&gSockTable.loop[slot], 0, sizeof(gSockTable.loop[slot]));
}

int OpenLoop()
{
    int slot = 0;
    while (slot < kSockLoopSlots && gSockTable.loop[slot].inUse)
        ++slot;
    if (slot == kSockLoopSlots)
        return -1;
    int handle = FreeEntry();
    if (handle < 0)
        return -1;
    gSockTable.loop[slot].inUse = 1;
    SockEntry* e = &gSockTable.entries[handle - 1];
    memset(e, 0, sizeof(*e));
    e->inUse = 1;
    e->kind = SOCK_KIND_LOOPBACK;
    e->system = slot;
    e->sender.loopback = SOCK_KIND_LOOPBACK;
    e->destination.loopback = SOCK_KIND_LOOPBACK;
    return handle;
}

int OpenUdp(uint16_t port, int kind)
{
    if (kind != SOCK_KIND_UDP6 && kind != SOCK_KIND_UDP4 && kind != SOCK_KIND_UDP6_CIPHER &&
        kind != SOCK_KIND_UDP4_CIPHER) {
        sSock.error = SOCK_ERR_BAD_KIND;
        return -1;
    }
    int handle = FreeEntry();
    if (handle < 0)
        return -1;
    int family = IsIpv6Kind(kind) ? 6 : 4;
    int fd;
    uint16_t bound;
    if (PlatSockOpenUdp(family, port, &fd, &bound) != 0) {
        sSock.error = SOCK_ERR_SOCKET;
        return -1;
    }
    SockEntry* e = &gSockTable.entries[handle - 1];
    memset(e, 0, sizeof(*e));
    e->inUse = 1;
    e->kind = kind;
    e->system = fd;
    // The system's default buffer (about 200 KB) holds a few hundred
    // datagrams: a burst of a crowd, or a flood between two frames of a
    // slow client, overflows it and the socket drops the server's own
    // datagrams or a rider's join with the rest.
    e->receiveBuffer = PlatSockSetReceiveBuffer(fd, SOCK_RECEIVE_BUFFER);
    if (e->receiveBuffer < SOCK_RECEIVE_BUFFER && !sSaidSmallBuffer) {
        sSaidSmallBuffer = 1;
        PlatLogError("network: the system grants a receive buffer of %d KB where %d KB were asked "
                     "(net.core.rmem_max); a flood of datagrams may crowd out the game's own",
                     e->receiveBuffer / 1024, SOCK_RECEIVE_BUFFER / 1024);
    }
    e->sender.family = family == 6 ? NET_FAMILY_IPV6 : NET_FAMILY_IPV4;
    e->sender.port = bound;
    if (family == 4) {
        // IPv4 sockets start out broadcasting on their own port.
        e->destination.family = NET_FAMILY_IPV4;
        memset(e->destination.ip, 0xff, 4);
        e->destination.port = bound;
    }
    return handle;
}

int LoopSend(SockEntry* e, int length)
{
    int target = e->destination.family;
    if (e->destination.loopback != SOCK_KIND_LOOPBACK || target < 0 || target >= kSockLoopSlots ||
        !gSockTable.loop[target].inUse)
        return -1;
    LoopSlot* slot = &gSockTable.loop[target];
    if (slot->count == slot->capacity) {
        int capacity = slot->capacity ? slot->capacity * 2 : 2;
        void* grown = MemRealloc(slot->queue, capacity * static_cast<int>(sizeof(LoopDatagram)));
        if (!grown)
            return -1;
        slot->queue = static_cast<LoopDatagram*>(grown);
        slot->capacity = capacity;
    }
    LoopDatagram* d = &slot->queue[slot->count++];
    d->senderSlot = e->system;
    d->length = length;
    memcpy(d->data, sSock.sendBuffer, static_cast<size_t>(length));
    return length;
}

void BatchRelease(SockEntry* e)
{
    MemFree(e->in.slots);
    MemFree(e->in.bytes);
    MemFree(e->out.slots);
    MemFree(e->out.bytes);
    memset(&e->in, 0, sizeof(e->in));
    memset(&e->out, 0, sizeof(e->out));
}

// Sends what a held socket has waiting, in order; each datagram the system
// refuses is lost alone, as a single send's would be. How many were lost.
int SendBatchFlush(SockEntry* e)
{
    SendBatch* b = &e->out;
    int lost = 0;
    for (int i = 0; i < b->count;) {
        const int n = PlatSockSendMany(e->system, b->slots + i, b->count - i);
        if (n <= 0) {
            ++lost;
            ++i;
            continue;
        }
        for (int k = i; k < i + n; ++k) {
            sSock.sent += b->slots[k].length;
            CountSent(e, b->slots[k].length);
        }
        i += n;
    }
    b->count = 0;
    return lost;
}

// Queues the datagram of the send buffer on a held socket.
void SendBatchQueue(SockEntry* e, int padded, const PlatSockAddr* to)
{
    SendBatch* b = &e->out;
    if (b->count == kSendRoom)
        SendBatchFlush(e);
    PlatSockDatagram* d = &b->slots[b->count];
    d->data = b->bytes + static_cast<size_t>(b->count) * kSockSlotBytes;
    d->length = padded;
    d->capacity = kSockSlotBytes;
    d->addr = *to;
    memcpy(d->data, sSock.sendBuffer, static_cast<size_t>(padded));
    ++b->count;
}

// The setters and getters of an entry's two addresses.
int PutAddress(int handle, const NetAddress* address, NetAddress SockEntry::*field)
{
    SockEntry* e = SockLookup(handle);
    if (!e)
        return 0;
    if (!address) {
        sSock.error = SOCK_ERR_NULL;
        return 0;
    }
    e->*field = *address;
    return 1;
}

int TakeAddress(int handle, NetAddress* outAddress, NetAddress SockEntry::*field)
{
    if (outAddress)
        memset(outAddress, 0, sizeof(*outAddress));
    SockEntry* e = SockLookup(handle);
    if (!e)
        return 0;
    if (!outAddress) {
        sSock.error = SOCK_ERR_NULL;
        return 0;
    }
    *outAddress = e->*field;
    return 1;
}

} // namespace

void SockSetError(int error)
{
    sSock.error = error;
}
int SockGetError()
{
    return sSock.error;
}

int SockInit()
{
    if (sSock.initialized)
        SockShutdown();
    memset(&sSock, 0, sizeof(sSock));
    memset(&gSockTable, 0, sizeof(gSockTable));
    SockCipherInit();
    PlatSockAddr local[SOCK_MAX_LOCAL_ADDRESSES];
    int count = PlatSockLocalAddresses(local, SOCK_MAX_LOCAL_ADDRESSES);
    for (int i = 0; i < count; ++i)
        SockFromPlat(&local[i], &sSock.local[i]);
    sSock.localCount = count;
    if (count == 0) {
        NetAddress* a = &sSock.local[0];
        a->family = NET_FAMILY_IPV4;
        a->ip[0] = 127;
        a->ip[3] = 1;
        a->valid = 1;
        sSock.localCount = 1;
    }
    SockSimReset();
    sSock.initialized = 1;
    return 1;
}

void SockShutdown()
{
    for (int i = 0; i < SOCK_MAX; ++i) {
        if (gSockTable.entries[i].inUse)
            SockClose(i + 1);
    }
    for (int slot = 0; slot < kSockLoopSlots; ++slot)
        LoopClear(slot);
    SockSimReset();
    sSock.initialized = 0;
}

int SockOpen(uint16_t port, int kind)
{
    if (!sSock.initialized) {
        sSock.error = SOCK_ERR_SOCKET;
        return -1;
    }
    if (kind == SOCK_KIND_LOOPBACK)
        return OpenLoop();
    return OpenUdp(port, kind);
}

int SockClose(int handle)
{
    SockEntry* e = SockLookup(handle);
    if (!e)
        return 0;
    SockSimRelease(handle);
    if (e->kind == SOCK_KIND_LOOPBACK) {
        LoopClear(e->system);
    } else {
        // What the socket held goes out before it closes, as it would have
        // without the hold.
        SendBatchFlush(e);
        PlatSockClose(e->system);
    }
    BatchRelease(e);
    memset(e, 0, sizeof(*e));
    return 1;
}

int SockSend(int handle, const void* data, int length)
{
    SockEntry* e = SockLookup(handle);
    if (!e)
        return -1;
    if (!data) {
        sSock.error = SOCK_ERR_NULL;
        return -1;
    }
    if (length < 0 || length > NET_MAX_DATAGRAM)
        return -1;
    memcpy(sSock.sendBuffer, data, static_cast<size_t>(length));
    int padded = length;
    if (SockIsCipherKind(e->kind)) {
        // Pad to whole blocks with line feeds, so that text datagrams only
        // gain empty lines.
        while (padded % 8 != 0)
            sSock.sendBuffer[padded++] = 0x0a;
        SockEncipher(sSock.sendBuffer, padded);
    }
    if (e->kind == SOCK_KIND_LOOPBACK) {
        if (LoopSend(e, padded) < 0)
            return -1;
        sSock.sent += padded;
        CountSent(e, padded);
        return length;
    }
    NetAddress to = e->destination;
    if (IsIpv6Kind(e->kind))
        SockMapToIpv6(&e->destination, &to);
    PlatSockAddr plat;
    if (!SockToPlat(&to, &plat))
        return -1;
    if (e->out.holding) {
        SendBatchQueue(e, padded, &plat);
        return length;
    }
    if (PlatSockSendTo(e->system, sSock.sendBuffer, padded, &plat) != padded)
        return -1;
    sSock.sent += padded;
    CountSent(e, padded);
    return length;
}

int SockHoldSends(int handle)
{
    SockEntry* e = SockLookup(handle);
    if (!e)
        return 0;
    if (e->kind == SOCK_KIND_LOOPBACK || e->out.holding)
        return 1;
    SendBatch* b = &e->out;
    if (!b->slots) {
        b->slots = static_cast<PlatSockDatagram*>(MemAlloc(kSendRoom * static_cast<int>(sizeof(PlatSockDatagram))));
        b->bytes = static_cast<uint8_t*>(MemAlloc(kSendRoom * kSockSlotBytes));
        if (!b->slots || !b->bytes) {
            // Without room the sends go one by one, as they always could.
            MemFree(b->slots);
            MemFree(b->bytes);
            b->slots = nullptr;
            b->bytes = nullptr;
            return 1;
        }
    }
    b->holding = 1;
    return 1;
}

int SockFlushSends(int handle)
{
    if (handle < 1 || handle > SOCK_MAX || !gSockTable.entries[handle - 1].inUse)
        return 0;
    SockEntry* e = &gSockTable.entries[handle - 1];
    if (!e->out.holding)
        return 0;
    e->out.holding = 0;
    return SendBatchFlush(e);
}

int SockSetPeer(int handle, const NetAddress* address)
{
    return PutAddress(handle, address, &SockEntry::destination);
}

int SockGetPeer(int handle, NetAddress* outAddress)
{
    return TakeAddress(handle, outAddress, &SockEntry::destination);
}

int SockSetPeerPort(int handle, uint16_t port)
{
    SockEntry* e = SockLookup(handle);
    if (!e)
        return 0;
    SockSetAddressPort(&e->destination, port);
    return 1;
}

int SockGetSender(int handle, NetAddress* outAddress)
{
    return TakeAddress(handle, outAddress, &SockEntry::sender);
}

int SockSetSender(int handle, const NetAddress* address)
{
    return PutAddress(handle, address, &SockEntry::sender);
}

int SockGetReceiveBuffer(int handle)
{
    const SockEntry* e = SockLookup(handle);
    return e ? e->receiveBuffer : -1;
}

int SockGetSocketTraffic(int handle, int64_t* outReceived, int64_t* outSent, int* outLargestSent)
{
    const SockEntry* e = SockLookup(handle);
    *outReceived = e ? e->received : 0;
    *outSent = e ? e->sent : 0;
    *outLargestSent = e ? e->largestSent : 0;
    return e ? 1 : 0;
}

void SockGetTraffic(int64_t* outReceived, int64_t* outSent)
{
    if (outReceived)
        *outReceived = gSockTable.received;
    if (outSent)
        *outSent = sSock.sent;
}

int64_t SockGetDroppedCount()
{
    return gSockTable.dropped;
}

const NetAddress* SockGetLocalAddresses(int* outCount)
{
    if (outCount)
        *outCount = sSock.localCount;
    return sSock.local;
}
