// One 2 ms world step with one local bike and its rider held on the
// demo circuit's start straight: the bike's pre-step (30 ground probes),
// collision, the solver and the post-step. Also counts the allocations of
// 1,000 steps after a warm-up: operator new, the dynamics library's
// handlers, and the engine allocator (set to fail, so that any use shows as
// a failed step).
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"

#include "bench/bike_bench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

static LocalBike* HeldBike()
{
    const int id = BenchDemoBike(true);
    if (id == 0)
        return nullptr;
    BikeRespawnHeld(id, 0.0f, 120.0f, 0.0f, 0.0f, 0);
    return PhyWorldFindBikeLocal(id);
}

static void BM_BikeWorldStep(benchmark::State& state)
{
    LocalBike* bike = HeldBike();
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    PhyWorldStep(1, 1000); // settle on the suspension
    for (auto _ : state)
        benchmark::DoNotOptimize(PhyWorldStep(1, 2));
    PhyShutdown();
}
BENCHMARK(BM_BikeWorldStep);

static void BM_BikeStepAllocations(benchmark::State& state)
{
    CountOdeAllocations(true);
    LocalBike* bike = HeldBike();
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    PhyWorldStep(1, 200); // warm-up: the contact joint group has grown
    long news = 0, ode = 0;
    for (auto _ : state) {
        const long n0 = gNews, o0 = gOdeAllocs;
        MemFailAfter(0);
        for (int i = 0; i < 1000; i++)
            PhyWorldStep(1, 2);
        MemFailAfter(-1);
        news += gNews - n0;
        ode += gOdeAllocs - o0;
    }
    state.counters["new"] = static_cast<double>(news);
    state.counters["ode"] = static_cast<double>(ode);
    state.counters["finite"] = std::isfinite(bike->derived.speed) ? 1 : 0;
    PhyShutdown();
    CountOdeAllocations(false);
}
BENCHMARK(BM_BikeStepAllocations)->Iterations(1);
