// The dedicated server against the recording fake engine, in a program
// folder holding the demo content and two small catalogue tracks: what
// server.ini and a resume file turn into (the server start's arguments and
// session blob, the console summary, the rotation, the resume data), the
// restart and rotation of an ended event, and the console's own commands.
#include "game/multiplayer/ded_server.h"

#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/ini_file.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "game/multiplayer/mpd_host_setup.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_event.h"
#include "game/race/race_event.h"
#include "game/race/rider_lists.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "game/shell/game_globals.h"
#include "interface/game_entry.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

// What the fake network layer was given and holds.
struct Net {
    std::string userDir;
    std::string params;
    std::string consoleInput;
    std::vector<std::string> console;
    EventSettings blob{}; // the session blob, as the server keeps it
    int starts = 0;
    int changes = 0;
    int startResult = 0;
    int liveResult = 0;
    int adminResult = 0;
    std::vector<std::string> changedTracks; // "track/layout/paint" per change
};
Net gNet;

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

void InstallNet()
{
    FakeEngineSetHandler(EC_SYS_GET_USER_DIR, [](const FakeCall* c) {
        StrCopy(static_cast<char*>(Out(c, 0)), 260, gNet.userDir.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_GET_SET_VALUE, [](const FakeCall* c) {
        if (gNet.params.empty() || StrICmp1252(static_cast<const char*>(c->slots[0].p), "params") != 0)
            return 1;
        StrCopy(static_cast<char*>(Out(c, 1)), 100, gNet.params.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_CONSOLE_PRINT, [](const FakeCall* c) {
        gNet.console.emplace_back(static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_CONSOLE_GET_INPUT, [](const FakeCall* c) {
        StrCopy(static_cast<char*>(Out(c, 0)), 100, gNet.consoleInput.c_str());
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_START, [](const FakeCall* c) {
        ++gNet.starts;
        EXPECT_EQ(c->slots[11].i, 484);
        std::memcpy(&gNet.blob, c->slots[10].p, sizeof gNet.blob);
        return gNet.startResult;
    });
    FakeEngineSetHandler(EC_NET_SERVER_GET_SERVER_DATA, [](const FakeCall* c) {
        // The network layer's room is 1000 bytes; the settings are its start.
        std::memset(Out(c, 0), 0x5A, 1000);
        std::memcpy(Out(c, 0), &gNet.blob, sizeof gNet.blob);
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_CHANGE_WORLD, [](const FakeCall* c) {
        ++gNet.changes;
        EXPECT_EQ(c->slots[1].i, 484);
        std::memcpy(&gNet.blob, c->slots[0].p, sizeof gNet.blob);
        gNet.changedTracks.push_back(std::string(gNet.blob.trackId) + "/" + gNet.blob.layoutId + "/" +
                                     gNet.blob.trackPaint);
        return 0;
    });
    FakeEngineSetHandler(EC_LIVE_OPEN, [](const FakeCall*) { return gNet.liveResult; });
    FakeEngineSetHandler(EC_NET_ADMIN_OPEN, [](const FakeCall*) { return gNet.adminResult; });
}

// A file under the user-data folder, untouched for 6 minutes when old, else
// for 1, and whether the start removes what interrupted saves left.
struct Leftover {
    const char* file;
    bool old;
    bool removed;
};

const char* kTrackIni = "[info]\nname=%s\nshort_name=x\nlength=1000\n[ui]\npic=a.jpg\npic_info=b.jpg\n"
                        "[paint]\ntesting=%s_test\nrace=%s_race\n";

class DedServerTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        namespace fs = std::filesystem;
        for (const char* entry : {"bikes", "rider", "tyres"})
            fs::create_directory_symlink(std::string(MORVALE_SOURCE_DIR "/data/") + entry, entry);
        fs::create_directories("tracks");
        fs::create_directory_symlink(MORVALE_BINARY_DIR "/generated/tracks/morvalepark", "tracks/morvalepark");
        // Sorted by display name: Alpha Ring, Bravo Hills, Morvale Park.
        PutTrack("alpha", "Alpha Ring");
        PutTrack("bravo", "Bravo Hills");
        fs::create_directories("user");
        gNet = Net{};
        gNet.userDir = dir_ + "/user/";
        FakeEngineStart();
        // Log lines are read back after the writer's buffer is gone.
        FakeEngineKeepSlot(EC_SYS_LOG_WRITE, 0, -1);
        FakeEnginePassThroughFiles();
        FakeEnginePassThrough(EC_BIKE_READ_DATA_IDS);
        FakeEnginePassThrough(EC_BIKE_FILES_CHECKSUM);
        FakeEnginePassThrough(EC_MTH_RANDOM_UNIT);
        InstallNet();
        gSrvEventState = SrvEventState{};
        gSrvEventState.trackIndex = -1;
        std::memset(&gRaceSrv, 0, sizeof gRaceSrv);
    }
    void TearDown() override
    {
        DedShutdown();
        gServerWhitelistFile[0] = gServerBlacklistFile[0] = '\0';
        gGameRun.dedicated = 0;
        gSrvDedicated = 0;
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    // A fresh network layer for the next start, in the same folder.
    static void Reset()
    {
        const std::string userDir = gNet.userDir;
        gNet = Net{};
        gNet.userDir = userDir;
    }
    static void Put(const std::string& path, const std::string& text)
    {
        const std::filesystem::path folder = std::filesystem::path(path).parent_path();
        if (!folder.empty())
            std::filesystem::create_directories(folder);
        Write(path, text);
    }
    static void PutTrack(const char* id, const char* name)
    {
        char text[400];
        std::snprintf(text, sizeof text, kTrackIni, name, id, id);
        Put(std::string("tracks/") + id + "/" + id + ".ini", text);
    }
    bool Printed(const std::string& line) const
    {
        for (const std::string& l : gNet.console)
            if (l == line)
                return true;
        return false;
    }
    // A start failure goes to the log alone, whose last line the engine
    // prints once as the reason the program did not start.
    static bool Failed(const std::string& line)
    {
        const FakeCall* log = FakeEngineLastCall(EC_SYS_LOG_WRITE);
        return log != nullptr && line == static_cast<const char*>(log->slots[0].p);
    }
    static const FakeCall* Start() { return FakeEngineLastCall(EC_NET_SERVER_START); }
    // Starts with the rotation on alpha and resume.ini to resume from. With
    // why, the file is refused for that reason, named, and the event starts
    // afresh on alpha; else it resumes on the file's bravo: true.
    bool StartResuming(const char* why)
    {
        Put("server.ini", "[event]\ntrack=alpha\n[race]\nresume=resume.ini\n");
        EXPECT_EQ(DedStart(), 0);
        EXPECT_EQ(gNet.starts, 1);
        if (why) {
            EXPECT_TRUE(Printed(std::string("Resume file \"resume.ini\" ") + why + ": the event starts afresh"))
                << (gNet.console.empty() ? "" : gNet.console.back());
            EXPECT_STREQ(gNet.blob.trackId, "alpha");
            EXPECT_EQ(gDedResume.active, 0);
            EXPECT_EQ(gSrvResume.count, 0);
            return false;
        }
        EXPECT_STREQ(gNet.blob.trackId, "bravo");
        EXPECT_EQ(gDedResume.active, 1);
        return true;
    }
    // Puts the files, starts, and checks that just those to go are gone,
    // each named on the console.
    void StartLeaving(const std::vector<Leftover>& files)
    {
        namespace fs = std::filesystem;
        const auto now = fs::file_time_type::clock::now();
        for (const Leftover& f : files) {
            const std::string path = "user/" + std::string(f.file);
            Put(path, "left");
            fs::last_write_time(path, now - std::chrono::minutes(f.old ? 6 : 1));
        }
        ASSERT_EQ(DedStart(), 0);
        for (const Leftover& f : files) {
            EXPECT_EQ(!fs::exists("user/" + std::string(f.file)), f.removed) << f.file;
            EXPECT_EQ(Printed("Removed what an interrupted save left: " + gNet.userDir + f.file), f.removed) << f.file;
        }
    }
    static std::string Text(const FakeCall* c, int slot) { return static_cast<const char*>(c->slots[slot].p); }
    // The race event is over: a race weekend whose race has ended.
    static void EndEvent(bool over)
    {
        gRaceSrv.header.kind = RACE_KIND_RACE_WEEKEND;
        gRaceSrv.currentSession = RACE_SESSION_RACE;
        gRaceSrv.sessions[RACE_SESSION_RACE].state = over ? RACE_PHASE_RACE_OVER : RACE_PHASE_RUNNING;
    }
};

TEST_F(DedServerTest, WithoutServerIniTheDefaultsHold)
{
    ASSERT_EQ(DedStart(), 0);
    const FakeCall* s = Start();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(Text(s, 0), "dedicatedSession");
    EXPECT_EQ(s->slots[1].i, 0); // no password
    EXPECT_EQ(s->slots[3].i, 0); // no admin password
    EXPECT_EQ(s->slots[5].i, 20);
    EXPECT_EQ(s->slots[6].i, 128); // medium
    EXPECT_EQ(s->slots[7].i, 0);
    for (int slot = 14; slot < 20; ++slot)
        EXPECT_TRUE(s->slots[slot].kind == 'p' ? s->slots[slot].p == nullptr : s->slots[slot].i == 0) << slot;
    const EventSettings& e = gNet.blob;
    EXPECT_STREQ(e.trackId, "alpha"); // the first of the catalogue
    EXPECT_STREQ(e.trackPaint, "");
    EXPECT_EQ(e.eventKind, EVENT_RACE_WEEKEND);
    const int fields[][2] = {{e.practiceMinutes, 20},  {e.qualifyMinutes, 20},  {e.warmupMinutes, 20},
                             {e.raceLength, 10},       {e.raceLengthInLaps, 0}, {e.realisticWeather, 1},
                             {e.fixedTemperature, 20}, {e.quickRace, 0},        {e.damage, 0}};
    for (const auto& f : fields)
        EXPECT_EQ(f[0], f[1]);
    EXPECT_EQ(gDedRotation.restartDelaySec, 300);
    EXPECT_EQ(gDedRotation.count, 0);
    EXPECT_EQ(gNet.console,
              (std::vector<std::string>{"Session name: dedicatedSession", "Max clients: 20", "Bandwidth: medium"}));
    EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_LIVE_OPEN), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_ADMIN_OPEN), 0);
    EXPECT_EQ(gGameRun.dedicated, 1);
}

TEST_F(DedServerTest, SummaryNamesEverySettingButNeverAPassword)
{
    Put("server.ini", "[connection]\nname=Sunday Cup\npassword=hunter2\nadmin_password=topsecret\nmaxclient=8\n"
                      "bandwidth=-1\nmax_ping=250\nlocation=Lyon\n[rating]\nclass=b\n[export]\nresults=Both\n"
                      "directory=out\n[replay]\nsave=1\n");
    ASSERT_EQ(DedStart(), 0);
    const std::vector<std::string> want = {"Session name: Sunday Cup", "Password: set",   "Admin password: set",
                                           "Max clients: 8",           "Bandwidth: LAN",  "Max Ping: 250",
                                           "Location: Lyon",           "Rating class: B", "Results exported to out/"};
    EXPECT_EQ(gNet.console, want);
    for (const std::string& line : gNet.console) {
        EXPECT_EQ(line.find("hunter2"), std::string::npos);
        EXPECT_EQ(line.find("topsecret"), std::string::npos);
    }
    const FakeCall* s = Start();
    EXPECT_EQ(s->slots[1].i, 1);
    EXPECT_EQ(Text(s, 2), "hunter2");
    EXPECT_EQ(Text(s, 4), "topsecret");
    EXPECT_EQ(s->slots[6].i, 0); // LAN
    EXPECT_EQ(s->slots[12].i, 3);
    EXPECT_EQ(gDedSettings.exportMode, DED_EXPORT_BOTH);
}

// A password longer than its field is refused whole, naming its key: a cut
// one would admit whoever knows its first 31 bytes. Sixteen letters of two
// bytes each are over, and the line says bytes.
TEST_F(DedServerTest, PasswordsLongerThanTheirFieldsFailTheStart)
{
    const std::string fits(31, 'p');
    std::string over;
    for (int i = 0; i < 16; ++i)
        over += "\xC3\xA9";
    const struct {
        const char* section;
        const char* key;
        const char* extra; // what makes the key read
    } keys[] = {
        {"connection", "password", ""},
        {"connection", "admin_password", ""},
        {"live", "password", "enable=1\n"},
        {"remote_admin", "password", "enable=1\n"},
    };
    for (const auto& k : keys) {
        SCOPED_TRACE(std::string(k.section) + "/" + k.key);
        Reset();
        Put("server.ini", std::string("[") + k.section + "]\n" + k.extra + k.key + "=" + over + "\n");
        EXPECT_EQ(DedStart(), 1);
        EXPECT_EQ(gNet.starts, 0);
        EXPECT_TRUE(
            Failed(std::string("Server not started: [") + k.section + "] \"" + k.key + "\" is longer than 31 bytes"));
        for (const std::string& line : gNet.console)
            EXPECT_EQ(line.find(over), std::string::npos);
        DedShutdown();

        Reset();
        Put("server.ini", std::string("[") + k.section + "]\n" + k.extra + k.key + "=" + fits + "\n");
        EXPECT_EQ(DedStart(), 0);
        DedShutdown();
    }
    EXPECT_STREQ(gDedSettings.adminLinkPassword, fits.c_str());
}

// Numbers out of their range are named with what is used instead: the
// nearer bound of the network server's 1..50 peers (the summary shows it) and
// of the weather the worlds take, else the key's default, as for a value that
// is no number. A session of 0 minutes (left out) and a restart delay of 0
// (never) keep their own meanings.
TEST_F(DedServerTest, NumbersOutOfRangeAreNamedAndReplaced)
{
    const struct {
        const char* section;
        const char* key;
        const char* value;
        const char* line; // null: taken as it is
        int used;
    } cases[] = {
        {"connection", "maxclient", "0", "[connection] \"maxclient\" 0 is not 1..50; 1 is used", 1},
        {"connection", "maxclient", "-5", "[connection] \"maxclient\" -5 is not 1..50; 1 is used", 1},
        {"connection", "maxclient", "100000", "[connection] \"maxclient\" 100000 is not 1..50; 50 is used", 50},
        {"connection", "maxclient", "50", nullptr, 50},
        {"connection", "maxclient", "abc", "[connection] \"maxclient\" \"abc\" is not a number; 20 is used", 20},
        {"weather", "conditions", "99", "[weather] \"conditions\" 99 is not 0..2; 0 is used", 0},
        {"weather", "conditions", "-1", "[weather] \"conditions\" -1 is not 0..2; 0 is used", 0},
        {"weather", "conditions", "2", nullptr, 2},
        {"weather", "temperature", "1000", "[weather] \"temperature\" 1000 is not -273..300; 300 is used", 300},
        {"weather", "temperature", "-300", "[weather] \"temperature\" -300 is not -273..300; -273 is used", -273},
        {"weather", "temperature", "100", nullptr, 100}, // hot enough to dry a wet track at once
        {"weather", "temperature", "hot", "[weather] \"temperature\" \"hot\" is not a number; 20 is used", 20},
        {"weather", "temperature", "-5", nullptr, -5},
        {"weather", "wind_direction", "8", "[weather] \"wind_direction\" 8 is not 0..7; 0 is used", 0},
        {"weather", "wind_direction", "-1", "[weather] \"wind_direction\" -1 is not 0..7; 0 is used", 0},
        {"weather", "wind_direction", "7", nullptr, 7},
        {"weather", "wind_speed", "100000", "[weather] \"wind_speed\" 100000 is not 0..100; 100 is used", 100},
        {"weather", "wind_speed", "-50", "[weather] \"wind_speed\" -50 is not 0..100; 0 is used", 0},
        {"weather", "wind_speed", "12", nullptr, 12},
        {"weather", "track_conditions", "5", "[weather] \"track_conditions\" 5 is not 0..1; 1 is used", 1},
        {"weather", "track_conditions", "-1", "[weather] \"track_conditions\" -1 is not 0..1; 0 is used", 0},
        {"weather", "track_conditions", "1", nullptr, 1},
        {"race", "practice_length", "-5", "[race] \"practice_length\" -5 is not 0..35791; 20 is used", 20},
        {"race", "qualify_length", "-20", "[race] \"qualify_length\" -20 is not 0..35791; 20 is used", 20},
        {"race", "warmup_length", "-1", "[race] \"warmup_length\" -1 is not 0..35791; 20 is used", 20},
        {"race", "qualify_length", "0", nullptr, 0}, // a weekend without qualifying
        // Longer than the session clock's int of ms holds: held at the most it does.
        {"race", "practice_length", "40000", "[race] \"practice_length\" 40000 is not 0..35791; 35791 is used", 35791},
        {"race", "qualify_length", "35791", nullptr, 35791},
        // Written otherwise than as digits: the readers would take the leading ones.
        {"weather", "temperature", "1e30", "[weather] \"temperature\" \"1e30\" is not a whole number; 20 is used", 20},
        {"race", "warmup_length", "1e9", "[race] \"warmup_length\" \"1e9\" is not a whole number; 20 is used", 20},
        {"weather", "wind_speed", "0x40", "[weather] \"wind_speed\" \"0x40\" is not a number; 0 is used", 0},
        {"race", "race_laps", "12.5", "[race] \"race_laps\" \"12.5\" is not a whole number; 10 is used", 10},
        {"weather", "track_conditions", "0x1", "[weather] \"track_conditions\" \"0x1\" is not a number; 0 is used", 0},
        {"weather", "track_conditions", "1e30", "[weather] \"track_conditions\" 1e+30 is not 0..1; 1 is used", 1},
        {"weather", "temperature", "+35", nullptr, 35},
        {"race", "race_length", "0", "[race] \"race_length\" 0 is not 1 or more; 10 is used", 10},
        {"race", "race_laps", "-1", "[race] \"race_laps\" -1 is not 1 or more; 10 is used", 10},
        {"race", "race_laps", "0", "[race] \"race_laps\" 0 is not 1 or more; 10 is used", 10},
        {"race", "race_laps", "1", nullptr, 1},
        {"race", "restart_delay", "-1", "[race] \"restart_delay\" -1 is not 0 or more; 300 is used", 300},
        {"race", "restart_delay", "0", nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        Reset();
        // Laps are the race's length only with race_use_laps.
        const std::string laps = std::strcmp(c.key, "race_laps") == 0 ? "race_use_laps=1\n" : "";
        Put("server.ini", std::string("[") + c.section + "]\n" + laps + c.key + "=" + c.value + "\n");
        ASSERT_EQ(DedStart(), 0);
        const EventSettings& e = gNet.blob;
        const std::string key = c.key;
        const float got = key == "maxclient"          ? Start()->slots[5].i
                          : key == "conditions"       ? e.fixedCondition
                          : key == "temperature"      ? e.fixedTemperature
                          : key == "wind_direction"   ? e.fixedWindDirection
                          : key == "wind_speed"       ? e.fixedWindSpeed
                          : key == "track_conditions" ? e.fixedTrackConditions
                          : key == "practice_length"  ? e.practiceMinutes
                          : key == "qualify_length"   ? e.qualifyMinutes
                          : key == "warmup_length"    ? e.warmupMinutes
                          : key == "restart_delay"    ? gDedRotation.restartDelaySec
                                                      : e.raceLength;
        EXPECT_EQ(got, c.used);
        const std::string line = c.line ? std::string("Settings \"server.ini\": ") + c.line : "";
        int named = 0;
        for (const std::string& l : gNet.console)
            named += l.find(c.key) != std::string::npos;
        EXPECT_EQ(named, c.line ? 1 : 0);
        if (c.line) {
            EXPECT_TRUE(Printed(line));
        }
        if (key == "maxclient") {
            EXPECT_TRUE(Printed("Max clients: " + std::to_string(c.used)));
        }
        DedShutdown();
    }
}

TEST_F(DedServerTest, SetParamsNamesAnotherSettingsFile)
{
    Put("server.ini", "[connection]\nname=Plain\n");
    Put("weekend.ini", "[connection]\nname=Weekend\n");
    gNet.params = "weekend.ini";
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(Text(Start(), 0), "Weekend");
}

// The file whose reads fail, as a disk or permissions would fail them.
static std::string sFailing;
static int FailReadingOne(int op, const char* path)
{
    const std::string p = path;
    return op == PLAT_FILE_OPEN_READ && p.size() >= sFailing.size() &&
           p.compare(p.size() - sFailing.size(), sFailing.size(), sFailing) == 0;
}

// A settings file that is there but does not open ends the start with a
// line naming it and why, never a server on the defaults without its
// password; a missing server.ini still means the defaults.
TEST_F(DedServerTest, ASettingsFileThatDoesNotOpenEndsTheStart)
{
    const struct {
        const char* what;
        const char* params;
        bool folder;
        bool unreadable;
        const char* line;
    } cases[] = {
        {"server.ini unreadable", "", false, true,
         "Server not started: the settings file \"server.ini\" cannot be read"},
        {"server.ini a folder", "", true, false, "Server not started: the settings file \"server.ini\" is a folder"},
        {"params unreadable", "weekend.ini", false, true,
         "Server not started: the settings file \"weekend.ini\" (-set params) cannot be read"},
        {"params a folder", "weekend.ini", true, false,
         "Server not started: the settings file \"weekend.ini\" (-set params) is a folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        std::filesystem::remove_all("server.ini");
        std::filesystem::remove_all("weekend.ini");
        const std::string file = c.params[0] ? c.params : "server.ini";
        gNet.params = c.params;
        if (c.folder)
            std::filesystem::create_directory(file);
        else
            Put(file, "[connection]\npassword=secret\n");
        sFailing = file;
        PlatFileSetFailHook(c.unreadable ? FailReadingOne : nullptr);
        EXPECT_EQ(DedStart(), 1);
        PlatFileSetFailHook(nullptr);
        EXPECT_TRUE(Failed(c.line));
        EXPECT_EQ(Start(), nullptr);
        DedShutdown();
    }
}

TEST_F(DedServerTest, BandwidthPresets)
{
    const int table[][2] = {{-1, 0}, {0, 56}, {1, 64}, {2, 128}, {3, 192}, {4, 384}, {5, 56}, {-7, 56}};
    for (const auto& row : table) {
        int value = -99;
        EXPECT_EQ(MpdBandwidthFromPreset(row[0], &value), 0);
        EXPECT_EQ(value, row[1]) << row[0];
    }
}

TEST_F(DedServerTest, EventNameListsAndMessageOfTheDay)
{
    Put("server.ini", "[event]\nname=Cup\tof \xE9t\xE9\nallowed_bikes=nobike/demo1000/other\n"
                      "category=superbike/Nope/SUPERBIKE\n[connection]\nmotd=Welcome/rBe fair/\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_STREQ(gNet.blob.eventName, "Cup of  t ");
    EXPECT_STREQ(gNet.blob.categoryList, "superbike/SUPERBIKE");
    EXPECT_STREQ(gNet.blob.allowedBikes, "demo1000");
    EXPECT_EQ(Text(Start(), 13), "Welcome\nBe fair/");
}

TEST_F(DedServerTest, ACategoryListEndsAtTheFirstNameThatWouldOverflow)
{
    std::string many;
    for (int i = 0; i < 12; ++i)
        many += "Superbike/";
    Put("server.ini", "[event]\ncategory=" + many + "\n");
    ASSERT_EQ(DedStart(), 0);
    // Ten names and nine slashes: 99 characters; an eleventh would pass.
    std::string want = "Superbike";
    for (int i = 1; i < 10; ++i)
        want += "/Superbike";
    EXPECT_STREQ(gNet.blob.categoryList, want.c_str());
}

TEST_F(DedServerTest, RotationRows)
{
    const struct {
        const char* what;
        const char* ini;
        std::vector<std::string> rows; // id/layout/paint
        const char* eventPaint;
    } cases[] = {
        {"a gap ends the rows", "[event]\ntrack=bravo\ntrack3=alpha\n", {"bravo//*"}, "bravo_race"},
        {"unknown and empty rows skipped, loose match by name",
         "[event]\ntrack=nowhere\ntrack2=\ntrack3=morvale\ntrack3_paint=gold\ntrack4=BRAVO hills\n",
         {"morvalepark//gold", "bravo//*"},
         "gold"},
        {"testing day takes the testing paint",
         "[event]\ntrack=alpha\n[race]\ntesting_day=1\n",
         {"alpha//*"},
         "alpha_test"},
        {"no row survives: the first track", "[event]\ntrack=nowhere\n", {}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Put("server.ini", c.ini);
        gNet.console.clear();
        ASSERT_EQ(DedStart(), 0);
        std::vector<std::string> rows;
        for (int i = 0; i < gDedRotation.count; ++i) {
            const DedRotationRow& r = gDedRotation.rows[i];
            rows.push_back(std::string(r.trackId) + "/" + r.layoutId + "/" + r.paint);
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_STREQ(gNet.blob.trackId, c.rows.empty() ? "alpha" : gDedRotation.rows[0].trackId);
        EXPECT_STREQ(gNet.blob.trackPaint, c.eventPaint);
        DedShutdown();
    }
    EXPECT_EQ(gDedRotation.restartDelaySec, 300);
    EXPECT_EQ(gNet.blob.eventKind, EVENT_RACE_WEEKEND);
}

TEST_F(DedServerTest, ResumeFileGivesTrackEntriesAndQualifyOrder)
{
    std::string resume = "[event]\ntrack_id=bravo\ntrack_layout=\ntrack_groove=saved.grv\nlatest_session=QUALIFY\n"
                         "[entry0]\nguid=A0000000000000000B\nrace_number=7\nname=Ann\nbike_id=demo1000\n"
                         "[entry1]\nguid=XYZ\nrace_number=8\n"
                         "[entry2]\nguid=C1\nrace_number=9\nname=Cy\n"
                         "[entry4]\nguid=D1\nrace_number=4\n"
                         "[tyresets]\nfile=tyres.ini\n"
                         "[qualify_classification]\nvalid=1\nnum_classified=80\n";
    for (int i = 0; i < 60; ++i)
        resume += "entry" + std::to_string(i) + "=" + std::to_string(100 + i) + "\n";
    Put("resume.ini", resume);
    Put("tyres.ini", "[A0000000000000000B]\nfrontset0_name=Soft\nfrontset0_data= 1 2 3\nfrontset1_name=Hard\n"
                     "frontset1_data=4 5\nfrontset2_name=Wet\nfrontset2_data=7 8 9\nrearset0_name=Medium\n"
                     "rearset0_data=9 9 9\n");
    Put("server.ini", "[event]\ntrack=alpha\n[race]\nresume=resume.ini\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_STREQ(gNet.blob.trackId, "bravo");
    EXPECT_EQ(gDedResume.active, 1);
    EXPECT_STREQ(gDedResume.groovePath, "saved.grv");
    EXPECT_EQ(gDedResume.latestSession, 2);
    // The bad id is skipped; the gap at entry3 ends the list.
    ASSERT_EQ(gSrvResume.count, 2);
    EXPECT_EQ(gSrvResume.entries[0].raceNumber, 7);
    EXPECT_STREQ(gSrvResume.entries[0].name, "Ann");
    EXPECT_EQ(gSrvResume.entries[0].userId[0], 0x0B);
    EXPECT_EQ(gSrvResume.entries[0].userId[8], 0xA0);
    EXPECT_EQ(gSrvResume.entries[1].raceNumber, 9);
    // Data that does not hold three numbers ends the front list.
    ASSERT_EQ(gSrvResume.entries[0].frontSetCount, 1);
    EXPECT_STREQ(gSrvResume.entries[0].frontSets[0].name, "Soft");
    EXPECT_EQ(gSrvResume.entries[0].frontSets[0].wear[2], 3);
    EXPECT_EQ(gSrvResume.entries[0].rearSetCount, 1);
    EXPECT_EQ(gDedResume.qualifyCount, 50);
    EXPECT_EQ(gDedResume.qualifyOrder[49], 149);
}

// A resume file the event cannot go on from is named on the console, and
// the event starts afresh on the rotation's track, as without one. The cuts
// are where a stop between the single writes of an older save left the
// file: before "latest_session" the entries may be half written, before
// the tyre-sets path the qualify order. The whole file resumes.
TEST_F(DedServerTest, AResumeFileThatCannotBeResumedFromIsNamed)
{
    const char* const save[][3] = {
        {"event", "track_id", "bravo"},
        {"event", "track_layout", ""},
        {"event", "track_groove", "saved.grv"},
        {"event", "track_marbles", "saved.mrb"},
        {"event", "track_wet", "saved.wet"},
        {"entry0", "guid", "0A"},
        {"entry0", "race_number", "7"},
        {"entry0", "name", "Ann"},
        {"entry0", "bike_id", "demo1000"},
        {"event", "latest_session", "qualify"},
        {"qualify_classification", "valid", "1"},
        {"qualify_classification", "num_classified", "1"},
        {"qualify_classification", "entry0", "7"},
        {"tyresets", "file", "tyres.ini"},
    };
    const int all = static_cast<int>(std::size(save));
    const struct {
        const char* what;
        int keys;            // of the save above, in its order; -1: content
        const char* content; // with keys -1; null: no file
        const char* why;     // null: resumed
    } cases[] = {
        {"the track alone", 1, nullptr, "is incomplete (no [event] \"track_layout\")"},
        {"the track and layout", 2, nullptr, "is incomplete (no [event] \"latest_session\")"},
        {"an entry with its id alone", 6, nullptr, "is incomplete (no [event] \"latest_session\")"},
        {"every entry", 9, nullptr, "is incomplete (no [event] \"latest_session\")"},
        {"the session, no qualify order", 10, nullptr, "is incomplete (no [tyresets] \"file\")"},
        {"the qualify order", 13, nullptr, "is incomplete (no [tyresets] \"file\")"},
        {"cut inside the session's line", -1,
         "[event]\ntrack_id=bravo\ntrack_layout=\nlatest_session=qua\n[tyresets]\nfile=t.ini\n",
         "is incomplete ([event] \"latest_session\" names no session)"},
        {"garbled", -1, "\x01\x02garbage\n", "names no track ([event] \"track_id\")"},
        {"missing", -1, nullptr, "is missing"},
        {"whole", all, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        std::filesystem::remove("resume.ini");
        for (int k = 0; k < c.keys; ++k)
            ASSERT_EQ(IniWriteString("resume.ini", save[k][0], save[k][1], save[k][2]), 0);
        if (c.content)
            Put("resume.ini", c.content);
        if (StartResuming(c.why)) {
            EXPECT_EQ(gSrvResume.count, 1);
            EXPECT_EQ(gDedResume.qualifyCount, 1);
        }
        DedShutdown();
    }
}

// A layer file of a rows x stride grid (2 x 3 unless given): magic, the
// header values (for "WET" the level first) and six cells.
std::string LayerFile(const char* magic, bool level, int32_t rows = 2, int32_t stride = 3)
{
    std::string bytes(magic, 4);
    std::vector<int32_t> ints;
    if (level)
        ints.push_back(1 << 30);
    ints.insert(ints.end(), {rows, stride, 1, 2, 3, 4, 5, 6});
    for (int32_t v : ints)
        for (int b = 0; b < 4; ++b)
            bytes += static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
    return bytes;
}

void Cut(const char* path, int keep)
{
    std::filesystem::resize_file(path, static_cast<uintmax_t>(keep));
}

void CutTail(const char* path, int drop)
{
    Cut(path, static_cast<int>(std::filesystem::file_size(path)) - drop);
}

// Every save ends its files with a whole line and writes its layers whole,
// so a file cut anywhere (a copy stopped short, a full disk) is refused by
// name and the event starts afresh, where a state cut inside its last value
// resumed without its tyre wear and a layer cut in half without its groove,
// both silently. A layer or tyre-sets file that is not there at all leaves
// the track's own layer or no wear, as older saves named a tyre-sets file
// they never wrote.
TEST_F(DedServerTest, CutEventFilesAreRefusedByName)
{
    using Change = void (*)();
    const struct {
        const char* what;
        Change change;
        const char* why;   // null: resumed
        int frontSets = 1; // when resumed
    } cases[] = {
        {"whole", [] {}, nullptr},
        {"state cut inside its last value", [] { CutTail("resume.ini", 4); },
         "is cut short (its last line has no end)"},
        {"state without its last line's end", [] { CutTail("resume.ini", 1); },
         "is cut short (its last line has no end)"},
        {"tyre sets cut inside their last value", [] { CutTail("tyres.ini", 2); },
         "names \"tyres.ini\" as its tyre-sets file, which is cut short (its last line has no end)"},
        {"groove cut in half", [] { Cut("saved.grv", 18); },
         "names \"saved.grv\" as its groove layer, which is cut short (18 of 36 bytes)"},
        {"groove cut inside its header", [] { Cut("saved.grv", 6); },
         "names \"saved.grv\" as its groove layer, which is cut short (6 bytes, less than its header)"},
        {"groove of another kind", [] { Write("saved.grv", LayerFile("MRB", false)); },
         "names \"saved.grv\" as its groove layer, which is no \"GRV\" file"},
        {"marbles a cell short", [] { Cut("saved.mrb", 32); },
         "names \"saved.mrb\" as its marbles layer, which is cut short (32 of 36 bytes)"},
        {"wetness cut in half", [] { Cut("saved.wet", 20); },
         "names \"saved.wet\" as its wetness layer, which is cut short (20 of 40 bytes)"},
        {"wetness a byte long", [] { Write("saved.wet", LayerFile("WET", true) + "x"); },
         "names \"saved.wet\" as its wetness layer, which is longer than its grid (41 of 40 bytes)"},
        // Its size is worked out only for a grid a layer can have.
        {"groove of INT_MAX rows of INT_MAX", [] { Write("saved.grv", LayerFile("GRV", false, INT_MAX, INT_MAX)); },
         "names \"saved.grv\" as its groove layer, which states a grid larger than any layer (2147483647 rows of "
         "2147483647)"},
        {"groove of the largest grid a layer holds",
         [] { Write("saved.grv", LayerFile("GRV", false, INT_MAX / 4, 1)); },
         "names \"saved.grv\" as its groove layer, which is cut short (36 of 2147483656 bytes)"},
        {"wetness of INT_MAX rows of 2", [] { Write("saved.wet", LayerFile("WET", true, INT_MAX, 2)); },
         "names \"saved.wet\" as its wetness layer, which states a grid larger than any layer (2147483647 rows of "
         "2)"},
        {"groove missing", [] { std::filesystem::remove("saved.grv"); }, nullptr},
        {"tyre-sets file missing, as older saves left it", [] { std::filesystem::remove("tyres.ini"); }, nullptr, 0},
        {"no tyre-sets file named", [] { ASSERT_EQ(IniWriteString("resume.ini", "tyresets", "file", ""), 0); }, nullptr,
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Put("resume.ini", "\n[event]\ntrack_id=bravo\ntrack_layout=\ntrack_groove=saved.grv\n"
                          "track_marbles=saved.mrb\ntrack_wet=saved.wet\nlatest_session=qualify\n"
                          "\n[entry0]\nguid=0A\nrace_number=7\nname=Ann\nbike_id=demo1000\n"
                          "\n[tyresets]\nfile=tyres.ini\n");
        Put("tyres.ini", "\n[0A]\nfrontset0_name=Soft\nfrontset0_data= 10 20 30\n");
        Write("saved.grv", LayerFile("GRV", false));
        Write("saved.mrb", LayerFile("MRB", false));
        Write("saved.wet", LayerFile("WET", true));
        c.change();
        if (StartResuming(c.why)) {
            ASSERT_EQ(gSrvResume.count, 1);
            EXPECT_EQ(gSrvResume.entries[0].frontSetCount, c.frontSets);
        }
        DedShutdown();
    }
}

// An empty folder key keeps the user-data default, as the shipped file has
// them; the summary then names a folder, not nothing.
TEST_F(DedServerTest, EmptyFolderKeysKeepTheirDefaults)
{
    Put("server.ini", "[export]\nresults=html\ndirectory=\n[replay]\ndirectory=\n[race]\nsave=1\nsave_directory=\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(std::string(gDedSettings.exportDir), gNet.userDir + "exports/");
    EXPECT_EQ(std::string(gDedSettings.replayDir), gNet.userDir + "replays/");
    EXPECT_EQ(std::string(gDedSettings.saveDir), gNet.userDir + "resume/");
    EXPECT_EQ(gNet.console.back(), "Results exported to " + gNet.userDir + "exports/");
}

// Temporaries of interrupted saves go at the start, each named: only names
// of the server's own pattern (prefix, date-time stamp, the extension of a
// file it saves there, ".tmp") and only once untouched for minutes, as a
// second server in the same folders may be writing one now.
TEST_F(DedServerTest, LeftoversOfInterruptedSavesAreRemoved)
{
    FakeEnginePassThrough(EC_SYS_GET_TIME);
    Put("server.ini", "[export]\nresults=html\nprefix=cup-\n[replay]\nprefix=day_\n[race]\nsave=1\n");
    StartLeaving({
        {"exports/cup-20261217-101500-alpha-race_entries.html.tmp", true, true},
        {"exports/CUP-20261217-101500-alpha-2.xml.TMP", true, true},
        {"exports/cup-20261217-101500-alpha.xml.tmp", false, false}, // still being written
        {"exports/20261217-101500-alpha.html.tmp", true, false},     // not this server's prefix
        {"exports/cup-20261217-101500-alpha.txt.tmp", true, false},
        {"exports/cup-2026121-101500-alpha.html.tmp", true, false},
        {"exports/cup-20261217-101500-.html.tmp", true, false},
        {"exports/cup-20261217-101500-alpha.html", true, false},
        {"exports/notes.tmp", true, false},
        {"replays/Day_20261217-101500-race-alpha.rpy.tmp", true, true},
        {"replays/day_20261217-101500-race-alpha.html.tmp", true, false},
        {"resume/20261217-101500-alpha-tyresets.ini.tmp", true, true},
        {"resume/20261217-101500-alpha.grv.tmp", true, true},
        {"resume/20261217-101500-alpha.wet.tmp", true, true},
        {"resume/server.ini.tmp", true, false},
    });
}

// A save writes its layers and then the state that names them, so a stop
// in between left layers that no resume could ever use, dated and never
// saved again. Those go at the start like the temporaries: only names of
// the save's own pattern, untouched for minutes, and never one a state
// names, in the folder or the one this start resumes from, however it
// spells the path.
TEST_F(DedServerTest, LayersNoStateNamesAreRemoved)
{
    FakeEnginePassThrough(EC_SYS_GET_TIME);
    const std::string resume = gNet.userDir + "resume/";
    Put("server.ini", "[race]\nsave=1\nresume=elsewhere/state.ini\n");
    Put("user/resume/20261217-101500-alpha.ini",
        "[event]\ntrack_id=alpha\ntrack_groove=" + resume + "20261217-101500-alpha.grv\ntrack_marbles=" + resume +
            "20261217-101500-alpha.mrb\ntrack_wet=user\\Resume\\20261217-101500-ALPHA.WET\n");
    Put("elsewhere/state.ini", "[event]\ntrack_id=bravo\ntrack_groove=old/20261217-131500-bravo.grv\n");
    StartLeaving({
        {"resume/20261217-101500-alpha.grv", true, false},
        {"resume/20261217-101500-alpha.mrb", true, false},
        {"resume/20261217-101500-alpha.wet", true, false},
        {"resume/20261217-111500-alpha.grv", true, true},
        {"resume/20261217-111500-alpha.mrb", true, true},
        {"resume/20261217-111500-alpha.WET", true, true},
        {"resume/20261217-121500-alpha.grv", false, false}, // its state may be on its way
        {"resume/20261217-131500-bravo.grv", true, false},  // named by the state resumed from
        {"resume/20261217-111500-alpha-tyresets.ini", true, false},
        {"resume/mine.grv", true, false},
        {"resume/20261217-111500-.grv", true, false},
    });
    // A line longer than the reader takes is cut, the path in it too: which
    // layer it names cannot be told, and none goes.
    DedShutdown();
    Reset();
    Put("user/resume/20261217-141500-alpha.ini", "[event]\ntrack_groove=" + std::string(299, 'x') + "\n");
    StartLeaving({{"resume/20261217-111500-alpha.grv", true, false}});
}

// A state that cannot be read names nothing a reader sees: while it is so,
// every layer of the folder stays, and the state is named. Readable again,
// the layers no state names go as before.
TEST_F(DedServerTest, AStateThatCannotBeReadKeepsEveryLayer)
{
    FakeEnginePassThrough(EC_SYS_GET_TIME);
    const std::string resume = gNet.userDir + "resume/";
    Put("server.ini", "[race]\nsave=1\n");
    Put("user/resume/20261217-101500-alpha.ini",
        "[event]\ntrack_id=alpha\ntrack_groove=" + resume + "20261217-101500-alpha.grv\n");
    const std::vector<Leftover> unreadable = {
        {"resume/20261217-101500-alpha.grv", true, false},
        {"resume/20261217-111500-alpha.mrb", true, false},
    };
    sFailing = "20261217-101500-alpha.ini";
    PlatFileSetFailHook(FailReadingOne);
    StartLeaving(unreadable);
    PlatFileSetFailHook(nullptr);
    EXPECT_TRUE(Printed("The state file \"" + resume + "20261217-101500-alpha.ini\" cannot be read: every surface " +
                        "layer in " + resume + " is kept"));
    DedShutdown();
    Reset();
    StartLeaving({{"resume/20261217-101500-alpha.grv", true, false}, {"resume/20261217-111500-alpha.mrb", true, true}});
}

TEST_F(DedServerTest, PauseAndSaveSessions)
{
    Put("server.ini", "[race]\npause=1\npause_session=Qualify\nsave_session=race\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(gDedSettings.pause, 1);
    EXPECT_EQ(gDedSettings.pauseSession, 2);
    EXPECT_EQ(gDedSettings.save, 1);
    EXPECT_EQ(gDedSettings.saveSession, 2); // the pause session
    EXPECT_EQ(std::string(gDedSettings.saveDir), gNet.userDir + "resume/");
    // An ended event is kept: the server never rotates.
    EndEvent(true);
    for (int i = 0; i < 20; ++i)
        DedTick(100000);
    EXPECT_EQ(gNet.changes, 0);
}

TEST_F(DedServerTest, PortsThatCannotBeHadFailTheStart)
{
    Put("server.ini", "[live]\nenable=1\nport=7001\npassword=p\n[remote_admin]\nenable=1\npassword=q\n");
    gNet.startResult = 1;
    EXPECT_EQ(DedStart(), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_LIVE_OPEN), 0);
    DedShutdown();

    Reset();
    gNet.liveResult = 1;
    EXPECT_EQ(DedStart(), 1);
    EXPECT_TRUE(Failed("Server not started: the live link cannot open port 7001"));
    EXPECT_FALSE(Printed("Server not started: the live link cannot open port 7001"));
    DedShutdown();

    Put("server.ini", "[remote_admin]\nenable=1\n");
    Reset();
    gNet.adminResult = 1;
    EXPECT_EQ(DedStart(), 1);
    EXPECT_TRUE(Failed("Server not started: the remote administration cannot open its port (the game port + 20)"));
    EXPECT_FALSE(Printed("Server not started: the remote administration cannot open its port (the game port + 20)"));
    DedShutdown();

    // Without a password the link stays closed and the server runs.
    Reset();
    gNet.adminResult = 2;
    EXPECT_EQ(DedStart(), 0);
    EXPECT_TRUE(Printed("Remote administration not opened: it needs a password"));
}

TEST_F(DedServerTest, LiveLinkIntoAFileWithItsOptions)
{
    Put("server.ini", "[live]\nenable=2\nfile=live.txt\ntrack_position=5\ncontacts=2\n");
    ASSERT_EQ(DedStart(), 0);
    const FakeCall* live = FakeEngineLastCall(EC_LIVE_OPEN);
    ASSERT_NE(live, nullptr);
    EXPECT_EQ(live->slots[0].i, 1);
    EXPECT_EQ(live->slots[1].i, 1 | 2 << 1);
    EXPECT_STREQ(static_cast<const char*>(live->slots[2].p), "live.txt");
}

// The delay counts only once the event is over, and strictly past it.
TEST_F(DedServerTest, RestartAfterTheDelayOnTheNextRotationRow)
{
    Put("server.ini", "[event]\ntrack=alpha\ntrack2=bravo\ntrack2_paint=blue\n[race]\nrestart_delay=2\n");
    ASSERT_EQ(DedStart(), 0);
    EndEvent(false);
    DedTick(5000);
    EXPECT_EQ(gNet.changes, 0);
    EndEvent(true);
    DedTick(1000);
    DedTick(1000);
    EXPECT_EQ(gNet.changes, 0);
    DedTick(1);
    ASSERT_EQ(gNet.changes, 1);
    DedTick(1000);
    DedTick(1001);
    ASSERT_EQ(gNet.changes, 2);
    EXPECT_EQ(gNet.changedTracks, (std::vector<std::string>{"bravo//blue", "alpha//alpha_race"}));
}

TEST_F(DedServerTest, ShuffleTwoReordersAtEveryWrap)
{
    Put("server.ini", "[event]\ntrack=alpha\ntrack2=bravo\ntrack3=morvalepark\ntracks_shuffle=2\n"
                      "[race]\nrestart_delay=1\n");
    ASSERT_EQ(DedStart(), 0);
    EndEvent(true);
    std::vector<std::string> firstRows;
    for (int i = 0; i < gDedRotation.count; ++i)
        firstRows.push_back(gDedRotation.rows[i].trackId);
    EXPECT_EQ(firstRows.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(gDedRotation.rows[i > 0 ? i - 1 : 0].shuffleKey, gDedRotation.rows[i].shuffleKey);
    int shuffles = 0;
    float lastKey = gDedRotation.rows[0].shuffleKey;
    for (int restart = 1; restart <= 6; ++restart) {
        DedTick(1001);
        ASSERT_EQ(gNet.changes, restart);
        EXPECT_EQ(gDedRotation.current, restart % 3);
        if (gDedRotation.rows[0].shuffleKey != lastKey) {
            ++shuffles;
            EXPECT_EQ(restart % 3, 0) << "reordered away from a wrap";
            lastKey = gDedRotation.rows[0].shuffleKey;
        }
        EXPECT_EQ(gNet.changedTracks.back().substr(0, gNet.changedTracks.back().find('/')),
                  gDedRotation.rows[gDedRotation.current].trackId);
    }
    EXPECT_EQ(shuffles, 2);
}

TEST_F(DedServerTest, TestingDayNeverRotates)
{
    Put("server.ini", "[event]\ntrack=alpha\ntrack2=bravo\n[race]\ntesting_day=1\nrestart_delay=5\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(gDedRotation.restartDelaySec, 0);
    gRaceSrv.header.kind = RACE_KIND_TESTING_DAY;
    for (int i = 0; i < 10; ++i)
        DedTick(100000);
    EXPECT_EQ(gNet.changes, 0);
}

TEST_F(DedServerTest, ConsoleCommandsOfTheServer)
{
    Put("wl.ini", "[entry0]\nguid=0A\n");
    Put("server.ini", "[connection]\nwhitelist=wl.ini\n");
    ASSERT_EQ(DedStart(), 0);
    EXPECT_EQ(gWhitelist.count, 1);
    Put("wl.ini", "[entry0]\nguid=0A\n[entry1]\nguid=0B\n");
    const struct {
        const char* line;
        int result;
        int changes;
        int whitelist;
        int chats;
    } cases[] = {
        {"  !RESTART", 0, 1, 1, 0},        {"!", 1, 1, 1, 0},
        {"!whitelist", 1, 1, 1, 0},        {"!whitelist nonsense", 0, 1, 1, 0},
        {"!whitelist Update", 0, 1, 2, 0}, {"!blacklist update", 0, 1, 2, 0},
        {"!kick #12", 0, 1, 2, 0}, // to the race console: nobody has 12
        {"hello all", 0, 1, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        gNet.consoleInput = c.line;
        EXPECT_EQ(DedCommand(), c.result);
        EXPECT_EQ(gNet.changes, c.changes);
        EXPECT_EQ(gWhitelist.count, c.whitelist);
        EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_SEND_CHAT_INFO), c.chats);
    }
    // The restart changed the world to the same settings.
    EXPECT_STREQ(gNet.blob.trackId, "alpha");
}

// A row whose track does not load is passed over at once; when none loads
// the server stays as it is rather than cycling.
TEST_F(DedServerTest, RotationSkipsTracksThatDoNotLoad)
{
    Put("server.ini", "[event]\ntrack=alpha\ntrack2=bravo\ntrack3=morvalepark\n[race]\nrestart_delay=100\n");
    ASSERT_EQ(DedStart(), 0);
    gSrvEventState.trackFailed = 1;
    for (int i = 0; i < 10; ++i)
        DedTick(30);
    EXPECT_EQ(gNet.changedTracks, (std::vector<std::string>{"bravo//bravo_race", "morvalepark//"}));
    gSrvEventState.trackFailed = 0;
    EndEvent(true);
    DedTick(100001);
    EXPECT_EQ(gNet.changedTracks.back(), "alpha//alpha_race");
}

// A first track that does not load leaves nothing to host: the start fails.
TEST_F(DedServerTest, AFirstTrackThatDoesNotLoadFailsTheStart)
{
    FakeEngineSetHandler(EC_NET_SERVER_START, [](const FakeCall*) {
        gSrvEventState.trackFailed = 1; // as the event start finds it
        return 0;
    });
    EXPECT_EQ(DedStart(), 1);
    EXPECT_TRUE(Failed("Server not started: the event's track could not be loaded"));
    EXPECT_FALSE(Printed("Server not started: the event's track could not be loaded"));
    EXPECT_EQ(FakeEngineCountOf(EC_MST_ENABLE_HOSTING), 0);
}

// The engine's commands reach the dedicated server through GameEntry.
TEST_F(DedServerTest, CommandsReachTheHandlers)
{
    SrvBindEntries();
    EXPECT_EQ(GameEntry(GE_DED_INIT, 0, 0), 0);
    EXPECT_EQ(gNet.starts, 1);
    gNet.consoleInput = "!restart";
    GameEntry(GE_DED_CONSOLE, 0, 0);
    EXPECT_EQ(gNet.changes, 1);
    gNet.consoleInput = "!";
    EXPECT_EQ(GameEntry(GE_DED_CONSOLE, 0, 0), 1);
    EndEvent(true);
    GameEntry(GE_DED_FRAME, 300001, 0);
    EXPECT_EQ(gNet.changes, 2);
    EXPECT_EQ(GameEntry(GE_DED_SHUTDOWN, 0, 0), 0);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_STOP_SERVER), 1);
    for (int command = 0; command < GAME_ENTRY_COMMAND_COUNT; ++command)
        GameEntryBind(command, nullptr);
}

} // namespace
