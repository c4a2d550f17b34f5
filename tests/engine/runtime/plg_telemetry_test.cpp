// The plug-in telemetry feed end to end: the demo bike stepped on the demo
// circuit, the physics' vehicle tick through the game module's snapshot and
// the engine call into the host, and two plug-ins of the record tests, one
// taking every tick and one thinned to 20 a second.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/bike/bike_create.h"
#include "engine/bike/bike_place.h"
#include "engine/physics/phys_world.h"
#include "engine/physics/track_load.h"
#include "engine/record/plg_host.h"
#include "engine/runtime/engine_dispatch.h"
#include "engine/runtime/mod_adapters.h"
#include "engine/runtime/mod_events.h"
#include "engine/runtime/mod_load.h"
#include "game/shell/telemetry.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/game_module.h"

namespace fs = std::filesystem;

namespace {

int TickOnlyGameEntry(int command, int, int)
{
    return command == GE_VEHICLE_TICK ? GamTelemetrySnapshot() : 0;
}

const GameModuleExports kModule = {
    ModGetInterfaceVersion, ModGetWindowTitle, ModGetIconFile,      ModGetModId,      ModGetDataVersion,
    ModGetFolderTitle,      ModSetEngineCall,  ModGetVersionString, ModGetServerName, TickOnlyGameEntry,
};

struct Sample {
    std::string plugin;
    double time;
};

std::vector<Sample> ReadTelemetry(const std::string& path)
{
    std::vector<Sample> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string file, entry, size, n, ptr;
        double time = 0;
        words >> file >> entry >> size >> n >> ptr >> time;
        if (entry == "RunTelemetry" && size == "256")
            out.push_back({file, time});
    }
    return out;
}

TEST(PlgTelemetry, TheDemoBikeFeedsEachPluginAtItsRateOnItsOwnClock)
{
    const fs::path folder = fs::path(::testing::TempDir()) / "plg_telemetry";
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string log = (folder / "plugins.log").string();
    setenv("MORVALE_TEST_PLUGIN_LOG", log.c_str(), 1);
    fs::copy_file(MORVALE_BINARY_DIR "/test_dlo/full.dlo", folder / "a.dlo");
    fs::copy_file(MORVALE_BINARY_DIR "/test_dlo/full.dlo", folder / "b.dlo");
    void* b = dlopen((folder / "b.dlo").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(b, nullptr) << dlerror();
    reinterpret_cast<void (*)()>(dlsym(b, "TestReset"))();
    reinterpret_cast<void (*)(int)>(dlsym(b, "TestSetStartup"))(PLUGIN_RATE_20HZ);
    PlgLoadAll(folder.c_str(), PLUGIN_MOD_ID, PLUGIN_DATA_VERSION, folder.c_str());
    dlclose(b);
    ASSERT_EQ(PlgCount(), 2);

    ModSetLinkedModule(&kModule);
    char text[4][MOD_TEXT_SIZE];
    int version = 0;
    ASSERT_EQ(ModLoad("", text[0], &version, text[1], text[2], text[3]), 0);
    ModStoreEngineCall(EngineCall);

    ASSERT_EQ(PhyInit(2, ModSendVehicleTick), 0);
    BikeRegisterModel();
    ASSERT_EQ(PhyWorldLoadTrack(1, MORVALE_BINARY_DIR "/generated/tracks/morvalepark/morvalepark.trp", nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr, nullptr, 0, 1),
              0);
    int bike = 0;
    ASSERT_EQ(BikeCreate(&bike, 1, MORVALE_SOURCE_DIR "/data/bikes/demo1000/demo1000.cfg",
                         MORVALE_SOURCE_DIR "/data/tyres/demo_slicks/demo_slicks.cfg", "demo1000",
                         MORVALE_SOURCE_DIR "/data/rider/racer.cfg", 1, 0, 1),
              0);
    // Held upright on the start straight.
    ASSERT_EQ(BikeRespawnHeld(bike, 0.0f, 120.0f, 0.0f, 0.0f, 0), 0);
    for (int step = 0; step < 250; ++step)
        PhyWorldStep(1, PhyStepMs());
    PhyShutdown();
    PlgUnloadAll();
    ModStoreEngineCall(nullptr);
    ModSetLinkedModule(nullptr);

    std::vector<double> every, thinned;
    for (const Sample& s : ReadTelemetry(log))
        (s.plugin == "a.dlo" ? every : thinned).push_back(s.time);
    // Half a second of simulated time: 50 ticks, one as the bike's clock
    // passes each hundredth of a second. The clock moves in 2 ms steps, so a
    // tick's time lies within a step past its hundredth.
    ASSERT_GE(every.size(), 49u);
    ASSERT_LE(every.size(), 51u);
    for (size_t i = 1; i < every.size(); ++i) {
        EXPECT_NEAR(every[i] - every[i - 1], 0.010, 0.0021) << i;
        const double past = every[i] - std::floor(every[i] * 100.0 + 1e-6) / 100.0;
        EXPECT_LE(past, 0.0021) << every[i];
    }
    EXPECT_NEAR(every.back(), 0.5, 0.011);
    // The thinned one takes every fifth of the same ticks.
    ASSERT_GE(thinned.size(), 9u);
    ASSERT_LE(thinned.size(), 11u);
    for (size_t i = 0; i < thinned.size(); ++i) {
        EXPECT_NE(std::find(every.begin(), every.end(), thinned[i]), every.end()) << thinned[i];
        if (i > 0) {
            EXPECT_NEAR(thinned[i] - thinned[i - 1], 0.050, 0.0021) << i;
        }
    }
    fs::remove_all(folder);
}

} // namespace
