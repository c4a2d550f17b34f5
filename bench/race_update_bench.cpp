// One 30 ms server frame of a running race of 50 entries on the demo
// circuit: the 50 position samples and RaceSrvUpdate, their track queries
// through EngineCall; the update alone; and every place's race gap. Riders
// lap at 60 m/s, spread round the lap, so crossings, flags and
// classification all take part.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/runtime/engine_dispatch.h"
#include "engine/physics/phys_track.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "game/race/race_classify.h"
#include "game/race/race_entries.h"
#include "game/race/race_session.h"
#include "game/race/race_timing.h"
#include "interface/engine_call.h"

namespace {

constexpr int kRiders = 50;
constexpr int kFrameMs = 30;

struct Bench {
    float length = 0;
    float at[kRiders] = {};
    int numbers[kRiders] = {};
    int time = 0;

    Bench()
    {
        const std::string folder = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/";
        PhyInit(2, nullptr);
        PhyWorldLoadTrack(2, (folder + "morvalepark.trp").c_str(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                          nullptr, 0, 0);
        ModStoreEngineCall(EngineCall);
        PhyTrackGetCentreLength(2, &length);
        RaceSrvInit(2, "morvalepark", length, (folder + "morvalepark.rdf").c_str(), nullptr);
        RaceSrvInitRaceWeekend("bench", 0, 0, 0, 0, 0, 1000, time, nullptr);
        for (int k = 0; k < kRiders; k++)
            RaceSrvAddEntry(&numbers[k], "Rider", "Demo", "Demo", "Superbike", nullptr, "", k + 1, k + 1);
        RaceSrvSkipToSession(RACE_SESSION_RACE, time);
        // Straight into the running race, riders spread round the lap.
        RaceSession& race = gRaceSrv.sessions[RACE_SESSION_RACE];
        race.state = RACE_PHASE_RUNNING;
        race.lengthMs = 0;
        race.clockMs = 0;
        for (int k = 0; k < kRiders; k++) {
            at[k] = 800 + length * static_cast<float>(k) / kRiders;
            gRaceSrv.entries[k].pos.noTimedLap = 0;
        }
        for (int i = 0; i < 2000; i++)
            Frame(true);
    }
    ~Bench()
    {
        RaceSrvClear();
        ModStoreEngineCall(nullptr);
        PhyShutdown();
    }
    void Samples()
    {
        for (int k = 0; k < kRiders; k++) {
            at[k] += 60.0f * kFrameMs / 1000;
            SurfaceContact front{}, rear{};
            PhyTrackLayerQuery(2, 0, at[k], 0, &front);
            PhyTrackLayerQuery(2, 0, at[k] - 1.4f, 0, &rear);
            const float wheels[6] = {front.x, front.height, front.z, rear.x, rear.height, rear.z};
            RaceSrvSetEntryPosition(numbers[k], 0, wheels, front.direction, 60, 0);
        }
    }
    void Frame(bool samples)
    {
        if (samples)
            Samples();
        time += kFrameMs;
        RaceSrvUpdate(kFrameMs, time);
    }
};

void BM_RaceFrame(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state)
        bench.Frame(true);
    state.counters["state"] = gRaceSrv.sessions[RACE_SESSION_RACE].state;
}
BENCHMARK(BM_RaceFrame)->Unit(benchmark::kMicrosecond);

void BM_RaceUpdateOnly(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench.Samples();
        state.ResumeTiming();
        bench.Frame(false);
    }
}
BENCHMARK(BM_RaceUpdateOnly)->Unit(benchmark::kMicrosecond);

// The race gap of every place to the leader, as the standings of the HUD,
// the pitboard, the plug-ins' positions and the live link ask each frame.
void BM_RaceGaps(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        const RaceSession& race = gRaceSrv.sessions[RACE_SESSION_RACE];
        for (int p = 1; p < gRaceSrv.entryCount; p++) {
            float gap = 0;
            int behind = 0;
            benchmark::DoNotOptimize(RaceSrvGetRaceGap(race.classification[p], RACE_SESSION_RACE, 0, &gap, &behind));
            benchmark::DoNotOptimize(gap + static_cast<float>(behind));
        }
    }
}
BENCHMARK(BM_RaceGaps)->Unit(benchmark::kMicrosecond);

} // namespace
