// A four-wheeled vehicle driving Morvale Park under the headless pilot, the
// pilot ticking every 15th world step as a client's 30 ms tick, and the two
// benchmarks every such vehicle has: one world step timed over a fixed
// stretch of track once it is up to speed, and the allocations of 1,000 steps
// after a warm-up (operator new, the dynamics library's handlers, and the
// engine allocator set to fail, so that any use shows as a failed step).
// Include after bench/bike_bench.h.
#pragma once

#include "engine/core/mem.h"
#include "engine/physics/phys_world.h"
#include "tools/pilot/pilot.h"

#include <benchmark/benchmark.h>

#include <cmath>

template <void (*Tick)(Pilot*)> struct DrivenVehicle {
    Pilot pilot;
    int step = 0;

    ~DrivenVehicle()
    {
        PilotStop(&pilot);
        PhyShutdown();
    }
    // n world steps, the pilot ticking every 15th as the counter runs on.
    void Drive(int n)
    {
        for (int i = 0; i < n; i++, ++step) {
            if (step % 15 == 0)
                Tick(&pilot);
            PhyWorldStep(1, 2);
        }
    }
};

// Steps timed by DrivenWorldStep: the 10 s after the warm-up, the same
// stretch of track in every run whatever the benchmark's minimum time (a
// stretch that grew with the run timed a varying share of bends and
// straights). Register the benchmark with ->Iterations(kDrivenStretch).
constexpr int kDrivenStretch = 5000;

// Driven is a DrivenVehicle whose `vehicle` is null when the content is
// missing. Each repetition drives from the start again.
template <class Driven> void DrivenWorldStep(benchmark::State& state)
{
    Driven d;
    if (!d.vehicle) {
        state.SkipWithError("demo content missing");
        return;
    }
    d.Drive(2500); // up to speed, round the first bends
    for (auto _ : state)
        d.Drive(1);
    state.counters["speed"] = d.vehicle->speed;
}

template <class Driven> void DrivenStepAllocations(benchmark::State& state)
{
    CountOdeAllocations(true);
    {
        Driven d;
        if (!d.vehicle) {
            state.SkipWithError("demo content missing");
        } else {
            d.Drive(500); // warm-up: the contact joint group has grown
            long news = 0, ode = 0;
            for (auto _ : state) {
                const long n0 = gNews, o0 = gOdeAllocs;
                MemFailAfter(0);
                d.Drive(1000);
                MemFailAfter(-1);
                news += gNews - n0;
                ode += gOdeAllocs - o0;
            }
            state.counters["new"] = static_cast<double>(news);
            state.counters["ode"] = static_cast<double>(ode);
            state.counters["finite"] = std::isfinite(d.vehicle->speed) ? 1 : 0;
        }
    }
    CountOdeAllocations(false);
}
