/*
 * Drives the connection page and the data mismatch page against a faked engine and checks what the
 * player would see. A test sets the client state with Frame, the handlers installed in SetUp pass
 * it on, and one screen update makes the page react. Results are read from the fake controls'
 * texts, the name of the top screen, the captured error output and the client's message log. Open
 * has to come before Frame, which updates whatever screen is on top. The state lives in globals,
 * so SetUp and TearDown both clear it between tests.
 */
#include "tests/game/menus/front_fixture.h"

#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/cli_files.h"
#include "game/multiplayer/cli_world.h"
#include "game/shell/cat_stands.h"
#include "game/shell/server_data.h"

#include <cstdio>

namespace front_test {
namespace {

// The client's state as EngNetClientGetState gives it, the tips the
// language holds and the server's welcome text.
struct Net {
    // In the order of the state call's slots 0 to 3. A value left at 0 is still handed out, so a
    // Frame that names the summary alone reports result, detail and extra as 0.
    int summary = 0, result = 0, detail = 0, extra = 0;
    std::vector<std::string> tips;
    std::string welcome;
};

// The handlers below capture nothing, so they reach the state through this one shared object
// instead of through the fixture.
Net& TheNet()
{
    static Net net;
    return net;
}

class ConnectionTest : public FrontTest {
protected:
    void SetUp() override
    {
        // The base goes first here and last in TearDown, so this fixture's own state is built and
        // dropped while the base's is in place.
        FrontTest::SetUp();
        // The object is static and outlives a test; without the fresh copy, tips or a welcome text
        // set by one test would reach the next.
        TheNet() = Net{};
        FakeEngineSetHandler(EC_NET_CLIENT_GET_STATE, [](const FakeCall* c) {
            const Net& n = TheNet();
            const int values[] = {n.summary, n.result, n.detail, n.extra};
            // Slots 0 to 3 hold the addresses the caller wants filled, and the array above has to
            // keep their order: a swap would turn a result into a detail.
            for (int i = 0; i < 4; ++i)
                *static_cast<int*>(const_cast<void*>(c->slots[i].p)) = values[i];
            return 0;
        });
        FakeEngineSetHandler(EC_GUI_COLLECT_STRINGS, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = static_cast<int>(TheNet().tips.size());
            return 0;
        });
        // The engine hands out the entry's text, up to 2046 characters.
        FakeEngineSetHandler(EC_GUI_COLLECTED_STRING, [](const FakeCall* c) {
            // An index past the list gives an empty text instead of a read beyond the vector. A
            // negative one turns into a huge size_t and takes the same way out.
            const size_t i = static_cast<size_t>(c->slots[0].i);
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "%s",
                          i < TheNet().tips.size() ? TheNet().tips[i].c_str() : "");
            return 0;
        });
        FakeEngineSetHandler(EC_NET_CLIENT_GET_SERVER_NAME, [](const FakeCall* c) {
            // At most 203 characters and the terminator are written; a longer welcome would arrive
            // cut.
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[0].p)), 204, "%s", TheNet().welcome.c_str());
            return 0;
        });
        // A looked-up key reads "<key>".
        FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
            // The brackets tell a text the code looked up itself, "<CC_SyncInit>", from a key it
            // set on a control, "#connecting".
            std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "<%s>", garage_test::Str(c, 0));
            return 0;
        });
        GamScreenReset();
        MenuBindEntries();
        gCliServerData = ServerData{};
        // With no address the page counts as joining the in-program server: Open then sends no
        // data to the engine, and a failure message names no address. Tests that need a dialled
        // server fill this in before Open.
        std::memset(gJoinTarget.address, 0, sizeof gJoinTarget.address);
        CliClearMessageLog();
        CliFreeMismatches();
    }
    void TearDown() override
    {
        // The pages go before the globals they work on are cleared.
        GamScreenLeaveAll();
        GamScreenReset();
        gCliServerData = ServerData{};
        CliFreeMismatches();
        CliFreeQueue();
        CatArrayFree(&gStands);
        FrontTest::TearDown();
    }
    // The activation is sent by hand after the push, as the tests rely on what the page does on
    // it. A failed ASSERT here returns from this helper alone; the calling test runs on.
    void Open()
    {
        ASSERT_EQ(GamScreenPushLayer("race", "connection", 0), 0);
        dialog_ = DialogOf("connection_dialog");
        ASSERT_NE(dialog_, 0);
        MenuConnectionProc(dialog_, GUI_MSG_ACTIVATE, 0, "");
    }
    // A frame in state (summary, result, detail, extra).
    void Frame(int summary, int result = 0, int detail = 0, int extra = 0)
    {
        TheNet().summary = summary;
        TheNet().result = result;
        TheNet().detail = detail;
        TheNet().extra = extra;
        // The page asks for the state during this update, so the four values have to be in place
        // first.
        GamScreenUpdateTop();
    }
    static std::string Text(const char* item) { return Ctl("connection_dialog", item).text; }
    int dialog_ = 0;
};

// All the cases run on one opened page: with the menus' start mode an ended connection leaves the
// page up, which the check of the top screen confirms for each case.
TEST_F(ConnectionTest, EachEndedConnectionNamesItsReason)
{
    Open();
    struct Case {
        int result, detail, extra;
        const char* message; // "#key" for a language key
        const char* info;
    };
    // The result picks the group and the other values refine it. For result 1 the extra picks the
    // message, with "error" for values outside the known ones such as 15 and -1. For result 4 it
    // picks the info line: {4, 0, 1} gives "#CC_banned" with "#CC_banpoll". For result 7 with
    // detail 1 it picks the mismatching part, and for result 8 a nonzero extra is the port that is
    // taken.
    const Case cases[] = {
        {1, 0, 4, "Internal Error 1", ""},
        {1, 0, 5, "Bike Unknown to Server", ""},
        {1, 0, 6, "#CC_wrongcategory", ""},
        {1, 0, 7, "#CC_racestarted", ""},
        {1, 0, 8, "#CC_pitlanefull", ""},
        {1, 0, 9, "Internal Error 2", ""},
        {1, 0, 10, "#CC_wrongrating", ""},
        {1, 0, 11, "#CC_notwhitelisted", ""},
        {1, 0, 12, "#CC_blacklisted", ""},
        {1, 0, 13, "#CC_noname", ""},
        {1, 0, 14, "#CC_serverbikenotbuilt", ""},
        {1, 0, 15, "error", ""},
        {1, 0, -1, "error", ""},
        {2, 0, 0, "#CC_serverfull", ""},
        {3, 0, 0, "#CC_wrongpassword", ""},
        {4, 0, 0, "#CC_banned", "#CC_banadmin"},
        {4, 0, 1, "#CC_banned", "#CC_banpoll"},
        {4, 0, 2, "#CC_banned", "#CC_banping"},
        {4, 0, 3, "#CC_banned", ""},
        {5, 0, 0, "#CC_timeout", ""},
        {7, 0, 0, "Data Mismatch", ""},
        {7, 1, 0, "Track Mismatch", ""},
        {7, 1, 1, "Bike Mismatch", ""},
        {7, 1, 2, "Tyres Mismatch", ""},
        {7, 1, 3, "Rider Mismatch", ""},
        {8, 0, 54310, "Client port 54310 is taken", "-clientport <port> moves it"},
        {8, 0, 0, "No network socket", ""},
    };
    for (const Case& c : cases) {
        // A marker in both fields proves that each case writes both. Without it, an info line left
        // empty by the case before would pass for one that was cleared.
        Ctl("connection_dialog", "ID_MESSAGE").text = "before";
        Ctl("connection_dialog", "ID_INFO").text = "before";
        Frame(0, c.result, c.detail, c.extra);
        EXPECT_EQ(Text("ID_MESSAGE"), c.message) << c.result << "/" << c.detail << "/" << c.extra;
        EXPECT_EQ(Text("ID_INFO"), c.info) << c.result << "/" << c.detail << "/" << c.extra;
        EXPECT_STREQ(GamScreenTopName(), "connection");
    }
    // Unknown outcomes and an unknown mismatch part change nothing.
    for (Case c : {Case{6, 0, 0, "", ""}, Case{7, 1, 9, "", ""}, Case{7, 5, 0, "", ""}}) {
        // Here the marker has to survive, so an unknown outcome leaves the last message standing
        // rather than blanking it.
        Ctl("connection_dialog", "ID_MESSAGE").text = "before";
        Frame(0, c.result, c.detail, c.extra);
        EXPECT_EQ(Text("ID_MESSAGE"), "before") << c.result << "/" << c.detail << "/" << c.extra;
    }
    // A detailed mismatch opens its page.
    Frame(0, 7, 2, 0);
    EXPECT_STREQ(GamScreenTopName(), "data_mismatch");
}

// A server's bike whose copy here the engine would not build is the rider's
// own files to mend: the page names it with the language's text, spliced so
// that its other '%' signs stand, and opens no list of differences.
TEST_F(ConnectionTest, AnOwnCopyThatCannotBeBuiltIsNamedNotListedAsMissing)
{
    Open();
    // Replaces the handler from SetUp for this test, so that the one key that matters yields a
    // text with a name to splice in and a stray '%'.
    FakeEngineSetHandler(EC_GUI_TEXT_LOOKUP, [](const FakeCall* c) {
        const bool copy = std::strcmp(garage_test::Str(c, 0), "CC_copynotbuilt") == 0;
        // The text is an argument and not the format, so its signs reach the page untouched. Used
        // as a printf format, "100% sure" would contain a second conversion, "% s", with no
        // argument to match it.
        std::snprintf(static_cast<char*>(const_cast<void*>(c->slots[1].p)), 2047, "%s",
                      copy ? "Your copy of %s cannot be built (100% sure): see log.txt" : "?");
        return 0;
    });
    // The plain mismatch is added first and the unbuilt copy second. The message still names
    // copy999, so the page has to look through the rows instead of taking the first, and one such
    // row is enough to keep the list closed.
    MismatchRow r{};
    r.kind = MISMATCH_BIKE;
    StrCopy(r.name, sizeof r.name, "demo600");
    CliAddMismatch(&r);
    r.kind = MISMATCH_BIKE_NOT_BUILT;
    StrCopy(r.name, sizeof r.name, "copy999");
    CliAddMismatch(&r);
    Frame(0, 7, 2, 0);
    EXPECT_STREQ(GamScreenTopName(), "connection");
    EXPECT_EQ(Text("ID_MESSAGE"), "Your copy of copy999 cannot be built (100% sure): see log.txt");
    EXPECT_EQ(Text("ID_INFO"), "");
}

TEST_F(ConnectionTest, AJoinFromTheCommandLineEndsWithItsFailureButShowsAMismatchList)
{
    // In this mode there are no menus to return to: a failed join leaves no screen at all, so the
    // top name is null. A mismatch list is the exception and stays up to be read.
    gGameRun.startMode = GAM_START_DIRECT_CONNECT;
    Open();
    Frame(0, 7, 2, 0);
    EXPECT_STREQ(GamScreenTopName(), "data_mismatch");
    // The mismatch page is still open and has to go before the connection page is opened again.
    GamScreenLeaveAll();
    Open();
    Frame(0, 2, 0, 0);
    EXPECT_EQ(GamScreenTopName(), nullptr);
    // The error output names the server's own verdict.
    for (const auto& [extra, why] : {std::pair{10, "the rider's rating does not fit the server's rating class"},
                                     std::pair{13, "the rider has no name: set one in the profile"}}) {
        // Each failure closes the page, so each case needs a new one.
        Open();
        // The capture starts after Open, so the comparison covers the output of the failing frame
        // alone.
        testing::internal::CaptureStderr();
        Frame(0, 1, 0, extra);
        EXPECT_EQ(testing::internal::GetCapturedStderr(),
                  std::string("Client: no connection to the server: ") + why + "\n");
        EXPECT_EQ(GamScreenTopName(), nullptr);
    }
    // A client port held on this machine ends the join at its first frame.
    Open();
    testing::internal::CaptureStderr();
    // The extra carries the port, and the error output has to repeat that number.
    Frame(0, NET_REFUSE_NO_SOCKET, 0, 54310);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Client: no connection to the server: the client's game port 54310 is taken by another program (a "
              "server on this machine?): -clientport <port> moves it\n");
    EXPECT_EQ(GamScreenTopName(), nullptr);
    gGameRun.startMode = GAM_START_MENUS;
}

// A join from the menus or a link names the address it dialled, as one from
// "-directconnect" names the address typed, and stays on the page, which
// says why, until Cancel.
TEST_F(ConnectionTest, AFailedJoinNamesTheServersAddress)
{
    const char* const why = "no answer within 5 seconds: no server runs at that address, or it runs another game or "
                            "data version or uses another network key (-set netkey)";
    // Builds an address as the join target holds it: a family byte, 0 for IPv4 or 1 for IPv6, then
    // 4 or 16 address bytes, then the port with its high byte first. 0xD4, 0x27 is 212 * 256 + 39
    // = 54311. Bytes not given stay 0, and a port of 0 is left out of the name. The vector has the
    // target's full size, which the memcpy below reads.
    auto packed = [](std::initializer_list<int> bytes) {
        std::vector<uint8_t> p(sizeof gJoinTarget.address, 0);
        std::copy(bytes.begin(), bytes.end(), p.begin());
        return p;
    };
    // An IPv6 address is bracketed to keep its colons apart from the port's. In the 2001:db8 case
    // two runs of two zero groups tie; the first becomes "::" and the second is written out as
    // "0:0". An IPv4 address mapped into IPv6 keeps its dotted form. A null name means the message
    // goes straight from "server" to the colon.
    const struct {
        int mode;
        std::vector<uint8_t> address;
        const char* named;
    } cases[] = {
        {GAM_START_MENUS, packed({0, 127, 0, 0, 1, 0xD4, 0x27}), "127.0.0.1:54311"},
        {GAM_START_CONNECT, packed({0, 192, 168, 1, 20, 0xD4, 0x26}), "192.168.1.20:54310"},
        {GAM_START_MENUS, packed({0, 10, 0, 0, 7}), "10.0.0.7"},
        {GAM_START_MENUS, packed({}), nullptr}, // the in-program server
        {GAM_START_MENUS, packed({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0xD4, 0x27}), "[::1]:54311"},
        {GAM_START_MENUS, packed({1, 0x20, 1, 0x0D, 0xB8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x0A, 0xD4, 0x27}),
         "[2001:db8::1:0:0:a]:54311"},
        {GAM_START_MENUS, packed({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 127, 0, 0, 1, 0xD4, 0x27}),
         "[::ffff:127.0.0.1]:54311"},
    };
    for (const auto& c : cases) {
        gGameRun.startMode = c.mode;
        std::memcpy(gJoinTarget.address, c.address.data(), sizeof gJoinTarget.address);
        Open();
        testing::internal::CaptureStderr();
        Frame(0, NET_REFUSE_TIMEOUT);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string("Client: no connection to the server") +
                                                              (c.named ? std::string(" \"") + c.named + "\"" : "") +
                                                              ": " + why + "\n");
        // The other start mode is checked for its error output alone; what the page does then is
        // left open here.
        if (c.mode == GAM_START_MENUS) {
            EXPECT_STREQ(GamScreenTopName(), "connection");
            EXPECT_EQ(Text("ID_MESSAGE"), "#CC_timeout");
        }
        GamScreenLeaveAll();
    }
    gGameRun.startMode = GAM_START_MENUS;
}

// A start whose bike the engine would not build stays on the page, which
// says so and builds no further, until Cancel leaves the race layer as after
// any ended join: back to the menus the start came from.
TEST_F(ConnectionTest, AStartRefusedForItsBikeSaysSoUntilCancel)
{
    ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
    // Gives the menus a page above the main menu. Cancel at the end still arrives at main_menu and
    // not at this page.
    ASSERT_EQ(GamScreenGoTo("home/testing_setup", 0), 0);
    Open();
    StrCopy(gCliBikeRefused, sizeof gCliBikeRefused, "democopy");
    // Counted after Open and compared after both frames: the refusal is dealt with before the
    // engine is asked for its state, so not even NET_SUMMARY_NONE can replace the message with
    // that of an ended connection.
    const int calls = FakeEngineCountOf(EC_NET_CLIENT_GET_STATE);
    for (int summary : {NET_SUMMARY_ENTERING, NET_SUMMARY_NONE}) {
        Frame(summary);
        EXPECT_EQ(Text("ID_MESSAGE"), "#CC_bikenotbuilt");
        EXPECT_EQ(Text("ID_INFO"), "bikes/democopy: log.txt names the file, key and value");
        EXPECT_STREQ(GamScreenTopName(), "connection");
    }
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_GET_STATE), calls);
    MenuConnectionProc(dialog_, GUI_MSG_CLICK, 0, "ID_CANCEL");
    EXPECT_STREQ(GamScreenTopName(), "main_menu");
    // An empty name means no bike was refused. The fixture's TearDown does not clear it, and a
    // leftover would hold later tests on this message.
    gCliBikeRefused[0] = '\0';
}

// The first half goes through frames; the table then calls the text function directly, which
// spares a frame for each stage.
TEST_F(ConnectionTest, TheStatesAndSyncStagesShowTheirTexts)
{
    Open();
    Frame(1);
    EXPECT_EQ(Text("ID_MESSAGE"), "#connecting");
    EXPECT_EQ(Text("ID_INFO"), "");
    Frame(2);
    EXPECT_EQ(Text("ID_MESSAGE"), "#connected");
    Frame(3);
    EXPECT_EQ(Text("ID_MESSAGE"), "#syncing");
    EXPECT_EQ(Text("ID_INFO"), "Waiting");

    // Gives {5, 4, 0} a stand to name, as index 0 of the list. It is the one catalogue entry this
    // test adds itself.
    StandInfo paddock = {};
    std::snprintf(paddock.folder, sizeof paddock.folder, "paddock");
    Add(&gStands, paddock);
    struct Case {
        int stage, a, b;
        const char* info;
    };
    // In stage 5, a picks the catalogue and b the entry: {5, 0, 1} is bike 1, "Beta 600", and a =
    // 256 looks in the bikes too, so b = 2 gives "Gamma 750". In stages 13, 15 and 16, a is the
    // number shown, while b picks the wording in 13 and 16: {16, 7, 3} is ejected and {16, 7, 2}
    // disconnected. In stage 19 it is b that is shown, and only for a = 0x103 of the two values
    // tried.
    const Case cases[] = {
        {0, 0, 0, "Waiting"},
        {1, 0, 0, "<CC_SyncTrackData>"},
        {2, 0, 0, "<CC_SyncInit>"},
        {3, 0, 0, "<CC_SyncBikeData>"},
        {4, 0, 0, "<CC_SyncTyreData>"},
        {5, 0, 1, "<CC_SyncCachingBike> Beta 600"},
        {5, 1, 0, "<CC_SyncCachingRider> Road Rider"},
        {5, 2, 2, "<CC_SyncCachingAnimation> Upright"},
        {5, 3, 1, "<CC_SyncCachingHelmet> Open Face"},
        {5, 4, 0, "<CC_SyncCachingStand> paddock"},
        {5, 256, 2, "<CC_SyncCachingTempBike> Gamma 750"},
        // Outside the catalogue: the word alone; an unknown a: nothing.
        {5, 0, 9, "<CC_SyncCachingBike> "},
        {5, 5, 0, ""},
        {6, 0, 0, "<CC_SyncTrackGraphics>"},
        {7, 0, 0, "<CC_SyncMisc>"},
        {8, 0, 0, "<CC_SyncBikeGraphics>"},
        {9, 0, 0, "<CC_SyncRaceData>"},
        {10, 0, 0, "<CC_SyncCommunication>"},
        {12, 0, 0, "<CC_SyncCommunication>"},
        {14, 0, 0, "<CC_SyncCommunication>"},
        {17, 0, 0, "<CC_SyncCommunication>"},
        {11, 0, 0, "<CC_SyncData>"},
        {18, 0, 0, "<CC_SyncData>"},
        {13, 4, 1, "<CC_SyncClientData> 4"},
        {13, 4, 0, "<CC_SyncClientConnection> 4"},
        {15, 6, 0, "<CC_SyncClientSpectatorJoin> 6"},
        {16, 7, 3, "<CC_SyncClientEjected> 7"},
        {16, 7, 2, "<CC_SyncClientDisconnected> 7"},
        {19, 0x103, 12, "<CC_SyncDynamicTrackSurfaceData> 12"},
        {19, 0x104, 12, ""},
        {20, 0, 0, "???"},
        {-1, 0, 0, "???"},
    };
    for (const Case& c : cases) {
        char text[256];
        // ASSERT and not EXPECT, because the buffer is not initialised and must not be compared
        // after a failed call.
        ASSERT_EQ(MenuConnectionSyncText(c.stage, c.a, c.b, text, sizeof text), 0);
        EXPECT_STREQ(text, c.info) << c.stage << "/" << c.a << "/" << c.b;
    }
}

TEST_F(ConnectionTest, ATipIsOneOfTheCollectedTextsOrNone)
{
    Open();
    EXPECT_EQ(gTipCount, 0);
    EXPECT_EQ(Text("ID_TIP"), "");
    // The tip is chosen on opening, so the page has to be left before the new list can show.
    GamScreenLeaveAll();

    // Shown as the texts they are, a long one whole.
    const std::string longTip(1000, 'x');
    TheNet().tips = {"Brake upright", "Mind cold tyres", longTip};
    // Which tip comes up is not fixed, so several openings are tried and any of the three is
    // accepted. Comparing whole strings also catches the long one being cut.
    for (int i = 0; i < 12; ++i) {
        Open();
        EXPECT_EQ(gTipCount, 3);
        const std::string tip = Text("ID_TIP");
        EXPECT_TRUE(tip == "Brake upright" || tip == "Mind cold tyres" || tip == longTip) << tip;
        GamScreenLeaveAll();
    }
}

TEST_F(ConnectionTest, InTheWorldThePitOfTheEventOpens)
{
    struct Case {
        int kind;
        const char* top;
        // Whether the welcome is expected in the log. The text is set for each kind, so the rows
        // with false prove that those events hold it back.
        bool welcome;
    };
    const Case cases[] = {{0, "time_trial", false},
                          {1, "multi_pit", false},
                          {2, "multi_pit", true},
                          {3, "testingday_pit", true},
                          {7, "connection", false}};
    for (const Case& c : cases) {
        CliClearMessageLog();
        // Four lines with an empty one in the middle: the split has to keep the gap as a line of
        // its own.
        TheNet().welcome = "Welcome to the park\nRide fair\n\nBe quick";
        gCliServerData.eventKind = c.kind;
        Open();
        // The build has noted the entry a frame before the client says so.
        gCliWorldEntered = 1;
        // Summary 3 is still syncing, so the page has to stay although the entry is already noted;
        // summary 4 opens the pit.
        Frame(3);
        EXPECT_STREQ(GamScreenTopName(), "connection");
        Frame(4);
        // Opening the pit must leave the noted entry standing.
        EXPECT_EQ(gCliWorldEntered, 1);
        EXPECT_STREQ(GamScreenTopName(), c.top) << c.kind;
        std::vector<std::string> lines;
        // A null line marks the end of the log.
        for (int i = 0; CliLogLine(i); ++i)
            lines.push_back(CliLogLine(i)->text);
        if (c.welcome)
            EXPECT_EQ(lines, (std::vector<std::string>{"Welcome to the park", "Ride fair", "", "Be quick"})) << c.kind;
        else
            EXPECT_TRUE(lines.empty()) << c.kind;
        GamScreenLeaveAll();
        GamScreenReset();
        MenuBindEntries();
    }
    // An empty welcome logs nothing.
    CliClearMessageLog();
    TheNet().welcome.clear();
    MenuConnectionShowWelcome();
    EXPECT_EQ(CliLogLine(0), nullptr);
}

// An ended join clears the tip of the menus under it; a wrong password offers
// "Try again", which goes back to the list and asks for the password again.
TEST_F(ConnectionTest, AWrongPasswordCanBeTypedAgain)
{
    ASSERT_EQ(GamScreenPushLayer("ui", "home/main_menu", 0), 0);
    ASSERT_EQ(GamScreenGoTo("home/multisetup", 0), 0);
    // Makes the fake clear the hidden flag when an item is shown; the checks on ID_RETRY read that
    // flag.
    FakeEngineSetHandler(EC_GUI_SHOW_ITEM, [](const FakeCall* c) {
        if (garage_test::Control* p = garage_test::ControlOf(c->slots[0].i))
            p->hidden = false;
        return 0;
    });
    Open();
    EXPECT_TRUE(Ctl("connection_dialog", "ID_RETRY").hidden);
    // Set by hand because the state holds no tips here, so the check after the frame sees a text
    // that really was cleared.
    Ctl("connection_dialog", "ID_TIP").text = "Save a setup for each track in the garage";
    Frame(0, NET_REFUSE_FULL);
    EXPECT_EQ(Text("ID_TIP"), "");
    EXPECT_TRUE(Ctl("connection_dialog", "ID_RETRY").hidden) << "no password to type for a full server";
    Frame(0, NET_REFUSE_PASSWORD);
    EXPECT_FALSE(Ctl("connection_dialog", "ID_RETRY").hidden);
    // The refused password has to be gone when the player is asked again, so one is put in place
    // for the click to clear.
    StrCopy(gCliJoinPassword, sizeof gCliJoinPassword, "wrong");
    EXPECT_EQ(MenuConnectionProc(dialog_, GUI_MSG_CLICK, 0, "ID_RETRY"), 1);
    EXPECT_STREQ(GamScreenTopName(), "password");
    EXPECT_STREQ(gCliJoinPassword, "");
}

TEST_F(ConnectionTest, BackOrCancelLeavesAndOverAConnectionTheChoicesGo)
{
    Open();
    EXPECT_EQ(MenuConnectionProc(dialog_, GUI_MSG_CLICK, 0, "ID_OTHER"), 0);
    EXPECT_EQ(MenuConnectionProc(dialog_, GUI_MSG_CLICK, 0, "ID_CANCEL"), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SET_DATA), 0);
    GamScreenLeaveAll();
    // Any address that is not empty marks a dialled server; now opening the page sends the
    // player's choices and starts the queue.
    std::memset(gJoinTarget.address, 0xFF, sizeof gJoinTarget.address);
    Open();
    EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_SET_DATA), 1);
    EXPECT_EQ(gCliQueue.loading, 1);
}

TEST_F(ConnectionTest, TheMismatchPageListsEachRow)
{
    // Versions are shown as high byte, dot, low byte in decimal: 0x0102 is "1.2" and 0x000a is
    // "0.10". A version of 0 leaves the cell blank.
    auto row = [](int kind, const char* name, int version) {
        MismatchRow r{};
        r.kind = kind;
        StrCopy(r.name, sizeof r.name, name);
        r.version = version;
        CliAddMismatch(&r);
    };
    row(1, "morvalepark", 0x0102);
    row(2, "beta", 0x0102);
    row(2, "notinstalled", 0);
    row(3, "delta", 0);
    row(4, "slicks", 0x0200);
    row(5, "road", 0x000a);
    // An unknown kind gets no line: seven rows go in and six come out.
    row(9, "odd", 1);
    // The copy at the end keeps the old short name, so two bikes now answer to "beta". The list
    // has to show "B600", from the earlier one. The bike that is not installed gets a blank name.
    Add(&gBikes, gBikes.items[1]);
    StrCopy(gBikes.items[1].shortName, sizeof gBikes.items[1].shortName, "B600");
    // Entered directly instead of through a pushed layer, so the matching leave at the end has to
    // be called by hand as well.
    ASSERT_EQ(MenuDataMismatchScreenEnter(0), 0);
    const int dialog = DialogOf("idd_datamismatch");
    MenuDataMismatchProc(dialog, GUI_MSG_ACTIVATE, 0, "");
    const garage_test::Control& list = Ctl("idd_datamismatch", "ID_LIST");
    std::vector<std::string> rows;
    for (int r = 0; r < static_cast<int>(list.entries.size()); ++r)
        rows.push_back(CellText(list, r, 0) + "|" + CellText(list, r, 1) + "|" + CellText(list, r, 2));
    EXPECT_EQ(rows, (std::vector<std::string>{"<cc_trackmismatch>||1.2", "<cc_bikemismatch>|B600|1.2",
                                              "<cc_bikemismatch>||", "<cc_missingbike>|delta|",
                                              "<cc_tyresmismatch>|slicks|2.0", "<cc_ridermismatch>|road|0.10"}));
    EXPECT_EQ(MenuDataMismatchProc(dialog, GUI_MSG_CLICK, 0, "ID_LIST"), 0);
    EXPECT_EQ(MenuDataMismatchProc(dialog, GUI_MSG_DRAW, 0, ""), 0);
    MenuDataMismatchScreenLeave();
}

} // namespace
} // namespace front_test
