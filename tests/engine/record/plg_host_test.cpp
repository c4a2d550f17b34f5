// The plug-in host against real shared objects built beside the tests (one C
// source, see test_plugin.c) and a recording GUI table: which libraries are
// taken, what each service reaches, thinning, the spectator walk, drawing,
// what a careless plug-in hands back, and the order of unloading.
#include "engine/record/plg_host.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Ends in a slash because the variant name and ".dlo" are appended to it directly.
const std::string kBuilt = MORVALE_BINARY_DIR "/test_dlo/";

// ---- The recording GUI --------------------------------------------------------

struct GuiCall {
    std::string what; // "poly", "tex", "text"
    // Zero for "poly"; otherwise the sprite or font handle the host passed, which the load fakes
    // handed out.
    int handle;
    float x, y; // first corner, or the text's drawn position
    float size;
    uint32_t colour;
    std::string text;
};

// Kept in call order, so the tests can check by index what is drawn over what.
std::vector<GuiCall> gCalls;
std::vector<std::string> gLoaded; // "spr <path>" / "fnt <path>"
// The log the plug-ins also write to, so GUI releases and plug-in lines share one order.
std::string gLogPath;
// Sprites and fonts share this counter, so a handle tells the load order across both: from 100,
// two sprites and a font get 101, 102 and 103.
int gNextHandle;

// Opens, appends and closes on each call, so the line is in the file before a plug-in writes its
// next one and the order of lines is the order of events.
void LogLine(const std::string& line)
{
    std::ofstream(gLogPath, std::ios::app) << line << "\n";
}

// Notes the path before deciding on failure, so a name that does not load still shows that the
// host tried it. A failure uses up no number: after "missing.tga" the next good sprite gets the
// next handle in turn.
int FakeSprLoad(const char* file, int* handle)
{
    *handle = 0;
    gLoaded.push_back(std::string("spr ") + file);
    if (std::strstr(file, "missing"))
        return 1;
    *handle = ++gNextHandle;
    return 0;
}
// Takes its arguments in the opposite order to the sprite loader, but draws from the same handle
// counter.
int FakeFntLoad(int* handle, const char* file)
{
    *handle = 0;
    gLoaded.push_back(std::string("fnt ") + file);
    if (std::strstr(file, "missing"))
        return 1;
    *handle = ++gNextHandle;
    return 0;
}
// Goes to the log file and not to a vector, so that its place between the Shutdown and Unloaded
// lines can be checked.
int FakeSprRelease(int handle)
{
    LogLine("gui SprRelease " + std::to_string(handle));
    return 0;
}
int FakeFntRelease(int handle)
{
    LogLine("gui FntRelease " + std::to_string(handle));
    return 0;
}
// Only the first corner is kept, which is enough to tell the quads of a test apart.
int FakePoly(const float* quad, uint32_t colour)
{
    gCalls.push_back({"poly", 0, quad[0], quad[1], 0, colour, ""});
    return 0;
}
int FakeTexQuad(int sprite, const float* quad, uint32_t colour)
{
    gCalls.push_back({"tex", sprite, quad[0], quad[1], 0, colour, ""});
    return 0;
}
// Copies the text up to its NUL, so the record does not depend on the buffer after the call.
int FakeText(int font, float x, float y, float size, uint32_t colour, const char* text)
{
    gCalls.push_back({"text", font, x, y, size, colour, text});
    return 0;
}
// A text is 0.02 wide per character at any size.
int FakeWidth(float* width, int, float, const char* text)
{
    *width = 0.02f * static_cast<float>(std::strlen(text));
    return 0;
}

// Filled by position: the fakes must stand in the order of the table's fields.
const PlgGuiTable kGui = {FakeSprLoad, FakeSprRelease, FakeFntLoad, FakeFntRelease,
                          FakePoly,    FakeTexQuad,    FakeText,    FakeWidth};

// Writes a pointer as %p does, to compare with the addresses in the log. The "(nil)" in the
// expected lines is glibc's spelling of a null pointer.
std::string Ptr(const void* p)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%p", p);
    return text;
}

// Gives each test its own plug-in folder, log and bound GUI table. A test first copies or scripts
// plug-ins, then calls Load, and mostly Release after that, so that only the host's references
// keep the libraries mapped.
class PlgHostTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Named after the running test, so tests do not meet in one folder; what an aborted run
        // left behind is removed first.
        folder_ = fs::path(::testing::TempDir()) /
                  ("plg_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        gLogPath = (folder_ / "plugins.log").string();
        // Set before a test opens its first library, so that lines written while loading land in
        // this test's log too.
        setenv("MORVALE_TEST_PLUGIN_LOG", gLogPath.c_str(), 1);
        gCalls.clear();
        gLoaded.clear();
        // The first handle given out is therefore 101, the number the drawing and unloading tests
        // count from.
        gNextHandle = 100;
        // Bound before Load, since sprites and fonts are loaded while the plug-ins start.
        PlgBindGui(&kGui);
    }
    void TearDown() override
    {
        // Unloads while the table is still bound and the folder exists: the release fakes append
        // to the log inside that folder. Only then are the test's handles, the table and the
        // folder let go.
        PlgUnloadAll();
        Release();
        PlgBindGui(nullptr);
        fs::remove_all(folder_);
    }

    // Copies a built variant into the folder; copies are separate libraries.
    void Put(const char* variant, const std::string& as)
    {
        fs::copy_file(kBuilt + variant + ".dlo", folder_ / as, fs::copy_options::overwrite_existing);
    }
    // Opens a copy of the scriptable plug-in for the test to script before
    // the host loads it (the loader hands both the same library).
    void* Script(const std::string& as)
    {
        Put("full", as);
        // RTLD_LOCAL keeps the equally named exports of the copies apart; each copy is scripted
        // through its own handle.
        void* lib = dlopen((folder_ / as).c_str(), RTLD_NOW | RTLD_LOCAL);
        EXPECT_NE(lib, nullptr) << dlerror();
        held_.push_back(lib);
        // Runs before the test's own settings, so those are made on a freshly reset library.
        Fn<void (*)()>(lib, "TestReset")();
        return lib;
    }
    // The name must be exported and F must match its real signature, since neither is checked
    // here.
    template <class F> static F Fn(void* lib, const char* name) { return reinterpret_cast<F>(dlsym(lib, name)); }
    // Lets go of the test's own handles: from then on the host's alone keep
    // the libraries loaded.
    void Release()
    {
        // dlclose drops one reference only: a library the host has taken stays mapped with its
        // script intact, while one the host has closed goes away here.
        for (void* lib : held_)
            dlclose(lib);
        // Emptied so that the second call, from TearDown, closes nothing twice.
        held_.clear();
    }
    // Passes the test's folder both as the place to search and as the last argument.
    void Load() { PlgLoadAll(folder_.c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, folder_.c_str()); }

    // The log's lines without their call counter, optionally only those of
    // one entry point.
    std::vector<std::string> Log(const std::string& entry = "")
    {
        std::vector<std::string> lines;
        std::ifstream in(gLogPath);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            std::string file, name, size, n, rest;
            // The fourth word is the call counter. It is read and left out, so "a.dlo RunStart 0 7
            // (nil)" becomes "a.dlo RunStart 0 (nil)"; the rest keeps its leading space.
            words >> file >> name >> size >> n;
            std::getline(words, rest);
            if (!entry.empty() && name != entry)
                continue;
            // Lines without a counter are kept as written. Rebuilding "a.dlo Unloaded" from its
            // words would leave a trailing space and no longer match.
            lines.push_back(
                name == "Loaded" || name == "Unloaded" || file == "gui" ? line : file + " " + name + " " + size + rest);
        }
        return lines;
    }

    fs::path folder_;
    // Handles opened by the test itself, each owing one dlclose, which Release pays.
    std::vector<void*> held_;
};

// ---- Loading --------------------------------------------------------------------

TEST_F(PlgHostTest, TakesMatchingLibrariesInListingOrderAndClosesTheRest)
{
    struct Case {
        const char* name;
        int version;
        const char* modId;
        int dataVersion;
        // What the plug-in answers from Startup: -1 refuses, while 0, 3 and even the unlisted 7
        // are taken.
        int startup;
        bool taken;
    };
    // Begins with the expected id, so a comparison that stops at the expected length would wrongly
    // take it.
    static const char kLonger[] = "morvalex";
    const Case cases[] = {
        {"C.dlo", 9, "morvale", 12, 0, true},           {"a.dlo", 9, "morvale", 12, 3, true},
        {"b_version8.dlo", 8, "morvale", 12, 0, false}, {"d_case.dlo", 9, "Morvale", 12, 0, false},
        {"e_null.dlo", 9, nullptr, 12, 0, false},       {"f_longer.dlo", 9, kLonger, 12, 0, false},
        {"g_data11.dlo", 9, "morvale", 11, 0, false},   {"h_refuses.dlo", 9, "morvale", 12, -1, false},
        {"i_rate7.dlo", 9, "morvale", 12, 7, true},
    };
    // Scripted with C before a, yet a is expected first below: the order comes from the folder
    // listing, which ignores case, since plain byte order would put "C.dlo" ahead.
    for (const Case& c : cases) {
        void* lib = Script(c.name);
        Fn<void (*)(int, const char*, int)>(lib, "TestSetIdentity")(c.version, c.modId, c.dataVersion);
        Fn<void (*)(int)>(lib, "TestSetStartup")(c.startup);
    }
    // Each of these variants lacks the one export it is named after.
    for (const char* v : {"no_getinterfaceversion", "no_getmodid", "no_getmoddataversion", "no_startup", "no_shutdown"})
        Put(v, std::string("m_") + v + ".dlo");
    // A file and a folder with the right ending must fail on opening, while the good library with
    // another ending must be passed over for its name alone.
    std::ofstream(folder_ / "n_text.dlo") << "not a library";
    fs::create_directories(folder_ / "o_folder.dlo");
    Put("full", "p_other.dli");

    Load();
    // Needed before the probes below: a handle still held by the test would make a refused library
    // look loaded.
    Release();
    EXPECT_EQ(PlgCount(), 3);
    // A second load while loaded takes nothing.
    Load();
    EXPECT_EQ(PlgCount(), 3);

    PlgSendRunStart();
    EXPECT_EQ(Log("RunStart"), (std::vector<std::string>{"a.dlo RunStart 0 (nil)", "C.dlo RunStart 0 (nil)",
                                                         "i_rate7.dlo RunStart 0 (nil)"}));
    // Startup got the folder; of the refused ones only the refusing one was
    // started.
    const auto started = Log("Startup");
    const char* order[] = {"a.dlo", "C.dlo", "h_refuses.dlo", "i_rate7.dlo"};
    // Fatal on a mismatch, because the loop below indexes four lines.
    ASSERT_EQ(started.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // rfind with position 0 asks whether the line starts so. The address differs from run to
        // run, so only its "0x" is compared, and the next check takes the path from the line's
        // end.
        EXPECT_EQ(started[i].rfind(std::string(order[i]) + " Startup 0 0x", 0), 0u) << started[i];
        EXPECT_EQ(started[i].substr(started[i].size() - folder_.string().size()), folder_.string());
    }
    // Every refused library is closed again.
    for (const Case& c : cases) {
        // RTLD_NOLOAD gives a handle only if the library is already mapped. That handle counts as
        // a reference of its own, hence the dlclose.
        void* still = dlopen((folder_ / c.name).c_str(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(still != nullptr, c.taken) << c.name;
        if (still)
            dlclose(still);
    }
    // The test never opened the "m_" copies itself, so their Unloaded lines can only come from the
    // host opening and closing them.
    const auto log = Log();
    for (const char* v :
         {"no_getinterfaceversion", "no_getmodid", "no_getmoddataversion", "no_startup", "no_shutdown"}) {
        const std::string name = std::string("m_") + v + ".dlo";
        EXPECT_NE(std::find(log.begin(), log.end(), name + " Unloaded"), log.end()) << name;
    }
}

TEST_F(PlgHostTest, ARelativeFolderIsTheProgramsNotTheCurrentOne)
{
    fs::create_directories(folder_ / "plugins");
    fs::copy_file(kBuilt + "minimal.dlo", folder_ / "plugins" / "a.dlo");
    const fs::path before = fs::current_path();
    // From here "plugins" does exist relative to the current folder, so a count of 0 shows that
    // the host did not look there.
    fs::current_path(folder_);
    PlgLoadAll("plugins", PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, folder_.c_str());
    // Put back before TearDown deletes the folder the process would otherwise be standing in.
    fs::current_path(before);
    EXPECT_EQ(PlgCount(), 0);
    // A load while loaded takes nothing, so the host is emptied first to let the next two calls be
    // judged on their own.
    PlgUnloadAll();
    PlgLoadAll(nullptr, PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, folder_.c_str());
    PlgLoadAll((folder_ / "nowhere").c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, folder_.c_str());
    EXPECT_EQ(PlgCount(), 0);
}

// ---- Forwarding -----------------------------------------------------------------

TEST_F(PlgHostTest, EachServiceReachesTheExportersInLoadOrderWithTheCallersRecord)
{
    // Three plug-ins are loaded but only a and c are expected in the log: b is counted although it
    // lacks these entry points, and the walk must step over it.
    Put("full", "a.dlo");
    Put("minimal", "b.dlo");
    Put("nodrawinit", "c.dlo");
    Load();
    ASSERT_EQ(PlgCount(), 3);

    // Zeroed, which the 0.000 fields in the expected lines rely on. The two pointers lie 512 bytes
    // apart so that swapped arguments would show.
    char buffer[1024] = {};
    void* d = buffer;
    void* e = buffer + 512;
    // The last field is the entry count. With 0 entries the entry pointer and the size of 40 must
    // still arrive as given.
    PluginRaceClassification header = {1, 16, 5000, 0};
    struct Case {
        const char* entry;
        std::string logged; // size and pointer as the plug-in saw them
        std::function<void()> call;
    };
    const std::vector<Case> cases = {
        {"EventInit", "652 " + Ptr(d), [&] { PlgSendEventInit(d, 652); }},
        {"EventDeinit", "0 (nil)", [] { PlgSendEventDeinit(); }},
        {"RunInit", "116 " + Ptr(d), [&] { PlgSendRunInit(d, 116); }},
        {"RunDeinit", "0 (nil)", [] { PlgSendRunDeinit(); }},
        {"RunStart", "0 (nil)", [] { PlgSendRunStart(); }},
        {"RunStop", "0 (nil)", [] { PlgSendRunStop(); }},
        {"RunLap", "16 " + Ptr(d), [&] { PlgSendRunLap(d, 16); }},
        {"RunSplit", "12 " + Ptr(d), [&] { PlgSendRunSplit(d, 12); }},
        {"RunTelemetry", "256 " + Ptr(d) + " 1.500 0.2500", [&] { PlgSendRunTelemetry(0, d, 256, 1.5f, 0.25f); }},
        {"RaceEvent", "208 " + Ptr(d), [&] { PlgSendRaceEvent(d, 208); }},
        {"RaceDeinit", "0 (nil)", [] { PlgSendRaceDeinit(); }},
        {"RaceAddEntry", "416 " + Ptr(d), [&] { PlgSendRaceAddEntry(d, 416); }},
        {"RaceRemoveEntry", "4 " + Ptr(d), [&] { PlgSendRaceRemoveEntry(d, 4); }},
        {"RaceSession", "28 " + Ptr(d), [&] { PlgSendRaceSession(d, 28); }},
        {"RaceSessionState", "12 " + Ptr(d), [&] { PlgSendRaceSessionState(d, 12); }},
        {"RaceLap", "40 " + Ptr(d), [&] { PlgSendRaceLap(d, 40); }},
        {"RaceSplit", "20 " + Ptr(d), [&] { PlgSendRaceSplit(d, 20); }},
        {"RaceSpeed", "16 " + Ptr(d), [&] { PlgSendRaceSpeed(d, 16); }},
        {"RaceCommunication", "40 " + Ptr(d), [&] { PlgSendRaceCommunication(d, 40); }},
        {"RaceClassification", "16 " + Ptr(&header) + " " + Ptr(e) + " 40",
         [&] { PlgSendRaceClassification(&header, 16, e, 40); }},
        {"RaceTrackPosition", "3 " + Ptr(e) + " 28 0.000 0.000 0.000 0.000",
         [&] { PlgSendRaceTrackPosition(3, e, 28); }},
        {"RaceVehicleData", "32 " + Ptr(d) + " 0.000", [&] { PlgSendRaceVehicleData(d, 32); }},
        {"TrackCenterline", "7 " + Ptr(d) + " 0.000 0.000 0.000 0.000 0.000 " + Ptr(e),
         [&] { PlgSendTrackCenterline(7, d, e); }},
        {"Draw", "2 (nil)", [] { PlgDraw(2); }},
    };
    // Comparing with exactly two lines also shows that no plug-in is called twice for one send.
    for (const Case& c : cases) {
        c.call();
        EXPECT_EQ(Log(c.entry), (std::vector<std::string>{std::string("a.dlo ") + c.entry + " " + c.logged,
                                                          std::string("c.dlo ") + c.entry + " " + c.logged}))
            << c.entry;
    }
}

TEST_F(PlgHostTest, BadArgumentsForwardNothing)
{
    Put("full", "a.dlo");
    Load();
    char buffer[64] = {};
    // Claims three entries, so a null entry pointer is refused here, while the header with 0
    // entries may pass one.
    PluginRaceClassification three = {1, 16, 0, 3};
    PluginRaceClassification none = {1, 16, 0, 0};
    int select = 0;
    PlgSendEventInit(nullptr, 652);
    PlgSendRunLap(buffer, -1);
    PlgSendRunTelemetry(0, nullptr, 256, 0, 0);
    PlgSendRunTelemetry(0, buffer, -4, 0, 0);
    PlgSendRaceClassification(nullptr, 16, buffer, 40);
    PlgSendRaceClassification(&three, 16, nullptr, 40);
    PlgSendRaceClassification(&three, 16, buffer, -40);
    PlgSendRaceTrackPosition(-1, buffer, 28);
    PlgSendRaceTrackPosition(2, nullptr, 28);
    PlgSendTrackCenterline(-3, buffer, buffer);
    PlgSendTrackCenterline(3, nullptr, buffer);
    PlgSendTrackCenterline(3, buffer, nullptr);
    EXPECT_EQ(PlgAskSpectateVehicles(-1, buffer, 0, &select), 0);
    EXPECT_EQ(PlgAskSpectateVehicles(2, nullptr, 0, &select), 0);
    EXPECT_EQ(PlgAskSpectateCameras(2, buffer, 0, nullptr), 0);
    // Counts the whole log, so a single call let through by any line above would raise it past 3.
    EXPECT_EQ(Log().size(), 3u); // Loaded, Startup and DrawInit
    // An empty classification may come without entries.
    PlgSendRaceClassification(&none, 16, nullptr, 40);
    EXPECT_EQ(Log("RaceClassification").size(), 1u);
}

TEST_F(PlgHostTest, TelemetryIsThinnedByEachPluginsRate)
{
    // The answers 0, 1, 2 and 3 stand for every record, every 2nd, 5th and 10th; 7 is not a known
    // rate and counts as 0. Counter 10 thus reaches all five plug-ins, but counter 12 only a, b
    // and e.
    const int answers[] = {0, 1, 2, 3, 7};
    const char* names[] = {"a.dlo", "b.dlo", "c.dlo", "d.dlo", "e.dlo"};
    for (int i = 0; i < 5; ++i)
        Fn<void (*)(int)>(Script(names[i]), "TestSetStartup")(answers[i]);
    Load();
    Release();
    char record[256] = {};
    // The counter is also passed as the time, which the plug-in logs, so each line tells which
    // record it was.
    for (int counter = 0; counter <= 20; ++counter)
        PlgSendRunTelemetry(counter, record, 256, static_cast<float>(counter), 0.5f);
    auto counters = [&](const std::string& name) {
        std::vector<int> got;
        for (const std::string& line : Log("RunTelemetry")) {
            // Steps over the address to the next space and reads the time there: from "0x7f10
            // 4.000 0.5000" atoi takes "4.000" and stops at the dot, giving 4. The space after the
            // name keeps the match to the whole name.
            if (line.rfind(name + " ", 0) == 0)
                got.push_back(std::atoi(line.substr(line.find(' ', line.find("0x") + 1) + 1).c_str()));
        }
        return got;
    };
    std::vector<int> all;
    for (int c = 0; c <= 20; ++c)
        all.push_back(c);
    EXPECT_EQ(counters("a.dlo"), all);
    EXPECT_EQ(counters("b.dlo"), (std::vector<int>{0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20}));
    EXPECT_EQ(counters("c.dlo"), (std::vector<int>{0, 5, 10, 15, 20}));
    EXPECT_EQ(counters("d.dlo"), (std::vector<int>{0, 10, 20}));
    EXPECT_EQ(counters("e.dlo"), all);
}

// ---- Spectating -------------------------------------------------------------------

TEST_F(PlgHostTest, TheFirstValidAnswerEndsTheSpectatorWalk)
{
    struct Answer {
        const char* name;
        int answer, select;
    };
    // For three riders only 0 to 2 are valid. a names rider 1 but answers 0, so its choice does
    // not count, and e must not be asked once d has settled it.
    const Answer answers[] = {{"a.dlo", 0, 1}, {"b.dlo", 1, 3}, {"c.dlo", 1, -1}, {"d.dlo", 1, 2}, {"e.dlo", 1, 0}};
    for (const Answer& a : answers)
        Fn<void (*)(int, int)>(Script(a.name), "TestSetSpectate")(a.answer, a.select);
    Load();
    Release();
    PluginSpectateVehicle riders[3] = {};
    // Outside the valid range, so the test can tell an answer written by the host from the
    // starting value.
    int select = 7;
    // b and c answer 1 outside 0..2: not taken, the walk goes on to d.
    EXPECT_EQ(PlgAskSpectateVehicles(3, riders, 1, &select), 1);
    EXPECT_EQ(select, 2);
    const auto asked = Log("SpectateVehicles");
    ASSERT_EQ(asked.size(), 4u);
    EXPECT_EQ(asked[3], "d.dlo SpectateVehicles 3 " + Ptr(riders) + " 1");

    // Two names, each ended by a NUL; the second one's is the literal's own.
    const char names[] = "auto\0orbit";
    select = 9;
    EXPECT_EQ(PlgAskSpectateCameras(2, const_cast<char*>(names), 0, &select), 1);
    EXPECT_EQ(select, 0); // b, c out of range; d's 2 is past the two names; e's 0
    // All five were asked, because the first valid choice came from the last plug-in.
    EXPECT_EQ(Log("SpectateCameras").size(), 5u);
}

TEST_F(PlgHostTest, NoAnswerLeavesSelectAlone)
{
    // A valid choice with answer 0 must be ignored just like the choice 5 with answer 1, which is
    // past the two riders.
    Fn<void (*)(int, int)>(Script("a.dlo"), "TestSetSpectate")(0, 1);
    Fn<void (*)(int, int)>(Script("b.dlo"), "TestSetSpectate")(1, 5);
    Load();
    int select = 4;
    PluginSpectateVehicle riders[2] = {};
    EXPECT_EQ(PlgAskSpectateVehicles(2, riders, 0, &select), 0);
    EXPECT_EQ(select, 4);
}

// ---- Drawing ----------------------------------------------------------------------

PluginDrawQuad Quad(float x, float y, int sprite, uint32_t colour)
{
    // Corners run round the square from (x, y), the one the fakes record. Sprite 0 means
    // untextured; real sprites are numbered from 1.
    PluginDrawQuad q = {{{x, y}, {x + 0.1f, y}, {x + 0.1f, y + 0.1f}, {x, y + 0.1f}}, sprite, colour};
    return q;
}

PluginDrawText Text(const char* text, float x, int font, int justification)
{
    // Zeroed first, then only the text, x, font and justification vary; the other values are the
    // same for every text in these tests.
    PluginDrawText t = {};
    std::snprintf(t.text, sizeof(t.text), "%s", text);
    t.x = x;
    t.y = 0.3f;
    t.font = font;
    t.size = 0.05f;
    t.justification = justification;
    t.colour = 0xff00ff00u;
    return t;
}

TEST_F(PlgHostTest, QuadsThenTextsPluginByPluginWithJustification)
{
    static char spritesA[] = "one.tga\0two.tga";
    static char fontsA[] = "f.fnt";
    // Sprite 0 goes out as a plain polygon and 2 as the second sprite; 3 is past the two loaded
    // and -1 is negative, so those draw nothing. The arrays are static because the plug-in holds
    // their addresses until TearDown, after the body has ended.
    static PluginDrawQuad quadsA[] = {Quad(0.1f, 0.1f, 0, 0xff0000ffu), Quad(0.2f, 0.1f, 2, 1), Quad(0.3f, 0.1f, 3, 2),
                                      Quad(0.4f, 0.1f, -1, 3)};
    // Justifications 0 to 2 are drawn, 3 is unknown and dropped. Fonts count from 1, so with one
    // font loaded both font 0 and font 2 are dropped too.
    static PluginDrawText textsA[] = {Text("0123456789", 0.5f, 1, 0), Text("0123456789", 0.5f, 1, 1),
                                      Text("0123456789", 0.5f, 1, 2), Text("0123456789", 0.5f, 1, 3),
                                      Text("font0", 0.5f, 0, 0),      Text("font2", 0.5f, 2, 0)};
    void* a = Script("a.dlo");
    Fn<void (*)(int, int, char*, int, char*)>(a, "TestSetDrawInit")(0, 2, spritesA, 1, fontsA);
    Fn<void (*)(int, void*, int, void*, int)>(a, "TestSetDraw")(4, quadsA, 6, textsA, 0);
    // A plug-in without DrawInit draws untextured quads all the same.
    Put("nodrawinit", "b.dlo");
    // Opened by hand because Script would copy the full variant over this name.
    void* b = dlopen((folder_ / "b.dlo").c_str(), RTLD_NOW);
    held_.push_back(b);
    // With no DrawInit there are no sprites or fonts, so the quad with sprite 1 and the text with
    // font 1 are dropped.
    static PluginDrawQuad quadsB[] = {Quad(0.6f, 0.6f, 0, 7), Quad(0.7f, 0.6f, 1, 8)};
    static PluginDrawText textsB[] = {Text("x", 0.1f, 1, 0)};
    Fn<void (*)()>(b, "TestReset")();
    Fn<void (*)(int, void*, int, void*, int)>(b, "TestSetDraw")(2, quadsB, 1, textsB, 0);
    Load();
    Release();

    const std::string dir = folder_.string() + "/";
    EXPECT_EQ(gLoaded,
              (std::vector<std::string>{"spr " + dir + "one.tga", "spr " + dir + "two.tga", "fnt " + dir + "f.fnt"}));
    PlgDraw(0);
    // Two quads and three texts from a, then one quad from b.
    ASSERT_EQ(gCalls.size(), 6u);
    EXPECT_EQ(gCalls[0].what, "poly");
    EXPECT_EQ(gCalls[0].colour, 0xff0000ffu);
    EXPECT_EQ(gCalls[1].what, "tex");
    EXPECT_EQ(gCalls[1].handle, 102); // the second sprite
    EXPECT_FLOAT_EQ(gCalls[1].x, 0.2f);
    // Texts after the quads: left, centred, right of x = 0.5 with width 0.2.
    EXPECT_EQ(gCalls[2].what, "text");
    EXPECT_EQ(gCalls[2].handle, 103);
    EXPECT_FLOAT_EQ(gCalls[2].x, 0.5f);
    // Ten characters at 0.02 make 0.2: centring takes off half, 0.5 - 0.1, and right alignment the
    // whole, 0.5 - 0.2.
    EXPECT_FLOAT_EQ(gCalls[3].x, 0.4f);
    EXPECT_FLOAT_EQ(gCalls[4].x, 0.3f);
    EXPECT_EQ(gCalls[2].text, "0123456789");
    // Then the later plug-in, over the first.
    EXPECT_EQ(gCalls[5].what, "poly");
    EXPECT_EQ(gCalls[5].colour, 7u);
}

TEST_F(PlgHostTest, DrawInitNamesStayInsideThePluginsFolder)
{
    // Count 10 over: an empty name, climbing, absolute, a sub-folder, the
    // folder itself, a backslash, one that does not load, then two good.
    static char sprites[] = "\0../up.tga\0/etc/abs.tga\0sub/x.tga\0..\0.\0back\\slash.tga\0missing.tga\0ok.tga\0"
                            "last.tga";
    // Static and so zeroed: the first name is 300 letters long and the second, from the bytes
    // after it, is empty. Neither is expected to reach the font loader.
    static char longName[400];
    std::memset(longName, 'a', 300);
    void* a = Script("a.dlo");
    Fn<void (*)(int, int, char*, int, char*)>(a, "TestSetDrawInit")(0, 10, sprites, 2, longName);
    // Negative and huge counts, null lists.
    Fn<void (*)(int, int, char*, int, char*)>(Script("b.dlo"), "TestSetDrawInit")(0, -5, sprites, 1 << 30, nullptr);
    // A refusing DrawInit loads nothing.
    Fn<void (*)(int, int, char*, int, char*)>(Script("c.dlo"), "TestSetDrawInit")(1, 2, sprites, 0, nullptr);
    // Sprites are numbered by their place in the list of names, refused ones included; otherwise
    // "ok.tga", the ninth name, would not answer to 9.
    static PluginDrawQuad quads[] = {Quad(0, 0, 8, 1), Quad(0, 0, 9, 2), Quad(0, 0, 10, 3), Quad(0, 0, 11, 4),
                                     Quad(0, 0, 2, 5)};
    Fn<void (*)(int, void*, int, void*, int)>(a, "TestSetDraw")(5, quads, 0, nullptr, 0);
    Load();
    Release();
    const std::string dir = folder_.string() + "/";
    EXPECT_EQ(gLoaded, (std::vector<std::string>{"spr " + dir + "missing.tga", "spr " + dir + "ok.tga",
                                                 "spr " + dir + "last.tga"}));
    PlgDraw(1);
    // Sprites 9 and 10 drew; 8 did not load, 11 is past the count, 2 was refused.
    ASSERT_EQ(gCalls.size(), 2u);
    EXPECT_EQ(gCalls[0].colour, 2u);
    EXPECT_EQ(gCalls[1].colour, 3u);
}

TEST_F(PlgHostTest, CarelessDrawOutputsAreBounded)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    static char fonts[] = "f.fnt";
    // 50 more than the limit, and the surplus must not be drawn.
    static std::vector<PluginDrawQuad> many(PLUGIN_MAX_QUADS + 50, Quad(0.1f, 0.1f, 0, 1));
    static PluginDrawText texts[3];
    texts[0] = Text("", 0.1f, 1, 0);
    std::memset(texts[0].text, 'w', sizeof(texts[0].text)); // no NUL
    texts[1] = Text("nan", nan, 1, 0);
    texts[2] = Text("big", 0.1f, 1, 0);
    texts[2].size = inf;
    static PluginDrawQuad odd[] = {Quad(0.1f, 0.1f, 0, 1), Quad(0.1f, 0.1f, 0, 2)};
    // Spoils the third corner only, so checking just the first would let this quad through.
    odd[0].corner[2][1] = nan;

    void* a = Script("a.dlo");
    Fn<void (*)(int, int, char*, int, char*)>(a, "TestSetDrawInit")(0, 0, nullptr, 1, fonts);
    Fn<void (*)(int, void*, int, void*, int)>(a, "TestSetDraw")(static_cast<int>(many.size()), many.data(), 3, texts,
                                                                0);
    void* b = Script("b.dlo");
    // A negative count with a good list, and a positive count with a null list.
    Fn<void (*)(int, void*, int, void*, int)>(b, "TestSetDraw")(-3, odd, 5, nullptr, 0);
    void* c = Script("c.dlo");
    Fn<void (*)(int, void*, int, void*, int)>(c, "TestSetDraw")(2, odd, 0, nullptr, 0);
    void* d = Script("d.dlo");
    Fn<void (*)(int, void*, int, void*, int)>(d, "TestSetDraw")(2, odd, 1, texts, 1); // leaves outputs unset
    Load();

    PlgDraw(0);
    // The limit's worth of quads and one text from a, then one quad from c; the texts with a NaN
    // position and an infinite size add nothing.
    ASSERT_EQ(gCalls.size(), static_cast<size_t>(PLUGIN_MAX_QUADS) + 1 + 1);
    const GuiCall& text = gCalls[PLUGIN_MAX_QUADS];
    EXPECT_EQ(text.what, "text");
    // All PLUGIN_TEXT_SIZE characters come through, so the host has to end the text beyond them
    // and not in place of the last.
    EXPECT_EQ(text.text, std::string(PLUGIN_TEXT_SIZE, 'w'));
    // c's quad with a NaN corner is skipped, its second drawn; b and d draw nothing.
    EXPECT_EQ(gCalls.back().colour, 2u);
}

// ---- Unloading --------------------------------------------------------------------

TEST_F(PlgHostTest, EveryShutdownComesBeforeAnyAssetOrLibraryIsReleased)
{
    static char sprites[] = "s.tga";
    static char fonts[] = "f.fnt";
    for (const char* name : {"a.dlo", "b.dlo"})
        Fn<void (*)(int, int, char*, int, char*)>(Script(name), "TestSetDrawInit")(0, 1, sprites, 1, fonts);
    Load();
    // With the test's references gone, the host's own closing is what unmaps the libraries and
    // writes their Unloaded lines.
    Release();
    // Drops the lines from loading, so the comparison below covers the unloading alone; the next
    // writer creates the file anew.
    std::remove(gLogPath.c_str());
    PlgUnloadAll();
    EXPECT_EQ(PlgCount(), 0);
    // a took sprite 101 and font 102, b took 103 and 104. Both plug-ins shut down before the first
    // release, and every release comes before the first library goes.
    EXPECT_EQ(Log(), (std::vector<std::string>{"a.dlo Shutdown 0 (nil)", "b.dlo Shutdown 0 (nil)", "gui SprRelease 101",
                                               "gui FntRelease 102", "gui SprRelease 103", "gui FntRelease 104",
                                               "a.dlo Unloaded", "b.dlo Unloaded"}));
    // Loaded again after an unload.
    Load();
    EXPECT_EQ(PlgCount(), 2);
}

TEST_F(PlgHostTest, WithoutAGuiNothingIsLoadedOrDrawn)
{
    static char sprites[] = "s.tga";
    static PluginDrawQuad quads[] = {Quad(0.1f, 0.1f, 0, 1)};
    // Takes away the table that SetUp bound, before a plug-in can name an asset.
    PlgBindGui(nullptr);
    void* a = Script("a.dlo");
    Fn<void (*)(int, int, char*, int, char*)>(a, "TestSetDrawInit")(0, 1, sprites, 0, nullptr);
    Fn<void (*)(int, void*, int, void*, int)>(a, "TestSetDraw")(1, quads, 0, nullptr, 0);
    Load();
    PlgDraw(0);
    EXPECT_TRUE(gLoaded.empty());
    EXPECT_TRUE(gCalls.empty());
    // The plug-in is still asked to draw; only its output goes nowhere.
    EXPECT_EQ(Log("Draw").size(), 1u);
}

} // namespace
