// One on-track frame of the track-side furniture: the lamps, clock board,
// position tower and live screens (TscUpdateBoards) and the flag posts
// (TscUpdateFlagPosts) over 100 marshal posts and 100 flag lights with a
// flagman, during a race with 20 entries. The engine is a counter that
// serves nothing but the centre line's length: the figure is the game
// side's. Allocations are counted through the C allocator.
#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>

#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/ontrack/tsc_furniture.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/track_scene.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

#include "bench/malloc_count.h"

namespace {

long gCalls;

int CountingCall(int opcode, ...)
{
    ++gCalls;
    if (opcode == EC_PHY_TRACK_GET_CENTRE_LENGTH) {
        va_list args;
        va_start(args, opcode);
        va_arg(args, int);
        *va_arg(args, float*) = 4000.0f;
        va_end(args);
    }
    return 0;
}

struct Bench {
    Bench()
    {
        ModStoreEngineCall(CountingCall);
        RaceCliInit(1, "bench", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_RACE_WEEKEND;
        header.practiceMinutes = header.qualifyMinutes = header.warmupMinutes = 10;
        header.raceLaps = 12;
        RaceCliSetHeader(&header);
        for (int n = 1; n <= 20; ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "Rider %d", n);
            RaceCliSetEntry(n, name, "demo", "D", "Superbike", 0);
        }
        RaceSessionInfo info = {};
        info.session = RACE_SESSION_RACE;
        info.state = RACE_PHASE_RUNNING;
        info.startTime = 1000;
        RaceCliOnSessionStart(&info);
        for (int i = 0; i < 20; ++i)
            EditSlot(i, [&](RiderSlot& s) {
                s.inUse = 1;
                s.bikePresent = 1;
                s.telemetry.free = 1;
                s.raceNumber = i + 1;
            });

        gTrackSceneState.sceneModel = 1;
        TscFurniture& f = gTscFurniture;
        for (int i = 0; i < TSC_LAMP_COUNT; ++i)
            f.lamps[i] = i + 1;
        TrackBoards& b = f.boards;
        b.clockMaterial = 10;
        b.clockStamp1 = 0;
        b.clockStamp2 = 1;
        b.clockStride1 = b.clockStride2 = 16;
        std::snprintf(b.clockSet1, sizeof b.clockSet1, "%s", "0123456789");
        std::snprintf(b.clockSet2, sizeof b.clockSet2, "%s", "|:L");
        b.towerMaterial = 11;
        b.towerStride = 16;
        b.towerSpacingY = 24;
        b.towerRows = 10;
        std::snprintf(b.towerSet, sizeof b.towerSet, "%s", "0123456789");
        f.flagman.present = 1;
        f.flagman.model = 2;
        f.flagman.post.direction[2] = 1.0f;
        f.marshalCount = TSC_MAX_MARSHALS;
        for (int i = 0; i < TSC_MAX_MARSHALS; ++i) {
            TscPost& p = f.marshals[i];
            p.trackPosition = 40.0f * static_cast<float>(i);
            p.position[2] = p.trackPosition;
            p.lateral = i % 2 ? 9.0f : -9.0f;
            p.position[0] = p.lateral;
            p.direction[2] = 1.0f;
            p.phase = 0.01f * static_cast<float>(i);
        }
        for (int j = 0; j < TSC_MARSHAL_MODELS; ++j) {
            f.marshalModels[j][0] = 100 + 2 * j;
            f.marshalModels[j][1] = 101 + 2 * j;
        }
        f.flagLightCount = TSC_MAX_FLAG_LIGHTS;
        for (int i = 0; i < TSC_MAX_FLAG_LIGHTS; ++i) {
            f.flagLights[i].material = 20 + i;
            f.flagLights[i].trackPosition = 40.0f * static_cast<float>(i) + 20.0f;
        }
    }
};

// A yellow flag: the rider sweeps along the track, so the window passes
// over a handful of posts and lights each frame.
void BM_TrackFurnitureFrame(benchmark::State& state)
{
    static Bench bench;
    int frame = 0;
    gCalls = 0;
    const long allocations = gAllocations;
    for (auto _ : state) {
        const float rider = static_cast<float>(frame % 4000);
        TscUpdateBoards();
        benchmark::DoNotOptimize(TscUpdateFlagPosts(rider, 1, 64, 0.03f * static_cast<float>(frame)));
        ++frame;
    }
    state.counters["engine_calls"] =
        benchmark::Counter(static_cast<double>(gCalls), benchmark::Counter::kAvgIterations);
    state.counters["allocations"] =
        benchmark::Counter(static_cast<double>(gAllocations - allocations), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_TrackFurnitureFrame);

} // namespace
