/*
 * Checks the process-wide state behind NetInit, NetShutdown and NetTick: the game identity, the
 * paused flag, the local address and the simulated lag. The fixture brackets each test with a
 * start and a shutdown, so that none works on an identity or flag set by another. The pause test
 * sends between two loopback sockets and moves time by NetTick alone, so it needs no real waiting.
 */
#include "engine/net/net.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/random.h"
#include "engine/net/sock_sim.h"

namespace {

class NetTest : public testing::Test {
protected:
    void SetUp() override { NetInit(NET_BASE_PORT, 0); }
    void TearDown() override { NetShutdown(); }
};

TEST_F(NetTest, StartsWithAnEmptyIdentityAndKeepsNinetyNineCharacters)
{
    char id[NET_GAME_ID_SIZE];
    int version = -1;
    NetGetGameIdentity(id, &version);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(version, 0);
    const std::string full(99, 'm');
    NetSetGameIdentity(full.c_str(), 7);
    NetGetGameIdentity(id, &version);
    EXPECT_EQ(id, full);
    EXPECT_EQ(version, 7);
    // 107 characters go in and the first 99 come back: an overlong name is cut, not refused.
    NetSetGameIdentity((full + "overlong").c_str(), 8);
    NetGetGameIdentity(id, &version);
    EXPECT_EQ(id, full);
    NetSetGameIdentity(nullptr, 9);
    NetGetGameIdentity(id, &version);
    EXPECT_STREQ(id, "");
    // A new start clears it.
    NetSetGameIdentity("morvale", 3);
    NetSetPausedFlag(5);
    EXPECT_EQ(NetGetPausedFlag(), 1);
    NetInit(NET_BASE_PORT, 0);
    NetGetGameIdentity(id, &version);
    EXPECT_STREQ(id, "");
    EXPECT_EQ(NetGetPausedFlag(), 0);
}

TEST_F(NetTest, LocalAddressHasNoPort)
{
    NetAddress a;
    memset(&a, 0x5a, sizeof(a));
    NetGetLocalAddress(&a);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(a.loopback, 0);
    EXPECT_EQ(SockGetAddressPort(&a), 0);
    EXPECT_TRUE(a.family == NET_FAMILY_IPV4 || a.family == NET_FAMILY_IPV6);
}

TEST_F(NetTest, PauseFreezesTheLagSimulation)
{
    MthRandomSeed(99);
    int server = SockOpen(0, SOCK_KIND_LOOPBACK);
    int client = SockOpen(0, SOCK_KIND_LOOPBACK);
    NetAddress toServer = {};
    toServer.loopback = SOCK_KIND_LOOPBACK;
    SockSetPeer(client, &toServer);
    SockSetSimulation(100, 0); // held about 50 ms
    ASSERT_EQ(SockSendDelayed(client, "held", 4), 4);
    NetSetPausedFlag(1);
    char buf[8];
    // Ten seconds of ticks, far beyond the 50 ms hold, must not release the datagram; the 100 ms
    // ticked after the pause must.
    for (int i = 0; i < 100; ++i)
        NetTick(100);
    EXPECT_EQ(SockRecv(server, buf, sizeof(buf)), -1);
    EXPECT_EQ(NetGetTime(), 100 * 100); // the log's clock still runs
    NetSetPausedFlag(0);
    NetTick(30);
    NetTick(70);
    EXPECT_EQ(SockRecv(server, buf, sizeof(buf)), 4);
}

} // namespace
