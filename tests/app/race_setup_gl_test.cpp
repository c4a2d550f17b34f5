// A hosted event set up and changed through the interface: from the main
// menu through the browser's Host button and the host set-up page (with a
// password) into the race set-up screen, whose Start runs the in-program
// server into the race pit; the pit's event setup opens the same screen as
// the server's administrator, showing the running event, and a testing day
// started there restarts the server; the client, sent back to the bike
// choice by the world change, joins again into the testing day's pit. The password reaches neither the profile nor the log.
#include "tests/support/ui_drive.h"

#include "game/multiplayer/mpd_host_setup.h"
#include "game/race/race_event.h"
#include "game/shell/screens.h"
#include "game/shell/server_data.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <sstream>
#include <string>

namespace {

constexpr const char* kPassword = "kestrel-9";

class RaceSetupTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    std::string Profile() const { return ReadFile(Game() + "/profiles/Tester/profile.ini"); }
    // The race set-up's own lines of the profile.
    std::string RaceKeys() const
    {
        std::string keys, line;
        std::istringstream in(Profile());
        while (std::getline(in, line))
            if (line.rfind("race_", 0) == 0 || line.rfind("damage=", 0) == 0)
                keys += line + "\n";
        return keys;
    }
    // Steps until the named screen tops the stack, bounded by the wall clock.
    bool WaitTop(const std::string& screen, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (UiTopScreen() != screen && std::chrono::steady_clock::now() < end)
            if (!UiStep(&ui_))
                return false;
        return UiTopScreen() == screen;
    }
    // Presses a spin of the event panel until it shows text (at most 20
    // presses). A press held over a slow frame may step twice, as a held
    // button repeats.
    bool SpinTo(const char* item, bool up, const std::string& text)
    {
        for (int i = 0; i < 20 && UiItemText("idd_host_racesetup", item) != text; ++i)
            if (!UiClickSpin(&ui_, "idd_host_racesetup", item, up))
                return false;
        UiStep(&ui_, 2);
        return UiItemText("idd_host_racesetup", item) == text;
    }
    // A dialog's rectangle (UI units) compared with its golden picture, the
    // pointer in the corner so that no tip shows.
    void CompareDialog(float x1, float y1, float x2, float y2, const std::string& name)
    {
        UiPushMouse(SDL_MOUSEMOTION, 0, 0);
        UiStep(&ui_, 3);
        int left = 0, top = 0, right = 0, bottom = 0;
        UiToWindow(x1, y1, &left, &top);
        UiToWindow(x2, y2, &right, &bottom);
        UiCompareRect(&ui_, left, top, right - left, bottom - top, name);
    }
    UiDrive ui_;
};

TEST_F(RaceSetupTest, HostedWeekendStartsAndItsAdministratorTurnsItIntoATestingDay)
{
    // A user's install: the track's scene loads only from the whole folder.
    ASSERT_TRUE(LayOutInstall(Game(), 1280, 720));
    UiStart(&ui_, Game(), UiDefaultProfile("bikeid=demo1000\n") + "[gfx]\nanisotropic=0\n");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiOpenHostSetup(&ui_)) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "idd_host_setup", "ID_PASSWORD"));
    UiText(&ui_, kPassword);
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(UiClick(&ui_, "idd_host_setup", "ID_CONTINUE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_racesetup")) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_STREQ(gHostSettings.password, kPassword);
    // Bots in a stalled frame would meet a ping limit.
    gHostSettings.maxPing = 0;

    // Host mode from a fresh profile: the catalogue's tracks, no categories.
    EXPECT_TRUE(UiVisible("idd_race_setup"));
    EXPECT_TRUE(UiVisible("idd_host_racesetup"));
    EXPECT_EQ(UiPullText("idd_race_setup", "ID_CHANGETRACK"), "Morvale Park");
    EXPECT_EQ(UiPullText("idd_host_racesetup", "ID_CATEGORY"), "Superbike");
    EXPECT_EQ(UiCell("idd_host_racesetup", "ID_LIST", 0, 0), "");
    EXPECT_EQ(UiItemText("idd_host_racesetup", "ID_PRACTICE"), "30 min");
    // The set-up dialog over the categories, and the panel's foot. The
    // dialog's right-hand third shows the showroom's rider through it, whose
    // idles run on the wall clock: the picture stops short of him.
    CompareDialog(0.02f, 0.04f, 0.34f, 0.6f, "racesetup_host");
    CompareDialog(0.02f, 0.62f, 0.98f, 0.98f, "racesetup_host_panel");

    // The demo bike's category, five minutes of practice, a race of 3 laps.
    ASSERT_TRUE(UiClick(&ui_, "idd_host_racesetup", "ID_ADD"));
    ASSERT_TRUE(SpinTo("ID_PRACTICE", false, "5 min"));
    ASSERT_TRUE(UiClick(&ui_, "idd_host_racesetup", "ID_RACEUSELAPS"));
    ASSERT_TRUE(SpinTo("ID_RACE", false, "3 laps"));
    EXPECT_EQ(UiCell("idd_host_racesetup", "ID_LIST", 0, 0), "Superbike");
    EXPECT_EQ(UiItemText("idd_host_racesetup", "ID_PRACTICE"), "5 min");
    EXPECT_EQ(UiItemText("idd_host_racesetup", "ID_RACE"), "3 laps");

    ASSERT_TRUE(UiClick(&ui_, "idd_race_setup", "ID_START"));
    ASSERT_TRUE(WaitTop("multi_pit", 400)) << UiTopScreen() << ReadLog(Game());
    UiStep(&ui_, 5);
    // The client's copy of the event holds the choices.
    EXPECT_STREQ(gCliServerData.categories, "Superbike");
    EXPECT_STREQ(gCliServerData.trackId, "morvalepark");
    EXPECT_EQ(gCliServerData.eventKind, 2);
    EXPECT_EQ(gRaceCli.header.practiceMinutes, 5);
    EXPECT_EQ(gRaceCli.header.raceLaps, 3);

    // The host is the server's administrator: the event tab offers the
    // event setup, which shows the running event.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_EVENTINFO"));
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiClick(&ui_, "idd_race_info", "ID_ADMIN"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_racesetup")) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_EQ(UiItemText("idd_race_setup", "ID_MESSAGE"), "");
    EXPECT_EQ(UiPullText("idd_race_setup", "ID_CHANGETRACK"), "Morvale Park");
    EXPECT_FALSE(GuiItemFromHandle(UiItem("idd_race_setup", "ID_BIKECHOOSE")) == nullptr);
    EXPECT_TRUE(GuiItemFromHandle(UiItem("idd_race_setup", "ID_BIKECHOOSE"))->hidden);
    EXPECT_EQ(UiCell("idd_host_racesetup", "ID_LIST", 0, 0), "Superbike");
    EXPECT_EQ(UiItemText("idd_host_racesetup", "ID_PRACTICE"), "5 min");
    EXPECT_EQ(UiItemText("idd_host_racesetup", "ID_RACE"), "3 laps");
    EXPECT_FALSE(UiChecked("idd_host_racesetup", "ID_TESTINGDAY"));

    // A testing day instead: Start sends the restart, the server changes its
    // world and the client follows it into the testing day's pit.
    const std::string before = RaceKeys();
    ASSERT_NE(before.find("race_practicelength=5\n"), std::string::npos) << before;
    ASSERT_TRUE(UiClick(&ui_, "idd_host_racesetup", "ID_TESTINGDAY"));
    EXPECT_TRUE(UiChecked("idd_host_racesetup", "ID_TESTINGDAY"));
    ASSERT_TRUE(UiClick(&ui_, "idd_race_setup", "ID_START"));
    // The world change sends the client back to the bike choice, whose
    // start joins again over the same connection.
    ASSERT_TRUE(WaitTop("bike_choose", 120)) << UiTopScreen() << ReadLog(Game());
    UiStep(&ui_, 3);
    EXPECT_EQ(gCliServerData.eventKind, 3);
    ASSERT_TRUE(UiClick(&ui_, "idd_bikechoose", "ID_START"));
    ASSERT_TRUE(WaitTop("testingday_pit", 400)) << UiTopScreen() << ReadLog(Game());
    UiStep(&ui_, 5);
    EXPECT_STREQ(gCliServerData.categories, "Superbike");
    // Administrator mode neither reads nor writes the profile.
    EXPECT_EQ(RaceKeys(), before);

    UiStop(&ui_);
    EXPECT_EQ(Profile().find(kPassword), std::string::npos) << Profile();
    EXPECT_EQ(ReadLog(Game()).find(kPassword), std::string::npos);
    EXPECT_EQ(RaceKeys(), before);
}

} // namespace
