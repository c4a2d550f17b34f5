// Timing on the demo circuit: the generated timing file read into the
// authoritative event, synthetic riders lapping it in 30 ms frames, laps and
// their marks, invalid and unrecorded laps, crossings backwards and forwards,
// checkpoints and the pit lane.
#include "game/race/race_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine/core/mem.h"
#include "game/race/race_entries.h"
#include "game/race/race_notices.h"
#include "game/race/race_slots.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"
#include "tests/support/temp_folder.h"

namespace {

uint32_t Bytes(float v)
{
    uint32_t b;
    std::memcpy(&b, &v, 4);
    return (b & 0xff) + ((b >> 8) & 0xff) + ((b >> 16) & 0xff) + (b >> 24);
}

class RaceTimingTest : public ::testing::Test {
protected:
    void SetUp() override { RaceDriverStart(); }
    void TearDown() override
    {
        MemFailAfter(-1);
        RaceDriverStop();
    }

    // A testing day with its testing session open and one rider in it.
    int OpenTesting()
    {
        EXPECT_EQ(RaceDriverInitEvent(), 0);
        gRaceSrv.header.kind = RACE_KIND_TESTING_DAY;
        gRaceSrv.currentSession = RACE_SESSION_TESTING;
        gRaceSrv.testing.active = 1;
        return AddRider(7);
    }
    // A race weekend in its race, running, the rider past the start.
    int OpenRace(int raceLaps)
    {
        EXPECT_EQ(RaceDriverInitEvent(), 0);
        const int number = AddRider(7);
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        gRaceSrv.header.raceLaps = raceLaps;
        gRaceSrv.currentSession = RACE_SESSION_RACE;
        RaceSession& race = gRaceSrv.sessions[RACE_SESSION_RACE];
        race.active = 1;
        race.state = RACE_PHASE_RUNNING;
        race.raceLaps = raceLaps;
        gRaceSrv.entries[0].pos.noTimedLap = 0;
        gRaceSrv.entries[0].pos.raceStartPending = 1;
        return number;
    }
    int AddRider(int wanted)
    {
        int number = 0;
        EXPECT_EQ(RaceSrvAddEntry(&number, "Rider", "Demo 1000", "Demo", "Superbike", nullptr, "", wanted, 1), 0);
        return number;
    }

    RaceSession* Session() { return RaceGetSession(&gRaceSrv, gRaceSrv.currentSession); }

    // One frame of the entries' timing in the order the session frames run
    // it (speed trap, splits, checkpoints, finish line), with their notices;
    // in race mode the session clock advances first, else after.
    void Frame(int raceMode, int ms = RACE_DRIVER_FRAME_MS)
    {
        RaceSession* s = Session();
        const int type = gRaceSrv.currentSession;
        if (raceMode)
            s->clockMs += ms;
        for (int i = 0; i < gRaceSrv.entryCount; i++) {
            RaceEntry& e = gRaceSrv.entries[i];
            RacePositionState* p = &e.pos;
            if (p->offTrack)
                continue;
            RaceTiming* t = &s->timing[i];
            float speed, split, at;
            if (RaceCheckSpeedTrap(&gRaceSrv, s, p, ms, &speed) &&
                RaceSetLapSpeed(&gRaceSrv, e.raceNumber, type, speed) == 0)
                RaceNotifySpeed(e.raceNumber, type, t->laps, speed);
            for (int k = 0; k < 3; k++) {
                if (RaceCheckSplit(&gRaceSrv, s, p, k, ms, &split, &at) &&
                    RaceSetLapSplit(&gRaceSrv, e.raceNumber, type, k, split) == 0)
                    RaceNotifySplit(e.raceNumber, type, t->laps, k, split);
            }
            for (int c = 0; c < gRaceSrv.checkpointCount; c++)
                RaceCheckCheckpoint(&gRaceSrv, p, c);
            float lapTime, crossing, seconds;
            int code;
            lastLap = RaceCheckFinishLine(&gRaceSrv, s, raceMode, p, t, ms, &lapTime, &crossing, &code, &seconds);
            lastCode = code;
            if (lastLap)
                lastCheckpointSeconds = seconds;
            if (lastLap) {
                const int flags = seconds > 0 ? 1 : 0;
                if (RaceAddLap(&gRaceSrv, e.raceNumber, type, lapTime, crossing, flags) == 0)
                    RaceNotifyLap(e.raceNumber, type, &t->lapRecords[t->laps - 1], t->laps);
            }
            if (code == RACE_FINISH_TIMING_STARTS)
                RaceNotifyLapStart(e.raceNumber, type, RACE_LAP_START_CLOCK, 0, crossing);
            if (code == RACE_FINISH_BACK_IN_FRONT || code == RACE_FINISH_BEHIND)
                RaceNotifyLapStart(e.raceNumber, type, RACE_LAP_START_BEHIND, code - 3, 0);
            if (raceMode) {
                int speeding;
                float top;
                if (RaceCheckPitLane(&gRaceSrv, p, &speeding, &top)) {
                    pitReports++;
                    lastSpeeding = speeding;
                    lastPitTop = top;
                }
            }
        }
        if (!raceMode)
            s->clockMs += ms;
        RaceShiftFrame(&gRaceSrv, ms);
    }

public:
    // Rides rider `number` from distance `from` to `to` at `speed`, a frame
    // at a time; lateral(d) gives the offset at each distance. A ride that
    // starts where the last one ended (within a frame, laps apart) carries on
    // from its last sample, so joined rides time like one.
    void Ride(
        int number, float from, float to, float speed, int raceMode,
        const std::function<float(float)>& lateral = [](float) { return 0.0f; }, int section = 0)
    {
        const float step = speed * RACE_DRIVER_FRAME_MS / 1000.0f;
        const float length = RaceDriverLapLength();
        float base = from;
        if (section == section_ && number == number_) {
            const float behind = std::remainder(from - at_, length);
            if (std::fabs(behind) < std::fabs(step) * 1.01f) {
                base = at_ + step;
                to += at_ - (from - behind);
            }
        }
        // Each distance from the start of the ride, so no sum drifts.
        for (int k = 0;; k++) {
            const float d = base + step * static_cast<float>(k);
            if (step > 0 ? d > to + step * 0.999f : d < to + step * 0.999f)
                break;
            // lateral() sees the distance within the lap.
            const float along = section == 0 ? d - length * std::floor(d / length) : d;
            ASSERT_EQ(RaceDriverPlace(number, d, lateral(along), speed, section), 0) << d;
            Frame(raceMode);
            at_ = d;
        }
        section_ = section;
        number_ = number;
    }

    // `frames` frames in which the server holds the rider.
    void Hold(int number, int frames, int raceMode)
    {
        for (int k = 0; k < frames; k++) {
            ASSERT_EQ(RaceSrvSetEntryPosition(number, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0), 0);
            Frame(raceMode);
        }
    }
    // A sample of the bike put at (distance, lateral) by its client: the
    // placement byte changes.
    void PutAt(int number, float distance, float lateral, int raceMode)
    {
        float wheels[6], heading[3];
        ASSERT_EQ(RaceDriverPose(0, distance, lateral, wheels, heading), 0);
        ASSERT_EQ(RaceSrvSetRidingPosition(number, ++placement_, &seen_, wheels, heading, 0, 0), 0);
        Frame(raceMode);
    }

public:
    int placement_ = 0, seen_ = 0;
    float at_ = 0;
    int section_ = -1, number_ = -1;
    int lastLap = 0, lastCode = 0, pitReports = 0, lastSpeeding = 0;
    float lastCheckpointSeconds = 0, lastPitTop = 0;
};

TEST_F(RaceTimingTest, InitReadsTheGeneratedTimingFile)
{
    ASSERT_EQ(RaceDriverInitEvent(), 0);
    const RaceEvent& e = gRaceSrv;
    EXPECT_EQ(e.track, 2);
    EXPECT_EQ(e.stallCount, 50);
    EXPECT_EQ(e.gridSlotCount, 50);
    EXPECT_EQ(e.checkpointCount, 3);
    EXPECT_EQ(gRaceNotifyHook, &RaceDriverHook);

    // The main straight runs from (0, 0) along +z, lateral offsets along +x:
    // the finish line reaches 14 m past the asphalt edges.
    const struct {
        const TimingLine* line;
        float along, left, right;
    } lines[] = {
        {&e.finishLine, 760, -20, 20},
        {&e.pitIn, 155, -24.3f, -14.3f},
        {&e.pitOut, 595, -24.3f, -14.3f},
    };
    for (const auto& c : lines) {
        EXPECT_FLOAT_EQ(c.line->along, c.along);
        EXPECT_NEAR(c.line->endA[0], c.left, 1e-3);
        EXPECT_FLOAT_EQ(c.line->endA[1], 0);
        EXPECT_NEAR(c.line->endA[2], c.along, 1e-3);
        EXPECT_NEAR(c.line->endB[0], c.right, 1e-3);
        EXPECT_NEAR(c.line->endB[2], c.along, 1e-3);
    }
    EXPECT_FLOAT_EQ(e.speedTrap.along, 2560);
    EXPECT_FLOAT_EQ(e.splitLines[2].along, 2400);
    EXPECT_FLOAT_EQ(e.checkpoints[1].line.along, 1864);
    EXPECT_FLOAT_EQ(e.checkpoints[1].penalty, 1.5f);

    // Pole: front edge centre at 755, 3.6; 0.8 wide, 2.5 long backwards.
    const TrackSlot& pole = e.gridSlots[0];
    EXPECT_EQ(pole.placed, 1);
    const float poleCorners[4][2] = {{3.2f, 755}, {4.0f, 755}, {4.0f, 752.5f}, {3.2f, 752.5f}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(pole.corners[k][0], poleCorners[k][0], 1e-3) << k;
        EXPECT_NEAR(pole.corners[k][2], poleCorners[k][1], 1e-3) << k;
    }
    EXPECT_NEAR(pole.forward[2], 1, 1e-5);
    // Third row, third slot: 755 - 2 x 9 - 2 x 3, on the negative side.
    EXPECT_FLOAT_EQ(e.gridSlots[8].along, 731);
    EXPECT_FLOAT_EQ(e.gridSlots[8].lat, -3.6f);
    // Stall 0: 2 x 6 from 170 back to 164 at -22.5, in main-line coordinates.
    const TrackSlot& stall = e.stalls[0];
    EXPECT_EQ(stall.line, 0);
    const float stallCorners[4][2] = {{-23.5f, 170}, {-21.5f, 170}, {-21.5f, 164}, {-23.5f, 164}};
    for (int k = 0; k < 4; k++) {
        EXPECT_NEAR(stall.corners[k][0], stallCorners[k][0], 1e-3) << k;
        EXPECT_NEAR(stall.corners[k][2], stallCorners[k][1], 1e-3) << k;
    }
    EXPECT_FLOAT_EQ(e.stalls[49].along, 170 + 49 * 8);
    EXPECT_FLOAT_EQ(e.pitBoards[49][0], 170 + 49 * 8 - 3);
    EXPECT_FLOAT_EQ(e.pitBoards[49][1], -8);
    EXPECT_FLOAT_EQ(e.pitBoardHeight, 1.5f);

    // int(length x 30 + 45000) in single precision.
    const float length = RaceDriverLapLength();
    EXPECT_NEAR(length, 2910.1f, 0.1f);
    EXPECT_EQ(e.timeAllowance, static_cast<int>(length * 30.0f + 45000.0f));
    EXPECT_NEAR(e.timeAllowance, 132303, 3);

    // Byte sum of the packed geometry, worked from the file's values.
    const float packed[] = {760, -20,  20,  2560, -20,   20,     1200,   -20,  20,     1700,   -20,
                            20,  2400, -20, 20,   155,   -24.3f, -14.3f, 595,  -24.3f, -14.3f, 839,
                            -40, 8.2f, 2,   1864, -8.2f, 8.2f,   1.5f,   2871, -20,    8.2f,   1};
    uint32_t sum = 0;
    for (float v : packed)
        sum += Bytes(v);
    int checksum = 0;
    RaceSrvGetLinesChecksum(&checksum);
    EXPECT_EQ(checksum, static_cast<int>(sum));
    EXPECT_NE(checksum, 0);
}

TEST_F(RaceTimingTest, TimeAllowanceFollowsTheGivenLength)
{
    ASSERT_EQ(RaceSrvInit(2, "t", 4000.0f, RaceDriverTimingPath().c_str(), nullptr), 0);
    EXPECT_EQ(gRaceSrv.timeAllowance, 165000);
    EXPECT_EQ(gRaceNotifyHook, nullptr);
}

class RaceTimingFileTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        RaceDriverStart();
    }
    void TearDown() override
    {
        RaceDriverStop();
        TempFolderTest::TearDown();
    }
};

TEST_F(RaceTimingFileTest, AnUnopenableFileLeavesEmptyGeometryButInstallsTheHook)
{
    EXPECT_EQ(RaceSrvInit(2, "morvalepark", 2910, "missing.rdf", RaceDriverHook), 1);
    EXPECT_NE(RaceDriverLog().find("missing.rdf"), std::string::npos);
    EXPECT_EQ(gRaceSrv.timeAllowance, 0);
    EXPECT_EQ(gRaceSrv.linesChecksum, 0);
    EXPECT_EQ(gRaceSrv.track, 2);
    EXPECT_STREQ(gRaceSrv.trackName, "morvalepark");
    // Sessions and entries still reach the clients; nothing is ever crossed.
    gRaceSrv.stallCount = 1;
    int number = 0;
    ASSERT_EQ(RaceSrvAddEntry(&number, "A", "", "", "", nullptr, "", 5, 0), 0);
    ASSERT_EQ(RaceDriverPlace(5, 755, 0, 50), 0);
    RaceShiftFrame(&gRaceSrv, 30);
    ASSERT_EQ(RaceDriverPlace(5, 765, 0, 50), 0);
    float f;
    int backward;
    EXPECT_EQ(RaceCrossLine(&gRaceSrv.entries[0].pos, &gRaceSrv.finishLine, &backward, &f), 0);
    EXPECT_EQ(RaceSrvRemoveEntry(5), 0);
    EXPECT_EQ(RaceDriverNoticeCodes(), "8");
}

TEST_F(RaceTimingFileTest, CountsOutOfRangeAreClampedAndLinesOffTheGroundNeverCross)
{
    std::string text = "finish_line\n{\nlong = 760\nleft = 4000\nright = 4010\n}\n"
                       "pit_lane\n{\nnumstalls = 80\n}\n"
                       "starting_grid\n{\nnumstalls = -4\n}\n"
                       "num_checkpoints = 51\n"
                       "checkpoint0\n{\nlong = 839\nleft = -6\nright = 6\npenalty = 2\n}\n";
    Write("t.rdf", text);
    ASSERT_EQ(RaceSrvInit(2, "t", 2910, "t.rdf", RaceDriverHook), 0);
    EXPECT_EQ(gRaceSrv.stallCount, 50);
    EXPECT_EQ(gRaceSrv.gridSlotCount, 0);
    EXPECT_EQ(gRaceSrv.checkpointCount, 50);
    const std::string log = RaceDriverLog();
    EXPECT_NE(log.find("\"pit_lane/numstalls\" = 80, 50 kept"), std::string::npos) << log;
    EXPECT_NE(log.find("\"starting_grid/numstalls\" = -4, 0 kept"), std::string::npos) << log;
    EXPECT_NE(log.find("\"num_checkpoints\" = 51, 50 kept"), std::string::npos) << log;
    // The finish line lies off the ground: no ends, never crossed.
    EXPECT_NE(log.find("no ground for the timing line at 760.00"), std::string::npos) << log;
    for (float v : {gRaceSrv.finishLine.endA[0], gRaceSrv.finishLine.endA[2], gRaceSrv.finishLine.endB[0]})
        EXPECT_EQ(v, 0);
    // Stalls at (0, 0) of line 0 stand on the ground; the checksum covers the
    // 50 checkpoints kept: one given, 49 of zeros.
    EXPECT_EQ(gRaceSrv.stalls[10].placed, 1);
    const uint32_t sum = Bytes(760) + Bytes(4000) + Bytes(4010) + Bytes(839) + Bytes(-6) + Bytes(6) + Bytes(2);
    EXPECT_EQ(gRaceSrv.linesChecksum, static_cast<int>(sum));

    // A slot whose ground query fails holds nobody.
    TrackSlot slot{};
    slot.along = 100;
    slot.lat = 5000;
    EXPECT_EQ(RaceComputeSlotPose(&gRaceSrv, &slot, 0.8f, 2.5f), 1);
    EXPECT_EQ(slot.placed, 0);
}

TEST_F(RaceTimingTest, TimedLapsGiveLapsBestsAndMarks)
{
    const int n = OpenTesting();
    const float length = RaceDriverLapLength();
    // Up to the line: timing starts at the crossing.
    Ride(n, 740, 770, 60, 0);
    RaceTiming& t = gRaceSrv.testing.timing[0];
    ASSERT_EQ(RaceDriverNoticeCodes(), "2");
    const auto start = RaceDriverNotices()[0].As<RaceLapStartNotice>();
    EXPECT_EQ(start.kind, RACE_LAP_START_CLOCK);
    EXPECT_EQ(start.raceNumber, n);
    EXPECT_EQ(start.session, 1);
    const float started = start.time;
    // 20 m at 60 m/s from the first sample; a timed frame's clock moves on
    // after its entries, so the first frame's movement is dated 0 to 30 ms.
    EXPECT_NEAR(started, 20.0f / 60.0f + 0.03f, 1e-3);
    EXPECT_EQ(t.laps, 0);

    // A lap at 60 m/s, then one at 62 m/s.
    RaceDriverNotices().clear();
    Ride(n, 770, 760 + length + 5, 60, 0);
    ASSERT_EQ(t.laps, 1);
    // The three splits, then the speed trap late on the back straight.
    EXPECT_EQ(RaceDriverNoticeCodes(), "3 3 3 4 1");
    const LapRecord& first = t.lapRecords[0];
    EXPECT_NEAR(first.lapTime, length / 60, 2e-3);
    EXPECT_NEAR(first.totalTime, started + length / 60, 2e-3);
    EXPECT_FLOAT_EQ(first.topSpeed, 60);
    EXPECT_NEAR(first.split[0], 440.0f / 60, 2e-3);
    EXPECT_NEAR(first.split[1], 940.0f / 60, 2e-3);
    EXPECT_NEAR(first.split[2], 1640.0f / 60, 2e-3);
    const auto lap = RaceDriverNotices().back().As<RaceLapNotice>();
    EXPECT_EQ(lap.lapCount, 1);
    EXPECT_EQ(lap.lapFlags, 0);
    EXPECT_FLOAT_EQ(lap.lapTime, first.lapTime);
    EXPECT_FLOAT_EQ(lap.split[2], first.split[2]);
    const auto split = RaceDriverNotices()[1].As<RaceSplitNotice>();
    EXPECT_EQ(split.split, 1);
    EXPECT_EQ(split.lapCount, 0);
    EXPECT_EQ(t.bestLap, 1);
    EXPECT_EQ(t.topSpeedLap, 1);

    Ride(n, 765, 760 + length + 5, 62, 0);
    ASSERT_EQ(t.laps, 2);
    EXPECT_NEAR(t.lapRecords[1].lapTime, length / 62, 0.05);
    EXPECT_EQ(t.bestLap, 2);
    EXPECT_EQ(t.topSpeedLap, 2);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(t.bestSectorLap[k], 2) << k;
    EXPECT_EQ(RaceIsLapValid(&t.lapRecords[1]), 1);
}

TEST_F(RaceTimingTest, TimedLapsMissingAMarkAreInvalid)
{
    const int n = OpenTesting();
    const float length = RaceDriverLapLength();
    RaceTiming& t = gRaceSrv.testing.timing[0];
    Ride(n, 750, 770, 60, 0);
    // Past the second split off the asphalt; cutting the hairpin; a reset.
    const struct {
        const char* what;
        std::function<float(float)> lateral;
        bool reset;
    } cases[] = {
        {"missed split", [](float d) { return d > 1690 && d < 1710 ? 25.0f : 0.0f; }, false},
        {"cut hairpin", [](float d) { return d > 830 && d < 850 ? 10.0f : 0.0f; }, false},
        {"reset", [](float) { return 0.0f; }, true},
    };
    for (const auto& c : cases) {
        const int before = t.laps;
        if (c.reset) {
            Ride(n, 770, 1500, 60, 0, c.lateral);
            RaceSrvSetEntryPosition(n, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0);
            Frame(0);
            Ride(n, 1500, 760 + length + 10, 60, 0, c.lateral);
        } else {
            Ride(n, 770, 760 + length + 10, 60, 0, c.lateral);
        }
        ASSERT_EQ(t.laps, before + 1) << c.what;
        EXPECT_EQ(t.lapRecords[before].lapTime, 0) << c.what;
        EXPECT_EQ(RaceIsLapValid(&t.lapRecords[before]), 0) << c.what;
        EXPECT_EQ(t.bestLap, 0) << c.what;
    }
    // A clean lap after them becomes the best.
    Ride(n, 770, 760 + length + 10, 60, 0);
    EXPECT_EQ(t.bestLap, 4);
}

TEST_F(RaceTimingTest, BackwardsOverTheLineAndForwardAgainCompletesNoLap)
{
    const int n = OpenTesting();
    Ride(n, 750, 770, 60, 0);
    RaceDriverNotices().clear();
    Ride(n, 770, 750, -10, 0); // rolling back: speed as ridden, distance falling
    EXPECT_EQ(lastCode, RACE_FINISH_NONE);
    Ride(n, 750, 770, 10, 0);
    ASSERT_EQ(RaceDriverNoticeCodes(), "2 2");
    const auto back = RaceDriverNotices()[0].As<RaceLapStartNotice>();
    const auto again = RaceDriverNotices()[1].As<RaceLapStartNotice>();
    EXPECT_EQ(back.kind, RACE_LAP_START_BEHIND);
    EXPECT_EQ(back.value, 1);
    EXPECT_EQ(again.kind, RACE_LAP_START_BEHIND);
    EXPECT_EQ(again.value, 0);
    EXPECT_EQ(gRaceSrv.testing.timing[0].laps, 0);
    EXPECT_EQ(gRaceSrv.entries[0].pos.behindFinish, 0);
}

TEST_F(RaceTimingTest, ALapAfterTheTimeIsUpCompletesOnlyTheRunningLap)
{
    const int n = OpenTesting();
    const float length = RaceDriverLapLength();
    RaceSession& s = gRaceSrv.testing;
    s.lengthMs = 60000; // a timed session of one minute
    Ride(n, 750, 770, 60, 0);
    Ride(n, 770, 760 + length + 5, 60, 0); // ends past 48 s: inside the minute
    ASSERT_EQ(s.timing[0].laps, 1);
    // The second lap began before the end and finishes after it: it counts.
    Ride(n, 765, 760 + length + 5, 60, 0);
    ASSERT_EQ(s.timing[0].laps, 2);
    EXPECT_GT(s.timing[0].lapRecords[1].lapTime, 0);
    // A lap that began after the end does not, and nothing changes.
    const float lapStart = gRaceSrv.entries[0].pos.lapStart;
    Ride(n, 765, 760 + length + 5, 60, 0);
    EXPECT_EQ(s.timing[0].laps, 2);
    EXPECT_EQ(gRaceSrv.entries[0].pos.lapStart, lapStart);
}

TEST_F(RaceTimingTest, RaceLapsWithoutAMarkAreNotRecordedAndCutsCostTime)
{
    const int n = OpenRace(5);
    const float length = RaceDriverLapLength();
    RaceTiming& t = gRaceSrv.sessions[RACE_SESSION_RACE].timing[0];
    // The first crossing after the start records nothing.
    Ride(n, 750, 770, 60, 1);
    EXPECT_EQ(gRaceSrv.entries[0].pos.raceStartPending, 0);
    EXPECT_EQ(t.laps, 0);
    // The start set the lap clock (here at 0); that crossing leaves it.
    const float lapStart = gRaceSrv.entries[0].pos.lapStart;
    EXPECT_EQ(lapStart, 0);

    // A split missed: no lap at all, and the lap clock runs on.
    Ride(n, 770, 760 + length + 5, 60, 1, [](float d) { return d > 2390 && d < 2410 ? 25.0f : 0.0f; });
    EXPECT_EQ(t.laps, 0);
    EXPECT_EQ(gRaceSrv.entries[0].pos.lapStart, lapStart);
    // A cut S-bend: recorded, invalid, its penalty reported.
    Ride(n, 765, 760 + length + 5, 60, 1, [](float d) { return d > 1855 && d < 1875 ? 10.0f : 0.0f; });
    ASSERT_EQ(t.laps, 1);
    EXPECT_FLOAT_EQ(lastCheckpointSeconds, 1.5f);
    EXPECT_EQ(t.lapRecords[0].flags, 1);
    // Timed from the start, across the unrecorded lap.
    EXPECT_FLOAT_EQ(t.lapRecords[0].lapTime, t.lapRecords[0].totalTime);
    // A race frame's clock moves on before its entries: the first sample,
    // 10 m before the line, is dated 60 ms.
    EXPECT_NEAR(t.lapRecords[0].lapTime, 0.06f + (10 + 2 * length) / 60, 2e-3);
    EXPECT_EQ(t.bestLap, 0);
    // A clean one.
    Ride(n, 765, 760 + length + 5, 60, 1);
    ASSERT_EQ(t.laps, 2);
    EXPECT_EQ(t.lapRecords[1].flags, 0);
    EXPECT_EQ(t.bestLap, 2);
    EXPECT_EQ(gRaceSrv.sessions[RACE_SESSION_RACE].leaderLaps, 2);
}

// Laps an honest rider may ride: a wheel on the kerb at every checkpoint,
// on the inside or the outside, and every line crossed on the grass or the
// gravel beside the track. Each is timed, valid and costs nothing.
struct WideLap {
    const char* what;
    std::function<float(float)> lateral;
};

// lateral where d lies within 15 m of one of the distances, else 0.
std::function<float(float)> Near(std::vector<float> at, float lateral)
{
    return [at, lateral](float d) {
        for (float a : at)
            if (std::fabs(d - a) < 15)
                return lateral;
        return 0.0f;
    };
}

const std::vector<float> kCheckpoints = {839, 1864, 2871};
const std::vector<float> kLines = {760, 1200, 1700, 2400, 2560};
const WideLap kWideLaps[] = {
    {"a wheel on each checkpoint's positive kerb", Near(kCheckpoints, 7.1f)},
    {"a wheel on each checkpoint's negative kerb", Near(kCheckpoints, -7.1f)},
    {"every line crossed on the grass, positive side", Near(kLines, 11.0f)},
    {"every line crossed on the grass, negative side", Near(kLines, -11.0f)},
    {"through the hairpin's gravel", Near({839}, -30.0f)},
};

TEST_F(RaceTimingTest, TimedLapsOnTheKerbsOrWideAreValid)
{
    const int n = OpenTesting();
    const float length = RaceDriverLapLength();
    RaceTiming& t = gRaceSrv.testing.timing[0];
    Ride(n, 750, 770, 60, 0);
    for (const WideLap& c : kWideLaps) {
        const int before = t.laps;
        Ride(n, 770, 760 + length + 10, 60, 0, c.lateral);
        ASSERT_EQ(t.laps, before + 1) << c.what;
        EXPECT_NEAR(t.lapRecords[before].lapTime, length / 60, 2e-3) << c.what;
        EXPECT_EQ(RaceIsLapValid(&t.lapRecords[before]), 1) << c.what;
    }
}

TEST_F(RaceTimingTest, RaceLapsOnTheKerbsOrWideCountWithoutPenalty)
{
    const int n = OpenRace(10);
    const float length = RaceDriverLapLength();
    RaceTiming& t = gRaceSrv.sessions[RACE_SESSION_RACE].timing[0];
    Ride(n, 750, 770, 60, 1);
    for (const WideLap& c : kWideLaps) {
        const int before = t.laps;
        lastCheckpointSeconds = -1;
        Ride(n, 770, 760 + length + 10, 60, 1, c.lateral);
        ASSERT_EQ(t.laps, before + 1) << c.what;
        EXPECT_EQ(t.lapRecords[before].flags, 0) << c.what;
        EXPECT_EQ(lastCheckpointSeconds, 0) << c.what;
        EXPECT_EQ(RaceIsLapFilled(&t.lapRecords[before]), 1) << c.what;
    }
    // Inside the kerb at the apex is still a cut.
    Ride(n, 770, 760 + length + 10, 60, 1, Near({839}, 10.0f));
    EXPECT_FLOAT_EQ(lastCheckpointSeconds, 2);
}

TEST_F(RaceTimingTest, APassThroughThePitLaneCompletesItsLap)
{
    const int n = OpenRace(5);
    const float length = RaceDriverLapLength();
    RaceTiming& t = gRaceSrv.sessions[RACE_SESSION_RACE].timing[0];
    Ride(n, 750, 770, 60, 1);
    Ride(n, 770, length + 10, 60, 1); // round to the start of the straight
    // Into the pit lane's own line, along it at the limit, back onto the main
    // line past the lane's end.
    Ride(
        n, 5, 690, 22.22222222222222f, 1, [](float) { return 0.0f; }, 1);
    EXPECT_EQ(pitReports, 1);
    EXPECT_EQ(lastSpeeding, 0);
    EXPECT_EQ(lastPitTop, 22.22222222222222f);
    Ride(n, 725, 770, 22.22222222222222f, 1);
    ASSERT_EQ(t.laps, 1);
    EXPECT_EQ(t.lapRecords[0].flags, 0);
    EXPECT_EQ(RaceIsLapFilled(&t.lapRecords[0]), 1);
    EXPECT_EQ(t.bestLap, 1);
}

TEST_F(RaceTimingTest, PitLaneSpeedAndZone)
{
    const int n = OpenRace(5);
    const struct {
        const char* what;
        float speed;
        bool leaveLane; // back onto the track half-way
        int reports, speeding;
    } cases[] = {
        {"at the limit", 22.22222222222222f, false, 1, 0},
        {"over it", 22.3f, false, 1, 1},
        {"left the lane", 30, true, 0, 0},
    };
    for (const auto& c : cases) {
        pitReports = 0;
        lastSpeeding = -1;
        RaceSrvSetEntryPosition(n, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0);
        // From the lane's middle, out of the way of its entry line's ends.
        Ride(n, 140, 620, c.speed, 1, [&](float d) { return c.leaveLane && d > 300 && d < 400 ? -2.0f : -19.3f; });
        EXPECT_EQ(pitReports, c.reports) << c.what;
        if (c.reports) {
            EXPECT_EQ(lastSpeeding, c.speeding) << c.what;
        }
        EXPECT_EQ(gRaceSrv.entries[0].pos.inPitLane, 0) << c.what;
    }
}

TEST_F(RaceTimingTest, SpeedTrapSpeedIsInterpolatedToTheCrossing)
{
    const int n = OpenTesting();
    RacePositionState& p = gRaceSrv.entries[0].pos;
    p.noTimedLap = 0;
    ASSERT_EQ(RaceDriverPlace(n, 2559, 0, 40), 0);
    RaceShiftFrame(&gRaceSrv, 30);
    ASSERT_EQ(RaceDriverPlace(n, 2561, 0, 50), 0);
    float speed = 0;
    ASSERT_EQ(RaceCheckSpeedTrap(&gRaceSrv, &gRaceSrv.testing, &p, 30, &speed), 1);
    EXPECT_NEAR(speed, 45, 1e-3);
}

TEST_F(RaceTimingTest, SamplesKeepTheirKinds)
{
    const int n = OpenTesting();
    RacePositionState& p = gRaceSrv.entries[0].pos;
    EXPECT_EQ(p.offTrack, 1);
    ASSERT_EQ(RaceDriverPlace(n, 500, 2, 30), 0);
    EXPECT_EQ(p.offTrack, 0);
    EXPECT_NEAR(p.trackLong, 500, 0.01);
    EXPECT_NEAR(p.trackLat, 2, 0.01);
    EXPECT_EQ(p.prevTrackLong, p.trackLong); // first sample after being off
    RaceShiftFrame(&gRaceSrv, 30);
    EXPECT_EQ(p.onTrackMs, 30);
    // A hold needs no points; it stops crossings until the next position.
    EXPECT_EQ(RaceSrvSetEntryPosition(n, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(p.held, 1);
    ASSERT_EQ(RaceDriverPlace(n, 800, 0, 30), 0);
    EXPECT_EQ(p.held, 0);
    // The move across it is judged from the last place seen: 300 m in a
    // frame is no riding, the bike was put there.
    EXPECT_NEAR(p.prevPosition[2], 500, 0.01);
    EXPECT_EQ(p.placed, 1);
    // A reset needs none either and marks the lap.
    EXPECT_EQ(RaceSrvSetEntryPosition(n, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(p.offTrack, 1);
    EXPECT_EQ(p.resetThisLap, 1);
    // Unknown numbers and positions without points are refused.
    EXPECT_EQ(RaceSrvSetEntryPosition(99, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(RaceSrvSetEntryPosition(n, 0, nullptr, nullptr, 0, 0), 1);
}

TEST_F(RaceTimingTest, ASampleOnTheLineCrossesItOnce)
{
    const int n = OpenTesting();
    RacePositionState& p = gRaceSrv.entries[0].pos;
    int crossings = 0, backward = 0;
    for (float d : {758.0f, 760.0f, 762.0f}) {
        ASSERT_EQ(RaceDriverPlace(n, d, 0, 60), 0);
        int b;
        float f;
        if (RaceCrossLine(&p, &gRaceSrv.finishLine, &b, &f)) {
            crossings++;
            backward += b;
        }
        RaceShiftFrame(&gRaceSrv, 30);
    }
    EXPECT_EQ(crossings, 1);
    EXPECT_EQ(backward, 0);
}

TEST_F(RaceTimingTest, LapOperationsRefuseAndSurviveFailedGrowth)
{
    const int n = OpenTesting();
    RaceTiming& t = gRaceSrv.testing.timing[0];
    EXPECT_EQ(RaceAddLap(&gRaceSrv, 42, 1, 50, 50, 0), 1);
    EXPECT_EQ(RaceSetLapSplit(&gRaceSrv, n, 1, 3, 1), 1);
    // Ten laps fill the first block; the eleventh needs more memory.
    for (int i = 0; i < 10; i++)
        ASSERT_EQ(RaceAddLap(&gRaceSrv, n, 1, 50.0f - static_cast<float>(i), 50.0f * static_cast<float>(i + 1), 0), 0);
    EXPECT_EQ(t.lapCapacity, 10);
    MemFailAfter(0);
    EXPECT_EQ(RaceSetLapSpeed(&gRaceSrv, n, 1, 60), 1);
    EXPECT_EQ(RaceSetLapSplit(&gRaceSrv, n, 1, 0, 10), 1);
    EXPECT_EQ(RaceAddLap(&gRaceSrv, n, 1, 30, 600, 0), 1);
    MemFailAfter(-1);
    EXPECT_EQ(t.laps, 10);
    EXPECT_EQ(t.lapCapacity, 10);
    EXPECT_EQ(t.bestLap, 10);
    EXPECT_FLOAT_EQ(t.lapRecords[9].lapTime, 41);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, n, 1, 30, 600, 0), 0);
    EXPECT_EQ(t.lapCapacity, 20);
    EXPECT_EQ(t.bestLap, 11);
    // The lap in progress of a fresh block starts zero.
    EXPECT_EQ(RaceIsLapFilled(RaceLapInProgress(&t)), 0);
    EXPECT_EQ(RaceIsLapFilled(nullptr), 0);
}

TEST_F(RaceTimingTest, AFinishedRaceEntryTakesNoMoreLaps)
{
    const int n = OpenRace(2);
    RaceSession& race = gRaceSrv.sessions[RACE_SESSION_RACE];
    ASSERT_EQ(RaceAddLap(&gRaceSrv, n, 4, 50, 50, 0), 0);
    EXPECT_EQ(race.winnerFinished, 0);
    ASSERT_EQ(RaceAddLap(&gRaceSrv, n, 4, 50, 100, 0), 0);
    EXPECT_EQ(race.winnerFinished, 1);
    EXPECT_EQ(race.timing[0].finished, 1);
    EXPECT_EQ(RaceAddLap(&gRaceSrv, n, 4, 50, 150, 0), 1);
    EXPECT_EQ(RaceSetLapSpeed(&gRaceSrv, n, 4, 60), 1);
    // The waiting session of a weekend keeps laps without reclassifying, and
    // clearing the event frees them.
    EXPECT_EQ(RaceAddLap(&gRaceSrv, n, 0, 50, 50, 0), 0);
    EXPECT_EQ(gRaceSrv.sessions[0].timing[0].laps, 1);
}

} // namespace

TEST_F(RaceTimingTest, AHoldIsJudgedAsOneMove)
{
    const float length = RaceDriverLapLength();
    const float step = 60.0f * RACE_DRIVER_FRAME_MS / 1000.0f;
    struct Case {
        const char* what;
        int raceMode;
        float heldAt;
        int frames;  // held
        float after; // the first position after the hold
        bool counts;
    };
    const Case cases[] = {
        // 600 ms held while riding over the split at 1,200 m at 60 m/s: the
        // split counts at its interpolated time and the lap is the lap.
        {"a held split in practice", 0, 1180, 20, 1180 + 21 * step, true},
        {"a held split in the race", 1, 1180, 20, 1180 + 21 * step, true},
        // Held a frame at 905 m, then 280 m on: no riding, so skipped track.
        {"a jump after a hold in practice", 0, 905, 1, 905 + 280, false},
        {"a jump after a hold in the race", 1, 905, 1, 905 + 280, false},
    };
    for (const Case& c : cases) {
        const int n = c.raceMode ? OpenRace(5) : OpenTesting();
        RaceTiming& t = c.raceMode ? gRaceSrv.sessions[RACE_SESSION_RACE].timing[0] : gRaceSrv.testing.timing[0];
        Ride(n, 750, 770, 60, c.raceMode);
        Ride(n, 770, c.heldAt, 60, c.raceMode);
        Hold(n, c.frames, c.raceMode);
        Ride(n, c.after, 760 + length + 5, 60, c.raceMode);
        const bool counted = t.laps == 1 && RaceIsLapValid(&t.lapRecords[0]);
        EXPECT_EQ(counted, c.counts) << c.what << ": " << t.laps << " laps";
        if (c.counts && counted) {
            // Ridden at 60 m/s throughout, the hold's time included: timed
            // from the line in practice, from the start (10 m before the
            // line, its first sample dated 60 ms) in the race.
            const float from = c.raceMode ? 750 - 3.6f : 760;
            EXPECT_NEAR(t.lapRecords[0].lapTime, (760 + length - from) / 60, 0.01f) << c.what;
            EXPECT_NEAR(t.lapRecords[0].split[0], (1200 - from) / 60, 0.01f) << c.what;
        }
        RaceDriverStop();
        RaceDriverStart();
        at_ = 0;
        number_ = -1;
    }
}

// Honest race laps that the lines or the placement rule once lost: each is
// ridden from the start, then round to the line.
TEST_F(RaceTimingTest, HonestRaceLapsOffTheLineCount)
{
    const float length = RaceDriverLapLength();
    struct Case {
        const char* what;
        std::function<void(RaceTimingTest&, int)> ride; // from 770 m to 1,600 m
    };
    const Case cases[] = {
        // Fell at 1,500 m, went 10 m back, reset to the gate behind the fall,
        // 8 m ahead of where the bike came to: behind the furthest ridden.
        {"slid back, then reset 8 m on",
         [](RaceTimingTest& t, int n) {
             t.Ride(n, 770, 1500, 60, 1);
             t.Ride(n, 1500, 1490, -3, 1);
             t.PutAt(n, 1490, 0, 1);
             t.PutAt(n, 1498, 0, 1);
             t.Ride(n, 1498, 1600, 60, 1);
         }},
        // Off the back stretch 31 m into the infield at 900 to 940 m: the
        // finish line's span lies there, 19 m off the main straight.
        {"the back stretch's infield",
         [](RaceTimingTest& t, int n) {
             t.Ride(n, 770, 880, 30, 1);
             t.Ride(n, 880, 900, 30, 1, [](float d) { return d - 880; });
             // The same ground as the main straight's, 50 m across.
             t.Ride(n, 778.5f, 738.5f, -30, 1, [](float) { return 19.0f; });
             t.Ride(n, 940, 960, 30, 1, [](float d) { return 960 - d; });
             t.Ride(n, 960, 1600, 60, 1);
         }},
    };
    for (const Case& c : cases) {
        const int n = OpenRace(5);
        RaceTiming& t = gRaceSrv.sessions[RACE_SESSION_RACE].timing[0];
        Ride(n, 750, 770, 60, 1);
        c.ride(*this, n);
        Ride(n, 1600, 760 + length + 5, 60, 1);
        EXPECT_EQ(t.laps, 1) << c.what;
        RaceDriverStop();
        RaceDriverStart();
        at_ = 0;
        number_ = -1;
    }
}
