// Ground and track-position queries on the demo circuit, the per-wheel,
// per-step hot path: a wheel asks for the ground under it with bumps, and
// where on the track it is. Points are spread over the whole lap, across the
// asphalt and out onto the run-off. Run after the build has generated the
// circuit.
#include "engine/physics/surface_query.h"
#include "engine/physics/track_line.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Demo {
    TrackSurface surface{};
    std::vector<Vec3> points; // on the ground, all round the lap
    int line = 0;             // the racing line's handle
    bool loaded = false;

    Demo()
    {
        const std::string dir = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
        if (SrfOpen(&surface, (dir + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0)) {
            std::fprintf(stderr, "the demo circuit is missing: build first (%s)\n", dir.c_str());
            return;
        }
        float length = 0;
        SrfCentreLength(&surface, &length);
        for (int i = 0; i < 1024; i++) {
            SurfaceContact c{};
            const float d = length * static_cast<float>(i) / 1024;
            const float lateral = -9.0f + 18.0f * static_cast<float>((i * 37) % 64) / 63;
            if (SrfTrackPoint(&surface, 0, d, lateral, &c) == 0)
                points.push_back({c.x, c.height, c.z});
        }
        TlnLoad(&surface, &line, (dir + "bestline.tl").c_str(), 1, 0);
        loaded = !points.empty();
    }
    ~Demo()
    {
        TlnFree(line);
        SrfFreeDeform(&surface);
    }
};

Demo& GetDemo()
{
    static Demo demo;
    return demo;
}

// The ground under a wheel with its bumps, as the tyre probes ask for it.
void BM_GroundQuery(benchmark::State& state)
{
    Demo& demo = GetDemo();
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return;
    }
    const int flags = static_cast<int>(state.range(0));
    size_t i = 0;
    SurfaceContact c{};
    for (auto _ : state) {
        const Vec3& p = demo.points[i++ % demo.points.size()];
        benchmark::DoNotOptimize(SrfQueryRadius(&demo.surface, p.x, p.z, p.y + 0.3f, flags, &c));
    }
}
BENCHMARK(BM_GroundQuery)->Arg(1)->Arg(0);

// Where on the track a point lies: all sections with the zone filter, and
// the main line alone as the engine operation asks.
void BM_TrackPosition(benchmark::State& state)
{
    Demo& demo = GetDemo();
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return;
    }
    const int flags = static_cast<int>(state.range(0));
    size_t i = 0;
    int section;
    float d, l;
    for (auto _ : state) {
        const Vec3& p = demo.points[i++ % demo.points.size()];
        benchmark::DoNotOptimize(SrfLocate(&demo.surface, p.x, p.z, 1, p.y, flags, &section, &d, &l));
    }
}
BENCHMARK(BM_TrackPosition)->Arg(0)->Arg(1);

// A point projected onto the racing line's fitted segments.
void BM_LineProject(benchmark::State& state)
{
    Demo& demo = GetDemo();
    if (!demo.loaded || !demo.line) {
        state.SkipWithError("no demo circuit");
        return;
    }
    size_t i = 0;
    int index;
    TrackLineSummary summary;
    for (auto _ : state) {
        const Vec3& p = demo.points[i++ % demo.points.size()];
        benchmark::DoNotOptimize(TlnProject(demo.line, p.x, p.z, &index, &summary));
    }
}
BENCHMARK(BM_LineProject);

} // namespace
