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

// The lines one server tick's sweep writes for the rows at now.
void Sweep(NetRefusalEpisodes* rows, const NetAddress* addresses, int count, NetRefusalLines* all, int32_t now,
           int last = 0)
{
    if (!last && !LogOnceSweepDue(all, now))
        return;
    LogOnceSweepBegin(all, now, last);
    for (int i = 0; i < count; ++i)
        NetServerTellDueRefusals(&addresses[i], &rows[i], all, now, last);
    NetServerEndRefusalSweep(all, now, last);
}

NetAddress AddressOf(const char* text)
{
    NetAddress a = {};
    EXPECT_EQ(SockParseAddress(text, &a), 1) << text;
    return a;
}

// The refusals a set of lines tells: a named one and the repeats it gives,
// a line of repeats alone, and the count of those no line named.
int64_t RefusalsTold(const std::vector<std::string>& lines)
{
    int64_t told = 0;
    for (const std::string& line : lines) {
        if (line.find(" more requests since the line before, their senders not named") != std::string::npos) {
            told += std::atoll(line.c_str() + std::strlen("Refused: "));
            continue;
        }
        const size_t again = line.find(", ");
        if (line.rfind("Refused again: ", 0) == 0 && again != std::string::npos) {
            told += std::atoll(line.c_str() + again + 2);
            continue;
        }
        const size_t at = line.find(" (and ");
        told += 1 + (at == std::string::npos ? 0 : std::atoll(line.c_str() + at + 6));
    }
    return told;
}

// The most lines naming refusals (the count lines aside) in any minute.
size_t MostLinesInAMinute(const std::vector<std::pair<int32_t, std::string>>& timed)
{
    size_t most = 0;
    for (size_t i = 0; i < timed.size(); ++i) {
        size_t n = 0;
        for (size_t j = i; j < timed.size() && timed[j].first - timed[i].first < 60000; ++j)
            n += timed[j].second.find("their senders not named") == std::string::npos;
        most = std::max(most, n);
    }
    return most;
}

// One sender on 1,000 ports, each port refused every second for ten
// minutes, its episodes kept in 64 rows that change hands as the challenge
// table's do, the server's tick sweeping them: the lines stay within the
// minute's share, and every refusal is told in a line or a count.
TEST(NetRefusalTest, ACrowdOfAddressesGetsTheMinutesLinesAndACount)
{
    NetServerSetConsole(KeepRefusalLine);
    gRefusalLines.clear();
    constexpr int kPorts = 1000, kRows = 64, kSeconds = 600;
    NetRefusalEpisodes rows[kRows] = {};
    NetAddress addresses[kRows] = {};
    int owner[kRows];
    std::fill(owner, owner + kRows, -1);
    NetRefusalLines all = {};
    std::vector<std::pair<int32_t, std::string>> timed;
    for (int s = 0; s < kSeconds; ++s) {
        for (int port = 0; port < kPorts; ++port) {
            const int row = port % kRows;
            char text[32];
            std::snprintf(text, sizeof text, "10.0.0.1:%d", 1000 + port);
            if (owner[row] != port) {
                NetServerForgetRefusal(&rows[row], &all);
                rows[row] = NetRefusalEpisodes{};
                owner[row] = port;
                addresses[row] = AddressOf(text);
            }
            const int32_t now = s * 1000 + port / 10;
            const size_t before = gRefusalLines.size();
            NetServerTellRefusal(&addresses[row], NET_REFUSE_FULL, 0, &rows[row], &all, now);
            Sweep(rows, addresses, kRows, &all, now);
            for (size_t i = before; i < gRefusalLines.size(); ++i)
                timed.emplace_back(now, gRefusalLines[i]);
        }
    }
    Sweep(rows, addresses, kRows, &all, kSeconds * 1000, 1);
    NetServerSetConsole(nullptr);
    EXPECT_LE(MostLinesInAMinute(timed), static_cast<size_t>(NET_REFUSAL_LINES));
    for (const std::string& line : gRefusalLines)
        EXPECT_EQ(line.find("10.0.0.1:") == std::string::npos,
                  line.find("their senders not named") != std::string::npos)
            << line;
    EXPECT_EQ(RefusalsTold(gRefusalLines), static_cast<int64_t>(kPorts) * kSeconds);
}

// One address's episodes: each reason named at its first refusal, a ban
// right after "the server is full" included; the repeats of each told at
// most once a minute while they go on, by the tick once they stop, and what
// is untold at the server's stop told then.
TEST(NetRefusalTest, EachReasonIsNamedAndWhatIsDueIsTold)
{
    NetServerSetConsole(KeepRefusalLine);
    gRefusalLines.clear();
    NetAddress a = AddressOf("10.0.0.2:7");
    NetRefusalEpisodes once = {};
    NetRefusalLines all = {};
    int32_t now = 0;
    for (; now <= 150000; now += 1000) {
        if (now % 4000 == 0) // full every 4 s for two and a half minutes
            NetServerTellRefusal(&a, NET_REFUSE_FULL, 0, &once, &all, now);
        if (now == 2000 || now == 3000) // and banned twice in its midst
            NetServerTellRefusal(&a, NET_REFUSE_BANNED, NET_BAN_POLL, &once, &all, now);
        Sweep(&once, &a, 1, &all, now);
    }
    const std::vector<std::string> running = {
        "Refused: 10.0.0.2:7 - the server is full",
        "Refused: 10.0.0.2:7 - banned by a vote",
        "Refused again: 10.0.0.2:7 - banned by a vote, 1 time since the line before",
        "Refused: 10.0.0.2:7 - the server is full (and 14 times since the line before)",
        "Refused: 10.0.0.2:7 - the server is full (and 14 times since the line before)",
    };
    EXPECT_EQ(gRefusalLines, running);
    // Seven more full since, told by the tick once the address is quiet.
    for (; now <= 160000; now += 1000)
        Sweep(&once, &a, 1, &all, now);
    ASSERT_EQ(gRefusalLines.size(), running.size() + 1);
    EXPECT_EQ(gRefusalLines.back(), "Refused again: 10.0.0.2:7 - the server is full, 7 times since the line before");
    // A stop inside the minute tells what no line told yet.
    NetServerTellRefusal(&a, NET_REFUSE_PASSWORD, 0, &once, &all, now);
    NetServerTellRefusal(&a, NET_REFUSE_PASSWORD, 0, &once, &all, now + 1000);
    NetServerTellRefusal(&a, NET_REFUSE_PASSWORD, 0, &once, &all, now + 2000);
    Sweep(&once, &a, 1, &all, now + 2500, 1);
    NetServerSetConsole(nullptr);
    ASSERT_EQ(gRefusalLines.size(), running.size() + 3);
    EXPECT_EQ(gRefusalLines[running.size() + 1], "Refused: 10.0.0.2:7 - wrong password");
    EXPECT_EQ(gRefusalLines.back(), "Refused again: 10.0.0.2:7 - wrong password, 2 times since the line before");
}

// 256 addresses guessing a password every 10 ms for 30 s: an honest
// rider's one wrong password at second 26 is named, the crowd told as a
// count, and the count of the minute told by the tick though no refusal
// follows it.
TEST(NetRefusalTest, ACrowdNeverHidesANewcomerAndItsCountIsToldWhenDue)
{
    NetServerSetConsole(KeepRefusalLine);
    gRefusalLines.clear();
    constexpr int kCrowd = 256;
    NetRefusalEpisodes rows[kCrowd + 1] = {};
    NetAddress addresses[kCrowd + 1] = {};
    for (int i = 0; i < kCrowd; ++i) {
        char text[32];
        std::snprintf(text, sizeof text, "127.0.%d.%d:4000", i / 250, 1 + i % 250);
        addresses[i] = AddressOf(text);
    }
    addresses[kCrowd] = AddressOf("192.168.1.9:5000");
    NetRefusalLines all = {};
    std::vector<std::pair<int32_t, std::string>> timed;
    int32_t now = 0;
    for (; now < 30000; now += 10) {
        const size_t before = gRefusalLines.size();
        for (int i = 0; i < kCrowd; ++i)
            NetServerTellRefusal(&addresses[i], NET_REFUSE_PASSWORD, 0, &rows[i], &all, now);
        if (now == 26000)
            NetServerTellRefusal(&addresses[kCrowd], NET_REFUSE_PASSWORD, 0, &rows[kCrowd], &all, now);
        Sweep(rows, addresses, kCrowd + 1, &all, now);
        for (size_t i = before; i < gRefusalLines.size(); ++i)
            timed.emplace_back(now, gRefusalLines[i]);
    }
    EXPECT_NE(std::find(gRefusalLines.begin(), gRefusalLines.end(), "Refused: 192.168.1.9:5000 - wrong password"),
              gRefusalLines.end());
    // The crowd stops; the tick alone tells the rest within the minute.
    for (; now <= 70000; now += 30) {
        const size_t before = gRefusalLines.size();
        Sweep(rows, addresses, kCrowd + 1, &all, now);
        for (size_t i = before; i < gRefusalLines.size(); ++i)
            timed.emplace_back(now, gRefusalLines[i]);
    }
    NetServerSetConsole(nullptr);
    EXPECT_LE(MostLinesInAMinute(timed), static_cast<size_t>(NET_REFUSAL_LINES));
    EXPECT_EQ(RefusalsTold(gRefusalLines), static_cast<int64_t>(kCrowd) * 3000 + 1);
    EXPECT_EQ(all.active, 0); // nothing left to sweep for
}
