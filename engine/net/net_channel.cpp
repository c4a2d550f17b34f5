/*
 * Delivers messages in order over datagrams that may be lost, repeated or swapped. Queued messages
 * are packed into numbered blocks in outgoing; NetChannelUpdate sends those that are due, oldest
 * first within a byte budget, and repeats them until the peer's acknowledgement removes them. On
 * the receiving side NetChannelReceive files blocks in incoming by number and notes
 * acknowledgements for NetChannelSendAcks, while NetChannelNextMessage hands messages out only as
 * far as the numbers run without a gap. The owner has to report hearing the peer through
 * NetChannelSetHeard, or NetChannelUpdate stops sending.
 */
#include "engine/net/net_channel.h"

#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"

namespace {

// Header of an outgoing block: payload length, number, last send time.
constexpr int OUT_HEADER = 12;
// Header of an incoming block: payload length, number.
constexpr int IN_HEADER = 8;
constexpr int GROW_STEP = 1000;
constexpr int NEVER_SENT = -1;

// Makes room for at least need bytes, in whole steps of 1000. 0, or 1 when
// memory ran out (the buffer is unchanged).
int Reserve(NetChannelBytes* b, int need)
{
    if (need <= b->capacity)
        return 0;
    // Rounded up: a need of 1001 gives 2 steps, so 2000 bytes. The product is checked in 64 bits
    // before it is narrowed to int.
    const int64_t steps = (static_cast<int64_t>(need) + GROW_STEP - 1) / GROW_STEP;
    if (steps * GROW_STEP > INT32_MAX)
        return 1;
    const int capacity = static_cast<int>(steps * GROW_STEP);
    void* grown = MemRealloc(b->data, capacity);
    if (!grown)
        return 1;
    b->data = static_cast<uint8_t*>(grown);
    b->capacity = capacity;
    return 0;
}

void ReleaseBytes(NetChannelBytes* b)
{
    MemFree(b->data);
    b->data = nullptr;
    b->capacity = 0;
    b->length = 0;
}

void RemoveBytes(NetChannelBytes* b, int offset, int count)
{
    memmove(b->data + offset, b->data + offset + count, static_cast<size_t>(b->length - offset - count));
    b->length -= count;
}

// One mark: block number, class, bytes.
constexpr int MARK_SIZE = 12;

// Counts bytes of class cls in block number. Uncounted when memory runs out:
// the message itself is queued.
void Mark(ReliableChannel* ch, int32_t number, int cls, int bytes)
{
    NetChannelBytes* m = &ch->classMarks;
    // Only the last mark can be extended, as messages go to the newest block. A 10-byte and then a
    // 20-byte message of one class in the same block make one mark of 38 bytes, length fields
    // included.
    if (m->length > 0) {
        uint8_t* last = m->data + m->length - MARK_SIZE;
        if (NetLoadS32(last) == number && NetLoadS32(last + 4) == cls) {
            NetStoreS32(last + 8, NetLoadS32(last + 8) + bytes);
            ch->classBytes[cls] += bytes;
            return;
        }
    }
    if (Reserve(m, m->length + MARK_SIZE) != 0)
        return;
    uint8_t* at = m->data + m->length;
    NetStoreS32(at, number);
    NetStoreS32(at + 4, cls);
    NetStoreS32(at + 8, bytes);
    m->length += MARK_SIZE;
    ch->classBytes[cls] += bytes;
}

// The block was acknowledged: its classed bytes are no longer held.
void Unmark(ReliableChannel* ch, int32_t number)
{
    NetChannelBytes* m = &ch->classMarks;
    int at = 0;
    while (at < m->length) {
        const int32_t n = NetLoadS32(m->data + at);
        // Marks are added for the newest block only, so they stand in rising number order and the
        // walk can stop here.
        if (n > number)
            return;
        if (n == number) {
            ch->classBytes[NetLoadS32(m->data + at + 4)] -= NetLoadS32(m->data + at + 8);
            // The next mark has now moved to this offset, so it is not advanced; a block with
            // mixed classes can have several marks.
            RemoveBytes(m, at, MARK_SIZE);
            continue;
        }
        at += MARK_SIZE;
    }
}

// The newest outgoing block is the last one; walk to it from the front.
void FindNewestOffset(ReliableChannel* ch)
{
    int offset = 0, newest = 0;
    while (offset < ch->outgoing.length) {
        newest = offset;
        offset += OUT_HEADER + NetLoadS32(ch->outgoing.data + offset);
    }
    ch->newestOffset = newest;
}

// Length of the payload of a received block (the bytes from offset 8 up to
// its -1 terminator), every message length checked against the datagram.
// -1 when the block is damaged.
int MeasurePayload(const uint8_t* data, int length)
{
    int pos = 8;
    for (;;) {
        // A block that ends without its -1 is damaged, so room for one more field is required each
        // time. A datagram with one 5-byte message is 21 bytes long and its payload is 9.
        if (length - pos < 4)
            return -1;
        const int32_t len = NetLoadS32(data + pos);
        if (len == -1)
            break;
        if (len < 0 || len > NET_CHANNEL_MAX_MESSAGE || len > length - pos - 4)
            return -1;
        pos += 4 + len;
    }
    const int payload = pos - 8;
    return payload <= NET_CHANNEL_MAX_PAYLOAD ? payload : -1;
}

int PushAck(ReliableChannel* ch, int32_t number)
{
    if (ch->ackCount == ch->ackCapacity) {
        const int capacity = ch->ackCapacity ? ch->ackCapacity * 2 : 2;
        void* grown = MemRealloc(ch->acks, capacity * static_cast<int>(sizeof(int32_t)));
        if (!grown)
            return 1;
        ch->acks = static_cast<int32_t*>(grown);
        ch->ackCapacity = capacity;
    }
    ch->acks[ch->ackCount++] = number;
    return 0;
}

// Checks a block, files it by number and notes its acknowledgement. A block refused for damage,
// lack of memory or a number too far ahead is not acknowledged, so the sender goes on resending
// it.
void ReceiveBlock(ReliableChannel* ch, BinBuffer* reader)
{
    const int32_t number = BufReadS32(reader);
    if (reader->pos > reader->length)
        return;
    const int payload = MeasurePayload(reader->data, reader->length);
    if (payload < 0)
        return;
    // Compared in 64 bits: numbers come from the peer.
    if (static_cast<int64_t>(number) > static_cast<int64_t>(ch->lastDelivered) + NET_CHANNEL_WINDOW)
        return;
    if (number > ch->lastDelivered) {
        // incoming is kept in rising number order without doubles: with 3 and 5 held, 4 goes in at
        // the offset of 5, and a second 5 is not stored.
        int offset = 0;
        bool stored = false;
        while (offset < ch->incoming.length) {
            const int32_t n = NetLoadS32(ch->incoming.data + offset + 4);
            if (n >= number) {
                stored = n == number;
                break;
            }
            offset += IN_HEADER + NetLoadS32(ch->incoming.data + offset);
        }
        if (!stored) {
            const int size = IN_HEADER + payload;
            if (Reserve(&ch->incoming, ch->incoming.length + size) != 0)
                return; // not kept: not acknowledged
            uint8_t* at = ch->incoming.data + offset;
            memmove(at + size, at, static_cast<size_t>(ch->incoming.length - offset));
            NetStoreS32(at, payload);
            NetStoreS32(at + 4, number);
            memcpy(at + IN_HEADER, reader->data + 8, static_cast<size_t>(payload));
            ch->incoming.length += size;
        }
    }
    // Old and repeated blocks are acknowledged again so that the sender stops.
    PushAck(ch, number);
}

// Removes each acknowledged block from outgoing. Numbers no longer held there, as from a repeated
// acknowledgement, find no match and change nothing.
void ReceiveAcks(ReliableChannel* ch, BinBuffer* reader)
{
    for (;;) {
        const int32_t number = BufReadS32(reader);
        if (number == -1)
            break; // the terminator, or the end of the data
        int offset = 0;
        while (offset < ch->outgoing.length) {
            const int32_t n = NetLoadS32(ch->outgoing.data + offset + 4);
            const int size = OUT_HEADER + NetLoadS32(ch->outgoing.data + offset);
            if (n > number)
                break;
            if (n == number) {
                RemoveBytes(&ch->outgoing, offset, size);
                if (ch->classMarks.length > 0)
                    Unmark(ch, number);
                break;
            }
            offset += size;
        }
    }
    // Removals shift the blocks behind them, so newestOffset is stale here; without this the next
    // queued message could be counted into the wrong block.
    FindNewestOffset(ch);
}

} // namespace

// Sets only the fields below, so the buffers and their counters have to be zero beforehand. Both
// sides count from 1, which makes 2 the first block number sent and the first one expected.
int NetChannelInit(ReliableChannel* ch, int socket, const NetAddress* peer)
{
    if (!ch || !peer)
        return 1;
    ch->socket = socket;
    ch->peer = *peer;
    ch->blockCounter = 1;
    ch->lastDelivered = 1;
    ch->rate = NET_CHANNEL_RATE;
    return 0;
}

namespace {

// Appends a message to the newest block if that was never sent and has room, else opens a new
// block. Running out of queue or memory sets overflowed, which refuses further messages until
// NetChannelReset; bad arguments are refused without setting it.
int QueueMessage(ReliableChannel* ch, const void* bytes, int length, int cls)
{
    if (!ch || length < 0 || length > NET_CHANNEL_MAX_MESSAGE || (length > 0 && !bytes))
        return 1;
    // Past a refused message the peer could only be given a stream with a
    // hole in it.
    if (ch->overflowed)
        return 1;
    NetChannelBytes* out = &ch->outgoing;
    if (out->length > NET_CHANNEL_QUEUE_MAX - OUT_HEADER - 4 - length) {
        ch->overflowed = 1;
        return 1;
    }
    bool appended = false;
    if (out->length > 0) {
        uint8_t* newest = out->data + ch->newestOffset;
        const int32_t payload = NetLoadS32(newest);
        // A block that has been sent takes no more messages: the peer may have stored the first
        // copy and would ignore additions in a resend.
        if (NetLoadS32(newest + 8) == NEVER_SENT && payload + length + 4 <= NET_CHANNEL_MAX_PAYLOAD) {
            if (Reserve(out, out->length + 4 + length) != 0) {
                ch->overflowed = 1;
                return 1;
            }
            // Reserve may have moved the buffer, so the pointer is taken again.
            newest = out->data + ch->newestOffset;
            NetStoreS32(out->data + out->length, length);
            if (length > 0)
                memcpy(out->data + out->length + 4, bytes, static_cast<size_t>(length));
            out->length += 4 + length;
            NetStoreS32(newest, payload + 4 + length);
            appended = true;
        }
    }
    if (!appended) {
        if (Reserve(out, out->length + OUT_HEADER + 4 + length) != 0) {
            ch->overflowed = 1;
            return 1;
        }
        uint8_t* block = out->data + out->length;
        // Numbers rise by one per block with none left out, since the receiver waits for exactly
        // lastDelivered + 1.
        ch->blockCounter += 1;
        NetStoreS32(block, 4 + length);
        NetStoreS32(block + 4, ch->blockCounter);
        NetStoreS32(block + 8, NEVER_SENT);
        NetStoreS32(block + OUT_HEADER, length);
        if (length > 0)
            memcpy(block + OUT_HEADER + 4, bytes, static_cast<size_t>(length));
        ch->newestOffset = out->length;
        out->length += OUT_HEADER + 4 + length;
    }
    if (cls >= 0 && cls < NET_CHANNEL_CLASSES)
        Mark(ch, NetLoadS32(out->data + ch->newestOffset + 4), cls, 4 + length);
    return 0;
}

// Finds the newest never-sent message starting with key: its block's and
// its own offsets, or 1 when there is none. The newest, as a key may come
// back after a message that ended it (an entity slot used again). Never-sent
// blocks are the newest ones: blocks go out oldest first.
int FindUnsent(const ReliableChannel* ch, const void* key, int keyLength, int* outBlock, int* outMessage)
{
    const NetChannelBytes* out = &ch->outgoing;
    int found = 0;
    int offset = 0;
    // Skips the blocks already sent, whose messages must stay as they went out.
    while (offset < out->length && NetLoadS32(out->data + offset + 8) != NEVER_SENT)
        offset += OUT_HEADER + NetLoadS32(out->data + offset);
    for (; offset < out->length; offset += OUT_HEADER + NetLoadS32(out->data + offset)) {
        const int end = offset + OUT_HEADER + NetLoadS32(out->data + offset);
        for (int m = offset + OUT_HEADER; m < end; m += 4 + NetLoadS32(out->data + m)) {
            if (NetLoadS32(out->data + m) >= keyLength && memcmp(out->data + m + 4, key, keyLength) == 0) {
                *outBlock = offset;
                *outMessage = m;
                found = 1;
            }
        }
    }
    return found ? 0 : 1;
}

} // namespace

int NetChannelQueue(ReliableChannel* ch, const void* bytes, int length)
{
    return QueueMessage(ch, bytes, length, -1);
}

int NetChannelQueueAs(ReliableChannel* ch, const void* bytes, int length, int cls)
{
    return QueueMessage(ch, bytes, length, cls);
}

// Queues a message that replaces an older one with the same first keyLength bytes. An unsent older
// copy is overwritten where it stands and so keeps its place among the other messages; if the new
// one does not fit there, the old copy is removed and the new one goes to the end.
int NetChannelQueueLatest(ReliableChannel* ch, const void* bytes, int length, int keyLength)
{
    // These cases go to QueueMessage, which refuses bad ones and queues a message with an unusable
    // key as a plain one.
    if (!ch || length < 0 || length > NET_CHANNEL_MAX_MESSAGE || (length > 0 && !bytes) || keyLength <= 0 ||
        keyLength > length || ch->overflowed)
        return QueueMessage(ch, bytes, length, -1);
    int block = 0, m = 0;
    if (FindUnsent(ch, bytes, keyLength, &block, &m) != 0)
        return QueueMessage(ch, bytes, length, -1);
    NetChannelBytes* out = &ch->outgoing;
    const int old = NetLoadS32(out->data + m);
    const int payload = NetLoadS32(out->data + block);
    // Negative when the new message is shorter. With payload 50, old 20 and length 30, delta is
    // 10: the bytes behind the old copy move up by 10 and the payload becomes 60.
    const int delta = length - old;
    if (payload + delta <= NET_CHANNEL_MAX_PAYLOAD) {
        if (delta > 0 && (out->length > NET_CHANNEL_QUEUE_MAX - delta || Reserve(out, out->length + delta) != 0)) {
            ch->overflowed = 1;
            return 1;
        }
        const int tail = m + 4 + old;
        memmove(out->data + tail + delta, out->data + tail, static_cast<size_t>(out->length - tail));
        NetStoreS32(out->data + m, length);
        if (length > 0)
            memcpy(out->data + m + 4, bytes, static_cast<size_t>(length));
        NetStoreS32(out->data + block, payload + delta);
        out->length += delta;
        // The newest block has moved only if it lies behind the changed one.
        if (ch->newestOffset > block)
            ch->newestOffset += delta;
        return 0;
    }
    // No room where the old copy stood: it goes, and this one comes last.
    RemoveBytes(out, m, 4 + old);
    NetStoreS32(out->data + block, payload - 4 - old);
    if (ch->newestOffset > block)
        ch->newestOffset -= 4 + old;
    return QueueMessage(ch, bytes, length, -1);
}

// Sends the blocks that are due. Unspent budget carries over to the next call: at a rate of 10000,
// a call with 16 ms brings 160 bytes, so a 400-byte payload, which costs 412, goes out on the
// third call. Returns 1, with nothing sent, once the peer has been silent too long.
int NetChannelUpdate(ReliableChannel* ch, int nowMs, int elapsedMs)
{
    if (!ch)
        return 1;
    if (static_cast<int64_t>(nowMs) - ch->lastHeard > NET_CHANNEL_SILENT_MS)
        return 1;
    const int64_t paid = static_cast<int64_t>(elapsedMs) * ch->rate;
    const int64_t budget = paid / 1000 + ch->budgetCarry;
    int64_t spent = 0;
    uint8_t datagram[NET_MAX_DATAGRAM];
    int offset = 0;
    while (offset < ch->outgoing.length) {
        uint8_t* block = ch->outgoing.data + offset;
        const int32_t payload = NetLoadS32(block);
        const int64_t cost = spent + payload + OUT_HEADER;
        // Stopping here, instead of trying a smaller block further on, keeps first sends in number
        // order, on which FindUnsent relies.
        if (cost > budget)
            break;
        const int32_t lastSend = NetLoadS32(block + 8);
        if (lastSend == NEVER_SENT || static_cast<int64_t>(nowMs) - lastSend >= NET_CHANNEL_RESEND_MS) {
            NetStoreS32(datagram, NET_PACKET_BLOCK);
            // The send time in the queue's header stays local; the datagram carries kind and
            // number, then the messages and a -1.
            memcpy(datagram + 4, block + 4, 4);
            memcpy(datagram + 8, block + OUT_HEADER, static_cast<size_t>(payload));
            NetStoreS32(datagram + 8 + payload, -1);
            const int length = 12 + payload;
            NetSendToPeer(ch->socket, &ch->peer, datagram, length);
            NetStoreS32(block + 8, nowMs);
            NetLogSentBlock(ch->socket, datagram, length, 1);
            spent = cost;
        }
        offset += OUT_HEADER + payload;
    }
    ch->budgetCarry = paid % 1000 + budget - spent;
    return 0;
}

// Takes block and acknowledgement datagrams. 0 means the kind was one of these, even if the block
// was then dropped; for another kind the reader is rewound, so the caller can read the datagram
// from its start.
int NetChannelReceive(ReliableChannel* ch, BinBuffer* reader)
{
    if (!ch || !reader)
        return 1;
    BufRewind(reader);
    const int32_t kind = BufReadS32(reader);
    if (kind == NET_PACKET_BLOCK) {
        ReceiveBlock(ch, reader);
        return 0;
    }
    if (kind == NET_PACKET_ACK) {
        ReceiveAcks(ch, reader);
        return 0;
    }
    BufRewind(reader);
    return 1;
}

// Sends the noted acknowledgements, split over several datagrams when there are more than
// NET_CHANNEL_MAX_ACKS. None is kept for a resend: if one is lost, the peer repeats its block and
// ReceiveBlock notes the number again.
int NetChannelSendAcks(ReliableChannel* ch)
{
    if (!ch)
        return 1;
    uint8_t datagram[4 + NET_CHANNEL_MAX_ACKS * 4 + 4];
    int next = 0;
    while (next < ch->ackCount) {
        int count = ch->ackCount - next;
        if (count > NET_CHANNEL_MAX_ACKS)
            count = NET_CHANNEL_MAX_ACKS;
        NetStoreS32(datagram, NET_PACKET_ACK);
        for (int i = 0; i < count; ++i)
            NetStoreS32(datagram + 4 + 4 * i, ch->acks[next + i]);
        NetStoreS32(datagram + 4 + 4 * count, -1);
        const int length = 8 + 4 * count;
        NetSendToPeer(ch->socket, &ch->peer, datagram, length);
        NetLogPacket(NET_CHANNEL_RELIABLE, NET_DIR_SENT, ch->socket, datagram, length, 1, -1);
        next += count;
    }
    ch->ackCount = 0;
    return 0;
}

// Copies out the next message in order. 1 covers bad arguments, nothing received, a gap in the
// numbers and a message longer than capacity; such a message stays queued for a call with more
// room.
int NetChannelNextMessage(ReliableChannel* ch, void* outBytes, int capacity, int* outLength)
{
    if (outLength)
        *outLength = 0;
    if (!ch || !outLength || (capacity > 0 && !outBytes))
        return 1;
    NetChannelBytes* in = &ch->incoming;
    // A block without messages (only a peer of another make sends one) is
    // delivered by being passed.
    while (in->length > 0 && NetLoadS32(in->data) == 0 &&
           static_cast<int64_t>(NetLoadS32(in->data + 4)) == static_cast<int64_t>(ch->lastDelivered) + 1) {
        ch->lastDelivered = NetLoadS32(in->data + 4);
        RemoveBytes(in, 0, IN_HEADER);
    }
    if (in->length == 0)
        return 1;
    uint8_t* block = in->data;
    const int32_t number = NetLoadS32(block + 4);
    if (static_cast<int64_t>(number) > static_cast<int64_t>(ch->lastDelivered) + 1)
        return 1;
    const int32_t payload = NetLoadS32(block);
    // The loop above has passed empty blocks that were next in line, so this one holds at least
    // one message.
    const int32_t length = NetLoadS32(block + IN_HEADER);
    if (length > capacity)
        return 1;
    if (length > 0)
        memcpy(outBytes, block + IN_HEADER + 4, static_cast<size_t>(length));
    *outLength = length;
    if (payload == length + 4) {
        RemoveBytes(in, 0, IN_HEADER + payload);
        // Moves on only when the block's last message is taken. Until then its header stays in
        // incoming, so a resend of a half-read block is recognised as a double.
        ch->lastDelivered = number;
    } else {
        RemoveBytes(in, IN_HEADER, 4 + length);
        NetStoreS32(block, payload - 4 - length);
    }
    return 0;
}

// The time must come from the same clock as the nowMs of NetChannelUpdate, which measures the
// silence from it.
int NetChannelSetHeard(ReliableChannel* ch, int timeMs)
{
    if (!ch)
        return 1;
    ch->lastHeard = timeMs;
    return 0;
}

// Starts the stream over but keeps the memory, the peer and lastHeard. Both ends must do so
// together: block numbers begin again at 2, and a receiver with a higher lastDelivered would
// acknowledge them as old and drop them.
int NetChannelReset(ReliableChannel* ch)
{
    if (!ch)
        return 1;
    ch->blockCounter = 1;
    ch->lastDelivered = 1;
    ch->outgoing.length = 0;
    ch->newestOffset = 0;
    ch->incoming.length = 0;
    ch->ackCount = 0;
    ch->overflowed = 0;
    ch->classMarks.length = 0;
    memset(ch->classBytes, 0, sizeof(ch->classBytes));
    return 0;
}

// Releases the memory and empties the queues, but the block numbers and overflowed stay, so using
// the channel again takes a NetChannelReset as well.
int NetChannelFree(ReliableChannel* ch)
{
    if (!ch)
        return 1;
    ReleaseBytes(&ch->outgoing);
    ReleaseBytes(&ch->incoming);
    ReleaseBytes(&ch->classMarks);
    memset(ch->classBytes, 0, sizeof(ch->classBytes));
    MemFree(ch->acks);
    ch->acks = nullptr;
    ch->ackCount = 0;
    ch->ackCapacity = 0;
    ch->newestOffset = 0;
    return 0;
}
