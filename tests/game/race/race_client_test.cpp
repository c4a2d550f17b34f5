// The client copy on its own: records the server sends that it must refuse,
// its own clocks and finished riders, and the query edge cases of both copies.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "game/race/race_client.h"
#include "game/race/race_entries.h"
#include "game/race/race_flags.h"
#include "game/race/race_queries.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "tests/game/race/race_driver.h"

namespace {

// Starts from a zeroed record, so whatever a test leaves unset, such as the starting count and
// order, is zero.
RaceSessionInfo Info(int session, int state, int lengthMs, int startTime)
{
    RaceSessionInfo info = {};
    info.session = session;
    info.state = state;
    info.lengthMs = lengthMs;
    info.startTime = startTime;
    return info;
}

// A race weekend copy of three riders (7, 8, 9) on the demo circuit, with
// two stalls, as a client holds it after joining; the race is open in its
// start sequence of 9.5 s from time 1000 unless a test says otherwise.
class RaceClientTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        RaceDriverQuiet();
        RaceCliInit(RACE_DRIVER_WORLD, "demo", RaceDriverLapLength());
        RaceEventHeader header = {};
        header.kind = RACE_KIND_RACE_WEEKEND;
        header.practiceMinutes = 1;
        header.qualifyMinutes = 1;
        header.warmupMinutes = 1;
        header.raceLaps = 3;
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        const float stalls[2][3] = {{50, 8, 90}, {60, 8, 90}};
        // Comes before a stall is handed out: RaceCliSetEntryPitStall refuses an index at or
        // beyond this count, so with two stalls only 0 and 1 name one.
        ASSERT_EQ(RaceCliSetPitStalls(2, stalls), 0);
        const float boards[2][2] = {{50, -3}, {60, 3}};
        RaceCliSetPitBoards(2.5f, boards);
        for (int n = 7; n <= 9; n++)
            ASSERT_EQ(RaceCliSetEntry(n, "Rider", "Demo 1000", "Demo", "Superbike", 0), 0);
        // Riders 8 and 9 get no stall, and QueryEdgeCases depends on that when it expects the
        // stall query for rider 8 to fail.
        ASSERT_EQ(RaceCliSetEntryPitStall(7, 0), 0);
    }
    void TearDown() override
    {
        RaceCliClear();
        RaceSrvClear();
        RaceDriverStop();
    }
    // Rider 8 has place 0, 7 has place 1, and 9 is listed at place 2 but outside the count of 2,
    // so grid queries report it as beyond. A failed assertion in here ends only this helper, not
    // the calling test.
    void OpenRace(int state, int lengthMs, int startTime)
    {
        RaceSessionInfo info = Info(RACE_SESSION_RACE, state, lengthMs, startTime);
        const int order[3] = {8, 7, 9};
        std::memcpy(info.startingOrder, order, sizeof(order));
        info.startingCount = 2; // 9 left before the grid formed
        info.startDelayMs = 3500;
        ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
    }
    // The splits divide the lap into four equal parts: a lap of 44 has splits 11, 22 and 33. The
    // total is the session time at the line in seconds; it is not derived from earlier laps, so
    // the caller must keep it in step.
    static void Lap(int number, int session, float lapTime, float total)
    {
        const float splits[3] = {lapTime / 4, lapTime / 2, lapTime * 3 / 4};
        ASSERT_EQ(RaceCliAddLap(number, session, lapTime, total, splits, 60, 0), 0);
    }
};

// A lap whose splits were missed has sectors without a time: they are no
// one's best, and a later lap with the splits takes them.
TEST_F(RaceClientTest, SectorsWithoutASplitAreNeverBest)
{
    OpenRace(RACE_PHASE_RUNNING, 0, 1000);
    // Only the first split, 10, is known. The zeros stand for missed splits and must not be taken
    // as times when the sectors are compared.
    const float missing[3] = {10, 0, 0};
    ASSERT_EQ(RaceCliAddLap(8, RACE_SESSION_RACE, 40, 40, missing, 60, 0), 0);
    LapRecord lap{};
    int marks[6] = {};
    ASSERT_EQ(RaceCliGetLap(8, RACE_SESSION_RACE, 0, &lap, marks), 0);
    EXPECT_EQ(marks[0], 1) << "best lap";
    EXPECT_EQ(marks[1], 1) << "sector 1 has its split";
    EXPECT_EQ(marks[2] + marks[3], 0) << "sectors 2 and 3 have no time";
    // Slower overall, 44 against 40, and slower in sector 1, 11 against 10, yet this lap has the
    // first real times for sectors 2 and 3: 22 - 11 = 11 and 33 - 22 = 11. So it takes those marks
    // without being the best lap.
    Lap(8, RACE_SESSION_RACE, 44, 84);
    ASSERT_EQ(RaceCliGetLap(8, RACE_SESSION_RACE, 1, &lap, marks), 0);
    EXPECT_EQ(marks[0], 0);
    EXPECT_EQ(marks[2], 1);
    EXPECT_EQ(marks[3], 1);
}

TEST_F(RaceClientTest, BadServerValuesLeaveTheCopyUntouched)
{
    OpenRace(RACE_PHASE_RUNNING, 0, 1000);
    // One penalty gives the table below its boundary: index 0 exists, index 1 is the first that
    // does not. The lap after it gives the copy some data that a wrongly accepted record could
    // change.
    ASSERT_EQ(RaceCliAddPenalty(8, RACE_SESSION_RACE, PENALTY_REASON_JUMP_START, 0, PENALTY_DRIVE_THROUGH, 0), 0);
    Lap(8, RACE_SESSION_RACE, 40, 40);
    // One row more than the 50 allowed, so the calls with 51 name rows that really exist and the
    // count alone is the reason to refuse them.
    const float stalls[51][3] = {}, slots[51][2] = {};
    const int32_t order[50] = {};
    RaceSessionInfo wide = Info(RACE_SESSION_RACE, RACE_PHASE_RUNNING, 0, 0);
    wide.startingCount = 51;
    RaceSessionInfo below = wide;
    below.startingCount = -1;
    const std::vector<std::pair<std::string, std::function<int()>>> cases = {
        {"stalls -1", [&] { return RaceCliSetPitStalls(-1, stalls); }},
        {"stalls 51", [&] { return RaceCliSetPitStalls(51, stalls); }},
        {"grid slots -1", [&] { return RaceCliSetGridSlots(-1, slots); }},
        {"grid slots 51", [&] { return RaceCliSetGridSlots(51, slots); }},
        {"grid order -1", [&] { return RaceCliSetGridOrder(RACE_SESSION_RACE, order, -1); }},
        {"grid order 51", [&] { return RaceCliSetGridOrder(RACE_SESSION_RACE, order, 51); }},
        {"grid order of type 5", [&] { return RaceCliSetGridOrder(5, order, 2); }},
        {"serve penalty 5", [] { return RaceCliServePenalty(8, 5); }},
        {"serve penalty 1 of 1", [] { return RaceCliServePenalty(8, 1); }},
        {"convert penalty -1", [] { return RaceCliConvertPenalty(8, -1, 20); }},
        {"convert penalty 5", [] { return RaceCliConvertPenalty(8, 5, 20); }},
        {"session index -1", [] { return RaceCliSetSessionIndex(-1); }},
        {"session index 5", [] { return RaceCliSetSessionIndex(5); }},
        {"split 3", [] { return RaceCliAddSplit(8, RACE_SESSION_RACE, 1, 3, 10); }},
        {"split -1", [] { return RaceCliAddSplit(8, RACE_SESSION_RACE, 1, -1, 10); }},
        {"stall beyond the count", [] { return RaceCliSetEntryPitStall(8, 2); }},
        {"stall -2", [] { return RaceCliSetEntryPitStall(8, -2); }},
        {"starting count 51", [&] { return RaceCliApplySession(&wide); }},
        {"starting count -1", [&] { return RaceCliOnSessionStart(&below); }},
        {"unknown number", [] { return RaceCliSetEntryStatus(5, RACE_SESSION_RACE, RIDER_STATUS_RET, 0); }},
        {"unknown number deleted", [] { return RaceCliDeleteEntry(5); }},
        {"lap-start kind 1", [] { return RaceCliSetLapStart(8, RACE_SESSION_RACE, 1, 3, 0); }},
        {"penalty outside the race", [] { return RaceCliAddPenalty(8, 3, 1, 0, 0, 0); }},
    };
    for (int type : {-1, 5}) {
        const RaceSessionInfo info = Info(type, 0, 0, 0);
        for (auto call : {RaceCliApplySession, RaceCliOnSessionStart, RaceCliApplySessionState}) {
            EXPECT_EQ(call(&info), 1) << "session type " << type;
        }
        EXPECT_EQ(RaceCliSetEntryStatus(8, type, RIDER_STATUS_RET, 0), 1) << type;
        EXPECT_EQ(RaceCliAddSpeed(8, type, 1, 50), 1) << type;
        EXPECT_EQ(RaceCliSetLapStart(8, type, 0, 3, 0), 1) << type;
        const float splits[3] = {1, 2, 3};
        EXPECT_EQ(RaceCliAddLap(8, type, 40, 80, splits, 60, 0), 1) << type;
        EXPECT_EQ(RaceCliSetSessionConditions(type, 1, 20, 30, 2, 90), 1) << type;
    }
    const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(&gRaceCli),
                                      reinterpret_cast<const uint8_t*>(&gRaceCli + 1));
    // The snapshot is not renewed between cases. A call that changes the copy can therefore fail
    // the comparisons of later cases too, so the first label reported is the one to look at.
    for (const auto& c : cases) {
        EXPECT_EQ(c.second(), 1) << c.first;
        EXPECT_EQ(std::memcmp(before.data(), &gRaceCli, sizeof(gRaceCli)), 0) << c.first;
    }
    EXPECT_EQ(std::memcmp(before.data(), &gRaceCli, sizeof(gRaceCli)), 0);
    // The same values in range are taken.
    EXPECT_EQ(RaceCliSetEntryPitStall(8, 1), 0);
    EXPECT_EQ(RaceCliSetEntryPitStall(8, -1), 0);
    EXPECT_EQ(RaceCliServePenalty(8, 0), 0);
}

TEST_F(RaceClientTest, EntriesFromTheServerAreCutAndCapped)
{
    const std::string longName(300, 'n');
    ASSERT_EQ(RaceCliSetEntry(11, longName.c_str(), longName.c_str(), longName.c_str(), longName.c_str(), 0), 0);
    char name[RACE_NAME_SIZE], bike[RACE_BIKE_SIZE], bikeShort[RACE_BIKE_SHORT_SIZE], category[RACE_CATEGORY_SIZE];
    ASSERT_EQ(RaceCliGetEntryInfo(11, name, bike, bikeShort, category), 0);
    EXPECT_EQ(std::string(name), longName.substr(0, RACE_NAME_SIZE - 1));
    EXPECT_EQ(std::string(bike), longName.substr(0, RACE_BIKE_SIZE - 1));
    EXPECT_EQ(std::string(category), longName.substr(0, RACE_CATEGORY_SIZE - 1));
    // A known number only changes its left flag; beyond 50 entries a new
    // number is ignored.
    ASSERT_EQ(RaceCliSetEntry(7, "Other", "", "", "", 1), 0);
    ASSERT_EQ(RaceCliGetEntryInfo(7, name, bike, bikeShort, category), 0);
    EXPECT_STREQ(name, "Rider");
    EXPECT_EQ(gRaceCli.entries[0].left, 1);
    // Four entries exist by now, 7, 8, 9 and 11, so the numbers from 20 to 65 fill the list to 50.
    // None of them is 99, which makes the next call one for a new number.
    for (int n = 20; gRaceCli.entryCount < RACE_MAX_ENTRIES; n++)
        ASSERT_EQ(RaceCliSetEntry(n, "R", "", "", "", 0), 0);
    EXPECT_EQ(RaceCliSetEntry(99, "R", "", "", "", 0), 0);
    EXPECT_EQ(gRaceCli.entryCount, RACE_MAX_ENTRIES);
    int number;
    // One past the last index: the call fails and still writes 0 to the number, so no stale value
    // is left behind.
    EXPECT_EQ(RaceCliGetEntryNumber(RACE_MAX_ENTRIES, &number), 1);
    EXPECT_EQ(number, 0);
}

TEST_F(RaceClientTest, StartSequenceTurnsIntoTheRaceOnNetworkTime)
{
    OpenRace(RACE_PHASE_START_SEQUENCE, 9500, 1000);
    // The sequence ends at 1000 + 9500 = 10500. At 10490 it has 10 ms to go, which is what the
    // session clock shows, as it counts down in this phase.
    RaceCliUpdate(10490);
    EXPECT_EQ(gRaceCli.sessions[4].state, RACE_PHASE_START_SEQUENCE);
    int lights, ms;
    RaceCliGetStartLights(&lights);
    EXPECT_EQ(lights, 4);
    RaceCliGetSessionClock(&ms);
    EXPECT_EQ(ms, 10);
    // No message: the first frame past the start runs the race, its clock
    // counting from the overshoot.
    RaceCliUpdate(10530);
    const RaceSession& race = gRaceCli.sessions[RACE_SESSION_RACE];
    EXPECT_EQ(race.state, RACE_PHASE_RUNNING);
    // The 9500 belonged to the start sequence and is dropped; the start moves to 1000 + 9500 =
    // 10500 and the clock to 10530 - 10500 = 30.
    EXPECT_EQ(race.lengthMs, 0);
    EXPECT_EQ(race.clockMs, 30);
    EXPECT_EQ(race.startTime, 10500);
    RaceCliUpdate(11530);
    RaceCliGetSessionClock(&ms);
    EXPECT_EQ(ms, 1030);
    int running;
    RaceCliIsSessionRunning(RACE_SESSION_RACE, &running);
    EXPECT_EQ(running, 1);
}

TEST_F(RaceClientTest, PracticePastItsEndWaitsForTheLapBegunInTime)
{
    // Updates are in network milliseconds and laps in seconds from the session start: the end at
    // 1000 + 60000 = 61000 is 60 s for a lap total.
    RaceSessionInfo practice = Info(RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING, 60000, 1000);
    ASSERT_EQ(RaceCliOnSessionStart(&practice), 0);
    // Rider 7 needs a position to count as on the track; rider 8 gets none and is finished as soon
    // as the time is up. The hold sample is accepted without a pose.
    ASSERT_EQ(RaceCliSetEntryPosition(7, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0), 0);
    ASSERT_EQ(RaceCliSetLapStart(7, RACE_SESSION_PRACTICE, RACE_LAP_START_CLOCK, 20, 0), 0);
    // Begun at 20 s and 38 s long, so it ends at 58 s. The next lap starts there, 2 s before the
    // end, and rider 7 may complete it.
    Lap(7, RACE_SESSION_PRACTICE, 38, 58);
    int finished;
    RaceCliUpdate(61000); // the end
    RaceCliIsEntryFinished(7, RACE_SESSION_PRACTICE, &finished);
    EXPECT_EQ(finished, 0) << "a lap begun at 58 s is still out";
    RaceCliIsEntryFinished(8, RACE_SESSION_PRACTICE, &finished);
    EXPECT_EQ(finished, 1) << "off the track";
    // 58 + 39 = 97: this lap closes after the 60 s mark, so no lap begun in time is left and rider
    // 7 is finished at the next update.
    Lap(7, RACE_SESSION_PRACTICE, 39, 97);
    RaceCliUpdate(98000);
    RaceCliIsEntryFinished(7, RACE_SESSION_PRACTICE, &finished);
    EXPECT_EQ(finished, 1);
    float start;
    EXPECT_EQ(RaceCliGetLapStartTime(7, &start), 0);
    EXPECT_EQ(start, 97.0f);
}

TEST_F(RaceClientTest, LapsOfAFinishedRaceEntryAreRefused)
{
    OpenRace(RACE_PHASE_RUNNING, 0, 1000);
    Lap(8, RACE_SESSION_RACE, 40, 40);
    Lap(8, RACE_SESSION_RACE, 40, 80);
    Lap(8, RACE_SESSION_RACE, 40, 120); // the third of three: the winner
    int finished;
    RaceCliIsEntryFinished(8, RACE_SESSION_RACE, &finished);
    ASSERT_EQ(finished, 1);
    const std::vector<uint8_t> before(reinterpret_cast<const uint8_t*>(&gRaceCli),
                                      reinterpret_cast<const uint8_t*>(&gRaceCli + 1));
    const float splits[3] = {10, 20, 30};
    // A fourth lap of the same form as the three accepted ones. It is refused because the rider is
    // finished, and the comparison below shows that nothing of it was stored.
    EXPECT_EQ(RaceCliAddLap(8, RACE_SESSION_RACE, 40, 160, splits, 60, 0), 1);
    EXPECT_EQ(std::memcmp(before.data(), &gRaceCli, sizeof(gRaceCli)), 0);
    // Race over: every running rider counts as finished.
    RaceSessionInfo over = Info(RACE_SESSION_RACE, RACE_PHASE_RACE_OVER, 0, 1000);
    ASSERT_EQ(RaceCliApplySessionState(&over), 0);
    // Rider 9 did not start, so the end of the race does not make him finished; rider 7 has no lap
    // at all and still is, as he counts as running.
    ASSERT_EQ(RaceCliSetEntryStatus(9, RACE_SESSION_RACE, RIDER_STATUS_DNS, 0), 0);
    RaceCliUpdate(200000);
    RaceCliIsEntryFinished(7, RACE_SESSION_RACE, &finished);
    EXPECT_EQ(finished, 1);
    RaceCliIsEntryFinished(9, RACE_SESSION_RACE, &finished);
    EXPECT_EQ(finished, 0);
}

TEST_F(RaceClientTest, ASessionRecordClearsItsOwnAndLaterSessions)
{
    // The order matters: each record clears its own and later sessions, so going upwards leaves
    // all four with a lap. Downwards, the practice record at the end would wipe the other three.
    for (int type = RACE_SESSION_PRACTICE; type <= RACE_SESSION_RACE; type++) {
        RaceSessionInfo info = Info(type, RACE_PHASE_RUNNING, 60000, 1000);
        ASSERT_EQ(RaceCliApplySession(&info), 0);
        Lap(7, type, 40, 60);
    }
    // Practice, the one earlier type filled above, keeps its lap; qualifying is opened again
    // without laps, and types 3 and 4 go back to inactive.
    RaceSessionInfo qualify = Info(RACE_SESSION_QUALIFY, RACE_PHASE_RUNNING, 60000, 5000);
    ASSERT_EQ(RaceCliApplySession(&qualify), 0);
    const int expected[5][2] = {{0, 0}, {1, 1}, {1, 0}, {0, 0}, {0, 0}}; // active, laps
    for (int type = 0; type < RACE_SESSION_COUNT; type++) {
        int active, laps;
        RaceCliIsSessionActive(type, &active);
        RaceCliGetLapCount(7, type, &laps);
        EXPECT_EQ(active, expected[type][0] || type == RACE_SESSION_QUALIFY) << type;
        EXPECT_EQ(laps, expected[type][1]) << type;
    }
    EXPECT_EQ(gRaceCli.sessions[RACE_SESSION_QUALIFY].startTime, 5000);
}

TEST_F(RaceClientTest, QueryEdgeCases)
{
    OpenRace(RACE_PHASE_RUNNING, 0, 1000);
    // Lap 0 of an entry without laps.
    LapRecord lap;
    int marks[RACE_LAP_MARKS];
    // Filled with junk, so the checks show that a failed call writes the zeros itself and not that
    // the memory happened to be zero.
    std::memset(&lap, 0xff, sizeof(lap));
    std::fill(marks, marks + RACE_LAP_MARKS, 9);
    EXPECT_EQ(RaceCliGetLap(7, RACE_SESSION_RACE, 0, &lap, marks), 1);
    const LapRecord zero = {};
    EXPECT_EQ(std::memcmp(&lap, &zero, sizeof(lap)), 0);
    EXPECT_EQ(std::vector<int>(marks, marks + RACE_LAP_MARKS), std::vector<int>(RACE_LAP_MARKS, 0));
    Lap(7, RACE_SESSION_RACE, 40, 40);
    EXPECT_EQ(RaceCliGetLap(7, RACE_SESSION_RACE, 0, &lap, marks), 0);
    EXPECT_EQ(std::vector<int>(marks, marks + RACE_LAP_MARKS), std::vector<int>(RACE_LAP_MARKS, 1));
    EXPECT_EQ(RaceCliGetLap(7, RACE_SESSION_RACE, 1, &lap, marks), 1);
    EXPECT_EQ(RaceCliGetLap(7, RACE_SESSION_RACE, -1, &lap, marks), 1);
    int index;
    // Unlike RaceCliGetLap, this succeeds for an entry without laps and gives index 0, so the
    // return value does not tell that there is no lap.
    EXPECT_EQ(RaceCliGetBestLap(8, RACE_SESSION_RACE, &lap, &index), 0);
    EXPECT_EQ(index, 0);

    // The grid: place 2 lies beyond the starting count.
    int number, beyond;
    const int grid[4][4] = {{0, 0, 8, 0}, {1, 0, 7, 0}, {2, 0, 9, 1}, {3, 1, 0, 0}}; // place, result, number, beyond
    for (const auto& g : grid) {
        EXPECT_EQ(RaceCliGetGridEntry(g[0], &number, &beyond), g[1]) << g[0];
        EXPECT_EQ(number, g[2]) << g[0];
        EXPECT_EQ(beyond, g[3]) << g[0];
    }

    // A deleted number has no place.
    int place;
    RaceCliUpdate(2000);
    ASSERT_EQ(RaceCliFindClassPosition(9, RACE_SESSION_RACE, &place), 0);
    ASSERT_EQ(RaceCliDeleteEntry(9), 0);
    EXPECT_EQ(RaceCliFindClassPosition(9, RACE_SESSION_RACE, &place), 1);
    EXPECT_EQ(place, -1);
    EXPECT_EQ(RaceCliGetClassifiedEntry(RACE_SESSION_RACE, 2, &number), 1);

    // The lap clock is refused after a reset until the next lap starts.
    float start;
    ASSERT_EQ(RaceCliGetLapStartTime(7, &start), 0);
    EXPECT_EQ(start, 40.0f);
    ASSERT_EQ(RaceCliSetEntryPosition(7, RACE_SAMPLE_RESET, nullptr, nullptr, 0, 0), 0);
    EXPECT_EQ(RaceCliGetLapStartTime(7, &start), 1);
    EXPECT_EQ(start, 0.0f);
    ASSERT_EQ(RaceCliSetLapStart(7, RACE_SESSION_RACE, RACE_LAP_START_CLOCK, 95, 0), 0);
    EXPECT_EQ(RaceCliGetLapStartTime(7, &start), 0);
    EXPECT_EQ(start, 95.0f);

    // Stall, pit board and the stall's holder.
    float along, lat, angle, height;
    int side;
    ASSERT_EQ(RaceCliGetEntryStallPos(7, &along, &lat, &angle), 0);
    EXPECT_EQ(along, 50.0f);
    EXPECT_EQ(RaceCliGetEntryStallPos(8, &along, &lat, &angle), 1);
    ASSERT_EQ(RaceCliGetEntryPitBoard(7, &side, &height, &along, &lat), 0);
    EXPECT_EQ(side, 0);
    EXPECT_EQ(height, 2.5f);
    EXPECT_EQ(RaceCliFindEntryByPitStall(0, &number), 0);
    EXPECT_EQ(number, 7);
    EXPECT_EQ(RaceCliFindEntryByPitStall(1, &number), 1);
    // The stall itself remains, but a rider who left no longer counts as its holder, so the search
    // finds no one.
    ASSERT_EQ(RaceCliMarkEntryLeft(7), 0);
    EXPECT_EQ(RaceCliFindEntryByPitStall(0, &number), 1);
}

TEST_F(RaceClientTest, ContactsDoubleTheirArray)
{
    // This test works on the server copy, which TearDown clears. The 1000 is the start time from
    // which contact times are counted.
    RaceSrvInitRaceWeekend("Cup", 1, 1, 1, 0, 0, 2, 1000, nullptr);
    // Nine is the first count that does not fit in 8, so doubling has to bring the capacity to 16.
    for (int i = 0; i < 9; i++)
        ASSERT_EQ(RaceSrvAddContact(RACE_SESSION_WAITING, 1500 + i, 7, 8, static_cast<float>(i)), 0);
    const RaceSession& s = gRaceSrv.sessions[RACE_SESSION_WAITING];
    EXPECT_EQ(s.contactCapacity, 16);
    int count, time, a, b;
    float speed;
    RaceSrvGetContactCount(RACE_SESSION_WAITING, &count);
    EXPECT_EQ(count, 9);
    // Index 8 is the ninth contact, the one that made the array grow: its time is 1508 - 1000 =
    // 508 and its speed 8.
    ASSERT_EQ(RaceSrvGetContact(RACE_SESSION_WAITING, 8, &time, &a, &b, &speed), 0);
    EXPECT_EQ(time, 508);
    EXPECT_EQ(speed, 8.0f);
    EXPECT_EQ(RaceSrvGetContact(RACE_SESSION_WAITING, 9, &time, &a, &b, &speed), 1);
    EXPECT_EQ(time, 0);
    EXPECT_EQ(RaceSrvAddContact(7, 1500, 7, 8, 1), 1);
}

} // namespace
