// The reliable layers' shared pieces: int32 fields little-endian whatever
// their sign, a send that aims the socket first, and a sent block logged whole
// and then message by message.
#include "engine/net/net_block.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "tests/engine/net/net_test_util.h"

namespace {

// Covers the int32 byte order, a send between two UDP sockets, and the records logged for a sent
// block. The first test works on plain byte arrays, while the other two run in a fixture that
// starts the net layer before each test and shuts it down afterwards. Block() builds the bytes
// that the logging test passes to NetLogSentBlock, and Count() reads back how many records exist.
TEST(NetBlockTest, Int32FieldsAreLittleEndianBothWays)
{
    struct Case {
        int32_t value;
        uint8_t bytes[4];
    };
    // 0x12345678 has four different bytes, so it exposes a swapped order that 0 and -1 would hide.
    const Case cases[] = {
        {0, {0, 0, 0, 0}},
        {1, {1, 0, 0, 0}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
        {INT32_MAX, {0xFF, 0xFF, 0xFF, 0x7F}},
        {INT32_MIN, {0, 0, 0, 0x80}},
    };
    for (const Case& c : cases) {
        uint8_t field[6] = {0xAA, 0, 0, 0, 0, 0xBB};
        NetStoreS32(field + 1, c.value);
        EXPECT_EQ(std::vector<uint8_t>(field + 1, field + 5), std::vector<uint8_t>(c.bytes, c.bytes + 4)) << c.value;
        EXPECT_EQ(field[0], 0xAA) << "no byte before the field is touched";
        EXPECT_EQ(field[5], 0xBB) << "no byte after the field is touched";
        // Loads from the hand-written bytes, not from field, so matching mistakes in store and
        // load cannot cancel out.
        EXPECT_EQ(NetLoadS32(c.bytes), c.value);
    }
}

class NetBlockNetTest : public testing::Test {
protected:
    void SetUp() override { NetInit(NET_BASE_PORT, 0); }
    void TearDown() override { NetShutdown(); }
    int Count()
    {
        // Starts at -1 so that a count left unwritten cannot pass for an empty log.
        int n = -1;
        NetLogCount(&n);
        return n;
    }
};

TEST_F(NetBlockNetTest, SendToPeerAimsTheSocketAndDelivers)
{
    const int a = SockOpen(0, SOCK_KIND_UDP4);
    const int b = SockOpen(0, SOCK_KIND_UDP4);
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Only the port of b's own address is used; the host part comes from the parsed 127.0.0.1.
    NetAddress bound;
    SockGetSender(b, &bound);
    NetAddress peer;
    ASSERT_EQ(SockParseAddress("127.0.0.1", &peer), 1);
    peer.port = bound.port;

    const NetTestBytes data = NetTestInts({NET_MSG_KEEPALIVE, 7});
    NetSendToPeer(a, &peer, data.data(), static_cast<int>(data.size()));
    uint8_t got[64];
    // Two int32 values make 8 bytes. The assertion stops the test before it compares an unfilled
    // buffer.
    ASSERT_EQ(RecvWait(b, got, sizeof(got)), 8);
    EXPECT_EQ(NetTestBytes(got, got + 8), data);
    NetAddress aimed;
    SockGetPeer(a, &aimed);
    EXPECT_EQ(SockAddressEquals(&aimed, &peer), 1);
}

// A block: kind, number, then {length, message} pairs closed by -1.
NetTestBytes Block(const std::vector<NetTestBytes>& messages)
{
    // The logging test's two messages give 8 + (4 + 4) + (4 + 16) + 4 = 40 bytes.
    NetTestBytes out = NetTestInts({NET_PACKET_BLOCK, 41});
    for (const NetTestBytes& m : messages) {
        const NetTestBytes length = NetTestInts({static_cast<int32_t>(m.size())});
        out.insert(out.end(), length.begin(), length.end());
        out.insert(out.end(), m.begin(), m.end());
    }
    const NetTestBytes end = NetTestInts({-1});
    out.insert(out.end(), end.begin(), end.end());
    return out;
}

TEST_F(NetBlockNetTest, SentBlockIsLoggedWholeThenEachMessage)
{
    const int loop = SockOpen(0, SOCK_KIND_LOOPBACK);
    const NetTestBytes block = Block({NetTestInts({NET_MSG_KEEPALIVE}), NetTestInts({NET_MSG_CHAT, 1, 2, 3})});

    // Off, nothing is recorded.
    NetLogSentBlock(loop, block.data(), static_cast<int>(block.size()), 3);
    EXPECT_EQ(Count(), 0);

    NetLogEnable();
    NetLogSentBlock(loop, block.data(), static_cast<int>(block.size()), 3);
    ASSERT_EQ(Count(), 3);
    struct Expect {
        int32_t kind;
        int32_t length;
    };
    // Message lengths leave out the 4-byte length field before each one: CHAT with three more ints
    // is 16, not 20.
    const Expect expect[] = {
        {NET_PACKET_BLOCK, static_cast<int32_t>(block.size())}, {NET_MSG_KEEPALIVE, 4}, {NET_MSG_CHAT, 16}};
    for (int i = 0; i < 3; i++) {
        NetLogRecord r = {};
        ASSERT_EQ(NetLogGet(i, &r), 0);
        EXPECT_EQ(r.channel, NET_CHANNEL_RELIABLE) << i;
        EXPECT_EQ(r.direction, NET_DIR_SENT) << i;
        EXPECT_EQ(r.kind, expect[i].kind) << i;
        EXPECT_EQ(r.length, expect[i].length) << i;
        // The value is the last argument given to NetLogSentBlock, repeated on the block's record
        // and its messages' records.
        EXPECT_EQ(r.value, 3) << i;
        EXPECT_EQ(r.state, -1) << i;
    }

    // A block of no messages is one record.
    const NetTestBytes empty = Block({});
    NetLogSentBlock(loop, empty.data(), static_cast<int>(empty.size()), 1);
    // The three earlier records remain, so one more makes four.
    EXPECT_EQ(Count(), 4);
}

} // namespace
