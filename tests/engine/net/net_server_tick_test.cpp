// The server tick's timers on a driven clock: SERVERPING to entered peers,
// scheduled check requests, and ping warnings that end in a ban.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "tests/engine/net/net_test_util.h"

namespace {

std::vector<std::vector<int>> gEvents;

int OnServer(int type, int a, int b, int c)
{
    gEvents.push_back({type, a, b, c});
    return 0;
}

class ServerTickTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetServerClear(0);
        gEvents.clear();
        ServerSettings s = {};
        s.maxClients = 4;
        s.maxPing = 100;
        ASSERT_EQ(NetServerStart(&s, OnServer), 0);
        for (int i = 0; i < 2; ++i)
            raw[i] = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    }
    void TearDown() override
    {
        NetStopServer();
        for (int r : raw)
            SockClose(r);
        NetShutdown();
    }
    // A remote peer in hand, reached at raw socket i.
    NetPeer* Peer(int slot, int id, int state, int i)
    {
        NetPeer* p = NetServerGetPeer(slot);
        p->clientId = id;
        p->state = state;
        p->socket = NetServerGetUdpSocket();
        p->address = NetTestLocalAddress(NetTestBoundPort(raw[i]));
        NetChannelInit(&p->channel, p->socket, &p->address);
        return p;
    }
    // Ticks of 30 ms until the server time reaches ms.
    static void RunTo(int ms)
    {
        while (NetServerGetTime() < ms)
            NetServerTick(30);
    }
    int raw[2] = {-1, -1};
};

TEST_F(ServerTickTest, EnteredPeersHearTheOthersPingsEveryTwoSeconds)
{
    NetPeer* a = Peer(0, 11, NET_PEER_ENTERED, 0);
    NetPeer* b = Peer(1, 12, NET_PEER_ENTERED, 1);
    Peer(2, 13, NET_PEER_CONNECTED, 1);
    b->ping = 80;
    a->ping = 40;
    // Entered peers also get SERVER_DATA every step: passed over here.
    auto pings = [&] {
        std::vector<NetTestBytes> out;
        for (const NetTestBytes& d : NetTestTake(raw[0])) {
            if (NetTestIntAt(d, 0) != NET_MSG_SERVER_DATA)
                out.push_back(d);
        }
        return out;
    };
    RunTo(1980);
    EXPECT_TRUE(pings().empty());
    RunTo(2010);
    std::vector<NetTestBytes> got;
    for (int i = 0; i < 200 && got.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        got = pings();
    }
    ASSERT_EQ(got.size(), 1u);
    const NetTestBytes want = NetTestInts({NET_MSG_SERVERPING, 2010, 12, 80, -1});
    ASSERT_GE(got[0].size(), want.size()); // the cipher pads to its block
    EXPECT_EQ(NetTestBytes(got[0].begin(), got[0].begin() + static_cast<long>(want.size())), want);
    EXPECT_EQ(a->lastServerPing, 2010);
    EXPECT_EQ(b->lastServerPing, 2010);
    RunTo(3990);
    EXPECT_EQ(a->lastServerPing, 2010);
    RunTo(4020);
    EXPECT_EQ(a->lastServerPing, 4020);
}

TEST_F(ServerTickTest, ScheduledChecksAreRequestedThirtyToSixtySecondsApart)
{
    NetPeer* p = Peer(0, 11, NET_PEER_ENTERED, 0);
    p->checkScheduled = 1;
    p->checkNext = 0;
    RunTo(29970);
    EXPECT_TRUE(NetTestQueued(p->channel, 1).empty());
    RunTo(30030); // the timers run before the tick's steps
    ASSERT_EQ(NetTestQueued(p->channel, 1), (std::vector<std::vector<int>>{{NET_MSG_ENTITY_DATA}}));
    EXPECT_GE(p->checkNext, 30000);
    EXPECT_LT(p->checkNext, 60000);
}

TEST_F(ServerTickTest, APingAboveTheLimitIsWarnedThriceThenBanned)
{
    NetPeer* p = Peer(0, 11, NET_PEER_ENTERED, 0);
    NetPeer* fine = Peer(1, 12, NET_PEER_ENTERED, 1);
    p->pingCount = fine->pingCount = NET_PING_SAMPLES;
    p->ping = 150;
    fine->ping = 100; // at the limit
    int warned = 0;
    for (int check = 1; check <= 3; ++check) {
        RunTo(check * 20010 + 30);
        // Keep both heard from so that silence does not drop them first.
        p->lastReceive = fine->lastReceive = NetServerGetTime();
        EXPECT_EQ(p->warnings, check);
        warned = 0;
        for (const auto& m : NetTestQueued(p->channel, 1))
            warned += m == std::vector<int>{NET_MSG_MAXPING_WARNING};
        EXPECT_EQ(warned, check);
    }
    EXPECT_EQ(fine->warnings, 0);
    EXPECT_EQ(fine->lastPingCheck, p->lastPingCheck);
    NetAddress address = p->address;
    for (int i = 0; i < 1000 && p->state == NET_PEER_ENTERED; ++i)
        NetServerTick(30);
    EXPECT_EQ(p->state, NET_PEER_CLOSING); // lingers so that the EJECT goes out
    EXPECT_GT(NetServerGetTime(), 4 * 20000);
    int reason = -1;
    EXPECT_EQ(NetServerIsBanned(&address, &reason), 1);
    EXPECT_EQ(reason, NET_BAN_PING);
    bool dropped = false;
    for (const auto& e : gEvents)
        dropped |= e == std::vector<int>{NET_SRV_EV_DROP, 11, NET_DROP_BANNED, 0};
    EXPECT_TRUE(dropped);
}

} // namespace
