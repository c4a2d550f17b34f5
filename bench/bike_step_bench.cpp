// One 2 ms world step with one local bike and its pinned rider held on the
// demo circuit's start straight: the bike's pre-step (30 ground probes),
// collision, the solver and the post-step. Also counts the allocations of
// 1,000 steps after a warm-up: operator new, the dynamics library's
// handlers, and the engine allocator (set to fail, so that any use shows as
// a failed step).
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/local_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>
#include <string>

static std::atomic<long> gNews{0};
static std::atomic<long> gOdeAllocs{0};

// The replaced pair allocates and frees with malloc and free; the compiler
// cannot see that they belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t n)
{
    gNews++;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}

static void* CountAlloc(dsizeint n)
{
    gOdeAllocs++;
    return std::malloc(n);
}
static void* CountRealloc(void* p, dsizeint, dsizeint n)
{
    gOdeAllocs++;
    return std::realloc(p, n);
}
static void CountFree(void* p, dsizeint)
{
    std::free(p);
}

static const std::string kSource = MORVALE_SOURCE_DIR;
static const std::string kBinary = MORVALE_BINARY_DIR;

static LocalBike* HeldBike()
{
    PhyInit(2, nullptr);
    BikeRegisterModel();
    const std::string track = kBinary + "/generated/tracks/morvalepark/morvalepark.trp";
    if (PhyWorldLoadTrack(1, track.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1) != 0)
        return nullptr;
    int id = 0;
    const std::string data = kSource + "/data/";
    if (BikeCreate(&id, 1, (data + "bikes/demo1000/demo1000.cfg").c_str(),
                   (data + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000", (data + "rider/racer.cfg").c_str(),
                   1, 0, 1) != 0)
        return nullptr;
    BikeRespawnHeld(id, 0.0f, 120.0f, 0.0f, 0.0f, 0);
    return PhyWorldFindBikeLocal(id);
}

static void BM_BikeWorldStep(benchmark::State& state)
{
    LocalBike* bike = HeldBike();
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    PhyWorldStep(1, 1000); // settle on the suspension
    for (auto _ : state)
        benchmark::DoNotOptimize(PhyWorldStep(1, 2));
    PhyShutdown();
}
BENCHMARK(BM_BikeWorldStep);

static void BM_BikeStepAllocations(benchmark::State& state)
{
    dSetAllocHandler(CountAlloc);
    dSetReallocHandler(CountRealloc);
    dSetFreeHandler(CountFree);
    LocalBike* bike = HeldBike();
    if (!bike) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    PhyWorldStep(1, 200); // warm-up: the contact joint group has grown
    long news = 0, ode = 0;
    for (auto _ : state) {
        const long n0 = gNews, o0 = gOdeAllocs;
        MemFailAfter(0);
        for (int i = 0; i < 1000; i++)
            PhyWorldStep(1, 2);
        MemFailAfter(-1);
        news += gNews - n0;
        ode += gOdeAllocs - o0;
    }
    state.counters["new"] = static_cast<double>(news);
    state.counters["ode"] = static_cast<double>(ode);
    state.counters["finite"] = std::isfinite(bike->derived.speed) ? 1 : 0;
    PhyShutdown();
    dSetAllocHandler(nullptr);
    dSetReallocHandler(nullptr);
    dSetFreeHandler(nullptr);
}
BENCHMARK(BM_BikeStepAllocations)->Iterations(1);
