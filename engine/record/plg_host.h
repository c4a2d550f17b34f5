// The plug-in host: loads the "*.dlo" libraries of the plugins folder at the
// game's start, forwards the game's events, telemetry and spectator questions
// to every plug-in that exports the matching entry point, and draws what the
// plug-ins hand back. Everything a plug-in returns is outside input: counts,
// names, arrays and texts are bounded before use.
#pragma once

#include <cstdint>

#include "interface/plugin_api.h"

// The GUI services the host draws and loads assets with. The engine's
// runtime binds them at start-up; a dedicated server binds none, and then no
// asset is loaded and nothing is drawn.
struct PlgGuiTable {
    int (*sprLoad)(const char* file, int* handle);
    int (*sprRelease)(int handle);
    int (*fntLoad)(int* handle, const char* file);
    int (*fntRelease)(int handle);
    int (*drwPoly)(const float* quad, uint32_t colour);
    int (*drwTexQuad)(int sprite, const float* quad, uint32_t colour);
    int (*fntDrawText)(int font, float x, float y, float size, uint32_t colour, const char* text);
    int (*fntTextWidth)(float* width, int font, float size, const char* text);
};

// Null unbinds. The table is copied.
void PlgBindGui(const PlgGuiTable* table);

// ---- Engine-call services ---------------------------------------------------

// Loads every "*.dlo" of folder (a relative folder lies in the program's
// folder) in listing order; modId and dataVersion are what each library must
// answer, startupArg goes to its Startup. A second call while plug-ins are
// loaded loads nothing. Always 0.
int PlgLoadAll(const char* folder, const char* modId, int dataVersion, const char* startupArg);

// Each hands (data, size) or nothing to every plug-in exporting the entry
// point, in load order; a null record or a negative size forwards nothing.
int PlgSendEventInit(void* data, int size);
int PlgSendEventDeinit();
int PlgSendRunInit(void* data, int size);
int PlgSendRunDeinit();
int PlgSendRunStart();
int PlgSendRunStop();
int PlgSendRunLap(void* data, int size);
int PlgSendRunSplit(void* data, int size);
// Reaches each RunTelemetry only when counter is a multiple of the
// plug-in's divisor (1, 2, 5 or 10 by its rate code).
int PlgSendRunTelemetry(int counter, void* data, int size, float time, float lapFraction);
int PlgSendRaceEvent(void* data, int size);
int PlgSendRaceDeinit();
int PlgSendRaceAddEntry(void* data, int size);
int PlgSendRaceRemoveEntry(void* data, int size);
int PlgSendRaceSession(void* data, int size);
int PlgSendRaceSessionState(void* data, int size);
int PlgSendRaceLap(void* data, int size);
int PlgSendRaceSplit(void* data, int size);
int PlgSendRaceSpeed(void* data, int size);
int PlgSendRaceCommunication(void* data, int size);
int PlgSendRaceClassification(void* data, int size, void* entries, int entrySize);
int PlgSendRaceTrackPosition(int count, void* entries, int entrySize);
int PlgSendRaceVehicleData(void* data, int size);
// Calls each Draw with state and draws its quads, then its texts.
int PlgDraw(int state);
int PlgSendTrackCenterline(int count, void* segments, void* timingLines);
// 1 when a plug-in answered 1 with select in 0..count-1, which is then
// written to *select; 0 (select untouched) when none did.
int PlgAskSpectateVehicles(int count, void* vehicles, int current, int* select);
int PlgAskSpectateCameras(int count, void* cameraNames, int current, int* select);

// ---- Engine-internal --------------------------------------------------------

// Calls every Shutdown in load order, then releases every sprite and font,
// then every library. Plug-ins may be loaded again afterwards.
void PlgUnloadAll();

// Adopts a plug-in whose exports come from lookup rather than from a shared
// object (the fuzz harness's built-in plug-in), with the checks and start-up
// of a loaded library; assets are looked for in folder (ending in '/').
// close, when not null, is called with library as the plug-in is released.
// 0, or 1 when refused.
typedef void* (*PlgLookupFn)(void* library, const char* name);
int PlgAdopt(void* library, PlgLookupFn lookup, void (*close)(void* library), const char* folder, const char* modId,
             int dataVersion, const char* startupArg);

// The number of plug-ins loaded.
int PlgCount();
