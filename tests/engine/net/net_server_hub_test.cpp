// The server-to-server link, one side at a time against a scripted other
// side on 127.0.0.1 that speaks through a real reliable channel: a server
// with a host record has itself admitted, synchronised and entered by a hub,
// and a hub admits a server.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_channel.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_text_link.h"
#include "tests/engine/net/net_test_util.h"

namespace {

std::vector<std::vector<int>> gEvents;
int gVerdict;

int OnServer(int type, int a, int b, int c)
{
    gEvents.push_back({type, a, b, c});
    return type == NET_SRV_EV_CONNECT ? gVerdict : 0;
}

int Count(int type)
{
    int n = 0;
    for (const auto& e : gEvents)
        n += e[0] == type;
    return n;
}

NetTestBytes Cat(NetTestBytes a, const NetTestBytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

NetTestBytes Text(const char* t)
{
    return NetTestBytes(t, t + strlen(t) + 1);
}

NetTestBytes Raw(const char* t, int n)
{
    return NetTestBytes(t, t + n);
}

// The other server: an enciphered socket and, once admitted, a reliable
// channel, as the engine's own server has.
struct ScriptedServer {
    int socket = -1;
    uint16_t port = 0;
    NetAddress peer = {};
    ReliableChannel channel = {};
    int channelOpen = 0;
    int time = 0;
    std::vector<NetTestBytes> unreliable; // datagrams that were no channel traffic
    std::vector<NetTestBytes> delivered;  // channel messages in order

    void Open()
    {
        socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
        ASSERT_GE(socket, 0);
        port = NetTestBoundPort(socket); // before a receive makes it the sender's
    }
    void Close()
    {
        if (channelOpen)
            NetChannelFree(&channel);
        if (socket >= 0)
            SockClose(socket);
    }
    uint16_t Port() const { return port; }
    NetAddress Address() const { return NetTestLocalAddress(port); }
    void SendTo(const NetAddress& to, const NetTestBytes& d)
    {
        SockSetPeer(socket, &to);
        ASSERT_GT(SockSend(socket, d.data(), static_cast<int>(d.size())), 0);
    }
    void Bind(const NetAddress& to)
    {
        peer = to;
        NetChannelInit(&channel, socket, &peer);
        channelOpen = 1;
    }
    void Queue(const NetTestBytes& m) { NetChannelQueue(&channel, m.data(), static_cast<int>(m.size())); }
    // Takes what arrived: channel blocks and acknowledgements, else kept as
    // unreliable; then acknowledges and sends this side's channel traffic.
    void Pump()
    {
        uint8_t buf[NET_MAX_DATAGRAM];
        int n;
        while ((n = SockRecv(socket, buf, sizeof(buf))) > 0) {
            BinBuffer r;
            BufReaderInit(&r, buf, n);
            if (channelOpen && NetChannelReceive(&channel, &r) == 0) {
                NetChannelSetHeard(&channel, time);
                continue;
            }
            unreliable.emplace_back(buf, buf + n);
        }
        if (!channelOpen)
            return;
        NetChannelSendAcks(&channel);
        uint8_t msg[NET_CHANNEL_MAX_MESSAGE];
        while (NetChannelNextMessage(&channel, msg, sizeof(msg), &n) == 0)
            delivered.emplace_back(msg, msg + n);
        time += NET_STEP_MS;
        NetChannelSetHeard(&channel, time);
        NetChannelUpdate(&channel, time, NET_STEP_MS);
    }
    // The first delivered message with that id, or empty.
    NetTestBytes Message(int id) const
    {
        for (const NetTestBytes& m : delivered) {
            if (NetTestIntAt(m, 0) == id)
                return m;
        }
        return {};
    }
    // Datagram i cut to n bytes: the cipher pads to whole 8-byte blocks.
    NetTestBytes Unreliable(size_t i, size_t n) const
    {
        NetTestBytes d = i < unreliable.size() ? unreliable[i] : NetTestBytes();
        if (d.size() > n && d.size() - n < 8)
            d.resize(n);
        return d;
    }
    int CountUnreliable(std::initializer_list<int32_t> head) const
    {
        const NetTestBytes h = NetTestInts(head);
        int c = 0;
        for (const NetTestBytes& d : unreliable)
            c += d.size() >= h.size() && memcmp(d.data(), h.data(), h.size()) == 0;
        return c;
    }
};

class HubTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        gEvents.clear();
        gVerdict = 0;
        other.Open();
        stranger.Open();
        settings = ServerSettings();
        settings.maxClients = 4;
    }
    void TearDown() override
    {
        other.Close();
        stranger.Close();
        NetStopServer();
        NetShutdown();
    }
    // Server ticks of 30 ms, the scripted side pumped after each.
    void Run(int ticks, int elapsed = 30)
    {
        for (int i = 0; i < ticks; ++i) {
            NetServerTick(elapsed);
            other.Pump();
        }
    }
    // Taken before the server receives anything: a socket's sender is its
    // bound address only until then.
    NetAddress ServerAddress() const { return NetTestLocalAddress(NetTestBoundPort(NetServerGetUdpSocket())); }
    ServerSettings settings;
    ScriptedServer other;
    ScriptedServer stranger;
};

// ---- A server with a host record ---------------------------------------------

class UpstreamTest : public HubTest {
protected:
    void StartWithHub(const char* address2 = nullptr)
    {
        snprintf(hubText, sizeof(hubText), "127.0.0.1:%u", static_cast<unsigned>(other.Port()));
        const NetServerHostSettings host = {hubText, address2, "hubpw", "HOSTDATA", 8};
        ASSERT_EQ(NetServerStart(&settings, &host, OnServer), 0);
        server = ServerAddress();
    }
    NetAddress server = {};
    NetTestBytes Challenge(int c) { return NetTestInts({-1, NET_MSG_CHALLENGE, c}); }
    char hubText[64];
};

TEST_F(UpstreamTest, IsAdmittedSynchronisedAndEntersThroughTheHub)
{
    const uint8_t blob[] = {9, 8, 7};
    settings.sessionBlobLength = 3;
    memcpy(settings.sessionBlob, blob, 3);
    StartWithHub();
    NetServerSetPeerInfo(0, "ENT", 3);     // what this server enters with
    EXPECT_EQ(Count(NET_SRV_EV_START), 0); // the hub admits first
    int state = -1, reason = -1;
    NetGetState(&state, &reason, nullptr, nullptr);
    EXPECT_EQ(state, 1);

    Run(1);
    ASSERT_EQ(other.unreliable.size(), 1u);
    EXPECT_EQ(other.Unreliable(0, 12), NetTestInts({-1, NET_MSG_SERVERGETCHALLENGE, NET_PROTOCOL}));
    // A challenge from an address never asked is not taken.
    stranger.SendTo(server, Challenge(999));
    Run(1);
    EXPECT_EQ(NetUpstreamState(), NET_UPSTREAM_CHALLENGE);
    other.SendTo(server, Challenge(1234));
    Run(1); // SERVERCONNECTION at once
    ASSERT_EQ(other.unreliable.size(), 2u);
    const NetTestBytes request =
        Cat(Cat(Cat(NetTestInts({-1, NET_MSG_SERVERCONNECTION, NET_PROTOCOL}), Text("morvale-test")),
                Cat(NetTestInts({7, 1234}), Text("hubpw"))),
            Cat(NetTestInts({8}), Raw("HOSTDATA", 8)));
    EXPECT_EQ(other.Unreliable(1, request.size()), request);
    // An answer from anyone but the hub is no answer.
    const NetTestBytes accepted = Cat(Cat(NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 1, 2}), Raw("SB", 2)),
                                      Cat(NetTestInts({3}), Raw("ech", 3)));
    stranger.SendTo(server, accepted);
    Run(1);
    EXPECT_EQ(NetUpstreamState(), NET_UPSTREAM_CONNECTING);
    // Nor is one whose blobs break their bounds.
    for (const NetTestBytes& bad :
         {NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 1, NET_SESSION_BLOB_SIZE + 1}),
          Cat(NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 1, 2}), Cat(Raw("SB", 2), NetTestInts({-7}))),
          Cat(NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 1, 2}),
              Cat(Raw("SB", 2), NetTestInts({NET_CLIENT_DATA_SIZE + 1})))}) {
        other.SendTo(server, bad);
        Run(1);
        EXPECT_EQ(NetUpstreamState(), NET_UPSTREAM_CONNECTING);
    }

    other.SendTo(server, accepted);
    other.Bind(server);
    Run(3);
    EXPECT_EQ(NetUpstreamState(), NET_UPSTREAM_SYNCING);
    NetGetState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, 2);
    ASSERT_EQ(Count(NET_SRV_EV_START), 1);
    uint8_t out[NET_SESSION_BLOB_SIZE] = {};
    NetServerGetServerData(out);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(out), 2), "SB"); // the hub's session blob
    uint8_t info[NET_SERVER_INFO_SIZE] = {};
    NetServerGetServerInfo(info);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(info), 3), "ech");
    EXPECT_EQ(other.Message(NET_MSG_NEW), NetTestInts({NET_MSG_NEW}));
    EXPECT_EQ(Count(NET_SRV_EV_FRAME), 0); // no game steps before entering

    // The hub's game message and FINISH: stored, ready, ENTERING goes back.
    other.Queue(Cat(NetTestInts({NET_MSG_GAME_MESSAGE, 10, 3}), Raw("abc", 3)));
    other.Queue(NetTestInts({NET_MSG_FINISH}));
    Run(5);
    EXPECT_EQ(NetUpstreamState(), NET_UPSTREAM_READY);
    NetGetState(&state, nullptr, nullptr, nullptr);
    EXPECT_EQ(state, 3);
    EXPECT_EQ(Count(NET_SRV_EV_HUB_MESSAGE), 1);
    int cls = 0, subtype = 0;
    char payload[NET_CHANNEL_MAX_MESSAGE] = {};
    NetServerGetGameMessage(&cls, &subtype, payload);
    EXPECT_EQ(cls, 10);
    EXPECT_EQ(subtype, 3);
    EXPECT_STREQ(payload, "abc");
    EXPECT_EQ(other.Message(NET_MSG_ENTERING), Cat(NetTestInts({NET_MSG_ENTERING, 3}), Raw("ENT", 3)));
    // An unreliable game message gets a channel message's bound: one that
    // fills a whole datagram is dropped, not copied.
    NetTestBytes big = NetTestInts({NET_MSG_GAME_MESSAGE, 10, 4});
    big.resize(NET_MAX_DATAGRAM, 'z');
    other.SendTo(server, big);
    Run(1);
    EXPECT_EQ(Count(NET_SRV_EV_HUB_MESSAGE), 1);
    other.SendTo(server, Cat(NetTestInts({NET_MSG_GAME_MESSAGE, 11, 5}), Raw("de", 2)));
    Run(1);
    EXPECT_EQ(Count(NET_SRV_EV_HUB_MESSAGE), 2);
    NetServerGetGameMessage(&cls, &subtype, payload);
    EXPECT_EQ(cls, 11);
    EXPECT_GT(Count(NET_SRV_EV_FRAME), 0);
    Run(20); // keep-alives every 500 ms
    EXPECT_GT(other.CountUnreliable({NET_MSG_KEEPALIVE}), 0);

    // DATA goes to the hub on the channel; the hub's goodbye is an event.
    EXPECT_EQ(NetServerSendData(5, "xy", 2), 0);
    EXPECT_EQ(NetServerSendData(5, "xy", NET_CHANNEL_MAX_MESSAGE), 1);
    other.Queue(NetTestInts({NET_MSG_SERVERDISCONNECTION}));
    Run(5);
    EXPECT_EQ(other.Message(NET_MSG_DATA), Cat(NetTestInts({NET_MSG_DATA, 0, 5, 2}), Raw("xy", 2)));
    ASSERT_EQ(Count(NET_SRV_EV_DROP), 1);
    for (const auto& e : gEvents) {
        if (e[0] == NET_SRV_EV_DROP) {
            EXPECT_EQ(e[1], -1);
        }
    }

    // A DROP fails the upstream with its values, which later ticks keep.
    other.Queue(NetTestInts({NET_MSG_DROP, 3, 4, 5}));
    Run(5);
    int value = 0, detail = 0;
    NetGetState(&state, &reason, &value, &detail);
    EXPECT_EQ(std::vector<int>({state, reason, value, detail}), std::vector<int>({0, 3, 4, 5}));
    EXPECT_EQ(NetServerTick(6000), 0);
    EXPECT_EQ(NetServerTick(30), 1);
    NetGetState(&state, &reason, &value, &detail);
    EXPECT_EQ(std::vector<int>({state, reason, value, detail}), std::vector<int>({0, 3, 4, 5}));

    // The stop says goodbye to the hub.
    const size_t before = other.unreliable.size();
    NetStopServer();
    other.Pump();
    EXPECT_EQ(other.CountUnreliable({NET_MSG_DISCONNECTION}), 1);
    EXPECT_GT(other.unreliable.size(), before);
}

TEST_F(UpstreamTest, ASilentHubEndsTheHandshakeAfterFiveSeconds)
{
    StartWithHub("127.0.0.1:9"); // the second address too is asked
    int result = 0, ticks = 0;
    while (result == 0 && ticks < 400) {
        result = NetServerTick(30);
        ++ticks;
    }
    other.Pump();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(ticks, 5010 / 30 + 1);
    // Once at once, then every second: at 30, 1050, 2070, 3090 and 4110 ms.
    EXPECT_EQ(other.CountUnreliable({-1, NET_MSG_SERVERGETCHALLENGE, NET_PROTOCOL}), 5);
    int state = -1, reason = -1, value = -1, detail = -1;
    NetGetState(&state, &reason, &value, &detail);
    EXPECT_EQ(std::vector<int>({state, reason, value, detail}), std::vector<int>({0, NET_REFUSE_TIMEOUT, 0, 0}));
    EXPECT_EQ(Count(NET_SRV_EV_START), 0);
    EXPECT_EQ(Count(NET_SRV_EV_FRAME), 0);
}

TEST_F(UpstreamTest, ARefusalStopsTheServerAndKeepsItsReason)
{
    StartWithHub();
    Run(1);
    other.SendTo(server, Challenge(77));
    Run(1);
    other.SendTo(server, NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_PASSWORD, 0}));
    Run(1);
    EXPECT_EQ(NetServerIsRunning(), 0);
    int state = -1, reason = -1, value = -1, detail = -1;
    NetGetState(&state, &reason, &value, &detail);
    EXPECT_EQ(std::vector<int>({state, reason, value, detail}), std::vector<int>({0, NET_REFUSE_PASSWORD, 0, 0}));
    // A new start without a hub is ready again.
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    NetGetState(&state, &reason, &value, &detail);
    EXPECT_EQ(std::vector<int>({state, reason, value, detail}), std::vector<int>({3, 0, 0, 0}));
}

TEST_F(UpstreamTest, WithoutAHubTheServicesAnswerPlainly)
{
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    EXPECT_EQ(Count(NET_SRV_EV_START), 1);
    EXPECT_EQ(NetServerSendData(1, "x", 1), 1);
    int cls = -1, subtype = -1;
    NetServerGetGameMessage(&cls, &subtype, nullptr);
    EXPECT_EQ(cls, 0);
    EXPECT_EQ(subtype, 0);
    NetStopServer();
    // A host record that names no hub does not start.
    const NetServerHostSettings none = {"", nullptr, "", nullptr, 0};
    EXPECT_EQ(NetServerStart(&settings, &none, OnServer), 1);
    const NetServerHostSettings tooMuch = {"127.0.0.1:5", nullptr, "", "x", NET_CLIENT_DATA_SIZE + 1};
    EXPECT_EQ(NetServerStart(&settings, &tooMuch, OnServer), 1);
    EXPECT_EQ(NetServerIsRunning(), 0);
}

// ---- A hub -------------------------------------------------------------------

class HubSideTest : public HubTest {
protected:
    void StartHub()
    {
        settings.passwordFlag = 1;
        snprintf(settings.password, sizeof(settings.password), "hubpw");
        settings.sessionBlobLength = 4;
        memcpy(settings.sessionBlob, "EVNT", 4);
        ASSERT_EQ(NetServerStartLocal(&settings, OnServer), 0);
        hub = ServerAddress();
    }
    NetTestBytes Connection(int challenge, const char* password, const char* data = "srv")
    {
        return Cat(Cat(Cat(NetTestInts({-1, NET_MSG_SERVERCONNECTION, NET_PROTOCOL}), Text("morvale-test")),
                       Cat(NetTestInts({7, challenge}), Text(password))),
                   Cat(NetTestInts({static_cast<int>(strlen(data))}), Raw(data, static_cast<int>(strlen(data)))));
    }
    // The hub's one answer to what the scripted server just sent.
    NetTestBytes Answer(ScriptedServer& s, size_t expectedLength = 20)
    {
        const size_t before = s.unreliable.size();
        NetServerTick(0);
        s.Pump();
        return s.unreliable.size() == before + 1 ? s.Unreliable(before, expectedLength) : NetTestBytes();
    }
    NetAddress hub = {};
};

TEST_F(HubSideTest, AdmitsAServerAndSynchronisesIt)
{
    StartHub();
    // Clients get nothing from a hub.
    other.SendTo(hub, NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL}));
    EXPECT_TRUE(Answer(other).empty());
    other.SendTo(hub, NetTestInts({-1, NET_MSG_SERVERGETCHALLENGE, 38}));
    EXPECT_TRUE(Answer(other).empty());
    other.SendTo(hub, NetTestInts({-1, NET_MSG_SERVERGETCHALLENGE, NET_PROTOCOL}));
    const NetTestBytes challenge = Answer(other, 12);
    ASSERT_EQ(challenge.size(), 12u);
    EXPECT_EQ(NetTestIntAt(challenge, 0), -1);
    EXPECT_EQ(NetTestIntAt(challenge, 4), NET_MSG_CHALLENGE);
    const int c = NetTestIntAt(challenge, 8);

    other.SendTo(hub, Connection(c + 1, "hubpw"));
    EXPECT_EQ(Answer(other), NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_CHALLENGE, 0}));
    other.SendTo(hub, Connection(c, "nope"));
    EXPECT_EQ(Answer(other), NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_PASSWORD, 0}));
    // For a second after a wrong password its address is not answered at all.
    other.SendTo(hub, Connection(c, "hubpw"));
    EXPECT_TRUE(Answer(other).empty());
    for (int waited = 0; waited <= NET_GUESS_PAUSE_MS; waited += 30)
        NetServerTick(30);
    gVerdict = 9;
    other.SendTo(hub, Connection(c, "hubpw"));
    EXPECT_EQ(Answer(other), NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_GAME, 9}));
    gVerdict = 0;
    other.SendTo(hub, Connection(c, "hubpw"));
    const NetTestBytes accepted = Cat(Cat(NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 1, 4}), Raw("EVNT", 4)),
                                      Cat(NetTestInts({3}), Raw("srv", 3)));
    EXPECT_EQ(Answer(other, accepted.size()), accepted);
    NetPeer* p = nullptr;
    const NetAddress self = other.Address();
    ASSERT_EQ(NetServerFindPeerByAddress(&p, &self), 0);
    EXPECT_EQ(p->clientId, 12); // 11 went to the game's refusal
    EXPECT_EQ(p->state, NET_PEER_CONNECTED);
    EXPECT_EQ(p->rate, 0);
    // The same request again (its answer was lost) gets the same answer.
    other.SendTo(hub, Connection(c, "hubpw"));
    EXPECT_EQ(Answer(other, accepted.size()), accepted);
    ASSERT_EQ(NetServerFindPeerByAddress(&p, &self), 0);
    EXPECT_EQ(p->clientId, 12);

    // The server's channel: NEW syncs it, the hub's game messages reach it.
    other.Bind(hub);
    other.Queue(NetTestInts({NET_MSG_NEW}));
    Run(5);
    ASSERT_EQ(NetServerFindPeerByAddress(&p, &self), 0);
    EXPECT_EQ(p->state, NET_PEER_SYNCING);
    EXPECT_EQ(Count(NET_SRV_EV_SYNC), 1);
    NetServerBroadcastGameMessage(10, 2, "hi", 2);
    Run(5);
    EXPECT_EQ(other.Message(NET_MSG_GAME_MESSAGE), Cat(NetTestInts({NET_MSG_GAME_MESSAGE, 10, 2}), Raw("hi", 2)));
    EXPECT_GT(Count(NET_SRV_EV_HUB_FRAME), 0);
    EXPECT_EQ(Count(NET_SRV_EV_FRAME), 0);

    // A restarted server from the same address is admitted afresh, with
    // its password checked again.
    other.SendTo(hub, NetTestInts({-1, NET_MSG_SERVERGETCHALLENGE, NET_PROTOCOL}));
    Answer(other);
    other.SendTo(hub, Connection(c, "wrong"));
    EXPECT_EQ(Answer(other), NetTestInts({-1, NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_PASSWORD, 0}));
    EXPECT_NE(NetServerFindPeerByAddress(&p, &self), 0);
}

} // namespace
