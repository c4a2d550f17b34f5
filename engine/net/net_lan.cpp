// LAN discovery: the broadcast search and its found list.
#include "engine/net/net_lan.h"

#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/sock.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_log.h"

namespace {

// The clock counts the milliseconds passed to LanTick since LanOpen; start and lastBroadcast are
// readings of it. Entries found[0 .. count - 1] are complete, and LanClose leaves them and count
// alone.
struct LanState {
    int32_t port;
    int32_t open;
    int32_t socket;
    int32_t clock;
    int32_t searching;
    int32_t start;
    int32_t lastBroadcast;
    int32_t count;
    ServerListEntry found[LAN_MAX_SERVERS];
};
LanState sLan;

// Subtracting as unsigned keeps the interval right when the clock wraps past INT32_MAX between the
// two readings.
int32_t Since(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// Fills the slot just past the list and counts it only at the end, so an early return leaves the
// list as it was. The searching flag is not consulted: an answer that comes after the search has
// ended is still listed while the socket is open.
void TakeAnswer(const uint8_t* data, int length)
{
    BinBuffer r;
    BufReaderInit(&r, data, length);
    if (BufReadS32(&r) != NET_MSG_SERVERINFO || sLan.count >= LAN_MAX_SERVERS)
        return;
    NetAddress from = {};
    SockGetSender(sLan.socket, &from);
    uint8_t packed[NET_PACKED_ADDRESS_SIZE] = {};
    if (!SockPackAddress(packed, &from))
        return;
    // Each server is listed once per search.
    for (int i = 0; i < sLan.count; ++i) {
        // A server may hear several requests in one search; its later answers end here, so the
        // ping of the first one stays.
        if (memcmp(sLan.found[i].address, packed, sizeof(packed)) == 0)
            return;
    }
    ServerListEntry* e = &sLan.found[sLan.count];
    int32_t echo = 0;
    if (LanReadServerInfo(&r, e, &echo) != 0)
        return;
    // Set only now, since LanReadServerInfo zeroes the whole entry first. With the clock at 1048,
    // an echo of 1000 gives a ping of 48.
    memcpy(e->address, packed, sizeof(packed));
    e->ping = Since(sLan.clock, echo);
    ++sLan.count;
}

void Broadcast()
{
    uint8_t out[16];
    NetStoreS32(out, NET_PACKET_CONNECTIONLESS);
    NetStoreS32(out + 4, NET_MSG_GETINFO);
    NetStoreS32(out + 8, NET_PROTOCOL);
    NetStoreS32(out + 12, sLan.clock);
    // Each port is asked twice: from port 7000 the order is 7000 to 7003, then the same again, so
    // one lost datagram need not cost a port its request.
    for (int round = 0; round < 2; ++round) {
        for (int k = 0; k < LAN_BROADCAST_PORTS; ++k) {
            // The destination stays the broadcast address; only its port moves.
            SockSetPeerPort(sLan.socket, static_cast<uint16_t>(sLan.port + k));
            SockSendDelayed(sLan.socket, out, sizeof(out));
            NetLogPacket(NET_CHANNEL_LAN, NET_DIR_SENT, sLan.socket, out, sizeof(out), 1, sLan.searching);
        }
    }
}

} // namespace

int LanReadServerInfo(BinBuffer* r, ServerListEntry* e, int32_t* outEcho)
{
    memset(e, 0, sizeof(*e));
    *outEcho = BufReadS32(r);
    BufReadString(r, e->name, sizeof(e->name));
    e->maxPlayers = BufReadU8(r);
    e->players = BufReadU8(r);
    e->passwordFlag = BufReadU8(r);
    BufReadString(r, e->location, sizeof(e->location));
    e->option = BufReadS32(r);
    const int n = BufReadS16(r);
    // One check covers all the reads above: it relies on a read beyond the end leaving pos past
    // length. The last test keeps n within what is left: at pos 40 of 60 bytes, 20 passes and 21
    // fails.
    if (r->pos > r->length || n < 0 || n > SERVER_LIST_HOST_DATA_SIZE || n > r->length - r->pos) {
        memset(e, 0, sizeof(*e));
        *outEcho = 0;
        return 1;
    }
    BufReadBytes(r, e->hostData, n);
    return 0;
}

int LanSetBasePort(int port)
{
    // The socket layer was started afresh just before: an old handle names
    // nothing of ours any more.
    memset(&sLan, 0, sizeof(sLan));
    sLan.port = port;
    sLan.socket = -1;
    return 0;
}

int LanOpen()
{
    if (sLan.open)
        return 1;
    const int socket = SockOpen(static_cast<uint16_t>(sLan.port), SOCK_KIND_UDP4_CIPHER);
    if (socket <= 0) {
        PlatLogError("lan: cannot open port %d for the server search", sLan.port);
        return 1;
    }
    sLan.socket = socket;
    sLan.clock = 0;
    sLan.open = 1;
    return 0;
}

int LanStartSearch()
{
    if (!sLan.open)
        return 1;
    sLan.searching = 1;
    sLan.count = 0;
    sLan.start = sLan.clock;
    // One interval back, so that the next tick broadcasts at once: at clock 5000 this is 4000, and
    // a 16 ms tick finds 1016 ms gone.
    sLan.lastBroadcast = sLan.clock - LAN_BROADCAST_MS;
    return 0;
}

int LanIsSearching()
{
    return sLan.open && sLan.searching;
}

int LanClose()
{
    if (!sLan.open)
        return 0;
    SockClose(sLan.socket);
    sLan.open = 0;
    sLan.socket = -1;
    sLan.clock = 0;
    sLan.searching = 0;
    sLan.start = 0;
    sLan.lastBroadcast = 0;
    return 0;
}

int LanGetServers(int first, ServerListEntry* out, int maxCount, int* outCopied)
{
    if (outCopied)
        *outCopied = 0;
    if (!out || !outCopied || first < 0 || first >= sLan.count || maxCount <= 0)
        return 0;
    const int copied = maxCount < sLan.count - first ? maxCount : sLan.count - first;
    memcpy(out, &sLan.found[first], static_cast<size_t>(copied) * sizeof(ServerListEntry));
    *outCopied = copied;
    return 0;
}

// Answers are read before the clock advances, so pings are measured against the previous tick's
// clock, while requests carry the advanced one.
int LanTick(int elapsedMs)
{
    if (!sLan.open)
        return 1;
    uint8_t buf[NET_MAX_DATAGRAM];
    // Bounded: a flood must not hold the frame.
    for (int guard = 0; guard < 1024; ++guard) {
        const int n = SockRecvDelayed(sLan.socket, buf, sizeof(buf));
        if (n == SOCK_RECV_NOTHING)
            break;
        if (n <= 0)
            continue; // lost or malformed: the rest still waits
        NetLogPacket(NET_CHANNEL_LAN, NET_DIR_RECEIVED, sLan.socket, buf, n, 0, sLan.searching);
        TakeAnswer(buf, n);
    }
    sLan.clock = static_cast<int32_t>(static_cast<uint32_t>(sLan.clock) + static_cast<uint32_t>(elapsedMs));
    if (sLan.searching) {
        // The end is tested before the interval, so no request leaves once 5000 ms are reached.
        // With 20 ms ticks they go out 20, 1020, 2020, 3020 and 4020 ms into the search.
        if (Since(sLan.clock, sLan.start) >= LAN_SEARCH_MS) {
            sLan.searching = 0;
        } else if (Since(sLan.clock, sLan.lastBroadcast) >= LAN_BROADCAST_MS) {
            Broadcast();
            sLan.lastBroadcast = sLan.clock;
        }
    }
    return 0;
}
