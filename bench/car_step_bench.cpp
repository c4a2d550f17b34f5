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
#include "bench/driven_vehicle.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

// The demo car on the start straight with the pilot driving it off, the
// world and the pilot released when it goes; vehicle is null when the content
// is missing.
struct DrivenCar : DrivenVehicle<PilotTickCar> {
    LocalCar* vehicle = nullptr;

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
        vehicle = PhyWorldFindCarLocal(id);
    }
};

void BM_CarWorldStep(benchmark::State& state)
{
    DrivenWorldStep<DrivenCar>(state);
}
BENCHMARK(BM_CarWorldStep)->Iterations(kDrivenStretch);

void BM_CarStepAllocations(benchmark::State& state)
{
    DrivenStepAllocations<DrivenCar>(state);
}
BENCHMARK(BM_CarStepAllocations)->Iterations(1);

} // namespace
