// A testing day on screen with the bike-data overlay and a trainer ghost:
// the program started with "-testing" in this process from a folder laid out
// as an install, [debug] "physics" set. The rider crosses the finish line to
// start a timed lap and stops just past it, under the gantry (a bike put
// elsewhere once the lap runs would make it worthless, and the lap clock
// and the ghost with it would stop). F8 steps the overlay's pages: the first
// darkens its panels, the second draws the steering damper's chart, compared
// with a stored picture. Then a trainer lap of the demo bike standing 6 m
// ahead of him, written with the trainer code's state and header, is loaded
// into a slot and shows translucent in the frame read back.
#include "tests/support/ui_drive.h"

#include "engine/record/trn_recording.h"
#include "engine/render/mtl_draw.h"
#include "engine/scene/mdl_instance.h"
#include "game/ontrack/osc_screens.h"
#include "game/replay/rpl_sample.h"
#include "game/shell/server_data.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr int kWidth = 480, kHeight = 270;
constexpr float kGhostAhead = 6.0f;

struct Picture {
    std::vector<Rgba> px;
    int w = 0, h = 0;
};

// Pixels of a rectangle of UI coordinates that differ between two frames.
int Changed(const Picture& a, const Picture& b, float ux1, float uy1, float ux2, float uy2)
{
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    UiToWindow(ux1, uy1, &x1, &y1);
    UiToWindow(ux2, uy2, &x2, &y2);
    int n = 0;
    for (int y = std::max(0, y1); y < std::min(a.h, y2); ++y)
        for (int x = std::max(0, x1); x < std::min(a.w, x2); ++x) {
            const Rgba &p = a.px[static_cast<size_t>(y) * a.w + x], &q = b.px[static_cast<size_t>(y) * b.w + x];
            n += std::abs(p.r - q.r) + std::abs(p.g - q.g) + std::abs(p.b - q.b) > 30;
        }
    return n;
}

class MtrackGhostTest : public TempFolderTest {
protected:
    void TearDown() override
    {
        UiStop(&ui_);
        TempFolderTest::TearDown();
    }
    std::string Game() const { return dir_ + "/game"; }
    // The next frame, also written into the build folder for a look.
    Picture Shot(const std::string& name)
    {
        Picture p;
        p.px = UiScreenshot(&ui_, &p.w, &p.h);
        std::vector<Rgba> bottomFirst;
        for (int y = p.h - 1; y >= 0; --y)
            bottomFirst.insert(bottomFirst.end(), p.px.begin() + static_cast<long>(y) * p.w,
                               p.px.begin() + static_cast<long>(y + 1) * p.w);
        fs::create_directories(MORVALE_BINARY_DIR "/ui_drive");
        golden::WriteTga(MORVALE_BINARY_DIR "/ui_drive/mtrack_ghost_" + name + ".tga", bottomFirst, p.w, p.h);
        return p;
    }
    float Speed() const
    {
        const RiderSlot* s = CliLocalSlot();
        return s ? s->telemetry.speed : 0.0f;
    }
    bool LapRunning() const
    {
        float start = 0.0f;
        const RiderSlot* s = CliLocalSlot();
        return s && RaceCliGetLapStartTime(s->raceNumber, &start) == 0;
    }
    // A trainer lap of 100 s of the local rider's bike standing still
    // kGhostAhead metres ahead of him, as "trainers\ghost.trn".
    void WriteGhost()
    {
        const RiderSlot* local = CliLocalSlot();
        ASSERT_NE(local, nullptr);
        static BikeTelemetry t;
        t = local->telemetry;
        const float* pose = local->telemetry.chassisPose;
        for (int axis = 0; axis < 3; ++axis)
            t.chassisPose[3 + 4 * axis] += kGhostAhead * pose[2 + 4 * axis];
        uint8_t sample[TRN_MAX_STATE] = {};
        ASSERT_EQ(TrrPackState(&t, sample), 0);

        Vec3 lo{}, hi{};
        EngPhyTrackGetBounds(CLIENT_WORLD, &lo, &hi);
        int words[RPL_SAMPLE_FIELDS], count = 0;
        float params[RPL_SAMPLE_PARAMS];
        const float low[3] = {lo.x, lo.y, lo.z}, high[3] = {hi.x, hi.y, hi.z};
        TrrBuildSchema(&count, words, params, low, high);
        int recording = 0;
        ASSERT_EQ(TrnCreate(&recording, TRR_RECORDING_BYTES, words, params, count), 0);
        ASSERT_EQ(TrnAddSample(recording, sample, -1.0f), 0);
        ASSERT_EQ(TrnAddSample(recording, sample, 100.0f), 0);
        static TrainerHeader h;
        h = TrainerHeader{};
        std::snprintf(h.track, sizeof h.track, "%s", gCliServerData.trackId);
        std::snprintf(h.layout, sizeof h.layout, "%s", gCliServerData.layoutId);
        int checks[3] = {};
        EngPhyTrackGetChecksums(CLIENT_WORLD, &checks[0], &checks[1], &checks[2]);
        h.trackCheck1 = checks[0];
        h.trackCheck2 = checks[1];
        std::snprintf(h.bikeFolder, sizeof h.bikeFolder, "%s", local->bikeId);
        std::snprintf(h.bikePaint, sizeof h.bikePaint, "%s", local->bikePaint);
        std::snprintf(h.helmet, sizeof h.helmet, "%s", local->helmet);
        std::snprintf(h.helmetPaint, sizeof h.helmetPaint, "%s", local->helmetPaint);
        std::snprintf(h.riderModel, sizeof h.riderModel, "%s", local->riderModel);
        std::snprintf(h.riderPaint, sizeof h.riderPaint, "%s", local->suitPaint);
        std::snprintf(h.ridingStyle, sizeof h.ridingStyle, "%s", local->ridingStyle);
        h.lapTime = 100.0f;
        h.setup = local->setup;
        fs::create_directories(Game() + "/trainers");
        EXPECT_EQ(TrnSave(recording, (Game() + "/trainers/ghost.trn").c_str(), TRR_TAG, TRR_DATA_VERSION, &h, sizeof h),
                  0);
        TrnFree(recording);
    }
    // Starts a testing day, crosses the finish line from 2 m short of it to
    // start a timed lap and brakes to a stop just past it.
    void RideOverTheLine(float* finish)
    {
        ASSERT_TRUE(LayOutInstall(Game(), kWidth, kHeight));
        ui_.frameMs = 30;
        ui_.onTrack = true;
        // Drawn on the processor: no reflection cube or shadow map, a nearer
        // horizon and no anisotropic filtering (see the ride's own test).
        ui_.globalIni = "[core]\nbike_shadow=0\nbike_reflections=0\n[debug]\nphysics=1\n";
        UiStart(&ui_, Game(),
                UiDefaultProfile() +
                    "[gfx]\ndrawdistance=400\nanisotropic=0\n[testing]\ntrainer=1\n[aids]\nautoshift=1\n",
                "-testing -log");
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(UiWaitScreen(&ui_, "time_trial", 20000)) << ReadLog(Game());
        UiStep(&ui_, 5);
        ASSERT_TRUE(UiClick(&ui_, "testing_pit", "ID_START"));
        ASSERT_TRUE(UiWaitScreen(&ui_, "mtrack", 3000));
        const RiderSlot* local = CliLocalSlot();
        ASSERT_NE(local, nullptr);
        EXPECT_EQ(gGameOverlays.physicsDebugPage, 1) << "the flag starts on the first page";
        UiKey(&ui_, SDL_SCANCODE_F8);
        UiKey(&ui_, SDL_SCANCODE_F8);
        ASSERT_EQ(gGameOverlays.physicsDebugPage, 0);

        // 2 m short of the finish line, then over it: the timed lap starts.
        float pos[3] = {}, heading = 0.0f;
        RaceCliGetFinishLinePos(finish);
        ASSERT_EQ(OscTrackPointPose(*finish - 2.0f, 0.0f, 0.0f, pos, &heading), 0);
        ASSERT_EQ(EngBikeRespawn(local->physicsBike, pos[0], pos[2], heading, pos[1]), 0);
        UiStep(&ui_, 10);
        EXPECT_FALSE(LapRunning());
        UiKeyHold(&ui_, SDL_SCANCODE_UP, true);
        UiKey(&ui_, SDL_SCANCODE_Q);
        for (int frame = 0; frame < 400 && !LapRunning(); ++frame)
            UiStep(&ui_, 1);
        UiKeyHold(&ui_, SDL_SCANCODE_UP, false);
        ASSERT_TRUE(LapRunning()) << "speed " << Speed();
        UiKeyHold(&ui_, SDL_SCANCODE_DOWN, true);
        for (int frame = 0; frame < 300 && Speed() > 0.2f; ++frame)
            UiStep(&ui_, 1);
        UiStep(&ui_, 30);
        UiKeyHold(&ui_, SDL_SCANCODE_DOWN, false);
        UiStep(&ui_, 20);
        EXPECT_LT(Speed(), 0.2f);
    }
    UiDrive ui_;
};

TEST_F(MtrackGhostTest, GhostAheadShowsTranslucentAndF8StepsTheOverlay)
{
    float finish = 0.0f;
    RideOverTheLine(&finish);
    ASSERT_FALSE(HasFatalFailure());
    UiStep(&ui_, 60);
    ASSERT_TRUE(LapRunning());

    const Picture plain = Shot("plain");
    // The overlay's pages: panels on the first, the charts on the second.
    UiKey(&ui_, SDL_SCANCODE_F8);
    ASSERT_EQ(gGameOverlays.physicsDebugPage, 1);
    UiStep(&ui_, 2);
    const Picture first = Shot("overlay");
    EXPECT_GT(Changed(plain, first, 0.76f, 0.36f, 0.99f, 0.52f), 200) << "the right panel";
    UiKey(&ui_, SDL_SCANCODE_F8);
    ASSERT_EQ(gGameOverlays.physicsDebugPage, 2);
    UiStep(&ui_, 2);
    Shot("charts");
    int x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    UiToWindow(0.0f, 0.03f, &x1, &y1);
    UiToWindow(0.23f, 0.23f, &x2, &y2);
    UiCompareRect(&ui_, x1, y1, x2 - x1, y2 - y1, "testing_overlay_steer_chart");
    UiKey(&ui_, SDL_SCANCODE_F8);
    ASSERT_EQ(gGameOverlays.physicsDebugPage, 0);
    UiStep(&ui_, 2);

    // The ghost: loaded into a slot as the trainer dialog loads it.
    WriteGhost();
    ASSERT_FALSE(HasFatalFailure());
    const Picture alone = Shot("alone");
    int slot = -1;
    ASSERT_EQ(TrrLoadTrainer(&slot, "ghost"), 0) << ReadLog(Game());
    UiStep(&ui_, 3);
    const Picture withGhost = Shot("ghost");
    const TrainerSlot& ghost = gTrainerSlots[slot];
    EXPECT_EQ(ghost.visual.hidden, 0);
    const ModelInstance* chassis = MdlFindInstance(ghost.visual.external.parts.chassis);
    ASSERT_NE(chassis, nullptr);
    // 6 m ahead of him is 7 m from the point behind him: (7 - 2.5) / 7.5 of
    // the way from the faint to the opaque end.
    EXPECT_NEAR(chassis->draw.alpha, 0.2f + 0.8f * 0.6f, 1e-3f);
    EXPECT_NE(chassis->draw.flags & MTL_INST_TRANSPARENT, 0u);
    ASSERT_EQ(alone.w, kWidth);
    ASSERT_EQ(withGhost.w, kWidth);
    const int ahead = Changed(alone, withGhost, 0.3f, 0.2f, 0.7f, 0.7f);
    std::printf("ghost pixels in the middle of the view: %d\n", ahead);
    EXPECT_GT(ahead, 200);
}

// Stopped under the finish gantry, a ghost loaded ahead must leave the road,
// the trackside and the sky as they were: only its own middle of the view
// changes, also frames later. Its scrolling chain is drawn with a UV
// offset, which once left the camera loaded into a texture matrix and every
// later chunk drawn where the chain was. Frames later the view has moved on
// by itself along the horizon, by more or less with the random start (the
// seed is the clock, which an earlier test in this process has moved on), so
// that frame is compared with one taken the moment after the ghost is gone.
TEST_F(MtrackGhostTest, GhostAtTheGantryLeavesTheSceneAlone)
{
    float finish = 0.0f;
    RideOverTheLine(&finish);
    ASSERT_FALSE(HasFatalFailure());
    // Stopped by braking, the bike and rider settle for a few seconds: the
    // view must stand still for the scene to be compared.
    UiStep(&ui_, 200);
    ASSERT_TRUE(LapRunning());
    WriteGhost();
    ASSERT_FALSE(HasFatalFailure());
    const Picture alone = Shot("gantry_alone");
    int slot = -1;
    ASSERT_EQ(TrrLoadTrainer(&slot, "ghost"), 0) << ReadLog(Game());
    UiStep(&ui_, 3);
    const Picture soon = Shot("gantry_ghost");
    UiStep(&ui_, 60);
    const Picture later = Shot("gantry_later");
    ASSERT_EQ(TrrFreeSlot(slot), 0);
    const Picture gone = Shot("gantry_gone");
    EXPECT_GT(Changed(later, gone, 0.3f, 0.2f, 0.7f, 0.7f), 200) << "the ghost was drawn";
    for (const auto& [before, with] : {std::pair{&alone, &soon}, std::pair{&gone, &later}}) {
        EXPECT_LT(Changed(*before, *with, 0.0f, 0.0f, 1.0f, 0.15f), 50) << "the sky";
        // The road beside the dash, whose lap clock runs between the shots,
        // clear of the racing line drawn ahead, which loading the trainer redraws.
        EXPECT_LT(Changed(*before, *with, 0.0f, 0.85f, 0.25f, 1.0f), 50) << "the road on the left";
        EXPECT_LT(Changed(*before, *with, 0.8f, 0.75f, 1.0f, 1.0f), 50) << "the road on the right";
        EXPECT_LT(Changed(*before, *with, 0.0f, 0.15f, 0.25f, 0.75f), 50) << "the left trackside";
        EXPECT_LT(Changed(*before, *with, 0.75f, 0.15f, 1.0f, 0.75f), 50) << "the right trackside";
    }
}

} // namespace
