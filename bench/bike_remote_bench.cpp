// One 2 ms world step on the demo circuit with the local demo bike held on
// the start straight and 0 or 20 remote demo bikes beside it, each fed a
// state every 30 ms as the network would: followers, ground springs, part
// poses, collision and the solver. Also counts the allocations of 1,000
// such steps after a warm-up.
#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/remote_bike.h"
#include "engine/core/mem.h"
#include "engine/physics/phys_file.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

static std::atomic<long> gNews{0};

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

static const std::string kSource = MORVALE_SOURCE_DIR;
static const std::string kBinary = MORVALE_BINARY_DIR;

struct RemoteField {
    std::vector<int> ids;
    std::vector<RemoteBikeState> states;
};

// The held local bike and count remotes on a grid beside and ahead of it,
// each at the local bike's resting pose moved to its place.
static bool Build(RemoteField* field, int count)
{
    PhyInit(2, nullptr);
    BikeRegisterModel();
    const std::string track = kBinary + "/generated/tracks/morvalepark/morvalepark.trp";
    if (PhyWorldLoadTrack(1, track.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1) != 0)
        return false;
    const std::string data = kSource + "/data/";
    const std::string bikePath = data + "bikes/demo1000/demo1000.cfg";
    const std::string tyresPath = data + "tyres/demo_slicks/demo_slicks.cfg";
    const std::string riderPath = data + "rider/racer.cfg";
    int id = 0;
    if (BikeCreate(&id, 1, bikePath.c_str(), tyresPath.c_str(), "demo1000", riderPath.c_str(), 1, 0, 1) != 0)
        return false;
    BikeRespawnHeld(id, 0.0f, 120.0f, 0.0f, 0.0f, 0);
    LocalBike* bike = PhyWorldFindBikeLocal(id);
    Mat4 rest;
    PhyGetBodyMatrix(bike->chassis.body, &rest, &bike->massState.chassisCentre);
    const float lanes[4] = {-4.0f, -2.0f, 2.0f, 4.0f};
    for (int i = 0; i < count; i++) {
        int remote = 0;
        if (BikeRemoteCreate(&remote, 1, bikePath.c_str(), tyresPath.c_str(), riderPath.c_str(), nullptr) != 0)
            return false;
        RemoteBikeState s;
        std::memset(&s, 0, sizeof(s));
        s.active = 1;
        std::memcpy(s.pose, rest.m, sizeof(s.pose));
        s.pose[3] += lanes[i % 4];
        s.pose[11] += 5.0f * static_cast<float>(i / 4);
        s.frontTravelRatio = s.rearTravelRatio = 0.6f;
        field->ids.push_back(remote);
        field->states.push_back(s);
    }
    return true;
}

static void Feed(const RemoteField& field)
{
    for (size_t i = 0; i < field.ids.size(); i++)
        BikeRemoteSetState(field.ids[i], &field.states[i]);
}

static void BM_RemoteWorldStep(benchmark::State& state)
{
    RemoteField field;
    if (!Build(&field, static_cast<int>(state.range(0)))) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    Feed(field);
    PhyWorldStep(1, 1000); // settle on the springs
    int step = 0;
    for (auto _ : state) {
        if (++step % 15 == 0)
            Feed(field);
        benchmark::DoNotOptimize(PhyWorldStep(1, 2));
    }
    PhyShutdown();
}
BENCHMARK(BM_RemoteWorldStep)->Arg(0)->Arg(20);

static void BM_RemoteStepAllocations(benchmark::State& state)
{
    RemoteField field;
    if (!Build(&field, 20)) {
        state.SkipWithError("demo content missing");
        PhyShutdown();
        return;
    }
    Feed(field);
    PhyWorldStep(1, 400); // warm-up: the contact joint group has grown
    long news = 0;
    for (auto _ : state) {
        const long n0 = gNews;
        MemFailAfter(0);
        for (int i = 0; i < 1000; i++) {
            if (i % 15 == 0)
                Feed(field);
            PhyWorldStep(1, 2);
        }
        MemFailAfter(-1);
        news += gNews - n0;
    }
    state.counters["new"] = static_cast<double>(news);
    PhyShutdown();
}
BENCHMARK(BM_RemoteStepAllocations)->Iterations(1);
