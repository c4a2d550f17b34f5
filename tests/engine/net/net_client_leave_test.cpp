// A client's leave over real UDP on 127.0.0.1: its goodbye goes out as a few
// identical DISCONNECTION datagrams, the server lets the rider go on the
// first and ignores the spare ones and any from an address it no longer
// holds; under simulated loss far fewer slots stay held until the silence
// time-out than with a single goodbye.
#include "engine/net/net_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

#include "engine/core/random.h"
#include "engine/net/net.h"
#include "engine/net/net_block.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"

namespace {

std::vector<std::vector<int>> gEvents;

int OnServer(int type, int a, int b, int c)
{
    gEvents.push_back({type, a, b, c});
    return 0;
}

int Drops(int reason)
{
    int n = 0;
    for (const auto& e : gEvents)
        n += e[0] == NET_SRV_EV_DROP && e[2] == reason;
    return n;
}

// A socket of the test on the server's cipher, bound where it is told.
struct Raw {
    int socket;
    uint16_t port;
    explicit Raw(uint16_t bindPort = 0)
    {
        socket = SockOpen(bindPort, SOCK_KIND_UDP6_CIPHER);
        port = NetTestBoundPort(socket);
    }
    ~Raw() { SockClose(socket); }
    void SendTo(uint16_t to, const NetTestBytes& bytes) const
    {
        NetAddress a = NetTestLocalAddress(to);
        SockSetPeer(socket, &a);
        SockSend(socket, bytes.data(), static_cast<int>(bytes.size()));
    }
};

class ClientLeaveTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        NetClientSetPort(0, 0);
        NetClientSetClientPort(0);
        gEvents.clear();
        MthRandomSeed(4242);
    }
    void TearDown() override
    {
        Release();
        NetStopServer();
        SockSetSimulation(0, 0);
        NetShutdown();
    }
    uint16_t Start(int maxClients)
    {
        ServerSettings s{};
        snprintf(s.name, sizeof(s.name), "Leaving");
        s.maxClients = maxClients;
        s.rate = 128;
        EXPECT_EQ(NetServerStart(&s, OnServer), 0);
        return NetTestBoundPort(NetServerGetUdpSocket());
    }
    NetClient* Client(uint16_t port)
    {
        NetClient* c = new NetClient();
        clients_.push_back(c);
        char text[32];
        snprintf(text, sizeof(text), "127.0.0.1:%u", static_cast<unsigned>(port));
        NetAddress a = {};
        EXPECT_EQ(SockParseAddress(text, &a), 1);
        uint8_t packed[NET_PACKED_ADDRESS_SIZE];
        SockPackAddress(packed, &a);
        const uint8_t data[4] = {1, 2, 3, 4};
        EXPECT_EQ(NetClientStartOn(c, packed, nullptr, data, 4, "", 0, nullptr), 0);
        return c;
    }
    // Frames of 30 ms for server and clients until done() or the bound.
    void Run(const std::function<bool()>& done, int frames = 400)
    {
        for (int i = 0; i < frames && !done(); ++i) {
            SockFlushDelayed(30);
            NetServerTick(30);
            for (NetClient* c : clients_)
                NetClientTickOn(c, 30);
            std::this_thread::sleep_for(std::chrono::microseconds(300));
        }
    }
    bool AllConnected() const
    {
        for (const NetClient* c : clients_) {
            int s = 0;
            NetClientGetStateOn(c, &s, nullptr, nullptr, nullptr);
            if (s != 3)
                return false;
        }
        return true;
    }
    void Release()
    {
        for (NetClient* c : clients_) {
            NetClientDisconnectOn(c);
            delete c;
        }
        clients_.clear();
    }
    std::vector<NetClient*> clients_;
};

// The goodbye on the wire: the same datagram, NET_CLIENT_GOODBYES times.
TEST_F(ClientLeaveTest, TheGoodbyeIsTheSameDatagramAFewTimes)
{
    Raw server;
    NetClient* c = Client(server.port);
    ASSERT_EQ(NetClientSendDisconnectOn(c), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::vector<NetTestBytes> got = NetTestTake(server.socket);
    ASSERT_EQ(got.size(), static_cast<size_t>(NET_CLIENT_GOODBYES));
    EXPECT_EQ(NetTestIntAt(got[0], 0), NET_MSG_DISCONNECTION);
    for (const NetTestBytes& d : got)
        EXPECT_EQ(d, got[0]);
    EXPECT_EQ(c->state, NET_CLIENT_CLOSED);
    // Idle: nothing more.
    EXPECT_EQ(NetClientSendDisconnectOn(c), 1);
}

// One rider leaves: he is let go once, the spare copies change nothing, and
// once his slot is free a goodbye from his old address or from a stranger
// touches no one.
TEST_F(ClientLeaveTest, SpareGoodbyesAndThoseOfAddressesNoLongerHeldAreIgnored)
{
    const uint16_t port = Start(8);
    NetClient* leaving = Client(port);
    NetClient* staying = Client(port);
    Run([&] { return AllConnected(); });
    ASSERT_TRUE(AllConnected());
    const int leavingId = leaving->clientId, stayingId = staying->clientId;
    const uint16_t oldPort = leaving->ownPort;
    NetClientCloseOn(leaving);
    // Past the closing peer's two seconds: the slot is free again.
    Run([] { return false; }, 100);
    NetPeer* p = nullptr;
    EXPECT_NE(NetServerFindPeer(&p, leavingId), 0);
    EXPECT_EQ(Drops(NET_DROP_LEFT), 1);

    Raw ghost(oldPort), stranger;
    for (int i = 0; i < 3; ++i) {
        ghost.SendTo(port, NetTestInts({NET_MSG_DISCONNECTION}));
        stranger.SendTo(port, NetTestInts({NET_MSG_DISCONNECTION}));
    }
    Run([] { return false; }, 20);
    EXPECT_EQ(Drops(NET_DROP_LEFT), 1);
    ASSERT_EQ(NetServerFindPeer(&p, stayingId), 0);
    EXPECT_NE(p->state, NET_PEER_CLOSING);
    int s = 0;
    NetClientGetStateOn(staying, &s, nullptr, nullptr, nullptr);
    EXPECT_EQ(s, 3);
}

// A rider starts again from the same address while his old connection's
// goodbye is still on its way: arriving after the new connection was
// admitted, before its first block, the goodbye is the old connection's and
// ends nothing. The new connection's own goodbye frees its slot at once.
TEST_F(ClientLeaveTest, ALateGoodbyeEndsOnlyItsOwnConnection)
{
    const uint16_t port = Start(4);
    NetClient* old = Client(port);
    Run([&] { return AllConnected(); });
    ASSERT_TRUE(AllConnected());
    const uint16_t riderPort = old->ownPort;
    // Gone without a word (the goodbye is the one that comes late).
    old->state = NET_CLIENT_CLOSED;
    NetClientCloseOn(old);
    NetClientSetClientPort(riderPort);
    NetClient* again = Client(port);
    NetClientSetClientPort(0);
    Run([&] { return again->state >= NET_CLIENT_ENTERING; });
    ASSERT_GE(again->state, NET_CLIENT_ENTERING);
    NetPeer* p = nullptr;
    ASSERT_EQ(NetServerFindPeer(&p, again->clientId), 0);
    const NetAddress from = p->address;
    const NetTestBytes bye = NetTestInts({NET_MSG_DISCONNECTION});
    SockSetSender(NetServerGetUdpSocket(), &from);
    NetServerHandleMaster(NetServerGetUdpSocket(), bye.data(), static_cast<int>(bye.size()));
    ASSERT_EQ(NetServerFindPeer(&p, again->clientId), 0) << "the old goodbye ended the new connection";
    EXPECT_NE(p->state, NET_PEER_CLOSING);

    Run([&] {
        int s = 0;
        NetClientGetStateOn(again, &s, nullptr, nullptr, nullptr);
        return s == 3 && NetServerFindPeer(&p, again->clientId) == 0 && p->state == NET_PEER_SYNCING;
    });
    ASSERT_EQ(NetServerFindPeer(&p, again->clientId), 0);
    ASSERT_EQ(p->state, NET_PEER_SYNCING);
    const int id = again->clientId;
    NetClientCloseOn(again);
    Run([] { return false; }, 3);
    EXPECT_NE(NetServerFindPeer(&p, id), 0) << "a goodbye frees the slot at once";
}

// Riders connect without loss, then leave at once with 25 % loss on every
// send and receive of this process (so about 44 % a datagram): the slots
// still held, with the client's goodbyes against a single goodbye each.
TEST_F(ClientLeaveTest, UnderLossFarFewerSlotsStayHeld)
{
    constexpr int kRiders = 40;
    int held[2] = {};
    for (int single = 0; single < 2; ++single) {
        const uint16_t port = Start(50);
        for (int i = 0; i < kRiders; ++i)
            Client(port);
        Run([&] { return AllConnected(); }, 1000);
        ASSERT_TRUE(AllConnected());
        gEvents.clear();
        SockSetSimulation(0, 25);
        for (NetClient* c : clients_) {
            if (single) {
                // One copy by hand, then the close sends nothing more.
                const NetTestBytes bye = NetTestInts({NET_MSG_DISCONNECTION});
                NetSendToPeer(c->socket, &c->server, bye.data(), static_cast<int>(bye.size()));
                c->state = NET_CLIENT_CLOSED;
            }
            NetClientCloseOn(c);
        }
        // Frames enough for every copy to be read.
        Run([] { return false; }, 300);
        held[single] = kRiders - Drops(NET_DROP_LEFT);
        SockSetSimulation(0, 0);
        Release();
        NetStopServer();
    }
    printf("slots held of %d after leaving under loss: %d with %d goodbyes, %d with one\n", kRiders, held[0],
           NET_CLIENT_GOODBYES, held[1]);
    EXPECT_LT(held[0] * 2, held[1]);
}

} // namespace
