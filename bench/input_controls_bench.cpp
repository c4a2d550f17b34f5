// The per-frame control update over a full table of keyboard controls with
// smoothing and shaping, and a bindings file of them read back.
#include "engine/input/inp_controls.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <unistd.h>

// Times the update of a full control table and the reading of a bindings file saved from one; each
// benchmark first has FillTable empty the shared table and rebuild it, so neither inherits the
// other's controls.
static void FillTable()
{
    for (int id = 1; id <= INP_MAX_CONTROLS; id++)
        InpDeleteControl(id);
    for (int i = 0; i < INP_MAX_CONTROLS; i++) {
        char name[32];
        std::snprintf(name, sizeof(name), "CTRL_%d", i);
        int id = 0;
        // Cycles through the kinds 1 to 4: i = 5 gives 2.
        const int kind = 1 + i % 4;
        InpCreateControl(&id, name, kind, 0);
        BindingDesc d{};
        d.source = INPUT_SOURCE_KEYBOARD;
        // Key numbers wrap at 256, so i = 255 binds keys 255 and 0.
        d.inputs[0].number = i % 256;
        d.inputs[1].number = (i + 1) % 256;
        InpSetControlDesc(id, &d);
        InpSetControlSmoothing(id, 1, 5, 7);
        InpSetControlDeadzone(id, 0.05f);
        InpSetControlLinearity(id, 0.5f);
    }
}

static void BM_UpdateControls(benchmark::State& state)
{
    FillTable();
    for (auto _ : state)
        InpUpdateControls(0.01f, 0);
    // Counts controls, not calls, so the reported rate is controls updated per second.
    state.SetItemsProcessed(state.iterations() * INP_MAX_CONTROLS);
}
BENCHMARK(BM_UpdateControls);

static void BM_LoadBindings(benchmark::State& state)
{
    FillTable();
    const std::string path = "/tmp/morvale_bench_controls_" + std::to_string(getpid()) + ".txt";
    InpSaveBindings(path.c_str());
    for (auto _ : state)
        InpLoadBindings(path.c_str());
    std::remove(path.c_str());
}
BENCHMARK(BM_LoadBindings);
