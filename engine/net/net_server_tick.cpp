// The datagram router, the receive step with its time-outs, and the server
// tick in 30 ms network steps.
#include "engine/net/net_server.h"

#include "engine/core/debug_assert.h"
#include "engine/core/random.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_admin.h"
#include "engine/net/net_block.h"
#include "engine/net/net_live.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/sock.h"
#include "engine/net/net_server_record.h"
#include "engine/net/net_server_stats.h"
#include "engine/net/net_server_update.h"
#include "engine/net/net_world.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_time.h"

using namespace netsrv;

namespace {

// A fresh channel takes only the client's first block, NEW first, and no
// acknowledgement before it: anything else from that address is left over
// from the connection it replaced.
int IsFirstBlock(const uint8_t* d, int n)
{
    if (n < 16)
        return 0;
    int32_t kind, number, length, id;
    memcpy(&kind, d, 4);
    memcpy(&number, d + 4, 4);
    memcpy(&length, d + 8, 4);
    memcpy(&id, d + 12, 4);
    return kind == NET_PACKET_BLOCK && number == 2 && length >= 4 && id == NET_MSG_NEW;
}

void RoutePeer(NetPeer* p, const uint8_t* data, int length)
{
    int32_t kind = 0;
    if (length >= 4)
        memcpy(&kind, data, 4);
    const int reliable = kind == NET_PACKET_BLOCK || kind == NET_PACKET_ACK;
    // A rider joining again from his address has said nothing on the new
    // connection before its first block, so a goodbye then is the earlier
    // connection's, overtaken on the way: it must not end the new one. A
    // first connection's goodbye counts at once, however early.
    if (p->channelFresh && p->goodbyeGuard && kind == NET_MSG_DISCONNECTION)
        return;
    if (p->channelFresh && reliable) {
        if (!IsFirstBlock(data, length))
            return;
        p->channelFresh = 0;
    }
    BinBuffer r;
    BufReaderInit(&r, data, length);
    if (NetChannelReceive(&p->channel, &r) == 0) {
        NetChannelSetHeard(&p->channel, gSrv.time);
        return;
    }
    if (p->state == NET_PEER_CLOSING)
        return;
    p->lastReceive = gSrv.time;
    NetChannelSetHeard(&p->channel, gSrv.time);
    BufRewind(&r);
    NetServerHandleMessage(p, &r);
}

} // namespace

int NetServerHandleMaster(int socket, const void* data, int length)
{
    const uint8_t* d = static_cast<const uint8_t*>(data);
    NetAddress from = {};
    SockGetSender(socket, &from);
    BinBuffer r;
    BufReaderInit(&r, data, length);
    if (length >= 9 && memcmp(d, "ENDPOINT\n", 9) == 0) {
        if (MstFindAddress(&from) < 0)
            return 1; // only a master relays a punch
        r.pos = 9;
        uint8_t packed[2][NET_PACKED_ADDRESS_SIZE];
        BufReadBytes(&r, packed[0], NET_PACKED_ADDRESS_SIZE);
        BufReadBytes(&r, packed[1], NET_PACKED_ADDRESS_SIZE);
        if (r.pos > r.length)
            return 0;
        uint8_t nop[4];
        NetStoreS32(nop, NET_MSG_NOP);
        for (const uint8_t* pa : packed) {
            NetAddress to = {};
            if (SockUnpackAddress(&to, pa))
                SendAnswer(gSrv.udpSocket, &to, nop, sizeof(nop));
        }
        return 0;
    }
    if (length >= 5 && memcmp(d, "PING\n", 5) == 0) {
        if (NetServerIsLimited(&from))
            return 0;
        r.pos = 5;
        char line[64];
        BufReadLine(&r, line, sizeof(line));
        uint8_t out[80];
        BinBuffer w;
        BufWriterInit(&w, out, sizeof(out));
        BufWriteLine(&w, "ECHO");
        BufWriteLine(&w, line);
        SendAnswer(socket, &from, out, w.length);
        return 0;
    }
    if (BufReadS32(&r) == NET_PACKET_CONNECTIONLESS && r.pos <= r.length) {
        NetServerHandleConnectionless(socket, &r);
        return 0;
    }
    if (UpstreamRoute(&from, d, length) == 0)
        return 0;
    const int master = MstFindAddress(&from);
    if (master >= 0) {
        BufRewind(&r);
        MstReceiveLink(master, &r);
        return 0;
    }
    NetPeer* p = nullptr;
    if (NetServerFindPeerByAddress(&p, &from) == 0) {
        RoutePeer(p, d, length);
        return 0;
    }
    return 1;
}

// ---- Tick --------------------------------------------------------------------

namespace {

void CheckTimeouts()
{
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state == NET_PEER_FREE || IsLocal(&p->address))
            continue;
        const int32_t silent = Since(gSrv.time, p->lastReceive);
        if (p->state == NET_PEER_CLOSING) {
            if (silent >= 2000)
                FreePeer(p);
            continue;
        }
        // A queue at its bound has lost a message: the peer cannot follow.
        if (p->channel.overflowed) {
            NetServerTellOverflow(&p->address, p->clientId, &gSrv.chatLines, gSrv.time);
            // Its channel takes nothing more: the drop goes as a datagram of
            // its own, so that the client learns it is gone.
            uint8_t drop[16];
            NetStoreS32(drop, NET_MSG_DROP);
            NetStoreS32(drop + 4, NET_REFUSE_GAME);
            NetStoreS32(drop + 8, 0);
            NetStoreS32(drop + 12, 0);
            SendAnswer(p->socket, &p->address, drop, sizeof(drop));
            NetServerDropPeer(p, NET_DROP_REFUSED);
            continue;
        }
        const int32_t limit = p->state == NET_PEER_SYNCING ? 300000 : 100000;
        if (silent >= limit)
            NetServerDropPeer(p, NET_DROP_TIMEOUT);
    }
}

// A client's answer to a check request is due every 30 to 60 s.
void SendChecks()
{
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state != NET_PEER_ENTERED || !p->checkScheduled || Since(gSrv.time, p->checkNext) < 30000)
            continue;
        uint8_t request[4];
        NetStoreS32(request, NET_MSG_ENTITY_DATA);
        NetChannelQueue(&p->channel, request, sizeof(request));
        p->checkNext = Add(gSrv.time, static_cast<int32_t>(30000.0 * MthRandomUnit()));
    }
}

// A remote rider whose ping stays above the limit is warned three times,
// 20 s apart at least, and banned at the fourth.
void CheckPing()
{
    if (gSrv.maxPing == 0)
        return;
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state != NET_PEER_ENTERED || IsLocal(&p->address) || p->pingCount < NET_PING_SAMPLES ||
            Since(gSrv.time, p->lastPingCheck) <= 20000)
            continue;
        p->lastPingCheck = gSrv.time;
        if (p->ping <= gSrv.maxPing)
            continue;
        if (++p->warnings > 3) {
            NetServerBanAndEject(p->clientId, NET_BAN_PING);
        } else {
            uint8_t warning[4];
            NetStoreS32(warning, NET_MSG_MAXPING_WARNING);
            NetChannelQueue(&p->channel, warning, sizeof(warning));
        }
    }
}

// Every entered peer learns the others' pings every 2 s.
void SendServerPings()
{
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state != NET_PEER_ENTERED || Since(gSrv.time, p->lastServerPing) < NET_SERVER_PING_MS)
            continue;
        uint8_t out[8 + NET_MAX_PEERS * 8 + 4];
        BinBuffer w;
        BufWriterInit(&w, out, sizeof(out));
        BufWriteS32(&w, NET_MSG_SERVERPING);
        BufWriteS32(&w, gSrv.time);
        for (int k = 0; k < gSrv.maxClients; ++k) {
            const NetPeer* o = &gSrv.peers[k];
            if (o != p && o->state == NET_PEER_ENTERED) {
                BufWriteS32(&w, o->clientId);
                BufWriteS32(&w, o->ping);
            }
        }
        BufWriteS32(&w, -1);
        SendAnswer(p->socket, &p->address, out, w.length);
        p->lastServerPing = gSrv.time;
        const int slot = p->pingSentCount++ % NET_PING_ECHOES;
        p->pingSent[slot] = gSrv.time;
        p->pingSentLive[slot] = 1;
    }
}

// The datagrams taken.
int DrainSocket(int socket)
{
    uint8_t buf[NET_MAX_DATAGRAM];
    int taken = 0;
    for (int guard = 0; guard < 4096; ++guard) {
        const int n = SockRecvDelayed(socket, buf, sizeof(buf));
        if (n == SOCK_RECV_NOTHING)
            break;
        if (n > 0) {
            NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, socket, buf, n, 0, gSrv.state);
            NetServerHandleMaster(socket, buf, n);
            ++taken;
        }
        if (gSrv.state != NET_SERVER_RUNNING || !SockRecvDelayedPending(socket))
            break;
    }
    return taken;
}

void SweepPeers();

int Receive()
{
    if (gSrv.state != NET_SERVER_RUNNING)
        return 1;
    const int adminOpen = NetAdminReceive() == 0;
    if (gSrv.state != NET_SERVER_RUNNING)
        return 1; // a console command stopped the server
    int taken = gSrv.loopSocket >= 0 ? DrainSocket(gSrv.loopSocket) : 0;
    taken += DrainSocket(gSrv.udpSocket);
    UpstreamReceive();
    if (gSrv.state != NET_SERVER_RUNNING)
        return 1; // the hub's refusal stopped the server
    // Most passes of the main loop fall between two steps. One that took no
    // datagram finds every peer as the last sweep left it, at the same server
    // time: nothing to acknowledge, deliver, time out or ask. An open admin
    // link or hub channel may have changed them: those passes sweep.
    if (taken > 0 || gSrv.sweepDue || gSrv.time != gSrv.sweptTime || adminOpen || UpstreamActive()) {
        gSrv.sweepDue = 0;
        gSrv.sweptTime = gSrv.time;
        SweepPeers();
    }
    LiveReceive();
    return 0;
}

void SweepPeers()
{
    uint8_t msg[NET_CHANNEL_MAX_MESSAGE];
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state == NET_PEER_FREE)
            continue;
        NetChannelSendAcks(&p->channel);
        int n = 0;
        while (p->state != NET_PEER_FREE && NetChannelNextMessage(&p->channel, msg, sizeof(msg), &n) == 0) {
            if (p->state == NET_PEER_CLOSING)
                continue;
            p->lastReceive = gSrv.time;
            BinBuffer r;
            BufReaderInit(&r, msg, n);
            NetServerHandleMessage(p, &r);
        }
    }
    ReleaseHeldRelays();
    CheckTimeouts();
    SendChecks();
    CheckPing();
    NetServerClosePoll();
}

int NetworkStep()
{
    if (gSrv.state < NET_SERVER_RUNNING)
        return 1;
    gSrv.tickCount = static_cast<int32_t>(static_cast<uint32_t>(gSrv.tickCount) + 1u);
    gSrv.time = static_cast<int32_t>(static_cast<uint32_t>(gSrv.time) + NET_STEP_MS);
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state == NET_PEER_ENTERED)
            ++p->stepsEntered;
    }
    SampleEntities();
    NetServerSendWorldData();
    for (int i = 0; i < gSrv.maxClients && !gSrv.linkMode; ++i) {
        if (gSrv.peers[i].state == NET_PEER_ENTERED)
            NetServerSendServerData(&gSrv.peers[i]);
    }
    UpstreamStepChannel();
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if (p->state != NET_PEER_FREE)
            NetChannelUpdate(&p->channel, gSrv.time, NET_STEP_MS);
    }
    MstUpdateLinks(gSrv.time);
    if (!gSrv.linkMode)
        SendServerPings();
    MstHostTick();
    return 0;
}

} // namespace

namespace {

// Steps the current tick ran: a tick that ran none is no step's time.
int sStepsRun;

int Tick(int elapsedMs)
{
    if (elapsedMs < 0)
        elapsedMs = 0;
    const int total = gSrv.remainder + elapsedMs;
    const int steps = total / NET_STEP_MS;
    gSrv.remainder = total % NET_STEP_MS;
    gSrv.stepsThisTick = steps;
    Receive();
    if (gSrv.state != NET_SERVER_RUNNING)
        return 1;
    if (UpstreamActive()) {
        const int r = UpstreamTick(steps);
        if (r != 2) {
            gSrv.stepsThisTick = 0;
            return r;
        }
    }
    for (int i = 0; i < steps && gSrv.state == NET_SERVER_RUNNING; ++i) {
        --gSrv.stepsThisTick;
        const uint64_t start = PlatGetMicroseconds(), startCpu = PlatGetThreadCpuMicroseconds();
        if (gSrv.linkMode) {
            Raise(NET_SRV_EV_HUB_FRAME, NET_STEP_MS, NET_STEP_MS, gSrv.time);
        } else {
            Raise(NET_SRV_EV_STEP, NET_STEP_MS, 0, 0);
            const int r = Raise(NET_SRV_EV_FRAME, NET_STEP_MS - gSrv.correction, NET_STEP_MS, gSrv.time);
            gSrv.correction = -r;
        }
        NetServerCountStepTime(PlatGetMicroseconds() - start, PlatGetThreadCpuMicroseconds() - startCpu);
        ++sStepsRun;
        NetworkStep();
    }
    gSrv.stepsThisTick = 0;
    return 0;
}

} // namespace

int NetServerTick(int elapsedMs)
{
    if (gSrv.state != NET_SERVER_RUNNING)
        return 1;
    // Every sweep of the peers stops at maxClients, which the start cut to
    // the table.
    MRV_ASSERT(gSrv.maxClients >= 1 && gSrv.maxClients <= NET_MAX_PEERS);
    // The step's answers, acknowledgements and updates leave together at its
    // end, a few system calls for all the peers. A tick that stops the server
    // and closes the socket has sent what it held; a handle closed and opened
    // again in the tick is not holding, so the flush leaves it alone.
    // Only a tick that steps is timed: most passes of the main loop only
    // take datagrams, and reading the thread's CPU clock is a system call.
    const int stepDue = gSrv.remainder + (elapsedMs > 0 ? elapsedMs : 0) >= NET_STEP_MS;
    const uint64_t start = stepDue ? PlatGetMicroseconds() : 0;
    const uint64_t startCpu = stepDue ? PlatGetThreadCpuMicroseconds() : 0;
    sStepsRun = 0;
    const int udp = gSrv.udpSocket;
    if (udp > 0)
        SockHoldSends(udp);
    const int r = Tick(elapsedMs);
    if (udp > 0)
        SockFlushSends(udp);
    if (gSrv.state == NET_SERVER_RUNNING && LogOnceSweepDue(&gSrv.refusalLines, gSrv.time))
        TellDueRefusals(0);
    if (gSrv.state == NET_SERVER_RUNNING && LogOnceSweepDue(&gSrv.chatLines, gSrv.time))
        TellDueChat(0);
    if (stepDue && sStepsRun > 0)
        NetServerCountTickTime(PlatGetMicroseconds() - start, PlatGetThreadCpuMicroseconds() - startCpu);
    return r;
}
