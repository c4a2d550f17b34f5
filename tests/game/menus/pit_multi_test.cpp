/*
 * Drives the race pit's dialog procedures with faked GUI and network engine calls, then checks the
 * texts, button states and outgoing messages they leave behind. A test puts the client race copy
 * into some session and phase, opens the page and sends it draw, click, tab or pull messages as
 * the shell would. The state under test is global (race copy, rider slots, server data, current
 * tab, results selection), so the fixture rebuilds it for each test. What the pages did is read
 * back from the fakes' recorded maps and call lists.
 */
#include <cstring>

#include "tests/support/rider_slots.h"
#include "tests/game/menus/front_fixture.h"

#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_queries.h"
#include "game/results/exp_results.h"
#include "game/shell/server_data.h"

namespace front_test {
namespace {

PitNet& TheNet()
{
    return ThePitNet();
}

// Zeroes the whole record first, so the starting order stays empty unless the caller fills it. The
// length is ten minutes in milliseconds; the tests vary only session and phase.
RaceSessionInfo Info(int session, int state)
{
    RaceSessionInfo info = {};
    info.session = session;
    info.state = state;
    info.lengthMs = 600000;
    info.startTime = 1000;
    return info;
}

// The race pit over a race weekend's client copy (entries 7, the local
// rider, and 8), opened as the connection page opens it.
class PitMultiTest : public FrontTest {
protected:
    // The race copy is initialised before the header and entries are written into it.
    // gLocalRiderSlot counts from one, so the value 1 refers to slot index 0, which is given race
    // number 7 to match the first entry.
    void SetUp() override
    {
        FrontTest::SetUp();
        InstallPitNet();
        RaceCliInit(1, "demo", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_RACE_WEEKEND;
        StrCopy(header.name, sizeof header.name, "Park Weekend");
        // Zero minutes stands for a session that is not held: the event tab test expects a dash
        // for its length and a disabled start button.
        header.practiceMinutes = 0;
        header.qualifyMinutes = 15;
        header.warmupMinutes = 5;
        header.raceLaps = 1;
        ASSERT_EQ(RaceCliSetHeader(&header), 0);
        for (int n : {7, 8})
            ASSERT_EQ(RaceCliSetEntry(n, "Rider", "Demo 1000 RR", "D1000", "Superbike", 0), 0);
        CliClearSlots();
        gLocalRiderSlot = 1;
        EditSlot(0, [&](RiderSlot& slot) {
            slot.inUse = 1;
            slot.raceNumber = 7;
        });
        gCliServerData = ServerData{};
        GamScreenReset();
        MenuBindEntries();
    }
    // Screens are left before the race copy and slots are cleared, so the pages close while the
    // data they display still exists.
    void TearDown() override
    {
        GamScreenLeaveAll();
        GamScreenReset();
        RaceCliClear();
        CliClearSlots();
        gCliServerData = ServerData{};
        FrontTest::TearDown();
    }
    // Data a page should show when it opens has to be in place before this call. The ASSERT macros
    // return only from this helper, so a failed open is reported but the calling test carries on
    // with zero handles.
    void Open()
    {
        ASSERT_EQ(GamScreenPushLayer("race", "multi_pit", 0), 0);
        frame_ = DialogOf("idd_multi_pit");
        results_ = DialogOf("idd_race_results");
        ASSERT_NE(frame_, 0);
        ASSERT_NE(results_, 0);
    }
    // Sends a session start into the client race copy. Only the race gets a starting order, with
    // rider 7 ahead of 8; other sessions start with an empty one.
    static void Session(int session, int phase)
    {
        RaceSessionInfo info = Info(session, phase);
        if (session == RACE_SESSION_RACE) {
            info.startingOrder[0] = 7;
            info.startingOrder[1] = 8;
            info.startingCount = 2;
        }
        ASSERT_EQ(RaceCliOnSessionStart(&info), 0);
    }
    // Finds a control's item id by its position in the fake GUI's list plus one, which leaves 0
    // free to mean not found. Control names compare without regard to case, dialog names exactly.
    static int Item(const char* dialog, const char* name)
    {
        for (size_t i = 0; i < garage_test::TheGui().controls.size(); ++i) {
            const garage_test::Control& c = garage_test::TheGui().controls[i];
            if (c.dialog == dialog && StrICmp1252(c.name.c_str(), name) == 0)
                return static_cast<int>(i) + 1;
        }
        return 0;
    }
    // "shown/enabled" of a frame button: "s1", "s0" or "h".
    static std::string Button(const char* name)
    {
        // Two more results are possible: "?" when the page never showed or hid the button, and
        // "s?" when it showed it without ever enabling or disabling it. The count checks come
        // before the lookups because indexing the map would insert an entry and pass for a
        // recorded call.
        const int item = Item("idd_multi_pit", name);
        if (!TheNet().shown.count(item))
            return "?";
        if (!TheNet().shown[item])
            return "h";
        return TheNet().enabled.count(item) ? "s" + std::to_string(TheNet().enabled[item]) : "s?";
    }
    // Tests for presence in the map, not for the stored value, so closing a dialog must remove its
    // entry. Indexing the map directly creates an entry and would make a later call here return
    // true.
    bool Shown(const char* dialog) const { return TheExtra().shown.count(DialogOf(dialog)) != 0; }
    int frame_ = 0, results_ = 0;
};

TEST_F(PitMultiTest, TheButtonsFollowTheRiderTheSessionAndItsPhase)
{
    Open();
    struct Case {
        int spectator, summary, session, phase;
        const char *join, *toTrack, *garage;
    };
    // A rider may go to the track with summary 4 while practice runs, or in the race before the
    // start; summary 3 or any other race phase listed greys the button. A spectator gets the join
    // button in place of the track and garage ones, and it is greyed even in the race's pre-start.
    const Case cases[] = {
        {0, 4, 1, RACE_PHASE_RUNNING, "h", "s1", "s?"},          {0, 3, 1, RACE_PHASE_RUNNING, "h", "s0", "s?"},
        {0, 4, 1, RACE_PHASE_SESSION_COMPLETE, "h", "s0", "s?"}, {0, 4, 4, RACE_PHASE_PRE_START, "h", "s1", "s?"},
        {0, 4, 4, RACE_PHASE_RUNNING, "h", "s0", "s?"},          {0, 4, 4, RACE_PHASE_START_SEQUENCE, "h", "s0", "s?"},
        {0, 4, 4, RACE_PHASE_WARMUP_LAP, "h", "s0", "s?"},       {0, 4, 4, RACE_PHASE_RACE_OVER, "h", "s0", "s?"},
        {1, 4, 1, RACE_PHASE_RUNNING, "s1", "h", "h"},           {1, 3, 1, RACE_PHASE_RUNNING, "s0", "h", "h"},
        {1, 4, 4, RACE_PHASE_PRE_START, "s0", "h", "h"},
    };
    for (const Case& c : cases) {
        // Both maps are emptied for each row, so a state left by the row before cannot satisfy
        // this one. The "s?" expected for the garage button depends on it.
        TheNet().shown.clear();
        TheNet().enabled.clear();
        TheNet().summary = c.summary;
        gLocalClient.spectator = c.spectator;
        Session(c.session, c.phase);
        PitMultiProc(frame_, GUI_MSG_DRAW, 0, "");
        const std::string at = std::to_string(c.spectator) + "/" + std::to_string(c.summary) + "/" +
                               std::to_string(c.session) + "/" + std::to_string(c.phase);
        EXPECT_EQ(Button("ID_JOIN"), c.join) << at;
        EXPECT_EQ(Button("ID_TOTRACK"), c.toTrack) << at;
        EXPECT_EQ(Button("ID_GARAGE"), c.garage) << at;
    }
    // A rider disqualified in the running session stays in the pit.
    gLocalClient.spectator = 0;
    // The rider is no spectator, the summary is 4 and the session is running, so the
    // disqualification is what remains to grey the button.
    TheNet().summary = 4;
    Session(RACE_SESSION_QUALIFY, RACE_PHASE_RUNNING);
    ASSERT_EQ(RaceCliSetEntryStatus(7, RACE_SESSION_QUALIFY, RIDER_STATUS_DSQ, 3), 0);
    PitMultiProc(frame_, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Button("ID_TOTRACK"), "s0");
}

TEST_F(PitMultiTest, TheSessionLineNamesTheSessionPhaseAndLap)
{
    Open();
    struct Case {
        int session, phase;
        const char* line; // before the clock
        bool clock;
    };
    // Warm-up in phase 1 has no phase name and gives four question marks. The start sequence is
    // the one row whose line ends without a clock.
    const Case cases[] = {
        {1, RACE_PHASE_RUNNING, "<CC_Practice> : <CC_InProgress>", true},
        {2, RACE_PHASE_SESSION_COMPLETE, "<CC_Qualify> : <CC_Complete>", true},
        {3, 1, "<CC_Warmup> : ????", true},
        {4, RACE_PHASE_SIGHTING_LAP, "<CC_Race> : <CC_SightingLap>", true},
        {4, RACE_PHASE_PRE_START, "<CC_Race> : <CC_PreStart>", true},
        {4, RACE_PHASE_START_SEQUENCE, "<CC_Race> : <CC_StartSequence>", false},
        {4, RACE_PHASE_COMPLETE, "<CC_Race> : <CC_Complete>", true},
    };
    for (const Case& c : cases) {
        Session(c.session, c.phase);
        char line[256];
        PitSessionLine(line, sizeof line);
        const std::string text = line;
        // Only the text before the clock is compared, so the clock's own format is not fixed here.
        // Two spaces must separate it from the phase; a line without a clock has to match in full.
        EXPECT_EQ(text.substr(0, std::strlen(c.line)), c.line) << c.session << "/" << c.phase;
        if (c.clock)
            EXPECT_EQ(text.substr(std::strlen(c.line), 2), "  ") << text;
        else
            EXPECT_EQ(text, c.line);
    }
    // The race running over one lap: the last lap, then the finish.
    Session(RACE_SESSION_RACE, RACE_PHASE_RUNNING);
    char line[256];
    PitSessionLine(line, sizeof line);
    EXPECT_STREQ(line, "<CC_Race> : <CC_InProgress>  <CC_lastlap>");
    const float splits[3] = {10, 20, 30};
    // The header sets a race of one lap, so the rider begins on the last lap. Recording that lap
    // leaves none to ride, and the line changes from last lap to finish.
    ASSERT_EQ(RaceCliAddLap(7, RACE_SESSION_RACE, 40, 40, splits, 60, 0), 0);
    RaceCliUpdate(60000);
    PitSessionLine(line, sizeof line);
    EXPECT_STREQ(line, "<CC_Race> : <CC_InProgress>  <CC_finish>");
    // Drawing the frame must put the same line into the page's control, which ties the helper's
    // result to what the player sees.
    PitMultiProc(frame_, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Ctl("idd_multi_pit", "ID_RACEINFO").text, line);
}

TEST_F(PitMultiTest, TheWeatherLineFollowsTheUnits)
{
    Session(RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    struct Case {
        int units, weather;
        float air, ground, wind, direction;
        const char* line;
    };
    // Units 0 gives Celsius and km/h, 1 gives Fahrenheit and mph, 2 gives Celsius and mph. Wind
    // comes in metres per second: 5 becomes 18 km/h or 11 mph. Temperatures lose their fraction
    // before conversion: -5.5 becomes -5 and then 23 F, where converting first would give 22.1.
    // Direction -100 turns into 260, which reads as west.
    const Case cases[] = {
        {0, 0, 21.7f, 30.2f, 5.0f, 350, "<CC_Clear>, <CC_airtemp>: 21 C - <CC_groundtemp>: 30 C, 18 km/h <CC_North>"},
        {1, 1, 20.0f, -5.5f, 5.0f, 100, "<CC_Cloudy>, <CC_airtemp>: 68 F - <CC_groundtemp>: 23 F, 11 mph <CC_East>"},
        {2, 2, 12.9f, 15.0f, 10.0f, 225,
         "<CC_Rainy>, <CC_airtemp>: 12 C - <CC_groundtemp>: 15 C, 22 mph <CC_Southwest>"},
        // An unknown condition shows none; a negative direction turns into
        // 0..359 before its compass point.
        {0, 5, 10.0f, 10.0f, 0.0f, -10, ", <CC_airtemp>: 10 C - <CC_groundtemp>: 10 C, 0 km/h <CC_North>"},
        {0, -1, 10.0f, 10.0f, 0.0f, -100, ", <CC_airtemp>: 10 C - <CC_groundtemp>: 10 C, 0 km/h <CC_West>"},
    };
    for (const Case& c : cases) {
        gProfileSettings.units = c.units;
        // The conditions are stored for practice, the session started above, because the line
        // describes the current session. The page itself need not be open.
        ASSERT_EQ(RaceCliSetSessionConditions(RACE_SESSION_PRACTICE, c.weather, c.air, c.ground, c.wind, c.direction),
                  0);
        char line[256];
        PitWeatherLine(line, sizeof line);
        EXPECT_STREQ(line, c.line) << c.units << "/" << c.weather;
    }
}

TEST_F(PitMultiTest, TheEventTabShowsTheSettingsAndSendsRequests)
{
    // Set before the page opens so that its first fill already sees them. A damage value of 1 is
    // expected to read "Off" on the page.
    gCliServerData.damage = 1;
    gCliServerData.limitedTyreSets = 1;
    Open();
    const char* d = "idd_race_info";
    EXPECT_EQ(Ctl(d, "ID_EVENTNAME").text, "Park Weekend");
    EXPECT_EQ(Ctl(d, "ID_DAMAGE").text, "Off");
    EXPECT_EQ(Ctl(d, "ID_AIDS").text, "On");
    EXPECT_EQ(Ctl(d, "ID_TYRESETS").text, "Limited");
    EXPECT_EQ(Ctl(d, "ID_CATEGORY").text, "Open");
    EXPECT_EQ(Ctl(d, "ID_PRACTICELENGTH").text, "-");
    EXPECT_EQ(TheNet().enabled[Item(d, "ID_PRACTICESTART")], 0);
    EXPECT_EQ(Ctl(d, "ID_QUALIFYLENGTH").text, "15 <CC_minute>");
    EXPECT_EQ(Ctl(d, "ID_RACELENGTH").text, "1 <CC_lap>");
    // No enable call at all is expected for the race start button, unlike the practice one, which
    // is explicitly disabled.
    EXPECT_EQ(TheNet().enabled.count(Item(d, "ID_RACESTART")), 0u);

    const int info = DialogOf(d);
    EXPECT_EQ(PitRaceInfoProc(info, GUI_MSG_CLICK, 0, "ID_QUALIFYSTART"), 1);
    const FakeCall* poll = FakeEngineLastCall(EC_NET_CLIENT_SEND_POLL_CREATE);
    ASSERT_NE(poll, nullptr);
    EXPECT_EQ(poll->slots[0].i, 10);
    EXPECT_EQ(poll->slots[1].i, 1);
    EXPECT_EQ(poll->slots[2].i, 50);
    EXPECT_EQ(poll->slots[4].i, 4);
    // The same kind of click takes another route once the player has privileges: it goes out as a
    // direct boss message, and the poll count staying at 1 proves that no second vote was sent.
    TheNet().privileges = 1;
    EXPECT_EQ(PitRaceInfoProc(info, GUI_MSG_CLICK, 0, "ID_RESETTRACK"), 1);
    const FakeCall* boss = FakeEngineLastCall(EC_NET_CLIENT_SEND_BOSS_MESSAGE);
    ASSERT_NE(boss, nullptr);
    EXPECT_EQ(boss->slots[0].i, 3);
    EXPECT_EQ(boss->slots[2].i, 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_POLL_CREATE), 1);
    // A control the page does not know returns 0, which marks the message as not handled.
    EXPECT_EQ(PitRaceInfoProc(info, GUI_MSG_CLICK, 0, "ID_ELSE"), 0);
}

// A Start without privileges is a vote: the page says what was asked, then
// how it ended; a refused vote says why and drops the earlier question.
TEST_F(PitMultiTest, TheEventTabTellsTheVoteAndHowItEnded)
{
    Open();
    const int info = DialogOf("idd_race_info");
    ASSERT_EQ(PitRaceInfoProc(info, GUI_MSG_CLICK, 0, "ID_QUALIFYSTART"), 1);
    PitRaceInfoProc(info, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Ctl("idd_race_info", "ID_POLL").text, "");
    // Only poll 5 is answered with success (0); another id returns 1.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 99; // a creator the client list does not hold
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = 10;
        *static_cast<int*>(const_cast<void*>(c->slots[3].p)) = 1;
        // The poll's data is a raw buffer holding a four-byte session number. Session 2 is
        // qualifying, which is where the expected question gets its name.
        const int32_t session = 2;
        std::memcpy(const_cast<void*>(c->slots[4].p), &session, sizeof session);
        return c->slots[0].i == 5 ? 0 : 1;
    });
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_RESULT, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 1;
        *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = 0;
        *static_cast<int*>(const_cast<void*>(c->slots[3].p)) = 1;
        return c->slots[0].i == 5 ? 0 : 1;
    });
    const struct {
        int step; // 1 opened, 0 closed, -1 refused as too soon
        const char *asked, *outcome;
    } steps[] = {
        {1, "<CC_PollStartSession> <CC_Qualify>", ""},
        {0, "<CC_PollStartSession> <CC_Qualify>", "<CC_PollResults>. <CC_Yes>: 1 <CC_No>: 0; <CC_PollApproved>"},
        {-1, "", "<CC_PollWait>"},
    };
    // The steps build on each other: opening shows the question with no outcome, closing keeps the
    // question and adds the result, and the refusal clears the question and leaves just its
    // reason.
    for (const auto& st : steps) {
        if (st.step >= 0)
            CliShowPoll(5, st.step);
        else
            CliShowPollRefused(2, 0);
        PitRaceInfoProc(info, GUI_MSG_DRAW, 0, "");
        EXPECT_EQ(Ctl("idd_race_info", "ID_POLL").text, st.asked) << st.step;
        EXPECT_EQ(Ctl("idd_race_info", "ID_POLLRESULT").text, st.outcome) << st.step;
    }
    // Refused because one is still open: that one stays the news.
    CliShowPoll(5, 1);
    // Reports poll 5 as still open. The vote was shown again just before this because the previous
    // refusal had dropped its question, which must now survive the second refusal.
    FakeEngineSetHandler(EC_NET_CLIENT_GET_POLL_STATE, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 5;
        *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = 1;
        return 0;
    });
    CliShowPollRefused(1, 0);
    PitRaceInfoProc(info, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Ctl("idd_race_info", "ID_POLL").text, "<CC_PollStartSession> <CC_Qualify>");
    EXPECT_EQ(Ctl("idd_race_info", "ID_POLLRESULT").text, "<CC_PollInProgress>");
    // A new race world starts without news.
    CliClearMessageLog();
    PitRaceInfoProc(info, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(Ctl("idd_race_info", "ID_POLLRESULT").text, "");
}

TEST_F(PitMultiTest, ResultsRouteToTheirTablesAndExportTheirKinds)
{
    Session(RACE_SESSION_PRACTICE, RACE_PHASE_SESSION_COMPLETE);
    Session(RACE_SESSION_QUALIFY, RACE_PHASE_RUNNING);
    Open();
    // With practice complete and qualifying running, the page opens on qualifying. Practice and
    // qualifying share the idd_race_practice table, so that dialog is expected although session 2
    // is selected.
    EXPECT_EQ(gPitResults.scope, 1);
    EXPECT_EQ(gPitResults.session, 2);
    PitRaceResultsProc(results_, GUI_MSG_DRAW, 0, "");
    EXPECT_TRUE(Shown("idd_race_practice"));
    EXPECT_EQ(Ctl("idd_race_results", "ID_PULL").entries,
              (std::vector<std::string>{"<CC_entries>", "<CC_practice>", "<CC_qualify>"}));
    EXPECT_EQ(Selected(Ctl("idd_race_results", "ID_PULL")), "<CC_qualify>");
    EXPECT_EQ(Selected(Ctl("idd_race_results", "ID_PULL2")), "<CC_classification>");

    // The analysis chosen in the view pull-down.
    garage_test::Control& views = Ctl("idd_race_results", "ID_PULL2");
    // The selection is changed in the fake control before the pull message is sent, as a user's
    // choice would have done it.
    views.selected = 1;
    EXPECT_EQ(PitRaceResultsProc(results_, GUI_MSG_PULL, 1, "ID_PULL2"), 1);
    EXPECT_FALSE(Shown("idd_race_practice"));
    EXPECT_TRUE(Shown("idd_race_analysis"));

    // Export kinds by selection; a selection outside the table opens nothing.
    struct Case {
        int scope, session, view, kind;
    };
    // The view number means something different in the race: view 0 exports kind 3 for practice
    // but kind 4 for the race, whose kind 3 sits at view 2. View 3 is valid for the race, while
    // qualifying has no such view and must yield -1.
    const Case cases[] = {{0, 0, 0, 2}, {1, 1, 0, 3}, {1, 2, 1, 6}, {1, 3, 2, 7}, {1, 4, 0, 4},
                          {1, 4, 1, 5}, {1, 4, 2, 3}, {1, 4, 3, 6}, {1, 4, 4, 8}, {1, 2, 3, -1}};
    for (const Case& c : cases) {
        // Both traces of the previous row are wiped, the dialog entry and the requested kind, so
        // each row has to produce its own result.
        TheExtra().shown.erase(DialogOf("idd_export_save"));
        gExportRequest.kind = -1;
        gPitResults.scope = c.scope;
        gPitResults.session = c.session;
        gPitResults.view = c.view;
        gProfileSettings.units = 2;
        EXPECT_EQ(PitRaceResultsProc(results_, GUI_MSG_CLICK, 0, "ID_EXPORT"), 1);
        EXPECT_EQ(gExportRequest.kind, c.kind) << c.scope << "/" << c.session << "/" << c.view;
        if (c.kind >= 0) {
            EXPECT_EQ(TheExtra().shown[DialogOf("idd_export_save")], 1);
            EXPECT_EQ(gExportRequest.session, c.session);
            EXPECT_EQ(gExportRequest.units, 2);
        } else {
            EXPECT_FALSE(Shown("idd_export_save"));
        }
    }

    // The race chosen: its classification; then the server clears the
    // practice and qualifying records while the race session starts again.
    gPitResults = PitResultsSelection{1, 2, 0, 2, 0};
    Session(RACE_SESSION_RACE, RACE_PHASE_PRE_START);
    PitRaceResultsProc(results_, GUI_MSG_DRAW, 0, "");
    // The test adds the race entry to the pull-down itself and selects it as the last one.
    // Choosing the race lands on view 1, its classification, not on view 0.
    Ctl("idd_race_results", "ID_PULL").entries.push_back("<CC_race>");
    Ctl("idd_race_results", "ID_PULL").selected =
        static_cast<int>(Ctl("idd_race_results", "ID_PULL").entries.size()) - 1;
    PitRaceResultsProc(results_, GUI_MSG_PULL, 3, "ID_PULL");
    EXPECT_EQ(gPitResults.session, 4);
    EXPECT_EQ(gPitResults.view, 1);
    EXPECT_TRUE(Shown("idd_race_classification"));

    gPitResults = PitResultsSelection{1, 2, 0, 4, 0};
    // Practice starting again removes the later sessions' records, the selected race among them.
    // The next draw must notice that the selection points at nothing and fall back to the entry
    // list, where the view pull-down has only a placeholder.
    RaceSessionInfo practice = Info(RACE_SESSION_PRACTICE, RACE_PHASE_RUNNING);
    ASSERT_EQ(RaceCliOnSessionStart(&practice), 0); // clears qualify onwards
    PitRaceResultsProc(results_, GUI_MSG_DRAW, 0, "");
    EXPECT_EQ(gPitResults.scope, 0);
    EXPECT_TRUE(Shown("idd_race_entries"));
    EXPECT_EQ(Selected(Ctl("idd_race_results", "ID_PULL2")), "--------");
}

TEST_F(PitMultiTest, ASpectatorJoinsWithItsBikeOrChoosesOneTheEventAllows)
{
    gLocalClient.spectator = 1;
    // This bike belongs to the one category the server allows, so joining needs no further choice
    // and the pit page stays on top.
    StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, "alpha");
    StrCopy(gCliServerData.categories, sizeof gCliServerData.categories, "Superbike");
    Open();
    // Allowed: the change request goes at once.
    EXPECT_EQ(PitMultiProc(frame_, GUI_MSG_CLICK, 0, "ID_JOIN"), 1);
    const FakeCall* change = FakeEngineLastCall(EC_NET_CLIENT_SEND_CHANGE_REQUEST);
    ASSERT_NE(change, nullptr);
    EXPECT_EQ(change->slots[1].i, static_cast<int>(sizeof(JoinRequest)));
    EXPECT_STREQ(GamScreenTopName(), "multi_pit");
    // Not allowed (or not installed): the bike choice with the event's lists.
    for (const char* bike : {"beta", "nowhere"}) {
        StrCopy(gProfileSettings.bikeId, sizeof gProfileSettings.bikeId, bike);
        StrCopy(gCliServerData.trackId, sizeof gCliServerData.trackId, "morvalepark");
        EXPECT_EQ(PitMultiProc(frame_, GUI_MSG_CLICK, 0, "ID_JOIN"), 1);
        // The count covers the whole test, so it stays at the one request sent for the allowed
        // bike.
        EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SEND_CHANGE_REQUEST), 1) << bike;
        EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Superbike");
        EXPECT_STREQ(gBikeChoiceFilter.trackId, "morvalepark");
        EXPECT_STREQ(GamScreenTopName(), "bike_choose") << bike;
        // The bike choice now covers the pit page, so the screens are torn down and the page is
        // opened afresh for the next bike.
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
        Open();
    }
    gLocalClient.spectator = 0;
}

TEST_F(PitMultiTest, TabsBackAndTheExitConfirmation)
{
    // The saved tab has to be in the profile before the page opens, since opening reads it. Tab 1
    // is the results and 2 the track information.
    PutProfile("[ui]\nracepit_tab=1\n");
    Open();
    EXPECT_EQ(gPitTab, 1);
    PitMultiProc(frame_, GUI_MSG_ACTIVATE, 0, "");
    const FakeCall* state = FakeEngineLastCall(EC_GUI_SET_ITEM_STATE);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->slots[0].i, Item("idd_multi_pit", "ID_RESULTS"));
    EXPECT_EQ(PitMultiProc(frame_, GUI_MSG_TAB, 0, "ID_TRACKINFO"), 1);
    EXPECT_TRUE(Shown("idd_track_info_pit"));
    EXPECT_EQ(gPitTab, 2);
    // An unknown tab name is not handled, and the deactivation that follows hides the dialog of
    // the tab chosen before it.
    EXPECT_EQ(PitMultiProc(frame_, GUI_MSG_TAB, 0, "ID_NOTAB"), 0);
    PitMultiProc(frame_, GUI_MSG_DEACTIVATE, 0, "");
    EXPECT_FALSE(Shown("idd_track_info_pit"));

    EXPECT_EQ(PitMultiProc(frame_, GUI_MSG_CLICK, 0, "ID_BACK"), 1);
    const int exit = DialogOf("idd_raceexit");
    EXPECT_EQ(TheExtra().shown[exit], 1);
    EXPECT_EQ(PitExitConfirmProc(exit, GUI_MSG_CLICK, 0, "ID_NO"), 1);
    EXPECT_FALSE(Shown("idd_raceexit"));
    EXPECT_STREQ(GamScreenTopName(), "multi_pit");
    // Answering no closed just the confirmation and kept the pit on top. Yes removes the pit
    // layer, leaving no screen, and by then the profile must hold the tab last chosen, 2 in place
    // of the 1 it started with.
    EXPECT_EQ(PitExitConfirmProc(exit, GUI_MSG_CLICK, 0, "ID_YES"), 1);
    EXPECT_EQ(GamScreenTopName(), nullptr);
    EXPECT_NE(Profile().find("racepit_tab=2"), std::string::npos) << Profile();
}

} // namespace
} // namespace front_test
