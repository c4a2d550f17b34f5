// The server record and its lifecycle (clear, open, start, stop, change of
// world), the peer table, the ban ring and the blobs.
#include "engine/net/net_server.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>

#include "engine/core/bin_buffer.h"
#include "engine/core/debug_assert.h"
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
#include "engine/net/net_world.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_log.h"

namespace netsrv {

// Holds the one server of the process in gSrv and takes it through its life. NetServerClear gives
// the record its first client id and default port; a start opens the sockets, copies the settings
// and marks the server running; NetStopServer says goodbye, frees the peers and clears the record
// again. Messages for clients are not sent here but queued on the channel of each peer, and the
// peer's state decides whether it gets them. Bans live beside the record in a ring of their own,
// and the blobs are plain byte fields with a length.
ServerRecord gSrv;
NetBan gBans[NET_BANS];
// Counts every ban since the last clear, not the rows in use, so it can exceed NET_BANS;
// NetServerBan and NetServerIsBanned derive the row and the number of rows from it.
int gBanCount;

// The IP of an address as 16 bytes, IPv4 in its mapped IPv6 form, so that a
// client cannot leave a ban by changing port or address family.
void CanonicalIp(const NetAddress* a, uint8_t out[16])
{
    memset(out, 0, 16);
    if (a->family == NET_FAMILY_IPV4 && a->loopback != SOCK_KIND_LOOPBACK) {
        out[10] = out[11] = 0xff;
        memcpy(out + 12, a->ip, 4);
    } else if (a->family == NET_FAMILY_IPV6 && a->loopback != SOCK_KIND_LOOPBACK) {
        memcpy(out, a->ip, 16);
    } else {
        out[0] = 0xfe; // the loopback slot stands for its own IP
        out[1] = static_cast<uint8_t>(a->family);
    }
}

int SameIp(const NetAddress* a, const NetAddress* b)
{
    uint8_t x[16], y[16];
    CanonicalIp(a, x);
    CanonicalIp(b, y);
    return memcmp(x, y, 16) == 0;
}

void SendAnswer(int socket, const NetAddress* to, const void* data, int length)
{
    NetSendToPeer(socket, to, data, length);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_SENT, socket, data, length, 1, gSrv.state);
}

// Everything the peer owns must be released before the final memset, which wipes the pointers to
// it. Callers that still need the client id or address must copy them first.
void FreePeer(NetPeer* p)
{
    // Its held chat's untold repeats go to the count.
    LogOnceForget(&p->chatOnce, &gSrv.chatLines);
    LogOnceForget(&p->relayOnce, &gSrv.chatLines);
    LogOnceForget(&p->passedOnce, &gSrv.chatLines);
    NetChannelFree(&p->channel);
    NetByteListFree(&p->checkBuffers);
    memset(p, 0, sizeof(*p));
}

void Queue(NetPeer* p, const void* message, int length)
{
    NetChannelQueue(&p->channel, message, length);
}

// A leaky bucket: owed is in thousandths of a line, each line adds 1000 and each elapsed ms pays
// back NET_CHAT_LINES_PER_S. At 2 lines per second, 500 ms would pay for one line. Returns 1 when
// the line may pass.
int ChatAllowed(int32_t* owed, int32_t* at)
{
    // The allowance refills with the server's time; a clock that went back
    // (a new server) reads as long ago.
    const int64_t elapsed = std::max<int32_t>(Since(gSrv.time, *at), 0);
    // Reckoned in 64 bits, since a long silence times the rate could overflow 32.
    const int64_t left = std::max<int64_t>(*owed - elapsed * NET_CHAT_LINES_PER_S, 0);
    *at = gSrv.time;
    // A refused line adds nothing to the debt, but the refill is still stored, because the time it
    // was reckoned from has already moved on.
    if (left + 1000 > NET_CHAT_BURST * 1000) {
        *owed = static_cast<int32_t>(left);
        return 0;
    }
    *owed = static_cast<int32_t>(left + 1000);
    return 1;
}

// Queues one message per entry: the id, the entry's length, then its bytes.
void QueueList(NetPeer* p, int id, const NetByteList* list)
{
    uint8_t out[8 + NET_CHANNEL_MAX_MESSAGE];
    for (int i = 0; i < list->count; ++i) {
        const uint8_t* bytes = nullptr;
        int n = 0;
        NetByteListGet(list, i, &bytes, &n);
        // The 8 bytes of id and length count towards the message limit, so an entry may be at most
        // NET_CHANNEL_MAX_MESSAGE - 8 long.
        if (n > NET_CHANNEL_MAX_MESSAGE - 8)
            continue; // the game's own entry, too long for any message
        NetStoreS32(out, id);
        NetStoreS32(out + 4, n);
        memcpy(out + 8, bytes, static_cast<size_t>(n));
        Queue(p, out, 8 + n);
    }
}

void ClearPoll()
{
    gSrv.poll.running = 0;
}

} // namespace netsrv

using namespace netsrv;

namespace {

// Names and locations travel as lines to the masters and show in lists.
void CopyClean(char* dst, int size, const char* src)
{
    int n = 0;
    for (const char* p = src ? src : ""; *p && n < size - 1; ++p) {
        // Compared as unsigned, so bytes from 0x80 up, as in UTF-8 text, are kept even where char
        // is signed.
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != 0x7f)
            dst[n++] = static_cast<char>(c);
    }
    dst[n] = 0;
}

} // namespace

// ---- Lifecycle -------------------------------------------------------------

int NetServerClear(int defaultPort)
{
    // The lists and world data must be freed before the record is zeroed, or their pointers would
    // be lost.
    for (NetPeer& p : gSrv.peers)
        NetByteListFree(&p.checkBuffers);
    NetByteListFree(&gSrv.checkQueue);
    NetByteListFree(&gSrv.adminQueue);
    NetServerFreeWorldData();
    memset(&gSrv, 0, sizeof(gSrv));
    gSrv.nextClientId = NET_FIRST_CLIENT_ID;
    gSrv.defaultPort = static_cast<uint16_t>(defaultPort);
    gSrv.port = gSrv.defaultPort;
    // Zeroing would leave 0, which may be a real handle; a negative value means no socket.
    gSrv.loopSocket = gSrv.udpSocket = -1;
    // NetStopServer ends in this function, so bans last for one run of the server only.
    memset(gBans, 0, sizeof(gBans));
    gBanCount = 0;
    return 0;
}

int NetServerOpen(const ServerSettings* s, NetServerCallback callback)
{
    if (!s)
        return 1;
    const uint16_t port = s->port ? static_cast<uint16_t>(s->port) : gSrv.defaultPort;
    const int loop = SockOpen(0, SOCK_KIND_LOOPBACK);
    const int udp = SockOpen(port, SOCK_KIND_UDP6_CIPHER);
    // The server needs both sockets, so if either fails the other is closed again and the record
    // is left untouched.
    if (loop < 0 || udp < 0) {
        if (loop >= 0)
            SockClose(loop);
        if (udp >= 0)
            SockClose(udp);
        // The caller says so: a dedicated start in its closing line, the
        // menus on their page.
        return 1;
    }
    gSrv.loopSocket = loop;
    gSrv.udpSocket = udp;
    NetAddress bound = {};
    // Reads back the port the socket really has, which matters where port 0 let the system choose
    // one.
    SockGetSender(udp, &bound);
    gSrv.port = SockGetAddressPort(&bound);
    CopyClean(gSrv.name, sizeof(gSrv.name), s->name);
    CopyClean(gSrv.location, sizeof(gSrv.location), s->location);
    gSrv.passwordFlag = s->passwordFlag;
    StrCopy(gSrv.password, sizeof(gSrv.password), s->password);
    gSrv.adminPasswordFlag = s->adminPasswordFlag;
    StrCopy(gSrv.adminPassword, sizeof(gSrv.adminPassword), s->adminPassword);
    // Kept within 1 and NET_MAX_PEERS, because PeerSlots uses it as the bound of every walk over
    // the table: 0 becomes 1.
    gSrv.maxClients = s->maxClients > NET_MAX_PEERS ? NET_MAX_PEERS : (s->maxClients < 1 ? 1 : s->maxClients);
    gSrv.rate = s->rate;
    gSrv.maxPing = s->maxPing;
    gSrv.pollsDisabled = s->pollsDisabled;
    // A negative length counts as 0 and one that is too long is cut to the field, so the copy
    // below stays inside sessionBlob.
    const int blob = s->sessionBlobLength < 0 ? 0 : s->sessionBlobLength;
    gSrv.sessionBlobLength = blob > NET_SESSION_BLOB_SIZE ? NET_SESSION_BLOB_SIZE : blob;
    memcpy(gSrv.sessionBlob, s->sessionBlob, static_cast<size_t>(gSrv.sessionBlobLength));
    gSrv.startBlobLength = gSrv.sessionBlobLength;
    gSrv.option = s->ratingClass;
    StrCopy(gSrv.motd, sizeof(gSrv.motd), s->motd);
    gSrv.time = gSrv.tickCount = gSrv.remainder = gSrv.correction = 0;
    gSrv.sweepDue = 1;
    memset(&gSrv.joinBrake, 0, sizeof(gSrv.joinBrake)); // its times are of the old clock
    gSrv.entityUsable = 0;
    gSrv.parentInfoLength = 0;
    // This only wipes the table and frees nothing, so the peers must have been released before, as
    // NetStopServer does.
    memset(gSrv.peers, 0, sizeof(gSrv.peers));
    gSrv.callback = callback;
    MstBindLinks(udp);
    return 0;
}

int NetServerStart(const ServerSettings* s, NetServerCallback callback)
{
    return NetServerStart(s, nullptr, callback);
}

int NetServerStart(const ServerSettings* s, const NetServerHostSettings* host, NetServerCallback callback)
{
    // Stopping clears the whole record, so server data, server info and host data set during the
    // previous run are gone and must be set again.
    if (gSrv.state == NET_SERVER_RUNNING)
        NetStopServer();
    // Comes before the sockets are opened, so a bad host record fails with nothing to close. Both
    // failure paths then call it with null, so that no host record stays behind from a failed
    // start.
    if (UpstreamBegin(host) != 0) {
        PlatLogError("server: the host record names no hub or does not fit a request");
        UpstreamBegin(nullptr);
        return 1;
    }
    if (NetServerOpen(s, callback) != 0) {
        UpstreamBegin(nullptr);
        return 1;
    }
    // Each start switches hosting off, so MstEnableHosting has to be called after it, not before.
    MstSetHosting(0);
    // A server admitted by a hub starts its event when the hub admits it.
    if (!host)
        Raise(NET_SRV_EV_START, gSrv.time, 0, 0);
    // Set only after the start event was raised: code that asks NetServerIsRunning during that
    // event still gets 0.
    gSrv.state = NET_SERVER_RUNNING;
    MstResetReportTime();
    return 0;
}

namespace {

// Opens the UDP socket alone; the port logged and -1 when it does not open.
int OpenUdp(const ServerSettings* s)
{
    const uint16_t port = s->port ? static_cast<uint16_t>(s->port) : gSrv.defaultPort;
    const int udp = SockOpen(port, SOCK_KIND_UDP6_CIPHER);
    if (udp < 0)
        PlatLogError("server: cannot open port %u", static_cast<unsigned>(port));
    return udp;
}

} // namespace

// Opens the server in link mode, with a UDP socket but no loopback one. Location, admin password,
// rate, ping limit and message of the day are not taken from the settings and keep what the record
// held.
int NetServerInitLocal(const ServerSettings* s, NetServerCallback callback)
{
    if (!s)
        return 1;
    const int udp = OpenUdp(s);
    if (udp < 0)
        return 1;
    // Set only once the socket is open, so a failed call leaves the mode as it was. Nothing here
    // resets it but NetServerClear.
    gSrv.linkMode = 1;
    // Tells NetStopServer that there is no loopback socket to close.
    gSrv.loopSocket = -1;
    gSrv.udpSocket = udp;
    NetAddress bound = {};
    SockGetSender(udp, &bound);
    gSrv.port = SockGetAddressPort(&bound);
    CopyClean(gSrv.name, sizeof(gSrv.name), s->name);
    gSrv.passwordFlag = s->passwordFlag;
    StrCopy(gSrv.password, sizeof(gSrv.password), s->password);
    gSrv.maxClients = s->maxClients > NET_MAX_PEERS ? NET_MAX_PEERS : (s->maxClients < 1 ? 1 : s->maxClients);
    const int blob = s->sessionBlobLength < 0 ? 0 : s->sessionBlobLength;
    gSrv.sessionBlobLength = blob > NET_SESSION_BLOB_SIZE ? NET_SESSION_BLOB_SIZE : blob;
    memcpy(gSrv.sessionBlob, s->sessionBlob, static_cast<size_t>(gSrv.sessionBlobLength));
    gSrv.startBlobLength = gSrv.sessionBlobLength;
    gSrv.option = s->ratingClass;
    gSrv.time = gSrv.tickCount = gSrv.remainder = gSrv.correction = 0;
    gSrv.sweepDue = 1;
    memset(gSrv.peers, 0, sizeof(gSrv.peers));
    gSrv.callback = callback;
    MstBindLinks(udp);
    return 0;
}

int NetServerStartLocal(const ServerSettings* s, NetServerCallback callback)
{
    if (gSrv.state == NET_SERVER_RUNNING)
        NetStopServer();
    // Clears any host record, since a local start takes none.
    UpstreamBegin(nullptr);
    if (NetServerInitLocal(s, callback) != 0)
        return 1;
    MstSetHosting(0);
    Raise(NET_SRV_EV_START, gSrv.time, 0, 0);
    gSrv.state = NET_SERVER_RUNNING;
    return 0;
}

int NetServerIsLinkMode()
{
    return gSrv.linkMode;
}

int NetServerIsRunning()
{
    return gSrv.state == NET_SERVER_RUNNING;
}

int NetIsLocalSingleClient()
{
    return gSrv.state == NET_SERVER_RUNNING && gSrv.maxClients == 1;
}

// The order matters: goodbyes need the sockets, the peer table and the hosting flag, so they go
// first; peers are freed next, then the sockets closed, and the record is wiped last. Returns 1
// when nothing was running.
int NetStopServer()
{
    if (gSrv.state == NET_SERVER_STOPPED)
        return 1;
    MstSendClose();
    UpstreamStop();
    Raise(NET_SRV_EV_STOP, 0, 0, 0);
    TellDueRefusals(1);
    TellDueChat(1);
    LiveClose();
    NetAdminClose();
    for (NetPeer& p : gSrv.peers) {
        if (p.state != NET_PEER_FREE)
            FreePeer(&p);
    }
    if (gSrv.loopSocket >= 0)
        SockClose(gSrv.loopSocket);
    SockClose(gSrv.udpSocket);
    MstResetLinks();
    // The default port is passed by value, so it survives the wipe of the record it is read from.
    NetServerClear(gSrv.defaultPort);
    return 0;
}

// The peer slots the server uses: its start clamped the count to the table.
static int PeerSlots()
{
    MRV_ASSERT(gSrv.maxClients >= 0 && gSrv.maxClients <= NET_MAX_PEERS);
    return gSrv.maxClients;
}

// Swaps the world without closing a connection. Bad arguments are refused before anything is
// touched, so a failed call leaves the old world running.
int NetServerChangeWorld(const void* description, int length)
{
    if (gSrv.state != NET_SERVER_RUNNING || length < 0 || length > NET_SESSION_BLOB_SIZE ||
        (length > 0 && !description))
        return 1;
    // The 1 tells a change of world from a real stop, which passes 0; the start event below
    // carries its mark in the next argument.
    Raise(NET_SRV_EV_STOP, 1, 0, 0);
    for (int i = 0; i < PeerSlots(); ++i) {
        if (gSrv.peers[i].state > NET_PEER_CONNECTED)
            gSrv.peers[i].state = NET_PEER_CONNECTED;
        // Every client forgets its list with the old world and is listed
        // again once it is ready in the new one.
        gSrv.peers[i].awaitingReady = gSrv.peers[i].state == NET_PEER_CONNECTED;
        gSrv.peers[i].announceHeld = 0;
        NetByteListEmpty(&gSrv.peers[i].checkBuffers);
    }
    ClearPoll();
    NetServerFreeWorldData();
    NetByteListEmpty(&gSrv.checkQueue);
    NetByteListEmpty(&gSrv.adminQueue);
    // The new description must be in place before the start event is raised. A length of 0 leaves
    // the old bytes, which no longer count once the length is 0.
    if (length > 0)
        memcpy(gSrv.sessionBlob, description, static_cast<size_t>(length));
    gSrv.sessionBlobLength = length;
    // Entities stay allocated; the game's new schema makes the table usable.
    gSrv.entityUsable = 0;
    Raise(NET_SRV_EV_START, gSrv.time, 1, 0);
    uint8_t change[8 + NET_SERVER_DATA_SIZE];
    NetStoreS32(change, NET_MSG_CHANGE);
    // Read after the start event, so server data set while that event is handled already goes out
    // with this message. With 100 bytes of data the message is 108 long.
    NetStoreS32(change + 4, gSrv.serverDataLength);
    memcpy(change + 8, gSrv.serverData, static_cast<size_t>(gSrv.serverDataLength));
    for (int i = 0; i < PeerSlots(); ++i) {
        if (gSrv.peers[i].state >= NET_PEER_CONNECTED)
            NetChannelQueue(&gSrv.peers[i].channel, change, 8 + gSrv.serverDataLength);
    }
    return 0;
}

// ---- Peers -----------------------------------------------------------------

NetPeer* NetServerGetPeer(int index)
{
    // Covers the whole table, not just the slots in use, so a caller may get a free peer and must
    // check its state.
    return index >= 0 && index < NET_MAX_PEERS ? &gSrv.peers[index] : nullptr;
}

// Returns 0 when found, or 1 with a null result. Free slots are skipped, so a cleared id cannot
// match; a closing peer is still found.
int NetServerFindPeer(NetPeer** out, int clientId)
{
    *out = nullptr;
    for (int i = 0; i < PeerSlots(); ++i) {
        if (gSrv.peers[i].state != NET_PEER_FREE && gSrv.peers[i].clientId == clientId) {
            *out = &gSrv.peers[i];
            return 0;
        }
    }
    return 1;
}

int NetServerFindPeerByAddress(NetPeer** out, const NetAddress* address)
{
    *out = nullptr;
    // Every datagram asks this of every peer until it finds its own: outside
    // the process two addresses are alike only with one port, which is
    // compared first.
    const bool byPort = address && !address->loopback;
    for (int i = 0; i < PeerSlots(); ++i) {
        const NetPeer& p = gSrv.peers[i];
        if (p.state != NET_PEER_FREE && (!byPort || p.address.port == address->port) &&
            SockAddressEquals(&p.address, address)) {
            *out = &gSrv.peers[i];
            return 0;
        }
    }
    return 1;
}

// Reaches peers that are syncing or entered; those merely connected or already closing are left
// out.
int NetServerSendToOthers(const void* message, int length, int clientId)
{
    for (int i = 0; i < PeerSlots(); ++i) {
        NetPeer* p = &gSrv.peers[i];
        if ((p->state == NET_PEER_SYNCING || p->state == NET_PEER_ENTERED) && p->clientId != clientId)
            NetChannelQueue(&p->channel, message, length);
    }
    return 0;
}

// Returns 1 when no syncing or entered peer has the id, otherwise the result of queueing.
int NetServerSendTo(const void* message, int length, int clientId)
{
    for (int i = 0; i < PeerSlots(); ++i) {
        NetPeer* p = &gSrv.peers[i];
        if ((p->state == NET_PEER_SYNCING || p->state == NET_PEER_ENTERED) && p->clientId == clientId)
            return NetChannelQueue(&p->channel, message, length);
    }
    return 1;
}

// Passes one client's message on to one or all others and returns how many peers were skipped
// because their queue was full.
int NetServerRelay(const void* message, int length, int fromId, int toId, int queueLimit)
{
    int passed = 0;
    for (int i = 0; i < PeerSlots(); ++i) {
        NetPeer* p = &gSrv.peers[i];
        // With toId 0 each id is compared with itself, so all match and only the sender is left
        // out. From 5 to 0 reaches everyone but 5; from 5 to 7 reaches 7 alone.
        if ((p->state != NET_PEER_SYNCING && p->state != NET_PEER_ENTERED) ||
            p->clientId != (toId != 0 ? toId : p->clientId) || (toId == 0 && p->clientId == fromId))
            continue;
        // The limit also names the class: only NET_RELAY_CHAT_QUEUE itself counts as chat, so a
        // caller that passes another number for chat would fill the data class.
        const int cls = queueLimit == NET_RELAY_CHAT_QUEUE ? NET_RELAY_CLASS_CHAT : NET_RELAY_CLASS_DATA;
        // The test looks at what is already held, not at the new message. With 990 of 1000 held, a
        // message of 200 is still queued. Chat and data fill up separately, so a flood of one does
        // not block the other.
        if (p->channel.classBytes[cls] >= queueLimit) {
            ++passed;
            NetServerTellRelayPassed(&p->address, p->clientId, &p->passedOnce, &gSrv.chatLines, gSrv.time);
        } else {
            NetChannelQueueAs(&p->channel, message, length, cls);
        }
    }
    if (passed > 0)
        NetServerCountRelaysDropped(queueLimit == NET_RELAY_CHAT_QUEUE, passed);
    return passed;
}

int NetServerCountEntered()
{
    int n = 0;
    for (int i = 0; i < PeerSlots(); ++i)
        n += gSrv.peers[i].state == NET_PEER_SYNCING || gSrv.peers[i].state == NET_PEER_ENTERED;
    return n;
}

int NetServerDropPeer(NetPeer* p, int reason)
{
    if (!p || p->state == NET_PEER_FREE)
        return 1;
    // Copied now, as FreePeer wipes the record.
    const int id = p->clientId;
    // Must come before the others are told: a closing peer no longer counts as entered and gets no
    // more relayed messages.
    p->state = NET_PEER_CLOSING;
    uint8_t info[12];
    NetStoreS32(info, NET_MSG_DISCONNECTION_INFO);
    NetStoreS32(info + 4, id);
    NetStoreS32(info + 8, reason);
    if (!gSrv.linkMode)
        NetServerSendToOthers(info, sizeof(info), id);
    NetServerCountDrop(reason);
    // Raised before the slot is freed, so the leaver's record still exists during the event.
    Raise(NET_SRV_EV_DROP, id, reason, 0);
    // A leaver and a silent peer have nothing more to receive; an ejected
    // one lingers so its last messages still go out.
    if (reason == NET_DROP_LEFT || reason == NET_DROP_TIMEOUT)
        FreePeer(p);
    return 0;
}

int NetServerEject(int clientId, int banFlag)
{
    NetPeer* p = nullptr;
    if (NetServerFindPeer(&p, clientId) != 0 || IsLocal(&p->address))
        return 1;
    uint8_t eject[4];
    NetStoreS32(eject, NET_MSG_EJECT);
    // Queued before the drop. The peer then lingers as closing instead of being freed, which gives
    // this message time to leave.
    NetChannelQueue(&p->channel, eject, sizeof(eject));
    NetServerDropPeer(p, banFlag ? NET_DROP_BANNED : NET_DROP_EJECTED);
    return 0;
}

int NetServerBanAndEject(int clientId, int reason)
{
    NetPeer* p = nullptr;
    // The player on the server's own machine can be neither ejected nor banned.
    if (NetServerFindPeer(&p, clientId) != 0 || IsLocal(&p->address))
        return 1;
    // The ban is recorded while the peer's address is certainly still there; NetServerEject then
    // looks the peer up again by id.
    NetServerBan(&p->address, reason);
    return NetServerEject(clientId, 1);
}

// ---- Bans ------------------------------------------------------------------

int NetServerBan(const NetAddress* address, int reason)
{
    // Once the ring is full the oldest ban is overwritten. With 4 rows, the fifth ban finds a
    // count of 4 and lands in row 0.
    NetBan* b = &gBans[gBanCount % NET_BANS];
    b->address = *address;
    b->reason = reason;
    ++gBanCount;
    return 0;
}

int NetServerIsBanned(const NetAddress* address, int* outReason)
{
    if (outReason)
        *outReason = 0;
    // Until the ring has filled, only the rows written so far are compared; an unused, zeroed row
    // could otherwise match an address.
    const int rows = gBanCount < NET_BANS ? gBanCount : NET_BANS;
    for (int i = 0; i < rows; ++i) {
        if (SameIp(&gBans[i].address, address)) {
            if (outReason)
                *outReason = gBans[i].reason;
            return 1;
        }
    }
    return 0;
}

// ---- Blobs -------------------------------------------------------------------

namespace {
// Checks everything before it writes, so a refused blob leaves the old bytes and length as they
// were. Length 0 empties the field and allows null bytes.
int SetBlob(uint8_t* field, int32_t* fieldLength, int size, const void* bytes, int length)
{
    if (length < 0 || length > size || (length > 0 && !bytes))
        return 1;
    if (length > 0)
        memcpy(field, bytes, static_cast<size_t>(length));
    *fieldLength = length;
    return 0;
}
} // namespace

// Only stores the bytes; connected clients get them with the next change of world.
int NetServerSetServerData(const void* bytes, int length)
{
    return SetBlob(gSrv.serverData, &gSrv.serverDataLength, NET_SERVER_DATA_SIZE, bytes, length);
}

int NetServerSetServerInfo(const void* bytes, int length)
{
    return SetBlob(gSrv.serverInfo, &gSrv.serverInfoLength, NET_SERVER_INFO_SIZE, bytes, length);
}

int NetServerSetHostData(const void* bytes, int length)
{
    if (SetBlob(gSrv.hostData, &gSrv.hostDataLength, NET_HOST_DATA_SIZE, bytes, length) != 0)
        return 1;
    // Reports at once instead of waiting for the 30 s step. The result is ignored, since while not
    // hosting there is simply nothing to send.
    MstSendHostData();
    return 0;
}

// Copies sessionBlob, not the field NetServerSetServerData fills. The caller's buffer needs room
// for NET_SESSION_BLOB_SIZE bytes, as the length is not returned.
int NetServerGetServerData(void* out)
{
    if (out)
        memcpy(out, gSrv.sessionBlob, static_cast<size_t>(gSrv.sessionBlobLength));
    return 0;
}

// Gives parentInfo, not what NetServerSetServerInfo stored. With none held, out stays unchanged
// and the result is still 0.
int NetServerGetServerInfo(void* out)
{
    if (out && gSrv.parentInfoLength > 0)
        memcpy(out, gSrv.parentInfo, static_cast<size_t>(gSrv.parentInfoLength));
    return 0;
}

int NetServerGetOption(int* out)
{
    *out = gSrv.option;
    return 0;
}

// The buffer must hold NET_SERVER_NAME_SIZE bytes, whatever the length of the name.
void NetServerGetName(char* out)
{
    StrCopy(out, NET_SERVER_NAME_SIZE, gSrv.name);
}

int NetServerGetTime()
{
    return gSrv.time;
}

// Negative while no server is open, so callers must check it before sending.
int NetServerGetUdpSocket()
{
    return gSrv.udpSocket;
}
