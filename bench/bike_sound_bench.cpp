// One frame's sound update of 50 demo bikes: each bike's engine and
// transmission blocks, the brake set of both wheels and the tyre pairs of
// all eight surfaces (one active per wheel, the rest stopped), then the
// rider's wind once, through EngineCall into the real sound services on
// OpenAL Soft's null backend. Allocations are counted through the C
// allocator, which operator new uses too.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/audio/sound.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/presentation/bike_gfx.h"
#include "game/presentation/bsnd_samples.h"
#include "interface/bike_telemetry_uses.h"
#include "interface/bike_records.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

#include "bench/malloc_count.h"

namespace {

// Sizes both record arrays and the loops over them, so a measured frame time covers all fifty
// bikes together, not one.
constexpr int kBikes = 50;

// The demo bike's authored files with its generated recordings beside them,
// in a folder of its own made the current one.
bool MakeDemoFolder(std::string* made)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/morvale_bike_sound_XXXXXX";
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array. The
    // new folder becomes the current one because the copies below and the later loads use relative
    // paths.
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return false;
    *made = tmpl;
    // With an error code passed in, a failed copy does not throw. The existence test at the end
    // decides whether the folder is usable.
    std::error_code ec;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"bikes/demo1000", "effects/sounds"}) {
        // Authored files go in first and generated ones second, so a generated file replaces an
        // authored one of the same name.
        fs::create_directories(folder, ec);
        fs::copy(std::string(MORVALE_SOURCE_DIR "/data/") + folder, folder, opts, ec);
        fs::copy(std::string(MORVALE_BINARY_DIR "/generated/") + folder, folder, opts, ec);
    }
    fs::create_directories("misc", ec);
    fs::copy(MORVALE_SOURCE_DIR "/data/misc/view.cfg", "misc/view.cfg", opts, ec);
    return fs::exists("bikes/demo1000/engine_idle.wav");
}

// The loaded bikes, their telemetry and the wind, shared by both benchmarks. ready stays false
// unless every loading step got through, and the benchmarks then skip instead of timing silence.
struct Bench {
    BikeGfx bikes[kBikes];
    BikeTelemetry tel[kBikes];
    WindSound wind = {};
    int frame = 0;
    bool ready = false;
    std::string folder;

    Bench()
    {
        // Has to be set before the device opens, since OpenAL Soft picks its backend from this
        // variable. The null backend needs no sound hardware.
        setenv("ALSOFT_DRIVERS", "null", 1);
        ModStoreEngineCall(EngineCall);
        if (!MakeDemoFolder(&folder) || SndLoad() != 0 || SndOpenDevice(0, 22050, 16, 32, 1) != 0)
            return;
        for (int b = 0; b < kBikes; b++) {
            // Telemetry and graphics records start as zeros, so a telemetry field that Frame does
            // not write keeps a defined value.
            std::memset(&bikes[b], 0, sizeof bikes[b]);
            BsndLoadBikeSfx(&bikes[b], "bikes\\demo1000", BGFX_NO_COCKPIT);
            std::memset(&tel[b], 0, sizeof tel[b]);
            // Steps of five hit elements 0, 5, 10 and 15, the diagonal of a 4x4 matrix, which
            // makes the pose an identity. Frame later writes the position into elements 3 and 11.
            for (int i = 0; i < 4; i++)
                tel[b].chassisPose[i * 5] = 1;
        }
        int view = 0;
        if (EngCfgOpen(&view, "misc\\view.cfg") == 0) {
            BsndLoadWind(view, &wind, "aerodynamic");
            EngCfgClose(view);
        }
        // The first bike stands for all fifty, as they load the same folder. If view.cfg did not
        // open, the wind has no layers and this is false too.
        ready = bikes[0].engineSound.layer0Count > 0 && wind.layer0Count > 0;
    }

    ~Bench()
    {
        SndUnload();
        ModStoreEngineCall(nullptr);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    // The riders spread along a straight, revving and braking by turns.
    void Frame()
    {
        ++frame;
        for (int b = 0; b < kBikes; b++) {
            BikeTelemetry& t = tel[b];
            BikeGfx& g = bikes[b];
            // Runs from 0 to 0.995 over 200 frames, with each bike 7 frames ahead of the one
            // before. In frame 1, bike 30 is at (1 + 210) % 200 = 11, so its phase is 0.055. The
            // offset keeps the bikes from all being at the same engine speed at once.
            const float phase = float((frame + b * 7) % 200) / 200.0f;
            t.chassisPose[3] = float(b * 12);
            t.chassisPose[11] = std::fmod(frame * 1.5f, 2000.0f);
            t.velocity[2] = 20 + 50 * phase;
            t.speed = t.velocity[2];
            t.engineSpeed = 30 + 200 * phase;
            t.engineThrottle = phase;
            // On for the last 9 frames of each 200, since 190 / 200 is not above 0.95.
            t.engineLimiter = phase > 0.95f ? 1.0f : 0.0f;
            t.drivelineSpeeds[2] = 100 * phase;
            t.outputShaftTorque = 300 * phase;
            // Runs opposite to the throttle, so while some bikes accelerate others brake and both
            // kinds of sound get work in the same frame.
            t.frontBrakeInput = 1 - phase;
            for (int w = 0; w < 2; w++) {
                BikeTelemetryWheel& wh = t.wheels[w];
                // Spin matches the road speed at the 0.3 radius set below: at phase 0, 20 / 0.3 is
                // about 66.7 rad/s. Slip comes only from the ratio fields.
                wh.spin = t.speed / 0.3f;
                wh.loadedRadius = 0.3f;
                wh.longitudinalRatio = 0.5f * phase;
                wh.lateralRatio = 0.3f;
                wh.loadRatio = 1;
                wh.contactPoint[2] = t.chassisPose[11];
            }

            BsndUpdateBikeSound(&g.engineSound, &t, TelEngineRps(&t) * 60, TelEngineThrottle(&t), TelLimiterLevel(&t),
                                TelPitLimiterLevel(&t), TelLaunchLevel(&t), 1);
            BsndPlayBikeSound(&g.engineSound);
            const float blend = BsndTransmissionBlend(TelTransmissionTorque(&t), g.torqueMin, g.torqueMax);
            // Same update as for the engine, but the torque blend takes the throttle's place and
            // the limiter, pit limiter and launch levels are zero.
            BsndUpdateBikeSound(&g.transmissionSound, &t, TelGearboxRps(&t) * 60, blend, 0, 0, 0, 1);
            BsndPlayBikeSound(&g.transmissionSound);
            for (int w = 0; w < 2; w++) {
                const BikeTelemetryWheel* wh = &t.wheels[w];
                // Radians per second become revolutions per second, then a share of the brake
                // set's top speed, held to 0 to 1 on the next line. A spin of 66.7 rad/s is about
                // 10.6 revolutions per second.
                float level = TelWheelSpin(wh) / 6.2831853f / g.brakeMaxRps;
                level = level < 0 ? 0 : level > 1 ? 1 : level;
                const float centre[3] = {wh->pose[3], wh->pose[7], wh->pose[11]};
                BsndMixSampleSet(g.brakeSampleCount, g.brakeSet, g.brakeSources[w], level, centre,
                                 TelContactVelocity(wh), TelFrontBrake(&t), 1);
                BsndPlaySources(g.brakeSampleCount, g.brakeSources[w]);
            }
            // Cleared for every surface first, so just the pair chosen below is active. Bikes take
            // surfaces 0, 2, 4 and 6 by turns; bike 5 gets surface 2. The stopped pairs are still
            // updated and so count in the time.
            for (int s = 0; s < BSND_SURFACES; s++)
                g.tyre[s].active[0] = g.tyre[s].active[1] = 0;
            g.tyre[(b % 4) * 2].active[0] = 1;
            g.tyre[(b % 4) * 2].active[1] = 1;
            for (int s = 0; s < BSND_SURFACES; s++)
                BsndUpdateTyreSounds(&g.tyre[s], &t);
        }
        BsndUpdateWind(&wind, &tel[0], 1);
        BsndPlayWind(&wind);
    }
};

// Built on the first call and kept until the program exits, so files load once, outside the timed
// loops. The frame count and the sound state carry on from one run to the next.
Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void BM_BikeSoundFrame50(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("no sound library or no generated demo sounds");
        return;
    }
    // Fifty untimed frames come first, so that whatever is set up on first use stays out of the
    // time and the allocation count.
    for (int i = 0; i < 50; ++i)
        bench.Frame();
    const long before = gAllocations;
    for (auto _ : state)
        bench.Frame();
    // An average over the timed frames, so one allocation in 1,000 frames shows as 0.001 rather
    // than vanishing.
    state.counters["allocations/frame"] =
        static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BikeSoundFrame50)->Unit(benchmark::kMicrosecond);

// The same with the engine's own sound frame after it, which ranks the
// voices for the device's sources.
void BM_BikeSoundFrame50WithEngineFrame(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("no sound library or no generated demo sounds");
        return;
    }
    const long before = gAllocations;
    for (auto _ : state) {
        bench.Frame();
        SndUpdate(16);
    }
    state.counters["allocations/frame"] =
        static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_BikeSoundFrame50WithEngineFrame)->Unit(benchmark::kMicrosecond);

} // namespace
