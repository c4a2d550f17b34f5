// The testing screen's frame: the whole draw event of its HUD dialog (force
// feedback, camera, visor, the demo bike's visual and sounds, boards, op 62,
// the HUD and the plug-ins' records) with the demo bike standing in its pit
// stall at Morvale Park, 1280 x 720, finished on the GPU side before the
// clock stops: 33 ms fits 30 frames a second. The game side alone (the same
// event with op 62 answered without rendering) has 1 ms. The program runs
// in this process from a folder laid out as an install, started with
// "-testing" and taken from the pit to the track. Run it on a display as the
// GL tests run:
//   scripts/bench_gl.sh build/<tree>/bench/ontrack_frame_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include "engine/gui/drw_prim.h"
#include "engine/platform/plat_time.h"
#include "engine/render/gl_procs.h"
#include "engine/runtime/engine_call.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "game/ontrack/osc_screens.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "interface/input_records.h"
#include "tests/support/game_binding.h"

#include "bench/without_render.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

uint32_t sNow = 1000;
uint32_t Clock()
{
    return sNow;
}
void Sleep(int ms)
{
    if (ms > 0)
        sNow += static_cast<uint32_t>(ms);
}

std::string TopScreen()
{
    const char* name = GamScreenTopName();
    return name ? name : "";
}

// One program for the whole run, on the track.
struct OnTrack {
    bool ready = false;
    bool started = false;
    std::string dir;
    std::string error;
    int lastTick = 0;
    bool Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            sNow += 30;
            if (SysLoopStep(&lastTick) != 0 || gQuitRequested)
                return false;
        }
        return true;
    }
    bool WaitScreen(const char* name, int frames)
    {
        for (int i = 0; i < frames && TopScreen() != name; ++i)
            if (!Step(1))
                return false;
        return TopScreen() == name;
    }
    OnTrack()
    {
        dir = "/tmp/ontrack_frame_bench_" + std::to_string(getpid());
        const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::create_directories(dir + "/profiles/Bench");
        fs::copy(MORVALE_SOURCE_DIR "/data", dir, opts);
        fs::copy(MORVALE_BINARY_DIR "/generated", dir, opts);
        std::ofstream(dir + "/profiles/Bench/profile.ini")
            << "[info]\nname=Bench\nrace_number=7\n[misc]\nskip_intro=1\n[guide]\nprofiles=1\nsettings=1\n"
            // llvmpipe's elliptical anisotropic filter spends minutes on one
            // frame of grazing road; a graphics card does it for nothing.
            << "[gfx]\nanisotropic=0\n";
        std::ofstream(dir + "/global.ini") << "[profile]\nlastprofile=Bench\n";
        if (chdir(dir.c_str()) != 0) {
            error = "no folder " + dir;
            return;
        }
        setenv("HOME", dir.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        BindGameModule(true);
        static std::string line = "-testing";
        SysSplitCommandLine(line.data());
        PlatSetClockHook(Clock, Sleep);
        if (SysInit() != 0) {
            error = std::string("no start: ") + SysStartFailure() + " (run under scripts/bench_gl.sh)";
            return;
        }
        started = true;
        lastTick = SysGetTimeMs();
        if (!WaitScreen("time_trial", 20000) || (GamScreenGoTo("mtrack", 1), !WaitScreen("mtrack", 30)) || !Step(30)) {
            error = "the testing screen was not reached";
            return;
        }
        ready = true;
    }
    ~OnTrack()
    {
        if (started)
            SysShutdown();
        PlatSetClockHook(nullptr, nullptr);
        std::error_code ec;
        fs::remove_all(dir, ec);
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
        gClientDrawTimeMs += 16;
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
        gClientDrawTimeMs += 16;
        const int was = DrwBatchSet(1);
        OscTestingHudProc(hud, GUI_MSG_DRAW, 0, "");
        DrwBatchSet(was);
    }
    gEngineCall = engine;
}

} // namespace

BENCHMARK(BM_TestingHudFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TestingHudFrameGameSide)->Unit(benchmark::kMicrosecond);
