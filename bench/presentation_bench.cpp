// One frame's update of 50 visual instances of the demo bike with its rider
// (outside set, sounds playing): RdrUpdate, pose and sounds, through
// EngineCall into the real engine's model and sound services, on OpenAL
// Soft's null backend and GL entries that do nothing (no frame is drawn).
// The telemetry is a pilot's ride round the demo circuit, recorded before
// the timing; the riders are spread along it. The circuit stays loaded, so
// the knees query the real track. Allocations are counted through the C
// allocator, which operator new uses too.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include "engine/audio/sound.h"
#include "engine/bike/bike_place.h"
#include "engine/bike/bike_telemetry.h"
#include "engine/physics/phys_world.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/presentation/bike_gfx.h"
#include "game/presentation/rdr_visual.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_tyres.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "tests/support/gl_noop.h"
#include "tools/pilot/pilot.h"

#include "bench/bike_bench.h"
// bike_bench.h replaces operator new itself.
#define MALLOC_COUNT_OWN_NEW
#include "bench/malloc_count.h"

namespace {

constexpr int kBikes = 50;
constexpr int kRideSteps = 15000; // 30 s of 2 ms steps
constexpr int kFrameSteps = 8;    // a drawn frame every 16 ms

const std::string kLine = std::string(MORVALE_BINARY_DIR) + "/generated/tracks/morvalepark/bestline.tl";

// The demo items' authored files with their generated models and sounds,
// in a folder of its own made the current one.
bool MakeDemoFolder(std::string* made)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/morvale_presentation_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return false;
    *made = tmpl;
    std::error_code ec;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"bikes/demo1000", "tyres/demo_slicks", "rider/riders/demo_racer",
                               "rider/helmets/demo_helmet", "rider/animations/demo_road", "effects/sounds"}) {
        fs::create_directories(folder, ec);
        fs::copy(std::string(MORVALE_SOURCE_DIR "/data/") + folder, folder, opts, ec);
        fs::copy(std::string(MORVALE_BINARY_DIR "/generated/") + folder, folder, opts, ec);
    }
    return fs::exists("bikes/demo1000/gfx.cfg");
}

template <typename T> void Add(CatArray<T>* list, const char* folder)
{
    T item = {};
    std::snprintf(item.folder, sizeof item.folder, "%s", folder);
    CatArrayAppend(list, item);
}

struct Bench {
    BikeGfx bikes[kBikes];
    std::vector<BikeTelemetry> ride;
    int frame = 0;
    bool ready = false;
    std::string folder;

    Bench()
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        GlUseNoopProcs();
        ModStoreEngineCall(EngineCall);
        if (!MakeDemoFolder(&folder) || SndLoad() != 0 || SndOpenDevice(0, 22050, 16, 32, 1) != 0)
            return;
        if (!Ride())
            return;
        Add(&gBikes, "demo1000");
        Add(&gTyres, "demo_slicks");
        Add(&gRiderModels, "demo_racer");
        Add(&gHelmets, "demo_helmet");
        Add(&gAnimations, "demo_road");
        for (BikeGfx& g : bikes) {
            BgfxCreateBike(&g, 0, nullptr, "demo_racer", "demo_helmet", nullptr, nullptr, "demo_road", BGFX_NO_COCKPIT);
            RdrStartSounds(&g, 0, 0);
        }
        ready = bikes[0].external.parts.riderLoaded && bikes[0].soundsPlaying;
    }

    // The pilot's ride from rest on the main straight, a frame's telemetry
    // every 16 ms.
    bool Ride()
    {
        const int id = BenchDemoBike(true);
        Pilot pilot;
        if (id == 0 || BikeRespawn(id, 0.0f, 120.0f, 0.0f, 0.0f) != 0 ||
            PilotStart(&pilot, 1, id, kLine.c_str(), PilotLimits{}) != 0)
            return false;
        for (int n = 0; n < kRideSteps; n++) {
            if (n % 15 == 0)
                PilotTick(&pilot);
            PhyWorldStep(1, 2);
            if (n % kFrameSteps == 0) {
                BikeTelemetry t;
                BikeGetTelemetry(id, &t, 0);
                ride.push_back(t);
            }
        }
        PilotStop(&pilot);
        return !ride.empty();
    }

    ~Bench()
    {
        for (BikeGfx& g : bikes)
            RdrFree(&g);
        SndUnload();
        ModStoreEngineCall(nullptr);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    void Frame()
    {
        ++frame;
        const int n = static_cast<int>(ride.size());
        for (int b = 0; b < kBikes; b++) {
            const BikeTelemetry* t = &ride[(frame + b * (n / kBikes)) % n];
            RdrUpdate(&bikes[b], t, 0, nullptr, 0, 0);
            RdrUpdateSounds(&bikes[b], t, 0);
        }
    }
};

void BM_PresentationFrame(benchmark::State& state)
{
    static Bench bench;
    if (!bench.ready) {
        state.SkipWithError("demo content or the null sound device missing");
        return;
    }
    // The first frames make what is made once.
    for (int i = 0; i < 3; i++)
        bench.Frame();
    const long before = gAllocations;
    long frames = 0;
    for (auto _ : state) {
        bench.Frame();
        ++frames;
    }
    state.counters["allocs/frame"] = double(gAllocations - before) / double(frames ? frames : 1);
}
BENCHMARK(BM_PresentationFrame)->Unit(benchmark::kMillisecond);

} // namespace
