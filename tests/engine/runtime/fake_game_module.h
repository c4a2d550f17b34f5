// A game module of the test's own for the engine's start-up: it records the
// GameEntry commands it receives and answers what the test scripted.
#pragma once

#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_cmdline.h"
#include "engine/runtime/sys_main.h"
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/game_module.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

struct FakeGame {
    int version = MOD_INTERFACE_VERSION;
    int textsRead = 0;
    std::string title = "Morvale";
    std::string serverName;
    int initResult = 0;       // GE_CLIENT_INIT and GE_DED_INIT
    std::string initLogLine;  // logged by a failing init, as the game says why
    int frameResult = 0;      // GE_CLIENT_FRAME
    int quitAtFrame = 0;      // asks for quit in that frame (1-based), 0 never
    std::vector<int> display; // the display a client asks for at init
    int initFiles = 0;        // files the init opens, as a content scan does
    int quitAtInitFile = 0;   // SIGTERM before that file (1-based), 0 never
    int initFilesOpened = 0;
    EngineCallFn engine = nullptr;
    std::vector<int> commands;
    std::vector<int> args;
    std::vector<std::string> consoleLines;
    int frames = 0;
};

inline FakeGame gFake;

inline const char* FakeText(const char* text)
{
    gFake.textsRead++;
    return text;
}

inline void FakeContentScan();

inline int FakeGameEntry(int command, int a, int)
{
    gFake.commands.push_back(command);
    gFake.args.push_back(a);
    switch (command) {
    case GE_CLIENT_INIT:
        FakeContentScan();
        if (gFake.display.size() == 7) {
            const std::vector<int>& d = gFake.display;
            gFake.engine(EC_SYS_SET_DISPLAY_SETTINGS, d[0], d[1], d[2], d[3], d[4], d[5], d[6]);
        }
        return gFake.initResult;
    case GE_DED_INIT:
        FakeContentScan();
        if (gFake.initResult != 0 && !gFake.initLogLine.empty())
            gFake.engine(EC_SYS_LOG_WRITE, gFake.initLogLine.c_str());
        return gFake.initResult;
    case GE_CLIENT_FRAME:
    case GE_DED_FRAME:
        if (++gFake.frames == gFake.quitAtFrame)
            gFake.engine(EC_SYS_REQUEST_QUIT);
        return command == GE_CLIENT_FRAME ? gFake.frameResult : 0;
    case GE_DED_CONSOLE: {
        char line[100] = "";
        gFake.engine(EC_SYS_CONSOLE_GET_INPUT, line);
        gFake.consoleLines.push_back(line);
        return 0;
    }
    default:
        return 0;
    }
}

inline const GameModuleExports* FakeGameExports()
{
    static const GameModuleExports kExports = {
        [] { return gFake.version; },
        [] { return FakeText(gFake.title.c_str()); },
        [] { return FakeText("morvale.ico"); },
        [] { return FakeText("morvale"); },
        [] {
            gFake.textsRead++;
            return 5379;
        },
        [] { return FakeText("Morvale"); },
        [](EngineCallFn entry) {
            gFake.engine = entry;
            return 0;
        },
        [] { return "beta21c"; },
        [] { return gFake.serverName.c_str(); },
        FakeGameEntry,
    };
    return &kExports;
}

// A fresh fake, bound as the program's game module.
inline void FakeGameReset()
{
    gFake = FakeGame{};
    ModSetLinkedModule(FakeGameExports());
}

// Milliseconds of a clock that moves only when the engine sleeps or the test
// moves it.
inline uint32_t gFakeNow = 1000;

inline int gFakeSleeps = 0;
inline uint32_t gFakeStepPerRead = 0; // time that passes with every reading

inline uint32_t FakeClock()
{
    gFakeNow += gFakeStepPerRead;
    return gFakeNow;
}

inline void FakeSleep(int ms)
{
    gFakeSleeps++;
    gFakeNow += static_cast<uint32_t>(ms);
}

// A long start: files opened one after another, 20 ms apart.
inline void FakeContentScan()
{
    for (int i = 1; i <= gFake.initFiles; i++) {
        if (i == gFake.quitAtInitFile)
            raise(SIGTERM);
        gFakeNow += 20;
        int h = 0;
        gFake.engine(EC_CFG_OPEN, &h, "bikes/none/none.cfg");
        gFake.initFilesOpened++;
    }
}

// A start that reads 100,000 files and gets SIGTERM before the tenth, run
// with the switches given; the game quits in its first frame. Ends the
// process: 0 when the start stopped between files, 3 when it read them all.
inline void FakeRunLongStartWithQuit(std::string* switches)
{
    gFake.initFiles = 100000;
    gFake.quitAtInitFile = 10;
    gFake.quitAtFrame = 1;
    SysSplitCommandLine(switches->data());
    SysRun();
    std::fprintf(stderr, "read all %d files\n", gFake.initFilesOpened);
    std::exit(3);
}
