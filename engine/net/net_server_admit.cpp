// Admission and the connectionless answers: challenges, the rate limit on
// answers anyone can ask for, server information and connection requests.
#include "engine/net/net_server.h"

#include <cstdio>
#include <cstring>
#include <random>

#include "engine/core/bin_buffer.h"
#include "engine/core/debug_assert.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/sock.h"
#include "engine/net/net_server_record.h"
#include "interface/net_records.h"
#include "engine/net/net_server_stats.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_log.h"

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

// A server asking this hub: the same challenge, with the leading -1 the
// asking server's connectionless dispatch expects.
int HandleServerGetChallenge(int socket, BinBuffer* r, const NetAddress* from)
{
    if (BufReadS32(r) != NET_PROTOCOL)
        return 1;
    uint8_t out[12];
    NetStoreS32(out, NET_PACKET_CONNECTIONLESS);
    NetStoreS32(out + 4, NET_MSG_CHALLENGE);
    NetStoreS32(out + 8, NetServerGetChallenge(from));
    SendAnswer(socket, from, out, sizeof(out));
    return 0;
}

void SendServerRefusal(int socket, const NetAddress* to, int reason, int detail)
{
    uint8_t out[20];
    NetStoreS32(out, NET_PACKET_CONNECTIONLESS);
    NetStoreS32(out + 4, NET_MSG_CONNECTION_ANSWER);
    NetStoreS32(out + 8, 2);
    NetStoreS32(out + 12, reason);
    NetStoreS32(out + 16, detail);
    SendAnswer(socket, to, out, sizeof(out));
}

void SendServerAccepted(NetPeer* p)
{
    if (20 + gSrv.sessionBlobLength + p->clientDataLength > NET_MAX_DATAGRAM) {
        PlatLogError("server: the session blob and a server's data do not fit its answer");
        return;
    }
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_PACKET_CONNECTIONLESS);
    BufWriteS32(&w, NET_MSG_CONNECTION_ANSWER);
    BufWriteS32(&w, 1);
    BufWriteS32(&w, gSrv.sessionBlobLength);
    BufWriteBytes(&w, gSrv.sessionBlob, gSrv.sessionBlobLength);
    BufWriteS32(&w, p->clientDataLength);
    BufWriteBytes(&w, p->clientData, p->clientDataLength);
    SendAnswer(p->socket, &p->address, out, w.length);
}

// Protocol, game id and data version of a request: 1 (no answer) unless
// they are this program's.
int ReadIdentity(BinBuffer* r)
{
    if (BufReadS32(r) != NET_PROTOCOL)
        return 1;
    char gameId[NET_GAME_ID_SIZE];
    char ownId[NET_GAME_ID_SIZE];
    int ownVersion = 0;
    const int idTooLong = ReadText(r, gameId, sizeof(gameId));
    const int version = BufReadS32(r);
    NetGetGameIdentity(ownId, &ownVersion);
    return idTooLong || strcmp(gameId, ownId) != 0 || version != ownVersion || r->pos > r->length;
}

NetPeer* FreeSlot()
{
    MRV_ASSERT(gSrv.maxClients >= 1 && gSrv.maxClients <= NET_MAX_PEERS);
    for (int i = 0; i < gSrv.maxClients; ++i) {
        if (gSrv.peers[i].state == NET_PEER_FREE)
            return &gSrv.peers[i];
    }
    return nullptr;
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

namespace {

// What a CONNECTION or SERVERCONNECTION asks for, its fields read.
struct Request {
    int challenge;
    const char* password;
    int passwordTooLong;
    int rate; // a server asks for none
    int dataLength;
    const uint8_t* data;
};

// Answers to a server carry the leading -1 its connectionless dispatch
// expects; a client's do not.
void Refuse(int server, int socket, const NetAddress* to, int reason, int detail)
{
    NetServerCountRefusal(reason);
    if (server)
        SendServerRefusal(socket, to, reason, detail);
    else
        SendRefusalDetail(socket, to, reason, detail);
}

// A refusal of the network layer's own, told to the operator as well, once
// an episode of the address's row (row may be null: an address answered
// again by its record after its row gave way).
void RefuseOwn(int server, int socket, const NetAddress* to, NetChallenge* row, int reason, int detail)
{
    NetServerTellRefusal(to, reason, detail, row ? &row->refusal : nullptr, &gSrv.refusalLines, gSrv.time);
    Refuse(server, socket, to, reason, detail);
}

void Accept(int server, NetPeer* p)
{
    if (server)
        SendServerAccepted(p);
    else
        SendAccepted(p);
}

// The checks and the new record both requests share: challenge, ban, the
// record the address owns, password, a free slot, the game's verdict. A
// server has no admin password, rate or announcement to the others.
int Admit(int server, int socket, const NetAddress* from, const Request* q)
{
    NetChallenge* row = FindChallenge(from);
    // The same request again, its answer lost on the way, is answered below
    // whatever became of the row: the record holds the challenge it was
    // admitted with, and a client's five seconds may span more than the
    // row's life when it runs slow.
    NetPeer* owner = nullptr;
    const bool again = NetServerFindPeerByAddress(&owner, from) == 0 && owner->state == NET_PEER_CONNECTED &&
                       owner->challenge == q->challenge;
    if (!again && (!row || row->challenge != q->challenge)) {
        Refuse(server, socket, from, NET_REFUSE_CHALLENGE, 0);
        return 1;
    }
    int banReason = 0;
    if (NetServerIsBanned(from, &banReason)) {
        RefuseOwn(server, socket, from, row, NET_REFUSE_BANNED, banReason);
        return 1;
    }
    // Within a second of a wrong password its address is not answered at
    // all, whatever it sends now: guessing costs a second a try, and all
    // addresses together get ten tries a second.
    if (gSrv.passwordFlag && !IsLocal(from) && NetGuessJoinBlocked(&gSrv.joinBrake, from, gSrv.time))
        return 1;

    // An address owning a record: the same request again (its answer was
    // lost) gets the same answer; anything else is a new connection from a
    // restarted client or server, which must not inherit the old channel's
    // numbering.
    NetPeer* old = nullptr;
    if (NetServerFindPeerByAddress(&old, from) == 0) {
        if (old->state == NET_PEER_CONNECTED && old->challenge == q->challenge) {
            Accept(server, old);
            return 0;
        }
        if (old->state == NET_PEER_CLOSING)
            FreePeer(old);
        else
            NetServerDropPeer(old, NET_DROP_LEFT);
    }

    int privileges = 0;
    if (!IsLocal(from)) {
        const int adminMatch = !server && gSrv.adminPasswordFlag && !q->passwordTooLong && gSrv.adminPassword[0] &&
                               strcmp(q->password, gSrv.adminPassword) == 0;
        if (adminMatch)
            privileges = 2;
        else if (gSrv.passwordFlag && (q->passwordTooLong || strcmp(q->password, gSrv.password) != 0)) {
            NetGuessNoteWrong(&gSrv.joinBrake, from, gSrv.time);
            RefuseOwn(server, socket, from, row, NET_REFUSE_PASSWORD, 0);
            return 1;
        }
    }
    NetPeer* p = FreeSlot();
    if (!p) {
        RefuseOwn(server, socket, from, row, NET_REFUSE_FULL, 0);
        return 1;
    }
    memset(p, 0, sizeof(*p));
    p->clientId = gSrv.nextClientId++;
    p->clientDataLength = q->dataLength;
    memcpy(p->clientData, q->data, static_cast<size_t>(q->dataLength));
    p->state = NET_PEER_CONNECTED;
    p->privileges = privileges;
    const int verdict = Raise(NET_SRV_EV_CONNECT, p->clientId, 0, 0);
    if (verdict == NET_GAME_VERDICT_FULL) {
        Refuse(server, socket, from, NET_REFUSE_FULL, 0);
        memset(p, 0, sizeof(*p));
        return 1;
    }
    if (verdict != 0) {
        Refuse(server, socket, from, NET_REFUSE_GAME, verdict);
        memset(p, 0, sizeof(*p));
        return 1;
    }
    p->socket = socket;
    p->address = *from;
    p->rate = server ? 0 : RateFor(from, q->rate);
    p->challenge = q->challenge;
    Accept(server, p);
    NetChannelInit(&p->channel, socket, from);
    NetChannelSetHeard(&p->channel, gSrv.time);
    p->channelFresh = 1;
    p->goodbyeGuard = row->admitted;
    row->admitted = 1;
    p->lastReceive = p->connectTime = p->lastServerPing = p->lastPingCheck = gSrv.time;
    if (!server)
        AnnounceNewPeer(p);
    return 0;
}

// Reads a request's fields after the id; 1 (no answer) when it is malformed
// or not for this program. data holds NET_CLIENT_DATA_SIZE bytes.
int ReadRequest(BinBuffer* r, int server, Request* q, char* password, uint8_t* data)
{
    if (ReadIdentity(r) != 0)
        return 1;
    q->challenge = BufReadS32(r);
    q->passwordTooLong = ReadText(r, password, NET_PASSWORD_SIZE);
    q->password = password;
    q->rate = server ? 0 : BufReadS32(r);
    q->dataLength = BufReadS32(r);
    if (r->pos > r->length || q->dataLength < 0 || q->dataLength > NET_CLIENT_DATA_SIZE ||
        q->dataLength > r->length - r->pos)
        return 1;
    BufReadBytes(r, data, q->dataLength);
    q->data = data;
    return 0;
}

int HandleRequest(BinBuffer* r, int socket, int server)
{
    NetAddress from = {};
    SockGetSender(socket, &from);
    Request q = {};
    char password[NET_PASSWORD_SIZE];
    uint8_t data[NET_CLIENT_DATA_SIZE];
    if (ReadRequest(r, server, &q, password, data) != 0)
        return 1;
    return Admit(server, socket, &from, &q);
}

} // namespace

int NetServerHandleConnection(BinBuffer* r, int socket)
{
    return HandleRequest(r, socket, 0);
}

int NetServerHandleServerConnection(BinBuffer* r, int socket)
{
    return HandleRequest(r, socket, 1);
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

void netsrv::TellDueRefusals(int last)
{
    NetRefusalLines* all = &gSrv.refusalLines;
    LogOnceSweepBegin(all, gSrv.time, last);
    for (NetChallenge& c : gSrv.challenges) {
        if (c.used)
            NetServerTellDueRefusals(&c.address, &c.refusal, all, gSrv.time, last);
    }
    NetServerEndRefusalSweep(all, gSrv.time, last);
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
    if (!c->used || !SockAddressEquals(&c->address, address)) {
        c->admitted = 0;
        NetServerForgetRefusal(&c->refusal, &gSrv.refusalLines);
        c->refusal = NetRefusalEpisodes{};
    }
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
    case NET_MSG_CHALLENGE:
        return UpstreamHandleChallenge(&from, r);
    case NET_MSG_CONNECTION_ANSWER:
        return UpstreamHandleAnswer(&from, r);
    case NET_MSG_SERVERGETCHALLENGE:
        if (!gSrv.linkMode)
            return 0;
        return HandleServerGetChallenge(socket, r, &from);
    case NET_MSG_SERVERCONNECTION:
        if (gSrv.linkMode)
            NetServerHandleServerConnection(r, socket);
        return 0;
    default:
        return 0;
    }
}
