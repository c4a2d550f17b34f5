// One 30 ms network tick of the bikes' effects for 50 riders sliding on dry
// asphalt: each rider's wheel and exhaust emitters, skid marks and wakes
// (PfxUpdateSlot), the sparks of 20 sliding contacts (PfxUpdateContacts) and
// the copy of six full particle systems to the draw systems and the replay
// (PfxUpdateAll), through EngineCall into the real effects services. The
// engine's own advance of the systems runs outside the timing: the figure is
// the game side's. Allocations are counted through the C allocator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/core/random.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/scene/fx_particles.h"
#include "engine/scene/fx_sprites.h"
#include "engine/scene/fx_trails.h"
#include "game/presentation/pfx.h"
#include "game/replay/rpl_stream.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

#include "bench/malloc_count.h"

namespace {

constexpr int kRiders = 50;
constexpr int kContacts = 20;
constexpr float kMin[3] = {-2000, -100, -2000}, kMax[3] = {2000, 100, 2000};

// The effects' content and the demo bike's gfx.cfg, authored and generated,
// in a folder of its own made the current one.
bool MakeFolder(std::string* made)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/morvale_particles_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return false;
    *made = tmpl;
    std::error_code ec;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    fs::create_directories("effects", ec);
    fs::copy(MORVALE_SOURCE_DIR "/data/effects", "effects", opts, ec);
    fs::copy(MORVALE_BINARY_DIR "/generated/effects", "effects", opts, ec);
    fs::create_directories("bikes/demo1000", ec);
    fs::copy(MORVALE_SOURCE_DIR "/data/bikes/demo1000/gfx.cfg", "bikes/demo1000/gfx.cfg", opts, ec);
    return fs::exists("effects/particles/smoke.tga") && fs::exists("effects/skid.tga");
}

struct Bench {
    RiderEffects fx[kRiders];
    BikeTelemetry tel[kRiders];
    CollisionEvent events[kContacts];
    int tick = 0;
    bool ready = false;
    std::string folder;

    Bench()
    {
        ModStoreEngineCall(EngineCall);
        MthRandomSeed(1);
        if (!MakeFolder(&folder))
            return;
        RplDefine(64000000, kMin, kMax, "bench", "", 0, 0, 0, 0, 0, 0, "", 0.0f);
        PfxLoadAll(kMin, kMax, 0);
        for (int r = 0; r < kRiders; r++) {
            RdrLoadExhaust(&fx[r], "bikes\\demo1000");
            BikeTelemetry& t = tel[r];
            std::memset(&t, 0, sizeof t);
            t.free = 1;
            for (int i = 0; i < 4; i++)
                t.chassisPose[i * 5] = 1;
            t.chassisPose[3] = static_cast<float>(r * 6 - 150);
            t.velocity[2] = 40;
            t.engineSpeed = 70; // near the demo bike's smokiest 4,000 rpm
            t.engineThrottle = 0.8f;
            for (BikeTelemetryWheel& w : t.wheels) {
                w.inContact = 1;
                w.contactNormal[1] = 1;
                w.loadedRadius = 0.3f;
                w.torusRadius = 0.09f;
                w.spin = 40 / 0.3f;
                w.contactVelocity[0] = 6;
                w.contactVelocity[2] = 40;
                w.lateralRatio = 4;
                w.loadRatio = 1.2f;
            }
        }
        for (int i = 0; i < kContacts; i++) {
            CollisionEvent& e = events[i];
            std::memset(&e, 0, sizeof e);
            e.serial = i + 1;
            e.continuing = 1;
            e.material1 = 10;
            e.material2 = i % 2 ? 1 : 5;
            e.position = {static_cast<float>(i * 3), 0, 0};
            e.normal = {0, 1, 0};
            e.tangential = {12, 0, 3};
        }
        // Riders elsewhere on grass, in sand and through puddles keep the
        // dust, sand and water pools full too.
        for (int i : {PFX_DUST, PFX_SAND, PFX_WATER}) {
            const int system = gBikeParticles[i].system;
            int e = 0;
            const float at[3] = {0, 0, 0}, axis[3] = {0, 1, 0}, v[3] = {0, 3, 5};
            FxPartAddEmitter(system, &e);
            FxPartSetEmitterPos(system, e, at, axis, 0.5f);
            FxPartSetEmitterVel(system, e, v, 20);
            FxPartSetEmitterRate(system, e, 4000, 1);
        }
        // Fill the systems before measuring.
        for (int i = 0; i < 150; i++)
            Tick();
        ready = true;
        for (const ParticleSystem& ps : gBikeParticles)
            ready = ready && ps.particleCount > 800;
    }

    ~Bench()
    {
        PfxFreeAll();
        RplReset();
        FxPartDestroyAll();
        FxSpriteDeleteAll();
        ModStoreEngineCall(nullptr);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    // The riders slide along at 40 m/s: 1.2 m a tick.
    void Advance()
    {
        FxPartUpdateAll(30);
        ++tick;
        for (int r = 0; r < kRiders; r++) {
            BikeTelemetry& t = tel[r];
            t.chassisPose[11] = std::fmod(static_cast<float>(tick) * 1.2f, 3000.0f) - 1500.0f;
            for (int w = 0; w < 2; w++) {
                t.wheels[w].contactPoint[0] = t.chassisPose[3];
                t.wheels[w].contactPoint[2] = t.chassisPose[11] + static_cast<float>(w) * 1.4f;
            }
        }
    }

    void GameTick()
    {
        for (int r = 0; r < kRiders; r++)
            PfxUpdateSlot(&fx[r], &tel[r], 0.03f);
        PfxUpdateContacts(kContacts, events);
        PfxUpdateAll(0.03f);
    }

    void Tick()
    {
        Advance();
        GameTick();
    }
};

void BM_ParticlesTick(benchmark::State& state)
{
    static Bench b;
    if (!b.ready) {
        state.SkipWithError("the effects content did not load or a system is not full (build modelgen_content)");
        return;
    }
    long allocations = 0;
    int ticks = 0;
    for (auto _ : state) {
        state.PauseTiming();
        b.Advance();
        const long before = gAllocations;
        state.ResumeTiming();
        b.GameTick();
        state.PauseTiming();
        allocations += gAllocations - before;
        ++ticks;
        state.ResumeTiming();
    }
    state.counters["allocs/tick"] = ticks ? static_cast<double>(allocations) / ticks : 0.0;
    int live = 0;
    for (const ParticleSystem& ps : gBikeParticles)
        live += ps.particleCount;
    state.counters["live"] = live; // of 6,000
    state.counters["sparks"] = gBikeParticles[PFX_SPARKS].particleCount;
    state.counters["exhaust"] = gBikeParticles[PFX_EXHAUST].particleCount;
    state.counters["marks"] = SkidMarkCount();
}
BENCHMARK(BM_ParticlesTick)->Unit(benchmark::kMicrosecond);

} // namespace
