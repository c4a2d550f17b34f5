// The session flow driven through RaceSrvUpdate on the demo circuit: a
// testing day joined and left, weekends that wait, and a one-lap race from
// the grid through the start to the flag.
#include "game/race/race_session.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "game/race/race_classify.h"
#include "game/race/race_entries.h"
#include "game/race/race_flags.h"
#include "game/race/race_notices.h"
#include "game/race/race_penalties.h"
#include "game/race/race_queries.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"

namespace {

int DrawHalf(const FakeCall* call)
{
    *static_cast<float*>(const_cast<void*>(call->slots[0].p)) = 0.5f;
    return 0;
}

class RaceSessionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, DrawHalf);
        ASSERT_EQ(RaceDriverInitEvent(), 0);
    }
    void TearDown() override { RaceDriverStop(); }
    int Add(int wanted)
    {
        int number = 0;
        EXPECT_EQ(RaceSrvAddEntry(&number, "R", "", "", "", nullptr, "", wanted, wanted), 0);
        return number;
    }
    void Update(int ms)
    {
        time_ += ms;
        RaceSrvUpdate(ms, time_);
    }
    static std::vector<RaceDriverNotice> Of(int raceNumber)
    {
        std::vector<RaceDriverNotice> out;
        for (const RaceDriverNotice& n : RaceDriverNotices()) {
            int32_t number;
            // Lap, lap-start, split and speed notices lead with the number.
            if (n.code >= 1 && n.code <= 4) {
                std::memcpy(&number, n.bytes.data(), 4);
                if (number == raceNumber)
                    out.push_back(n);
            }
        }
        return out;
    }
    int time_ = 100000;
};

TEST_F(RaceSessionTest, TestingDayWaitsTestsAndWaitsAgain)
{
    RaceSrvInitTestingDay(std::string(150, 'n').c_str(), time_);
    EXPECT_EQ(std::string(gRaceSrv.header.name), std::string(99, 'n'));
    Update(1000);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_WAITING);
    EXPECT_EQ(RaceSrvSkipToSession(1, time_), 1);
    const int n = Add(3);
    Update(30);
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_TESTING);
    const float length = RaceDriverLapLength();
    for (float d = 740; d < 760 + length + 5; d += 1.8f) {
        ASSERT_EQ(RaceDriverPlace(n, d, 0, 60), 0);
        Update(30);
    }
    EXPECT_EQ(gRaceSrv.testing.timing[0].laps, 1);
    EXPECT_GT(gRaceSrv.testing.timing[0].lapRecords[0].lapTime, 48);
    int clock;
    RaceSrvGetSessionClock(&clock);
    EXPECT_EQ(clock, gRaceSrv.testing.clockMs);
    ASSERT_EQ(RaceSrvRemoveEntry(n), 0);
    EXPECT_EQ(gRaceSrv.entryCount, 1); // kept for its lap
    Update(30);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_WAITING);
    // Session notices of the wait, the testing and the wait again, the lap's
    // notices between them.
    std::string codes = RaceDriverNoticeCodes();
    EXPECT_EQ(codes, "5 5 2 3 3 3 4 1 5");
    const auto testing = RaceDriverNotices()[1].As<RaceSessionInfo>();
    EXPECT_EQ(testing.session, 1);
    EXPECT_EQ(testing.startTime, 101030);
    int light;
    EXPECT_EQ(RaceSrvGetPitExitLight(&light), 1);
}

TEST_F(RaceSessionTest, WeekendsWaitAsTheirSessionsSay)
{
    // No session at all: waiting for ever.
    RaceSrvInitRaceWeekend("none", 0, 0, 0, 0, 0, 0, time_, nullptr);
    Add(1);
    Update(60000);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_WAITING);
    EXPECT_EQ(RaceSrvSkipToSession(4, time_), 1);
    EXPECT_EQ(RaceSrvIsEventOver(), 0);
    // Practice and a race: practice starts once someone is there.
    RaceSrvInitRaceWeekend("weekend", 2, 0, 0, 0, 0, 3, time_, nullptr);
    Update(30);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_PRACTICE);
    EXPECT_EQ(gRaceSrv.sessions[1].lengthMs, 120000);
    EXPECT_EQ(RaceSrvSkipToSession(2, time_), 1); // not enabled
    // Skipped to the race: practice completes, the race opens after 5 s.
    ASSERT_EQ(RaceSrvSkipToSession(4, time_), 0);
    EXPECT_EQ(gRaceSrv.sessions[1].state, RACE_PHASE_SESSION_COMPLETE);
    Update(4999);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_PRACTICE);
    Update(30);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_RACE);
    EXPECT_EQ(gRaceSrv.sessions[4].state, RACE_PHASE_PRE_START);
    // Everybody leaves: back to waiting; the race alone waits for a skip.
    ASSERT_EQ(RaceSrvRemoveEntry(1), 0);
    Update(30);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_WAITING);
    RaceSrvInitRaceWeekend("race only", 0, 0, 0, 1, 0, 3, time_, nullptr);
    Add(2);
    Update(60000);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_WAITING);
    ASSERT_EQ(RaceSrvSkipToSession(4, time_), 0);
    // The sighting lap needs the warm-up lap: pre-start.
    EXPECT_EQ(gRaceSrv.sessions[4].state, RACE_PHASE_PRE_START);
    // A resumed weekend waits its limit, then goes on after its last session.
    RaceResumeInfo resume = {};
    resume.reservedCount = 1;
    resume.reservedNumbers[0] = 40;
    resume.resumeSession = 1;
    RaceSrvInitRaceWeekend("resumed", 5, 5, 0, 0, 0, 3, time_, &resume);
    EXPECT_EQ(gRaceSrv.sessions[0].lengthMs, 900000);
    Update(899999);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_WAITING);
    Update(1);
    EXPECT_EQ(gRaceSrv.currentSession, RACE_SESSION_QUALIFY);
}

TEST_F(RaceSessionTest, ATimedSessionWaitsForTheRunningLapButNotPastTheAllowance)
{
    RaceSrvInitRaceWeekend("practice", 1, 0, 0, 0, 0, 0, time_, nullptr);
    const int a = Add(1);
    const int b = Add(2);
    Update(30);
    RaceSession& s = gRaceSrv.sessions[RACE_SESSION_PRACTICE];
    ASSERT_EQ(s.state, RACE_PHASE_RUNNING);
    // Rider 1 laps at 60 m/s: his second lap begins before the minute is up
    // and ends after it. Rider 2 starts a lap and stops on it.
    float da = 740, db = 740;
    for (int f = 0; f < 3600 && s.state == RACE_PHASE_RUNNING && !s.timing[0].finished; f++) {
        da += 1.8f;
        db = db < 1000 ? db + 1.8f : db;
        ASSERT_EQ(RaceDriverPlace(a, da, 0, 60), 0);
        ASSERT_EQ(RaceDriverPlace(b, db, 0, db < 1000 ? 60.0f : 0.0f), 0);
        Update(30);
        if (s.clockMs == 70020) {
            EXPECT_EQ(s.state, RACE_PHASE_RUNNING);
            int clock;
            RaceSrvGetSessionClock(&clock);
            EXPECT_EQ(clock, 0);
        }
    }
    ASSERT_EQ(s.timing[0].laps, 2);
    EXPECT_GT(s.timing[0].lapRecords[1].totalTime, 60);
    EXPECT_EQ(s.timing[0].finished, 1);
    EXPECT_EQ(s.timing[1].finished, 0);
    // Rider 2 holds it open up to the allowance past the end, then 10 s.
    int lastClock = 0;
    while (s.state == RACE_PHASE_RUNNING && s.clockMs < 400000) {
        ASSERT_EQ(RaceDriverPlace(b, db, 0, 0), 0);
        lastClock = s.clockMs;
        Update(1000);
    }
    EXPECT_EQ(s.state, RACE_PHASE_SESSION_COMPLETE);
    EXPECT_EQ(s.endClockMs, 60000);
    // The allowance past the end, then ten 1 s frames with everybody in, the
    // first of them the frame that passed the allowance.
    const int allowanceEnds = 60000 + gRaceSrv.timeAllowance;
    EXPECT_GE(lastClock + 1000, allowanceEnds + 9000);
    EXPECT_LT(lastClock + 1000, allowanceEnds + 10000);
    int elapsed;
    RaceSrvGetSessionElapsed(RACE_SESSION_PRACTICE, &elapsed);
    EXPECT_EQ(elapsed, 60000);
    EXPECT_EQ(s.timing[1].finished, 1);
    // Nothing after the practice: the event is over.
    EXPECT_EQ(RaceSrvIsEventOver(), 1);
}

TEST_F(RaceSessionTest, LengthsOfTheLapsBeforeTheStart)
{
    gRaceSrv.timeAllowance = 132303;
    EXPECT_EQ(RaceSightingLapMs(&gRaceSrv), 240000);
    EXPECT_EQ(RaceWarmupLapMs(&gRaceSrv), 180000);
    gRaceSrv.timeAllowance = 150000;
    EXPECT_EQ(RaceSightingLapMs(&gRaceSrv), 240000);
    EXPECT_EQ(RaceWarmupLapMs(&gRaceSrv), 180000);
}

// The time left that the clock boards and the replay show, against the
// session's own clock: more minutes than an int of ms holds end where that
// clock stops, and an elapsed time from a hostile server stays an int.
TEST(RaceSessionClock, TimeLeftIsHeldWithinAnInt)
{
    const struct {
        int minutes, elapsed, left;
    } cases[] = {
        {10, 0, 600000},           {10, 600000, 0},       {40000, INT_MAX - 61000, 61000},
        {40000, INT_MIN, INT_MAX}, {-40000, 1000, -1000}, {INT_MIN, INT_MAX, -INT_MAX},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RaceTimeLeftMs(c.minutes, c.elapsed), c.left) << c.minutes << " " << c.elapsed;
}

TEST_F(RaceSessionTest, AOneLapRaceFromTheGridToTheFlag)
{
    RaceSrvInitRaceWeekend("sprint", 0, 0, 0, 0, 0, 1, time_, nullptr);
    const int riders[] = {Add(11), Add(22), Add(33), Add(44)};
    ASSERT_EQ(RaceSrvSkipToSession(4, time_), 0);
    RaceSession& race = gRaceSrv.sessions[4];
    ASSERT_EQ(race.state, RACE_PHASE_PRE_START);
    EXPECT_EQ(race.startingOrder[0], 11); // list positions 11, 22, 33
    float at[4];
    for (int k = 0; k < 4; k++)
        at[k] = gRaceSrv.gridSlots[k].along - 0.5f;
    auto placeAll = [&](float speed) {
        for (int k = 0; k < 4; k++) {
            if (RaceFindEntry(&gRaceSrv, riders[k]) >= 0 && race.timing[k].status == RIDER_STATUS_RUNNING) {
                ASSERT_EQ(RaceDriverPlace(riders[k], at[k], gRaceSrv.gridSlots[k].lat, speed), 0);
            }
        }
    };
    // On the grid: five seconds on the track, then six of readiness.
    for (int s = 0; s < 12 && race.state == RACE_PHASE_PRE_START; s++) {
        placeAll(0);
        Update(1000);
    }
    ASSERT_EQ(race.state, RACE_PHASE_START_SEQUENCE);
    EXPECT_EQ(race.startDelayMs, 3500);
    EXPECT_EQ(race.lengthMs, 9500);
    int lights;
    const int lightAt[][2] = {{1980, 0}, {2010, 1}, {5010, 4}, {9480, 4}};
    size_t next = 0;
    while (race.state == RACE_PHASE_START_SEQUENCE) {
        // Rider 44 rolls out of his slot 3.5 s before the start: too early
        // for a drive-through.
        const int left = race.lengthMs - race.clockMs;
        if (left <= 3500 && left > 3000)
            at[3] += 0.05f;
        placeAll(0);
        Update(30);
        if (next < 4 && race.clockMs >= lightAt[next][0] && race.state == RACE_PHASE_START_SEQUENCE) {
            RaceSrvGetStartLights(&lights);
            EXPECT_EQ(lights, lightAt[next][1]) << race.clockMs;
            next++;
        }
    }
    // 9510 at the first frame past 9500: the race clock starts at 10 ms.
    EXPECT_EQ(race.clockMs, 10);
    EXPECT_EQ(gRaceSrv.entries[0].pos.lapStart, 0.01f);
    RaceSrvGetStartLights(&lights);
    EXPECT_EQ(lights, 5);
    EXPECT_EQ(RaceDriverNoticeCodes(), "5 5 6 7 2 2 2");
    EXPECT_EQ(race.timing[3].status, RIDER_STATUS_DSQ);
    EXPECT_EQ(race.timing[3].statusReason, DSQ_JUMP_START);
    EXPECT_EQ(race.timing[3].jumpStart, 0);

    // Riders 11 and 22 ride a lap at 60 m/s; 33 is reset on the way and retires.
    const float length = RaceDriverLapLength();
    for (int frame = 0; race.state == RACE_PHASE_RUNNING && frame < 2000; frame++) {
        for (int k = 0; k < 4; k++) {
            if (race.timing[k].status != RIDER_STATUS_RUNNING || race.timing[k].finished)
                continue;
            at[k] += 1.8f;
            if (k == 2 && at[k] > 1500)
                RaceSrvSetEntryPosition(riders[k], RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0);
            else
                ASSERT_EQ(RaceDriverPlace(riders[k], at[k], 0, 60), 0);
        }
        Update(30);
    }
    EXPECT_EQ(race.state, RACE_PHASE_RACE_OVER);
    EXPECT_EQ(race.timing[0].laps, 1);
    EXPECT_EQ(race.timing[1].laps, 1);
    EXPECT_EQ(race.timing[2].status, RIDER_STATUS_RET);
    // The first lap is timed from the start: 5.5 m to the line and a lap.
    EXPECT_NEAR(race.timing[0].lapRecords[0].lapTime, (5.5f + length) / 60, 0.05);
    EXPECT_EQ(race.classification[0], 11);
    EXPECT_EQ(race.classification[1], 22);
    EXPECT_EQ(race.classification[2], 33); // retired, before the disqualified
    EXPECT_EQ(race.classification[3], 44);
    for (int number : {11, 22}) {
        std::string codes;
        for (const RaceDriverNotice& n : Of(number))
            codes += std::to_string(n.code);
        EXPECT_EQ(codes, "233341") << number; // start, three splits, speed, the lap
    }
    const RaceDriverNotice& last = RaceDriverNotices().back();
    ASSERT_EQ(last.code, 6);
    EXPECT_EQ(last.As<RaceSessionInfo>().state, RACE_PHASE_RACE_OVER);
    EXPECT_EQ(RaceSrvIsEventOver(), 1);
    float gap;
    int behind;
    ASSERT_EQ(RaceSrvGetRaceGap(22, 4, 0, &gap, &behind), 0);
    EXPECT_NEAR(gap, 3.0f / 60, 0.01);
}

// A bike that breaks down and is put into its pit stall ahead of where it
// stopped (the track behind it not clear) rode into the pit lane from
// there: the lap counts at the line, as no clean lap and without a cutting
// penalty for the checkpoints it left out; the lane's speed limit holds.
TEST_F(RaceSessionTest, ABreakdownPutIntoTheStallLosesNoLap)
{
    RaceSrvInitRaceWeekend("sprint", 0, 0, 0, 0, 0, 3, time_, nullptr);
    const int rider = Add(11);
    ASSERT_EQ(RaceSrvSkipToSession(4, time_), 0);
    RaceSession& race = gRaceSrv.sessions[4];
    const RacePositionState& pos = gRaceSrv.entries[0].pos;
    int seen = 0, placement = 1;
    auto ride = [&](float along, float lat, float speed) {
        float wheels[6], heading[3];
        ASSERT_EQ(RaceDriverPose(0, along, lat, wheels, heading), 0);
        ASSERT_EQ(RaceSrvSetRidingPosition(rider, placement, &seen, wheels, heading, speed, 0), 0);
        Update(RACE_DRIVER_FRAME_MS);
    };
    const TrackSlot& grid = gRaceSrv.gridSlots[0];
    for (int f = 0; f < 2000 && race.state != RACE_PHASE_RUNNING; f++)
        ride(grid.along - 0.5f, grid.lat, 0);
    ASSERT_EQ(race.state, RACE_PHASE_RUNNING);
    // Away over the line and the first split, broken down at 1,500 m.
    for (float at = grid.along; at < 1500; at += 1.8f)
        ride(at, 0, 60);
    ASSERT_NE(race.timing[0].lapRecords, nullptr);
    ASSERT_GT(race.timing[0].lapRecords[0].split[0], 0.0f);
    ASSERT_GE(gRaceSrv.entries[0].pitStall, 0);
    const TrackSlot& stall = gRaceSrv.stalls[gRaceSrv.entries[0].pitStall];
    placement++;
    ride(stall.along - 0.5f, stall.lat, 0);
    EXPECT_EQ(pos.inPitLane, 1);
    // Down the lane at 15 m/s, out past its exit and over the line.
    for (float at = stall.along; at < 620; at += 0.45f)
        ride(at, stall.lat, 15);
    EXPECT_EQ(pos.inPitLane, 0);
    for (float at = 620; at < 800; at += 1.8f)
        ride(at, 0, 60);
    EXPECT_EQ(race.timing[0].status, RIDER_STATUS_RUNNING);
    ASSERT_EQ(race.timing[0].laps, 1);
    EXPECT_EQ(race.timing[0].lapRecords[0].flags, 1);
    EXPECT_GT(race.timing[0].lapRecords[0].lapTime, 0.0f);
    EXPECT_EQ(race.timing[0].bestLap, 0);
    int penalties = -1;
    ASSERT_EQ(RaceSrvGetPenaltyCount(rider, 4, &penalties), 0);
    EXPECT_EQ(penalties, 0);
}

// A hole in a rider's link holds him (hold samples: his client still rides
// but the server has no state to blend) on the grid. Whether it ends the
// pre-start or falls in the start sequence, early (disqualifying ground
// for a rider out of his slot) or across the start (a drive-through), he
// is neither DNS nor out of his slot for it, and starts the race.
struct GridHole {
    const char* what;
    int phase;  // the phase the hole begins in
    int leftMs; // of that phase when it begins
    int holeMs;
};

void PrintTo(const GridHole& k, std::ostream* os)
{
    *os << k.what;
}

class HeldOnTheGridTest : public RaceSessionTest, public ::testing::WithParamInterface<GridHole> {};

TEST_P(HeldOnTheGridTest, KeepsHisRaceAndStarts)
{
    const GridHole& k = GetParam();
    RaceSrvInitRaceWeekend("sprint", 0, 0, 0, 0, 0, 1, time_, nullptr);
    const int riders[] = {Add(11), Add(22)};
    ASSERT_EQ(RaceSrvSkipToSession(4, time_), 0);
    RaceSession& race = gRaceSrv.sessions[4];
    int heldFor = -1; // ms of the hole gone, -1 before it
    for (int frame = 0; frame < 2000 && (race.state != RACE_PHASE_RUNNING || heldFor < k.holeMs); frame++) {
        if (heldFor < 0 && race.state == k.phase) {
            // Once on the track long enough to be ready, the pre-start's
            // limit is brought near.
            if (k.phase == RACE_PHASE_PRE_START && race.clockMs > 6000)
                race.clockMs = race.lengthMs - k.leftMs;
            if (race.lengthMs - race.clockMs <= k.leftMs)
                heldFor = 0;
        }
        for (int r = 0; r < 2; r++) {
            const TrackSlot& slot = gRaceSrv.gridSlots[r];
            if (r == 1 && heldFor >= 0 && heldFor < k.holeMs)
                ASSERT_EQ(RaceSrvSetEntryPosition(riders[r], RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0), 0);
            else
                ASSERT_EQ(RaceDriverPlace(riders[r], slot.along - 0.5f, slot.lat, 0), 0);
        }
        if (heldFor >= 0)
            heldFor += RACE_DRIVER_FRAME_MS;
        Update(RACE_DRIVER_FRAME_MS);
    }
    ASSERT_GE(heldFor, k.holeMs) << "the hole never came";
    EXPECT_EQ(race.state, RACE_PHASE_RUNNING);
    for (int r = 0; r < 2; r++) {
        SCOPED_TRACE(r);
        EXPECT_EQ(race.timing[r].status, RIDER_STATUS_RUNNING);
        EXPECT_EQ(race.timing[r].jumpStart, 0);
        EXPECT_EQ(gRaceSrv.entries[r].pos.offTrack, 0);
    }
    int penalties = -1;
    ASSERT_EQ(RaceSrvGetPenaltyCount(22, 4, &penalties), 0);
    EXPECT_EQ(penalties, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Holes, HeldOnTheGridTest,
    ::testing::Values(GridHole{"the pre-start ends 0.1 s into 0.25 s", RACE_PHASE_PRE_START, 100, 250},
                      GridHole{"the pre-start ends 0.3 s into 1 s", RACE_PHASE_PRE_START, 300, 1000},
                      GridHole{"the pre-start ends 1 s into 2 s", RACE_PHASE_PRE_START, 1000, 2000},
                      GridHole{"0.25 s, 5 s before the start", RACE_PHASE_START_SEQUENCE, 5000, 250},
                      GridHole{"2 s, 5.5 s before the start", RACE_PHASE_START_SEQUENCE, 5500, 2000},
                      GridHole{"0.6 s, 2.5 s before the start", RACE_PHASE_START_SEQUENCE, 2500, 600},
                      GridHole{"2 s across the start", RACE_PHASE_START_SEQUENCE, 1000, 2000}),
    [](const ::testing::TestParamInfo<GridHole>& info) { return std::to_string(info.index); });

} // namespace
