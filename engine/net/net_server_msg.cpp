// What a peer says after its admission: the dispatcher of its reliable
// messages and unreliable datagrams, synchronisation and entering, chat and
// data relays, rider states, pings and the administrator's requests (the
// polls' own handlers are net_server_poll.cpp).
// Every length, count and index from the wire is checked against the rest
// of the message and the field it fills before anything is copied; a
// message that breaks its layout is ignored and counted.
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/net/net_block.h"
#include "engine/core/debug_assert.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"
#include "engine/net/net_server_stats.h"
#include "engine/net/net_world.h"

using namespace netsrv;

int netsrv::ReadBlock(BinBuffer* r, int max, const uint8_t** outBytes, int* outLength)
{
    const int n = BufReadS32(r);
    if (r->pos > r->length || n < 0 || n > max || n > r->length - r->pos)
        return 1;
    *outBytes = r->data + r->pos;
    *outLength = n;
    r->pos += n;
    return 0;
}

int netsrv::Malformed()
{
    ++gSrv.malformed;
    return 1;
}

int netsrv::Build(uint8_t* out, std::initializer_list<int32_t> values, const uint8_t* bytes, int n)
{
    int at = 0;
    for (int32_t v : values) {
        NetStoreS32(out + at, v);
        at += 4;
    }
    if (n >= 0) {
        NetStoreS32(out + at, n);
        at += 4;
        if (n > 0)
            memcpy(out + at, bytes, static_cast<size_t>(n));
        at += n;
    }
    return at;
}

namespace {

int Privileged(const NetPeer* p, int level)
{
    return p->privileges >= level || IsLocal(&p->address);
}

void SendDrop(NetPeer* p, int refusal, int detail1, int detail2, int reason)
{
    uint8_t out[16];
    Queue(p, out, Build(out, {NET_MSG_DROP, refusal, detail1, detail2}));
    NetServerDropPeer(p, reason);
}

// What a peer sends that goes to everybody is held to the chat allowance: an
// honest client sends it once a world, a flood would fill every queue.
int AnnounceAllowed(NetPeer* p)
{
    if (ChatAllowed(&p->relayOwed, &p->relayAt))
        return 1;
    NetServerTellChatHeld(&p->address, p->clientId, 1, &p->relayOnce, &gSrv.chatLines, gSrv.time);
    return 0;
}

// To every peer in state 3 or 4 but exceptId, where a queued copy not yet
// sent (the same first keyLength bytes: id and sender) gives way to it: a
// receiver holds one copy of each sender's data however often it is sent.
void SendLatestToOthers(const uint8_t* message, int length, int keyLength, int exceptId)
{
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* o = &gSrv.peers[i];
        if ((o->state == NET_PEER_SYNCING || o->state == NET_PEER_ENTERED) && o->clientId != exceptId)
            NetChannelQueueLatest(&o->channel, message, length, keyLength);
    }
}

enum AnnounceTo { ANNOUNCE_NONE = 0, ANNOUNCE_OTHERS = 1, ANNOUNCE_ALL = 2 };

void SendAnnouncement(NetPeer* p, int to)
{
    uint8_t out[12 + NET_CLIENT_DATA_SIZE];
    const int n = Build(out, {NET_MSG_WRONGDATA_END, p->clientId}, p->clientData, p->clientDataLength);
    SendLatestToOthers(out, n, 8, to == ANNOUNCE_ALL ? 0 : p->clientId);
}

// Client data to others or all as a newly listed client; past the allowance
// held until it has room, the newest data then.
void Announce(NetPeer* p, int to)
{
    if (!AnnounceAllowed(p)) {
        p->announceHeld = std::max(p->announceHeld, to);
        gSrv.relaysHeld = 1;
        return;
    }
    p->announceHeld = ANNOUNCE_NONE;
    SendAnnouncement(p, to);
}

static_assert(NET_MAX_ENTITIES <= 64, "entitiesHeld holds a bit per entity slot");

void SendEntityData(const NetEntity* e, int ownerId)
{
    uint8_t out[12 + NET_ENTITY_DATA_SIZE];
    SendLatestToOthers(out, Build(out, {NET_MSG_ENTITY_CLIENTSETDATA, e->key}, e->data, e->dataLength), 8, ownerId);
}

int HandleReady(NetPeer* p, BinBuffer* r)
{
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CLIENT_DATA_SIZE, &bytes, &n) != 0)
        return Malformed();
    memcpy(p->clientData, bytes, static_cast<size_t>(n));
    p->clientDataLength = n;
    const int verdict = Raise(NET_SRV_EV_CONNECT, p->clientId, 0, 0);
    if (p->state == NET_PEER_FREE)
        return 0;
    if (verdict != 0) {
        SendDrop(p, NET_REFUSE_GAME, 0, verdict, NET_DROP_REFUSED);
        return 0;
    }
    uint8_t out[8 + NET_CLIENT_DATA_SIZE];
    Queue(p, out, Build(out, {NET_MSG_READYANSWER}, p->clientData, p->clientDataLength));
    // Peers synchronising or in the world hear of it now; those still to
    // synchronise find it in their list.
    p->awaitingReady = 0;
    Announce(p, ANNOUNCE_OTHERS);
    return 0;
}

// NEW: everything a joining client needs, FINISH last (the client builds its
// world from what came before it).
int HandleNew(NetPeer* p)
{
    p->state = NET_PEER_SYNCING;
    QueueList(p, NET_MSG_ADDCHECKBUFFER, &gSrv.checkQueue);
    Raise(NET_SRV_EV_SYNC, p->clientId, 0, 0);
    if (p->state == NET_PEER_FREE)
        return 0;
    NetServerSendWorldSnapshots(p);
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    for (const NetEntity& e : gSrv.entities) {
        if (!e.inUse || e.owner == p->clientId || e.dataLength > NET_CHANNEL_MAX_MESSAGE - 12)
            continue;
        Queue(p, out, Build(out, {NET_MSG_ENTITY_CLIENTSETDATA, e.key}, e.data, e.dataLength));
    }
    // Every client admitted or ready in this world: one that has not sent
    // its own NEW yet was announced to nobody who synchronises after it. A
    // hub announces none of the servers it admits.
    for (int i = 0; i < gSrv.maxClients; ++i) {
        const NetPeer* o = &gSrv.peers[i];
        const int listed = o->state == NET_PEER_SYNCING || o->state == NET_PEER_ENTERED ||
                           (o->state == NET_PEER_CONNECTED && !o->awaitingReady && !gSrv.linkMode);
        if (o == p || !listed)
            continue;
        const int entered = o->state == NET_PEER_ENTERED ? 2 : 1;
        Queue(p, out, Build(out, {NET_MSG_CLIENTS_LIST, o->clientId, entered}, o->clientData, o->clientDataLength));
    }
    if (Privileged(p, 2))
        QueueList(p, NET_MSG_ADDADMINBUFFER, &gSrv.adminQueue);
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_FINISH);
    BufWriteString(&w, gSrv.motd);
    Queue(p, out, w.length);
    return 0;
}

// The entering data against the blob the game stored: the same length, then
// item by item, the stored blob walked with the received lengths. 0 on a
// match, else 1 with the two details of the DROP.
int CompareEntering(const NetPeer* p, const uint8_t* data, int n, int* detail1, int* detail2)
{
    *detail1 = *detail2 = 0;
    if (n != p->enterCheckLength)
        return 1;
    if (n == 0)
        return 0; // nothing stored, nothing sent
    const uint8_t* stored = p->enterCheck;
    const int count = data[0];
    int at = 1;
    for (int i = 0; i < count; ++i) {
        *detail1 = 1;
        *detail2 = i;
        if (at >= n)
            return 1;
        const int length = data[at];
        // Both blobs are n bytes long: an item running past the end of
        // either is a mismatch.
        if (at + 1 + length > n || memcmp(data + at + 1, stored + at + 1, static_cast<size_t>(length)) != 0)
            return 1;
        at += 1 + length;
    }
    *detail1 = *detail2 = 0;
    return 0;
}

int HandleEntering(NetPeer* p, BinBuffer* r, int check)
{
    const uint8_t* data = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CHANNEL_MAX_MESSAGE, &data, &n) != 0)
        return Malformed();
    int d1 = 0, d2 = 0;
    if (CompareEntering(p, data, n, &d1, &d2) != 0) {
        SendDrop(p, NET_REFUSE_MISMATCH, d1, d2, NET_DROP_MISMATCH);
        return 0;
    }
    if (check) {
        uint8_t out[4];
        Queue(p, out, Build(out, {NET_MSG_CHANGECOMPLETE}));
        return 0;
    }
    const int verdict = Raise(NET_SRV_EV_ENTERING, p->clientId, 0, 0);
    if (p->state == NET_PEER_FREE)
        return 0;
    // Held back for the bikes it lacks or holds in another copy (the game
    // has told it which): let go as a refusal, not kept syncing in a slot
    // for as long as it stays.
    if (verdict != 0) {
        NetServerCountRefusal(NET_REFUSE_MISMATCH);
        SendDrop(p, NET_REFUSE_MISMATCH, NET_MISMATCH_GAME_LISTED, 0, NET_DROP_MISMATCH);
        return 0;
    }
    p->state = NET_PEER_ENTERED;
    p->stepsEntered = 0;
    if (!gSrv.linkMode) {
        uint8_t out[8];
        NetServerSendToOthers(out, Build(out, {NET_MSG_WRONGDATA_ENDACK, p->clientId}), 0);
    }
    return 0;
}

int HandleChangeRequest(NetPeer* p, BinBuffer* r)
{
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_CLIENT_DATA_SIZE, &bytes, &n) != 0)
        return Malformed();
    memcpy(p->changeData, bytes, static_cast<size_t>(n));
    p->changeDataLength = n;
    const int verdict = Raise(NET_SRV_EV_CHANGE_REQUEST, p->clientId, 0, 0);
    if (p->state == NET_PEER_FREE)
        return 0;
    uint8_t out[12 + NET_CLIENT_DATA_SIZE];
    if (verdict != 0) {
        Queue(p, out, Build(out, {NET_MSG_CHANGEANSWER, verdict}));
        return 0;
    }
    Queue(p, out, Build(out, {NET_MSG_CHANGEANSWER, 0}, p->clientData, p->clientDataLength));
    Announce(p, ANNOUNCE_ALL);
    Raise(NET_SRV_EV_CHANGED, p->clientId, 0, 0);
    return 0;
}

int HandleEnteringInfo(NetPeer* p, BinBuffer* r)
{
    const int key = BufReadS32(r);
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_ENTITY_DATA_SIZE, &bytes, &n) != 0)
        return Malformed();
    NetEntity* e = nullptr;
    if (NetServerFindEntity(&e, key) != 0 || e->owner != p->clientId)
        return 1;
    memcpy(e->data, bytes, static_cast<size_t>(n));
    e->dataLength = n;
    const uint64_t bit = uint64_t{1} << (e - gSrv.entities);
    if (AnnounceAllowed(p)) {
        p->entitiesHeld &= ~bit;
        SendEntityData(e, p->clientId);
    } else {
        p->entitiesHeld |= bit;
        gSrv.relaysHeld = 1;
    }
    Raise(NET_SRV_EV_ENTITY_DATA, key, 0, 0);
    return 0;
}

// Chat as the clients show it: at most 99 characters, no control characters.
void CleanChat(char* text)
{
    for (char* c = text; *c; ++c) {
        const unsigned char u = static_cast<unsigned char>(*c);
        if (u < 0x20 || u == 0x7f)
            *c = ' ';
    }
}

int HandleChat(NetPeer* p, BinBuffer* r)
{
    const int mode = BufReadS32(r);
    const int target = mode == 2 ? BufReadS32(r) : 0;
    if (r->pos > r->length)
        return Malformed();
    if (mode != 1 && mode != 2)
        return 1;
    // Held to a few lines a second, so that one sender cannot fill every
    // rider's queue ahead of the game's own messages.
    if (!ChatAllowed(&p->chatOwed, &p->chatAt)) {
        NetServerTellChatHeld(&p->address, p->clientId, 0, &p->chatOnce, &gSrv.chatLines, gSrv.time);
        return 1;
    }
    // The text ends at its zero or at the end of the message.
    char text[NET_CHAT_TEXT_MAX + 1];
    BufReadString(r, text, sizeof(text));
    CleanChat(text);
    uint8_t out[12 + sizeof(text)];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_CHAT_INFO);
    BufWriteS32(&w, p->clientId);
    BufWriteS32(&w, mode == 2 ? 1 : 0);
    BufWriteString(&w, text);
    // Mode 2 to an id of none names nobody.
    if (mode == 1 || target != 0)
        NetServerRelay(out, w.length, p->clientId, mode == 1 ? 0 : target, NET_RELAY_CHAT_QUEUE);
    return 0;
}

int HandleData(NetPeer* p, BinBuffer* r)
{
    const int target = BufReadS32(r);
    const int kind = BufReadS32(r);
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_PEER_DATA_SIZE, &bytes, &n) != 0)
        return Malformed();
    if (target == 0) {
        p->dataKind = kind;
        p->dataLength = n;
        memcpy(p->data, bytes, static_cast<size_t>(n));
        Raise(NET_SRV_EV_DATA, p->clientId, 0, 0);
        return 0;
    }
    uint8_t out[16 + NET_PEER_DATA_SIZE];
    NetServerRelay(out, Build(out, {NET_MSG_DATA_INFO, p->clientId, kind}, bytes, n), p->clientId, target,
                   NET_RELAY_QUEUE);
    return 0;
}

// A ping counts only when it echoes a SERVERPING this peer was sent: a client
// cannot lower its ping by answering with a later time.
int HandlePingAnswer(NetPeer* p, BinBuffer* r)
{
    const int echoed = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed();
    int found = -1;
    for (int i = 0; i < NET_PING_ECHOES && found < 0; ++i) {
        if (p->pingSentLive[i] && p->pingSent[i] == echoed)
            found = i;
    }
    if (found < 0)
        return 1;
    p->pingSentLive[found] = 0;
    MRV_ASSERT(p->pingCount >= 0);
    p->pings[p->pingCount % NET_PING_SAMPLES] = Since(gSrv.time, echoed);
    ++p->pingCount;
    const int n = std::min<int>(p->pingCount, NET_PING_SAMPLES);
    int32_t sorted[NET_PING_SAMPLES];
    for (int i = 0; i < n; ++i) {
        int k = i;
        for (; k > 0 && sorted[k - 1] > p->pings[i]; --k)
            sorted[k] = sorted[k - 1];
        sorted[k] = p->pings[i];
    }
    const int k = n * 80 / 100;
    int64_t sum = 0;
    for (int i = 0; i < k; ++i)
        sum += sorted[i];
    p->ping = k == 0 ? 0 : static_cast<int32_t>(sum / k);
    return 0;
}

// Walks the entity records of a CLIENT_DATA; apply 0 only checks the layout.
int ClientDataRecords(NetPeer* p, BinBuffer* r, int tick, int32_t time, int apply)
{
    for (int guard = 0; guard < NET_MAX_DATAGRAM; ++guard) {
        const int key = BufReadS32(r);
        if (r->pos > r->length)
            return 1;
        if (key == -1)
            return 0;
        const int value = BufReadS32(r);
        int flags = 0, n = 0;
        const uint8_t* packed = nullptr;
        if (value != 0) {
            flags = BufReadU8(r);
            n = BufReadU8(r);
            if (r->pos > r->length || n > r->length - r->pos)
                return 1;
            packed = r->data + r->pos;
            r->pos += n;
        }
        if (r->pos > r->length)
            return 1;
        NetEntity* e = nullptr;
        if (!apply || !gSrv.entityUsable || NetServerFindEntity(&e, key) != 0 || e->owner != p->clientId)
            continue;
        if (value != 0) {
            alignas(4) uint8_t state[NET_ENTITY_STATE_ROOM];
            SchDecode(&gSrv.schema, state, packed, n);
            NetEntityStoreState(&e->history, &gSrv.schema, 1, static_cast<uint8_t>(flags), state, gSrv.unpackedSize,
                                time);
            e->stateFlag = static_cast<uint8_t>(flags);
            e->packedLength = n;
            memcpy(e->packed, packed, static_cast<size_t>(n));
        } else {
            NetEntityStoreState(&e->history, &gSrv.schema, 0, 0, nullptr, 0, time);
        }
        e->stateStep = tick;
        e->hasState = value != 0;
        e->active = e->hasState;
    }
    return 1;
}

int HandleClientData(NetPeer* p, BinBuffer* r)
{
    const int tick = BufReadS32(r);
    const int followed = BufReadS32(r);
    float view[6];
    for (float& v : view)
        v = BufReadFloat(r);
    if (r->pos > r->length)
        return Malformed();
    const int recordsAt = r->pos;
    // A step number from the wire: its time computed wide, then wrapped like
    // every clock of ours.
    const int64_t wide = static_cast<int64_t>(tick) * NET_STEP_MS;
    const int32_t time = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(wide)));
    if (ClientDataRecords(p, r, tick, time, 0) != 0)
        return Malformed();
    p->followedKey = followed;
    memcpy(p->view, view, sizeof(p->view));
    memcpy(p->view2, view + 3, sizeof(p->view2));
    r->pos = recordsAt;
    ClientDataRecords(p, r, tick, time, 1);
    ++p->stateCount;
    NetChannelSetHeard(&p->channel, gSrv.time);
    return 0;
}

int HandleRestart(NetPeer* p, BinBuffer* r)
{
    const uint8_t* bytes = nullptr;
    int n = 0;
    if (ReadBlock(r, NET_SESSION_BLOB_SIZE, &bytes, &n) != 0)
        return Malformed();
    if (!Privileged(p, 2) || n != gSrv.startBlobLength)
        return 1;
    uint8_t blob[NET_SESSION_BLOB_SIZE];
    memcpy(blob, bytes, static_cast<size_t>(n));
    return NetServerChangeWorld(blob, n);
}

int HandleBossMessage(NetPeer* p, BinBuffer* r)
{
    const int n = r->length - r->pos;
    if (n < 4 || n > NET_ADMIN_COMMAND_SIZE)
        return Malformed();
    if (!Privileged(p, 1))
        return 1;
    memcpy(p->adminCommand, r->data + r->pos, static_cast<size_t>(n));
    p->adminCommandLength = n;
    Raise(NET_SRV_EV_ADMIN, p->clientId, 0, 0);
    return 0;
}

} // namespace

int NetServerHandleMessage(NetPeer* p, BinBuffer* r)
{
    const int id = BufReadS32(r);
    if (r->pos > r->length)
        return Malformed();
    switch (id) {
    case NET_MSG_READY:
        return HandleReady(p, r);
    case NET_MSG_NEW:
        return HandleNew(p);
    case NET_MSG_ADDCHECKBUFFER: {
        const uint8_t* bytes = nullptr;
        int n = 0;
        if (ReadBlock(r, NET_CHANNEL_MAX_MESSAGE, &bytes, &n) != 0)
            return Malformed();
        return NetServerStoreCheckBuffer(p, bytes, n);
    }
    case NET_MSG_ENTERING:
        return HandleEntering(p, r, 0);
    case NET_MSG_CHECKENTERING:
        return HandleEntering(p, r, 1);
    case NET_MSG_CHANGEREQUEST:
        return HandleChangeRequest(p, r);
    case NET_MSG_KEEPALIVE:
        NetChannelSetHeard(&p->channel, gSrv.time);
        return 0;
    case NET_MSG_ENTITY_DESTROY: {
        const int answer = BufReadS32(r);
        if (r->pos > r->length)
            return Malformed();
        if (answer != p->checkExpected)
            NetServerBanAndEject(p->clientId, NET_BAN_CHECK);
        return 0;
    }
    case NET_MSG_ENTERING_INFO:
        return HandleEnteringInfo(p, r);
    case NET_MSG_CHAT:
        return HandleChat(p, r);
    case NET_MSG_DATA:
        return HandleData(p, r);
    case NET_MSG_CLOCK: {
        const int clientTime = BufReadS32(r);
        if (r->pos > r->length)
            return Malformed();
        uint8_t out[12];
        SendAnswer(p->socket, &p->address, out,
                   Build(out, {NET_MSG_CLOCKSERVER, clientTime, gSrv.tickCount + gSrv.stepsThisTick}));
        return 0;
    }
    case NET_MSG_SERVERPINGANSWER:
        return HandlePingAnswer(p, r);
    case NET_MSG_CLIENT_DATA:
        return HandleClientData(p, r);
    case NET_MSG_CLIENT_WORLDDATA:
        return NetServerReadClientWorldData(p, r);
    case NET_MSG_DISCONNECTION:
        NetServerDropPeer(p, NET_DROP_LEFT);
        return 0;
    case NET_MSG_EJECTREQUEST: {
        const int target = BufReadS32(r);
        const int ban = BufReadS32(r);
        if (r->pos > r->length)
            return Malformed();
        if (!Privileged(p, 1))
            return 1;
        return ban ? NetServerBanAndEject(target, NET_BAN_ADMIN) : NetServerEject(target, 0);
    }
    case NET_MSG_SERVERRESTART:
        return HandleRestart(p, r);
    case NET_MSG_BOSS_MESSAGE:
        return HandleBossMessage(p, r);
    case NET_MSG_POLL_CREATE:
        return HandlePollCreate(p, r);
    case NET_MSG_VOTE:
        return HandleVote(p, r);
    default:
        return 1;
    }
}

void netsrv::ReleaseHeldRelays()
{
    if (!gSrv.relaysHeld)
        return;
    gSrv.relaysHeld = 0;
    for (int i = 0; i < gSrv.maxClients; ++i) {
        NetPeer* p = &gSrv.peers[i];
        if ((!p->announceHeld && !p->entitiesHeld) || p->state < NET_PEER_CONNECTED)
            continue;
        if (!ChatAllowed(&p->relayOwed, &p->relayAt)) {
            gSrv.relaysHeld = 1;
            continue;
        }
        if (p->announceHeld)
            SendAnnouncement(p, p->announceHeld);
        p->announceHeld = ANNOUNCE_NONE;
        for (const NetEntity& e : gSrv.entities) {
            const uint64_t bit = uint64_t{1} << (&e - gSrv.entities);
            if ((p->entitiesHeld & bit) && e.inUse && e.owner == p->clientId)
                SendEntityData(&e, p->clientId);
        }
        p->entitiesHeld = 0;
    }
}

void netsrv::TellDueChat(int last)
{
    LogOnceLines* all = &gSrv.chatLines;
    LogOnceSweepBegin(all, gSrv.time, last);
    for (NetPeer& p : gSrv.peers) {
        if (p.state == NET_PEER_FREE)
            continue;
        NetServerTellDueChat(&p.address, p.clientId, 0, &p.chatOnce, all, gSrv.time, last);
        NetServerTellDueChat(&p.address, p.clientId, 1, &p.relayOnce, all, gSrv.time, last);
        NetServerTellDueRelayPassed(&p.address, p.clientId, &p.passedOnce, all, gSrv.time, last);
    }
    NetServerTellDueChat(nullptr, 0, 0, &gSrv.consoleChatOnce, all, gSrv.time, last);
    NetServerEndChatSweep(all, gSrv.time, last);
}
