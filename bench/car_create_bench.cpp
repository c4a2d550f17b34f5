// Creating the demo car in a physics world: its files, tyres, the full-droop
// search and generated motion-ratio curves of every axle, and its bodies and
// joints; then releasing it. A car joins a session while others run, so its
// creation must stay short.
#include "engine/physics/phys_world.h"
#include "engine/vehicles/car/car_create.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

const std::string kDemo = std::string(MORVALE_SOURCE_DIR) + "/data/cars/demo2000/";

void BM_CarCreateDemo(benchmark::State& state)
{
    PhyInit(2, nullptr);
    CarRegisterModel();
    const std::string data = kDemo + "demo2000.cfg", tyres = kDemo + "tyres/tyresets.cfg";
    for (auto _ : state) {
        int id = 0;
        if (CarCreate(&id, 1, data.c_str(), tyres.c_str(), "demo2000", 0, 0) != 0) {
            state.SkipWithError("the demo car was refused");
            break;
        }
        LocalCar* car = PhyWorldFindCarLocal(id);
        benchmark::DoNotOptimize(car->axles[0].sides[0].droopTravel);
        CarRelease(car);
        PhyWorldRemoveCarLocal(id);
    }
    PhyShutdown();
}
BENCHMARK(BM_CarCreateDemo)->Unit(benchmark::kMillisecond);

} // namespace
