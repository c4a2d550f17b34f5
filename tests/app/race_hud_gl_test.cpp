// A race weekend's practice ridden on screen: a dedicated server on
// loopback, two netload bots riding the demo bike (one line of chat each as
// they enter, after this rider), and the program in this process joining
// through the interface. From the race pit the track button enters the race screen at
// the pit stall; the bots' chat line reaches the log, shows in a chat item
// until it ages out and F5 shows and hides
// the history; a poll the rider starts with a "!" command in the chat input
// shows its panel with his yes; Escape and the pit button come back to the
// pit, still connected.
#include "tests/support/ui_drive.h"

#include "game/multiplayer/cli_client.h"
#include "game/ontrack/osc_race.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

constexpr const char* kSay = "hello from the bots";

class RaceHudTest : public TempFolderTest {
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
    // A dedicated server of the shipped weekend (20 minutes of practice);
    // its address.
    std::string StartServer()
    {
        const std::string server = dir_ + "/server";
        MakeFolder(server);
        std::ofstream(server + "/server.ini") << ReadFile(MORVALE_SOURCE_DIR "/data/server.ini");
        const int port = FreePort();
        server_ = Start(server, {"-dedicated", std::to_string(port), "-log"});
        EXPECT_TRUE(ServerSays("Waiting - ", 60000)) << ReadFile(server + "/out.txt");
        return "127.0.0.1:" + std::to_string(port);
    }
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
    UiDrive ui_;
    pid_t server_ = 0;
    pid_t bots_ = 0;
};

TEST_F(RaceHudTest, PracticeOnTheRaceScreenWithChatAndAPoll)
{
    const std::string address = StartServer();
    ASSERT_FALSE(HasFatalFailure());
    // A user's install: the track's scene (its ambience and models) loads
    // only from the whole folder.
    ASSERT_TRUE(LayOutInstall(Game(), 640, 360));
    ui_.onTrack = true;
    UiStart(&ui_, Game(), UiDefaultProfile() + "[gfx]\ndrawdistance=400\nanisotropic=0\n",
            "-directconnect " + address + " -clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(400);
    while (UiTopScreen() != "multi_pit" && std::chrono::steady_clock::now() < end)
        ASSERT_TRUE(UiStep(&ui_)) << ReadLog(Game());
    ASSERT_EQ(UiTopScreen(), "multi_pit") << ReadLog(Game());
    UiStep(&ui_, 5);
    // Onto the track from the pit stall.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_TOTRACK"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "mtrackm")) << UiTopScreen();
    UiStep(&ui_, 30);
    ASSERT_TRUE(UiVisible("idd_multi_hud"));
    EXPECT_FALSE(UiVisible("test_panel"));
    {
        // The track is drawn behind the HUD: most of the picture is lit.
        int width = 0, height = 0;
        const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
        ASSERT_FALSE(frame.empty());
        size_t lit = 0;
        for (const Rgba& p : frame)
            lit += p.r + p.g + p.b > 60;
        EXPECT_GT(lit, frame.size() / 2) << lit << " of " << frame.size();
    }
    // The bots join now that the track is loaded, so that their line
    // reaches this client on the track and ages there.
    const std::string bots = dir_ + "/bots";
    std::filesystem::create_directory(bots);
    bots_ = Start(bots, {"-bots", "2", "-seconds", "900", "-server", address, "-race", dir_ + "/server", "-say", kSay},
                  false, NETLOAD_EXE);

    // The bots' line is in the log; F5 lists it in the history.
    bool said = false;
    for (int frame = 0; frame < 6000 && !said; ++frame) {
        UiStep(&ui_);
        for (int i = 0; i < gMessageLogState.count && !said; ++i)
            said = std::string(CliLogLine(i)->text) == kSay;
    }
    ASSERT_TRUE(said);

    // The line shows in a chat item and is gone once 5 s of the run clock
    // have passed since it came.
    int lineTime = 0;
    for (int i = 0; i < gMessageLogState.count; ++i)
        if (std::string(CliLogLine(i)->text) == kSay)
            lineTime = CliLogLine(i)->time;
    const auto chatShown = [] {
        for (const char* id : {"ID_CHAT1", "ID_CHAT2", "ID_CHAT3"}) {
            const Control* c = GuiItemFromHandle(UiItem("idd_multi_hud", id));
            if (c && !c->hidden && UiItemText("idd_multi_hud", id).find(kSay) != std::string::npos)
                return true;
        }
        return false;
    };
    UiStep(&ui_);
    ASSERT_TRUE(chatShown());
    for (int frame = 0; frame < 6000 && chatShown(); ++frame)
        UiStep(&ui_);
    EXPECT_FALSE(chatShown());
    EXPECT_GE(gRunMs - lineTime, 5000);
    UiKey(&ui_, SDL_SCANCODE_F5);
    UiStep(&ui_, 3);
    EXPECT_TRUE(UiVisible("IDD_CHAT_HISTORY"));
    UiKey(&ui_, SDL_SCANCODE_F5);
    UiStep(&ui_, 3);
    EXPECT_FALSE(UiVisible("IDD_CHAT_HISTORY"));

    // The chat key opens the input; a "!" command without privileges is a
    // poll, whose panel shows it with no vote yet, then the yes after F2.
    UiKeyHold(&ui_, SDL_SCANCODE_T, true, 4);
    UiKeyHold(&ui_, SDL_SCANCODE_T, false, 2);
    ASSERT_EQ(gRaceHud.chatInputOpen, 1);
    UiText(&ui_, "!start qualify");
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    EXPECT_EQ(gRaceHud.chatInputOpen, 0);
    bool panel = false;
    for (int frame = 0; frame < 300 && !panel; ++frame) {
        UiStep(&ui_);
        panel = UiVisible("IDD_POLL_HUD");
    }
    ASSERT_TRUE(panel);
    EXPECT_EQ(UiItemText("IDD_POLL_HUD", "ID_POLLMESSAGE"), "Start the session: Qualify");
    // The poll's creator has voted yes with it; F2 says yes again.
    UiKey(&ui_, SDL_SCANCODE_F2);
    bool yes = false;
    for (int frame = 0; frame < 120 && !yes; ++frame) {
        UiStep(&ui_);
        yes = UiVisible("IDD_POLL_HUD") && UiItemText("IDD_POLL_HUD", "ID_VOTE") == "Yes";
    }
    EXPECT_TRUE(yes);

    // Escape frees the pointer over the panel; the pit button goes back.
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("test_panel"));
    ASSERT_TRUE(UiClick(&ui_, "test_panel", "ID_TOPIT"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_pit")) << UiTopScreen();
    UiStep(&ui_, 30);
    EXPECT_EQ(UiTopScreen(), "multi_pit");
    EXPECT_FALSE(ServerSays("Disconnection: ", 100)) << ReadFile(dir_ + "/server/out.txt");
}

} // namespace
