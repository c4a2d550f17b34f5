// The server browser through the interface: a master server double lists
// two dedicated servers (one asks for a password) that run on the ports the
// LAN search broadcasts to; the program in this process finds both on the
// world and the local tab, shows a server's information, joins the open one
// and, after a refused password, the locked one into the race pit.
#include "tests/support/ui_drive.h"
#include "tests/support/ui_texts.h"

#include "engine/net/net_master.h"
#include "game/multiplayer/brw_browser.h"
#include "game/shell/screens.h"

#include "tests/support/temp_folder.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// The LAN search's own socket takes the base port + 10; it broadcasts to
// that port and the three above it.
constexpr int kLanPort = 54310;

class BrowserTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        for (pid_t pid : children_)
            Stop(pid);
        TempFolderTest::TearDown();
    }
    // The master double's port, 0 when it did not start; a silent one takes
    // everything and answers nothing.
    int StartMaster(bool silent = false)
    {
        const std::string dir = dir_ + "/master";
        std::filesystem::create_directories(dir);
        std::vector<std::string> args = {"-port", "0", "-seconds", "900"};
        if (silent)
            args.push_back("-silent");
        children_.push_back(Start(dir, args, false, MASTER_DOUBLE_EXE));
        const std::string said = "listening on port ";
        for (int waited = 0; waited < 10000; waited += 100) {
            const std::string out = ReadFile(dir + "/out.txt");
            if (const size_t at = out.find(said); at != std::string::npos)
                return std::atoi(out.c_str() + at + said.size());
            usleep(100 * 1000);
        }
        return 0;
    }
    // A program folder that reports to the master double.
    void MakeReportingFolder(const std::string& dir, int masterPort)
    {
        MakeFolder(dir);
        std::ofstream(dir + "/morvale.ini", std::ios::app) << "\n[master]\nserver=127.0.0.1:" << masterPort << "\n";
    }
    void StartServer(const std::string& name, int port, const std::string& password, int masterPort)
    {
        const std::string dir = dir_ + "/" + std::to_string(port);
        MakeReportingFolder(dir, masterPort);
        std::string ini = ReadFile(MORVALE_SOURCE_DIR "/data/server.ini");
        // The first name and password are the connection's.
        const size_t named = ini.find("\nname=Morvale Park Weekend\n");
        ASSERT_NE(named, std::string::npos);
        ini.replace(named, 27, "\nname=" + name + "\n");
        const size_t locked = ini.find("\npassword=\n");
        ASSERT_NE(locked, std::string::npos);
        ini.replace(locked, 11, "\npassword=" + password + "\n");
        std::ofstream(dir + "/server.ini") << ini;
        children_.push_back(Start(dir, {"-dedicated", std::to_string(port), "-log"}));
        bool waiting = false;
        for (int waited = 0; waited < 60000 && !waiting; waited += 100) {
            waiting = ReadFile(dir + "/out.txt").find("Waiting - ") != std::string::npos;
            usleep(100 * 1000);
        }
        ASSERT_TRUE(waiting) << ReadFile(dir + "/out.txt");
    }
    // The row of the list whose server is named so, -1 when none.
    static int RowOf(const std::string& dialog, const std::string& name)
    {
        const ListState* l = UiList(dialog, "ID_SESSIONLIST");
        for (int row = 0; l && row < l->rowCount; ++row)
            if (UiCell(dialog, "ID_SESSIONLIST", row, 0) == name)
                return row;
        return -1;
    }
    // Steps until both servers are rows of the list (with their pings when
    // pinged is set), at most frames.
    bool WaitForBoth(const std::string& dialog, bool pinged, int frames)
    {
        for (int frame = 0; frame < frames; ++frame) {
            const int open = RowOf(dialog, "Open Club"), locked = RowOf(dialog, "Locked Club");
            if (open >= 0 && locked >= 0 &&
                (!pinged || (UiCell(dialog, "ID_SESSIONLIST", open, 10) != "---" &&
                             UiCell(dialog, "ID_SESSIONLIST", locked, 10) != "---")))
                return true;
            UiStep(&ui_);
            usleep(5 * 1000);
        }
        return false;
    }
    // What a list shows, for a failure message.
    static std::string Rows(const std::string& dialog)
    {
        std::string rows;
        const ListState* l = UiList(dialog, "ID_SESSIONLIST");
        for (int row = 0; l && row < l->rowCount; ++row) {
            for (int column = 0; column < 12; ++column)
                rows += UiCell(dialog, "ID_SESSIONLIST", row, column) + "|";
            rows += "\n";
        }
        return rows;
    }
    // A dialog's rectangle (UI units) compared with its golden picture.
    void CompareDialog(float x1, float y1, float x2, float y2, const std::string& name)
    {
        int left = 0, top = 0, right = 0, bottom = 0;
        UiToWindow(x1, y1, &left, &top);
        UiToWindow(x2, y2, &right, &bottom);
        UiCompareRect(&ui_, left, top, right - left, bottom - top, name);
    }
    // The list dialog's area of the next frame, kept in the build folder for
    // a look.
    void KeepPicture(const std::string& name)
    {
        int width = 0, height = 0, x0 = 0, y0 = 0, x1 = 0, y1 = 0;
        const std::vector<Rgba> frame = UiScreenshot(&ui_, &width, &height);
        ASSERT_FALSE(frame.empty());
        UiToWindow(0.02f, 0.12f, &x0, &y0);
        UiToWindow(0.98f, 0.89f, &x1, &y1);
        std::vector<Rgba> rect;
        for (int r = y1 - 1; r >= y0; --r)
            for (int c = x0; c < x1; ++c)
                rect.push_back(frame[static_cast<size_t>(r) * width + c]);
        golden::WriteTga(MORVALE_BINARY_DIR "/" + name + ".tga", rect, x1 - x0, y1 - y0);
    }
    // The server's name on the list's first shown row.
    static std::string FirstShown(const std::string& dialog)
    {
        const ListState* l = UiList(dialog, "ID_SESSIONLIST");
        return l && l->rowCount > 0 ? UiCell(dialog, "ID_SESSIONLIST", l->order[0], 0) : "";
    }
    // Opens the browser on a program folder reporting to the master double
    // (with no master server set for a port of 0).
    void OpenBrowser(const std::string& game, int masterPort,
                     const std::string& profile = UiDefaultProfile("bikeid=demo1000\n"))
    {
        if (masterPort > 0)
            MakeReportingFolder(game, masterPort);
        UiStart(&ui_, game, profile, "-clientport " + std::to_string(FreePort()) + " -log");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
        ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_MULTIPLAYER"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "multisetup"));
        UiStep(&ui_, 5);
    }
    // Steps until the top screen is the one named, at most seconds long; the
    // screens passed on the way are noted in seen.
    bool WaitTop(const std::string& screen, int seconds, std::vector<std::string>* seen)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (UiTopScreen() != screen && std::chrono::steady_clock::now() < end) {
            if (seen && (seen->empty() || seen->back() != UiTopScreen()))
                seen->push_back(UiTopScreen());
            if (!UiStep(&ui_))
                return false;
        }
        return UiTopScreen() == screen;
    }
    // Steps until a dialog item shows text, at most seconds long.
    bool WaitText(const std::string& dialog, const std::string& item, const std::string& text, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (UiItemText(dialog, item) != text && std::chrono::steady_clock::now() < end)
            if (!UiStep(&ui_))
                return false;
        return UiItemText(dialog, item) == text;
    }
    // Waits until the world list holds both servers, then selects the named
    // one and presses Join.
    bool JoinFromWorldList(const std::string& name)
    {
        return WaitForBoth("idd_multi_world", false, 600) &&
               UiClickRow(&ui_, "idd_multi_world", "ID_SESSIONLIST", RowOf("idd_multi_world", name)) &&
               UiClick(&ui_, "idd_server_browser", "ID_JOIN");
    }
    // Join on the locked server, up to its password page.
    bool JoinLocked() { return JoinFromWorldList("Locked Club") && UiWaitScreen(&ui_, "password") && UiStep(&ui_, 5); }
    // Clicks the field, types and clicks OK.
    bool GivePassword(const std::string& password)
    {
        if (!UiClick(&ui_, "idd_password", "ID_PASSWORD"))
            return false;
        UiText(&ui_, password);
        return UiClick(&ui_, "idd_password", "ID_OK");
    }
    // Types as the page comes up, with no click, and ends with Enter.
    void TypePassword(const std::string& password)
    {
        UiText(&ui_, password);
        UiKeyTap(&ui_, SDL_SCANCODE_RETURN);
    }
    // The first of 54311 to 54313 free on this machine, 0 when none is.
    static int FreeLanPort()
    {
        for (int p = kLanPort + 1; p <= kLanPort + 3; ++p)
            if (PortFree(p))
                return p;
        return 0;
    }
    static bool PortFree(int p)
    {
        const int s = socket(AF_INET6, SOCK_DGRAM, 0);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_port = htons(static_cast<uint16_t>(p));
        a.sin6_addr = in6addr_any;
        const bool free = s >= 0 && bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
        if (s >= 0)
            close(s);
        return free;
    }
    // Steps until the LAN list holds a row of each name, searching again
    // whenever a search ended, at most seconds long.
    bool WaitLanRows(const std::vector<std::string>& names, int seconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        const auto all = [&] {
            return std::all_of(names.begin(), names.end(),
                               [](const std::string& n) { return RowOf("idd_multi_lan", n) >= 0; });
        };
        while (!all() && std::chrono::steady_clock::now() < end) {
            if (!UiStep(&ui_))
                return false;
            const Control* refresh = GuiItemFromHandle(UiItem("idd_multi_lan", "ID_REFRESHLIST"));
            if (refresh && !refresh->disabled)
                UiClick(&ui_, "idd_multi_lan", "ID_REFRESHLIST");
            usleep(20 * 1000);
        }
        return all();
    }
    // The first-run guide, when one shows, lies over neither the LAN list's
    // titles nor any row it shows.
    static void ExpectGuideClearOfTheList(const std::string& name)
    {
        Rect guide{};
        if (GuiGetGuideRect(&guide) != 0)
            return;
        const ListState* l = UiList("idd_multi_lan", "ID_SESSIONLIST");
        ASSERT_NE(l, nullptr);
        const auto over = [&](float y1, float y2) {
            return l->area.x1 < guide.x2 && guide.x1 < l->area.x2 && y1 < guide.y2 && guide.y1 < y2;
        };
        EXPECT_FALSE(over(l->area.y1, l->area.y1 + l->sortBarHeight))
            << name << ": the titles, guide " << guide.y1 << ".." << guide.y2;
        const float top = l->area.y1 + l->sortBarHeight;
        for (int shown = 0; shown < l->rowsFloor && l->firstRow + shown < l->rowCount; ++shown)
            EXPECT_FALSE(
                over(top + l->spacing * static_cast<float>(shown), top + l->spacing * static_cast<float>(shown + 1)))
                << name << ": row " << shown << ", guide " << guide.y1 << ".." << guide.y2;
    }
    UiDrive ui_;
    std::vector<pid_t> children_;
};

TEST_F(BrowserTest, BothServersAreListedAndJoinedTheLockedOneWithItsPassword)
{
    const int masterPort = StartMaster();
    ASSERT_GT(masterPort, 0) << ReadFile(dir_ + "/master/out.txt");
    StartServer("Open Club", kLanPort + 1, "", masterPort);
    ASSERT_FALSE(HasFatalFailure());
    StartServer("Locked Club", kLanPort + 2, "secret", masterPort);
    ASSERT_FALSE(HasFatalFailure());

    // The list is asked for when the tab opens: both must have reported by then.
    bool reported = false;
    for (int waited = 0; waited < 60000 && !reported; waited += 100) {
        const std::string out = ReadFile(dir_ + "/master/out.txt");
        reported = out.find("\"Open Club\"") != std::string::npos && out.find("\"Locked Club\"") != std::string::npos;
        usleep(100 * 1000);
    }
    ASSERT_TRUE(reported) << ReadFile(dir_ + "/master/out.txt");

    const std::string game = dir_ + "/game";
    OpenBrowser(game, masterPort);
    ASSERT_FALSE(HasFatalFailure());

    // The world tab is the first: the master lists both, and the list pings
    // them.
    ASSERT_TRUE(UiVisible("idd_multi_world"));
    ASSERT_TRUE(WaitForBoth("idd_multi_world", true, 3000))
        << "listing " << MstIsListing() << " masters " << MstGetAddressCount() << "\n"
        << Rows("idd_multi_world") << ReadFile(dir_ + "/master/out.txt") << ReadLog(game);
    const int locked = RowOf("idd_multi_world", "Locked Club");
    EXPECT_EQ(UiCell("idd_multi_world", "ID_SESSIONLIST", locked, 2), "+");
    EXPECT_EQ(UiCell("idd_multi_world", "ID_SESSIONLIST", locked, 1), "+");
    EXPECT_EQ(UiCell("idd_multi_world", "ID_SESSIONLIST", RowOf("idd_multi_world", "Open Club"), 2), "");

    // The filter keeps the names that hold its text.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_world", "ID_FILTER"));
    UiText(&ui_, "lock");
    UiStep(&ui_, 5);
    EXPECT_EQ(UiList("idd_multi_world", "ID_SESSIONLIST")->rowCount, 1);
    for (int i = 0; i < 4; ++i)
        UiKey(&ui_, SDL_SCANCODE_BACKSPACE);
    ASSERT_TRUE(WaitForBoth("idd_multi_world", false, 50));

    // The tab bar, the buttons and the list's own controls as drawn, with the
    // pointer in the corner so that no tip shows, whatever the frame rate.
    int cornerX = 0, cornerY = 0;
    UiToWindow(0.995f, 0.995f, &cornerX, &cornerY);
    UiPushMouse(SDL_MOUSEMOTION, cornerX, cornerY);
    UiStep(&ui_, 5);
    CompareDialog(0.02f, 0.02f, 0.98f, 0.11f, "browser_tabs");
    CompareDialog(0.02f, 0.9f, 0.98f, 0.98f, "browser_buttons");
    CompareDialog(0.02f, 0.74f, 0.98f, 0.89f, "browser_world_filters");

    // A title click sorts by that column, a second one turns the order round;
    // riders sort the most first.
    ASSERT_TRUE(UiClickSortBar(&ui_, "idd_multi_world", "ID_SESSIONLIST", 0));
    EXPECT_EQ(FirstShown("idd_multi_world"), "Locked Club");
    ASSERT_TRUE(UiClickSortBar(&ui_, "idd_multi_world", "ID_SESSIONLIST", 0));
    EXPECT_EQ(FirstShown("idd_multi_world"), "Open Club");
    ASSERT_TRUE(UiClickSortBar(&ui_, "idd_multi_world", "ID_SESSIONLIST", 3));
    EXPECT_EQ(UiList("idd_multi_world", "ID_SESSIONLIST")->descending, 1);

    // The information dialog shows the session the server runs.
    ASSERT_TRUE(UiClickRow(&ui_, "idd_multi_world", "ID_SESSIONLIST", RowOf("idd_multi_world", "Locked Club")));
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_world", "ID_SERVERINFO"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_serverinfo"));
    EXPECT_EQ(UiItemText("idd_serverinfo", "ID_NAME"), "Locked Club");
    EXPECT_EQ(UiItemText("idd_serverinfo", "ID_CATEGORY"), "Open");
    EXPECT_NE(UiItemText("idd_serverinfo", "ID_TRACK").find("Morvale"), std::string::npos)
        << UiItemText("idd_serverinfo", "ID_TRACK");
    CompareDialog(0.19f, 0.12f, 0.81f, 0.89f, "browser_serverinfo");
    ASSERT_TRUE(UiClick(&ui_, "idd_serverinfo", "ID_CLOSE"));
    UiStep(&ui_, 5);
    EXPECT_FALSE(UiVisible("idd_serverinfo"));

    // The local tab finds both where broadcasts come back over loopback.
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_LOCAL"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_lan"));
    if (!WaitForBoth("idd_multi_lan", false, 600))
        std::printf("the LAN search found nothing: broadcasts do not come back here\n");
    EXPECT_EQ(UiMissingTexts(), "");

    // Join on the open server goes through the connection page into the
    // race pit; leaving the event returns to the browser.
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_WORLD"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(JoinFromWorldList("Open Club")) << Rows("idd_multi_world");
    std::vector<std::string> seen;
    ASSERT_TRUE(WaitTop("multi_pit", 400, &seen)) << ReadLog(game);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), "connection");
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_pit", "ID_BACK"));
    ASSERT_TRUE(UiClick(&ui_, "idd_raceexit", "ID_YES"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multisetup")) << UiTopScreen();
    UiStep(&ui_, 5);

    // Join on the locked server asks for the password.
    ASSERT_TRUE(JoinLocked()) << UiTopScreen() << "\n" << Rows("idd_multi_world");
    EXPECT_EQ(UiItemText("idd_password", "ID_SERVERNAME"), "Locked Club");
    CompareDialog(0.3f, 0.35f, 0.7f, 0.62f, "browser_password");

    // The server refuses a wrong one, and the connection page says so; its
    // Cancel leads back to the browser for another try.
    ASSERT_TRUE(GivePassword("wrong"));
    ASSERT_TRUE(WaitText("connection_dialog", "ID_MESSAGE", "Wrong password", 60))
        << UiTopScreen() << " " << UiItemText("connection_dialog", "ID_MESSAGE");
    UiStep(&ui_, 20);
    EXPECT_EQ(UiTopScreen(), "connection");
    EXPECT_EQ(UiItemText("connection_dialog", "ID_MESSAGE"), "Wrong password");
    ASSERT_TRUE(UiClick(&ui_, "connection_dialog", "ID_CANCEL"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multisetup")) << UiTopScreen();
    UiStep(&ui_, 5);

    // The right one, typed as the page comes up and ended with Enter, is
    // admitted and leads into the race pit.
    ASSERT_TRUE(JoinLocked()) << UiTopScreen() << "\n" << Rows("idd_multi_world");
    TypePassword("secret");
    ASSERT_TRUE(WaitTop("multi_pit", 400, nullptr)) << UiTopScreen() << "\n" << ReadLog(game);
}

// An empty list says why over it, in words, rather than look like a master
// or a network that lists no server. No master server is set in the shipped
// settings: the page opens on the local list, whose search no server
// answers here, and the world list says that no master is set; a master
// that is set but never answers is given up after the listing's 30 s (on
// the test's clock).
TEST_F(BrowserTest, AnEmptyWorldListSaysWhyItWasNeverFetched)
{
    const std::string game = dir_ + "/game";
    ui_.frameMs = 30;
    UiStart(&ui_, game, UiDefaultProfile("bikeid=demo1000\n"), "-clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    UiStep(&ui_, 30);
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_MULTIPLAYER"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multisetup")) << UiTopScreen();
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_lan"));
    EXPECT_FALSE(UiVisible("idd_multi_world"));
    for (int frame = 0; frame < 1000 && UiItemText("idd_multi_lan", "ID_MESSAGE").empty(); ++frame)
        ASSERT_TRUE(UiStep(&ui_));
    EXPECT_EQ(UiItemText("idd_multi_lan", "ID_MESSAGE"), "No server answered on the local network");
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_WORLD"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_world"));
    EXPECT_EQ(MstGetAddressCount(), 0);
    EXPECT_EQ(UiItemText("idd_multi_world", "ID_MESSAGE"),
              "No master server is set, so no Internet servers can be listed (morvale.ini, [master] server)");
    EXPECT_EQ(UiMissingTexts(), "");
    int cornerX = 0, cornerY = 0;
    UiToWindow(0.995f, 0.995f, &cornerX, &cornerY);
    UiPushMouse(SDL_MOUSEMOTION, cornerX, cornerY);
    UiStep(&ui_, 5);
    KeepPicture("browser_world_no_master");
    // Refresh cannot fetch it either, and says so again.
    ASSERT_TRUE(UiClick(&ui_, "idd_multi_world", "ID_REFRESHLIST"));
    UiStep(&ui_, 3);
    EXPECT_NE(UiItemText("idd_multi_world", "ID_MESSAGE").find("No master server is set"), std::string::npos);
    UiStop(&ui_);

    // A master that is set but silent: nothing while it is asked, then the
    // line once the listing is given up.
    const int masterPort = StartMaster(true);
    ASSERT_GT(masterPort, 0) << ReadFile(dir_ + "/master/out.txt");
    const std::string silent = dir_ + "/silent";
    MakeReportingFolder(silent, masterPort);
    ui_ = UiDrive{};
    ui_.frameMs = 30;
    UiStart(&ui_, silent, UiDefaultProfile("bikeid=demo1000\n"), "-clientport " + std::to_string(FreePort()) + " -log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu"));
    UiStep(&ui_, 30);
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_MULTIPLAYER"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multisetup")) << UiTopScreen();
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_world"));
    EXPECT_EQ(MstIsListing(), 1);
    EXPECT_EQ(UiItemText("idd_multi_world", "ID_MESSAGE"), "");
    for (int frame = 0; frame < 1200 && MstIsListing(); ++frame)
        ASSERT_TRUE(UiStep(&ui_));
    UiStep(&ui_, 2);
    EXPECT_EQ(MstIsListing(), 0);
    EXPECT_EQ(UiItemText("idd_multi_world", "ID_MESSAGE"),
              "The master server did not answer: no Internet servers could be listed");
    EXPECT_EQ(UiList("idd_multi_world", "ID_SESSIONLIST")->rowCount, 0);
    EXPECT_EQ(UiMissingTexts(), "");
    UiPushMouse(SDL_MOUSEMOTION, cornerX, cornerY);
    UiStep(&ui_, 5);
    KeepPicture("browser_world_silent_master");
}

// A server on this machine beside the program: on 54311 (or the next port
// the LAN search broadcasts to, should another program hold it) the "Local"
// tab lists it, every item of the tab has its text, and Join enters it.
// The search's own socket is the default game port, 54310: while another
// program holds it, Refresh keeps trying and the list says why it is empty.
TEST_F(BrowserTest, AServerOnThisMachineIsFoundOnTheLanAndJoined)
{
    const int port = FreeLanPort();
    if (port == 0)
        GTEST_SKIP() << "54311 to 54313 are all held by other programs";
    StartServer("Same Machine", port, "", 9);
    ASSERT_FALSE(HasFatalFailure());
    const std::string game = dir_ + "/game";
    OpenBrowser(game, 9);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_LOCAL"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_lan"));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::string message;
    while (RowOf("idd_multi_lan", "Same Machine") < 0 && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(UiStep(&ui_));
        EXPECT_EQ(UiMissingTexts(), "");
        message = UiItemText("idd_multi_lan", "ID_MESSAGE");
        if (!message.empty()) {
            EXPECT_NE(message.find("search cannot start"), std::string::npos) << message;
        }
        // A search that ended (or could not start) is started again.
        const Control* refresh = GuiItemFromHandle(UiItem("idd_multi_lan", "ID_REFRESHLIST"));
        if (refresh && !refresh->disabled)
            UiClick(&ui_, "idd_multi_lan", "ID_REFRESHLIST");
        usleep(20 * 1000);
    }
    const int row = RowOf("idd_multi_lan", "Same Machine");
    ASSERT_GE(row, 0) << "port " << port << ", message \"" << message << "\"\n" << Rows("idd_multi_lan");
    EXPECT_EQ(UiItemText("idd_multi_lan", "ID_MESSAGE"), "");
    EXPECT_EQ(UiMissingTexts(), "");
    ASSERT_TRUE(UiClickRow(&ui_, "idd_multi_lan", "ID_SESSIONLIST", row));
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_JOIN"));
    ASSERT_TRUE(WaitTop("multi_pit", 400, nullptr)) << UiTopScreen() << ReadLog(game);
    UiStep(&ui_, 5);
    EXPECT_EQ(UiMissingTexts(), "");
}

// A profile's first visit shows a guide under a tab: with no master server
// set the page opens on the local list and the guide is the local tab's; with
// one set and the page opening on the local list, the world tab's. Either
// stands clear of the list's titles and rows, with one server listed and with
// several, before and after a row is chosen.
TEST_F(BrowserTest, TheFirstGuideStandsClearOfTheListsTitlesAndRows)
{
    if (!PortFree(kLanPort + 1) || !PortFree(kLanPort + 2) || !PortFree(kLanPort + 3))
        GTEST_SKIP() << "one of 54311 to 54313 is held by another program";
    StartServer("Club 1", kLanPort + 1, "", 9);
    ASSERT_FALSE(HasFatalFailure());
    struct Case {
        const char* folder;
        bool master;
        const char* focus;
    };
    for (const Case& c : {Case{"local", false, "ID_LOCAL"}, Case{"world", true, "ID_WORLD"}}) {
        SCOPED_TRACE(c.folder);
        ui_ = UiDrive{};
        OpenBrowser(dir_ + "/" + c.folder, c.master ? 9 : 0,
                    UiDefaultProfile("bikeid=demo1000\n") + "[ui]\nbrowser_input=0\n");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiVisible("idd_multi_lan"));
        ASSERT_EQ(gGuiFrame.focusItem, GuiItemFromHandle(UiItem("idd_server_browser", c.focus)));
        Rect guide{};
        ASSERT_EQ(GuiGetGuideRect(&guide), 0);
        ASSERT_TRUE(WaitLanRows({"Club 1"}, 120)) << Rows("idd_multi_lan");
        ExpectGuideClearOfTheList("one server");
        ASSERT_TRUE(UiClickRow(&ui_, "idd_multi_lan", "ID_SESSIONLIST", RowOf("idd_multi_lan", "Club 1")));
        UiStep(&ui_, 3);
        EXPECT_EQ(gBrwPage.selectedRow, RowOf("idd_multi_lan", "Club 1"));
        ExpectGuideClearOfTheList("one server chosen");
        UiStop(&ui_);
    }

    // Three servers: the guide of a new profile over the fuller list.
    StartServer("Club 2", kLanPort + 2, "", 9);
    ASSERT_FALSE(HasFatalFailure());
    StartServer("Club 3", kLanPort + 3, "", 9);
    ASSERT_FALSE(HasFatalFailure());
    ui_ = UiDrive{};
    OpenBrowser(dir_ + "/several", 0);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_EQ(gGuiFrame.focusItem, GuiItemFromHandle(UiItem("idd_server_browser", "ID_LOCAL")));
    ASSERT_TRUE(WaitLanRows({"Club 1", "Club 2", "Club 3"}, 120)) << Rows("idd_multi_lan");
    ExpectGuideClearOfTheList("three servers");
    ASSERT_TRUE(UiClickRow(&ui_, "idd_multi_lan", "ID_SESSIONLIST", RowOf("idd_multi_lan", "Club 2")));
    UiStep(&ui_, 3);
    ExpectGuideClearOfTheList("three servers, one chosen");
}

// The newcomer's way with the default ports: a testing ride first (its
// in-program server takes 54310, the port the LAN search's own socket
// needs), left through the pause panel and the pit's exit; then the "Local"
// tab finds the server on 54311 and Join enters it. While the search
// cannot run, its list says why in words.
TEST_F(BrowserTest, AfterATestingRideTheLanListFindsTheServerOnThisMachine)
{
    const int port = FreeLanPort();
    if (port == 0)
        GTEST_SKIP() << "54311 to 54313 are all held by other programs";
    StartServer("Same Machine", port, "", 9);
    ASSERT_FALSE(HasFatalFailure());
    const std::string game = dir_ + "/game";
    MakeReportingFolder(game, 9);
    ui_.onTrack = true;
    UiStart(&ui_, game, UiDefaultProfile("bikeid=demo1000\n"), "-log");
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(UiWaitScreen(&ui_, "main_menu")) << UiTopScreen();
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_TESTING"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "testing_setup")) << UiTopScreen();
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiClick(&ui_, "idd_testing_setup", "ID_START"));
    ASSERT_TRUE(WaitTop("time_trial", 400, nullptr)) << UiTopScreen() << ReadLog(game);
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
    ASSERT_TRUE(WaitTop("mtrack", 120, nullptr)) << UiTopScreen();
    UiStep(&ui_, 60);
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("test_panel"));
    ASSERT_TRUE(UiClick(&ui_, "test_panel", "ID_TOPIT"));
    ASSERT_TRUE(WaitTop("time_trial", 60, nullptr)) << UiTopScreen();
    UiStep(&ui_, 3);
    UiKey(&ui_, SDL_SCANCODE_ESCAPE);
    UiStep(&ui_, 3);
    ASSERT_TRUE(UiVisible("idd_testingexit"));
    UiKey(&ui_, SDL_SCANCODE_RETURN);
    ASSERT_TRUE(WaitTop("main_menu", 60, nullptr)) << UiTopScreen();

    // Another program on 54310, as a server there would be: the list says
    // in words why it stays empty.
    const int held = socket(AF_INET6, SOCK_DGRAM, 0);
    sockaddr_in6 a{};
    a.sin6_family = AF_INET6;
    a.sin6_port = htons(kLanPort);
    a.sin6_addr = in6addr_any;
    ASSERT_EQ(bind(held, reinterpret_cast<sockaddr*>(&a), sizeof a), 0) << "the testing ride left 54310 held";
    ASSERT_TRUE(UiClick(&ui_, "main_menu", "ID_MULTIPLAYER"));
    ASSERT_TRUE(UiWaitScreen(&ui_, "multisetup"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_LOCAL"));
    UiStep(&ui_, 5);
    ASSERT_TRUE(UiVisible("idd_multi_lan"));
    EXPECT_EQ(UiItemText("idd_multi_lan", "ID_MESSAGE"),
              "The local network search cannot start: this computer already uses its port");
    EXPECT_EQ(UiMissingTexts(), "");
    int cornerX = 0, cornerY = 0;
    UiToWindow(0.995f, 0.995f, &cornerX, &cornerY);
    UiPushMouse(SDL_MOUSEMOTION, cornerX, cornerY);
    UiStep(&ui_, 5);
    CompareDialog(0.02f, 0.12f, 0.98f, 0.33f, "browser_lan_port_held");
    close(held);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    std::string said;
    while (RowOf("idd_multi_lan", "Same Machine") < 0 && std::chrono::steady_clock::now() < end) {
        ASSERT_TRUE(UiStep(&ui_));
        const std::string message = UiItemText("idd_multi_lan", "ID_MESSAGE");
        if (!message.empty())
            said = message;
        // An empty list after a search that ended says nothing; one that
        // could not start says why.
        const Control* refresh = GuiItemFromHandle(UiItem("idd_multi_lan", "ID_REFRESHLIST"));
        if (refresh && !refresh->disabled)
            UiClick(&ui_, "idd_multi_lan", "ID_REFRESHLIST");
        usleep(20 * 1000);
    }
    const int row = RowOf("idd_multi_lan", "Same Machine");
    ASSERT_GE(row, 0) << "port " << port << ", said \"" << said << "\"\n" << Rows("idd_multi_lan") << ReadLog(game);
    EXPECT_EQ(UiItemText("idd_multi_lan", "ID_MESSAGE"), "");
    EXPECT_EQ(UiMissingTexts(), "");
    ASSERT_TRUE(UiClickRow(&ui_, "idd_multi_lan", "ID_SESSIONLIST", row));
    ASSERT_TRUE(UiClick(&ui_, "idd_server_browser", "ID_JOIN"));
    ASSERT_TRUE(WaitTop("multi_pit", 400, nullptr)) << UiTopScreen() << ReadLog(game);
}

} // namespace
