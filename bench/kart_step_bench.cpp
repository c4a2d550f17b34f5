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
#include "bench/driven_vehicle.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The demo kart on the start straight with the pilot driving it off, the
// world and the pilot released when it goes; vehicle is null when the content
// is missing.
struct DrivenKart : DrivenVehicle<PilotTickKart> {
    LocalKart* vehicle = nullptr;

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
        vehicle = PhyWorldFindKartLocal(id);
    }
};

void BM_KartWorldStep(benchmark::State& state)
{
    DrivenWorldStep<DrivenKart>(state);
}
BENCHMARK(BM_KartWorldStep)->Iterations(kDrivenStretch);

void BM_KartStepAllocations(benchmark::State& state)
{
    DrivenStepAllocations<DrivenKart>(state);
}
BENCHMARK(BM_KartStepAllocations)->Iterations(1);

} // namespace
