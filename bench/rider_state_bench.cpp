// A rider state through the network road: telemetry packed into its image,
// quantised and unquantised by the rider schema, and unpacked with the
// geometry call going through the engine's dispatcher, as every client does
// for every remote rider each tick. Nothing here allocates.
#include <benchmark/benchmark.h>

#include <cstring>

#include "engine/core/rotation.h"
#include "engine/core/state_codec.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/multiplayer/sync_rider.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

namespace {

// Times a rider's state on its way through the network format, both as a full round trip and as
// the unpacking alone. Prepare fills one shared Road with the schema, a plausible riding pose and
// the remote bike model, and the benchmarks then work from it with buffers on their own stack.
struct Road {
    StateSchema schema;
    int packedSize = 0;
    BikeTelemetry telemetry{};
    BikeSetup setup = {};
    RemoteBikeState model{};
};

// Runs again for each benchmark call and writes the same values into the same static Road. The
// schema description has to be filled in first, because SchBuild takes its words, params and
// count.
Road& Prepare()
{
    static Road road;
    ModStoreEngineCall(EngineCall);
    const float lo[3] = {-800, -50, -800}, hi[3] = {800, 150, 800};
    int count = 0, words[SYNC_RIDER_FIELDS], unpacked = 0;
    float params[SYNC_RIDER_PARAMS];
    SyncInitRiderSchema(&count, words, params, lo, hi);
    SchBuild(&road.schema, &road.packedSize, &unpacked, words, params, count);
    BikeTelemetry& t = road.telemetry;
    Mat4 pose;
    Mat4FromEuler(&pose, 3.0f, 40.0f, -25.0f);
    // Elements 3, 7 and 11 hold the position; 120, 2 and -340 lie within the lo and hi bounds
    // given to the schema.
    pose.m[3] = 120.0f;
    pose.m[7] = 2.0f;
    pose.m[11] = -340.0f;
    std::memcpy(t.chassisPose, pose.m, sizeof pose.m);
    std::memcpy(t.frontSuspensionPose, pose.m, sizeof pose.m);
    std::memcpy(t.swingarmPose, pose.m, sizeof pose.m);
    Mat4RotateX(&pose, 33.0f);
    std::memcpy(t.wheels[0].pose, pose.m, sizeof pose.m);
    std::memcpy(t.wheels[1].pose, pose.m, sizeof pose.m);
    t.velocity[0] = 40.0f;
    t.velocity[2] = -12.0f;
    t.angularVelocity[1] = 0.4f;
    t.steerRatio = 0.1f;
    t.frontTravelRatio = 0.4f;
    t.rearTravelRatio = 0.3f;
    t.engineSpeed = 210.0f;
    t.throttleInput = 0.7f;
    t.gear = 4;
    t.gestureKind = 2;
    t.gesturePhase = 0.5f;
    t.riderLean = -0.3f;
    road.model.active = 1;
    // Copied after the telemetry is filled, so the model stands exactly where the rider's state
    // puts the chassis.
    std::memcpy(road.model.pose, t.chassisPose, sizeof road.model.pose);
    return road;
}

void BM_RiderStateRoundTrip(benchmark::State& state)
{
    Road& road = Prepare();
    uint8_t image[SYNC_RIDER_IMAGE_SIZE], decoded[SYNC_RIDER_IMAGE_SIZE], packed[128];
    BikeTelemetry out;
    for (auto _ : state) {
        int used = 0;
        SyncPackRiderState(image, &road.telemetry);
        SchEncode(&road.schema, &used, packed, image);
        // Decoding takes the byte count that encoding has just set, so the two must stay in this
        // order.
        SchDecode(&road.schema, decoded, packed, used);
        SyncUnpackRiderState(&out, decoded, 1, &road.setup, &road.model);
        benchmark::DoNotOptimize(out.speed);
    }
}
BENCHMARK(BM_RiderStateRoundTrip);

void BM_RiderStateUnpack(benchmark::State& state)
{
    Road& road = Prepare();
    uint8_t image[SYNC_RIDER_IMAGE_SIZE];
    // Packed once outside the loop and never quantised, so the gap between this time and the round
    // trip's is roughly the cost of packing, encoding and decoding.
    SyncPackRiderState(image, &road.telemetry);
    BikeTelemetry out;
    for (auto _ : state) {
        SyncUnpackRiderState(&out, image, 1, &road.setup, &road.model);
        benchmark::DoNotOptimize(out.speed);
    }
}
BENCHMARK(BM_RiderStateUnpack);

} // namespace
