// The client against a scripted server on 127.0.0.1: a change of world sends
// it back to choose, its new data goes back as READY, and its entities are
// sampled at the network time every frame in the world.
#include "engine/net/net_client.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <utility>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_log.h"
#include "interface/net_records.h"
#include "tests/engine/net/net_test_util.h"

namespace {

std::vector<int> gEvents;
std::vector<std::pair<int, int>> gLeft; // (a, b) of each disconnection event

int OnClient(int type, int a, int b, const void*)
{
    gEvents.push_back(type);
    if (type == NET_CLI_EV_DISCONNECT_INFO)
        gLeft.emplace_back(a, b);
    return 0;
}

class ClientTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetClientSetPort(0, 0);
        NetClientSetClientPort(0);
        gEvents.clear();
        gLeft.clear();
        server = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
        c = new NetClient();
        char text[32];
        snprintf(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(NetTestBoundPort(server)));
        NetAddress a = {};
        SockParseAddress(text, &a);
        uint8_t packed[NET_PACKED_ADDRESS_SIZE];
        SockPackAddress(packed, &a);
        ASSERT_EQ(NetClientStartOn(c, packed, nullptr, "ab", 2, "", 0, OnClient), 0);
    }
    void TearDown() override
    {
        NetClientDisconnectOn(c);
        delete c;
        SockClose(server);
        NetShutdown();
    }
    void Answer(const NetTestBytes& out)
    {
        SockSetPeer(server, &from);
        SockSend(server, out.data(), static_cast<int>(out.size()));
    }
    // An answer the client's next tick reads.
    void AnswerNow(const NetTestBytes& out)
    {
        Answer(out);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void Ticks(int count, int ms)
    {
        for (int i = 0; i < count; ++i)
            NetClientTickOn(c, ms);
    }
    // Frames until the client is in the world; the server answers the
    // handshake and puts it there with one SERVER_DATA.
    void IntoTheWorld()
    {
        for (int i = 0; i < 300 && c->state != NET_CLIENT_IN_WORLD; ++i)
            Frame();
        ASSERT_EQ(c->state, NET_CLIENT_IN_WORLD);
    }
    // One 30 ms frame; what the client sent, with the handshake answered.
    std::vector<NetTestBytes> Frame()
    {
        NetClientTickOn(c, 30);
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        std::vector<NetTestBytes> got = NetTestTake(server);
        for (const auto& d : got) {
            SockGetSender(server, &from);
            if (NetTestIntAt(d, 0) == -1 && NetTestIntAt(d, 4) == NET_MSG_GETCHALLENGE)
                Answer(NetTestInts({NET_MSG_CHALLENGE, 9}));
            else if (NetTestIntAt(d, 0) == -1 && NetTestIntAt(d, 4) == NET_MSG_CONNECTION)
                Answer(NetTestInts({NET_MSG_CONNECTION_ANSWER, 1, 11, 0, 3000, 0, 0, 0}));
            else if (NetTestIntAt(d, 0) == NET_MSG_KEEPALIVE && c->state == NET_CLIENT_ENTERING && !changed)
                Answer(NetTestServerData(0));
        }
        return got;
    }
    int server = -1;
    NetAddress from = {};
    NetClient* c = nullptr;
    bool changed = false;
};

TEST_F(ClientTest, ChangeOfWorldWaitsForNewDataAndSendsItAsReady)
{
    IntoTheWorld();
    changed = true;
    Answer(NetTestInts({NET_MSG_CHANGE, 4, 0x64636261}));
    for (int i = 0; i < 100 && c->state != NET_CLIENT_WORLD_CHANGED; ++i)
        Frame();
    ASSERT_EQ(c->state, NET_CLIENT_WORLD_CHANGED);
    EXPECT_EQ(c->serverDataLength, 4);
    EXPECT_EQ(memcmp(c->serverData, "abcd", 4), 0);
    EXPECT_EQ(std::count(gEvents.begin(), gEvents.end(), NET_CLI_EV_WORLD_CHANGED), 1);
    int summary = 0;
    NetClientGetStateOn(c, &summary, nullptr, nullptr, nullptr);
    EXPECT_EQ(summary, 2);

    // A server data blob past its field changes nothing.
    Answer(NetTestInts({NET_MSG_CHANGE, 401}));
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(c->serverDataLength, 4);

    std::vector<uint8_t> tooLong(NET_CLIENT_DATA_MAX + 1, 1);
    EXPECT_EQ(NetClientSetDataOn(c, tooLong.data(), static_cast<int>(tooLong.size())), 1);
    ASSERT_EQ(NetClientSetDataOn(c, "xyz", 3), 0);
    bool ready = false;
    for (int i = 0; i < 100 && !ready; ++i) {
        for (const auto& d : Frame()) {
            // A block: kind, number, then each message with its length.
            ready |= d.size() >= 24 && NetTestIntAt(d, 0) == NET_PACKET_BLOCK && NetTestIntAt(d, 8) == 11 &&
                     NetTestIntAt(d, 12) == NET_MSG_READY && NetTestIntAt(d, 16) == 3 && d[20] == 'x';
        }
    }
    EXPECT_TRUE(ready);
    EXPECT_EQ(c->state, NET_CLIENT_ENTERING);
}

TEST_F(ClientTest, EntitiesAreSampledAtTheNetworkTimeInTheWorld)
{
    const int F = SCH_FLOAT;
    const int words[] = {F, F, F, F, F, F, SCH_ANGLES3, F, F, F};
    const float params[] = {
        -5000,  5000, 0.001f, -5000,  5000,  0.001f, -5000, 5000,   0.001f, -200, 200,    0.001f, -200, 200,
        0.001f, -200, 200,    0.001f, 0.01f, -50,    50,    0.001f, -50,    50,   0.001f, -50,    50,   0.001f,
    };
    ASSERT_EQ(SchBuild(&c->schema, nullptr, &c->unpackedSize, words, params, 10), 0);
    IntoTheWorld();
    NetEntity* e = &c->entities[3];
    e->inUse = 1;
    e->key = 4;
    const int now = c->networkTime;
    for (int t = now - 15; t <= now + 45; t += 60) {
        float s[12] = {};
        s[0] = 10.0f * static_cast<float>(t - now) / 1000.0f; // 10 m/s along x
        s[3] = 10;
        ASSERT_EQ(NetEntityStoreState(&e->history, &c->schema, 1, 0, s, sizeof(s), t), 0);
    }
    NetClientTickOn(c, 30); // one step: network time now + 30
    EXPECT_EQ(c->networkTime, now + 30);
    EXPECT_EQ(e->sampleValid, 1);
    EXPECT_NEAR(e->history.sampledPosition.x, 0.3f, 1e-3f);
    // Far past the newest state there is no sample.
    for (int i = 0; i < 40; ++i)
        NetClientTickOn(c, 30);
    EXPECT_EQ(e->sampleValid, 0);
}

// In the world the server speaks several times a second: thirty seconds of
// silence end the connection with the event of its own goodbye.
TEST_F(ClientTest, ThirtySilentSecondsInTheWorldEndItAsTheServersGoodbyeDoes)
{
    IntoTheWorld();
    const NetTestBytes ping = NetTestInts({NET_MSG_SERVERPING, 1, -1});
    // A datagram read after one frame longer than the silence was heard now.
    AnswerNow(ping);
    NetClientTickOn(c, 40000);
    ASSERT_EQ(c->state, NET_CLIENT_IN_WORLD);
    // A server heard every 2 s keeps the client for minutes.
    for (int i = 0; i < 60; ++i) {
        AnswerNow(ping);
        Ticks(2, 1000);
    }
    ASSERT_EQ(c->state, NET_CLIENT_IN_WORLD);
    AnswerNow(ping);
    NetClientTickOn(c, 30);
    Ticks(29, 1000);
    NetClientTickOn(c, 999);
    EXPECT_EQ(c->state, NET_CLIENT_IN_WORLD);
    EXPECT_TRUE(gLeft.empty());
    NetClientTickOn(c, 1);
    EXPECT_EQ(c->state, NET_CLIENT_CLOSED);
    EXPECT_EQ(c->result[0], NET_REFUSE_TIMEOUT);
    EXPECT_EQ(gLeft, (std::vector<std::pair<int, int>>{{-1, 0}}));
    Ticks(40, 1000);
    EXPECT_EQ(gLeft.size(), 1u);
}

// Outside the world the server may rightly say nothing for minutes (a rider
// choosing his bike); only a block of ours left unanswered counts, from when
// it was queued.
TEST_F(ClientTest, OutsideTheWorldOnlyAnUnansweredBlockCountsTheSilence)
{
    changed = true; // never into the world
    for (int i = 0; i < 300 && c->state != NET_CLIENT_ENTERING; ++i)
        Frame();
    ASSERT_EQ(c->state, NET_CLIENT_ENTERING);
    AnswerNow(NetTestInts({NET_PACKET_ACK, 2, -1})); // NEW, the first block
    Ticks(120, 1000);
    ASSERT_EQ(c->state, NET_CLIENT_ENTERING);
    EXPECT_TRUE(gLeft.empty());

    ASSERT_EQ(NetClientSendChatOn(c, "anyone?", -1), 0);
    NetClientTickOn(c, 0); // the tick that finds the block waiting starts the count
    Ticks(29, 1000);
    NetClientTickOn(c, 999);
    EXPECT_EQ(c->state, NET_CLIENT_ENTERING);
    NetClientTickOn(c, 1);
    EXPECT_EQ(c->state, NET_CLIENT_CLOSED);
    EXPECT_EQ(gLeft, (std::vector<std::pair<int, int>>{{-1, 0}}));
}

// A queue to the server that refused a message ends the connection as the
// server's goodbye does: nothing more could be delivered whole.
TEST_F(ClientTest, AQueueThatRefusedAMessageEndsTheConnection)
{
    IntoTheWorld();
    c->channel.overflowed = 1; // what NET_CHANNEL_QUEUE_MAX unacknowledged leaves
    EXPECT_NE(NetClientSendChatOn(c, "lost?", -1), 0);
    NetClientTickOn(c, 30);
    EXPECT_EQ(c->state, NET_CLIENT_CLOSED);
    EXPECT_EQ(gLeft, (std::vector<std::pair<int, int>>{{-1, 0}}));
}

// A client whose game port another socket holds (a server on the same
// machine, on the default port or on the one "-clientport" gave) does not
// start, and says so at once with the port, so that a join waiting on it
// ends instead of waiting for a connection that never begins.
TEST(ClientPortTest, APortHeldElsewhereEndsTheStartWithThatPort)
{
    NetInit(NET_BASE_PORT, 0);
    NetSetGameIdentity("morvale-test", 7);
    const int holder = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GE(holder, 0);
    const uint16_t held = NetTestBoundPort(holder);
    uint8_t packed[NET_PACKED_ADDRESS_SIZE];
    NetAddress server = NetTestLocalAddress(held);
    SockPackAddress(packed, &server);
    const struct {
        int defaultPort, clientPort;
    } cases[] = {{held, 0}, {0, held}};
    for (const auto& k : cases) {
        NetClientSetPort(k.defaultPort, 0);
        NetClientSetClientPort(k.clientPort);
        NetClient* c = new NetClient();
        EXPECT_EQ(NetClientStartOn(c, packed, nullptr, "ab", 2, "", 0, nullptr), 1);
        for (int i = 0; i < 3; ++i) {
            int summary = -1, reason = -1, detail = -1, extra = -1;
            NetClientGetStateOn(c, &summary, &reason, &detail, &extra);
            EXPECT_EQ(summary, NET_SUMMARY_NONE);
            EXPECT_EQ(reason, NET_REFUSE_NO_SOCKET) << k.defaultPort << "/" << k.clientPort;
            EXPECT_EQ(detail, 0);
            EXPECT_EQ(extra, held);
            EXPECT_EQ(NetClientTickOn(c, 30), 1);
        }
        NetClientDisconnectOn(c);
        delete c;
    }
    // Once the port is free the same client starts and the outcome is gone.
    SockClose(holder);
    NetClient* c = new NetClient();
    EXPECT_EQ(NetClientStartOn(c, packed, nullptr, "ab", 2, "", 0, nullptr), 0);
    int summary = -1, reason = -1;
    NetClientGetStateOn(c, &summary, &reason, nullptr, nullptr);
    EXPECT_EQ(summary, NET_SUMMARY_CONNECTING);
    EXPECT_EQ(reason, 0);
    NetClientDisconnectOn(c);
    delete c;
    NetClientSetPort(0, 0);
    NetClientSetClientPort(0);
    NetShutdown();
}

} // namespace
