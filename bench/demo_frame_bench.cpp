// The demo frame at 1280 x 720 on the machine's GL (llvmpipe under Xvfb in
// CI): Morvale Park and the demo bike through op 62, finished on the GPU
// side before the clock stops. The frame has 33 ms to fit 30 frames a second.
// Argument 0 is the frame as shipped; 1 turns shadows off (render option
// word 10), which leaves out the views' shadow mask. Run under xvfb-run.
#include <benchmark/benchmark.h>

#include "engine/render/gl_front.h"
#include "engine/render/gl_procs.h"
#include "interface/engine_call.h"
#include "tools/scenerender/scene_render.h"

#include <string>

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
        if (SrOpen(kW, kH) != 0) {
            error = "no window with a GL context (run under xvfb-run)";
            return;
        }
        open = 1;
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
