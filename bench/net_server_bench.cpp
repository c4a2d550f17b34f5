// Cost of one server network step with a full entity table: 50 riders'
// entities, each with a history of states 30 ms apart, sampled at the new
// server time, and the step's passes over the peer slots. No peer is
// connected, so the channels and SERVERPING are not in the figure.
#include <benchmark/benchmark.h>

#include "engine/core/state_codec.h"
#include "engine/net/net.h"
#include "engine/net/net_server.h"

namespace {

void BM_ServerStepFullEntityTable(benchmark::State& state)
{
    NetInit(NET_BASE_PORT, 0);
    NetServerClear(0);
    ServerSettings s = {};
    s.maxClients = NET_MAX_PEERS;
    NetServerStart(&s, nullptr);
    const int F = SCH_FLOAT;
    const int words[] = {F, F, F, F, F, F, SCH_ANGLES3, F, F, F};
    const float params[] = {
        -5000,  5000, 0.001f, -5000,  5000,  0.001f, -5000, 5000,   0.001f, -200, 200,    0.001f, -200, 200,
        0.001f, -200, 200,    0.001f, 0.01f, -50,    50,    0.001f, -50,    50,   0.001f, -50,    50,   0.001f,
    };
    NetServerSetStateSchema(nullptr, nullptr, words, params, 10);
    StateSchema schema;
    int unpacked = 0;
    SchBuild(&schema, nullptr, &unpacked, words, params, 10);
    for (int i = 0; i < NET_MAX_ENTITIES; ++i) {
        int key = 0;
        NetServerAllocEntity(&key, NET_FIRST_CLIENT_ID + i);
    }
    int64_t steps = 0;
    for (auto _ : state) {
        // Keep a state 15 ms ahead of the clock so that every sample blends.
        state.PauseTiming();
        const int ahead = NetServerGetTime() + 45;
        for (int key = 1; key <= NET_MAX_ENTITIES; ++key) {
            float v[12] = {};
            v[0] = static_cast<float>(ahead) * 0.01f + static_cast<float>(key);
            v[3] = 10;
            v[7] = static_cast<float>(key);
            NetEntityStoreState(&NetServerGetEntityByKey(key)->history, &schema, 1, 0, v, sizeof(v), ahead);
        }
        state.ResumeTiming();
        NetServerTick(NET_STEP_MS);
        ++steps;
    }
    state.SetItemsProcessed(steps);
    NetStopServer();
    NetShutdown();
}
BENCHMARK(BM_ServerStepFullEntityTable);

} // namespace
