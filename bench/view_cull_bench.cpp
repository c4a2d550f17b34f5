// One view's CPU work over 2,000 demo bikes: frustum build, box culling,
// LOD choice, node matrices, collection and both sorts of the draw list.
// The bikes stand along a 2 km line through the camera, a third behind it.
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// Loads the bikes and makes the view; the view's handle, or -1.
int SetUp(benchmark::State& state)
{
    MdlInit();
    ScnViewsInit();
    ScnCamerasInit();
    const std::string bike = std::string(MORVALE_BINARY_DIR) + "/generated/bikes/demo1000/chassis.hrc";
    constexpr int kCount = 2000;
    for (int i = 0; i < kCount; i++) {
        int h = 0;
        if (MdlCreateFromFileSimple(&h, bike.c_str(), nullptr, 0) != 0) {
            state.SkipWithError("build the modelgen_content target first");
            MdlShutdown();
            return -1;
        }
        // Rows of four, one metre apart across, 4 m along.
        MdlSetPosition(h, static_cast<float>(i % 4) * 2 - 3, 0, static_cast<float>(i / 4) * 4 - 660);
    }
    int v = 0, c = 0;
    ScnViewCreate(&v);
    ScnCameraCreate(&c);
    ScnViewSetCamera(v, c);
    ScnViewSetViewport(v, 0, 1, 0, 1, 0.5f, 1000);
    ScnCameraSetFov(c, 60);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 1.5f, 0, 0, 1, 0, 0, 0, 0, 1};
    ScnCameraSetMatrix(c, m);
    return v;
}

void BM_ViewCullCollectSort(benchmark::State& state)
{
    const int v = SetUp(state);
    if (v < 0)
        return;
    int listed = 0;
    for (auto _ : state) {
        const int n = MdlInstanceCount();
        for (int i = 0; i < n; i++) {
            ModelInstance* inst = MdlInstanceAt(i, nullptr);
            for (int l = 0; l < inst->lodCount; l++)
                inst->lods[l]->matricesDone = 0;
        }
        gViews[v].frustumBuilt = 0;
        ScnBuildFrustumAspect(&gViews[v], 16.0f / 9.0f);
        ScnClearDrawList();
        ScnCollectInstances(&gViews[v], 0, 0, 0, 0.0f);
        ScnSortDrawList();
        listed = gDrawList.count;
        benchmark::DoNotOptimize(gDrawList.chunks);
    }
    state.counters["chunks"] = listed;
    MdlShutdown();
    ScnFreeDrawList();
}
BENCHMARK(BM_ViewCullCollectSort)->Unit(benchmark::kMicrosecond);

// The two sorts alone, over the list that collection leaves.
void BM_ViewSortDrawList(benchmark::State& state)
{
    const int v = SetUp(state);
    if (v < 0)
        return;
    ScnBuildFrustumAspect(&gViews[v], 16.0f / 9.0f);
    ScnClearDrawList();
    ScnCollectInstances(&gViews[v], 0, 0, 0, 0.0f);
    std::vector<MeshChunk*> collected(gDrawList.chunks, gDrawList.chunks + gDrawList.count);
    for (auto _ : state) {
        std::copy(collected.begin(), collected.end(), gDrawList.chunks);
        ScnSortDrawList();
        benchmark::DoNotOptimize(gDrawList.chunks);
    }
    MdlShutdown();
    ScnFreeDrawList();
}
BENCHMARK(BM_ViewSortDrawList)->Unit(benchmark::kMicrosecond);

} // namespace
