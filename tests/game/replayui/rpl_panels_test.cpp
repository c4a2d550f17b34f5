// The replay panels over a stream the real recorder filled, against the fake
// engine: the classification's texts, rows and marks by session, the input
// bars and their units, the black-flag request, the lap jump and the keys
// that show and hide the panels.
#include "tests/support/rider_slots.h"
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <set>
#include <string>
#include <vector>

#include "game/replayui/rpl_cameras.h"
#include "game/replayui/rpl_panels.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/game_main.h"
#include "game/shell/time_text.h"
#include "interface/key_codes.h"

using namespace rplui;

namespace {

// Handles the sprite loader below gives out. They differ from each other and from 0, which a row
// without a mark carries, so an image column tells the three cases apart.
constexpr int PIT_SPRITE = 11, FINISH_SPRITE = 12;

// References to the fixture's own key sets, so a change made here is what the keyboard reports to
// the screen. Frame empties the pressed keys after one update, while held keys stay down until a
// test clears them.
std::set<int>& sPressed = PressedKeys();
std::set<int>& sHeld = HeldKeys();
// What the panels sent to the server, in order. A direct message has kind 0 and four numbers; a
// poll has kind 1 and two more numbers before the race number. It outlives a single test, so SetUp
// empties it.
std::vector<std::vector<int>> sSent; // kind, first value, race number, size

// One rider's timing as the recorder takes it. The tests fill it by position, so a change in field
// order changes the meaning of each row of numbers below. Times are in seconds.
struct Rider {
    const char* name;
    int raceNumber;
    float lastLap;
    int lapCount;
    float bestLap;
    int bestLapNumber;
    int position;
    float gap;
    int lapsBehind;
    int status;
    int offTrack;
    int finished;
};

// Expected lap times come from the game's own formatter, so these tests check which time is shown
// and not how it is written.
std::string LapText(float t)
{
    char text[64] = "";
    TxtFormatLapTime(text, t);
    return text;
}

std::string GapText(float t)
{
    char text[64] = "";
    TxtFormatGap(text, t);
    return text;
}

class RplPanelsTest : public ReplayUiTest {
protected:
    // The fixture's SetUp runs first, since the handlers are installed on the engine it prepares.
    // The 10 ms frame fixes how far playback moves per update, and units start at 0, which is
    // km/h.
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        InstallKeysAndTexts();
        sSent.clear();
        // Any path other than the pit sprite's gets the finish handle.
        FakeEngineSetHandler(EC_SPR_LOAD, [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 0)) = std::string(Str(c, 1)) == "ui\\pit.tga" ? PIT_SPRITE : FINISH_SPRITE;
            return 0;
        });
        // The payload is read while the call is being made, and only its value is kept, so the
        // record doesn't depend on the sender's buffer afterwards.
        FakeEngineSetHandler(EC_NET_CLIENT_SEND_BOSS_MESSAGE, [](const FakeCall* c) {
            sSent.push_back({0, c->slots[0].i, *static_cast<const int32_t*>(c->slots[1].p), c->slots[2].i});
            return 0;
        });
        // The three plain arguments come first, then the race number from the payload and the
        // payload's size.
        FakeEngineSetHandler(EC_NET_CLIENT_SEND_POLL_CREATE, [](const FakeCall* c) {
            sSent.push_back({1, c->slots[0].i, c->slots[1].i, c->slots[2].i,
                             *static_cast<const int32_t*>(c->slots[3].p), c->slots[4].i});
            return 0;
        });
        gGameClocks.frameMs = 10;
        gProfileSettings.units = 0;
    }
    // Undoes the setup from the inside out: the screen leaves while the stream still exists, then
    // the stream is reset, and the fixture goes last.
    void TearDown() override
    {
        RplScreenLeave();
        RplReset();
        ReplayUiTest::TearDown();
    }
    // A stream of 20 frames holding one session state and the riders' timing
    // (rider i in slot i); rider 0 gets a lap mark from frame 5 to 15. Then
    // the screen enters and plays one frame.
    void Play(int kind, int session, int state, int leaderLaps, int raceLaps, const std::vector<Rider>& riders)
    {
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        // The recorder's row for each rider, in the order given. Slots are filled from the same
        // list, so slot i and rows[i] belong together, and the lap mark needs at least one rider
        // for rows[0].
        std::vector<int> rows;
        for (const Rider& r : riders) {
            int row = -1;
            RplAddRider(&row, r.name, "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", r.raceNumber);
            rows.push_back(row);
        }
        BikeTelemetry t{};
        t.free = 1;
        int mark = 0;
        // Each frame writes its event kind, session and riders anew and ends with the flush. The
        // session time of 65000 ms is what the panel later shows as 01:05. The mark is opened at
        // frame 5 and closed at frame 15 as lap 3 with 95250 ms, which gives the pull-down's entry
        // "3 - " and the text for 95.25 s.
        for (int f = 0; f < 20; ++f) {
            RplPutEventKind(kind);
            RplPutSession(session, state, 65000, 0, leaderLaps, raceLaps);
            if (f == 5)
                RplOpenLapMark(&mark, session, rows[0]);
            if (f == 15)
                RplCloseMark(mark, 3, 95250);
            for (size_t i = 0; i < riders.size(); ++i) {
                const Rider& r = riders[i];
                RplEncodeRider(rows[i], 0, &t);
                RplPutRiderValue(rows[i], 1);
                RplPutRiderTiming(rows[i], r.lastLap, r.lapCount, r.bestLap, r.bestLapNumber, r.position, 0.0f, r.gap,
                                  r.lapsBehind, r.status, r.offTrack, r.finished);
            }
            RplFlushRiders();
        }
        // A slot is copied, changed and set back whole, so fields not named here keep their
        // values. replayRow is the link from a slot to its data in the stream.
        for (size_t i = 0; i < riders.size(); ++i) {
            RiderSlot s = CliSlots()[i];
            s.inUse = 1;
            s.raceNumber = riders[i].raceNumber;
            s.replayRow = rows[i];
            s.teamLogo = -1;
            CliSetSlot(i, s);
        }
        // The slots have to be filled before the screen enters, and the target is chosen before
        // the first frame. The second frame then plays at the stream's end, after the lap mark, so
        // the panels see the last state written.
        ASSERT_EQ(RplScreenEnter(RPL_MODE_RECENT), 0);
        Drain();
        gReplayView.targetSlot = 0;
        Frame();
        // The recent window starts before the stream: play from its end.
        gReplayClock.clockMs = gReplayClock.lastClock;
        Frame();
    }
    // Runs one update with the given keys newly pressed. They are cleared straight after, so a key
    // counts for one frame and a later Frame() without arguments presses nothing. Drain then lets
    // the fake engine finish what the update left pending.
    static void Frame(std::set<int> pressed = {})
    {
        sPressed = pressed;
        RplScreenUpdate();
        sPressed.clear();
        Drain();
    }
    // Reads one column of a list from top to bottom, so a comparison checks both the texts and the
    // order of the rows.
    static std::vector<std::string> Column(const char* dialog, const char* item, int column)
    {
        std::vector<std::string> out;
        for (const auto& row : Ctl(dialog, item).rows)
            out.push_back(row[static_cast<size_t>(column)].text);
        return out;
    }
    // The same for the sprite handles of the classification, where 0 stands for no sprite.
    static std::vector<int> Images(int column)
    {
        std::vector<int> out;
        for (const auto& row : Ctl("idd_replay_classification", "ID_LIST").rows)
            out.push_back(row[static_cast<size_t>(column)].image);
        return out;
    }
};

TEST_F(RplPanelsTest, ATestingSessionShowsNeitherSessionNorStatusOnceStarted)
{
    // Event kind 1 is testing, and state 0x10 means the session is running. The session time is
    // still shown, and the only rider, being first, gets the best lap in full instead of a gap.
    Play(1, 1, 0x10, 0, 0, {{"Ann", 7, 91.0f, 2, 90.5f, 1, 1, 0.0f, 0, 0, 0, 0}});
    Send("idd_replay_classification", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSION").shown, 0);
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSIONSTATUS").shown, 0);
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSIONINFO").text, "01:05");
    EXPECT_EQ(Column("idd_replay_classification", "ID_LIST", 4), (std::vector<std::string>{LapText(90.5f)}));
}

TEST_F(RplPanelsTest, RaceRowsShowLapsDownStatusAndFinish)
{
    // Slot order differs from the classification's.
    Play(2, 4, 0x10, 3, 5,
         {{"Cat", 3, 0, 3, 0, 0, 3, 0.0f, 0, 1, 0, 0},
          {"Ann", 1, 0, 3, 0, 0, 1, 0.0f, 0, 0, 0, 1},
          {"Bob", 2, 0, 2, 0, 0, 2, 12.5f, 1, 0, 0, 0},
          {"Dan", 4, 0, 3, 0, 0, 4, 3.25f, 0, 0, 0, 0}});
    Send("idd_replay_classification", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSION").text, "CC_Race");
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSIONSTATUS").text, "CC_InProgress");
    // The leader has completed 3 laps, so the race is in lap 4 of 5.
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSIONINFO").text, "CC_lap 4 / 5");
    EXPECT_EQ(Column("idd_replay_classification", "ID_LIST", 0), (std::vector<std::string>{"1", "2", "3", "4"}));
    // The slots hold Cat, Ann, Bob and Dan, but the rows follow each rider's position.
    EXPECT_EQ(Column("idd_replay_classification", "ID_LIST", 3),
              (std::vector<std::string>{"Ann", "Bob", "Cat", "Dan"}));
    // One case per row: the leader has no gap, Bob's lap down is shown in place of his 12.5 s,
    // Cat's status replaces the gap with DNS, and Dan, on the lead lap, shows his time.
    EXPECT_EQ(Column("idd_replay_classification", "ID_LIST", 4),
              (std::vector<std::string>{"", "+1 L", "DNS", GapText(3.25f)}));
    EXPECT_EQ(Images(5), (std::vector<int>{FINISH_SPRITE, 0, 0, 0}));

    // A second click on a row follows its rider.
    Ctl("idd_replay_classification", "ID_LIST").selection = 2;
    // Row 2 is Cat, who sits in slot 0. Taking the row number for the slot would give 2 here.
    Send("idd_replay_classification", GUI_MSG_LIST_SELECT, 1, "ID_LIST");
    EXPECT_EQ(gReplayView.targetSlot, 0);
}

TEST_F(RplPanelsTest, PracticeShowsThePitMarkOverTheFinish)
{
    // Ann is both off the track and finished and Bob only finished, so Ann's row shows which mark
    // wins. State 0x20 reads as complete.
    Play(2, 1, 0x20, 0, 0,
         {{"Ann", 1, 0, 5, 88.0f, 4, 1, 0.0f, 0, 0, 1, 1}, {"Bob", 2, 0, 5, 89.5f, 2, 2, 1.5f, 0, 0, 0, 1}});
    Send("idd_replay_classification", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSION").text, "CC_Practice");
    EXPECT_EQ(Ctl("idd_replay_classification", "ID_SESSIONSTATUS").text, "CC_Complete");
    // Outside a race the leader shows the best lap and the others their gap to it.
    EXPECT_EQ(Column("idd_replay_classification", "ID_LIST", 4),
              (std::vector<std::string>{LapText(88.0f), GapText(1.5f)}));
    EXPECT_EQ(Images(5), (std::vector<int>{PIT_SPRITE, FINISH_SPRITE}));
}

TEST_F(RplPanelsTest, InputBarsSpeedUnitsAndGear)
{
    Play(2, 1, 0x10, 0, 0, {{"Ann", 7, 91.0f, 2, 90.5f, 1, 1, 0.0f, 0, 0, 0, 0}});
    // The values go straight into the slot's telemetry and are drawn by messages with no Frame in
    // between, so the panel shows these numbers and not the recorded ones.
    BikeTelemetry& t = *CliSlotTelemetry(0);
    t.speed = 10.0f;
    t.gear = 0;
    t.throttleInput = 0.25f;
    t.frontBrakeInput = 0.5f;
    // clang-format off
    const struct { int units; const char* speed; const char* label; } table[] = {
        {0, "36", "km/h"}, {1, "22", "mph"}, {2, "22", "mph"}, {3, "36", "km/h"},
    };
    // clang-format on
    for (const auto& row : table) {
        // 10 m/s is 36 km/h or 22.4 mph, shown as 22. Units 1 and 2 use mph, 0 and 3 km/h.
        gProfileSettings.units = row.units;
        Send("idd_replay_telemetry", GUI_MSG_DRAW);
        EXPECT_EQ(Ctl("idd_replay_telemetry", "ID_SPEED").text, row.speed) << row.units;
        EXPECT_EQ(Ctl("idd_replay_telemetry", "ID_SPEEDLABEL").text, row.label) << row.units;
    }
    EXPECT_EQ(Ctl("idd_replay_telemetry", "ID_GEAR").text, "N");

    // The throttle fills from the left, the brake from the right.
    FakeEngineSetHandler(EC_GUI_GET_ITEM_RECT, [](const FakeCall* c) {
        *static_cast<float*>(Out(c, 1)) = 0.1f;
        *static_cast<float*>(Out(c, 2)) = 0.2f;
        *static_cast<float*>(Out(c, 3)) = 0.5f;
        *static_cast<float*>(Out(c, 4)) = 0.3f;
        return 0;
    });
    EXPECT_EQ(Send("idd_replay_telemetry", GUI_MSG_ITEM_DRAWN, 0, "ID_THROTTLE"), 1);
    const FakeCall* fill = FakeEngineLastCall(EC_DRW_RECT_FILLED);
    ASSERT_NE(fill, nullptr);
    // The item runs from 0.1 to 0.5, a width of 0.4. A throttle of 0.25 covers 0.1 of it, so the
    // fill ends at 0.2. Slots 0 and 2 of the call are the left and right edges.
    EXPECT_FLOAT_EQ(fill->slots[0].f, 0.1f);
    EXPECT_FLOAT_EQ(fill->slots[2].f, 0.2f);
    EXPECT_EQ(static_cast<uint32_t>(fill->slots[4].i), 0xff28f032u);
    EXPECT_EQ(Send("idd_replay_telemetry", GUI_MSG_ITEM_DRAWN, 0, "ID_BRAKE"), 0);
    fill = FakeEngineLastCall(EC_DRW_RECT_FILLED);
    // Half the brake covers 0.2 of the width, measured back from the right edge at 0.5, so the
    // fill starts at 0.3.
    EXPECT_FLOAT_EQ(fill->slots[0].f, 0.3f);
    EXPECT_FLOAT_EQ(fill->slots[2].f, 0.5f);

    // Nobody followed: no speed, no gear, empty bars.
    gReplayView.targetSlot = -1;
    Send("idd_replay_telemetry", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay_telemetry", "ID_SPEED").text, "---");
    EXPECT_EQ(Ctl("idd_replay_telemetry", "ID_GEAR").text, "");
    Send("idd_replay_telemetry", GUI_MSG_ITEM_DRAWN, 0, "ID_THROTTLE");
    // An empty bar is still drawn, with its right edge on its left one. The fill before this ended
    // at 0.5, so 0.1 can only come from a new call.
    EXPECT_FLOAT_EQ(FakeEngineLastCall(EC_DRW_RECT_FILLED)->slots[2].f, 0.1f);
}

TEST_F(RplPanelsTest, LapPanelJumpsToALapAndAsksForTheBlackFlag)
{
    Play(2, 4, 0x10, 3, 5, {{"Ann", 7, 92.0f, 3, 91.0f, 2, 1, 0.0f, 0, 0, 0, 0}});
    Send("idd_replay_info", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay_info", "ID_LASTLAP").text, LapText(92.0f));
    EXPECT_EQ(Ctl("idd_replay_info", "ID_BESTLAPNUM").text, "2");
    EXPECT_EQ(Ctl("idd_replay_info", "ID_POSITION").text, "1");
    EXPECT_EQ(Ctl("idd_replay_info", "ID_BLACKFLAG").text, "7");
    EXPECT_EQ(Column("idd_replay_info", "ID_JUMPTOLAP", 0), (std::vector<std::string>{"3 - " + LapText(95.25f)}));
    // Playback is set running first, so that the 0 expected after the jump shows the jump paused
    // it.
    gReplayClock.speed = 1;
    EXPECT_EQ(Send("idd_replay_info", GUI_MSG_PULL, 0, "ID_JUMPTOLAP"), 1);
    int markClock = 0;
    // The expected clock is asked from the recorder, for the first mark of session 4 in this
    // rider's row, rather than worked out from the frame number.
    ASSERT_EQ(RplGetLapMark(0, 4, CliSlots()[0].replayRow, nullptr, nullptr, &markClock), 0);
    EXPECT_EQ(gReplayClock.clockMs, markClock);
    EXPECT_EQ(gReplayClock.speed, 0);

    // Race control flags at once; anyone else proposes a vote.
    for (int privileges : {1, 0}) {
        // Two lambdas without captures are needed: only those convert to a plain function pointer,
        // which gives both sides of the conditional a common type.
        FakeEngineSetHandler(EC_NET_CLIENT_GET_PRIVILEGES, privileges ? [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 0)) = 1;
            return 0;
        } : [](const FakeCall* c) {
            *static_cast<int*>(Out(c, 0)) = 0;
            return 0;
        });
        EXPECT_EQ(Send("idd_replay_info", GUI_MSG_CLICK, 0, "ID_BLACKFLAG"), 1);
    }
    // With privileges the click sends message 2 with race number 7 in 4 bytes. Without them it
    // creates a poll with 10, 2 and 50 ahead of the same race number and size. The order matches
    // the loop.
    EXPECT_EQ(sSent, (std::vector<std::vector<int>>{{0, 2, 7, 4}, {1, 10, 2, 50, 7, 4}}));
    // A rider who has left can be neither flagged nor shown.
    EditSlot(0, [&](RiderSlot& slot) { slot.left = 1; });
    Send("idd_replay_info", GUI_MSG_CLICK, 0, "ID_BLACKFLAG");
    Send("idd_replay_info", GUI_MSG_DRAW);
    // The count stays at the two requests from above, so the click on a rider who has left sent
    // nothing.
    EXPECT_EQ(sSent.size(), 2u);
    EXPECT_EQ(Ctl("idd_replay_info", "ID_BLACKFLAG").shown, 0);
}

// The pull-down keeps its entries between draws (refilling it would close it
// under the pointer) and shows the lap the playback is in, "--" before it.
TEST_F(RplPanelsTest, LapPullDownShowsThePlayedLapAndIsNotRefilledPerDraw)
{
    Play(2, 4, 0x10, 3, 5, {{"Ann", 7, 92.0f, 3, 91.0f, 2, 1, 0.0f, 0, 0, 0, 0}});
    const std::string lap = "3 - " + LapText(95.25f);
    Send("idd_replay_info", GUI_MSG_DRAW);
    EXPECT_EQ(Ctl("idd_replay_info", "ID_JUMPTOLAP").text, lap);
    // The count after the first draw is the baseline, since that draw may fill the list. The two
    // that follow must not clear it again.
    const int clears = FakeEngineCountOf(EC_GUI_PULL_CLEAR);
    Send("idd_replay_info", GUI_MSG_DRAW);
    Send("idd_replay_info", GUI_MSG_DRAW);
    EXPECT_EQ(FakeEngineCountOf(EC_GUI_PULL_CLEAR), clears);
    EXPECT_EQ(Ctl("idd_replay_info", "ID_JUMPTOLAP").text, lap);

    int markClock = 0;
    ASSERT_EQ(RplGetLapMark(0, 4, CliSlots()[0].replayRow, nullptr, nullptr, &markClock), 0);
    // One millisecond before the mark is the nearest point where no lap has begun. "--" is then
    // added after the laps, so index 0 still means lap 3.
    gReplayClock.clockMs = markClock - 1;
    Send("idd_replay_info", GUI_MSG_DRAW);
    EXPECT_EQ(Column("idd_replay_info", "ID_JUMPTOLAP", 0), (std::vector<std::string>{lap, "--"}));
    EXPECT_EQ(Ctl("idd_replay_info", "ID_JUMPTOLAP").text, "--");
    // Choosing "--" is handled, as the 1 shows, but has no mark to jump to, so the clock stays.
    EXPECT_EQ(Send("idd_replay_info", GUI_MSG_PULL, 1, "ID_JUMPTOLAP"), 1);
    EXPECT_EQ(gReplayClock.clockMs, markClock - 1);
    // At the mark itself the lap counts as begun, so the next draw drops "--" from the list again.
    EXPECT_EQ(Send("idd_replay_info", GUI_MSG_PULL, 0, "ID_JUMPTOLAP"), 1);
    Send("idd_replay_info", GUI_MSG_DRAW);
    EXPECT_EQ(Column("idd_replay_info", "ID_JUMPTOLAP", 0), (std::vector<std::string>{lap}));
    EXPECT_EQ(Ctl("idd_replay_info", "ID_JUMPTOLAP").text, lap);

    // Without a target the laps of the last one go.
    gReplayView.targetSlot = -1;
    Send("idd_replay_info", GUI_MSG_DRAW);
    EXPECT_EQ(Column("idd_replay_info", "ID_JUMPTOLAP", 0), (std::vector<std::string>{"--"}));
    EXPECT_EQ(Ctl("idd_replay_info", "ID_JUMPTOLAP").text, "--");
}

TEST_F(RplPanelsTest, TabAndCtrlTabShowAndHideThePanels)
{
    Play(2, 4, 0x10, 3, 5, {{"Ann", 7, 92.0f, 3, 91.0f, 2, 1, 0.0f, 0, 0, 0, 0}});
    ASSERT_TRUE(Visible("idd_replay_classification"));
    ASSERT_TRUE(Visible("idd_replay_telemetry"));
    // Tab alone switches the classification, and with either Ctrl key held it works on the
    // telemetry panel instead. The right key is used here and the left one below.
    Frame({KEY_TAB});
    EXPECT_FALSE(Visible("idd_replay_classification"));
    sHeld = {KEY_RCTRL};
    Frame({KEY_TAB});
    EXPECT_FALSE(Visible("idd_replay_telemetry"));
    EXPECT_FALSE(Visible("idd_replay_classification")) << "Ctrl+Tab leaves the classification";
    sHeld.clear();
    Frame({KEY_TAB});
    EXPECT_TRUE(Visible("idd_replay_classification"));

    // The clean view steps bars and label, label only, neither.
    Send("idd_replay", GUI_MSG_SPACE);
    ASSERT_EQ(gReplayView.currentView, 1);
    sHeld = {KEY_LCTRL};
    // Each row is the telemetry panel and the rider label after one more press. The first press
    // shows both, although the telemetry was hidden in the earlier view.
    const bool expected[3][2] = {{true, true}, {false, true}, {false, false}};
    for (const auto& e : expected) {
        Frame({KEY_TAB});
        EXPECT_EQ(Visible("idd_replay_telemetry"), e[0]);
        EXPECT_EQ(Visible("idd_replay_name"), e[1]);
    }
}

TEST_F(RplPanelsTest, RiderLabelShowsTheTargetOrDashes)
{
    // Position 2 and race number 7 differ, so swapped columns would show.
    Play(2, 4, 0x10, 3, 5, {{"Ann", 7, 92.0f, 3, 91.0f, 2, 2, 0.0f, 0, 0, 0, 0}});
    Send("idd_replay_name", GUI_MSG_DRAW);
    const auto& row = Ctl("idd_replay_name", "ID_NAME").rows.at(0);
    EXPECT_EQ(row[0].text + "|" + row[1].text + "|" + row[2].text, "2|7|Ann");
    gReplayView.targetSlot = -1;
    Send("idd_replay_name", GUI_MSG_DRAW);
    // The row is looked up again after the draw, as the old reference may not outlive a refill. It
    // must still exist without a target, with dashes for the name and the two numbers empty; at()
    // throws if it is gone.
    const auto& none = Ctl("idd_replay_name", "ID_NAME").rows.at(0);
    EXPECT_EQ(none[0].text + "|" + none[1].text + "|" + none[2].text, "||--");
}

} // namespace
