#include "game/shell/screens.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/game_main.h"

// The manager runs on a copy of the real screen table (names, levels, music
// wishes) whose functions record every call, so each test reads back the
// exact enter and leave sequence.

namespace {

constexpr int kRows = 30;

std::vector<std::string> sLog;

std::string RowName(int row)
{
    return gScreenDefs[row - 1].name;
}

template <int Row> int RecEnter(int arg)
{
    sLog.push_back("+" + RowName(Row) + ":" + std::to_string(arg));
    return 0;
}

template <int Row> int RecUpdate()
{
    sLog.push_back("u" + RowName(Row));
    return 0;
}

template <int Row> int RecLeave()
{
    sLog.push_back("-" + RowName(Row));
    return 0;
}

int RaceEnter()
{
    sLog.push_back("race+");
    return 0;
}

int RaceLeave()
{
    sLog.push_back("race-");
    return 0;
}

int SpectateEnter()
{
    sLog.push_back("spectate+");
    return 0;
}

template <int... I> void FillTable(ScreenDef* table, std::integer_sequence<int, I...>)
{
    ((table[I] = {gScreenDefs[I].name, RecEnter<I + 1>, RecUpdate<I + 1>, RecLeave<I + 1>, gScreenDefs[I].historyLevel,
                  gScreenDefs[I].musicWish}),
     ...);
    table[sizeof...(I)] = {};
}

ScreenDef sTable[kRows + 1];

const LayerMode sModes[] = {
    {"ui", nullptr, nullptr},
    {"race", RaceEnter, RaceLeave},
    {"spectate", SpectateEnter, RaceLeave},
    {nullptr, nullptr, nullptr},
};

typedef std::vector<std::string> Log;

class Screens : public ::testing::Test {
protected:
    void SetUp() override
    {
        FillTable(sTable, std::make_integer_sequence<int, kRows>());
        GamScreenReset();
        GamScreenUseTables(sTable, sModes);
        gGameRun.quitRequested = 0;
        sLog.clear();
    }
    void TearDown() override
    {
        GamScreenReset();
        GamScreenUseTables(nullptr, nullptr);
        gGameRun.quitRequested = 0;
    }
    // The calls since the last Take.
    Log Take()
    {
        Log log;
        log.swap(sLog);
        return log;
    }
};

} // namespace

TEST(ScreenTable, RowsAndModesAreWhole)
{
    // The connection pages, the front-end pages, the pit box, the pits, the
    // garage, the settings, the replay screens, the join modes and the
    // on-track screens belong to the multiplayer client, the menus, the replay
    // screens' library and the on-track display, which bind them at start; the
    // shell alone leaves them empty.
    const std::set<std::string> boundAbove = {
        "connection", "world_connection", "main_menu",       "best_laps",     "bike_choose",
        "bike_info",  "multi_pit",        "data_mismatch",   "photo",         "pit",
        "setup",      "time_trial",       "view_replay",     "replay",        "settings",
        "splash",     "testing_setup",    "mtrack",          "background",    "chat",
        "hostsetup",  "mtrackm",          "multisetup",      "password",      "multi_world",
        "home",       "viewer",           "multi_racesetup", "testingday_pit"};
    int n = 0;
    while (gScreenDefs[n].name) {
        const bool bound = gScreenDefs[n].enter && gScreenDefs[n].update && gScreenDefs[n].leave;
        const std::string name = gScreenDefs[n].name;
        EXPECT_EQ(bound, boundAbove.count(name) == 0) << n;
        n++;
    }
    EXPECT_EQ(n, kRows);
    EXPECT_STREQ(gScreenDefs[0].name, "splash");
    EXPECT_STREQ(gScreenDefs[kRows - 1].name, "testingday_pit");
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(gLayerModes[i].enter, nullptr) << i;
    EXPECT_STREQ(gLayerModes[1].name, "race");
    EXPECT_STREQ(gLayerModes[2].name, "spectate");
    EXPECT_EQ(gLayerModes[3].name, nullptr);
}

int BoundEnter()
{
    return 0;
}

TEST(ScreenTable, ModulesBindTheirRowsAndModesByName)
{
    const ScreenDef before = gScreenDefs[20];
    ASSERT_STREQ(before.name, "connection");
    auto enter = [](int) { return 0; };
    auto update = []() { return 0; };
    EXPECT_EQ(GamScreenBind("CONNECTION", enter, update, update), 0);
    EXPECT_EQ(gScreenDefs[20].update, static_cast<ScreenUpdateFn>(update));
    EXPECT_EQ(GamScreenBind("nosuch", enter, update, update), 1);
    EXPECT_EQ(GamScreenBindLayerMode("Spectate", BoundEnter, BoundEnter), 0);
    EXPECT_EQ(gLayerModes[2].enter, BoundEnter);
    EXPECT_EQ(gLayerModes[1].enter, nullptr);
    EXPECT_EQ(GamScreenBindLayerMode("nosuch", BoundEnter, nullptr), 1);
    GamScreenBind("connection", before.enter, before.update, before.leave);
    GamScreenBindLayerMode("spectate", nullptr, nullptr);
}

TEST(ScreenTable, ParsePathSkipsUnknownNames)
{
    struct Case {
        const char* path;
        int count;
        std::vector<int> rows;
    };
    const Case cases[] = {
        {"home/Main_Menu", 2, {2, 7}},
        {"home/nosuch/settings", 2, {2, 8}},
        {"//home//", 1, {2}},
        {"", 0, {}},
        {"nosuch", 0, {}},
        {"home/pit/chat/settings/photo", 5, {2, 4, 6, 8}},
    };
    for (const Case& c : cases) {
        int count = -1;
        int rows[SCREEN_SET_MAX] = {};
        EXPECT_EQ(GamScreenParsePath(&count, rows, c.path), 0);
        EXPECT_EQ(count, c.count) << c.path;
        for (size_t i = 0; i < c.rows.size(); i++)
            EXPECT_EQ(rows[i], c.rows[i]) << c.path << " " << i;
    }
}

TEST_F(Screens, SwitchKeepsTheCommonBottom)
{
    EXPECT_EQ(GamScreenTopName(), nullptr);
    ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
    EXPECT_EQ(Take(), (Log{"+home:0", "+main_menu:0"}));
    EXPECT_EQ(GamScreenGoTo("home/multisetup", 5), 0);
    EXPECT_EQ(Take(), (Log{"-main_menu", "+multisetup:5"}));
    EXPECT_EQ(GamScreenGoTo("background/settings", 1), 0);
    EXPECT_EQ(Take(), (Log{"-multisetup", "-home", "+background:1", "+settings:1"}));
    // The same set again changes no screen but is still recorded.
    EXPECT_EQ(GamScreenGoTo("background/settings", 2), 0);
    EXPECT_EQ(Take(), Log{});
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), Log{});
    // Back to a recorded set enters its new screens with the argument it had.
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-settings", "-background", "+home:5", "+multisetup:5"}));
    int rows[] = {2, 7};
    EXPECT_EQ(GamScreenSwitch(2, rows, 9), 0);
    EXPECT_EQ(Take(), (Log{"-multisetup", "+main_menu:9"}));
    int bad[] = {2, 31};
    EXPECT_EQ(GamScreenSwitch(2, bad, 0), 1);
    EXPECT_EQ(GamScreenSwitch(0, rows, 0), 1);
    EXPECT_EQ(Take(), Log{});
}

TEST_F(Screens, OpenAboveAndReplaceTop)
{
    GamScreenPushLayer("ui", "home/main_menu", 0);
    Take();
    EXPECT_EQ(GamScreenOpenAbove("background/settings", 2), 0);
    EXPECT_EQ(Take(), (Log{"+background:2", "+settings:2"}));
    EXPECT_EQ(GamScreenReplaceTop("profiles", 1), 0);
    EXPECT_EQ(Take(), (Log{"-settings", "+profiles:1"}));
    GamScreenUpdateTop();
    EXPECT_EQ(Take(), (Log{"uprofiles"}));
    EXPECT_STREQ(GamScreenTopName(), "profiles");
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-profiles", "+settings:2"}));
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-settings", "-background"}));
    // Four screens are the most a set holds.
    GamScreenOpenAbove("background/settings", 0);
    Take();
    EXPECT_EQ(GamScreenOpenAbove("chat", 0), 1);
    EXPECT_EQ(GamScreenReplaceTop("chat/pit", 0), 1);
    EXPECT_EQ(Take(), Log{});
}

// Back from a set of level 1 passes over the level-0 entries to the newest
// one of level 1; a set topped by a level -1 screen is never recorded.
TEST_F(Screens, BackComparesLevels)
{
    GamScreenPushLayer("ui", "splash", 0);
    GamScreenGoTo("home/main_menu", 3);
    GamScreenGoTo("background/settings", 0);
    GamScreenGoTo("home/multisetup", 4);
    Take();
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-multisetup", "+main_menu:3"}));
    // Only the splash page is older, and it is not in history: the layer
    // goes, and with it the game.
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-main_menu", "-home"}));
    EXPECT_EQ(gGameRun.quitRequested, 1);
    EXPECT_EQ(GamScreenBack(), 1);
    EXPECT_EQ(GamScreenUpdateTop(), 1);
}

TEST_F(Screens, ReplaceReentersAllAndClearsHistory)
{
    GamScreenPushLayer("ui", "home/main_menu", 0);
    GamScreenGoTo("home/multi_world", 0);
    Take();
    EXPECT_EQ(GamScreenReplace("home/multi_world", 4), 0);
    EXPECT_EQ(Take(), (Log{"-multi_world", "-home", "+home:4", "+multi_world:4"}));
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-multi_world", "-home"}));
    EXPECT_EQ(gGameRun.quitRequested, 1);
}

// Leaving a race layer through Back ends the join once and brings back the
// newest menu set of level 1 or more: its top screen with the argument it
// had, the screens under it with 0.
TEST_F(Screens, BackDropsTheRaceLayer)
{
    GamScreenPushLayer("ui", "home/main_menu", 3);
    GamScreenGoTo("home/multisetup", 7);
    GamScreenGoTo("background/settings", 0);
    Take();
    EXPECT_EQ(GamScreenPushLayer("RACE", "connection", 0), 0);
    EXPECT_EQ(Take(), (Log{"-settings", "-background", "race+", "+connection:0"}));
    GamScreenUpdateTop();
    EXPECT_EQ(Take(), (Log{"uconnection"}));
    EXPECT_EQ(GamScreenGoTo("pit", 0), 0);
    EXPECT_EQ(GamScreenWantsMusic(), 0);
    Take();
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-pit", "race-", "+home:0", "+multisetup:7"}));
    EXPECT_EQ(gGameRun.quitRequested, 0);
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-multisetup", "+main_menu:3"}));
}

// A covered layer with nothing of level 1 to return to goes too, without
// its screens being left a second time.
TEST_F(Screens, BackDropsEveryLayerWithoutAMenuSet)
{
    GamScreenPushLayer("ui", "splash", 0);
    Take();
    GamScreenPushLayer("spectate", "connection", 0);
    EXPECT_EQ(Take(), (Log{"-splash", "spectate+", "+connection:0"}));
    EXPECT_EQ(GamScreenBack(), 0);
    EXPECT_EQ(Take(), (Log{"-connection", "race-"}));
    EXPECT_EQ(gGameRun.quitRequested, 1);
    EXPECT_EQ(GamScreenWantsMusic(), 1);
}

TEST_F(Screens, RefusalsChangeNothing)
{
    // No layer.
    EXPECT_EQ(GamScreenGoTo("home", 0), 1);
    EXPECT_EQ(GamScreenOpenAbove("home", 0), 1);
    EXPECT_EQ(GamScreenReplaceTop("home", 0), 1);
    EXPECT_EQ(GamScreenReplace("home", 0), 1);
    EXPECT_EQ(GamScreenBack(), 1);
    EXPECT_EQ(GamScreenUpdateTop(), 1);
    EXPECT_EQ(GamScreenPushLayer("ui", "nosuch", 0), 1);
    EXPECT_EQ(Take(), Log{});

    GamScreenPushLayer("ui", "home/main_menu", 0);
    Take();
    // Paths that name no screen.
    EXPECT_EQ(GamScreenGoTo("nosuch", 0), 1);
    EXPECT_EQ(GamScreenReplace("", 0), 1);
    EXPECT_EQ(GamScreenPushLayer("race", "nosuch/either", 0), 1);
    // An unknown mode is refused before the menu screens are left.
    EXPECT_EQ(GamScreenPushLayer("nosuchmode", "connection", 0), 1);
    EXPECT_EQ(Take(), Log{});
    GamScreenUpdateTop();
    EXPECT_EQ(Take(), (Log{"umain_menu"}));

    // Twenty history entries; the 21st push of any kind is refused whole.
    for (int i = 0; i < SCREEN_HISTORY_MAX; i++)
        ASSERT_EQ(GamScreenGoTo(i % 2 ? "home/main_menu" : "home/best_laps", i), 0);
    Take();
    EXPECT_EQ(GamScreenGoTo("home/photo", 0), 1);
    EXPECT_EQ(GamScreenOpenAbove("chat", 0), 1);
    EXPECT_EQ(GamScreenReplaceTop("photo", 0), 1);
    EXPECT_EQ(GamScreenPushLayer("race", "connection", 0), 1);
    EXPECT_EQ(Take(), Log{});
    // Replace needs no history and empties it.
    EXPECT_EQ(GamScreenReplace("home/photo", 0), 0);
    EXPECT_EQ(GamScreenGoTo("home/main_menu", 0), 0);

    // A layer past the last.
    for (int layer = 1; layer < SCREEN_LAYER_MAX; layer++)
        ASSERT_EQ(GamScreenPushLayer("race", "connection", 0), 0);
    Take();
    EXPECT_EQ(GamScreenPushLayer("spectate", "connection", 0), 1);
    EXPECT_EQ(Take(), Log{});
}

// A set topped by a level -1 screen is never recorded, so a full history
// does not stop leaving it.
TEST_F(Screens, FullHistoryDoesNotBlockUnrecordedSets)
{
    GamScreenPushLayer("ui", "home/main_menu", 0);
    for (int i = 0; i < SCREEN_HISTORY_MAX - 1; i++)
        GamScreenGoTo(i % 2 ? "home/main_menu" : "home/best_laps", 0);
    ASSERT_EQ(GamScreenGoTo("home/password", 0), 0);
    Take();
    EXPECT_EQ(GamScreenGoTo("home/main_menu", 0), 0);
    EXPECT_EQ(Take(), (Log{"-password", "+main_menu:0"}));
    EXPECT_EQ(GamScreenGoTo("home/photo", 0), 1);
}

TEST_F(Screens, MusicWish)
{
    EXPECT_EQ(GamScreenWantsMusic(), 1);
    GamScreenPushLayer("ui", "background/settings", 0);
    EXPECT_EQ(GamScreenWantsMusic(), 0);
    GamScreenReplace("home/main_menu", 0);
    EXPECT_EQ(GamScreenWantsMusic(), 1);
    // One screen that forbids it outweighs any that want it.
    GamScreenReplace("home/time_trial", 0);
    EXPECT_EQ(GamScreenWantsMusic(), -1);
}

TEST_F(Screens, LeaveAllLeavesTheTopLayerOnly)
{
    GamScreenPushLayer("ui", "home/main_menu", 0);
    GamScreenPushLayer("race", "background/chat", 0);
    Take();
    EXPECT_EQ(GamScreenLeaveAll(), 0);
    EXPECT_EQ(Take(), (Log{"-chat", "-background"}));
    EXPECT_EQ(GamScreenUpdateTop(), 1);
    EXPECT_EQ(GamScreenBack(), 1);
    EXPECT_EQ(gGameRun.quitRequested, 0);
}
