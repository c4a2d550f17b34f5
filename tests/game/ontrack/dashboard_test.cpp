/*
 * Exercises the cockpit display: which screen it shows, the settings stored per bike, the seat
 * adjustment and the lap and split times. SetUp prepares a running practice session with one local
 * rider on the demo bike, and a fake engine answers for the keys and the pit limiter and catches
 * the caption text. A test writes its configuration, loads the settings, then feeds frames, laps
 * and splits and reads back gDashboard or the data built from it. Nearly all state is global and
 * is reset for every test. Laps and splits are stamped with the clock of the last HudAdjustSeat
 * call, so that call has to come first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_display.h"
#include "game/ontrack/dashboard.h"
#include "game/ontrack/ontrack.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "tests/support/rider_slots.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// Keys held and pressed this frame, and the bike's pit limiter, as the fake
// engine reports them.
std::set<int> gDown;
std::set<int> gPressed;
int gLimiter;
std::string gCaption;

// Key numbers as the engine's key calls take them in slot 0.
constexpr int SHIFT = 42, C = 46, UP = 200, DOWN = 208, LEFT = 203, RIGHT = 205;

// Sets up the race client, the rider slots and the dashboard for a single rider; number 7 ties the
// race entry to the slot.
class DashboardTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        gDown.clear();
        gPressed.clear();
        gLimiter = 0;
        gCaption.clear();
        FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, [](const FakeCall* c) { return gDown.count(c->slots[0].i) ? 1 : 0; });
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED,
                             [](const FakeCall* c) { return gPressed.count(c->slots[0].i) ? 1 : 0; });
        FakeEngineSetHandler(EC_BIKE_GET_STATE, [](const FakeCall* c) {
            // Writes only the limiter flag; the other members of the caller's record stay as they
            // were.
            static_cast<BikeStateInfo*>(const_cast<void*>(c->slots[1].p))->pitLimiterOn = gLimiter;
            return 0;
        });
        FakeEngineSetHandler(EC_FNT_DRAW_TEXT_JUSTIFIED, [](const FakeCall* c) {
            // Keeps the last text drawn. Nothing clears it when no caption is drawn, so a test has
            // to empty it before drawing.
            gCaption = static_cast<const char*>(c->slots[5].p);
            return 0;
        });
        std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "%s", "rider");
        gGameFolders.userDir[0] = '\0';
        // Relative paths, so the folders are made in the current directory, where the dashboard
        // files are written later.
        std::system("mkdir -p profiles/rider bikes/demo");
        BikeInfo bike = {};
        std::snprintf(bike.folder, sizeof bike.folder, "%s", "demo");
        CatArrayAppend(&gBikes, bike);

        // The order matters: the header and the rider's entry have to be known before the session
        // starts, and laps can only be added for an entry that exists.
        RaceCliInit(1, "demo", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_RACE_WEEKEND;
        header.practiceMinutes = header.qualifyMinutes = header.warmupMinutes = 10;
        header.raceLaps = 3;
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        ASSERT_EQ(RaceCliSetEntry(7, "Rider", "demo", "D", "Superbike", 0), 0);
        RaceSessionInfo info = {};
        info.session = RACE_SESSION_PRACTICE;
        info.state = RACE_PHASE_RUNNING;
        info.lengthMs = 600000;
        info.startTime = 1000;
        ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
        CliClearSlots();
        // Counts from 1, so this is the slot with index 0 edited below. The value 0 means there is
        // no local rider.
        gLocalRiderSlot = 1;
        EditSlot(0, [](RiderSlot& s) {
            s.inUse = 1;
            s.raceNumber = 7;
            std::snprintf(s.bikeId, sizeof s.bikeId, "%s", "demo");
        });
        gDashboard = Dashboard{};
        gRidingInput[CTRL_CHANGEDASH] = 0.0f;
        // Drops entries that an earlier test may have bound before binding the real ones, since a
        // later table only adds to what is there.
        CliBindDisplayEntries(nullptr);
        OntBindEntries();
    }
    void TearDown() override
    {
        CliBindDisplayEntries(nullptr);
        RaceCliClear();
        CliClearSlots();
        CatArrayFree(&gBikes);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // Adds a lap with splits at a quarter, half and three quarters of its time, so 80 gives 20, 40
    // and 60. HudOnLap comes after the lap is stored, because it takes the times from the race
    // client.
    static void Lap(float lapTime, float total)
    {
        const float splits[3] = {lapTime / 4, lapTime / 2, lapTime * 3 / 4};
        ASSERT_EQ(RaceCliAddLap(7, RACE_SESSION_PRACTICE, lapTime, total, splits, 60, 0), 0);
        HudOnLap();
    }
    // The clock is passed in first, since the choice of screen depends on how long ago the last
    // lap was. View 0 also ends any seat adjustment.
    static int Screen(int clock)
    {
        HudAdjustSeat(0, clock);
        DashboardData d;
        HudGetDashboardData(0, &d);
        return d.screen;
    }
    // One frame of ms milliseconds in view 1 with the given keys down.
    static void Frame(std::set<int> down, int ms = 100)
    {
        // Keys hold for this one frame only. Presses are put in gPressed by the caller beforehand
        // and are cleared here as well.
        gDown = down;
        gGameClocks.frameMs = ms;
        HudAdjustSeat(1, 0);
        gDown.clear();
        gPressed.clear();
    }
};

TEST_F(DashboardTest, UnboundDisplayCallsAnswerAsBeforeAndBoundOnesReachTheDashboard)
{
    CliBindDisplayEntries(nullptr);
    EXPECT_EQ(HudOnLapStart(), 0);
    EXPECT_EQ(gDashboard.timingStarted, 0);
    // Starts at 1 so that the unbound call visibly writes 0 instead of leaving the value alone.
    float covered = 1.0f;
    EXPECT_EQ(TscIsUnderCover(nullptr, &covered), 0);
    EXPECT_EQ(covered, 0.0f);
    EXPECT_EQ(TscLoad(0, 0, 0, 0, nullptr, ""), 0);

    OntBindEntries();
    // A later partial table keeps the entries bound before.
    CliDisplayEntries other{};
    // The other entries of this table are null and must not replace the bound ones, which the
    // HudOnLapStart check below confirms.
    other.tscSetWind = [](float, float) { return 5; };
    CliBindDisplayEntries(&other);
    EXPECT_EQ(TscSetWind(1.0f, 90.0f), 5);
    EXPECT_EQ(HudOnLapStart(), 0);
    EXPECT_EQ(gDashboard.timingStarted, 1);
}

TEST_F(DashboardTest, MissingFilesLoadDefaultsAndBikeOutsideTheCatalogueRefuses)
{
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    EXPECT_EQ(gDashboard.type, 0);
    EXPECT_EQ(gDashboard.screenCount, 0);
    EXPECT_EQ(gDashboard.currentScreen, 0);
    for (auto& seat : gDashboard.seats) {
        EXPECT_EQ(seat[0], 0.0f);
        EXPECT_EQ(seat[1], 0.0f);
    }
    // No selectable screens: the change-dash action does nothing.
    gRidingInput[CTRL_CHANGEDASH] = 1.0f;
    HudAdjustSeat(1, 0);
    EXPECT_EQ(gDashboard.currentScreen, 0);

    // A bike that is not in gBikes makes loading fail with 1, unlike a missing file, which gives
    // defaults.
    EditSlot(0, [](RiderSlot& s) { std::snprintf(s.bikeId, sizeof s.bikeId, "%s", "other"); });
    EXPECT_EQ(HudLoadCockpitSettings(3), 1);
    gLocalRiderSlot = 0;
    EXPECT_EQ(HudLoadCockpitSettings(3), 1);
}

TEST_F(DashboardTest, StoredValuesAreHeldToTheirRanges)
{
    struct Case {
        const char* dashboard;
        const char* stored;
        int screenCount;
        int screen;
        float seat0[2];
    };
    // The seat is held to 0.075 horizontally and 0.045 vertically either way, and the screen to 0
    // up to the count minus one: 9 with three screens becomes 2, and -4 becomes 0. A negative
    // count becomes 0.
    const Case cases[] = {
        {"type = 0\nnum_screens = 3\n",
         "[dashboard]\nscreen=9\n[seat0]\nhorizontal=0.5\nvertical=-0.2\n",
         3,
         2,
         {0.075f, -0.045f}},
        {"type = 0\nnum_screens = 3\n",
         "[dashboard]\nscreen=-4\n[seat0]\nhorizontal=-0.03\nvertical=0.01\n",
         3,
         0,
         {-0.03f, 0.01f}},
        {"type = 1\nnum_screens = -2\n", "[dashboard]\nscreen=1\n", 0, 0, {0, 0}},
        // Held to the screens a display can have, so the lap screens'
        // numbers after them stay inside the int range too.
        {"type = 1\nnum_screens = 2147483647\n", "[dashboard]\nscreen=2147483647\n", 5, 4, {0, 0}},
    };
    for (const Case& c : cases) {
        Write("bikes/demo/dashboard.cfg", c.dashboard);
        std::system("mkdir -p profiles/rider/cockpit");
        Write("profiles/rider/cockpit/demo.ini", c.stored);
        // Without this reset, values from the previous case could pass for loaded ones.
        gDashboard = Dashboard{};
        ASSERT_EQ(HudLoadCockpitSettings(3), 0);
        EXPECT_EQ(gDashboard.screenCount, c.screenCount) << c.stored;
        EXPECT_EQ(gDashboard.currentScreen, c.screen) << c.stored;
        EXPECT_FLOAT_EQ(gDashboard.seats[0][0], c.seat0[0]) << c.stored;
        EXPECT_FLOAT_EQ(gDashboard.seats[0][1], c.seat0[1]) << c.stored;
        // The change-dash action never leaves the selectable screens.
        gRidingInput[CTRL_CHANGEDASH] = 1.0f;
        // Four frames with the action held, starting from the loaded screen, which in the first
        // and last case is already the highest one.
        for (int f = 0; f < 4; ++f) {
            HudAdjustSeat(1, 0);
            EXPECT_GE(gDashboard.currentScreen, 0);
            EXPECT_LT(gDashboard.currentScreen, c.screenCount > 0 ? c.screenCount : 1);
        }
        gRidingInput[CTRL_CHANGEDASH] = 0.0f;
        // The pit limiter's screen: after the lap screens of type 1.
        gLimiter = 1;
        // The digit follows "type = ", which is seven characters long, so the strings in the table
        // have to keep that exact beginning.
        const int type = c.dashboard[7] - '0';
        EXPECT_EQ(Screen(100), c.screenCount + type) << c.dashboard;
        gLimiter = 0;
    }
}

TEST_F(DashboardTest, SavedSettingsReadBackEqual)
{
    // Four screens make the saved screen 3 valid; with fewer, loading would hold it to a lower
    // one.
    Write("bikes/demo/dashboard.cfg", "type = 0\nnum_screens = 4\n");
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    gDashboard.currentScreen = 3;
    // Includes values exactly at both limits, which must come back without being changed.
    const float seats[3][2] = {{0.0125f, -0.04f}, {-0.075f, 0.045f}, {0.05f, 0.0f}};
    std::memcpy(gDashboard.seats, seats, sizeof seats);
    ASSERT_EQ(HudSaveCockpitSettings(), 0);
    gDashboard = Dashboard{};
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    EXPECT_EQ(gDashboard.currentScreen, 3);
    for (int s = 0; s < 3; ++s)
        for (int a = 0; a < 2; ++a)
            EXPECT_NEAR(gDashboard.seats[s][a], seats[s][a], 1e-6) << s << "/" << a;
}

TEST_F(DashboardTest, SeatMovesWithinItsLimitsAndBothArrowsReset)
{
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    struct Case {
        int mode;
        float from;
        int key;
        int frames;
        float to;
    };
    // Ten frames of 100 ms make a second at 0.03 m/s.
    const Case cases[] = {
        {1, 0.0f, UP, 10, 0.03f},    {1, 0.06f, UP, 10, 0.075f},  {1, -0.06f, DOWN, 10, -0.075f},
        {2, 0.03f, UP, 10, 0.045f},  {2, 0.0f, DOWN, 10, -0.03f}, {1, 0.05f, LEFT, 1, 0.05f},
        {1, 0.05f, RIGHT, 1, 0.05f},
    };
    for (const Case& c : cases) {
        gDashboard.adjustMode = c.mode;
        // Mode 1 moves the horizontal offset at index 0 and mode 2 the vertical one at index 1.
        gDashboard.seats[0][c.mode - 1] = c.from;
        for (int f = 0; f < c.frames; ++f)
            Frame({c.key});
        // From 0.06 a full second would reach 0.09 and is stopped at 0.075. A single left or right
        // arrow changes nothing.
        EXPECT_NEAR(gDashboard.seats[0][c.mode - 1], c.to, 1e-5) << c.mode << " " << c.from << " " << c.key;
    }
    gDashboard.seats[0][0] = 0.05f;
    gDashboard.seats[0][1] = 0.02f;
    gDashboard.adjustMode = 2;
    Frame({LEFT, RIGHT});
    EXPECT_EQ(gDashboard.seats[0][1], 0.0f);
    EXPECT_EQ(gDashboard.seats[0][0], 0.05f); // the other axis keeps its offset
    // View 2 moves seat 1 only.
    gDashboard.adjustMode = 1;
    // Set directly because Frame always uses view 1. The frame time is still the 100 ms of the
    // last Frame call.
    gDown = {UP};
    HudAdjustSeat(2, 0);
    EXPECT_GT(gDashboard.seats[1][0], 0.0f);
    EXPECT_EQ(gDashboard.seats[0][0], 0.05f);
}

TEST_F(DashboardTest, ShiftCCyclesTheAdjusterAndItsCaption)
{
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    // Each press moves one mode on, from off to 1, 2 and off again. With the adjuster off nothing
    // is drawn, so the caption stays as cleared.
    const char* captions[] = {"Seat H", "Seat V", ""};
    for (const char* caption : captions) {
        gPressed = {C};
        Frame({SHIFT});
        gCaption.clear();
        HudDrawSeatAdjust();
        EXPECT_EQ(gCaption, caption);
    }
    EXPECT_EQ(gDashboard.adjustMode, 0);
    // C without shift, or view 0, leaves or ends the adjusting.
    gPressed = {C};
    Frame({});
    EXPECT_EQ(gDashboard.adjustMode, 0);
    gDashboard.adjustMode = 1;
    HudAdjustSeat(0, 0);
    EXPECT_EQ(gDashboard.adjustMode, 0);
}

TEST_F(DashboardTest, TypeOneAlternatesAfterABestLapForFiveSeconds)
{
    Write("bikes/demo/dashboard.cfg", "type = 1\nnum_screens = 2\n");
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    gDashboard.currentScreen = 1;
    // Sets the time the lap is stamped with; the five seconds in the table count from this 10000.
    HudAdjustSeat(0, 10000);
    Lap(90.0f, 90.0f);
    EXPECT_EQ(gDashboard.lastIsBest, 1);
    // The two extra screens follow the selectable 0 and 1 and swap every 500 ms: at 14999 nine
    // half seconds have passed, an odd number, so screen 3 shows. At 15000 the selected screen
    // returns.
    const int cases[][2] = {{10000, 2}, {10499, 2}, {10500, 3}, {10999, 3}, {11000, 2},
                            {14999, 3}, {14999, 3}, {15000, 1}, {16000, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(Screen(c[0]), c[1]) << c[0];

    // A slower lap shows the first extra screen, with its delta.
    HudAdjustSeat(0, 20000);
    Lap(92.5f, 182.5f);
    EXPECT_EQ(gDashboard.lastIsBest, 0);
    EXPECT_FLOAT_EQ(gDashboard.delta, 2.5f);
    // 600 ms after the lap a best lap would already show screen 3; a slower one stays on 2 for the
    // whole five seconds.
    EXPECT_EQ(Screen(20600), 2);
    EXPECT_EQ(Screen(25000), 1);
}

TEST_F(DashboardTest, PitLimiterShowsItsScreenWhateverWasSelected)
{
    for (int type = 0; type < 2; ++type) {
        Write("bikes/demo/dashboard.cfg", "type = " + std::to_string(type) + "\nnum_screens = 3\n");
        gDashboard = Dashboard{};
        ASSERT_EQ(HudLoadCockpitSettings(3), 0);
        gDashboard.currentScreen = 1;
        gLimiter = 0;
        EXPECT_EQ(Screen(100), 1) << type;
        gLimiter = 1;
        // With three selectable screens this is screen 3 for type 0 and screen 4 for type 1.
        EXPECT_EQ(Screen(200), 3 + type) << type;
        if (type == 1) {
            Lap(90.0f, 90.0f); // a lap's screens give way to the limiter's too
            // The lap was stamped at 200, so without the limiter its first extra screen, 3, would
            // show at this moment.
            EXPECT_EQ(Screen(300), 4);
        }
    }
}

TEST_F(DashboardTest, SplitOnTheFirstLapShowsNoLapScreens)
{
    Write("bikes/demo/dashboard.cfg", "type = 1\nnum_screens = 2\n");
    ASSERT_EQ(HudLoadCockpitSettings(3), 0);
    HudAdjustSeat(0, 1000);
    HudOnSplit(0, 21.0f);
    EXPECT_EQ(gDashboard.splitShown, 1);
    EXPECT_EQ(gDashboard.lapShown, 0);
    // With no earlier lap to compare against, the difference is the split time itself.
    EXPECT_FLOAT_EQ(gDashboard.splitDelta, 21.0f);

    Lap(80.0f, 80.0f); // splits 20, 40, 60
    EXPECT_EQ(gDashboard.splitShown, 0);
    HudAdjustSeat(0, 90000);
    // The lap was stamped at 1000, so 89 seconds later its display has long run out.
    EXPECT_EQ(gDashboard.lapShown, 0);
    HudOnSplit(1, 39.5f);
    DashboardData d;
    HudGetDashboardData(2, &d);
    EXPECT_EQ(d.splitShown, 1);
    EXPECT_EQ(d.splitIndex, 1);
    // Measured against the second split of the 80-second lap: 39.5 - 40 = -0.5.
    EXPECT_FLOAT_EQ(d.splitDelta, -0.5f);
    // Now that a lap exists, a split brings up the lap screens too, which it did not on the first
    // lap.
    EXPECT_EQ(gDashboard.lapShown, 1);
    EXPECT_EQ(gDashboard.eventClock, 90000);
    EXPECT_EQ(d.laps, 1);
    EXPECT_FLOAT_EQ(d.lastLap, 80.0f);
    EXPECT_FLOAT_EQ(d.bestLap, 80.0f);
}

} // namespace
