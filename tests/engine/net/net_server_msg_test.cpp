// A whole session after the handshake over real UDP (127.0.0.1 and ::1) and
// the loopback slot: synchronisation and entering, a refused entering, chat
// and data, a poll on a driven clock, pings and their limit, eject, ban,
// administrator grant, a world change and leaving; then the server's side of
// every message, broken in every length, changing nothing.
#include "engine/net/net_server.h"

#include <gtest/gtest.h>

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
#include "engine/net/net_server_record.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"

namespace {

using Event = std::vector<int>;

struct Log {
    std::vector<Event> server;
    std::vector<Event> client[4];
    std::vector<std::string> chat[4];
    std::vector<std::vector<uint8_t>> data[4];
    int checksAtFinish[4] = {-1, -1, -1, -1};
    int pollVerdict = 0;
};
Log gLog;
NetClient* gClients[4];

// The entering blob every peer must match: two items, "abc" and "xy".
const std::vector<uint8_t> kBlob = {2, 3, 'a', 'b', 'c', 2, 'x', 'y'};

int OnServer(int type, int a, int b, int c)
{
    gLog.server.push_back({type, a, b, c});
    if (type == NET_SRV_EV_SYNC)
        NetServerSetPeerInfo(a, kBlob.data(), static_cast<int>(kBlob.size()));
    if (type == NET_SRV_EV_POLL)
        return gLog.pollVerdict;
    return 0;
}

template <int N> int OnClient(int type, int a, int b, const void* record)
{
    gLog.client[N].push_back({type, a, b});
    const uint8_t* r = static_cast<const uint8_t*>(record);
    if (type == NET_CLI_EV_FINISH)
        NetClientCountCheckBuffersOn(gClients[N], &gLog.checksAtFinish[N]);
    if (type == NET_CLI_EV_CHAT) {
        int32_t sender, flag;
        memcpy(&sender, r, 4);
        memcpy(&flag, r + 4, 4);
        gLog.chat[N].push_back(std::to_string(sender) + "/" + std::to_string(flag) + ":" +
                               reinterpret_cast<const char*>(r + 8));
    }
    if (type == NET_CLI_EV_DATA)
        gLog.data[N].emplace_back(r, r + a);
    return 0;
}
const NetClientCallback kCallbacks[4] = {OnClient<0>, OnClient<1>, OnClient<2>, OnClient<3>};

int CountOf(const std::vector<Event>& list, const Event& e)
{
    int n = 0;
    for (const Event& x : list)
        n += x == e;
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

class SessionTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        NetClientSetPort(0, 0);
        NetClientSetClientPort(0);
        gLog = Log();
        settings = ServerSettings();
        settings.maxClients = 8;
        snprintf(settings.motd, sizeof(settings.motd), "Welcome\nride safe");
        settings.sessionBlobLength = 16;
    }
    void TearDown() override
    {
        for (NetClient*& c : gClients) {
            if (c) {
                NetClientDisconnectOn(c);
                delete c;
                c = nullptr;
            }
        }
        NetStopServer();
        SockSetSimulation(0, 0);
        NetShutdown();
    }
    void Start()
    {
        ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
        port = NetTestBoundPort(NetServerGetUdpSocket());
    }
    // Client n joins (null target: the loopback slot) and runs to FINISH.
    NetClient* Join(int n, const char* host)
    {
        if (!gClients[n])
            gClients[n] = new NetClient();
        NetClient* c = gClients[n];
        char text[64];
        snprintf(text, sizeof(text), host && host[0] == ':' ? "[%s]:%u" : "%s:%u", host ? host : "",
                 static_cast<unsigned>(port));
        std::vector<uint8_t> p = host ? Packed(text) : std::vector<uint8_t>(NET_PACKED_ADDRESS_SIZE, 0);
        gLog.client[n].clear();
        const uint8_t data[3] = {'r', static_cast<uint8_t>('0' + n), 0};
        EXPECT_EQ(NetClientStartOn(c, p.data(), nullptr, data, 3, "", 0, kCallbacks[n]), 0);
        Run([&] { return CountOf(gLog.client[n], {NET_CLI_EV_FINISH, 0, 0}) > 0; });
        return c;
    }
    // 30 ms frames for the server and every client until done() or the bound.
    void Run(const std::function<bool()>& done, int frames = 400)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            SockFlushDelayed(30);
            NetServerTick(30);
            for (NetClient* c : gClients) {
                if (c)
                    NetClientTickOn(c, 30);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    void Frames(int n)
    {
        Run([] { return false; }, n);
    }
    static NetPeer* Peer(const NetClient* c)
    {
        NetPeer* p = nullptr;
        NetServerFindPeer(&p, c->clientId);
        return p;
    }
    ServerSettings settings;
    uint16_t port = 0;
};

TEST_F(SessionTest, ThreeClientsJoinTalkVoteAndLeave)
{
    Start();
    NetLogEnable();
    netsrv::gSrv.nextClientId = 300; // ids past one byte
    ASSERT_EQ(NetServerQueueCheckBuffer("track", 5), 0);
    ASSERT_EQ(NetServerQueueCheckBuffer("bike", 4), 0);
    ASSERT_EQ(NetServerQueueAdminBuffer("admin", 5), 0);

    NetClient* a = Join(0, nullptr);
    NetClient* b = Join(1, "127.0.0.1");
    NetClient* x = Join(2, "::1");
    ASSERT_EQ(a->clientId, 300);
    for (int n = 0; n < 3; ++n) {
        SCOPED_TRACE(n);
        // The check buffers come before FINISH; admin buffers to the local
        // player only; the welcome text whole.
        EXPECT_EQ(gLog.checksAtFinish[n], 2);
        int admins = -1;
        NetClientCountAdminBuffersOn(gClients[n], &admins);
        EXPECT_EQ(admins, n == 0 ? 1 : 0);
        char welcome[NET_WELCOME_SIZE];
        NetClientGetServerNameOn(gClients[n], welcome);
        EXPECT_STREQ(welcome, "Welcome\nride safe");
    }
    uint8_t buffer[16] = {};
    int length = 0;
    NetClientGetCheckBufferOn(b, 1, buffer, &length);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), "bike");
    // Earlier joiners were announced, later ones came in the list.
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_LISTED, 301, 0}), 1);
    EXPECT_EQ(CountOf(gLog.client[2], {NET_CLI_EV_LISTED, 300, 1}), 1);

    // Two enter; the third's second item differs.
    std::vector<uint8_t> wrong = kBlob;
    wrong.back() = 'z';
    NetClientSetEnteringDataOn(a, kBlob.data(), static_cast<int>(kBlob.size()));
    NetClientSetEnteringDataOn(b, kBlob.data(), static_cast<int>(kBlob.size()));
    NetClientSetEnteringDataOn(x, wrong.data(), static_cast<int>(wrong.size()));
    NetClientQueueCheckBufferOn(b, "mine", 4);
    for (NetClient* c : {a, b, x})
        EXPECT_EQ(NetClientEnterOn(c), 0);
    Run([&] { return x->state == NET_CLIENT_CLOSED && Peer(a)->state == NET_PEER_ENTERED; });
    EXPECT_EQ(Peer(a)->state, NET_PEER_ENTERED);
    EXPECT_EQ(Peer(b)->state, NET_PEER_ENTERED);
    int s = 0, reason = 0, d1 = 0, d2 = 0;
    NetClientGetStateOn(x, &s, &reason, &d1, &d2);
    EXPECT_EQ((std::vector<int>{s, reason, d1, d2}), (std::vector<int>{0, NET_REFUSE_MISMATCH, 1, 1}));
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_DISCONNECT_INFO, 302, NET_DROP_MISMATCH}), 1);
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_DISCONNECT_INFO, 302, NET_DROP_MISMATCH}), 1);
    int count = 0;
    NetServerCountCheckBuffers(b->clientId, &count);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_ENTERED, 300, 0}), 1);

    // A third rider joins and enters properly.
    NetClientDisconnectOn(x);
    EXPECT_EQ(NetClientEnterOn(x), 1); // no channel: nothing to send on
    x = Join(2, "::1");
    NetClientSetEnteringDataOn(x, kBlob.data(), static_cast<int>(kBlob.size()));
    EXPECT_EQ(NetClientEnterOn(x), 0);
    Run([&] { return Peer(x) && Peer(x)->state == NET_PEER_ENTERED; });
    const int ida = a->clientId, idb = b->clientId, idx = x->clientId;
    ASSERT_EQ(idx, 303);
    Frames(5);

    // Chat: public from a (its text cleaned and cut), private from b to x.
    std::string longText = "go\tgo" + std::string(200, '!');
    NetClientSendChatOn(a, longText.c_str(), -1);
    NetClientSendChatOn(b, "psst", idx);
    Run([&] { return gLog.chat[2].size() >= 2; });
    ASSERT_EQ(NetServerSendChatInfo("from the server", -1), 0);
    Run([&] { return gLog.chat[2].size() >= 3; });
    const std::string cut = "300/0:go go" + std::string(94, '!');
    EXPECT_EQ(gLog.chat[1], (std::vector<std::string>{cut, "-1/0:from the server"}));
    EXPECT_EQ(gLog.chat[2], (std::vector<std::string>{cut, "301/1:psst", "-1/0:from the server"}));
    EXPECT_EQ(gLog.chat[0], (std::vector<std::string>{"-1/0:from the server"}));

    // Data to the server and to a peer.
    NetClientSendDataOn(b, 7, "setup", 5, 0);
    NetClientSendDataOn(a, 9, "tyres", 5, idx);
    Run([&] { return !gLog.data[2].empty(); });
    int kind = 0;
    uint8_t bytes[NET_PEER_DATA_SIZE];
    ASSERT_EQ(NetServerGetPeerDataMsg(idb, &kind, &length, bytes), 0);
    EXPECT_EQ(kind, 7);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(bytes), length), "setup");
    EXPECT_EQ(NetServerGetPeerDataMsg(idx, &kind, &length, bytes), 1);
    ASSERT_EQ(gLog.data[2].size(), 1u);
    const std::vector<uint8_t> record = gLog.data[2][0];
    EXPECT_EQ(NetTestIntAt(record, 0), ida);
    EXPECT_EQ(NetTestIntAt(record, 4), 9);
    EXPECT_EQ(NetTestIntAt(record, 8), 5);

    // A kick poll asking for 0 %: the creator's yes alone against two no.
    ASSERT_EQ(NetClientSendPollCreateOn(b, NET_POLL_KICK, idx, 0, nullptr, 0), 0);
    Run([&] { return x->poll.open && a->poll.open; });
    EXPECT_EQ(CountOf(gLog.client[2], {NET_CLI_EV_POLL, 1, 1}), 1);
    int may = 0, vote = -1;
    ASSERT_EQ(NetClientGetPollVotesOn(b, &may, &vote), 0);
    EXPECT_EQ(vote, 2);
    NetClientSendVoteOn(a, 1);
    NetClientSendVoteOn(x, 1);
    Run([&] { return !x->poll.open; }, 600);
    int yes = 0, no = 0, passed = -1;
    ASSERT_EQ(NetClientGetPollResultOn(a, 1, &yes, &no, &passed), 0);
    EXPECT_EQ((std::vector<int>{yes, no, passed}), (std::vector<int>{1, 2, 0}));
    EXPECT_EQ(Peer(x)->state, NET_PEER_ENTERED);
    // Another one so soon is refused.
    NetClientSendPollCreateOn(a, NET_POLL_COMMAND, 3, 50, nullptr, 0);
    Run([&] { return CountOf(gLog.client[0], {NET_CLI_EV_POLL_ANSWER, 2, 0}) > 0; });
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_POLL_ANSWER, 2, 0}), 1);

    // Pings: every listed client learns the others' pings.
    Run([&] { return Peer(b)->pingCount >= 2 && Peer(x)->pingCount >= 2; }, 300);
    Frames(70);
    int ping = -1;
    EXPECT_EQ(NetClientGetPingOn(a, idb, &ping), 0);
    EXPECT_EQ(ping, Peer(b)->ping);
    EXPECT_EQ(NetClientGetPingOn(a, 999, &ping), 1);

    // Administrator grant: the admin buffers, then the privileges.
    ASSERT_EQ(NetServerGrantAdmin(idb), 0);
    Run([&] { return b->privileges == 2; });
    int admins = 0;
    NetClientCountAdminBuffersOn(b, &admins);
    EXPECT_EQ(admins, 1);
    EXPECT_EQ(NetServerGrantAdmin(999), 1);

    // The new administrator ejects x with a ban; a's eject of itself does
    // nothing (the local player).
    const NetAddress xAddress = Peer(x)->address;
    NetClientSendEjectRequestOn(b, idx, 1);
    NetClientSendEjectRequestOn(a, ida, 0);
    Run([&] { return x->state == NET_CLIENT_CLOSED; });
    EXPECT_EQ(CountOf(gLog.client[2], {NET_CLI_EV_EJECTED, 0, 0}), 1);
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_DISCONNECT_INFO, idx, NET_DROP_BANNED}), 1);
    EXPECT_EQ(NetServerIsBanned(&xAddress, &reason), 1);
    EXPECT_EQ(reason, NET_BAN_ADMIN);
    EXPECT_NE(Peer(a), nullptr);

    // A world change from the local player: CHANGE, READY, the change
    // request and CHECKENTERING.
    uint8_t blob[16] = {9};
    NetClientSendServerRestartOn(a, blob, 15); // not the session's length
    Frames(5);
    EXPECT_EQ(a->state, NET_CLIENT_ENTERING);
    NetClientSendServerRestartOn(a, blob, 16);
    Run([&] { return a->state == NET_CLIENT_WORLD_CHANGED && b->state == NET_CLIENT_WORLD_CHANGED; });
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_WORLD_CHANGED, 0, 0}), 1);
    int starts = 0;
    for (const Event& e : gLog.server)
        starts += e[0] == NET_SRV_EV_START && e[2] == 1;
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_STOP, 1, 0, 0}), 1);
    NetClientGetCheckBufferOn(b, 0, buffer, &length);
    NetClientCountCheckBuffersOn(b, &count);
    EXPECT_EQ(count, 0); // emptied by the change
    NetClientSetDataOn(b, "new!", 4);
    Run([&] { return b->state == NET_CLIENT_ENTERING && b->ownDataLength == 4; });
    EXPECT_EQ(memcmp(b->ownData, "new!", 4), 0);
    NetClientSendChangeRequestOn(b, "bike2", 5);
    Run([&] { return CountOf(gLog.client[1], {NET_CLI_EV_CHANGE_COMPLETE, 0, 0}) > 0; });
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_CHANGE_ANSWER, 0, 0}), 1);
    EXPECT_EQ(CountOf(gLog.client[1], {NET_CLI_EV_CHANGE_COMPLETE, 0, 0}), 1);
    EXPECT_EQ(NetServerGetPeerInfo(idb, bytes), 0);
    EXPECT_EQ(memcmp(bytes, "bike2", 5), 0);
    EXPECT_EQ(bytes[5], 0);

    // b leaves: the server hears it at once.
    NetClientCloseOn(b);
    Run([&] { return Peer(b) == nullptr; });
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_DROP, idb, NET_DROP_LEFT, 0}), 1);

    // The traffic log named every datagram.
    int records = 0;
    NetLogCount(&records);
    EXPECT_GT(records, 100);
    for (int i = 0; i < records; ++i) {
        NetLogRecord r = {};
        NetLogGet(i, &r);
        EXPECT_STRNE(r.name, "UNKNOWN") << i;
    }
}

TEST_F(SessionTest, APingAboveTheLimitWarnsTheClientThenBansIt)
{
    settings.maxPing = 100;
    Start();
    NetClient* c = Join(0, "127.0.0.1");
    NetClientSetEnteringDataOn(c, kBlob.data(), static_cast<int>(kBlob.size()));
    NetClientEnterOn(c);
    Run([&] { return Peer(c) && Peer(c)->state == NET_PEER_ENTERED; });
    SockSetSimulation(400, 0); // round trips of about 400 ms
    Run([&] { return c->state == NET_CLIENT_CLOSED; }, 5000);
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_MAXPING_WARNING, 0, 0}), 3);
    EXPECT_EQ(CountOf(gLog.client[0], {NET_CLI_EV_EJECTED, 0, 0}), 1);
    EXPECT_EQ(CountOf(gLog.server, {NET_SRV_EV_DROP, c->clientId, NET_DROP_BANNED, 0}), 1);
}

} // namespace
