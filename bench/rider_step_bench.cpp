// The rider step alone on the demo bike: riding settled on the start
// straight, and braking hard at 50 m/s toward the hairpin with the corner
// search walking the racing line in every step (the look is reset so that it
// never settles). Counts operator new over the timed steps.
#include "engine/bike/bike_inputs.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/bike/rider_body.h"
#include "engine/physics/track_line.h"
#include "engine/physics/world_services.h"

#include "bench/bike_bench.h"

#include <benchmark/benchmark.h>

#include <string>

static LocalBike* RidingBike(float z)
{
    const int id = BenchDemoBike(true);
    if (id == 0)
        return nullptr;
    BikeRespawn(id, 0.0f, z, 0.0f, 0.0f);
    BikeSetAutoRiderLean(id, 3);
    PhyWorldStep(1, 1000); // settle on the suspension and the seat
    return PhyWorldFindBikeLocal(id);
}

static void BM_RiderStep(benchmark::State& state)
{
    LocalBike* bike = RidingBike(120.0f);
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    const long n0 = gNews;
    for (auto _ : state)
        benchmark::DoNotOptimize(BikeRiderStep(bike, 0.002f));
    state.counters["new"] = static_cast<double>(gNews - n0);
    state.counters["riding"] = bike->rider.fallen ? 0 : 1;
    PhyShutdown();
}
BENCHMARK(BM_RiderStep);

static void BM_RiderStepCornerSearch(benchmark::State& state)
{
    LocalBike* bike = RidingBike(700.0f);
    int line = 0;
    const std::string path = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/bestline.tl";
    if (!bike || PhyTrackLoadLine(1, &line, path.c_str(), 0, 0) != 0) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    BikeSetTrackLine(bike->globalId, line);
    bike->derived.speed = 50.0;
    bike->step.gForce.z = -1.1f;
    for (int i = 0; i < 25; i++)
        BikeRiderStep(bike, 0.002f);
    const long n0 = gNews;
    for (auto _ : state) {
        bike->rider.cornerLookSide = 0;
        benchmark::DoNotOptimize(BikeRiderStep(bike, 0.002f));
    }
    state.counters["new"] = static_cast<double>(gNews - n0);
    state.counters["looks"] = bike->rider.cornerLookSide != 0 ? 1 : 0;
    int segments = 0;
    TlnGetSegmentCount(line, &segments);
    state.counters["segments"] = segments;
    PhyShutdown();
}
BENCHMARK(BM_RiderStepCornerSearch);
