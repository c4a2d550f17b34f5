// The server's entity table and the server-link start: keys, the messages to
// the peers, states set by the server and sampled from a client's history,
// the table's usable span, and a server that serves servers only.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/state_codec.h"
#include "engine/net/net.h"
#include "engine/net/net_client.h"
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

// Position, velocity, angles, angular velocity: the sampler's layout.
struct State {
    float v[12];
};

const int kF = SCH_FLOAT;
const int kWords[] = {kF, kF, kF, kF, kF, kF, SCH_ANGLES3, kF, kF, kF};
const float kParams[] = {
    -5000,  5000, 0.001f, -5000,  5000,  0.001f, -5000, 5000,   0.001f, -200, 200,    0.001f, -200, 200,
    0.001f, -200, 200,    0.001f, 0.01f, -50,    50,    0.001f, -50,    50,   0.001f, -50,    50,   0.001f,
};

class ServerEntityTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        NetClientSetPort(0, 0);
        gEvents.clear();
        settings = ServerSettings();
        settings.maxClients = 4;
    }
    void TearDown() override
    {
        NetStopServer();
        NetShutdown();
    }
    // Three peers in hand, states 4, 3 and 2 (ids 11, 12, 13): what a
    // connection leaves behind once the peer messages have moved it on.
    void ThreePeers()
    {
        const int states[] = {NET_PEER_ENTERED, NET_PEER_SYNCING, NET_PEER_CONNECTED};
        for (int i = 0; i < 3; ++i) {
            NetPeer* p = NetServerGetPeer(i);
            p->clientId = 11 + i;
            p->state = states[i];
            p->address = NetTestLoopbackAddress(i + 1);
            NetChannelInit(&p->channel, NetServerGetUdpSocket(), &p->address);
        }
    }
    int Schema() { return NetServerSetStateSchema(nullptr, nullptr, kWords, kParams, 10); }
    ServerSettings settings;
};

TEST_F(ServerEntityTest, KeysRunOneToFiftyAndTheTableIsUsableOnlyWithASchema)
{
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    int key = -1;
    EXPECT_EQ(NetServerAllocEntity(&key, 11), 1); // no schema yet
    EXPECT_EQ(key, 0);
    const int bad[] = {kF};
    const float badParams[] = {5, -5, 0.1f}; // reversed range
    EXPECT_EQ(NetServerSetStateSchema(nullptr, nullptr, bad, badParams, 1), 1);
    EXPECT_EQ(NetServerAllocEntity(&key, 11), 1);
    ASSERT_EQ(Schema(), 0);
    for (int i = 1; i <= NET_MAX_ENTITIES; ++i) {
        ASSERT_EQ(NetServerAllocEntity(&key, 11), 0);
        EXPECT_EQ(key, i);
    }
    key = -1;
    EXPECT_EQ(NetServerAllocEntity(&key, 11), 1);
    EXPECT_EQ(key, 0);
    EXPECT_EQ(NetServerDestroyEntity(7), 0);
    EXPECT_EQ(NetServerDestroyEntity(7), 1);
    EXPECT_EQ(NetServerDestroyEntity(0), 1);
    EXPECT_EQ(NetServerDestroyEntity(51), 1);
    ASSERT_EQ(NetServerAllocEntity(&key, 12), 0);
    EXPECT_EQ(key, 7); // the first free slot

    // A change of world keeps the entities but closes the table until the
    // game gives its schema again.
    ASSERT_EQ(NetServerChangeWorld("w", 1), 0);
    int length = -1;
    EXPECT_EQ(NetServerGetEntityData(7, &length, nullptr), 1);
    EXPECT_EQ(NetServerDestroyEntity(7), 1);
    ASSERT_EQ(Schema(), 0);
    EXPECT_EQ(NetServerGetEntityData(7, &length, nullptr), 0);
    EXPECT_EQ(length, 0);

    // The stop clears the table with the record.
    NetStopServer();
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    ASSERT_EQ(Schema(), 0);
    EXPECT_EQ(NetServerGetEntityData(7, &length, nullptr), 1);
}

TEST_F(ServerEntityTest, DataAndRemovalGoToTheOthersInTheWorld)
{
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    ThreePeers();
    ASSERT_EQ(Schema(), 0);
    int key = 0;
    ASSERT_EQ(NetServerAllocEntity(&key, 11), 0);
    ASSERT_EQ(key, 1);
    EXPECT_TRUE(NetTestQueued(NetServerGetPeer(0)->channel).empty()); // the owner
    EXPECT_EQ(NetTestQueued(NetServerGetPeer(1)->channel),
              (std::vector<std::vector<int>>{{NET_MSG_ENTITY_CLIENTSETDATA, 1, 0}}));
    EXPECT_TRUE(NetTestQueued(NetServerGetPeer(2)->channel).empty()); // only connected

    NetServerGetPeer(0)->entitySent[0] = 55;
    NetServerGetPeer(1)->entitySent[0] = 56;
    ASSERT_EQ(NetServerDestroyEntity(key), 0);
    EXPECT_EQ(NetTestQueued(NetServerGetPeer(1)->channel).back(), (std::vector<int>{NET_MSG_CONNECTION_INFO, 1}));
    EXPECT_TRUE(NetTestQueued(NetServerGetPeer(0)->channel).empty());
    EXPECT_EQ(NetServerGetPeer(0)->entitySent[0], 0);
    EXPECT_EQ(NetServerGetPeer(1)->entitySent[0], 0);

    // Id 0 owns nothing: everyone in the world hears of it.
    ASSERT_EQ(NetServerAllocEntity(&key, 0), 0);
    EXPECT_EQ(NetTestQueued(NetServerGetPeer(0)->channel).size(), 1u);
    EXPECT_EQ(NetTestQueued(NetServerGetPeer(1)->channel).size(), 3u);
}

TEST_F(ServerEntityTest, ServerStatesAreReadBackAndClientStatesSampledEachStep)
{
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    ASSERT_EQ(Schema(), 0);
    int own = 0, rider = 0;
    ASSERT_EQ(NetServerAllocEntity(&own, 0), 0);
    ASSERT_EQ(NetServerAllocEntity(&rider, 11), 0);

    int active = -1, valid = -1;
    uint8_t flag = 9;
    State got = {};
    EXPECT_EQ(NetServerGetEntity(rider, &active, &valid, &flag, &got, nullptr, nullptr), 0);
    EXPECT_EQ(valid, 0); // no state stored yet
    EXPECT_EQ(NetServerGetEntity(44, &active, &valid, &flag, &got, nullptr, nullptr), 1);
    EXPECT_EQ(NetServerSetEntityState(44, 1, 0, &got), 1);

    State s = {};
    s.v[0] = 12.5f;
    s.v[3] = 3;
    ASSERT_EQ(NetServerSetEntityState(own, 1, 1, &s), 0);
    float accel[3] = {9, 9, 9};
    EXPECT_EQ(NetServerGetEntity(own, &active, &valid, &flag, &got, accel, nullptr), 0);
    EXPECT_EQ(active, 1);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(flag, 1);
    EXPECT_FLOAT_EQ(got.v[0], 12.5f);

    // The rider's history, as its CLIENT_DATA would fill it: a body moving
    // at 10 m/s along x, stored at 15 and 45 ms, its owner saying it has a
    // state.
    NetEntity* e = NetServerGetEntityByKey(rider);
    ASSERT_NE(e, nullptr);
    e->hasState = e->active = 1;
    StateSchema schema;
    int unpacked = 0;
    ASSERT_EQ(SchBuild(&schema, nullptr, &unpacked, kWords, kParams, 10), 0);
    for (int t = 15; t <= 45; t += 30) {
        State r = {};
        r.v[0] = 10.0f * static_cast<float>(t) / 1000.0f;
        r.v[3] = 10;
        ASSERT_EQ(NetEntityStoreState(&e->history, &schema, 1, 0, &r, sizeof(r), t), 0);
    }
    NetServerTick(30); // one step: server time 30
    EXPECT_EQ(NetServerGetEntity(rider, &active, &valid, &flag, &got, nullptr, nullptr), 0);
    EXPECT_EQ(valid, 1);
    EXPECT_EQ(active, 1);
    EXPECT_NEAR(got.v[0], 0.3f, 1e-3f);
    // The server's own entity is not resampled.
    EXPECT_EQ(NetServerGetEntity(own, &active, &valid, &flag, &got, nullptr, nullptr), 0);
    EXPECT_FLOAT_EQ(got.v[0], 12.5f);
    // Far past its newest state nothing can be sampled, but a hole in the
    // states is not the owner's word: the entity stays active.
    for (int i = 0; i < 40; ++i)
        NetServerTick(30);
    EXPECT_EQ(NetServerGetEntity(rider, &active, &valid, &flag, &got, nullptr, nullptr), 0);
    EXPECT_EQ(valid, 0);
    EXPECT_EQ(active, 1);

    EXPECT_EQ(NetServerSetEntityOption(5), 0);
}

TEST_F(ServerEntityTest, ServerLinkStartServesServersOnly)
{
    settings.maxClients = 80;
    snprintf(settings.name, sizeof(settings.name), "Hub\tOne");
    ASSERT_EQ(NetServerStartLocal(&settings, OnServer), 0);
    EXPECT_EQ(NetServerIsLinkMode(), 1);
    ASSERT_EQ(gEvents.size(), 1u);
    EXPECT_EQ(gEvents[0], (std::vector<int>{NET_SRV_EV_START, 0, 0, 0}));
    char name[NET_SERVER_NAME_SIZE];
    NetServerGetName(name);
    EXPECT_STREQ(name, "HubOne");
    EXPECT_NE(NetServerGetPeer(49), nullptr);

    // A client's GETCHALLENGE gets no answer; GETINFO, sent after it, does.
    const int client = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    const NetAddress server = NetTestLocalAddress(NetTestBoundPort(NetServerGetUdpSocket()));
    SockSetPeer(client, &server);
    const auto ask = NetTestInts({-1, NET_MSG_GETCHALLENGE, NET_PROTOCOL});
    const auto getInfo = NetTestInts({-1, NET_MSG_GETINFO, NET_PROTOCOL, 77});
    SockSend(client, ask.data(), static_cast<int>(ask.size()));
    SockSend(client, getInfo.data(), static_cast<int>(getInfo.size()));
    gEvents.clear();
    std::vector<NetTestBytes> answers;
    for (int i = 0; i < 500 && answers.empty(); ++i) {
        NetServerTick(30);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        answers = NetTestTake(client);
    }
    SockClose(client);
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(NetTestIntAt(answers[0], 0), NET_MSG_SERVERINFO);
    EXPECT_EQ(NetTestIntAt(answers[0], 4), 77);
    // Its steps are the server-link frames.
    ASSERT_FALSE(gEvents.empty());
    EXPECT_EQ(gEvents[0], (std::vector<int>{NET_SRV_EV_HUB_FRAME, 30, 30, 0}));
    for (const auto& e : gEvents)
        EXPECT_EQ(e[0], NET_SRV_EV_HUB_FRAME);

    // No parent has told it anything.
    uint8_t info[NET_SERVER_INFO_SIZE];
    memset(info, 0xab, sizeof(info));
    EXPECT_EQ(NetServerGetServerInfo(info), 0);
    EXPECT_EQ(info[0], 0xab);
    EXPECT_EQ(NetStopServer(), 0);
    EXPECT_EQ(NetServerIsLinkMode(), 0);
}

TEST_F(ServerEntityTest, MaxClientsEightyGivesFiftySlots)
{
    settings.maxClients = 80;
    ASSERT_EQ(NetServerStart(&settings, OnServer), 0);
    for (int i = 0; i < NET_MAX_PEERS; ++i) {
        NetPeer* p = NetServerGetPeer(i);
        p->clientId = 100 + i;
        p->state = NET_PEER_ENTERED;
    }
    EXPECT_EQ(NetServerCountEntered(), NET_MAX_PEERS);
    NetPeer* found = nullptr;
    EXPECT_EQ(NetServerFindPeer(&found, 149), 0);
    EXPECT_EQ(found, NetServerGetPeer(49));
    for (int i = 0; i < NET_MAX_PEERS; ++i)
        NetServerGetPeer(i)->state = NET_PEER_FREE;
}

} // namespace
