// Engine cameras on the demo circuit, run every frame for every view: the
// automatic trackside choice for a rider riding round Morvale Park (every
// camera of the set tested, the nearest kept), the track point the off-track
// cameras follow, and an on-board view. Run after the build has generated
// the circuit's camera file.
#include "engine/physics/surface_layers.h"
#include "engine/physics/track_surface.h"
#include "engine/scene/cameras.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

struct Demo {
    TrackSurface surface{};
    int slot = -1;
    float length = 0;
    bool loaded = false;

    Demo()
    {
        const std::string dir = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
        const std::string data = std::string(MORVALE_SOURCE_DIR) + "/data/";
        int count = 0, stride = 0, rows = 0, perTile = 0;
        float lo = 0, hi = 0;
        const CentreSummary* summary = nullptr;
        if (SrfOpen(&surface, (dir + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, 0, 0) ||
            SrfGetLayerInfo(&surface, 0, &count, &summary, &lo, &hi, &stride, &rows, &perTile) ||
            CamLoadTrackCameras((dir + "morvalepark.tsc").c_str(), count, &summary->kind) ||
            CamLoadVehicleCameras(&slot, (data + "bikes/demo1000/cameras.cfg").c_str(),
                                  (data + "rider/helmets/demo_helmet/cameras.cfg").c_str())) {
            std::fprintf(stderr, "the demo circuit is missing: build first (%s)\n", dir.c_str());
            return;
        }
        length = CamTrackLength();
        loaded = true;
    }

    // The target 1.7 m further each call (a frame at about 200 km/h).
    void Ride(float* d, int surfaceKind)
    {
        *d += 1.7f;
        if (*d >= length)
            *d -= length;
        Vec3 at;
        CamTrackDistanceToPlane(*d, 2, &at);
        Mat4 body;
        Mat4Identity(&body);
        CamSetTranslation(&body, &at);
        const Vec3 velocity = {0, 0, 55};
        CamSetSlot(slot, 1, &at, surfaceKind, &body, nullptr, nullptr, &velocity, *d, 2);
    }
};

Demo& TheDemo()
{
    static Demo demo;
    return demo;
}

void BM_AutomaticTrackside(benchmark::State& state)
{
    Demo& demo = TheDemo();
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return;
    }
    float d = 0;
    CameraView view;
    for (auto _ : state) {
        demo.Ride(&d, static_cast<int>(state.range(0)));
        benchmark::DoNotOptimize(CamUpdate(0, demo.slot, &view));
    }
}
// 1: on the track (11 cameras with limits); 0: off it (5 free cameras that
// follow the centre line).
BENCHMARK(BM_AutomaticTrackside)->Arg(1)->Arg(0);

void BM_TrackPoint(benchmark::State& state)
{
    Demo& demo = TheDemo();
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return;
    }
    float d = 0;
    Vec3 at;
    for (auto _ : state) {
        d = d + 7.3f >= demo.length ? d + 7.3f - demo.length : d + 7.3f;
        benchmark::DoNotOptimize(CamTrackDistanceToPlane(d, 3, &at));
    }
}
BENCHMARK(BM_TrackPoint);

void BM_OnboardView(benchmark::State& state)
{
    Demo& demo = TheDemo();
    if (!demo.loaded) {
        state.SkipWithError("no demo circuit");
        return;
    }
    float d = 0;
    demo.Ride(&d, 1);
    CameraView view;
    const int chase = CamTrackSetCount() + 1;
    for (auto _ : state)
        benchmark::DoNotOptimize(CamUpdate(chase, demo.slot, &view));
}
BENCHMARK(BM_OnboardView);

} // namespace
