// A file replay's world against the fake engine over the demo content and
// replays the real recorder wrote of the demo bike on Morvale Park: the load
// levels and what each level gets, the results for another track or a
// missing bike, and that taking down frees every handle a load made.
#include "tests/game/replayui/rpl_ui_fixture.h"

#include <climits>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <utility>

#include "game/multiplayer/cli_display.h"
#include "game/ontrack/ontrack.h"
#include "game/replayui/rpl_clock.h"
#include "game/replayui/rpl_screen.h"
#include "game/shell/game_main.h"
#include "interface/plugin_api.h"

using namespace rplui;

namespace {

// Engine handles a load makes and has not freed, by kind.
enum Kind { STANDALONE, SPRITE, CAMERA_SLOT, TAG_SET, TAG, TRACK, TRACK_CAMERAS, RACE };

// The ledger behind the fake engine calls: what the loads made and did not free, plus copies of
// what they sent. InstallEngine replaces it whole, so no test sees another's handles.
struct Engine {
    // A multiset, because the same pair can be live twice: camera slots repeat after 50, and track
    // cameras and the race go in under handle 0. Two loads then need two frees.
    std::multiset<std::pair<int, int>> live;
    // Starts at 1, so that 0 can mean no handle in standaloneBike and nameTag.
    int next = 1;
    int cameraSlot = 0; // slots from 0 on: 0 is a real slot
    int checks[2] = {kCheck1, kCheck2};
    // Each text starts with a word for the call, then its paths parted by spaces. Said compares
    // the whole text.
    std::vector<std::string> texts; // paths and names the calls carried
    std::vector<PluginRaceAddEntry> entries;
    PluginRaceEvent event{};
    // -1 means no centerline was sent, as a count of 0 segments would still be a call.
    int segmentsSent = -1;
};

// The handlers are lambdas without captures, so they reach the ledger through this function rather
// than through the fixture.
Engine& E()
{
    static Engine e;
    return e;
}

// Takes one handle off the ledger. A failed ASSERT returns from here at once, so the end iterator
// never reaches erase; the handler itself goes on and still reports 0.
void Free(int kind, int handle)
{
    auto at = E().live.find({kind, handle});
    // Freeing what is not live is a fault of its own.
    ASSERT_NE(at, E().live.end()) << "kind " << kind << " handle " << handle;
    // Erasing by iterator takes out a single entry. Erasing by value would drop equal pairs
    // together and hide a handle that was made twice and freed once.
    E().live.erase(at);
}

// Writes a new handle through the call's out slot, enters it as live and returns 0 for success.
// Camera slots count 0 to 49 and then start at 0 again; the other kinds share one rising number,
// so their handles never repeat within a test.
int Make(const FakeCall* c, int slot, int kind)
{
    const int h = kind == CAMERA_SLOT ? E().cameraSlot++ % 50 : E().next++;
    *static_cast<int*>(Out(c, slot)) = h;
    E().live.insert({kind, h});
    return 0;
}

// Clears the ledger and pairs each loading call with its freeing call. Handlers that make
// something insert into live, those that free go through Free, and the rest answer queries or keep
// a copy of what was sent.
void InstallEngine()
{
    E() = Engine{};
    FakeEngineSetHandler(EC_BIKE_STANDALONE_LOAD, [](const FakeCall* c) {
        E().texts.push_back(std::string("standalone ") + Str(c, 1) + " " + Str(c, 2));
        return Make(c, 0, STANDALONE);
    });
    FakeEngineSetHandler(EC_BIKE_STANDALONE_FREE, [](const FakeCall* c) {
        Free(STANDALONE, c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_STANDALONE_GET_RANGES, [](const FakeCall* c) {
        BikeSetupRanges* r = static_cast<BikeSetupRanges*>(Out(c, 1));
        r->gearCount = 6;
        // The race entry is expected to carry 12000 for this 200, a factor of 60: turns a second
        // become turns a minute.
        r->maxRevs = 200.0f;
        return 0;
    });
    FakeEngineSetHandler(EC_SPR_LOAD_FROM, [](const FakeCall* c) {
        E().texts.push_back(std::string("sprite ") + Str(c, 1));
        return Make(c, 0, SPRITE);
    });
    FakeEngineSetHandler(EC_SPR_RELEASE, [](const FakeCall* c) {
        Free(SPRITE, c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_CAM_LOAD_VEHICLE_CAMERAS, [](const FakeCall* c) {
        E().texts.push_back(std::string("cameras ") + Str(c, 1) + " " + Str(c, 2));
        return Make(c, 0, CAMERA_SLOT);
    });
    FakeEngineSetHandler(EC_CAM_CLEAR_SLOT, [](const FakeCall* c) {
        Free(CAMERA_SLOT, c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_FX_TAG_SET_CREATE, [](const FakeCall* c) { return Make(c, 0, TAG_SET); });
    FakeEngineSetHandler(EC_FX_TAG_SET_DELETE, [](const FakeCall* c) {
        Free(TAG_SET, c->slots[0].i);
        return 0;
    });
    FakeEngineSetHandler(EC_FX_TAG_ADD, [](const FakeCall* c) {
        // Slot 0 names the set and slot 1 receives the tag, so the set has to be made before its
        // tags.
        EXPECT_EQ(E().live.count({TAG_SET, c->slots[0].i}), 1u) << "a tag outside the set";
        return Make(c, 1, TAG);
    });
    FakeEngineSetHandler(EC_FX_TAG_REMOVE, [](const FakeCall* c) {
        // Tags are counted apart from their set. Deleting the set does not clear them here, so
        // each tag has to be removed by its own call.
        Free(TAG, c->slots[1].i);
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_WORLD_LOAD_TRACK, [](const FakeCall* c) {
        E().texts.push_back(std::string("track ") + Str(c, 1) + " " + Str(c, 6));
        // The call brings its own handle in slot 0 instead of receiving one, so Make does not fit
        // and the handle is entered directly.
        E().live.insert({TRACK, c->slots[0].i});
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_WORLD_UNLOAD_TRACK, [](const FakeCall* c) {
        Free(TRACK, c->slots[0].i);
        return 0;
    });
    // The checksums come from the ledger, so a test can make the installed track differ from the
    // recorded one without touching its files.
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = E().checks[0];
        *static_cast<int*>(Out(c, 2)) = E().checks[1];
        *static_cast<int*>(Out(c, 3)) = 99;
        return 0;
    });
    FakeEngineSetHandler(EC_CAM_LOAD_TRACK_CAMERAS, [](const FakeCall* c) {
        E().texts.push_back(std::string("track cameras ") + Str(c, 0));
        E().live.insert({TRACK_CAMERAS, 0});
        return 0;
    });
    FakeEngineSetHandler(EC_CAM_FREE_TRACK_CAMERAS, [](const FakeCall*) {
        Free(TRACK_CAMERAS, 0);
        return 0;
    });
    FakeEngineSetHandler(EC_PLG_SEND_RACE_EVENT, [](const FakeCall* c) {
        // Slot 1 carries the struct's size in bytes. Pinning the number makes a change of the
        // plugin layout fail here.
        EXPECT_EQ(c->slots[1].i, 208);
        // Copied, so that the test can look at the event after the call has returned.
        std::memcpy(&E().event, c->slots[0].p, sizeof E().event);
        E().live.insert({RACE, 0});
        return 0;
    });
    FakeEngineSetHandler(EC_PLG_SEND_RACE_DEINIT, [](const FakeCall*) {
        Free(RACE, 0);
        return 0;
    });
    FakeEngineSetHandler(EC_PLG_SEND_RACE_ADD_ENTRY, [](const FakeCall* c) {
        EXPECT_EQ(c->slots[1].i, 416);
        PluginRaceAddEntry r;
        std::memcpy(&r, c->slots[0].p, sizeof r);
        E().entries.push_back(r);
        return 0;
    });
    FakeEngineSetHandler(EC_PLG_SEND_TRACK_CENTERLINE, [](const FakeCall* c) {
        E().segmentsSent = c->slots[0].i;
        return 0;
    });
}

// Each test starts with an empty ledger and the path set to race.rpy, and ends by taking the scene
// down and checking that nothing is left. A test that loads without unloading is therefore still
// checked.
class RplSceneTest : public ReplayUiTest {
protected:
    void SetUp() override
    {
        ReplayUiTest::SetUp();
        InstallEngine();
        StrCopy(gRplFilePath, sizeof gRplFilePath, "replays\\race.rpy");
    }
    void TearDown() override
    {
        // Runs even when the test has unloaded already or its load failed, so taking down has to
        // bear being called again.
        RplUnloadScene();
        ExpectNothingLeft();
        ReplayUiTest::TearDown();
    }
    static void ExpectNothingLeft()
    {
        // The message is built only when the check fails, so begin() then points at a real entry.
        EXPECT_TRUE(E().live.empty()) << E().live.size() << " handles left, first kind " << E().live.begin()->first;
        EXPECT_EQ(gRplStream, 0);
        for (const RiderSlot& s : CliSlots())
            EXPECT_EQ(s.inUse, 0);
    }
    // Ann rides throughout, Bob's samples end before the saved window, Cid
    // also left before it.
    static void RecordRace(const char* thirdBike = "demo1000")
    {
        // At the recorder's 30 ms a frame, the window from 300 opens at frame 10, after Bob's 5
        // samples and Cid's 3. Bob's bike is written in capitals on purpose: his slot must still
        // end up with demo1000.
        Record("replays/race.rpy", {{"Ann", "demo1000", 7}, {"Bob", "DEMO1000", 9, 5}, {"Cid", thirdBike, 11, 3, 4}},
               20, 300);
    }
    static bool Said(const std::string& text)
    {
        return std::find(E().texts.begin(), E().texts.end(), text) != E().texts.end();
    }
};

TEST_F(RplSceneTest, RidersGetWhatTheRecordingWillShow)
{
    RecordRace();
    ASSERT_EQ(RplLoadScene(), RPL_LOAD_OK);
    EXPECT_TRUE(Said("track tracks\\morvalepark\\morvalepark.trp tracks\\morvalepark\\morvalepark.lyt"));
    EXPECT_TRUE(Said("track cameras tracks\\morvalepark\\morvalepark.tsc"));
    EXPECT_STREQ(E().event.trackName, gTracks.items[track_].name);
    EXPECT_GE(E().segmentsSent, 0);

    // Level 1 gets the bike, cameras and name tag, level 2 the bike alone, level 3 neither. The
    // rows follow the order of recording, which is also the order of slots and race entries.
    const struct {
        int raceNumber, level;
        bool visual, cameras;
    } want[] = {{7, 1, true, true}, {9, 2, true, false}, {11, 3, false, false}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const RiderSlot& s = CliSlots()[i];
        EXPECT_EQ(s.inUse, 1);
        EXPECT_EQ(s.replayRow, i);
        EXPECT_EQ(s.raceNumber, want[i].raceNumber);
        EXPECT_EQ(s.loadLevel, want[i].level);
        EXPECT_EQ(s.standaloneBike != 0, want[i].visual);
        // Compared with 0 as a real slot, unlike the bike and tag handles, where 0 means none.
        EXPECT_EQ(s.cameraSlot >= 0, want[i].cameras);
        EXPECT_EQ(s.nameTag != 0, want[i].cameras);
        // Every level keeps its team sprite.
        EXPECT_GT(s.teamLogo, 0);
        EXPECT_STREQ(s.bikeId, "demo1000");
        ASSERT_EQ(E().entries.size(), 3u);
        const PluginRaceAddEntry& r = E().entries[static_cast<size_t>(i)];
        EXPECT_EQ(r.raceNumber, want[i].raceNumber);
        EXPECT_STREQ(r.bikeName, "Morvale Demo 1000");
        EXPECT_EQ(r.unused, 0);
        // The gear count and top speed are read from the loaded bike. Cid has none, so his entry
        // is still sent, but with zeros.
        EXPECT_EQ(r.gearCount, want[i].visual ? 6 : 0);
        EXPECT_EQ(r.maxEngineSpeed, want[i].visual ? 12000 : 0);
    }
    EXPECT_STREQ(E().entries[0].riderName, "Ann");
    EXPECT_EQ(CliSlots()[3].inUse, 0);
    // The first camera slot handed out is slot 0.
    EXPECT_EQ(CliSlots()[0].cameraSlot, 0);
    EXPECT_TRUE(Said("cameras bikes\\demo1000\\cameras.cfg rider\\helmets\\demo_helmet\\cameras.cfg"));
    EXPECT_TRUE(Said("sprite bikes\\demo1000\\team.tga"));
    EXPECT_TRUE(Said("standalone bikes\\demo1000\\demo1000.cfg tyres\\demo_slicks\\demo_slicks.cfg"));

    ASSERT_EQ(RplUnloadScene(), 0);
    ExpectNothingLeft();
    // A second take-down finds nothing more to free.
    ASSERT_EQ(RplUnloadScene(), 0);
}

// A recorded paint goes only with the model it was made for: a rider model
// that is not installed falls back and loses its paint; the helmet found
// keeps its own.
TEST_F(RplSceneTest, PaintsStayOnlyWithTheirOwnModels)
{
    // Ann's rider model is missing while her helmet is the default one, so one slot shows both
    // outcomes. Bob, with the same suit paint on an installed model, shows that the paint is
    // dropped for the model and not for its name.
    PlannedRider r{"Ann", "demo1000", 7};
    r.riderModel = "gone_rider";
    r.riderPaint = "red_suit";
    r.helmetPaint = "blue_lid";
    PlannedRider kept{"Bob", "demo1000", 9};
    kept.riderPaint = "red_suit";
    Record("replays/race.rpy", {r, kept});
    ASSERT_EQ(RplLoadScene(), RPL_LOAD_OK);
    EXPECT_STREQ(CliSlots()[0].suitPaint, "");
    EXPECT_STREQ(CliSlots()[0].helmetPaint, "blue_lid");
    EXPECT_STREQ(CliSlots()[1].suitPaint, "red_suit");
}

// All five cases give the same result, but at different stages. Checksums can be read only from a
// loaded track, so a mismatch costs one load that must be undone; a missing track or a bad file is
// refused before any load.
TEST_F(RplSceneTest, AnotherTrackOrAnUnreadableFileIsRefused)
{
    RecordRace();
    Record("replays/elsewhere.rpy", {{"Ann", "demo1000", 7}}, 5, -1, -1, "nowhere");
    std::ofstream("replays/junk.rpy") << "not a replay";
    const struct {
        const char* path;
        int checks[2];
        bool trackLoaded;
    } cases[] = {
        {"replays\\race.rpy", {kCheck1, kCheck2 + 1}, true}, // the surface changed
        {"replays\\race.rpy", {kCheck1 + 1, kCheck2}, true},
        {"replays\\elsewhere.rpy", {kCheck1, kCheck2}, false}, // not installed
        {"replays\\junk.rpy", {kCheck1, kCheck2}, false},
        {"replays\\missing.rpy", {kCheck1, kCheck2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        E().checks[0] = c.checks[0];
        E().checks[1] = c.checks[1];
        // The engine's count runs on through the cases, so each one looks only at the difference.
        const int loads = FakeEngineCountOf(EC_PHY_WORLD_LOAD_TRACK);
        StrCopy(gRplFilePath, sizeof gRplFilePath, c.path);
        EXPECT_EQ(RplLoadScene(), RPL_LOAD_TRACK_MISMATCH);
        EXPECT_EQ(FakeEngineCountOf(EC_PHY_WORLD_LOAD_TRACK) - loads, c.trackLoaded ? 1 : 0);
        // No unload is called first: a refused load has to clean up by itself.
        ExpectNothingLeft();
    }
    EXPECT_TRUE(E().entries.empty());
    // The refusal comes before the race is announced, so plugins hear of neither the event nor its
    // riders.
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_EVENT), 0);
}

TEST_F(RplSceneTest, AnUninstalledBikeTakesEverythingDown)
{
    RecordRace("ghost_bike");
    EXPECT_EQ(RplLoadScene(), RPL_LOAD_MISSING_BIKE);
    // Ann and Bob were built before Cid's bike was missed.
    EXPECT_EQ(E().entries.size(), 2u);
    // The race had been announced before the missing bike was found, so it has to be closed again,
    // once.
    EXPECT_EQ(FakeEngineCountOf(EC_PLG_SEND_RACE_DEINIT), 1);
    ExpectNothingLeft();
}

// Loading and taking down again and again leaves nothing behind; the
// sanitizer's leak check covers what the game side allocates.
TEST_F(RplSceneTest, HundredLoadsLeaveNothing)
{
    RecordRace();
    Record("replays/ghost.rpy", {{"Ann", "demo1000", 7}, {"Zed", "ghost_bike", 3}});
    for (int i = 0; i < 100; ++i) {
        StrCopy(gRplFilePath, sizeof gRplFilePath, i % 2 ? "replays\\ghost.rpy" : "replays\\race.rpy");
        ASSERT_EQ(RplLoadScene(), i % 2 ? RPL_LOAD_MISSING_BIKE : RPL_LOAD_OK) << i;
        // After the odd rounds this follows a load that has already taken itself down, and must
        // not free anything twice.
        RplUnloadScene();
        ASSERT_TRUE(E().live.empty()) << i;
    }
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_LOAD), FakeEngineCountOf(EC_BIKE_STANDALONE_FREE));
    // The 50 good loads build bikes for Ann and Bob, as Cid's level has none; the 50 failing ones
    // build only Ann's before Zed's is missed. That makes 100 + 50 = 150.
    EXPECT_EQ(FakeEngineCountOf(EC_BIKE_STANDALONE_LOAD), 50 * 2 + 50);
}

TEST_F(RplSceneTest, TrackLayersGoToTheScene)
{
    RecordRace();
    ASSERT_EQ(RplLoadScene(), RPL_LOAD_OK);
    // No layer grid recorded: nothing to hand on, and nothing breaks.
    EXPECT_EQ(RplRestoreTrackLayers(), 0);
    EXPECT_EQ(RplApplyLiveTrackLayers(), 0);
    // One export of each layer over the whole test: loading, restoring and applying must not ask
    // for it twice between them.
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_GROOVE_EXPORT), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_WET_EXPORT), 1);
}

// A replay file is outside input. Whatever its header and weather carry,
// opening it from the list and playing it either views or refuses it by
// name, with the real track scene choosing sky and light: a sky value of
// 1e30 picked far outside the sky list.
TEST_F(RplSceneTest, HostileHeadersViewOrAreRefusedByName)
{
    // The track's own ambience beside what the build generates.
    namespace fs = std::filesystem;
    // Replaced by a real directory of links, so that files from two places can stand side by side.
    // The source data goes first and wins where both have a file of the same name.
    fs::remove("tracks");
    fs::create_directories("tracks/morvalepark");
    for (const char* from :
         {MORVALE_SOURCE_DIR "/data/tracks/morvalepark", MORVALE_BINARY_DIR "/generated/tracks/morvalepark"})
        for (const fs::directory_entry& f : fs::directory_iterator(from))
            if (!fs::exists(fs::path("tracks/morvalepark") / f.path().filename()))
                fs::create_symlink(f.path(), fs::path("tracks/morvalepark") / f.path().filename());
    fs::create_directories("replays");
    // Binds the real track scene's entries, which choose the sky checked below. The display
    // entries are unbound again at the end, so that later tests do not run into them.
    OntBindEntries();
    FakeEngineSetHandler(EC_GUI_SLIDER_GET_VALUE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 500;
        return 0;
    });
    // The sky the scene was last given: none leaves the picture black.
    static std::string sky;
    // The lambda can write to sky without a capture only because sky is static.
    FakeEngineSetHandler(EC_GL_SET_BACKGROUND, [](const FakeCall* c) {
        sky = Str(c, 0);
        return 0;
    });
    gGameClocks.frameMs = 10;
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        // A plain function pointer, so the lambdas cannot capture: they spell out infinity and NaN
        // themselves, while the weather rows can use the locals above.
        void (*tamper)(ReplayHeader* h);
        // Weather is recorded with the frames and not in the header, so these values go through
        // RplPutWeather and those rows leave the header alone.
        int condition = 0;
        float wind = 0.0f, direction = 0.0f;
    };
    const Case cases[] = {
        {"sky 1e30", [](ReplayHeader* h) { h->skyValue = 1e30f; }},
        {"sky infinity", [](ReplayHeader* h) { h->skyValue = std::numeric_limits<float>::infinity(); }},
        {"sky -infinity", [](ReplayHeader* h) { h->skyValue = -std::numeric_limits<float>::infinity(); }},
        {"sky not a number", [](ReplayHeader* h) { h->skyValue = std::numeric_limits<float>::quiet_NaN(); }},
        {"grid and stall counts INT_MAX", [](ReplayHeader* h) { h->gridCount = h->stallCount = INT_MAX; }},
        {"grid and stall counts INT_MIN", [](ReplayHeader* h) { h->gridCount = h->stallCount = INT_MIN; }},
        {"grid and stalls not numbers",
         [](ReplayHeader* h) {
             // The counts are in range here, so it is the bad positions that get used and not a
             // bad count that gets turned away.
             h->gridCount = h->stallCount = RPL_MAX_RIDERS;
             for (auto& g : h->grid)
                 g[0] = g[1] = std::numeric_limits<float>::quiet_NaN();
             for (auto& st : h->stalls)
                 st[0] = st[1] = st[2] = 1e30f;
         }},
        {"track values",
         [](ReplayHeader* h) {
             h->finishLine = std::numeric_limits<float>::quiet_NaN();
             h->splits[0] = h->speedTrap = std::numeric_limits<float>::infinity();
         }},
        {"race numbers and clocks",
         [](ReplayHeader* h) {
             h->riders[0].raceNumber = INT_MIN;
             h->riders[1].raceNumber = INT_MAX;
             // The flags are set along with the clocks, so that the extreme times stand for events
             // that are marked as having happened.
             h->riders[1].leftFlag = h->riders[1].timedFlag = 1;
             h->riders[1].leftClock = INT_MIN;
             h->riders[1].timedClock = INT_MAX;
         }},
        {"weather condition 7, wind 1e30", [](ReplayHeader*) {}, 7, 1e30f, 1e30f},
        {"weather condition -1, wind not a number", [](ReplayHeader*) {}, -1, nan, inf},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float lo[3] = {-500, -50, -500}, hi[3] = {500, 50, 500};
        ASSERT_EQ(RplDefine(4000000, lo, hi, "morvalepark", "", kCheck1, kCheck2, 0, 0, 0, 0, "", 0.25f), 0);
        int rows[2] = {-1, -1};
        RplAddRider(&rows[0], "Ann", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 7);
        RplAddRider(&rows[1], "Bob", "demo1000", "", "demo_racer", "demo_helmet", "", "", "demo_road", 9);
        BikeTelemetry t{};
        t.free = 1;
        for (int f = 0; f < 20; ++f) {
            // Put in before the flush that closes each frame, so all 20 frames carry the bad
            // weather.
            RplPutWeather(c.condition, c.wind, c.direction);
            for (int row : rows)
                RplEncodeRider(row, 0, &t);
            RplFlushRiders();
        }
        // Done after the last frame and before the save, so the recorder works with a sound header
        // and the real writer carries the bad values into the file.
        c.tamper(&gReplayHeader);
        ASSERT_EQ(RplSave("replays/race.rpy", -1, -1), 0);
        // Drops the recording in memory, so that the screen has to take everything from the file.
        RplReset();
        // Cleared for each case, or the sky set by the case before would pass the check below.
        sky.clear();
        ASSERT_EQ(RplScreenEnter(RPL_MODE_FILE), 0);
        EXPECT_EQ(gReplayView.loadResult, RPL_LOAD_OK);
        // Whatever the sky value was, the choice has to end at the track's own sky and not at an
        // empty name.
        EXPECT_EQ(sky, "tracks\\morvalepark\\sky.edf");
        // Opening is not enough: some of the bad values may be used only when frames are played
        // and drawn.
        for (int frame = 0; frame < 5; ++frame) {
            RplScreenUpdate();
            Drain();
        }
        // Leaving the screen has to take the scene down as well, since the ledger is checked
        // straight after it.
        RplScreenLeave();
        ExpectNothingLeft();
    }
    CliBindDisplayEntries(nullptr);
}

} // namespace
