#include "engine/net/sock.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/mem.h"
#include "engine/core/set_values.h"
#include "engine/net/sock_cipher.h"
#include "engine/net/sock_sim.h"
#include "engine/platform/plat_socket.h"
#include "tests/engine/net/net_test_util.h"

namespace {

// The pair "-set name value" as start-up stores it; a null name stores none.
void SetCommandLine(const char* name, const char* value)
{
    SysClearSetValues();
    if (name)
        SysAddSetValue(name, value);
}

class SockTest : public testing::Test {
protected:
    void SetUp() override { SockInit(); }
    void TearDown() override
    {
        SockShutdown();
        SetCommandLine(nullptr, nullptr);
    }
};

NetAddress Parse(const char* text)
{
    NetAddress a;
    EXPECT_EQ(SockParseAddress(text, &a), 1) << text;
    return a;
}

std::string Format(const NetAddress& a)
{
    char text[NET_ADDRESS_TEXT_SIZE] = "unchanged";
    return SockFormatAddress(&a, text, sizeof(text));
}

NetAddress Loopback(int slot)
{
    NetAddress a = {};
    a.family = static_cast<uint16_t>(slot);
    a.loopback = SOCK_KIND_LOOPBACK;
    return a;
}

// Opens a socket of that kind on port 0 and aims it at the other's port on
// the given numeric address.
int OpenAimed(int kind, const char* host, int target)
{
    int h = SockOpen(0, kind);
    EXPECT_GT(h, 0);
    NetAddress to = Parse(host);
    SockSetAddressPort(&to, NetTestBoundPort(target));
    SockSetPeer(h, &to);
    return h;
}

// 127.0.0.1 on the socket's bound port, for a raw platform socket to send to.
PlatSockAddr PlatLoopbackTo(int socket)
{
    PlatSockAddr to = {};
    to.family = 4;
    to.ip[0] = 127;
    to.ip[3] = 1;
    to.port = NetTestBoundPort(socket);
    return to;
}

TEST_F(SockTest, ParsesAndFormatsAddressText)
{
    struct Case {
        const char* text;
        int ok;
        int family;
        int port;
        const char* formatted;
    };
    const Case cases[] = {
        {"10.0.0.1:54300", 1, NET_FAMILY_IPV4, 54300, "10.0.0.1:54300"},
        {"10.0.0.1", 1, NET_FAMILY_IPV4, 0, "10.0.0.1"},
        {"10.0.0.1:", 1, NET_FAMILY_IPV4, 0, "10.0.0.1"},
        {"10.0.0.1 trailing", 1, NET_FAMILY_IPV4, 0, "10.0.0.1"},
        {"255.255.255.255:65535", 1, NET_FAMILY_IPV4, 65535, "255.255.255.255:65535"},
        {"[2001:db8::1]:54300", 1, NET_FAMILY_IPV6, 54300, "[2001:db8::1]:54300"},
        {"2001:db8::1", 1, NET_FAMILY_IPV6, 0, "2001:db8::1"},
        {"[::1]", 1, NET_FAMILY_IPV6, 0, "::1"},
        {"::ffff:192.0.2.1", 1, NET_FAMILY_IPV6, 0, "::ffff:192.0.2.1"},
        {"256.0.0.1", 0, 0, 0, nullptr},
        {"10.0.0.1:70000", 0, 0, 0, nullptr},
        {"10.0.0", 0, 0, 0, nullptr},
        {"[2001:db8::1]x", 0, 0, 0, nullptr},
        {"[2001:db8::1]:70000", 0, 0, 0, nullptr},
        {"[2001:db8::1]:", 0, 0, 0, nullptr},
        {"[2001:db8::1", 0, 0, 0, nullptr},
        {"2001:db8::g", 0, 0, 0, nullptr},
        {"1:2:3:4:5:6:7:8:9", 0, 0, 0, nullptr},
        {"99999999999999999999.0.0.1", 0, 0, 0, nullptr},
        {"", 0, 0, 0, nullptr},
        {"[]", 0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NetAddress a;
        memset(&a, 0x5a, sizeof(a));
        ASSERT_EQ(SockParseAddress(c.text, &a), c.ok);
        if (c.ok) {
            EXPECT_EQ(a.family, c.family);
            EXPECT_EQ(SockGetAddressPort(&a), c.port);
            EXPECT_EQ(a.valid, 1);
            EXPECT_EQ(a.loopback, 0);
            EXPECT_EQ(Format(a), c.formatted);
        } else {
            // The failure address: 255.255.255.255, port 0, not valid.
            EXPECT_EQ(SockGetError(), SOCK_ERR_ADDRESS);
            EXPECT_EQ(a.family, NET_FAMILY_IPV4);
            EXPECT_EQ(Format(a), "255.255.255.255");
            EXPECT_EQ(a.valid, 0);
        }
    }
    NetAddress a;
    EXPECT_EQ(SockParseAddress(nullptr, &a), 0);
    EXPECT_EQ(SockGetError(), SOCK_ERR_NULL);
    EXPECT_EQ(Format(Loopback(1)), "unchanged");
    char small[8];
    NetAddress six = Parse("[2001:db8::1]:54300");
    EXPECT_STREQ(SockFormatAddress(&six, small, sizeof(small)), "[2001:d"); // cut, terminated
}

TEST_F(SockTest, ResolvesNamesAndNumericText)
{
    NetAddress a;
    ASSERT_EQ(SockResolveName("localhost:54300", &a), 1);
    EXPECT_EQ(a.valid, 1);
    EXPECT_EQ(SockGetAddressPort(&a), 54300);
    NetAddress home = Parse("127.0.0.1:54300");
    NetAddress home6 = Parse("[::1]:54300");
    EXPECT_TRUE(SockAddressEquals(&a, &home) || SockAddressEquals(&a, &home6));
    ASSERT_EQ(SockResolveName("[::1]:80", &a), 1);
    EXPECT_EQ(Format(a), "[::1]:80");
    ASSERT_EQ(SockResolveName("2001:db8::5", &a), 1);
    EXPECT_EQ(Format(a), "2001:db8::5");
    EXPECT_EQ(SockResolveName("localhost:port", &a), 0);
    EXPECT_EQ(Format(a), "255.255.255.255");
    EXPECT_EQ(SockResolveName(":80", &a), 0);
}

TEST_F(SockTest, ComparesAddresses)
{
    struct Case {
        NetAddress a, b;
        int equal;
    };
    const Case cases[] = {
        {Parse("192.0.2.1:5000"), Parse("[::ffff:192.0.2.1]:5000"), 1},
        {Parse("[::ffff:192.0.2.1]:5000"), Parse("192.0.2.1:5000"), 1},
        {Parse("192.0.2.1:5000"), Parse("192.0.2.1:5001"), 0},
        {Parse("192.0.2.1:5000"), Parse("192.0.2.2:5000"), 0},
        {Parse("[2001:db8::1]:5000"), Parse("[2001:db8::1]:5000"), 1},
        {Parse("[2001:db8::1]:5000"), Parse("[2001:db8::2]:5000"), 0},
        {Parse("0.0.0.1:5000"), Parse("[::1]:5000"), 0},
        {Loopback(0), Loopback(0), 1},
        {Loopback(0), Loopback(1), 0},
        {Loopback(0), Parse("0.0.0.0"), 0},
    };
    for (size_t i = 0; i < sizeof(cases) / sizeof(cases[0]); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SockAddressEquals(&cases[i].a, &cases[i].b), cases[i].equal);
    }
}

TEST_F(SockTest, PacksTheNineteenByteForm)
{
    const uint8_t four[NET_PACKED_ADDRESS_SIZE] = {0, 10, 0, 0, 1, 0xd4, 0x1c};
    const uint8_t six[NET_PACKED_ADDRESS_SIZE] = {1, 0x20, 0x01, 0x0d, 0xb8, 0, 0, 0,    0,   0,
                                                  0, 0,    0,    0,    0,    0, 1, 0xd4, 0x1c};
    struct Case {
        const char* text;
        const uint8_t* packed;
    };
    for (Case c : {Case{"10.0.0.1:54300", four}, Case{"[2001:db8::1]:54300", six}}) {
        SCOPED_TRACE(c.text);
        NetAddress a = Parse(c.text), back;
        uint8_t packed[NET_PACKED_ADDRESS_SIZE];
        memset(packed, 0xee, sizeof(packed));
        ASSERT_EQ(SockPackAddress(packed, &a), 1);
        EXPECT_EQ(memcmp(packed, c.packed, sizeof(packed)), 0);
        ASSERT_EQ(SockUnpackAddress(&back, c.packed), 1);
        EXPECT_EQ(back.valid, 1);
        EXPECT_EQ(SockAddressEquals(&back, &a), 1);
        uint8_t viaText[NET_PACKED_ADDRESS_SIZE];
        EXPECT_EQ(NetAddressEquals(viaText, c.text), 0);
        EXPECT_EQ(memcmp(viaText, c.packed, sizeof(viaText)), 0);
    }
    uint8_t bad[NET_PACKED_ADDRESS_SIZE] = {2, 10, 0, 0, 1};
    NetAddress a;
    memset(&a, 0x5a, sizeof(a));
    EXPECT_EQ(SockUnpackAddress(&a, bad), 0);
    NetAddress zero = {};
    EXPECT_EQ(memcmp(&a, &zero, sizeof(a)), 0);
    uint8_t untouched[NET_PACKED_ADDRESS_SIZE];
    memset(untouched, 0xee, sizeof(untouched));
    NetAddress loop = Loopback(0);
    EXPECT_EQ(SockPackAddress(untouched, &loop), 0);
    EXPECT_EQ(untouched[0], 0xee);
    uint8_t out[NET_PACKED_ADDRESS_SIZE];
    EXPECT_EQ(NetAddressEquals(out, "256.0.0.1"), 1);
    EXPECT_EQ(NetAddressEquals(out, "[::1]:70000"), 1);
}

TEST_F(SockTest, TableHoldsOneHundredSockets)
{
    std::vector<int> handles;
    for (int i = 0; i < SOCK_MAX; ++i) {
        int h = SockOpen(0, SOCK_KIND_UDP4);
        ASSERT_EQ(h, i + 1);
        handles.push_back(h);
    }
    EXPECT_EQ(SockOpen(0, SOCK_KIND_UDP4), -1);
    EXPECT_EQ(SockOpen(0, SOCK_KIND_LOOPBACK), -1);
    EXPECT_EQ(SockClose(7), 1);
    EXPECT_EQ(SockOpen(0, SOCK_KIND_UDP6_CIPHER), 7);
    EXPECT_EQ(SockClose(0), 0);
    EXPECT_EQ(SockClose(101), 0);
    EXPECT_EQ(SockGetError(), SOCK_ERR_BAD_HANDLE);
}

TEST_F(SockTest, RefusesBadKindsHandlesAndArguments)
{
    EXPECT_EQ(SockOpen(0, 18), -1);
    EXPECT_EQ(SockGetError(), SOCK_ERR_BAD_KIND);
    uint8_t data[8] = {};
    NetAddress a = {};
    EXPECT_EQ(SockSend(3, data, 8), -1);
    EXPECT_EQ(SockGetError(), SOCK_ERR_BAD_HANDLE);
    EXPECT_EQ(SockRecv(-1, data, 8), -1);
    EXPECT_EQ(SockSetPeer(100, &a), 0);
    EXPECT_EQ(SockGetSender(0, &a), 0);
    int h = SockOpen(0, SOCK_KIND_UDP6);
    ASSERT_GT(h, 0);
    EXPECT_EQ(SockSetPeer(h, nullptr), 0);
    EXPECT_EQ(SockGetError(), SOCK_ERR_NULL);
    EXPECT_EQ(SockSend(h, nullptr, 4), -1);
    std::vector<uint8_t> big(NET_MAX_DATAGRAM + 1);
    EXPECT_EQ(SockSend(h, big.data(), static_cast<int>(big.size())), -1);
    EXPECT_EQ(SockRecv(h, data, sizeof(data)), -1); // nothing waits
    // Binding a port that is taken fails as a socket error.
    EXPECT_EQ(SockOpen(NetTestBoundPort(h), SOCK_KIND_UDP6), -1);
    EXPECT_EQ(SockGetError(), SOCK_ERR_SOCKET);
}

TEST_F(SockTest, IPv4SocketsStartBroadcastingOnTheirOwnPort)
{
    int h = SockOpen(0, SOCK_KIND_UDP4_CIPHER);
    NetAddress peer;
    ASSERT_EQ(SockGetPeer(h, &peer), 1);
    EXPECT_EQ(Format(peer), "255.255.255.255:" + std::to_string(NetTestBoundPort(h)));
    EXPECT_EQ(SockSetPeerPort(h, 54310), 1);
    SockGetPeer(h, &peer);
    EXPECT_EQ(SockGetAddressPort(&peer), 54310);
}

TEST_F(SockTest, LoopbackJoinsServerAndClientInOrder)
{
    int server = SockOpen(0, SOCK_KIND_LOOPBACK);
    int client = SockOpen(0, SOCK_KIND_LOOPBACK);
    ASSERT_GT(server, 0);
    ASSERT_GT(client, 0);
    EXPECT_EQ(SockOpen(0, SOCK_KIND_LOOPBACK), -1); // both slots taken
    NetAddress toServer = Loopback(0), toClient = Loopback(1);
    SockSetPeer(client, &toServer);
    SockSetPeer(server, &toClient);
    // More than the queue's first room, to make it grow.
    for (int i = 0; i < 5; ++i) {
        uint8_t d[3] = {static_cast<uint8_t>(i), 1, 2};
        ASSERT_EQ(SockSend(client, d, sizeof(d)), 3);
    }
    uint8_t buf[NET_MAX_DATAGRAM];
    for (int i = 0; i < 5; ++i) {
        ASSERT_EQ(SockRecv(server, buf, sizeof(buf)), 3);
        EXPECT_EQ(buf[0], i);
        NetAddress from;
        SockGetSender(server, &from);
        EXPECT_EQ(SockAddressEquals(&from, &toClient), 1);
    }
    EXPECT_EQ(SockRecv(server, buf, sizeof(buf)), -1);
    ASSERT_EQ(SockSend(server, "ok", 2), 2);
    ASSERT_EQ(SockRecv(client, buf, sizeof(buf)), 2);
    NetAddress from;
    SockGetSender(client, &from);
    EXPECT_EQ(SockAddressEquals(&from, &toServer), 1);
    // A closed slot takes nothing, and the next loopback open gets it back.
    EXPECT_EQ(SockClose(server), 1);
    EXPECT_EQ(SockSend(client, "x", 1), -1);
    int again = SockOpen(0, SOCK_KIND_LOOPBACK);
    ASSERT_GT(again, 0);
    EXPECT_EQ(SockSend(client, "y", 1), 1);
    EXPECT_EQ(SockRecv(again, buf, sizeof(buf)), 1);
    EXPECT_EQ(buf[0], 'y');
    int64_t received, sent;
    SockGetTraffic(&received, &sent);
    EXPECT_EQ(sent, 5 * 3 + 2 + 1);
    EXPECT_EQ(received, 5 * 3 + 2 + 1);
}

// One enciphered exchange each way between two sockets of the given kinds.
void ExpectCipherExchange(int kindA, const char* hostOfB, int kindB, const char* hostOfA)
{
    int b = SockOpen(0, kindB);
    ASSERT_GT(b, 0);
    int a = OpenAimed(kindA, hostOfB, b);
    const char msg[] = "GETINFO and a few more bytes";
    ASSERT_EQ(SockSend(a, msg, sizeof(msg)), static_cast<int>(sizeof(msg)));
    char buf[NET_MAX_DATAGRAM];
    int n = RecvWait(b, buf, sizeof(buf));
    ASSERT_EQ(n, (static_cast<int>(sizeof(msg)) + 7) / 8 * 8);
    EXPECT_EQ(memcmp(buf, msg, sizeof(msg)), 0);
    // Answer the sender as it was seen.
    NetAddress from, expected = Parse(hostOfA);
    SockGetSender(b, &from);
    SockSetAddressPort(&expected, NetTestBoundPort(a));
    EXPECT_EQ(SockAddressEquals(&from, &expected), 1);
    SockSetPeer(b, &from);
    ASSERT_EQ(SockSend(b, "answer!!", 8), 8);
    ASSERT_EQ(RecvWait(a, buf, sizeof(buf)), 8);
    EXPECT_EQ(memcmp(buf, "answer!!", 8), 0);
    SockClose(a);
    SockClose(b);
}

TEST_F(SockTest, EnciphersOverIPv4)
{
    ExpectCipherExchange(SOCK_KIND_UDP4_CIPHER, "127.0.0.1", SOCK_KIND_UDP4_CIPHER, "127.0.0.1");
}

TEST_F(SockTest, EnciphersOverIPv6)
{
    ExpectCipherExchange(SOCK_KIND_UDP6_CIPHER, "::1", SOCK_KIND_UDP6_CIPHER, "::1");
}

TEST_F(SockTest, IPv4PeerReachesDualStackSocket)
{
    ExpectCipherExchange(SOCK_KIND_UDP4_CIPHER, "127.0.0.1", SOCK_KIND_UDP6_CIPHER, "127.0.0.1");
    // And a dual-stack socket sends to a plain IPv4 address.
    ExpectCipherExchange(SOCK_KIND_UDP6_CIPHER, "127.0.0.1", SOCK_KIND_UDP4_CIPHER, "::ffff:127.0.0.1");
}

TEST_F(SockTest, PadsEncipheredDatagramsWithLineFeeds)
{
    int plain = SockOpen(0, SOCK_KIND_UDP6);
    int cipher = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    int sender = OpenAimed(SOCK_KIND_UDP6_CIPHER, "::1", plain);
    BlowfishContext ctx;
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
    uint8_t buf[NET_MAX_DATAGRAM];
    // On the wire: 13 bytes go out as 16, the last 3 of them 0x0A; 16 as 16;
    // an empty datagram as nothing at all.
    ASSERT_EQ(SockSend(sender, "thirteen byte", 13), 13);
    ASSERT_EQ(RecvWait(plain, buf, sizeof(buf)), 16);
    BfDecipherBlocks(&ctx, buf, 16);
    EXPECT_EQ(memcmp(buf, "thirteen byte\n\n\n", 16), 0);
    ASSERT_EQ(SockSend(sender, "sixteen bytes!!!", 16), 16);
    ASSERT_EQ(RecvWait(plain, buf, sizeof(buf)), 16);
    EXPECT_NE(memcmp(buf, "sixteen bytes!!!", 16), 0);
    int64_t sentBefore, sentAfter;
    SockGetTraffic(nullptr, &sentBefore);
    EXPECT_EQ(SockSend(sender, "", 0), 0);
    SockGetTraffic(nullptr, &sentAfter);
    EXPECT_EQ(sentAfter, sentBefore);
    // A plain socket sends byte for byte, and the enciphered receiver keeps
    // the padding at the end of what it delivers.
    NetAddress to = Parse("::1");
    SockSetAddressPort(&to, NetTestBoundPort(cipher));
    SockSetPeer(sender, &to);
    ASSERT_EQ(SockSend(sender, "thirteen byte", 13), 13);
    ASSERT_EQ(RecvWait(cipher, buf, sizeof(buf)), 16);
    EXPECT_EQ(memcmp(buf, "thirteen byte\n\n\n", 16), 0);
    // Each socket's share of the totals, padded as on the wire.
    int64_t in = -1, out = -1;
    int largest = -1;
    EXPECT_EQ(SockGetSocketTraffic(sender, &in, &out, &largest), 1);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 48);
    EXPECT_EQ(largest, 16);
    EXPECT_EQ(SockGetSocketTraffic(plain, &in, &out, &largest), 1);
    EXPECT_EQ(in, 32);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(SockGetSocketTraffic(cipher, &in, &out, &largest), 1);
    EXPECT_EQ(in, 16);
    EXPECT_EQ(SockGetSocketTraffic(99, &in, &out, &largest), 0);
    EXPECT_EQ(in + out + largest, 0);
}

TEST_F(SockTest, DropsAndCountsMalformedDatagrams)
{
    int cipher = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GT(cipher, 0);
    int fd;
    uint16_t rawPort;
    ASSERT_EQ(PlatSockOpenUdp(4, 0, &fd, &rawPort), 0);
    const PlatSockAddr to = PlatLoopbackTo(cipher);
    std::vector<uint8_t> big(NET_MAX_DATAGRAM + 8, 0);
    uint8_t odd[13] = {};
    uint8_t good[16];
    memcpy(good, "sixteen bytes!!!", 16);
    BlowfishContext ctx;
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
    BfEncipherBlocks(&ctx, good, 16);
    ASSERT_EQ(PlatSockSendTo(fd, odd, sizeof(odd), &to), 13);
    ASSERT_EQ(PlatSockSendTo(fd, big.data(), static_cast<int>(big.size()), &to), static_cast<int>(big.size()));
    ASSERT_EQ(PlatSockSendTo(fd, odd, 0, &to), 0);
    ASSERT_EQ(PlatSockSendTo(fd, good, 16, &to), 16);
    // The good datagram comes through in the same receive that passes over
    // the three bad ones.
    uint8_t buf[NET_MAX_DATAGRAM];
    int n = -1;
    for (int i = 0; i < 2000 && n < 0; ++i) {
        n = SockRecv(cipher, buf, sizeof(buf));
        if (n < 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(n, 16);
    EXPECT_EQ(memcmp(buf, "sixteen bytes!!!", 16), 0);
    EXPECT_EQ(SockGetDroppedCount(), 3);
    int64_t received;
    SockGetTraffic(&received, nullptr);
    EXPECT_EQ(received, 13 + static_cast<int64_t>(big.size()) + 16);
    PlatSockClose(fd);
}

// A receive loop ends only when nothing waits: the answers besides a
// datagram tell a run of malformed ones too long for one call, and a
// datagram the lag simulation lost, from a socket with nothing left.
TEST_F(SockTest, AReceiveTellsMalformedAndLostFromNothing)
{
    const int h = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    ASSERT_GT(h, 0);
    int fd;
    uint16_t rawPort;
    ASSERT_EQ(PlatSockOpenUdp(4, 0, &fd, &rawPort), 0);
    const PlatSockAddr to = PlatLoopbackTo(h);
    uint8_t good[8];
    memcpy(good, "eight!!!", 8);
    BlowfishContext ctx;
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
    BfEncipherBlocks(&ctx, good, 8);
    struct Case {
        const char* what;
        int empties;
        bool datagram; // one good datagram after the empties
        int lossPercent;
        std::vector<int> want; // the answers up to nothing, a run of one kind as one
    };
    const Case cases[] = {
        {"nothing", 0, false, 0, {SOCK_RECV_NOTHING}},
        {"one empty alone", 1, false, 0, {SOCK_RECV_NOTHING}},
        {"empties before a datagram", 3, true, 0, {8, SOCK_RECV_NOTHING}},
        {"more empties than one call passes over", 150, true, 0, {SOCK_RECV_MALFORMED, 8, SOCK_RECV_NOTHING}},
        {"a datagram the simulation loses", 0, true, 100, {SOCK_RECV_SIM_LOST, SOCK_RECV_NOTHING}},
        {"an empty one under full loss", 1, false, 100, {SOCK_RECV_NOTHING}},
        {"nothing under full loss", 0, false, 100, {SOCK_RECV_NOTHING}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int64_t dropped = SockGetDroppedCount();
        for (int i = 0; i < c.empties; ++i)
            ASSERT_EQ(PlatSockSendTo(fd, good, 0, &to), 0);
        if (c.datagram) {
            ASSERT_EQ(PlatSockSendTo(fd, good, 8, &to), 8);
        }
        SockSetSimulation(0, c.lossPercent);
        std::vector<int> got;
        uint8_t buf[NET_MAX_DATAGRAM];
        for (int call = 0; call < 20 && (got.empty() || got.back() != SOCK_RECV_NOTHING); ++call) {
            const int n = SockRecv(h, buf, sizeof(buf));
            if (got.empty() || got.back() != n || n > 0)
                got.push_back(n);
        }
        SockSetSimulation(0, 0);
        EXPECT_EQ(got, c.want);
        EXPECT_EQ(SockGetDroppedCount() - dropped, c.empties);
    }
    PlatSockClose(fd);
}

// Everything waiting on a socket, as text, within about two seconds once
// the first came; want stops early.
std::vector<std::string> Drain(int handle, size_t want)
{
    std::vector<std::string> got;
    char buf[NET_MAX_DATAGRAM];
    for (int i = 0; i < 2000 && got.size() < want; ++i) {
        int n = SockRecv(handle, buf, sizeof(buf));
        if (n > 0)
            got.emplace_back(buf, strnlen(buf, static_cast<size_t>(n)));
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return got;
}

// Nothing waits: loopback UDP has delivered a datagram by the time its send
// returns.
void ExpectNothingWaits(int handle)
{
    char buf[NET_MAX_DATAGRAM];
    EXPECT_EQ(SockRecv(handle, buf, sizeof(buf)), -1);
}

int sHookCalls;
// The first call finds the send buffer full.
int FullOnce(int, int)
{
    return ++sHookCalls == 1 ? -EAGAIN : 0;
}
// The system takes one datagram per call.
int OneAtATime(int, int)
{
    ++sHookCalls;
    return 1;
}

TEST_F(SockTest, HeldSendsLeaveTogetherInOrderAtTheFlush)
{
    int r4 = SockOpen(0, SOCK_KIND_UDP4_CIPHER);
    int r6 = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    int s = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    const uint16_t senderPort = NetTestBoundPort(s);
    NetAddress to4 = Parse("127.0.0.1"), to6 = Parse("::1"), nowhere = Parse("::1");
    SockSetAddressPort(&to4, NetTestBoundPort(r4));
    SockSetAddressPort(&to6, NetTestBoundPort(r6));
    ASSERT_EQ(SockHoldSends(s), 1);
    for (int i = 0; i < 6; ++i) {
        const std::string text = "held " + std::to_string(i);
        SockSetPeer(s, i == 3 ? &nowhere : i % 2 ? &to6 : &to4);
        // Port 0 is refused by the system, but only at the flush.
        EXPECT_EQ(SockSend(s, text.c_str(), static_cast<int>(text.size()) + 1), static_cast<int>(text.size()) + 1);
    }
    ExpectNothingWaits(r4);
    ExpectNothingWaits(r6);
    int64_t in = 0, out = 0;
    int largest = 0;
    SockGetSocketTraffic(s, &in, &out, &largest);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(SockFlushSends(s), 1); // the one to port 0, lost alone
    EXPECT_EQ(Drain(r4, 3), (std::vector<std::string>{"held 0", "held 2", "held 4"}));
    NetAddress from;
    SockGetSender(r4, &from);
    EXPECT_EQ(SockGetAddressPort(&from), senderPort);
    EXPECT_EQ(Drain(r6, 2), (std::vector<std::string>{"held 1", "held 5"}));
    SockGetSocketTraffic(s, &in, &out, &largest);
    EXPECT_EQ(out, 5 * 8);
    EXPECT_EQ(largest, 8);
    // The hold is over: the next send goes at once.
    SockSetPeer(s, &to4);
    ASSERT_EQ(SockSend(s, "now", 4), 4);
    EXPECT_EQ(Drain(r4, 1), std::vector<std::string>{"now"});
    EXPECT_EQ(SockFlushSends(s), 0);

    // A long hold sends each full batch of 64 without waiting for the flush.
    SockHoldSends(s);
    for (int i = 0; i < 70; ++i)
        ASSERT_EQ(SockSend(s, "many", 5), 5);
    EXPECT_EQ(Drain(r4, 64).size(), 64u);
    ExpectNothingWaits(r4);
    EXPECT_EQ(SockFlushSends(s), 0);
    EXPECT_EQ(Drain(r4, 6).size(), 6u);
    // Closing sends what waits.
    SockHoldSends(s);
    ASSERT_EQ(SockSend(s, "last", 5), 5);
    EXPECT_EQ(SockClose(s), 1);
    EXPECT_EQ(Drain(r4, 1), std::vector<std::string>{"last"});
    EXPECT_EQ(SockFlushSends(s), 0);
    // A loopback socket and bad handles take no hold.
    int loop = SockOpen(0, SOCK_KIND_LOOPBACK);
    EXPECT_EQ(SockHoldSends(loop), 1);
    NetAddress self = Loopback(0);
    SockSetPeer(loop, &self);
    ASSERT_EQ(SockSend(loop, "loop", 5), 5);
    EXPECT_EQ(Drain(loop, 1), std::vector<std::string>{"loop"});
    EXPECT_EQ(SockHoldSends(0), 0);
    EXPECT_EQ(SockFlushSends(SOCK_MAX + 1), 0);
}

TEST_F(SockTest, AHeldDatagramTheSystemRefusesIsLostAlone)
{
    int r = SockOpen(0, SOCK_KIND_UDP4);
    int s = OpenAimed(SOCK_KIND_UDP4, "127.0.0.1", r);
    const std::vector<std::string> all = {"a", "b", "c", "d"};
    struct Case {
        PlatSockSendHook hook;
        int lost;
        int calls;
        std::vector<std::string> arrived;
    };
    const Case cases[] = {
        {FullOnce, 1, 2, {"b", "c", "d"}},        // EAGAIN on the first call
        {OneAtATime, 0, 4, {"a", "b", "c", "d"}}, // a short batch goes on from there
    };
    for (const Case& c : cases) {
        SockHoldSends(s);
        for (const std::string& text : all)
            SockSend(s, text.c_str(), 2);
        sHookCalls = 0;
        PlatSockSetSendHook(c.hook);
        EXPECT_EQ(SockFlushSends(s), c.lost);
        PlatSockSetSendHook(nullptr);
        EXPECT_EQ(sHookCalls, c.calls);
        EXPECT_EQ(Drain(r, c.arrived.size()), c.arrived);
        ExpectNothingWaits(r);
    }
    int64_t in = 0, out = 0;
    int largest = 0;
    SockGetSocketTraffic(s, &in, &out, &largest);
    EXPECT_EQ(out, 7 * 2);
}

TEST_F(SockTest, ReceiveBatchesKeepEachDatagramsSender)
{
    int r = SockOpen(0, SOCK_KIND_UDP6_CIPHER);
    int s4 = OpenAimed(SOCK_KIND_UDP4_CIPHER, "127.0.0.1", r);
    int s6 = OpenAimed(SOCK_KIND_UDP6_CIPHER, "::1", r);
    NetAddress senders[2] = {NetTestLocalAddress(NetTestBoundPort(s4)), Parse("::1")};
    SockSetAddressPort(&senders[1], NetTestBoundPort(s6));
    int raw;
    uint16_t rawPort;
    ASSERT_EQ(PlatSockOpenUdp(4, 0, &raw, &rawPort), 0);
    const PlatSockAddr to = PlatLoopbackTo(r);
    // Forty from two senders, more than the first batches hold, with cut and
    // half-block datagrams from a third in between.
    std::vector<uint8_t> tooLong(1500, 0);
    const uint8_t odd[13] = {};
    int malformed = 0;
    for (int i = 0; i < 40; ++i) {
        const std::string text = std::to_string(i % 2) + ":" + std::to_string(i);
        ASSERT_EQ(SockSend(i % 2 ? s6 : s4, text.c_str(), static_cast<int>(text.size()) + 1),
                  static_cast<int>(text.size()) + 1);
        if (i % 9 == 4) {
            ASSERT_EQ(PlatSockSendTo(raw, tooLong.data(), static_cast<int>(tooLong.size()), &to), 1500);
            ASSERT_EQ(PlatSockSendTo(raw, odd, sizeof(odd), &to), 13);
            malformed += 2;
        }
    }
    int next[2] = {0, 1};
    char buf[NET_MAX_DATAGRAM];
    for (int i = 0; i < 40; ++i) {
        ASSERT_GT(RecvWait(r, buf, sizeof(buf)), 0) << i;
        const int who = buf[0] - '0';
        ASSERT_TRUE(who == 0 || who == 1) << buf;
        EXPECT_EQ(std::string(buf), std::to_string(who) + ":" + std::to_string(next[who]));
        next[who] += 2;
        NetAddress from;
        SockGetSender(r, &from);
        EXPECT_EQ(SockAddressEquals(&from, &senders[who]), 1) << buf;
    }
    ExpectNothingWaits(r);
    EXPECT_EQ(SockGetDroppedCount(), malformed);
    // A datagram longer than the caller's room is cut to it.
    ASSERT_EQ(SockSend(s4, "0123456789abcdef", 16), 16);
    EXPECT_EQ(RecvWait(r, buf, 5), 5);
    EXPECT_EQ(memcmp(buf, "01234", 5), 0);
    PlatSockClose(raw);
}

TEST_F(SockTest, ReceivesOneByOneWhenTheBatchHasNoMemory)
{
    int r = SockOpen(0, SOCK_KIND_UDP4);
    int s = OpenAimed(SOCK_KIND_UDP4, "127.0.0.1", r);
    MemFailAfter(0);
    for (const char* text : {"one", "two", "three"})
        SockSend(s, text, static_cast<int>(strlen(text)) + 1);
    std::vector<std::string> got = Drain(r, 3);
    MemFailAfter(-1);
    EXPECT_EQ(got, (std::vector<std::string>{"one", "two", "three"}));
    // Nor does a hold without memory lose anything: the sends go one by one.
    MemFailAfter(0);
    EXPECT_EQ(SockHoldSends(s), 1);
    SockSend(s, "four", 5);
    MemFailAfter(-1);
    EXPECT_EQ(Drain(r, 1), std::vector<std::string>{"four"});
    EXPECT_EQ(SockFlushSends(s), 0);
}

TEST_F(SockTest, KeySettingChangesTheCipher)
{
    const char* key = "Another deployment's own key 32!";
    ASSERT_EQ(SockCheckKey(key), 0);
    SetCommandLine("NetKey", key);
    SockInit();
    int plain = SockOpen(0, SOCK_KIND_UDP4);
    int sender = OpenAimed(SOCK_KIND_UDP4_CIPHER, "127.0.0.1", plain);
    ASSERT_EQ(SockSend(sender, "8 bytes!", 8), 8);
    uint8_t buf[NET_MAX_DATAGRAM];
    ASSERT_EQ(RecvWait(plain, buf, sizeof(buf)), 8);
    BlowfishContext ctx;
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(key), SOCK_KEY_LENGTH);
    BfDecipherBlocks(&ctx, buf, 8);
    EXPECT_EQ(memcmp(buf, "8 bytes!", 8), 0);
    // A malformed key falls back to the built-in one.
    SetCommandLine("netkey", "too short");
    SockInit();
    plain = SockOpen(0, SOCK_KIND_UDP4);
    sender = OpenAimed(SOCK_KIND_UDP4_CIPHER, "127.0.0.1", plain);
    ASSERT_EQ(SockSend(sender, "8 bytes!", 8), 8);
    ASSERT_EQ(RecvWait(plain, buf, sizeof(buf)), 8);
    BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
    BfDecipherBlocks(&ctx, buf, 8);
    EXPECT_EQ(memcmp(buf, "8 bytes!", 8), 0);
}

TEST_F(SockTest, LocalAddressesAreThisMachinesOwn)
{
    int count = 0;
    const NetAddress* local = SockGetLocalAddresses(&count);
    ASSERT_GE(count, 1);
    ASSERT_LE(count, SOCK_MAX_LOCAL_ADDRESSES);
    for (int i = 0; i < count; ++i) {
        EXPECT_EQ(local[i].valid, 1);
        EXPECT_EQ(SockGetAddressPort(&local[i]), 0);
    }
    // The first one reaches this machine.
    int receiver = SockOpen(0, SOCK_KIND_UDP6);
    int sender = SockOpen(0, SOCK_KIND_UDP6);
    NetAddress to = local[0];
    SockSetAddressPort(&to, NetTestBoundPort(receiver));
    SockSetPeer(sender, &to);
    ASSERT_EQ(SockSend(sender, "here", 4), 4);
    char buf[16];
    EXPECT_EQ(RecvWait(receiver, buf, sizeof(buf)), 4);
}

} // namespace

TEST_F(SockTest, PendingEndsWithAShortBatchHandedOut)
{
    int r = SockOpen(0, SOCK_KIND_UDP4);
    int s = OpenAimed(SOCK_KIND_UDP4, "127.0.0.1", r);
    EXPECT_EQ(SockRecvPending(r), 1); // never asked: anything may wait
    for (const char* text : {"one", "two", "three"})
        SockSend(s, text, static_cast<int>(strlen(text)) + 1);
    char buf[NET_MAX_DATAGRAM];
    ASSERT_GT(RecvWait(r, buf, sizeof(buf)), 0);
    EXPECT_EQ(SockRecvPending(r), 1); // two more in hand
    ASSERT_GT(SockRecv(r, buf, sizeof(buf)), 0);
    ASSERT_GT(SockRecv(r, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "three");
    EXPECT_EQ(SockRecvPending(r), 0);
    // It only tells: a receive still asks the system.
    SockSend(s, "four", 5);
    ASSERT_GT(RecvWait(r, buf, sizeof(buf)), 0);
    EXPECT_STREQ(buf, "four");
    // A loopback socket, whose queue costs nothing to ask, and a bad handle.
    EXPECT_EQ(SockRecvPending(SockOpen(0, SOCK_KIND_LOOPBACK)), 1);
    EXPECT_EQ(SockRecvPending(999), 1);
}

// A flood between two reads (a slow client's frame, a crowd's burst at a
// server) is held whole with the datagrams behind it: the socket asks for a
// buffer far past the system's default of about 200 KB, which held a few
// hundred empty datagrams and then dropped everything after them.
TEST_F(SockTest, AFloodBetweenTwoReadsLeavesTheDatagramsBehindIt)
{
    for (int kind : {SOCK_KIND_UDP6_CIPHER, SOCK_KIND_UDP4_CIPHER}) {
        SCOPED_TRACE(kind);
        const int h = SockOpen(0, kind);
        ASSERT_GT(h, 0);
        EXPECT_GE(SockGetReceiveBuffer(h), SOCK_RECEIVE_BUFFER);
        int fd;
        uint16_t rawPort;
        ASSERT_EQ(PlatSockOpenUdp(4, 0, &fd, &rawPort), 0);
        const PlatSockAddr to = PlatLoopbackTo(h);
        uint8_t good[16];
        memcpy(good, "sixteen bytes!!!", 16);
        BlowfishContext ctx;
        BfInit(&ctx, reinterpret_cast<const uint8_t*>(SOCK_DEFAULT_KEY), SOCK_KEY_LENGTH);
        BfEncipherBlocks(&ctx, good, 16);
        const int flood = 4000;
        for (int i = 0; i < flood; ++i)
            ASSERT_EQ(PlatSockSendTo(fd, good, 0, &to), 0);
        ASSERT_EQ(PlatSockSendTo(fd, good, 16, &to), 16);
        uint8_t buf[NET_MAX_DATAGRAM];
        int n = SOCK_RECV_NOTHING;
        for (int i = 0; i < 200 && n <= 0; ++i)
            n = SockRecv(h, buf, sizeof(buf));
        ASSERT_EQ(n, 16);
        EXPECT_EQ(memcmp(buf, "sixteen bytes!!!", 16), 0);
        PlatSockClose(fd);
        SockClose(h);
    }
    EXPECT_EQ(SockGetDroppedCount(), 2 * 4000);
}

// A drain takes what waits off the system while the caller is busy, and the
// receives hand it out in the order it came, before and among what came
// later; empty ones are passed over there and counted, taking no room.
TEST_F(SockTest, ADrainKeepsTheOrderAndPassesOverMalformedOnes)
{
    const int h = SockOpen(0, SOCK_KIND_UDP6);
    ASSERT_GT(h, 0);
    int fd;
    uint16_t rawPort;
    ASSERT_EQ(PlatSockOpenUdp(4, 0, &fd, &rawPort), 0);
    const PlatSockAddr to = PlatLoopbackTo(h);
    auto send = [&](const char* text) {
        ASSERT_EQ(PlatSockSendTo(fd, text, static_cast<int>(strlen(text)), &to), static_cast<int>(strlen(text)));
    };
    send("a");
    for (int i = 0; i < 3; ++i)
        send("");
    send("b");
    EXPECT_EQ(SockDrain(h), 2);
    EXPECT_EQ(SockGetDroppedCount(), 3);
    send("c");
    EXPECT_EQ(Drain(h, 1), std::vector<std::string>{"a"});
    // What is left of a drained batch stays ahead of what a later drain takes,
    // past the room the batch started with.
    for (int i = 0; i < 40; ++i)
        send(std::to_string(i).c_str());
    EXPECT_EQ(SockDrain(h), 41);
    std::vector<std::string> want = {"b", "c"};
    for (int i = 0; i < 40; ++i)
        want.push_back(std::to_string(i));
    EXPECT_EQ(Drain(h, want.size()), want);
    ExpectNothingWaits(h);
    EXPECT_EQ(SockDrain(h), 0);
    const int loop = SockOpen(0, SOCK_KIND_LOOPBACK);
    EXPECT_EQ(SockDrain(loop), 0);
    EXPECT_EQ(SockDrain(SOCK_MAX + 1), 0);
    // A flood of malformed ones ends a drain at 64, as it ends a receive;
    // what waits behind them is still there for the next.
    const int64_t dropped = SockGetDroppedCount();
    for (int i = 0; i < 200; ++i)
        send("");
    send("z");
    EXPECT_EQ(SockDrain(h), 0);
    EXPECT_EQ(SockGetDroppedCount() - dropped, 64);
    EXPECT_EQ(SockDrain(h), 0);
    EXPECT_EQ(SockDrain(h), 0);
    EXPECT_EQ(SockDrain(h), 1);
    EXPECT_EQ(SockGetDroppedCount() - dropped, 200);
    EXPECT_EQ(Drain(h, 1), std::vector<std::string>{"z"});
    PlatSockClose(fd);
}
