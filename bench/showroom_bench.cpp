// The home screen's showroom, one frame on the game side: the reload test
// of the profile's seven choices and MenuShowroomUpdate (the ground under
// the bike and the rider, the standalone bike's geometry twice, the stands,
// the visual instance, the rider's matrix, the idle player and the camera)
// through EngineCall into the real bike, physics and scene services. The
// demo bike stands on its paddock stands over the showroom's floor with the
// demo rider idling beside it, as behind the main menu. The frame render
// (op 62) is answered without drawing and GL entries do nothing: what is
// measured is the game's share of the frame, 0.3 ms its budget.
// Allocations are counted through the C allocator, which operator new uses
// too; run a Release build for that figure.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/bike/bike_create.h"
#include "engine/physics/phys_world.h"
#include "game/menus/showroom.h"
#include "game/shell/cat_bikes.h"
#include "game/shell/cat_rider.h"
#include "game/shell/cat_stands.h"
#include "game/shell/cat_tyres.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"
#include "tests/support/gl_noop.h"

#include "bench/malloc_count.h"
#include "bench/without_render.h"

namespace {

namespace fs = std::filesystem;

// The demo items' authored files with their generated models, and the
// showroom's room, in a folder of its own made the current one.
bool MakeDemoFolder(std::string* made)
{
    char tmpl[] = "/tmp/morvale_showroom_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return false;
    *made = tmpl;
    std::error_code ec;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder :
         {"bikes/demo1000", "tyres/demo_slicks", "rider/riders/demo_racer", "rider/helmets/demo_helmet",
          "rider/animations/demo_road", "misc/stands/demo_stand", "misc/bg"}) {
        fs::create_directories(folder, ec);
        fs::copy(std::string(MORVALE_SOURCE_DIR "/data/") + folder, folder, opts, ec);
        fs::copy(std::string(MORVALE_BINARY_DIR "/generated/") + folder, folder, opts, ec);
    }
    return fs::exists("bikes/demo1000/gfx.cfg") && fs::exists("misc/bg/bg.trp") &&
           fs::exists("rider/animations/demo_road/stand.anm");
}

template <typename T> T* Add(CatArray<T>* list, const char* folder)
{
    T item = {};
    std::snprintf(item.folder, sizeof item.folder, "%s", folder);
    CatArrayAppend(list, item);
    return &list->items[list->count - 1];
}

struct Bench {
    bool ready = false;
    std::string folder;

    Bench()
    {
        GlUseNoopProcs();
        ModStoreEngineCall(WithoutRender);
        if (!MakeDemoFolder(&folder))
            return;
        PhyInit(2, nullptr);
        BikeRegisterModel();
        Add(&gBikes, "demo1000");
        Add(&gTyres, "demo_slicks");
        Add(&gRiderModels, "demo_racer");
        Add(&gHelmets, "demo_helmet");
        Add(&gAnimations, "demo_road");
        StandInfo* stand = Add(&gStands, "demo_stand");
        stand->type = 1;
        stand->height = 0.40f;
        stand->frontHeight = 0.62f;
        ProfileSettings& p = gProfileSettings;
        std::snprintf(p.bikeId, sizeof p.bikeId, "demo1000");
        std::snprintf(p.riderModel, sizeof p.riderModel, "demo_racer");
        std::snprintf(p.helmet, sizeof p.helmet, "demo_helmet");
        std::snprintf(p.ridingStyle, sizeof p.ridingStyle, "demo_road");
        gGameClocks.frameMs = 16;
        MenuShowroomLoad();
        MenuShowroomLoadBike(0);
        const ShowroomState& s = gShowroom;
        ready = s.standaloneBike && s.standIndex >= 0 && s.riderModel && s.animCount == 3 && s.trackLoaded;
    }

    ~Bench()
    {
        MenuShowroomUnload();
        ModStoreEngineCall(nullptr);
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }

    void Frame()
    {
        gGameClocks.runMs += gGameClocks.frameMs;
        MenuShowroomLoadBike(0);
        MenuShowroomUpdate();
    }
};

void BM_ShowroomFrame(benchmark::State& state)
{
    static Bench bench;
    if (!bench.ready) {
        state.SkipWithError("the demo content or the showroom's room is missing (build modelgen_content)");
        return;
    }
    // The first frames make what is made once; then a few idles' worth so
    // the player has blended at least once before the timing.
    for (int i = 0; i < 1000; i++)
        bench.Frame();
    // The frame did its work: the paddock stands lift both wheels.
    for (const BikeTelemetryWheel& w : gShowroom.telemetry.wheels)
        if (!(w.pose[7] > w.loadedRadius + 0.02f)) {
            state.SkipWithError("the bike was not posed on its stands");
            return;
        }
    const long before = gAllocations;
    long frames = 0;
    for (auto _ : state) {
        bench.Frame();
        ++frames;
    }
    state.counters["allocs/frame"] = double(gAllocations - before) / double(frames ? frames : 1);
}
BENCHMARK(BM_ShowroomFrame)->Unit(benchmark::kMicrosecond);

} // namespace
