// The bikes' marks and particles on the demo circuit with the real engine:
// a bike's rear wheel sliding along the asphalt beside the demo bike leaves
// a dark strip in the picture where there was none, and the particles it
// throws up come back from the replay as they were recorded, sizes cut to
// the thousandth. The game side runs as the client runs it each network
// tick: PfxUpdateSlot, PfxUpdateAll after the engine advanced its systems.
#include "tools/scenerender/scene_render.h"

#include "tests/tools/scenerender/golden_frame.h"

#include "engine/core/random.h"
#include "engine/physics/surface_query.h"
#include "engine/scene/fx_particles.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "interface/engine_call.h"

#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated";
constexpr int kW = 320, kH = 240;
constexpr int kTick = 30;

class SkidStripTest : public SrSceneTest {
protected:
    SkidStripTest() : SrSceneTest(kW, kH, kGenerated) {}
    void SetUp() override
    {
        MthRandomSeed(7);
        SrSceneTest::SetUp();
        // The effects' content where the game opens it, in the test's folder.
        namespace fs = std::filesystem;
        const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::create_directories("effects");
        fs::copy(MORVALE_SOURCE_DIR "/data/effects", "effects", opts);
        fs::copy(kGenerated + "/effects", "effects", opts);
        Vec3 lo{}, hi{};
        ASSERT_EQ(EngPhyTrackGetBounds(1, &lo, &hi), 0);
        ASSERT_EQ(RplDefine(8000000, &lo.x, &hi.x, "morvale_park", "", 0, 0, 0, 0, 0, 0, "", 0.0f), 0);
        ASSERT_EQ(PfxLoadAll(&lo.x, &hi.x, 0), 0);
        ASSERT_NE(gBikeParticles[PFX_SMOKE].system, 0);
        ASSERT_EQ(RdrLoadExhaust(&fx_, "bikes\\none"), 0);
    }
    void TearDown() override
    {
        RdrRemoveEmitters(&fx_);
        PfxFreeAll();
        RplReset();
        FxPartDestroyAll();
        FxTrailDeleteAll();
        FxSpriteDeleteAll();
        SrSceneTest::TearDown();
    }
    // The rear wheel at distance d along the straight beside the bike,
    // sliding (slip 6) or rolling, on the ground the physics reports.
    BikeTelemetry At(float d, bool sliding)
    {
        BikeTelemetry t;
        std::memset(&t, 0, sizeof t);
        t.free = 1;
        t.engineStopped = 1;
        for (int i = 0; i < 4; i++)
            t.chassisPose[i * 5] = 1;
        const float x = scene_.spot[0] - 0.9f, z = scene_.spot[2] - 0.5f + d;
        SurfaceContact c{};
        EXPECT_EQ(EngPhyWorldGroundQuery(1, x, z, 10.0f, &c), 0);
        BikeTelemetryWheel& w = t.wheels[1];
        w.inContact = 1;
        w.contactPoint[0] = x;
        w.contactPoint[1] = c.height;
        w.contactPoint[2] = z;
        std::memcpy(w.contactNormal, c.normal, sizeof w.contactNormal);
        w.surfaceMaterial = c.cls;
        w.loadedRadius = 0.32f;
        w.spin = 10.0f / 0.32f;
        w.contactVelocity[2] = 12.0f;
        w.lateralRatio = sliding ? 6.0f : 0.0f;
        w.loadRatio = 1.0f;
        cls_ = c.cls;
        return t;
    }
    // One network tick: the engine advances its systems, then the game.
    void Tick(const BikeTelemetry& t)
    {
        FxPartUpdateAll(kTick);
        PfxUpdateSlot(&fx_, &t, kTick / 1000.0f);
        PfxUpdateAll(kTick / 1000.0f);
        RplFlushRiders();
    }
    RiderEffects fx_{};
    int cls_ = -1;
};

TEST_F(SkidStripTest, SlidingWheelLeavesADarkStrip)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    const std::vector<uint8_t> bare = Render(camera);
    // 4 m of sliding, 0.3 m a tick, then rolling on while the smoke clears.
    for (int i = 0; i <= 14; i++)
        Tick(At(0.3f * static_cast<float>(i), true));
    ASSERT_EQ(cls_, 0) << "the straight is asphalt";
    EXPECT_EQ(SkidMarkCount(), 7); // every 0.6 m after the first point
    for (int i = 0; i < 150; i++)
        Tick(At(4.2f, false));
    EXPECT_EQ(gBikeParticles[PFX_SMOKE].particleCount, 0);
    const std::vector<uint8_t> marked = Render(camera);
    SrWriteTga((std::string(MORVALE_BINARY_DIR) + "/skid_strip.tga").c_str(), marked, kW, kH);
    const SrChange c = SrCompare(bare, marked, kW, kH, 8);
    EXPECT_GT(c.pixels, 100);
    EXPECT_GT(c.darker, c.pixels * 95 / 100) << "a skid mark only darkens";
    EXPECT_LT(c.pixels, kW * kH / 20) << "and only where it lies";
    EXPECT_LT(c.maxY, kH / 2) << "on the road, below the horizon";
}

TEST_F(SkidStripTest, ParticlesRoundTripThroughTheReplay)
{
    for (int i = 0; i < 20; i++)
        Tick(At(0.3f * static_cast<float>(i), true));
    const ParticleSystem& smoke = gBikeParticles[PFX_SMOKE];
    ASSERT_GT(smoke.particleCount, 10);
    const std::vector<DrawParticle> recorded(smoke.particles, smoke.particles + smoke.particleCount);
    int oldest = 0, newest = 0;
    ASSERT_EQ(RplGetClock(&oldest, &newest), 0);
    // The stream reads a frame back at the clock its tick ended: one frame
    // after the clock it reports as the newest.
    ASSERT_EQ(RplSeek(newest + kTick), 0);
    gBikeParticles[PFX_SMOKE].particleCount = 0;
    ASSERT_EQ(PfxRestoreFromReplay(), 0);
    ASSERT_EQ(smoke.particleCount, static_cast<int>(recorded.size()));
    for (size_t i = 0; i < recorded.size(); i++) {
        const DrawParticle& a = recorded[i];
        const DrawParticle& b = smoke.particles[i];
        EXPECT_EQ(std::memcmp(a.position, b.position, sizeof a.position), 0) << i;
        EXPECT_EQ(std::memcmp(a.direction, b.direction, sizeof a.direction), 0) << i;
        EXPECT_EQ(a.colour, b.colour) << i;
        EXPECT_EQ(a.textureSlot & 0xff, b.textureSlot) << i;
        const float thousandths = std::floor(a.size * 1000.0f) / 1000.0f;
        EXPECT_NEAR(b.size, thousandths, 1e-6f) << i;
        EXPECT_LE(b.size, a.size) << i;
    }
}

} // namespace
