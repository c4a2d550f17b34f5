// Hosting through the interface: the host set-up page fills the record the
// hosted start takes; the race set-up done as its page will do it, the bike
// choice starts the in-program server, a netload bot joins it, and in the
// race pit the chat overlay covers the page under it, takes what is typed
// once it opens, carries a line each way (lines typed faster than the frames
// come arrive whole and in order), lists the bot with its ping and kicks it.
#include "tests/support/ui_drive.h"

#include "engine/gui/gui_records.h"
#include "engine/gui/gui_runtime.h"
#include "engine/core/str.h"
#include "engine/net/net.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/shell/screens.h"
#include "game/shell/session_setup.h"
#include "tests/support/temp_folder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class HostingTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        if (bots_ > 0)
            Stop(bots_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    std::string Bots() const { return dir_ + "/bots"; }
    // Steps until done holds, bounded by the wall clock.
    template <typename Done> bool Steps(int seconds, const Done& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            if (!UiStep(&ui_))
                return false;
        return done();
    }
    // The paragraphs of a multi-line edit box.
    static std::vector<std::string> Paragraphs(const std::string& dialog, const std::string& item)
    {
        std::vector<std::string> out;
        const Control* c = GuiItemFromHandle(UiItem(dialog, item));
        if (!c || !c->state)
            return out;
        const EditState& e = static_cast<const EditboxItem*>(c->state)->edit;
        for (int at = 0; e.textBytes && at < e.textLength; at += static_cast<int>(out.back().size()) + 1)
            out.emplace_back(e.textBytes + at);
        return out;
    }
    static bool Holds(const std::vector<std::string>& lines, const std::string& line)
    {
        for (const std::string& l : lines)
            if (l == line)
                return true;
        return false;
    }
    // Pushes the keys of the lines, Enter after each, keysPerFrame presses
    // with their releases (a character's with its text) between two frames.
    void TypeFast(const std::vector<std::string>& lines, int keysPerFrame)
    {
        int pushed = 0;
        const auto key = [&](SDL_Scancode code, const char* text) {
            SDL_Event e{};
            e.key.keysym.scancode = code;
            e.key.keysym.sym = SDL_GetKeyFromScancode(code);
            e.type = SDL_KEYDOWN;
            e.key.state = SDL_PRESSED;
            SDL_PushEvent(&e);
            if (text) {
                SDL_Event t{};
                t.type = SDL_TEXTINPUT;
                SDL_strlcpy(t.text.text, text, sizeof t.text.text);
                SDL_PushEvent(&t);
            }
            e.type = SDL_KEYUP;
            e.key.state = SDL_RELEASED;
            SDL_PushEvent(&e);
            if (++pushed % keysPerFrame == 0)
                UiStep(&ui_);
        };
        for (const std::string& line : lines) {
            for (const char c : line) {
                const char text[2] = {c, '\0'};
                key(SDL_GetScancodeFromKey(static_cast<SDL_Keycode>(c)), text);
            }
            key(SDL_SCANCODE_RETURN, nullptr);
        }
        UiStep(&ui_, 2);
    }
    // The texts the bot heard that hold the mark, in order.
    std::vector<std::string> Heard(const std::string& mark) const
    {
        std::vector<std::string> out;
        const std::string log = ReadFile(Bots() + "/out.txt");
        for (size_t at = log.find(" heard "); at != std::string::npos; at = log.find(" heard ", at + 1)) {
            const size_t end = log.find('\n', at);
            if (end == std::string::npos)
                break;
            const std::string line = log.substr(at, end - at);
            // "heard <id>: <name>: <text>"
            const size_t text = line.rfind(": ");
            if (text != std::string::npos && line.find(mark, text) != std::string::npos)
                out.push_back(line.substr(text + 2));
        }
        return out;
    }
    // A dialog's rectangle (UI units) compared with its golden picture.
    void CompareDialog(float x1, float y1, float x2, float y2, const std::string& name)
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        UiToWindow(x1, y1, &left, &top);
        UiToWindow(x2, y2, &right, &bottom);
        UiCompareRect(&ui_, left, top, right - left, bottom - top, name);
    }
    UiDrive ui_;
    pid_t bots_ = 0;
};

TEST_F(HostingTest, AHostedEventTakesABotWhoseChatGoesBothWaysAndWhoIsKicked)
{
    UiStart(&ui_, Game(), UiDefaultProfile("", "") + "[gfx]\nanisotropic=0\n");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    // The server browser's Host button leads here.
    ASSERT_EQ(GamScreenGoTo("home/hostsetup", 0), 0);
    ASSERT_TRUE(UiWaitScreen(&ui_, "hostsetup")) << UiTopScreen();
    UiStep(&ui_, 3);
    EXPECT_EQ(UiItemText("idd_host_setup", "ID_SESSIONNAME"), "unnamedSession");
    EXPECT_EQ(UiItemText("idd_host_setup", "ID_BANDWIDTH"), "Medium");
    EXPECT_EQ(UiItemText("idd_host_setup", "ID_MAXPING"), "--");
    CompareDialog(0.22f, 0.12f, 0.78f, 0.88f, "hosting_setup");

    ASSERT_TRUE(UiClick(&ui_, "idd_host_setup", "ID_LOCATION"));
    UiText(&ui_, "Lisbon");
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_host_setup", "ID_MAXCLIENT", false));
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_host_setup", "ID_BANDWIDTH", true));
    ASSERT_TRUE(UiClickSpin(&ui_, "idd_host_setup", "ID_MAXPING", true));
    UiStep(&ui_, 2);
    EXPECT_EQ(UiItemText("idd_host_setup", "ID_MAXCLIENT"), "23");
    EXPECT_EQ(UiItemText("idd_host_setup", "ID_BANDWIDTH"), "High");
    EXPECT_EQ(UiItemText("idd_host_setup", "ID_MAXPING"), "50");
    ASSERT_TRUE(UiClick(&ui_, "idd_host_setup", "ID_CONTINUE"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multi_racesetup")) << UiTopScreen();
    const HostSettings& h = gHostSettings;
    EXPECT_STREQ(h.sessionName, "unnamedSession");
    EXPECT_STREQ(h.location, "Lisbon");
    EXPECT_EQ(h.maxClients, 23);
    EXPECT_EQ(h.bandwidth, 192);
    EXPECT_EQ(h.maxPing, 50);
    EXPECT_EQ(h.passwordFlag, 0);
    EXPECT_EQ(h.pollsDisabled, 1);
    // A ping limit would eject a bot that stalls the test's frames.
    gHostSettings.maxPing = 0;

    // The race set-up as its page will leave it: a weekend on the demo
    // circuit, then the bike choice in its hosting mode.
    EventSettings& s = gSessionSetup;
    s = EventSettings{};
    StrCopy(s.eventName, sizeof s.eventName, "Club Night");
    StrCopy(s.trackId, sizeof s.trackId, "morvalepark");
    s.realisticWeather = 1;
    s.fixedTemperature = 20;
    s.eventKind = EVENT_RACE_WEEKEND;
    s.practiceMinutes = 20;
    s.qualifyMinutes = 10;
    s.warmupMinutes = 5;
    s.raceLength = 3;
    s.raceLengthInLaps = 1;
    ASSERT_EQ(GamScreenGoTo("home/bike_choose", BIKE_CHOICE_HOST), 0);
    ASSERT_TRUE(UiWaitScreen(&ui_, "bike_choose")) << UiTopScreen();
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiClick(&ui_, "idd_bikechoose", "ID_START"));
    ASSERT_TRUE(Steps(400, [] { return UiTopScreen() == "multi_pit"; })) << UiTopScreen() << ReadLog(Game());
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_chatswitch"));
    EXPECT_FALSE(UiVisible("idd_chat"));
    CompareDialog(0.905f, 0.056f, 0.975f, 0.1f, "hosting_chatswitch");
    // The window over the log as the host's own arrival left it; the typed
    // line's box below, whose caret blinks, stays out of the picture.
    ASSERT_TRUE(UiClick(&ui_, "idd_chatswitch", "ID_CHAT"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_chat"));
    CompareDialog(0.02f, 0.4f, 0.5f, 0.815f, "hosting_chat");
    ASSERT_TRUE(UiClick(&ui_, "idd_chatswitch", "ID_CHAT"));
    UiStep(&ui_, 2);
    EXPECT_FALSE(UiVisible("idd_chat"));

    // A bot of the race game joins and greets.
    std::filesystem::create_directory(Bots());
    bots_ = Start(Bots(),
                  {"-bots", "1", "-seconds", "600", "-server", "127.0.0.1:" + std::to_string(NET_BASE_PORT + 10),
                   "-race", Game(), "-say", "Hello host"},
                  false, NETLOAD_EXE);
    const auto botId = [] {
        for (const ClientListEntry& c : gClientList)
            if (c.inUse && std::string(c.name) == "Bot 0")
                return c.clientId;
        return 0;
    };
    ASSERT_TRUE(Steps(300, [&] { return botId() != 0; })) << ReadFile(Bots() + "/out.txt") << ReadLog(Game());

    // The switch opens the window, which shows the bot's line.
    ASSERT_TRUE(UiClick(&ui_, "idd_chatswitch", "ID_CHAT"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_chat"));
    EXPECT_TRUE(UiVisible("idd_clients"));
    EXPECT_TRUE(Steps(120, [] { return Holds(Paragraphs("idd_chat", "ID_CHATTABLE"), "Hello host"); }))
        << ReadFile(Bots() + "/out.txt");
    EXPECT_TRUE(Holds(Paragraphs("idd_chat", "ID_CHATTABLE"), " > Bot 0:"));

    // The window and the client list cover the Event page under them: no
    // strip of it shows between the two.
    {
        int width = 0, height = 0, left = 0, top = 0, right = 0, bottom = 0;
        const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
        ASSERT_FALSE(frame.empty());
        UiToWindow(0.49f, 0.42f, &left, &top);
        UiToWindow(0.53f, 0.88f, &right, &bottom);
        int uncovered = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                const Rgba& p = frame[static_cast<size_t>(y) * width + x];
                uncovered += std::abs(p.r - 14) + std::abs(p.g - 18) + std::abs(p.b - 24) > 12;
            }
        const Rgba& mid = frame[static_cast<size_t>((top + bottom) / 2) * width + (left + right) / 2];
        EXPECT_EQ(uncovered, 0) << "of " << (right - left) * (bottom - top) << "; " << int(mid.r) << " " << int(mid.g)
                                << " " << int(mid.b);
        std::filesystem::create_directories(MORVALE_BINARY_DIR "/ui_drive");
        std::filesystem::copy_file(Game() + "/uishots/screen000.tga",
                                   MORVALE_BINARY_DIR "/ui_drive/hosting_chat_over_event.tga",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    // A line typed as soon as the window is open, with no click into its
    // field, reaches the bot.
    UiText(&ui_, "Welcome to the grid");
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    EXPECT_TRUE(Steps(60, [&] {
        return ReadFile(Bots() + "/out.txt").find("heard") != std::string::npos &&
               ReadFile(Bots() + "/out.txt").find(": Welcome to the grid") != std::string::npos;
    })) << ReadFile(Bots() + "/out.txt");
    EXPECT_EQ(UiItemText("idd_chat", "ID_CHATTEXT"), "");

    // Typed faster than the frames come (a key and an Enter a frame, as at
    // 40 ms a key and 18 frames a second; a dozen keys a frame, as at 5 ms):
    // each line arrives whole and on its own, in the order typed.
    for (const int keysPerFrame : {2, 12}) {
        const std::string mark = "k" + std::to_string(keysPerFrame) + "/";
        const std::vector<std::string> lines = {mark + "d40g0n1", mark + "g0n2d4", mark + "third"};
        TypeFast(lines, keysPerFrame);
        std::vector<std::string> heard;
        EXPECT_TRUE(Steps(60, [&] {
            heard = Heard(mark);
            return heard.size() >= lines.size();
        })) << ReadFile(Bots() + "/out.txt");
        EXPECT_EQ(heard, lines) << ReadFile(Bots() + "/out.txt");
        EXPECT_EQ(UiItemText("idd_chat", "ID_CHATTEXT"), "");
        // The server's chat allowance refills between the two.
        Steps(2, [] { return false; });
    }

    // The bot is listed with its ping once synchronised; Kick removes it.
    const int id = botId();
    EXPECT_TRUE(Steps(60, [] {
        const std::string ping = UiCell("idd_clients", "ID_LIST", 0, 2);
        return UiCell("idd_clients", "ID_LIST", 0, 1) == "Bot 0" && !ping.empty() &&
               ping.find_first_not_of("0123456789") == std::string::npos;
    })) << UiCell("idd_clients", "ID_LIST", 0, 2);
    ASSERT_TRUE(UiClickRow(&ui_, "idd_clients", "ID_LIST", 0));
    // The setup chooser over the pit: this profile has no setups to offer.
    ASSERT_TRUE(UiClick(&ui_, "idd_clients", "ID_SETUPSHARE"));
    UiStep(&ui_, 2);
    ASSERT_TRUE(UiVisible("idd_setupshare"));
    CompareDialog(0.3f, 0.22f, 0.7f, 0.78f, "hosting_setupshare");
    ASSERT_TRUE(UiClick(&ui_, "idd_setupshare", "ID_CANCEL"));
    UiStep(&ui_, 2);
    EXPECT_FALSE(UiVisible("idd_setupshare"));
    ASSERT_TRUE(UiClick(&ui_, "idd_clients", "ID_KICK"));
    EXPECT_TRUE(Steps(60, [&] { return CliFindListed(id) == nullptr; })) << ReadFile(Bots() + "/out.txt");
    UiStep(&ui_, 3);
    EXPECT_EQ(UiCell("idd_clients", "ID_LIST", 0, 1), "");
}

} // namespace
