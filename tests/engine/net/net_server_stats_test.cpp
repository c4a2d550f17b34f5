// The server's step-time histograms: percentiles of known durations within
// the buckets' resolution, and a server tick counted only when it ran a step.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "engine/net/net.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_stats.h"

TEST(NetStepTimesTest, PercentilesLieWithinABucketOfTheTruth)
{
    NetStepTimes t = {};
    EXPECT_EQ(NetStepTimesPercentileMs(&t, 0.5), 0.0);
    // 1..1000 us once each, and one step of 5000 s (beyond the last bucket,
    // counted in it): the median is 501 us, the 99th percentile 991 us.
    for (int us = 1; us <= 1000; ++us)
        NetStepTimesAdd(&t, static_cast<uint64_t>(us));
    NetStepTimesAdd(&t, 5000000000ull);
    EXPECT_EQ(t.total, 1001);
    struct Case {
        double q, ms;
    };
    for (const Case& c : {Case{0.5, 0.501}, Case{0.99, 0.991}, Case{0.0, 0.001}, Case{1.0, 4294967.0}})
        EXPECT_NEAR(NetStepTimesPercentileMs(&t, c.q), c.ms, c.ms * 0.032) << c.q;
    // Below 32 us each value has its own bucket.
    NetStepTimes small = {};
    for (int i = 0; i < 3; ++i)
        NetStepTimesAdd(&small, 7);
    NetStepTimesAdd(&small, 31);
    EXPECT_DOUBLE_EQ(NetStepTimesPercentileMs(&small, 0.5), 0.007);
    EXPECT_DOUBLE_EQ(NetStepTimesPercentileMs(&small, 0.99), 0.031);
}

TEST(NetStepTimesTest, ATickCountsOnlyWhenItRanANetworkStep)
{
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    ServerSettings s = {};
    s.maxClients = 2;
    ASSERT_EQ(NetServerStart(&s, [](int, int, int, int) { return 0; }), 0);
    NetServerClearStats();
    NetServerTick(20); // no step yet
    NetServerTick(20); // the first
    NetServerTick(60); // two in one tick
    const NetServerStats* st = NetServerGetStats();
    EXPECT_EQ(st->game.total, 3);
    EXPECT_EQ(st->gameCpu.total, 3);
    EXPECT_EQ(st->whole.total, 2);
    EXPECT_EQ(st->wholeCpu.total, 2);
    char line[512];
    ASSERT_EQ(NetServerFormatStats(0, line, sizeof line), 0);
    EXPECT_EQ(std::string(line).rfind("Server steps: 3; game side median ", 0), 0u) << line;
    // Beside the step times, what the whole process spent per step since the
    // first, as /proc would tell it.
    double process = -1;
    const size_t at = std::string(line).find("passes between steps too: ");
    ASSERT_NE(at, std::string::npos) << line;
    ASSERT_EQ(std::sscanf(line + at, "passes between steps too: %lf ms", &process), 1) << line;
    EXPECT_GE(process, 0.0);
    ASSERT_EQ(NetServerFormatStats(1, line, sizeof line), 0);
    EXPECT_NE(std::string(line).find("drops: left 0,"), std::string::npos) << line;
    EXPECT_EQ(NetServerFormatStats(2, line, sizeof line), 1);
    NetStopServer();
    NetShutdown();
}
