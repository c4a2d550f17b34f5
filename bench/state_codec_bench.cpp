// Packing, unpacking and moving a rider-sized state (57 fields, every kind):
// these run for every rider state sent, received, recorded, played back and
// drawn. Each should stay well under 2 us and allocate nothing; the "allocs"
// counter counts operator new calls inside the timed loop.
#include "engine/core/state_codec.h"
#include "engine/core/state_rate.h"
#include "tests/engine/core/state_schema_fixture.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

static long gAllocs = 0;

// Out of line, so the compiler never pairs a malloc it inlined with a free.
__attribute__((noinline)) void* operator new(size_t size)
{
    gAllocs++;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, size_t) noexcept
{
    std::free(p);
}

namespace {
struct Fixture {
    std::unique_ptr<StateSchema> schema = std::make_unique<StateSchema>();
    int packedSize = 0;
    std::vector<uint8_t> packed;
    std::vector<uint8_t> a, b, out, rates, changes;

    Fixture()
    {
        int unpacked = 0;
        MixedSchemaDesc().Build(schema.get(), &packedSize, &unpacked);
        packed.resize(packedSize);
        a.resize(unpacked);
        b.resize(unpacked);
        out.resize(unpacked);
        rates.resize(unpacked);
        changes.resize(unpacked);
        // Decode two streams of varied bits for two plausible states.
        for (int i = 0; i < packedSize; i++)
            packed[i] = static_cast<uint8_t>(i * 37 + 11);
        SchDecode(schema.get(), a.data(), packed.data(), packedSize);
        for (int i = 0; i < packedSize; i++)
            packed[i] = static_cast<uint8_t>(i * 53 + 7);
        SchDecode(schema.get(), b.data(), packed.data(), packedSize);
        SchComputeRates(schema.get(), rates.data(), a.data(), b.data(), 0.05f);
        SchComputeRates(schema.get(), changes.data(), b.data(), a.data(), 0.05f);
    }
};

void Report(benchmark::State& state, long allocsBefore)
{
    state.counters["allocs"] = static_cast<double>(gAllocs - allocsBefore);
}

void BM_SchEncode(benchmark::State& state)
{
    Fixture f;
    int used = 0;
    const long before = gAllocs;
    for (auto _ : state) {
        SchEncode(f.schema.get(), &used, f.packed.data(), f.a.data());
        benchmark::DoNotOptimize(f.packed.data());
    }
    Report(state, before);
    state.counters["bytes"] = used;
}
BENCHMARK(BM_SchEncode);

void BM_SchDecode(benchmark::State& state)
{
    Fixture f;
    int used = 0;
    SchEncode(f.schema.get(), &used, f.packed.data(), f.a.data());
    const long before = gAllocs;
    for (auto _ : state) {
        SchDecode(f.schema.get(), f.out.data(), f.packed.data(), used);
        benchmark::DoNotOptimize(f.out.data());
    }
    Report(state, before);
}
BENCHMARK(BM_SchDecode);

void BM_SchInterpolate(benchmark::State& state)
{
    Fixture f;
    const float t = state.range(0) / 100.0f;
    const long before = gAllocs;
    for (auto _ : state) {
        SchInterpolate(f.schema.get(), f.out.data(), f.a.data(), f.b.data(), 0.05f, t, f.rates.data(),
                       f.changes.data());
        benchmark::DoNotOptimize(f.out.data());
    }
    Report(state, before);
}
// Blending between samples, and extrapolating past the newest.
BENCHMARK(BM_SchInterpolate)->Arg(40)->Arg(130);
} // namespace
