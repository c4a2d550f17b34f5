// Trainer laps against the fake engine with the real trainer recordings and
// files behind it, the client's race copy and rider slot set by hand: which
// lap becomes the best and what is saved, the profile trainer loaded or
// ignored, the ghost to follow, named saves and loads, and the lap's sample
// times.
#include "game/trainer/trr_laps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/game/trainer/trr_fixture.h"

namespace {

// The times of the samples added since call index from, in order.
std::vector<float> SampleTimes(int from)
{
    std::vector<float> times;
    for (int i = from; i < FakeEngineCallCount(); ++i)
        if (FakeEngineGetCall(i)->opcode == EC_TRN_ADD_SAMPLE)
            times.push_back(FakeEngineGetCall(i)->slots[2].f);
    return times;
}

class TrrLapsTest : public TrrFixture {
protected:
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

// The profile trainer is the ghost to follow while it is the best; a faster
// lap of the run takes its place.
TEST_F(TrrLapsTest, GhostToFollowIsTheBestLapOfProfileAndRun)
{
    TrainerSlot *reference = nullptr, *other = nullptr;
    EXPECT_EQ(TrrGetGhosts(&reference, &other), 1) << "not started";
    ASSERT_EQ(TrrStart(), 0);
    ASSERT_EQ(TrrGetGhosts(&reference, &other), 0);
    EXPECT_EQ(other, nullptr) << "no profile trainer";
    TwoLaps(2.0f, 2.5f);
    ASSERT_EQ(TrrGetGhosts(&reference, &other), 0);
    EXPECT_EQ(reference->lapTime, 2.0f);
    ASSERT_EQ(TrrSave(), 0);
    ASSERT_EQ(TrrStop(), 0);

    ASSERT_EQ(TrrStart(), 0);
    TwoLaps(2.4f, 2.6f);
    ASSERT_EQ(TrrGetGhosts(&reference, &other), 0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(reference->lapTime, 2.0f) << "the profile trainer";
    EXPECT_EQ(other->lapTime, 0.0f) << "no lap of the run beat it";
    TwoLaps(1.5f, 2.6f);
    ASSERT_EQ(TrrGetGhosts(&reference, &other), 0);
    EXPECT_EQ(reference->lapTime, 1.5f);
    EXPECT_EQ(other->lapTime, 2.0f);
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
        sChecks[1] = c.check2;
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
// to its end, the run's first lap too; without a running timed lap nothing
// is added.
TEST_F(TrrLapsTest, SampleTimesStartJustBelowZero)
{
    EXPECT_EQ(TrrRecordFrame(), 1) << "not started";
    ASSERT_EQ(TrrStart(), 0);
    Clock(-30, 0.0f);
    gRaceCli.entries[0].pos.noTimedLap = 1;
    TrrRecordFrame();
    EXPECT_TRUE(SampleTimes(0).empty());
    const int at = Ride(0, 0.0f, 990);
    const std::vector<float> first = SampleTimes(0);
    ASSERT_EQ(first.size(), 34u);
    EXPECT_NEAR(first[0], -0.03f, 1e-4);
    EXPECT_NEAR(first[1], 0.0f, 1e-4);
    TrrTakeLap(0.99f);
    const int mark = FakeEngineCallCount();
    Ride(at, 0.99f, 300);
    const std::vector<float> times = SampleTimes(mark);
    ASSERT_EQ(times.size(), 11u);
    EXPECT_NEAR(times[0], 0.96f - 0.99f, 1e-4);
    EXPECT_NEAR(times[1], 0.0f, 1e-4);
    EXPECT_NEAR(times.back(), 1.26f - 0.99f, 1e-4);
}
