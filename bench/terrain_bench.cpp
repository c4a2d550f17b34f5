// The demo terrain's work for one view in a frame: reset, level choice over
// the quadtree with the view's frustum, and preparation of the patches. The
// camera stands still over the start straight, so after the first frame no
// slot is refilled: what is left is the per-frame cost of the choice.
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_terrain.h"
#include "engine/scene/mdl_texture.h"
#include "engine/scene/scn_cull.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void BM_TerrainLevelsOneView(benchmark::State& state)
{
    MdlInit();
    ScnViewsInit();
    ScnCamerasInit();
    const std::string map = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/morvalepark.map";
    int h = 0;
    ModelInstance* inst = nullptr;
    if (MdlCreateFromFileSimple(&h, map.c_str(), nullptr, 0) != 0 || !(inst = MdlFindInstance(h)) || !inst->terrain) {
        state.SkipWithError("build the modelgen_content target first");
        MdlShutdown();
        return;
    }
    TrackTerrain* t = inst->terrain;
    int v = 0, c = 0;
    ScnViewCreate(&v);
    ScnCameraCreate(&c);
    ScnViewSetCamera(v, c);
    ScnViewSetViewport(v, 0, 1, 0, 1, 0.5f, 3000);
    ScnCameraSetFov(c, 60);
    const float m[16] = {1, 0, 0, 0, 0, 1, 0, 1.5f, 0, 0, 1, 300, 0, 0, 0, 1};
    ScnCameraSetMatrix(c, m);
    gViews[v].frustumBuilt = 0;
    ScnBuildFrustumAspect(&gViews[v], 16.0f / 9.0f);
    MdlTerrainResetLod(t);
    MdlTerrainSelectLod(t, inst, &gViews[v], 0);
    MdlTerrainPreparePatches(t);
    const int fills = t->fills;
    for (auto _ : state) {
        MdlTerrainResetLod(t);
        MdlTerrainSelectLod(t, inst, &gViews[v], 0);
        MdlTerrainPreparePatches(t);
        benchmark::DoNotOptimize(t->slots);
    }
    int needed = 0;
    for (int i = 0; i < t->patchCount; i++)
        needed += t->patches[i].needed;
    state.counters["patches"] = t->patchCount;
    state.counters["in_view"] = needed;
    state.counters["refills"] = t->fills - fills;
    MdlShutdown();
}
BENCHMARK(BM_TerrainLevelsOneView)->Unit(benchmark::kMicrosecond);

} // namespace
