/*
 * Drives the testing day's pit through its real screen layer: Open pushes the layer, the dialogs
 * get their handles, and tests send messages to the handlers and look at what came out. Cell text
 * is read from the fake GUI, while item visibility, enabling, colours, privileges and sent
 * requests sit in the shared PitNet double. Practice laps come from the race model, as in a
 * running session. Server data, profile and laps are global and feed the screens, so a test sets
 * what opening reads before it calls Open, and TearDown closes the layers before it clears them.
 */
#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/race/race_timing.h"
#include "game/results/exp_results.h"
#include "game/shell/server_data.h"

#include <cstring>

namespace front_test {
namespace {

PitNet& TheNet()
{
    return ThePitNet();
}

// A testing day's client copy filled by the race model: 7 the local rider,
// 8 a listed client, 9 a rider whose client has left, 10 without laps.
class PitTestingDayTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        InstallPitNet();
        RaceCliInit(1, "demo", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_TESTING_DAY;
        StrCopy(header.name, sizeof header.name, "Park Day");
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        for (int n = 7; n <= 10; ++n)
            ASSERT_EQ(
                RaceCliSetEntry(n, ("Rider " + std::to_string(n)).c_str(), "Demo 1000 RR", "D1000", "Superbike", 0), 0);
        CliClearSlots();
        gLocalRiderSlot = 1;
        // Slots 0 to 2 take numbers 7 to 9, so entry 10 has no slot at all. The client list then
        // names slot 2, counted from 1, which is number 8.
        for (int s = 0; s < 3; ++s) {
            EditSlot(s, [&](RiderSlot& slot) {
                slot.inUse = 1;
                slot.raceNumber = 7 + s;
            });
        }
        gClientList[0].inUse = 1;
        gClientList[0].slot = 2;
        // Zeroed so that a test starts with no categories, allowed bikes or track, and sets just
        // the fields it is about.
        gCliServerData = ServerData{};
        GamScreenReset();
        MenuBindEntries();
    }
    void TearDown() override
    {
        // The layers close first, while the race copy and the server data that their handlers may
        // read are still there.
        GamScreenLeaveAll();
        GamScreenReset();
        RaceCliClear();
        CliClearSlots();
        gCliServerData = ServerData{};
        gLocalClient.spectator = 0;
        FrontTest::TearDown();
    }
    // Dialogs can be looked up by name once the layer is pushed, so this comes before Draw and
    // before any use of the three handles. A handle of 0 means that the dialog was not created,
    // and the assertions stop here rather than let messages go to nothing.
    void Open()
    {
        ASSERT_EQ(GamScreenPushLayer("race", "testingday_pit", 0), 0);
        panel_ = DialogOf("idd_testingday_pit");
        info_ = DialogOf("idd_testingday_info");
        results_ = DialogOf("idd_testingday_results");
        ASSERT_NE(panel_, 0);
        ASSERT_NE(info_, 0);
        ASSERT_NE(results_, 0);
    }
    // Starts the practice session, the one session these tests ride in. It may be called again
    // within a test to bring the session back after the index was set to 0.
    static void Start(int phase)
    {
        RaceSessionInfo info = {};
        info.session = RACE_SESSION_PRACTICE;
        info.state = phase;
        info.lengthMs = 600000;
        info.startTime = 1000;
        ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
    }
    // Splits are times since the start of the lap, not sector lengths: 10, 20, 30 with a lap of 42
    // gives sectors of 10, 10, 10 and 12. A flags value of 1 marks the lap invalid.
    static void Lap(int number, float lapTime, float total, const float splits[3], int flags = 0, float top = 60)
    {
        ASSERT_EQ(RaceCliAddLap(number, RACE_SESSION_PRACTICE, lapTime, total, splits, top, flags), 0);
    }
    // Gives the control's index plus one, which is the key under which the double stores
    // visibility, enabling and colours. The item name is matched without regard to case, the
    // dialog name exactly; 0 means no such control.
    static int Item(const char* dialog, const char* name)
    {
        for (size_t i = 0; i < garage_test::TheGui().controls.size(); ++i) {
            const garage_test::Control& c = garage_test::TheGui().controls[i];
            if (c.dialog == dialog && StrICmp1252(c.name.c_str(), name) == 0)
                return static_cast<int>(i) + 1;
        }
        return 0;
    }
    // "shown/enabled" of an item: "s1", "s0", "s?" (never enabled) or "h".
    static std::string Button(const char* dialog, const char* name)
    {
        const int item = Item(dialog, name);
        // A fourth answer, "?", means that the item was neither shown nor hidden since the maps
        // were last cleared.
        if (!TheNet().shown.count(item))
            return "?";
        // Hidden comes before enabling, so an item that was enabled and then hidden still reads
        // "h".
        if (!TheNet().shown[item])
            return "h";
        return TheNet().enabled.count(item) ? "s" + std::to_string(TheNet().enabled[item]) : "s?";
    }
    static std::string Row(const char* dialog, const char* list, int r, int columns)
    {
        const garage_test::Control& l = Ctl(dialog, list);
        std::string row;
        for (int c = 0; c < columns; ++c)
            row += (c ? "|" : "") + CellText(l, r, c);
        return row;
    }
    static int Colour(const char* dialog, const char* list, int row, int column)
    {
        // Looks the cell up without adding it, so a cell that was never coloured gives -1 and
        // cannot pass for colour 0.
        const auto c = TheNet().colours.find({Item(dialog, list), row, column});
        return c == TheNet().colours.end() ? -1 : c->second;
    }
    // The row count the named list was last cut to (-1 when another list
    // was cut last).
    static int Cut(const char* dialog, const char* list)
    {
        // Looks at the last truncation alone, so ask right after the draw in question, before
        // another list is drawn.
        const FakeCall* cut = FakeEngineLastCall(EC_GUI_LIST_TRUNCATE);
        return cut && cut->slots[0].i == Item(dialog, list) ? cut->slots[1].i : -1;
    }
    // Whether the dialog has an entry decides, not the value stored in it.
    bool Shown(const char* dialog) const { return TheExtra().shown.count(DialogOf(dialog)) != 0; }
    int Draw(const char* dialog, DialogHandler proc) { return proc(DialogOf(dialog), GUI_MSG_DRAW, 0, ""); }
    int panel_ = 0, info_ = 0, results_ = 0;
};

TEST_F(PitTestingDayTest, TheClassificationKeepsEveryoneAndMarksThoseOffTheTrack)
{
    Start(RACE_PHASE_RUNNING);
    const float a[3] = {10, 20, 30};
    // Rider 8 sets 40 first, then 7 improves from 42 to 39 and goes ahead. The total of 81 is 42 +
    // 39.
    Lap(8, 40, 40, a, 0, 70);
    Lap(7, 42, 42, a, 0, 60);
    Lap(7, 39, 81, a, 0, 65);
    // 7 and 8 ride; 9 (whose client has left) and 10 are in the pit.
    for (int n : {7, 8})
        ASSERT_EQ(RaceCliSetEntryPosition(n, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0), 0);
    RaceCliUpdate(120000);
    Open();
    gProfileSettings.units = 0;
    const char* d = "idd_race_practice";
    EXPECT_EQ(Draw(d, PitTestingDayPracticeProc), 1);
    // 39.000 came on lap 2 of 2, and the speed is 65 m/s x 3.6 = 234.0.
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 0, 9), "1|7|Rider 7|D1000|39.000|2/2||234.0 km/h|");
    const std::string second = Row(d, "ID_STANDINGS_TABLE", 1, 9);
    // The first 29 characters reach through the lap count and the last 12 hold the speed, 70 x 3.6
    // = 252.0, so the gap between them is left out.
    EXPECT_EQ(second.substr(0, 29), "2|8|Rider 8|D1000|40.000|1/1|") << second;
    EXPECT_EQ(second.substr(second.size() - 12), "|252.0 km/h|") << second;
    // Riders without a time may come in either order, so their rows are compared as a set, with
    // the position and its bar cut off.
    std::set<std::string> pit;
    for (int r = 2; r < 4; ++r)
        pit.insert(Row(d, "ID_STANDINGS_TABLE", r, 9).substr(2));
    EXPECT_EQ(pit, (std::set<std::string>{"9|Rider 9|D1000|--||||P", "10|Rider 10|D1000|--||||P"}));
    // One row for each of the four entries, with or without laps.
    EXPECT_EQ(Cut(d, "ID_STANDINGS_TABLE"), 4);
    // Present riders in colour 0; the one whose client left, and the one
    // never joined, in colour 1, every cell.
    for (int c = 0; c < 9; ++c) {
        EXPECT_EQ(Colour(d, "ID_STANDINGS_TABLE", 0, c), 0) << c;
        EXPECT_EQ(Colour(d, "ID_STANDINGS_TABLE", 1, c), 0) << c;
        EXPECT_EQ(Colour(d, "ID_STANDINGS_TABLE", 2, c), 1) << c;
        EXPECT_EQ(Colour(d, "ID_STANDINGS_TABLE", 3, c), 1) << c;
    }
    // Unlike a race weekend's practice, the day's "P" stays once the
    // session is over; US and UK units show miles per hour.
    RaceSessionInfo over = {};
    over.session = RACE_SESSION_PRACTICE;
    over.state = RACE_PHASE_SESSION_COMPLETE;
    ASSERT_EQ(RaceCliApplySessionState(&over), 0);
    gProfileSettings.units = 2;
    Draw(d, PitTestingDayPracticeProc);
    EXPECT_EQ(CellText(Ctl(d, "ID_STANDINGS_TABLE"), 2, 8), "P");
    // The same 65 m/s as before, times 2.237, is 145.4 miles per hour.
    EXPECT_EQ(CellText(Ctl(d, "ID_STANDINGS_TABLE"), 0, 7), "145.4 mph");
}

TEST_F(PitTestingDayTest, TheAnalysisColoursItsLapsAndFollowsTheEntries)
{
    Start(RACE_PHASE_RUNNING);
    // The quick splits make sectors of 9, 10, 10 and, with a lap of 38, 9 again. Both the lap and
    // its first sector would be the best if the lap were valid.
    const float a[3] = {10, 20, 30}, quick[3] = {9, 19, 29};
    Lap(7, 40, 40, a, 0, 60);
    Lap(7, 38, 78, quick, 1, 80); // invalid, with the best first sector
    // The total stays at 78 since this lap adds no time; the next lap carries on from there, 78 +
    // 39 = 117.
    Lap(7, 0, 78, a);             // a lap without a time
    Lap(7, 39, 117, a, 0, 61);
    RaceCliUpdate(130000);
    Open();
    const char* d = "idd_race_analysis";
    Draw(d, PitTestingDayAnalysisProc);
    EXPECT_EQ(Ctl(d, "ID_RIDER").text, "7 Rider 7");
    // Splits of 10, 20, 30 in a lap of 40 come out as four sectors of 10, and 60 m/s as 216.0
    // km/h.
    EXPECT_EQ(Row(d, "ID_LAPSTABLE", 0, 7), "1|40.000|10.000|10.000|10.000|10.000|216.0 km/h");
    // A lap without a time keeps its row and number, but its sectors and speed stay empty.
    EXPECT_EQ(Row(d, "ID_LAPSTABLE", 2, 7), "3|--|||||");
    EXPECT_EQ(Cut(d, "ID_LAPSTABLE"), 4);
    for (int c = 0; c <= 6; ++c)
        EXPECT_EQ(Colour(d, "ID_LAPSTABLE", 1, c), 2) << c;
    // A time of 0 must not win as the fastest lap, so this one stays plain and the best colour
    // goes to the 39 in the next row.
    EXPECT_EQ(Colour(d, "ID_LAPSTABLE", 2, 1), 0);
    EXPECT_EQ(Colour(d, "ID_LAPSTABLE", 3, 1), 1); // the best valid lap
    EXPECT_EQ(Colour(d, "ID_LAPSTABLE", 0, 1), 0);

    // The spin steps within the entries; when entries go, the selection
    // falls back to the last one; with none left, "--" and no laps.
    const int analysis = DialogOf(d);
    // Five steps from the first of four entries would reach index 5; the selection stops at 3, the
    // last entry.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(PitTestingDayAnalysisProc(analysis, GUI_MSG_SPIN, 1, "ID_RIDER"), 1);
    EXPECT_EQ(gPitAnalysisEntry, 3);
    Draw(d, PitTestingDayAnalysisProc);
    EXPECT_EQ(Ctl(d, "ID_RIDER").text, "10 Rider 10");
    // Deleting 10 and 9 leaves 7 and 8, so the selected index 3 no longer exists. The draw that
    // follows moves it to 1, rider 8.
    ASSERT_EQ(RaceCliDeleteEntry(10), 0);
    ASSERT_EQ(RaceCliDeleteEntry(9), 0);
    Draw(d, PitTestingDayAnalysisProc);
    EXPECT_EQ(gPitAnalysisEntry, 1);
    EXPECT_EQ(Ctl(d, "ID_RIDER").text, "8 Rider 8");
    ASSERT_EQ(RaceCliDeleteEntry(8), 0);
    ASSERT_EQ(RaceCliDeleteEntry(7), 0);
    Draw(d, PitTestingDayAnalysisProc);
    EXPECT_EQ(Ctl(d, "ID_RIDER").text, "--");
    // The list is cut to no rows, so laps of the rider shown before do not stay behind.
    EXPECT_EQ(Cut(d, "ID_LAPSTABLE"), 0);
}

TEST_F(PitTestingDayTest, IdealLapsAndBestSectorsOfTheDay)
{
    Start(RACE_PHASE_RUNNING);
    // Neither lap is ideal by itself: the sectors are 10, 10, 10, 12 and 11, 9, 11, 10. The best
    // of each column add up to 10 + 9 + 10 + 10 = 39, against a best lap of 41.
    const float a[3] = {10, 20, 30}, b[3] = {11, 20, 31};
    Lap(7, 42, 42, a, 0, 60);
    Lap(7, 41, 83, b, 0, 61);
    RaceCliUpdate(90000);
    Open();
    const char* d = "idd_race_ideallaptime";
    Draw(d, PitTestingDayIdealLapProc);
    EXPECT_EQ(Row(d, "ID_IDEALLAPTIME_TABLE", 0, 6), "1|7|Rider 7|39.000|41.000|1");
    EXPECT_EQ(Row(d, "ID_IDEALLAPTIME_TABLE", 1, 6).substr(1), "|8|Rider 8|--||");
    EXPECT_EQ(Row(d, "ID_BESTSPLITTIMES_TABLE", 0, 9), "1|7|10.000|7|9.000|7|10.000|7|10.000");
    // Row 3 is the last of the four entries' rows; with one rider having laps, a first sector time
    // exists in row 0 alone.
    EXPECT_EQ(CellText(Ctl(d, "ID_BESTSPLITTIMES_TABLE"), 3, 2), "--");
    EXPECT_EQ(Cut(d, "ID_BESTSPLITTIMES_TABLE"), 4);
}

TEST_F(PitTestingDayTest, TheButtonsFollowTheRiderTheWorldAndTheSession)
{
    // One state and the three button states expected from it, in the notation of Button. With
    // session false the model's session index is set to 0.
    struct Case {
        int spectator, summary;
        bool session;
        const char *join, *toTrack, *garage;
    };
    // A rider always sees the track and garage buttons, but the track button is enabled just when
    // the summary is 4 and a session runs. A spectator sees the join button instead, whatever the
    // other two values are.
    const Case cases[] = {
        {0, 4, true, "h", "s1", "s?"},  {0, 3, true, "h", "s0", "s?"}, // before the world
        {0, 4, false, "h", "s0", "s?"},                                // in session 0
        {1, 4, true, "s?", "h", "h"},   {1, 3, false, "s?", "h", "h"},
    };
    Open();
    for (const Case& c : cases) {
        // Cleared before each case so that the answers come from this draw and not from an earlier
        // one.
        TheNet().shown.clear();
        TheNet().enabled.clear();
        TheNet().summary = c.summary;
        gLocalClient.spectator = c.spectator;
        if (c.session)
            Start(RACE_PHASE_RUNNING);
        else
            ASSERT_EQ(RaceCliSetSessionIndex(0), 0);
        PitTestingDayProc(panel_, GUI_MSG_DRAW, 0, "");
        const std::string at =
            std::to_string(c.spectator) + "/" + std::to_string(c.summary) + "/" + std::to_string(c.session);
        EXPECT_EQ(Button("idd_testingday_pit", "ID_JOIN"), c.join) << at;
        EXPECT_EQ(Button("idd_testingday_pit", "ID_TOTRACK"), c.toTrack) << at;
        EXPECT_EQ(Button("idd_testingday_pit", "ID_GARAGE"), c.garage) << at;
    }
    // The conditions line as the race pit writes it, by units.
    Start(RACE_PHASE_RUNNING);
    // The values are the sky, air and ground temperature in Celsius, wind in metres per second and
    // its direction in degrees. 5 m/s is 18 km/h or, rounded, 11 mph; 20 C is 68 F and 25 C is 77
    // F; 350 degrees counts as north. Units 2 mixes Celsius with miles.
    ASSERT_EQ(RaceCliSetSessionConditions(RACE_SESSION_PRACTICE, 1, 20.0f, 25.0f, 5.0f, 350), 0);
    for (const auto& [units, line] : std::vector<std::pair<int, std::string>>{
             {0, "<CC_Cloudy>, <CC_airtemp>: 20 C - <CC_groundtemp>: 25 C, 18 km/h <CC_North>"},
             {1, "<CC_Cloudy>, <CC_airtemp>: 68 F - <CC_groundtemp>: 77 F, 11 mph <CC_North>"},
             {2, "<CC_Cloudy>, <CC_airtemp>: 20 C - <CC_groundtemp>: 25 C, 11 mph <CC_North>"}}) {
        gProfileSettings.units = units;
        PitTestingDayProc(panel_, GUI_MSG_DRAW, 0, "");
        EXPECT_EQ(Ctl("idd_testingday_pit", "ID_WEATHER").text, line) << units;
    }
}

TEST_F(PitTestingDayTest, ASpectatorJoinsWithAFittingBikeOrChoosesOne)
{
    gLocalClient.spectator = 1;
    StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "alpha");
    gProfileSettings.raceNumber = 12;
    StrCopy(gCliServerData.categories, sizeof gCliServerData.categories, "Superbike");
    Open();
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_CLICK, 0, "ID_JOIN"), 1);
    JoinRequest expected;
    // Builds the request a rider would send from the same profile, with spectator 0, to compare
    // with the bytes that went out.
    CliFillJoinRequest(&expected, 0);
    // Checked with an assertion because the comparison below reads straight from the buffer and
    // needs it to be long enough.
    ASSERT_EQ(TheNet().request.size(), 300u);
    EXPECT_EQ(std::memcmp(TheNet().request.data(), &expected, sizeof expected), 0);
    EXPECT_EQ(expected.spectator, 0);
    // Sending the request leaves the pit on screen.
    EXPECT_STREQ(GamScreenTopName(), "testingday_pit");

    // A bike the event does not take: the bike choice with the event's lists.
    StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "beta");
    StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "morvalepark");
    StrCopy(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "short");
    StrCopy(gCliServerData.allowedBikes, sizeof gCliServerData.allowedBikes, "gamma");
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_CLICK, 0, "ID_JOIN"), 1);
    // Still the one request from the first click: the second click opens the bike choice and sends
    // nothing.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHANGE_REQUEST), 1);
    // The choice is narrowed to what the event takes, with the track, layout, categories and bikes
    // copied from the server data.
    EXPECT_STREQ(gBikeChoiceFilter.trackId, "morvalepark");
    EXPECT_STREQ(gBikeChoiceFilter.layoutId, "short");
    EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Superbike");
    EXPECT_STREQ(gBikeChoiceFilter.bikeList, "gamma");
    EXPECT_STREQ(GamScreenTopName(), "bike_choose");
    EXPECT_EQ(gBikeChoiceMode, BIKE_CHOICE_CHANGE);
}

TEST_F(PitTestingDayTest, EventInformationResetAndAdministration)
{
    // Set before Open, because the texts below are checked without a further draw. The
    // slash-separated categories come out with commas, and the allowed bikes follow after a plus
    // sign.
    StrCopy(gCliServerData.categories, sizeof gCliServerData.categories, "Superbike/Supersport");
    StrCopy(gCliServerData.allowedBikes, sizeof gCliServerData.allowedBikes, "gamma");
    gCliServerData.noAids = 1;
    gCliServerData.realisticWeather = 1;
    Open();
    const char* d = "idd_testingday_info";
    EXPECT_EQ(Ctl(d, "ID_EVENTNAME").text, "Park Day");
    EXPECT_EQ(Ctl(d, "ID_DAMAGE").text, "On");
    EXPECT_EQ(Ctl(d, "ID_REALISTICWEATHER").text, "On");
    EXPECT_EQ(Ctl(d, "ID_FORCECOCKPIT").text, "Off");
    // The server flag says "no aids", so its 1 reads as "Off" on the aids line.
    EXPECT_EQ(Ctl(d, "ID_AIDS").text, "Off");
    EXPECT_EQ(Ctl(d, "ID_TYRESETS").text, "Free");
    EXPECT_EQ(Ctl(d, "ID_CATEGORY").text, "Superbike, Supersport + gamma");

    // Reset: a vote without privileges, the boss message with them.
    EXPECT_EQ(PitTestingDayInfoProc(info_, GUI_MSG_CLICK, 0, "ID_RESETTRACK"), 1);
    const FakeCall* poll = FakeEngineLastCall(EC_NET_CLIENT_SEND_POLL_CREATE);
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->slots[0].i, 10);
    // The poll carries the same 3 in slot 1 that the boss message further down carries in slot 0.
    EXPECT_EQ(poll->slots[1].i, 3);
    EXPECT_EQ(poll->slots[2].i, 50);
    EXPECT_EQ(poll->slots[4].i, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_BOSS_MESSAGE), 0);
    TheNet().privileges = 1;
    PitTestingDayInfoProc(info_, GUI_MSG_CLICK, 0, "ID_RESETTRACK");
    const FakeCall* boss = FakeEngineLastCall(EC_NET_CLIENT_SEND_BOSS_MESSAGE);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->slots[0].i, 3);
    EXPECT_EQ(boss->slots[2].i, 0);
    // With privileges the reset goes out directly, so the number of polls stays at one.
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_POLL_CREATE), 1);

    // Administration shows above privilege 1 only.
    for (const auto& [privileges, shown] : std::vector<std::pair<int, const char*>>{{0, "h"}, {1, "h"}, {2, "s?"}}) {
        TheNet().privileges = privileges;
        PitTestingDayInfoProc(info_, GUI_MSG_DRAW, 0, "");
        // The button is shown without being enabled or disabled, hence "s?".
        EXPECT_EQ(Button(d, "ID_ADMIN"), shown) << privileges;
    }
    // The loop ended with privilege 2, so this click is made by someone who can see the button.
    EXPECT_EQ(PitTestingDayInfoProc(info_, GUI_MSG_CLICK, 0, "ID_ADMIN"), 1);
    EXPECT_STREQ(GamScreenTopName(), "multi_racesetup");
}

TEST_F(PitTestingDayTest, ResultViewsSwitchAndExportTheirKinds)
{
    Start(RACE_PHASE_RUNNING);
    Open();
    EXPECT_EQ(Ctl("idd_testingday_results", "ID_PULL").entries,
              (std::vector<std::string>{"<CC_classification>", "<CC_analysis>", "<CC_ideallaptime>"}));
    EXPECT_EQ(Selected(Ctl("idd_testingday_results", "ID_PULL")), "<CC_classification>");
    // Activating the results shows the view selected in the list, here the first.
    PitTestingDayResultsProc(results_, GUI_MSG_ACTIVATE, 0, "");
    EXPECT_TRUE(Shown("idd_race_practice"));

    struct Case {
        int choice;
        const char* dialog;
        int kind;
    };
    // The first view comes last, so each step really changes the view, and the practice table is
    // the one left open for the deactivation below.
    const Case cases[] = {{1, "idd_race_analysis", EXPORT_DOC_ANALYSIS},
                          {2, "idd_race_ideallaptime", EXPORT_DOC_IDEAL_LAP},
                          {0, "idd_race_practice", EXPORT_DOC_CLASSIFICATION}};
    gProfileSettings.units = 1;
    for (const Case& c : cases) {
        // The choice is set in the control as well as in the message, so both agree whichever the
        // handler reads.
        Ctl("idd_testingday_results", "ID_PULL").selected = c.choice;
        EXPECT_EQ(PitTestingDayResultsProc(results_, GUI_MSG_PULL, c.choice, "ID_PULL"), 1);
        // Checks all three views, so the former one must be gone as well as the new one shown.
        for (const char* view : {"idd_race_practice", "idd_race_analysis", "idd_race_ideallaptime"})
            EXPECT_EQ(Shown(view), view == std::string(c.dialog)) << c.choice << " " << view;
        // Emptied first, so the kind, session and units can only come from this click on export.
        gExportRequest = ExportRequest{};
        EXPECT_EQ(PitTestingDayResultsProc(results_, GUI_MSG_CLICK, 0, "ID_EXPORT"), 1);
        EXPECT_EQ(gExportRequest.kind, c.kind) << c.choice;
        EXPECT_EQ(gExportRequest.session, 1);
        EXPECT_EQ(gExportRequest.units, 1);
        EXPECT_EQ(TheExtra().shown[DialogOf("idd_export_save")], 1);
    }
    PitTestingDayResultsProc(results_, GUI_MSG_DEACTIVATE, 0, "");
    EXPECT_FALSE(Shown("idd_race_practice"));
    // Views out of range do nothing.
    const int calls = FakeEngineCountOf(EC_GUI_DIALOG_SHOW);
    PitTestingDayShowView(3);
    PitTestingDayHideView(-1);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_DIALOG_SHOW), calls);
}

TEST_F(PitTestingDayTest, TheTabIsKeptInTheProfileAndEscapeAsks)
{
    // Written before Open, which reads the kept tab from the profile. Tab 1 is the results tab, as
    // the item set on activation shows.
    PutProfile("[ui]\ntestingdaypit_tab=1\n");
    Open();
    EXPECT_EQ(gTestingDayTab, 1);
    PitTestingDayProc(panel_, GUI_MSG_ACTIVATE, 0, "");
    const FakeCall* state = FakeEngineLastCall(EC_GUI_SET_ITEM_STATE);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->slots[0].i, Item("idd_testingday_pit", "ID_RESULTS"));
    StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "nowhere");
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_TAB, 0, "ID_TRACKINFO"), 1);
    EXPECT_TRUE(Shown("idd_track_info_pit"));
    // A tab message with value 0 opens that tab's dialog and one with value 1 closes it.
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_TAB, 1, "ID_TRACKINFO"), 1);
    EXPECT_FALSE(Shown("idd_track_info_pit"));
    // A name that is no tab is reported as not handled and leaves the kept tab alone.
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_TAB, 0, "ID_NOTAB"), 0);

    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_CLICK, 0, "ID_ELSE"), 0);
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_ESCAPE, 0, ""), 1);
    EXPECT_EQ(TheExtra().shown[DialogOf("idd_raceexit")], 1);
    // To the track: the pit closes and keeps its tab.
    EXPECT_EQ(PitTestingDayProc(panel_, GUI_MSG_CLICK, 0, "ID_TOTRACK"), 1);
    EXPECT_STREQ(GamScreenTopName(), "mtrackm");
    // Track information was the last tab opened, and its number 2 replaces the 1 the profile began
    // with.
    EXPECT_NE(Profile().find("testingdaypit_tab=2"), std::string::npos) << Profile();
}

} // namespace
} // namespace front_test
