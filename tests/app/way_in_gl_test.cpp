// The way in, driven as a user drives it: the splash of a fresh profile, and
// the testing set-up screen from the main menu to the time-trial pit with
// the conditions chosen there; and the start refused while another program
// holds the in-program server's port.
#include "tests/support/ui_drive.h"

#include "engine/gui/gui_runtime.h"
#include "engine/net/net.h"
#include "game/shell/session_setup.h"
#include "tests/support/temp_folder.h"

#include <netinet/in.h>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

namespace {

class WayInTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        if (held_ >= 0)
            close(held_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    // A UDP socket on the port the in-program server takes: the network
    // layer's base port + 10.
    void HoldServerPort()
    {
        held_ = socket(AF_INET, SOCK_DGRAM, 0);
        ASSERT_GE(held_, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(NET_BASE_PORT + 10);
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        // Another program holding it already serves as well.
        if (bind(held_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            ASSERT_EQ(errno, EADDRINUSE) << "port " << NET_BASE_PORT + 10;
        }
    }
    // Waits, bounded, while another test program of this machine holds the
    // server's port; true once it is free.
    static bool WaitForServerPort()
    {
        for (int waited = 0; waited < 600; ++waited) {
            const int s = socket(AF_INET, SOCK_DGRAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_port = htons(NET_BASE_PORT + 10);
            a.sin_addr.s_addr = htonl(INADDR_ANY);
            const bool free = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
            if (s >= 0)
                close(s);
            if (free)
                return true;
            sleep(1);
        }
        return false;
    }
    void ToTestingSetup()
    {
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
        ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_TESTING"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "testing_setup")) << UiTopScreen();
        UiStep(&ui_, 3);
    }
    UiDrive ui_;
    int held_ = -1;
};

std::string FreshProfile()
{
    return "[info]\nname=Tester\nrace_number=7\n[misc]\nskip_intro=0\n[guide]\nprofiles=1\nsettings=1\n";
}

TEST_F(WayInTest, TheSplashShowsWithoutPointerUntilItsTimeOrEscape)
{
    ui_.frameMs = 30;
    UiStart(&ui_, Game(), FreshProfile());
    ASSERT_FALSE(HasFatalFailure());
    UiStep(&ui_, 3);
    ASSERT_EQ(UiTopScreen(), "splash");
    EXPECT_TRUE(UiVisible("IDD_SPLASH"));
    EXPECT_EQ(gGuiFrame.pointerOff, 1);
    // The program's name over the gradient, the width of the screen.
    UiCompareRect(&ui_, 0, 200, 1280, 260, "splash");
    // Three seconds of game clock: 100 frames of 30 ms.
    int frames = 5;
    while (UiTopScreen() == "splash" && frames < 400) {
        UiStep(&ui_);
        frames++;
    }
    EXPECT_EQ(UiTopScreen(), "main_menu");
    EXPECT_GE(frames * 30, 3000);
    EXPECT_LE(frames * 30, 3000 + 8 * 30);
    EXPECT_EQ(gGuiFrame.pointerOff, 0);
    // The set-up screen's Back comes to the main menu, never the splash.
    ToTestingSetup();
    ASSERT_TRUE(UiClick(&ui_, "idd_testing_setup", "ID_BACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu", 10)) << UiTopScreen();
    UiStop(&ui_);

    // A second run: Escape skips the splash at once.
    ui_ = UiDrive{};
    ui_.frameMs = 30;
    UiStart(&ui_, Game(), FreshProfile());
    ASSERT_FALSE(HasFatalFailure());
    UiStep(&ui_, 3);
    ASSERT_EQ(UiTopScreen(), "splash");
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 2);
    EXPECT_EQ(UiTopScreen(), "main_menu");
    EXPECT_EQ(gGuiFrame.pointerOff, 0);
}

TEST_F(WayInTest, TheTestingSetupStartsARideAloneInTheChosenConditions)
{
    UiStart(&ui_, Game());
    ASSERT_FALSE(HasFatalFailure());
    ToTestingSetup();
    ASSERT_TRUE(UiVisible("idd_testing_setup"));
    ASSERT_TRUE(UiVisible("idd_track_image"));
    ASSERT_TRUE(UiVisible("idd_testing_set"));
    EXPECT_EQ(UiPullText("idd_testing_setup", "ID_CHANGETRACK"), "Morvale Park");
    EXPECT_EQ(UiPullText("idd_testing_setup", "ID_CATEGORY"), "--------");
    // The picture fills its bitmap: many colours where the plain sprite has few.
    int width = 0, height = 0;
    const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
    ASSERT_EQ(width, 1280);
    std::set<uint32_t> colours;
    for (int y = 150; y < 360; y += 3)
        for (int x = 720; x < 1210; x += 3) {
            const Rgba& p = frame[static_cast<size_t>(y) * width + x];
            colours.insert(static_cast<uint32_t>(p.r) << 16 | p.g << 8 | p.b);
        }
    EXPECT_GT(colours.size(), 50u);
    // The set-up panel with the bike choice's guide, and the conditions.
    UiCompareRect(&ui_, 25, 28, 616, 404, "testing_setup");
    UiCompareRect(&ui_, 25, 446, 1230, 246, "testing_conditions");

    // The information button opens the modal track information.
    ASSERT_TRUE(UiClick(&ui_, "idd_track_image", "ID_TRACK_INFO"));
    EXPECT_TRUE(UiVisible("idd_track_info"));
    ASSERT_TRUE(UiClick(&ui_, "idd_track_info", "ID_CLOSE"));
    EXPECT_FALSE(UiVisible("idd_track_info"));

    // Fixed weather: rain moves the slider to its end.
    ASSERT_TRUE(UiClick(&ui_, "idd_testing_set", "ID_REALISTIC"));
    EXPECT_FALSE(UiChecked("idd_testing_set", "ID_REALISTIC"));
    for (int i = 0; i < 2; ++i)
        ASSERT_TRUE(UiClickSpin(&ui_, "idd_testing_set", "ID_CONDITIONS", true));
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(UiClickSpin(&ui_, "idd_testing_set", "ID_TEMPERATURE", true));
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_testing_set", "ID_WINDDIRECTION", true));
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_testing_set", "ID_WINDSPEED", true));
    UiStep(&ui_, 2);
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_CONDITIONS"), "Rainy");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_TEMPERATURE"), "23 C");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_TRACKCONDITIONSLABEL"), "100% wet");
    const Control* slider = GuiItemFromHandle(UiItem("idd_testing_set", "ID_TRACKCONDITIONS"));
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(static_cast<const SliderItem*>(slider->state)->slider.value, 100);

    // The bike choice and back keep every value.
    ASSERT_TRUE(UiClick(&ui_, "idd_testing_setup", "ID_BIKECHOOSE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "bike_choose")) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "idd_bikechoose", "ID_BACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "testing_setup")) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiChecked("idd_testing_set", "ID_REALISTIC"));
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_CONDITIONS"), "Rainy");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_TEMPERATURE"), "23 C");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_WINDDIRECTION"), "NE");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_WINDSPEED"), "3 km/h");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_TRACKCONDITIONSLABEL"), "100% wet");

    // Start: through the connection page into the time-trial pit, whose
    // weather line shows the conditions chosen.
    ASSERT_TRUE(WaitForServerPort());
    ASSERT_TRUE(UiClick(&ui_, "idd_testing_setup", "ID_START"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 3000)) << UiTopScreen() << ReadLog(Game());
    UiStep(&ui_, 5);
    const std::string weather = UiItemText("testing_pit", "ID_WEATHER");
    EXPECT_EQ(weather.rfind("Rainy, Air: 23 C", 0), 0u) << weather;
    EXPECT_NE(weather.find("3 km/h NE"), std::string::npos) << weather;
    EXPECT_EQ(gSessionSetup.eventKind, 0);

    // The pit's exit comes back to the main menu.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_testingexit"));
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu", 600)) << UiTopScreen();
    const std::string profile = ReadFile(Game() + "/profiles/Tester/profile.ini");
    for (const char* line :
         {"testing_track=morvalepark\n", "weather_realistic=0\n", "weather_conditions=2\n", "temperature=23\n",
          "wind_direction=1\n", "wind_speed=1\n", "track_conditions=1", "testing_bikechoose=1\n"})
        EXPECT_NE(profile.find(line), std::string::npos) << line << profile;
    UiStop(&ui_);

    // A new start offers the same again.
    ui_ = UiDrive{};
    UiStart(&ui_, Game(), profile);
    ASSERT_FALSE(HasFatalFailure());
    ToTestingSetup();
    EXPECT_FALSE(UiChecked("idd_testing_set", "ID_REALISTIC"));
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_CONDITIONS"), "Rainy");
    EXPECT_EQ(UiItemText("idd_testing_set", "ID_TEMPERATURE"), "23 C");
}

TEST_F(WayInTest, AHeldServerPortKeepsTheSetupAndFailsTheTestingStart)
{
    HoldServerPort();
    ASSERT_FALSE(HasFatalFailure());
    UiStart(&ui_, Game());
    ASSERT_FALSE(HasFatalFailure());
    ToTestingSetup();
    EXPECT_EQ(UiItemText("idd_testing_setup", "ID_MESSAGE"), "");
    ASSERT_TRUE(UiClick(&ui_, "idd_testing_setup", "ID_START"));
    UiStep(&ui_, 10);
    EXPECT_EQ(UiTopScreen(), "testing_setup");
    EXPECT_EQ(UiItemText("idd_testing_setup", "ID_MESSAGE"), "The server could not start: its port may be in use");
    UiStop(&ui_);

    // "-testing" as a program: it ends at once with 1, saying why.
    std::filesystem::copy_file(MORVALE_SOURCE_DIR "/data/testing.ini", Game() + "/testing.ini");
    const pid_t pid = Start(Game(), {"-testing", "-log"});
    int status = -1;
    for (int waited = 0; waited < 60000; waited += 100) {
        if (waitpid(pid, &status, WNOHANG) == pid)
            break;
        usleep(100 * 1000);
    }
    if (!WIFEXITED(status)) {
        Stop(pid);
        FAIL() << "the program did not end";
    }
    EXPECT_EQ(WEXITSTATUS(status), 1) << ReadFile(Game() + "/out.txt");
    EXPECT_NE(ReadLog(Game()).find("the in-program server did not start"), std::string::npos)
        << ReadLog(Game()) << ReadFile(Game() + "/out.txt");
}

} // namespace
