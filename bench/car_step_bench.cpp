// One 2 ms world step with the demo car driving Morvale Park under the
// headless pilot: the car's pre-step (60 ground probes), collision, the
// solver (chassis, four wheels and twelve suspension bodies) and the
// post-step, with the pilot's tick every 15th step as a client's 30 ms tick. Also counts the allocations of 1,000 steps after a
// warm-up: operator new, the dynamics library's handlers, and the engine
// allocator (set to fail, so that any use shows as a failed step).
#include "engine/core/mem.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/vehicles/car/car_create.h"
#include "engine/vehicles/car/car_ops.h"
#include "engine/vehicles/car/local_car.h"
#include "tools/pilot/pilot.h"

#include "bench/bike_bench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

// The demo car on the start straight with the pilot driving it off, the
// world and the pilot released when it goes; car is null when the content
// is missing.
struct DrivenCar {
    Pilot pilot;
    LocalCar* car = nullptr;
    int step = 0;

    DrivenCar()
    {
        const std::string source = MORVALE_SOURCE_DIR, binary = MORVALE_BINARY_DIR;
        PhyInit(2, nullptr);
        const std::string track = binary + "/generated/tracks/morvalepark/";
        if (PhyWorldLoadTrack(1, (track + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, 0, 1) != 0)
            return;
        const std::string d = source + "/data/cars/demo2000/";
        int id = 0;
        if (CarCreate(&id, 1, (d + "demo2000.cfg").c_str(), (d + "tyres/tyresets.cfg").c_str(), "demo2000", 0, 0) !=
                0 ||
            PilotStartCar(&pilot, 1, id, (track + "bestline.tl").c_str(), PilotFourWheelLimits()) != 0 ||
            CarRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0)
            return;
        car = PhyWorldFindCarLocal(id);
    }
    ~DrivenCar()
    {
        PilotStop(&pilot);
        PhyShutdown();
    }

    // n world steps, the pilot ticking every 15th as the counter runs on.
    void Drive(int n)
    {
        for (int i = 0; i < n; i++, ++step) {
            if (step % 15 == 0)
                PilotTickCar(&pilot);
            PhyWorldStep(1, 2);
        }
    }
};

void BM_CarWorldStep(benchmark::State& state)
{
    DrivenCar d;
    if (!d.car) {
        state.SkipWithError("demo content missing");
        return;
    }
    d.Drive(2500); // up to speed, round the first bends
    for (auto _ : state)
        d.Drive(1);
    state.counters["speed"] = d.car->speed;
}
BENCHMARK(BM_CarWorldStep);

void BM_CarStepAllocations(benchmark::State& state)
{
    CountOdeAllocations(true);
    {
        DrivenCar d;
        if (!d.car) {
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
            state.counters["finite"] = std::isfinite(d.car->speed) ? 1 : 0;
        }
    }
    CountOdeAllocations(false);
}
BENCHMARK(BM_CarStepAllocations)->Iterations(1);

} // namespace
