// One 2 ms step of a world holding 50 bodies resting on the ground in pairs
// of contacts, with one running local vehicle that asks for collision and the
// solver every step.
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "tests/engine/physics/stand_in_vehicles.h"

#include <benchmark/benchmark.h>

static void BM_WorldStepFiftyBodies(benchmark::State& state)
{
    PhyInit(2, nullptr);
    PhysWorld* w = PhyWorldGet(1);
    dCreatePlane(w->space, 0.0f, 1.0f, 0.0f, 0.0f);
    for (int i = 0; i < 50; i++) {
        dBodyID body = dBodyCreate(w->world);
        dMass m;
        dGeomID geom;
        if (i % 2) {
            dMassSetBoxTotal(&m, 20.0f, 0.4f, 0.4f, 0.4f);
            geom = dCreateBox(w->space, 0.4f, 0.4f, 0.4f);
        } else {
            dMassSetSphereTotal(&m, 10.0f, 0.2f);
            geom = dCreateSphere(w->space, 0.2f);
        }
        dBodySetMass(body, &m);
        dGeomSetBody(geom, body);
        // Five rows of ten, close enough to touch their neighbours.
        dBodySetPosition(body, 0.39f * static_cast<float>(i % 10), 0.2f + 0.39f * static_cast<float>(i / 10), 0.0f);
    }
    int id = 0;
    RegisterStandInVehicles();
    auto* kart = static_cast<KartLocalHead*>(PhyWorldAddVehicle(VEH_KART_LOCAL, &id, 1));
    kart->running = 1;
    PhyWorldStep(1, 1000); // let the pile settle into steady contacts

    for (auto _ : state)
        benchmark::DoNotOptimize(PhyWorldStep(1, 2));

    PhyWorldRemoveVehicle(VEH_KART_LOCAL, id);
    PhyShutdown();
}
BENCHMARK(BM_WorldStepFiftyBodies);
