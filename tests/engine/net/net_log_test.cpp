/*
 * Checks the packet log: when it records a datagram, how it names and classifies what it sees, how
 * it turns a record into a text line and how much it keeps. The fixture starts the network layer
 * and opens a loopback socket, whose handle most tests pass to NetLogPacket with hand-built bytes,
 * so nothing has to be sent. Logging has to be enabled first, and records are then read back by
 * number through NetLogCount and NetLogGet. One test sends over real UDP sockets instead, to see
 * peer addresses and clock times end up in the lines.
 */
#include "engine/net/net_log.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "tests/engine/net/net_test_util.h"

namespace {

class NetLogTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        loop = SockOpen(0, SOCK_KIND_LOOPBACK);
    }
    void TearDown() override { NetShutdown(); }

    // Starts from -1, so a NetLogCount that wrote nothing would not pass for an empty log.
    int Count()
    {
        int n = -1;
        NetLogCount(&n);
        return n;
    }
    // On an empty log this asks for record -1, which NetLogGet refuses with 1, so the expectation
    // inside reports the mistake in the calling test.
    NetLogRecord Last()
    {
        NetLogRecord r = {};
        EXPECT_EQ(NetLogGet(Count() - 1, &r), 0);
        return r;
    }

    int loop = -1;
};

// The terminating zero is left out, so the vector's size is exactly the datagram length that the
// record should show.
std::vector<uint8_t> Text(const char* text)
{
    return std::vector<uint8_t>(text, text + strlen(text));
}

TEST_F(NetLogTest, OffUntilEnabled)
{
    std::vector<uint8_t> d = NetTestInts({NET_MSG_KEEPALIVE});
    // While logging is off the call answers 1 and the count stays at 0; once enabled, the same
    // call answers 0.
    EXPECT_EQ(NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_SENT, loop, d.data(), 4, 1, 0), 1);
    EXPECT_EQ(Count(), 0);
    NetLogRecord r;
    EXPECT_EQ(NetLogGet(0, &r), 1);
}

TEST_F(NetLogTest, NamesEveryKindOfDatagram)
{
    NetLogEnable();
    struct Case {
        const char* label;
        int channel;
        std::vector<uint8_t> data;
        const char* name; // null: no record
        int32_t kind;
        // Block numbers expected in the record. An acknowledgement's list ends at -1, so a 9 after
        // it is not taken, and a list of twelve is cut to its first ten.
        std::vector<int32_t> blocks;
    };
    // A recognised text word is expected with kind 0, while an unrecognised one keeps its first
    // four bytes read little-endian: "GETL" is 47 45 54 4c in hex, hence 0x4c544547. The same
    // bytes may be named differently by channel: a server ping on the live channel is just LIVE
    // with kind 0. Datagrams under four bytes hold no whole id and are expected as UNKNOWN with
    // kind 0.
    const Case cases[] = {
        {"connection request", NET_CHANNEL_SERVER, NetTestInts({-1, NET_MSG_CONNECTION, 5}), "CONNECTIONLESS", -1, {}},
        {"client entity stream", NET_CHANNEL_SERVER, NetTestInts({NET_MSG_CLIENT_DATA, 1}), nullptr, 0, {}},
        {"server entity stream", NET_CHANNEL_CLIENT, NetTestInts({NET_MSG_SERVER_DATA}), nullptr, 0, {}},
        {"server ping", NET_CHANNEL_CLIENT, NetTestInts({NET_MSG_SERVERPING, 100}), "SERVERPING", 37, {}},
        {"first id", NET_CHANNEL_CLIENT, NetTestInts({0}), "GETINFO", 0, {}},
        {"last id", NET_CHANNEL_MASTER, NetTestInts({58}), "NOP", 58, {}},
        {"channel block", NET_CHANNEL_RELIABLE, NetTestInts({0x3001, 42, NET_MSG_CHAT, -1}), "RELIABLE", 0x3001, {42}},
        {"truncated block", NET_CHANNEL_RELIABLE, NetTestInts({0x3001}), "RELIABLE", 0x3001, {}},
        {"channel ack",
         NET_CHANNEL_RELIABLE,
         NetTestInts({0x3002, 1, 2, 3, -1, 9}),
         "RELIABLE_ANSWER",
         0x3002,
         {1, 2, 3}},
        {"long ack",
         NET_CHANNEL_RELIABLE,
         NetTestInts({0x3002, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, -1}),
         "RELIABLE_ANSWER",
         0x3002,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"link block", NET_CHANNEL_RELIABLE, NetTestInts({0x2001, 4, -1}), "RELIABLE", 0x2001, {}},
        {"link ack", NET_CHANNEL_RELIABLE, NetTestInts({0x2002, 4}), "RELIABLE_ANSWER", 0x2002, {}},
        {"master ping", NET_CHANNEL_MASTER, Text("PING\n12345\n\n\n"), "PING", 0, {}},
        {"lower-case word", NET_CHANNEL_MASTER, Text("ping\n"), "ping", 0, {}},
        {"word without line end", NET_CHANNEL_MASTER, Text("HOSTED"), "HOSTED", 0, {}},
        {"other master word", NET_CHANNEL_MASTER, Text("GETLIST2\n"), "UNKNOWN", 0x4c544547, {}},
        {"id past the table", NET_CHANNEL_SERVER, NetTestInts({59}), "UNKNOWN", 59, {}},
        {"negative id", NET_CHANNEL_SERVER, NetTestInts({-2}), "UNKNOWN", -2, {}},
        {"huge id", NET_CHANNEL_SERVER, NetTestInts({0x7fffffff}), "UNKNOWN", 0x7fffffff, {}},
        {"short datagram", NET_CHANNEL_SERVER, {1, 0}, "UNKNOWN", 0, {}},
        {"empty datagram", NET_CHANNEL_SERVER, {}, "UNKNOWN", 0, {}},
        {"live link", NET_CHANNEL_LIVE, NetTestInts({NET_MSG_SERVERPING}), "LIVE", 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        int before = Count();
        // Zero is expected even for the entity streams, which leave no record, so the return value
        // does not tell whether one was added. The count taken before the call does.
        ASSERT_EQ(NetLogPacket(c.channel, NET_DIR_RECEIVED, loop, c.data.data(), static_cast<int>(c.data.size()), 0, 3),
                  0);
        if (!c.name) {
            EXPECT_EQ(Count(), before);
            continue;
        }
        ASSERT_EQ(Count(), before + 1);
        NetLogRecord r = Last();
        EXPECT_STREQ(r.name, c.name);
        EXPECT_EQ(r.kind, c.kind);
        EXPECT_EQ(r.channel, c.channel);
        EXPECT_EQ(r.length, static_cast<int>(c.data.size()));
        EXPECT_EQ(r.state, 3);
        // Must stop the test on a mismatch, since the loop below trusts this count when it indexes
        // the record's blocks.
        ASSERT_EQ(r.blockCount, static_cast<int>(c.blocks.size()));
        for (size_t i = 0; i < c.blocks.size(); ++i)
            EXPECT_EQ(r.blocks[i], c.blocks[i]);
    }
    // Valid numbers run from 0 to Count() - 1, so the first number outside each end is tried.
    NetLogRecord r;
    EXPECT_EQ(NetLogGet(-1, &r), 1);
    EXPECT_EQ(NetLogGet(Count(), &r), 1);
    EXPECT_EQ(NetMessageName(NET_MSG_COUNT), nullptr);
    EXPECT_EQ(NetMessageName(-1), nullptr);
    EXPECT_STREQ(NetMessageName(NET_MSG_KEEPALIVE), "KEEPALIVE");
}

TEST_F(NetLogTest, FormatsTheLogLine)
{
    NetLogRecord r = {};
    r.channel = NET_CHANNEL_RELIABLE;
    r.direction = NET_DIR_SENT;
    snprintf(r.name, sizeof(r.name), "RELIABLE");
    r.length = 24;
    // Packed form: a family byte, 0 for IPv4 and 1 for IPv6, then the address, then the port high
    // byte first. Here 0xd4, 0x26 is 212 * 256 + 38 = 54310. The IPv4 port follows its four
    // address bytes directly, and the rest of the array stays zero.
    const uint8_t four[NET_PACKED_ADDRESS_SIZE] = {0, 192, 0, 2, 1, 0xd4, 0x26};
    memcpy(r.peer, four, sizeof(four));
    r.value = 3;
    r.time = 123456;
    char line[NET_LOG_LINE_SIZE];
    // The second argument asks for the value in brackets, which appears on sent lines only: the
    // received lines below are formatted with 1 as well and show none, though the record still
    // holds 3.
    EXPECT_STREQ(NetLogFormatLine(&r, 1, line, sizeof(line)),
                 "reliable RELIABLE (24) >> [3] 192.0.2.1:54310 | 123456\n");
    EXPECT_STREQ(NetLogFormatLine(&r, 0, line, sizeof(line)), "reliable RELIABLE (24) >> 192.0.2.1:54310 | 123456\n");
    r.direction = NET_DIR_RECEIVED;
    r.channel = NET_CHANNEL_LAN;
    const uint8_t six[NET_PACKED_ADDRESS_SIZE] = {1, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0,    0,   0,
                                                  0, 0,    0,    0,    0,    0, 1, 0xd4, 0x26};
    memcpy(r.peer, six, sizeof(six));
    EXPECT_STREQ(NetLogFormatLine(&r, 1, line, sizeof(line)), "local RELIABLE (24) << [2001:db8::1]:54310 | 123456\n");
    memset(r.peer, 0, sizeof(r.peer));
    r.channel = NET_CHANNEL_LIVE;
    EXPECT_STREQ(NetLogFormatLine(&r, 1, line, sizeof(line)), "live RELIABLE (24) << 0.0.0.0:0 | 123456\n");
    // Whatever a record holds, the line stays inside its buffer.
    memset(r.name, 'x', sizeof(r.name));
    // The name now has no terminator, and the numbers are set to their longest printed forms: 11
    // characters for the lowest int, 20 for INT64_MIN. A line that still ends in its newline was
    // not cut short by the buffer.
    r.channel = 77;
    r.length = -2147483647 - 1;
    r.direction = NET_DIR_SENT;
    r.value = -2147483647 - 1;
    memset(r.peer, 0xff, sizeof(r.peer));
    r.peer[0] = 1;
    r.time = INT64_MIN;
    NetLogFormatLine(&r, 1, line, sizeof(line));
    EXPECT_EQ(line[strlen(line) - 1], '\n');
    char small[10];
    // Ten bytes leave room for nine characters and the terminator, so a longer line is truncated
    // but still terminated.
    EXPECT_EQ(strlen(NetLogFormatLine(&r, 1, small, sizeof(small))), 9u);
}

TEST_F(NetLogTest, RecordsPeersTimesAndALineForEveryPacket)
{
    NetLogEnable();
    // The log takes its times from the network clock, which moves only by NetTick here: 40 at the
    // send, 40 + 15 = 55 at the receive.
    NetTick(40);
    int server = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    int client = SockOpen(0, SOCK_KIND_UDP4_CIPHER);
    NetAddress serverAddress, clientAddress;
    SockParseAddress("127.0.0.1", &serverAddress);
    // Nothing has arrived yet, so this yields the server socket's own bound port. Despite its
    // name, clientAddress only carries that port into serverAddress.
    SockGetSender(server, &clientAddress);
    SockSetAddressPort(&serverAddress, SockGetAddressPort(&clientAddress));
    SockSetPeer(client, &serverAddress);
    std::vector<uint8_t> ping = NetTestInts({NET_MSG_SERVERPING, 5});
    ASSERT_EQ(SockSend(client, ping.data(), 8), 8);
    NetLogPacket(NET_CHANNEL_CLIENT, NET_DIR_SENT, client, ping.data(), 8, 1, 4);
    uint8_t buf[NET_MAX_DATAGRAM];
    // Delivery over a real socket may take a moment, so this waits. It must also come before the
    // server's log call, because the peer in that record is the sender of the datagram just
    // received.
    int n = RecvWait(server, buf, sizeof(buf));
    ASSERT_EQ(n, 8);
    NetTick(15);
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, server, buf, n, 0, 3);
    ASSERT_EQ(Count(), 2);
    std::vector<std::string> lines;
    for (int i = 0; i < Count(); ++i) {
        NetLogRecord r;
        ASSERT_EQ(NetLogGet(i, &r), 0);
        char line[NET_LOG_LINE_SIZE];
        // Copied into a string at once, as the line buffer lasts only for this pass of the loop.
        lines.push_back(NetLogFormatLine(&r, 1, line, sizeof(line)));
    }
    NetAddress clientPort;
    SockGetSender(client, &clientPort);
    std::string serverPort = std::to_string(SockGetAddressPort(&serverAddress));
    EXPECT_EQ(lines[0], "client SERVERPING (8) >> [1] 127.0.0.1:" + serverPort + " | 40\n");
    // The dual-stack server sees the IPv4 client in its IPv4-mapped form.
    EXPECT_EQ(lines[1], "server SERVERPING (8) << [::ffff:127.0.0.1]:" +
                            std::to_string(SockGetAddressPort(&clientPort)) + " | 55\n");
    // The loopback has no address to show.
    NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_SENT, loop, ping.data(), 8, 1, 0);
    EXPECT_EQ(memcmp(Last().peer, "\0\0\0\0\0\0", 6), 0);
}

} // namespace

namespace {

// A flood of datagrams keeps the log to its last NET_LOG_KEPT records, each
// still under its own number; the older ones are gone, and say so.
TEST_F(NetLogTest, AFloodKeepsOnlyTheNewestRecords)
{
    NetLogEnable();
    // The extra 5 keep the oldest surviving number, 2 * NET_LOG_KEPT + 5, from being a multiple of
    // the capacity.
    const int total = 3 * NET_LOG_KEPT + 5;
    for (int i = 0; i < total; ++i) {
        // Record 503, for example, is 4 + 503 % 500 = 7 bytes long, so a number that led to a
        // neighbouring record would show a wrong length.
        const std::vector<uint8_t> d(static_cast<size_t>(4 + i % 500), 0xEE); // junk, its length the mark
        ASSERT_EQ(NetLogPacket(NET_CHANNEL_SERVER, NET_DIR_RECEIVED, loop, d.data(), static_cast<int>(d.size()), 0, 0),
                  0);
    }
    // The count covers every packet logged since the start, not those still held, so numbers stay
    // valid as old records drop out.
    EXPECT_EQ(Count(), total);
    int first = -1;
    NetLogFirst(&first);
    EXPECT_EQ(first, total - NET_LOG_KEPT);
    NetLogRecord r;
    EXPECT_EQ(NetLogGet(0, &r), 1);
    EXPECT_EQ(NetLogGet(first - 1, &r), 1);
    // Both ends of the kept range and its middle are read; first - 1 above and total below are the
    // nearest numbers that must fail.
    for (int i : {first, first + 1, total - NET_LOG_KEPT / 2, total - 1}) {
        ASSERT_EQ(NetLogGet(i, &r), 0) << i;
        EXPECT_EQ(r.length, 4 + i % 500) << i;
    }
    EXPECT_EQ(NetLogGet(total, &r), 1);
}

} // namespace
