// The drivetrain, brake and aerodynamic sub-steps of one 2 ms step of the
// demo bike, in third gear at 30 m/s with the throttle open and the front
// brake on: automatic shifting, shift help, gearbox, engine, chain, brakes,
// aerodynamics, wings, drag boxes and the post-step's shaft coupling. Also
// counts the allocations of 1,000 such steps (operator new, the dynamics
// library's handlers and the engine allocator, set to fail).
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_drive.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_step.h"
#include "engine/bike/local_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/physics/world_services.h"

#include "bench/bike_bench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <string>

static LocalBike* RidingBike()
{
    const int id = BenchDemoBike(false);
    if (id == 0)
        return nullptr;
    const Vec3 origin = {0, 0, 0}, up = {0, 1, 0};
    PhyWorldSetGroundPlane(1, &origin, &up);
    BikeRespawn(id, 0.0f, 0.0f, 0.0f, 0.0f);
    PhyWorldStep(1, 200);
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    bike->aids.autoShift = bike->aids.shiftHelp = bike->aids.autoClutch = 1;
    bike->drive.gearbox.gear = 3;
    const double v = 30.0;
    for (int i = 0; i < 2; i++) {
        dBodySetLinearVel(bike->wheels[i].body, 0, 0, static_cast<float>(v));
        bike->step.wheelSpin[i] = v / bike->wheels[i].tyre->radius;
    }
    dBodySetLinearVel(bike->chassis.body, 0, 0, static_cast<float>(v));
    bike->derived.speed = v;
    const double r = bike->setupValues.gearRatio[2] * bike->setupValues.finalDrive * bike->run.primaryRatio;
    bike->run.engineSpeed = v / bike->wheels[1].tyre->radius / r / (2.0 * 3.141592654);
    bike->drive.shafts.outputSpeed = bike->step.wheelSpin[1] / bike->setupValues.finalDrive;
    bike->drive.shafts.inputSpeed = bike->drive.shafts.outputSpeed / bike->setupValues.gearRatio[2];
    return bike;
}

static void SubSteps(LocalBike* bike)
{
    const float dt = 0.002f;
    BikeStepState& s = bike->step;
    BikeAutoShift(bike);
    s.throttle = 1.0;
    s.clutch = 0.0;
    s.frontBrake = 0.2;
    BikeShiftHelp(bike, dt);
    BikeDrivelineStep(bike, dt);
    BikeEngineStep(bike, dt);
    BikeChainStep(bike, dt);
    BikeBrakeStep(bike, dt);
    bike->drive.aero.wingDrag = bike->drive.aero.wingDownforce = 0.0f;
    BikeAeroStep(bike, dt);
    BikeWingsStep(bike, dt);
    BikeWheelBoxDrag(bike, dt);
    BikeDrivelineCouple(bike, dt);
    bike->inputs.shiftRequest = 0;
    // Keep the accumulators and the state from running away: no solver
    // consumes them here.
    for (dBodyID b : {bike->chassis.body, bike->wheels[1].body, bike->rearSuspension.body}) {
        dBodySetForce(b, 0, 0, 0);
        dBodySetTorque(b, 0, 0, 0);
    }
    if (bike->run.engineSpeed > 200.0 || bike->run.engineSpeed < 100.0)
        bike->run.engineSpeed = 150.0;
    bike->run.engineTemperature = bike->engine.optTemperature;
}

static void BM_BikeDriveSubSteps(benchmark::State& state)
{
    LocalBike* bike = RidingBike();
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    for (auto _ : state)
        SubSteps(bike);
    PhyShutdown();
}
BENCHMARK(BM_BikeDriveSubSteps);

static void BM_BikeDriveAllocations(benchmark::State& state)
{
    CountOdeAllocations(true);
    LocalBike* bike = RidingBike();
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    SubSteps(bike);
    long news = 0, ode = 0;
    for (auto _ : state) {
        const long n0 = gNews, o0 = gOdeAllocs;
        MemFailAfter(0);
        for (int i = 0; i < 1000; i++)
            SubSteps(bike);
        MemFailAfter(-1);
        news += gNews - n0;
        ode += gOdeAllocs - o0;
    }
    state.counters["new"] = static_cast<double>(news);
    state.counters["ode"] = static_cast<double>(ode);
    state.counters["finite"] = std::isfinite(bike->run.engineSpeed) ? 1 : 0;
    PhyShutdown();
    CountOdeAllocations(false);
}
BENCHMARK(BM_BikeDriveAllocations)->Iterations(1);
