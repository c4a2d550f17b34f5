// The server's step-time histograms: percentiles of known durations within
// the buckets' resolution, and a server tick counted only when it ran a step;
// refusal lines bounded for one address and for a crowd.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/net/net.h"
#include "engine/net/net_server.h"
#include "engine/net/net_server_stats.h"
#include "engine/net/sock.h"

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
    ASSERT_EQ(NetServerFormatStats(2, line, sizeof line), 0);
    EXPECT_EQ(std::string(line).rfind("Server chat: 0 lines dropped", 0), 0u) << line;
    EXPECT_EQ(NetServerFormatStats(3, line, sizeof line), 1);
    NetStopServer();
    NetShutdown();
}

std::vector<std::string> gRefusalLines;

int KeepRefusalLine(const char* line)
{
    gRefusalLines.emplace_back(line);
    return 0;
}

// One sender on 1,000 ports, each port refused every second for ten
// minutes, its episodes kept in 64 rows that change hands as the challenge
// table's do: the lines stay within the minute's share, and every refusal is
// told in a line or still counted.
TEST(NetRefusalTest, ACrowdOfAddressesGetsTheMinutesLinesAndACount)
{
    NetServerSetConsole(KeepRefusalLine);
    gRefusalLines.clear();
    constexpr int kPorts = 1000, kRows = 64, kSeconds = 600;
    NetRefusalOnce rows[kRows] = {};
    int owner[kRows];
    std::fill(owner, owner + kRows, -1);
    NetRefusalLines all = {};
    for (int s = 0; s < kSeconds; ++s) {
        for (int port = 0; port < kPorts; ++port) {
            const int row = port % kRows;
            if (owner[row] != port) {
                NetServerForgetRefusal(&rows[row], &all);
                rows[row] = NetRefusalOnce{};
                owner[row] = port;
            }
            NetAddress a = {};
            char text[32];
            std::snprintf(text, sizeof text, "10.0.0.1:%d", 1000 + port);
            ASSERT_EQ(SockParseAddress(text, &a), 1);
            NetServerTellRefusal(&a, NET_REFUSE_FULL, 0, &rows[row], &all, s * 1000 + port / 10);
        }
    }
    NetServerSetConsole(nullptr);
    EXPECT_LE(gRefusalLines.size(), static_cast<size_t>((kSeconds / 60) * (NET_REFUSAL_LINES + 1)));
    int64_t told = 0, counts = 0;
    for (const std::string& line : gRefusalLines) {
        if (line.find(" more requests since the line before, their senders not named") != std::string::npos) {
            told += std::atoll(line.c_str() + std::strlen("Refused: "));
            ++counts;
            continue;
        }
        ASSERT_EQ(line.rfind("Refused: 10.0.0.1:", 0), 0u) << line;
        const size_t at = line.find(" (and ");
        told += 1 + (at == std::string::npos ? 0 : std::atoll(line.c_str() + at + 6));
    }
    EXPECT_EQ(counts, kSeconds / 60 - 1); // from the second minute on
    for (const NetRefusalOnce& r : rows)
        told += r.open ? r.repeats : 0;
    EXPECT_EQ(told + all.unnamed, static_cast<int64_t>(kPorts) * kSeconds);
}

// One address's episode: named at its first refusal, its repeats told at
// most once a minute while they go on, and after a quiet spell named anew
// with what no line told yet.
TEST(NetRefusalTest, AnEpisodeEndsOnlyAfterAQuietSpell)
{
    NetServerSetConsole(KeepRefusalLine);
    gRefusalLines.clear();
    NetAddress a = {};
    ASSERT_EQ(SockParseAddress("10.0.0.2:7", &a), 1);
    NetRefusalOnce once = {};
    NetRefusalLines all = {};
    int32_t now = 0;
    for (; now <= 150000; now += 4000) // every 4 s for two and a half minutes
        NetServerTellRefusal(&a, NET_REFUSE_BANNED, NET_BAN_POLL, &once, &all, now);
    now += NET_REFUSAL_QUIET_MS + 1;
    NetServerTellRefusal(&a, NET_REFUSE_FULL, 0, &once, &all, now);
    NetServerSetConsole(nullptr);
    const std::vector<std::string> expected = {
        "Refused: 10.0.0.2:7 - banned by a vote",
        "Refused: 10.0.0.2:7 - banned by a vote (and 14 times since the line before)",
        "Refused: 10.0.0.2:7 - banned by a vote (and 14 times since the line before)",
        "Refused: 10.0.0.2:7 - the server is full (and 7 times since the line before)",
    };
    EXPECT_EQ(gRefusalLines, expected);
}
