// A whole race weekend of five synthetic riders on the demo circuit, driven
// through RaceSrvUpdate: waiting, a skipped practice, qualifying that makes
// the grid, a skipped warm-up, and a two-lap race with sighting lap and
// warm-up lap. In the race rider 4 wins; rider 3 jumps the start, serves his
// drive-through in the pit lane and is later reset out (retired); rider 2
// speeds in the pit lane and takes the flag with his drive-through unserved
// (20 s); rider 1 cuts the S-bend (time) and stops on his second lap until
// the time allowance ends the race; rider 5 is absent after the sighting lap
// (did not start). Every status, penalty and session notice is compared in
// order; classification, lights, flags and gaps at chosen frames. A client
// copy runs beside the server, fed the captured notices and the same
// samples, and answers every query as the server does after every frame.
// Then bikes put elsewhere (the reset key, a marker) in practice and race.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/race/race_classify.h"
#include "game/race/race_client.h"
#include "game/race/race_entries.h"
#include "game/race/race_flags.h"
#include "game/race/race_notices.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"
#include "tests/game/race/race_mirror.h"

namespace {

int DrawHalf(const FakeCall* call)
{
    *static_cast<float*>(const_cast<void*>(call->slots[0].p)) = 0.5f;
    return 0;
}

enum Mode { ABSENT, PARK, RIDE, STOP };

struct Rider {
    int number;
    Mode mode;
    float at; // centre distance, continued over laps
    float speed;
    int section; // 0 main line, 1 pit lane
    float lat;
    int placement = 0;    // the bike's placement byte: a change puts it elsewhere
    int seen[2] = {0, 0}; // what the server's and the client's feed remember of it
};

class RaceWeekendTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        RaceDriverQuiet();
        FakeEngineSetHandler(EC_MTH_RANDOM_UNIT, DrawHalf);
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        length_ = RaceDriverLapLength();
    }
    void TearDown() override
    {
        RaceCliClear();
        RaceDriverStop();
    }

    Rider& R(int number) { return riders_[static_cast<size_t>(number - 1)]; }
    RaceSession& S(int type) { return gRaceSrv.sessions[type]; }
    RaceTiming& T(int type, int number) { return S(type).timing[RaceFindEntry(&gRaceSrv, number)]; }
    // Parks a rider in the grid slot of his starting place.
    void Park(Rider& r)
    {
        const RaceSession& race = S(RACE_SESSION_RACE);
        for (int place = 0; place < race.startingCount; place++) {
            if (race.startingOrder[place] == r.number) {
                r.mode = PARK;
                r.section = 0;
                r.at = gRaceSrv.gridSlots[place].along - 0.5f;
                r.lat = gRaceSrv.gridSlots[place].lat;
                r.speed = 0;
            }
        }
    }
    // One frame: samples of every rider by his mode, steer() first, then
    // the update.
    void Frame(int ms, const std::function<void(Rider&)>& steer = nullptr)
    {
        for (Rider& r : riders_) {
            if (steer)
                steer(r);
            if (r.mode == ABSENT)
                continue;
            if (r.mode == RIDE)
                r.at += r.speed * static_cast<float>(ms) / 1000.0f;
            const float speed = r.mode == RIDE ? r.speed : 0.0f;
            float wheels[6], heading[3];
            ASSERT_EQ(RaceDriverPose(r.section, r.at, r.lat, wheels, heading), 0) << r.number << " " << r.at;
            ASSERT_EQ(RaceSrvSetRidingPosition(r.number, r.placement, &r.seen[0], wheels, heading, speed, 0) |
                          RaceCliSetRidingPosition(r.number, r.placement, &r.seen[1], wheels, heading, speed, 0),
                      0);
        }
        time_ += ms;
        RaceSrvUpdate(ms, time_);
        // The client beside the server: the frame's notices, then its own
        // update from network time; both copies answer alike.
        ASSERT_EQ(RaceMirrorCatchUp(), "");
        RaceCliUpdate(time_);
        ASSERT_EQ(RaceMirrorCompare(), "") << "at " << time_ << ", session " << gRaceSrv.currentSession;
    }
    // The status, penalty and session notices in order, as short texts.
    static std::vector<std::string> Events()
    {
        std::vector<std::string> out;
        for (const RaceDriverNotice& n : RaceDriverNotices()) {
            if (n.code == RACE_NOTIFY_SESSION || n.code == RACE_NOTIFY_SESSION_STATE) {
                const auto s = n.As<RaceSessionInfo>();
                out.push_back(std::to_string(n.code) + " session " + std::to_string(s.session) + " state " +
                              std::to_string(s.state));
            } else if (n.code == RACE_NOTIFY_COMMUNICATION) {
                const auto c = n.As<RaceCommNotice>();
                std::string text = "7 #" + std::to_string(c.raceNumber) + " kind " + std::to_string(c.kind);
                if (c.kind == RACE_COMM_STATUS)
                    text += " status " + std::to_string(c.status) + " reason " + std::to_string(c.reason);
                if (c.kind == RACE_COMM_PENALTY_ADDED)
                    text += " reason " + std::to_string(c.penaltyReason) + " type " + std::to_string(c.penaltyType) +
                            " seconds " + std::to_string(c.penaltySeconds);
                if (c.kind == RACE_COMM_PENALTY_CHANGED)
                    text += " seconds " + std::to_string(c.penaltySeconds);
                out.push_back(text);
            } else if (n.code == RACE_NOTIFY_ENTRY_REMOVED) {
                out.push_back("8 #" + std::to_string(n.As<int32_t>()));
            }
        }
        return out;
    }
    static int CountOf(int code, int raceNumber)
    {
        int count = 0;
        for (const RaceDriverNotice& n : RaceDriverNotices()) {
            int32_t number;
            std::memcpy(&number, n.bytes.data(), 4);
            count += n.code == code && number == raceNumber;
        }
        return count;
    }

    std::vector<Rider> riders_;
    float length_ = 0;
    int time_ = 5000000;
};

TEST_F(RaceWeekendTest, FiveRidersFromWaitingToTheFlag)
{
    RaceSrvInitRaceWeekend("Morvale Cup", 1, 2, 1, 1, 1, 2, time_, nullptr);
    for (int n = 1; n <= 5; n++) {
        int number = 0;
        ASSERT_EQ(RaceSrvAddEntry(&number, "Rider", "Demo 1000", "Demo", "Superbike", nullptr, "", n, 6 - n), 0);
        riders_.push_back(Rider{number, ABSENT, 0, 0, 0, 0});
    }
    RaceMirrorBuild();

    // Practice opens with riders present; skipped at once.
    Frame(30);
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_PRACTICE);
    ASSERT_EQ(RaceSrvSkipToSession(RACE_SESSION_QUALIFY, time_), 0);
    for (int i = 0; i < 6 && gRaceSrv.currentSession == RACE_SESSION_PRACTICE; i++)
        Frame(1000);
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_QUALIFY);

    // Qualifying: one flying lap each, faster by number; then off the track.
    for (Rider& r : riders_)
        r = Rider{r.number, RIDE, 700, 57.0f + static_cast<float>(r.number), 0, 0};
    for (int f = 0; f < 2000; f++) {
        Frame(30, [&](Rider& r) {
            if (r.mode == RIDE && T(2, r.number).laps == 1) {
                RaceMirrorReset(r.number);
                r.mode = ABSENT;
            }
        });
    }
    for (int n = 1; n <= 5; n++)
        EXPECT_NEAR(T(2, n).lapRecords[0].lapTime, length_ / (57.0f + static_cast<float>(n)), 0.01) << n;
    EXPECT_EQ(std::vector<int>(S(2).classification, S(2).classification + 5), (std::vector<int>{5, 4, 3, 2, 1}));
    int light;
    EXPECT_EQ(RaceSrvGetPitExitLight(&light), 0);
    EXPECT_EQ(light, 2);
    // Time up, everybody in: complete 10 s later, the warm-up 5 s after that.
    for (int i = 0; i < 200 && gRaceSrv.currentSession == RACE_SESSION_QUALIFY; i++)
        Frame(1000);
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_WARMUP);
    int elapsed;
    RaceSrvGetSessionElapsed(2, &elapsed);
    EXPECT_EQ(elapsed, 120000);
    ASSERT_EQ(RaceSrvSkipToSession(RACE_SESSION_RACE, time_), 0);
    for (int i = 0; i < 6 && gRaceSrv.currentSession == RACE_SESSION_WARMUP; i++)
        Frame(1000);
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_RACE);
    RaceSession& race = S(RACE_SESSION_RACE);
    ASSERT_EQ(race.state, RACE_PHASE_SIGHTING_LAP);
    EXPECT_EQ(race.lengthMs, 240000);
    EXPECT_EQ(std::vector<int>(race.startingOrder, race.startingOrder + 5), (std::vector<int>{5, 4, 3, 2, 1}));

    // Sighting lap: four riders in their slots, rider 5 never shows.
    for (int n = 1; n <= 4; n++)
        Park(R(n));
    while (race.state == RACE_PHASE_SIGHTING_LAP)
        Frame(10000);
    ASSERT_EQ(race.state, RACE_PHASE_WARMUP_LAP);
    EXPECT_EQ(T(4, 5).status, RIDER_STATUS_DNS);
    EXPECT_EQ(race.lengthMs, 180000);

    // Warm-up lap: round once from the slot back into it, then readiness.
    for (int n = 1; n <= 4; n++) {
        R(n).mode = RIDE;
        R(n).speed = 60;
    }
    const float home[5] = {R(1).at + length_, R(2).at + length_, R(3).at + length_, R(4).at + length_, 0};
    while (race.state == RACE_PHASE_WARMUP_LAP) {
        Frame(30, [&](Rider& r) {
            if (r.mode == RIDE && r.at + r.speed * 0.03f >= home[r.number - 1])
                Park(r);
        });
    }
    ASSERT_EQ(race.state, RACE_PHASE_START_SEQUENCE);
    EXPECT_EQ(race.startDelayMs, 3500);
    EXPECT_EQ(race.lengthMs, 9500);
    for (int n = 1; n <= 4; n++)
        EXPECT_EQ(T(4, n).warmupCrossings, 1) << n;

    // Start sequence: lights step on; rider 3 rolls forward 2.5 s before
    // the start.
    const int lightAt[][2] = {{1500, 0}, {2000, 1}, {3000, 2}, {4000, 3}, {5000, 4}, {9000, 4}};
    size_t check = 0;
    while (race.state == RACE_PHASE_START_SEQUENCE) {
        Frame(30, [&](Rider& r) {
            if (r.number == 3 && race.lengthMs - race.clockMs < 2500)
                r.at += 0.02f;
        });
        if (check < 6 && race.state == RACE_PHASE_START_SEQUENCE && race.clockMs >= lightAt[check][0]) {
            int lights;
            RaceSrvGetStartLights(&lights);
            EXPECT_EQ(lights, lightAt[check][1]) << race.clockMs;
            check++;
        }
    }
    ASSERT_EQ(race.state, RACE_PHASE_RUNNING);
    EXPECT_EQ(race.clockMs, 10); // 9510 at the first frame past 9500
    EXPECT_EQ(T(4, 3).jumpStart, 1);
    EXPECT_EQ(T(4, 3).penaltyCount, 1);

    // The race.
    for (int n = 1; n <= 4; n++) {
        R(n).mode = RIDE;
        R(n).lat = 0;
        R(n).speed = 60;
    }
    bool pitDone[5] = {}, yellowSeen = false;
    auto steer = [&](Rider& r) {
        if (r.mode == ABSENT || T(4, r.number).finished)
            return;
        const int n = r.number;
        // Riders 2 and 3 take the pit lane at the end of the first lap.
        if ((n == 2 || n == 3) && !pitDone[n] && r.section == 0 && r.at >= length_ + 10) {
            r = Rider{n, RIDE, 5, n == 2 ? 25.0f : 20.0f, 1, 0};
        } else if (r.section == 1 && r.at >= 690) {
            pitDone[n] = true;
            r = Rider{n, RIDE, length_ + 725, 60, 0, 0};
        }
        // Rider 1 cuts the S-bend on his first lap and stops on his second.
        if (n == 1 && r.section == 0)
            r.lat = r.at > 1855 && r.at < 1875 ? 9.0f : 0.0f;
        if (n == 1 && r.mode == RIDE && r.at >= length_ + 1500)
            r.mode = STOP;
        // Rider 3 is reset out on his second lap.
        if (n == 3 && pitDone[3] && r.section == 0 && r.at >= length_ + 1500) {
            RaceMirrorReset(3);
            r.mode = ABSENT;
        }
    };
    int frames = 0;
    while (race.state == RACE_PHASE_RUNNING && !T(4, 2).finished && frames++ < 6000) {
        Frame(30, steer);
        // Rider 2 comes up on the stopped rider 1: yellow.
        if (R(1).mode == STOP && R(2).section == 0 && R(2).at > length_ + 1150 && R(2).at < length_ + 1400) {
            int position, line;
            ASSERT_EQ(RaceSrvGetRiderFlags(2, &position, &line), 0);
            EXPECT_EQ(position, RACE_FLAG_YELLOW);
            yellowSeen = true;
        }
    }
    EXPECT_TRUE(yellowSeen);
    ASSERT_EQ(T(4, 2).finished, 1);
    EXPECT_EQ(T(4, 4).finished, 1);
    EXPECT_EQ(race.winnerFinished, 1);
    EXPECT_EQ(T(4, 3).status, RIDER_STATUS_RET);
    // Rider 2's drive-through became 20 s at the flag.
    ASSERT_EQ(T(4, 2).penaltyCount, 1);
    EXPECT_EQ(T(4, 2).penalties[0].type, PENALTY_TIME);
    EXPECT_EQ(T(4, 2).penalties[0].seconds, 20);
    // Rider 1's cut lap: invalid, 2 s... 1.5 s rounded up.
    EXPECT_EQ(T(4, 1).lapRecords[0].flags, 1);
    EXPECT_EQ(T(4, 1).penalties[0].seconds, 2);
    float gap;
    int behind;
    ASSERT_EQ(RaceSrvGetRaceGap(2, 4, 0, &gap, &behind), 0);
    EXPECT_EQ(behind, 0);
    EXPECT_GT(gap, 20); // the pit lane and the penalty

    // Rider 1 waits out the allowance, and with it the race ends.
    const int since = race.sinceWinnerMs;
    while (race.state == RACE_PHASE_RUNNING)
        Frame(1000, steer);
    EXPECT_EQ(race.state, RACE_PHASE_RACE_OVER);
    EXPECT_GT(race.endClockMs, 0);
    EXPECT_LE(since, gRaceSrv.timeAllowance);
    EXPECT_EQ(T(4, 1).finished, 1);
    EXPECT_EQ(RaceSrvIsEventOver(), 1);
    EXPECT_EQ(std::vector<int>(race.classification, race.classification + 5), (std::vector<int>{4, 2, 1, 3, 5}));
    EXPECT_EQ(T(4, 4).laps, 2);
    EXPECT_EQ(T(4, 4).bestLap, 2); // the first lap ran from the start on the grid
    // The client copy came to the same result from the notices alone.
    EXPECT_EQ(std::vector<int>(gRaceCli.sessions[4].classification, gRaceCli.sessions[4].classification + 5),
              (std::vector<int>{4, 2, 1, 3, 5}));
    EXPECT_EQ(gRaceCli.sessions[4].state, RACE_PHASE_RACE_OVER);
    EXPECT_EQ(gRaceCli.sessions[4].timing[RaceFindEntry(&gRaceCli, 2)].penalties[0].seconds, 20);

    const std::vector<std::string> expected = {
        "5 session 0 state 0",
        "5 session 1 state 16",
        "6 session 1 state 32",
        "5 session 2 state 16",
        "6 session 2 state 32",
        "5 session 3 state 16",
        "6 session 3 state 32",
        "5 session 4 state 64",
        "7 #5 kind 1 status 1 reason 0",
        "6 session 4 state 128",
        "6 session 4 state 32",
        "7 #3 kind 2 reason 1 type 0 seconds 0",
        "7 #1 kind 2 reason 3 type 1 seconds 2",
        "7 #2 kind 2 reason 2 type 0 seconds 0",
        "7 #3 kind 3",
        "7 #3 kind 1 status 2 reason 0",
        "7 #2 kind 4 seconds 20",
        "6 session 4 state 512",
    };
    EXPECT_EQ(Events(), expected);
    // Timing notices of the race: a lap start each at the start, and the
    // laps of the riders who completed them.
    EXPECT_EQ(CountOf(RACE_NOTIFY_LAP_START, 4), 1 + 1); // qualifying's timing start, the race start
    EXPECT_EQ(CountOf(RACE_NOTIFY_LAP, 4), 1 + 2);
    EXPECT_EQ(CountOf(RACE_NOTIFY_LAP, 3), 1 + 1);
    EXPECT_EQ(CountOf(RACE_NOTIFY_LAP, 5), 1);
}

} // namespace

// One rider alone in a race weekend of practice and a five-lap race.
class RaceWeekendResetTest : public RaceWeekendTest {
protected:
    int Open(int practiceMinutes)
    {
        RaceSrvInitRaceWeekend("Reset Cup", practiceMinutes, 0, 0, 0, 0, 5, time_, nullptr);
        int number = 0;
        EXPECT_EQ(RaceSrvAddEntry(&number, "Rider", "Demo 1000", "Demo", "Superbike", nullptr, "", 1, 1), 0);
        riders_.push_back(Rider{number, ABSENT, 0, 0, 0, 0});
        riders_[0].placement = 254; // wraps on the way
        RaceMirrorBuild();
        Frame(30);
        return number;
    }
    // Rides at speed until the rider has `laps` laps in session type.
    void RideLaps(int type, int laps, float speed)
    {
        Rider& r = riders_[0];
        r.mode = RIDE;
        r.speed = speed;
        for (int f = 0; f < 20000 && T(type, r.number).laps < laps; f++)
            Frame(30);
        ASSERT_EQ(T(type, r.number).laps, laps);
    }
    // Rides at 60 m/s to `at`, where the bike is put `jump` metres along the
    // track and its placement byte changes, then on to `at` + 10.
    void RideAndPut(float at, float jump)
    {
        Rider& r = riders_[0];
        r.mode = RIDE;
        r.speed = 60;
        bool placed = false;
        for (int f = 0; f < 20000 && !(placed && r.at >= at + 10); f++) {
            Frame(30, [&](Rider& rider) {
                if (!placed && rider.at >= at) {
                    rider.at += jump;
                    rider.placement = (rider.placement + 1) & 0xff;
                    placed = true;
                }
            });
        }
        ASSERT_TRUE(placed);
    }
};

TEST_F(RaceWeekendResetTest, APracticeLapWithTheBikePutElsewhereIsWorthless)
{
    const int n = Open(30);
    ASSERT_EQ(gRaceSrv.currentSession, RACE_SESSION_PRACTICE);
    const float finish = gRaceSrv.finishLine.along;
    const int cli = RaceFindEntry(&gRaceCli, n);
    // From before the line: the first crossing starts the clock, a slow
    // first lap is the best.
    R(n).at = finish - 60;
    RideLaps(1, 1, 50);
    EXPECT_NEAR(T(1, n).lapRecords[0].lapTime, length_ / 50, 0.01);
    // Reset to the guide point 100 m back, the short press's pick-up where
    // the bike lies, a marker far back: each lap would be the best by its
    // time, and is worthless instead.
    const struct {
        const char* what;
        float jump;
    } cases[] = {{"guide point", -100}, {"pick-up", 0}, {"marker", -300}};
    int laps = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RideAndPut(finish + static_cast<float>(laps) * length_ + 1500, c.jump);
        ASSERT_EQ(T(1, n).laps, laps);
        // The client's own copy shows the lap as not timed from there on.
        float seconds = 0;
        EXPECT_EQ(RaceCliGetLapStartTime(n, &seconds), 1);
        RideLaps(1, ++laps, 60);
        const LapRecord& lap = T(1, n).lapRecords[laps - 1];
        EXPECT_EQ(lap.lapTime, 0);
        EXPECT_EQ(RaceIsLapValid(&lap), 0);
        EXPECT_EQ(T(1, n).bestLap, 1);
        const RaceTiming& copy = gRaceCli.sessions[RACE_SESSION_PRACTICE].timing[cli];
        ASSERT_EQ(copy.laps, laps);
        EXPECT_EQ(copy.lapRecords[laps - 1].lapTime, 0);
        EXPECT_EQ(copy.bestLap, 1);
        EXPECT_EQ(RaceCliGetLapStartTime(n, &seconds), 0); // the next lap runs timed
    }
    // The next lap without a reset is timed as before, and is the best.
    RideLaps(1, ++laps, 60);
    EXPECT_NEAR(T(1, n).lapRecords[laps - 1].lapTime, length_ / 60, 0.01);
    EXPECT_EQ(T(1, n).bestLap, laps);
    EXPECT_EQ(gRaceCli.sessions[RACE_SESSION_PRACTICE].timing[cli].bestLap, laps);
}

TEST_F(RaceWeekendResetTest, TheRaceKeepsItsOwnRulesForABikePutBack)
{
    const int n = Open(0);
    ASSERT_EQ(RaceSrvSkipToSession(RACE_SESSION_RACE, time_), 0);
    Frame(30);
    RaceSession& race = S(RACE_SESSION_RACE);
    ASSERT_EQ(race.state, RACE_PHASE_PRE_START);
    Park(R(n));
    for (int f = 0; f < 10000 && race.state != RACE_PHASE_RUNNING; f++)
        Frame(30);
    ASSERT_EQ(race.state, RACE_PHASE_RUNNING);
    const float grid = R(n).at;
    const float finish = gRaceSrv.finishLine.along;
    // Put back 100 m mid-lap: not retired, the lap clock runs on and the
    // lap counts with its time.
    RideAndPut(grid + 1500, -100);
    float seconds = 0;
    EXPECT_EQ(RaceCliGetLapStartTime(n, &seconds), 0);
    RideLaps(4, 1, 60);
    EXPECT_EQ(T(4, n).status, RIDER_STATUS_RUNNING);
    const LapRecord& first = T(4, n).lapRecords[0];
    EXPECT_EQ(RaceIsLapValid(&first), 1);
    EXPECT_NEAR(first.lapTime, (finish + length_ - grid + 100) / 60, 0.05);
    // Put back over the line just after it: the line's memory sees him go
    // behind it and come back, and that crossing completes no lap.
    const size_t seen = RaceDriverNotices().size();
    RideAndPut(finish + length_ + 5, -10);
    std::vector<int> behind;
    for (size_t i = seen; i < RaceDriverNotices().size(); i++) {
        const RaceDriverNotice& notice = RaceDriverNotices()[i];
        const auto lapStart = notice.As<RaceLapStartNotice>();
        if (notice.code == RACE_NOTIFY_LAP_START && lapStart.kind == RACE_LAP_START_BEHIND)
            behind.push_back(lapStart.value);
    }
    EXPECT_EQ(behind, (std::vector<int>{1, 0}));
    EXPECT_EQ(T(4, n).laps, 1);
    RideLaps(4, 2, 60);
    EXPECT_NEAR(T(4, n).lapRecords[1].lapTime, (length_ + 10) / 60, 0.05);
    EXPECT_EQ(T(4, n).status, RIDER_STATUS_RUNNING);
}

TEST_F(RaceWeekendResetTest, APracticeResetBehindTheLineMakesNoSecondLap)
{
    const int n = Open(30);
    const float finish = gRaceSrv.finishLine.along;
    const int cli = RaceFindEntry(&gRaceCli, n);
    R(n).at = finish - 60;
    // Put back 15 m from 5 m past the line, once when its crossing started
    // the clock and once when it closed a lap: the next crossing only takes
    // the rider back over the line, and the lap he then rides is the only
    // one more, worthless since he was reset in it.
    const float after[] = {finish + 5, finish + length_ + 5};
    int laps = 0;
    for (const float at : after) {
        SCOPED_TRACE(at);
        const size_t seen = RaceDriverNotices().size();
        RideAndPut(at, -15);
        std::vector<int> behind;
        for (size_t i = seen; i < RaceDriverNotices().size(); i++) {
            const RaceDriverNotice& notice = RaceDriverNotices()[i];
            if (notice.code == RACE_NOTIFY_LAP_START && notice.As<RaceLapStartNotice>().kind == RACE_LAP_START_BEHIND)
                behind.push_back(notice.As<RaceLapStartNotice>().value);
        }
        EXPECT_EQ(behind, (std::vector<int>{1, 0}));
        EXPECT_EQ(T(1, n).laps, laps);
        EXPECT_EQ(gRaceCli.sessions[RACE_SESSION_PRACTICE].timing[cli].laps, laps);
        const float next = finish + length_ * static_cast<float>(laps + 1);
        for (int f = 0; f < 20000 && R(n).at < next + 10; f++)
            Frame(30);
        ASSERT_EQ(T(1, n).laps, ++laps);
        EXPECT_EQ(T(1, n).lapRecords[laps - 1].lapTime, 0);
        EXPECT_EQ(gRaceCli.sessions[RACE_SESSION_PRACTICE].timing[cli].laps, laps);
    }
    // The next lap, without a reset, is timed.
    RideLaps(1, ++laps, 60);
    EXPECT_NEAR(T(1, n).lapRecords[laps - 1].lapTime, length_ / 60, 0.01);
}

// A race from the grid to where the rider is put; `grid` is where he starts.
class RaceWeekendPlacementTest : public RaceWeekendResetTest {
protected:
    float StartRace()
    {
        const int n = Open(0);
        EXPECT_EQ(RaceSrvSkipToSession(RACE_SESSION_RACE, time_), 0);
        Frame(30);
        Park(R(n));
        for (int f = 0; f < 10000 && S(RACE_SESSION_RACE).state != RACE_PHASE_RUNNING; f++)
            Frame(30);
        EXPECT_EQ(S(RACE_SESSION_RACE).state, RACE_PHASE_RUNNING);
        return R(n).at;
    }
    // Rides at 60 m/s to `at`, then puts the bike `jump` metres along at each
    // of `frames` frames, then rides on to continued distance `to`.
    void PutAndRide(float at, float jump, int frames, float to)
    {
        Rider& r = riders_[0];
        r.mode = RIDE;
        r.speed = 60;
        int placed = 0;
        for (int f = 0; f < 40000 && r.at < to; f++) {
            Frame(30, [&](Rider& rider) {
                if (placed < frames && rider.at >= at) {
                    rider.at += jump;
                    rider.placement = (rider.placement + 1) & 0xff;
                    placed++;
                }
            });
        }
        ASSERT_EQ(placed, frames);
    }
};

TEST_F(RaceWeekendPlacementTest, ABikePutAheadGainsNothing)
{
    // Each in a race of its own: the lap the bike was put ahead in is no
    // lap, so two laps' riding make one; a line jumped over is not passed.
    const float finish = 760, split = 1200, checkpoint = 2871;
    const struct {
        const char* what;
        float at, jump;
        int frames;
        int laps; // after riding to two laps past the finish
    } cases[] = {
        {"90 m ahead, no line between", 905, 90, 1, 1},
        {"over a split", split - 20, 40, 1, 1},
        {"over the last corner's checkpoint", checkpoint - 20, 55, 1, 1},
        {"placed at every state", 905, 0, 200, 1},
        {"over the finish line at the start", finish - 20, 40, 1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        riders_.clear();
        SetUp();
        ASSERT_FLOAT_EQ(gRaceSrv.finishLine.along, finish);
        const float grid = StartRace();
        const int n = riders_[0].number;
        // Two laps past the finish an honest rider has two laps.
        PutAndRide(c.at, c.jump, c.frames, finish + 2 * length_ + 10);
        EXPECT_EQ(T(4, n).laps, c.laps);
        EXPECT_EQ(T(4, n).status, RIDER_STATUS_RUNNING);
        if (c.laps == 1) {
            // Timed from the start, the lap holds both laps' riding.
            EXPECT_GT(T(4, n).lapRecords[0].lapTime, (finish + length_ - grid) / 60 + length_ / 60 - 2);
        }
    }
}

TEST_F(RaceWeekendPlacementTest, AnHonestRiderPutBehindHimIsNeverPenalised)
{
    // Put back over a checkpoint, over a split, and picked up turned along
    // the track (the first wheel a wheelbase on): the lap counts, valid,
    // with no penalty and the time he lost.
    const struct {
        const char* what;
        float at, jump;
    } cases[] = {
        {"back over the last corner's checkpoint", 2890, -30},
        {"back over a split", 1210, -25},
        {"picked up turned along the track", 2000, 1.4f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        riders_.clear();
        SetUp();
        const float grid = StartRace();
        const int n = riders_[0].number;
        PutAndRide(c.at, c.jump, 1, gRaceSrv.finishLine.along + length_ + 10);
        ASSERT_EQ(T(4, n).laps, 1);
        const LapRecord& lap = T(4, n).lapRecords[0];
        EXPECT_EQ(RaceIsLapValid(&lap), 1);
        EXPECT_EQ(T(4, n).penaltyCount, 0);
        EXPECT_NEAR(lap.lapTime, (gRaceSrv.finishLine.along + length_ - grid - c.jump) / 60, 0.05);
    }
}

TEST_F(RaceWeekendPlacementTest, ABikeThatSlidWhereTheTrackIsAnotherStretchIsPutBehind)
{
    // 70 m beside the start of the lap the nearest stretch is the last
    // corner, 100 m behind: where the bike lies its track position is there,
    // and the guide point 10 m behind where he fell is 90 m ahead of it.
    const float grid = StartRace();
    Rider& r = riders_[0];
    const int n = r.number;
    const float fall = length_ + 5;
    r.mode = RIDE;
    r.speed = 60;
    for (int f = 0; f < 20000 && r.at < fall; f++)
        Frame(30);
    r.speed = 10;
    for (int f = 0; f < 7; f++)
        Frame(30, [](Rider& rider) { rider.lat += 10; });
    ASSERT_GT(RaceLengthDelta(length_, fall, gRaceSrv.entries[0].pos.trackLong), 80);
    const float slid = r.at - fall;
    r.at = fall - 10;
    r.lat = 0;
    r.placement = (r.placement + 1) & 0xff;
    r.speed = 60;
    for (int f = 0; f < 20000 && r.at < gRaceSrv.finishLine.along + length_ + 10; f++)
        Frame(30);
    ASSERT_EQ(T(4, n).laps, 1);
    const LapRecord& lap = T(4, n).lapRecords[0];
    EXPECT_EQ(RaceIsLapValid(&lap), 1);
    EXPECT_EQ(T(4, n).penaltyCount, 0);
    EXPECT_NEAR(lap.lapTime, (gRaceSrv.finishLine.along + length_ - grid + 10) / 60 + slid / 10, 0.1);
}
