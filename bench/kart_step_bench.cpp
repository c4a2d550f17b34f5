// One 2 ms world step with the demo kart driving Morvale Park under the
// headless pilot: the kart's pre-step (60 ground probes), collision, the
// solver and the post-step, with the pilot's tick every 15th step as a
// client's 30 ms tick. Also counts the allocations of 1,000 steps after a
// warm-up: operator new, the dynamics library's handlers, and the engine
// allocator (set to fail, so that any use shows as a failed step).
#include "engine/core/mem.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_ops.h"
#include "engine/vehicles/kart/local_kart.h"
#include "tools/pilot/pilot.h"

#include "bench/bike_bench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// The demo kart on the start straight with the pilot driving it off, the
// world and the pilot released when it goes; kart is null when the content
// is missing.
struct DrivenKart {
    Pilot pilot;
    LocalKart* kart = nullptr;
    int step = 0;

    DrivenKart()
    {
        const std::string source = MORVALE_SOURCE_DIR, binary = MORVALE_BINARY_DIR;
        PhyInit(2, nullptr);
        const std::string track = binary + "/generated/tracks/morvalepark/";
        if (PhyWorldLoadTrack(1, (track + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, 1) != 0)
            return;
        const std::string d = source + "/data/karts/demo125/";
        const auto at = [&](const char* n) { return d + n; };
        int id = 0;
        if (KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                       at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                       at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 0,
                       0) != 0 ||
            PilotStartKart(&pilot, 1, id, (track + "bestline.tl").c_str(), PilotFourWheelLimits()) != 0 ||
            KartRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0)
            return;
        kart = PhyWorldFindKartLocal(id);
    }
    ~DrivenKart()
    {
        PilotStop(&pilot);
        PhyShutdown();
    }

    // n world steps, the pilot ticking every 15th as the counter runs on.
    void Drive(int n)
    {
        for (int i = 0; i < n; i++, ++step) {
            if (step % 15 == 0)
                PilotTickKart(&pilot);
            PhyWorldStep(1, 2);
        }
    }
};

void BM_KartWorldStep(benchmark::State& state)
{
    DrivenKart d;
    if (!d.kart) {
        state.SkipWithError("demo content missing");
        return;
    }
    d.Drive(2500); // up to speed, round the first bends
    for (auto _ : state)
        d.Drive(1);
    state.counters["speed"] = d.kart->speed;
}
BENCHMARK(BM_KartWorldStep);

void BM_KartStepAllocations(benchmark::State& state)
{
    CountOdeAllocations(true);
    {
        DrivenKart d;
        if (!d.kart) {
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
            state.counters["finite"] = std::isfinite(d.kart->speed) ? 1 : 0;
        }
    }
    CountOdeAllocations(false);
}
BENCHMARK(BM_KartStepAllocations)->Iterations(1);

} // namespace
