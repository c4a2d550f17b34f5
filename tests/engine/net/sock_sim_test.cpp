#include "engine/net/sock_sim.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/core/random.h"
#include "engine/net/sock.h"

namespace {

// The in-process loopback pair: no timing of the machine's network is
// involved, so the simulation's own clock is all that decides.
class SockSimTest : public testing::Test {
protected:
    void SetUp() override
    {
        SockInit();
        MthRandomSeed(12345);
        server = SockOpen(0, SOCK_KIND_LOOPBACK);
        client = SockOpen(0, SOCK_KIND_LOOPBACK);
        NetAddress toServer = {}, toClient = {};
        toServer.loopback = toClient.loopback = SOCK_KIND_LOOPBACK;
        toClient.family = 1;
        SockSetPeer(client, &toServer);
        SockSetPeer(server, &toClient);
    }
    void TearDown() override { SockShutdown(); }

    // Sends n numbered datagrams from the client through the simulation.
    void SendNumbered(int n)
    {
        for (int i = 0; i < n; ++i) {
            uint8_t d[4] = {static_cast<uint8_t>(i), 0, 0, 0};
            ASSERT_EQ(SockSendDelayed(client, d, sizeof(d)), 4);
        }
    }
    // Datagrams waiting at the server's socket, taken without the simulation.
    int DrainRaw()
    {
        uint8_t buf[NET_MAX_DATAGRAM];
        int n = 0;
        while (SockRecv(server, buf, sizeof(buf)) > 0)
            ++n;
        return n;
    }

    int server = -1, client = -1;
};

TEST_F(SockSimTest, OffPassesStraightThrough)
{
    SockSetSimulation(0, 0);
    SendNumbered(1);
    uint8_t buf[8];
    EXPECT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), 4);
    EXPECT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), -1);
}

TEST_F(SockSimTest, SendsAreHeldAboutHalfTheLatency)
{
    SockSetSimulation(200, 0);
    const int count = 40;
    SendNumbered(count);
    EXPECT_EQ(DrainRaw(), 0);
    // Delays are drawn around 100 ms with a spread of 25 ms.
    int arrived = 0, byMean = 0;
    for (int t = 0; t < 250; t += 5) {
        SockFlushDelayed(5);
        arrived += DrainRaw();
        if (t + 5 == 100)
            byMean = arrived;
        if (t + 5 == 25) {
            EXPECT_EQ(arrived, 0);
        }
    }
    EXPECT_EQ(arrived, count);
    EXPECT_GT(byMean, count / 5);
    EXPECT_LT(byMean, count * 4 / 5);
}

TEST_F(SockSimTest, ReceivesAreHeldAndKeepTheirSender)
{
    SockSetSimulation(200, 0);
    uint8_t d[2] = {7, 7};
    ASSERT_EQ(SockSend(client, d, sizeof(d)), 2);
    uint8_t buf[8];
    EXPECT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), 0);
    SockFlushDelayed(300);
    // Something else comes in meanwhile and changes the socket's sender.
    NetAddress other = {};
    other.loopback = SOCK_KIND_LOOPBACK;
    other.family = 0;
    SockSetSender(server, &other);
    ASSERT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), 2);
    NetAddress from;
    SockGetSender(server, &from);
    EXPECT_EQ(from.family, 1); // the client's slot, restored from the record
    EXPECT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), SOCK_RECV_NOTHING);
}

// A receive loop takes everything waiting into the queue in one pass and
// ends once the socket is empty and none is due; what it holds comes out
// when due.
TEST_F(SockSimTest, AReceiveLoopTakesAllThatWaitsAndEndsWhenNothingDoes)
{
    SockSetSimulation(200, 0);
    for (int i = 0; i < 6; ++i) {
        uint8_t d[4] = {static_cast<uint8_t>(i), 0, 0, 0};
        ASSERT_EQ(SockSend(client, d, sizeof(d)), 4);
    }
    uint8_t buf[8];
    auto pass = [&] {
        std::vector<int> got;
        for (int call = 0; call < 20; ++call) {
            got.push_back(SockRecvDelayed(server, buf, sizeof(buf)));
            if (got.back() == SOCK_RECV_NOTHING)
                break;
        }
        return got;
    };
    const std::vector<int> held(6, SOCK_RECV_SIM_LOST), due(6, 4);
    std::vector<int> want = held;
    want.push_back(SOCK_RECV_NOTHING);
    EXPECT_EQ(pass(), want);
    EXPECT_EQ(DrainRaw(), 0);
    SockFlushDelayed(1000);
    want = due;
    want.push_back(SOCK_RECV_NOTHING);
    EXPECT_EQ(pass(), want);
}

TEST_F(SockSimTest, LatencyOneQueuesButIsDueAtOnce)
{
    SockSetSimulation(1, 0);
    SendNumbered(3);
    EXPECT_EQ(DrainRaw(), 0); // still passes through the queue
    SockFlushDelayed(0);
    uint8_t buf[8];
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), 4);
        EXPECT_EQ(buf[0], i);
    }
}

TEST_F(SockSimTest, FullLossDropsEverything)
{
    SockSetSimulation(0, 100);
    SendNumbered(20); // each send still reports its length
    SockFlushDelayed(1000);
    EXPECT_EQ(DrainRaw(), 0);
    SockSetSimulation(0, 0);
    ASSERT_EQ(SockSend(client, "abcd", 4), 4);
    SockSetSimulation(0, 150); // read as 100
    uint8_t buf[8];
    EXPECT_EQ(SockRecv(server, buf, sizeof(buf)), SOCK_RECV_SIM_LOST);
    // Nothing waits: nothing to lose, and a receive loop ends.
    EXPECT_EQ(SockRecv(server, buf, sizeof(buf)), SOCK_RECV_NOTHING);
    SockSetSimulation(0, 0);
    EXPECT_EQ(SockRecv(server, buf, sizeof(buf)), SOCK_RECV_NOTHING); // the dropped one is gone
}

// Sends made before the close are on the wire (a goodbye and then the close
// arrives); what the socket had received but not yet handed out is not
// handed to a later socket on the same handle.
TEST_F(SockSimTest, ClosingASocketSendsWhatItHeldAndForgetsWhatItReceived)
{
    SockSetSimulation(200, 0);
    SendNumbered(2);
    ASSERT_EQ(SockClose(client), 1);
    EXPECT_EQ(DrainRaw(), 2);
    int reopened = SockOpen(0, SOCK_KIND_LOOPBACK); // same handle, same slot
    ASSERT_EQ(reopened, client);
    SockFlushDelayed(1000);
    EXPECT_EQ(DrainRaw(), 0);

    // The server takes one in, holds it, and closes before it is due.
    NetAddress toServer = {};
    toServer.loopback = SOCK_KIND_LOOPBACK;
    SockSetPeer(client, &toServer);
    SendNumbered(1);
    SockFlushDelayed(1000);
    uint8_t buf[8];
    EXPECT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), SOCK_RECV_SIM_LOST); // held back
    ASSERT_EQ(SockClose(server), 1);
    ASSERT_EQ(SockOpen(0, SOCK_KIND_LOOPBACK), server);
    SockFlushDelayed(1000);
    EXPECT_EQ(SockRecvDelayed(server, buf, sizeof(buf)), SOCK_RECV_NOTHING);
}

TEST_F(SockSimTest, RefusesBadArgumentsWhileOn)
{
    SockSetSimulation(100, 0);
    uint8_t big[NET_MAX_DATAGRAM + 1] = {};
    EXPECT_EQ(SockSendDelayed(client, big, sizeof(big)), -1);
    EXPECT_EQ(SockSendDelayed(client, nullptr, 4), -1);
    EXPECT_EQ(SockSendDelayed(55, "x", 1), -1);
    EXPECT_EQ(SockRecvDelayed(server, nullptr, 4), SOCK_RECV_NOTHING);
}

} // namespace
