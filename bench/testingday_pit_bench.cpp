// The testing-day pit's result views: one draw of the classification, the
// lap analysis and the ideal laps with 50 entries, one of them with 30 laps,
// over a client race copy filled by the race model. The game side reaches
// the real GUI list services through EngineCall over the generated kit; no
// frame is drawn. Budget: 0.5 ms a draw on one core, no allocation after the
// first draw. "allocs" counts the process's allocations per draw (a Release
// build gives the figure: the sanitizers replace the allocator).
#include <benchmark/benchmark.h>

#include "engine/gui/gui.h"
#include "engine/gui/gui_state.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/menus/pit.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/race/race_client.h"
#include "game/race/race_event.h"
#include "game/race/race_timing.h"
#include "game/shell/dialogs.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "interface/input_records.h"

#include <string>

#include "bench/malloc_count.h"

namespace {

constexpr int kEntries = 50, kLaps = 30;

int Quiet(int, int, int, const char*)
{
    return 0;
}

// The kit loaded, the game's calls bound to the engine, and a testing day of
// 50 entries: the first rides 30 laps, every other one lap, some laps
// invalid, the even numbers present.
struct Day {
    bool ready = false;
    std::string error;
    Day()
    {
        GuiSetResourceHooks(GuiNoResources());
        if (GuiLoadUidef(MORVALE_BINARY_DIR "/generated/ui/ui.ui", "english", nullptr) != 0) {
            error = "the generated kit did not load";
            return;
        }
        ModStoreEngineCall(EngineCall);
        RaceCliInit(1, "morvalepark", 4000.0f);
        RaceEventHeader header = {};
        header.kind = RACE_KIND_TESTING_DAY;
        RaceCliSetHeader(&header);
        for (int i = 0; i < kEntries; ++i) {
            const std::string name = "Rider " + std::to_string(i + 1);
            RaceCliSetEntry(i + 1, name.c_str(), "Demo 1000 RR", "D1000", "Superbike", 0);
        }
        RaceSessionInfo info = {};
        info.session = RACE_SESSION_PRACTICE;
        info.state = RACE_PHASE_RUNNING;
        info.lengthMs = 3600000;
        info.startTime = 1000;
        RaceCliOnSessionStart(&info);
        float total[kEntries] = {};
        for (int lap = 0; lap < kLaps; ++lap)
            for (int i = 0; i < (lap == 0 ? kEntries : 1); ++i) {
                const float time = 40.0f + static_cast<float>((i * 7 + lap * 3) % 11) * 0.1f;
                const float splits[3] = {time * 0.25f, time * 0.5f, time * 0.75f};
                total[i] += time;
                RaceCliAddLap(i + 1, RACE_SESSION_PRACTICE, time, total[i], splits, 60.0f + static_cast<float>(i),
                              lap % 7 == 3 ? 1 : 0);
            }
        for (int i = 0; i < kEntries; i += 3)
            RaceCliSetEntryPosition(i + 1, RACE_SAMPLE_HOLD, nullptr, nullptr, 0, 0);
        RaceCliUpdate(1300000);
        CliClearSlots();
        for (int i = 0; i < kEntries && i < CLI_SLOTS; i += 2) {
            EditSlot(i, [&](RiderSlot& s) {
                s.inUse = 1;
                s.raceNumber = i + 1;
            });
            gClientList[i].inUse = 1;
            gClientList[i].slot = i + 1;
        }
        ready = true;
    }
};

Day& TheDay()
{
    static Day day;
    return day;
}

void Run(benchmark::State& state, const char* dialogName, DialogHandler proc)
{
    Day& day = TheDay();
    if (!day.ready) {
        state.SkipWithError(day.error.c_str());
        return;
    }
    int dialog = 0;
    if (GuiDialogOpen(&dialog, dialogName, Quiet) != 0) {
        state.SkipWithError("the dialog did not open");
        return;
    }
    gPitAnalysisEntry = 0;
    proc(dialog, GUI_MSG_DRAW, 0, "");
    const long before = gAllocations;
    for (auto _ : state)
        benchmark::DoNotOptimize(proc(dialog, GUI_MSG_DRAW, 0, ""));
    state.counters["allocs"] =
        benchmark::Counter(static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations()));
    GuiDialogClose(dialog);
}

void BM_TestingDayClassification(benchmark::State& state)
{
    Run(state, "idd_race_practice", PitTestingDayPracticeProc);
}
BENCHMARK(BM_TestingDayClassification)->Unit(benchmark::kMicrosecond);

void BM_TestingDayAnalysis(benchmark::State& state)
{
    Run(state, "idd_race_analysis", PitTestingDayAnalysisProc);
}
BENCHMARK(BM_TestingDayAnalysis)->Unit(benchmark::kMicrosecond);

void BM_TestingDayIdealLaps(benchmark::State& state)
{
    Run(state, "idd_race_ideallaptime", PitTestingDayIdealLapProc);
}
BENCHMARK(BM_TestingDayIdealLaps)->Unit(benchmark::kMicrosecond);

} // namespace
