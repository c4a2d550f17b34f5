// The whole program run inside a benchmark's process from a folder laid out
// as an install (data and the generated content copied into /tmp), on a
// clock of its own that advances 30 ms a loop step, so a benchmark can take
// it to a screen and then time one dialog's draw event. The "-testing" start
// takes the game's port, so run such benchmarks on a display and in a
// network namespace of their own, as the GL tests that hold the port run:
//   tests/scripts/own_netns.sh scripts/bench_gl.sh build/<tree>/bench/<name>
#pragma once

#include "engine/platform/plat_time.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "game/shell/game_main.h"
#include "game/shell/screens.h"
#include "interface/game_module.h"
#include "tests/support/game_binding.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace bench_program {

inline uint32_t sNow = 1000;
inline uint32_t Clock()
{
    return sNow;
}
inline void Sleep(int ms)
{
    if (ms > 0)
        sNow += static_cast<uint32_t>(ms);
}

inline std::string TopScreen()
{
    const char* name = GamScreenTopName();
    return name ? name : "";
}

// One program for the whole run; `error` says why it is not `ready`.
struct InstalledProgram {
    bool ready = false;
    bool started = false;
    std::string dir;
    std::string error;
    int lastTick = 0;

    bool Step(int frames)
    {
        for (int i = 0; i < frames; ++i) {
            sNow += 30;
            if (SysLoopStep(&lastTick) != 0 || gGameRun.quitRequested)
                return false;
        }
        return true;
    }
    bool WaitScreen(const char* name, int frames)
    {
        for (int i = 0; i < frames && TopScreen() != name; ++i)
            if (!Step(1))
                return false;
        return TopScreen() == name;
    }
    // Lays the folder out under /tmp/<name>_<pid> with a profile "Bench"
    // that keeps the shipped graphics settings (the frame a user sees),
    // starts the program with the command line and waits for `screen`.
    // False with `error` set when any step fails.
    bool Start(const char* name, const char* commandLine, const char* screen)
    {
        namespace fs = std::filesystem;
        dir = std::string("/tmp/") + name + "_" + std::to_string(getpid());
        const auto opts = fs::copy_options::recursive | fs::copy_options::overwrite_existing;
        fs::create_directories(dir + "/profiles/Bench");
        fs::copy(MORVALE_SOURCE_DIR "/data", dir, opts);
        fs::copy(MORVALE_BINARY_DIR "/generated", dir, opts);
        std::ofstream(dir + "/profiles/Bench/profile.ini")
            << "[info]\nname=Bench\nrace_number=7\n[misc]\nskip_intro=1\n[guide]\nprofiles=1\nsettings=1\n";
        std::ofstream(dir + "/global.ini") << "[profile]\nlastprofile=Bench\n";
        if (chdir(dir.c_str()) != 0) {
            error = "no folder " + dir;
            return false;
        }
        setenv("HOME", dir.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "null", 1);
        BindGameModule(true);
        static std::string line;
        line = commandLine;
        SysSplitCommandLine(line.data());
        PlatSetClockHook(Clock, Sleep);
        if (SysInit() != 0) {
            error = std::string("no start: ") + SysStartFailure() +
                    " (run under tests/scripts/own_netns.sh scripts/bench_gl.sh)";
            return false;
        }
        started = true;
        lastTick = SysGetTimeMs();
        if (!WaitScreen(screen, 20000)) {
            error = std::string("the screen ") + screen + " was not reached";
            return false;
        }
        return true;
    }
    ~InstalledProgram()
    {
        if (started)
            SysShutdown();
        PlatSetClockHook(nullptr, nullptr);
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

} // namespace bench_program
