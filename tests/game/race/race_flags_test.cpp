// Grid slots, rider flags and the lights on the demo circuit.
#include "game/race/race_flags.h"

#include <gtest/gtest.h>

#include <cmath>

#include "game/race/race_entries.h"
#include "game/race/race_slots.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"

namespace {

// Each test starts in a five-lap race with riders 1, 2 and 3 at entry indices and grid places 0, 1
// and 2. Session state, clock and lap counts are set directly where needed, so no race has to be
// ridden to reach them.
class RaceFlagsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        ASSERT_EQ(RaceDriverInitEvent(), 0);
        for (int n : {1, 2, 3}) {
            int number = 0;
            ASSERT_EQ(RaceSrvAddEntry(&number, "R", "", "", "", nullptr, "", n, n), 0);
        }
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        gRaceSrv.header.raceLaps = 5;
        gRaceSrv.currentSession = RACE_SESSION_RACE;
        RaceSession& r = gRaceSrv.sessions[RACE_SESSION_RACE];
        r.active = 1;
        r.raceLaps = 5;
        // Maps a grid place to a race number; 0 is a place without a rider.
        r.startingOrder[0] = 1;
        r.startingOrder[1] = 2;
        r.startingOrder[2] = 3;
        r.startingCount = 3;
    }
    void TearDown() override { RaceDriverStop(); }
    static RaceSession& race() { return gRaceSrv.sessions[RACE_SESSION_RACE]; }
    // Rider on his grid slot's middle, turned by degrees, rolling at speed.
    static void OnSlot(int number, int place, float offsetLat, float degrees, float speed)
    {
        const TrackSlot& slot = gRaceSrv.gridSlots[place];
        float wheels[6], heading[3];
        // Only the wheels of this pose are used; its heading gives way to one turned from +z, the
        // direction of the start-finish straight.
        ASSERT_EQ(RaceDriverPose(0, slot.along - 0.5f, slot.lat + offsetLat, wheels, heading), 0);
        const double r = degrees * 3.141592654 / 180;
        const float turned[3] = {static_cast<float>(std::sin(r)), 0, static_cast<float>(std::cos(r))};
        ASSERT_EQ(RaceSrvSetEntryPosition(number, 0, wheels, turned, speed, 0), 0);
    }
};

TEST_F(RaceFlagsTest, GridSlotTests)
{
    // A result of 0 means in the slot. With the last argument 1, speed and heading are tested too:
    // 0.6 fails and 0.5 passes, 9 degrees fails and 7 passes. The lateral limit holds in both
    // modes, with 0.4 still in and 0.45 out.
    const struct {
        const char* what;
        float lat, degrees, speed;
        int withHeading, withoutHeading;
    } cases[] = {
        {"placed", 0, 0, 0, 0, 0},     {"on the edge", 0.4f, 0, 0, 0, 0},   {"beside it", 0.45f, 0, 0, 1, 1},
        {"rolling", 0, 0, 0.6f, 1, 0}, {"turned 9 degrees", 0, 9, 0, 1, 0}, {"turned 7 degrees", 0, 7, 0.5f, 0, 0},
    };
    for (const auto& c : cases) {
        OnSlot(1, 0, c.lat, c.degrees, c.speed);
        EXPECT_EQ(RaceCheckEntryGridSlot(&gRaceSrv, 1, 1), c.withHeading) << c.what;
        EXPECT_EQ(RaceCheckEntryGridSlot(&gRaceSrv, 1, 0), c.withoutHeading) << c.what;
    }
    // A heading a hair over unit length along the slot is still in it.
    const TrackSlot& slot = gRaceSrv.gridSlots[0];
    RacePositionState p = gRaceSrv.entries[0].pos;
    p.speed = 0;
    for (int k = 0; k < 3; k++)
        p.heading[k] = slot.forward[k] * 1.0000001f;
    // Rounding can take the product of two unit vectors just above 1, where an arc cosine is not a
    // number; such a bike must still count as in line.
    EXPECT_EQ(RaceIsInSlot(&p, &slot, 1), 0);
    // The wrong slot, no place on the grid, held, or a slot never placed.
    OnSlot(2, 0, 0, 0, 0);
    // Rider 2 stands in slot 0, but his place is 1, and he is tested against his own slot.
    EXPECT_EQ(RaceCheckEntryGridSlot(&gRaceSrv, 2, 0), 1);
    EXPECT_EQ(RaceCheckEntryGridSlot(&gRaceSrv, 9, 0), 1);
    race().startingOrder[1] = 0;
    EXPECT_EQ(RaceCheckEntryGridSlot(&gRaceSrv, 2, 0), 1);
    TrackSlot unplaced = slot;
    unplaced.placed = 0;
    OnSlot(1, 0, 0, 0, 0);
    EXPECT_EQ(RaceIsInSlot(&gRaceSrv.entries[0].pos, &unplaced, 0), 1);
    RaceSrvSetEntryPosition(1, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0);
    // A held sample brings no position, hence the null pointers, and the bike no longer counts as
    // in its slot although it last stood there.
    EXPECT_EQ(RaceCheckEntryGridSlot(&gRaceSrv, 1, 0), 1);
}

TEST_F(RaceFlagsTest, TrackDeltaWrapsWithinHalfALap)
{
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* call) {
        *static_cast<float*>(const_cast<void*>(call->slots[1].p)) = 4000;
        return 0;
    });
    // The result is a - b brought into the range from -2000 up to, but not including, 2000. 100 -
    // 3900 is -3800, and a lap added gives 200; 2100 - 100 is exactly half a lap and comes out as
    // -2000.
    const struct {
        float a, b, delta;
    } cases[] = {{100, 3900, 200}, {3900, 100, -200}, {1000, 500, 500}, {2100, 100, -2000}, {50, 60, -10}};
    for (const auto& c : cases) {
        float d;
        RaceTrackDelta(2, &d, c.a, c.b);
        EXPECT_FLOAT_EQ(d, c.delta) << c.a << " " << c.b;
    }
}

TEST_F(RaceFlagsTest, FlagsOnlyOnceTheRaceRunsTenSeconds)
{
    ASSERT_EQ(RaceDriverPlace(1, 1000, 0, 40), 0);
    ASSERT_EQ(RaceDriverPlace(2, 1200, 0, 40), 0);
    ASSERT_EQ(RaceDriverPlace(3, 1300, 0, 40), 0);
    // The entry's own wheels and heading are fed back, so only the fallen mark in the last
    // argument changes.
    RaceSrvSetEntryPosition(2, 0, gRaceSrv.entries[1].pos.wheelA, gRaceSrv.entries[1].pos.heading, 40, 1); // fallen
    race().timing[0].laps = 2; // rider 1 comes up to lap rider 3 ... not yet close
    race().timing[2].laps = 1;
    // The slow bit needs the running phase and a clock of at least 10000 ms. The last row follows
    // a flagged one, so it also shows that the update clears old bits.
    const struct {
        int state, clockMs;
        bool flagged;
    } phases[] = {{RACE_PHASE_SIGHTING_LAP, 50000, false},
                  {RACE_PHASE_START_SEQUENCE, 20000, false},
                  {RACE_PHASE_RUNNING, 9999, false},
                  {RACE_PHASE_RUNNING, 10000, true},
                  {RACE_PHASE_RACE_OVER, 20000, false}};
    for (const auto& p : phases) {
        race().state = p.state;
        race().clockMs = p.clockMs;
        RaceUpdateRiderFlags(&gRaceSrv);
        EXPECT_EQ(gRaceSrv.entries[1].pos.flags, p.flagged ? RACE_BIT_SLOW : 0) << p.state << " " << p.clockMs;
    }
    race().state = RACE_PHASE_RUNNING;
    race().clockMs = 60000;
    RaceUpdateRiderFlags(&gRaceSrv);
    int position, line;
    // 200 m behind the fallen rider: yellow; 100 m ahead of him: green.
    ASSERT_EQ(RaceGetRiderFlags(&gRaceSrv, 1, &position, &line), 0);
    EXPECT_EQ(position, RACE_FLAG_YELLOW);
    ASSERT_EQ(RaceGetRiderFlags(&gRaceSrv, 3, &position, &line), 0);
    EXPECT_EQ(position, RACE_FLAG_GREEN);
    // Rider 3, a lap down, with rider 1 150 m behind: blue, then green wins.
    ASSERT_EQ(RaceDriverPlace(1, 1150, 0, 40), 0);
    RaceUpdateRiderFlags(&gRaceSrv);
    // The lapped bit is set because rider 1 is a lap up and now 150 m behind instead of 300. Green
    // still shows, as the fallen rider lies 100 m behind rider 3.
    EXPECT_EQ(gRaceSrv.entries[2].pos.flags, RACE_BIT_LAPPED);
    ASSERT_EQ(RaceGetRiderFlags(&gRaceSrv, 3, &position, &line), 0);
    EXPECT_EQ(position, RACE_FLAG_GREEN);
    ASSERT_EQ(RaceDriverPlace(2, 1000, 0, 40), 0); // back up, no longer fallen
    RaceUpdateRiderFlags(&gRaceSrv);
    ASSERT_EQ(RaceGetRiderFlags(&gRaceSrv, 3, &position, &line), 0);
    // With rider 2 riding again the green goes, and the lapped bit shows as blue.
    EXPECT_EQ(position, RACE_FLAG_BLUE);
    EXPECT_EQ(RaceGetRiderFlags(&gRaceSrv, 42, &position, &line), 1);
}

TEST_F(RaceFlagsTest, LastLapFlagsAtTheLine)
{
    race().state = RACE_PHASE_RUNNING;
    race().clockMs = 300000;
    RaceTiming& t = race().timing[0];
    int position, line;
    // The race is five laps, so three done brings white and four done chequered. The line lies
    // near 760 m: 770 is just past it, while 500 is some 260 m short and shows nothing.
    const struct {
        int laps, finished;
        float at;
        int line;
    } cases[] = {
        {3, 0, 700, RACE_FLAG_WHITE},                     // last lap but one, 60 m before the line
        {3, 0, 770, RACE_FLAG_WHITE},                     // at the line it stays
        {4, 0, 700, RACE_FLAG_CHEQUERED},                 // the last lap
        {4, 0, 770, RACE_FLAG_CHEQUERED}, {4, 0, 500, 0}, // too far before it
        {5, 1, 750, RACE_FLAG_CHEQUERED},                 // finished
    };
    for (const auto& c : cases) {
        t.laps = c.laps;
        t.finished = c.finished;
        ASSERT_EQ(RaceDriverPlace(1, c.at, 0, 40), 0);
        ASSERT_EQ(RaceGetRiderFlags(&gRaceSrv, 1, &position, &line), 0);
        EXPECT_EQ(line, c.line) << c.laps << " " << c.at;
    }
    // A timed session once its time is up.
    gRaceSrv.currentSession = RACE_SESSION_QUALIFY;
    gRaceSrv.sessions[2].state = RACE_PHASE_RUNNING;
    gRaceSrv.sessions[2].lengthMs = 60000;
    // A clock equal to the length already counts as time up.
    gRaceSrv.sessions[2].clockMs = 60000;
    ASSERT_EQ(RaceDriverPlace(1, 700, 0, 40), 0);
    ASSERT_EQ(RaceGetRiderFlags(&gRaceSrv, 1, &position, &line), 0);
    EXPECT_EQ(line, RACE_FLAG_CHEQUERED_TIMED);
}

TEST_F(RaceFlagsTest, StartAndPitExitLights)
{
    race().startDelayMs = 3000;
    race().lengthMs = 9000;
    // Rows sit on both sides of the changes: the lights go from 0 to 1 at 2000 ms and from 3 to 4
    // at 5000, and 5 lasts until the running clock reaches 30000. The pit exit light is 1 through
    // the whole start sequence and 2 once the race runs.
    const struct {
        int state, clockMs, lights, pit;
    } cases[] = {
        {RACE_PHASE_START_SEQUENCE, 1999, 0, 1}, {RACE_PHASE_START_SEQUENCE, 2000, 1, 1},
        {RACE_PHASE_START_SEQUENCE, 3000, 2, 1}, {RACE_PHASE_START_SEQUENCE, 4999, 3, 1},
        {RACE_PHASE_START_SEQUENCE, 5000, 4, 1}, {RACE_PHASE_START_SEQUENCE, 8999, 4, 1},
        {RACE_PHASE_RUNNING, 29999, 5, 2},       {RACE_PHASE_RUNNING, 30000, 0, 2},
        {RACE_PHASE_SIGHTING_LAP, 0, 0, 2},      {RACE_PHASE_PRE_START, 0, 0, 1},
        {RACE_PHASE_WARMUP_LAP, 0, 0, 1},        {RACE_PHASE_RACE_OVER, 0, 0, 0},
        {RACE_PHASE_COMPLETE, 0, 0, 0},
    };
    for (const auto& c : cases) {
        race().state = c.state;
        race().clockMs = c.clockMs;
        int lights = -1, pit = -1;
        EXPECT_EQ(RaceSrvGetStartLights(&lights), 0);
        EXPECT_EQ(lights, c.lights) << c.state << " " << c.clockMs;
        EXPECT_EQ(RaceSrvGetPitExitLight(&pit), 0);
        EXPECT_EQ(pit, c.pit) << c.state;
    }
    int lights = -1, pit = -1;
    gRaceSrv.currentSession = RACE_SESSION_PRACTICE;
    // Practice has no start lights: the call returns 1 but still sets the output to 0.
    EXPECT_EQ(RaceSrvGetStartLights(&lights), 1);
    EXPECT_EQ(lights, 0);
    gRaceSrv.sessions[1].state = RACE_PHASE_RUNNING;
    gRaceSrv.sessions[1].lengthMs = 60000;
    EXPECT_EQ(RaceSrvGetPitExitLight(&pit), 0);
    EXPECT_EQ(pit, 2);
    gRaceSrv.sessions[1].clockMs = 60000;
    EXPECT_EQ(RaceSrvGetPitExitLight(&pit), 0);
    EXPECT_EQ(pit, 1);
    gRaceSrv.currentSession = RACE_SESSION_WAITING;
    EXPECT_EQ(RaceSrvGetPitExitLight(&pit), 1);
    // Changing the kind alone does not help, as the waiting session is still the current one. Once
    // testing is current the light is 2, with no length or clock set.
    gRaceSrv.header.kind = RACE_KIND_TESTING_DAY;
    EXPECT_EQ(RaceSrvGetPitExitLight(&pit), 1);
    gRaceSrv.currentSession = RACE_SESSION_TESTING;
    EXPECT_EQ(RaceSrvGetPitExitLight(&pit), 0);
    EXPECT_EQ(pit, 2);
    EXPECT_EQ(RaceSrvGetStartLights(&lights), 0);
    EXPECT_EQ(lights, 0);
}

} // namespace
