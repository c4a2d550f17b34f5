// The event start on the demo circuit against the recording fake engine and
// the real race model: the files loaded into the server world, the buffers
// queued for entering clients and administrators, the race length, the
// collision-event mode, the dedicated console's summary, and the per-step
// copy of rider states into the server world.
#include "game/multiplayer/srv_event.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/str.h"
#include "game/multiplayer/ded_server.h"
#include "game/multiplayer/srv_clients.h"
#include "game/multiplayer/srv_frame.h"
#include "game/multiplayer/sync_rider.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/game/race/race_driver.h"

namespace {

// What the handlers of InstallNet hand out and what they record. SetUp replaces the whole record
// before each test, so a test changes fields here and then starts the event. The recorded buffers
// and lines are copies and stay readable after the call that gave them has ended.
struct Net {
    EventSettings settings{};
    std::vector<std::string> console;
    std::vector<std::vector<uint8_t>> admin;
    std::vector<std::vector<uint8_t>> checks;
    int liveState = 0;
    int liveOptions = 0;
    int loadResult = 0;
    float centreLength = -1; // < 0: the real one
    std::vector<RemoteBikeState> remote;
    int entityHasState = 0;
    uint8_t image[SYNC_RIDER_IMAGE_SIZE] = {};
    std::vector<std::string> loaded; // paths of the last track load, slots 1..8
};
Net gNet;

void* Out(const FakeCall* c, int slot)
{
    return const_cast<void*>(c->slots[slot].p);
}

// Slot 0 is the buffer and slot 1 its size in bytes. The copy is needed because the buffer belongs
// to the caller and may be gone when the test looks at it.
std::vector<uint8_t> Bytes(const FakeCall* c)
{
    const uint8_t* p = static_cast<const uint8_t*>(c->slots[0].p);
    return std::vector<uint8_t>(p, p + c->slots[1].i);
}

// The handlers are lambdas without captures, so they reach the test's data through the global
// gNet. They read it at call time: a test may change a field after SetUp without installing
// anything again.
void InstallNet()
{
    FakeEngineSetHandler(EC_NET_SERVER_GET_SERVER_DATA, [](const FakeCall* c) {
        std::memset(Out(c, 0), 0, 1000);
        std::memcpy(Out(c, 0), &gNet.settings, sizeof gNet.settings);
        return 0;
    });
    FakeEngineSetHandler(EC_SYS_CONSOLE_PRINT, [](const FakeCall* c) {
        gNet.console.emplace_back(static_cast<const char*>(c->slots[0].p));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_QUEUE_ADMIN_BUFFER, [](const FakeCall* c) {
        gNet.admin.push_back(Bytes(c));
        return 0;
    });
    FakeEngineSetHandler(EC_NET_SERVER_QUEUE_CHECK_BUFFER, [](const FakeCall* c) {
        gNet.checks.push_back(Bytes(c));
        return 0;
    });
    FakeEngineSetHandler(EC_LIVE_GET_STATE, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 0)) = gNet.liveState;
        *static_cast<int*>(Out(c, 1)) = gNet.liveOptions;
        return 0;
    });
    // The paths live on the caller's stack: copied while the call lasts.
    FakeEngineSetHandler(EC_PHY_WORLD_LOAD_TRACK, [](const FakeCall* c) {
        gNet.loaded.clear();
        for (int slot = 1; slot <= 8; ++slot)
            gNet.loaded.push_back(c->slots[slot].p ? static_cast<const char*>(c->slots[slot].p) : "<none>");
        return gNet.loadResult;
    });
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CENTRE_LENGTH, [](const FakeCall* c) {
        if (gNet.centreLength >= 0) {
            *static_cast<float*>(Out(c, 1)) = gNet.centreLength;
            return 0;
        }
        *static_cast<float*>(Out(c, 1)) = RaceDriverLapLength();
        return 0;
    });
    FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 0x11223344;
        *static_cast<int*>(Out(c, 2)) = 2;
        *static_cast<int*>(Out(c, 3)) = 3;
        return 0;
    });
    FakeEngineSetHandler(EC_BIKE_REMOTE_SET_STATE, [](const FakeCall* c) {
        gNet.remote.push_back(*static_cast<const RemoteBikeState*>(c->slots[1].p));
        return 0;
    });
    // The entity is reported as present on each call. gNet.entityHasState decides whether it has a
    // state, 9 is the sequence byte the tick test looks for, and the image is what
    // SyncPackRiderState wrote into gNet.image, or zeros.
    FakeEngineSetHandler(EC_NET_SERVER_GET_ENTITY, [](const FakeCall* c) {
        *static_cast<int*>(Out(c, 1)) = 1;
        *static_cast<int*>(Out(c, 2)) = gNet.entityHasState;
        *static_cast<uint8_t*>(Out(c, 3)) = 9;
        std::memcpy(Out(c, 4), gNet.image, sizeof gNet.image);
        return 0;
    });
}

BikeInfo Bike(const char* folder, const char* category, int raceKm)
{
    BikeInfo b{};
    StrCopy(b.folder, sizeof b.folder, folder);
    StrCopy(b.name, sizeof b.name, folder);
    b.categoryCount = 1;
    StrCopy(b.categories[0], sizeof b.categories[0], category);
    b.raceLength = raceKm;
    b.checksumBike = 0x0A;
    b.checksumTyres = 0x0B;
    b.checksumRider = 0x0C;
    b.version = 4;
    return b;
}

// Holds a catalogue of one track and two bikes in different categories, and the settings of a race
// weekend on that track. Tests change gNet.settings and call SrvStartEvent, which gets them
// through the server-data handler.
class SrvEventTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RaceDriverStart();
        gNet = Net{};
        InstallNet();
        TrackInfo t{};
        StrCopy(t.id, sizeof t.id, "morvalepark");
        StrCopy(t.name, sizeof t.name, "Morvale Park");
        StrCopy(t.root, sizeof t.root, MORVALE_BINARY_DIR "/generated/");
        CatArrayAppend(&gTracks, t);
        CatArrayAppend(&gBikes, Bike("fast", "Sport", 100));
        CatArrayAppend(&gBikes, Bike("slow", "Classic", 60));
        CatAddBikeCategory("Classic");
        CatAddBikeCategory("Sport");
        EventSettings& s = gNet.settings;
        StrCopy(s.eventName, sizeof s.eventName, "Cup");
        StrCopy(s.trackId, sizeof s.trackId, "morvalepark");
        s.eventKind = EVENT_RACE_WEEKEND;
        s.practiceMinutes = 5;
        s.qualifyMinutes = 10;
        s.warmupMinutes = 3;
        s.raceLength = 7;
        s.raceLengthInLaps = 1;
        s.realisticWeather = 1;
        gSrvDedicated = 1;
        // These globals outlive a test. A resume left active would replace the track's groove file
        // and reserve race numbers in the next one.
        gDedSettings = DedSettings{};
        gDedResume = DedResume{};
        gSrvResume.count = 0;
    }
    // The catalogues are global and SetUp appends to them, so without the release the next test
    // would start with the track and the bikes listed twice.
    void TearDown() override
    {
        gSrvDedicated = 0;
        CatArrayFree(&gTracks);
        CatArrayFree(&gBikes);
        CatArrayFree(&gBikeCategories);
        RaceDriverStop();
    }
    // The console lines that follow the first separator, with the separators left out. The flag
    // stays on to the end of the log, so a test that starts more than one event has to clear the
    // console in between.
    std::vector<std::string> Summary() const
    {
        std::vector<std::string> out;
        bool on = false;
        for (const std::string& l : gNet.console) {
            on = on || l == "==============================";
            if (on && l != "==============================")
                out.push_back(l);
        }
        return out;
    }
};

TEST_F(SrvEventTest, RaceWeekendOnTheDemoCircuit)
{
    EventSettings& s = gNet.settings;
    StrCopy(s.categoryList, sizeof s.categoryList, "Sport");
    s.sightingLap = s.warmupLap = 1;
    s.realisticWeather = 0;
    s.fixedCondition = 2;
    s.forceCockpit = s.noAids = 1;
    s.dynamicSurfaceDisabled = 1;
    SrvStartEvent(1234);
    ASSERT_EQ(gSrvEventState.trackFailed, 0);
    EXPECT_EQ(gSrvEventState.serverTime, 1234);
    EXPECT_EQ(gRaceSrv.header.kind, RACE_KIND_RACE_WEEKEND);
    EXPECT_EQ(gRaceSrv.header.raceLaps, 7);

    const FakeCall* load = FakeEngineLastCall(EC_PHY_WORLD_LOAD_TRACK);
    ASSERT_NE(load, nullptr);
    const std::string root = MORVALE_BINARY_DIR "/generated/tracks\\morvalepark\\";
    EXPECT_EQ(load->slots[0].i, 2);
    EXPECT_EQ(gNet.loaded, (std::vector<std::string>{root + "morvalepark.trp", root + "morvalepark.grv", "<none>",
                                                     "<none>", "<none>", root + "morvalepark.lyt",
                                                     "misc\\objs\\objs.cfg", root + "morvalepark.roc"}));
    EXPECT_EQ(load->slots[9].i, 0);
    EXPECT_EQ(load->slots[10].i, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_SET_WORLD_DATA), 4);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_SET_STATE_SCHEMA), 1);

    // The whole settings record, one per track record, one per category.
    ASSERT_EQ(gNet.admin.size(), 4u);
    EXPECT_EQ(gNet.admin[0].size(), 484u);
    // The first byte is the record's type, 1 for a track and 2 for a category. A text ends in a
    // line feed (10); the second one here closes an empty text.
    EXPECT_EQ(gNet.admin[1], (std::vector<uint8_t>{1, 'm', 'o', 'r', 'v', 'a', 'l', 'e', 'p', 'a', 'r', 'k', 10, 10}));
    EXPECT_EQ(gNet.admin[3], (std::vector<uint8_t>{2, 'S', 'p', 'o', 'r', 't', 10}));
    // The track's checks, then the one allowed bike.
    ASSERT_EQ(gNet.checks.size(), 2u);
    // Type 0, then the three checksums as 32-bit little-endian numbers: 0x11223344 becomes 44 33
    // 22 11. That makes 1 + 3 * 4 = 13 bytes.
    EXPECT_EQ(gNet.checks[0], (std::vector<uint8_t>{0, 0x44, 0x33, 0x22, 0x11, 2, 0, 0, 0, 3, 0, 0, 0}));
    // Type 1, the folder up to a line feed, then the checksums of bike, tyres and rider and the
    // version, four bytes each with the lowest first. The bike "slow" is in Classic and so gets no
    // check under the category Sport.
    EXPECT_EQ(gNet.checks[1], (std::vector<uint8_t>{1, 'f', 'a', 's',  't', 10, 0x0A, 0, 0, 0, 0x0B,
                                                    0, 0,   0,   0x0C, 0,   0,  0,    4, 0, 0, 0}));
    EXPECT_EQ(Summary(),
              (std::vector<std::string>{"Name: Cup", "Track: Morvale Park", "Category: Sport", "Practice: 5 min",
                                        "Qualify: 10 min", "Warmup: 3 min", "Sighting Lap", "Warmup Lap",
                                        "Race: 7 laps", "Rainy conditions", "Force cockpit", "No aids"}));
    // Both timers start at their full period, so the first frame after the start already sends its
    // periodic records.
    EXPECT_EQ(gSrvEventState.classTimerMs, 2000);
    EXPECT_EQ(gSrvEventState.trackPosTimerMs, 1000);
}

// The category line joins both lists with a plus, names the bikes alone if there is no category,
// and reads Open if both are empty. A quick race prints qualifying and race but no practice or
// warm-up, although their minutes are set.
TEST_F(SrvEventTest, SummaryByEventKindAndLists)
{
    const struct {
        const char* what;
        int kind;
        int quick;
        const char* categories;
        const char* bikes;
        std::vector<std::string> want;
    } cases[] = {
        {"testing day, no lists",
         3,
         0,
         "",
         "",
         {"Name: Cup", "Track: Morvale Park", "Category: Open", "Testing Day", "Realistic weather"}},
        {"kind 1 runs a weekend without the race lines",
         1,
         0,
         "Sport",
         "slow",
         {"Name: Cup", "Track: Morvale Park", "Category: Sport + slow", "Realistic weather"}},
        {"quick race, bikes only",
         2,
         1,
         "",
         "slow",
         {"Name: Cup", "Track: Morvale Park", "Category: slow", "Quick Race", "Qualify: 10 min", "Race: 7 laps",
          "Realistic weather"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gNet.console.clear();
        gNet.settings.eventKind = c.kind;
        gNet.settings.quickRace = c.quick;
        StrCopy(gNet.settings.categoryList, 100, c.categories);
        StrCopy(gNet.settings.allowedBikes, 100, c.bikes);
        SrvStartEvent(0);
        EXPECT_EQ(Summary(), c.want);
        EXPECT_EQ(gRaceSrv.header.kind, c.kind == 3 ? RACE_KIND_TESTING_DAY : RACE_KIND_RACE_WEEKEND);
    }
}

// The distance is the percentage of the shortest race length among the allowed bikes; the laps are
// that distance over the track length, rounded down, plus one. 10 percent of 100 km is 10,000 m;
// over 4000 m that is 2.5, so 2 + 1 = 3. The extra lap comes on an exact division too: 200 percent
// of 15 km over 1000 m is 30, so 31.
TEST_F(SrvEventTest, RaceLapsFromAPercentage)
{
    const struct {
        const char* what;
        const char* categories;
        const char* bikes;
        int inLaps;
        int length;
        int trackM;
        int laps;
    } cases[] = {
        {"laps as given", "", "", 1, 12, 4000, 12},
        {"10 percent of 100 km on 4000 m", "Sport", "", 0, 10, 4000, 3},
        {"the shortest allowed bike", "", "", 0, 10, 4000, 2}, // 60 km: floor(1.5) + 1
        {"no bike allowed: 15 km", "Nothing", "", 0, 10, 4000, 1},
        {"no bike allowed, a longer race", "Nothing", "", 0, 200, 1000, 31},
        {"a track without length falls back", "", "", 0, 10, 0, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gSrvEvent = EventSettings{};
        StrCopy(gSrvEvent.categoryList, 100, c.categories);
        StrCopy(gSrvEvent.allowedBikes, 100, c.bikes);
        gSrvEvent.raceLengthInLaps = c.inLaps;
        gSrvEvent.raceLength = c.length;
        EXPECT_EQ(SrvRaceLaps(c.trackM, 9), c.laps);
    }
    // This holds because the case without a length is the last in the table; a case added after it
    // that prints a line would break it.
    EXPECT_EQ(gNet.console.back(), "The track has no length: the race runs 9 laps");
}

TEST_F(SrvEventTest, ATrackOfLengthZeroRunsTheConfiguredLaps)
{
    gNet.settings.raceLengthInLaps = 0;
    gNet.settings.raceLength = 10;
    // Zero and not the negative mark, so the handler passes it on as the measured length. A
    // percentage cannot be turned into laps then, and the 6 laps of the dedicated settings are
    // used.
    gNet.centreLength = 0;
    gDedSettings.raceLaps = 6;
    SrvStartEvent(0);
    EXPECT_EQ(gRaceSrv.header.raceLaps, 6);
}

// Two sources decide the mode: the export setting of a dedicated server that writes XML, and the
// live options from bit 1 up while the link's state is not 0. Bit 0 asks for track positions and
// gives no contacts. In the first case the export wants 1 and the options 2 << 1 = 4 give 2, so
// the mode is 2. The event buffer is switched on just for a mode above 0.
TEST_F(SrvEventTest, CollisionEventMode)
{
    const struct {
        int dedicated;
        int exportMode;
        int contacts;
        int liveState;
        int liveOptions;
        int mode;
    } cases[] = {
        {1, DED_EXPORT_XML, 1, 1, 2 << 1, 2},                                   // the live link's wins
        {1, DED_EXPORT_XML, 2, 0, 0, 2},       {1, DED_EXPORT_XML, 1, 0, 6, 1}, // a closed link counts nothing
        {1, DED_EXPORT_NONE, 2, 0, 0, 0},      {0, DED_EXPORT_XML, 2, 2, 1, 0}, // only track positions
        {0, DED_EXPORT_NONE, 0, 2, 1 << 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dedicated << c.exportMode << c.contacts << c.liveState << c.liveOptions);
        gSrvDedicated = c.dedicated;
        gDedSettings.exportMode = c.exportMode;
        gDedSettings.exportContacts = c.contacts;
        gNet.liveState = c.liveState;
        gNet.liveOptions = c.liveOptions;
        const int before = FakeEngineCountOf(EC_PHY_EVENT_BUFFER_ENABLE);
        SrvStartEvent(0);
        EXPECT_EQ(gSrvEventState.collisionMode, c.mode);
        EXPECT_EQ(FakeEngineCountOf(EC_PHY_EVENT_BUFFER_ENABLE) - before, c.mode > 0 ? 1 : 0);
        if (c.mode > 0) {
            EXPECT_EQ(FakeEngineLastCall(EC_PHY_EVENT_BUFFER_ENABLE)->slots[1].i, c.mode);
        }
    }
}

// A start that fails sets trackFailed and leaves the race model without an event (kind 0). In the
// first half the loader refuses an installed track; in the second the id is not in the catalogue.
// The flag is 1 from the first start already, so the console line tells the two failures apart.
TEST_F(SrvEventTest, ATrackThatDoesNotLoadStartsNoEvent)
{
    gNet.loadResult = 1;
    SrvStartEvent(0);
    EXPECT_EQ(gSrvEventState.trackFailed, 1);
    EXPECT_EQ(gRaceSrv.header.kind, 0);
    ASSERT_FALSE(gNet.console.empty());
    EXPECT_EQ(gNet.console.back().rfind("Track not loaded: Morvale Park (", 0), 0u);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_QUEUE_CHECK_BUFFER), 0);

    gNet.loadResult = 0;
    StrCopy(gNet.settings.trackId, 32, "elsewhere");
    SrvStartEvent(0);
    EXPECT_EQ(gSrvEventState.trackFailed, 1);
    EXPECT_EQ(gNet.console.back(), "Track not installed: \"elsewhere\" \"\"");
}

// The saved files take the place of the track's own in the load call: index 1 held the circuit's
// .grv in the plain start and index 3 was empty. The race numbers in gSrvResume go to the race
// model as reserved, up to its count.
TEST_F(SrvEventTest, ResumedEventPassesItsLayersAndReservedNumbers)
{
    gDedResume.active = 1;
    StrCopy(gDedResume.groovePath, 260, "saved.grv");
    StrCopy(gDedResume.wetPath, 260, "saved.wet");
    gDedResume.latestSession = 2;
    gSrvResume.count = 2;
    gSrvResume.entries[0].raceNumber = 31;
    gSrvResume.entries[1].raceNumber = 32;
    SrvStartEvent(0);
    ASSERT_EQ(gNet.loaded.size(), 8u);
    EXPECT_EQ(gNet.loaded[1], "saved.grv");
    EXPECT_EQ(gNet.loaded[2], "<none>");
    EXPECT_EQ(gNet.loaded[3], "saved.wet");
    EXPECT_EQ(gRaceSrv.resume.reservedCount, 2);
    EXPECT_EQ(gRaceSrv.resume.reservedNumbers[1], 32);
    // The saved wetness is kept, not set from the weather.
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_RESET_WET), 1);
    EXPECT_EQ(FakeEngineCountOf(EC_PHY_TRACK_SET_WET_LEVEL), 0);
}

TEST_F(SrvEventTest, EntriesTickFeedsEveryRiderBikeAndTheFrameReadsItsFetch)
{
    SrvStartEvent(0);
    ServerClient& rider = gSrvClients[0];
    rider.inUse = 1;
    rider.remoteBike = 5;
    rider.entityKey = 3;
    ServerClient& spectator = gSrvClients[1];
    spectator.inUse = 1;
    spectator.spectator = 1;
    // Without a state the rider's remote bike still gets a call, with active 0. The spectator gets
    // none in either tick.
    gNet.entityHasState = 0;
    SrvUpdateEntries(30);
    ASSERT_EQ(gNet.remote.size(), 1u);
    EXPECT_EQ(gNet.remote[0].active, 0);
    gNet.entityHasState = 1;
    SrvUpdateEntries(30);
    ASSERT_EQ(gNet.remote.size(), 2u);
    EXPECT_EQ(gNet.remote[1].active, 1);
    EXPECT_EQ(gNet.remote[1].sequence, 9);
    EXPECT_EQ(FakeEngineLastCall(EC_BIKE_REMOTE_SET_STATE)->slots[0].i, 5);

    // The step's frame poses the rider from the tick's fetch and decode; a
    // frame without that tick (a hub's) fetches for itself.
    FakeEngineSetHandler(EC_BIKE_REMOTE_GET_STATE, [](const FakeCall* c) {
        static_cast<RemoteBikeState*>(Out(c, 1))->active = 1;
        return 0;
    });
    // Packs a telemetry whose gear is the mark: the gear that arrives in riderState tells which
    // fetch the frame worked from.
    const auto send = [](int gear) {
        BikeTelemetry t{};
        t.gear = gear;
        SyncPackRiderState(gNet.image, &t);
    };
    send(3);
    // One fetch is expected for tick and frame together, as the frame takes over what
    // SrvUpdateEntries got. The spectator adds none.
    const int fetches = FakeEngineCountOf(EC_NET_SERVER_GET_ENTITY);
    SrvUpdateEntries(30);
    SrvUpdateFrame(30, 30);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_GET_ENTITY), fetches + 1);
    EXPECT_EQ(rider.riderState.free, 1);
    EXPECT_EQ(rider.riderState.gear, 3);
    // The image changes without a new tick. A frame that used the old fetch again would still show
    // gear 3.
    send(4);
    SrvUpdateFrame(30, 60);
    EXPECT_EQ(FakeEngineCountOf(EC_NET_SERVER_GET_ENTITY), fetches + 2);
    EXPECT_EQ(rider.riderState.gear, 4);
}

} // namespace
