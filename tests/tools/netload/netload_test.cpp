// The load harness end to end: a full server refuses the one bot too many,
// and streams survive loss, lag and riders who leave and come back.
#include "tools/netload/netload.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/net/net_client.h"
#include "engine/net/net_client_services.h"
#include "engine/net/net_server.h"
#include "engine/net/sock.h"

namespace {

TEST(Netload, FiftyBotsAreAdmittedAndTheFiftyFirstIsRefusedAsFull)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 51;
    o.maxClients = 50;
    o.seconds = 2;
    NetloadReport r;
    EXPECT_EQ(NetloadRun(&o, &r), 0);
    EXPECT_EQ(r.admitted, 50);
    EXPECT_EQ(r.refused[NET_REFUSE_FULL], 1);
    EXPECT_EQ(r.notAnswered, 0);
    EXPECT_LE(r.largestDatagram, NET_MAX_DATAGRAM);
    EXPECT_GT(r.updateRatio, 0.5);
    EXPECT_GT(r.inPerClient, 0);
}

// Each bot's join is counted once, a refusal by its reason and, when the game
// refused it, by the game's verdict: the second detail, the first being 0.
TEST(Netload, JoinsAreCountedByReasonAndTheGamesVerdict)
{
    const struct {
        int state, reason, detail, verdict;
    } kJoins[] = {{NET_CLIENT_IN_WORLD, 0, 0, 0},
                  {0, NET_REFUSE_FULL, 0, 0},
                  {0, NET_REFUSE_GAME, 0, 14},
                  {0, NET_REFUSE_GAME, 0, 14},
                  {0, NET_REFUSE_GAME, 0, 5},
                  {0, NET_REFUSE_GAME, 0, 99},
                  {NET_CLIENT_IN_WORLD, NET_REFUSE_GAME, 0, 6},
                  {0, 0, 0, 0}};
    NetloadReport r{};
    auto c = std::make_unique<NetClient>();
    for (const auto& j : kJoins) {
        *c = NetClient{};
        c->state = j.state;
        c->result[0] = j.reason;
        c->result[1] = j.detail;
        c->result[2] = j.verdict;
        NetloadCountJoin(&r, c.get());
    }
    EXPECT_EQ(r.admitted, 2);
    EXPECT_EQ(r.refused[NET_REFUSE_FULL], 1);
    EXPECT_EQ(r.refused[NET_REFUSE_GAME], 4);
    EXPECT_EQ(r.notAnswered, 1);
    EXPECT_EQ(r.gameRefusals[14], 2);
    EXPECT_EQ(r.gameRefusals[5], 1);
    EXPECT_EQ(r.gameRefusals[15], 1);
    EXPECT_EQ(r.gameRefusals[0], 0);
    EXPECT_EQ(r.gameRefusals[6], 0);
}

// Every join is counted at its answer, not by where its bot ends: on a
// server of one slot the second bot is refused as full, and once the first
// has left its next join gets in; the run counts two admitted and one
// refused, where the bots' states at the end show one admitted and one gone.
TEST(Netload, AJoinRefusedAndThenMadeGoodIsCountedAsBoth)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 2;
    o.maxClients = 1;
    NetloadReport r;
    ASSERT_EQ(NetloadBegin(&o, &r), 0);
    NetClient* first = NetloadBotClient(0);
    NetClient* second = NetloadBotClient(1);
    for (int f = 0; f < 300 && !(first->state == NET_CLIENT_IN_WORLD && second->state == NET_CLIENT_CLOSED); ++f)
        NetloadFrame();
    ASSERT_EQ(first->state, NET_CLIENT_IN_WORLD);
    ASSERT_EQ(second->result[0], NET_REFUSE_FULL);
    NetClientDisconnectOn(first);
    for (int f = 0; f < 10; ++f)
        NetloadFrame();
    NetloadCycleBot(1);
    for (int f = 0; f < 300 && NetloadBotClient(1)->state != NET_CLIENT_IN_WORLD; ++f)
        NetloadFrame();
    EXPECT_EQ(NetloadBotClient(1)->state, NET_CLIENT_IN_WORLD);
    EXPECT_EQ(NetloadEnd(), 0);
    EXPECT_EQ(r.admitted, 2);
    EXPECT_EQ(r.refused[NET_REFUSE_FULL], 1);
    EXPECT_EQ(r.notAnswered, 0);
}

TEST(Netload, StreamsStayWholeUnderLossLagAndReconnections)
{
    const struct {
        int ipv6, samePort, rate;
    } kCases[] = {{0, 0, 56}, {1, 1, 0}};
    for (const auto& k : kCases) {
        NetloadOptions o;
        NetloadDefaults(&o);
        o.bots = 6;
        o.seconds = 3;
        o.rate = k.rate;
        o.lagMs = 60;
        o.lossPercent = 10;
        o.cycles = 4;
        o.ipv6 = k.ipv6;
        o.samePort = k.samePort;
        NetloadReport r;
        EXPECT_EQ(NetloadRun(&o, &r), 0) << k.ipv6;
        // Each bot's first join and the two cycles, one of which may leave
        // before its answer; everyone ends in the world.
        EXPECT_EQ(r.inWorld, 6) << k.ipv6;
        EXPECT_EQ(r.admitted + r.notAnswered, 6 + 2) << k.ipv6;
        EXPECT_GE(r.admitted, 6) << k.ipv6;
        EXPECT_EQ(r.lost + r.doubled + r.reordered, 0) << k.ipv6;
    }
}

// On a line losing a quarter of every send and every receive with 200 ms of
// lag, some handshakes find no answer within their five seconds; their
// bots join again as riders do, and every one of them gets in. Few bots:
// the server in this process loses as they do, and a lost receive ends its
// reading for the step, so many bots would outrun what it reads.
TEST(Netload, BotsWhoseHandshakeTimedOutJoinAgainAndAllGetIn)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 4;
    o.lagMs = 200;
    o.lossPercent = 25;
    NetloadReport r;
    ASSERT_EQ(NetloadBegin(&o, &r), 0);
    // Simulated time: frames until everyone is in, at most ten minutes.
    auto allIn = [&] {
        for (int i = 0; i < o.bots; ++i)
            if (NetloadBotClient(i)->state != NET_CLIENT_IN_WORLD)
                return false;
        return true;
    };
    for (int f = 0; f < 20000 && !allIn(); ++f)
        NetloadFrame();
    EXPECT_TRUE(allIn()) << r.handshakeRetries << " handshakes begun again";
    EXPECT_EQ(NetloadEnd(), 0);
    EXPECT_EQ(r.admitted, o.bots);
    EXPECT_EQ(r.refused[NET_REFUSE_TIMEOUT], 0);
}

} // namespace

namespace {

TEST(Netload, BotsKeepTheChatTheyHear)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 2;
    o.seconds = 30;
    NetloadReport r;
    ASSERT_EQ(NetloadBegin(&o, &r), 0);
    auto inWorld = [] {
        for (int i = 0; i < 2; ++i)
            if (!NetloadBotClient(i) || NetloadBotClient(i)->state != NET_CLIENT_IN_WORLD)
                return false;
        return true;
    };
    for (int frame = 0; frame < 400 && !inWorld(); ++frame)
        NetloadFrame();
    ASSERT_TRUE(inWorld());
    NetClientSendChatOn(NetloadBotClient(0), "good race", -1);
    for (int frame = 0; frame < 100 && !NetloadHeard(1, 0); ++frame)
        NetloadFrame();
    EXPECT_STREQ(NetloadHeard(1, 0), "good race");
    EXPECT_EQ(NetloadHeard(1, 1), nullptr);
    EXPECT_EQ(NetloadHeard(0, 0), nullptr) << "the sender hears nothing back";
    EXPECT_EQ(NetloadHeard(2, 0), nullptr);
    NetloadEnd();
}

} // namespace
