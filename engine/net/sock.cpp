// The socket table, the in-process loopback, sending and receiving.
#include "engine/net/sock.h"

#include <cstring>

#include "engine/core/mem.h"
#include "engine/net/sock_internal.h"

namespace {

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

constexpr int kLoopSlots = 2;
// A flood of malformed datagrams must not keep one receive call busy.
constexpr int kMaxSkippedPerRecv = 64;

struct SockState {
    int initialized;
    int error;
    SockEntry entries[SOCK_MAX];
    LoopSlot loop[kLoopSlots];
    NetAddress local[SOCK_MAX_LOCAL_ADDRESSES];
    int localCount;
    int64_t received;
    int64_t sent;
    int64_t dropped;
    // Room for a datagram padded to whole cipher blocks, and for telling an
    // over-long received datagram from one that just fits.
    uint8_t sendBuffer[NET_MAX_DATAGRAM + 8];
    uint8_t recvBuffer[NET_MAX_DATAGRAM + 8];
};
SockState sSock;

bool IsCipherKind(int kind)
{
    return kind == SOCK_KIND_UDP6_CIPHER || kind == SOCK_KIND_UDP4_CIPHER;
}
bool IsIpv6Kind(int kind)
{
    return kind == SOCK_KIND_UDP6 || kind == SOCK_KIND_UDP6_CIPHER;
}

SockEntry* Lookup(int handle)
{
    if (handle < 1 || handle > SOCK_MAX || !sSock.entries[handle - 1].inUse) {
        sSock.error = SOCK_ERR_BAD_HANDLE;
        return nullptr;
    }
    return &sSock.entries[handle - 1];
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
        if (!sSock.entries[i].inUse)
            return i + 1;
    }
    return -1;
}

void LoopClear(int slot)
{
    MemFree(sSock.loop[slot].queue);
    memset(&sSock.loop[slot], 0, sizeof(sSock.loop[slot]));
}

int OpenLoop()
{
    int slot = 0;
    while (slot < kLoopSlots && sSock.loop[slot].inUse)
        ++slot;
    if (slot == kLoopSlots)
        return -1;
    int handle = FreeEntry();
    if (handle < 0)
        return -1;
    sSock.loop[slot].inUse = 1;
    SockEntry* e = &sSock.entries[handle - 1];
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
    SockEntry* e = &sSock.entries[handle - 1];
    memset(e, 0, sizeof(*e));
    e->inUse = 1;
    e->kind = kind;
    e->system = fd;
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
    if (e->destination.loopback != SOCK_KIND_LOOPBACK || target < 0 || target >= kLoopSlots ||
        !sSock.loop[target].inUse)
        return -1;
    LoopSlot* slot = &sSock.loop[target];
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

// Takes the oldest datagram of the entry's own slot into the receive buffer.
int LoopRecv(SockEntry* e)
{
    LoopSlot* slot = &sSock.loop[e->system];
    if (slot->count == 0)
        return -1;
    LoopDatagram* d = &slot->queue[0];
    int length = d->length;
    memcpy(sSock.recvBuffer, d->data, static_cast<size_t>(length));
    memset(&e->sender, 0, sizeof(e->sender));
    e->sender.family = static_cast<uint16_t>(d->senderSlot);
    e->sender.loopback = SOCK_KIND_LOOPBACK;
    --slot->count;
    memmove(slot->queue, slot->queue + 1, static_cast<size_t>(slot->count) * sizeof(LoopDatagram));
    return length;
}

// Takes the next well-formed datagram off a UDP socket into the receive
// buffer; malformed ones are counted and passed over.
int UdpRecv(SockEntry* e)
{
    for (int skipped = 0; skipped < kMaxSkippedPerRecv; ++skipped) {
        PlatSockAddr from;
        int length = PlatSockRecvFrom(e->system, sSock.recvBuffer, sizeof(sSock.recvBuffer), &from);
        if (length < 0)
            return -1;
        sSock.received += length;
        e->received += length;
        if (length > NET_MAX_DATAGRAM || (IsCipherKind(e->kind) && length % 8 != 0)) {
            ++sSock.dropped;
            continue;
        }
        SockFromPlat(&from, &e->sender);
        return length;
    }
    return -1;
}

// The setters and getters of an entry's two addresses.
int PutAddress(int handle, const NetAddress* address, NetAddress SockEntry::*field)
{
    SockEntry* e = Lookup(handle);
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
    SockEntry* e = Lookup(handle);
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
        if (sSock.entries[i].inUse)
            SockClose(i + 1);
    }
    for (int slot = 0; slot < kLoopSlots; ++slot)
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
    SockEntry* e = Lookup(handle);
    if (!e)
        return 0;
    if (e->kind == SOCK_KIND_LOOPBACK)
        LoopClear(e->system);
    else
        PlatSockClose(e->system);
    memset(e, 0, sizeof(*e));
    SockSimForget(handle);
    return 1;
}

int SockSend(int handle, const void* data, int length)
{
    SockEntry* e = Lookup(handle);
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
    if (IsCipherKind(e->kind)) {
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
    if (PlatSockSendTo(e->system, sSock.sendBuffer, padded, &plat) != padded)
        return -1;
    sSock.sent += padded;
    CountSent(e, padded);
    return length;
}

int SockRecv(int handle, void* buffer, int capacity)
{
    SockEntry* e = Lookup(handle);
    if (!e)
        return -1;
    if (!buffer) {
        sSock.error = SOCK_ERR_NULL;
        return -1;
    }
    if (capacity < 0)
        return -1;
    int length;
    if (e->kind == SOCK_KIND_LOOPBACK) {
        length = LoopRecv(e);
        if (length >= 0) {
            sSock.received += length;
            e->received += length;
        }
    } else {
        length = UdpRecv(e);
    }
    // The loss draw comes once per call, also when nothing was waiting.
    if (SockSimDropReceived())
        return 0;
    if (length < 0)
        return -1;
    if (IsCipherKind(e->kind))
        SockDecipher(sSock.recvBuffer, length);
    if (length > capacity)
        length = capacity;
    memcpy(buffer, sSock.recvBuffer, static_cast<size_t>(length));
    return length;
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
    SockEntry* e = Lookup(handle);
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

int SockGetSocketTraffic(int handle, int64_t* outReceived, int64_t* outSent, int* outLargestSent)
{
    const SockEntry* e = Lookup(handle);
    *outReceived = e ? e->received : 0;
    *outSent = e ? e->sent : 0;
    *outLargestSent = e ? e->largestSent : 0;
    return e ? 1 : 0;
}

void SockGetTraffic(int64_t* outReceived, int64_t* outSent)
{
    if (outReceived)
        *outReceived = sSock.received;
    if (outSent)
        *outSent = sSock.sent;
}

int64_t SockGetDroppedCount()
{
    return sSock.dropped;
}

const NetAddress* SockGetLocalAddresses(int* outCount)
{
    if (outCount)
        *outCount = sSock.localCount;
    return sSock.local;
}
