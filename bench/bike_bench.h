// Shared parts of the bike benchmarks: the demo bike in world 1, and
// allocation counters (operator new and the dynamics library's handlers
// count their calls). Included by exactly one source of a benchmark program,
// which it gives the replaced operator new.
#pragma once

#include "engine/bike/bike_create.h"
#include "engine/physics/phys_vehicles.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"

#include <ode/ode.h>

#include <atomic>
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

// Routes the dynamics library's allocations through the counters, or back.
static inline void CountOdeAllocations(bool on)
{
    dSetAllocHandler(on ? CountAlloc : nullptr);
    dSetReallocHandler(on ? CountRealloc : nullptr);
    dSetFreeHandler(on ? CountFree : nullptr);
}

// Starts the physics, loads the demo circuit into world 1 when asked and
// creates the demo bike there; its id, or 0 when the content is missing.
static inline int BenchDemoBike(bool circuit)
{
    const std::string source = MORVALE_SOURCE_DIR, binary = MORVALE_BINARY_DIR;
    PhyInit(2, nullptr);
    BikeRegisterModel();
    const std::string track = binary + "/generated/tracks/morvalepark/morvalepark.trp";
    if (circuit &&
        PhyWorldLoadTrack(1, track.c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1) != 0)
        return 0;
    int id = 0;
    const std::string data = source + "/data/";
    if (BikeCreate(&id, 1, (data + "bikes/demo1000/demo1000.cfg").c_str(),
                   (data + "tyres/demo_slicks/demo_slicks.cfg").c_str(), "demo1000", (data + "rider/racer.cfg").c_str(),
                   1, 0, 1) != 0)
        return 0;
    return id;
}
