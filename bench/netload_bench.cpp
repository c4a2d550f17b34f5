// The game server under the load harness's bots: the cost of one server
// network step with 50 entered riders each sending CLIENT_DATA every step,
// and what one client receives among 24 riders at each rate preset.
#include <benchmark/benchmark.h>

#include "engine/net/net_client.h"
#include "tools/netload/netload.h"

namespace {

// Frames until every bot is in the world (bounded).
void JoinAll(int bots)
{
    for (int f = 0; f < 1000; ++f) {
        int in = 0;
        for (int i = 0; i < bots; ++i)
            in += NetloadBotClient(i)->state == NET_CLIENT_IN_WORLD;
        if (in == bots)
            return;
        NetloadFrame();
    }
}

void BM_ServerStepFiftyRiders(benchmark::State& state)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 50;
    o.maxClients = 50;
    NetloadReport r;
    if (NetloadBegin(&o, &r) != 0) {
        state.SkipWithError("the server did not start");
        return;
    }
    JoinAll(o.bots);
    // The stand-in's numbered stream is the harness's own check, not load a
    // race puts on the step.
    NetloadServerSetStream(0);
    // The step's CPU time on its core: the bots share the machine with it.
    for (auto _ : state) {
        NetloadFrame();
        state.SetIterationTime(NetloadLastStepCpuMs() / 1000.0);
    }
    NetloadEnd();
    state.counters["admitted"] = r.admitted;
}
BENCHMARK(BM_ServerStepFiftyRiders)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Rate 0 is LAN (unlimited); 128 is the preset of server.ini's default and
// of a fresh profile.
void BM_ClientBytesAmongTwentyFour(benchmark::State& state)
{
    NetloadOptions o;
    NetloadDefaults(&o);
    o.bots = 24;
    o.rate = static_cast<int>(state.range(0));
    NetloadReport r;
    for (auto _ : state) {
        if (NetloadBegin(&o, &r) != 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        JoinAll(o.bots);
        NetloadMeasureFromHere();
        for (int f = 0; f < 330; ++f)
            NetloadFrame();
        NetloadEnd();
    }
    state.counters["rx_bytes_per_s"] = r.inPerClient;
    state.counters["tx_bytes_per_s"] = r.outPerClient;
    state.counters["update_ratio"] = r.updateRatio;
    state.counters["largest_datagram"] = r.largestDatagram;
}
BENCHMARK(BM_ClientBytesAmongTwentyFour)
    ->Arg(56)
    ->Arg(64)
    ->Arg(128)
    ->Arg(192)
    ->Arg(384)
    ->Arg(0)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
