// The replay's frame of 50 riders: each rider's sample packed from its bike
// telemetry and put, with its timing, track state and setup words, then the
// frame closed, through EngineCall into the real recorder. Allocations are
// counted through the C allocator, which the recorder and zlib use.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/core/maths.h"
#include "engine/core/rotation.h"
#include "engine/runtime/engine_dispatch.h"
#include "interface/game_module.h"
#include "engine/core/state_codec.h"
#include "game/replay/rpl_sample.h"
#include "game/replay/rpl_stream.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"

#include "bench/malloc_count.h"

namespace {

constexpr int kRiders = 50;

struct Bench {
    BikeTelemetry riders[kRiders];
    int32_t setup[179] = {};
    int frame = 0;

    Bench()
    {
        ModStoreEngineCall(EngineCall);
        const float lo[3] = {-2000, -100, -2000}, hi[3] = {2000, 200, 2000};
        if (RplDefine(200000000, lo, hi, "morvalepark", "", 1, 2, 0, 0, 0, 0, "", 0.5f) != 0)
            std::abort();
        for (int r = 0; r < kRiders; ++r) {
            int row = 0;
            RplAddRider(&row, "Rider", "demo", "", "", "", "", "", "", r + 1);
            BikeTelemetry& t = riders[r];
            std::memset(&t, 0, sizeof t);
            t.free = 1;
            Mat4 m;
            Mat4FromEuler(&m, 2.0f, r * 7.0f, 30.0f);
            std::memcpy(t.chassisPose, m.m, sizeof m.m);
            std::memcpy(t.frontSuspensionPose, m.m, sizeof m.m);
            std::memcpy(t.swingarmPose, m.m, sizeof m.m);
            std::memcpy(t.wheels[0].pose, m.m, sizeof m.m);
            std::memcpy(t.wheels[1].pose, m.m, sizeof m.m);
            t.velocity[2] = 60.0f;
            t.engineSpeed = 200.0f;
            t.gear = 5;
        }
    }
    ~Bench()
    {
        RplReset();
        ModStoreEngineCall(nullptr);
    }
    // Everyone moves on by one 30 ms step at 60 m/s, the bike leaning more.
    void Frame()
    {
        ++frame;
        for (int r = 0; r < kRiders; ++r) {
            BikeTelemetry& t = riders[r];
            t.chassisPose[3] = -1500.0f + r * 20.0f + std::fmod(frame * 1.8f, 3000.0f);
            t.chassisPose[11] = r * 3.0f;
            t.contactLineLean = static_cast<float>(frame % 90 - 45);
            t.throttleInput = (frame % 100) * 0.01f;
            RplPutRiderTiming(r, 92.5f, frame / 3000, 91.0f, 2, r + 1, frame * 0.03f, r * 0.4f, 0, 0, 0, 0);
            RplPutRiderValue(r, 1);
            RplEncodeRider(r, 0, &t);
            setup[0] = frame;
            RplPutRiderExtra(r, setup);
        }
        if (RplFlushRiders() != 0)
            std::abort();
    }
};

// One replay for every benchmark: its store is large.
Bench& SharedBench()
{
    static Bench bench;
    return bench;
}

void BM_RecordFiftyRiders(benchmark::State& state)
{
    Bench& bench = SharedBench();
    for (int i = 0; i < 100; ++i)
        bench.Frame();
    const long before = gAllocations;
    for (auto _ : state)
        bench.Frame();
    state.counters["allocations/frame"] =
        static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_RecordFiftyRiders)->Unit(benchmark::kMicrosecond);

// The frame's two large parts alone: 50 samples taken from their telemetry,
// and 50 samples quantised with the replay's schema.
void BM_PackFiftySamples(benchmark::State& state)
{
    const Bench& bench = SharedBench();
    static uint8_t samples[kRiders][RPL_SAMPLE_BYTES];
    for (auto _ : state) {
        for (int r = 0; r < kRiders; ++r)
            RplPackSample(RPL_SAMPLE_REPLAY, samples[r], &bench.riders[r]);
        benchmark::DoNotOptimize(samples);
    }
}
BENCHMARK(BM_PackFiftySamples)->Unit(benchmark::kMicrosecond);

void BM_EncodeFiftySamples(benchmark::State& state)
{
    const Bench& bench = SharedBench();
    static uint8_t samples[kRiders][RPL_SAMPLE_BYTES];
    static StateSchema schema;
    int words[RPL_SAMPLE_FIELDS], count = 0;
    float params[RPL_SAMPLE_PARAMS];
    const float lo[3] = {-2000, -100, -2000}, hi[3] = {2000, 200, 2000};
    RplBuildSampleSchema(RPL_SAMPLE_REPLAY, &count, words, params, lo, hi);
    int most = 0, unpacked = 0;
    SchBuild(&schema, &most, &unpacked, words, params, count);
    for (int r = 0; r < kRiders; ++r)
        RplPackSample(RPL_SAMPLE_REPLAY, samples[r], &bench.riders[r]);
    uint8_t packed[2048];
    for (auto _ : state) {
        for (int r = 0; r < kRiders; ++r) {
            int size = 0;
            SchEncode(&schema, &size, packed, samples[r]);
        }
        benchmark::DoNotOptimize(packed);
    }
}
BENCHMARK(BM_EncodeFiftySamples)->Unit(benchmark::kMicrosecond);

} // namespace
