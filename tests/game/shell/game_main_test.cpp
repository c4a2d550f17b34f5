// The game's start, frame and exit against the recording fake engine. Each
// start runs in a fresh program folder that holds the shipped demo content
// (and the generated demo circuit), with a user-data root of its own; the
// screens are a small table of the names the start opens, recording what is
// entered.
#include "game/shell/game_main.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_music.h"
#include "game/shell/control_actions.h"
#include "game/shell/game_globals.h"
#include "game/shell/screens.h"
#include "game/shell/settings.h"
#include "game/shell/session_setup.h"
#include "engine/platform/plat_file.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// Entries in the order the game enters things: "name:arg" for a screen, "race+" for the race mode.
// Tests compare the whole list, so a missing, extra or swapped entry fails. Those that start twice
// and compare again clear it in between.
std::vector<std::string> sEntered;
// Ends in a slash. The screenshot test appends "scrshots" directly to it, so the slash has to be
// part of the value.
std::string sUserDir;
// What the engine reports as the connect address. The direct connect start reads it as host:port,
// the connect start as a whole link.
std::string sConnectText;
std::string sProfileSetValue;
// Stream id the next open hands out; 0 makes that open fail.
int sNextStream;

template <int Row> int Enter(int arg);

// Indexed by the Row of Enter, so the order must match the rows of kScreens. Enter<6> called with
// 2 records "bike_choose:2".
const char* const kNames[] = {"splash",     "home",     "main_menu",   "connection",
                              "background", "password", "bike_choose", "world_connection"};

// The table holds plain function pointers that receive only the screen argument, so the row is
// fixed at compile time: each row gets its own instantiation and can tell its name.
template <int Row> int Enter(int arg)
{
    sEntered.push_back(std::string(kNames[Row]) + ":" + std::to_string(arg));
    return 0;
}

int NoUpdate()
{
    return 0;
}

int NoLeave()
{
    return 0;
}

// Recorded without an argument, in the same list as the screens, so that a test can see that the
// race mode comes before the connection screen.
int RaceEnter()
{
    sEntered.push_back("race+");
    return 0;
}

// The splash wants the menu music; the rest have no opinion.
const ScreenDef kScreens[] = {
    {"splash", Enter<0>, NoUpdate, NoLeave, 1, 1},
    {"home", Enter<1>, NoUpdate, NoLeave, 1, 0},
    {"main_menu", Enter<2>, NoUpdate, NoLeave, 1, 0},
    {"connection", Enter<3>, NoUpdate, NoLeave, 1, 0},
    {"background", Enter<4>, NoUpdate, NoLeave, 1, 0},
    {"password", Enter<5>, NoUpdate, NoLeave, 1, 0},
    {"bike_choose", Enter<6>, NoUpdate, NoLeave, 1, 0},
    {"world_connection", Enter<7>, NoUpdate, NoLeave, 1, 0},
    {},
};

// The table is handed over as a bare pointer with no count, so the row of nulls has to stay last.
const LayerMode kModes[] = {
    {"ui", nullptr, nullptr},
    {"race", RaceEnter, nullptr},
    {nullptr, nullptr, nullptr},
};

// The answer goes into the caller's buffer, whose address is in slot 0. The fake records pointers
// as const, hence the cast. The buffer is taken to hold STR_PATH_SIZE bytes.
int UserDir(const FakeCall* call)
{
    StrCopy(static_cast<char*>(const_cast<void*>(call->slots[0].p)), STR_PATH_SIZE, sUserDir.c_str());
    return 0;
}

int ConnectAddress(const FakeCall* call)
{
    StrCopy(static_cast<char*>(const_cast<void*>(call->slots[0].p)), 1000, sConnectText.c_str());
    return 0;
}

// Slot 0 names the setting, compared without regard to case, and slot 1 is the buffer for its
// value. A result of 1 means the setting was not given, which is the answer for other names and
// for "profile" while no test has chosen one.
int SetValue(const FakeCall* call)
{
    const char* name = static_cast<const char*>(call->slots[0].p);
    if (StrICmp1252(name, "profile") != 0 || sProfileSetValue.empty())
        return 1;
    StrCopy(static_cast<char*>(const_cast<void*>(call->slots[1].p)), 100, sProfileSetValue.c_str());
    return 0;
}

// The options as 19 raw 32-bit words, 76 bytes. Some hold floats, so a test has to copy those bits
// out before comparing them.
int32_t sRenderWords[19];
std::string sMasterServer;

int MasterServer(const FakeCall* call)
{
    // Copied into a string, because the pointer is only relied on while the call lasts.
    sMasterServer = static_cast<const char*>(call->slots[0].p);
    return 0;
}

// The options live on the caller's stack: copied while the call lasts.
int RenderOptions(const FakeCall* call)
{
    std::memcpy(sRenderWords, call->slots[0].p, sizeof(sRenderWords));
    return 0;
}

std::string sScreenshotFolder;
std::string sOpenedTrack;

int Screenshot(const FakeCall* call)
{
    sScreenshotFolder = static_cast<const char*>(call->slots[0].p);
    return 0;
}

// Slot 0 receives the stream id and slot 1 carries the path. With sNextStream at 0 the caller gets
// both a zero id and a result of 1; with 5 it gets id 5 and a result of 0.
int OpenStream(const FakeCall* call)
{
    sOpenedTrack = static_cast<const char*>(call->slots[1].p);
    *static_cast<int*>(const_cast<void*>(call->slots[0].p)) = sNextStream;
    return sNextStream == 0 ? 1 : 0;
}

// At namespace scope because the handler that reports it is a lambda without captures. It is read
// at the time of the call, so a test can change it between starts.
int sClientState;

class GameMainTest : public TempFolderTest {
protected:
    // The order matters: the base class provides dir_, the fake engine must be running before
    // handlers are set, and the screen tables must be in place before a test calls Start.
    void SetUp() override
    {
        TempFolderTest::SetUp();
        // Links rather than copies. Removing "bikes" in a test removes the link only, but deleting
        // something through the link would reach the source tree.
        for (const char* entry : {"bikes", "rider", "tyres"})
            std::filesystem::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + entry, entry);
        std::filesystem::create_directory_symlink(MORVALE_BINARY_DIR "/generated/tracks", "tracks");
        std::filesystem::create_directories("user");
        sUserDir = dir_ + "/user/";
        // The caches stay in this folder, not beside the test program.
        Put("user/global.ini", "[cache]\nfolder=" + dir_ + "/cache\n");
        FakeEngineStart();
        // File work goes through to the real code, because the tests check what is on disk after a
        // start or an exit. The calls given handlers below are answered by this test instead.
        FakeEnginePassThroughFiles();
        FakeEnginePassThrough(EC_NET_ADDRESS_EQUALS);
        FakeEnginePassThrough(EC_BIKE_READ_DATA_IDS);
        FakeEnginePassThrough(EC_BIKE_FILES_CHECKSUM);
        FakeEngineSetHandler(EC_SYS_GET_USER_DIR, UserDir);
        FakeEngineSetHandler(EC_SYS_GET_CONNECT_ADDRESS, ConnectAddress);
        FakeEngineSetHandler(EC_SYS_GET_SET_VALUE, SetValue);
        FakeEngineSetHandler(EC_VID_OPEN, OpenStream);
        FakeEngineSetHandler(EC_GL_SET_RENDER_OPTIONS, RenderOptions);
        FakeEngineSetHandler(EC_MST_ADD_SERVER, MasterServer);
        FakeEngineSetHandler(EC_SYS_REQUEST_SCREENSHOT, Screenshot);
        // These are statics and outlast the fixture, so values from an earlier test would still be
        // here.
        sMasterServer.clear();
        sConnectText.clear();
        sProfileSetValue.clear();
        sNextStream = 0;
        sEntered.clear();
        GamScreenReset();
        GamScreenUseTables(kScreens, kModes);
        // Process-wide state of the game, which would otherwise carry a session or playlist from
        // one test into the next.
        std::memset(&gSessionSetup, 0, sizeof(gSessionSetup));
        std::memset(&gMusic, 0, sizeof(gMusic));
    }
    // GamExit comes first, while the fake engine, the tables and the folder still exist, since
    // exit makes engine calls and writes files.
    void TearDown() override
    {
        if (started_)
            GamExit();
        GamScreenReset();
        GamScreenUseTables(nullptr, nullptr);
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    static void Put(const std::string& path, const std::string& text)
    {
        // A bare name such as testing.ini has an empty parent path, for which there is no folder
        // to make.
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }
    // Only a start that returned 0 is marked for TearDown to exit. After a failed start GamExit is
    // not called, so GamInit has to clean up by itself; StartFailures checks that for the bikes.
    int Start(int mode)
    {
        const int result = GamInit(mode);
        started_ = result == 0;
        return result;
    }
    // Clears the mark as well, so that TearDown does not exit a second time.
    void Exit()
    {
        GamExit();
        started_ = false;
    }
    bool started_ = false;
};

TEST_F(GameMainTest, FirstStartCreatesTheUnnamedProfileAndSavesItAtExit)
{
    // There is no profile folder and no lastprofile here, so the start has nothing to choose from
    // and must make a profile of its own.
    Put("morvale.ini", "[gfx_default]\nx=1024\ny=768\nbpp=32\nfullscreen=0\n[master]\nserver=master.example:1\n");
    ASSERT_EQ(Start(GAM_START_MENUS), 0);
    EXPECT_GE(gBikes.count, 1);
    EXPECT_STREQ(gGameFolders.profileName, "unnamedProfile");
    EXPECT_NE(Read("user/profiles/unnamedProfile/profile.ini").find("name=unnamedProfile"), std::string::npos);
    // A new profile does not skip the intro, so the splash alone is entered. With skip_intro=1, as
    // in the backup test below, the start goes to home and main_menu instead.
    EXPECT_EQ(sEntered, (std::vector<std::string>{"splash:0"}));
    EXPECT_EQ(std::string(gGameFolders.cacheDir), dir_ + "/cache/");

    // The whole display mode of a new profile comes from the shipped defaults.
    const FakeCall* display = FakeEngineLastCall(EC_SYS_SET_DISPLAY_SETTINGS);
    ASSERT_NE(display, nullptr);
    // The first three are the x, y and bpp written to morvale.ini above.
    const int mode[7] = {1024, 768, 32, 0, 0, 0, 0};
    for (int n = 0; n < 7; n++)
        EXPECT_EQ(display->slots[n].i, mode[n]) << n;

    ASSERT_EQ(FakeEngineCountOf(EC_GL_SET_RENDER_OPTIONS), 1);
    const int32_t* words = sRenderWords;
    float anisotropy;
    // Copies the bits of the word into a float; converting the integer would give its numeric
    // value instead.
    std::memcpy(&anisotropy, &words[3], sizeof(anisotropy));
    EXPECT_EQ(words[0], 4);
    EXPECT_EQ(anisotropy, 8.0f);
    EXPECT_EQ(words[13], 0); // 3D grass on
    EXPECT_EQ(words[16] + words[17] + words[18], 3);

    const FakeCall* plugins = FakeEngineLastCall(EC_PLG_LOAD_ALL);
    ASSERT_NE(plugins, nullptr);
    EXPECT_STREQ(static_cast<const char*>(plugins->slots[1].p), "morvale");
    EXPECT_EQ(plugins->slots[2].i, 12);
    EXPECT_EQ(sMasterServer, "master.example:1");
    const FakeCall* ui = FakeEngineLastCall(EC_GUI_LOAD_UIDEF);
    ASSERT_NE(ui, nullptr);
    EXPECT_STREQ(static_cast<const char*>(ui->slots[1].p), "english");

    // Exit is called here and not left to TearDown, because the checks that follow read the files
    // it saves.
    Exit();
    EXPECT_EQ(gBikes.count, 0);
    EXPECT_NE(Read("user/global.ini").find("lastprofile=unnamedProfile"), std::string::npos);
    EXPECT_NE(Read("user/profiles/unnamedProfile/profile.ini").find("showfps=0"), std::string::npos);
}

// Nothing on screen follows the save at exit: a file it could not write (a
// user folder that cannot be written) is named in the log.
TEST_F(GameMainTest, AnExitSaveThatFailsIsNamedInTheLog)
{
    ASSERT_EQ(Start(GAM_START_MENUS), 0);
    const std::string profile = "user/profiles/unnamedProfile/profile.ini";
    // Taken after the start, which has already written the file. A save that fails must leave
    // these bytes as they were.
    const std::string before = Read(profile);
    // The log text is read only after Exit has returned, so the fake has to keep the string of
    // slot 0 rather than just its pointer.
    FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
    PlatFileSetFailHook(
        [](int op, const char* path) { return op == PLAT_FILE_OPEN_WRITE && std::strstr(path, "/user/") ? 1 : 0; });
    Exit();
    // The hook is cleared as soon as the exit is over, so that later file work, in this test and
    // the next ones, is not failed too.
    PlatFileSetFailHook(nullptr);
    std::string said;
    // Goes through the whole log, since the profile and global.ini are reported separately and the
    // last line alone could show only one of them.
    for (int i = 0; i < FakeEngineCallCount(); i++) {
        const FakeCall* call = FakeEngineGetCall(i);
        if (call->opcode == EC_SYS_LOG_WRITE)
            said += std::string(static_cast<const char*>(call->slots[0].p)) + "\n";
    }
    EXPECT_NE(said.find(profile + "\" could not be written"), std::string::npos) << said;
    EXPECT_NE(said.find("global.ini\" could not be written"), std::string::npos) << said;
    EXPECT_EQ(Read(profile), before);
}

TEST_F(GameMainTest, ACorruptProfileIsRestoredFromItsBackup)
{
    Put("user/global.ini", "[cache]\nfolder=" + dir_ + "/cache\n[profile]\nlastprofile=Ann\n");
    // The hex escape ends before the g, which is not a hex digit, so the file starts with the
    // single byte 1 followed by "garbage".
    Put("user/profiles/Ann/profile.ini", "\x01garbage without sections\n");
    const std::string backup = "[info]\nname=Ann\nrace_number=46\nguid=AB0807060504030201\n[misc]\nskip_intro=1\n";
    Put("user/profiles/Ann/profile.ini.bak", backup);
    ASSERT_EQ(Start(GAM_START_MENUS), 0);
    EXPECT_STREQ(gGameFolders.profileName, "Ann");
    EXPECT_EQ(gProfileSettings.raceNumber, 46);
    // Equal to the last byte: the backup is put back as it stands, not written anew from the
    // settings that were read.
    EXPECT_EQ(Read("user/profiles/Ann/profile.ini"), backup);
    EXPECT_EQ(sEntered, (std::vector<std::string>{"home:0", "main_menu:0"}));
}

// The file whose reads fail, as permissions would fail them for a user.
static int FailReadingAnnsProfile(int op, const char* path)
{
    const std::string p = path;
    const std::string tail = "Ann/profile.ini";
    // The size is tested first because the subtraction is unsigned and would wrap for a path
    // shorter than the tail. Matching only the end of the path leaves profile.ini.bak readable, so
    // a start that wrongly turned to the backup would succeed and be noticed.
    return op == PLAT_FILE_OPEN_READ && p.size() >= tail.size() &&
           p.compare(p.size() - tail.size(), tail.size(), tail) == 0;
}

// A profile.ini that is there but does not open may be newer than its
// backup: it is left as it is, no other profile is made, and the start
// ends on a line naming the file and why.
TEST_F(GameMainTest, AProfileThatDoesNotOpenIsLeftAsItIs)
{
    // In the first case the hook makes the read fail. In the second a folder bears the file's
    // name, which fails without any hook.
    const struct {
        bool folder;
        const char* why;
    } cases[] = {{false, "cannot be read"}, {true, "is a folder"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        // Both cases share one program folder, and the second needs a folder where the first left
        // a file.
        std::filesystem::remove_all("user/profiles");
        Put("user/global.ini", "[cache]\nfolder=" + dir_ + "/cache\n[profile]\nlastprofile=Ann\n");
        const std::string newer = "[info]\nname=Ann\nrace_number=46\n";
        if (c.folder)
            std::filesystem::create_directories("user/profiles/Ann/profile.ini");
        else
            Put("user/profiles/Ann/profile.ini", newer);
        // Race number 7 against 46 in the profile: had the backup been restored, the comparison
        // with the newer text would fail.
        Put("user/profiles/Ann/profile.ini.bak", "[info]\nname=Ann\nrace_number=7\n");
        static std::string sLastLine;
        FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* call) {
            sLastLine = static_cast<const char*>(call->slots[0].p);
            return 0;
        });
        PlatFileSetFailHook(c.folder ? nullptr : FailReadingAnnsProfile);
        EXPECT_EQ(Start(GAM_START_MENUS), 1);
        PlatFileSetFailHook(nullptr);
        const std::string line = sLastLine;
        EXPECT_NE(line.find("profiles/Ann/profile.ini\" " + std::string(c.why)), std::string::npos) << line;
        // Only the first case has file contents to compare; in the second the path is a folder.
        if (!c.folder) {
            EXPECT_EQ(Read("user/profiles/Ann/profile.ini"), newer);
        }
        EXPECT_FALSE(std::filesystem::exists("user/profiles/unnamedProfile"));
    }
}

TEST_F(GameMainTest, ProfileChoice)
{
    // The folder names differ from the names inside the files, which shows that profileName holds
    // the folder: "c", not "Cid".
    Put("user/profiles/b/profile.ini", "[info]\nname=Bea\n");
    Put("user/profiles/c/profile.ini", "[info]\nname=Cid\n");
    // "-set profile" wins over the first folder.
    sProfileSetValue = "c";
    ASSERT_EQ(Start(GAM_START_MENUS), 0);
    EXPECT_STREQ(gGameFolders.profileName, "c");
    Exit();
    // A last profile whose folder is gone gives a new unnamed profile.
    sProfileSetValue.clear();
    // Written after Exit, because the exit saves lastprofile to this same file and would overwrite
    // it. Folders b and c still exist, yet neither is taken in place of the missing one.
    Put("user/global.ini", "[cache]\nfolder=" + dir_ + "/cache\n[profile]\nlastprofile=gone\n");
    ASSERT_EQ(Start(GAM_START_MENUS), 0);
    EXPECT_STREQ(gGameFolders.profileName, "unnamedProfile");
}

TEST_F(GameMainTest, StartFailures)
{
    // No user interface definition.
    FakeEngineSetResult(EC_GUI_LOAD_UIDEF, 1);
    // The start fails after being able to load bikes, so the zero count below shows that nothing
    // is left loaded.
    EXPECT_EQ(Start(GAM_START_MENUS), 1);
    EXPECT_EQ(gBikes.count, 0);
    FakeEngineSetResult(EC_GUI_LOAD_UIDEF, 0);
    // Nothing to ride: no display is asked for.
    std::filesystem::remove("bikes");
    // Calls add up over the whole test, so the count before the start is compared with the count
    // after it.
    const int displays = FakeEngineCountOf(EC_SYS_SET_DISPLAY_SETTINGS);
    EXPECT_EQ(Start(GAM_START_MENUS), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_SYS_SET_DISPLAY_SETTINGS), displays);
    EXPECT_TRUE(sEntered.empty());
    // The only bike lacks the geometry file its data file names: it never
    // loads, so there is nothing to ride.
    std::filesystem::copy(MORVALE_SOURCE_DIR "/data/bikes", "bikes", std::filesystem::copy_options::recursive);
    // This works on the copy made just above, not on a link, so the shipped bikes keep their
    // geometry files.
    for (const auto& entry : std::filesystem::directory_iterator("bikes"))
        std::filesystem::remove(entry.path() / "geometry.cfg");
    EXPECT_EQ(Start(GAM_START_MENUS), 1);
    const FakeCall* log = FakeEngineLastCall(EC_SYS_LOG_WRITE);
    ASSERT_NE(log, nullptr);
    EXPECT_STREQ(static_cast<const char*>(log->slots[0].p), "No bike could be loaded from the bikes folder");
}

TEST_F(GameMainTest, TestingStartsTheInProgramServerOnTheParametersTrack)
{
    Put("testing.ini", "[bike]\nbike_id=DEMO1000\n[track]\ntrack_id=morvalepark\n"
                       "[settings]\ntemperature=31\ntrack_conditions=0.25\n[dynamicsurface]\ndisable=1\n");
    // Filled with a pattern so that the zeros checked at the end can only come from the start.
    std::memset(gJoinTarget.address, 0xAB, sizeof(gJoinTarget.address));
    // Set beforehand to show that the start fills in its own fields and leaves the rest of the
    // setup alone.
    StrCopy(gSessionSetup.eventName, sizeof(gSessionSetup.eventName), "kept");
    ASSERT_EQ(Start(GAM_START_TESTING), 0);
    EXPECT_EQ(sEntered, (std::vector<std::string>{"race+", "connection:0"}));
    // Back from the ride goes to the main menu, not out of the program.
    sEntered.clear();
    GamScreenBack();
    EXPECT_EQ(sEntered, (std::vector<std::string>{"home:0", "main_menu:0"}));
    EXPECT_EQ(gGameRun.quitRequested, 0);
    EXPECT_EQ(gGameRun.startMode, GAM_START_MENUS);
    EXPECT_STREQ(gProfileSettings.bikeId, "DEMO1000");
    EXPECT_STREQ(gSessionSetup.eventName, "kept");
    EXPECT_STREQ(gSessionSetup.trackId, "morvalepark");
    EXPECT_EQ(gSessionSetup.fixedTemperature, 31);
    EXPECT_EQ(gSessionSetup.fixedTrackConditions, 0.25f);
    // Not among the settings in testing.ini; the start sets it by itself.
    EXPECT_EQ(gSessionSetup.realisticWeather, 1);
    EXPECT_EQ(gSessionSetup.dynamicSurfaceDisabled, 1);
    const FakeCall* server = FakeEngineLastCall(EC_NET_SERVER_START);
    ASSERT_NE(server, nullptr);
    // The server must be given the global itself: the address is compared, so a copy with equal
    // contents would fail.
    EXPECT_EQ(server->slots[10].p, &gSessionSetup);
    EXPECT_EQ(server->slots[11].i, 484);
    EXPECT_EQ(server->slots[5].i, 1);
    for (uint8_t byte : gJoinTarget.address)
        EXPECT_EQ(byte, 0);
}

TEST_F(GameMainTest, TestingFailsOnAnUnknownTrackOrBike)
{
    // Three ways to fail: a track that does not exist, a good track with an unknown bike, and no
    // file at all. The checks at the end show that none of them got as far as a server or a
    // screen.
    Put("testing.ini", "[track]\ntrack_id=nowhere\n");
    EXPECT_EQ(Start(GAM_START_TESTING), 1);
    Put("testing.ini", "[bike]\nbike_id=nobike\n[track]\ntrack_id=morvalepark\n");
    EXPECT_EQ(Start(GAM_START_TESTING), 1);
    std::filesystem::remove("testing.ini"); // the track is then empty
    EXPECT_EQ(Start(GAM_START_TESTING), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_START), 0);
    EXPECT_TRUE(sEntered.empty());
}

TEST_F(GameMainTest, DirectConnectPacksTheAddress)
{
    sConnectText = "192.168.1.20:54210";
    ASSERT_EQ(Start(GAM_START_DIRECT_CONNECT), 0);
    EXPECT_EQ(sEntered, (std::vector<std::string>{"race+", "connection:0"}));
    EXPECT_EQ(gJoinTarget.address[0], 0); // IPv4
    // The first run must be closed before the second start, which is expected to fail and so would
    // leave nothing for TearDown to exit.
    Exit();
    sEntered.clear();
    sConnectText = "nohost";
    // The line is copied as it is written: the buffer it came from is gone
    // once the start returns.
    static std::string line;
    line.clear();
    FakeEngineSetHandler(EC_SYS_LOG_WRITE, [](const FakeCall* c) {
        line = static_cast<const char*>(c->slots[0].p);
        return 0;
    });
    EXPECT_EQ(Start(GAM_START_DIRECT_CONNECT), 1);
    EXPECT_TRUE(sEntered.empty());
    // The line names what was given and the form it wants.
    EXPECT_NE(line.find("\"nohost\""), std::string::npos) << line;
    EXPECT_NE(line.find("host:port"), std::string::npos) << line;
}

// Leaving the program while the client is connected (the window closed, a
// menu quit, SIGTERM) tells the server at once; with no client nothing is
// sent.
TEST_F(GameMainTest, ExitWhileConnectedDisconnects)
{
    // State 0 stands for no client and expects no disconnect; each of the others expects exactly
    // one.
    for (int state : {0, 1, 3, 4}) {
        sClientState = state;
        FakeEngineSetHandler(EC_NET_CLIENT_GET_STATE, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = sClientState;
            return 0;
        });
        sConnectText = "127.0.0.1:54210";
        ASSERT_EQ(Start(GAM_START_DIRECT_CONNECT), 0);
        // The count runs on over the four rounds, so only the difference across Exit belongs to
        // this one.
        const int before = FakeEngineCountOf(EC_NET_CLIENT_DISCONNECT);
        Exit();
        EXPECT_EQ(FakeEngineCountOf(EC_NET_CLIENT_DISCONNECT) - before, state != 0 ? 1 : 0) << state;
    }
}

// The engine's control table lives as long as the process: every control a
// start created is deleted at exit, so the next start in the same process
// finds room for its own (the table holds 200, four starts' worth).
std::set<int> sLiveControls;
// Raised before use, so ids begin at 1. It is not reset between the two runs, so no id is given
// out twice.
int sNextControl;

TEST_F(GameMainTest, ExitDeletesEveryControlTheStartCreated)
{
    sLiveControls.clear();
    sNextControl = 0;
    FakeEngineSetHandler(EC_INP_CREATE_CONTROL, [](const FakeCall* c) {
        const int id = ++sNextControl;
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = id;
        sLiveControls.insert(id);
        return 0;
    });
    // erase returns how many ids it removed, so deleting an unknown id, or the same one twice, is
    // answered with a failure.
    FakeEngineSetHandler(EC_INP_DELETE_CONTROL,
                         [](const FakeCall* c) { return sLiveControls.erase(c->slots[0].i) == 1 ? 0 : 1; });
    // The second run shows that a start after an exit creates the full set again, and that it too
    // is deleted completely.
    for (int run = 0; run < 2; ++run) {
        ASSERT_EQ(Start(GAM_START_MENUS), 0);
        EXPECT_EQ(sLiveControls.size(),
                  static_cast<size_t>(int{CTL_RIDING_COUNT} + int{CTL_REPLAY_COUNT} + int{CTL_SYSTEM_COUNT}));
        Exit();
        EXPECT_TRUE(sLiveControls.empty()) << run << ": " << sLiveControls.size() << " left";
    }
}

TEST_F(GameMainTest, ConnectLinks)
{
    struct Case {
        const char* link;
        int result;
        const char* screens; // entered, joined by ' '
    };
    // After the scheme come two addresses, the server name, a 0 or 1, the track, its layout and a
    // last field. A 1 leads to the password page. With 0, an empty last field or "open" connects
    // at once, while "Supermono" leads to the bike choice. Quotes around the link and capitals in
    // the scheme are accepted. The refused links have a single slash, a longer scheme, too few
    // fields, a bad address and an overlong track id.
    const Case cases[] = {
        {"morvale://192.168.1.20:54210/10.0.0.2:54210/Club%20Night/0/morvalepark//open", 0, "world_connection:0"},
        {"\"MorVale://192.168.1.20:54210/10.0.0.2:54210/x/0/t/l/\"", 0, "world_connection:0"},
        {"morvale://192.168.1.20:54210/10.0.0.2:54210/Club%20Night/1/t/l/open", 0, "background:0 password:0"},
        {"morvale://192.168.1.20:54210/10.0.0.2:54210/x/0/t/l/Supermono", 0, "home:2 bike_choose:2"},
        {"morvale:/192.168.1.20:54210/10.0.0.2:54210/x/0/t/l/", 1, ""},
        {"morvalex://192.168.1.20:54210/10.0.0.2:54210/x/0/t/l/", 1, ""},
        {"morvale://192.168.1.20:54210/10.0.0.2:54210/x/0/t", 1, ""},
        {"morvale://192.168.1.300/10.0.0.2:54210/x/0/t/l/", 1, ""},
        {"morvale://192.168.1.20:54210/10.0.0.2:54210/x/0/a-track-id-longer-than-thirty-one-characters/l/", 1, ""},
    };
    for (const Case& c : cases) {
        sConnectText = c.link;
        sEntered.clear();
        ASSERT_EQ(Start(GAM_START_CONNECT), c.result) << c.link;
        std::string entered;
        for (const std::string& s : sEntered)
            entered += (entered.empty() ? "" : " ") + s;
        EXPECT_EQ(entered, c.screens) << c.link;
        // Refused links have not started anything, so there is nothing to exit.
        if (started_)
            Exit();
    }
    // What the pages were given by the password and bike choice links.
    EXPECT_STREQ(gPasswordPageServer.serverName, "Club Night");
    // The last field of that link was "open", which is not passed on as a category.
    EXPECT_STREQ(gPasswordPageServer.categoryList, "");
    EXPECT_STREQ(gBikeChoiceFilter.categoryList, "Supermono");
    EXPECT_STREQ(gBikeChoiceFilter.trackId, "t");
}

TEST(GamEnsureSlash, AppendsOnlyWhereMissing)
{
    // An empty folder stays empty, since a lone slash would turn it into the root. A backslash at
    // the end counts as a slash already there.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {{"", ""}, {"mods", "mods/"}, {"mods/", "mods/"}, {"c:\\mods\\", "c:\\mods\\"}};
    for (const auto& c : cases) {
        char folder[STR_PATH_SIZE];
        StrCopy(folder, sizeof(folder), c.in);
        GamEnsureSlash(folder);
        EXPECT_STREQ(folder, c.out) << c.in;
    }
    char full[STR_PATH_SIZE];
    // The text fills the buffer up to the terminator, so there is no room for a slash. The
    // function must leave it unchanged rather than write past the end.
    std::memset(full, 'a', sizeof(full) - 1);
    full[sizeof(full) - 1] = '\0';
    GamEnsureSlash(full);
    EXPECT_EQ(std::strlen(full), sizeof(full) - 1);
}

// The frame after a menus start, key presses scripted per frame.
class GameFrameTest : public GameMainTest {
protected:
    // The key and stream handlers and their lists are ready before the start, so they already
    // answer calls made during it. Should the start fail, the fatal assertion keeps the test body
    // from running.
    void SetUp() override
    {
        GameMainTest::SetUp();
        FakeEngineSetHandler(EC_INP_WAS_KEY_PRESSED, Pressed);
        FakeEngineSetHandler(EC_INP_IS_KEY_DOWN, Down);
        FakeEngineSetHandler(EC_VID_IS_PLAYING, Playing);
        sPressed.clear();
        sDown.clear();
        sPlaying = 1;
        ASSERT_EQ(Start(GAM_START_MENUS), 0);
    }
    // Runs one frame with these keys; the calls of that frame are counted
    // from Mark().
    int Frame(std::vector<int> pressed = {}, std::vector<int> down = {}, int ms = 20)
    {
        // Both lists are replaced on each call, so a key given for one frame is up again in the
        // next unless it is passed again.
        sPressed = std::move(pressed);
        sDown = std::move(down);
        mark_ = FakeEngineCallCount();
        return GamFrame(ms);
    }
    int CountSinceFrame(int opcode) const
    {
        int n = 0;
        for (int i = mark_; i < FakeEngineCallCount(); i++)
            n += FakeEngineGetCall(i)->opcode == opcode;
        return n;
    }
    static bool Has(const std::vector<int>& keys, int key)
    {
        for (int k : keys)
            if (k == key)
                return true;
        return false;
    }
    // Here the answer is the handler's return value itself, not something written through a slot.
    static int Pressed(const FakeCall* call) { return Has(sPressed, call->slots[0].i) ? 1 : 0; }
    static int Down(const FakeCall* call) { return Has(sDown, call->slots[0].i) ? 1 : 0; }
    static int Playing(const FakeCall*) { return sPlaying; }
    // Called after the start and replaces whatever playlist that left. The entry holds the bare
    // file name; the game adds "music/" when it opens it.
    void UseOneTrack()
    {
        gMusic.count = 1;
        gMusic.position = 0;
        StrCopy(gMusic.entries[0].name, sizeof(gMusic.entries[0].name), "one.ogg");
    }
    // Static because the handlers are static functions with no fixture object to look into.
    static inline std::vector<int> sPressed, sDown;
    static inline int sPlaying;
    int mark_ = 0;
};

TEST_F(GameFrameTest, CtrlFTogglesTheFrameRateAndFAloneDoesNothing)
{
    Frame({0x21});
    EXPECT_EQ(gGameOverlays.showFps, 0);
    // Pressed with 0x9D held here and with 0x1D held further down: either one serves as Ctrl, and
    // each press flips the setting once.
    Frame({0x21}, {0x9D});
    EXPECT_EQ(gGameOverlays.showFps, 1);
    const FakeCall* overlay = FakeEngineLastCall(EC_SYS_SET_FPS_OVERLAY);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->slots[0].i, 1);
    EXPECT_EQ(overlay->slots[1].i, 1);
    Frame({0x21}, {0x1D});
    EXPECT_EQ(gGameOverlays.showFps, 0);
    // The render statistics key is dead unless the debug switch is on.
    Frame({0x13}, {0x1D});
    EXPECT_EQ(gGameOverlays.renderStatsOn, 0);
    EXPECT_EQ(CountSinceFrame(EC_SYS_SET_RENDER_STATS), 0);
}

TEST_F(GameFrameTest, ScreenshotsGoUnderTheUserRoot)
{
    Frame({0x57});
    EXPECT_EQ(CountSinceFrame(EC_SYS_REQUEST_SCREENSHOT), 1);
    EXPECT_EQ(sScreenshotFolder, sUserDir + "scrshots");
    EXPECT_EQ(CountSinceFrame(EC_SYS_SCREENSHOT_HIGH_RES), 0);
}

TEST_F(GameFrameTest, AQuitRequestEndsTheFrame)
{
    GamRequestQuit();
    EXPECT_EQ(Frame(), 1);
    // The request is passed to the engine and the frame stops there: the overlay call of a normal
    // frame is not made.
    EXPECT_EQ(CountSinceFrame(EC_SYS_REQUEST_QUIT), 1);
    EXPECT_EQ(CountSinceFrame(EC_SYS_SET_FPS_OVERLAY), 0);
    // A global that outlasts this fixture, so the request is taken back by hand.
    gGameRun.quitRequested = 0;
}

TEST_F(GameFrameTest, NoPlaylistMakesNoMusicCall)
{
    gMusic.count = 0;
    for (int i = 0; i < 3; i++)
        Frame();
    // Counted from the start of the test, not per frame, so this covers the splash as well, which
    // asks for the menu music.
    for (int opcode : {EC_VID_OPEN, EC_VID_PLAY, EC_VID_CLOSE, EC_VID_IS_PLAYING, EC_VID_SET_VOLUME})
        EXPECT_EQ(FakeEngineCountOf(opcode), 0) << opcode;
}

TEST_F(GameFrameTest, OneTrackPlaysAgainAfterEachGap)
{
    UseOneTrack();
    sNextStream = 5;
    Frame();
    EXPECT_EQ(gMenuMusic.stream, 5);
    EXPECT_EQ(gMenuMusic.playing, 1);
    EXPECT_EQ(sOpenedTrack, "music/one.ogg");
    // The track ends: a 1000 ms gap before it opens again.
    sPlaying = 0;
    // The stream is closed and the gap set in this one frame. Of the 1000 ms, the 600 ms frame
    // leaves 400, and the 400 ms frame uses them up and opens the track in that same frame.
    Frame();
    EXPECT_EQ(gMenuMusic.stream, 0);
    EXPECT_EQ(gMenuMusic.gapMs, 1000);
    sPlaying = 1;
    Frame({}, {}, 600);
    EXPECT_EQ(CountSinceFrame(EC_VID_OPEN), 0);
    Frame({}, {}, 400);
    EXPECT_EQ(CountSinceFrame(EC_VID_OPEN), 1);
    EXPECT_EQ(gMenuMusic.stream, 5);
    // F9 skips the playing track.
    Frame({0x43});
    EXPECT_EQ(CountSinceFrame(EC_VID_CLOSE), 1);
    EXPECT_EQ(gMenuMusic.gapMs, 1000);
}

TEST_F(GameFrameTest, ATrackThatDoesNotOpenIsSkippedAfterTheGap)
{
    UseOneTrack();
    gMusic.count = 2;
    StrCopy(gMusic.entries[1].name, sizeof(gMusic.entries[1].name), "two.ogg");
    // The first frame tries one.ogg, which fails, and sets the gap. After 600 ms it is still
    // running, so the count of opens stays at 1.
    sNextStream = 0;
    Frame();
    Frame({}, {}, 600);
    EXPECT_EQ(FakeEngineCountOf(EC_VID_OPEN), 1);
    // The position names the track to try next and moves on even when the open fails. After
    // two.ogg it wraps from 1 back to 0, as there are two entries.
    EXPECT_EQ(gMusic.position, 1);
    sNextStream = 9;
    Frame({}, {}, 400);
    EXPECT_EQ(FakeEngineCountOf(EC_VID_OPEN), 2);
    EXPECT_EQ(sOpenedTrack, "music/two.ogg");
    EXPECT_EQ(gMenuMusic.stream, 9);
    EXPECT_EQ(gMusic.position, 0);
}

} // namespace
