// What a game-side stub costs on top of the service it reaches: the slot
// reads and the one indexed jump of EngineCall, against calling the service
// directly.
#include <benchmark/benchmark.h>

#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/mod_events.h"
#include "interface/engine_call.h"

static void BM_ServiceDirect(benchmark::State& state)
{
    int sender = 0, flag = 0;
    char text[MOD_CHAT_TEXT_SIZE];
    for (auto _ : state)
        benchmark::DoNotOptimize(ModGetChatMessage(1, &sender, &flag, text));
}
BENCHMARK(BM_ServiceDirect);

static void BM_ServiceThroughStub(benchmark::State& state)
{
    ModStoreEngineCall(EngineCall);
    int sender = 0, flag = 0;
    char text[MOD_CHAT_TEXT_SIZE];
    for (auto _ : state)
        benchmark::DoNotOptimize(EngModGetChatMessage(1, &sender, &flag, text));
    ModStoreEngineCall(nullptr);
}
BENCHMARK(BM_ServiceThroughStub);

static void BM_ValueWithoutService(benchmark::State& state)
{
    ModStoreEngineCall(EngineCall);
    for (auto _ : state)
        benchmark::DoNotOptimize(EngSprDraw(1, 0.1f, 0.2f, 0.3f, 0.4f));
    ModStoreEngineCall(nullptr);
}
BENCHMARK(BM_ValueWithoutService);
