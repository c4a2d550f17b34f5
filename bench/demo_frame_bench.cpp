// The demo frame at 1280 x 720 on the machine's GL (llvmpipe under Xvfb in
// CI): Morvale Park and the demo bike through op 62, finished on the GPU
// side before the clock stops. The frame has 33 ms to fit 30 frames a second.
// Run under xvfb-run.
#include <benchmark/benchmark.h>

#include "engine/render/gl_procs.h"
#include "tools/scenerender/scene_render.h"

#include <string>

static void BM_DemoFrame1280x720(benchmark::State& state)
{
    constexpr int kW = 1280, kH = 720;
    if (SrOpen(kW, kH) != 0) {
        state.SkipWithError("no window with a GL context (run under xvfb-run)");
        return;
    }
    SrScene scene;
    std::string error;
    if (SrBuildDemoScene(std::string(MORVALE_BINARY_DIR) + "/generated", &scene, &error) != 0) {
        SrClose();
        state.SkipWithError(error.c_str());
        return;
    }
    int t = 1000;
    SrRenderFrame(t);
    gGlProcs.glFinish();
    for (auto _ : state) {
        t += 16;
        SrRenderFrame(t);
        gGlProcs.glFinish();
    }
    SrFreeScene(&scene);
    SrClose();
}
BENCHMARK(BM_DemoFrame1280x720)->Unit(benchmark::kMillisecond)->UseRealTime();
