/*
 * Reads and writes the int32 fields of datagrams byte by byte, so they need no alignment and come
 * out the same on any machine, and uses them to walk a sent block for the log. Load and store
 * mirror each other: 300 is stored as 44, 1, 0, 0 and read back as 300.
 */
#include "engine/net/net_block.h"

#include "engine/net/net_log.h"
#include "engine/net/sock_sim.h"

int32_t NetLoadS32(const uint8_t* p)
{
    // Widened to unsigned first, as a byte of 128 or more shifted by 24 would not fit an int; four
    // bytes of 255 give -1.
    return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
}

void NetStoreS32(uint8_t* p, int32_t value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    p[0] = static_cast<uint8_t>(u);
    p[1] = static_cast<uint8_t>(u >> 8);
    p[2] = static_cast<uint8_t>(u >> 16);
    p[3] = static_cast<uint8_t>(u >> 24);
}

void NetSendToPeer(int socket, const NetAddress* peer, const void* data, int length)
{
    SockSetPeer(socket, peer);
    SockSendDelayed(socket, data, length);
}

void NetLogSentBlock(int socket, const uint8_t* datagram, int length, int value)
{
    // Off, the log answers 1 and the messages are not walked.
    if (NetLogPacket(NET_CHANNEL_RELIABLE, NET_DIR_SENT, socket, datagram, length, value, -1) != 0)
        return;
    // The block was built here, so its lengths are sound and it ends in -1.
    for (int pos = 8; pos + 4 <= length;) {
        const int32_t len = NetLoadS32(datagram + pos);
        if (len < 0)
            break;
        NetLogPacket(NET_CHANNEL_RELIABLE, NET_DIR_SENT, socket, datagram + pos + 4, len, value, -1);
        pos += 4 + len;
    }
}
