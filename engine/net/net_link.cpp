/*
 * Delivers queued messages to one peer in numbered blocks, one block at a time. NetLinkQueue
 * appends length-prefixed messages to a growing queue; NetLinkUpdate packs the oldest into the
 * block and resends it until NetLinkReceive sees the acknowledgement with its number, which frees
 * the block for the next update. For the other direction, NetLinkReceive acknowledges the peer's
 * blocks and tells new ones from repeats. NetLinkInit leaves the queue fields alone, so they must
 * be valid or zero before the first NetLinkQueue.
 */
#include "engine/net/net_link.h"

#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"

namespace {

constexpr int GROW_STEP = 1000;

// Moves whole messages from the front of the queue into the block while they
// fit; the terminator closes a block that took any.
void PackBlock(ReliableLink* link, int nowMs)
{
    int taken = 0;
    while (link->queueLength - taken >= 4) {
        const int32_t length = NetLoadS32(link->queue + taken);
        // The 4 is the length prefix; the terminator is not counted, so the block needs room for
        // NET_LINK_MAX_PAYLOAD + 4 bytes. Messages of 10 and 20 bytes make 14 + 24 + 4 = 42.
        if (link->blockLength + length + 4 > NET_LINK_MAX_PAYLOAD)
            break;
        memcpy(link->block + link->blockLength, link->queue + taken, static_cast<size_t>(4 + length));
        link->blockLength += 4 + length;
        taken += 4 + length;
    }
    if (taken == 0)
        return;
    memmove(link->queue, link->queue + taken, static_cast<size_t>(link->queueLength - taken));
    link->queueLength -= taken;
    // NetLinkQueue refuses negative lengths, so -1 cannot be mistaken for a message.
    NetStoreS32(link->block + link->blockLength, -1);
    link->blockLength += 4;
    // Due at once.
    link->lastSend = static_cast<int32_t>(static_cast<int64_t>(nowMs) - NET_LINK_RESEND_MS);
}

} // namespace

int NetLinkInit(ReliableLink* link, int socket, const NetAddress* peer)
{
    if (!link || !peer)
        return 1;
    link->socket = socket;
    link->peer = *peer;
    // Numbers start at 1 and lastReceived at 0, so that a peer's first block counts as new.
    link->blockNumber = 1;
    link->blockLength = 0;
    link->sendCount = 0;
    link->lastReceived = 0;
    link->dropped = 0;
    return 0;
}

int NetLinkQueue(ReliableLink* link, const void* bytes, int length)
{
    if (!link || length < 0 || length > NET_LINK_MAX_MESSAGE || (length > 0 && !bytes))
        return 1;
    int drop = 0;
    // The oldest whole messages give way until the new one fits; a block already packed is not
    // touched.
    while (drop < link->queueLength && link->queueLength - drop + 4 + length > NET_LINK_MAX_QUEUE) {
        drop += 4 + NetLoadS32(link->queue + drop);
        ++link->dropped;
    }
    if (drop > 0) {
        memmove(link->queue, link->queue + drop, static_cast<size_t>(link->queueLength - drop));
        link->queueLength -= drop;
    }
    const int64_t need = static_cast<int64_t>(link->queueLength) + 4 + length;
    if (need > link->queueCapacity) {
        // Rounds up to a multiple of 1000: 1204 becomes 2000, 1000 stays.
        const int64_t capacity = (need + GROW_STEP - 1) / GROW_STEP * GROW_STEP;
        if (capacity > INT32_MAX)
            return 1;
        void* grown = MemRealloc(link->queue, static_cast<int>(capacity));
        if (!grown)
            return 1;
        link->queue = static_cast<uint8_t*>(grown);
        link->queueCapacity = static_cast<int32_t>(capacity);
    }
    NetStoreS32(link->queue + link->queueLength, length);
    if (length > 0)
        memcpy(link->queue + link->queueLength + 4, bytes, static_cast<size_t>(length));
    link->queueLength += 4 + length;
    return 0;
}

int NetLinkUpdate(ReliableLink* link, int nowMs)
{
    if (!link)
        return 1;
    if (link->blockLength == 0)
        PackBlock(link, nowMs);
    if (link->blockLength == 0)
        return 0;
    if (static_cast<int64_t>(nowMs) - link->lastSend < NET_LINK_RESEND_MS)
        return 0;
    uint8_t datagram[8 + sizeof(link->block)];
    NetStoreS32(datagram, NET_PACKET_LINK_BLOCK);
    NetStoreS32(datagram + 4, link->blockNumber);
    memcpy(datagram + 8, link->block, static_cast<size_t>(link->blockLength));
    const int length = 8 + link->blockLength;
    NetSendToPeer(link->socket, &link->peer, datagram, length);
    link->sendCount += 1;
    link->lastSend = nowMs;
    NetLogSentBlock(link->socket, datagram, length, link->sendCount);
    return 0;
}

int NetLinkReceive(ReliableLink* link, BinBuffer* reader)
{
    if (!link || !reader)
        return 1;
    BufRewind(reader);
    const int32_t kind = BufReadS32(reader);
    if (kind == NET_PACKET_LINK_BLOCK) {
        const int32_t number = BufReadS32(reader);
        if (reader->pos > reader->length)
            return 0; // no number: nothing to acknowledge
        uint8_t ack[8];
        NetStoreS32(ack, NET_PACKET_LINK_ACK);
        NetStoreS32(ack + 4, number);
        // Repeats are acknowledged too: one can arrive because the earlier acknowledgement was
        // lost, and without another the peer would go on resending.
        NetSendToPeer(link->socket, &link->peer, ack, sizeof(ack));
        NetLogPacket(NET_CHANNEL_RELIABLE, NET_DIR_SENT, link->socket, ack, sizeof(ack), 1, -1);
        // After block 3, a block 4 returns 2 with the reader at its first message; a repeated 3
        // returns 0.
        if (number > link->lastReceived) {
            link->lastReceived = number;
            return 2;
        }
        return 0;
    }
    if (kind == NET_PACKET_LINK_ACK) {
        const int32_t number = BufReadS32(reader);
        // A late acknowledgement of 4 while block 5 waits changes nothing; a second one for 5
        // finds the number already at 6.
        if (reader->pos <= reader->length && link->blockLength > 0 && number == link->blockNumber) {
            link->blockNumber += 1;
            link->blockLength = 0;
            link->sendCount = 0;
        }
        return 0;
    }
    // Back to the start, so the caller can read the datagram as another kind.
    BufRewind(reader);
    return 1;
}

int NetLinkReset(ReliableLink* link)
{
    if (!link)
        return 1;
    // blockNumber and lastReceived keep their values here; NetLinkInit restarts the numbering.
    link->blockLength = 0;
    link->sendCount = 0;
    MemFree(link->queue);
    link->queue = nullptr;
    link->queueCapacity = 0;
    link->queueLength = 0;
    return 0;
}
