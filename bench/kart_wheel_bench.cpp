// The demo kart's own steps on the flat ground plane: four wheel steps (60
// ground probes), frame flex, ground plane, body air, wing, drag boxes and
// driver, per 2 ms world step; and the allocations they make (none expected;
// the count means something only without the sanitizers).
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/world_services.h"
#include "engine/vehicles/kart/kart_aero.h"
#include "engine/vehicles/kart/kart_create.h"
#include "engine/vehicles/kart/kart_driver.h"
#include "engine/vehicles/kart/kart_flex.h"
#include "engine/vehicles/kart/kart_geometry.h"
#include "engine/vehicles/kart/kart_wheel.h"

#include <benchmark/benchmark.h>

#include <string>

// Last: it replaces the C library's allocators declared above.
#include "bench/malloc_count.h"

namespace {

// Measures the kart model's own work apart from the physics solver. StandingKart builds the world
// and the posed kart, Refresh reads the bodies back into the kart, and KartSteps runs the model.
// The warm-up alternates KartSteps, a world step and Refresh; the timed loop then repeats
// KartSteps alone, so the world is not stepped while the clock runs.
constexpr float kDt = 0.002f;

// The demo kart standing on the plane, its bodies weighted as the kart.
LocalKart* StandingKart()
{
    PhyInit(2, nullptr);
    KartRegisterModel();
    const Vec3 o{0.0f, 0.0f, 0.0f}, up{0.0f, 1.0f, 0.0f};
    PhyWorldSetGroundPlane(1, &o, &up);
    const std::string f = std::string(MORVALE_SOURCE_DIR) + "/data/karts/demo125/";
    auto at = [&](const char* n) { return f + n; };
    int id = 0;
    if (KartCreate(&id, 1, at("demo125.cfg").c_str(), at("bodywork.cfg").c_str(), at("chassis.cfg").c_str(),
                   at("engine.cfg").c_str(), at("tyres/tyres.cfg").c_str(), at("driver.cfg").c_str(),
                   at("fbumper.cfg").c_str(), at("sidepods.cfg").c_str(), at("rbumper.cfg").c_str(), "demo125", 1,
                   0) != 0)
        return nullptr;
    LocalKart* k = PhyWorldFindKartLocal(id);
    Mat4 pose;
    Mat4Identity(&pose);
    pose.m[7] = -0.005f;
    const KartGeometry& g = k->geometry;
    const Vec3 points[3] = {g.frontMass, g.centralMass, g.rearMass};
    const float share[3] = {0.25f, 0.5f, 0.25f};
    for (int b = 0; b < 3; b++) {
        dMass m;
        // The driver has a body of his own, so his mass is taken off before the rest is split
        // 25/50/25: a total of 150 with a driver of 70 gives 20, 40 and 20.
        dMassSetBoxTotal(&m, (k->mass - k->driver.mass) * share[b], 1.0, 0.2, 0.5);
        dBodySetMass(k->bodies[b], &m);
        PhySetBodyPose(k->bodies[b], &pose, &points[b]);
        dBodyEnable(k->bodies[b]);
        k->bodyPoses[b] = pose;
        k->bodyMass[b] = static_cast<float>(m.mass);
    }
    PhySetBodyPose(k->driverBody, &pose, &g.driverMass);
    dBodyEnable(k->driverBody);
    dGeomEnable(reinterpret_cast<dGeomID>(k->space));
    k->running = 1;
    for (int w = 0; w < KART_WHEELS; w++) {
        KartWheelReset(k, w);
        KartCornerReset(k, w);
        // Set after the wheel's reset, so the tyre starts at its optimal pressure, cold and
        // current alike.
        k->wheels[w].coldPressure = k->wheels[w].pressure = k->wheels[w].tyre.optimalPressure;
    }
    KartWingReset(k);
    return k;
}

// Belongs after each world step, which moves the bodies but not the poses stored in the kart. The
// mass points are the ones StandingKart placed the bodies with, so both directions use the same
// offsets.
void Refresh(LocalKart* k)
{
    const KartGeometry& g = k->geometry;
    const Vec3 points[3] = {g.frontMass, g.centralMass, g.rearMass};
    for (int b = 0; b < 3; b++)
        PhyGetBodyMatrix(k->bodies[b], &k->bodyPoses[b], &points[b]);
    PhyGetBodyMatrix(k->driverBody, &k->driverPose, nullptr);
    KartSteeringGeometry(k);
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelFrame(k, w);
}

void KartSteps(LocalKart* k)
{
    for (int w = 0; w < KART_WHEELS; w++)
        KartWheelStep(k, w, kDt);
    KartChassisFlexStep(k);
    KartGroundPlane(k);
    KartBodyAeroStep(k);
    KartWingStep(k, kDt);
    KartDragBoxStep(k);
    KartDriverStep(k, kDt);
}

void BM_KartOwnSteps(benchmark::State& state)
{
    LocalKart* k = StandingKart();
    if (!k) {
        state.SkipWithError("the demo kart did not load");
        // StandingKart has already called PhyInit by the time it can return null, so the shutdown
        // is needed on this path too.
        PhyShutdown();
        return;
    }
    Refresh(k);
    // 200 steps of 2 ms give the kart 0.4 s of simulated time on the plane before the clock
    // starts.
    for (int i = 0; i < 200; i++) {
        KartSteps(k);
        PhyWorldStepOnce(1, kDt);
        Refresh(k);
    }
    // Taken after loading and warm-up, so their allocations stay out of the figure.
    const long before = gAllocations;
    for (auto _ : state)
        KartSteps(k);
    state.counters["allocations/step"] =
        static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations());
    PhyShutdown();
}
BENCHMARK(BM_KartOwnSteps);

} // namespace
