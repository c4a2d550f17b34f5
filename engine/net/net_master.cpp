// Master addresses, their links and the stop notices.
#include "engine/net/net_master.h"

#include <cstdio>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_link.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"

namespace {

// addresses[i] and links[i] belong to the same master, and only the first count places are in use.
// A name that did not resolve keeps its place, so an index stays valid until MstClearServers.
struct MasterState {
    NetAddress addresses[MST_MAX_SERVERS];
    int count;
    ReliableLink links[MST_MAX_SERVERS];
    int hosting;
    int lastReport;
};
MasterState sMst;

// The log asks the socket for the destination, so it has to be written directly after the send.
void SendLogged(int socket, const NetAddress* to, const void* data, int length)
{
    NetSendToPeer(socket, to, data, length);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_SENT, socket, data, length, 1, 3);
}

} // namespace

// Returns 1 only when the list is full. A name that does not resolve still takes a place and gives
// 0; later code tests the valid field instead.
int MstAddServer(const char* text)
{
    if (sMst.count >= MST_MAX_SERVERS)
        return 1;
    NetAddress* a = &sMst.addresses[sMst.count];
    memset(a, 0, sizeof(*a));
    SockResolveName(text ? text : "", a);
    ++sMst.count;
    return 0;
}

int MstEnableHosting()
{
    sMst.hosting = 1;
    return 0;
}

int MstSetHosting(int flag)
{
    sMst.hosting = flag != 0;
    return 0;
}

int MstIsHosting()
{
    return sMst.hosting;
}

// The pointer leads into the static list, so MstClearServers wipes what it points to.
const NetAddress* MstGetAddress(int index)
{
    return index >= 0 && index < sMst.count ? &sMst.addresses[index] : nullptr;
}

int MstGetAddressCount()
{
    return sMst.count;
}

int MstFindAddress(const NetAddress* address)
{
    for (int i = 0; i < sMst.count; ++i) {
        // A name that did not resolve holds the failure address, which no
        // sender can have.
        if (sMst.addresses[i].valid && SockAddressEquals(&sMst.addresses[i], address))
            return i;
    }
    return -1;
}

// Resetting first frees a queue left from an earlier binding. Masters have to be added before this
// call, since a later one has no bound link until the next call.
int MstBindLinks(int socket)
{
    for (int i = 0; i < sMst.count; ++i) {
        NetLinkReset(&sMst.links[i]);
        NetLinkInit(&sMst.links[i], socket, &sMst.addresses[i]);
    }
    return 0;
}

// Takes an index as MstFindAddress returns it; the -1 for an unknown sender gives 1. The call
// matters although its result is dropped, because acknowledgements arrive through it and let the
// next block go.
int MstReceiveLink(int index, BinBuffer* reader)
{
    if (index < 0 || index >= sMst.count)
        return 1;
    NetLinkReceive(&sMst.links[index], reader); // what a master sends in blocks is not read
    return 0;
}

int MstUpdateLinks(int nowMs)
{
    for (int i = 0; i < sMst.count; ++i)
        NetLinkUpdate(&sMst.links[i], nowMs);
    return 0;
}

// Drops what is pending but keeps the addresses and the hosting flag, unlike MstClearServers.
int MstResetLinks()
{
    for (int i = 0; i < sMst.count; ++i)
        NetLinkReset(&sMst.links[i]);
    return 0;
}

int MstResetReportTime()
{
    // A time before the clock's zero, so that at clock 0 already 20000 ms seem to have passed
    // since the last report.
    sMst.lastReport = -20000;
    return 0;
}

int MstSendClose()
{
    uint8_t bye[4];
    NetStoreS32(bye, NET_MSG_SERVERDISCONNECTION);
    for (int i = 0; i < NET_MAX_PEERS; ++i) {
        NetPeer* p = NetServerGetPeer(i);
        // The goodbye is plain UDP without acknowledgement, so several copies go out in case some
        // are lost.
        for (int copy = 0; copy < MST_SERVER_GOODBYES && p->state != NET_PEER_FREE; ++copy)
            SendLogged(p->socket, &p->address, bye, sizeof(bye));
    }
    if (sMst.hosting && sMst.count > 0) {
        const char close[] = "CLOSE\n\n";
        // The size less one leaves out the string's end mark: 7 bytes are sent.
        SendLogged(NetServerGetUdpSocket(), &sMst.addresses[0], close, sizeof(close) - 1);
    }
    return 0;
}

int MstSendHostData()
{
    using netsrv::gSrv;
    if (!sMst.hosting || gSrv.state != NET_SERVER_RUNNING || gSrv.udpSocket < 0)
        return 1;
    char gameId[NET_GAME_ID_SIZE];
    int dataVersion = 0;
    NetGetGameIdentity(gameId, &dataVersion);
    NetAddress local = {};
    NetGetLocalAddress(&local);
    // The local address is reported with the server's own port, not the one it came with.
    SockSetAddressPort(&local, gSrv.port);
    uint8_t packed[NET_PACKED_ADDRESS_SIZE] = {};
    SockPackAddress(packed, &local);
    int players = 0;
    for (int i = 0; i < gSrv.maxClients; ++i)
        players += gSrv.peers[i].state > NET_PEER_CONNECTED;
    char number[16];
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteLine(&w, "HOSTDATA");
    snprintf(number, sizeof(number), "%d", NET_PROTOCOL);
    BufWriteLine(&w, number);
    BufWriteLine(&w, gameId);
    snprintf(number, sizeof(number), "%d", dataVersion);
    BufWriteLine(&w, number);
    BufWriteBytes(&w, packed, sizeof(packed));
    BufWriteU8(&w, gSrv.linkMode);
    // The server start cleaned name and location of line feeds, so they
    // cannot shift the fields after them.
    BufWriteLine(&w, gSrv.name);
    BufWriteU8(&w, players);
    BufWriteU8(&w, gSrv.maxClients);
    BufWriteU8(&w, gSrv.passwordFlag ? 1 : 0);
    BufWriteLine(&w, gSrv.location);
    BufWriteS32(&w, gSrv.option);
    // The host data carries its length, but the server info after it does not and runs to the end
    // of the datagram, so it has to stay the last field.
    BufWriteU16(&w, gSrv.hostDataLength);
    BufWriteBytes(&w, gSrv.hostData, gSrv.hostDataLength);
    BufWriteBytes(&w, gSrv.serverInfo, gSrv.serverInfoLength);
    for (int i = 0; i < sMst.count; ++i) {
        // A name that did not resolve keeps its slot; its traffic goes nowhere.
        if (sMst.addresses[i].valid)
            SendLogged(gSrv.udpSocket, &sMst.addresses[i], out, w.length);
    }
    return 0;
}

int MstHostTick()
{
    if (!sMst.hosting)
        return 1;
    const int32_t now = netsrv::gSrv.time;
    // When the server clock has gone back, the interval starts anew from the current time: a last
    // report at 50000 and a clock at 100 wait one full interval from 100.
    if (now < sMst.lastReport)
        sMst.lastReport = now;
    if (netsrv::Since(now, sMst.lastReport) >= MST_REPORT_MS) {
        sMst.lastReport = now;
        MstSendHostData();
    }
    return 0;
}

int MstSendToMasters(const void* bytes, int length)
{
    if (!sMst.hosting)
        return 1;
    // Checked once before the loop, so an unsuitable message reaches no queue at all.
    if (length < 0 || length > NET_LINK_MAX_MESSAGE || (length > 0 && !bytes))
        return 1;
    // Each link queues the message for itself, since each master acknowledges at its own pace. The
    // 0 returned means handed to the links, not delivered.
    for (int i = 0; i < sMst.count; ++i)
        NetLinkQueue(&sMst.links[i], bytes, length);
    return 0;
}

int MstClearServers()
{
    // Goes over every place, not just the used ones, and must come before the memset, which would
    // wipe the queue pointers without freeing the queues. Hosting is switched off with the rest.
    for (int i = 0; i < MST_MAX_SERVERS; ++i)
        NetLinkReset(&sMst.links[i]);
    memset(&sMst, 0, sizeof(sMst));
    sMst.lastReport = -20000;
    return 0;
}
