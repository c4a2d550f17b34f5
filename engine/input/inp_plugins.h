// Controller plug-ins: loading the ".dli" files of a folder, enumerating
// their controllers every 2000 ms and reading them every frame. Controllers
// are never removed, so bindings made for one stay valid when it returns.
#pragma once

#include "engine/input/input_plugin.h"

constexpr int IPL_MAX_PLUGINS = 5;
constexpr int IPL_MAX_CONTROLLERS = 16;
constexpr int IPL_ENUMERATE_MS = 2000;

struct PluginController {
    int present;
    int plugin; // index into the plug-in table
    IplControllerInfo info;
    IplControllerData data;
    IplControllerData reference; // at input capture
    char caption[100];
    char axisCaptions[12][20]; // axis 1..6, slider 1..6
    char buttonCaptions[32][20];
    char hatCaptions[2][20];
    uint8_t hatUdlr[2];
    char dialCaptions[8][20];
};

// Loads every "*.dli" of the folder (listing order), then enumerates at once.
int IplLoadAll(const char* folder);
// 0, or 1 when the library is refused (unloadable, wrong version, entry
// missing, Startup failing, table full).
int IplLoad(const char* path);
void IplUnloadAll();
// Update, enumerate when due, read every known controller; changed (may be
// null) is 1 when a controller was added.
void InpPollPlugins(int elapsedMs, int* changed);
// Reset of one plug-in and a fresh read of its controllers (input capture).
void IplResetPlugin(int plugin);
int IplGetPluginCount();

int IplGetControllerCount();
// Null outside 0..count-1.
const PluginController* IplGetController(int index);
PluginController* IplEditController(int index);
// Rumble strengths 0..1; dropped for version 3 plug-ins and unknown indices.
void IplSetRumble(int index, float strength0, float strength1);
