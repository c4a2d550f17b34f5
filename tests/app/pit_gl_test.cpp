// Into an event through the interface: the program in this process joins a
// dedicated server, follows the connection page into the race pit, shows
// the results and exports them, and leaves the event again.
#include "tests/support/ui_drive.h"

#include "game/replayui/replay_ui.h"
#include "game/shell/screens.h"

#include "tests/support/temp_folder.h"
#include "tests/support/weekend_ini.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

class PitTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        if (bots_ > 0)
            Stop(bots_);
        if (server_ > 0)
            Stop(server_);
        TempFolderTest::TearDown();
    }
    // A dedicated server of a short weekend; its address.
    std::string StartServer()
    {
        const std::string server = dir_ + "/server";
        MakeFolder(server);
        std::string missing;
        const std::string ini = EditIni(ReadFile(MORVALE_SOURCE_DIR "/data/server.ini"), ShortWeekendEdits(), &missing);
        EXPECT_NE(ini, "") << missing;
        std::ofstream(server + "/server.ini") << ini;
        const int port = FreePort();
        server_ = Start(server, {"-dedicated", std::to_string(port), "-log"});
        EXPECT_TRUE(ServerSays("Waiting - ", 60000)) << ReadFile(server + "/out.txt");
        return "127.0.0.1:" + std::to_string(port);
    }
    // Waits (at most ms) for the server's output to hold text.
    bool ServerSays(const std::string& text, int ms) const
    {
        for (int waited = 0; waited < ms; waited += 100) {
            if (ReadFile(dir_ + "/server/out.txt").find(text) != std::string::npos)
                return true;
            usleep(100 * 1000);
        }
        return ReadFile(dir_ + "/server/out.txt").find(text) != std::string::npos;
    }
    std::string Game() const { return dir_ + "/game"; }
    // Two of the race game's bots riding on the server (netload).
    void StartBots(const std::string& address)
    {
        const std::string bots = dir_ + "/bots";
        std::filesystem::create_directory(bots);
        bots_ = Start(bots, {"-bots", "2", "-seconds", "600", "-server", address, "-race", dir_ + "/server"}, false,
                      NETLOAD_EXE);
    }
    // The names in a results table's column, stepping until count are there
    // (at most frames).
    std::set<std::string> Names(const std::string& dialog, const std::string& table, int column, size_t count,
                                int frames)
    {
        std::set<std::string> names;
        for (int frame = 0; frame < frames && names.size() < count; ++frame) {
            UiStep(&ui_);
            names.clear();
            for (int row = 0; row < 8 && UiVisible(dialog); ++row)
                if (const std::string name = UiCell(dialog, table, row, column); !name.empty())
                    names.insert(name);
        }
        return names;
    }
    UiDrive ui_;
    pid_t server_ = 0;
    pid_t bots_ = 0;
};

TEST_F(PitTest, AJoinReachesTheRacePitWhoseResultsExportAndWhoseBackLeaves)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    StartBots(address);
    UiStart(&ui_, Game(), UiDefaultProfile(),
            "-directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());

    // The connection page names the stages of the sync as they pass.
    std::set<std::string> details;
    // Bounded by the wall clock: building the world takes its time here.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (UiTopScreen() != "multi_pit" && std::chrono::steady_clock::now() < end) {
        if (UiVisible("connection_dialog"))
            details.insert(UiItemText("connection_dialog", "ID_INFO"));
        ASSERT_TRUE(UiStep(&ui_)) << ReadLog(Game());
    }
    ASSERT_EQ(UiTopScreen(), "multi_pit") << ReadLog(Game());
    EXPECT_TRUE(details.count("Track data") || details.count("Race data") || details.count("Waiting"))
        << details.size();
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_pit"));

    // The results tab: the entry list holds this rider.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_RESULTS"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_race_results"));
    bool listed = false;
    for (int frame = 0; frame < 600 && !listed; ++frame) {
        UiStep(&ui_);
        for (int row = 0; row < 3; ++row)
            for (const char* view : {"idd_race_entries", "idd_race_practice"})
                if (UiVisible(view))
                    listed = listed || (view == std::string("idd_race_entries")
                                            ? UiCell(view, "ID_ENTRIES_TABLE", row, 1)
                                            : UiCell(view, "ID_STANDINGS_TABLE", row, 2)) == "Tester";
    }
    EXPECT_TRUE(listed);

    // The practice standings and the entry list hold the two bots beside
    // this rider; the analysis follows the view pull-down.
    const std::set<std::string> everyone = {"Tester", "Bot 0", "Bot 1"};
    ASSERT_TRUE(UiChoose(&ui_, "idd_race_results", "ID_PULL", "Practice"));
    ASSERT_TRUE(UiChoose(&ui_, "idd_race_results", "ID_PULL2", "Classification"));
    EXPECT_EQ(Names("idd_race_practice", "ID_STANDINGS_TABLE", 2, 3, 600), everyone);
    ASSERT_TRUE(UiChoose(&ui_, "idd_race_results", "ID_PULL2", "Lap analysis"));
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("idd_race_analysis"));
    EXPECT_FALSE(UiVisible("idd_race_practice"));
    EXPECT_NE(UiItemText("idd_race_analysis", "ID_RIDER"), "");
    ASSERT_TRUE(UiChoose(&ui_, "idd_race_results", "ID_PULL", "Entries"));
    EXPECT_EQ(Names("idd_race_entries", "ID_ENTRIES_TABLE", 1, 3, 60), everyone);

    // Export: a page in the profile's exports folder.
    ASSERT_TRUE(UiClick(&ui_, "idd_race_results", "ID_EXPORT"));
    ASSERT_TRUE(UiVisible("idd_export_save"));
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_EXPORTNAME"));
    UiText(&ui_, "pitpage");
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_OK"));
    UiStep(&ui_, 3);
    const std::string page = ReadFile(Game() + "/exports/pitpage.html");
    EXPECT_NE(page.find("Tester"), std::string::npos) << page;

    // The Replay button follows the running session: the clock stays at the
    // newest frame as the recording grows, until a button stops it; Live
    // takes it up again, and Escape comes back to the pit.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_REPLAY"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "replay")) << UiTopScreen();
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_replay"));
    EXPECT_EQ(gReplayClock.live, 1);
    EXPECT_EQ(UiItemText("idd_replay", "ID_REPLAYSPEED"), "Live");
    const int entered = gReplayClock.clockMs;
    for (int frame = 0; frame < 600 && gReplayClock.clockMs < entered + 300; ++frame)
        UiStep(&ui_);
    EXPECT_GE(gReplayClock.clockMs, entered + 300) << "the clock follows the recording";
    EXPECT_EQ(gReplayClock.clockMs, gReplayClock.lastClock);
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_PLAY_PAUSE"));
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.live, 0);
    EXPECT_EQ(UiItemText("idd_replay", "ID_REPLAYSPEED"), "0x");
    const int stopped = gReplayClock.clockMs;
    for (int frame = 0; frame < 600 && gReplayClock.lastClock < stopped + 300; ++frame)
        UiStep(&ui_);
    EXPECT_EQ(gReplayClock.clockMs, stopped);
    EXPECT_GE(gReplayClock.lastClock, stopped + 300);
    ASSERT_TRUE(UiClick(&ui_, "idd_replay", "ID_LIVE"));
    UiStep(&ui_, 2);
    EXPECT_EQ(gReplayClock.live, 1);
    EXPECT_EQ(gReplayClock.clockMs, gReplayClock.lastClock);
    EXPECT_GT(gReplayClock.clockMs, stopped);
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_pit")) << UiTopScreen();
    UiStep(&ui_, 3);

    // Back asks first, over the event's settings; yes leaves the event and
    // the client disconnects.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_EVENTINFO"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_race_info"));
    EXPECT_FALSE(UiVisible("idd_race_results"));
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_BACK"));
    ASSERT_TRUE(UiVisible("idd_raceexit"));
    // The confirmation: x 0.32..0.68, y 0.38..0.6 of the 1280x720 window.
    UiCompareRect(&ui_, 410, 274, 460, 158, "pit_raceexit");
    ASSERT_TRUE(UiClick(&ui_, "idd_raceexit", "ID_YES"));
    UiStep(&ui_, 10);
    EXPECT_NE(UiTopScreen(), "multi_pit");
    EXPECT_TRUE(ServerSays("Disconnection: ", 10000)) << ReadFile(dir_ + "/server/out.txt");
}

} // namespace

namespace {

// Testing alone: the in-program server's event opens the time-trial pit
// over the pit box (black here: the pit box is not drawn yet). Each tab shows
// its dialog, the track tab the generated map; the laps export; the buttons
// reach their screens; Escape asks and Enter leaves.
TEST_F(PitTest, TestingAloneReachesTheTimeTrialPit)
{
    MakeFolder(Game());
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", Game() + "/testing.ini");
    UiStart(&ui_, Game(), UiDefaultProfile(), "-testing -log");
    ASSERT_FALSE(HasFatalFailure());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (UiTopScreen() != "time_trial" && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(UiStep(&ui_)) << ReadLog(Game());
    ASSERT_EQ(UiTopScreen(), "time_trial") << ReadLog(Game());
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("testing_pit"));

    // The tabs, each a rectangle of its dialog in the 1280x720 window.
    struct Tab {
        const char* item;
        const char* dialog;
        int x, y, w, h;
    };
    const Tab tabs[] = {
        {"ID_EVENTINFO", "idd_eventinfo", 40, 130, 400, 160},
        {"ID_LAPS", "idd_laps", 40, 135, 1200, 40},
        {"ID_TRACKINFO", "idd_track_info_pit", 40, 140, 900, 150}, // the texts and the map's top
        {"ID_TRAINER", "idd_trainer", 40, 138, 1200, 34},
    };
    for (const Tab& t : tabs) {
        SCOPED_TRACE(t.item);
        ASSERT_TRUE(UiClick(&ui_, "testing_pit", t.item));
        UiStep(&ui_, 5);
        ASSERT_TRUE(UiVisible(t.dialog));
        UiCompareRect(&ui_, t.x, t.y, t.w, t.h, std::string("timetrial_") + t.dialog);
    }
    const std::string length = UiItemText("idd_track_info_pit", "ID_TRACKLENGTH");
    EXPECT_TRUE(length.size() > 2 && length.substr(length.size() - 2) == " m") << length;
    EXPECT_EQ(UiItemText("idd_track_info_pit", "ID_TRACKALTITUDE"), "120 m");

    // The laps export as a page of the exports folder.
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_LAPS"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiClick(&ui_, "idd_laps", "ID_EXPORT"));
    ASSERT_TRUE(UiVisible("idd_export_save"));
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_EXPORTNAME"));
    UiText(&ui_, "mylaps");
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_OK"));
    UiStep(&ui_, 3);
    EXPECT_TRUE(std::filesystem::exists(Game() + "/exports/mylaps.html"));

    // The buttons reach their screens; back into the pit each time.
    const std::pair<const char*, const char*> ways[] = {
        {"ID_START", "mtrack"}, {"ID_SETTINGS", "settings"}, {"ID_GARAGE", "setup"}, {"ID_PHOTO", "photo"}};
    for (const auto& [item, screen] : ways) {
        ASSERT_TRUE(UiClick(&ui_, "testing_pit", item)) << item;
        EXPECT_TRUE(UiWaitScreen(&ui_, screen, 30)) << item;
        GamScreenBack();
        ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 30)) << item;
        UiStep(&ui_, 3);
    }

    // Escape asks; Enter on the question leaves the event.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_testingexit"));
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    // Leaving takes the event down, which may take frames on a busy machine.
    for (int frame = 0; frame < 600 && UiTopScreen() == "time_trial"; ++frame)
        UiStep(&ui_);
    EXPECT_NE(UiTopScreen(), "time_trial");
}

} // namespace

namespace {

// A bike file changed in the rider's own copy of the bikes: the join ends on
// the data-mismatch page, which names the bike.
TEST_F(PitTest, AnAlteredBikeFileEndsOnTheMismatchPage)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    const std::string game = Game();
    std::filesystem::create_directories(game + "/home");
    std::filesystem::copy_file(MORVALE_EXE, game + "/morvale");
    std::filesystem::copy(MORVALE_SOURCE_DIR "/data/bikes", game + "/bikes", std::filesystem::copy_options::recursive);
    for (const char* entry : {"rider", "tyres", "effects"})
        std::filesystem::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + entry, game + "/" + entry);
    for (const char* entry : {"tracks", "ui", "misc"})
        std::filesystem::create_directory_symlink(std::string(MORVALE_BINARY_DIR "/generated/") + entry,
                                                  game + "/" + entry);
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/morvale.ini", game + "/morvale.ini");
    const std::string bikeFile = game + "/bikes/demo1000/demo1000.cfg";
    std::string text = ReadFile(bikeFile);
    const size_t at = text.find("inertia = 0.035");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 15, "inertia = 0.036");
    std::ofstream(bikeFile) << text;

    UiStart(&ui_, game, UiDefaultProfile(),
            "-directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (UiTopScreen() != "data_mismatch" && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(UiStep(&ui_)) << ReadLog(game);
    ASSERT_EQ(UiTopScreen(), "data_mismatch") << ReadLog(game);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_datamismatch"));
    EXPECT_EQ(UiCell("idd_datamismatch", "ID_LIST", 0, 0), "Bike");
    EXPECT_NE(UiCell("idd_datamismatch", "ID_LIST", 0, 1), "");
}

} // namespace
