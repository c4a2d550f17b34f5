// Classification from hand-made laps: timed orders, the race order with
// penalties that delay a lap, non-starters in grid order, ideal laps, the
// starting order and gaps.
#include "game/race/race_classify.h"

#include <gtest/gtest.h>

#include <vector>

#include "game/race/race_penalties.h"
#include "game/race/race_timing.h"

namespace {

class RaceClassifyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceSrvClear();
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        gRaceSrv.header.raceLaps = 10;
    }
    void TearDown() override { RaceSrvClear(); }
    static void Entries(std::vector<int> numbers)
    {
        for (int n : numbers) {
            RaceEntry& e = gRaceSrv.entries[gRaceSrv.entryCount++];
            e.raceNumber = n;
        }
    }
    // A lap with splits at a quarter, half and three quarters of its time.
    static void Lap(int number, int type, float lapTime, float total, float speed = 50)
    {
        for (int k = 0; k < 3; k++)
            ASSERT_EQ(RaceSetLapSplit(&gRaceSrv, number, type, k, lapTime * static_cast<float>(k + 1) / 4), 0);
        ASSERT_EQ(RaceSetLapSpeed(&gRaceSrv, number, type, speed), 0);
        ASSERT_EQ(RaceAddLap(&gRaceSrv, number, type, lapTime, total, 0), 0);
    }
    static std::vector<int> Order(const int* order) { return std::vector<int>(order, order + gRaceSrv.entryCount); }
    static RaceSession& S(int type) { return gRaceSrv.sessions[type]; }
};

TEST_F(RaceClassifyTest, TimedOrdersByBestLapIdealAndSectors)
{
    Entries({9, 4, 7, 2, 5});
    gRaceSrv.currentSession = RACE_SESSION_PRACTICE;
    S(1).active = 1;
    S(1).state = RACE_PHASE_RUNNING;
    S(1).lengthMs = 600000;
    Lap(7, 1, 50, 60);
    Lap(4, 1, 50, 55); // as fast, set earlier
    Lap(5, 1, 52, 70);
    // Rider 5's second lap misses a split: no sector marks beyond its own.
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 5, 1, 0, 120, 0), 0);
    RaceClassifyTimed(&gRaceSrv, 1);
    EXPECT_EQ(Order(S(1).classification), (std::vector<int>{4, 7, 5, 2, 9}));
    EXPECT_EQ(Order(S(1).idealLapOrder), (std::vector<int>{4, 7, 5, 2, 9}));
    LapRecord ideal;
    ASSERT_EQ(RaceGetBestSectors(&gRaceSrv, 5, 1, &ideal), 0);
    EXPECT_FLOAT_EQ(ideal.lapTime, 52);
    EXPECT_FLOAT_EQ(ideal.split[1], 26);
    EXPECT_FLOAT_EQ(ideal.topSpeed, 50);
    // Without a top-speed lap the ideal lap is zero, and ranks after.
    S(1).timing[RaceFindEntry(&gRaceSrv, 4)].topSpeedLap = 0;
    RaceClassifyTimed(&gRaceSrv, 1);
    EXPECT_EQ(Order(S(1).idealLapOrder), (std::vector<int>{7, 5, 2, 4, 9}));
    EXPECT_EQ(Order(S(1).sectorOrder[3]), (std::vector<int>{4, 7, 5, 2, 9}));
    float gap;
    ASSERT_EQ(RaceGetBestLapGap(&gRaceSrv, 5, 1, 0, &gap), 0);
    EXPECT_FLOAT_EQ(gap, 2);
    EXPECT_EQ(RaceGetBestLapGap(&gRaceSrv, 4, 1, 0, &gap), 1); // the leader
    ASSERT_EQ(RaceGetBestLapGap(&gRaceSrv, 4, 1, 1, &gap), 0);
    EXPECT_FLOAT_EQ(gap, 0);
}

TEST_F(RaceClassifyTest, RaceOrderWaitsForPenalisedCrossings)
{
    Entries({1, 2, 3, 4, 5, 6});
    gRaceSrv.currentSession = RACE_SESSION_RACE;
    RaceSession& r = S(4);
    r.active = 1;
    r.state = RACE_PHASE_RUNNING;
    r.raceLaps = 10;
    const int grid[] = {6, 5, 4, 3, 2, 1};
    std::copy(grid, grid + 6, r.startingOrder);
    r.startingCount = 6;
    // Riders 4, 5, 6 did not start; 3 is disqualified.
    for (int n : {4, 5, 6})
        ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, n, RIDER_STATUS_DNS, 0), 0);
    ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, 3, RIDER_STATUS_DSQ, DSQ_DIRECTOR), 0);
    // Rider 1 crosses 2 s ahead of rider 2 with 5 s of penalty.
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 1, PENALTY_REASON_JUMP_START, 5), 0);
    r.clockMs = 61000;
    Lap(1, 4, 60, 60);
    Lap(2, 4, 62, 62);
    RaceClassifyRace(&gRaceSrv, 4);
    // At 63 s rider 2's lap counts, rider 1's (65 s with penalty) not yet.
    r.clockMs = 63000;
    RaceClassifyRace(&gRaceSrv, 4);
    EXPECT_EQ(Order(r.classification), (std::vector<int>{2, 1, 3, 6, 5, 4}));
    float gap;
    int behind;
    // One lap against none, on the first lap: no lap down yet, no road gap.
    ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 1, 4, 0, &gap, &behind), 0);
    EXPECT_EQ(behind, 0);
    EXPECT_EQ(gap, 0);
    r.clockMs = 66000;
    RaceClassifyRace(&gRaceSrv, 4);
    EXPECT_EQ(Order(r.classification), (std::vector<int>{2, 1, 3, 6, 5, 4}));
    ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 1, 4, 0, &gap, &behind), 0);
    EXPECT_EQ(behind, 0);
    EXPECT_FLOAT_EQ(gap, 3); // 65 against 62: positive, behind
    ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 2, 4, 1, &gap, &behind), 0);
    EXPECT_FLOAT_EQ(gap, -3);
    EXPECT_EQ(RaceGetRaceGap(&gRaceSrv, 1, 4, 1, &gap, &behind), 1); // the reference is disqualified
    float at;
    ASSERT_EQ(RaceGetTimeAtLap(&gRaceSrv, 1, 4, 1, &at), 0);
    EXPECT_FLOAT_EQ(at, 65);
    int laps;
    ASSERT_EQ(RaceGetRaceTime(&gRaceSrv, 1, 4, &at, &laps), 0);
    EXPECT_EQ(laps, 1);
    EXPECT_FLOAT_EQ(at, 65);
    // Within a lap the furthest split reached ranks first.
    r.clockMs = 90000;
    ASSERT_EQ(RaceSetLapSplit(&gRaceSrv, 1, 4, 0, 15), 0);
    RaceClassifyRace(&gRaceSrv, 4);
    EXPECT_EQ(Order(r.classification), (std::vector<int>{1, 2, 3, 6, 5, 4}));
    EXPECT_EQ(Order(r.fastestLapOrder), (std::vector<int>{1, 2, 3, 4, 5, 6}));
}

TEST_F(RaceClassifyTest, ALappedRiderWhoCrossedFirstIsMeasuredOnTheRoad)
{
    Entries({1, 2});
    gRaceSrv.currentSession = RACE_SESSION_RACE;
    RaceSession& r = S(4);
    r.active = 1;
    r.state = RACE_PHASE_RUNNING;
    r.raceLaps = 10;
    // The leader's laps end at 30, 60, 90 s; rider 2's at 50 and 100 s.
    for (float total : {30.0f, 60.0f, 90.0f})
        Lap(1, 4, 30, total);
    Lap(2, 4, 50, 50);
    for (int k = 0; k < 3; k++)
        ASSERT_EQ(RaceSetLapSplit(&gRaceSrv, 2, 4, k, k == 0 ? 15.0f : k == 1 ? 30.0f : 40.0f), 0);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, 2, 4, 50, 100, 0), 0);
    // At 70 s: two laps against one, and rider 2 crossed his line (50 s)
    // before the leader crossed his (60 s). Rider 2 reached his first split
    // at 65 s, the leader the same split of that lap at 37.5 s.
    r.clockMs = 70000;
    RaceClassifyRace(&gRaceSrv, 4);
    ASSERT_EQ(Order(r.classification), (std::vector<int>{1, 2}));
    float gap;
    int behind;
    ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 2, 4, 0, &gap, &behind), 0);
    EXPECT_EQ(behind, 0);
    EXPECT_FLOAT_EQ(gap, 27.5f);
    ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 1, 4, 1, &gap, &behind), 0);
    EXPECT_EQ(behind, 0);
    EXPECT_FLOAT_EQ(gap, -27.5f);
    // Once the leader's third lap ends before rider 2's second: a lap down.
    r.clockMs = 95000;
    RaceClassifyRace(&gRaceSrv, 4);
    ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 2, 4, 0, &gap, &behind), 0);
    EXPECT_EQ(behind, 1);
}

// A rider who will complete no further lap is down every lap he lacks; one
// still on his lap is a lap short of that until he crosses the line.
TEST_F(RaceClassifyTest, LapsDownOfARiderWhoRidesNoFurtherLap)
{
    const struct {
        const char* name;
        int state;
        int status;
        bool finished;
        int laps; // rider 2's, of 40 s each
        int behind;
    } cases[] = {
        {"still on his second lap", RACE_PHASE_RUNNING, RIDER_STATUS_RUNNING, false, 1, 1},
        {"retired in his second lap", RACE_PHASE_RUNNING, RIDER_STATUS_RET, false, 1, 2},
        {"retired before a lap", RACE_PHASE_RUNNING, RIDER_STATUS_RET, false, 0, 3},
        {"finished a lap down", RACE_PHASE_RACE_OVER, RIDER_STATUS_RUNNING, true, 2, 1},
        {"the race over, his lap unfinished", RACE_PHASE_RACE_OVER, RIDER_STATUS_RUNNING, false, 1, 2},
        {"the race skipped, his lap unfinished", RACE_PHASE_COMPLETE, RIDER_STATUS_RUNNING, false, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RaceSrvClear();
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        Entries({1, 2});
        gRaceSrv.currentSession = RACE_SESSION_RACE;
        RaceSession& r = S(4);
        r.active = 1;
        r.state = RACE_PHASE_RUNNING;
        r.raceLaps = 3;
        // The leader's laps end at 30, 60 and 90 s, the flag.
        Lap(1, 4, 30, 30);
        Lap(1, 4, 30, 60);
        for (int k = 0; k < c.laps; k++)
            Lap(2, 4, 40, 40.0f * static_cast<float>(k + 1));
        Lap(1, 4, 30, 90);
        ASSERT_EQ(r.timing[0].finished, 1);
        r.timing[1].finished = c.finished ? 1 : 0;
        if (c.status != RIDER_STATUS_RUNNING) {
            ASSERT_EQ(RaceSetEntryStatus(&gRaceSrv, 2, c.status, 0), 0);
        }
        r.clockMs = 95000;
        RaceClassifyRace(&gRaceSrv, 4);
        r.state = c.state;
        ASSERT_EQ(Order(r.classification), (std::vector<int>{1, 2}));
        float gap;
        int behind;
        ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 2, 4, 0, &gap, &behind), 0);
        EXPECT_EQ(behind, c.behind);
        // Seen from the one behind, the leader is as far ahead.
        ASSERT_EQ(RaceGetRaceGap(&gRaceSrv, 1, 4, 1, &gap, &behind), c.status == RIDER_STATUS_RET ? 1 : 0)
            << "a retired rider is no reference";
        if (c.status != RIDER_STATUS_RET) {
            EXPECT_EQ(behind, -c.behind);
        }
    }
}

TEST_F(RaceClassifyTest, StartingOrderFromTheEntryListOrQualifying)
{
    Entries({10, 11, 12, 13, 14});
    const int lists[] = {3, 0, 1, 2, 0};
    for (int i = 0; i < 5; i++)
        gRaceSrv.entries[i].listPosition = lists[i];
    gRaceSrv.entries[3].left = 1;
    RaceBuildGridOrder(&gRaceSrv, 4);
    EXPECT_EQ(Order(S(4).startingOrder), (std::vector<int>{12, 10, 11, 14, 13}));
    EXPECT_EQ(S(4).startingCount, 4);
    EXPECT_EQ(S(4).startingOrderBuilt, 1);
    // A resumed qualifying result first, then the rest in entry order.
    gRaceSrv.resume.qualifyValid = 1;
    gRaceSrv.resume.qualifyCount = 2;
    gRaceSrv.resume.qualifyOrder[0] = 14;
    gRaceSrv.resume.qualifyOrder[1] = 11;
    RaceBuildGridOrder(&gRaceSrv, 4);
    EXPECT_EQ(Order(S(4).startingOrder), (std::vector<int>{14, 11, 10, 12, 13}));
    // This weekend's qualifying wins over both.
    S(2).active = 1;
    const int qualified[] = {13, 12, 14, 10, 11};
    std::copy(qualified, qualified + 5, S(2).classification);
    RaceBuildGridOrder(&gRaceSrv, 4);
    EXPECT_EQ(Order(S(4).startingOrder), (std::vector<int>{12, 14, 10, 11, 13}));
}

} // namespace
