// Receiving: the batches a UDP socket's datagrams come off in, the loopback
// queues' receiving end, and the well-formed check every datagram passes.
#include <algorithm>
#include <cstring>

#include "engine/core/mem.h"
#include "engine/net/sock.h"
#include "engine/net/sock_internal.h"
#include "engine/net/sock_table.h"

namespace {

constexpr int kRecvFirstRoom = 8;
constexpr int kRecvMaxRoom = 64;
// What SockDrain may hold of a socket's well-formed datagrams (1.4 MB):
// many seconds of what a server sends one client.
constexpr int kDrainMaxRoom = 1024;
// A flood of malformed datagrams must not keep one receive call busy.
constexpr int kMaxSkippedPerRecv = 64;

struct RecvState {
    // Room for telling an over-long received datagram from one that just
    // fits; loopback datagrams and the one-by-one fallback land here.
    uint8_t buffer[NET_MAX_DATAGRAM + 8];
};
RecvState sRecv;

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
    LoopSlot* slot = &gSockTable.loop[e->system];
    while (slot->count > 0 && slot->queue[0].length == 0) {
        ++gSockTable.dropped;
        LoopPop(slot);
    }
    if (slot->count == 0)
        return -1;
    LoopDatagram* d = &slot->queue[0];
    int length = d->length;
    memcpy(sRecv.buffer, d->data, static_cast<size_t>(length));
    memset(&e->sender, 0, sizeof(e->sender));
    e->sender.family = static_cast<uint16_t>(d->senderSlot);
    e->sender.loopback = SOCK_KIND_LOOPBACK;
    LoopPop(slot);
    return length;
}

// Points the batch's slots at their bytes, from slot first on, with room
// for a whole datagram each.
void RecvBatchAim(RecvBatch* b, int first)
{
    for (int i = first; i < b->room; ++i) {
        b->slots[i].data = b->bytes + static_cast<size_t>(i) * kSockSlotBytes;
        b->slots[i].capacity = kSockSlotBytes;
    }
}

// Moves datagram from into slot to (to < from), bytes and sender.
void RecvBatchMove(RecvBatch* b, int to, int from)
{
    const int32_t length = b->slots[from].length;
    const size_t bytes = static_cast<size_t>(length < kSockSlotBytes ? length : kSockSlotBytes);
    memmove(b->bytes + static_cast<size_t>(to) * kSockSlotBytes, b->bytes + static_cast<size_t>(from) * kSockSlotBytes,
            bytes);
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
    void* bytes = MemRealloc(b->bytes, room * kSockSlotBytes);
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
            *outData = sRecv.buffer;
            return PlatSockRecvFrom(e->system, sRecv.buffer, sizeof(sRecv.buffer), outFrom);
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
    return length == 0 || length > NET_MAX_DATAGRAM || (SockIsCipherKind(e->kind) && length % 8 != 0);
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
        gSockTable.received += length;
        e->received += length;
        if (IsMalformed(e, length)) {
            ++gSockTable.dropped;
            continue;
        }
        SockFromPlat(&from, &e->sender);
        *outData = data;
        return length;
    }
    return SOCK_RECV_MALFORMED;
}

} // namespace

int SockRecvPending(int handle)
{
    const SockEntry* e = SockLookup(handle);
    if (!e || e->kind == SOCK_KIND_LOOPBACK)
        return 1;
    const RecvBatch* b = &e->in;
    return b->next < b->count || b->count == b->room ? 1 : 0;
}

int SockRecv(int handle, void* buffer, int capacity)
{
    SockEntry* e = SockLookup(handle);
    if (!e)
        return SOCK_RECV_NOTHING;
    if (!buffer) {
        SockSetError(SOCK_ERR_NULL);
        return SOCK_RECV_NOTHING;
    }
    if (capacity < 0)
        return SOCK_RECV_NOTHING;
    int length;
    uint8_t* data = sRecv.buffer;
    if (e->kind == SOCK_KIND_LOOPBACK) {
        length = LoopRecv(e);
        if (length >= 0) {
            gSockTable.received += length;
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
    if (SockIsCipherKind(e->kind))
        SockDecipher(data, length);
    if (length > capacity)
        length = capacity;
    memcpy(buffer, data, static_cast<size_t>(length));
    return length;
}

int SockDrain(int handle)
{
    SockEntry* e = SockLookup(handle);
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
    // Malformed ones take no room, so they bound the drain as they bound
    // UdpRecv: a flood of them must not keep the caller busy.
    int skipped = 0;
    while (skipped < kMaxSkippedPerRecv) {
        if (b->count == b->room && (b->room >= kDrainMaxRoom || RecvBatchResize(b, b->room * 2) != 0))
            break;
        RecvBatchAim(b, 0);
        const int want = std::min(b->room - b->count, kMaxSkippedPerRecv - skipped);
        const int n = PlatSockRecvMany(e->system, b->slots + b->count, want);
        if (n <= 0)
            break;
        // Malformed ones are passed over here, as UdpRecv would, and take
        // no room: a flood of them is counted and gone.
        int kept = b->count;
        for (int i = b->count; i < b->count + n; ++i) {
            const int length = b->slots[i].length;
            if (IsMalformed(e, length)) {
                gSockTable.received += length;
                e->received += length;
                ++gSockTable.dropped;
                ++skipped;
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
