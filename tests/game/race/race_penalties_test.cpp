// Penalties and statuses of the race session and their notices: refusals,
// the sixth penalty, rounding, serving, deadlines, conversion at the flag
// and the sums the classification reads.
#include "game/race/race_penalties.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

#include "game/race/race_entries.h"
#include "game/race/race_notices.h"
#include "game/race/race_timing.h"
#include "tests/game/race/race_driver.h"

namespace {

// Puts two riders into a running 20-lap race, number 7 at entry 0 and number 8 at entry 1. The
// tests set the lap counts by hand and call the penalty functions directly, without running any
// session updates.
class RacePenaltiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        int number = 0;
        ASSERT_EQ(RaceSrvAddEntry(&number, "A", "", "", "", nullptr, "", 7, 1), 0);
        ASSERT_EQ(RaceSrvAddEntry(&number, "B", "", "", "", nullptr, "", 8, 2), 0);
        // The race is set up by writing the fields, not by going through the session flow. The
        // tests count on an empty notice list at this point, so that Comm(0) is the first notice
        // they cause themselves.
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        gRaceSrv.header.raceLaps = 20;
        gRaceSrv.currentSession = RACE_SESSION_RACE;
        race().active = 1;
        race().state = RACE_PHASE_RUNNING;
        race().raceLaps = 20;
    }
    void TearDown() override { RaceDriverStop(); }
    static RaceSession& race() { return gRaceSrv.sessions[RACE_SESSION_RACE]; }
    // Takes the index of the entry, not the race number: 0 is rider 7 and 1 is rider 8.
    static RaceTiming& timing(int index = 0) { return race().timing[index]; }
    // The index counts every captured notice, whatever its code. A missing one throws from at()
    // and fails the test instead of reading past the list.
    static RaceCommNotice Comm(size_t i) { return RaceDriverNotices().at(i).As<RaceCommNotice>(); }
};

TEST_F(RacePenaltiesTest, RefusedOutsideTheRaceAndForUnknownNumbers)
{
    const struct {
        const char* what;
        int kind, session, number;
    } cases[] = {
        {"unknown number", RACE_KIND_RACE_WEEKEND, RACE_SESSION_RACE, 42},
        {"qualifying", RACE_KIND_RACE_WEEKEND, RACE_SESSION_QUALIFY, 7},
        {"testing day", RACE_KIND_TESTING_DAY, RACE_SESSION_TESTING, 7},
        {"no event", RACE_KIND_NONE, RACE_SESSION_RACE, 7},
    };
    for (const auto& c : cases) {
        gRaceSrv.header.kind = c.kind;
        gRaceSrv.currentSession = c.session;
        EXPECT_EQ(RaceSetEntryStatus(&gRaceSrv, c.number, RIDER_STATUS_RET, 0), 1) << c.what;
        EXPECT_EQ(RaceAddDriveThrough(&gRaceSrv, c.number, PENALTY_REASON_JUMP_START), 1) << c.what;
        EXPECT_EQ(RaceAddTimePenalty(&gRaceSrv, c.number, PENALTY_REASON_CUTTING, 2), 1) << c.what;
        EXPECT_EQ(RaceServeDriveThrough(&gRaceSrv, c.number), 1) << c.what;
        EXPECT_EQ(RaceConvertPenalty(&gRaceSrv, c.number, 0, 20), 1) << c.what;
    }
    // The last case is still in force here, so this is a disqualification with no event running.
    EXPECT_EQ(RaceSrvDisqualify(7), 1);
    // A refusal must leave no trace: no notice, no stored penalty and no changed status.
    EXPECT_EQ(RaceDriverNoticeCodes(), "");
    EXPECT_EQ(timing().penaltyCount, 0);
    EXPECT_EQ(timing().status, 0);
}

TEST_F(RacePenaltiesTest, PenaltiesAreStoredAndReportedUpToFive)
{
    // The lap count at the time of the offence is what each penalty stores as its lap.
    timing().laps = 3;
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 7, PENALTY_REASON_PITLANE_SPEEDING), 0);
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, PENALTY_REASON_CUTTING, 2.1f), 0);
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, PENALTY_REASON_CUTTING, 3.0f), 0);
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, PENALTY_REASON_CUTTING, 1e20f), 0);
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, PENALTY_REASON_CUTTING, std::numeric_limits<float>::quiet_NaN()), 0);
    // Fractions round up, so 2.1 becomes 3 while 3.0 stays 3. A value too large for an int is held
    // at INT_MAX, NaN becomes 0, and a drive-through carries no seconds.
    const int seconds[] = {0, 3, 3, INT_MAX, 0};
    ASSERT_EQ(RaceDriverNoticeCodes(), "7 7 7 7 7");
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(timing().penalties[i].seconds, seconds[i]) << i;
        const RaceCommNotice n = Comm(static_cast<size_t>(i));
        EXPECT_EQ(n.kind, RACE_COMM_PENALTY_ADDED);
        EXPECT_EQ(n.raceNumber, 7);
        EXPECT_EQ(n.session, 4);
        EXPECT_EQ(n.penaltyIndex, i);
        EXPECT_EQ(n.penaltyLap, 3);
        EXPECT_EQ(n.penaltySeconds, seconds[i]);
        EXPECT_EQ(n.penaltyType, i == 0 ? PENALTY_DRIVE_THROUGH : PENALTY_TIME);
        EXPECT_EQ(n.penaltyReason, i == 0 ? PENALTY_REASON_PITLANE_SPEEDING : PENALTY_REASON_CUTTING);
        EXPECT_EQ(n.status, 0);
    }
    // The sixth disqualifies in its place, with a status notice.
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 7, PENALTY_REASON_JUMP_START), 0);
    EXPECT_EQ(timing().penaltyCount, 5);
    EXPECT_EQ(timing().status, RIDER_STATUS_DSQ);
    EXPECT_EQ(timing().statusReason, DSQ_TOO_MANY_OFFENCES);
    const RaceCommNotice dsq = Comm(5);
    EXPECT_EQ(dsq.kind, RACE_COMM_STATUS);
    EXPECT_EQ(dsq.status, RIDER_STATUS_DSQ);
    EXPECT_EQ(dsq.reason, DSQ_TOO_MANY_OFFENCES);
    EXPECT_EQ(dsq.penaltyIndex, 0);

    int count = 0, reason, lap, type, secs;
    ASSERT_EQ(RaceSrvGetPenaltyCount(7, 4, &count), 0);
    EXPECT_EQ(count, 5);
    ASSERT_EQ(RaceSrvGetPenalty(7, 4, 1, &reason, &lap, &type, &secs), 0);
    EXPECT_EQ(secs, 3);
    // Index 5 is one past the five stored penalties. The next line is refused for another reason:
    // session 3 is not the race.
    EXPECT_EQ(RaceSrvGetPenalty(7, 4, 5, &reason, &lap, &type, &secs), 1);
    EXPECT_EQ(RaceSrvGetPenaltyCount(7, 3, &count), 1);
}

TEST_F(RacePenaltiesTest, ServingMarksTheFirstUnservedDriveThrough)
{
    EXPECT_EQ(RaceServeDriveThrough(&gRaceSrv, 7), 0); // nothing to serve
    EXPECT_EQ(RaceDriverNoticeCodes(), "");
    ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, PENALTY_REASON_CUTTING, 1), 0);
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 7, PENALTY_REASON_JUMP_START), 0);
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 7, PENALTY_REASON_PITLANE_SPEEDING), 0);
    RaceDriverNotices().clear();
    // Three calls for two drive-throughs. The first passes over the time penalty at index 0 and
    // marks index 1, the second marks index 2, and the third finds nothing left, which still
    // returns 0 but sends no notice.
    ASSERT_EQ(RaceServeDriveThrough(&gRaceSrv, 7), 0);
    ASSERT_EQ(RaceServeDriveThrough(&gRaceSrv, 7), 0);
    ASSERT_EQ(RaceServeDriveThrough(&gRaceSrv, 7), 0);
    ASSERT_EQ(RaceDriverNoticeCodes(), "7 7");
    EXPECT_EQ(Comm(0).kind, RACE_COMM_DRIVE_THROUGH_SERVED);
    EXPECT_EQ(Comm(0).penaltyIndex, 1);
    EXPECT_EQ(Comm(1).penaltyIndex, 2);
    EXPECT_EQ(Comm(1).penaltySeconds, 0);
    EXPECT_EQ(timing().penalties[0].served, 0);
}

TEST_F(RacePenaltiesTest, UnservedDriveThroughsDisqualifyAfterFourLapsOrCostTimeAtTheFlag)
{
    timing().laps = 7;
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 7, PENALTY_REASON_JUMP_START), 0);
    timing(1).laps = 7;
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 8, PENALTY_REASON_PITLANE_SPEEDING), 0);
    RaceDriverNotices().clear();
    // The penalty dates from lap 7. At 11 laps the rider is 4 past it, which is still allowed; at
    // 12 he is 5 past it and is disqualified.
    timing().laps = 11;
    RaceCheckDriveThroughs(&gRaceSrv, 0);
    EXPECT_EQ(timing().status, RIDER_STATUS_RUNNING);
    timing().laps = 12;
    RaceCheckDriveThroughs(&gRaceSrv, 0);
    EXPECT_EQ(timing().status, RIDER_STATUS_DSQ);
    EXPECT_EQ(timing().statusReason, DSQ_DRIVE_THROUGH_NOT_CLEARED);
    ASSERT_EQ(RaceDriverNoticeCodes(), "7");
    EXPECT_EQ(Comm(0).kind, RACE_COMM_STATUS);
    EXPECT_EQ(Comm(0).reason, DSQ_DRIVE_THROUGH_NOT_CLEARED);

    // Rider 8 finishes with his pending: it becomes 20 s, reported as kind 4.
    timing(1).laps = 10;
    // With 10 laps he is only 3 past his penalty, inside the limit, so finishing turns it into
    // time and does not disqualify him.
    timing(1).finished = 1;
    RaceCheckDriveThroughs(&gRaceSrv, 1);
    // Both notices have code 7 and differ in their kind; the first is still the disqualification
    // of rider 7.
    ASSERT_EQ(RaceDriverNoticeCodes(), "7 7");
    EXPECT_EQ(Comm(1).kind, RACE_COMM_PENALTY_CHANGED);
    EXPECT_EQ(Comm(1).penaltyIndex, 0);
    EXPECT_EQ(Comm(1).penaltySeconds, 20);
    // The penalty changes its type in place, so it keeps index 0 and no second one is added.
    EXPECT_EQ(timing(1).penalties[0].type, PENALTY_TIME);
    float seconds = 0;
    ASSERT_EQ(RaceSrvGetPenaltyTime(8, 4, &seconds), 0);
    EXPECT_EQ(seconds, 20);
    // He has a single penalty, so index 1 names none and is refused.
    EXPECT_EQ(RaceConvertPenalty(&gRaceSrv, 8, 1, 5), 1);
}

TEST_F(RacePenaltiesTest, TimePenaltiesCountByLap)
{
    // Starts at -1 so that the 0 expected below proves the sum was written even though the call
    // returns 1 for finding nothing.
    float seconds = -1;
    EXPECT_EQ(RaceSumTimePenalties(&gRaceSrv, 7, 4, -1, 0, &seconds), 1);
    EXPECT_EQ(seconds, 0);
    const struct {
        int lap, reason;
        float seconds;
    } given[] = {{1, PENALTY_REASON_CUTTING, 2}, {3, PENALTY_REASON_JUMP_START, 5}, {3, PENALTY_REASON_CUTTING, 1}};
    for (const auto& g : given) {
        // Set before each call, because the penalty takes its lap from here.
        timing().laps = g.lap;
        ASSERT_EQ(RaceAddTimePenalty(&gRaceSrv, 7, g.reason, g.seconds), 0);
    }
    ASSERT_EQ(RaceAddDriveThrough(&gRaceSrv, 7, PENALTY_REASON_PITLANE_SPEEDING), 0); // never counts
    // Lap -1 sums everything, 2 + 5 + 1 = 8; any other lap sums up to and including it. Exclude
    // leaves out the cutting penalties of that very lap: at lap 3 the 1 s goes and 7 remains, with
    // the jump start of the same lap kept, while at lap 2 the cut of lap 1 still counts. The
    // result is 1 when no penalty was summed, as at lap 1 with its only cut excluded.
    const struct {
        int lap, exclude, result;
        float sum;
    } cases[] = {
        {-1, 0, 0, 8}, {0, 0, 1, 0}, {1, 0, 0, 2}, {1, 1, 1, 0}, {2, 1, 0, 2}, {3, 0, 0, 8}, {3, 1, 0, 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RaceSumTimePenalties(&gRaceSrv, 7, 4, c.lap, c.exclude, &seconds), c.result) << c.lap;
        EXPECT_EQ(seconds, c.sum) << c.lap << " " << c.exclude;
    }
    // Only the race of a race weekend has penalties, whatever runs now.
    EXPECT_EQ(RaceSumTimePenalties(&gRaceSrv, 7, 2, -1, 0, &seconds), 1);
    gRaceSrv.currentSession = RACE_SESSION_WAITING;
    EXPECT_EQ(RaceSumTimePenalties(&gRaceSrv, 7, 4, -1, 0, &seconds), 0);
    EXPECT_EQ(seconds, 8);
}

} // namespace
