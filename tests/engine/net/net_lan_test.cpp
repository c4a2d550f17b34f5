/*
 * Runs the LAN server search over real sockets on this machine and checks what ends up in its
 * list. Ports are counted from base: the search holds base + 10, and the programs it should find
 * sit on the ports just above. Search time advances by the milliseconds handed to NetTick, while
 * the short sleeps merely give datagrams time to arrive. Answers come from an engine server or are
 * built by ServerInfo, and Found reads the resulting list back. A search needs a successful
 * LanOpen first.
 */
#include "tests/engine/net/master_fixture.h"

#include <algorithm>

namespace {

// The declared length and the number of bytes really written are separate, so a caller can build
// an answer whose length field lies about its data.
std::vector<uint8_t> ServerInfo(int32_t echo, const std::string& name, int declared, int present)
{
    BinBuffer w;
    std::vector<uint8_t> out(NET_MAX_DATAGRAM);
    BufWriterInit(&w, out.data(), static_cast<int>(out.size()));
    BufWriteS32(&w, NET_MSG_SERVERINFO);
    BufWriteS32(&w, echo);
    BufWriteString(&w, name.c_str());
    BufWriteU8(&w, 16);
    BufWriteU8(&w, 3);
    BufWriteU8(&w, 1);
    BufWriteString(&w, "Lan");
    BufWriteS32(&w, 2);
    BufWriteU16(&w, declared);
    for (int i = 0; i < present; ++i)
        BufWriteU8(&w, 0x5a);
    out.resize(static_cast<size_t>(w.length));
    return out;
}

// Asks for one entry more than the list may hold, so a list grown past LAN_MAX_SERVERS shows up as
// a wrong size instead of being cut to the right one.
std::vector<ServerListEntry> Found()
{
    std::vector<ServerListEntry> out(LAN_MAX_SERVERS + 1);
    int copied = 0;
    EXPECT_EQ(LanGetServers(0, out.data(), LAN_MAX_SERVERS + 1, &copied), 0);
    out.resize(static_cast<size_t>(copied));
    return out;
}

// Whether a broadcast of this machine comes back to it: the search needs the
// real stack to carry 255.255.255.255.
bool CanBroadcast(uint16_t port)
{
    const int s = SockOpen(port, SOCK_KIND_UDP4);
    if (s < 0)
        return false;
    SockSend(s, "probe", 5);
    uint8_t buf[16];
    const bool back = RecvWait(s, buf, sizeof(buf)) == 5;
    SockClose(s);
    return back;
}

class LanTest : public MasterRig {};

TEST_F(LanTest, NothingRunsBeforeOpen)
{
    Init();
    EXPECT_EQ(LanStartSearch(), 1);
    EXPECT_EQ(LanTick(10), 1);
    EXPECT_EQ(LanIsSearching(), 0);
    EXPECT_EQ(LanClose(), 0);
    // The LAN port held by someone else.
    const int holder = SockOpen(static_cast<uint16_t>(base + 10), SOCK_KIND_UDP4);
    ASSERT_GE(holder, 0);
    // Keeps whatever the failed open prints out of the test's output; the text itself is not
    // checked.
    testing::internal::CaptureStderr();
    EXPECT_EQ(LanOpen(), 1);
    testing::internal::GetCapturedStderr();
    SockClose(holder);
    // The failed open must leave nothing behind that blocks a second try once the port is free.
    ASSERT_EQ(LanOpen(), 0);
    EXPECT_EQ(LanOpen(), 1); // open already
}

TEST_F(LanTest, SearchFindsTwoServersOfOneHostOnceEachAndEndsAt5000)
{
    Init();
    if (!CanBroadcast(static_cast<uint16_t>(base + 14)))
        GTEST_SKIP() << "this machine does not carry broadcasts";
    StartServer(false, "Engine"); // base + 11
    const int other = Raw(static_cast<uint16_t>(base + 12));
    const int listener = Raw(static_cast<uint16_t>(base + 13));
    ASSERT_EQ(LanOpen(), 0);
    ASSERT_EQ(LanStartSearch(), 0);
    // The sum of the milliseconds ticked since the search began, kept level with the LAN clock so
    // that pings and the end at 5000 can be checked exactly.
    int clock = 0, requests = 0;
    auto frame = [&] {
        NetTick(10);
        clock += 10;
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        // The program on base + 12 answers every request.
        uint8_t buf[NET_MAX_DATAGRAM];
        int n;
        while ((n = SockRecv(other, buf, sizeof(buf))) > 0) {
            // The request has its type at byte 4 and its echo at byte 12, so anything under 16
            // bytes would be read past its end.
            if (n < 16 || NetTestIntAt(NetTestBytes(buf, buf + 16), 4) != NET_MSG_GETINFO)
                continue;
            NetAddress from = {};
            SockGetSender(other, &from);
            const std::vector<uint8_t> answer =
                ServerInfo(NetTestIntAt(NetTestBytes(buf, buf + 16), 12), "Other", 0, 0);
            SockSetPeer(other, &from);
            SockSend(other, answer.data(), static_cast<int>(answer.size()));
        }
        requests += static_cast<int>(NetTestTake(listener).size());
    };
    while (clock < 1000 && Found().size() < 2)
        frame();
    ASSERT_EQ(Found().size(), 2u);
    // Further rounds bring repeated answers from both servers, which must not add entries.
    while (clock < 2500)
        frame();
    std::vector<ServerListEntry> found = Found();
    ASSERT_EQ(found.size(), 2u); // each once, however often it answered
    std::vector<std::string> names = {found[0].name, found[1].name};
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Engine", "Other"}));
    for (const ServerListEntry& e : found) {
        EXPECT_GE(e.ping, 0);
        EXPECT_EQ(e.secondAddress[0], 0);
    }

    // Six more answer, then a ninth is ignored; an answer's ping is the LAN
    // clock less its echo.
    const uint16_t lanPort = static_cast<uint16_t>(base + 10);
    // With two servers listed, seven more make nine for eight places. At clock 2500 the echo is
    // 2470, which gives a ping of 30.
    for (int i = 0; i < 7; ++i)
        SendTo(Raw(), lanPort, ServerInfo(clock - 30, "Extra" + std::to_string(i), 0, 0));
    // Frames of no time while they arrive: the clock stays put.
    EXPECT_TRUE(WaitFor([&] {
        NetTick(0);
        return Found().size() == LAN_MAX_SERVERS;
    }));
    // Gives the ninth answer time to arrive and be read before the size is checked again.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    NetTick(0);
    found = Found();
    ASSERT_EQ(found.size(), static_cast<size_t>(LAN_MAX_SERVERS));
    EXPECT_EQ(found[2].ping, 30);

    // At 4990 the search still runs; the next 10 ms frame reaches 5000 and ends it.
    while (clock < 4990)
        frame();
    EXPECT_EQ(LanIsSearching(), 1);
    frame();
    EXPECT_EQ(LanIsSearching(), 0);
    // Five rounds, each twice to every port.
    for (int i = 0; i < 100 && requests < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        requests += static_cast<int>(NetTestTake(listener).size());
    }
    EXPECT_EQ(requests, 10);
    // Closing keeps the list readable.
    EXPECT_EQ(LanClose(), 0);
    EXPECT_EQ(Found().size(), static_cast<size_t>(LAN_MAX_SERVERS));
}

TEST_F(LanTest, OversizedAnswersStayWithinTheirBounds)
{
    Init();
    ASSERT_EQ(LanOpen(), 0);
    ASSERT_EQ(LanStartSearch(), 0);
    const uint16_t lanPort = static_cast<uint16_t>(base + 10);
    struct Case {
        const char* what;
        std::string name;
        int declared, present;
        bool kept;
    };
    // 300 bytes of host data is the most accepted: 301 fails though all its bytes are present, and
    // 100 fails because just 10 follow.
    const Case cases[] = {
        {"negative length", "Neg", -1, 5, false},
        {"length 5000", "Big", 5000, 5, false},
        {"length over 300", "Over", 301, 301, false},
        {"length past the datagram", "Short", 100, 10, false},
        {"200-character name", std::string(200, 'n'), 300, 300, true},
    };
    for (const Case& c : cases)
        SendTo(Raw(), lanPort, ServerInfo(0, c.name, c.declared, c.present));
    EXPECT_TRUE(WaitFor([&] {
        NetTick(0);
        return !Found().empty();
    }));
    // The bad ones before and after it are ignored.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    NetTick(0);
    const std::vector<ServerListEntry> found = Found();
    ASSERT_EQ(found.size(), 1u);
    // The 200-character name is cut to 65, yet the fields behind it must still read correctly, so
    // the reader has to step over the whole name.
    EXPECT_EQ(strlen(found[0].name), 65u);
    EXPECT_EQ(found[0].maxPlayers, 16);
    EXPECT_EQ(found[0].players, 3);
    EXPECT_EQ(found[0].passwordFlag, 1);
    EXPECT_STREQ(found[0].location, "Lan");
    EXPECT_EQ(found[0].option, 2);
    EXPECT_EQ(found[0].hostData[299], 0x5a);
}

} // namespace
