/*
 * Checks the text and the colours that the race weekend's pit tables write into their lists. The
 * fixture fills the client copy through the race model's own calls, picks a scope and session in
 * gPitResults, and then calls a dialog's handler directly with a draw message. Cell text lands in
 * the fake GUI, where Row reads it back; cell colours go through a fake engine handler into the
 * map behind Colours. The model, the selection and that map are global state, so SetUp fills them
 * afresh, and laps, statuses and the selection have to be in place before the draw that is
 * checked.
 */
#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/race/race_timing.h"

namespace front_test {
namespace {

// Colour indexes the tables gave, by (list, row, column).
std::map<std::tuple<int, int, int>, int>& Colours()
{
    // Lives for the whole test program, which is why SetUp clears it. Reading it with [] adds a 0
    // for a cell that was never coloured, so "colour 0" and "no colour given" read the same.
    static std::map<std::tuple<int, int, int>, int> colours;
    return colours;
}

// Fields not set here stay zero, startingCount among them, so a race has to add its starting order
// itself. The length is ten minutes in milliseconds.
RaceSessionInfo Info(int session, int state)
{
    RaceSessionInfo info = {};
    info.session = session;
    info.state = state;
    info.lengthMs = 600000;
    info.startTime = 1000;
    return info;
}

// A race weekend's client copy filled by the race model: five entries, 7 the
// local rider, 8 a listed client, 9 a rider whose client has gone, 10 who
// did not start and 11 disqualified for too many offences.
class PitTablesTest : public FrontTest {
protected:
    void SetUp() override
    {
        FrontTest::SetUp();
        Colours().clear();
        // The engine call passes list, row, column and colour in slots 0 to 3; a later draw
        // overwrites the colour of the same cell.
        FakeEngineSetHandler(EC_GUI_LIST_SET_CELL_COLOR_INDEX, [](const FakeCall* c) {
            Colours()[{c->slots[0].i, c->slots[1].i, c->slots[2].i}] = c->slots[3].i;
            return 0;
        });
        // Answers a text key with the key in angle brackets, so CC_lap comes back as "<CC_lap>".
        // The expected rows can then tell translated words from literal ones such as DNS, without
        // any language file.
        FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "<%s>", garage_test::Str(c, 0));
            return 0;
        });
        RaceCliInit(1, "demo", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_RACE_WEEKEND;
        header.practiceMinutes = header.qualifyMinutes = header.warmupMinutes = 10;
        header.raceLaps = 3;
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        for (int n = 7; n <= 11; ++n) {
            const std::string name = "Rider " + std::to_string(n);
            ASSERT_EQ(RaceCliSetEntry(n, name.c_str(), "Demo 1000 RR", "D1000", "Superbike", 0), 0);
        }
        CliClearSlots();
        // The local slot and the client list's slot count from 1, while EditSlot takes an index
        // from 0. So 1 here means the slot with race number 7, and slot 2 in the client list means
        // the one with number 8.
        gLocalRiderSlot = 1;
        EditSlot(0, [&](RiderSlot& slot) {
            slot.inUse = 1;
            slot.raceNumber = 7;
        });
        EditSlot(1, [&](RiderSlot& slot) {
            slot.inUse = 1;
            slot.raceNumber = 8;
        });
        // This slot is in use but no client list entry points to it, which is what makes rider 9
        // one whose client has gone.
        EditSlot(2, [&](RiderSlot& slot) {
            slot.inUse = 1;
            slot.raceNumber = 9;
        });
        gClientList[0].inUse = 1;
        gClientList[0].slot = 2;
        gPitResults = PitResultsSelection{};
    }
    void TearDown() override
    {
        RaceCliClear();
        CliClearSlots();
        FrontTest::TearDown();
    }
    // Makes up three evenly spaced splits, counted from the start of the lap: a lap of 40 gives
    // 10, 20 and 30, so four sectors of 10. The total is the rider's running time over the session
    // and must be passed in step with the laps. A failed assertion leaves this helper but not the
    // test that called it.
    static void Lap(int number, int session, float lapTime, float total, int flags = 0, float top = 60)
    {
        const float splits[3] = {lapTime / 4, lapTime / 2, lapTime * 3 / 4};
        ASSERT_EQ(RaceCliAddLap(number, session, lapTime, total, splits, top, flags), 0);
    }
    // The race run to its end: 7 wins in three laps with 5 s added, 8 is a
    // lap down, 9 two laps down, 10 did not start, 11 was disqualified.
    void RunRace()
    {
        RaceSessionInfo race = Info(RACE_SESSION_RACE, RACE_PHASE_RUNNING);
        const int order[5] = {8, 7, 9, 10, 11};
        std::memcpy(race.startingOrder, order, sizeof order);
        // Five numbers are copied but three count, so 10 and 11 are off the grid and later show as
        // "NC".
        race.startingCount = 3;
        ASSERT_EQ(RaceCliOnSessionStart(&race), 0);
        ASSERT_EQ(RaceCliSetEntryStatus(10, RACE_SESSION_RACE, RIDER_STATUS_DNS, 0), 0);
        ASSERT_EQ(RaceCliSetEntryStatus(11, RACE_SESSION_RACE, RIDER_STATUS_DSQ, DSQ_TOO_MANY_OFFENCES), 0);
        // The lap argument counts from 0: the 1 given here appears as lap 2 in the penalties
        // table, and the 0 of the next call as lap 1.
        ASSERT_EQ(RaceCliAddPenalty(7, RACE_SESSION_RACE, PENALTY_REASON_CUTTING, 1, PENALTY_TIME, 5), 0);
        ASSERT_EQ(RaceCliAddPenalty(8, RACE_SESSION_RACE, PENALTY_REASON_JUMP_START, 0, PENALTY_DRIVE_THROUGH, 0), 0);
        // The laps are added in the order they would cross the line, by total time: 40, 41, 60,
        // 79, 83, 120.
        Lap(7, RACE_SESSION_RACE, 40, 40);
        Lap(8, RACE_SESSION_RACE, 41, 41);
        Lap(9, RACE_SESSION_RACE, 60, 60);
        Lap(7, RACE_SESSION_RACE, 39, 79);
        Lap(8, RACE_SESSION_RACE, 42, 83);
        Lap(7, RACE_SESSION_RACE, 41, 120);
        // Race over: every running rider counts as finished.
        RaceSessionInfo over = Info(RACE_SESSION_RACE, RACE_PHASE_RACE_OVER);
        ASSERT_EQ(RaceCliApplySessionState(&over), 0);
        RaceCliUpdate(200000);
        // The pit tables draw the scope and session chosen here, so a test that uses RunRace can
        // draw at once.
        gPitResults.scope = 1;
        gPitResults.session = RACE_SESSION_RACE;
    }
    // Row r of the dialog's list as "cell|cell|...".
    static std::string Row(const char* dialog, const char* list, int r, int columns)
    {
        const garage_test::Control& l = Ctl(dialog, list);
        std::string row;
        for (int c = 0; c < columns; ++c)
            row += (c ? "|" : "") + CellText(l, r, c);
        return row;
    }
    // A control's handle is its index in the fake GUI plus one, leaving 0 for "not found". The
    // match is by address, so it relies on Ctl returning a reference into that same vector. This
    // is the number the colour handler receives as its list.
    static int Handle(const char* dialog, const char* list)
    {
        const garage_test::Control& l = Ctl(dialog, list);
        for (size_t i = 0; i < garage_test::TheGui().controls.size(); ++i)
            if (&garage_test::TheGui().controls[i] == &l)
                return static_cast<int>(i) + 1;
        return 0;
    }
    // Reuses the handle under which the dialog is already known and registers a new one, from 100
    // up, otherwise. A second draw of the same dialog therefore reaches the same controls.
    int Draw(const char* dialog, DialogHandler proc)
    {
        int handle = 0;
        garage_test::Gui& g = garage_test::TheGui();
        for (const auto& d : g.dialogs)
            if (d.second == dialog)
                handle = d.first;
        if (!handle) {
            handle = 100 + static_cast<int>(g.dialogs.size());
            g.dialogs[handle] = dialog;
        }
        return proc(handle, GUI_MSG_DRAW, 0, "");
    }
    static int Rows(const char* dialog, const char* list)
    {
        return static_cast<int>(TheExtra().cells.count(Handle(dialog, list)) ? RowsOf(Handle(dialog, list)) : 0);
    }
    static int RowsOf(int handle)
    {
        int rows = 0;
        for (const Cell& c : TheExtra().cells[handle])
            rows = std::max(rows, c.row + 1);
        return rows;
    }
};

TEST_F(PitTablesTest, TheRaceClassificationShowsEachCaseInItsColumns)
{
    RunRace();
    EXPECT_EQ(Draw("idd_race_classification", PitClassificationProc), 1);
    const char* d = "idd_race_classification";
    // 7 rode 40 + 39 + 41 = 120 s, and the 5 s penalty makes 125 s, written 2'05.000. The last
    // column repeats the penalty.
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 0, 8), "1|7|Rider 7|D1000|3|2'05.000||+5");
    // 41 + 42 = 83 s gives 1'23.000. One lap behind takes the singular text, while the two laps in
    // the next row take the plural.
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 1, 8), "2|8|Rider 8|D1000|2|1'23.000|1 <CC_lap>|");
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 2, 8), "3|9|Rider 9|D1000|1|1'00.000|2 <CC_laps>|");
    // The disqualified rider stands above the one who did not start, although 10 is the lower
    // number. Only the disqualification carries a reason in the last column.
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 3, 8), "4|11|Rider 11|D1000||DSQ||<CC_TooManyOffences>");
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 4, 8), "5|10|Rider 10|D1000||DNS||");
    // Present: the local rider and the listed client's; 9's client is gone.
    const int list = Handle(d, "ID_STANDINGS_TABLE");
    for (int c = 0; c < 8; ++c) {
        EXPECT_EQ((Colours()[{list, 0, c}]), 0);
        EXPECT_EQ((Colours()[{list, 1, c}]), 0);
        EXPECT_EQ((Colours()[{list, 2, c}]), 1);
    }
    // A spectator is not present as the local rider.
    gLocalClient.spectator = 1;
    Draw(d, PitClassificationProc);
    EXPECT_EQ((Colours()[{list, 0, 0}]), 1);
    // Put back by hand, since this fixture's TearDown does not reset it.
    gLocalClient.spectator = 0;
}

// The pole rider pulls in within the first seconds: the classification
// keeps him first on the grid order, and his row says that he retired. One
// who retires later keeps his laps and loses his gap.
TEST_F(PitTablesTest, ARetiredRiderIsListedAsRetired)
{
    RaceSessionInfo race = Info(RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    const int order[3] = {8, 7, 9};
    std::memcpy(race.startingOrder, order, sizeof order);
    race.startingCount = 3;
    ASSERT_EQ(RaceCliOnSessionStart(&race), 0);
    ASSERT_EQ(RaceCliSetEntryStatus(8, RACE_SESSION_RACE, RIDER_STATUS_RET, 0), 0);
    // The clock stands at 3000, before anyone has a lap, so the grid order is all there is to rank
    // by.
    RaceCliUpdate(3000);
    gPitResults.scope = 1;
    gPitResults.session = RACE_SESSION_RACE;
    const char* d = "idd_race_classification";
    Draw(d, PitClassificationProc);
    // With no laps the count reads "--", and RET takes the place of the time. Rider 7, still
    // racing, has an empty time instead.
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 0, 8), "1|8|Rider 8|D1000|--|RET||");
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 1, 8), "2|7|Rider 7|D1000|--|||");

    Lap(7, RACE_SESSION_RACE, 40, 40);
    Lap(9, RACE_SESSION_RACE, 41, 41);
    // The status comes after the lap, so the lap stays counted. Rider 9 was one second behind 7,
    // yet his row below shows RET for the time and an empty gap.
    ASSERT_EQ(RaceCliSetEntryStatus(9, RACE_SESSION_RACE, RIDER_STATUS_RET, 0), 0);
    RaceCliUpdate(200000);
    Draw(d, PitClassificationProc);
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 0, 8), "1|7|Rider 7|D1000|1|40.000||");
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 1, 8), "2|9|Rider 9|D1000|1|RET||");
}

TEST_F(PitTablesTest, TheGridEntriesAndPenaltiesOfTheRace)
{
    RunRace();
    Draw("idd_race_startinggrid", PitStartingGridProc);
    std::vector<std::string> grid;
    for (int r = 0; r < 5; ++r)
        grid.push_back(Row("idd_race_startinggrid", "ID_STANDINGS_TABLE", r, 4));
    // Riders outside the starting count follow those on the grid, with "NC" for a position.
    EXPECT_EQ(grid, (std::vector<std::string>{"1|8|Rider 8|D1000", "2|7|Rider 7|D1000", "3|9|Rider 9|D1000",
                                              "NC|10|Rider 10|D1000", "NC|11|Rider 11|D1000"}));

    Draw("idd_race_entries", PitRaceEntriesProc);
    EXPECT_EQ(Row("idd_race_entries", "ID_ENTRIES_TABLE", 0, 3), "7|Rider 7|Demo 1000 RR");
    const int entries = Handle("idd_race_entries", "ID_ENTRIES_TABLE");
    // Entries are listed by number here, so row 2 is rider 9, coloured as absent, and row 1 is
    // rider 8, present.
    EXPECT_EQ((Colours()[{entries, 2, 1}]), 1);
    EXPECT_EQ((Colours()[{entries, 1, 2}]), 0);

    Draw("idd_race_penalties", PitPenaltiesProc);
    EXPECT_EQ(Row("idd_race_penalties", "ID_STANDINGS_TABLE", 0, 5), "7|Rider 7|2|5|<CC_Cutting>");
    // A drive-through has no seconds, so its text fills the column where a time penalty shows its
    // 5.
    EXPECT_EQ(Row("idd_race_penalties", "ID_STANDINGS_TABLE", 1, 5), "8|Rider 8|1|<CC_RideThrough>|<CC_JumpStart>");
}

TEST_F(PitTablesTest, StandingsOfARunningQualifyAndTheLapAnalysis)
{
    RaceSessionInfo qualify = Info(RACE_SESSION_QUALIFY, RACE_PHASE_RUNNING);
    ASSERT_EQ(RaceCliOnSessionStart(&qualify), 0);
    Lap(7, RACE_SESSION_QUALIFY, 40, 40, 0, 70);
    Lap(7, RACE_SESSION_QUALIFY, 38, 78, 1, 80); // invalid, though the fastest
    Lap(7, RACE_SESSION_QUALIFY, 39, 117, 0, 75);
    Lap(8, RACE_SESSION_QUALIFY, 41, 41);
    // 7 and 8 out on the track, 9 in the pit.
    for (int n : {7, 8})
        ASSERT_EQ(RaceCliSetEntryPosition(n, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0), 0);
    RaceCliUpdate(120000);
    gPitResults.scope = 1;
    gPitResults.session = RACE_SESSION_QUALIFY;
    gProfileSettings.units = 0;
    Draw("idd_race_practice", PitPracticeProc);
    const char* d = "idd_race_practice";
    // The best valid lap is the third of three, hence 3/3: the invalid lap still counts towards
    // the laps ridden. The speed is 75 m/s x 3.6 = 270.0; the invalid lap's 80 would have given
    // 288.0.
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 0, 9), "1|7|Rider 7|D1000|39.000|3/3||270.0 km/h|");
    EXPECT_EQ(Row(d, "ID_STANDINGS_TABLE", 1, 9).substr(0, 24), "2|8|Rider 8|D1000|41.000");
    bool sawP = false;
    // Riders 9, 10 and 11 have no laps and their order is left open, so the loop looks for 9 in
    // rows 2 to 4. The flag makes the test fail if he is in none of them.
    for (int r = 2; r < 5; ++r) {
        const std::string row = Row(d, "ID_STANDINGS_TABLE", r, 9);
        if (row.rfind(std::to_string(r + 1) + "|9|", 0) == 0) {
            EXPECT_EQ(row, std::to_string(r + 1) + "|9|Rider 9|D1000|--||||P");
            sawP = true;
        }
    }
    EXPECT_TRUE(sawP);
    // Once the session is over, no "P".
    RaceSessionInfo done = Info(RACE_SESSION_QUALIFY, RACE_PHASE_SESSION_COMPLETE);
    ASSERT_EQ(RaceCliApplySessionState(&done), 0);
    Draw(d, PitPracticeProc);
    for (int r = 0; r < 5; ++r)
        EXPECT_EQ(CellText(Ctl(d, "ID_STANDINGS_TABLE"), r, 8), "") << r;

    // The analysis of entry 7: the invalid lap in colour 2 everywhere.
    const char* a = "idd_race_analysis";
    Draw(a, PitAnalysisProc);
    EXPECT_EQ(Ctl(a, "ID_RIDER").text, "7 Rider 7");
    EXPECT_EQ(Row(a, "ID_LAPSTABLE", 1, 2), "2|38.000");
    const int laps = Handle(a, "ID_LAPSTABLE");
    for (int c = 0; c <= 6; ++c)
        EXPECT_EQ((Colours()[{laps, 1, c}]), 2) << c;
    // Lap 3 holds the best valid lap: colour 1 in the lap-time column.
    EXPECT_EQ((Colours()[{laps, 2, 1}]), 1);
    EXPECT_EQ((Colours()[{laps, 0, 1}]), 0);
}

TEST_F(PitTablesTest, IdealLapsAndBestSectors)
{
    RaceSessionInfo practice = Info(RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    ASSERT_EQ(RaceCliOnSessionStart(&practice), 0);
    // 7: sectors of 10, 10, 10, 12 then 11, 9, 11, 10: ideal 10 + 9 + 10 + 10.
    const float a[3] = {10, 20, 30}, b[3] = {11, 20, 31};
    // Added directly because Lap would replace these uneven splits with its own. The last sector
    // is the lap time less the third split: 42 - 30 = 12, then 41 - 31 = 10.
    ASSERT_EQ(RaceCliAddLap(7, RACE_SESSION_PRACTICE, 42, 42, a, 60, 0), 0);
    ASSERT_EQ(RaceCliAddLap(7, RACE_SESSION_PRACTICE, 41, 83, b, 61, 0), 0);
    RaceCliUpdate(90000);
    gPitResults.scope = 1;
    gPitResults.session = RACE_SESSION_PRACTICE;
    const char* d = "idd_race_ideallaptime";
    Draw(d, PitIdealLapProc);
    EXPECT_EQ(Row(d, "ID_IDEALLAPTIME_TABLE", 0, 6), "1|7|Rider 7|39.000|41.000|1");
    // Riders without laps: no ideal lap.
    EXPECT_EQ(Row(d, "ID_IDEALLAPTIME_TABLE", 1, 6).substr(1), "|8|Rider 8|--||");
    // After the position come four pairs of race number and time, one for each sector.
    EXPECT_EQ(Row(d, "ID_BESTSPLITTIMES_TABLE", 0, 9), "1|7|10.000|7|9.000|7|10.000|7|10.000");
    // One rider has laps, so the second place of the first sector has no time to show.
    EXPECT_EQ(CellText(Ctl(d, "ID_BESTSPLITTIMES_TABLE"), 1, 2), "--");
}

TEST_F(PitTablesTest, TheAnalysisWithoutEntriesAndItsSpinBounds)
{
    // Drops the five entries that SetUp made, then starts an empty model.
    RaceCliClear();
    RaceCliInit(1, "demo", 4000.0f);
    gPitResults.scope = 1;
    gPitResults.session = RACE_SESSION_PRACTICE;
    Draw("idd_race_analysis", PitAnalysisProc);
    EXPECT_EQ(Ctl("idd_race_analysis", "ID_RIDER").text, "--");
    EXPECT_TRUE(Ctl("idd_race_analysis", "ID_LAPSTABLE").entries.empty());
    // With no entries a step up is still handled, but the selection stays at 0. A click on the
    // same item is not handled and returns 0.
    EXPECT_EQ(PitAnalysisProc(1, GUI_MSG_SPIN, 1, "ID_RIDER"), 1);
    EXPECT_EQ(gPitAnalysisEntry, 0);
    EXPECT_EQ(PitAnalysisProc(1, GUI_MSG_CLICK, 0, "ID_RIDER"), 0);
}

} // namespace
} // namespace front_test
