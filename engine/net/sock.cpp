// The socket table, the in-process loopback, sending and receiving.
#include "engine/net/sock.h"

#include <cstring>

#include "engine/core/debug_assert.h"
#include "engine/core/mem.h"
#include "engine/net/sock_internal.h"
#include "engine/platform/plat_log.h"

namespace {

// Datagrams taken off a UDP socket in one system call and handed out one
// per receive. Room starts small (a client sees a few per frame) and doubles
// while calls come back full, as they do on a busy server.
struct RecvBatch {
    int32_t room;
    int32_t count;
    int32_t next;
    PlatSockDatagram* slots;
    uint8_t* bytes; // room x kSlotBytes
};

// Datagrams a held socket has ready to go, enciphered and addressed.
struct SendBatch {
    int32_t holding;
    int32_t count;
    PlatSockDatagram* slots; // kSendRoom, allocated at the first hold
    uint8_t* bytes;          // kSendRoom x kSlotBytes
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

constexpr int kLoopSlots = 2;
// A datagram's room in the batches: one byte more than the longest allowed
// would do to tell it from a longer one; whole cipher blocks keep it tidy.
constexpr int kSlotBytes = NET_MAX_DATAGRAM + 8;
constexpr int kRecvFirstRoom = 8;
constexpr int kRecvMaxRoom = 64;
// What SockDrain may hold of a socket's well-formed datagrams (1.4 MB):
// many seconds of what a server sends one client.
constexpr int kDrainMaxRoom = 1024;
// A held socket sends when this many are waiting, or at the flush.
constexpr int kSendRoom = 64;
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
// Outside sSock, which SockInit clears: said once a process.
int sSaidSmallBuffer;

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
    // A loopback socket's system number is its slot: a wrong one would clear
    // memory behind the table.
    MRV_ASSERT(slot >= 0 && slot < kLoopSlots);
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

// Removes the oldest datagram of a loopback slot.
void LoopPop(LoopSlot* slot)
{
    --slot->count;
    memmove(slot->queue, slot->queue + 1, static_cast<size_t>(slot->count) * sizeof(LoopDatagram));
}

// Takes the oldest datagram of the entry's own slot into the receive buffer,
// passing over empty ones as a UDP socket does. Its length, or -1.
int LoopRecv(SockEntry* e)
{
    LoopSlot* slot = &sSock.loop[e->system];
    while (slot->count > 0 && slot->queue[0].length == 0) {
        ++sSock.dropped;
        LoopPop(slot);
    }
    if (slot->count == 0)
        return -1;
    LoopDatagram* d = &slot->queue[0];
    int length = d->length;
    memcpy(sSock.recvBuffer, d->data, static_cast<size_t>(length));
    memset(&e->sender, 0, sizeof(e->sender));
    e->sender.family = static_cast<uint16_t>(d->senderSlot);
    e->sender.loopback = SOCK_KIND_LOOPBACK;
    LoopPop(slot);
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

// Points the batch's slots at their bytes, from slot first on, with room
// for a whole datagram each.
void RecvBatchAim(RecvBatch* b, int first)
{
    for (int i = first; i < b->room; ++i) {
        b->slots[i].data = b->bytes + static_cast<size_t>(i) * kSlotBytes;
        b->slots[i].capacity = kSlotBytes;
    }
}

// Moves datagram from into slot to (to < from), bytes and sender.
void RecvBatchMove(RecvBatch* b, int to, int from)
{
    const int32_t length = b->slots[from].length;
    const size_t bytes = static_cast<size_t>(length < kSlotBytes ? length : kSlotBytes);
    memmove(b->bytes + static_cast<size_t>(to) * kSlotBytes, b->bytes + static_cast<size_t>(from) * kSlotBytes, bytes);
    b->slots[to].length = length;
    b->slots[to].addr = b->slots[from].addr;
}

// Sizes the receive batch to room datagrams; 0, or 1 when memory ran out
// (the batch is left as it was).
int RecvBatchResize(RecvBatch* b, int room)
{
    void* slots = MemRealloc(b->slots, room * static_cast<int>(sizeof(PlatSockDatagram)));
    if (!slots)
        return 1;
    b->slots = static_cast<PlatSockDatagram*>(slots);
    void* bytes = MemRealloc(b->bytes, room * kSlotBytes);
    if (!bytes)
        return 1;
    b->bytes = static_cast<uint8_t*>(bytes);
    b->room = room;
    return 0;
}

// Refills an empty receive batch from the socket; 0 when something came.
int RecvBatchFill(SockEntry* e)
{
    RecvBatch* b = &e->in;
    // The previous call filled every slot, so more was likely waiting.
    if (b->count == b->room && b->room < kRecvMaxRoom)
        RecvBatchResize(b, b->room * 2);
    b->count = b->next = 0;
    RecvBatchAim(b, 0);
    const int n = PlatSockRecvMany(e->system, b->slots, b->room);
    if (n <= 0)
        return 1;
    b->count = n;
    return 0;
}

// One datagram off a UDP socket, well-formed or not: from the batch, which
// is refilled when empty, or one by one into the layer's buffer while the
// batch has no memory. Its full length with its bytes and sender, or -1.
int UdpTake(SockEntry* e, uint8_t** outData, PlatSockAddr* outFrom)
{
    RecvBatch* b = &e->in;
    if (b->next >= b->count) {
        if (b->room == 0 && RecvBatchResize(b, kRecvFirstRoom) != 0) {
            *outData = sSock.recvBuffer;
            return PlatSockRecvFrom(e->system, sSock.recvBuffer, sizeof(sSock.recvBuffer), outFrom);
        }
        if (RecvBatchFill(e) != 0)
            return -1;
    }
    const PlatSockDatagram* d = &b->slots[b->next++];
    *outData = static_cast<uint8_t*>(d->data);
    *outFrom = d->addr;
    return d->length;
}

// No sender of ours makes an empty datagram (every message has its id), and
// one ending a receive loop as "nothing" would shut out all behind it.
bool IsMalformed(const SockEntry* e, int length)
{
    return length == 0 || length > NET_MAX_DATAGRAM || (IsCipherKind(e->kind) && length % 8 != 0);
}

// Takes the next well-formed datagram of a UDP socket; malformed ones are
// counted and passed over. Its length with *outData on its bytes,
// SOCK_RECV_NOTHING, or SOCK_RECV_MALFORMED when the call passed over as
// many as it may and more may wait.
int UdpRecv(SockEntry* e, uint8_t** outData)
{
    for (int skipped = 0; skipped < kMaxSkippedPerRecv; ++skipped) {
        PlatSockAddr from;
        uint8_t* data = nullptr;
        const int length = UdpTake(e, &data, &from);
        if (length < 0)
            return SOCK_RECV_NOTHING;
        sSock.received += length;
        e->received += length;
        if (IsMalformed(e, length)) {
            ++sSock.dropped;
            continue;
        }
        SockFromPlat(&from, &e->sender);
        *outData = data;
        return length;
    }
    return SOCK_RECV_MALFORMED;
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
    d->data = b->bytes + static_cast<size_t>(b->count) * kSlotBytes;
    d->length = padded;
    d->capacity = kSlotBytes;
    d->addr = *to;
    memcpy(d->data, sSock.sendBuffer, static_cast<size_t>(padded));
    ++b->count;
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

int SockRecvPending(int handle)
{
    const SockEntry* e = Lookup(handle);
    if (!e || e->kind == SOCK_KIND_LOOPBACK)
        return 1;
    const RecvBatch* b = &e->in;
    return b->next < b->count || b->count == b->room ? 1 : 0;
}

int SockRecv(int handle, void* buffer, int capacity)
{
    SockEntry* e = Lookup(handle);
    if (!e)
        return SOCK_RECV_NOTHING;
    if (!buffer) {
        sSock.error = SOCK_ERR_NULL;
        return SOCK_RECV_NOTHING;
    }
    if (capacity < 0)
        return SOCK_RECV_NOTHING;
    int length;
    uint8_t* data = sSock.recvBuffer;
    if (e->kind == SOCK_KIND_LOOPBACK) {
        length = LoopRecv(e);
        if (length >= 0) {
            sSock.received += length;
            e->received += length;
        }
    } else {
        length = UdpRecv(e, &data);
    }
    // The loss draw comes once per call, also when nothing was waiting; it
    // loses only a datagram that came, so that a loop still ends when
    // nothing waits.
    const int lost = SockSimDropReceived();
    if (length < 0)
        return length;
    if (lost)
        return SOCK_RECV_SIM_LOST;
    if (IsCipherKind(e->kind))
        SockDecipher(data, length);
    if (length > capacity)
        length = capacity;
    memcpy(buffer, data, static_cast<size_t>(length));
    return length;
}

int SockDrain(int handle)
{
    SockEntry* e = Lookup(handle);
    if (!e || e->kind == SOCK_KIND_LOOPBACK)
        return 0;
    RecvBatch* b = &e->in;
    if (b->room == 0 && RecvBatchResize(b, kRecvFirstRoom) != 0)
        return 0;
    // What is still to be handed out moves to the front, in order.
    const int left = b->count - b->next;
    for (int i = 0; i < left && b->next > 0; ++i)
        RecvBatchMove(b, i, b->next + i);
    b->count = left;
    b->next = 0;
    int taken = 0;
    for (;;) {
        if (b->count == b->room && (b->room >= kDrainMaxRoom || RecvBatchResize(b, b->room * 2) != 0))
            break;
        RecvBatchAim(b, 0);
        const int n = PlatSockRecvMany(e->system, b->slots + b->count, b->room - b->count);
        if (n <= 0)
            break;
        // Malformed ones are passed over here, as UdpRecv would, and take
        // no room: a flood of them is counted and gone.
        int kept = b->count;
        for (int i = b->count; i < b->count + n; ++i) {
            const int length = b->slots[i].length;
            if (IsMalformed(e, length)) {
                sSock.received += length;
                e->received += length;
                ++sSock.dropped;
                continue;
            }
            if (kept != i)
                RecvBatchMove(b, kept, i);
            ++kept;
        }
        taken += kept - b->count;
        b->count = kept;
    }
    return taken;
}

int SockHoldSends(int handle)
{
    SockEntry* e = Lookup(handle);
    if (!e)
        return 0;
    if (e->kind == SOCK_KIND_LOOPBACK || e->out.holding)
        return 1;
    SendBatch* b = &e->out;
    if (!b->slots) {
        b->slots = static_cast<PlatSockDatagram*>(MemAlloc(kSendRoom * static_cast<int>(sizeof(PlatSockDatagram))));
        b->bytes = static_cast<uint8_t*>(MemAlloc(kSendRoom * kSlotBytes));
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
    if (handle < 1 || handle > SOCK_MAX || !sSock.entries[handle - 1].inUse)
        return 0;
    SockEntry* e = &sSock.entries[handle - 1];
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

int SockGetReceiveBuffer(int handle)
{
    const SockEntry* e = Lookup(handle);
    return e ? e->receiveBuffer : -1;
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
