// Particles and rain drops as the game module drives them: through its stubs
// and EngineCall, advanced in the network's 30 ms ticks.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/random.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/mod_events.h"
#include "engine/render/img_file.h"
#include "engine/scene/fx_flares.h"
#include "engine/scene/fx_particles.h"
#include "engine/scene/fx_rain.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "engine/scene/scn_view.h"
#include "interface/engine_call.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr int kTick = 30;

ParticleParams Params(int pool = 100, float maxLife = 10, float gravity = 0, float drag = 1)
{
    ParticleParams p{};
    p.poolSize = pool;
    p.maxLife = maxLife;
    p.gravity = gravity;
    p.drag = drag;
    p.startSize = 0;
    p.endSize = 1;
    p.scale[0] = p.scale[1] = p.scale[2] = 1;
    return p;
}

class EngineCallEffects : public TempFolderTest {
protected:
    void SetUp() override
    {
        TempFolderTest::SetUp();
        ModStoreEngineCall(EngineCall);
        MthRandomSeed(12345);
    }
    void TearDown() override
    {
        FxPartDestroyAll();
        RainDestroyAll();
        FxTrailDeleteAll();
        FxTagDeleteAll();
        FxTagSetDrawHooks(nullptr);
        FxSpriteDeleteAll();
        ModStoreEngineCall(nullptr);
        TempFolderTest::TearDown();
    }
    // A system with one running emitter at origin, still, along axis +y.
    int System(const ParticleParams& p, int* emitter, float rate = 10, float factor = 1)
    {
        int system = 0;
        EXPECT_EQ(EngFxPartCreate(&system, &p), 0);
        EXPECT_EQ(EngFxPartAddEmitter(system, emitter), 0);
        const float at[3] = {0, 0, 0}, axis[3] = {0, 1, 0}, still[3] = {0, 0, 0};
        EXPECT_EQ(EngFxPartSetEmitterPos(system, *emitter, at, axis, 0.0f), 0);
        EXPECT_EQ(EngFxPartSetEmitterVel(system, *emitter, still, 0.0f), 0);
        EXPECT_EQ(EngFxPartSetEmitterRate(system, *emitter, rate, factor), 0);
        return system;
    }
    static std::vector<SpriteParticle> Live(int system)
    {
        std::vector<SpriteParticle> out(1000);
        int n = -1;
        EXPECT_EQ(EngFxPartGetParticles(system, &n, out.data(), static_cast<int>(out.size())), 0);
        out.resize(static_cast<size_t>(n < 0 ? 0 : n));
        return out;
    }
};

TEST_F(EngineCallEffects, EmissionCarriesItsTimeAcrossTicks)
{
    int e = 0;
    const int s = System(Params(), &e);
    // 10 a second: one at t = 0, then every 0.1 s, i.e. in ticks 1, 4, 7.
    const int expected[] = {1, 1, 1, 2, 2, 2, 3};
    for (int tick = 0; tick < 7; tick++) {
        if (tick == 3) {
            // The carry after tick 3 is 0.01 s: the next spawn lies a third
            // of the way along the path the emitter moves in tick 4.
            const float to[3] = {0.3f, 0, 0}, axis[3] = {0, 1, 0};
            EngFxPartSetEmitterPos(s, e, to, axis, 0.0f);
        }
        FxPartUpdateAll(kTick);
        ASSERT_EQ(Live(s).size(), static_cast<size_t>(expected[tick])) << "tick " << tick + 1;
        if (tick == 3) {
            EXPECT_NEAR(Live(s)[1].position[0], 0.1f, 1e-5f);
        }
    }
}

TEST_F(EngineCallEffects, AFullPoolRecyclesTheOldestParticle)
{
    int e = 0;
    // 150 a second spawns five in one tick into a pool of four.
    const int s = System(Params(4), &e, 150);
    const float from[3] = {0, 0, 0}, axis[3] = {0, 1, 0};
    EngFxPartSetEmitterPos(s, e, from, axis, 0.0f);
    const float to[3] = {3, 0, 0};
    EngFxPartSetEmitterPos(s, e, to, axis, 0.0f);
    FxPartUpdateAll(kTick);
    const std::vector<SpriteParticle> live = Live(s);
    ASSERT_EQ(live.size(), 4u);
    // The fifth spawn (at t = 4/150 s along the path) took the place of one
    // of the first four; the other three are where they were spawned.
    int fifth = 0;
    for (const SpriteParticle& p : live)
        fifth += std::fabs(p.position[0] - 3 * (4.0f / 150) / 0.03f) < 1e-4f;
    EXPECT_EQ(fifth, 1);
}

TEST_F(EngineCallEffects, AWeakSpawnStartsLateInItsLife)
{
    int e = 0;
    // Factor 0.5 of a 2 s life: life starts in [1.0, 1.05] and the particle
    // is gone within a second.
    const int s = System(Params(10, 2), &e, 10, 0.5f);
    FxPartUpdateAll(kTick);
    EngFxPartSetEmitterRate(s, e, 0.0f, 0.0f);
    std::vector<SpriteParticle> live = Live(s);
    ASSERT_EQ(live.size(), 1u);
    // size = life / max life x factor, one tick after the spawn.
    EXPECT_GE(live[0].size, (1.0f + 0.03f) / 2 * 0.5f - 1e-5f);
    EXPECT_LE(live[0].size, (1.05f + 0.03f) / 2 * 0.5f + 1e-5f);
    for (int i = 0; i < 33; i++)
        FxPartUpdateAll(kTick);
    EXPECT_EQ(Live(s).size(), 0u);
}

TEST_F(EngineCallEffects, MotionUnderDragAndGravity)
{
    // Drag 3 under -9.81: the fall approaches g / k = -3.27 m/s.
    int e = 0;
    const int falling = System(Params(10, 100, -9.81f, 3), &e);
    FxPartUpdateAll(kTick);
    EngFxPartSetEmitterRate(falling, e, 0.0f, 1.0f);
    for (int i = 0; i < 199; i++)
        FxPartUpdateAll(kTick);
    ASSERT_EQ(Live(falling).size(), 1u);
    EXPECT_NEAR(Live(falling)[0].direction[1], -3.27f, 1e-3f);

    // Drag 0 flies the drag-free limit: straight under gravity.
    int f = 0;
    const int free = System(Params(10, 100, -10, 0), &f);
    const float v0[3] = {1, 2, 0};
    EngFxPartSetEmitterVel(free, f, v0, 0.0f);
    FxPartUpdateAll(kTick);
    EngFxPartSetEmitterRate(free, f, 0.0f, 1.0f);
    for (int i = 0; i < 9; i++)
        FxPartUpdateAll(kTick);
    const SpriteParticle p = Live(free)[0];
    EXPECT_NEAR(p.position[0], 0.3f, 1e-5f);
    EXPECT_NEAR(p.position[1], 2 * 0.3f - 5 * 0.09f, 1e-5f);
    EXPECT_NEAR(p.direction[1], 2 - 10 * 0.3f, 1e-5f);
    EXPECT_TRUE(std::isfinite(p.position[1]));
}

TEST_F(EngineCallEffects, DiscAndConeDegenerateAlongX)
{
    int e = 0;
    const int s = System(Params(50), &e, 1000);
    const float at[3] = {1, 2, 3}, alongX[3] = {1, 0, 0};
    EngFxPartSetEmitterPos(s, e, at, alongX, 5.0f);
    EngFxPartSetEmitterPos(s, e, at, alongX, 5.0f);
    const float v[3] = {4, 0, 0};
    EngFxPartSetEmitterVel(s, e, v, 60.0f);
    EngFxPartSetEmitterRate(s, e, 1000.0f, 1.0f);
    FxPartUpdateAll(kTick);
    const std::vector<SpriteParticle> live = Live(s);
    ASSERT_GT(live.size(), 10u);
    float shortest = 4;
    for (const SpriteParticle& p : live) {
        // No disc spread, no sideways component: the speed only scaled.
        EXPECT_FLOAT_EQ(p.position[1], 2);
        EXPECT_FLOAT_EQ(p.position[2], 3);
        EXPECT_EQ(p.direction[1], 0);
        EXPECT_EQ(p.direction[2], 0);
        EXPECT_LE(p.direction[0], 4 * std::exp(-0.03f) + 1e-5f);
        shortest = std::fmin(shortest, p.direction[0]);
    }
    EXPECT_LT(shortest, 3.9f * std::exp(-0.03f));
}

TEST_F(EngineCallEffects, ColourKeysAndTheirBounds)
{
    ParticleParams p = Params();
    // One key holds for every f; a value above 1 stops at 255 instead of
    // spilling into green.
    p.colourKeyCount = 1;
    p.red[0] = {0.5f, 2.0f};
    p.green[0] = {0.5f, 0.0f};
    p.blue[0] = {0.5f, 0.2f};
    p.alphaKeyCount = 2;
    p.alpha[0] = {0.0f, 1.0f};
    p.alpha[1] = {1.0f, 0.0f};
    int e = 0;
    const int s = System(p, &e);
    FxPartUpdateAll(kTick);
    const SpriteParticle first = Live(s)[0];
    EXPECT_EQ(first.colour & 0xFF, 255u);
    EXPECT_EQ(first.colour >> 8 & 0xFF, 0u);
    EXPECT_EQ(first.colour >> 16 & 0xFF, 51u);
    EXPECT_GT(first.colour >> 24, 240u);
}

TEST_F(EngineCallEffects, BadRecordsAndHandlesAreRefused)
{
    int h = -1;
    struct Case {
        const char* what;
        void (*bend)(ParticleParams*);
    };
    const Case cases[] = {
        {"negative drag", [](ParticleParams* p) { p->drag = -1; }},
        {"drag not finite", [](ParticleParams* p) { p->drag = NAN; }},
        {"six colour keys", [](ParticleParams* p) { p->colourKeyCount = 6; }},
        {"six alpha keys", [](ParticleParams* p) { p->alphaKeyCount = 6; }},
        {"negative key count", [](ParticleParams* p) { p->colourKeyCount = -1; }},
        {"empty pool", [](ParticleParams* p) { p->poolSize = 0; }},
    };
    for (const Case& c : cases) {
        ParticleParams p = Params();
        c.bend(&p);
        h = -1;
        EXPECT_EQ(EngFxPartCreate(&h, &p), 1) << c.what;
        EXPECT_EQ(h, 0) << c.what;
    }
    // A bad handle: 1 from every call, no particles.
    int out = -1;
    SpriteParticle buffer[4];
    const float v[3] = {0, 0, 0};
    EXPECT_EQ(EngFxPartDestroy(7), 1);
    EXPECT_EQ(EngFxPartAddEmitter(7, &out), 1);
    EXPECT_EQ(out, 0);
    EXPECT_EQ(EngFxPartRemoveEmitter(7, 1), 1);
    EXPECT_EQ(EngFxPartSetEmitterPos(7, 1, v, v, 1.0f), 1);
    EXPECT_EQ(EngFxPartSetEmitterRate(7, 1, 1.0f, 1.0f), 1);
    EXPECT_EQ(EngFxPartSetEmitterVel(7, 1, v, 1.0f), 1);
    out = -1;
    EXPECT_EQ(EngFxPartGetParticles(7, &out, buffer, 4), 1);
    EXPECT_EQ(out, 0);
    out = -1;
    EXPECT_EQ(gEngineCall(EC_FX_PART_CHECKSUM_SYSTEM, 7, &out), 1);
    EXPECT_EQ(out, 0);
    // An infinite rate ends its tick.
    int e = 0;
    const int s = System(Params(8), &e, INFINITY);
    FxPartUpdateAll(kTick);
    EXPECT_EQ(Live(s).size(), 8u);
}

TEST_F(EngineCallEffects, ChecksumsOfARecordAndOfItsSystemAgree)
{
    ParticleParams p = Params(1000, 2.5f, -3, 1.5f);
    p.colourKeyCount = 2;
    p.red[1] = {1, 0.5f};
    p.alphaKeyCount = 1;
    p.alpha[0] = {0, 0.75f};
    int fromRecord = 0, fromSystem = 0, h = 0;
    ASSERT_EQ(gEngineCall(EC_FX_PART_CHECKSUM, &p, &fromRecord), 0);
    ASSERT_EQ(EngFxPartCreate(&h, &p), 0);
    ASSERT_EQ(gEngineCall(EC_FX_PART_CHECKSUM_SYSTEM, h, &fromSystem), 0);
    EXPECT_EQ(fromRecord, fromSystem);
    EXPECT_NE(fromRecord, 0);
    // Pool size and colour scales stay out of it.
    ParticleParams q = p;
    q.poolSize = 5;
    q.scale[1] = 0.25f;
    int other = 0;
    gEngineCall(EC_FX_PART_CHECKSUM, &q, &other);
    EXPECT_EQ(other, fromRecord);
}

// The same calls from the same generator state give the same particles, to
// the byte.
TEST_F(EngineCallEffects, ParticlesAreDeterministic)
{
    auto run = [this] {
        MthRandomSeed(99);
        ParticleParams p = Params(300, 3, -2, 0.5f);
        p.colourKeyCount = 2;
        p.red[1] = {1, 1};
        int e = 0;
        const int s = System(p, &e, 400, 0.8f);
        const float v[3] = {1, 3, 0.5f};
        EngFxPartSetEmitterVel(s, e, v, 30.0f);
        std::vector<SpriteParticle> all;
        for (int i = 0; i < 20; i++) {
            const float at[3] = {0.1f * i, 0, 0}, axis[3] = {0, 1, 0.2f};
            EngFxPartSetEmitterPos(s, e, at, axis, 0.5f);
            FxPartUpdateAll(kTick);
        }
        all = Live(s);
        EngFxPartDestroy(s);
        return all;
    };
    const std::vector<SpriteParticle> a = run(), b = run();
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 100u);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(SpriteParticle)), 0);
}

// ---- Rain drops -------------------------------------------------------------

void PutInt(std::string* s, int32_t v)
{
    s->append(reinterpret_cast<const char*>(&v), 4);
}

void PutFloat(std::string* s, float v)
{
    s->append(reinterpret_cast<const char*>(&v), 4);
}

// One part of one triangle lying in y = 0 whose rain side is +y, of the area
// given: (P1 - P0) x (P2 - P0) points up.
std::string FlatWss(float area, const char* name = "screen")
{
    const float a = std::sqrt(2 * area);
    std::string s("WSS\0", 4);
    PutInt(&s, 1);
    char n[100] = {};
    std::strncpy(n, name, sizeof(n) - 1);
    s.append(n, sizeof(n));
    PutInt(&s, 1);
    const float v[9] = {0, 0, 0, 0, 0, a, a, 0, 0};
    for (float f : v)
        PutFloat(&s, f);
    return s;
}

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

int LiveDrops(int h)
{
    const RainDrop* d = RainGetDrops(h);
    int n = 0;
    for (int i = 0; d && i < RAIN_DROPS; i++)
        n += d[i].alive;
    return n;
}

TEST_F(EngineCallEffects, RainCarriesFractionsOfDrops)
{
    Write("screen.wss", FlatWss(0.01f));
    int h = 0;
    ASSERT_EQ(EngRainLoad(&h, "screen.wss", "none.tga", 0, nullptr), 0);
    const float still[3] = {0, 0, 0};
    ASSERT_EQ(EngRainSetState(h, kIdentity, still, 0.0f, 1.0f, still), 0);
    // 250 x 0.01 x 0.03 = 0.075 a step: the first drop comes in step 14.
    for (int step = 1; step <= 14; step++) {
        RainUpdateAll(kTick);
        ASSERT_EQ(LiveDrops(h), step < 14 ? 0 : 1) << "step " << step;
    }
    // Opaque when new, 191 at 5 s, gone at 10 s.
    ASSERT_EQ(EngRainBuildSprites(h, kIdentity), 0);
    const SpriteSystem* sprites = FxSpriteFind(RainSpriteSystem(h));
    ASSERT_NE(sprites, nullptr);
    ASSERT_EQ(sprites->count, 1);
    // White, and as good as opaque one step (0.03 s) old.
    EXPECT_EQ(sprites->particles[0].colour & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(sprites->particles[0].colour >> 24, 254u);
    EXPECT_FLOAT_EQ(sprites->particles[0].size, 0.015f);
    // Just off the surface, on the rain side.
    EXPECT_NEAR(sprites->particles[0].position[1], 0.005f, 1e-6f);
    EngRainSetState(h, kIdentity, still, 0.0f, 0.0f, still);
    RainUpdateAll(4970);
    EngRainBuildSprites(h, kIdentity);
    EXPECT_NEAR(static_cast<int>(sprites->particles[0].colour >> 24), 191, 1);
    RainUpdateAll(5000);
    EXPECT_EQ(LiveDrops(h), 0);
    EngRainBuildSprites(h, kIdentity);
    EXPECT_EQ(sprites->count, 0);
}

TEST_F(EngineCallEffects, RainFromBehindOrNoneGivesNoDrops)
{
    Write("screen.wss", FlatWss(1.0f));
    int h = 0;
    ASSERT_EQ(EngRainLoad(&h, "screen.wss", "none.tga", 0, nullptr), 0);
    const float still[3] = {0, 0, 0};
    EngRainSetState(h, kIdentity, still, 0.0f, 0.0f, still);
    for (int i = 0; i < 50; i++)
        RainUpdateAll(kTick);
    EXPECT_EQ(LiveDrops(h), 0);
    // Falling faster than the rain, the screen meets it from below.
    const float sinking[3] = {0, -10, 0};
    EngRainSetState(h, kIdentity, sinking, 0.0f, 1.0f, still);
    for (int i = 0; i < 50; i++)
        RainUpdateAll(kTick);
    EXPECT_EQ(LiveDrops(h), 0);
    // Turned over, a screen wound like the models never gets wet either.
    const float flipped[16] = {1, 0, 0, 0, 0, -1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1};
    EngRainSetState(h, flipped, still, 0.0f, 1.0f, still);
    for (int i = 0; i < 50; i++)
        RainUpdateAll(kTick);
    EXPECT_EQ(LiveDrops(h), 0);
    // Right way up it fills, and never beyond the pool: the oldest go.
    EngRainSetState(h, kIdentity, still, 0.0f, 1.0f, still);
    for (int i = 0; i < 400; i++)
        RainUpdateAll(kTick);
    EXPECT_EQ(LiveDrops(h), RAIN_DROPS);
    // Clearing stops and empties it.
    EXPECT_EQ(EngRainClear(h), 0);
    RainUpdateAll(kTick);
    EXPECT_EQ(LiveDrops(h), 0);
}

TEST_F(EngineCallEffects, BadSurfacesLeaveNothing)
{
    Write("bad.wss", std::string("WSX\0\0\0\0\0", 8));
    std::string cut = FlatWss(1.0f);
    cut.resize(cut.size() - 1);
    Write("cut.wss", cut);
    for (const char* f : {"missing.wss", "bad.wss", "cut.wss"}) {
        int h = -1;
        EXPECT_EQ(EngRainLoad(&h, f, "none.tga", 0, nullptr), 1) << f;
        EXPECT_EQ(h, 0) << f;
    }
    // No surface was left behind: the next one takes handle 1.
    Write("good.wss", FlatWss(1.0f));
    int h = 0;
    ASSERT_EQ(EngRainLoad(&h, "good.wss", "none.tga", 0, nullptr), 0);
    EXPECT_EQ(h, 1);
    const float still[3] = {0, 0, 0};
    EXPECT_EQ(EngRainSetState(2, kIdentity, still, 0.0f, 1.0f, still), 1);
    EXPECT_EQ(EngRainBuildSprites(2, kIdentity), 1);
    EXPECT_EQ(EngRainDestroy(h), 0);
    EXPECT_EQ(EngRainDestroy(h), 1);
}

// A 1 x 1 screen in the x-y plane facing +z (rain side), the wiper's pivot
// under its bottom edge.
std::string UprightWss()
{
    std::string s("WSS\0", 4);
    PutInt(&s, 1);
    char n[100] = "glass";
    s.append(n, sizeof(n));
    PutInt(&s, 2);
    // (P1 - P0) x (P2 - P0) = +z for both.
    const float v[18] = {-0.5f, 0, 0, 0.5f, 0, 0, 0.5f, 1, 0, -0.5f, 0, 0, 0.5f, 1, 0, -0.5f, 1, 0};
    for (float f : v)
        PutFloat(&s, f);
    return s;
}

TEST_F(EngineCallEffects, WipersSweepDropsOff)
{
    Write("glass.wss", UprightWss());
    Write("none.cfg", "ref_mesh = nothing\nwiper0\n{\npos = 0, 0, 0\nangle_min = 0\nangle_max = 180\n"
                      "offset = 0, 0\nlength = 1\n}\n");
    Write("one.cfg", "ref_mesh = GLASS\nwiper0\n{\npos = 0, -0.1, 0\nangle_min = 0\nangle_max = 180\n"
                     "offset = 0.05, 0\nlength = 1.5\n}\nwiper1\n{\nangle_min = 0\nangle_max = 90\n"
                     "offset = 0, 0\nlength = 1\n}\n");
    int none = 0, one = 0;
    ASSERT_EQ(EngRainLoad(&none, "glass.wss", "none.tga", 0, "none.cfg"), 0);
    EXPECT_EQ(RainWiperCount(none), 0);
    ASSERT_EQ(EngRainLoad(&one, "glass.wss", "none.tga", 0, "one.cfg"), 0);
    ASSERT_EQ(RainWiperCount(one), 1);
    // Rain driven onto the screen by riding along -z into it.
    const float riding[3] = {0, 0, 20}, still[3] = {0, 0, 0};
    EngRainSetState(one, kIdentity, riding, 0.0f, 1.0f, still);
    for (int i = 0; i < 10; i++)
        RainUpdateAll(kTick);
    const int wet = LiveDrops(one);
    ASSERT_GT(wet, 50);
    // At rest (phase 0) the blade wipes nothing.
    EngRainSetState(one, kIdentity, riding, 0.0f, 0.0f, still);
    RainUpdateAll(kTick);
    EXPECT_EQ(LiveDrops(one), wet);
    // Half a sweep turns it to angle_max across the whole screen.
    for (int i = 1; i <= 10; i++) {
        EngRainSetState(one, kIdentity, riding, 0.05f * i, 0.0f, still);
        RainUpdateAll(kTick);
    }
    EXPECT_LT(LiveDrops(one), wet / 10);
}

TEST_F(EngineCallEffects, DropsAreDeterministic)
{
    Write("screen.wss", FlatWss(0.5f));
    auto run = [] {
        MthRandomSeed(7);
        int h = 0;
        EngRainLoad(&h, "screen.wss", "none.tga", 0, nullptr);
        const float v[3] = {0, 0, 3}, wind[3] = {1, 0, 0};
        EngRainSetState(h, kIdentity, v, 0.0f, 0.7f, wind);
        for (int i = 0; i < 60; i++)
            RainUpdateAll(kTick);
        std::vector<RainDrop> drops(RainGetDrops(h), RainGetDrops(h) + RAIN_DROPS);
        EngRainDestroy(h);
        return drops;
    };
    const std::vector<RainDrop> a = run(), b = run();
    EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(RainDrop)), 0);
    int alive = 0;
    for (const RainDrop& d : a)
        alive += d.alive;
    EXPECT_GT(alive, 100);
}

// Trails and name tags keep what their stubs pass: the box and cell size of
// a trail set, a tag's place, size, text and colours.
TEST_F(EngineCallEffects, TrailsAndTagsThroughTheirStubs)
{
    const uint8_t px[16] = {255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    ASSERT_EQ(ImgWrite("skid.tga", IMG_WRITE_TGA, 32, px, 2, 2, 0, IMG_ORDER_RGBA, 0), 0);
    const float lo[3] = {0, 0, 0}, hi[3] = {400, 10, 300};
    int set = 0;
    ASSERT_EQ(EngFxTrailCreate(&set, 100, "skid.tga", 2.5f, lo, hi, 100.0f, 1), 0);
    const TrailSet* t = FxTrailGet(set);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->capacity, 100);
    EXPECT_EQ(t->textureLength, 2.5f);
    EXPECT_EQ(t->cellSize, 100.0f);
    EXPECT_EQ(t->skip, 1);
    EXPECT_GT(t->nodeCount, 1);
    TrailPoint p{};
    p.end[0] = 1;
    p.startUp[1] = p.endUp[1] = 1;
    EXPECT_EQ(EngFxTrailAddPoint(set, -1, &p), 1);
    EXPECT_EQ(EngFxTrailAddPoint(set, 100, &p), 1);
    EXPECT_EQ(EngFxTrailAddPoint(set, 99, &p), 0);
    EXPECT_EQ(EngFxTrailAddPoint(set, 99, nullptr), 0);
    EXPECT_EQ(EngFxTrailSetPoints(set, 1, &p), 0);
    EXPECT_EQ(EngFxTrailEnable(set, 0), 0);
    EXPECT_EQ(t->disabled, 1);
    EXPECT_EQ(EngFxTrailSetColour(set, static_cast<int>(0xFF102030u)), 0);
    EXPECT_EQ(t->overrideColour, 0xFF102030u);
    EXPECT_EQ(EngFxTrailDelete(set), 0);
    EXPECT_EQ(EngFxTrailDelete(set), 1);

    static std::string drawn;
    static uint32_t colour;
    const FxTagDrawHooks hooks = {
        [](int* h, const char*) {
            *h = 1;
            return 0;
        },
        [](int) { return 0; },
        [](float* w, int, float, float, const char*) {
            *w = 1;
            return 0;
        },
        [](int, float, float, float, float, float, float, uint32_t c, const char* text) {
            drawn = text;
            colour = c;
            return 0;
        },
        nullptr,
    };
    FxTagSetDrawHooks(&hooks);
    int tags = 0, tag = 0;
    ASSERT_EQ(EngFxTagSetCreate(&tags, "font.fnt", 0.0f, 0.0f, 200.0f, 50.0f), 0);
    ASSERT_EQ(EngFxTagAdd(tags, &tag), 0);
    const float at[3] = {0, 0, 20};
    ASSERT_EQ(EngFxTagSet(tags, tag, at, 1.5f, "Rider 7", static_cast<int>(0xFF00FF00u), 0), 0);
    ViewCamera camera{};
    camera.fov = 60;
    Mat4Identity(reinterpret_cast<Mat4*>(camera.cameraMatrix));
    Mat4Identity(reinterpret_cast<Mat4*>(camera.viewMatrix));
    SceneView view{};
    view.camera = &camera;
    FxTagDraw(&view);
    EXPECT_EQ(drawn, "Rider 7");
    EXPECT_EQ(colour, 0xFF00FF00u);
    drawn.clear();
    EXPECT_EQ(EngFxTagSetShow(tags, 0), 0);
    FxTagDraw(&view);
    EXPECT_TRUE(drawn.empty());
    EXPECT_EQ(EngFxTagRemove(tags, tag), 0);
    EXPECT_EQ(EngFxTagSetDelete(tags), 0);
}

} // namespace
