// The testing screen's frame: the whole draw event of its HUD dialog (force
// feedback, camera, visor, the demo bike's visual and sounds, boards, op 62,
// the HUD and the plug-ins' records) with the demo bike standing in its pit
// stall at Morvale Park, 1280 x 720, finished on the GPU side before the
// clock stops: 33 ms fits 30 frames a second. The game side alone (the same
// event with op 62 answered without rendering) has 1 ms. The program runs
// in this process from a folder laid out as an install, started with
// "-testing" and taken from the pit to the track. Run it on a display and
// with the game's port of its own, as the GL tests run:
//   tests/scripts/own_netns.sh scripts/bench_gl.sh build/<tree>/bench/ontrack_frame_bench [flags]
#include <benchmark/benchmark.h>

#include "engine/gui/drw_prim.h"
#include "engine/render/gl_procs.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/ontrack/osc_screens.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/input_records.h"

#include "bench/installed_program.h"

#include "bench/without_render.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using bench_program::InstalledProgram;

// One program for the whole run, on the testing screen.
struct OnTrack : InstalledProgram {
    OnTrack()
    {
        if (!Start("ontrack_frame_bench", "-testing", "time_trial"))
            return;
        if ((GamScreenGoTo("mtrack", 1), !WaitScreen("mtrack", 30)) || !Step(30)) {
            error = "the testing screen was not reached";
            return;
        }
        ready = true;
    }
};

OnTrack& Program()
{
    static OnTrack program;
    return program;
}

void BM_TestingHudFrame1280x720(benchmark::State& state)
{
    OnTrack& p = Program();
    if (!p.ready) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const int hud = gOscTesting.hudDialog;
    for (auto _ : state) {
        gGameClocks.clientDrawTimeMs += 16;
        // Inside the GUI's frame, which gathers the 2D primitives.
        const int was = DrwBatchSet(1);
        OscTestingHudProc(hud, GUI_MSG_DRAW, 0, "");
        DrwBatchSet(was);
        gGlProcs.glFinish();
    }
}

void BM_TestingHudFrameGameSide(benchmark::State& state)
{
    OnTrack& p = Program();
    if (!p.ready) {
        state.SkipWithError(p.error.c_str());
        return;
    }
    const int hud = gOscTesting.hudDialog;
    const EngineCallFn engine = gEngineCall;
    gEngineCall = WithoutRender;
    for (auto _ : state) {
        gGameClocks.clientDrawTimeMs += 16;
        const int was = DrwBatchSet(1);
        OscTestingHudProc(hud, GUI_MSG_DRAW, 0, "");
        DrwBatchSet(was);
    }
    gEngineCall = engine;
}

} // namespace

BENCHMARK(BM_TestingHudFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestingHudFrameGameSide)->Unit(benchmark::kMicrosecond);
