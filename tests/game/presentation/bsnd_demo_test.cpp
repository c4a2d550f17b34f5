// The demo bike's sounds as shipped: every block, set and extra of its
// sfx.cfg, the eight tyre surfaces, the knee sliders and the wind load, and
// every recording they name exists.
#include "game/presentation/bike_gfx.h"

#include <algorithm>

#include "tests/game/presentation/bsnd_fixture.h"

namespace {

class BsndDemo : public BsndTest {};

TEST_F(BsndDemo, EveryBlockAndSetOfTheDemoBikeLoads)
{
    MakeDemoTree();
    BikeGfx gfx = {};
    ASSERT_EQ(BsndLoadBikeSfx(&gfx, "bikes\\demo1000", 0), 0);
    for (const BikeSound* s : {&gfx.engineSound, &gfx.onboardEngineSound}) {
        EXPECT_GE(s->layer0Count, 3);
        EXPECT_EQ(s->layer1Count, s->layer0Count);
        EXPECT_GT(s->maxRpm, 0);
        EXPECT_NE(s->limiter.voice, 0);
        EXPECT_NE(s->pitLimiter.voice, 0);
        EXPECT_NE(s->launch.voice, 0);
        EXPECT_GT(s->launch.refRpm, 0);
    }
    EXPECT_EQ(gfx.hasOnboardEngine, 1);
    EXPECT_GE(gfx.transmissionSound.layer0Count, 1);
    EXPECT_GT(gfx.torqueMax, gfx.torqueMin);
    EXPECT_GE(gfx.brakeSampleCount, 1);
    EXPECT_GT(gfx.brakeMaxRps, 0);
    for (int s = 0; s < BSND_SURFACES; s++) {
        EXPECT_GE(gfx.tyre[s].roll.sampleCount, 1) << kBsndSurfaceBlocks[s];
        EXPECT_GE(gfx.tyre[s].slide.sampleCount, 1) << kBsndSurfaceBlocks[s];
        EXPECT_GT(gfx.tyre[s].slide.latSlipFactor, 0) << kBsndSurfaceBlocks[s];
        EXPECT_GT(gfx.tyre[s].roll.refSpeed, 0) << kBsndSurfaceBlocks[s];
    }
    int view = 0;
    ASSERT_EQ(EngCfgOpen(&view, "misc\\view.cfg"), 0);
    WindSound wind = {};
    BsndLoadWind(view, &wind, "aerodynamic");
    EngCfgClose(view);
    EXPECT_GE(wind.layer0Count, 1);
    EXPECT_GE(wind.layer1Count, 1);
    EXPECT_EQ(wind.windshield, 1);

    // Every recording named exists where the loaders look (the engine's in
    // the bike folder, the rest in effects\sounds).
    ASSERT_GE(wavPaths_.size(), 40u);
    for (std::string path : wavPaths_) {
        for (char& c : path)
            c = c == '\\' ? '/' : c;
        EXPECT_TRUE(std::filesystem::is_regular_file(path)) << path;
    }
    EXPECT_EQ(std::count(wavPaths_.begin(), wavPaths_.end(), "effects\\sounds\\knee_slider.wav"), 1);
    EXPECT_EQ(std::count(wavPaths_.begin(), wavPaths_.end(), "bikes\\demo1000\\limiter.wav"), 2);
}

} // namespace
