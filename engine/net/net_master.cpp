// Master addresses, their links and the stop notices.
#include "engine/net/net_master.h"

#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_block.h"
#include "engine/net/net_link.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"

namespace {

struct MasterState {
    NetAddress addresses[MST_MAX_SERVERS];
    int count;
    ReliableLink links[MST_MAX_SERVERS];
    int hosting;
    int lastReport;
};
MasterState sMst;

void SendLogged(int socket, const NetAddress* to, const void* data, int length)
{
    NetSendToPeer(socket, to, data, length);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_SENT, socket, data, length, 1, 3);
}

} // namespace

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

int MstBindLinks(int socket)
{
    for (int i = 0; i < sMst.count; ++i) {
        NetLinkReset(&sMst.links[i]);
        NetLinkInit(&sMst.links[i], socket, &sMst.addresses[i]);
    }
    return 0;
}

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

int MstResetLinks()
{
    for (int i = 0; i < sMst.count; ++i)
        NetLinkReset(&sMst.links[i]);
    return 0;
}

int MstResetReportTime()
{
    sMst.lastReport = -20000;
    return 0;
}

int MstSendClose()
{
    uint8_t bye[4];
    NetStoreS32(bye, NET_MSG_SERVERDISCONNECTION);
    for (int i = 0; i < NET_MAX_PEERS; ++i) {
        NetPeer* p = NetServerGetPeer(i);
        if (p->state != NET_PEER_FREE)
            SendLogged(p->socket, &p->address, bye, sizeof(bye));
    }
    if (sMst.hosting && sMst.count > 0) {
        const char close[] = "CLOSE\n\n";
        SendLogged(NetServerGetUdpSocket(), &sMst.addresses[0], close, sizeof(close) - 1);
    }
    return 0;
}
