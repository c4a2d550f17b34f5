// The time-trial pit against the fake engine: the laps table and ideal lap
// from the client's race copy, the lap record written on the way out (and
// on no other), the exit confirmation, the tabs and the event information.
#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include <tuple>

#include "engine/platform/plat_file.h"
#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/server_data.h"

namespace front_test {
namespace {

// The time the fake clock gives. A record line ends with it, after the lap time, so the tests can
// predict the whole line.
constexpr int kNow = 1700000000;

// The last colour set for each cell, keyed by list handle, row and column. It is static because
// the engine handlers are lambdas without captures and can reach nothing local. Reading a missing
// key with [] adds it as 0, so an expected 0 also holds for a cell that was never coloured.
std::map<std::tuple<int, int, int>, int>& Colours()
{
    static std::map<std::tuple<int, int, int>, int> colours;
    return colours;
}

std::string& Logged()
{
    static std::string text;
    return text;
}

// A non-zero answer makes the open fail. Only writing is refused: the old records can still be
// read, so the code under test gets as far as the write itself.
int FailRecords(int op, const char* path)
{
    return op == PLAT_FILE_OPEN_WRITE && std::string(path).find("records") != std::string::npos;
}

// A testing session of the local rider 7 on a bike "alpha", the time-trial
// pit entered as the connection page enters it.
class TimeTrialTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        // The map outlives a test, so marks from an earlier one would otherwise be found here.
        Colours().clear();
        FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_COLOR_INDEX, [](const FakeCall* c) {
            Colours()[{c->slots[0].i, c->slots[1].i, c->slots[2].i}] = c->slots[3].i;
            return 0;
        });
        // The looked-up text is the key in angle brackets, so an expected string shows which key
        // was asked for.
        FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "<%s>", garage_test::Str(c, 0));
            return 0;
        });
        FakeEngineSetHandler(EC_SYS_GET_TIME, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = kNow;
            return 0;
        });
        Race();
        CliClearSlots();
        gLocalRiderSlot = 1;
        EditSlot(0, [&](RiderSlot& slot) {
            slot.inUse = 1;
            // The same number as the entry in Race() and the laps in Lap(). The three must agree,
            // or the laps would belong to someone other than the local rider.
            slot.raceNumber = 7;
            StrCopy(slot.bikeId, sizeof slot.bikeId, "alpha");
        });
        // Clearing everything leaves the layout empty, which gives the record section "[park]"
        // rather than "[park/short]".
        gCliServerData = ServerData{};
        StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "park");
        GamScreenReset();
        MenuBindEntries();
    }
    void TearDown() override
    {
        // The hook goes first, so that a test which stopped at a failed assertion does not leave
        // it in force for the code below or for the next test.
        PlatFileSetFailHook(nullptr);
        GamScreenLeaveAll();
        GamScreenReset();
        RaceCliClear();
        CliClearSlots();
        gCliServerData = ServerData{};
        FrontTest::TearDown();
    }
    // The client copy of a testing session with entry 7 and no laps.
    static void Race()
    {
        // Clearing first lets a test call this again halfway through to get rid of its laps. A
        // failed ASSERT in here returns from this helper only; the calling test goes on.
        RaceCliClear();
        RaceCliInit(1, "demo", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_TESTING_DAY;
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        ASSERT_EQ(RaceCliSetEntry(7, "Ann", "Alpha 1000", "A1000", "Superbike", 0), 0);
        RaceSessionInfo info = {};
        info.session = RACE_SESSION_PRACTICE;
        info.state = RACE_PHASE_RUNNING;
        info.lengthMs = 600000;
        ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
    }
    // Needs the entries bound by SetUp. It is called again after each GamScreenReset, to enter the
    // pit anew and take the dialog handles again.
    void Open()
    {
        ASSERT_EQ(GamScreenPushLayer("race", "time_trial", 0), 0);
        panel_ = DialogOf("testing_pit");
        exit_ = DialogOf("idd_testingexit");
        ASSERT_NE(panel_, 0);
        ASSERT_NE(exit_, 0);
    }
    // The splits are times since the start of the lap, not sector times: 10, 20, 30 in a lap of 42
    // means sectors of 10, 10, 10 and 12. A flag of 1 makes the lap invalid.
    static void Lap(float lapTime, const float* splits, float top, int flags = 0)
    {
        // Runs on through all tests and through Race(), so the total passed on only ever grows and
        // is not the sum of the laps in the current session.
        static float total = 0;
        total += lapTime;
        ASSERT_EQ(RaceCliAddLap(7, RACE_SESSION_PRACTICE, lapTime, total, splits, top, flags), 0);
    }
    // Splits at the quarters give four equal sectors: a lap of 80 has splits 20, 40 and 60.
    static void Lap(float lapTime, int flags = 0)
    {
        const float splits[3] = {lapTime / 4, lapTime / 2, lapTime * 3 / 4};
        Lap(lapTime, splits, 60, flags);
    }
    // Handles are one-based places in the control table. Ctl runs before the start of the table is
    // taken, so the subtraction holds even if the lookup made the table grow.
    static int Handle(const char* dialog, const char* name)
    {
        garage_test::Control& c = Ctl(dialog, name);
        return static_cast<int>(&c - &garage_test::TheGui().controls[0]) + 1;
    }
    std::string Records() const { return Read("user/profiles/rider/records.ini"); }
    // A dialog counts as shown when its key is present, whatever the value. A check through
    // shown[...] adds a missing key, so after one that failed this would answer true.
    bool Shown(const char* dialog) const { return TheExtra().shown.count(DialogOf(dialog)) != 0; }
    int panel_ = 0, exit_ = 0;
};

TEST_F(TimeTrialTest, LapsTableMarksBestsButNeverAnInvalidLap)
{
    Open();
    // As sectors: a is 10, 10, 10, 12; b is 9, 11, 11, 10; c is 9.5, 9.5, 10, 9.
    const float a[3] = {10, 20, 30}, b[3] = {9, 20, 31}, c[3] = {9.5f, 19, 29};
    Lap(42, a, 60);
    Lap(41, b, 65);
    Lap(38, c, 70, 1); // invalid, though the fastest everywhere
    Lap(0, a, 0);      // a lap without a time
    RaceCliUpdate(200000);
    const int laps = Handle("idd_laps", "ID_LAPSTABLE");
    // A row from an earlier frame beyond the laps is cut.
    TheExtra().cells[laps].push_back({7, 0, "stale"});
    // Eight rows, so that the stale cell in row 7 lies inside the list and the draw has to shorten
    // it to the four laps.
    Ctl("idd_laps", "ID_LAPSTABLE").entries.assign(8, "");
    PitLapsProc(DialogOf("idd_laps"), GUI_MSG_DRAW, 0, "");
    const garage_test::Control& list = Ctl("idd_laps", "ID_LAPSTABLE");
    EXPECT_EQ(list.entries.size(), 4u);
    EXPECT_EQ(CellText(list, 0, 1), "42.000");
    EXPECT_EQ(CellText(list, 1, 2), "9.000");
    // The top speed is stored in metres per second: 65 * 3.6 = 234.0.
    EXPECT_EQ(CellText(list, 1, 6), "234.0 km/h");
    EXPECT_EQ(CellText(list, 2, 1), "38.000");
    // Lap 2 holds the best valid lap and sector 1; lap 1 sectors 3 and 4.
    EXPECT_EQ((Colours()[{laps, 1, 1}]), 1);
    // Column 1 is the lap time, columns 2 to 5 are the four sectors and column 6 is the speed, so
    // this is sector 1 with 9 against 10.
    EXPECT_EQ((Colours()[{laps, 1, 2}]), 1);
    EXPECT_EQ((Colours()[{laps, 0, 1}]), 0);
    // Column 4 is sector 3: 30 - 20 = 10 for the first lap against 31 - 20 = 11 for the second.
    EXPECT_EQ((Colours()[{laps, 0, 4}]), 1);
    for (int col = 0; col <= 6; ++col)
        EXPECT_EQ((Colours()[{laps, 2, col}]), 0) << "invalid lap, column " << col;
    // The zero lap: its number and "--", nothing more written.
    EXPECT_EQ(CellText(list, 3, 0), "4");
    EXPECT_EQ(CellText(list, 3, 1), "--");
    for (const Cell& cell : TheExtra().cells[laps])
        EXPECT_FALSE(cell.row == 3 && cell.column > 1) << cell.column;
    // Ideal: best valid sectors 9 + 10 + 10 + 10.
    EXPECT_EQ(Ctl("idd_laps", "ID_IDEALLAPTIME").text, "39.000");

    // Without laps the ideal lap is "--" and the table empty.
    Race();
    PitLapsProc(DialogOf("idd_laps"), GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Ctl("idd_laps", "ID_IDEALLAPTIME").text, "--");
    EXPECT_TRUE(Ctl("idd_laps", "ID_LAPSTABLE").entries.empty());

    // The click itself exports nothing here: it fills in the request and opens the dialog that
    // asks where to save.
    EXPECT_EQ(PitLapsProc(DialogOf("idd_laps"), GUI_MSG_CLICK, 0, "ID_EXPORT"), 1);
    EXPECT_EQ(gExportRequest.kind, EXPORT_DOC_TEST_ANALYSIS);
    EXPECT_EQ(gExportRequest.session, 1);
    EXPECT_EQ(TheExtra().shown[DialogOf("idd_export_save")], 1);
}

// Calls the recording function directly, without opening the pit. A section is the track, or
// track/layout, and holds one line per bike.
TEST_F(TimeTrialTest, LapRecordsOnTheWayOut)
{
    const std::string stamp = " " + std::to_string(kNow);
    struct Case {
        const char* what;
        const char* layout;
        const char* before; // nullptr: no records file
        float best;         // 0: no lap
        const char* after;  // nullptr: the file as before
    };
    // A stored time stands only if it is a positive number no slower than the new one. 80.5 is
    // exact as a float, so the equal case really compares equal. The 70 s under "[park]" does not
    // hold back a first record for "[park/short]".
    const Case cases[] = {
        {"first, no layout", "", nullptr, 80.5f, "[park]\nalpha=80.500000"},
        {"first, with layout", "short", nullptr, 80.5f, "[park/short]\nalpha=80.500000"},
        {"no lap yet", "", nullptr, 0, nullptr},
        {"slower", "", "[park]\nalpha=70.000000 5\n", 80.5f, nullptr},
        {"equal", "", "[park]\nalpha=80.500000 5\n", 80.5f, nullptr},
        {"faster", "", "[park]\nalpha=90.000000 5\nbeta=60.000000 6\n", 80.5f, "alpha=80.500000"},
        {"other layout kept", "short", "[park]\nalpha=70.000000 5\n", 80.5f, "[park/short]\nalpha=80.500000"},
        {"zero stored", "", "[park]\nalpha=0 5\n", 80.5f, "alpha=80.500000"},
        {"nan stored", "", "[park]\nalpha=nan 5\n", 80.5f, "alpha=80.500000"},
        {"negative stored", "", "[park]\nalpha=-3 5\n", 80.5f, "alpha=80.500000"},
        {"no number", "", "[park]\nalpha=fast 5\n", 80.5f, "alpha=80.500000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove(dir_ + "/user/profiles/rider/records.ini");
        if (c.before)
            Write("user/profiles/rider/records.ini", c.before);
        StrCopy(gCliServerData.layoutId, sizeof gCliServerData.layoutId, c.layout);
        Race();
        // The slower lap goes in first, 85.5 before 80.5, so recording simply the first lap would
        // be noticed.
        if (c.best > 0) {
            Lap(c.best + 5);
            Lap(c.best);
        }
        // Having nothing to write is a success too: the result is 0 in every case.
        ASSERT_EQ(PitRecordBestLap(), 0);
        const bool exists = std::filesystem::exists(dir_ + "/user/profiles/rider/records.ini");
        if (!c.after) {
            // Where no record is due, no file may be created either.
            EXPECT_EQ(exists, c.before != nullptr);
            if (c.before) {
                EXPECT_EQ(Records(), c.before);
            }
            continue;
        }
        const std::string text = Records();
        EXPECT_NE(text.find(std::string(c.after) + stamp), std::string::npos) << text;
        // The line of the other bike must keep its own time and its own stamp, 6.
        if (c.before && std::string(c.before).find("beta") != std::string::npos) {
            EXPECT_NE(text.find("beta=60.000000 6"), std::string::npos) << text;
        }
    }
}

TEST_F(TimeTrialTest, ExitAsksFirstAndOnlyItWrites)
{
    Open();
    // A best lap must exist, otherwise a missing records file would prove nothing.
    Lap(80);
    // Other ways out write nothing.
    for (const char* way : {"ID_GARAGE", "ID_SETTINGS", "ID_REPLAY", "ID_PHOTO", "ID_START"}) {
        // A button may already have left the pit, so each one starts from a new opening. The lap
        // stays, because it lives in the race copy and not in the screen.
        GamScreenLeaveAll();
        GamScreenReset();
        Open();
        EXPECT_EQ(PitTimeTrialProc(panel_, GUI_MSG_CLICK, 0, way), 1) << way;
        EXPECT_FALSE(std::filesystem::exists(dir_ + "/user/profiles/rider/records.ini")) << way;
    }
    // 0 tells the caller that the click was not handled.
    EXPECT_EQ(PitTimeTrialProc(panel_, GUI_MSG_CLICK, 0, "ID_NOTHING"), 0);
    GamScreenLeaveAll();
    GamScreenReset();
    Open();
    // Escape on the panel asks; escape and No on the question only close it.
    EXPECT_EQ(PitTimeTrialProc(panel_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown[exit_], 1);
    EXPECT_EQ(PitTestingExitProc(exit_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_FALSE(Shown("idd_testingexit"));
    EXPECT_EQ(PitTimeTrialProc(panel_, GUI_MSG_CLICK, 0, "ID_BACK"), 1);
    EXPECT_EQ(PitTestingExitProc(exit_, GUI_MSG_CLICK, 0, "ID_NO"), 1);
    EXPECT_STREQ(GamScreenTopName(), "time_trial");
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/user/profiles/rider/records.ini"));
    // Enter leaves and records.
    EXPECT_EQ(PitTestingExitProc(exit_, GUI_MSG_ENTER, 0, ""), 1);
    // The pit was the only layer, so after leaving there is no top name.
    EXPECT_EQ(GamScreenTopName(), nullptr);
    EXPECT_NE(Records().find("alpha=80.000000 " + std::to_string(kNow)), std::string::npos) << Records();
}

TEST_F(TimeTrialTest, RefusedRecordIsLoggedAndTheExitStillLeaves)
{
    Open();
    Lap(80);
    // The text is static and is only ever appended to.
    Logged().clear();
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        Logged() += garage_test::Str(c, 0);
        return 0;
    });
    PlatFileSetFailHook(FailRecords);
    EXPECT_EQ(PitTestingExitProc(exit_, GUI_MSG_CLICK, 0, "ID_YES"), 1);
    PlatFileSetFailHook(nullptr);
    EXPECT_EQ(GamScreenTopName(), nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/user/profiles/rider/records.ini"));
    // The exit goes ahead as usual, so the log line naming the file is what tells of the failure.
    EXPECT_NE(Logged().find("records.ini"), std::string::npos) << Logged();
}

TEST_F(TimeTrialTest, TabsAreKeptInTheProfileAndEventInfoShown)
{
    // The profile must be there before Open, which reads the tab from it. The tabs run from 0 to
    // 3.
    PutProfile("[ui]\ntestingpit_tab=7\n");
    // The two flags read in opposite ways: damage 1 shows "Off", weather 1 shows "On".
    gCliServerData.damage = 1;
    gCliServerData.realisticWeather = 1;
    Open();
    EXPECT_EQ(gTimeTrialTab, 0) << "out of range reads as the first";
    EXPECT_EQ(Ctl("idd_eventinfo", "ID_DAMAGE").text, "Off");
    EXPECT_EQ(Ctl("idd_eventinfo", "ID_REALISTICWEATHER").text, "On");
    EXPECT_EQ(PitEventInfoProc(DialogOf("idd_eventinfo"), GUI_MSG_CLICK, 0, "ID_RESETTRACK"), 1);
    const FakeCall* boss = FakeEngineLastCall(EC_NET_CLIENT_SEND_BOSS_MESSAGE);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->slots[0].i, 3);

    // The order is the tab number, so position t in both arrays must match gTimeTrialTab.
    const char* tabs[] = {"ID_EVENTINFO", "ID_LAPS", "ID_TRACKINFO", "ID_TRAINER"};
    const char* dialogs[] = {"idd_eventinfo", "idd_laps", "idd_track_info_pit", "idd_trainer"};
    for (int t = 0; t < 4; ++t) {
        // The value of the tab message is 0 when the tab opens and 1 when it closes.
        EXPECT_EQ(PitTimeTrialProc(panel_, GUI_MSG_TAB, 0, tabs[t]), 1);
        EXPECT_TRUE(Shown(dialogs[t])) << t;
        EXPECT_EQ(gTimeTrialTab, t);
        EXPECT_EQ(PitTimeTrialProc(panel_, GUI_MSG_TAB, 1, tabs[t]), 1);
        EXPECT_FALSE(Shown(dialogs[t])) << t;
    }
    // The loop ended on tab 3, so the 1 found in the profile below can only come from this choice.
    PitTimeTrialProc(panel_, GUI_MSG_TAB, 0, "ID_LAPS");
    GamScreenLeaveAll();
    EXPECT_NE(Profile().find("testingpit_tab=1"), std::string::npos) << Profile();
    GamScreenReset();
    Open();
    EXPECT_EQ(gTimeTrialTab, 1);
    // On activation the kept tab is put back by setting the state of its button, which must be the
    // last such call.
    PitTimeTrialProc(panel_, GUI_MSG_ACTIVATE, 0, "");
    const FakeCall* state = FakeEngineLastCall(EC_GUI_SET_ITEM_STATE);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->slots[0].i, Handle("testing_pit", "ID_LAPS"));
}

} // namespace
} // namespace front_test
