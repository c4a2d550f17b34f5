// The client connection: start, the challenge handshake, the per-frame tick
// in 30 ms network steps, the clock agreement with the server, the receive
// loop and the connection's own messages.
#include "engine/net/net_client.h"

#include <algorithm>
#include <cstring>

#include "engine/core/bin_buffer.h"
#include "engine/core/debug_assert.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/sock.h"
#include "interface/net_records.h"
#include "engine/net/net_server.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_log.h"

namespace {

// Settings that outlive a connection. Starting and disconnecting zero the whole NetClient, so
// these are kept apart from it; the ports take effect at the next start.
struct ClientModule {
    uint16_t defaultPort;
    // Local port to bind; 0 means defaultPort is used for it as well.
    uint16_t clientPort;
    int option;
};
ClientModule sMod;
// Static storage starts zero-filled, which the channel inside requires before its first use. The
// functions without the On suffix work on this instance.
NetClient sClient;

// Subtracts unsigned and reads the result as signed, so a gap stays right across the wrap as long
// as it is below 2^31 ms: now -2147483640 and then 2147483640 give 16.
int32_t Since(int32_t now, int32_t then)
{
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(then));
}

// Clocks wrap rather than overflow: the server's time comes off the wire.
int32_t Add(int32_t a, int32_t b)
{
    return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// A clock sample moves the client by at most this many steps, so a server
// sending a wild step number cannot make one tick run for ever.
constexpr int64_t kMaxOffsetSteps = 3333;

// Without a callback the answer is 0, which the tick takes to mean that the game left no time
// over.
int Raise(NetClient* c, int type, int a, int b)
{
    return c->callback ? c->callback(type, a, b, nullptr) : 0;
}

// Sends one datagram past the reliable channel: it may be lost, and nothing here resends it.
void Send(NetClient* c, const NetAddress* to, const void* data, int length)
{
    NetSendToPeer(c->socket, to, data, length);
    NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_SENT, c->socket, data, length, 1, c->state);
}

// The buffer holds four values, so a caller may pass no more than that. The datagram goes to
// c->server, which is only the first address tried until a challenge has been answered.
void SendInts(NetClient* c, std::initializer_list<int32_t> values)
{
    uint8_t out[16];
    int n = 0;
    for (int32_t v : values) {
        NetStoreS32(out + n, v);
        n += 4;
    }
    Send(c, &c->server, out, n);
}

// Compares copies with the port cleared, so two ports of one host count as equal and the caller's
// addresses stay as they are.
int SameIp(const NetAddress* a, const NetAddress* b)
{
    NetAddress x = *a, y = *b;
    SockSetAddressPort(&x, 0);
    SockSetAddressPort(&y, 0);
    return SockAddressEquals(&x, &y);
}

int KnownAddress(const NetClient* c, const NetAddress* a)
{
    for (int i = 0; i < c->addressCount; ++i) {
        if (SockAddressEquals(&c->addresses[i], a))
            return 1;
    }
    return 0;
}

// Closes first, because the goodbye and the channel's release need the connection as it stands,
// then stores the reason. Closing leaves result alone, so NetClientGetStateOn can still report it
// afterwards.
void Fail(NetClient* c, int reason, int detail1, int detail2)
{
    NetClientCloseOn(c);
    c->result[0] = reason;
    c->result[1] = detail1;
    c->result[2] = detail2;
}

// Mean of the lowest 80 % of the newest samples of a ring.
int LowMean(const int32_t* ring, int count)
{
    MRV_ASSERT(count >= 0);
    const int n = count < NET_CLIENT_RING ? count : NET_CLIENT_RING;
    int32_t sorted[NET_CLIENT_RING];
    // Walks back from the newest sample. With count 13 and a ring of ten it reads slots 2, 1, 0, 9
    // and so on down to 3; i stays below count, so the index never turns negative.
    for (int i = 0; i < n; ++i)
        sorted[i] = ring[(count - 1 - i) % NET_CLIENT_RING];
    // Insertion sort: ten samples, and GCC 12 warns falsely about the
    // bounds of std::sort's own insertion step over a fixed array.
    for (int i = 1; i < n; ++i) {
        const int32_t v = sorted[i];
        int at = i;
        for (; at > 0 && sorted[at - 1] > v; --at)
            sorted[at] = sorted[at - 1];
        sorted[at] = v;
    }
    // Rounds down: ten samples keep 8, two keep 1, and a single one keeps 0. One sample alone
    // therefore yields 0, and the clock is not corrected before a second has come.
    const int keep = n * 80 / 100;
    if (keep == 0)
        return 0;
    int64_t sum = 0;
    for (int i = 0; i < keep; ++i)
        sum += sorted[i];
    return static_cast<int>(sum / keep);
}

// CONNECTION_ANSWER, accepted: every length is checked before anything of
// the answer is taken.
int TakeAccepted(NetClient* c, BinBuffer* r)
{
    const int id = BufReadS32(r);
    const int privileges = BufReadS32(r);
    const int serverTime = BufReadS32(r);
    BufReadS32(r); // the granted rate is the server's business
    const int dataLength = BufReadS32(r);
    // A read past the end shows as pos beyond length, so one test covers all the reads above. The
    // length is compared with the bytes left rather than added to pos, which a huge value could
    // overflow.
    if (r->pos > r->length || dataLength < 0 || dataLength > NET_CLIENT_SERVER_DATA_SIZE ||
        dataLength > r->length - r->pos)
        return 1;
    // Only the position is remembered here. The copy waits until the second length has passed too,
    // so a malformed answer leaves the client unchanged.
    const int dataPos = r->pos;
    r->pos += dataLength;
    const int ownLength = BufReadS32(r);
    if (r->pos > r->length || ownLength < 0 || ownLength > NET_CLIENT_DATA_MAX || ownLength > r->length - r->pos)
        return 1;
    c->clientId = id;
    c->privileges = privileges;
    c->networkTime = serverTime;
    // Step and network time start from the same server clock: 3000 ms gives step 100. From here
    // the tick advances both together.
    c->step = serverTime / NET_STEP_MS;
    c->serverDataLength = dataLength;
    memcpy(c->serverData, r->data + dataPos, static_cast<size_t>(dataLength));
    c->ownDataLength = ownLength;
    BufReadBytes(r, c->ownData, ownLength);
    c->uploadSlices = 200;
    c->lastClock = c->time;
    // Backdated by the keep-alive interval, so the first keep-alive leaves in this same tick.
    c->lastKeepAlive = c->time - 500;
    // Acceptance counts as hearing the server. The receive loop sets heard only for datagrams
    // after the handshake, so the silence check needs this starting point.
    c->lastHeard = c->time;
    c->pending = 0;
    c->state = NET_CLIENT_ENTERING;
    // Binds the channel, which the start left zero-filled, to the server that answered. The
    // message queued below goes into its first block and is sent by the next network step.
    NetChannelInit(&c->channel, c->socket, &c->server);
    NetChannelSetHeard(&c->channel, c->time);
    uint8_t msg[4];
    NetStoreS32(msg, NET_MSG_NEW);
    NetChannelQueue(&c->channel, msg, sizeof(msg));
    return 0;
}

// A datagram before acceptance; 1 ends the loop.
int HandleHandshake(NetClient* c, BinBuffer* r, const NetAddress* from)
{
    switch (BufReadS32(r)) {
    case NET_MSG_CHALLENGE: {
        const int challenge = BufReadS32(r);
        // Only the first valid challenge counts: it moves the state on, so answers from the other
        // addresses are dropped here.
        if (c->state != NET_CLIENT_CHALLENGING || r->pos > r->length || !KnownAddress(c, from))
            return 0;
        c->challenge = challenge;
        // The address that answered becomes the server. From now on the connection answer, and
        // later all traffic, is accepted from it alone.
        c->server = *from;
        c->state = NET_CLIENT_CONNECTING;
        // Backdated by the repeat interval, so the connection request goes out with the next
        // network step instead of a second later.
        c->lastHandshake = c->time - 1000;
        return 0;
    }
    case NET_MSG_CONNECTION_ANSWER: {
        if (c->state != NET_CLIENT_CONNECTING || !SockAddressEquals(from, &c->server))
            return 0;
        const int accepted = BufReadS32(r);
        if (accepted == 1) {
            TakeAccepted(c, r); // a malformed answer is ignored; the next repeat may be whole
            return 0;
        }
        const int reason = BufReadS32(r);
        const int detail = BufReadS32(r);
        if (r->pos > r->length)
            return 0;
        // Refused: the server's detail lands in result[2], result[1] stays 0, and the socket is
        // closed, so the receive loop must stop.
        Fail(c, reason, 0, detail);
        return 1;
    }
    // A known host speaking from a new port is added to the addresses, so the next repeated
    // challenge request goes to that port too. Unknown hosts are ignored, and so is a local
    // connection's traffic.
    case NET_MSG_NOP:
        if (c->local || KnownAddress(c, from) || c->addressCount >= NET_CLIENT_ADDRESSES)
            return 0;
        for (int i = 0; i < c->addressCount; ++i) {
            if (SameIp(&c->addresses[i], from)) {
                c->addresses[c->addressCount++] = *from;
                break;
            }
        }
        return 0;
    default:
        return 0;
    }
}

// Turns the echo of our own clock message into a round trip and an offset in steps. Half the round
// trip is taken as the age of the server's step number.
void ClockSample(NetClient* c, int echoed, int serverStep)
{
    const int32_t roundTrip = Since(c->time, echoed);
    c->roundTrips[c->roundTripCount % NET_CLIENT_RING] = roundTrip;
    ++c->roundTripCount;
    // Subtracts the steps this tick is about to run, since c->step does not contain them yet.
    // Server step 1000, round trip 120 ms, 1 pending step and own step 998 give 1000 + 2 - 1 - 998
    // = 3. The sum is 64-bit, so a wild step number cannot overflow before the clamp.
    int64_t wide = static_cast<int64_t>(serverStep) + (roundTrip / 2) / NET_STEP_MS - c->pendingSteps - c->step;
    wide = wide < -kMaxOffsetSteps ? -kMaxOffsetSteps : (wide > kMaxOffsetSteps ? kMaxOffsetSteps : wide);
    const int offset = static_cast<int>(wide);
    c->offsets[c->offsetCount % NET_CLIENT_RING] = offset;
    // A second copy for the ping history: the tick clears offsets after a correction but leaves
    // this ring alone.
    c->offsetHistory[c->offsetCount % NET_CLIENT_RING] = offset;
    ++c->offsetCount;
}

// One message from the server, reliable or not: the clock here, the rest in
// the message handler.
void HandleMessage(NetClient* c, BinBuffer* r)
{
    if (BufReadS32(r) == NET_MSG_CLOCKSERVER) {
        const int echoed = BufReadS32(r);
        const int serverStep = BufReadS32(r);
        // A truncated clock message is dropped, not passed on to the message handler.
        if (r->pos <= r->length)
            ClockSample(c, echoed, serverStep);
        return;
    }
    // The kind was consumed by the test above, and the handler reads it again from the start.
    BufRewind(r);
    NetClientHandleMessage(c, r);
}

// heard is set when a datagram of the accepted server arrived.
int Receive(NetClient* c, int* heard)
{
    // Drains the socket, then acknowledges and delivers what the channel collected. Returns 1 when
    // the connection is closed or ends while datagrams are handled, else 0.
    if (c->state <= NET_CLIENT_CLOSED)
        return 1;
    uint8_t buf[NET_MAX_DATAGRAM];
    // Bounds the datagrams handled in one tick, so a steady flood cannot hold the frame in this
    // loop.
    for (int guard = 0; guard < 4096; ++guard) {
        const int n = SockRecvDelayed(c->socket, buf, sizeof(buf));
        if (n == SOCK_RECV_NOTHING)
            break;
        if (n <= 0)
            continue; // lost or malformed: the rest still waits
        NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_RECEIVED, c->socket, buf, n, 0, c->state);
        NetAddress from = {};
        SockGetSender(c->socket, &from);
        BinBuffer r;
        BufReaderInit(&r, buf, n);
        // The state is tested for each datagram: once an answer is accepted, the datagrams behind
        // it in the same drain already take the connected path below.
        if (c->state <= NET_CLIENT_CONNECTING) {
            if (HandleHandshake(c, &r, &from))
                return 1;
            continue;
        }
        if (!SockAddressEquals(&from, &c->server))
            continue;
        // Connectionless datagrams are skipped before heard is set, so they do not put off the
        // silence timeout.
        if (BufReadS32(&r) == NET_PACKET_CONNECTIONLESS)
            continue;
        BufRewind(&r);
        *heard = 1;
        NetChannelSetHeard(&c->channel, c->time);
        // 0 means the channel took the datagram; its messages are delivered after the loop. An
        // unreliable message is handled right away and can thus overtake reliable ones that
        // arrived before it.
        if (NetChannelReceive(&c->channel, &r) == 0)
            continue;
        HandleMessage(c, &r);
        if (c->state <= NET_CLIENT_CLOSED)
            return 1;
    }
    if (c->state > NET_CLIENT_CONNECTING) {
        // Sent once after the drain, so many blocks share one datagram, and before the delivery,
        // since a message handled there may close the connection and free the channel.
        NetChannelSendAcks(&c->channel);
        uint8_t msg[NET_CHANNEL_MAX_MESSAGE];
        int n = 0;
        // The state is tested again before each message, because handling the previous one may
        // have ended the connection.
        while (c->state > NET_CLIENT_CONNECTING && NetChannelNextMessage(&c->channel, msg, sizeof(msg), &n) == 0) {
            BinBuffer r;
            BufReaderInit(&r, msg, n);
            HandleMessage(c, &r);
        }
    }
    // After a world change the client waits here until its owner has supplied data through
    // NetClientSetDataOn, then reports ready with that data and goes on entering.
    if (c->state == NET_CLIENT_WORLD_CHANGED && c->dataChanged) {
        uint8_t ready[8 + NET_CLIENT_DATA_MAX];
        NetStoreS32(ready, NET_MSG_READY);
        NetStoreS32(ready + 4, c->clientDataLength);
        memcpy(ready + 8, c->clientData, static_cast<size_t>(c->clientDataLength));
        NetChannelQueue(&c->channel, ready, 8 + c->clientDataLength);
        c->state = NET_CLIENT_ENTERING;
    }
    if (c->state == NET_CLIENT_IN_WORLD && Since(c->time, c->secondStart) >= 1000) {
        // A second holds 33.33 steps of 30 ms, so 1.0 stands for one count per step; a count of 25
        // gives 0.75.
        c->ratios[c->ratioIndex] = static_cast<float>(c->serverDataCount) / 33.333332f;
        c->serverDataCount = 0;
        // Advances by exactly one second rather than to the current time, so the milliseconds over
        // count towards the next one.
        c->secondStart += 1000;
        c->ratioIndex = (c->ratioIndex + 1) % NET_CLIENT_RING;
    }
    return 0;
}

// A remote server that stopped answering would leave the client waiting for
// good. In the world it sends several datagrams a second, so silence there
// means it is gone. Outside the world it may rightly say nothing for minutes
// (a rider choosing his bike): there only a block of ours waiting unanswered
// counts, from the later of the start of the wait and the last datagram.
// Gone ends the connection as the server's own goodbye does.
void CheckSilence(NetClient* c)
{
    // A local connection never times out, and before acceptance the handshake has its own limit.
    if (c->local || c->state <= NET_CLIENT_CONNECTING)
        return;
    // A channel that refused a message takes no more: the server would only
    // get a stream with a hole in it, so the connection ends here.
    if (c->channel.overflowed) {
        Fail(c, NET_REFUSE_TIMEOUT, 0, 0);
        PlatLogError("network: %d MB to the server went unacknowledged; the connection is closed",
                     NET_CHANNEL_QUEUE_MAX >> 20);
        // Raised after the close, so the callback already finds the closed state and its reason.
        Raise(c, NET_CLI_EV_DISCONNECT_INFO, -1, 0);
        return;
    }
    int32_t quietSince = c->lastHeard;
    // In the world only lastHeard counts. Outside it an empty outgoing queue means no answer is
    // owed, so the wait is forgotten and no silence is measured.
    if (c->state == NET_CLIENT_IN_WORLD || c->channel.outgoing.length == 0) {
        c->pending = 0;
        if (c->state != NET_CLIENT_IN_WORLD)
            return;
    } else {
        if (!c->pending) {
            c->pending = 1;
            c->pendingSince = c->time;
        }
        // With the last datagram at 10000 and a block waiting since 70000, silence counts from
        // 70000; the quiet minute before it is not held against the server.
        if (Since(c->pendingSince, quietSince) > 0)
            quietSince = c->pendingSince;
    }
    if (Since(c->time, quietSince) < NET_CLIENT_SILENT_MS)
        return;
    Fail(c, NET_REFUSE_TIMEOUT, 0, 0);
    PlatLogError("network: nothing heard from the server for %d s; the connection is closed",
                 NET_CLIENT_SILENT_MS / 1000);
    Raise(c, NET_CLI_EV_DISCONNECT_INFO, -1, 0);
}

// Sends the view and the client's own entities as one unreliable datagram per network step. A lost
// one is not repeated; the next step sends newer values.
void SendClientData(NetClient* c)
{
    uint8_t out[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, out, sizeof(out));
    BufWriteS32(&w, NET_MSG_CLIENT_DATA);
    BufWriteS32(&w, c->step);
    BufWriteS32(&w, c->viewKey);
    for (float v : c->viewPosition)
        BufWriteFloat(&w, v);
    for (float v : c->viewDirection)
        BufWriteFloat(&w, v);
    for (const NetOwnEntity& e : c->own) {
        if (!e.inUse)
            continue;
        BufWriteS32(&w, e.key);
        BufWriteS32(&w, e.hasState);
        if (e.hasState) {
            uint8_t packed[NET_ENTITY_STATE_ROOM];
            int n = 0;
            SchEncode(&c->schema, &n, packed, e.state);
            BufWriteU8(&w, e.flag);
            // The packed length travels in one byte, so an encoded state must not exceed 255
            // bytes.
            BufWriteU8(&w, n);
            BufWriteBytes(&w, packed, n);
        }
    }
    // Ends the list in the place of a key, so no entity may use -1 as its key.
    BufWriteS32(&w, -1);
    Send(c, &c->server, out, w.length);
}

// The sending half of one network step: it repeats the request of the current handshake state or,
// once accepted, sends world data and runs the channel. Returns 1 when the connection is closed,
// else 0.
int Handshake(NetClient* c)
{
    if (c->state <= NET_CLIENT_CLOSED)
        return 1;
    if (c->state <= NET_CLIENT_CONNECTING) {
        // The clock starts at 0 with the connection, so this limits the whole handshake to 5 s,
        // however far it has got.
        if (!c->local && c->time >= 5000) {
            c->state = NET_CLIENT_CLOSED; // nobody to say goodbye to
            Fail(c, NET_REFUSE_TIMEOUT, 0, 0);
            return 1;
        }
        if (Since(c->time, c->lastHandshake) < 1000)
            return 0;
        c->lastHandshake = c->time;
        if (c->state == NET_CLIENT_CHALLENGING) {
            if (!c->local)
                MstSendPunch(&c->addresses[0], c->ownPort);
            uint8_t out[12];
            NetStoreS32(out, NET_PACKET_CONNECTIONLESS);
            NetStoreS32(out + 4, NET_MSG_GETCHALLENGE);
            NetStoreS32(out + 8, NET_PROTOCOL);
            // Asks at each address gathered so far, including ports learned from NOP datagrams;
            // the first to answer with a challenge becomes the server.
            for (int i = 0; i < c->addressCount; ++i)
                Send(c, &c->addresses[i], out, sizeof(out));
            return 0;
        }
        char gameId[NET_GAME_ID_SIZE];
        int version = 0;
        NetGetGameIdentity(gameId, &version);
        uint8_t out[NET_MAX_DATAGRAM];
        BinBuffer w;
        BufWriterInit(&w, out, sizeof(out));
        BufWriteS32(&w, NET_PACKET_CONNECTIONLESS);
        BufWriteS32(&w, NET_MSG_CONNECTION);
        BufWriteS32(&w, NET_PROTOCOL);
        BufWriteString(&w, gameId);
        BufWriteS32(&w, version);
        // Returns the number from the server's challenge, which ties this request to the address
        // that received it.
        BufWriteS32(&w, c->challenge);
        BufWriteString(&w, c->password);
        BufWriteS32(&w, c->rate);
        BufWriteS32(&w, c->clientDataLength);
        BufWriteBytes(&w, c->clientData, c->clientDataLength);
        Send(c, &c->server, out, w.length);
        return 0;
    }
    if (c->state == NET_CLIENT_IN_WORLD) {
        SendClientData(c);
        NetClientSendWorldData(c);
    }
    // The channel stops sending when its peer has been silent for over 1000 ms. Marking the peer
    // as heard on each step switches that pause off, so blocks keep being resent; real silence is
    // judged by CheckSilence from c->lastHeard.
    NetChannelSetHeard(&c->channel, c->time);
    // Each step brings its own 30 ms of rate budget, so a tick that runs several steps may send
    // correspondingly more.
    NetChannelUpdate(&c->channel, c->time, NET_STEP_MS);
    return 0;
}

} // namespace

// The port serves server addresses that carry none and, unless a client port is set, the local
// socket as well.
int NetClientSetPort(int port, int option)
{
    sMod.defaultPort = static_cast<uint16_t>(port);
    sMod.option = option;
    return 0;
}

int NetClientSetClientPort(int port)
{
    sMod.clientPort = static_cast<uint16_t>(port);
    return 0;
}

// Ends a running connection and begins a new one. The structure must be zero-filled or left by
// earlier use, since its old buffers are freed first. Returns 1 for bad client data or when no
// socket opens; the handshake itself runs in later ticks.
int NetClientStartOn(NetClient* c, const uint8_t* packed1, const uint8_t* packed2, const void* clientData,
                     int clientDataLength, const char* password, int rate, NetClientCallback callback)
{
    if (c->state > NET_CLIENT_CLOSED)
        NetClientCloseOn(c);
    // Freed before the memset below, which would otherwise drop the only pointers to these
    // buffers.
    NetChannelFree(&c->channel);
    NetClientFreeLists(c);
    NetClientFreeWorldData(c);
    memset(c, 0, sizeof(*c));
    // The code treats 0 as a usable socket, so the zeroed field must be set to -1 to mean none.
    c->socket = -1;
    static const uint8_t kZero[NET_PACKED_ADDRESS_SIZE] = {};
    if (clientDataLength < 0 || clientDataLength > NET_CLIENT_DATA_MAX || (clientDataLength > 0 && !clientData))
        return 1;
    // No first address, or one of all zero bytes, selects the server inside this program over the
    // loopback.
    if (!packed1 || memcmp(packed1, kZero, sizeof(kZero)) == 0) {
        c->local = 1;
        c->addresses[0].loopback = SOCK_KIND_LOOPBACK;
        c->addresses[0].family = 0; // slot 0: the in-program server
        c->addressCount = 1;
        c->socket = SockOpen(0, SOCK_KIND_LOOPBACK);
    } else {
        const uint8_t* packed[2] = {packed1, packed2 ? packed2 : kZero};
        for (const uint8_t* p : packed) {
            NetAddress a = {};
            SockUnpackAddress(&a, p);
            if (SockGetAddressPort(&a) == 0)
                SockSetAddressPort(&a, sMod.defaultPort);
            c->addresses[c->addressCount++] = a;
        }
        c->ownPort = sMod.clientPort ? sMod.clientPort : sMod.defaultPort;
        c->socket = SockOpen(c->ownPort, SOCK_KIND_UDP6_CIPHER);
        if (c->socket >= 0) {
            NetAddress bound = {};
            // Reads back the port actually bound, which the handshake then passes on with its
            // punch request.
            SockGetSender(c->socket, &bound);
            c->ownPort = SockGetAddressPort(&bound);
        }
    }
    if (c->socket < 0) {
        // Closed with a reason, not left idle: a join following the state
        // would otherwise wait for a connection that never begins.
        c->state = NET_CLIENT_CLOSED;
        c->result[0] = NET_REFUSE_NO_SOCKET;
        c->result[2] = c->ownPort;
        return 1;
    }
    // Provisional until a challenge is answered; a goodbye sent before that goes here.
    c->server = c->addresses[0];
    c->callback = callback;
    c->clientDataLength = clientDataLength;
    if (clientDataLength > 0)
        memcpy(c->clientData, clientData, static_cast<size_t>(clientDataLength));
    StrCopy(c->password, sizeof(c->password), password ? password : "");
    c->rate = rate;
    c->state = NET_CLIENT_CHALLENGING;
    // The clock is at 0, so this makes the first request due in the first network step.
    c->lastHandshake = -1000;
    return 0;
}

// One frame: receive, advance the clock, check for silence, correct the step count, run the due
// network steps, then cover the rest of the frame. Any part may close the connection, hence the
// repeated state tests.
int NetClientTickOn(NetClient* c, int elapsedMs)
{
    if (c->state <= NET_CLIENT_CLOSED)
        return 1;
    if (elapsedMs < 0)
        elapsedMs = 0;
    // Whole steps run now and the remainder waits: 20 ms left over plus a 45 ms frame make 65, so
    // 2 steps run and 5 ms stay.
    const int t = c->tickRemainder + elapsedMs;
    c->tickRemainder = t % NET_STEP_MS;
    c->pendingSteps = t / NET_STEP_MS + c->stepDebt;
    int heard = 0;
    if (Receive(c, &heard) != 0 && c->state <= NET_CLIENT_CLOSED)
        return 0;
    c->time = Add(c->time, elapsedMs);
    // Heard now: a long frame must not pass for the server's silence.
    if (heard)
        c->lastHeard = c->time;
    CheckSilence(c);
    if (c->state <= NET_CLIENT_CLOSED)
        return 0;
    if (c->state == NET_CLIENT_IN_WORLD)
        Raise(c, NET_CLI_EV_RIDER_AIDS, elapsedMs, 0);
    // New samples have come since the last correction. At most one correction is made per tick,
    // and its result joins this tick's steps.
    if (c->roundTripCount > c->correctionCount) {
        c->ownPing = LowMean(c->roundTrips, c->roundTripCount);
        const int correction = LowMean(c->offsets, c->offsetCount);
        // The stored offsets were measured against the uncorrected step, so they must go; keeping
        // them would apply the same error again.
        if (correction != 0) {
            memset(c->offsets, 0, sizeof(c->offsets));
            c->offsetCount = 0;
        }
        c->corrections[c->correctionCount % NET_CLIENT_RING] = correction;
        ++c->correctionCount;
        c->pendingSteps = static_cast<int>(
            std::clamp<int64_t>(static_cast<int64_t>(c->pendingSteps) + correction, -kMaxOffsetSteps, kMaxOffsetSteps));
    }
    // The step never runs backwards. With 2 steps due and a correction of -5, none runs and -3 is
    // carried; the next tick's 2 steps reduce that to -1.
    c->stepDebt = c->pendingSteps < 0 ? c->pendingSteps : 0;
    for (int i = 0; i < c->pendingSteps && c->state > NET_CLIENT_CLOSED; ++i) {
        c->step = Add(c->step, 1);
        c->networkTime = Add(c->networkTime, NET_STEP_MS);
        if (c->state == NET_CLIENT_IN_WORLD) {
            // Entities are sampled at the new network time before the game's step, so the step
            // sees them where they belong at that moment.
            NetClientSampleEntities(c, 0);
            // The previous frame's rest may have carried the game past the last step, so only the
            // difference is asked for: 16 ms ahead leaves 14 of the 30. What the callback reports
            // as left over becomes a negative correction and lengthens the next request.
            c->tickCorrection = -Raise(c, NET_CLI_EV_FRAME, NET_STEP_MS - c->tickCorrection, c->networkTime);
            // The game's world step is the long part of a step: what came
            // meanwhile leaves the system's buffer before a flood fills it.
            SockDrain(c->socket);
        }
        Handshake(c);
    }
    if (c->state <= NET_CLIENT_CLOSED)
        return 0;
    if (c->state == NET_CLIENT_IN_WORLD && Since(c->time, c->lastClock) >= 2000) {
        c->lastClock = c->time;
        // The server echoes this time, and ClockSample takes the round trip from it.
        SendInts(c, {NET_MSG_CLOCK, c->time});
    }
    // In the world client data goes out each step, so this small datagram is needed only between
    // acceptance and entry.
    if (c->state > NET_CLIENT_CONNECTING && c->state <= NET_CLIENT_ENTERING &&
        Since(c->time, c->lastKeepAlive) >= 500) {
        c->lastKeepAlive = c->time;
        SendInts(c, {NET_MSG_KEEPALIVE});
    }
    if (c->state == NET_CLIENT_IN_WORLD) {
        const int d = c->tickRemainder - c->tickCorrection;
        const int r = Raise(c, NET_CLI_EV_FRAME_REST, d, 0);
        // Ends as the remainder minus what the game left over: remainder 20 and a return of 4 give
        // 16, which is also how far past the network time the entities are sampled next.
        c->tickCorrection = Add(c->tickCorrection, Add(d, -r));
        NetClientSampleEntities(c, c->tickCorrection);
    }
    return 0;
}

// Besides storing the data, sets the flag that lets a client waiting after a world change report
// ready. Length 0 is valid and empties the data.
int NetClientSetDataOn(NetClient* c, const void* bytes, int length)
{
    if (length < 0 || length > NET_CLIENT_DATA_MAX || (length > 0 && !bytes))
        return 1;
    if (length > 0)
        memcpy(c->clientData, bytes, static_cast<size_t>(length));
    c->clientDataLength = length;
    c->dataChanged = 1;
    return 0;
}

// Only entities in use are touched; sampleValid tells whether the history could supply a state for
// that time.
int NetClientSampleEntities(NetClient* c, int offsetMs)
{
    const int32_t at = Add(c->networkTime, offsetMs);
    for (NetEntity& e : c->entities) {
        if (e.inUse)
            e.sampleValid = NetEntitySample(&e.history, &c->schema, at) == 0;
    }
    return 0;
}

// Sent several times because these datagrams are neither acknowledged nor resent. The socket stays
// open; NetClientCloseOn closes it.
int NetClientSendDisconnectOn(NetClient* c)
{
    if (c->state <= NET_CLIENT_CLOSED)
        return 1;
    for (int i = 0; i < NET_CLIENT_GOODBYES; ++i)
        SendInts(c, {NET_MSG_DISCONNECTION});
    c->state = NET_CLIENT_CLOSED;
    return 0;
}

// May be called repeatedly: a closed client sends no second goodbye, and one that was never
// started keeps its NONE state. The result and the entity lists survive.
int NetClientCloseOn(NetClient* c)
{
    NetClientSendDisconnectOn(c);
    NetChannelFree(&c->channel);
    if (c->socket >= 0)
        SockClose(c->socket);
    c->socket = -1;
    c->state = c->state == NET_CLIENT_NONE ? NET_CLIENT_NONE : NET_CLIENT_CLOSED;
    return 0;
}

int NetClientDisconnectOn(NetClient* c)
{
    NetClientCloseOn(c);
    // Called before the lists and world data are freed, so the owner can still reach them while
    // leaving the world.
    if (c->callback)
        c->callback(NET_CLI_EV_LEAVE_WORLD, 0, 0, nullptr);
    NetClientFreeLists(c);
    NetClientFreeWorldData(c);
    // Wipes the result too, so a reason must be read before disconnecting.
    memset(c, 0, sizeof(*c));
    c->socket = -1;
    return 0;
}

int NetClientGetStateOn(const NetClient* c, int* outState, int* outReason, int* outDetail1, int* outDetail2)
{
    // By NetClientState; the unused state 4 counts as connected.
    static const int kSummary[8] = {NET_SUMMARY_NONE,       NET_SUMMARY_NONE,      NET_SUMMARY_CONNECTING,
                                    NET_SUMMARY_CONNECTING, NET_SUMMARY_CONNECTED, NET_SUMMARY_CONNECTED,
                                    NET_SUMMARY_ENTERING,   NET_SUMMARY_IN_WORLD};
    // A state outside the table is reported as none instead of indexing past it.
    const int s = c->state >= NET_CLIENT_NONE && c->state <= NET_CLIENT_IN_WORLD ? c->state : 0;
    if (outState)
        *outState = kSummary[s];
    if (outReason)
        *outReason = c->result[0];
    if (outDetail1)
        *outDetail1 = c->result[1];
    if (outDetail2)
        *outDetail2 = c->result[2];
    return 0;
}

NetClient* NetClientDefault()
{
    return &sClient;
}

int NetClientStart(const uint8_t* packed1, const uint8_t* packed2, const void* clientData, int clientDataLength,
                   const char* password, int rate, NetClientCallback callback)
{
    return NetClientStartOn(&sClient, packed1, packed2, clientData, clientDataLength, password, rate, callback);
}

int NetClientTick(int elapsedMs)
{
    return NetClientTickOn(&sClient, elapsedMs);
}

// Empties the system's buffer between ticks without handling anything; the datagrams wait for the
// next tick.
int NetClientDrain()
{
    return sClient.state > NET_CLIENT_CLOSED ? SockDrain(sClient.socket) : 0;
}

int NetClientDisconnect()
{
    return NetClientDisconnectOn(&sClient);
}

int NetClientSetData(const void* bytes, int length)
{
    return NetClientSetDataOn(&sClient, bytes, length);
}

// Sets the result after closing, as Fail does, and raises no callback; the owner learns of it from
// NetClientGetState.
int NetClientAbortMismatch()
{
    NetClientCloseOn(&sClient);
    sClient.result[0] = NET_REFUSE_MISMATCH;
    sClient.result[1] = NET_MISMATCH_GAME_LISTED;
    sClient.result[2] = 0;
    return 0;
}

int NetClientGetState(int* outState, int* outReason, int* outDetail1, int* outDetail2)
{
    return NetClientGetStateOn(&sClient, outState, outReason, outDetail1, outDetail2);
}

// Copies the rings slot by slot, not by age; slots not yet written read 0. Offsets come from the
// history ring, since the working one is cleared by corrections.
void NetClientGetPingHistory(float ratios[10], int roundTrips[10], int offsets[10], int corrections[10])
{
    for (int i = 0; i < NET_CLIENT_RING; ++i) {
        ratios[i] = sClient.ratios[i];
        roundTrips[i] = sClient.roundTrips[i];
        offsets[i] = sClient.offsetHistory[i];
        corrections[i] = sClient.corrections[i];
    }
}

// Returns 1 and changes nothing unless the game is local with a single client.
int NetSetPaused(int flag)
{
    if (!NetIsLocalSingleClient())
        return 1;
    NetSetPausedFlag(flag);
    return 0;
}

int NetIsPaused()
{
    // A flag left set reads as not paused while the game is not a local one with a single client.
    return NetIsLocalSingleClient() ? NetGetPausedFlag() : 0;
}
