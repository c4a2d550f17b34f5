// Morvale Park's track scene as the game loads it (the on-track display's
// scene load through EngineCall into the real engine), seen from the
// start-finish straight towards the gantry: sky and haze of the condition,
// the placed objects, grid markers, the lit start lamps, the clock board and
// the position tower stamped from their glyph strips, the flagman waving.
// The dry picture and the rainy one are compared with stored pictures;
// MORVALE_UPDATE_GOLDEN=1 (never set in CI) rewrites them on purpose: look
// at them before committing.
#include "tools/scenerender/scene_render.h"

#include "tests/tools/scenerender/golden_frame.h"

#include "game/ontrack/tsc_furniture.h"
#include "game/ontrack/tsc_scene.h"
#include "game/race/track_scene.h"
#include "game/shell/cat_tracks.h"
#include "interface/engine_call.h"
#include "interface/worlds.h"
#include "tests/support/temp_folder.h"

#include <filesystem>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated";
const std::string kData = std::string(MORVALE_SOURCE_DIR) + "/data";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/scene_";
constexpr int kW = 320, kH = 240;

// The program folder's content the scene reads, linked file by file: the
// authored tree and the generated one merged.
void LinkTree(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    for (const auto& entry : fs::directory_iterator(from, ec)) {
        const fs::path target = to / entry.path().filename();
        if (entry.is_directory())
            LinkTree(entry.path(), target);
        else if (!fs::exists(target))
            fs::create_symlink(entry.path(), target, ec);
    }
}

class TrackSceneFrameTest : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        for (const char* folder : {"tracks/morvalepark", "misc", "effects"}) {
            LinkTree(kData + "/" + folder, folder);
            LinkTree(kGenerated + "/" + folder, folder);
        }
        ASSERT_TRUE(fs::exists("tracks/morvalepark/morvalepark.map")) << "build the modelgen_content target";
        ASSERT_EQ(SrOpen(kW, kH), 0);
        open_ = true;
        ASSERT_EQ(EngPhyWorldLoadTrack(CLIENT_WORLD, "tracks\\morvalepark\\morvalepark.trp", nullptr, nullptr, nullptr,
                                       nullptr, nullptr, nullptr, nullptr, 1, 0),
                  0);
        TrackInfo t{};
        std::snprintf(t.id, sizeof t.id, "%s", "morvalepark");
        CatArrayAppend(&gTracks, t);
        ASSERT_EQ(EngScnViewCreate(&scene_.view), 0);
        ASSERT_EQ(EngLgtGroupCreate(&scene_.camera), 0);
        EngScnViewSetLightGroup(scene_.view, scene_.camera);
        EngScnViewSetViewport(scene_.view, 0, 1, 0, 1, 0.3f, 1500);
    }
    void TearDown() override
    {
        if (open_) {
            OntTscFree();
            EngLgtGroupDelete(scene_.camera);
            EngScnViewDelete(scene_.view);
            EngPhyWorldUnloadTrack(CLIENT_WORLD);
            SrClose();
        }
        CatArrayFree(&gTracks);
        TempFolderTest::TearDown();
    }
    std::vector<uint8_t> Render()
    {
        // From the straight's positive side before the line, towards the
        // gantry, the flagman and the tower.
        const SrCamera camera = SrLookAt(-3.0f, 2.2f, 722.0f, 2.0f, 4.0f, 765.0f, 60.0f);
        EXPECT_EQ(SrSetCamera(&scene_, &camera), 0);
        EXPECT_EQ(SrRenderFrame(1000), 0);
        return SrReadFrame(kW, kH);
    }
    SrScene scene_{};
    bool open_ = false;
};

TEST_F(TrackSceneFrameTest, DryAndRainyScenesOfATestingDay)
{
    // Four grid slots just before the line.
    const float grid[8] = {735, -2.5f, 735, 2.5f, 743, -2.5f, 743, 2.5f};
    ASSERT_EQ(OntTscLoad(0, 0.0f, 0, 4, grid, nullptr), 0);
    const TrackSceneState& s = gTrackSceneState;
    ASSERT_NE(s.sceneModel, 0);
    EXPECT_EQ(s.objectCount, 6);
    ASSERT_EQ(s.gridMarkerCount, 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NE(s.gridMarkers[i], 0) << i;
    EXPECT_NE(s.raceLineStrip, 0);
    const TscFurniture* f = TscGetFurniture();
    for (int lamp : f->lamps)
        EXPECT_NE(lamp, 0);
    // gfx.cfg names the boards' material slots by number: they must be the
    // editable ones.
    int clock = 0, tower = 0;
    EngMdlFindMaterial(&clock, s.sceneModel, "W_clock");
    EngMdlFindMaterial(&tower, s.sceneModel, "W_tower");
    EXPECT_EQ(f->boards.clockMaterial, clock);
    EXPECT_EQ(f->boards.towerMaterial, tower);
    EXPECT_GE(f->boards.clockStamp1, 0);
    EXPECT_GE(f->boards.clockStamp2, 0);
    EXPECT_GE(f->boards.towerStamp, 0);
    EXPECT_EQ(f->flagman.present, 1);
    EXPECT_NE(f->flagman.model, 0);
    EXPECT_EQ(f->marshalCount, 4);
    EXPECT_EQ(f->flagLightCount, 2);
    for (int i = 0; i < f->flagLightCount; ++i)
        EXPECT_NE(f->flagLights[i].material, 0);

    TscSetStartLights(3);
    TscSetPitExitLight(2);
    TscDrawBoardClock(1, 754000);
    const int numbers[10] = {7, 12, 3, 44, 5, 61, 8, 19, 21, 99};
    TscDrawBoardPositions(numbers);
    EXPECT_EQ(TscUpdateFlagPosts(700.0f, 1, 64, 0.5f), 0);
    const std::vector<uint8_t> dry = Render();
    SrExpectGolden(dry, kW, kH, "track_scene_dry.tga", kOut);

    // Rain: the overcast sky and haze, and the track's wet frames.
    EXPECT_EQ(OntTscApplyAmbience(0, 2), 0);
    EXPECT_EQ(OntTscSetRainEffect(0.8f, nullptr, nullptr), 0);
    const std::vector<uint8_t> wet = Render();
    SrExpectGolden(wet, kW, kH, "track_scene_rain.tga", kOut);
    EXPECT_GT(SrDifferentShare(dry, wet, 8, nullptr), 0.2);
}

} // namespace
