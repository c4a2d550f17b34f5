/*
 * Holds datagrams back in two growing arrays, one for sends and one for receives, until a private
 * clock reaches the time drawn for them. A send is stored with its peer address and leaves in the
 * SockFlushDelayed that makes it due; a received datagram is stored with its sender and handed out
 * by SockRecvDelayed. All sockets share the queues, settings and clock, so each record carries its
 * handle.
 */
#include "engine/net/sock_sim.h"

#include <cstring>

#include "engine/core/mem.h"
#include "engine/core/random.h"
#include "engine/net/sock_internal.h"

namespace {

// One held datagram; all zero when free.
struct DelayedDatagram {
    int32_t inUse;
    int32_t handle;
    NetAddress address; // destination when sending, sender when receiving
    uint8_t data[NET_MAX_DATAGRAM];
    int32_t length;
    int64_t queuedAt;
    int32_t delay;
};

// Records start at 10 and double when none is free; they are reused.
struct DelayQueue {
    DelayedDatagram* records;
    int capacity;
};

struct SimState {
    int enabled;
    int halfLatency;
    double keepProbability;
    int64_t clock; // ms; 64-bit so that a server running for weeks never wraps
    DelayQueue sendQueue;
    DelayQueue recvQueue;
};
SimState sSim;

void QueueRelease(DelayQueue* q)
{
    MemFree(q->records);
    q->records = nullptr;
    q->capacity = 0;
}

// The record comes back still marked free; the caller sets inUse once it is filled. Growing may
// move the array, so no record pointer may be kept across this call.
DelayedDatagram* QueueTakeFree(DelayQueue* q)
{
    for (int i = 0; i < q->capacity; ++i) {
        if (!q->records[i].inUse)
            return &q->records[i];
    }
    int capacity = q->capacity ? q->capacity * 2 : 10;
    void* grown = MemRealloc(q->records, capacity * static_cast<int>(sizeof(DelayedDatagram)));
    if (!grown)
        return nullptr;
    q->records = static_cast<DelayedDatagram*>(grown);
    // The scans read inUse up to capacity, so the new part must be zero first.
    memset(q->records + q->capacity, 0, static_cast<size_t>(capacity - q->capacity) * sizeof(DelayedDatagram));
    DelayedDatagram* first = &q->records[q->capacity];
    q->capacity = capacity;
    return first;
}

bool IsDue(const DelayedDatagram* d)
{
    return d->queuedAt + d->delay <= sSim.clock;
}

bool Lost()
{
    return MthRandomUnit() > sSim.keepProbability;
}

int DelayDraw()
{
    // A latency of 200 gives the arguments 100 and 25; with halfLatency below 4 the second is 0.
    return static_cast<int>(MthRandomGaussian(sSim.halfLatency, sSim.halfLatency / 4));
}

} // namespace

void SockSimReset()
{
    // The arrays go first, since the memset wipes the pointers to them.
    QueueRelease(&sSim.sendQueue);
    QueueRelease(&sSim.recvQueue);
    memset(&sSim, 0, sizeof(sSim));
}

int SockSimDropReceived()
{
    return sSim.enabled && Lost();
}

void SockSimRelease(int handle)
{
    DelayQueue* sends = &sSim.sendQueue;
    for (int i = 0; i < sends->capacity; ++i) {
        DelayedDatagram* d = &sends->records[i];
        if (!d->inUse || d->handle != handle)
            continue;
        // Goes out due or not, and through SockSend directly, so it meets no further loss draw or
        // delay.
        if (SockSetPeer(d->handle, &d->address))
            SockSend(d->handle, d->data, d->length);
        memset(d, 0, sizeof(*d));
    }
    DelayQueue* received = &sSim.recvQueue;
    for (int i = 0; i < received->capacity; ++i) {
        if (received->records[i].inUse && received->records[i].handle == handle)
            memset(&received->records[i], 0, sizeof(received->records[i]));
    }
}

void SockSetSimulation(int latencyMs, int lossPercent)
{
    if (latencyMs < 0)
        latencyMs = 0;
    if (lossPercent < 0)
        lossPercent = 0;
    if (lossPercent > 100)
        lossPercent = 100;
    // Datagrams already held keep their drawn delay, and held sends still leave through
    // SockFlushDelayed, which does not look at enabled.
    sSim.enabled = latencyMs != 0 || lossPercent != 0;
    sSim.halfLatency = latencyMs / 2;
    // A loss of 10 gives 0.9, and Lost then drops on a draw above that.
    sSim.keepProbability = (100 - lossPercent) / 100.0;
}

int SockSendDelayed(int handle, const void* data, int length)
{
    if (!sSim.enabled)
        return SockSend(handle, data, length);
    NetAddress destination;
    if (!data || length < 0 || length > NET_MAX_DATAGRAM || !SockGetPeer(handle, &destination))
        return -1;
    if (Lost())
        return length;
    DelayedDatagram* d = QueueTakeFree(&sSim.sendQueue);
    if (!d)
        return length; // as good as lost on the wire
    d->inUse = 1;
    d->handle = handle;
    // Kept per datagram, because the socket may be pointed at another peer before the flush.
    d->address = destination;
    memcpy(d->data, data, static_cast<size_t>(length));
    d->length = length;
    d->queuedAt = sSim.clock;
    d->delay = DelayDraw();
    return length;
}

void SockFlushDelayed(int elapsedMs)
{
    sSim.clock += elapsedMs;
    DelayQueue* q = &sSim.sendQueue;
    // Due datagrams leave by array position, not age: two queued at clock 0 with delays 120 and 80
    // leave in reverse when flushes bring the clock to 100 and then 200.
    for (int i = 0; i < q->capacity; ++i) {
        DelayedDatagram* d = &q->records[i];
        if (!d->inUse || !IsDue(d))
            continue;
        if (SockSetPeer(d->handle, &d->address))
            SockSend(d->handle, d->data, d->length);
        memset(d, 0, sizeof(*d));
    }
}

int SockRecvDelayedPending(int handle)
{
    return sSim.enabled ? 1 : SockRecvPending(handle);
}

int SockRecvDelayed(int handle, void* buffer, int capacity)
{
    if (!sSim.enabled)
        return SockRecv(handle, buffer, capacity);
    if (!buffer || capacity < 0)
        return SOCK_RECV_NOTHING;
    DelayQueue* q = &sSim.recvQueue;
    // Without a record nothing is read from the socket, but datagrams already held can still be
    // handed out below.
    DelayedDatagram* slot = QueueTakeFree(q);
    int length = SOCK_RECV_NOTHING;
    if (slot) {
        int room = capacity < NET_MAX_DATAGRAM ? capacity : NET_MAX_DATAGRAM;
        length = SockRecv(handle, slot->data, room);
        // SockRecv has already made the loss draw; only a datagram with bytes claims the record.
        if (length > 0) {
            slot->inUse = 1;
            slot->handle = handle;
            SockGetSender(handle, &slot->address);
            slot->length = length;
            slot->queuedAt = sSim.clock;
            slot->delay = DelayDraw();
        }
    }
    for (int i = 0; i < q->capacity; ++i) {
        DelayedDatagram* d = &q->records[i];
        if (!d->inUse || d->handle != handle || !IsDue(d))
            continue;
        // Later receives may have changed the socket's sender, so the one stored with this
        // datagram is put back.
        SockSetSender(handle, &d->address);
        const int due = d->length < capacity ? d->length : capacity;
        memcpy(buffer, d->data, static_cast<size_t>(due));
        memset(d, 0, sizeof(*d));
        return due;
    }
    // Nothing due: the loop goes on while the socket still gave something,
    // so that a tick takes all that waits and the queue holds it back.
    if (length > 0)
        return SOCK_RECV_SIM_LOST;
    return length;
}
