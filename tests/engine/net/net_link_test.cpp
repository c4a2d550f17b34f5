#include "engine/net/net_link.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/random.h"
#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"

namespace {

using Bytes = NetTestBytes;

// The int32 i little-endian over the message's first four bytes.
void NetStoreS32Test(Bytes& m, int32_t i)
{
    const Bytes v = NetTestInts({i});
    std::copy(v.begin(), v.end(), m.begin());
}

Bytes Text(const std::string& s)
{
    return Bytes(s.begin(), s.end());
}

// The messages of a link block, {length, bytes} up to the terminator.
std::vector<Bytes> Messages(const Bytes& block)
{
    std::vector<Bytes> out;
    size_t at = 8;
    for (int32_t len; (len = NetTestIntAt(block, at)) >= 0; at += 4 + static_cast<size_t>(len)) {
        out.emplace_back(block.begin() + static_cast<long>(at) + 4, block.begin() + static_cast<long>(at) + 4 + len);
    }
    return out;
}

// The hosting server's end on the in-process loopback; the test plays the
// master server on the other slot and sees every datagram.
class NetLinkTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        master = SockOpen(0, SOCK_KIND_LOOPBACK);
        host = SockOpen(0, SOCK_KIND_LOOPBACK);
        NetAddress toMaster = NetTestLoopbackAddress(0);
        NetLinkInit(&link, host, &toMaster);
    }
    void TearDown() override
    {
        NetLinkReset(&link);
        NetShutdown();
    }

    std::vector<Bytes> UpdateAt(int now)
    {
        NetLinkUpdate(&link, now);
        return NetTestTake(master);
    }
    int Receive(const Bytes& d, BinBuffer* r)
    {
        BufReaderInit(r, d.data(), static_cast<int>(d.size()));
        return NetLinkReceive(&link, r);
    }
    int Receive(const Bytes& d)
    {
        BinBuffer r;
        return Receive(d, &r);
    }
    void Queue(const Bytes& m) { ASSERT_EQ(NetLinkQueue(&link, m.data(), static_cast<int>(m.size())), 0); }

    int master = -1, host = -1;
    ReliableLink link = {};
};

TEST_F(NetLinkTest, StopsAndWaitsForEachBlock)
{
    Bytes lap = Text("LAPDATA\n1\n"), race = Text("RACEDATA\n2\n");
    EXPECT_TRUE(UpdateAt(0).empty()); // nothing queued, nothing sent
    Queue(lap);
    std::vector<Bytes> sent = UpdateAt(10);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NetTestIntAt(sent[0], 0), NET_PACKET_LINK_BLOCK);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 1);
    EXPECT_EQ(Messages(sent[0]), std::vector<Bytes>{lap});

    // Queued behind the block in flight: they wait for its acknowledgement.
    Bytes big(1000, 'x'), mid(380, 'y'), small(4, 'z');
    for (const Bytes* m : {&race, &big, &mid, &small})
        Queue(*m);
    EXPECT_TRUE(UpdateAt(40).empty());
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_ACK, 1})), 0);
    sent = UpdateAt(70);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 2);
    // 15 + 1004 + 384 would pass 1388: the block stops at the first that
    // does not fit, though a later one would.
    EXPECT_EQ(Messages(sent[0]), (std::vector<Bytes>{race, big}));

    // A late acknowledgement of another block changes nothing; the block in
    // flight goes out again every 800 ms.
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_ACK, 1})), 0);
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_ACK, 3})), 0);
    EXPECT_TRUE(UpdateAt(869).empty());
    sent = UpdateAt(870);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 2);
    EXPECT_EQ(link.sendCount, 2);
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_ACK, 2})), 0);
    EXPECT_EQ(link.sendCount, 0);
    sent = UpdateAt(900);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 3);
    EXPECT_EQ(Messages(sent[0]), (std::vector<Bytes>{mid, small}));
    EXPECT_EQ(link.queueLength, 0);
}

TEST_F(NetLinkTest, AnswersBlocksFromThePeer)
{
    Bytes m = Text("ECHO\n");
    Bytes seven = NetTestInts({NET_PACKET_LINK_BLOCK, 7, 5});
    seven.insert(seven.end(), m.begin(), m.end());
    Bytes end = NetTestInts({-1});
    seven.insert(seven.end(), end.begin(), end.end());
    BinBuffer r;
    EXPECT_EQ(Receive(seven, &r), 2);
    EXPECT_EQ(r.pos, 8); // at the first message
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_BLOCK, 5, -1})), 0);
    EXPECT_EQ(Receive(seven), 0);
    std::vector<Bytes> acks = NetTestTake(master);
    ASSERT_EQ(acks.size(), 3u);
    EXPECT_EQ(acks[0], NetTestInts({NET_PACKET_LINK_ACK, 7}));
    EXPECT_EQ(acks[1], NetTestInts({NET_PACKET_LINK_ACK, 5}));
    EXPECT_EQ(acks[2], NetTestInts({NET_PACKET_LINK_ACK, 7}));

    // No number, nothing to answer; other datagrams are handed back.
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_BLOCK})), 0);
    EXPECT_TRUE(NetTestTake(master).empty());
    for (const Bytes& d : {NetTestInts({NET_PACKET_BLOCK, 2, -1}), Text("PING\n"), Bytes{}}) {
        EXPECT_EQ(Receive(d, &r), 1);
        EXPECT_EQ(r.pos, 0);
    }
}

TEST_F(NetLinkTest, RefusesMessagesThatCouldNeverBeSent)
{
    Bytes big(NET_LINK_MAX_MESSAGE + 1, 'x');
    EXPECT_EQ(NetLinkQueue(&link, big.data(), NET_LINK_MAX_MESSAGE + 1), 1);
    EXPECT_EQ(NetLinkQueue(&link, big.data(), -1), 1);
    EXPECT_EQ(link.queueLength, 0);
    ASSERT_EQ(NetLinkQueue(&link, big.data(), NET_LINK_MAX_MESSAGE), 0);
    std::vector<Bytes> sent = UpdateAt(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), static_cast<size_t>(NET_MAX_DATAGRAM));
}

// A master that never answers: the queue stops at its cap, giving up whole
// messages oldest first, and the block in flight stays as it was.
TEST_F(NetLinkTest, SilentPeerLeavesTheQueueCapped)
{
    Queue(Text("first"));
    ASSERT_EQ(UpdateAt(0).size(), 1u);
    const int each = 1000;
    const int total = NET_LINK_MAX_QUEUE / (each + 4) + 50;
    for (int i = 0; i < total; ++i) {
        Bytes m(static_cast<size_t>(each), static_cast<uint8_t>(i));
        NetStoreS32Test(m, i);
        Queue(m);
    }
    EXPECT_LE(link.queueLength, NET_LINK_MAX_QUEUE);
    EXPECT_EQ(link.dropped, total - NET_LINK_MAX_QUEUE / (each + 4));
    // The oldest kept message is the one after the last dropped.
    EXPECT_EQ(NetTestIntAt(Bytes(link.queue, link.queue + 8), 4), link.dropped);
    std::vector<Bytes> resent = UpdateAt(NET_LINK_RESEND_MS);
    ASSERT_EQ(resent.size(), 1u);
    EXPECT_EQ(Messages(resent[0]), std::vector<Bytes>{Text("first")});
}

TEST_F(NetLinkTest, ResetDropsTheBlockAndTheQueue)
{
    Bytes m = Text("LAPDATA\n");
    Queue(m);
    UpdateAt(0);
    Queue(m);
    NetLinkReset(&link);
    EXPECT_EQ(link.queue, nullptr);
    EXPECT_EQ(link.queueCapacity, 0);
    EXPECT_TRUE(UpdateAt(1000).empty());
    EXPECT_EQ(Receive(NetTestInts({NET_PACKET_LINK_ACK, 1})), 0);
    EXPECT_EQ(link.blockNumber, 1); // no block was in flight
}

TEST_F(NetLinkTest, LogsEachSendWithItsCount)
{
    NetLogEnable();
    Queue(Text("LAPDATA\n1\n"));
    Queue(Text("RACEDATA\n1\n"));
    UpdateAt(0);
    UpdateAt(800);
    int count = 0;
    NetLogCount(&count);
    ASSERT_EQ(count, 6);
    const char* names[] = {"RELIABLE", "LAPDATA", "RACEDATA"};
    for (int i = 0; i < 6; ++i) {
        NetLogRecord r = {};
        NetLogGet(i, &r);
        EXPECT_STREQ(r.name, names[i % 3]);
        EXPECT_EQ(r.channel, NET_CHANNEL_RELIABLE);
        EXPECT_EQ(r.value, 1 + i / 3);
        EXPECT_EQ(r.state, -1);
    }
}

// ---- over real sockets ----------------------------------------------------

// A master server as far as the link is concerned: it acknowledges every
// block it gets and reads a block only when its number is new.
struct TestMaster {
    int socket = -1;
    int32_t lastNumber = 0;
    std::vector<Bytes> received;

    void Tick()
    {
        uint8_t buf[NET_MAX_DATAGRAM];
        int n;
        while ((n = SockRecvDelayed(socket, buf, sizeof(buf))) != SOCK_RECV_NOTHING) {
            if (n <= 0)
                continue;
            Bytes d(buf, buf + n);
            ASSERT_EQ(NetTestIntAt(d, 0), NET_PACKET_LINK_BLOCK);
            const int32_t number = NetTestIntAt(d, 4);
            NetAddress from;
            SockGetSender(socket, &from);
            SockSetPeer(socket, &from);
            Bytes ack = NetTestInts({NET_PACKET_LINK_ACK, number});
            SockSendDelayed(socket, ack.data(), static_cast<int>(ack.size()));
            if (number <= lastNumber)
                continue;
            lastNumber = number;
            for (const Bytes& m : Messages(d))
                received.push_back(m);
        }
    }
};

TEST(NetLinkLoopbackTest, DeliversToAMasterThroughLagAndLoss)
{
    NetInit(NET_BASE_PORT, 0);
    MthRandomSeed(99);
    SockSetSimulation(200, 30);
    TestMaster master;
    master.socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    int host = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GT(master.socket, 0);
    ASSERT_GT(host, 0);
    ReliableLink link = {};
    NetAddress toMaster = NetTestLocalAddress(NetTestBoundPort(master.socket));
    NetLinkInit(&link, host, &toMaster);

    std::vector<Bytes> sent;
    for (int i = 0; i < 300; ++i) {
        std::string record = (i % 2 ? "LAPDATA\n" : "RACEDATA\n") + std::to_string(i) + "\n" +
                             std::string(static_cast<size_t>(i % 7 == 0 ? 900 : i % 40), 'r');
        sent.push_back(Text(record));
        ASSERT_EQ(NetLinkQueue(&link, sent.back().data(), static_cast<int>(sent.back().size())), 0);
    }
    int now = 0;
    for (int tick = 0; tick < 20000 && master.received.size() < sent.size(); ++tick) {
        now += 30;
        SockFlushDelayed(30);
        uint8_t buf[NET_MAX_DATAGRAM];
        int n;
        while ((n = SockRecvDelayed(host, buf, sizeof(buf))) != SOCK_RECV_NOTHING) {
            if (n <= 0)
                continue;
            BinBuffer r;
            BufReaderInit(&r, buf, n);
            EXPECT_EQ(NetLinkReceive(&link, &r), 0);
        }
        NetLinkUpdate(&link, now);
        master.Tick();
    }
    EXPECT_EQ(master.received, sent);
    NetLinkReset(&link);
    NetShutdown();
}

} // namespace
