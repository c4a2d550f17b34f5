// The testing-day pit through the interface: a dedicated server holds a
// testing day with two of the race game's bots riding; the program in this
// process joins it, as a rider from the command line or as a spectator, and
// follows the connection page into "testingday_pit".
#include "tests/support/ui_drive.h"

#include "engine/net/sock.h"
#include "game/shell/screens.h"

#include "tests/support/temp_folder.h"
#include "tests/support/weekend_ini.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

class TestingDayPitTest : public TempFolderTest {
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
    // A dedicated server of a testing day (its network log written); its
    // address.
    std::string StartServer()
    {
        const std::string server = Server();
        MakeFolder(server);
        std::string missing;
        const std::string ini = EditIni(ReadFile(MORVALE_SOURCE_DIR "/data/server.ini"),
                                        {{"\ntesting_day=0\n", "\ntesting_day=1\n"}}, &missing);
        EXPECT_NE(ini, "") << missing;
        std::ofstream(server + "/server.ini") << ini;
        const int port = FreePort();
        server_ = Start(server, {"-dedicated", std::to_string(port), "-log", "-netlog"});
        EXPECT_TRUE(ServerSays("Waiting - ", 60000)) << ReadFile(server + "/out.txt");
        return "127.0.0.1:" + std::to_string(port);
    }
    bool ServerSays(const std::string& text, int ms, const std::string& file = "out.txt") const
    {
        for (int waited = 0; waited < ms; waited += 100) {
            if (ReadFile(Server() + "/" + file).find(text) != std::string::npos)
                return true;
            usleep(100 * 1000);
        }
        return ReadFile(Server() + "/" + file).find(text) != std::string::npos;
    }
    std::string Server() const { return dir_ + "/server"; }
    std::string Game() const { return dir_ + "/game"; }
    void StartBots(const std::string& address)
    {
        const std::string bots = dir_ + "/bots";
        std::filesystem::create_directory(bots);
        bots_ =
            Start(bots, {"-bots", "2", "-seconds", "900", "-server", address, "-race", Server()}, false, NETLOAD_EXE);
    }
    // Steps until the pit tops the screens (bounded by the wall clock:
    // building the world takes its time here).
    void WaitForPit()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
        while (UiTopScreen() != "testingday_pit" && std::chrono::steady_clock::now() < end)
            ASSERT_TRUE(UiStep(&ui_)) << ReadLog(Game());
        ASSERT_EQ(UiTopScreen(), "testingday_pit") << ReadLog(Game());
        UiStep(&ui_, 5);
        ASSERT_TRUE(UiVisible("idd_testingday_pit"));
    }
    // Whether an item of an open dialog is drawn.
    static bool ItemShown(const std::string& dialog, const std::string& item)
    {
        const Control* c = GuiItemFromHandle(UiItem(dialog, item));
        return c && !c->hidden;
    }
    UiDrive ui_;
    pid_t server_ = 0;
    pid_t bots_ = 0;
};

TEST_F(TestingDayPitTest, ARiderSeesTheBotsExportsAndLeaves)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    StartBots(address);
    UiStart(&ui_, Game(), UiDefaultProfile("", "units=0\n") + "[gfx]\nanisotropic=0\n",
            "-directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());
    WaitForPit();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_FALSE(ItemShown("idd_testingday_pit", "ID_JOIN"));
    EXPECT_TRUE(ItemShown("idd_testingday_pit", "ID_TOTRACK"));
    EXPECT_TRUE(ItemShown("idd_testingday_pit", "ID_GARAGE"));
    const std::string weather = UiItemText("idd_testingday_pit", "ID_WEATHER");
    EXPECT_NE(weather.find(" km/h "), std::string::npos) << weather;

    // The classification lists both bots beside this rider, the cells read
    // back through the list.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_RESULTS"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_testingday_results"));
    ASSERT_TRUE(UiVisible("idd_race_practice"));
    std::set<std::string> names;
    for (int frame = 0; frame < 600 && names.size() < 3; ++frame) {
        ASSERT_TRUE(UiStep(&ui_));
        names.clear();
        for (int row = 0; row < 3; ++row)
            if (const std::string name = UiCell("idd_race_practice", "ID_STANDINGS_TABLE", row, 2); !name.empty())
                names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Tester", "Bot 0", "Bot 1"}));
    // The bots ride from the moment the day begins: a best lap comes in
    // (bounded by the wall clock: a lap takes its time here). One bot is
    // asked for: on a loaded machine a bot that falls is put back on the
    // line and that lap does not count.
    int timed = 0;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (timed < 1 && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(UiStep(&ui_));
        timed = 0;
        for (int row = 0; row < 3; ++row)
            if (const std::string best = UiCell("idd_race_practice", "ID_STANDINGS_TABLE", row, 4);
                UiCell("idd_race_practice", "ID_STANDINGS_TABLE", row, 2).rfind("Bot ", 0) == 0 && !best.empty() &&
                best != "--")
                ++timed;
    }
    EXPECT_GE(timed, 1);
    // The results bar and the classification below it.
    UiCompareRect(&ui_, 26, 122, 1228, 60, "testingday_results");

    // The analysis: the spin steps from rider to rider; a bot's laps fill it.
    ASSERT_TRUE(UiChoose(&ui_, "idd_testingday_results", "ID_PULL", "Lap analysis"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_race_analysis"));
    EXPECT_FALSE(UiVisible("idd_race_practice"));
    std::set<std::string> riders;
    int botLaps = 0;
    for (int step = 0; step < 4; ++step) {
        const std::string rider = UiItemText("idd_race_analysis", "ID_RIDER");
        riders.insert(rider);
        if (rider.find("Bot ") != std::string::npos && UiCell("idd_race_analysis", "ID_LAPSTABLE", 0, 0) == "1")
            ++botLaps;
        ASSERT_TRUE(UiClickSpin(&ui_, "idd_race_analysis", "ID_RIDER", true));
    }
    EXPECT_EQ(riders.size(), 3u);
    EXPECT_GE(botLaps, 1);

    // The ideal laps of the riders who rode one.
    ASSERT_TRUE(UiChoose(&ui_, "idd_testingday_results", "ID_PULL", "Ideal lap"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_race_ideallaptime"));
    EXPECT_EQ(UiCell("idd_race_ideallaptime", "ID_IDEALLAPTIME_TABLE", 0, 0), "1");

    // Export: the ideal laps as a page of the exports folder.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_results", "ID_EXPORT"));
    ASSERT_TRUE(UiVisible("idd_export_save"));
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_EXPORTNAME"));
    UiText(&ui_, "dayideal");
    ASSERT_TRUE(UiClick(&ui_, "idd_export_save", "ID_OK"));
    UiStep(&ui_, 3);
    const std::string page = ReadFile(Game() + "/exports/dayideal.html");
    EXPECT_NE(page.find("Bot 0"), std::string::npos) << page;

    // The track tab: Morvale Park's texts and map.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_TRACKINFO"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_track_info_pit"));
    EXPECT_EQ(UiItemText("idd_track_info_pit", "ID_TRACKALTITUDE"), "120 m");
    UiCompareRect(&ui_, 40, 140, 900, 150, "testingday_track");

    // Event information; no administration for a rider.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_EVENTINFO"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_testingday_info"));
    EXPECT_FALSE(ItemShown("idd_testingday_info", "ID_ADMIN"));
    EXPECT_NE(UiItemText("idd_testingday_info", "ID_EVENTNAME"), "");
    EXPECT_EQ(UiItemText("idd_testingday_info", "ID_CATEGORY"), "Open");
    UiCompareRect(&ui_, 26, 120, 1228, 280, "testingday_info"); // below the weather line

    // Without privileges the reset is put to the vote: the server opens the
    // poll to the others.
    EXPECT_EQ(ReadFile(Server() + "/netlog.txt").find("POLL_INFO"), std::string::npos);
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_info", "ID_RESETTRACK"));
    for (int frame = 0; frame < 300 && ReadFile(Server() + "/netlog.txt").find("POLL_INFO") == std::string::npos;
         ++frame)
        ASSERT_TRUE(UiStep(&ui_));
    EXPECT_NE(ReadFile(Server() + "/netlog.txt").find("POLL_INFO"), std::string::npos);

    // Escape asks; yes leaves the event. Started straight into it from the
    // command line there is no menu to return to: the program ends.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_raceexit"));
    UiClick(&ui_, "idd_raceexit", "ID_YES");
    EXPECT_FALSE(UiStep(&ui_, 10));
}

// A spectator sees only the join; joining with the demo bike makes it a
// rider, with the track and the garage.
TEST_F(TestingDayPitTest, ASpectatorJoinsTheDayAsARider)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    UiStart(&ui_, Game(), UiDefaultProfile("bikeid=demo1000\n") + "[gfx]\nanisotropic=0\n",
            "-clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    GamScreenBindLayerMode("race", CliStartSpectate, CliStopJoin);
    ASSERT_EQ(NetAddressEquals(gJoinAddress, address.c_str()), 0);
    ASSERT_EQ(GamScreenPushLayer("race", "connection", 0), 0);
    WaitForPit();
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gLocalClient.spectator, 1);
    EXPECT_TRUE(ItemShown("idd_testingday_pit", "ID_JOIN"));
    EXPECT_FALSE(ItemShown("idd_testingday_pit", "ID_TOTRACK"));
    EXPECT_FALSE(ItemShown("idd_testingday_pit", "ID_GARAGE"));
    UiCompareRect(&ui_, 26, 648, 1228, 58, "testingday_onlooker");

    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_JOIN"));
    bool rider = false;
    for (int frame = 0; frame < 3000 && !rider; ++frame) {
        ASSERT_TRUE(UiStep(&ui_));
        rider = !ItemShown("idd_testingday_pit", "ID_JOIN") && ItemShown("idd_testingday_pit", "ID_TOTRACK") &&
                ItemShown("idd_testingday_pit", "ID_GARAGE");
    }
    EXPECT_TRUE(rider) << ReadLog(Game());
    EXPECT_EQ(UiTopScreen(), "testingday_pit");

    // Escape then yes leaves the event for the main menu it was joined from.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_raceexit"));
    ASSERT_TRUE(UiClick(&ui_, "idd_raceexit", "ID_YES"));
    EXPECT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
}

} // namespace
