// The effects on the demo straight, made through EngineCall as the game
// makes them: a skid mark on the asphalt, lit grey smoke, a light's flare,
// rain drops on the demo bike's windscreen seen from the seat. Each picture
// is compared with a stored one within a per-channel tolerance and against
// the scene without the effect; each comes out the same after the GL
// context is made anew. MORVALE_UPDATE_GOLDEN=1 (never set in CI) rewrites
// the stored pictures on purpose: look at them before committing.
#include "tools/scenerender/scene_render.h"

#include "tests/tools/scenerender/golden_frame.h"

#include "engine/core/random.h"
#include "engine/physics/surface_query.h"
#include "engine/render/gl_procs.h"
#include "engine/render/gl_state.h"
#include "engine/scene/fx_flares.h"
#include "engine/scene/fx_particles.h"
#include "engine/scene/fx_rain.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const std::string kGenerated = std::string(MORVALE_BINARY_DIR) + "/generated";
const std::string kOut = std::string(MORVALE_BINARY_DIR) + "/effects_";
constexpr int kW = 320, kH = 240;
constexpr int kTolerance = 8;
constexpr double kShare = 0.01;
constexpr int kTick = 30;

using Frame = std::vector<uint8_t>;

using Change = SrChange;

Change Compare(const Frame& before, const Frame& after)
{
    return SrCompare(before, after, kW, kH, kTolerance);
}

class EffectsFrameTest : public SrSceneTest {
protected:
    EffectsFrameTest() : SrSceneTest(kW, kH, kGenerated) {}
    void SetUp() override
    {
        MthRandomSeed(2024);
        SrSceneTest::SetUp();
    }
    void TearDown() override
    {
        FxPartDestroyAll();
        RainDestroyAll();
        FxTrailDeleteAll();
        FxFlareDeleteAll();
        FxSpriteDeleteAll();
        SrSceneTest::TearDown();
    }
    float Ground(float x, float z)
    {
        SurfaceContact c{};
        EXPECT_EQ(EngPhyWorldGroundQuery(1, x, z, 10.0f, &c), 0);
        return c.height;
    }
    // The frame against its stored picture; the frame after a new context
    // against the same.
    void ExpectGolden(const Frame& px, const char* name) { SrExpectGolden(px, kW, kH, name, kOut, kTolerance, kShare); }
};

TEST_F(EffectsFrameTest, SkidMarkDarkensTheAsphaltOnlyWhereLaid)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    const Frame bare = Render(camera);
    const std::string skid = kGenerated + "/effects/skid.tga";
    int set = 0;
    ASSERT_EQ(EngFxTrailCreate(&set, 64, skid.c_str(), 1.0f, nullptr, nullptr, 0.0f, 0), 0);
    // A rear tyre's mark beside the bike, 4 m long, in half-metre pieces.
    const float x = scene_.spot[0] - 0.9f, z0 = scene_.spot[2] - 0.5f;
    std::vector<TrailPoint> points;
    for (int i = 0; i < 8; i++) {
        TrailPoint p{};
        const float a = z0 + 0.5f * i, b = a + 0.5f;
        p.hasPrevious = i > 0;
        p.previous[0] = x;
        p.previous[1] = Ground(x, a - 0.5f) + 0.01f;
        p.previous[2] = a - 0.5f;
        p.start[0] = p.end[0] = x;
        p.start[1] = Ground(x, a) + 0.01f;
        p.end[1] = Ground(x, b) + 0.01f;
        p.start[2] = a;
        p.end[2] = b;
        p.startWidth = p.endWidth = 0.19f;
        p.startUp[1] = p.endUp[1] = 1;
        p.startColour = p.endColour = 0xFFFFFFFFu;
        p.distance = 0.5f * i;
        p.length = 0.5f;
        points.push_back(p);
    }
    ASSERT_EQ(EngFxTrailSetPoints(set, 8, points.data()), 0);
    const Frame marked = Render(camera);
    const Change c = Compare(bare, marked);
    EXPECT_GT(c.pixels, 150);
    EXPECT_GT(c.darker, c.pixels * 95 / 100) << "a skid mark only darkens";
    EXPECT_LT(c.pixels, kW * kH / 20) << "and only where it lies";
    EXPECT_LT(c.maxY, kH / 2) << "on the road, below the horizon";
    ExpectGolden(marked, "effects_skid.tga");
    // Disabled, the asphalt is bare again.
    EngFxTrailEnable(set, 0);
    EXPECT_EQ(Compare(bare, Render(camera)).pixels, 0);
    EngFxTrailEnable(set, 1);
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    ExpectGolden(Render(camera), "effects_skid.tga");
}

// Grey smoke from a point on the road beside the bike, as the game makes it:
// a simulation system stepped in network ticks, copied each frame into a
// draw system with the smoke texture.
TEST_F(EffectsFrameTest, LitGreySmokeRisesAboveTheRoad)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    const Frame bare = Render(camera);
    ParticleParams p{};
    p.poolSize = 1000;
    p.maxLife = 3;
    p.gravity = 1.2f;
    p.drag = 1.5f;
    p.startSize = 0.35f;
    p.endSize = 1.4f;
    p.colourKeyCount = 1;
    p.red[0] = p.green[0] = p.blue[0] = {0, 0.6f};
    p.alphaKeyCount = 2;
    p.alpha[0] = {0, 0.7f};
    p.alpha[1] = {1, 0};
    p.scale[0] = p.scale[1] = p.scale[2] = 1;
    int system = 0, emitter = 0, sprites = 0;
    ASSERT_EQ(EngFxPartCreate(&system, &p), 0);
    ASSERT_EQ(EngFxPartAddEmitter(system, &emitter), 0);
    const float x = scene_.spot[0] - 1.0f, z = scene_.spot[2] + 1.5f;
    const float at[3] = {x, Ground(x, z) + 0.05f, z}, up[3] = {0, 1, 0}, rise[3] = {0, 0.8f, 0};
    EngFxPartSetEmitterPos(system, emitter, at, up, 0.15f);
    EngFxPartSetEmitterVel(system, emitter, rise, 25.0f);
    EngFxPartSetEmitterRate(system, emitter, 30.0f, 1.0f);
    ASSERT_EQ(EngFxSpriteCreate(&sprites, 1000), 0);
    ASSERT_EQ(EngFxSpriteSetTexture(sprites, (kGenerated + "/effects/smoke.tga").c_str(), 0), 0);
    std::vector<SpriteParticle> buffer(1000);
    auto frameAfter = [&](int ticks) {
        for (int i = 0; i < ticks; i++)
            FxPartUpdateAll(kTick);
        int n = 0;
        EngFxPartGetParticles(system, &n, buffer.data(), 1000);
        EngFxSpriteSetParticles(sprites, buffer.data(), n);
        return Render(camera);
    };
    const Change early = Compare(bare, frameAfter(10));
    const Frame later = frameAfter(50);
    const Change late = Compare(bare, later);
    EXPECT_GT(early.pixels, 50);
    EXPECT_GT(late.pixels, early.pixels);
    EXPECT_GT(late.row, early.row + 5) << "the smoke rises";
    EXPECT_GT(late.maxY, early.maxY);
    EXPECT_LT(late.grey, 24) << "grey, as lit by a near-white sun";
    ExpectGolden(later, "effects_smoke.tga");
    // Two frames of the same particles give the same sprite vertices.
    const SpriteSystem* s = FxSpriteFind(sprites);
    auto vertices = [&] {
        std::vector<uint8_t> out(static_cast<size_t>(s->buffer.vertexCount) * 24);
        if (s->buffer.vertexBuffer) {
            gGlProcs.glBindBufferARB(GL_ARRAY_BUFFER_ARB, s->buffer.vertexBuffer);
            const void* mapped = gGlProcs.glMapBufferARB(GL_ARRAY_BUFFER_ARB, GL_READ_ONLY_ARB);
            if (mapped)
                std::memcpy(out.data(), mapped, out.size());
            gGlProcs.glUnmapBufferARB(GL_ARRAY_BUFFER_ARB);
            gGlProcs.glBindBufferARB(GL_ARRAY_BUFFER_ARB, 0);
            gGlState->arrayBuffer = 0;
        } else {
            std::memcpy(out.data(), s->buffer.clientBlock, out.size());
        }
        return out;
    };
    Render(camera, 1016);
    const std::vector<uint8_t> first = vertices();
    Render(camera, 1032);
    EXPECT_EQ(first, vertices());
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    ExpectGolden(Render(camera), "effects_smoke.tga");
}

TEST_F(EffectsFrameTest, FlareShowsFacingTheCameraOnly)
{
    const SrCamera camera = SrDefaultCamera(&scene_);
    const Frame bare = Render(camera);
    // A spot light's flare 6 m ahead of the camera, a little right of the
    // bike, facing straight back at the camera.
    float d[3];
    for (int k = 0; k < 3; k++)
        d[k] = camera.target[k] - camera.eye[k];
    const float len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    FlarePoint point{};
    for (int k = 0; k < 3; k++) {
        point.position[k] = camera.eye[k] + 6 * d[k] / len;
        point.normal[k] = -d[k] / len;
    }
    point.position[1] += 0.8f;
    point.size = 0.8f;
    int set = 0;
    const std::string flare = kGenerated + "/effects/flare.tga";
    ASSERT_EQ(gEngineCall(EC_FX_FLARE_CREATE, &set, 1, flare.c_str()), 0);
    ASSERT_EQ(gEngineCall(EC_FX_FLARE_SET_POINTS, set, &point), 0);
    const Frame lit = Render(camera);
    const Change c = Compare(bare, lit);
    EXPECT_GT(c.pixels, 100);
    EXPECT_LT(c.darker, c.pixels / 10) << "a flare brightens";
    ExpectGolden(lit, "effects_flare.tga");
    // Turned away, or hidden, it shows nothing.
    for (float& n : point.normal)
        n = -n;
    gEngineCall(EC_FX_FLARE_SET_POINTS, set, &point);
    EXPECT_EQ(Compare(bare, Render(camera)).pixels, 0);
    for (float& n : point.normal)
        n = -n;
    gEngineCall(EC_FX_FLARE_SET_POINTS, set, &point);
    gEngineCall(EC_FX_FLARE_SET_HIDDEN, set, 1);
    EXPECT_EQ(Compare(bare, Render(camera)).pixels, 0);
    gEngineCall(EC_FX_FLARE_SET_HIDDEN, set, 0);
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    ExpectGolden(Render(camera), "effects_flare.tga");
}

TEST_F(EffectsFrameTest, RainDropsSitOnTheWindscreenSeenFromTheSeat)
{
    SrCamera seat{};
    const float* s = scene_.spot;
    const float eye[3] = {s[0], s[1] + 1.2f, s[2] + 0.6f}, target[3] = {s[0], s[1] + 0.95f, s[2] + 2.5f};
    std::memcpy(seat.eye, eye, sizeof(eye));
    std::memcpy(seat.target, target, sizeof(target));
    seat.fov = 70;
    const Frame dry = Render(seat);
    int rain = 0;
    const std::string wss = kGenerated + "/bikes/demo1000/windshield.wss";
    const std::string drop = kGenerated + "/effects/windshield/raindrop.tga";
    ASSERT_EQ(EngRainLoad(&rain, wss.c_str(), drop.c_str(), 0, nullptr), 0);
    const float pose[16] = {1, 0, 0, s[0], 0, 1, 0, s[1], 0, 0, 1, s[2], 0, 0, 0, 1};
    const float riding[3] = {0, 0, 15}, wind[3] = {0, 0, 0};
    ASSERT_EQ(EngRainSetState(rain, pose, riding, 0.0f, 1.0f, wind), 0);
    for (int i = 0; i < 150; i++)
        RainUpdateAll(kTick);
    ASSERT_EQ(EngRainBuildSprites(rain, pose), 0);
    const Frame wet = Render(seat);
    const Change c = Compare(dry, wet);
    EXPECT_GT(c.pixels, 40);
    EXPECT_LT(c.pixels, kW * kH / 10);
    // The screen lies below the line of sight: so do its drops.
    EXPECT_LT(c.maxY, kH / 2 + 10);
    ExpectGolden(wet, "effects_rain.tga");
    // The drops go with the sprites cleared.
    EngRainClearSprites(rain);
    EXPECT_EQ(Compare(dry, Render(seat)).pixels, 0);
    EngRainBuildSprites(rain, pose);
    ASSERT_EQ(SrChangeContext(kW, kH), 0);
    ExpectGolden(Render(seat), "effects_rain.tga");
}

} // namespace
