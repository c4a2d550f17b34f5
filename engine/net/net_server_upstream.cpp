// A server that has itself admitted by a hub: the handshake (SERVERGETCHALLENGE
// to both hub addresses, SERVERCONNECTION to the one that answered), the
// hub's answer, keep-alives, the upstream reliable channel and the hub's
// messages; and the services the game reaches it by.
//
// To the hub (with the leading -1, the hub routes them as connectionless):
//   SERVERGETCHALLENGE  -1, 6, 39
//   SERVERCONNECTION    -1, 7, 39, game id\0, data version, challenge,
//                       password\0, n, client data
// From the hub: -1, 3, challenge; -1, 5, 2, refusal, detail;
//   -1, 5, 1, n, session blob, m, client data echo.
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "engine/core/bin_buffer.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/net_world.h"
#include "engine/net/sock.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_record.h"
#include "engine/net/sock_sim.h"

using namespace netsrv;

namespace {

// The whole state of the link to the hub, wiped as one by UpstreamBegin and UpstreamStop. It moves
// from CHALLENGE through CONNECTING and SYNCING to READY; a refusal, a DROP, a timeout or a stop
// turns it to FAILED.
struct Upstream {
    int active; // this server started with a host record
    int state;  // NetUpstreamState
    // Filled without gaps: when only the second address resolves, it becomes hubs[0] and hubCount
    // is 1.
    NetAddress hubs[2];
    int hubCount;
    NetAddress hub; // the address that answered with a challenge
    int32_t challenge;
    char password[NET_PASSWORD_SIZE];
    int32_t dataLength;
    uint8_t data[NET_CLIENT_DATA_SIZE];
    int32_t lastHandshake;
    int32_t handshakeSent; // the first handshake datagram goes at once
    int32_t lastKeepAlive;
    ReliableChannel channel;
    // Set once the hub has accepted and the game's START handler has left the server running; the
    // channel is not used before that.
    int32_t channelOpen;
    int32_t messageLength; // the last GAME_MESSAGE: class, subtype, payload
    uint8_t message[NET_CHANNEL_MAX_MESSAGE];
};

// What NetGetState reports outlives the server: a refusal stops it.
struct Outcome {
    int state;
    int reason;
    int value;
    int detail;
};

Upstream sUp;
// READY from the start, so a server without a host record reports itself ready.
Outcome sOutcome = {NET_UPSTREAM_READY, 0, 0, 0};

void SendRaw(const NetAddress* to, const void* data, int length)
{
    NetSendToPeer(gSrv.udpSocket, to, data, length);
}

// The copy in sUp steers the handshake and is lost when sUp is wiped; the one in sOutcome stays
// for NetGetState.
void SetState(int state)
{
    sUp.state = state;
    sOutcome.state = state;
}

// A refusal leaves value 0 and fills detail; a DROP fills both with its two numbers.
void SetOutcome(int reason, int value, int detail)
{
    sOutcome.reason = reason;
    sOutcome.value = value;
    sOutcome.detail = detail;
}

int ReadHubAddress(const char* text, NetAddress* out)
{
    if (!text || !text[0] || SockResolveName(text, out) != 1)
        return 1;
    if (SockGetAddressPort(out) == 0)
        SockSetAddressPort(out, gSrv.defaultPort);
    return 0;
}

// Sends the datagram the current state calls for. UpstreamTick repeats it until an answer changes
// the state, which makes up for lost datagrams. Meant for CHALLENGE and CONNECTING only: any other
// state would go out as SERVERCONNECTION.
void SendHandshake()
{
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    if (sUp.state == NET_UPSTREAM_CHALLENGE) {
        if (sUp.hubCount > 0)
            MstSendPunch(&sUp.hubs[0], gSrv.port);
        BufWriteS32(&w, NET_PACKET_CONNECTIONLESS);
        BufWriteS32(&w, NET_MSG_SERVERGETCHALLENGE);
        BufWriteS32(&w, NET_PROTOCOL);
        for (int i = 0; i < sUp.hubCount; ++i)
            SendRaw(&sUp.hubs[i], out, w.length);
        return;
    }
    char id[NET_GAME_ID_SIZE];
    int version = 0;
    NetGetGameIdentity(id, &version);
    BufWriteS32(&w, NET_PACKET_CONNECTIONLESS);
    BufWriteS32(&w, NET_MSG_SERVERCONNECTION);
    BufWriteS32(&w, NET_PROTOCOL);
    BufWriteString(&w, id);
    BufWriteS32(&w, version);
    BufWriteS32(&w, sUp.challenge);
    BufWriteString(&w, sUp.password);
    BufWriteS32(&w, sUp.dataLength);
    BufWriteBytes(&w, sUp.data, sUp.dataLength);
    SendRaw(&sUp.hub, out, w.length);
}

int IsAskedHub(const NetAddress* from)
{
    for (int i = 0; i < sUp.hubCount; ++i) {
        if (SockAddressEquals(&sUp.hubs[i], from))
            return 1;
    }
    return 0;
}

void QueueUpstream(const void* message, int length)
{
    NetChannelQueue(&sUp.channel, message, length);
}

// The hub's messages, from its channel or unreliable from its address.
void HandleHubMessage(BinBuffer* r)
{
    switch (BufReadS32(r)) {
    case NET_MSG_FINISH: {
        // Counts only while syncing, so a repeated FINISH does not queue a second ENTERING.
        if (sUp.state != NET_UPSTREAM_SYNCING)
            return;
        SetState(NET_UPSTREAM_READY);
        // Two words and the enter data: ownEnterLength must stay within NET_ENTER_CHECK_SIZE.
        uint8_t out[8 + NET_ENTER_CHECK_SIZE];
        NetStoreS32(out, NET_MSG_ENTERING);
        NetStoreS32(out + 4, gSrv.ownEnterLength);
        memcpy(out + 8, gSrv.ownEnter, static_cast<size_t>(gSrv.ownEnterLength));
        QueueUpstream(out, 8 + gSrv.ownEnterLength);
        return;
    }
    case NET_MSG_SERVER_WORLDDATA:
        NetServerReadHubWorldData(r);
        return;
    case NET_MSG_SERVERDISCONNECTION:
        // The link's state is left as it is; what follows is up to the game's handler.
        Raise(NET_SRV_EV_DROP, -1, 0, 0);
        return;
    case NET_MSG_DROP: {
        const int reason = BufReadS32(r);
        const int detail1 = BufReadS32(r);
        const int detail2 = BufReadS32(r);
        // A read beyond the end leaves pos past length, so a truncated DROP is ignored whole.
        if (r->pos > r->length)
            return;
        // The server is not stopped here. The next UpstreamTick takes its branch for unfinished
        // admissions, which sends no more handshakes and returns 1 once the clock reaches the
        // limit.
        SetState(NET_UPSTREAM_FAILED);
        SetOutcome(reason, detail1, detail2);
        return;
    }
    case NET_MSG_GAME_MESSAGE: {
        const int n = r->length - r->pos;
        if (n < 8 || n > static_cast<int>(sizeof(sUp.message)))
            return; // no class and subtype, or longer than any channel message
        memcpy(sUp.message, r->data + r->pos, static_cast<size_t>(n));
        // Only the latest message is kept, so the game has to fetch it before the next one
        // arrives, best in the handler of the event raised here.
        sUp.messageLength = n;
        Raise(NET_SRV_EV_HUB_MESSAGE, 0, 0, 0);
        return;
    }
    default:
        return;
    }
}

} // namespace

namespace netsrv {

// Returns 0 when the handshake can start or no host is given, 1 when the settings are unusable.
// active is set last, so after a failure the server counts as having no upstream.
int UpstreamBegin(const NetServerHostSettings* host)
{
    sUp = Upstream();
    sOutcome = Outcome{NET_UPSTREAM_READY, 0, 0, 0};
    if (!host)
        return 0;
    if (host->dataLength < 0 || host->dataLength > NET_CLIENT_DATA_SIZE || (host->dataLength > 0 && !host->data))
        return 1;
    // The closing zero needs a byte too: a password that would have to be cut is refused instead.
    if (host->text && strlen(host->text) >= sizeof(sUp.password))
        return 1;
    for (const char* text : {host->address1, host->address2}) {
        if (ReadHubAddress(text, &sUp.hubs[sUp.hubCount]) == 0)
            ++sUp.hubCount;
    }
    if (sUp.hubCount == 0)
        return 1;
    StrCopy(sUp.password, sizeof(sUp.password), host->text ? host->text : "");
    sUp.dataLength = host->dataLength;
    if (host->dataLength > 0)
        memcpy(sUp.data, host->data, static_cast<size_t>(host->dataLength));
    sUp.active = 1;
    SetState(NET_UPSTREAM_CHALLENGE);
    return 0;
}

int UpstreamActive()
{
    return sUp.active;
}

int UpstreamHandleChallenge(const NetAddress* from, BinBuffer* r)
{
    const int challenge = BufReadS32(r);
    // The first hub to answer wins: by the time the other one's challenge arrives the state is
    // CONNECTING and it is dropped.
    if (!sUp.active || sUp.state != NET_UPSTREAM_CHALLENGE || r->pos > r->length || !IsAskedHub(from))
        return 0;
    sUp.challenge = challenge;
    sUp.hub = *from;
    SetState(NET_UPSTREAM_CONNECTING);
    // Dated one repeat interval back, so the next UpstreamTick finds the interval over and sends
    // SERVERCONNECTION without waiting.
    sUp.lastHandshake = Add(gSrv.time, -NET_UPSTREAM_REPEAT_MS);
    return 0;
}

// Returns 1 only when a refusal has stopped the server. A malformed answer changes nothing and
// returns 0, so the handshake goes on repeating.
int UpstreamHandleAnswer(const NetAddress* from, BinBuffer* r)
{
    if (!sUp.active || sUp.state != NET_UPSTREAM_CONNECTING || !SockAddressEquals(&sUp.hub, from))
        return 0;
    if (BufReadS32(r) != 1) {
        const int reason = BufReadS32(r);
        const int detail = BufReadS32(r);
        if (r->pos > r->length)
            return 0;
        // The refusal is read before the stop and recorded after it, as stopping an upstream wipes
        // sUp and sets the state itself.
        NetStopServer();
        SetState(NET_UPSTREAM_FAILED);
        SetOutcome(reason, 0, detail);
        return 1;
    }
    const int blobLength = BufReadS32(r);
    if (r->pos > r->length || blobLength < 0 || blobLength > NET_SESSION_BLOB_SIZE || blobLength > r->length - r->pos)
        return 0;
    const uint8_t* blob = r->data + r->pos;
    r->pos += blobLength;
    const int echoLength = BufReadS32(r);
    if (r->pos > r->length || echoLength < 0 || echoLength > NET_CLIENT_DATA_SIZE || echoLength > r->length - r->pos)
        return 0;
    // Both lengths have been checked by now, so a bad answer cannot leave the session blob
    // replaced and the rest not.
    memcpy(gSrv.sessionBlob, blob, static_cast<size_t>(blobLength));
    gSrv.sessionBlobLength = blobLength;
    // Read back through EC_NET_SERVER_GET_SERVER_INFO, whose room is the
    // server info's: a longer echo is not kept.
    gSrv.parentInfoLength = echoLength <= NET_SERVER_INFO_SIZE ? echoLength : 0;
    memcpy(gSrv.parentInfo, r->data + r->pos, static_cast<size_t>(gSrv.parentInfoLength));
    SetState(NET_UPSTREAM_SYNCING);
    sUp.lastKeepAlive = gSrv.time;
    // The handler may stop the server, which wipes sUp and the hub's address with it; the channel
    // is therefore opened only after the state is checked.
    Raise(NET_SRV_EV_START, gSrv.time, 0, 0);
    if (gSrv.state != NET_SERVER_RUNNING)
        return 0; // the game stopped the server
    NetChannelInit(&sUp.channel, gSrv.udpSocket, &sUp.hub);
    NetChannelSetHeard(&sUp.channel, gSrv.time);
    sUp.channelOpen = 1;
    uint8_t hello[4];
    NetStoreS32(hello, NET_MSG_NEW);
    QueueUpstream(hello, sizeof(hello));
    return 0;
}

// Returns 1 when the datagram is not from the hub or no channel is open yet, leaving it to the
// caller, and 0 when it was dealt with here.
int UpstreamRoute(const NetAddress* from, const uint8_t* data, int length)
{
    if (!sUp.active || !sUp.channelOpen || !SockAddressEquals(&sUp.hub, from))
        return 1;
    BinBuffer r;
    BufReaderInit(&r, data, length);
    NetChannelSetHeard(&sUp.channel, gSrv.time);
    if (NetChannelReceive(&sUp.channel, &r) == 0)
        return 0;
    // The channel did not take it, so it is read again from the start as a plain unreliable
    // message.
    BufRewind(&r);
    HandleHubMessage(&r);
    return 0;
}

void UpstreamReceive()
{
    if (!sUp.channelOpen)
        return;
    NetChannelSendAcks(&sUp.channel);
    uint8_t msg[NET_CHANNEL_MAX_MESSAGE];
    int n = 0;
    // Checked before each message, because handling one raises events in which the game may stop
    // the server and so free the channel.
    while (sUp.channelOpen && gSrv.state == NET_SERVER_RUNNING &&
           NetChannelNextMessage(&sUp.channel, msg, sizeof(msg), &n) == 0) {
        BinBuffer r;
        BufReaderInit(&r, msg, n);
        HandleHubMessage(&r);
    }
}

// Returns 1 when the admission has run out of time, 0 when the steps were handled here, and 2 when
// the link is ready and the clock was left for the caller to advance. Call it only with an
// upstream: otherwise sUp.state is 0 and would pass for an unfinished admission.
int UpstreamTick(int steps)
{
    if (sUp.state < NET_UPSTREAM_SYNCING) {
        // Compared with the server clock itself, not with the time since the handshake began.
        if (gSrv.time >= NET_UPSTREAM_GIVE_UP_MS) {
            // A DROP that ended the admission keeps its own outcome.
            if (sUp.state != NET_UPSTREAM_FAILED)
                SetOutcome(NET_REFUSE_TIMEOUT, 0, 0);
            SetState(NET_UPSTREAM_FAILED);
            return 1;
        }
        gSrv.time = Add(gSrv.time, NET_STEP_MS * steps);
        gSrv.tickCount = Add(gSrv.tickCount, steps);
        if (sUp.state != NET_UPSTREAM_FAILED &&
            (!sUp.handshakeSent || Since(gSrv.time, sUp.lastHandshake) >= NET_UPSTREAM_REPEAT_MS)) {
            sUp.handshakeSent = 1;
            sUp.lastHandshake = gSrv.time;
            SendHandshake();
        }
        return 0;
    }
    // Tested once per call, so several steps at once still send at most one keep-alive.
    if (Since(gSrv.time, sUp.lastKeepAlive) >= NET_UPSTREAM_KEEPALIVE_MS) {
        uint8_t out[4];
        NetStoreS32(out, NET_MSG_KEEPALIVE);
        SendRaw(&sUp.hub, out, sizeof(out));
        NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_SENT, gSrv.udpSocket, out, sizeof(out), 1, gSrv.state);
        sUp.lastKeepAlive = gSrv.time;
    }
    if (sUp.state == NET_UPSTREAM_SYNCING) {
        // The clock moves one step at a time so that the channel is updated at each step's own
        // time: 3 steps give three updates, NET_STEP_MS apart.
        for (int i = 0; i < steps; ++i) {
            gSrv.tickCount = Add(gSrv.tickCount, 1);
            gSrv.time = Add(gSrv.time, NET_STEP_MS);
            UpstreamStepChannel();
        }
        return 0;
    }
    return sUp.state == NET_UPSTREAM_READY ? 2 : 0;
}

void UpstreamStepChannel()
{
    if (!sUp.channelOpen)
        return;
    // The hub sends an entered server nothing of its own accord; the
    // keep-alives we send are what the link lives by.
    NetChannelSetHeard(&sUp.channel, gSrv.time);
    NetChannelUpdate(&sUp.channel, gSrv.time, NET_STEP_MS);
}

// Needs the server's socket still open for the farewell, which must go out before the wipe loses
// the hub's address.
void UpstreamStop()
{
    if (sUp.active && sUp.channelOpen) {
        uint8_t bye[4];
        NetStoreS32(bye, NET_MSG_DISCONNECTION);
        SendRaw(&sUp.hub, bye, sizeof(bye));
    }
    NetChannelFree(&sUp.channel);
    const int had = sUp.active;
    sUp = Upstream();
    // A stopped server with an upstream reports it failed, with its outcome.
    if (had)
        SetState(NET_UPSTREAM_FAILED);
}

} // namespace netsrv

int NetUpstreamState()
{
    return sOutcome.state;
}

int NetGetState(int* outState, int* outReason, int* outValue, int* outDetail)
{
    // Indexed by the upstream state: both handshake states report 1, so callers see 0 failed, 1
    // connecting, 2 syncing, 3 ready.
    static const int kSummary[] = {0, 1, 1, 2, 3};
    const int state =
        sOutcome.state >= NET_UPSTREAM_FAILED && sOutcome.state <= NET_UPSTREAM_READY ? sOutcome.state : 0;
    if (outState)
        *outState = kSummary[state];
    if (outReason)
        *outReason = sOutcome.reason;
    if (outValue)
        *outValue = sOutcome.value;
    if (outDetail)
        *outDetail = sOutcome.detail;
    return 0;
}

// Queues a DATA message behind a 16-byte header, hence the limit: 10 bytes of data make a message
// of 26. It works from SYNCING on; 0 means handed to the channel, not received by the hub.
int NetServerSendData(int kind, const void* bytes, int length)
{
    if (!sUp.active || !sUp.channelOpen || length < 0 || length > NET_CHANNEL_MAX_MESSAGE - 16 ||
        (length > 0 && !bytes))
        return 1;
    uint8_t out[NET_CHANNEL_MAX_MESSAGE];
    NetStoreS32(out, NET_MSG_DATA);
    NetStoreS32(out + 4, 0);
    NetStoreS32(out + 8, kind);
    NetStoreS32(out + 12, length);
    if (length > 0)
        memcpy(out + 16, bytes, static_cast<size_t>(length));
    QueueUpstream(out, 16 + length);
    return 0;
}

// Reads the stored message without using it up. The payload's length is not reported, so
// outPayload needs room for NET_CHANNEL_MAX_MESSAGE - 8 bytes.
int NetServerGetGameMessage(int* outClass, int* outSubtype, void* outPayload)
{
    if (outClass)
        *outClass = 0;
    if (outSubtype)
        *outSubtype = 0;
    if (sUp.messageLength < 8)
        return 0;
    if (outClass)
        *outClass = NetLoadS32(sUp.message);
    if (outSubtype)
        *outSubtype = NetLoadS32(sUp.message + 4);
    if (outPayload && sUp.messageLength > 8)
        memcpy(outPayload, sUp.message + 8, static_cast<size_t>(sUp.messageLength - 8));
    return 0;
}
