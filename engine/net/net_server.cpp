// The server record, its peers, bans and blobs, admission and the
// connectionless answers, the peer messages of the connection itself, and the
// server tick and stop.
#include "engine/net/net_server.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/net_seams.h"
#include "engine/net/sock_sim.h"

namespace {

struct NetChallenge {
    NetAddress address;
    int32_t challenge;
    int32_t issued;
    int32_t used; // a row never filled matches nobody
};

struct NetBan {
    NetAddress address;
    int32_t reason;
};

// Answers to GETINFO and PING cost a datagram each and can be asked for with
// a forged sender: a few per second and address, and a ceiling for all.
constexpr int kLimitRows = 64;
constexpr int kLimitPerIp = 4;
constexpr int kLimitAll = 100;
struct NetLimitRow {
    uint8_t ip[16];
    int32_t windowStart;
    int32_t count;
    int32_t used;
};

struct ServerRecord {
    int32_t state;
    int32_t loopSocket;
    int32_t udpSocket;
    uint16_t port;
    uint16_t defaultPort;
    int32_t time;
    int32_t tickCount;
    int32_t remainder;
    int32_t stepsThisTick;
    int32_t correction;
    char name[NET_SERVER_NAME_SIZE];
    int32_t passwordFlag;
    char password[NET_PASSWORD_SIZE];
    char location[NET_LOCATION_SIZE];
    int32_t adminPasswordFlag;
    char adminPassword[NET_PASSWORD_SIZE];
    int32_t maxClients;
    int32_t rate;
    int32_t maxPing;
    int32_t pollsDisabled;
    int32_t sessionBlobLength;
    uint8_t sessionBlob[NET_SESSION_BLOB_SIZE];
    int32_t option;
    int32_t nextClientId;
    char motd[NET_MOTD_SIZE];
    NetPeer peers[NET_MAX_PEERS];
    int32_t serverDataLength;
    uint8_t serverData[NET_SERVER_DATA_SIZE];
    int32_t serverInfoLength;
    uint8_t serverInfo[NET_SERVER_INFO_SIZE];
    int32_t hostDataLength;
    uint8_t hostData[NET_HOST_DATA_SIZE];
    NetServerCallback callback;
    NetChallenge challenges[NET_CHALLENGES];
    NetLimitRow limits[kLimitRows];
    int32_t limitWindow;
    int32_t limitCount;
};

ServerRecord sSrv;
NetBan sBans[NET_BANS];
int sBanCount;

// Wrap-safe difference of two ms clocks.
int32_t Since(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

int Raise(int type, int a, int b, int c)
{
    return sSrv.callback ? sSrv.callback(type, a, b, c) : 0;
}

int IsLocal(const NetAddress* a)
{
    return a->loopback == SOCK_KIND_LOOPBACK;
}

// Unspoofable draws: a guessed challenge would let a forged sender through.
int DrawChallenge()
{
    static std::random_device device;
    return static_cast<int>(device() % 32767u);
}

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

// Names and locations travel as lines to the masters and show in lists.
void CopyClean(char* dst, int size, const char* src)
{
    int n = 0;
    for (const char* p = src ? src : ""; *p && n < size - 1; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 0x20 && c != 0x7f)
            dst[n++] = static_cast<char>(c);
    }
    dst[n] = 0;
}

void SendAnswer(int socket, const NetAddress* to, const void* data, int length)
{
    NetSendToPeer(socket, to, data, length);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_SENT, socket, data, length, 1, sSrv.state);
}

void SendRefusalDetail(int socket, const NetAddress* to, int reason, int detail)
{
    uint8_t out[16];
    NetStoreS32(out, NET_MSG_CONNECTION_ANSWER);
    NetStoreS32(out + 4, 2);
    NetStoreS32(out + 8, reason);
    NetStoreS32(out + 12, detail);
    SendAnswer(socket, to, out, sizeof(out));
}

void SendAccepted(NetPeer* p)
{
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_CONNECTION_ANSWER);
    BufWriteS32(&w, 1);
    BufWriteS32(&w, p->clientId);
    BufWriteS32(&w, IsLocal(&p->address) ? 2 : p->privileges);
    BufWriteS32(&w, sSrv.time);
    BufWriteS32(&w, p->rate);
    BufWriteS32(&w, sSrv.serverDataLength);
    BufWriteBytes(&w, sSrv.serverData, sSrv.serverDataLength);
    BufWriteS32(&w, p->clientDataLength);
    BufWriteBytes(&w, p->clientData, p->clientDataLength);
    SendAnswer(p->socket, &p->address, out, w.length);
}

void FreePeer(NetPeer* p)
{
    NetChannelFree(&p->channel);
    memset(p, 0, sizeof(*p));
}

int32_t RateFor(const NetAddress* address, int requested)
{
    if (IsLocal(address))
        return 0;
    if (requested <= 0)
        return sSrv.rate;
    if (sSrv.rate == 0)
        return requested;
    return requested < sSrv.rate ? requested : sSrv.rate;
}

// Reads a text field into dst; 1 when it did not fit (the field is consumed).
int ReadText(BinBuffer* r, char* dst, int size)
{
    char wide[NET_MAX_DATAGRAM];
    BufReadString(r, wide, sizeof(wide));
    StrCopy(dst, size, wide);
    return static_cast<int>(strlen(wide)) >= size ? 1 : 0;
}

int HandleGetInfo(int socket, BinBuffer* r, const NetAddress* from)
{
    const int protocol = BufReadS32(r);
    const int echo = BufReadS32(r);
    if (sSrv.maxClients == 1 || protocol != NET_PROTOCOL || r->pos > r->length || NetServerIsLimited(from))
        return 0;
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_SERVERINFO);
    BufWriteS32(&w, echo);
    BufWriteString(&w, sSrv.name);
    BufWriteU8(&w, sSrv.maxClients);
    BufWriteU8(&w, NetServerCountEntered());
    BufWriteU8(&w, sSrv.passwordFlag ? 1 : 0);
    BufWriteString(&w, sSrv.location);
    BufWriteS32(&w, sSrv.option);
    BufWriteU16(&w, sSrv.hostDataLength);
    BufWriteBytes(&w, sSrv.hostData, sSrv.hostDataLength);
    SendAnswer(socket, from, out, w.length);
    return 0;
}

int HandleGetChallenge(int socket, BinBuffer* r, const NetAddress* from)
{
    if (BufReadS32(r) != NET_PROTOCOL)
        return 1;
    uint8_t out[8];
    NetStoreS32(out, NET_MSG_CHALLENGE);
    NetStoreS32(out + 4, NetServerGetChallenge(from));
    SendAnswer(socket, from, out, sizeof(out));
    return 0;
}

// The live challenge row of an address, or null.
NetChallenge* FindChallenge(const NetAddress* address)
{
    for (NetChallenge& c : sSrv.challenges) {
        if (c.used && SockAddressEquals(&c.address, address))
            return Since(sSrv.time, c.issued) < NET_CHALLENGE_LIFE_MS ? &c : nullptr;
    }
    return nullptr;
}

void AnnounceNewPeer(const NetPeer* p)
{
    uint8_t out[12 + NET_CLIENT_DATA_SIZE];
    NetStoreS32(out, NET_MSG_WRONGDATA_END);
    NetStoreS32(out + 4, p->clientId);
    NetStoreS32(out + 8, p->clientDataLength);
    memcpy(out + 12, p->clientData, static_cast<size_t>(p->clientDataLength));
    NetServerSendToOthers(out, 12 + p->clientDataLength, p->clientId);
}

} // namespace

int NetServerHandleConnection(BinBuffer* r, int socket)
{
    NetAddress from = {};
    SockGetSender(socket, &from);
    if (BufReadS32(r) != NET_PROTOCOL)
        return 1;
    char gameId[NET_GAME_ID_SIZE];
    char ownId[NET_GAME_ID_SIZE];
    int ownVersion = 0;
    const int idTooLong = ReadText(r, gameId, sizeof(gameId));
    const int version = BufReadS32(r);
    NetGetGameIdentity(ownId, &ownVersion);
    if (idTooLong || strcmp(gameId, ownId) != 0 || version != ownVersion || r->pos > r->length)
        return 1;
    const int challenge = BufReadS32(r);
    char password[NET_PASSWORD_SIZE];
    const int passwordTooLong = ReadText(r, password, sizeof(password));
    const int requestedRate = BufReadS32(r);
    const int dataLength = BufReadS32(r);
    if (r->pos > r->length || dataLength < 0 || dataLength > NET_CLIENT_DATA_SIZE || dataLength > r->length - r->pos)
        return 1; // malformed: no answer
    uint8_t data[NET_CLIENT_DATA_SIZE];
    BufReadBytes(r, data, dataLength);

    const NetChallenge* row = FindChallenge(&from);
    if (!row || row->challenge != challenge) {
        SendRefusalDetail(socket, &from, NET_REFUSE_CHALLENGE, 0);
        return 1;
    }
    int banReason = 0;
    if (NetServerIsBanned(&from, &banReason)) {
        SendRefusalDetail(socket, &from, NET_REFUSE_BANNED, banReason);
        return 1;
    }

    // An address owning a record: the same request again (its answer was
    // lost) gets the same answer; anything else is a new connection from a
    // restarted client, which must not inherit the old channel's numbering.
    NetPeer* old = nullptr;
    if (NetServerFindPeerByAddress(&old, &from) == 0) {
        if (old->state == NET_PEER_CONNECTED && old->challenge == challenge) {
            SendAccepted(old);
            return 0;
        }
        if (old->state == NET_PEER_CLOSING)
            FreePeer(old);
        else
            NetServerDropPeer(old, NET_DROP_LEFT);
    }

    int privileges = 0;
    if (!IsLocal(&from)) {
        const int adminMatch = sSrv.adminPasswordFlag && !passwordTooLong && sSrv.adminPassword[0] &&
                               strcmp(password, sSrv.adminPassword) == 0;
        if (adminMatch)
            privileges = 2;
        else if (sSrv.passwordFlag && (passwordTooLong || strcmp(password, sSrv.password) != 0)) {
            SendRefusalDetail(socket, &from, NET_REFUSE_PASSWORD, 0);
            return 1;
        }
    }
    NetPeer* p = nullptr;
    for (int i = 0; i < sSrv.maxClients && !p; ++i) {
        if (sSrv.peers[i].state == NET_PEER_FREE)
            p = &sSrv.peers[i];
    }
    if (!p) {
        SendRefusalDetail(socket, &from, NET_REFUSE_FULL, 0);
        return 1;
    }
    memset(p, 0, sizeof(*p));
    p->clientId = sSrv.nextClientId++;
    p->clientDataLength = dataLength;
    memcpy(p->clientData, data, static_cast<size_t>(dataLength));
    p->state = NET_PEER_CONNECTED;
    p->privileges = privileges;
    const int verdict = Raise(NET_SRV_EV_CONNECT, p->clientId, 0, 0);
    if (verdict != 0) {
        SendRefusalDetail(socket, &from, NET_REFUSE_GAME, verdict);
        memset(p, 0, sizeof(*p));
        return 1;
    }
    p->socket = socket;
    p->address = from;
    p->rate = RateFor(&from, requestedRate);
    p->challenge = challenge;
    SendAccepted(p);
    NetChannelInit(&p->channel, socket, &from);
    NetChannelSetHeard(&p->channel, sSrv.time);
    p->channelFresh = 1;
    p->lastReceive = p->connectTime = p->lastServerPing = p->lastPingCheck = sSrv.time;
    AnnounceNewPeer(p);
    return 0;
}

// ---- Lifecycle -------------------------------------------------------------

int NetServerClear(int defaultPort)
{
    memset(&sSrv, 0, sizeof(sSrv));
    sSrv.nextClientId = NET_FIRST_CLIENT_ID;
    sSrv.defaultPort = static_cast<uint16_t>(defaultPort);
    sSrv.port = sSrv.defaultPort;
    sSrv.loopSocket = sSrv.udpSocket = -1;
    memset(sBans, 0, sizeof(sBans));
    sBanCount = 0;
    return 0;
}

int NetServerOpen(const ServerSettings* s, NetServerCallback callback)
{
    if (!s)
        return 1;
    const uint16_t port = s->port ? static_cast<uint16_t>(s->port) : sSrv.defaultPort;
    const int loop = SockOpen(0, SOCK_KIND_LOOPBACK);
    const int udp = SockOpen(port, SOCK_KIND_UDP6_CIPHER);
    if (loop < 0 || udp < 0) {
        if (loop >= 0)
            SockClose(loop);
        if (udp >= 0)
            SockClose(udp);
        fprintf(stderr, "server: cannot open port %u\n", static_cast<unsigned>(port));
        return 1;
    }
    sSrv.loopSocket = loop;
    sSrv.udpSocket = udp;
    NetAddress bound = {};
    SockGetSender(udp, &bound);
    sSrv.port = SockGetAddressPort(&bound);
    CopyClean(sSrv.name, sizeof(sSrv.name), s->name);
    CopyClean(sSrv.location, sizeof(sSrv.location), s->location);
    sSrv.passwordFlag = s->passwordFlag;
    StrCopy(sSrv.password, sizeof(sSrv.password), s->password);
    sSrv.adminPasswordFlag = s->adminPasswordFlag;
    StrCopy(sSrv.adminPassword, sizeof(sSrv.adminPassword), s->adminPassword);
    sSrv.maxClients = s->maxClients > NET_MAX_PEERS ? NET_MAX_PEERS : (s->maxClients < 1 ? 1 : s->maxClients);
    sSrv.rate = s->rate;
    sSrv.maxPing = s->maxPing;
    sSrv.pollsDisabled = s->pollsDisabled;
    const int blob = s->sessionBlobLength < 0 ? 0 : s->sessionBlobLength;
    sSrv.sessionBlobLength = blob > NET_SESSION_BLOB_SIZE ? NET_SESSION_BLOB_SIZE : blob;
    memcpy(sSrv.sessionBlob, s->sessionBlob, static_cast<size_t>(sSrv.sessionBlobLength));
    sSrv.option = s->ratingClass;
    StrCopy(sSrv.motd, sizeof(sSrv.motd), s->motd);
    sSrv.time = sSrv.tickCount = sSrv.remainder = sSrv.correction = 0;
    memset(sSrv.peers, 0, sizeof(sSrv.peers));
    sSrv.callback = callback;
    MstBindLinks(udp);
    return 0;
}

int NetServerStart(const ServerSettings* s, NetServerCallback callback)
{
    if (sSrv.state >= 2)
        NetStopServer();
    if (NetServerOpen(s, callback) != 0)
        return 1;
    MstSetHosting(0);
    Raise(NET_SRV_EV_START, sSrv.time, 0, 0);
    sSrv.state = NET_SERVER_RUNNING;
    MstResetReportTime();
    return 0;
}

int NetServerIsRunning()
{
    return sSrv.state >= 2;
}

int NetIsLocalSingleClient()
{
    return sSrv.state >= 2 && sSrv.maxClients == 1;
}

int NetStopServer()
{
    if (sSrv.state == NET_SERVER_STOPPED)
        return 1;
    MstSendClose();
    Raise(NET_SRV_EV_STOP, 0, 0, 0);
    for (NetPeer& p : sSrv.peers) {
        if (p.state != NET_PEER_FREE)
            FreePeer(&p);
    }
    SockClose(sSrv.loopSocket);
    SockClose(sSrv.udpSocket);
    MstResetLinks();
    NetServerClear(sSrv.defaultPort);
    return 0;
}

int NetServerChangeWorld(const void* description, int length)
{
    if (sSrv.state < 2 || length < 0 || length > NET_SESSION_BLOB_SIZE || (length > 0 && !description))
        return 1;
    Raise(NET_SRV_EV_STOP, 1, 0, 0);
    for (int i = 0; i < sSrv.maxClients; ++i) {
        if (sSrv.peers[i].state > NET_PEER_CONNECTED)
            sSrv.peers[i].state = NET_PEER_CONNECTED;
    }
    if (length > 0)
        memcpy(sSrv.sessionBlob, description, static_cast<size_t>(length));
    sSrv.sessionBlobLength = length;
    Raise(NET_SRV_EV_START, sSrv.time, 1, 0);
    uint8_t change[8 + NET_SERVER_DATA_SIZE];
    NetStoreS32(change, NET_MSG_CHANGE);
    NetStoreS32(change + 4, sSrv.serverDataLength);
    memcpy(change + 8, sSrv.serverData, static_cast<size_t>(sSrv.serverDataLength));
    for (int i = 0; i < sSrv.maxClients; ++i) {
        if (sSrv.peers[i].state >= NET_PEER_CONNECTED)
            NetChannelQueue(&sSrv.peers[i].channel, change, 8 + sSrv.serverDataLength);
    }
    return 0;
}

// ---- Peers -----------------------------------------------------------------

NetPeer* NetServerGetPeer(int index)
{
    return index >= 0 && index < NET_MAX_PEERS ? &sSrv.peers[index] : nullptr;
}

int NetServerFindPeer(NetPeer** out, int clientId)
{
    *out = nullptr;
    for (int i = 0; i < sSrv.maxClients; ++i) {
        if (sSrv.peers[i].state != NET_PEER_FREE && sSrv.peers[i].clientId == clientId) {
            *out = &sSrv.peers[i];
            return 0;
        }
    }
    return 1;
}

int NetServerFindPeerByAddress(NetPeer** out, const NetAddress* address)
{
    *out = nullptr;
    for (int i = 0; i < sSrv.maxClients; ++i) {
        if (sSrv.peers[i].state != NET_PEER_FREE && SockAddressEquals(&sSrv.peers[i].address, address)) {
            *out = &sSrv.peers[i];
            return 0;
        }
    }
    return 1;
}

int NetServerSendToOthers(const void* message, int length, int clientId)
{
    for (int i = 0; i < sSrv.maxClients; ++i) {
        NetPeer* p = &sSrv.peers[i];
        if ((p->state == NET_PEER_SYNCING || p->state == NET_PEER_ENTERED) && p->clientId != clientId)
            NetChannelQueue(&p->channel, message, length);
    }
    return 0;
}

int NetServerSendTo(const void* message, int length, int clientId)
{
    for (int i = 0; i < sSrv.maxClients; ++i) {
        NetPeer* p = &sSrv.peers[i];
        if ((p->state == NET_PEER_SYNCING || p->state == NET_PEER_ENTERED) && p->clientId == clientId)
            return NetChannelQueue(&p->channel, message, length);
    }
    return 1;
}

int NetServerCountEntered()
{
    int n = 0;
    for (int i = 0; i < sSrv.maxClients; ++i)
        n += sSrv.peers[i].state == NET_PEER_SYNCING || sSrv.peers[i].state == NET_PEER_ENTERED;
    return n;
}

int NetServerDropPeer(NetPeer* p, int reason)
{
    if (!p || p->state == NET_PEER_FREE)
        return 1;
    const int id = p->clientId;
    p->state = NET_PEER_CLOSING;
    uint8_t info[12];
    NetStoreS32(info, NET_MSG_DISCONNECTION_INFO);
    NetStoreS32(info + 4, id);
    NetStoreS32(info + 8, reason);
    NetServerSendToOthers(info, sizeof(info), id);
    Raise(NET_SRV_EV_DROP, id, reason, 0);
    // A leaver and a silent peer have nothing more to receive; an ejected
    // one lingers so its last messages still go out.
    if (reason == NET_DROP_LEFT || reason == NET_DROP_TIMEOUT)
        FreePeer(p);
    return 0;
}

// ---- Bans ------------------------------------------------------------------

int NetServerBan(const NetAddress* address, int reason)
{
    NetBan* b = &sBans[sBanCount % NET_BANS];
    b->address = *address;
    b->reason = reason;
    ++sBanCount;
    return 0;
}

int NetServerIsBanned(const NetAddress* address, int* outReason)
{
    if (outReason)
        *outReason = 0;
    const int rows = sBanCount < NET_BANS ? sBanCount : NET_BANS;
    for (int i = 0; i < rows; ++i) {
        if (SameIp(&sBans[i].address, address)) {
            if (outReason)
                *outReason = sBans[i].reason;
            return 1;
        }
    }
    return 0;
}

// ---- Blobs -------------------------------------------------------------------

namespace {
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

int NetServerSetServerData(const void* bytes, int length)
{
    return SetBlob(sSrv.serverData, &sSrv.serverDataLength, NET_SERVER_DATA_SIZE, bytes, length);
}

int NetServerSetServerInfo(const void* bytes, int length)
{
    return SetBlob(sSrv.serverInfo, &sSrv.serverInfoLength, NET_SERVER_INFO_SIZE, bytes, length);
}

int NetServerSetHostData(const void* bytes, int length)
{
    if (SetBlob(sSrv.hostData, &sSrv.hostDataLength, NET_HOST_DATA_SIZE, bytes, length) != 0)
        return 1;
    MstSendHostData();
    return 0;
}

int NetServerGetServerData(void* out)
{
    if (out)
        memcpy(out, sSrv.sessionBlob, static_cast<size_t>(sSrv.sessionBlobLength));
    return 0;
}

int NetServerGetOption(int* out)
{
    *out = sSrv.option;
    return 0;
}

void NetServerGetName(char* out)
{
    StrCopy(out, NET_SERVER_NAME_SIZE, sSrv.name);
}

int NetServerGetTime()
{
    return sSrv.time;
}

int NetServerGetUdpSocket()
{
    return sSrv.udpSocket;
}

// ---- Connectionless ----------------------------------------------------------

int NetServerIsLimited(const NetAddress* address)
{
    if (Since(sSrv.time, sSrv.limitWindow) >= 1000 || Since(sSrv.time, sSrv.limitWindow) < 0) {
        sSrv.limitWindow = sSrv.time;
        sSrv.limitCount = 0;
        memset(sSrv.limits, 0, sizeof(sSrv.limits));
    }
    if (sSrv.limitCount >= kLimitAll)
        return 1;
    uint8_t ip[16];
    CanonicalIp(address, ip);
    NetLimitRow* row = nullptr;
    for (NetLimitRow& r : sSrv.limits) {
        if (r.used && memcmp(r.ip, ip, 16) == 0) {
            row = &r;
            break;
        }
        if (!r.used && !row)
            row = &r;
    }
    if (!row)
        return 1; // more distinct senders this second than rows: the rest wait
    if (!row->used) {
        row->used = 1;
        memcpy(row->ip, ip, 16);
        row->count = 0;
    }
    if (row->count >= kLimitPerIp)
        return 1;
    ++row->count;
    ++sSrv.limitCount;
    return 0;
}

int NetServerGetChallenge(const NetAddress* address)
{
    int oldest = 0;
    int32_t bestAge = -1;
    for (int i = 0; i < NET_CHALLENGES; ++i) {
        NetChallenge* c = &sSrv.challenges[i];
        if (!c->used) {
            if (bestAge != INT32_MAX) {
                oldest = i;
                bestAge = INT32_MAX;
            }
            continue;
        }
        const int32_t age = Since(sSrv.time, c->issued);
        if (SockAddressEquals(&c->address, address)) {
            if (age < NET_CHALLENGE_LIFE_MS)
                return c->challenge;
            oldest = i; // expired: a fresh number in the same row
            break;
        }
        if (age > bestAge) {
            bestAge = age;
            oldest = i;
        }
    }
    NetChallenge* c = &sSrv.challenges[oldest];
    c->used = 1;
    c->address = *address;
    c->challenge = DrawChallenge();
    c->issued = sSrv.time;
    return c->challenge;
}

int NetServerHandleConnectionless(int socket, BinBuffer* r)
{
    NetAddress from = {};
    SockGetSender(socket, &from);
    switch (BufReadS32(r)) {
    case NET_MSG_GETINFO:
        return HandleGetInfo(socket, r, &from);
    case NET_MSG_GETCHALLENGE:
        return HandleGetChallenge(socket, r, &from);
    case NET_MSG_CONNECTION:
        NetServerHandleConnection(r, socket);
        return 0;
    default:
        return 0; // the hub's messages: this server is never a hub
    }
}

// ---- Peer messages -----------------------------------------------------------

int NetServerHandleMessage(NetPeer* p, BinBuffer* r)
{
    switch (BufReadS32(r)) {
    case NET_MSG_KEEPALIVE:
        NetChannelSetHeard(&p->channel, sSrv.time);
        return 0;
    case NET_MSG_CLOCK: {
        const int clientTime = BufReadS32(r);
        if (r->pos > r->length)
            return 1;
        uint8_t out[12];
        NetStoreS32(out, NET_MSG_CLOCKSERVER);
        NetStoreS32(out + 4, clientTime);
        NetStoreS32(out + 8, sSrv.tickCount + sSrv.stepsThisTick);
        SendAnswer(p->socket, &p->address, out, sizeof(out));
        return 0;
    }
    case NET_MSG_DISCONNECTION:
        NetServerDropPeer(p, NET_DROP_LEFT);
        return 0;
    default:
        return 1;
    }
}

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
    if (p->channelFresh && reliable) {
        if (!IsFirstBlock(data, length))
            return;
        p->channelFresh = 0;
    }
    BinBuffer r;
    BufReaderInit(&r, data, length);
    if (NetChannelReceive(&p->channel, &r) == 0) {
        NetChannelSetHeard(&p->channel, sSrv.time);
        return;
    }
    if (p->state == NET_PEER_CLOSING)
        return;
    p->lastReceive = sSrv.time;
    NetChannelSetHeard(&p->channel, sSrv.time);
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
                SendAnswer(sSrv.udpSocket, &to, nop, sizeof(nop));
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
    for (int i = 0; i < sSrv.maxClients; ++i) {
        NetPeer* p = &sSrv.peers[i];
        if (p->state == NET_PEER_FREE || IsLocal(&p->address))
            continue;
        const int32_t silent = Since(sSrv.time, p->lastReceive);
        if (p->state == NET_PEER_CLOSING) {
            if (silent >= 2000)
                FreePeer(p);
            continue;
        }
        const int32_t limit = p->state == NET_PEER_SYNCING ? 300000 : 100000;
        if (silent >= limit)
            NetServerDropPeer(p, NET_DROP_TIMEOUT);
    }
}

void DrainSocket(int socket)
{
    uint8_t buf[NET_MAX_DATAGRAM];
    for (int guard = 0; guard < 4096; ++guard) {
        const int n = SockRecvDelayed(socket, buf, sizeof(buf));
        if (n <= 0)
            break;
        NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, socket, buf, n, 0, sSrv.state);
        NetServerHandleMaster(socket, buf, n);
        if (sSrv.state < 2)
            break;
    }
}

int Receive()
{
    if (sSrv.state < 2)
        return 1;
    DrainSocket(sSrv.loopSocket);
    DrainSocket(sSrv.udpSocket);
    uint8_t msg[NET_CHANNEL_MAX_MESSAGE];
    for (int i = 0; i < sSrv.maxClients; ++i) {
        NetPeer* p = &sSrv.peers[i];
        if (p->state == NET_PEER_FREE)
            continue;
        NetChannelSendAcks(&p->channel);
        int n = 0;
        while (p->state != NET_PEER_FREE && NetChannelNextMessage(&p->channel, msg, sizeof(msg), &n) == 0) {
            if (p->state == NET_PEER_CLOSING)
                continue;
            p->lastReceive = sSrv.time;
            BinBuffer r;
            BufReaderInit(&r, msg, n);
            NetServerHandleMessage(p, &r);
        }
    }
    CheckTimeouts();
    return 0;
}

int NetworkStep()
{
    if (sSrv.state < NET_SERVER_RUNNING)
        return 1;
    sSrv.tickCount = static_cast<int32_t>(static_cast<uint32_t>(sSrv.tickCount) + 1u);
    sSrv.time = static_cast<int32_t>(static_cast<uint32_t>(sSrv.time) + NET_STEP_MS);
    for (int i = 0; i < sSrv.maxClients; ++i) {
        NetPeer* p = &sSrv.peers[i];
        if (p->state == NET_PEER_ENTERED)
            ++p->stepsEntered;
    }
    for (int i = 0; i < sSrv.maxClients; ++i) {
        NetPeer* p = &sSrv.peers[i];
        if (p->state != NET_PEER_FREE)
            NetChannelUpdate(&p->channel, sSrv.time, NET_STEP_MS);
    }
    MstUpdateLinks(sSrv.time);
    MstHostTick();
    return 0;
}

} // namespace

int NetServerTick(int elapsedMs)
{
    if (sSrv.state < 2)
        return 1;
    if (elapsedMs < 0)
        elapsedMs = 0;
    const int total = sSrv.remainder + elapsedMs;
    const int steps = total / NET_STEP_MS;
    sSrv.remainder = total % NET_STEP_MS;
    sSrv.stepsThisTick = steps;
    Receive();
    for (int i = 0; i < steps && sSrv.state >= 2; ++i) {
        --sSrv.stepsThisTick;
        Raise(NET_SRV_EV_STEP, NET_STEP_MS, 0, 0);
        const int r = Raise(NET_SRV_EV_FRAME, NET_STEP_MS - sSrv.correction, NET_STEP_MS, sSrv.time);
        sSrv.correction = -r;
        NetworkStep();
    }
    sSrv.stepsThisTick = 0;
    return 0;
}
