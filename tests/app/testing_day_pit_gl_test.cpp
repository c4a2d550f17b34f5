// The testing-day pit through the interface: the program in this process
// hosts a testing day from its menus that two of the race game's bots ride,
// or joins a dedicated server's testing day as a spectator, and follows the
// connection page into "testingday_pit".
#include "tests/support/ui_drive.h"

#include "engine/net/net.h"
#include "engine/net/sock.h"
#include "engine/physics/phys_layers.h"
#include "game/menus/menus.h"
#include "game/menus/showroom.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "game/shell/session_setup.h"
#include "interface/worlds.h"

#include "tests/support/temp_folder.h"
#include "tests/support/weekend_ini.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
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
    // address. With a category the day is held for it alone, and the
    // server knows a bike of it beside the demo bike.
    std::string StartServer(const std::string& category = "")
    {
        const std::string server = Server();
        MakeFolder(server);
        if (!category.empty()) {
            std::filesystem::remove(server + "/bikes");
            std::filesystem::create_directory(server + "/bikes");
            std::filesystem::create_directory_symlink(MORVALE_SOURCE_DIR "/data/bikes/demo1000",
                                                      server + "/bikes/demo1000");
            AddOtherBike(server, category);
        }
        std::string missing;
        const std::string ini = EditIni(
            ReadFile(MORVALE_SOURCE_DIR "/data/server.ini"),
            {{"\ntesting_day=0\n", "\ntesting_day=1\n"}, {"\ncategory=\n", "\ncategory=" + category + "\n"}}, &missing);
        EXPECT_NE(ini, "") << missing;
        std::ofstream(server + "/server.ini") << ini;
        const int port = FreePort();
        server_ = Start(server, {"-dedicated", std::to_string(port), "-log", "-netlog"});
        EXPECT_TRUE(ServerSays("Waiting - ", 60000)) << ReadFile(server + "/out.txt");
        return "127.0.0.1:" + std::to_string(port);
    }
    // The bike "other" of category in the program folder: the demo bike's
    // files under another name and ID (a copy keeping the demo's ID is left
    // out), standing on the demo bike's paddock stands.
    static void AddOtherBike(const std::string& folder, const std::string& category)
    {
        const std::string other = folder + "/bikes/other/";
        std::filesystem::create_directory(other);
        for (const auto& e : std::filesystem::directory_iterator(folder + "/bikes/demo1000")) {
            const std::string name = e.path().filename().string();
            if (name == "demo1000.cfg") {
                std::string data = ReadFile(e.path().string());
                const size_t id = data.find("ID = demo1000\n");
                ASSERT_NE(id, std::string::npos);
                data.replace(id, 13, "ID = other");
                std::ofstream(other + "other.cfg") << data;
            } else if (name != "demo1000.ini") {
                std::filesystem::create_symlink(e.path(), other + name);
            }
        }
        std::ofstream(other + "other.ini")
            << "[data]\ncat=" << category << "\n[info]\nname=Other\nshort_name=Other\n[race]\nlength=90\n"
            << "[showroom]\nstand=demo_stand\nfrontsusp_length=0.3\nrearsusp_length=0.3\n";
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
    // Two of the race game's bots riding from the installed folder.
    void StartBots(const std::string& address, const std::string& folder)
    {
        const std::string bots = dir_ + "/bots";
        std::filesystem::create_directory(bots);
        bots_ = Start(bots, {"-bots", "2", "-seconds", "900", "-server", address, "-race", folder}, false, NETLOAD_EXE);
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
    // The program in this process, its bike the demo bike, joins the server
    // at address as a spectator from the main menu, into the pit.
    void Spectate(const std::string& address)
    {
        UiStart(&ui_, Game(), UiDefaultProfile("bikeid=demo1000\n") + "[gfx]\nanisotropic=0\n",
                "-clientport " + std::to_string(FreePort()) + " -log");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
        GamScreenBindLayerMode("race", CliStartSpectate, CliStopJoin);
        ASSERT_EQ(NetAddressEquals(gJoinTarget.address, address.c_str()), 0);
        ASSERT_EQ(GamScreenPushLayer("race", "connection", 0), 0);
        WaitForPit();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(gLocalClient.spectator, 1);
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

// A testing day hosted from the menus with two of the race game's bots
// riding it: the host's pit lists the bots with their laps, exports, shows
// the track, and as the server's administrator resets the track and opens
// the event's set-up.
TEST_F(TestingDayPitTest, ADayHostedFromTheMenusShowsTheBotsAndItsHostAdministers)
{
    UiStart(&ui_, Game(), UiDefaultProfile("bikeid=demo1000\n", "units=0\n") + "[gfx]\nanisotropic=0\n");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiOpenHostSetup(&ui_)) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "idd_host_setup", "ID_CONTINUE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_racesetup")) << UiTopScreen();
    UiStep(&ui_, 3);
    // Bots in a stalled frame would meet a ping limit.
    gHostSettings.maxPing = 0;
    ASSERT_TRUE(UiClick(&ui_, "idd_host_racesetup", "ID_TESTINGDAY"));
    ASSERT_TRUE(UiChecked("idd_host_racesetup", "ID_TESTINGDAY"));
    ASSERT_TRUE(UiClick(&ui_, "idd_race_setup", "ID_START"));
    WaitForPit();
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(gCliServerData.eventKind, 3);
    StartBots("127.0.0.1:" + std::to_string(NET_BASE_PORT + 10), Game());
    EXPECT_FALSE(ItemShown("idd_testingday_pit", "ID_JOIN"));
    EXPECT_TRUE(ItemShown("idd_testingday_pit", "ID_TOTRACK"));
    EXPECT_TRUE(ItemShown("idd_testingday_pit", "ID_GARAGE"));
    const std::string weather = UiItemText("idd_testingday_pit", "ID_WEATHER");
    EXPECT_NE(weather.find(" km/h "), std::string::npos) << weather;

    // The classification lists both bots beside the host, the cells read
    // back through the list.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_RESULTS"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_testingday_results"));
    ASSERT_TRUE(UiVisible("idd_race_practice"));
    std::set<std::string> names;
    const auto joined = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    while (names.size() < 3 && std::chrono::steady_clock::now() < joined) {
        ASSERT_TRUE(UiStep(&ui_));
        names.clear();
        for (int row = 0; row < 3; ++row)
            if (const std::string name = UiCell("idd_race_practice", "ID_STANDINGS_TABLE", row, 2); !name.empty())
                names.insert(name);
    }
    EXPECT_EQ(names, (std::set<std::string>{"Tester", "Bot 0", "Bot 1"})) << ReadFile(dir_ + "/bots/out.txt");
    // The bots ride from the moment they join: a best lap comes in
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

    // The host holds the server's administration.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_EVENTINFO"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_testingday_info"));
    EXPECT_TRUE(ItemShown("idd_testingday_info", "ID_ADMIN"));

    // The administrator's reset reaches the server: the server world's
    // groove comes back from its saved copy. A cell marked far beyond
    // anything riding lays down shows it (the server runs in this process).
    int32_t* groove = nullptr;
    ASSERT_EQ(PhyTrackGrooveGetBuffer2(SERVER_WORLD, 0, &groove), 0);
    ASSERT_NE(groove, nullptr);
    constexpr int32_t kMark = 0x40000000;
    groove[0] = kMark;
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_info", "ID_RESETTRACK"));
    for (int frame = 0; frame < 300 && groove[0] >= kMark; ++frame)
        ASSERT_TRUE(UiStep(&ui_));
    EXPECT_LT(groove[0], kMark / 2);

    // Administrator mode over the running day.
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_info", "ID_ADMIN"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_racesetup")) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_EQ(UiItemText("idd_race_setup", "ID_MESSAGE"), "");
    EXPECT_EQ(UiPullText("idd_race_setup", "ID_CHANGETRACK"), "Morvale Park");
    EXPECT_TRUE(UiChecked("idd_host_racesetup", "ID_TESTINGDAY"));
    ASSERT_TRUE(UiClick(&ui_, "idd_race_setup", "ID_BACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "testingday_pit")) << UiTopScreen();
}

// A spectator sees only the join and the event's information without its
// administration; joining with the demo bike makes it a rider, with the
// track and the garage, whose track reset without privileges goes to the
// vote.
TEST_F(TestingDayPitTest, ASpectatorJoinsTheDayAsARider)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    Spectate(address);
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_TRUE(ItemShown("idd_testingday_pit", "ID_JOIN"));
    EXPECT_FALSE(ItemShown("idd_testingday_pit", "ID_TOTRACK"));
    EXPECT_FALSE(ItemShown("idd_testingday_pit", "ID_GARAGE"));
    UiCompareRect(&ui_, 26, 648, 1228, 58, "testingday_onlooker");
    ASSERT_TRUE(UiVisible("idd_testingday_info"));
    EXPECT_FALSE(ItemShown("idd_testingday_info", "ID_ADMIN"));
    EXPECT_EQ(UiItemText("idd_testingday_info", "ID_EVENTNAME"), "Morvale Park Weekend");
    EXPECT_EQ(UiItemText("idd_testingday_info", "ID_CATEGORY"), "Open");
    UiCompareRect(&ui_, 26, 120, 1228, 280, "testingday_info"); // below the weather line

    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_JOIN"));
    bool rider = false;
    for (int frame = 0; frame < 3000 && !rider; ++frame) {
        ASSERT_TRUE(UiStep(&ui_));
        rider = !ItemShown("idd_testingday_pit", "ID_JOIN") && ItemShown("idd_testingday_pit", "ID_TOTRACK") &&
                ItemShown("idd_testingday_pit", "ID_GARAGE");
    }
    EXPECT_TRUE(rider) << ReadLog(Game());
    EXPECT_EQ(UiTopScreen(), "testingday_pit");

    // Without privileges the reset is put to the vote: the server opens the
    // poll.
    EXPECT_EQ(ReadFile(Server() + "/netlog.txt").find("POLL_INFO"), std::string::npos);
    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_info", "ID_RESETTRACK"));
    for (int frame = 0; frame < 300 && ReadFile(Server() + "/netlog.txt").find("POLL_INFO") == std::string::npos;
         ++frame)
        ASSERT_TRUE(UiStep(&ui_));
    EXPECT_NE(ReadFile(Server() + "/netlog.txt").find("POLL_INFO"), std::string::npos);

    // Escape then yes leaves the event for the main menu it was joined from.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_raceexit"));
    ASSERT_TRUE(UiClick(&ui_, "idd_raceexit", "ID_YES"));
    EXPECT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
}

// A spectator whose bike the day does not allow (the demo bike is no
// classic) is sent to the bike choice over the in-pit showroom, which offers
// the day's classic: it stands on the race track at the event's last stall
// behind the page, and its Start joins the day.
TEST_F(TestingDayPitTest, AnUnfittingBikeIsChosenAgainAboveTheLastStall)
{
    const std::string address = StartServer("Classic");
    ASSERT_FALSE(HasFatalFailure());
    // A user's install, with the on-track display bound as the program binds
    // it: the bikes' models and the track's scene.
    ASSERT_TRUE(LayOutInstall(Game(), 1280, 720));
    ui_.onTrack = true;
    AddOtherBike(Game(), "Classic");
    Spectate(address);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_STREQ(gCliServerData.categories, "Classic");
    int w = 0, h = 0;
    const std::vector<Rgba> pit = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);

    ASSERT_TRUE(UiClick(&ui_, "idd_testingday_pit", "ID_JOIN"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "bike_choose")) << UiTopScreen() << ReadLog(Game());
    UiStep(&ui_, 5);
    EXPECT_EQ(gBikeChoiceMode, BIKE_CHOICE_CHANGE);
    EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Classic");
    EXPECT_EQ(UiPullText("idd_bikechoose", "ID_CURBIKE"), "Other");
    EXPECT_EQ(UiItemText("idd_bikechoose", "ID_MESSAGE"), "");
    EXPECT_EQ(gShowroom.inPit, 1);
    EXPECT_STREQ(gShowroom.loaded[SHOWROOM_BIKE], "other");
    // The bike stands on its paddock stands at the stall: both tyres clear
    // of the ground.
    EXPECT_GE(gShowroom.standIndex, 0);
    const Mat4& ground = gShowroom.ground;
    const auto clearance = [&](int wheel) {
        const BikeTelemetryWheel& w = gShowroom.telemetry.wheels[wheel];
        const float up[3] = {ground.m[1], ground.m[5], ground.m[9]};
        float h = 0;
        for (int k = 0; k < 3; ++k)
            h += (w.pose[3 + 4 * k] - ground.m[3 + 4 * k]) * up[k];
        return h - w.loadedRadius;
    };
    EXPECT_GT(clearance(0), 0.01f);
    EXPECT_GT(clearance(1), 0.01f);
    // Nothing was asked of the server yet.
    EXPECT_EQ(gLocalClient.spectator, 1);

    // Right of the page's panel the bike's red livery shows where the pit
    // showed none of it, on the race track's grass and tarmac rather than in
    // the showroom's grey room.
    const std::vector<Rgba> chooser = UiScreenshot(&ui_, &w, &h);
    ASSERT_EQ(w, 1280);
    const auto count = [h](const std::vector<Rgba>& f, auto colour) {
        int n = 0;
        for (int r = 0; r < h; ++r)
            for (int c = 1280 - 760; c < 1280; ++c)
                n += colour(f[static_cast<size_t>(r) * 1280 + c]) ? 1 : 0;
        return n;
    };
    const auto red = [](const Rgba& p) { return p.r > 150 && p.g < 80 && p.b < 80; };
    const auto grass = [](const Rgba& p) { return p.g > p.r + 30 && p.g > p.b + 30; };
    EXPECT_GT(count(chooser, red), count(pit, red) + 2000) << count(pit, red) << " " << count(chooser, red);
    EXPECT_GT(count(chooser, grass), 760 * h / 10) << count(chooser, grass);

    // Start asks the server; the page goes, and the pit over the same world
    // makes a rider of the spectator.
    ASSERT_TRUE(UiClick(&ui_, "idd_bikechoose", "ID_START"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "testingday_pit")) << UiTopScreen();
    bool rider = false;
    for (int frame = 0; frame < 3000 && !rider; ++frame) {
        ASSERT_TRUE(UiStep(&ui_));
        rider = ItemShown("idd_testingday_pit", "ID_TOTRACK") && !ItemShown("idd_testingday_pit", "ID_JOIN");
    }
    EXPECT_TRUE(rider) << ReadLog(Game());
}

} // namespace
