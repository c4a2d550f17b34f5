// One on-track frame of the local rider's camera and visor: the look and
// lean anticipation, the dynamic onboard rig with free look by mouse, the
// wind on OpenAL Soft's null backend, then the visor in the rain with all 50
// drops running under cover with their full trails, handed to the real
// scene view's effect slots through EngineCall. Allocations are counted
// through the C allocator.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "engine/audio/sound.h"
#include "engine/runtime/engine_dispatch.h"
#include "game/multiplayer/cli_display.h"
#include "game/ontrack/view.h"
#include "game/ontrack/visor.h"
#include "game/shell/game_globals.h"
#include "game/shell/game_main.h"
#include "game/shell/settings.h"
#include "interface/engine_call.h"
#include "interface/game_module.h"

#include "bench/malloc_count.h"

int BenchEffectCounts(int view, int slot, int* quads, int* segments);

namespace {

int gCovered;

// The rain slot's drop and trail-quad counts.
int RainCounts(int view, int* drops, int* quads)
{
    return BenchEffectCounts(view, 1, drops, quads);
}

int Covered(const float*, float* covered)
{
    *covered = gCovered ? 1.0f : 0.0f;
    return 0;
}

// The shipped view, visor and wind files, with the generated textures and
// recordings beside them, in a folder of its own made the current one.
bool MakeFolder(std::string* made)
{
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/morvale_view_camera_XXXXXX";
    if (!mkdtemp(tmpl) || chdir(tmpl) != 0)
        return false;
    *made = tmpl;
    std::error_code ec;
    const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
    for (const char* folder : {"effects/sounds", "effects/visor", "misc"}) {
        fs::create_directories(folder, ec);
        fs::copy(std::string(MORVALE_SOURCE_DIR "/data/") + folder, folder, opts, ec);
        fs::copy(std::string(MORVALE_BINARY_DIR "/generated/") + folder, folder, opts, ec);
    }
    fs::create_directories("profiles/bench", ec);
    // Every drop runs slowly down the visor (no friction to hold it, no air
    // flow to fling it off), so every trail fills and stays full and every
    // drop is still simulated while the benchmark's frames run.
    FILE* f = std::fopen("effects/visor/rain_params.cfg", "w");
    if (!f)
        return false;
    std::fputs("size_min = 0.02\nsize_max = 0.05\ngenrate_base = 0.3\ngenrate_speed = 0.5\n"
               "speed_factor = 0\ngravity_factor = 13\nstatic_friction = 0\ndynamic_friction = 4\n",
               f);
    std::fclose(f);
    return fs::exists("effects/visor/drop.tga");
}

struct Bench {
    BikeTelemetry bike = {};
    int view = -1;
    int frame = 0;
    int clockMs = 0;
    bool ready = false;
    std::string folder;

    Bench()
    {
        setenv("ALSOFT_DRIVERS", "null", 1);
        ModStoreEngineCall(EngineCall);
        if (!MakeFolder(&folder) || SndLoad() != 0 || SndOpenDevice(0, 22050, 16, 32, 1) != 0)
            return;
        if (EngScnViewCreate(&view) != 0)
            return;
        std::snprintf(gGameFolders.profileName, sizeof gGameFolders.profileName, "%s", "bench");
        gGameFolders.userDir[0] = '\0';
        ProfileSettings& p = gProfileSettings;
        p = ProfileSettings{};
        p.fov = 65;
        p.pitch = 0.5f;
        p.tilt = 0.3f;
        p.shiftMulLat = p.shiftMulVert = p.shiftMulLong = 1;
        p.dynamicShift = 1;
        p.cornerAnticipation = 2;
        p.leanHeadingScale = 20;
        p.freeLook = 1;
        p.aeroVolume = 0.75f;
        CliDisplayEntries entries{};
        entries.tscIsUnderCover = Covered;
        CliBindDisplayEntries(&entries);
        ViewLoad(view, 0);

        for (int i = 0; i < 4; i++)
            bike.chassisPose[i * 5] = bike.riderViewPose[i * 5] = bike.tCamPose[i * 5] = 1;
        bike.motionHistory[0][2] = 1;
        bike.motionHistory[1][1] = 1;
        bike.wheels[0].contactPoint[2] = 0.7f;
        bike.wheels[1].contactPoint[2] = -0.7f;
        gGameClocks.frameMs = 16;
        // Rain until every slot holds a drop, then under cover so the drops
        // run on and their trails fill.
        int drops = 0, quads = 0;
        while (frame < 3000 && drops < VISOR_DROPS) {
            Frame();
            RainCounts(view, &drops, &quads);
        }
        gCovered = 1;
        for (int i = 0; i < 2000; i++)
            Frame();
        RainCounts(view, &drops, &quads);
        // Eight segments a drop, and an open piece but on the frames a drop
        // closes one.
        ready = drops == VISOR_DROPS && quads >= VISOR_DROPS * VISOR_TRAIL_SEGMENTS;
    }

    ~Bench()
    {
        CliBindDisplayEntries(nullptr);
        SndUnload();
        ModStoreEngineCall(nullptr);
        std::error_code ec;
        if (!folder.empty())
            std::filesystem::remove_all(folder, ec);
    }

    void Frame()
    {
        ++frame;
        clockMs += gGameClocks.frameMs;
        const float phase = static_cast<float>(frame % 300) / 300.0f;
        bike.clockMs = clockMs;
        bike.speed = 40;
        bike.velocity[2] = 40;
        bike.motionHistory[4][2] = 40;
        bike.distanceRidden += 40 * 0.016f;
        bike.leanAngle = 45 * std::sin(phase * 6.2831853f);
        bike.riderPitch = 2 * phase;
        bike.motionHistory[2][2] = -phase;
        const float seat[2] = {0.0f, 0.0f};
        ViewCamera camera;
        ViewUpdateCamera(&bike, seat, 0, phase - 0.5f, &camera);
        ViewUpdateVisor(view, VISOR_WEATHER_RAIN, &bike, camera.kind);
    }
};

Bench& TheBench()
{
    static Bench bench;
    return bench;
}

void BM_ViewCameraAndVisorFrame(benchmark::State& state)
{
    Bench& bench = TheBench();
    if (!bench.ready) {
        state.SkipWithError("no sound library, no shipped visor files, or the drops did not fill");
        return;
    }
    const long before = gAllocations;
    for (auto _ : state)
        bench.Frame();
    state.counters["allocations/frame"] =
        static_cast<double>(gAllocations - before) / static_cast<double>(state.iterations());
    int drops = 0, quads = 0;
    RainCounts(bench.view, &drops, &quads);
    state.counters["drops"] = drops;
    state.counters["trail quads"] = quads;
}
// A fixed count, so the drops stay on their way down the visor throughout.
BENCHMARK(BM_ViewCameraAndVisorFrame)->Unit(benchmark::kMicrosecond)->Iterations(5000)->Repetitions(3);

} // namespace
