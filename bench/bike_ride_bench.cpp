// The demo bike with its rider under the headless pilot on the demo circuit:
// one 2 ms world step with the pilot's share (one tick every 15 steps)
// included, timed over a ride from rest through the hairpin and on. Also
// counts the allocations of that ride after the pilot has started: operator
// new, the dynamics library's handlers and the engine allocator (set to fail).
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "tools/pilot/pilot.h"

#include "bench/bike_bench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

const std::string kLine = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/bestline.tl";
constexpr int kRideSteps = 15000; // 30 s: the straight, the hairpin and on

// Starts a ride from rest on the main straight; false without content.
bool StartRide(Pilot* pilot, LocalBike** bike)
{
    const int id = BenchDemoBike(true);
    if (id == 0 || BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0)
        return false;
    *bike = PhyWorldFindBikeLocal(id);
    return PilotStart(pilot, 1, id, kLine.c_str(), PilotLimits{}) == 0;
}

void Step(Pilot* pilot, int n)
{
    if (n % 15 == 0)
        PilotTick(pilot);
    PhyWorldStep(1, 2);
}

void BM_BikeRideStep(benchmark::State& state)
{
    Pilot pilot;
    LocalBike* bike = nullptr;
    if (!StartRide(&pilot, &bike)) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    int n = 0;
    for (auto _ : state) {
        // A fresh ride whenever this one ends, outside the timing.
        if (n == kRideSteps) {
            state.PauseTiming();
            PilotStop(&pilot);
            PhyShutdown();
            StartRide(&pilot, &bike);
            n = 0;
            state.ResumeTiming();
        }
        Step(&pilot, n++);
    }
    state.counters["speed"] = bike->derived.speed;
    PilotStop(&pilot);
    PhyShutdown();
}
BENCHMARK(BM_BikeRideStep);

void BM_BikeRideAllocations(benchmark::State& state)
{
    CountOdeAllocations(true);
    Pilot pilot;
    LocalBike* bike = nullptr;
    if (!StartRide(&pilot, &bike)) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        CountOdeAllocations(false);
        return;
    }
    for (int i = 0; i < 200; i++) // warm-up: the contact joint group has grown
        Step(&pilot, i);
    long news = 0, ode = 0;
    for (auto _ : state) {
        const long n0 = gNews, o0 = gOdeAllocs;
        MemFailAfter(0);
        for (int i = 200; i < kRideSteps; i++)
            Step(&pilot, i);
        MemFailAfter(-1);
        news += gNews - n0;
        ode += gOdeAllocs - o0;
    }
    state.counters["new"] = static_cast<double>(news);
    state.counters["ode"] = static_cast<double>(ode);
    state.counters["finite"] = std::isfinite(bike->derived.speed) ? 1 : 0;
    PilotStop(&pilot);
    PhyShutdown();
    CountOdeAllocations(false);
}
BENCHMARK(BM_BikeRideAllocations)->Iterations(1);

} // namespace
