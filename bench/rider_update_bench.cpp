// One near rider's update as the frame render runs it: the demo rider with
// four playing animation tracks, six inverse-kinematics attachments at full
// detail (hands on the grips, feet on the pegs, head and chest aimed ahead),
// the node passes and the skinning with its upload into the level's own
// buffer (client arrays: the copy is the upload's CPU work).
#include "engine/scene/mdl_animation.h"
#include "engine/scene/mdl_ik.h"
#include "engine/scene/mdl_instance.h"
#include "engine/scene/mdl_nodes.h"
#include "engine/scene/mdl_texture.h"
#include "tests/engine/scene/rider_fixture.h"
#include "tests/support/gl_noop.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

const std::string kGen = std::string(MORVALE_BINARY_DIR) + "/generated/";

void BM_NearRiderUpdate(benchmark::State& state)
{
    GlUseNoopProcs();
    gGlCaps = GlCaps{};
    MdlInit();
    riderfix::RiderOnBike r;
    if (riderfix::Seat(&r, kGen) != 0) {
        state.SkipWithError("build the modelgen_content target first");
        return;
    }
    const float origin[3] = {0, 0, 0};
    riderfix::Pose(r, origin, 0, 20, 0.55f);
    // Three more tracks playing beside the lean.
    int anims[4] = {r.lean};
    const char* names[3] = {"headlean", "Throttle", "Front Brake"};
    for (int i = 0; i < 3; i++) {
        MdlFindAnimation(r.rider, &anims[i + 1], names[i]);
        MdlAnimSetState(r.rider, anims[i + 1], 1);
        MdlAnimSetValue(r.rider, anims[i + 1], 1);
        MdlAnimSetSlot(r.rider, anims[i + 1], i == 0 ? 0 : 1);
    }
    // Feet on the pegs, the helmet and the chest aimed down the road.
    const Vec3 tip = {0, 0, 0}, ahead = {0, 0, 1};
    const char* chains[4][3] = {{"l_foot", "l_shin", "l_thigh"},
                                {"r_foot", "r_shin", "r_thigh"},
                                {"helmet", "neck", "chest"},
                                {"chest", "spine", "pelvis"}};
    const Vec3 targets[4] = {{0.16f, 0.34f, 0.32f}, {-0.16f, 0.34f, 0.32f}, {0, 1.4f, 3}, {0, 1.2f, 2}};
    for (int i = 0; i < 4; i++) {
        int a = 0;
        MdlAddAttachment(r.rider, &a, chains[i][0], i < 2 ? &tip : &ahead, nullptr, chains[i][1], chains[i][2]);
        MdlSetAttachment(r.rider, a, IK_POINT, &targets[i], &tip, nullptr, 0.1f);
    }
    ModelInstance* inst = MdlFindInstance(r.rider);
    if (inst->attachCount != 6) {
        state.SkipWithError("the rider lacks a chain");
        return;
    }
    inst->ikFar = 0;
    float t = 0;
    for (auto _ : state) {
        t += 0.01f;
        for (int i = 0; i < 4; i++)
            MdlAnimSetPosition(r.rider, anims[i], 0.5f + 0.4f * static_cast<float>(i % 2 ? 1 : -1) * (t - int(t)));
        for (int n = 0; n < inst->lodCount; n++)
            inst->lods[n]->matricesDone = inst->lods[n]->skinnedDone = 0;
        MdlUpdateInstance(inst);
        MdlSkinVertices(inst, 0);
        benchmark::DoNotOptimize(inst->lods[0]->mesh->skinPositions[0]);
    }
    MdlShutdown();
    GlDropNoopProcs();
}
BENCHMARK(BM_NearRiderUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
