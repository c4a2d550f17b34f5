// The server and the client over the loopback slot and real UDP on
// 127.0.0.1 and ::1: admission, refusals, the handshake's time-outs, the
// clock exchange with a scripted server, strangers and floods.
#include "engine/net/net_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/net/net.h"
#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_log.h"
#include "engine/net/net_master.h"
#include "engine/net/net_server_stats.h"
#include "engine/net/sock_sim.h"
#include "interface/net_records.h"
#include "tests/engine/net/net_test_util.h"

namespace {

struct Events {
    std::vector<std::vector<int>> list;
    int verdict = 0;
    int frameRest = 0;
};
Events gEv;

int OnServer(int type, int a, int b, int c)
{
    gEv.list.push_back({type, a, b, c});
    if (type == NET_SRV_EV_CONNECT)
        return gEv.verdict;
    if (type == NET_SRV_EV_FRAME)
        return gEv.frameRest;
    return 0;
}

int Count(int type)
{
    int n = 0;
    for (auto& e : gEv.list)
        n += e[0] == type;
    return n;
}

std::vector<uint8_t> Packed(const char* text)
{
    NetAddress a = {};
    EXPECT_EQ(SockParseAddress(text, &a), 1) << text;
    std::vector<uint8_t> p(NET_PACKED_ADDRESS_SIZE);
    SockPackAddress(p.data(), &a);
    return p;
}

class ServerTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0); // port 0: the system picks
        NetClientSetPort(0, 0);
        NetClientSetClientPort(0);
        gEv = Events();
        settings = ServerSettings();
        StrName("Test\nServer");
        settings.maxClients = 8;
        settings.rate = 128;
    }
    void TearDown() override
    {
        for (NetClient* c : clients)
            NetClientDisconnectOn(c);
        for (NetClient* c : clients)
            delete c;
        NetStopServer();
        SockSetSimulation(0, 0);
        NetShutdown();
    }
    void StrName(const char* n) { snprintf(settings.name, sizeof(settings.name), "%s", n); }
    uint16_t Start()
    {
        EXPECT_EQ(NetServerStart(&settings, OnServer), 0);
        NetAddress bound = {};
        SockGetSender(NetServerGetUdpSocket(), &bound);
        return SockGetAddressPort(&bound);
    }
    NetClient* Client(const char* target, const char* password = "", int dataLength = 4,
                      NetClientCallback callback = nullptr)
    {
        NetClient* c = new NetClient();
        clients.push_back(c);
        uint8_t data[4] = {1, 2, 3, 4};
        std::vector<uint8_t> p = target ? Packed(target) : std::vector<uint8_t>(NET_PACKED_ADDRESS_SIZE, 0);
        EXPECT_EQ(NetClientStartOn(c, p.data(), nullptr, data, dataLength, password, 0, callback), 0);
        return c;
    }
    // Frames of 30 ms for server and clients until done() or the bound.
    void Run(const std::function<bool()>& done, int frames = 400)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            SockFlushDelayed(30);
            NetServerTick(30);
            for (NetClient* c : clients)
                NetClientTickOn(c, 30);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    static int Summary(const NetClient* c)
    {
        int s = 0;
        NetClientGetStateOn(c, &s, nullptr, nullptr, nullptr);
        return s;
    }
    ServerSettings settings;
    std::vector<NetClient*> clients;
};

char gPort[64];
const char* At(const char* host, uint16_t port)
{
    snprintf(gPort, sizeof(gPort), host[0] == ':' ? "[%s]:%u" : "%s:%u", host, static_cast<unsigned>(port));
    return gPort;
}

TEST_F(ServerTest, AdmitsLocalAndBothFamiliesAndTheyLeave)
{
    settings.maxClients = 80; // cut to 50
    const uint16_t port = Start();
    NetClient* local = Client(nullptr);
    NetClient* v4 = Client(At("127.0.0.1", port));
    NetClient* v6 = Client(At("::1", port));
    Run([&] { return Summary(local) == 3 && Summary(v4) == 3 && Summary(v6) == 3; });
    ASSERT_EQ(Summary(local), 3);
    ASSERT_EQ(Summary(v4), 3);
    ASSERT_EQ(Summary(v6), 3);
    std::vector<int> ids = {local->clientId, v4->clientId, v6->clientId};
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(local->privileges, 2); // the player of this program
    EXPECT_EQ(v4->privileges, 0);
    EXPECT_EQ(Count(NET_SRV_EV_CONNECT), 3);
    EXPECT_EQ(Count(NET_SRV_EV_START), 1);

    // Keep-alives hold them through a long quiet spell (channels stay heard).
    Run([] { return false; }, 200);
    NetPeer* p = nullptr;
    ASSERT_EQ(NetServerFindPeer(&p, v4->clientId), 0);
    EXPECT_EQ(p->state, NET_PEER_SYNCING); // NEW arrived
    EXPECT_EQ(p->rate, 128);
    EXPECT_GT(p->channel.lastDelivered, 1); // NEW arrived on the fresh channel
    ASSERT_EQ(NetServerFindPeer(&p, local->clientId), 0);
    EXPECT_EQ(p->rate, 0);

    const int leaving = v6->clientId;
    NetClientCloseOn(v6);
    Run([&] { return NetServerFindPeer(&p, leaving) != 0; });
    EXPECT_NE(NetServerFindPeer(&p, leaving), 0);
    ASSERT_EQ(Count(NET_SRV_EV_DROP), 1);
    for (auto& e : gEv.list) {
        if (e[0] == NET_SRV_EV_DROP) {
            EXPECT_EQ(e[1], leaving);
            EXPECT_EQ(e[2], NET_DROP_LEFT);
        }
    }
    // The stop tells the others.
    NetStopServer();
    Run([&] { return Summary(v4) == 0 && Summary(local) == 0; }, 50);
    EXPECT_EQ(v4->state, NET_CLIENT_CLOSED);
    EXPECT_EQ(local->state, NET_CLIENT_CLOSED);
}

std::vector<std::vector<int>> gStopEvents;

int OnStoppedClient(int type, int a, int b, const void*)
{
    gStopEvents.push_back({type, a, b});
    return 0;
}

// The server's goodbye reaches every client, each told once although the
// notice goes out in copies.
TEST_F(ServerTest, TheStopTellsEveryClientOnce)
{
    const uint16_t port = Start();
    NetClient* v4 = Client(At("127.0.0.1", port), "", 4, OnStoppedClient);
    NetClient* v6 = Client(At("::1", port), "", 4, OnStoppedClient);
    Run([&] { return Summary(v4) == 3 && Summary(v6) == 3; });
    ASSERT_EQ(Summary(v4), 3);
    ASSERT_EQ(Summary(v6), 3);
    gStopEvents.clear();
    NetStopServer();
    Run([] { return false; }, 20);
    EXPECT_EQ(v4->state, NET_CLIENT_CLOSED);
    EXPECT_EQ(v6->state, NET_CLIENT_CLOSED);
    std::vector<std::vector<int>> gone;
    for (const auto& e : gStopEvents) {
        if (e[0] == NET_CLI_EV_DISCONNECT_INFO)
            gone.push_back(e);
    }
    EXPECT_EQ(gone, (std::vector<std::vector<int>>{{NET_CLI_EV_DISCONNECT_INFO, -1, 0},
                                                   {NET_CLI_EV_DISCONNECT_INFO, -1, 0}}));
}

std::vector<std::string> gConsole;

int KeepConsoleLine(const char* line)
{
    gConsole.emplace_back(line);
    return 0;
}

// The network layer's own refusals are told on the console; the game's
// verdicts are the game's to tell.
TEST_F(ServerTest, RefusalsArriveWithTheirReasonAndDetail)
{
    struct Case {
        const char* name;
        int maxClients, passwordFlag, verdict, ban;
        const char* password;
        int reason, detail;
        const char* console; // the line's end, null for none
    };
    const Case cases[] = {
        {"password", 4, 1, 0, 0, "wrong", NET_REFUSE_PASSWORD, 0, " - wrong password"},
        {"password too long", 4, 1, 0, 0, "secret-and-then-far-too-long-for-its-field", NET_REFUSE_PASSWORD, 0,
         " - wrong password"},
        {"game", 4, 0, 9, 0, "", NET_REFUSE_GAME, 9, nullptr},
        {"banned", 4, 0, 0, 1, "", NET_REFUSE_BANNED, NET_BAN_PING, " - banned for a high ping"},
        {"full", 1, 0, 0, 0, "", NET_REFUSE_FULL, 0, " - the server is full"},
        {"the game's event is full", 4, 0, NET_GAME_VERDICT_FULL, 0, "", NET_REFUSE_FULL, 0, nullptr},
    };
    NetServerSetConsole(KeepConsoleLine);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        settings.maxClients = k.maxClients;
        settings.passwordFlag = k.passwordFlag;
        snprintf(settings.password, sizeof(settings.password), "secret");
        const uint16_t port = Start();
        gEv = Events();
        if (k.ban) {
            NetAddress other = NetTestLocalAddress(1); // another port of the same IP
            NetServerBan(&other, NET_BAN_PING);
        }
        if (k.maxClients == 1) {
            NetClient* first = Client(nullptr);
            Run([&] { return Summary(first) == 3; });
        }
        gEv.verdict = k.verdict;
        gConsole.clear();
        NetClient* c = Client(At("127.0.0.1", port), k.password);
        Run([&] { return c->state == NET_CLIENT_CLOSED; });
        if (k.console) {
            ASSERT_EQ(gConsole.size(), 1u);
            const std::string& line = gConsole[0];
            // The dual-stack socket hears IPv4 senders in their mapped form.
            EXPECT_EQ(line.rfind("Refused: [::ffff:127.0.0.1]:", 0), 0u) << line;
            EXPECT_EQ(line.size() - line.rfind(k.console), std::strlen(k.console)) << line;
        } else {
            EXPECT_TRUE(gConsole.empty()) << gConsole[0];
        }
        int s, reason, d1, d2;
        NetClientGetStateOn(c, &s, &reason, &d1, &d2);
        EXPECT_EQ(reason, k.reason);
        EXPECT_EQ(d1, 0);
        EXPECT_EQ(d2, k.detail);
        // A game refusal raises no drop and consumes its id.
        EXPECT_EQ(Count(NET_SRV_EV_DROP), 0);
        if (k.verdict) {
            gEv.verdict = 0;
            NetClient* next = Client(At("127.0.0.1", port));
            Run([&] { return Summary(next) == 3; });
            EXPECT_EQ(next->clientId, 12);
        }
        for (NetClient* x : clients) {
            NetClientDisconnectOn(x);
            delete x;
        }
        clients.clear();
        NetStopServer();
    }
    NetServerSetConsole(nullptr);
}

TEST_F(ServerTest, PasswordsAndAdministrators)
{
    settings.passwordFlag = 1;
    snprintf(settings.password, sizeof(settings.password), "ride");
    settings.adminPasswordFlag = 1;
    snprintf(settings.adminPassword, sizeof(settings.adminPassword), "boss");
    const uint16_t port = Start();
    NetClient* admin = Client(At("127.0.0.1", port), "boss");
    NetClient* rider = Client(At("::1", port), "ride");
    Run([&] { return Summary(admin) == 3 && Summary(rider) == 3; });
    EXPECT_EQ(admin->privileges, 2);
    EXPECT_EQ(rider->privileges, 0);
}

// A raw enciphered socket speaks for a client or plays the server.
struct Raw {
    int socket;
    uint16_t port;
    explicit Raw(uint16_t bindPort = 0)
    {
        socket = SockOpen(bindPort, SOCK_KIND_UDP6_CIPHER);
        port = NetTestBoundPort(socket);
    }
    ~Raw() { SockClose(socket); }
    void SendTo(uint16_t to, const std::vector<uint8_t>& bytes, const char* host = "127.0.0.1") const
    {
        NetAddress a = {};
        char text[64];
        snprintf(text, sizeof(text), host[0] == ':' ? "[%s]:%u" : "%s:%u", host, static_cast<unsigned>(to));
        SockParseAddress(text, &a);
        SockSetPeer(socket, &a);
        SockSend(socket, bytes.data(), static_cast<int>(bytes.size()));
    }
};

std::vector<uint8_t> Connection(int challenge, int dataLength, const char* gameId = "morvale-test",
                                const char* password = "")
{
    uint8_t buf[NET_MAX_DATAGRAM];
    BinBuffer w;
    BufWriterInit(&w, buf, sizeof(buf));
    BufWriteS32(&w, -1);
    BufWriteS32(&w, NET_MSG_CONNECTION);
    BufWriteS32(&w, NET_PROTOCOL);
    BufWriteString(&w, gameId);
    BufWriteS32(&w, 7);
    BufWriteS32(&w, challenge);
    BufWriteString(&w, password);
    BufWriteS32(&w, 0);
    BufWriteS32(&w, dataLength);
    for (int i = 0; i < 4 && dataLength > 0; ++i)
        BufWriteU8(&w, i);
    return std::vector<uint8_t>(buf, buf + w.length);
}

// Ticks the server until the raw socket hears something (or the bound).
std::vector<NetTestBytes> Answers(const Raw& raw, int frames = 30)
{
    std::vector<NetTestBytes> got;
    for (int i = 0; i < frames && got.empty(); ++i) {
        NetServerTick(0);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got = NetTestTake(raw.socket);
    }
    return got;
}

TEST_F(ServerTest, ChallengesConnectionsAndRepeats)
{
    const uint16_t port = Start();
    Raw raw;
    raw.SendTo(port, NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL}));
    auto a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    ASSERT_EQ(NetTestIntAt(a[0], 0), NET_MSG_CHALLENGE);
    const int challenge = NetTestIntAt(a[0], 4);
    EXPECT_GE(challenge, 0);
    EXPECT_LT(challenge, 32767);
    raw.SendTo(port, NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL}));
    a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(NetTestIntAt(a[0], 4), challenge); // same while the row lives
    raw.SendTo(port, NetTestInts({-1, NET_MSG_GETCHALLENGE, 38}));
    EXPECT_TRUE(Answers(raw, 5).empty()); // wrong protocol: silence

    // Wrong challenge, wrong game, malformed lengths.
    raw.SendTo(port, Connection(challenge + 1, 4));
    a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], NetTestInts({NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_CHALLENGE, 0}));
    for (auto bad : {Connection(challenge, 4, "other-game"), Connection(challenge, -1), Connection(challenge, 653),
                     Connection(challenge, 200)}) {
        raw.SendTo(port, bad);
        EXPECT_TRUE(Answers(raw, 5).empty());
    }
    NetPeer* p = nullptr;
    EXPECT_NE(NetServerFindPeer(&p, 11), 0);

    // Accepted; the same request again (its answer lost) gets the same id.
    raw.SendTo(port, Connection(challenge, 4));
    a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(NetTestIntAt(a[0], 0), NET_MSG_CONNECTION_ANSWER);
    EXPECT_EQ(NetTestIntAt(a[0], 4), 1);
    EXPECT_EQ(NetTestIntAt(a[0], 8), 11);
    raw.SendTo(port, Connection(challenge, 4));
    auto again = Answers(raw);
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0], a[0]);
    EXPECT_EQ(Count(NET_SRV_EV_CONNECT), 1);

    // Once a challenge expired it is refused; but the request of an address
    // admitted with it, sent again because its answer was lost (a client
    // whose five seconds ran slow), is answered as before: the record holds
    // the challenge it was admitted with.
    Raw late;
    late.SendTo(port, NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL}));
    a = Answers(late);
    ASSERT_EQ(a.size(), 1u);
    const int lateChallenge = NetTestIntAt(a[0], 4);
    for (int i = 0; i < 340; ++i)
        NetServerTick(30);
    late.SendTo(port, Connection(lateChallenge, 4));
    a = Answers(late);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0], NetTestInts({NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_CHALLENGE, 0}));
    raw.SendTo(port, Connection(challenge, 4));
    a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(NetTestIntAt(a[0], 4), 1);
    EXPECT_EQ(NetTestIntAt(a[0], 8), 11);
    EXPECT_EQ(Count(NET_SRV_EV_CONNECT), 1);
}

// A peer sending its request again and again (a captured datagram, 600 a
// second) is named at its first refusal and its repeats are counted, for
// each reason the network layer tells; another peer meanwhile is named on
// its own. The count is told by the tick after a quiet spell, and a ban
// in the midst of a full episode is named at once.
TEST_F(ServerTest, ARepeatedRequestIsNamedOnceAndItsRepeatsCounted)
{
    struct Case {
        const char* name;
        int full, banned, password;
        int reason;
        const char* why;
    };
    const Case cases[] = {
        {"full", 1, 0, 0, NET_REFUSE_FULL, " - the server is full"},
        {"banned", 0, 1, 0, NET_REFUSE_BANNED, " - banned for a high ping"},
        {"wrong password", 0, 0, 1, NET_REFUSE_PASSWORD, " - wrong password"},
    };
    NetServerSetConsole(KeepConsoleLine);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        settings.maxClients = k.full ? 1 : 4;
        settings.passwordFlag = k.password;
        snprintf(settings.password, sizeof(settings.password), "secret");
        const uint16_t port = Start();
        if (k.full) {
            NetClient* first = Client(nullptr);
            Run([&] { return Summary(first) == 3; });
        }
        Raw peer, other;
        if (k.banned) {
            NetAddress ip = NetTestLocalAddress(1);
            NetServerBan(&ip, NET_BAN_PING);
        }
        // A wrong password slows down its whole IP: the other peer asks from
        // another.
        const char* otherHost = k.password ? "::1" : "127.0.0.1";
        auto challengeOf = [&](const Raw& raw, const char* host = "127.0.0.1") {
            raw.SendTo(port, NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL}), host);
            const auto a = Answers(raw);
            return a.size() == 1 ? NetTestIntAt(a[0], 4) : -1;
        };
        auto tick = [&] {
            NetServerTick(30);
            for (NetClient* c : clients)
                NetClientTickOn(c, 30);
            NetTestTake(peer.socket);
            NetTestTake(other.socket);
        };
        const int64_t before = NetServerGetStats()->refusals[k.reason];
        const auto request = Connection(challengeOf(peer), 4, "morvale-test", k.password ? "wrong" : "");
        gConsole.clear();
        // 9.9 s, inside the challenge's life.
        for (int t = 0; t < 330; ++t) {
            for (int i = 0; i < 18; ++i)
                peer.SendTo(port, request);
            if (t == 150)
                other.SendTo(port,
                             Connection(challengeOf(other, otherHost), 4, "morvale-test", k.password ? "wrong" : ""),
                             otherHost);
            tick();
        }
        const int64_t refused = NetServerGetStats()->refusals[k.reason] - before;
        EXPECT_GT(refused, k.password ? 8 : 5000); // a wrong password waits a second
        ASSERT_EQ(gConsole.size(), 2u) << gConsole.back();
        const std::string peerAt = "Refused: [::ffff:127.0.0.1]:" + std::to_string(peer.port);
        EXPECT_EQ(gConsole[0], peerAt + k.why);
        const std::string otherAt = k.password ? "Refused: [::1]:" : "Refused: [::ffff:127.0.0.1]:";
        EXPECT_EQ(gConsole[1], otherAt + std::to_string(other.port) + k.why);

        // Quiet past the episode's end: the tick tells its repeats with no
        // later refusal; then the peer asks again, a new episode.
        for (int t = 0; t < 200; ++t)
            tick();
        ASSERT_EQ(gConsole.size(), 3u);
        EXPECT_EQ(gConsole[2], "Refused again: " + peerAt.substr(9) + k.why + ", " + std::to_string(refused - 2) +
                                   " times since the line before");
        const auto again = Connection(challengeOf(peer), 4, "morvale-test", k.password ? "wrong" : "");
        peer.SendTo(port, again);
        tick();
        ASSERT_EQ(gConsole.size(), 4u);
        EXPECT_EQ(gConsole[3], peerAt + k.why);
        if (k.full) {
            // Banned in the midst of its full episode: named at once.
            NetAddress ip = NetTestLocalAddress(1);
            NetServerBan(&ip, NET_BAN_PING);
            peer.SendTo(port, again);
            tick();
            ASSERT_EQ(gConsole.size(), 5u);
            EXPECT_EQ(gConsole[4], peerAt + " - banned for a high ping");
        }
        for (NetClient* x : clients) {
            NetClientDisconnectOn(x);
            delete x;
        }
        clients.clear();
        NetStopServer();
    }
    NetServerSetConsole(nullptr);
}

TEST_F(ServerTest, RestartedClientOnItsPortGetsANewIdUnderLag)
{
    const uint16_t port = Start();
    SockSetSimulation(60, 0);
    Raw hold; // find a free port for the client, then give it back
    const uint16_t clientPort = hold.port;
    SockClose(hold.socket);
    hold.socket = -1;
    NetClientSetClientPort(clientPort);
    NetClient* c = Client(At("127.0.0.1", port));
    Run([&] { return Summary(c) == 3; });
    ASSERT_EQ(Summary(c), 3);
    const int firstId = c->clientId;
    Run([] { return false; }, 20);
    // The program restarts: no goodbye, the same port, after the challenge
    // has expired.
    NetChannelFree(&c->channel);
    SockClose(c->socket);
    c->state = NET_CLIENT_NONE;
    Run([] { return false; }, 350);
    ASSERT_EQ(NetClientStartOn(c, Packed(At("127.0.0.1", port)).data(), nullptr, "ab", 2, "", 0, nullptr), 0);
    Run([&] { return Summary(c) == 3; });
    ASSERT_EQ(Summary(c), 3);
    EXPECT_EQ(c->clientId, firstId + 1);
    NetPeer* p = nullptr;
    EXPECT_NE(NetServerFindPeer(&p, firstId), 0);
    ASSERT_EQ(NetServerFindPeer(&p, c->clientId), 0);
    Run([&] { return p->channel.lastDelivered > 1; });
    EXPECT_EQ(p->channel.lastDelivered, 2); // the new NEW, through a working channel
}

TEST_F(ServerTest, BannedIpIsRefusedFromANewPortEvenWithARecord)
{
    const uint16_t port = Start();
    NetClient* c = Client(At("127.0.0.1", port));
    Run([&] { return Summary(c) == 3; });
    NetPeer* p = nullptr;
    ASSERT_EQ(NetServerFindPeer(&p, c->clientId), 0);
    NetServerBan(&p->address, NET_BAN_ADMIN);
    NetAddress mapped = {};
    SockParseAddress("[::ffff:127.0.0.1]:9", &mapped);
    int reason = -1;
    EXPECT_EQ(NetServerIsBanned(&mapped, &reason), 1);
    EXPECT_EQ(reason, NET_BAN_ADMIN);
    NetClient* again = Client(At("127.0.0.1", port));
    Run([&] { return again->state == NET_CLIENT_CLOSED; });
    EXPECT_EQ(again->result[0], NET_REFUSE_BANNED);
    NetClient* v6 = Client(At("::1", port)); // another IP
    Run([&] { return Summary(v6) == 3; });
    EXPECT_EQ(Summary(v6), 3);
}

TEST_F(ServerTest, BanRingKeepsTheLast1024)
{
    Start();
    NetAddress first = NetTestLocalAddress(5);
    NetServerBan(&first, NET_BAN_POLL);
    NetServerBan(&first, NET_BAN_CHECK);
    int reason = -1;
    EXPECT_EQ(NetServerIsBanned(&first, &reason), 1);
    EXPECT_EQ(reason, NET_BAN_POLL); // the lower row
    NetAddress other = {};
    SockParseAddress("10.1.2.3:5", &other);
    for (int i = 0; i < 1023; ++i)
        NetServerBan(&other, NET_BAN_ADMIN);
    EXPECT_EQ(NetServerIsBanned(&first, &reason), 1);
    EXPECT_EQ(reason, NET_BAN_CHECK);
    NetServerBan(&other, NET_BAN_ADMIN);
    EXPECT_EQ(NetServerIsBanned(&first, &reason), 0);
    NetStopServer();
    EXPECT_EQ(NetServerIsBanned(&other, &reason), 0);
}

TEST_F(ServerTest, DeadPortGivesUpAt5000Ms)
{
    Raw nobody; // a port nobody answers on
    const uint16_t dead = nobody.port;
    SockClose(nobody.socket);
    nobody.socket = -1;
    NetClient* c = Client(At("127.0.0.1", dead));
    int ticks = 0;
    while (c->state > NET_CLIENT_CLOSED && ticks < 400) {
        NetClientTickOn(c, 30);
        ++ticks;
    }
    EXPECT_EQ(c->result[0], NET_REFUSE_TIMEOUT);
    // The step that finds 5000 ms is the first whose client time reached it.
    EXPECT_EQ(c->time, 5010);
    // A local connection never gives up.
    NetClient* local = Client(nullptr);
    for (int i = 0; i < 300; ++i)
        NetClientTickOn(local, 30);
    EXPECT_EQ(local->state, NET_CLIENT_CHALLENGING);
}

TEST_F(ServerTest, ClientStepsCarryTheirRemainderAndDebt)
{
    NetClient* c = Client(nullptr); // nobody answers: only the clock runs
    NetClientTickOn(c, 20);
    EXPECT_EQ(c->step, 0);
    NetClientTickOn(c, 75); // 95 ms: 3 steps, 5 carried
    EXPECT_EQ(c->step, 3);
    EXPECT_EQ(c->tickRemainder, 5);
    // One round trip keeps the ping at 0 (80 % of one sample is none) and
    // applies no correction; a correction of -2 with one step due leaves a
    // debt of one.
    c->roundTrips[0] = 90;
    c->roundTripCount = 1;
    NetClientTickOn(c, 25);
    EXPECT_EQ(c->ownPing, 0);
    EXPECT_EQ(c->step, 4);
    c->roundTripCount = 2;
    c->offsets[0] = c->offsets[1] = -2;
    c->offsetCount = 2;
    NetClientTickOn(c, 30);
    EXPECT_EQ(c->corrections[1], -2);
    EXPECT_EQ(c->stepDebt, -1);
    EXPECT_EQ(c->offsetCount, 0);
    EXPECT_EQ(c->step, 4);
    NetClientTickOn(c, 30); // the debt eats this step
    EXPECT_EQ(c->step, 4);
    NetClientTickOn(c, 30);
    EXPECT_EQ(c->step, 5);
}

TEST_F(ServerTest, BusyPortFailsTheStartAndLeavesNothingOpen)
{
    Raw taken;
    settings.port = taken.port;
    EXPECT_EQ(NetServerStart(&settings, OnServer), 1);
    EXPECT_EQ(NetServerIsRunning(), 0);
    EXPECT_EQ(Count(NET_SRV_EV_START), 0);
    // The loopback slot was given back: a server can start now.
    settings.port = 0;
    Start();
    EXPECT_EQ(NetServerIsRunning(), 1);
    NetClient* local = Client(nullptr);
    Run([&] { return Summary(local) == 3; });
    EXPECT_EQ(Summary(local), 3);
}

TEST_F(ServerTest, StrangersChangeNothing)
{
    const uint16_t port = Start();
    Raw stranger;
    NetClient* c = Client(At("127.0.0.1", port));
    // Before it has asked anything: a CHALLENGE and an answer from a stranger.
    NetClientTickOn(c, 0);
    Raw asked; // the client asks a socket of ours, but the reply comes from another
    stranger.SendTo(c->ownPort, NetTestInts({NET_MSG_CHALLENGE, 77}));
    stranger.SendTo(c->ownPort, NetTestInts({NET_MSG_CONNECTION_ANSWER, 2, NET_REFUSE_FULL, 0}));
    stranger.SendTo(c->ownPort, NetTestInts({NET_MSG_NOP}), "::1"); // not the server's IP
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NetClientTickOn(c, 0);
    EXPECT_EQ(c->state, NET_CLIENT_CHALLENGING);
    EXPECT_EQ(c->challenge, 0);
    EXPECT_EQ(c->addressCount, 2);
    Run([&] { return Summary(c) == 3; });
    ASSERT_EQ(Summary(c), 3);
    stranger.SendTo(c->ownPort, NetTestInts({NET_MSG_SERVERDISCONNECTION}));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    NetClientTickOn(c, 0);
    EXPECT_EQ(Summary(c), 3);

    // ENDPOINT from a non-master sends no NOP anywhere.
    uint8_t buf[64];
    BinBuffer w;
    BufWriterInit(&w, buf, sizeof(buf));
    BufWriteLine(&w, "ENDPOINT");
    NetAddress target = NetTestLocalAddress(asked.port);
    uint8_t packed[NET_PACKED_ADDRESS_SIZE];
    SockPackAddress(packed, &target);
    BufWriteBytes(&w, packed, sizeof(packed));
    BufWriteBytes(&w, packed, sizeof(packed));
    stranger.SendTo(port, std::vector<uint8_t>(buf, buf + w.length));
    EXPECT_TRUE(Answers(asked, 10).empty());
    // From a master it does.
    char text[40];
    snprintf(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(stranger.port));
    MstAddServer(text);
    stranger.SendTo(port, std::vector<uint8_t>(buf, buf + w.length));
    auto nops = Answers(asked, 20);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto more = NetTestTake(asked.socket);
    nops.insert(nops.end(), more.begin(), more.end());
    ASSERT_EQ(nops.size(), 2u);
    EXPECT_EQ(NetTestIntAt(nops[0], 0), NET_MSG_NOP);
}

TEST_F(ServerTest, GetInfoAndPingFloodsStayWithinTheLimit)
{
    StrName("Bad\x01Name\x7f!");
    snprintf(settings.location, sizeof(settings.location), "Here\n");
    const uint16_t port = Start();
    Raw raw;
    for (int i = 0; i < 50; ++i)
        raw.SendTo(port, NetTestInts({-1, NET_MSG_GETINFO, NET_PROTOCOL, i}));
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    NetServerTick(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    auto got = NetTestTake(raw.socket);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(NetTestIntAt(got[0], 0), NET_MSG_SERVERINFO);
    EXPECT_EQ(NetTestIntAt(got[0], 4), 0);
    EXPECT_STREQ(reinterpret_cast<const char*>(got[0].data() + 8), "BadName!");
    // A second later the sender is served again; PING shares the budget.
    for (int i = 0; i < 34; ++i)
        NetServerTick(30);
    raw.SendTo(port, std::vector<uint8_t>{'P', 'I', 'N', 'G', '\n', '4', '2', '\n'});
    got = Answers(raw);
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size() >= 8 && memcmp(got[0].data(), "ECHO\n42\n", 8) == 0, true);
}

// Empty datagrams from one port, a thousand a second of the frames' time, on
// the server's port and on a rider's own, between the real traffic: each
// costs one read, so a rider still joins and those in the world still hear
// their server at every step.
TEST_F(ServerTest, EmptyDatagramFloodsShutNoDoorAndBlindNoRider)
{
    const uint16_t port = Start();
    for (int i = 0; i < 4; ++i)
        Client(At("127.0.0.1", port));
    const std::vector<NetClient*> riders = clients;
    auto synced = [&] {
        return std::all_of(riders.begin(), riders.end(), [](const NetClient* c) {
            NetPeer* p = nullptr;
            return NetServerFindPeer(&p, c->clientId) == 0 && p->state == NET_PEER_SYNCING;
        });
    };
    Run(synced);
    ASSERT_TRUE(synced());
    for (NetClient* c : riders)
        NetClientEnterOn(c);
    auto inWorld = [&] {
        return std::all_of(riders.begin(), riders.end(),
                           [](const NetClient* c) { return c->state == NET_CLIENT_IN_WORLD; });
    };
    Run(inWorld);
    ASSERT_TRUE(inWorld());
    Raw flood;
    const uint16_t blinded = riders[0]->ownPort;
    auto empties = [&](uint16_t to, int count) {
        const NetAddress a = NetTestLocalAddress(to);
        SockSetPeer(flood.socket, &a);
        const uint8_t none = 0;
        for (int i = 0; i < count; ++i)
            ASSERT_EQ(SockSend(flood.socket, &none, 0), 0);
    };
    NetClient* joiner = nullptr;
    const int64_t droppedBefore = SockGetDroppedCount();
    for (int frame = 0; frame < 300; ++frame) {
        if (frame == 130)
            joiner = Client(At("127.0.0.1", port)); // about four seconds in
        SockFlushDelayed(30);
        empties(port, 10);
        NetServerTick(30);
        empties(port, 10);
        empties(blinded, 15);
        for (NetClient* c : clients)
            NetClientTickOn(c, 30);
        empties(port, 10);
        empties(blinded, 15);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
    ASSERT_NE(joiner, nullptr);
    EXPECT_EQ(Summary(joiner), 3) << "the joiner was not let in";
    EXPECT_GT(SockGetDroppedCount() - droppedBefore, 1000); // counted as malformed
    for (const NetClient* c : riders) {
        EXPECT_EQ(c->state, NET_CLIENT_IN_WORLD);
        // The last whole seconds: SERVER_DATA at (nearly) every step.
        for (int back = 1; back <= 5; ++back) {
            const float ratio = c->ratios[(c->ratioIndex + NET_CLIENT_RING - back) % NET_CLIENT_RING];
            EXPECT_GT(ratio, 0.9f) << "rider " << c->clientId << ", " << back << " s back";
        }
    }
}

TEST_F(ServerTest, OneClientServerStaysSilentToGetInfo)
{
    settings.maxClients = 1;
    const uint16_t port = Start();
    Raw raw;
    raw.SendTo(port, NetTestInts({-1, NET_MSG_GETINFO, NET_PROTOCOL, 1}));
    EXPECT_TRUE(Answers(raw, 10).empty());
}

TEST_F(ServerTest, TickCarriesItsRemainderAndTimesOutSilentPeers)
{
    Start();
    const int frames0 = Count(NET_SRV_EV_FRAME);
    NetServerTick(10);
    NetServerTick(10);
    EXPECT_EQ(Count(NET_SRV_EV_FRAME), frames0);
    NetServerTick(10);
    EXPECT_EQ(Count(NET_SRV_EV_FRAME), frames0 + 1);
    NetServerTick(95);
    EXPECT_EQ(Count(NET_SRV_EV_FRAME), frames0 + 4);
    EXPECT_EQ(NetServerGetTime(), 120);
    NetServerTick(25); // 5 carried + 25
    EXPECT_EQ(NetServerGetTime(), 150);
    // What the game could not simulate is handed to it again with the next step.
    gEv.frameRest = 4;
    NetServerTick(30);
    NetServerTick(30);
    EXPECT_EQ(gEv.list.back()[1], 34);

    // A remote peer that falls silent is dropped after 100 s; the local
    // player never is.
    Raw raw;
    NetClient* local = Client(nullptr);
    Run([&] { return Summary(local) == 3; });
    NetAddress bound = {};
    SockGetSender(NetServerGetUdpSocket(), &bound);
    raw.SendTo(SockGetAddressPort(&bound), NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL}));
    auto a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    raw.SendTo(SockGetAddressPort(&bound), Connection(NetTestIntAt(a[0], 4), 4));
    a = Answers(raw);
    ASSERT_EQ(a.size(), 1u);
    const int id = NetTestIntAt(a[0], 8);
    const int admitted = NetServerGetTime();
    NetPeer* p = nullptr;
    for (int i = 0; i < 3400 && NetServerFindPeer(&p, id) == 0; ++i)
        NetServerTick(30);
    EXPECT_NE(NetServerFindPeer(&p, id), 0);
    // Found by the receive at 100020 ms of silence, before that tick's step.
    EXPECT_EQ(NetServerGetTime() - admitted, 100050);
    ASSERT_EQ(Count(NET_SRV_EV_DROP), 1);
    for (auto& e : gEv.list) {
        if (e[0] == NET_SRV_EV_DROP) {
            EXPECT_EQ(e[2], NET_DROP_TIMEOUT);
        }
    }
    EXPECT_EQ(NetServerFindPeer(&p, local->clientId), 0);
}

TEST_F(ServerTest, ChangeOfWorldSendsEntrantsBackAndTellsThem)
{
    const uint16_t port = Start();
    NetClient* a = Client(At("127.0.0.1", port));
    NetClient* b = Client(At("::1", port));
    Run([&] { return Summary(a) == 3 && Summary(b) == 3; });
    NetPeer *pa = nullptr, *pb = nullptr;
    ASSERT_EQ(NetServerFindPeer(&pa, a->clientId), 0);
    ASSERT_EQ(NetServerFindPeer(&pb, b->clientId), 0);
    Run([&] { return pa->channel.outgoing.length == 0 && pb->channel.outgoing.length == 0; });
    pa->state = NET_PEER_ENTERED;
    pb->state = NET_PEER_CLOSING;
    NetServerSetServerData("srv", 3);
    gEv = Events();
    std::vector<uint8_t> big(NET_SESSION_BLOB_SIZE + 1, 7);
    EXPECT_EQ(NetServerChangeWorld(big.data(), static_cast<int>(big.size())), 1);
    EXPECT_TRUE(gEv.list.empty());
    ASSERT_EQ(NetServerChangeWorld("new world", 9), 0);
    EXPECT_EQ(pa->state, NET_PEER_CONNECTED);
    EXPECT_EQ(pb->state, NET_PEER_CLOSING);
    EXPECT_GT(pa->channel.outgoing.length, 0); // CHANGE queued
    EXPECT_EQ(pb->channel.outgoing.length, 0);
    ASSERT_EQ(gEv.list.size(), 2u);
    EXPECT_EQ(gEv.list[0], (std::vector<int>{NET_SRV_EV_STOP, 1, 0, 0}));
    EXPECT_EQ(gEv.list[1][0], NET_SRV_EV_START);
    EXPECT_EQ(gEv.list[1][2], 1);
    char blob[NET_SESSION_BLOB_SIZE] = {};
    NetServerGetServerData(blob);
    EXPECT_STREQ(blob, "new world");
}

TEST_F(ServerTest, BlobSettersRefuseOversize)
{
    Start();
    std::vector<uint8_t> big(401, 1);
    EXPECT_EQ(NetServerSetServerData(big.data(), 401), 1);
    EXPECT_EQ(NetServerSetServerData(big.data(), 400), 0);
    EXPECT_EQ(NetServerSetServerInfo(big.data(), 301), 1);
    EXPECT_EQ(NetServerSetHostData(big.data(), 301), 1);
    EXPECT_EQ(NetServerSetHostData(big.data(), -1), 1);
    char name[NET_SERVER_NAME_SIZE];
    NetServerGetName(name);
    EXPECT_STREQ(name, "TestServer");
}

// A scripted server: answers the handshake, puts the client in the world
// with a SERVER_DATA and answers its CLOCK from a clock of its own.
TEST_F(ServerTest, ClientKeepsItsClockAgainstAScriptedServer)
{
    Raw server;
    NetClient* c = Client(At("127.0.0.1", server.port));
    int serverStep = 1000; // the scripted server's own clock, ahead of the answer's
    int clocks = 0;
    int keepAlives = 0;
    for (int frame = 0; frame < 600; ++frame) {
        NetClientTickOn(c, 30);
        ++serverStep;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        for (auto& d : NetTestTake(server.socket)) {
            NetAddress from = {};
            SockGetSender(server.socket, &from);
            const int first = NetTestIntAt(d, 0);
            std::vector<uint8_t> out;
            if (first == -1 && NetTestIntAt(d, 4) == NET_MSG_GETCHALLENGE)
                out = NetTestInts({NET_MSG_CHALLENGE, 321});
            else if (first == -1 && NetTestIntAt(d, 4) == NET_MSG_CONNECTION)
                out = NetTestInts({NET_MSG_CONNECTION_ANSWER, 1, 15, 0, 900 * 30, 0, 0, 0});
            else if (first == NET_MSG_KEEPALIVE) {
                ++keepAlives;
                out = NetTestServerData(0);
            } else if (first == NET_MSG_CLOCK) {
                ++clocks;
                out = NetTestInts({NET_MSG_CLOCKSERVER, NetTestIntAt(d, 4), serverStep});
            }
            if (!out.empty()) {
                SockSetPeer(server.socket, &from);
                SockSend(server.socket, out.data(), static_cast<int>(out.size()));
            }
        }
    }
    EXPECT_EQ(c->clientId, 15);
    EXPECT_EQ(c->state, NET_CLIENT_IN_WORLD);
    EXPECT_GE(keepAlives, 1);
    EXPECT_GE(clocks, 5);
    // It started 100 steps behind and has caught up within a step or two.
    EXPECT_NEAR(c->step, serverStep, 2);
    EXPECT_GE(c->correctionCount, clocks - 1);
}

TEST_F(ServerTest, AcceptedClientQuitsAfterThirtySilentSecondsInTheWorld)
{
    Raw server;
    NetClient* c = Client(At("127.0.0.1", server.port));
    int frame = 0;
    for (; frame < 4000 && c->state != NET_CLIENT_CLOSED; ++frame) {
        NetClientTickOn(c, 30);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        for (auto& d : NetTestTake(server.socket)) {
            NetAddress from = {};
            SockGetSender(server.socket, &from);
            std::vector<uint8_t> out;
            if (NetTestIntAt(d, 0) == -1 && NetTestIntAt(d, 4) == NET_MSG_GETCHALLENGE)
                out = NetTestInts({NET_MSG_CHALLENGE, 5});
            else if (NetTestIntAt(d, 0) == -1)
                out = NetTestInts({NET_MSG_CONNECTION_ANSWER, 1, 11, 0, 0, 0, 0, 0});
            else if (NetTestIntAt(d, 0) == NET_MSG_KEEPALIVE)
                out = NetTestServerData(0); // then silence
            if (!out.empty()) {
                SockSetPeer(server.socket, &from);
                SockSend(server.socket, out.data(), static_cast<int>(out.size()));
            }
        }
    }
    EXPECT_EQ(c->state, NET_CLIENT_CLOSED);
    EXPECT_EQ(c->result[0], NET_REFUSE_TIMEOUT);
    EXPECT_GE(c->time, 30000);
    EXPECT_LT(c->time, 31000);
}

} // namespace
