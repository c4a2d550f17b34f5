// The effects' simulation on one core: ten particle systems of about 1,000
// live particles each advanced by one 30 ms network tick, and one rain
// surface holding its full 2,000 drops stepped the same.
#include "engine/core/random.h"
#include "engine/scene/fx_particles.h"
#include "engine/scene/fx_rain.h"
#include "engine/scene/fx_sprites.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

namespace {

void BM_ParticleTick(benchmark::State& state)
{
    MthRandomSeed(1);
    // Smoke-like systems: 500 a second living 2 s keep a pool of 1,000
    // about full.
    ParticleParams p{};
    p.poolSize = 1000;
    p.maxLife = 2;
    p.gravity = 0.8f;
    p.drag = 1.2f;
    p.startSize = 0.3f;
    p.endSize = 1.5f;
    p.colourKeyCount = 3;
    p.red[0] = p.green[0] = p.blue[0] = {0, 0.8f};
    p.red[1] = p.green[1] = p.blue[1] = {0.5f, 0.6f};
    p.red[2] = p.green[2] = p.blue[2] = {1, 0.5f};
    p.alphaKeyCount = 2;
    p.alpha[0] = {0, 0.8f};
    p.alpha[1] = {1, 0};
    p.scale[0] = p.scale[1] = p.scale[2] = 1;
    int systems[10];
    for (int i = 0; i < 10; i++) {
        int e = 0;
        FxPartCreate(&systems[i], &p);
        FxPartAddEmitter(systems[i], &e);
        const float at[3] = {static_cast<float>(i), 0, 0}, axis[3] = {0, 1, 0.2f}, v[3] = {0.5f, 2, 0};
        FxPartSetEmitterPos(systems[i], e, at, axis, 0.2f);
        FxPartSetEmitterVel(systems[i], e, v, 30);
        FxPartSetEmitterRate(systems[i], e, 500, 1);
    }
    for (int t = 0; t < 100; t++)
        FxPartUpdateAll(30);
    static SpriteParticle out[1000];
    int live = 0;
    for (int s : systems) {
        int n = 0;
        FxPartGetParticles(s, &n, out, 1000);
        live += n;
    }
    for (auto _ : state)
        FxPartUpdateAll(30);
    state.counters["live"] = live;
    FxPartDestroyAll();
}
BENCHMARK(BM_ParticleTick)->Unit(benchmark::kMicrosecond);

void BM_RainStep(benchmark::State& state)
{
    MthRandomSeed(1);
    // One triangle facing the rain whose drops, 10 s each, hold the pool
    // full: 250 x area x 0.03 = 7 new drops a step.
    const float a = std::sqrt(2 * 0.9333f);
    char name[100] = "screen";
    const float v[9] = {0, 0, 0, 0, 0, a, a, 0, 0};
    const int32_t parts = 1, tris = 1;
    char path[] = "/tmp/effects_bench_XXXXXX";
    const int fd = mkstemp(path);
    FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!f) {
        state.SkipWithError("no temporary file");
        return;
    }
    std::fwrite("WSS", 1, 4, f);
    std::fwrite(&parts, 4, 1, f);
    std::fwrite(name, 1, sizeof(name), f);
    std::fwrite(&tris, 4, 1, f);
    std::fwrite(v, 4, 9, f);
    std::fclose(f);
    int h = 0;
    const int loaded = RainLoad(&h, path, "", 0, nullptr);
    std::remove(path);
    if (loaded != 0) {
        state.SkipWithError("the surface did not load");
        return;
    }
    const float pose[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}, still[3] = {0, 0, 0};
    RainSetState(h, pose, still, 0, 1, still);
    for (int t = 0; t < 400; t++)
        RainUpdateAll(30);
    int live = 0;
    for (int i = 0; i < RAIN_DROPS; i++)
        live += RainGetDrops(h)[i].alive;
    for (auto _ : state)
        RainUpdateAll(30);
    state.counters["live"] = live;
    RainDestroyAll();
    FxSpriteDeleteAll();
}
BENCHMARK(BM_RainStep)->Unit(benchmark::kMicrosecond);

} // namespace
