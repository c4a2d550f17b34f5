// The live race-data link against a program of ours on 127.0.0.1: admission,
// START's option bits, numbered records with acknowledgement and resend,
// periodic records, the silence limit, file mode and the ports.
#include "engine/net/net_live.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_admin.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "tests/engine/net/text_link_fixture.h"
#include "tests/support/test_ports.h"

namespace {

std::vector<int> gEvents;

int OnServer(int type, int, int, int)
{
    gEvents.push_back(type);
    return 0;
}

int CountStatus()
{
    int n = 0;
    for (int t : gEvents)
        n += t == NET_SRV_EV_STATUS;
    return n;
}

// A record of the race-data stream: lines, then an empty line, n bytes long.
std::string Record(char fill, int n)
{
    std::string r(static_cast<size_t>(n - 3), fill);
    return r + "\n\n\n";
}

class LiveTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        gEvents.clear();
        ServerSettings s = {};
        s.maxClients = 4;
        ASSERT_EQ(NetServerStart(&s, OnServer), 0);
    }
    void TearDown() override
    {
        peer.Close();
        other.Close();
        NetStopServer();
        NetShutdown();
    }
    // Network mode on a port of the test's own, the program connected.
    void OpenNetwork(const char* password)
    {
        const int port = FreePort();
        ASSERT_EQ(LiveOpen(0, port, password), 0);
        peer.Open(LiveGetPort());
        other.Open(LiveGetPort());
    }
    void Started(const char* a = "1", const char* b = "0")
    {
        peer.Send({"CONNECT", "pw"});
        ASSERT_EQ(peer.Answer(), TextOk());
        peer.Send({"START", a, b});
        EXPECT_EQ(peer.Answer(), "(none)");
    }
    // A port of a reserved block: one bound by the system and released
    // could be taken by another test before the link binds it.
    static int FreePort() { return TestPortBlock(); }
    static int State()
    {
        int state = -1, options = -1;
        LiveGetState(&state, &options);
        return state;
    }
    static int Options()
    {
        int state = -1, options = -1;
        LiveGetState(&state, &options);
        return options;
    }
    TextPeer peer;
    TextPeer other;
};

TEST_F(LiveTest, AdmitsOneProgramWithItsPassword)
{
    EXPECT_EQ(LiveGetState(nullptr, nullptr), 1); // closed
    OpenNetwork("pw");
    EXPECT_EQ(LiveOpen(0, 0, "x"), 1); // open already

    peer.Send({"CONNECT", "nope"});
    EXPECT_EQ(peer.Answer(), "WRONGPASSWORD\n");
    EXPECT_EQ(State(), LIVE_PEER_NONE);
    peer.Send({"CONNECT", "pw"});
    EXPECT_EQ(peer.Answer(), "(none)"); // a guess at once is not answered
    peer.Tick(1020);                    // whole 30 ms steps past the second
    peer.Send({"connect", "pw"});
    EXPECT_EQ(peer.Answer(), TextOk()); // words fold; a second later
    EXPECT_EQ(State(), LIVE_PEER_CONNECTED);
    other.Send({"CONNECT", "pw"});
    EXPECT_EQ(other.Answer(), "FULL\n");
    other.Send({"START", "1", "1"}); // strangers are not heard
    EXPECT_EQ(other.Answer(), "(none)");
    EXPECT_EQ(State(), LIVE_PEER_CONNECTED);

    // Connected: a repeated CONNECT is answered again without its password.
    peer.Send({"CONNECT"});
    EXPECT_EQ(peer.Answer(), TextOk());
    peer.Send({"KEEPALIVE"});
    EXPECT_EQ(peer.Answer(), "ALIVE\n");

    peer.Send({"START", "1", "3"});
    EXPECT_EQ(peer.Answer(), "(none)");
    EXPECT_EQ(State(), LIVE_PEER_STARTED);
    EXPECT_EQ(Options(), 7); // 1 | 2 x 3
    EXPECT_EQ(CountStatus(), 1);
    // Started: the peer's CONNECT goes unanswered, anyone else's is FULL.
    peer.Send({"CONNECT", "pw"});
    EXPECT_EQ(peer.Answer(), "(none)");
    other.Send({"CONNECT", "pw"});
    EXPECT_EQ(other.Answer(), "FULL\n");

    // A new program after DISCONNECT: options bits are only ever added.
    peer.Send({"DISCONNECT"});
    peer.Tick();
    EXPECT_EQ(State(), LIVE_PEER_NONE);
    other.Send({"CONNECT", "pw"});
    EXPECT_EQ(other.Answer(), TextOk());
    other.Send({"START", "0", "0"});
    other.Tick();
    EXPECT_EQ(Options(), 7);
    EXPECT_EQ(CountStatus(), 2);
}

TEST_F(LiveTest, StartNumbersAreReadWithoutOverflow)
{
    struct Case {
        const char* a;
        const char* b;
        int options;
    } cases[] = {
        {"0", "0", 0},           {"1", "0", 1}, {"0", "1", 2}, {"7", "2", 5},
        {"99999999999", "1", 2}, // a number past int32 reads as 0
        {"x", "4", 8},           {"", "", 0},
    };
    for (const Case& c : cases) {
        NetStopServer();
        ServerSettings s = {};
        s.maxClients = 4;
        ASSERT_EQ(NetServerStart(&s, OnServer), 0);
        peer.Close();
        other.Close();
        OpenNetwork("");
        peer.Send({"CONNECT", "anything"}); // no password: any line goes
        ASSERT_EQ(peer.Answer(), TextOk());
        peer.Send({"START", c.a, c.b});
        peer.Tick();
        EXPECT_EQ(Options(), c.options) << c.a << " " << c.b;
    }
}

TEST_F(LiveTest, RecordsGoNumberedOneDatagramAtATimeUntilAcknowledged)
{
    OpenNetwork("pw");
    const std::string r1 = Record('a', 800);
    const std::string r2 = Record('b', 800);
    EXPECT_EQ(LiveSend(r1.data(), 800), 1); // nobody started yet: not kept
    Started();
    NetLogEnable();
    int logged = 0;
    NetLogCount(&logged);

    ASSERT_EQ(LiveSend(r1.data(), 800), 0);
    ASSERT_EQ(LiveSend(r2.data(), 800), 0);
    std::vector<std::string> got = peer.Tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "MSG\n0\n" + r1 + "\n");
    EXPECT_TRUE(peer.Tick(1950).empty()); // not yet due again
    got = peer.Tick(60);                  // 2010 ms: the lost one again
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "MSG\n0\n" + r1 + "\n");
    peer.Send({"ACK", "5"}); // another number only refreshes liveness
    EXPECT_TRUE(peer.Tick().empty());
    peer.Send({"ACK", "0"});
    got = peer.Tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0], "MSG\n1\n" + r2 + "\n");
    peer.Send({"ACK", "1"});
    EXPECT_TRUE(peer.Tick(3000).empty());

    // Small records share a datagram; periodic ones go once, unnumbered and
    // unlogged.
    const std::string s1 = Record('c', 10), s2 = Record('d', 12), p1 = Record('e', 20);
    LiveSend(s1.data(), 10);
    LiveSend(s2.data(), 12);
    LiveSendPeriodic(p1.data(), 20);
    got = peer.Tick();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0], "MSG\n2\n" + s1 + s2 + "\n");
    EXPECT_EQ(got[1], "DATA\n" + p1 + "\n");
    int now = 0;
    NetLogCount(&now);
    int data = 0;
    for (int i = logged; i < now; ++i) {
        NetLogRecord rec;
        NetLogGet(i, &rec);
        EXPECT_EQ(rec.channel, NET_CHANNEL_LIVE);
        data += rec.length == static_cast<int>(got[1].size());
    }
    EXPECT_EQ(data, 0);
    EXPECT_EQ(now - logged, 7); // 4 MSG sent, 3 ACK received, no DATA
}

TEST_F(LiveTest, RefusesRecordsThatCanNeverGoAndPastTheQueueCap)
{
    OpenNetwork("pw");
    Started();
    std::string big(LIVE_MAX_RECORD + 1, 'x');
    EXPECT_EQ(LiveSend(big.data(), LIVE_MAX_RECORD + 1), 1);
    EXPECT_EQ(LiveSendPeriodic(big.data(), LIVE_MAX_RECORD + 1), 1);
    EXPECT_EQ(LiveSend(big.data(), -1), 1);
    EXPECT_EQ(LiveSend(big.data(), LIVE_MAX_RECORD), 0);
    // The longest record still goes whole with a ten-digit sequence.
    std::vector<std::string> got = peer.Tick();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].size(), 6u + LIVE_MAX_RECORD + 1);

    // Nobody acknowledges: the queue fills to its cap and then refuses.
    int accepted = 0;
    while (LiveSend(big.data(), 1000) == 0 && accepted < 2000)
        ++accepted;
    EXPECT_EQ(accepted, LIVE_QUEUE_CAP / 1004);
}

TEST_F(LiveTest, SilenceForgetsTheProgramKeepAlivesHoldIt)
{
    OpenNetwork("pw");
    Started();
    for (int i = 0; i < 4; ++i) {
        peer.Tick(30000);
        peer.Send({"KEEPALIVE"});
        EXPECT_EQ(peer.Answer(), "ALIVE\n");
    }
    EXPECT_EQ(State(), LIVE_PEER_STARTED);
    peer.Tick(60000);
    EXPECT_EQ(State(), LIVE_PEER_STARTED); // 60000 ms is not more than the limit
    peer.Tick(30);
    EXPECT_EQ(State(), LIVE_PEER_NONE);
    // Queued records wait for the next program.
    const std::string r = Record('z', 40);
    EXPECT_EQ(LiveSend(r.data(), 40), 1);
    other.Send({"CONNECT", "pw"});
    EXPECT_EQ(other.Answer(), TextOk());
}

TEST_F(LiveTest, FileModeWritesEveryRecordAtOnce)
{
    char path[] = "/tmp/morvale_live_XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    close(fd);
    ASSERT_EQ(LiveOpen(1, 5, path), 0);
    EXPECT_EQ(CountStatus(), 1); // the game writes its status first
    EXPECT_EQ(State(), 2);
    EXPECT_EQ(Options(), 5);
    EXPECT_EQ(LiveOpen(1, 5, path), 1);
    EXPECT_EQ(LiveOpen(0, 0, ""), 1);
    const std::string a = Record('a', 30), b = Record('b', 3000);
    EXPECT_EQ(LiveSend(a.data(), 30), 0);
    EXPECT_EQ(LiveSendPeriodic(b.data(), 3000), 0); // no datagram to fit
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    EXPECT_EQ(content.str(), a + b);
    NetStopServer();
    EXPECT_EQ(LiveGetState(nullptr, nullptr), 1);
    remove(path);
    EXPECT_EQ(LiveOpen(1, 0, "/nonexistent-folder/live.txt"), 1);
    EXPECT_EQ(LiveGetState(nullptr, nullptr), 1);
}

TEST_F(LiveTest, LinksListenAtTheServersOwnPortPlusTenAndTwenty)
{
    NetStopServer();
    // A block of the test's own holds the port, + 10 and + 20.
    const int port = FreePort();
    ASSERT_NE(port, 0);
    ServerSettings s = {};
    s.port = port;
    s.maxClients = 4;
    ASSERT_EQ(NetServerStart(&s, OnServer), 0);
    ASSERT_EQ(LiveOpen(0, 0, "pw"), 0);
    ASSERT_EQ(NetAdminOpen(0, "pw", nullptr), 0);
    EXPECT_EQ(LiveGetPort(), port + 10);
    EXPECT_EQ(NetAdminGetPort(), port + 20);

    // A busy port fails loudly.
    NetStopServer();
    ASSERT_EQ(NetServerStart(&s, OnServer), 0);
    const int busy = SockOpen(static_cast<uint16_t>(port + 10), SOCK_KIND_UDP6);
    ASSERT_GE(busy, 0);
    EXPECT_EQ(LiveOpen(0, 0, "pw"), 1);
    EXPECT_EQ(LiveGetState(nullptr, nullptr), 1);
    SockClose(busy);
}

} // namespace
