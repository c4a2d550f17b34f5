/* A plug-in for the host's tests, written in C against the plug-in header
 * alone. Every call is logged as one line "<file> <Entry> <size> <n> <ptr>"
 * (n counts the plug-in's calls) to "plugins.log" in the folder Startup got
 * (with or without its separator; "" is the current folder); loading and
 * unloading of the library are logged to the file named by
 * MORVALE_TEST_PLUGIN_LOG. The variants leave out one required export each
 * (PLG_TEST_NO_<name>) or keep only the required ones (PLG_TEST_MINIMAL);
 * the Test* exports let a test script the answers before the host loads it. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "interface/plugin_api.h"

/* Empty until Startup builds it. Append skips an empty path, so a call made before Startup leaves
   no line but still raises sCalls. */
static char sLogPath[1024];
static int sCalls;
static int sVersion = PLUGIN_INTERFACE_VERSION;
/* Only the pointer is kept, here and in TestSetIdentity, so a string set by a test must stay valid
   while the host may call GetModID. */
static const char* sModId = PLUGIN_MOD_ID;
static int sDataVersion = PLUGIN_DATA_VERSION;
static int sStartupAnswer;
static int sDrawInitAnswer;
static int sSpriteCount, sFontCount;
/* The name buffers belong to the test. DrawInit passes these pointers on as they are, and nothing
   here frees them. */
static char* sSpriteNames;
static char* sFontNames;
static int sQuadCount, sTextCount, sLeaveUnset;
static void* sQuads;
static void* sTexts;
static int sSpectateAnswer, sSpectateSelect;

/* Asks the dynamic loader which library holds this function's own address. Copies of the plug-in
   under different file names therefore log under their own names. The result points into the
   loader's string or a literal and must not be freed. */
static const char* SelfName(void)
{
    Dl_info info;
    if (!dladdr((void*)SelfName, &info) || !info.dli_fname)
        return "?";
    const char* slash = strrchr(info.dli_fname, '/');
    return slash ? slash + 1 : info.dli_fname;
}

/* Opens and closes the file for each line, so a test can read the line as soon as the call
   returns, and several libraries can add to the same file. A file that cannot be opened is skipped
   silently. */
static void Append(const char* path, const char* line)
{
    /* getenv gives NULL when the variable is not set, and sLogPath is empty before Startup. */
    if (!path || !path[0])
        return;
    FILE* f = fopen(path, "a");
    if (!f)
        return;
    fputs(line, f);
    fclose(f);
}

/* The size column also carries counts and the draw state, depending on the entry. extra is added
   after a space when it is not NULL. The counter is raised before printing, so the first call
   after a reset is number 1. */
static void Log(const char* entry, int size, const void* data, const char* extra)
{
    char line[512];
    snprintf(line, sizeof line, "%s %s %d %d %p%s%s\n", SelfName(), entry, size, ++sCalls, data, extra ? " " : "",
             extra ? extra : "");
    Append(sLogPath, line);
}

/* Runs while the library is being loaded, before the host can call an export. No folder is known
   yet, so the path comes from the environment, and the line bypasses Log and is not counted. */
__attribute__((constructor)) static void Loaded(void)
{
    char line[300];
    snprintf(line, sizeof line, "%s Loaded\n", SelfName());
    Append(getenv("MORVALE_TEST_PLUGIN_LOG"), line);
}

__attribute__((destructor)) static void Unloaded(void)
{
    char line[300];
    snprintf(line, sizeof line, "%s Unloaded\n", SelfName());
    Append(getenv("MORVALE_TEST_PLUGIN_LOG"), line);
}

/* ---- Scripting by the tests ---- */

PLUGIN_EXPORT void TestReset(void)
{
    /* Statics live as long as the library stays loaded, so answers would carry over from one test
       to the next. Clearing the path also stops logging until the next Startup. */
    sLogPath[0] = 0;
    sCalls = 0;
    sVersion = PLUGIN_INTERFACE_VERSION;
    sModId = PLUGIN_MOD_ID;
    sDataVersion = PLUGIN_DATA_VERSION;
    sStartupAnswer = 0;
    sDrawInitAnswer = 0;
    sSpriteCount = sFontCount = 0;
    sSpriteNames = sFontNames = NULL;
    sQuadCount = sTextCount = sLeaveUnset = 0;
    sQuads = sTexts = NULL;
    sSpectateAnswer = sSpectateSelect = 0;
}

PLUGIN_EXPORT void TestSetIdentity(int version, const char* modId, int dataVersion)
{
    sVersion = version;
    sModId = modId;
    sDataVersion = dataVersion;
}

PLUGIN_EXPORT void TestSetStartup(int answer)
{
    sStartupAnswer = answer;
}

/* Counts and buffers are stored unchecked and independently of the answer, so a test can script
   combinations that do not fit together. */
PLUGIN_EXPORT void TestSetDrawInit(int answer, int spriteCount, char* spriteNames, int fontCount, char* fontNames)
{
    sDrawInitAnswer = answer;
    sSpriteCount = spriteCount;
    sSpriteNames = spriteNames;
    sFontCount = fontCount;
    sFontNames = fontNames;
}

PLUGIN_EXPORT void TestSetDraw(int quadCount, void* quads, int textCount, void* texts, int leaveUnset)
{
    sQuadCount = quadCount;
    sQuads = quads;
    sTextCount = textCount;
    sTexts = texts;
    sLeaveUnset = leaveUnset;
}

/* select reaches the host only when answer is 1; see Spectate. */
PLUGIN_EXPORT void TestSetSpectate(int answer, int select)
{
    sSpectateAnswer = answer;
    sSpectateSelect = select;
}

/* ---- Required exports ---- */

#ifndef PLG_TEST_NO_GETINTERFACEVERSION
PLUGIN_EXPORT int GetInterfaceVersion(void)
{
    return sVersion;
}
#endif

#ifndef PLG_TEST_NO_GETMODID
PLUGIN_EXPORT const char* GetModID(void)
{
    return sModId;
}
#endif

#ifndef PLG_TEST_NO_GETMODDATAVERSION
PLUGIN_EXPORT int GetModDataVersion(void)
{
    return sDataVersion;
}
#endif

#ifndef PLG_TEST_NO_STARTUP
/* A folder "/tmp/a" and a folder "/tmp/a/" both give "/tmp/a/plugins.log", and "" gives
   "plugins.log". NULL is treated as "". */
PLUGIN_EXPORT int Startup(const char* userDataFolder)
{
    /* The folder comes with its separator, or empty for the current one. */
    const char* folder = userDataFolder ? userDataFolder : "";
    /* The length is tested before folder[n - 1] is read, since an empty folder has no last
       character. */
    const size_t n = strlen(folder);
    snprintf(sLogPath, sizeof sLogPath, "%s%splugins.log", folder, n > 0 && folder[n - 1] != '/' ? "/" : "");
    /* Must follow the building of the path, or this line would go to the previous log or nowhere.
       The folder is logged as received, and NULL leaves the extra column out. */
    Log("Startup", 0, userDataFolder, userDataFolder);
    return sStartupAnswer;
}
#endif

#ifndef PLG_TEST_NO_SHUTDOWN
/* Leaves the path and counter as they are, so a call arriving after Shutdown would still show up
   in the log. */
PLUGIN_EXPORT void Shutdown(void)
{
    Log("Shutdown", 0, NULL, NULL);
}
#endif

/* ---- Optional exports ---- */

#ifndef PLG_TEST_MINIMAL

#define RECORD_ENTRY(name)                                                                                             \
    PLUGIN_EXPORT void name(void* data, int size)                                                                      \
    {                                                                                                                  \
        Log(#name, size, data, NULL);                                                                                  \
    }
/* #name turns the macro's argument into the logged text, so the log entry and the exported symbol
   cannot drift apart. With no record to describe, size is 0 and the pointer NULL. */
#define PLAIN_ENTRY(name)                                                                                              \
    PLUGIN_EXPORT void name(void)                                                                                      \
    {                                                                                                                  \
        Log(#name, 0, NULL, NULL);                                                                                     \
    }

RECORD_ENTRY(EventInit)
PLAIN_ENTRY(EventDeinit)
RECORD_ENTRY(RunInit)
PLAIN_ENTRY(RunDeinit)
PLAIN_ENTRY(RunStart)
PLAIN_ENTRY(RunStop)
RECORD_ENTRY(RunLap)
RECORD_ENTRY(RunSplit)
RECORD_ENTRY(RaceEvent)
PLAIN_ENTRY(RaceDeinit)
RECORD_ENTRY(RaceAddEntry)
RECORD_ENTRY(RaceRemoveEntry)
RECORD_ENTRY(RaceSession)
RECORD_ENTRY(RaceSessionState)
RECORD_ENTRY(RaceLap)
RECORD_ENTRY(RaceSplit)
RECORD_ENTRY(RaceSpeed)
RECORD_ENTRY(RaceCommunication)

/* The speed, to follow a ride from the log. */
PLUGIN_EXPORT void RaceVehicleData(void* data, int size)
{
    char extra[32] = "";
    /* The record is read only if it is large enough to hold the whole structure. The cast keeps
       the comparison signed; otherwise a negative size would turn into a huge unsigned one and
       pass. */
    if (data && size >= (int)sizeof(PluginRaceVehicleData))
        snprintf(extra, sizeof extra, "%.3f", ((const PluginRaceVehicleData*)data)->speed);
    Log("RaceVehicleData", size, data, extra[0] ? extra : NULL);
}

PLUGIN_EXPORT void RunTelemetry(void* data, int size, float time, float lapFraction)
{
    /* A time of 12.5 and a fraction of 0.25 are logged as "12.500 0.2500". */
    char extra[64];
    snprintf(extra, sizeof extra, "%.3f %.4f", time, lapFraction);
    Log("RunTelemetry", size, data, extra);
}

PLUGIN_EXPORT void RaceClassification(void* data, int size, void* entries, int entrySize)
{
    /* The main columns describe the data record, so the address and element size of the entries go
       into the extra text. */
    char extra[64];
    snprintf(extra, sizeof extra, "%p %d", entries, entrySize);
    Log("RaceClassification", size, data, extra);
}

/* The first rider's position and heading follow the entry size. */
PLUGIN_EXPORT void RaceTrackPosition(int count, void* entries, int entrySize)
{
    char extra[128];
    /* Stays as the whole extra text when the first entry cannot be read: no array, no riders, or
       entries smaller than the structure. */
    snprintf(extra, sizeof extra, "%d", entrySize);
    if (entries && count > 0 && entrySize >= (int)sizeof(PluginRaceTrackPosition)) {
        const PluginRaceTrackPosition* p = (const PluginRaceTrackPosition*)entries;
        snprintf(extra, sizeof extra, "%d %.3f %.3f %.3f %.3f", entrySize, p->position[0], p->position[1],
                 p->position[2], p->heading);
    }
    Log("RaceTrackPosition", count, entries, extra);
}

/* The timing lines' distances (finish, three splits, speed trap) before
 * their address. */
PLUGIN_EXPORT void TrackCenterline(int count, void* segments, void* timingLines)
{
    char extra[160];
    snprintf(extra, sizeof extra, "%p", timingLines);
    if (timingLines) {
        const PluginTrackTimingLines* t = (const PluginTrackTimingLines*)timingLines;
        snprintf(extra, sizeof extra, "%.3f %.3f %.3f %.3f %.3f %p", t->finish, t->split[0], t->split[1], t->split[2],
                 t->speedTrap, timingLines);
    }
    Log("TrackCenterline", count, segments, extra);
}

#ifndef PLG_TEST_NO_DRAWINIT
PLUGIN_EXPORT int DrawInit(int* spriteCount, char** spriteNames, int* fontCount, char** fontNames)
{
    /* Logged before the outputs are written. They are filled whatever the answer is, so a test can
       pair a refusal with real counts and names. */
    Log("DrawInit", 0, NULL, NULL);
    *spriteCount = sSpriteCount;
    *spriteNames = sSpriteNames;
    *fontCount = sFontCount;
    *fontNames = sFontNames;
    return sDrawInitAnswer;
}
#endif

/* The state is logged in the size column. With sLeaveUnset the four outputs keep what the host put
   there, which shows how the host copes with a plug-in that ignores them. */
PLUGIN_EXPORT int Draw(int state, int* quadCount, void** quads, int* textCount, void** texts)
{
    Log("Draw", state, NULL, NULL);
    if (sLeaveUnset)
        return 0;
    *quadCount = sQuadCount;
    *quads = sQuads;
    *textCount = sTextCount;
    *texts = sTexts;
    return 0;
}

/* Shared body of the two spectate exports. *select is written only for answer 1, so with another
   answer the host's variable stays untouched. The current selection is logged as the extra text. */
static int Spectate(const char* entry, int count, void* array, int current, int* select)
{
    char extra[32];
    snprintf(extra, sizeof extra, "%d", current);
    Log(entry, count, array, extra);
    if (sSpectateAnswer == 1)
        *select = sSpectateSelect;
    return sSpectateAnswer;
}

PLUGIN_EXPORT int SpectateVehicles(int count, void* vehicles, int current, int* select)
{
    return Spectate("SpectateVehicles", count, vehicles, current, select);
}

PLUGIN_EXPORT int SpectateCameras(int count, void* cameraNames, int current, int* select)
{
    return Spectate("SpectateCameras", count, cameraNames, current, select);
}

#endif
