// Trainer laps against the fake engine with the real trainer recordings and
// files behind it, the client's race copy and rider slot set by hand: which
// lap becomes the best and what is saved, the profile trainer loaded or
// ignored, named saves and loads, and the lap's sample times.
#include "game/trainer/trr_laps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "game/multiplayer/cli_client.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/game_globals.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"
#include "tests/fake_engine/fake_engine.h"
#include "tests/support/temp_folder.h"

namespace {

int gChecks[2] = {11, 22};
float gX = 0.0f;

// The times of the samples added since call index from, in order.
std::vector<float> SampleTimes(int from)
{
    std::vector<float> times;
    for (int i = from; i < FakeEngineCallCount(); ++i)
        if (FakeEngineGetCall(i)->opcode == EC_TRN_ADD_SAMPLE)
            times.push_back(FakeEngineGetCall(i)->slots[2].f);
    return times;
}

BikeInfo Bike(const char* folder, const char* name)
{
    BikeInfo b{};
    std::snprintf(b.folder, sizeof b.folder, "%s", folder);
    std::snprintf(b.name, sizeof b.name, "%s", name);
    b.categoryCount = 1;
    std::snprintf(b.categories[0], sizeof b.categories[0], "Sport");
    return b;
}

class TrrLapsTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        FakeEngineStart();
        FakeEnginePassThroughFiles();
        for (int op = EC_TRN_CREATE; op <= EC_TRN_SAVE; ++op)
            FakeEnginePassThrough(op);
        gChecks[0] = 11;
        gChecks[1] = 22;
        gX = 0.0f;
        FakeEngineSetHandler(EC_PHY_TRACK_GET_CHECKSUMS, [](const FakeCall* c) {
            *static_cast<int*>(const_cast<void*>(c->slots[1].p)) = gChecks[0];
            *static_cast<int*>(const_cast<void*>(c->slots[2].p)) = gChecks[1];
            return 0;
        });
        FakeEngineSetHandler(EC_PHY_TRACK_GET_BOUNDS, [](const FakeCall* c) {
            const float lo[3] = {-100, -10, -100}, hi[3] = {100, 10, 100};
            std::memcpy(const_cast<void*>(c->slots[1].p), lo, sizeof lo);
            std::memcpy(const_cast<void*>(c->slots[2].p), hi, sizeof hi);
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_GET_TELEMETRY, [](const FakeCall* c) {
            auto* t = static_cast<BikeTelemetry*>(const_cast<void*>(c->slots[1].p));
            std::memset(t, 0, sizeof *t);
            t->free = 1;
            t->chassisPose[0] = t->chassisPose[5] = t->chassisPose[10] = t->chassisPose[15] = 1.0f;
            t->chassisPose[3] = gX;
            return 0;
        });
        FakeEngineSetHandler(EC_BIKE_GET_SETUP, [](const FakeCall* c) {
            auto* setup = static_cast<BikeSetup*>(const_cast<void*>(c->slots[1].p));
            std::memset(setup, 0, sizeof *setup);
            setup->rakeAngle = 7;
            return 0;
        });
        std::snprintf(gGameUserDir, sizeof gGameUserDir, "%s/", dir_.c_str());
        std::snprintf(gProfileName, sizeof gProfileName, "tester");
        std::filesystem::create_directories(dir_ + "/profiles/tester");
        gCliServerData = ServerData{};
        std::snprintf(gCliServerData.trackId, sizeof gCliServerData.trackId, "parkway");
        CatArrayAppend(&gBikes, Bike("demo600", "Demo 600"));
        CatArrayAppend(&gBikes, Bike("demo1000", "Demo 1000"));
        CliClearSlots();
        RiderSlot& s = gRiderSlots[0];
        s.inUse = 1;
        s.physicsBike = 9;
        s.raceNumber = 3;
        std::snprintf(s.bikeId, sizeof s.bikeId, "demo600");
        std::snprintf(s.helmet, sizeof s.helmet, "lid");
        std::snprintf(s.ridingStyle, sizeof s.ridingStyle, "calm");
        gLocalRiderSlot = 1;
        RaceCliInit(1, "Parkway", 2000.0f);
        gRaceCli.header.kind = RACE_KIND_TESTING_DAY;
        RaceCliSetEntry(3, "Tester", "demo600", "D6", "Sport", 0);
    }
    void TearDown() override
    {
        TrrStop();
        CliClearSlots();
        CatArrayFree(&gBikes);
        RaceCliClear();
        FakeEngineStop();
        TempFolderTest::TearDown();
    }
    static void Clock(int ms, float lapStart)
    {
        gRaceCli.testing.clockMs = ms;
        gRaceCli.sessions[0].clockMs = ms;
        RacePositionState& pos = gRaceCli.entries[0].pos;
        pos.noTimedLap = 0;
        pos.resetThisLap = 0;
        pos.lapStart = lapStart;
    }
    // Rides from the clock at, lap started at start, for ms in 30 ms frames.
    static int Ride(int at, float start, int ms)
    {
        for (int t = at; t < at + ms; t += 30) {
            Clock(t, start);
            gX = t / 1000.0f;
            TrrRecordFrame();
        }
        return at + ms;
    }
    // Two laps: the first ends at lap1 seconds, the second at lap1 + lap2.
    static void TwoLaps(float lap1, float lap2)
    {
        int at = Ride(0, 0.0f, static_cast<int>(lap1 * 1000));
        TrrTakeLap(lap1);
        at = Ride(at, lap1, static_cast<int>(lap2 * 1000));
        TrrTakeLap(lap2);
        Ride(at, lap1 + lap2, 60);
    }
    std::string ProfileFile() const
    {
        const std::string key =
            gCliServerData.layoutId[0] ? std::string("parkway-") + gCliServerData.layoutId : "parkway";
        return dir_ + "/profiles/tester/trainers/" + key + "_Sport.trn";
    }
    static TrainerHeader HeaderOf(const std::string& path)
    {
        TrainerHeader h{};
        EXPECT_EQ(EngTrnReadHeader(path.c_str(), TRR_TAG, TRR_DATA_VERSION, &h, sizeof h), 0) << path;
        return h;
    }
};

} // namespace

// Without a profile trainer the first finished lap is the best and is saved
// at exit with the track, the surface's check values and the setup.
TEST_F(TrrLapsTest, FirstLapWithoutProfileTrainerIsBestAndSaved)
{
    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.0f, 2.5f);
    ASSERT_EQ(TrrSave(), 0);
    const TrainerHeader h = HeaderOf(ProfileFile());
    EXPECT_STREQ(h.track, "parkway");
    EXPECT_EQ(h.trackCheck1, 11);
    EXPECT_EQ(h.trackCheck2, 22);
    EXPECT_STREQ(h.bikeFolder, "demo600");
    EXPECT_STREQ(h.helmet, "lid");
    EXPECT_STREQ(h.ridingStyle, "calm");
    EXPECT_EQ(h.lapTime, 2.0f);
    EXPECT_EQ(h.setup.rakeAngle, 7);
}

// A profile trainer of 2.0 s: a slower lap leaves it and saves nothing; a
// faster one replaces it at exit.
TEST_F(TrrLapsTest, ProfileTrainerHoldsUntilBeaten)
{
    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.0f, 2.5f);
    ASSERT_EQ(TrrSave(), 0);
    ASSERT_EQ(TrrStop(), 0);
    const std::string before = Read(ProfileFile());

    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.4f, 2.1f);
    ASSERT_EQ(TrrSave(), 0);
    EXPECT_EQ(Read(ProfileFile()), before);
    ASSERT_EQ(TrrStop(), 0);

    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.4f, 1.5f);
    ASSERT_EQ(TrrSave(), 0);
    EXPECT_EQ(HeaderOf(ProfileFile()).lapTime, 1.5f);
}

// A profile trainer of another layout or surface, or of a bike that is not
// installed, is not loaded: a lap slower than it becomes the best.
TEST_F(TrrLapsTest, ForeignProfileTrainerIsIgnored)
{
    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(1.0f, 2.5f);
    ASSERT_EQ(TrrSave(), 0);
    ASSERT_EQ(TrrStop(), 0);
    const std::string good = Read(ProfileFile());
    // The file's header follows its 26 bytes of identity.
    std::string otherBike = good;
    otherBike.replace(26 + offsetof(TrainerHeader, bikeFolder), 7, "demo999");
    const struct {
        const char* what;
        int check2;
        const char* layout;
        const std::string* file;
    } cases[] = {{"surface", 23, "", &good}, {"layout", 22, "short", &good}, {"bike", 22, "", &otherBike}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gChecks[1] = c.check2;
        std::snprintf(gCliServerData.layoutId, sizeof gCliServerData.layoutId, "%s", c.layout);
        std::filesystem::create_directories(dir_ + "/profiles/tester/trainers");
        Write(ProfileFile(), *c.file);
        ASSERT_EQ(TrrStart(), 0);
        TwoLaps(2.0f, 2.5f);
        ASSERT_EQ(TrrSave(), 0);
        EXPECT_EQ(HeaderOf(ProfileFile()).lapTime, 2.0f);
        ASSERT_EQ(TrrStop(), 0);
    }
}

// Saving under a name while the profile trainer is still the best writes
// its laps and header unchanged; names that are no plain file name are
// refused, and nothing is written outside "trainers".
TEST_F(TrrLapsTest, NamedSaveOfTheProfileTrainerIsByteForByte)
{
    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.0f, 2.5f);
    ASSERT_EQ(TrrSave(), 0);
    ASSERT_EQ(TrrStop(), 0);
    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.4f, 2.6f);
    ASSERT_EQ(TrrSaveBestLap("mine"), 0);
    const std::string saved = Read(dir_ + "/trainers/mine.trn");
    const std::string profile = Read(ProfileFile());
    ASSERT_GT(profile.size(), 1046u);
    EXPECT_EQ(saved, profile);
    for (const char* bad : {"", "..", "../escape", "a\\b", "*star"})
        EXPECT_EQ(TrrSaveBestLap(bad), 1) << bad;
    EXPECT_FALSE(std::filesystem::exists(dir_ + "/escape.trn"));
}

// Slots load named files and "* <list name>" profile trainers; a star name
// too short for a bike name or naming no installed bike is refused.
TEST_F(TrrLapsTest, LoadingIntoSlots)
{
    int none = 0;
    EXPECT_EQ(TrrLoadTrainer(&none, "quick"), 1) << "not started";
    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.0f, 2.5f);
    ASSERT_EQ(TrrSave(), 0);
    ASSERT_EQ(TrrSaveBestLap("quick"), 0);
    int slot = -2;
    ASSERT_EQ(TrrLoadTrainer(&slot, "quick"), 0);
    EXPECT_EQ(slot, 0);
    EXPECT_STREQ(gTrainerSlots[0].name, "quick");
    EXPECT_EQ(gTrainerSlots[0].lapTime, 2.0f);
    ASSERT_EQ(TrrLoadTrainer(&slot, "* demo 600"), 0);
    EXPECT_EQ(slot, 1);
    EXPECT_STREQ(gTrainerSlots[1].name, "* Demo 600");
    for (const char* bad : {"*", "* ", "*x", "* Demo 2000", "missing", "../quick", ""}) {
        EXPECT_EQ(TrrLoadTrainer(&slot, bad), 1) << bad;
        EXPECT_EQ(slot, -1);
        EXPECT_FALSE(gTrainerSlots[2].inUse) << bad;
    }
    // The engine keeps ten recordings, two of them the run's own laps: the
    // ninth slot is refused and stays free.
    int loaded = 2;
    while (loaded < TRR_SLOTS && TrrLoadTrainer(&slot, "quick") == 0)
        ++loaded;
    EXPECT_EQ(loaded, 8);
    EXPECT_EQ(slot, -1);
    EXPECT_FALSE(gTrainerSlots[8].inUse);
    ASSERT_EQ(TrrStop(), 0);
    for (const TrainerSlot& s : gTrainerSlots)
        EXPECT_EQ(s.inUse, 0);
}

// A lap's samples run from the frame before its start (slightly below 0)
// to its end; without a running timed lap nothing is added.
TEST_F(TrrLapsTest, SampleTimesStartJustBelowZero)
{
    EXPECT_EQ(TrrRecordFrame(), 1) << "not started";
    ASSERT_EQ(TrrStart(), 0);
    gRaceCli.entries[0].pos.noTimedLap = 1;
    gRaceCli.testing.clockMs = 10;
    TrrRecordFrame();
    EXPECT_TRUE(SampleTimes(0).empty());
    const int at = Ride(0, 0.0f, 990);
    TrrTakeLap(0.99f);
    const int mark = FakeEngineCallCount();
    Ride(at, 0.99f, 300);
    const std::vector<float> times = SampleTimes(mark);
    ASSERT_EQ(times.size(), 11u);
    EXPECT_NEAR(times[0], 0.96f - 0.99f, 1e-4);
    EXPECT_NEAR(times[1], 0.0f, 1e-4);
    EXPECT_NEAR(times.back(), 1.26f - 0.99f, 1e-4);
}
