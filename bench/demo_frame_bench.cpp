// The demo frame at 1280 x 720 on the machine's GL (llvmpipe under Xvfb in
// CI): Morvale Park and the demo bike through op 62, finished on the GPU
// side before the clock stops. The frame has 33 ms to fit 30 frames a second.
// Argument 0 is the frame as shipped; 1 turns shadows off (render option
// word 10), which leaves out the views' shadow mask. Run it as the GL tests
// run, on a private display that does not reset when a client leaves:
//   scripts/bench_gl.sh build/<tree>/bench/demo_frame_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "interface/engine_call.h"
#include "tools/scenerender/scene_render.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace {

constexpr int kW = 1280, kH = 720;

// One window and scene for the whole run: the benchmark function is called
// again for each argument and each round of its iteration estimate, and every
// new window is one more chance for a loaded Xvfb to refuse it.
struct DemoScene {
    int open = 0;
    int built = 0;
    SrScene scene{};
    std::string error;
    DemoScene()
    {
        // A display still starting, or resetting after a probing client
        // left, refuses the window for a moment: a few tries, each waiting
        // longer, before the run is given up.
        for (int attempt = 0; attempt < 4 && !open; attempt++) {
            if (attempt > 0) {
                std::fprintf(stderr, "demo_frame_bench: no window yet; try %d of 4\n", attempt + 1);
                std::this_thread::sleep_for(std::chrono::milliseconds(500 << attempt));
            }
            open = SrOpen(kW, kH) == 0;
        }
        if (!open) {
            error = "no window with a GL context (run under scripts/bench_gl.sh)";
            return;
        }
        if (SrBuildDemoScene(std::string(MORVALE_BINARY_DIR) + "/generated", &scene, &error) == 0)
            built = 1;
    }
    ~DemoScene()
    {
        if (built)
            SrFreeScene(&scene);
        if (open)
            SrClose();
    }
};

DemoScene& Demo()
{
    static DemoScene demo;
    return demo;
}

void BM_DemoFrame1280x720(benchmark::State& state)
{
    const DemoScene& demo = Demo();
    if (!demo.built) {
        state.SkipWithError(demo.error.c_str());
        return;
    }
    int words[RENDER_OPTION_WORDS] = {};
    words[10] = static_cast<int>(state.range(0));
    EngGlSetRenderOptions(words);
    int t = 1000;
    SrRenderFrame(t);
    gGlProcs.glFinish();
    for (auto _ : state) {
        t += 16;
        SrRenderFrame(t);
        gGlProcs.glFinish();
    }
}

} // namespace

BENCHMARK(BM_DemoFrame1280x720)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
