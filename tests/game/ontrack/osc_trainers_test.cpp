// Trainer ghosts of the testing screen against the recording engine, with
// the real trainer recordings behind it: the fade around the rider computed
// by hand, and which ghosts show as the local lap runs, ends and starts
// again.
#include "game/ontrack/osc_trainers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/ontrack/osc_screens.h"
#include "game/shell/settings.h"
#include "tests/game/trainer/trr_fixture.h"

namespace {

Mat4 Pose(float x, float y, float z, float yaw)
{
    Mat4 m;
    Mat4Identity(&m);
    Mat4RotateY(&m, yaw);
    m.m[3] = x;
    m.m[7] = y;
    m.m[11] = z;
    return m;
}

// The rider at the origin facing +Z: the reference point is at z = -1, so
// a ghost at z_ref from it stands at world z = z_ref - 1.
TEST(OscGhostOpacityTest, FadesInTheCorridorAheadAndHidesOnTheRider)
{
    struct Case {
        const char* what;
        float x, y, zRef;
        float opacity; // by hand; 0 hidden
    };
    const Case cases[] = {
        {"0.5 m beside, level", 0.5f, 0.0f, 1.0f, 0.0f},
        {"1.5 m beside, level: clear of the rider", 1.5f, 0.0f, 1.0f, 1.0f},
        {"1.5 m behind in line", 0.0f, 0.0f, -1.5f, 0.0f},
        {"3 m behind in line", 0.0f, 0.0f, -3.0f, 1.0f},
        {"just short of 2.5 m ahead", 0.0f, 0.0f, 2.49f, 0.0f},
        {"2.5 m ahead: the corridor starts", 0.0f, 0.0f, 2.5f, 0.2f},
        {"3 m ahead of the rider in line", 0.0f, 0.0f, 4.0f, 0.2f + 0.8f * 0.2f},
        {"halfway, halfway to the edge", 1.25f, 0.0f, 6.25f, 0.2f + 0.8f * 0.75f},
        {"at the corridor's edge", 1.6f, 0.0f, 4.0f, 1.0f},
        {"0.5 m above", 0.0f, 0.5f, 4.0f, 0.2f + 0.8f * (0.2f * 0.5f + 0.5f)},
        {"0.5 m below", 0.0f, -0.5f, 4.0f, 0.2f + 0.8f * (0.2f * 0.5f + 0.5f)},
        {"1.5 m above", 0.0f, 1.5f, 4.0f, 1.0f},
        {"12 m ahead", 0.0f, 0.0f, 12.0f, 1.0f},
    };
    const Mat4 rider = Pose(0.0f, 0.0f, 0.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Vec3 ghost{c.x, c.y, c.zRef - 1.0f};
        EXPECT_NEAR(OscGhostOpacity(&rider, &ghost), c.opacity, 1e-5f);
    }
    // The frame is the rider's own: facing +X from (10, 2, 5), 3 m ahead of
    // him lies at x = 13.
    const Mat4 turned = Pose(10.0f, 2.0f, 5.0f, 90.0f);
    const Vec3 ahead{13.0f, 2.0f, 5.0f}, beside{10.5f, 2.0f, 5.0f};
    EXPECT_NEAR(OscGhostOpacity(&turned, &ahead), 0.36f, 1e-5f);
    EXPECT_EQ(OscGhostOpacity(&turned, &beside), 0.0f);
}

class OscTrainersTest : public TrrFixture {
protected:
    void SetUp() override
    {
        TrrFixture::SetUp();
        gProfileSettings = ProfileSettings{};
        gProfileSettings.trainer = 1;
        // The rider far behind the ghosts: they show fully opaque.
        const Mat4 p = Pose(0.0f, 0.0f, -100.0f, 0.0f);
        std::memcpy(CliSlotTelemetry(0)->chassisPose, p.m, sizeof p.m);
    }
    // A best lap of 3 s recorded, the clock then at 3.09 s in the next lap.
    static TrainerSlot* RecordBestLap()
    {
        EXPECT_EQ(TrrStart(), 0);
        const int at = Ride(0, 0.0f, 3000);
        TrrTakeLap(3.0f);
        Ride(at, 3.0f, 90);
        TrainerSlot *reference = nullptr, *other = nullptr;
        EXPECT_EQ(TrrGetGhosts(&reference, &other), 0);
        EXPECT_EQ(other, nullptr) << "no profile trainer";
        return reference;
    }
    // One frame of the ghosts at clock ms with the lap started at start:
    // the ghost shown (its alpha set this frame) or hidden.
    static bool Shown(const TrainerSlot& g, int ms, float start)
    {
        Clock(ms, start);
        const int alphas = FakeEngineCountOf(EC_MDL_SET_ALPHA);
        OscUpdateTrainers();
        const bool drawn = FakeEngineCountOf(EC_MDL_SET_ALPHA) > alphas;
        EXPECT_EQ(drawn, g.visual.hidden == 0);
        return g.visual.hidden == 0;
    }
};

// The ghost follows the running lap, vanishes once t reaches its lap time
// and comes back with the next lap start; the playback time takes the tick
// correction and the lead.
TEST_F(OscTrainersTest, GhostFollowsTheRunningLap)
{
    TrainerSlot* best = RecordBestLap();
    ASSERT_NE(best, nullptr);
    ASSERT_EQ(best->lapTime, 3.0f);

    EXPECT_TRUE(Shown(*best, 4000, 3.0f));
    EXPECT_NEAR(FakeEngineLastCall(EC_TRN_GET_SAMPLE)->slots[2].f, 1.0f, 1e-6f);
    EXPECT_NEAR(FakeEngineLastCall(EC_MDL_SET_ALPHA)->slots[1].f, 1.0f, 1e-6f);
    EXPECT_FALSE(Shown(*best, 6000, 3.0f)) << "t = 3 s: the lap is over";
    EXPECT_FALSE(Shown(*best, 6500, 3.0f));
    EXPECT_TRUE(Shown(*best, 6500, 6.2f)) << "the next lap started";

    FakeEngineSetHandler(EC_NET_CLIENT_GET_TICK_CORRECTION, [](const FakeCall* c) {
        *static_cast<int*>(const_cast<void*>(c->slots[0].p)) = 400;
        return 0;
    });
    gProfileSettings.trainerLead = 0.5f;
    EXPECT_TRUE(Shown(*best, 7000, 6.0f));
    EXPECT_NEAR(FakeEngineLastCall(EC_TRN_GET_SAMPLE)->slots[2].f, 1.9f, 1e-5f);
    EXPECT_FALSE(Shown(*best, 8100, 6.0f)) << "t = 2.1 + 0.4 + 0.5";
}

// No running timed lap or the setting off hides every ghost; a sample that
// cannot be read changes nothing; deactivating the HUD hides them.
TEST_F(OscTrainersTest, HiddenWithoutARunningLapAndKeptOnAFailedRead)
{
    TrainerSlot* best = RecordBestLap();
    ASSERT_NE(best, nullptr);
    ASSERT_EQ(TrrSaveBestLap("mine"), 0);
    int slot = -1;
    ASSERT_EQ(TrrLoadTrainer(&slot, "mine"), 0);
    const TrainerSlot& loaded = gTrainerSlots[slot];

    EXPECT_TRUE(Shown(*best, 4000, 3.0f));
    EXPECT_EQ(loaded.visual.hidden, 0);
    gRaceCli.entries[0].pos.noTimedLap = 1;
    OscUpdateTrainers();
    EXPECT_EQ(best->visual.hidden, 1);
    EXPECT_EQ(loaded.visual.hidden, 1);

    EXPECT_TRUE(Shown(*best, 4000, 3.0f));
    gProfileSettings.trainer = 0;
    EXPECT_FALSE(Shown(*best, 4000, 3.0f));
    EXPECT_EQ(loaded.visual.hidden, 1);
    gProfileSettings.trainer = 1;

    EXPECT_TRUE(Shown(*best, 4000, 3.0f));
    FakeEngineSetResult(EC_TRN_GET_SAMPLE, 1);
    OscUpdateTrainers();
    EXPECT_EQ(best->visual.hidden, 0) << "the reference ghost stays as it was";
    EXPECT_EQ(loaded.visual.hidden, 1) << "a slot without a sample hides";
    FakeEnginePassThrough(EC_TRN_GET_SAMPLE);
    OscUpdateTrainers();
    OscTestingHudProc(0, GUI_MSG_DEACTIVATE, 0, "");
    EXPECT_EQ(best->visual.hidden, 1);
    EXPECT_EQ(loaded.visual.hidden, 1);
}

// A ghost sitting on the rider hides; one straight ahead at 3 m fades.
TEST_F(OscTrainersTest, DrawnGhostTakesItsOpacity)
{
    TrainerSlot ghost{};
    BikeTelemetry t{};
    const Mat4 at = Pose(0.5f, 0.0f, 0.0f, 0.0f);
    std::memcpy(t.chassisPose, at.m, sizeof at.m);
    uint8_t sample[1000] = {};
    ASSERT_EQ(TrrPackState(&t, sample), 0);
    std::memcpy(CliSlotTelemetry(0)->chassisPose, Pose(0, 0, 0, 0).m, sizeof at.m);
    OscDrawTrainers(&ghost, sample);
    EXPECT_EQ(ghost.visual.hidden, 1);
    EXPECT_EQ(FakeEngineCountOf(EC_MDL_SET_ALPHA), 0);

    const Mat4 ahead = Pose(0.0f, 0.0f, 3.0f, 0.0f);
    std::memcpy(t.chassisPose, ahead.m, sizeof ahead.m);
    ASSERT_EQ(TrrPackState(&t, sample), 0);
    OscDrawTrainers(&ghost, sample);
    EXPECT_EQ(ghost.visual.hidden, 0);
    EXPECT_NEAR(FakeEngineLastCall(EC_MDL_SET_ALPHA)->slots[1].f, 0.36f, 1e-5f);
}

} // namespace
