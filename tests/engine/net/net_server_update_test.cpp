// SERVER_DATA on a driven server clock: the tier counts of each rate, the
// cadence they give, the order by distance, the stateless keys, and the
// byte budget that leaves out a state too large and everything farther.
#include "engine/net/net_server_update.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <thread>
#include <vector>

#include "engine/core/state_codec.h"
#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "tests/engine/net/net_test_util.h"

namespace {

const int kF = SCH_FLOAT;
const int kWords[] = {kF, kF, kF, kF, kF, kF, SCH_ANGLES3, kF, kF, kF};
const float kParams[] = {
    -5000,  5000, 0.001f, -5000,  5000,  0.001f, -5000, 5000,   0.001f, -200, 200,    0.001f, -200, 200,
    0.001f, -200, 200,    0.001f, 0.01f, -50,    50,    0.001f, -50,    50,   0.001f, -50,    50,   0.001f,
};

struct ServerData {
    int tick = 0;
    int hasValue = 0;
    int value = 0;
    std::vector<int> keys;      // states, in the datagram's order
    std::vector<int> stateless; // keys without a state
    int length = 0;
};

// Reads a whole SERVER_DATA; fails the test on a broken layout.
ServerData Parse(const NetTestBytes& d)
{
    ServerData out;
    out.length = static_cast<int>(d.size());
    size_t at = 0;
    auto s32 = [&] {
        const int v = at + 4 <= d.size() ? NetTestIntAt(d, at) : -2;
        at += 4;
        return v;
    };
    auto u8 = [&] { return at < d.size() ? d[at++] : -1; };
    EXPECT_EQ(s32(), NET_MSG_SERVER_DATA);
    out.tick = s32();
    out.hasValue = u8();
    if (out.hasValue)
        out.value = s32();
    const int count = u8();
    for (int i = 0; i < count; ++i) {
        out.keys.push_back(s32());
        s32();
        u8();
        at += static_cast<size_t>(u8());
    }
    for (int key = s32(); key != -1 && at <= d.size(); key = s32())
        out.stateless.push_back(key);
    // The cipher pads to whole 8-byte blocks with line feeds.
    EXPECT_LE(at, d.size());
    EXPECT_LT(d.size() - at, 8u);
    for (size_t i = at; i < d.size(); ++i)
        EXPECT_EQ(d[i], 10);
    out.length = static_cast<int>(at);
    return out;
}

class ServerUpdateTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetServerClear(0);
        ServerSettings s = {};
        s.maxClients = NET_MAX_PEERS;
        ASSERT_EQ(NetServerStart(&s, nullptr), 0);
        ASSERT_EQ(NetServerSetStateSchema(nullptr, nullptr, kWords, kParams, 10), 0);
        raw = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
        peer = NetServerGetPeer(0);
        peer->clientId = 11;
        peer->state = NET_PEER_ENTERED;
        peer->socket = NetServerGetUdpSocket();
        peer->address = NetTestLocalAddress(NetTestBoundPort(raw));
        NetChannelInit(&peer->channel, peer->socket, &peer->address);
    }
    void TearDown() override
    {
        NetStopServer();
        SockClose(raw);
        NetShutdown();
    }
    // A server-owned entity with a state at (x, 0, 0); its key.
    static int Entity(float x, int owner = 0)
    {
        int key = 0;
        EXPECT_EQ(NetServerAllocEntity(&key, owner), 0);
        float v[12] = {x};
        EXPECT_EQ(NetServerSetEntityState(key, 1, 0, v), 0);
        return key;
    }
    // One server step; the SERVER_DATA the peer got.
    ServerData Step()
    {
        NetServerTick(NET_STEP_MS);
        return Take();
    }
    // The next SERVER_DATA at the peer's socket; the channel's blocks are
    // passed over.
    ServerData Take()
    {
        for (int i = 0; i < 20; ++i) {
            std::vector<uint8_t> d(NET_MAX_DATAGRAM);
            const int n = RecvWait(raw, d.data(), static_cast<int>(d.size()));
            if (n <= 0)
                break;
            d.resize(static_cast<size_t>(n));
            if (NetTestIntAt(d, 0) == NET_MSG_SERVER_DATA)
                return Parse(d);
        }
        ADD_FAILURE() << "no SERVER_DATA";
        return ServerData();
    }
    int raw = -1;
    NetPeer* peer = nullptr;
};

TEST(ServerTierCounts, EachRateOfTheGameGivesItsTiers)
{
    const struct {
        int rate;
        int c[4];
    } kCases[] = {
        {56, {0, 1, 2, 2}}, {64, {0, 1, 2, 3}}, {128, {1, 1, 3, 5}}, {192, {1, 3, 4, 7}}, {384, {3, 5, 8, 13}},
    };
    for (const auto& k : kCases) {
        int c[4] = {-1, -1, -1, -1};
        NetServerTierCounts(k.rate, c);
        EXPECT_EQ(std::vector<int>(c, c + 4), std::vector<int>(k.c, k.c + 4)) << k.rate;
    }
}

TEST_F(ServerUpdateTest, APeerAloneHearsOnlyTheStatelessKeysOfOthers)
{
    int own = 0, stateless = 0;
    ASSERT_EQ(NetServerAllocEntity(&own, 11), 0);      // its own: never listed
    ASSERT_EQ(NetServerAllocEntity(&stateless, 0), 0); // no state yet
    NetServerSetEntityOption(7);
    for (int i = 1; i <= 3; ++i) {
        const ServerData d = Step();
        EXPECT_EQ(d.tick, i);
        EXPECT_EQ(d.hasValue, 1);
        EXPECT_EQ(d.value, 7);
        EXPECT_TRUE(d.keys.empty());
        EXPECT_EQ(d.stateless, std::vector<int>{stateless});
    }
}

// The others hear "no state" only when the owner or the game said so: a
// rider whose history cannot be sampled yet is left out, never announced
// stateless (the peers would drop what they hold of it).
TEST_F(ServerUpdateTest, StatelessIsWhatTheOwnerOrTheGameReported)
{
    peer->rate = 0;
    const int rider = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GT(rider, 0);
    NetPeer* owner = NetServerGetPeer(1);
    owner->clientId = 12;
    owner->state = NET_PEER_ENTERED;
    owner->socket = NetServerGetUdpSocket();
    owner->address = NetTestLocalAddress(NetTestBoundPort(rider));
    NetChannelInit(&owner->channel, owner->socket, &owner->address);
    NetAddress server = NetTestLocalAddress(NetTestBoundPort(NetServerGetUdpSocket()));
    SockSetPeer(rider, &server);

    int ridden = 0;
    ASSERT_EQ(NetServerAllocEntity(&ridden, 12), 0);
    const int parked = Entity(3.0f);
    float v[12] = {4.0f};
    ASSERT_EQ(NetServerSetEntityState(parked, 0, 0, v), 0); // the game: no state
    StateSchema schema;
    ASSERT_EQ(SchBuild(&schema, nullptr, nullptr, kWords, kParams, 10), 0);
    // One CLIENT_DATA of the rider at the server's step, then one step.
    auto clientData = [&](int hasState) {
        NetTestBytes d =
            NetTestInts({NET_MSG_CLIENT_DATA, NetServerGetTime() / NET_STEP_MS, 0, 0, 0, 0, 0, 0, 0, ridden, hasState});
        if (hasState) {
            float state[12] = {2.0f + 0.1f * static_cast<float>(NetServerGetTime() / NET_STEP_MS)};
            uint8_t packed[NET_ENTITY_STATE_ROOM];
            int n = 0;
            SchEncode(&schema, &n, packed, state);
            d.push_back(0);
            d.push_back(static_cast<uint8_t>(n));
            d.insert(d.end(), packed, packed + n);
        }
        const NetTestBytes end = NetTestInts({-1});
        d.insert(d.end(), end.begin(), end.end());
        const int before = owner->stateCount;
        EXPECT_EQ(SockSend(rider, d.data(), static_cast<int>(d.size())), static_cast<int>(d.size()));
        for (int i = 0; i < 2000 && owner->stateCount == before; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            NetServerTick(0);
        }
        EXPECT_EQ(owner->stateCount, before + 1);
        return Step();
    };
    // Not heard from yet: stateless. (A state at time 0 would be older than
    // anything the history takes.)
    ServerData d = Step();
    EXPECT_EQ(d.stateless, (std::vector<int>{ridden, parked}));
    // One row of history samples nothing: neither sent nor stateless.
    d = clientData(1);
    EXPECT_TRUE(d.keys.empty());
    EXPECT_EQ(d.stateless, std::vector<int>{parked});
    d = clientData(1);
    EXPECT_EQ(d.keys, std::vector<int>{ridden});
    EXPECT_EQ(d.stateless, std::vector<int>{parked});
    d = clientData(0);
    EXPECT_TRUE(d.keys.empty());
    EXPECT_EQ(d.stateless, (std::vector<int>{ridden, parked}));
    // The game gives the parked bike a state: it goes out.
    ASSERT_EQ(NetServerSetEntityState(parked, 1, 0, v), 0);
    d = Step();
    EXPECT_EQ(d.keys, std::vector<int>{parked});
    EXPECT_EQ(d.stateless, std::vector<int>{ridden});
    SockClose(rider);
}

TEST_F(ServerUpdateTest, UnlimitedRateSendsEveryCandidateNearestFirstOncePerTick)
{
    peer->rate = 0;
    std::vector<int> keys;
    for (int i = 0; i < 10; ++i)
        keys.push_back(Entity(100.0f - 10.0f * i)); // the last allocated is the nearest
    const std::vector<int> nearestFirst(keys.rbegin(), keys.rend());
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Step().keys, nearestFirst);
    // Sent in this tick already: not again before the next.
    NetServerSendServerData(peer);
    EXPECT_TRUE(Take().keys.empty());

    // Following an entity puts the viewpoint on it.
    peer->followedKey = keys[0];
    const ServerData d = Step();
    EXPECT_EQ(d.keys, keys);
}

TEST_F(ServerUpdateTest, EqualDistancesKeepTheExchangeOrder)
{
    // Ties at 5, 7 and 10 m: the exchange sort leaves them in an order of
    // its own, which every peer and build must reproduce.
    peer->rate = 0;
    std::vector<int> keys;
    for (float x : {10.0f, -10.0f, 5.0f, 10.0f, -5.0f, 0.0f, 7.0f, -7.0f, 5.0f})
        keys.push_back(Entity(x));
    std::vector<int> expect;
    for (int i : {5, 4, 2, 8, 7, 6, 3, 1, 0})
        expect.push_back(keys[static_cast<size_t>(i)]);
    EXPECT_EQ(Step().keys, expect);
}

TEST_F(ServerUpdateTest, RidersWhoPassEachOtherAreSortedAfresh)
{
    // Each step's sort starts from the last one's order: reversed, then tied,
    // the result is still the nearest first, and ties the exchange order.
    peer->rate = 0;
    const float first[] = {10.0f, -4.0f, 0.0f, 7.0f, -8.0f, 5.0f};
    std::vector<int> keys;
    for (float x : first)
        keys.push_back(Entity(x));
    auto order = [&](std::initializer_list<int> slots) {
        std::vector<int> out;
        for (int i : slots)
            out.push_back(keys[static_cast<size_t>(i)]);
        return out;
    };
    EXPECT_EQ(Step().keys, order({2, 1, 5, 3, 4, 0}));
    auto moveTo = [&](std::initializer_list<float> xs) {
        size_t i = 0;
        for (float x : xs) {
            float v[12] = {x};
            ASSERT_EQ(NetServerSetEntityState(keys[i++], 1, 0, v), 0);
        }
    };
    moveTo({1.0f, 30.0f, 20.0f, 2.0f, 3.0f, -4.0f});
    EXPECT_EQ(Step().keys, order({0, 3, 4, 5, 2, 1}));
    moveTo({10.0f, -10.0f, 5.0f, 10.0f, -5.0f, 0.0f});
    EXPECT_EQ(Step().keys, order({5, 4, 2, 3, 1, 0}));
}

// Twenty riders over twelve steps (every tier's period divides 12): tier k
// goes out 12 / (k + 1) times, riders past the tiers never.
TEST_F(ServerUpdateTest, EachRateSendsItsTiersAtTheirCadence)
{
    std::vector<int> keys;
    for (int i = 0; i < 20; ++i)
        keys.push_back(Entity(1.0f + 3.0f * i));
    const struct {
        int rate;
        int c[4];
    } kCases[] = {
        {56, {0, 1, 2, 2}},  {64, {0, 1, 2, 3}},   {128, {1, 1, 3, 5}},
        {192, {1, 3, 4, 7}}, {384, {3, 5, 8, 13}}, {0, {20, 0, 0, 0}},
    };
    for (const auto& k : kCases) {
        peer->rate = k.rate;
        // Never sent: every tier goes out in the first step.
        memset(peer->entitySent, 0, sizeof(peer->entitySent));
        std::map<int, int> sent;
        for (int i = 0; i < 12; ++i) {
            for (int key : Step().keys)
                ++sent[key];
        }
        std::vector<int> want, got;
        for (int tier = 0; tier < 4; ++tier) {
            for (int n = 0; n < k.c[tier]; ++n)
                want.push_back(12 / (tier + 1));
        }
        want.resize(keys.size(), 0);
        for (int key : keys)
            got.push_back(sent[key]);
        EXPECT_EQ(got, want) << "rate " << k.rate;
    }
}

TEST_F(ServerUpdateTest, AStateThatOverflowsTheDatagramEndsTheTaking)
{
    peer->rate = 0;
    std::vector<int> keys;
    for (int i = 0; i < 8; ++i)
        keys.push_back(Entity(1.0f + i));
    // Five states of 250 bytes fit 1400 bytes; the sixth does not, and the
    // small one beyond it is left out with it.
    for (int i = 0; i < 7; ++i)
        NetServerGetEntityByKey(keys[i])->packedLength = 250;
    NetServerGetEntityByKey(keys[7])->packedLength = 4;
    const ServerData d = Step();
    EXPECT_EQ(d.keys, std::vector<int>(keys.begin(), keys.begin() + 5));
    EXPECT_LE(d.length, NET_MAX_DATAGRAM);

    // Fifty stateless keys and fifty full states still make one datagram.
    for (int i = 8; i < NET_MAX_ENTITIES; ++i) {
        const int key = Entity(20.0f + i);
        NetServerGetEntityByKey(key)->packedLength = 255;
    }
    for (int i = 0; i < 6; ++i)
        EXPECT_LE(Step().length, NET_MAX_DATAGRAM);

    // A state longer than its length byte can say never goes out garbled:
    // it does not fit, like one too large for the datagram.
    NetServerGetEntityByKey(keys[0])->packedLength = 256;
    EXPECT_TRUE(Step().keys.empty());
}

} // namespace
