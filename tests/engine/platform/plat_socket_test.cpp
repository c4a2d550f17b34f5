#include "engine/platform/plat_socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// A UDP socket of that family on a port the system picks, closed at the end.
struct Udp {
    int fd = -1;
    uint16_t port = 0;
    explicit Udp(int family) { EXPECT_EQ(PlatSockOpenUdp(family, 0, &fd, &port), 0); }
    ~Udp() { PlatSockClose(fd); }
    // This socket over loopback: 127.0.0.1, ::1, or ::ffff:127.0.0.1 (how an
    // IPv6 socket reaches an IPv4 one).
    enum Via { kIpv4, kIpv6, kMapped };
    PlatSockAddr At(Via via = kIpv4) const
    {
        PlatSockAddr a = {};
        a.family = via == kIpv4 ? 4 : 6;
        a.port = port;
        if (via == kIpv6) {
            a.ip[15] = 1;
        } else {
            uint8_t* v4 = via == kIpv4 ? a.ip : a.ip + 12;
            if (via == kMapped)
                a.ip[10] = a.ip[11] = 0xff;
            v4[0] = 127;
            v4[3] = 1;
        }
        return a;
    }
};

PlatSockDatagram Out(std::string& bytes, const PlatSockAddr& to)
{
    PlatSockDatagram d = {};
    d.data = bytes.data();
    d.length = static_cast<int32_t>(bytes.size());
    d.addr = to;
    return d;
}

// What one receive slot took.
struct Got {
    std::string bytes;
    int length;
    PlatSockAddr from;
};

// Receives in batches of at most batch slots of capacity bytes each until
// want datagrams came or about two seconds passed.
std::vector<Got> RecvAll(int fd, size_t want, int batch = 16, int capacity = 2048)
{
    std::vector<Got> got;
    std::vector<std::vector<char>> room(static_cast<size_t>(batch), std::vector<char>(static_cast<size_t>(capacity)));
    std::vector<PlatSockDatagram> slots(static_cast<size_t>(batch));
    for (int tries = 0; tries < 2000 && got.size() < want; ++tries) {
        for (int i = 0; i < batch; ++i) {
            slots[i] = {};
            slots[i].data = room[i].data();
            slots[i].capacity = capacity;
        }
        const int n = PlatSockRecvMany(fd, slots.data(), batch);
        if (n <= 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (int i = 0; i < n; ++i) {
            const int kept = slots[i].length < capacity ? slots[i].length : capacity;
            got.push_back({std::string(room[i].data(), static_cast<size_t>(kept)), slots[i].length, slots[i].addr});
        }
    }
    return got;
}

int sHookCalls;
int sHookAnswer;
int CountingHook(int, int)
{
    ++sHookCalls;
    return sHookAnswer;
}

TEST(PlatSocket, BatchesReachEachDestinationInOrderWithTheirSenders)
{
    Udp four(4), six(6), a(6), b(4);
    // One batch to two receivers over both families, longer than one system
    // call takes, so that the rest goes on in a second call.
    std::vector<std::string> bytes;
    for (int i = 0; i < 90; ++i)
        bytes.push_back("datagram " + std::to_string(i));
    std::vector<PlatSockDatagram> batch;
    for (int i = 0; i < 90; ++i)
        batch.push_back(Out(bytes[i], i % 3 == 0 ? four.At(Udp::kMapped) : six.At(i % 2 ? Udp::kMapped : Udp::kIpv6)));
    ASSERT_EQ(PlatSockSendMany(a.fd, batch.data(), 90), 90);
    // And another sender in between, so that one receive batch mixes them.
    std::string other = "from b";
    PlatSockDatagram fromB = Out(other, six.At());
    ASSERT_EQ(PlatSockSendMany(b.fd, &fromB, 1), 1);

    std::vector<Got> atFour = RecvAll(four.fd, 30);
    ASSERT_EQ(atFour.size(), 30u);
    for (int k = 0; k < 30; ++k) {
        EXPECT_EQ(atFour[k].bytes, bytes[k * 3]);
        EXPECT_EQ(atFour[k].length, static_cast<int>(bytes[k * 3].size()));
        EXPECT_EQ(atFour[k].from.family, 4);
        EXPECT_EQ(atFour[k].from.port, a.port);
    }
    std::vector<Got> atSix = RecvAll(six.fd, 61);
    ASSERT_EQ(atSix.size(), 61u);
    int fromA = 0;
    for (const Got& g : atSix) {
        if (g.bytes == "from b") {
            EXPECT_EQ(g.from.port, b.port); // an IPv4 peer, as the dual-stack socket sees it
            continue;
        }
        ASSERT_LT(fromA, 60);
        int i = fromA / 2 * 3 + 1 + fromA % 2;
        EXPECT_EQ(g.bytes, bytes[i]);
        EXPECT_EQ(g.from.port, a.port);
        EXPECT_EQ(g.from.family, 6);
        ++fromA;
    }
    EXPECT_EQ(fromA, 60);
}

TEST(PlatSocket, ASendBatchStopsAtTheDatagramTheSystemRefuses)
{
    Udp from(4), to(4);
    std::string ok[3] = {"first", "second", "fourth"};
    std::string huge(70000, 'x'); // past what one UDP datagram can carry
    PlatSockDatagram batch[4] = {Out(ok[0], to.At()), Out(ok[1], to.At()), Out(huge, to.At()), Out(ok[2], to.At())};
    errno = 0;
    EXPECT_EQ(PlatSockSendMany(from.fd, batch, 4), 2);
    EXPECT_EQ(PlatSockSendMany(from.fd, batch + 2, 2), -1);
    EXPECT_EQ(errno, EMSGSIZE);
    EXPECT_EQ(PlatSockSendMany(from.fd, batch + 3, 1), 1);
    // A destination of no family fails alone in the same way.
    PlatSockDatagram none = Out(ok[0], PlatSockAddr{});
    PlatSockDatagram mixed[2] = {batch[0], none};
    EXPECT_EQ(PlatSockSendMany(from.fd, mixed, 2), 1);
    EXPECT_EQ(PlatSockSendMany(from.fd, &none, 1), -1);
    EXPECT_EQ(errno, EINVAL);
    std::vector<Got> got = RecvAll(to.fd, 4);
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].bytes, "first");
    EXPECT_EQ(got[1].bytes, "second");
    EXPECT_EQ(got[2].bytes, "fourth");
    EXPECT_EQ(got[3].bytes, "first");
    EXPECT_EQ(PlatSockSendMany(-1, batch, 1), -1);
    EXPECT_EQ(PlatSockSendMany(from.fd, batch, 0), -1);
}

TEST(PlatSocket, TheSendHookCutsOrFailsACall)
{
    Udp from(4), to(4);
    std::string bytes[3] = {"a", "b", "c"};
    PlatSockDatagram batch[3] = {Out(bytes[0], to.At()), Out(bytes[1], to.At()), Out(bytes[2], to.At())};
    PlatSockSetSendHook(CountingHook);
    sHookCalls = 0;
    sHookAnswer = -EAGAIN; // a full send buffer: nothing goes
    errno = 0;
    EXPECT_EQ(PlatSockSendMany(from.fd, batch, 3), -1);
    EXPECT_EQ(errno, EAGAIN);
    sHookAnswer = 1; // the system takes one at a time
    EXPECT_EQ(PlatSockSendMany(from.fd, batch, 3), 1);
    EXPECT_EQ(PlatSockSendMany(from.fd, batch + 1, 2), 1);
    sHookAnswer = 0;
    EXPECT_EQ(PlatSockSendMany(from.fd, batch + 2, 1), 1);
    EXPECT_EQ(sHookCalls, 4);
    PlatSockSetSendHook(nullptr);
    std::vector<Got> got = RecvAll(to.fd, 3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].bytes + got[1].bytes + got[2].bytes, "abc");
}

TEST(PlatSocket, AReceiveBatchGivesTheFullLengthOfACutDatagram)
{
    Udp from(6), to(6);
    std::string small = "12345678", big(1500, 'b'), empty;
    PlatSockDatagram batch[3] = {Out(small, to.At(Udp::kIpv6)), Out(big, to.At(Udp::kIpv6)),
                                 Out(empty, to.At(Udp::kIpv6))};
    ASSERT_EQ(PlatSockSendMany(from.fd, batch, 3), 3);
    std::vector<Got> got = RecvAll(to.fd, 3, 4, 10);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].length, 8);
    EXPECT_EQ(got[0].bytes, small);
    EXPECT_EQ(got[1].length, 1500); // cut at 10, its length says so
    EXPECT_EQ(got[1].bytes, std::string(10, 'b'));
    EXPECT_EQ(got[2].length, 0);
    EXPECT_EQ(got[2].from.port, from.port);
    // Nothing waits, and bad arguments take nothing.
    char room[16];
    PlatSockDatagram slot = {};
    slot.data = room;
    slot.capacity = sizeof(room);
    EXPECT_EQ(PlatSockRecvMany(to.fd, &slot, 1), -1);
    EXPECT_EQ(PlatSockRecvMany(-1, &slot, 1), -1);
    EXPECT_EQ(PlatSockRecvMany(to.fd, &slot, 0), -1);
    slot.data = nullptr;
    EXPECT_EQ(PlatSockRecvMany(to.fd, &slot, 1), -1);
}

} // namespace
