// One wheel's effects on the track layers per 2 ms step, the tyre model's
// hot path: a groove deposit, a marbles deposit over the tyre's width, a
// marbles removal and a wetness removal into the delta buffers, at a point
// that moves 0.1 m a step round the demo circuit, weaving across the
// asphalt; and a rut per step on the height-grid test patch. Run after the
// build has generated the content.
#include "engine/physics/ground_deform.h"
#include "engine/physics/surface_layers.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

struct Opened {
    TrackSurface surface{};
    bool loaded = false;

    explicit Opened(const std::string& path)
    {
        loaded = SrfOpen(&surface, path.c_str(), nullptr, nullptr, nullptr, nullptr, 1, 0) == 0;
        if (!loaded)
            std::fprintf(stderr, "%s is missing: build first\n", path.c_str());
    }
    ~Opened() { SrfFreeDeform(&surface); }
};

void BM_WheelLayerDeposits(benchmark::State& state)
{
    static Opened demo(std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.trp");
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return;
    }
    TrackSurface* s = &demo.surface;
    const float length = s->main.length;
    float distance = 0;
    for (auto _ : state) {
        const float lateral = 4 * std::sin(distance / 40);
        SrfGrooveDeposit(s, 0, distance, lateral, 1e-6);
        SrfMarblesDepositSpan(s, 0, distance, lateral, 2e-7, 0.09f);
        SrfMarblesRemove(s, 0, distance, lateral, 1e-7);
        SrfWetRemove(s, 0, distance, lateral, 1e-6);
        distance += 0.1f;
        if (distance >= length)
            distance -= length;
    }
    benchmark::DoNotOptimize(s->grids[0].groove.delta[0]);
}
BENCHMARK(BM_WheelLayerDeposits);

void BM_WheelRut(benchmark::State& state)
{
    static Opened patch(std::string(MORVALE_BINARY_DIR) + "/testdata/gravel_patch.trh");
    if (!patch.loaded) {
        state.SkipWithError("no test patch");
        return;
    }
    TrackSurface* s = &patch.surface;
    float z = 0;
    for (auto _ : state) {
        SrfDeformAdd(s, 10 + 3 * std::sin(z), z, 1e-4);
        z += 0.01f;
        if (z > s->sizeZ)
            z = 0;
    }
    benchmark::DoNotOptimize(s->deform.delta[0]);
}
BENCHMARK(BM_WheelRut);

} // namespace
