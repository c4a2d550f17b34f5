// One frame of the on-track HUD: HudDraw of the default dash style with
// every element on (dial with ticks, numbers and needle, gear, speed, lap
// texts, water temperature with its lamp, the electronics page, shift lights
// and lamps), through EngineCall into the GUI's 2D drawing on a real window
// (run through scripts/bench_gl.sh). No glFinish in the clock: the figure is
// the CPU's. The counter "allocs" is what the frames allocated (it must stay
// 0); allocations are counted through the C allocator. HudDraw runs with the
// GUI's 2D primitives gathered, as inside the GUI's frame, and each frame is
// flushed to the driver as a swap would.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/gui/drw_prim.h"
#include "engine/gui/fnt_font.h"
#include "engine/gui/spr_sprite.h"
#include "engine/platform/plat_window.h"
#include "engine/render/dsp_display.h"
#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/multiplayer/cli_client.h"
#include "tests/support/rider_slots.h"
#include "game/ontrack/hud.h"
#include "game/shell/cat_bikes.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "tests/support/gl_noop.h"

#include "bench/malloc_count.h"

namespace {

int gWindow;

int CreateWindow(int width, int height, int, int* cw, int* ch, const DspRect*)
{
    PlatWindowDesc d{};
    d.title = "hud bench";
    d.width = width;
    d.height = height;
    gWindow = PlatWindowCreate(&d);
    if (gWindow)
        PlatWindowGetClientSize(gWindow, cw, ch);
    return gWindow;
}

void DestroyWindow()
{
    PlatWindowDestroy(gWindow);
    gWindow = 0;
}

// The dash style and the demo bike's hud.cfg, authored and generated, in a
// folder of its own made the current one.
bool MakeFolder(std::string* made)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/morvale_hud_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return false;
    *made = tmpl;
    std::error_code ec;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"misc/dashes/default", "bikes/demo1000"}) {
        fs::create_directories(folder, ec);
        fs::copy(std::string(MORVALE_SOURCE_DIR "/data/") + folder, folder, opts, ec);
        fs::copy(std::string(MORVALE_BINARY_DIR "/generated/") + folder, folder, opts, ec);
    }
    return fs::exists("misc/dashes/default/dash.fnt") && fs::exists("misc/dashes/default/tick.tga");
}

// window 1: on a real window; 0: GL on no-op functions, the game side and
// the GUI's own work without the driver's.
void RunFrames(benchmark::State& state, bool window)
{
    std::string folder;
    if (!MakeFolder(&folder)) {
        state.SkipWithError("build the fontgen_hud and modelgen_content targets");
        return;
    }
    GlRendererInit(nullptr);
    if (!window)
        GlUseNoopProcs();
    FntInit();
    SprInit();
    if (window &&
        (DspInit(0, "") != 0 || DspCreateWindow(1280, 720, 32, WINDOW_MODE_WINDOWED, 0, 0, CreateWindow) != 0)) {
        state.SkipWithError("no window: run through scripts/bench_gl.sh");
        return;
    }
    ModStoreEngineCall(EngineCall);
    BikeInfo bike = {};
    std::snprintf(bike.folder, sizeof bike.folder, "%s", "demo1000");
    CatArrayAppend(&gBikes, bike);
    CliClearSlots();
    gLocalRiderSlot = 1;
    EditSlot(0, [](RiderSlot& s) {
        s.inUse = 1;
        std::snprintf(s.bikeId, sizeof s.bikeId, "%s", "demo1000");
    });
    HudBuildDashList();
    if (HudLoad() != 0 || gHud.container == 0) {
        state.SkipWithError("the demo bike's HUD did not load");
        return;
    }
    // Every element on: shift point passed (the lights flash), neutral,
    // overheating, a lap done. No physics bike answers the gear count here:
    // it counts as geared, so the neutral lamp shows.
    gHud.noGears = 0;
    BikeTelemetry s{};
    s.engineSpeed = 13200.0f / 60.0f;
    s.speed = 61.0f;
    s.waterTemperature = 110.0f;
    s.ecuPage = 0;
    std::memcpy(s.engineMapShortName, "M2", 3);
    s.pitLimiterOn = 1;
    DashboardData d{};
    d.laps = 7;
    d.lastLap = 93.12f;
    d.bestLap = 92.5f;
    HudDraw(&s, &d); // textures uploaded before the clock
    const long before = gAllocations;
    for (auto _ : state) {
        d.clock += 16;
        // As in the GUI's frame: the primitives gathered, drawn at its end.
        const int was = DrwBatchSet(1);
        HudDraw(&s, &d);
        DrwBatchSet(was);
        // A frame ends in a swap, which hands llvmpipe its scene; without one
        // the scene grows over thousands of frames and the growing of its
        // bins (copies, page faults) is most of the figure. Not a finish.
        gGlProcs.glFlush();
    }
    state.counters["allocs"] = static_cast<double>(gAllocations - before);
    HudFree();
    HudFreeDashList();
    CliClearSlots();
    CatArrayFree(&gBikes);
    ModStoreEngineCall(nullptr);
    if (window)
        DspDestroyWindow(DestroyWindow);
    FntShutdown();
    SprShutdown();
    GlRendererShutdown();
    std::filesystem::remove_all(folder);
}
void BM_HudDrawDefaultStyle(benchmark::State& state)
{
    RunFrames(state, true);
}
BENCHMARK(BM_HudDrawDefaultStyle)->Unit(benchmark::kMicrosecond);

void BM_HudDrawDefaultStyleNoGl(benchmark::State& state)
{
    RunFrames(state, false);
}
BENCHMARK(BM_HudDrawDefaultStyleNoGl)->Unit(benchmark::kMicrosecond);

} // namespace
