#include "engine/net/net_channel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/bin_buffer.h"
#include "engine/core/mem.h"
#include "engine/core/random.h"
#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/sock_sim.h"
#include "tests/engine/net/net_test_util.h"

namespace {

using Bytes = NetTestBytes;

// A message of length bytes that begins with an id and carries tag.
Bytes Message(int length, int tag)
{
    Bytes m(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i)
        m[static_cast<size_t>(i)] = static_cast<uint8_t>(tag * 31 + i);
    return m;
}

// A block datagram as a peer would send it.
Bytes Block(int32_t number, const std::vector<Bytes>& messages)
{
    Bytes d = NetTestInts({NET_PACKET_BLOCK, number});
    for (const Bytes& m : messages) {
        Bytes len = NetTestInts({static_cast<int32_t>(m.size())});
        d.insert(d.end(), len.begin(), len.end());
        d.insert(d.end(), m.begin(), m.end());
    }
    Bytes end = NetTestInts({-1});
    d.insert(d.end(), end.begin(), end.end());
    return d;
}

// Two channel ends joined by the in-process loopback: every datagram one end
// sends waits at the other end's socket until the test takes it, so the test
// sees each one and decides what arrives.
class NetChannelTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        server = SockOpen(0, SOCK_KIND_LOOPBACK);
        client = SockOpen(0, SOCK_KIND_LOOPBACK);
        NetAddress toServer = NetTestLoopbackAddress(0), toClient = NetTestLoopbackAddress(1);
        NetChannelInit(&sender, client, &toServer);
        NetChannelInit(&receiver, server, &toClient);
    }
    void TearDown() override
    {
        NetChannelFree(&sender);
        NetChannelFree(&receiver);
        NetShutdown();
    }

    static int Receive(ReliableChannel* ch, const Bytes& datagram)
    {
        BinBuffer r;
        BufReaderInit(&r, datagram.data(), static_cast<int>(datagram.size()));
        return NetChannelReceive(ch, &r);
    }
    static std::vector<Bytes> Deliver(ReliableChannel* ch)
    {
        std::vector<Bytes> out;
        uint8_t buf[NET_CHANNEL_MAX_MESSAGE];
        int length = -1;
        while (NetChannelNextMessage(ch, buf, sizeof(buf), &length) == 0)
            out.emplace_back(buf, buf + length);
        return out;
    }
    // Numbers acknowledged by the acknowledgement datagrams in the list.
    static std::vector<int32_t> AckedNumbers(const std::vector<Bytes>& datagrams)
    {
        std::vector<int32_t> out;
        for (const Bytes& d : datagrams) {
            EXPECT_EQ(NetTestIntAt(d, 0), NET_PACKET_ACK);
            for (size_t at = 4; NetTestIntAt(d, at) != -1; at += 4)
                out.push_back(NetTestIntAt(d, at));
        }
        return out;
    }
    // Sends what is due at now from the sender; the block datagrams.
    std::vector<Bytes> SendAt(int now)
    {
        NetChannelSetHeard(&sender, now);
        NetChannelUpdate(&sender, now, 30);
        return NetTestTake(server);
    }

    int server = -1, client = -1;
    ReliableChannel sender = {}, receiver = {};
};

TEST_F(NetChannelTest, FirstBlockIsNumberTwoAndDeliveredAtOnce)
{
    Bytes hello = Message(12, 1);
    ASSERT_EQ(NetChannelQueue(&sender, hello.data(), 12), 0);
    std::vector<Bytes> sent = SendAt(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Block(2, {hello}));
    EXPECT_EQ(Receive(&receiver, sent[0]), 0);
    EXPECT_EQ(Deliver(&receiver), std::vector<Bytes>{hello});
    NetChannelSendAcks(&receiver);
    std::vector<Bytes> acks = NetTestTake(client);
    ASSERT_EQ(acks.size(), 1u);
    EXPECT_EQ(acks[0], NetTestInts({NET_PACKET_ACK, 2, -1}));
    EXPECT_EQ(Receive(&sender, acks[0]), 0);
    EXPECT_EQ(sender.outgoing.length, 0);
    EXPECT_TRUE(SendAt(1000).empty());
}

TEST_F(NetChannelTest, PacksMessagesIntoBlocksInQueueOrder)
{
    // 500 + 500 with their lengths make 1008; a third would need 1512.
    Bytes a = Message(500, 1), b = Message(500, 2), c = Message(500, 3);
    for (const Bytes* m : {&a, &b, &c})
        NetChannelQueue(&sender, m->data(), 500);
    // The two blocks cost 1020 + 516 bytes: more than one tick's 1500.
    std::vector<Bytes> sent = SendAt(0);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Block(2, {a, b}));
    sent = SendAt(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Block(3, {c}));

    // A message queued after its block went out opens a new one though it fits.
    Bytes d = Message(4, 4), e = Message(4, 5);
    NetChannelQueue(&sender, d.data(), 4);
    SendAt(60);
    NetChannelQueue(&sender, e.data(), 4);
    sent = SendAt(90);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0], Block(5, {e}));
}

TEST_F(NetChannelTest, RefusesMessagesThatCannotFitABlock)
{
    Bytes big = Message(NET_CHANNEL_MAX_MESSAGE + 1, 1);
    EXPECT_EQ(NetChannelQueue(&sender, big.data(), NET_CHANNEL_MAX_MESSAGE + 1), 1);
    EXPECT_EQ(NetChannelQueue(&sender, big.data(), -1), 1);
    EXPECT_EQ(NetChannelQueue(&sender, nullptr, 4), 1);
    EXPECT_EQ(sender.outgoing.length, 0);
    EXPECT_EQ(sender.blockCounter, 1);

    // The largest fills a 1400-byte datagram alone.
    Bytes small = Message(8, 2);
    NetChannelQueue(&sender, small.data(), 8);
    ASSERT_EQ(NetChannelQueue(&sender, big.data(), NET_CHANNEL_MAX_MESSAGE), 0);
    NetChannelSetHeard(&sender, 0);
    NetChannelUpdate(&sender, 0, 60); // a budget for both
    std::vector<Bytes> sent = NetTestTake(server);
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].size(), static_cast<size_t>(NET_MAX_DATAGRAM));
    for (const Bytes& d : sent)
        Receive(&receiver, d);
    big.resize(NET_CHANNEL_MAX_MESSAGE);
    EXPECT_EQ(Deliver(&receiver), (std::vector<Bytes>{small, big}));
}

TEST_F(NetChannelTest, HoldsNoMoreThanItsBoundForAPeerThatNeverAcknowledges)
{
    Bytes big = Message(NET_CHANNEL_MAX_MESSAGE, 3);
    // Room made at once: grown a step a message, the copies take seconds
    // under the sanitizer.
    sender.outgoing.data = static_cast<uint8_t*>(MemRealloc(nullptr, NET_CHANNEL_QUEUE_MAX));
    sender.outgoing.capacity = NET_CHANNEL_QUEUE_MAX;
    int queued = 0;
    while (NetChannelQueue(&sender, big.data(), NET_CHANNEL_MAX_MESSAGE) == 0 && queued < 100000)
        ++queued;
    EXPECT_EQ(queued, NET_CHANNEL_QUEUE_MAX / (12 + NET_CHANNEL_MAX_PAYLOAD));
    EXPECT_LE(sender.outgoing.length, NET_CHANNEL_QUEUE_MAX);
    EXPECT_EQ(sender.overflowed, 1);
    // Past the refused one nothing is taken, however small: the peer would
    // get a stream with a hole in it.
    const Bytes small = Message(4, 9);
    EXPECT_EQ(NetChannelQueue(&sender, small.data(), 4), 1);
    EXPECT_EQ(NetChannelQueueLatest(&sender, small.data(), 4, 4), 1);
    // What was queued still goes out whole, in order.
    NetChannelSetHeard(&sender, 0);
    NetChannelUpdate(&sender, 0, 30);
    std::vector<Bytes> sent = NetTestTake(server);
    ASSERT_EQ(sent.size(), 1u);
    Receive(&receiver, sent[0]);
    EXPECT_EQ(Deliver(&receiver), (std::vector<Bytes>{big}));
    NetChannelReset(&sender);
    EXPECT_EQ(sender.overflowed, 0);
    EXPECT_EQ(NetChannelQueue(&sender, big.data(), NET_CHANNEL_MAX_MESSAGE), 0);
}

// A message keyed by its first 8 bytes (id, sender) and a tag after them.
Bytes Keyed(int id, int from, int tag, int length = 20)
{
    Bytes m = NetTestInts({id, from, tag});
    m.resize(static_cast<size_t>(length), static_cast<uint8_t>(tag));
    return m;
}

TEST_F(NetChannelTest, ANewerCopyReplacesTheQueuedOneNotYetSent)
{
    const Bytes a = Keyed(1, 0, 1), b = Keyed(2, 0, 2);
    const Bytes x1 = Keyed(24, 7, 10), x2 = Keyed(24, 7, 11), x3 = Keyed(24, 7, 12);
    const Bytes other = Keyed(24, 8, 13), longer = Keyed(24, 7, 14, 900), filler = Keyed(3, 0, 15, 900);
    struct Step {
        const Bytes* message;
        bool latest;
        bool sendAfter; // the queue goes out after this one
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<const Bytes*> delivered;
    };
    const Case cases[] = {
        {"replaced in its place", {{&a, 0, 0}, {&x1, 1, 0}, {&b, 0, 0}, {&x2, 1, 0}, {&x3, 1, 0}}, {&a, &x3, &b}},
        {"another key kept", {{&x1, 1, 0}, {&other, 1, 0}, {&x2, 1, 0}}, {&x2, &other}},
        {"a sent copy stays", {{&x1, 1, 1}, {&x2, 1, 0}, {&x3, 1, 0}}, {&x1, &x3}},
        {"longer, in its place", {{&a, 0, 0}, {&x1, 1, 0}, {&b, 0, 0}, {&longer, 1, 0}}, {&a, &longer, &b}},
        // 900 more bytes do not fit the old copy's block: it goes, the new
        // one comes last.
        {"no room in its block",
         {{&a, 0, 0}, {&x1, 1, 0}, {&b, 0, 0}, {&filler, 0, 0}, {&longer, 1, 0}},
         {&a, &b, &filler, &longer}},
    };
    int now = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Bytes> sent;
        for (const Step& st : c.steps) {
            const int length = static_cast<int>(st.message->size());
            EXPECT_EQ(st.latest ? NetChannelQueueLatest(&sender, st.message->data(), length, 8)
                                : NetChannelQueue(&sender, st.message->data(), length),
                      0);
            if (st.sendAfter) {
                for (const Bytes& d : SendAt(now += 30))
                    sent.push_back(d);
            }
        }
        for (const Bytes& d : SendAt(now += 30))
            sent.push_back(d);
        for (const Bytes& d : sent)
            Receive(&receiver, d);
        std::vector<Bytes> want;
        for (const Bytes* m : c.delivered)
            want.push_back(*m);
        EXPECT_EQ(Deliver(&receiver), want);
        // Every block numbered in turn: nothing is missing in between.
        NetChannelSendAcks(&receiver);
        for (const Bytes& d : NetTestTake(client))
            Receive(&sender, d);
        EXPECT_EQ(sender.outgoing.length, 0);
    }
}

TEST_F(NetChannelTest, CountsClassedBytesUntilTheirBlocksAreAcknowledged)
{
    const Bytes chat = Message(100, 1), own = Message(1000, 2), data = Message(700, 3);
    NetChannelQueueAs(&sender, chat.data(), 100, 0);
    NetChannelQueue(&sender, own.data(), 1000);
    NetChannelQueueAs(&sender, chat.data(), 100, 0); // block 2 with the first
    NetChannelQueueAs(&sender, data.data(), 700, 1); // block 3
    NetChannelQueueAs(&sender, chat.data(), 100, 0); // block 3 too
    NetChannelQueueAs(&sender, chat.data(), 100, 5); // no such class: not counted
    EXPECT_EQ(sender.classBytes[0], 3 * 104);
    EXPECT_EQ(sender.classBytes[1], 704);
    const std::vector<Bytes> sent = SendAt(30);
    ASSERT_EQ(sent.size(), 1u); // block 3 waits for the next budget
    // Block 2 acknowledged: only block 3's bytes are held.
    Receive(&sender, NetTestInts({NET_PACKET_ACK, 2, -1}));
    EXPECT_EQ(sender.classBytes[0], 104);
    EXPECT_EQ(sender.classBytes[1], 704);
    Receive(&sender, NetTestInts({NET_PACKET_ACK, 3, -1}));
    EXPECT_EQ(sender.classBytes[0], 0);
    EXPECT_EQ(sender.classBytes[1], 0);
    NetChannelQueueAs(&sender, chat.data(), 100, 0);
    NetChannelReset(&sender);
    EXPECT_EQ(sender.classBytes[0], 0);
}

TEST_F(NetChannelTest, HoldsLaterBlocksUntilTheGapIsFilled)
{
    Bytes m2 = Message(10, 2), m3a = Message(20, 3), m3b = Message(30, 4), m4 = Message(40, 5);
    EXPECT_EQ(Receive(&receiver, Block(3, {m3a, m3b})), 0);
    EXPECT_EQ(Receive(&receiver, Block(4, {m4})), 0);
    EXPECT_TRUE(Deliver(&receiver).empty());
    // Repeats of stored, delivered and future blocks alike are acknowledged.
    EXPECT_EQ(Receive(&receiver, Block(4, {m4})), 0);
    EXPECT_EQ(Receive(&receiver, Block(2, {m2})), 0);
    EXPECT_EQ(Deliver(&receiver), (std::vector<Bytes>{m2, m3a, m3b, m4}));
    EXPECT_EQ(receiver.lastDelivered, 4);
    EXPECT_EQ(Receive(&receiver, Block(2, {m2})), 0);
    EXPECT_EQ(Receive(&receiver, Block(1, {m2})), 0);
    EXPECT_TRUE(Deliver(&receiver).empty());
    NetChannelSendAcks(&receiver);
    EXPECT_EQ(AckedNumbers(NetTestTake(client)), (std::vector<int32_t>{3, 4, 4, 2, 2, 1}));
    EXPECT_EQ(receiver.ackCount, 0);
}

TEST_F(NetChannelTest, DeliversPartlyReadBlocksOnce)
{
    Bytes a = Message(5, 1), b = Message(6, 2);
    Receive(&receiver, Block(2, {a, b}));
    uint8_t buf[NET_CHANNEL_MAX_MESSAGE];
    int length = -1;
    // A buffer too small for the next message leaves it in place.
    EXPECT_EQ(NetChannelNextMessage(&receiver, buf, 4, &length), 1);
    EXPECT_EQ(length, 0);
    ASSERT_EQ(NetChannelNextMessage(&receiver, buf, sizeof(buf), &length), 0);
    EXPECT_EQ(Bytes(buf, buf + length), a);
    EXPECT_EQ(receiver.lastDelivered, 1);
    // The same block again while half delivered is not stored twice.
    Receive(&receiver, Block(2, {a, b}));
    EXPECT_EQ(Deliver(&receiver), std::vector<Bytes>{b});
    EXPECT_EQ(receiver.lastDelivered, 2);
}

TEST_F(NetChannelTest, StoresAndAcknowledgesOnlyWithinTheWindow)
{
    const int32_t edge = 1 + NET_CHANNEL_WINDOW;
    Bytes m = Message(8, 1);
    Receive(&receiver, Block(edge + 1, {m}));
    Receive(&receiver, Block(INT32_MAX, {m}));
    EXPECT_EQ(receiver.incoming.length, 0);
    EXPECT_EQ(receiver.ackCount, 0);
    Receive(&receiver, Block(edge, {m}));
    EXPECT_GT(receiver.incoming.length, 0);
    NetChannelSendAcks(&receiver);
    EXPECT_EQ(AckedNumbers(NetTestTake(client)), std::vector<int32_t>{edge});
}

TEST_F(NetChannelTest, DamagedBlocksAreNeitherStoredNorAcknowledged)
{
    Bytes good = Block(2, {Message(8, 1)});
    Bytes overLong = good;
    overLong[8] = 9; // message length runs into the terminator and beyond
    Bytes tooLarge = NetTestInts({NET_PACKET_BLOCK, 2, NET_CHANNEL_MAX_MESSAGE + 1});
    tooLarge.resize(tooLarge.size() + NET_CHANNEL_MAX_MESSAGE + 1 + 4, 0xFF);
    struct Case {
        const char* label;
        Bytes datagram;
    };
    const Case cases[] = {
        {"no number", NetTestInts({NET_PACKET_BLOCK})},
        {"no terminator", Bytes(good.begin(), good.end() - 4)},
        {"message past the end", NetTestInts({NET_PACKET_BLOCK, 2, 100, 1, -1})},
        {"length beyond the datagram", overLong},
        {"negative length", NetTestInts({NET_PACKET_BLOCK, 2, -2, -1})},
        {"message too large for any block", tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(Receive(&receiver, c.datagram), 0);
        EXPECT_EQ(receiver.incoming.length, 0);
        EXPECT_EQ(receiver.ackCount, 0);
    }
    // Cipher padding after the terminator is ignored; an empty block is
    // passed over in order.
    Bytes padded = good;
    padded.insert(padded.end(), 4, 0x0A);
    Receive(&receiver, Block(3, {}));
    Receive(&receiver, padded);
    EXPECT_EQ(Deliver(&receiver), std::vector<Bytes>{Message(8, 1)});
    EXPECT_EQ(receiver.lastDelivered, 3);
}

TEST_F(NetChannelTest, HandsBackDatagramsThatAreNotItsOwn)
{
    for (const Bytes& d : {NetTestInts({NET_MSG_KEEPALIVE, 5}), NetTestInts({-1, NET_MSG_GETINFO}),
                           NetTestInts({NET_PACKET_LINK_BLOCK, 1}), Bytes{1, 2}, Bytes{}}) {
        BinBuffer r;
        BufReaderInit(&r, d.data(), static_cast<int>(d.size()));
        EXPECT_EQ(NetChannelReceive(&receiver, &r), 1);
        EXPECT_EQ(r.pos, 0);
    }
}

TEST_F(NetChannelTest, AcknowledgementsOfUnknownBlocksChangeNothing)
{
    Bytes m = Message(8, 1);
    for (int i = 0; i < 3; ++i) {
        NetChannelQueue(&sender, m.data(), 8);
        SendAt(30 * i); // blocks 2, 3, 4
    }
    const int before = sender.outgoing.length;
    Receive(&sender, NetTestInts({NET_PACKET_ACK, 1, 9, -7, INT32_MAX, -1}));
    Receive(&sender, NetTestInts({NET_PACKET_ACK, 3})); // no terminator: read to the end
    EXPECT_EQ(sender.outgoing.length, before - 24);
    // Only 2 and 4 are left; the newest block is found again.
    Bytes n = Message(4, 2);
    NetChannelQueue(&sender, n.data(), 4);
    std::vector<Bytes> sent = SendAt(860);
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 2);
    EXPECT_EQ(NetTestIntAt(sent[1], 4), 4);
    EXPECT_EQ(sent[2], Block(5, {n}));
}

TEST_F(NetChannelTest, SplitsLongAcknowledgementLists)
{
    Bytes m = Message(4, 1);
    for (int32_t n = 2; n < 402; ++n)
        Receive(&receiver, Block(n, {m}));
    NetChannelSendAcks(&receiver);
    std::vector<Bytes> acks = NetTestTake(client);
    ASSERT_EQ(acks.size(), 2u);
    EXPECT_EQ(acks[0].size(), 4u + 348 * 4 + 4);
    EXPECT_EQ(acks[1].size(), 4u + 52 * 4 + 4);
    std::vector<int32_t> numbers = AckedNumbers(acks);
    ASSERT_EQ(numbers.size(), 400u);
    EXPECT_EQ(numbers.front(), 2);
    EXPECT_EQ(numbers.back(), 401);
    NetChannelSendAcks(&receiver);
    EXPECT_TRUE(NetTestTake(client).empty());
}

TEST_F(NetChannelTest, ResendsAfterEightHundredMilliseconds)
{
    Bytes m = Message(8, 1);
    NetChannelQueue(&sender, m.data(), 8);
    EXPECT_EQ(SendAt(100).size(), 1u);
    EXPECT_TRUE(SendAt(899).empty());
    EXPECT_EQ(SendAt(900).size(), 1u);
    EXPECT_TRUE(SendAt(1690).empty());
    EXPECT_EQ(SendAt(1720).size(), 1u);
}

TEST_F(NetChannelTest, SendsNothingToASilentPeer)
{
    Bytes m = Message(8, 1);
    NetChannelQueue(&sender, m.data(), 8);
    NetChannelSetHeard(&sender, 0);
    EXPECT_EQ(NetChannelUpdate(&sender, 1001, 30), 1);
    EXPECT_TRUE(NetTestTake(server).empty());
    EXPECT_EQ(sender.budgetCarry, 0);
    EXPECT_EQ(NetChannelUpdate(&sender, 1000, 30), 0);
    EXPECT_EQ(NetTestTake(server).size(), 1u);
}

TEST_F(NetChannelTest, SpendsOnlyTheRateBudget)
{
    Bytes full = Message(NET_CHANNEL_MAX_MESSAGE, 1);
    for (int i = 0; i < 4; ++i)
        NetChannelQueue(&sender, full.data(), NET_CHANNEL_MAX_MESSAGE);
    // Each block costs 1400 of a tick's 1500; the rest is carried.
    EXPECT_EQ(SendAt(0).size(), 1u);
    EXPECT_EQ(sender.budgetCarry, 100);
    EXPECT_EQ(SendAt(30).size(), 1u);
    EXPECT_EQ(sender.budgetCarry, 200);
    EXPECT_EQ(SendAt(60).size(), 1u);
    EXPECT_EQ(sender.budgetCarry, 300);
    // The first block that would overrun the budget ends the walk, due or not.
    NetChannelSetHeard(&sender, 60);
    NetChannelUpdate(&sender, 60, 10); // 500 + 300 carried
    EXPECT_TRUE(NetTestTake(server).empty());
    EXPECT_EQ(sender.budgetCarry, 800);
    // Blocks that are not due cost nothing: the last one still goes out.
    // Odd rates carry the remainder of the division as whole bytes.
    sender.rate = 33333;
    NetChannelUpdate(&sender, 90, 30); // 999.99: 999 spendable, 990 carried
    std::vector<Bytes> sent = NetTestTake(server);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 5);
    EXPECT_EQ(sender.budgetCarry, 990 + (999 + 800) - 1400);
}

TEST_F(NetChannelTest, QuietConnectionsKeepTheirBudgetForDays)
{
    // Half a day of 30-ms ticks with nothing to send, in a few long steps.
    for (int day = 0; day < 4; ++day)
        NetChannelUpdate(&sender, 0, 43200000);
    EXPECT_GT(sender.budgetCarry, INT32_MAX);
    Bytes m = Message(8, 1);
    NetChannelQueue(&sender, m.data(), 8);
    EXPECT_EQ(SendAt(0).size(), 1u);
}

TEST_F(NetChannelTest, ResetStartsTheNumberingOverForAFreshPeer)
{
    Bytes m = Message(8, 1);
    NetChannelQueue(&sender, m.data(), 8);
    SendAt(0);
    Receive(&sender, Block(5, {m})); // a stray block of the old peer
    NetChannelReset(&sender);
    EXPECT_EQ(sender.outgoing.length, 0);
    EXPECT_EQ(sender.incoming.length, 0);
    EXPECT_EQ(sender.ackCount, 0);

    // The peer binds a fresh channel: both sides number from 2 again.
    ReliableChannel fresh = {};
    NetAddress toClient = receiver.peer;
    NetChannelInit(&fresh, server, &toClient);
    NetChannelQueue(&sender, m.data(), 8);
    std::vector<Bytes> sent = SendAt(30);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(NetTestIntAt(sent[0], 4), 2);
    Receive(&fresh, sent[0]);
    EXPECT_EQ(Deliver(&fresh), std::vector<Bytes>{m});
    Bytes other = Message(9, 2);
    Receive(&sender, Block(5, {other}));
    for (int32_t n = 2; n < 5; ++n)
        Receive(&sender, Block(n, {m}));
    EXPECT_EQ(Deliver(&sender), (std::vector<Bytes>{m, m, m, other}));
    NetChannelFree(&fresh);
}

TEST_F(NetChannelTest, LogsEveryBlockAndItsMessages)
{
    NetLogEnable();
    Bytes chat = NetTestInts({NET_MSG_CHAT, 1}), ping = NetTestInts({NET_MSG_SERVERPINGANSWER}),
          clock = NetTestInts({NET_MSG_CLOCK, 7});
    for (const Bytes* m : {&chat, &ping, &clock})
        NetChannelQueue(&sender, m->data(), static_cast<int>(m->size()));
    SendAt(0);
    Receive(&receiver, Block(2, {chat}));
    NetChannelSendAcks(&receiver);
    int count = 0;
    NetLogCount(&count);
    ASSERT_EQ(count, 5);
    const char* names[] = {"RELIABLE", "CHAT", "SERVERPINGANSWER", "CLOCK", "RELIABLE_ANSWER"};
    for (int i = 0; i < 5; ++i) {
        NetLogRecord r = {};
        NetLogGet(i, &r);
        EXPECT_STREQ(r.name, names[i]);
        EXPECT_EQ(r.channel, NET_CHANNEL_RELIABLE);
        EXPECT_EQ(r.direction, NET_DIR_SENT);
        EXPECT_EQ(r.value, 1);
        EXPECT_EQ(r.state, -1);
    }
    NetLogRecord block = {};
    NetLogGet(0, &block);
    EXPECT_EQ(block.blockCount, 1);
    EXPECT_EQ(block.blocks[0], 2);
}

// ---- over real sockets ----------------------------------------------------

// One end of a stream of numbered messages of mixed sizes: it queues while
// its backlog is small and checks that what it is handed is exactly the
// other end's next message.
struct StreamEnd {
    ReliableChannel ch = {};
    int socket = -1;
    int queued = 0;
    int delivered = 0;
    int wrong = 0;
};

int StreamLength(int index)
{
    if (index % 97 == 0)
        return NET_CHANNEL_MAX_MESSAGE;
    if (index % 13 == 0)
        return 300 + index % 500;
    return 4 + index % 61;
}

Bytes StreamMessage(int index)
{
    Bytes m = Message(StreamLength(index), index);
    memcpy(m.data(), &index, 4);
    return m;
}

void Tick(StreamEnd* end, int now, int total)
{
    uint8_t buf[NET_MAX_DATAGRAM];
    int n;
    while ((n = SockRecvDelayed(end->socket, buf, sizeof(buf))) != SOCK_RECV_NOTHING) {
        if (n <= 0)
            continue;
        BinBuffer r;
        BufReaderInit(&r, buf, n);
        ASSERT_EQ(NetChannelReceive(&end->ch, &r), 0);
    }
    NetChannelSendAcks(&end->ch);
    uint8_t msg[NET_CHANNEL_MAX_MESSAGE];
    int length = 0;
    while (NetChannelNextMessage(&end->ch, msg, sizeof(msg), &length) == 0) {
        if (Bytes(msg, msg + length) != StreamMessage(end->delivered))
            ++end->wrong;
        ++end->delivered;
    }
    while (end->queued < total && end->ch.outgoing.length < 6000) {
        Bytes m = StreamMessage(end->queued++);
        ASSERT_EQ(NetChannelQueue(&end->ch, m.data(), static_cast<int>(m.size())), 0);
    }
    NetChannelSetHeard(&end->ch, now);
    NetChannelUpdate(&end->ch, now, 30);
}

TEST(NetChannelLoopbackTest, DeliversEveryMessageOnceInOrderThroughLagAndLoss)
{
    NetInit(NET_BASE_PORT, 0);
    MthRandomSeed(4711);
    SockSetSimulation(200, 30);
    StreamEnd a, b;
    a.socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    b.socket = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GT(a.socket, 0);
    ASSERT_GT(b.socket, 0);
    NetAddress toA = NetTestLocalAddress(NetTestBoundPort(a.socket)),
               toB = NetTestLocalAddress(NetTestBoundPort(b.socket));
    NetChannelInit(&a.ch, a.socket, &toB);
    NetChannelInit(&b.ch, b.socket, &toA);

    const int total = 10000;
    int now = 0;
    // The clock is driven, not waited for: 30 simulated ms per tick. Once
    // both have everything, a while longer shows nothing more turns up.
    auto run = [&](int ticks, bool untilDone) {
        for (int tick = 0; tick < ticks && !(untilDone && a.delivered == total && b.delivered == total); ++tick) {
            now += 30;
            SockFlushDelayed(30);
            Tick(&a, now, total);
            Tick(&b, now, total);
        }
    };
    run(40000, true);
    run(100, false);
    EXPECT_EQ(a.delivered, total);
    EXPECT_EQ(b.delivered, total);
    EXPECT_EQ(a.wrong, 0);
    EXPECT_EQ(b.wrong, 0);
    NetChannelFree(&a.ch);
    NetChannelFree(&b.ch);
    NetShutdown();
}

} // namespace
