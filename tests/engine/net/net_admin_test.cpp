// Remote administration against an administration tool of ours on
// 127.0.0.1: the password, one administrator, numbered commands run once and
// acknowledged every time, the silence limit, and the password kept out of
// every log.
#include "engine/net/net_admin.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_log.h"
#include "engine/net/net_server.h"
#include "engine/net/net_text_link.h"
#include "tests/engine/net/text_link_fixture.h"
#include "tests/support/test_ports.h"

namespace {

std::vector<std::pair<int, std::string>> gCalls;

int OnConsole(int code, const char* text)
{
    gCalls.emplace_back(code, text ? text : "(null)");
    return 0;
}

int OnServer(int, int, int, int)
{
    return 0;
}

class AdminTest : public testing::Test {
protected:
    void SetUp() override
    {
        NetInit(NET_BASE_PORT, 0);
        NetSetGameIdentity("morvale-test", 7);
        NetServerClear(0);
        gCalls.clear();
        ServerSettings s = {};
        s.maxClients = 4;
        ASSERT_EQ(NetServerStart(&s, OnServer), 0);
        const int port = TestPortBlock();
        ASSERT_EQ(NetAdminOpen(port, "s3cret", OnConsole), 0);
        tool.Open(NetAdminGetPort());
        other.Open(NetAdminGetPort());
    }
    void TearDown() override
    {
        tool.Close();
        other.Close();
        NetStopServer();
        NetShutdown();
    }
    void Connect()
    {
        tool.Send({"CONNECT", "s3cret"});
        ASSERT_EQ(tool.Answer(), TextOk());
    }
    TextPeer tool;
    TextPeer other;
};

TEST(AdminOpen, EmptyPasswordRefusesAndABusyPortFails)
{
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    EXPECT_EQ(NetAdminOpen(0, "", OnConsole), 2);
    EXPECT_EQ(NetAdminOpen(0, nullptr, OnConsole), 2);
    EXPECT_EQ(NetAdminGetPort(), 0);
    EXPECT_EQ(NetAdminReceive(), 1); // nothing opened
    const int busy = SockOpen(0, SOCK_KIND_UDP6);
    EXPECT_EQ(NetAdminOpen(NetTestBoundPort(busy), "pw", OnConsole), 1);
    EXPECT_EQ(NetAdminGetPort(), 0);
    SockClose(busy);
    NetShutdown();
}

TEST_F(AdminTest, OneAdministratorWithThePassword)
{
    EXPECT_EQ(NetAdminOpen(0, "x", OnConsole), 1); // open already
    tool.Send({"CMD", "1", "MSG", "status"});      // a stranger's command
    EXPECT_EQ(tool.Answer(), "(none)");
    tool.Send({"CONNECT", "S3CRET"}); // the password is exact
    EXPECT_EQ(tool.Answer(), "WRONGPASSWORD\n");
    tool.Send({"CONNECT", "s3cret"}); // a guess at once goes unanswered
    EXPECT_EQ(tool.Answer(), "(none)");
    tool.Tick(1020); // whole 30 ms steps past the second
    tool.Send({"connect", "s3cret"});
    EXPECT_EQ(tool.Answer(), TextOk());
    other.Send({"CONNECT", "s3cret"});
    EXPECT_EQ(other.Answer(), "FULL\n");
    other.Send({"CMD", "1", "QUIT"});
    EXPECT_EQ(other.Answer(), "(none)");
    tool.Send({"KEEPALIVE"});
    EXPECT_EQ(tool.Answer(), "ALIVE\n");
    EXPECT_TRUE(gCalls.empty());
    tool.Send({"CMD", "1", "QUIT"});
    EXPECT_EQ(tool.Answer(), "ACK\n1\n");
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0], std::make_pair(0, std::string()));
}

TEST_F(AdminTest, CommandsRunOnceAndAreAcknowledgedEveryTime)
{
    Connect();
    for (const char* n : {"1", "2", "2", "3"}) {
        tool.Send({"CMD", n, "MSG", n});
        EXPECT_EQ(tool.Answer(), std::string("ACK\n") + n + "\n");
    }
    ASSERT_EQ(gCalls.size(), 3u);
    EXPECT_EQ(gCalls[2].second, "3");

    // DISCONNECT then MSG in one datagram: both act and the ACK still goes.
    tool.Send({"CMD", "5", "DISCONNECT", "MSG", "after", "bogus"});
    EXPECT_EQ(tool.Answer(), "ACK\n5\n");
    ASSERT_EQ(gCalls.size(), 4u);
    EXPECT_EQ(gCalls[3], std::make_pair(1, std::string("after")));
    tool.Send({"CMD", "6", "MSG", "gone"});
    EXPECT_EQ(tool.Answer(), "(none)");

    // A new connection counts from 0 again; a CONNECT while connected does not.
    Connect();
    tool.Send({"CMD", "1", "MSG"}); // MSG as the last line: an empty text
    EXPECT_EQ(tool.Answer(), "ACK\n1\n");
    ASSERT_EQ(gCalls.size(), 5u);
    EXPECT_EQ(gCalls[4], std::make_pair(1, std::string()));
    Connect();
    tool.Send({"CMD", "1", "MSG", "again"});
    EXPECT_EQ(tool.Answer(), "ACK\n1\n");
    EXPECT_EQ(gCalls.size(), 5u);

    // Numbers that are no int32 are not acknowledged; the number goes back as
    // it came.
    tool.Send({"CMD", "99999999999", "MSG", "x"});
    EXPECT_EQ(tool.Answer(), "(none)");
    tool.Send({"CMD", "+0002", "MSG", "y"});
    EXPECT_EQ(tool.Answer(), "ACK\n+0002\n");
    EXPECT_EQ(gCalls.back().second, "y");
}

TEST_F(AdminTest, OnlyConnectAndKeepAliveCountAsActivity)
{
    Connect();
    for (int i = 1; i <= 2; ++i) {
        tool.Tick(30000);
        const std::string n = std::to_string(i);
        tool.Send({"CMD", n.c_str()});
        EXPECT_EQ(tool.Answer(), "ACK\n" + n + "\n");
    }
    tool.Tick(1020); // 61 s of commands alone
    tool.Send({"CMD", "3", "MSG", "late"});
    EXPECT_EQ(tool.Answer(), "(none)");
    EXPECT_TRUE(gCalls.empty());

    Connect();
    for (int i = 0; i < 3; ++i) {
        tool.Tick(30000);
        tool.Send({"KEEPALIVE"});
        EXPECT_EQ(tool.Answer(), "ALIVE\n");
    }
    tool.Send({"CMD", "1", "MSG", "still here"});
    EXPECT_EQ(tool.Answer(), "ACK\n1\n");
}

TEST_F(AdminTest, ThePasswordIsInNoLog)
{
    NetLogEnable();
    int before = 0;
    NetLogCount(&before);
    testing::internal::CaptureStderr();
    tool.Send({"CONNECT", "wrong"});
    tool.Answer();
    tool.Send({"CONNECT", "s3cret"}); // ignored: too soon after a wrong one
    tool.Answer();
    tool.Tick(1020); // whole 30 ms steps past the second
    Connect();
    tool.Send({"CMD", "1", "MSG", "say hello"});
    tool.Answer();
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.find("s3cret"), std::string::npos);
    EXPECT_EQ(printed.find("wrong"), std::string::npos);
    int after = 0;
    NetLogCount(&after);
    EXPECT_EQ(after, before); // nothing of this link in the traffic log
    // The console sees the commands and nothing else.
    ASSERT_EQ(gCalls.size(), 1u);
    EXPECT_EQ(gCalls[0].second, "say hello");
}

TEST(TextLink, NumbersParseWithoutOverflow)
{
    struct Case {
        const char* text;
        int result;
        int value;
    } cases[] = {
        {"0", 0, 0},
        {"42", 0, 42},
        {"-7", 0, -7},
        {"2147483647", 0, 2147483647},
        {"-2147483648", 0, INT32_MIN},
        {"2147483648", 1, 0},
        {"-2147483649", 1, 0},
        {"99999999999999999999", 1, 0},
        {"", 1, 0},
        {"-", 1, 0},
        {"12a", 1, 0},
        {" 1", 1, 0},
    };
    for (const Case& c : cases) {
        int v = -1;
        EXPECT_EQ(NetTextParseInt(c.text, &v), c.result) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
}

TEST(TextLink, GuessBrakeByAddressAndBurst)
{
    NetGuessBrake b = {};
    NetAddress a[12];
    for (int i = 0; i < 12; ++i) {
        char text[32];
        snprintf(text, sizeof(text), "10.0.0.%d:5000", i + 1);
        SockParseAddress(text, &a[i]);
    }
    NetAddress samePortLater = a[0];
    SockSetAddressPort(&samePortLater, 6000);
    NetGuessNoteWrong(&b, &a[0], 100);
    EXPECT_EQ(NetGuessBlocked(&b, &a[0], 100), 1);
    EXPECT_EQ(NetGuessBlocked(&b, &samePortLater, 1099), 1); // another port of the same IP
    EXPECT_EQ(NetGuessBlocked(&b, &a[0], 1100), 0);
    EXPECT_EQ(NetGuessBlocked(&b, &a[1], 100), 0);
    // Ten wrong passwords within a second hold everybody back.
    for (int i = 1; i < 10; ++i)
        NetGuessNoteWrong(&b, &a[i], 200 + i);
    EXPECT_EQ(NetGuessBlocked(&b, &a[11], 1099), 1);
    EXPECT_EQ(NetGuessBlocked(&b, &a[11], 1100), 0); // the oldest of the ten aged out
    EXPECT_EQ(NetGuessBlocked(&b, &a[11], 1209), 0);
}

// Guesses from 256 addresses as fast as the brake lets them, for twenty
// seconds in 5 ms steps: no second holds more than ten answered. A rider who
// has not guessed wrong is let through at every try of its client (once a
// second), also one who came with the crowd once the crowd's first
// addresses have spent their guesses as newcomers: held back at its first
// tries, while those filled each second.
TEST(TextLink, JoinBrakeCapsManyAddressesAndLetsARiderThrough)
{
    NetGuessBrake b = {};
    std::vector<NetAddress> guessers(256);
    for (int i = 0; i < 256; ++i) {
        char text[48];
        snprintf(text, sizeof(text), "10.1.%d.%d:5000", i / 200, i % 200 + 1);
        SockParseAddress(text, &guessers[i]);
    }
    struct Rider {
        const char* address;
        int32_t from;
        NetAddress at;
        int tries, in, firstHeld;
    } riders[] = {{"192.168.5.5:5000", 5000, {}, 0, 0, 0}, {"192.168.5.6:5000", 0, {}, 0, 0, 0}};
    for (Rider& r : riders)
        SockParseAddress(r.address, &r.at);
    std::vector<int32_t> answered;
    for (int32_t now = 0; now < 20000; now += 5) {
        for (NetAddress& g : guessers) {
            if (!NetGuessJoinBlocked(&b, &g, now)) {
                NetGuessNoteWrong(&b, &g, now);
                answered.push_back(now);
            }
        }
        for (Rider& r : riders) {
            if (now < r.from || now % 1000 != 0)
                continue;
            const int blocked = NetGuessJoinBlocked(&b, &r.at, now);
            if (r.tries++ == 0)
                r.firstHeld = blocked;
            r.in += !blocked;
        }
    }
    for (size_t i = 0; i + NET_GUESS_BURST < answered.size(); ++i)
        ASSERT_GE(answered[i + NET_GUESS_BURST] - answered[i], NET_GUESS_PAUSE_MS) << "answer " << i;
    EXPECT_GE(answered.size(), 20u * NET_GUESS_KNOWN_BURST);
    EXPECT_EQ(riders[0].in, riders[0].tries);
    EXPECT_EQ(riders[1].firstHeld, 1);
    EXPECT_EQ(riders[1].in, riders[1].tries - NET_GUESS_KNOWN_WRONGS);
}

// A rider who mistypes, inside a crowd of 256 addresses guessing every 5 ms:
// his tries (once a second, as the game's client) meet the brake as the
// server's admission does, the wrong ones noted, and he is let in at his
// first or second right try. Mistyped as often as a guesser guesses, he is
// a known guesser, held to the crowd's share.
TEST(TextLink, JoinBrakeLetsARiderInAfterATypoInsideACrowd)
{
    const struct {
        int mistypes;
        bool in;
    } cases[] = {{1, true}, {2, true}, {NET_GUESS_KNOWN_WRONGS, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mistypes);
        NetGuessBrake b = {};
        std::vector<NetAddress> guessers(256);
        for (int i = 0; i < 256; ++i) {
            char text[48];
            snprintf(text, sizeof(text), "10.1.%d.%d:5000", i / 200, i % 200 + 1);
            SockParseAddress(text, &guessers[i]);
        }
        NetAddress rider;
        SockParseAddress("192.168.5.5:5000", &rider);
        int tries = 0, firstRight = -1, in = -1;
        for (int32_t now = 0; now < 20000 && in < 0; now += 5) {
            for (NetAddress& g : guessers) {
                if (!NetGuessJoinBlocked(&b, &g, now))
                    NetGuessNoteWrong(&b, &g, now);
            }
            if (now < 5000 || now % 1000 != 0)
                continue;
            const bool right = tries >= c.mistypes;
            if (right && firstRight < 0)
                firstRight = now;
            if (!NetGuessJoinBlocked(&b, &rider, now)) {
                if (right)
                    in = now;
                else
                    NetGuessNoteWrong(&b, &rider, now), ++tries;
            }
        }
        if (c.in) {
            ASSERT_GE(in, 0);
            EXPECT_LE(in - firstRight, 1000);
        } else {
            EXPECT_LT(in, 0);
        }
    }
}

// The brake's addresses: another port of an IP is the same guesser, an IPv6
// host is its /64, and IPv4 addresses seen as IPv6 stay apart.
TEST(TextLink, JoinBrakeKeysAnIpv6HostByItsPrefix)
{
    const struct {
        const char* wrong;
        const char* next;
        int blocked;
    } cases[] = {
        {"10.0.0.1:5000", "10.0.0.1:6000", 1},
        {"10.0.0.1:5000", "10.0.0.2:5000", 0},
        {"[2001:db8:1:2::1]:5000", "[2001:db8:1:2:ffff:1:2:3]:5000", 1},
        {"[2001:db8:1:2::1]:5000", "[2001:db8:1:3::1]:5000", 0},
        {"[::ffff:10.0.0.1]:5000", "[::ffff:10.0.0.2]:5000", 0},
        {"[::ffff:10.0.0.1]:5000", "[::ffff:10.0.0.1]:6000", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wrong) + " then " + c.next);
        NetAddress wrong, next;
        ASSERT_TRUE(SockParseAddress(c.wrong, &wrong));
        ASSERT_TRUE(SockParseAddress(c.next, &next));
        NetGuessBrake b = {};
        NetGuessNoteWrong(&b, &wrong, 100);
        EXPECT_EQ(NetGuessJoinBlocked(&b, &next, 500), c.blocked);
        EXPECT_EQ(NetGuessJoinBlocked(&b, &next, 1100), 0);
    }
}

// One judgement for both links: the peer asking again, a stranger while the
// link is held, the password (empty admits anyone), the brake, and the
// started peer left unanswered. Each answer datagram as the peer reads it.
TEST(TextLink, ConnectVerdictsAndAnswers)
{
    NetAddress peer, stranger;
    SockParseAddress("10.0.0.1:5000", &peer);
    SockParseAddress("10.0.0.2:5000", &stranger);
    const struct {
        const char* what;
        int peerState;
        bool fromPeer;
        const char* linkPassword;
        const char* sent;
        bool braked;
        int verdict;
        const char* answer;
    } cases[] = {
        {"free, right password", NET_TEXT_PEER_NONE, false, "pw", "pw\n", false, NET_TEXT_CONNECT_ADMITTED, "OK\n"},
        {"free, wrong password", NET_TEXT_PEER_NONE, false, "pw", "px\n", false, NET_TEXT_CONNECT_WRONG,
         "WRONGPASSWORD\n"},
        {"free, no link password", NET_TEXT_PEER_NONE, false, "", "anything\n", false, NET_TEXT_CONNECT_ADMITTED,
         "OK\n"},
        {"free, braked", NET_TEXT_PEER_NONE, false, "pw", "pw\n", true, NET_TEXT_CONNECT_IGNORED, ""},
        {"held, the peer again", NET_TEXT_PEER_CONNECTED, true, "pw", "", true, NET_TEXT_CONNECT_AGAIN, "OK\n"},
        {"held, a stranger", NET_TEXT_PEER_CONNECTED, false, "pw", "pw\n", false, NET_TEXT_CONNECT_FULL, "FULL\n"},
        {"held, a braked stranger", NET_TEXT_PEER_CONNECTED, false, "pw", "pw\n", true, NET_TEXT_CONNECT_IGNORED, ""},
        {"started, the peer again", NET_TEXT_PEER_STARTED, true, "pw", "pw\n", false, NET_TEXT_CONNECT_IGNORED, ""},
        {"started, a stranger", NET_TEXT_PEER_STARTED, false, "pw", "pw\n", false, NET_TEXT_CONNECT_FULL, "FULL\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        NetGuessBrake brake = {};
        const NetAddress& from = c.fromPeer ? peer : stranger;
        if (c.braked)
            NetGuessNoteWrong(&brake, &from, 100);
        BinBuffer r;
        BufReaderInit(&r, c.sent, static_cast<int>(strlen(c.sent)));
        const int verdict = NetTextJudgeConnect(&r, &from, c.peerState, &peer, c.linkPassword, &brake, 200);
        EXPECT_EQ(verdict, c.verdict);
        uint8_t out[NET_MAX_DATAGRAM];
        const int n = NetTextConnectAnswer(verdict, out);
        const std::string answer(reinterpret_cast<const char*>(out), static_cast<size_t>(n));
        EXPECT_EQ(answer.substr(0, strlen(c.answer)), c.answer);
        // Only a wrong password is held against the sender.
        EXPECT_EQ(NetGuessBlocked(&brake, &from, 300), c.braked || verdict == NET_TEXT_CONNECT_WRONG ? 1 : 0);
    }
}

} // namespace
