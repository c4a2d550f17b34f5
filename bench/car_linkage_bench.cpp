// Car suspension poses: one axle solve per suspension kind and one steering
// solve per link kind. The car's creation searches full droop in 1 mm steps
// (up to a thousand solves per axle), and the remote car solves every axle
// each frame.
#include "engine/vehicles/car/car_files.h"
#include "engine/vehicles/car/car_linkage.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

namespace {

const std::string kFixtures = std::string(MORVALE_SOURCE_DIR) + "/tests/fixtures/cars/";

// A zeroed car with just its geometry read from file and a fixed pose filled in; no bodies or
// physics world are needed for the solvers. Null when the geometry is refused.
std::unique_ptr<LocalCar> LoadCar(const std::string& geometry)
{
    auto car = std::make_unique<LocalCar>();
    std::memset(static_cast<void*>(car.get()), 0, sizeof(LocalCar));
    if (CarLoadGeometry(&car->geometry, nullptr, nullptr, geometry.c_str()) != 0)
        return nullptr;
    // Steering inputs for all the link kinds are set whatever the geometry holds, so one loader
    // serves every fixture. Left alone they would be zero from the memset.
    car->steering.value = 0.2f;
    car->steering.rearSteerPos = 0.2f;
    car->steering.columnRotation = 720.0f;
    car->steering.columnRatio = 1.0f;
    car->steering.pitmanArms[0].length = 0.2f;
    car->steering.pistons[0].ratio = 0.05f;
    for (CarAxle& axle : car->axles) {
        axle.linkage.rackPosition = 0.01f;
        for (CarSideLinkage& s : axle.linkage.sides) {
            // SolveAxle overwrites this travel on each pass; SolveSteering keeps it, so its axle
            // is posed at 0.15.
            s.travel = 0.15f;
            s.camber = 0.5f;
            s.caster = 0.5f;
            s.spindleLength = 0.1f;
        }
    }
    return car;
}

// Solves axle a again and again, its travel stepping by 1 mm as in the
// full-droop search.
void SolveAxle(benchmark::State& state, const std::string& geometry, int a)
{
    auto car = LoadCar(kFixtures + geometry);
    if (!car) {
        state.SkipWithError("geometry not loaded");
        return;
    }
    Mat4 chassis;
    Mat4Identity(&chassis);
    CarAxleLinkage* block = &car->axles[a].linkage;
    int step = 0;
    for (auto _ : state) {
        // The remainder keeps the travel between 0 and 0.199 however many iterations the library
        // asks for; step 201 gives 0.001 again. Both sides move together, so the axle rises and
        // falls without rolling.
        block->sides[0].travel = block->sides[1].travel = 0.001f * static_cast<float>(step++ % 200);
        CarSolveAxleLinkage(car.get(), a, &chassis, block);
        // Using one element of the result keeps the compiler from treating the solve as unneeded
        // work.
        benchmark::DoNotOptimize(block->sides[0].wheel.m[3]);
    }
}

// Does its own loading because the demo car's geometry lies outside the fixtures folder. Unlike
// LoadCar it leaves steering, camber and spindle length at zero and sets just the caster, so its
// time is not for the same inputs as the other axles.
void BM_AxleWishbone(benchmark::State& state)
{
    auto car = std::make_unique<LocalCar>();
    std::memset(static_cast<void*>(car.get()), 0, sizeof(LocalCar));
    const std::string demo = std::string(MORVALE_SOURCE_DIR) + "/data/cars/demo2000/geometry.cfg";
    if (CarLoadGeometry(&car->geometry, nullptr, nullptr, demo.c_str()) != 0) {
        state.SkipWithError("geometry not loaded");
        return;
    }
    Mat4 chassis;
    Mat4Identity(&chassis);
    CarAxleLinkage* block = &car->axles[0].linkage;
    block->sides[0].caster = block->sides[1].caster = 0.5f;
    int step = 0;
    for (auto _ : state) {
        block->sides[0].travel = block->sides[1].travel = 0.001f * static_cast<float>(step++ % 200);
        CarSolveAxleLinkage(car.get(), 0, &chassis, block);
        benchmark::DoNotOptimize(block->sides[0].wheel.m[3]);
    }
}
BENCHMARK(BM_AxleWishbone);

void BM_AxleMacPherson(benchmark::State& state)
{
    SolveAxle(state, "strut_geom.cfg", 0);
}
BENCHMARK(BM_AxleMacPherson);

void BM_AxleBeamFourLinks(benchmark::State& state)
{
    // Axle 1 of the same geometry file whose axle 0 serves the drag link benchmarks, so an edit to
    // that fixture affects several results.
    SolveAxle(state, "pitman_geom.cfg", 1);
}
BENCHMARK(BM_AxleBeamFourLinks);

void BM_AxleBeamDragLink(benchmark::State& state)
{
    SolveAxle(state, "pitman_geom.cfg", 0);
}
BENCHMARK(BM_AxleBeamDragLink);

void BM_AxleSolidSteered(benchmark::State& state)
{
    SolveAxle(state, "strut_geom.cfg", 1);
}
BENCHMARK(BM_AxleSolidSteered);

// The steering solvers alone, on an axle pose solved once.
void SolveSteering(benchmark::State& state, const std::string& geometry, int a, int which)
{
    // which picks the solver: 0 for the drag link, 1 for the steer link, any other value for the
    // solid rack. The axle and file passed with it must have that kind of steering for the figure
    // to mean anything.
    auto car = LoadCar(kFixtures + geometry);
    if (!car) {
        state.SkipWithError("geometry not loaded");
        return;
    }
    Mat4 chassis;
    Mat4Identity(&chassis);
    // Solved once before the timing, so the steering solvers work on a posed axle and the cost of
    // posing it is left out.
    CarSolveAxleLinkage(car.get(), a, &chassis, &car->axles[a].linkage);
    int step = 0;
    for (auto _ : state) {
        // Sweeps from 0 to 0.49 in steps of 0.01 and starts over, so successive solves get
        // different input; step 50 is back at 0.
        car->steering.value = 0.01f * static_cast<float>(step++ % 50);
        if (which == 0)
            CarSolveDragLinkSteering(car.get(), a, &chassis);
        else if (which == 1)
            CarSolveSteerLinkSteering(car.get(), a, 0);
        else
            CarSolveSolidRackSteering(car.get(), a, &chassis);
        benchmark::DoNotOptimize(car->axles[a].linkage.sides[1].steerAngle);
    }
}

void BM_SteerDragLink(benchmark::State& state)
{
    SolveSteering(state, "pitman_geom.cfg", 0, 0);
}
BENCHMARK(BM_SteerDragLink);

void BM_SteerPistons(benchmark::State& state)
{
    SolveSteering(state, "pistons_geom.cfg", 0, 1);
}
BENCHMARK(BM_SteerPistons);

void BM_SteerSolidRack(benchmark::State& state)
{
    // The same axle as BM_AxleSolidSteered, here with just its steering solve timed.
    SolveSteering(state, "strut_geom.cfg", 1, 2);
}
BENCHMARK(BM_SteerSolidRack);

} // namespace
