// Ground and track-position queries on the demo circuit, the per-wheel,
// per-step hot path: a wheel asks for the ground under it with bumps, and
// where on the track it is. "Scattered" points jump all over the lap, across
// the asphalt and out onto the run-off, so every query starts with cold
// caches; "riding" points follow a weaving path 0.1 m apart, as a wheel moves
// from one 2 ms step to the next at 180 km/h. Run after the build has
// generated the circuit.
#include "engine/physics/surface_query.h"
#include "engine/physics/track_line.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

struct Demo {
    TrackSurface surface{};
    std::vector<Vec3> points; // on the ground, all round the lap
    std::vector<Vec3> path;   // a ride round the lap, one point per step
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
        for (float d = 0; d < length; d += 0.1f) {
            SurfaceContact c{};
            if (SrfTrackPoint(&surface, 0, d, 4 * std::sin(d / 40), &c) == 0)
                path.push_back({c.x, c.height, c.z});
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

// The loaded demo and the points of the run: range(1) picks the ride.
Demo* Start(benchmark::State& state, const std::vector<Vec3>** points)
{
    Demo& demo = GetDemo();
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return nullptr;
    }
    *points = state.range(1) ? &demo.path : &demo.points;
    return &demo;
}

// The ground under a wheel with its bumps, as the tyre probes ask for it.
void BM_GroundQuery(benchmark::State& state)
{
    const std::vector<Vec3>* points;
    Demo* demo = Start(state, &points);
    if (!demo)
        return;
    const int flags = static_cast<int>(state.range(0));
    size_t i = 0;
    SurfaceContact c{};
    for (auto _ : state) {
        const Vec3& p = (*points)[i++ % points->size()];
        benchmark::DoNotOptimize(SrfQueryRadius(&demo->surface, p.x, p.z, p.y + 0.3f, flags, &c));
    }
}
BENCHMARK(BM_GroundQuery)->ArgNames({"flags", "riding"})->ArgsProduct({{1, 0}, {0, 1}});

// Where on the track a point lies: all sections with the zone filter, and
// the main line alone as the engine operation asks.
void BM_TrackPosition(benchmark::State& state)
{
    const std::vector<Vec3>* points;
    Demo* demo = Start(state, &points);
    if (!demo)
        return;
    const int flags = static_cast<int>(state.range(0));
    size_t i = 0;
    int section;
    float d, l;
    for (auto _ : state) {
        const Vec3& p = (*points)[i++ % points->size()];
        benchmark::DoNotOptimize(SrfLocate(&demo->surface, p.x, p.z, 1, p.y, flags, &section, &d, &l));
    }
}
BENCHMARK(BM_TrackPosition)->ArgNames({"flags", "riding"})->ArgsProduct({{0, 1}, {0, 1}});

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
        const Vec3& p = demo.path[i++ % demo.path.size()];
        benchmark::DoNotOptimize(TlnProject(demo.line, p.x, p.z, &index, &summary));
    }
}
BENCHMARK(BM_LineProject);

} // namespace
