// Admission and the connectionless answers: challenges, the rate limit on
// answers anyone can ask for, server information and connection requests.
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
#include "engine/net/net_server_record.h"
#include "engine/net/sock_sim.h"

using namespace netsrv;

namespace {

// Unspoofable draws: a guessed challenge would let a forged sender through.
int DrawChallenge()
{
    static std::random_device device;
    return static_cast<int>(device() % 32767u);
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
    BufWriteS32(&w, gSrv.time);
    BufWriteS32(&w, p->rate);
    BufWriteS32(&w, gSrv.serverDataLength);
    BufWriteBytes(&w, gSrv.serverData, gSrv.serverDataLength);
    BufWriteS32(&w, p->clientDataLength);
    BufWriteBytes(&w, p->clientData, p->clientDataLength);
    SendAnswer(p->socket, &p->address, out, w.length);
}

int32_t RateFor(const NetAddress* address, int requested)
{
    if (IsLocal(address))
        return 0;
    if (requested <= 0)
        return gSrv.rate;
    if (gSrv.rate == 0)
        return requested;
    return requested < gSrv.rate ? requested : gSrv.rate;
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
    if (gSrv.maxClients == 1 || protocol != NET_PROTOCOL || r->pos > r->length || NetServerIsLimited(from))
        return 0;
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_SERVERINFO);
    BufWriteS32(&w, echo);
    BufWriteString(&w, gSrv.name);
    BufWriteU8(&w, gSrv.maxClients);
    BufWriteU8(&w, NetServerCountEntered());
    BufWriteU8(&w, gSrv.passwordFlag ? 1 : 0);
    BufWriteString(&w, gSrv.location);
    BufWriteS32(&w, gSrv.option);
    BufWriteU16(&w, gSrv.hostDataLength);
    BufWriteBytes(&w, gSrv.hostData, gSrv.hostDataLength);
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
    for (NetChallenge& c : gSrv.challenges) {
        if (c.used && SockAddressEquals(&c.address, address))
            return Since(gSrv.time, c.issued) < NET_CHALLENGE_LIFE_MS ? &c : nullptr;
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
        const int adminMatch = gSrv.adminPasswordFlag && !passwordTooLong && gSrv.adminPassword[0] &&
                               strcmp(password, gSrv.adminPassword) == 0;
        if (adminMatch)
            privileges = 2;
        else if (gSrv.passwordFlag && (passwordTooLong || strcmp(password, gSrv.password) != 0)) {
            SendRefusalDetail(socket, &from, NET_REFUSE_PASSWORD, 0);
            return 1;
        }
    }
    NetPeer* p = nullptr;
    for (int i = 0; i < gSrv.maxClients && !p; ++i) {
        if (gSrv.peers[i].state == NET_PEER_FREE)
            p = &gSrv.peers[i];
    }
    if (!p) {
        SendRefusalDetail(socket, &from, NET_REFUSE_FULL, 0);
        return 1;
    }
    memset(p, 0, sizeof(*p));
    p->clientId = gSrv.nextClientId++;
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
    NetChannelSetHeard(&p->channel, gSrv.time);
    p->channelFresh = 1;
    p->lastReceive = p->connectTime = p->lastServerPing = p->lastPingCheck = gSrv.time;
    AnnounceNewPeer(p);
    return 0;
}

// ---- Connectionless ----------------------------------------------------------

int NetServerIsLimited(const NetAddress* address)
{
    if (Since(gSrv.time, gSrv.limitWindow) >= 1000 || Since(gSrv.time, gSrv.limitWindow) < 0) {
        gSrv.limitWindow = gSrv.time;
        gSrv.limitCount = 0;
        memset(gSrv.limits, 0, sizeof(gSrv.limits));
    }
    if (gSrv.limitCount >= kLimitAll)
        return 1;
    uint8_t ip[16];
    CanonicalIp(address, ip);
    NetLimitRow* row = nullptr;
    for (NetLimitRow& r : gSrv.limits) {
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
    ++gSrv.limitCount;
    return 0;
}

int NetServerGetChallenge(const NetAddress* address)
{
    int oldest = 0;
    int32_t bestAge = -1;
    for (int i = 0; i < NET_CHALLENGES; ++i) {
        NetChallenge* c = &gSrv.challenges[i];
        if (!c->used) {
            if (bestAge != INT32_MAX) {
                oldest = i;
                bestAge = INT32_MAX;
            }
            continue;
        }
        const int32_t age = Since(gSrv.time, c->issued);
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
    NetChallenge* c = &gSrv.challenges[oldest];
    c->used = 1;
    c->address = *address;
    c->challenge = DrawChallenge();
    c->issued = gSrv.time;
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
        // A server-link server serves servers only.
        return gSrv.linkMode ? 0 : HandleGetChallenge(socket, r, &from);
    case NET_MSG_CONNECTION:
        if (!gSrv.linkMode)
            NetServerHandleConnection(r, socket);
        return 0;
    default:
        return 0; // the hub's messages: this server is never a hub
    }
}
