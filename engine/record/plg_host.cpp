// The plug-in host. A plug-in is code from outside that the program runs in
// its own process: the host cannot guard against what the code does, but
// every value it hands back (ids, counts, names, arrays, texts, answers) is
// checked before the engine uses it, so a careless plug-in cannot make the
// engine read past an array, load a file outside the plugins folder or draw
// garbage.
#include "engine/record/plg_host.h"

#include "engine/core/maths_inline.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_library.h"
#include "engine/platform/plat_log.h"
#include "engine/platform/plat_process.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// Loads plug-in libraries, keeps one slot of resolved entry points for each accepted one, and
// forwards events, draw requests and camera questions to them in the order they were adopted.
// PlgLoadAll finds the library files and Adopt checks, starts and stores each; PlgAdopt feeds the
// same path with a lookup supplied by its caller. Everything shares sPlg, so PlgBindGui has to run
// before loading, or sprites and fonts get no handles. Records go out through SendRecord and
// ForEach, questions through Ask, and PlgDraw turns what a plug-in returns into GUI calls.
// PlgUnloadAll ends the cycle and lets PlgLoadAll work again.
struct PluginSlot {
    void* library;
    // May be null; Release then leaves the library alone.
    void (*close)(void* library);
    // An index into kDivisor, not a frequency. Adopt stores 0 for any answer outside 1..3, which
    // keeps the index in range.
    int rate; // 0..3
    // Startup and Shutdown are mandatory, so they are called without a null test. The entry points
    // below are optional and stay null when the library lacks them; test them before a call.
    PluginStartupFn startup;
    PluginShutdownFn shutdown;
    PluginEventInitFn eventInit;
    PluginEventDeinitFn eventDeinit;
    PluginRunInitFn runInit;
    PluginRunDeinitFn runDeinit;
    PluginRunStartFn runStart;
    PluginRunStopFn runStop;
    PluginRunLapFn runLap;
    PluginRunSplitFn runSplit;
    PluginRunTelemetryFn runTelemetry;
    PluginRaceEventFn raceEvent;
    PluginRaceDeinitFn raceDeinit;
    PluginRaceAddEntryFn raceAddEntry;
    PluginRaceRemoveEntryFn raceRemoveEntry;
    PluginRaceSessionFn raceSession;
    PluginRaceSessionStateFn raceSessionState;
    PluginRaceLapFn raceLap;
    PluginRaceSplitFn raceSplit;
    PluginRaceSpeedFn raceSpeed;
    PluginRaceCommunicationFn raceCommunication;
    PluginRaceClassificationFn raceClassification;
    PluginRaceTrackPositionFn raceTrackPosition;
    PluginRaceVehicleDataFn raceVehicleData;
    PluginDrawFn draw;
    PluginTrackCenterlineFn trackCenterline;
    PluginSpectateVehiclesFn spectateVehicles;
    PluginSpectateCamerasFn spectateCameras;
    // The number of names the plug-in announced, after clamping, not the number that loaded: a
    // handle inside the count can still be 0.
    int spriteCount;
    // The plug-in numbers its sprites from 1, so its sprite n is sprites[n - 1]. Fonts follow the
    // same rule.
    int sprites[PLUGIN_MAX_SPRITES];
    int fontCount;
    int fonts[PLUGIN_MAX_FONTS];
};

// Telemetry divisor for each rate: rate 0 gets every counter value, rate 2 gets 0, 5, 10 and so
// on.
constexpr int kDivisor[4] = {1, 2, 5, 10};

// Static storage, so it starts zeroed: no slots, no GUI table bound, nothing loaded.
struct {
    std::vector<PluginSlot> slots;
    // A copy of the caller's table, meaningful only while guiBound is set. Single entries may be
    // null and are tested before use.
    PlgGuiTable gui;
    bool guiBound;
    bool loadCalled;
} sPlg;

// The cast checks nothing: F has to be the type that belongs to name, since a mismatch compiles
// and goes wrong only when the pointer is called. A symbol that is not found gives a null F.
template <class F> F Export(PlgLookupFn lookup, void* library, const char* name)
{
    return reinterpret_cast<F>(lookup(library, name));
}

// Only writes the log line; the caller still has to release the library and return.
void Refuse(const char* what, const char* why)
{
    PlatLogError("Plug-in %s not loaded: %s", what, why);
}

// A name of a DrawInit list that may be joined to the plugins folder: a
// plain file name of that folder, nothing that climbs out of it or leaves
// it by an absolute path.
bool AssetNameUsable(const char* name, size_t length)
{
    // A length of PLUGIN_MAX_NAME means no NUL was found, and the strcmp calls below need one.
    if (length == 0 || length >= PLUGIN_MAX_NAME)
        return false;
    if (std::memchr(name, '/', length) || std::memchr(name, '\\', length))
        return false;
    // These two contain no separator, so the test above lets them through. The whole name is
    // compared: "..a" is an ordinary file name and passes.
    return std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0;
}

// Walks one DrawInit list of count names and hands each usable one, joined
// to the folder, to load; unusable names keep handle 0. A name without its
// NUL within the path limit ends the walk: where the next one starts is then
// unknown.
template <class Load> void LoadAssetList(const char* folder, const char* list, int count, int* handles, Load load)
{
    // The pointer stays null when DrawInit succeeds without setting it.
    if (!list)
        return;
    const char* p = list;
    for (int i = 0; i < count; ++i) {
        const size_t length = strnlen(p, PLUGIN_MAX_NAME);
        if (length >= PLUGIN_MAX_NAME)
            return;
        if (AssetNameUsable(p, length)) {
            char path[PLAT_PATH_SIZE * 2];
            const int n = std::snprintf(path, sizeof(path), "%s%s", folder, p);
            // snprintf returns the length it wanted to write, so a path that is too long is
            // skipped rather than loaded in a cut form that could name another file.
            if (n > 0 && n < PLAT_PATH_SIZE)
                load(path, &handles[i]);
        }
        // Names lie back to back, each with its NUL: after "a.x" (length 3) the next starts 4
        // bytes on. Skipped names advance p and i too, which keeps handle i matched to name i: if
        // the second of three names is unusable, the third still lands in handles[2].
        p += length + 1;
    }
}

int ClampCount(int count, int cap)
{
    return count < 0 ? 0 : (count > cap ? cap : count);
}

// Expects a zeroed slot, as only successful loads write a handle and the rest have to read as 0.
void LoadDrawAssets(PluginSlot* slot, PluginDrawInitFn drawInit, const char* folder)
{
    // Cleared first so that each early return leaves a slot without assets.
    slot->spriteCount = 0;
    slot->fontCount = 0;
    if (!drawInit)
        return;
    int spriteCount = 0, fontCount = 0;
    char* spriteNames = nullptr;
    char* fontNames = nullptr;
    if (drawInit(&spriteCount, &spriteNames, &fontCount, &fontNames) != 0)
        return;
    // The clamp bounds both the walk over the names and the later index checks in DrawQuads and
    // DrawTexts. The counts are kept even without a GUI; the handles then stay 0 and nothing is
    // drawn with them.
    slot->spriteCount = ClampCount(spriteCount, PLUGIN_MAX_SPRITES);
    slot->fontCount = ClampCount(fontCount, PLUGIN_MAX_FONTS);
    if (!sPlg.guiBound)
        return;
    const PlgGuiTable gui = sPlg.gui;
    if (gui.sprLoad)
        LoadAssetList(folder, spriteNames, slot->spriteCount, slot->sprites, [&](const char* path, int* handle) {
            // Loaded into a local so that a failing loader cannot leave a stray value in the slot.
            // The two loaders take their arguments in opposite order: path first here, handle
            // first for fonts.
            int h = 0;
            if (gui.sprLoad(path, &h) == 0)
                *handle = h;
        });
    if (gui.fntLoad)
        LoadAssetList(folder, fontNames, slot->fontCount, slot->fonts, [&](const char* path, int* handle) {
            int h = 0;
            if (gui.fntLoad(&h, path) == 0)
                *handle = h;
        });
}

// Needs the GUI table that loaded the assets to be bound still; without it the handles are only
// forgotten. Zeroing handles and counts makes a second call harmless.
void FreeDrawAssets(PluginSlot* slot)
{
    for (int i = 0; i < slot->spriteCount; ++i) {
        if (slot->sprites[i] && sPlg.guiBound && sPlg.gui.sprRelease)
            sPlg.gui.sprRelease(slot->sprites[i]);
        slot->sprites[i] = 0;
    }
    for (int i = 0; i < slot->fontCount; ++i) {
        if (slot->fonts[i] && sPlg.guiBound && sPlg.gui.fntRelease)
            sPlg.gui.fntRelease(slot->fonts[i]);
        slot->fonts[i] = 0;
    }
    slot->spriteCount = 0;
    slot->fontCount = 0;
}

void Release(void* library, void (*close)(void*))
{
    if (close)
        close(library);
}

// Draws one text of a plug-in: justification 0 starts at x, 1 centres on
// it, 2 ends at it; other values draw nothing.
void PlgDrawText(int font, const char* text, float x, float y, float size, int justification, uint32_t colour)
{
    const PlgGuiTable& gui = sPlg.gui;
    if (!gui.fntDrawText)
        return;
    // Starting at x needs no measuring, so this case works even when the table has no
    // fntTextWidth.
    if (justification == 0) {
        gui.fntDrawText(font, x, y, size, colour, text);
        return;
    }
    if (justification != 1 && justification != 2)
        return;
    float width = 0.0f;
    if (!gui.fntTextWidth || gui.fntTextWidth(&width, font, size, text) != 0)
        return;
    // With x = 100 and a width of 40, the text starts at 80 when centred and at 60 when it ends at
    // x.
    gui.fntDrawText(font, justification == 1 ? x - width / 2.0f : x - width, y, size, colour, text);
}

void DrawQuads(const PluginSlot& slot, int count, const void* array)
{
    if (count <= 0 || !array)
        return;
    count = ClampCount(count, PLUGIN_MAX_QUADS);
    const PlgGuiTable& gui = sPlg.gui;
    for (int i = 0; i < count; ++i) {
        PluginDrawQuad q;
        // Copied out because the plug-in's array arrives as an untyped pointer whose alignment is
        // not known.
        std::memcpy(&q, static_cast<const char*>(array) + static_cast<size_t>(i) * sizeof q, sizeof q);
        float points[12];
        bool finite = true;
        for (int c = 0; c < 4; ++c) {
            // One coordinate that is infinite or not a number drops the whole quad; the following
            // quads are still drawn.
            finite = finite && MthFinite(q.corner[c][0]) && MthFinite(q.corner[c][1]);
            // The GUI takes x, y, z triples, so corner c fills points[c * 3] onwards with z at 0.
            points[c * 3] = q.corner[c][0];
            points[c * 3 + 1] = q.corner[c][1];
            points[c * 3 + 2] = 0.0f;
        }
        if (!finite)
            continue;
        // Sprite 0 asks for a plain coloured polygon. Other numbers count from 1, and one that is
        // out of range or failed to load draws nothing instead of falling back to the polygon.
        if (q.sprite == 0) {
            if (gui.drwPoly)
                gui.drwPoly(points, q.colour);
        } else if (q.sprite >= 1 && q.sprite <= slot.spriteCount && slot.sprites[q.sprite - 1] != 0) {
            if (gui.drwTexQuad)
                gui.drwTexQuad(slot.sprites[q.sprite - 1], points, q.colour);
        }
    }
}

void DrawTexts(const PluginSlot& slot, int count, const void* array)
{
    if (count <= 0 || !array)
        return;
    count = ClampCount(count, PLUGIN_MAX_TEXTS);
    for (int i = 0; i < count; ++i) {
        PluginDrawText t;
        std::memcpy(&t, static_cast<const char*>(array) + static_cast<size_t>(i) * sizeof t, sizeof t);
        // Unlike sprite 0 in DrawQuads, font 0 has no meaning of its own and skips the text.
        if (t.font < 1 || t.font > slot.fontCount || slot.fonts[t.font - 1] == 0)
            continue;
        if (!MthFinite(t.x) || !MthFinite(t.y) || !MthFinite(t.size))
            continue;
        // A text that fills its field without a NUL ends at the field's end.
        char text[PLUGIN_TEXT_SIZE + 1];
        std::memcpy(text, t.text, PLUGIN_TEXT_SIZE);
        text[PLUGIN_TEXT_SIZE] = '\0';
        PlgDrawText(slot.fonts[t.font - 1], text, t.x, t.y, t.size, t.justification, t.colour);
    }
}

// The folder the plug-ins lie in, ending in '/': a relative folder is taken
// from the program's folder, so the current folder never decides which
// libraries the program runs.
int PluginFolder(const char* folder, char* out, int size)
{
    // Emptied first, so out is an empty string after every failure. Returns 0 on success and 1
    // otherwise.
    out[0] = '\0';
    if (!folder || !folder[0])
        return 1;
    char joined[PLAT_PATH_SIZE * 2];
    // A leading backslash counts as absolute too and is left to PlatResolvePath.
    if (folder[0] == '/' || folder[0] == '\\') {
        std::snprintf(joined, sizeof(joined), "%s", folder);
    } else {
        char program[PLAT_PATH_SIZE];
        if (PlatGetProgramFolder(program, sizeof(program)) != 0)
            return 1;
        // Joined without a separator, so the program's folder has to come with its trailing '/'.
        std::snprintf(joined, sizeof(joined), "%s%s", program, folder);
    }
    char resolved[PLAT_PATH_SIZE];
    if (PlatResolvePath(joined, resolved, sizeof(resolved)) != 0)
        return 1;
    const size_t length = std::strlen(resolved);
    // Library and asset names are appended directly to this folder, so exactly one '/' is ensured
    // whether or not the resolved path has it.
    const bool slash = length > 0 && resolved[length - 1] == '/';
    const int n = std::snprintf(out, static_cast<size_t>(size), "%s%s", resolved, slash ? "" : "/");
    if (n <= 0 || n >= size) {
        out[0] = '\0';
        return 1;
    }
    return 0;
}

// This and LibraryClose adapt the platform calls to the pointer types Adopt takes, so library
// files and built-in plug-ins share one path.
void* LibraryLookup(void* library, const char* name)
{
    return PlatLibSymbol(library, name);
}

void LibraryClose(void* library)
{
    PlatLibClose(library);
}

// Declared ahead for PlgLoadOne and defined further down. Returns 0 when the plug-in is kept and 1
// when it is refused.
int Adopt(const char* what, void* library, PlgLookupFn lookup, void (*close)(void*), const char* folder,
          const char* modId, int dataVersion, const char* startupArg);

// Loads one library of the plugins folder; path is absolute.
void PlgLoadOne(const char* path, const char* folder, const char* modId, int dataVersion, const char* startupArg)
{
    void* library = PlatLibOpen(path);
    if (!library) {
        Refuse(path, "the library does not load");
        return;
    }
    // Adopt owns the library from here and closes it on refusal, so the result needs no handling.
    Adopt(path, library, LibraryLookup, LibraryClose, folder, modId, dataVersion, startupArg);
}

// The member pointer selects which entry point to call, and slots without it are skipped. All
// plug-ins receive the same pointers, so what one writes into a record is seen by the next. No
// slot may be added or removed during the walk, as that would invalidate the loop's iterators.
template <class F, class... A> void ForEach(F PluginSlot::*entry, A... args)
{
    for (const PluginSlot& slot : sPlg.slots) {
        if (slot.*entry)
            (slot.*entry)(args...);
    }
}

// Returns 0 whether or not the record was sent, so callers cannot tell a rejected record from a
// delivered one.
template <class F> int SendRecord(F PluginSlot::*entry, void* data, int size)
{
    if (!data || size < 0)
        return 0;
    ForEach(entry, data, size);
    return 0;
}

// The first acceptable answer wins and later plug-ins are not asked. With count 5, an answer of 7
// is passed over and the next plug-in gets its turn. With count 0 the plug-ins are still called,
// but no pick can be below count, so the result is 0.
template <class F> int Ask(F PluginSlot::*entry, int count, void* array, int current, int* select)
{
    if (!select || count < 0 || (count > 0 && !array))
        return 0;
    for (const PluginSlot& slot : sPlg.slots) {
        if (!(slot.*entry))
            continue;
        // The plug-in answers into a copy: only an answer that is taken
        // reaches the caller.
        int pick = *select;
        if ((slot.*entry)(count, array, current, &pick) == 1 && pick >= 0 && pick < count) {
            *select = pick;
            return 1;
        }
    }
    return 0;
}

} // namespace

// Copies the table, so the caller need not keep it; null unbinds. Assets are loaded only during
// Adopt, so binding later does not fill the handles of plug-ins already kept.
void PlgBindGui(const PlgGuiTable* table)
{
    sPlg.guiBound = table != nullptr;
    sPlg.gui = table ? *table : PlgGuiTable{};
}

namespace {

// Checks, starts and keeps one plug-in; what names it in the log.
int Adopt(const char* what, void* library, PlgLookupFn lookup, void (*close)(void*), const char* folder,
          const char* modId, int dataVersion, const char* startupArg)
{
    const char* name = what;
    // Even here the library is released: each failing path of Adopt closes it, so the caller must
    // not close it again.
    if (!lookup || !modId || !folder) {
        Release(library, close);
        return 1;
    }
    // Asked first: nothing else in the plug-in is called until the interface version matches.
    const auto version = Export<PluginGetInterfaceVersionFn>(lookup, library, "GetInterfaceVersion");
    if (!version || version() != PLUGIN_INTERFACE_VERSION) {
        Refuse(name, "GetInterfaceVersion is missing or does not answer 9");
        Release(library, close);
        return 1;
    }
    // The id is compared within the length of ours and its NUL: an
    // unterminated answer is read no further than that.
    const auto getModId = Export<PluginGetModIDFn>(lookup, library, "GetModID");
    const char* id = getModId ? getModId() : nullptr;
    // For a modId of "abc" four bytes are compared, so "abcd" differs at the fourth and is
    // refused.
    if (!id || std::strncmp(id, modId, std::strlen(modId) + 1) != 0) {
        Refuse(name, "GetModID is missing or names another game");
        Release(library, close);
        return 1;
    }
    const auto getDataVersion = Export<PluginGetModDataVersionFn>(lookup, library, "GetModDataVersion");
    if (!getDataVersion || getDataVersion() != dataVersion) {
        Refuse(name, "GetModDataVersion is missing or answers another data version");
        Release(library, close);
        return 1;
    }
    // The braces zero every handle and pointer, which LoadDrawAssets and the null tests rely on.
    PluginSlot slot{};
    slot.library = library;
    slot.close = close;
    slot.startup = Export<PluginStartupFn>(lookup, library, "Startup");
    slot.shutdown = Export<PluginShutdownFn>(lookup, library, "Shutdown");
    if (!slot.startup || !slot.shutdown) {
        Refuse(name, "Startup or Shutdown is missing");
        Release(library, close);
        return 1;
    }
    slot.eventInit = Export<PluginEventInitFn>(lookup, library, "EventInit");
    slot.eventDeinit = Export<PluginEventDeinitFn>(lookup, library, "EventDeinit");
    slot.runInit = Export<PluginRunInitFn>(lookup, library, "RunInit");
    slot.runDeinit = Export<PluginRunDeinitFn>(lookup, library, "RunDeinit");
    slot.runStart = Export<PluginRunStartFn>(lookup, library, "RunStart");
    slot.runStop = Export<PluginRunStopFn>(lookup, library, "RunStop");
    slot.runLap = Export<PluginRunLapFn>(lookup, library, "RunLap");
    slot.runSplit = Export<PluginRunSplitFn>(lookup, library, "RunSplit");
    slot.runTelemetry = Export<PluginRunTelemetryFn>(lookup, library, "RunTelemetry");
    slot.raceEvent = Export<PluginRaceEventFn>(lookup, library, "RaceEvent");
    slot.raceDeinit = Export<PluginRaceDeinitFn>(lookup, library, "RaceDeinit");
    slot.raceAddEntry = Export<PluginRaceAddEntryFn>(lookup, library, "RaceAddEntry");
    slot.raceRemoveEntry = Export<PluginRaceRemoveEntryFn>(lookup, library, "RaceRemoveEntry");
    slot.raceSession = Export<PluginRaceSessionFn>(lookup, library, "RaceSession");
    slot.raceSessionState = Export<PluginRaceSessionStateFn>(lookup, library, "RaceSessionState");
    slot.raceLap = Export<PluginRaceLapFn>(lookup, library, "RaceLap");
    slot.raceSplit = Export<PluginRaceSplitFn>(lookup, library, "RaceSplit");
    slot.raceSpeed = Export<PluginRaceSpeedFn>(lookup, library, "RaceSpeed");
    slot.raceCommunication = Export<PluginRaceCommunicationFn>(lookup, library, "RaceCommunication");
    slot.raceClassification = Export<PluginRaceClassificationFn>(lookup, library, "RaceClassification");
    slot.raceTrackPosition = Export<PluginRaceTrackPositionFn>(lookup, library, "RaceTrackPosition");
    slot.raceVehicleData = Export<PluginRaceVehicleDataFn>(lookup, library, "RaceVehicleData");

    // Runs only after all mandatory checks have passed. A plug-in that refuses here is released
    // without a call to its Shutdown.
    const int rate = slot.startup(startupArg);
    if (rate == PLUGIN_STARTUP_REFUSE) {
        Refuse(name, "Startup refused");
        Release(library, close);
        return 1;
    }
    // An unknown rate such as 7 becomes 0, which sends telemetry at every counter value.
    slot.rate = rate >= 1 && rate <= 3 ? rate : 0;
    LoadDrawAssets(&slot, Export<PluginDrawInitFn>(lookup, library, "DrawInit"), folder);
    slot.draw = Export<PluginDrawFn>(lookup, library, "Draw");
    slot.trackCenterline = Export<PluginTrackCenterlineFn>(lookup, library, "TrackCenterline");
    slot.spectateVehicles = Export<PluginSpectateVehiclesFn>(lookup, library, "SpectateVehicles");
    slot.spectateCameras = Export<PluginSpectateCamerasFn>(lookup, library, "SpectateCameras");
    // Stored last, so every slot in the list has started successfully and is owed one Shutdown.
    sPlg.slots.push_back(slot);
    return 0;
}

} // namespace

// Takes ownership of library whatever the result. It ignores loadCalled, so it can be used before
// or after PlgLoadAll.
int PlgAdopt(void* library, PlgLookupFn lookup, void (*close)(void*), const char* folder, const char* modId,
             int dataVersion, const char* startupArg)
{
    return Adopt("(built in)", library, lookup, close, folder, modId, dataVersion, startupArg);
}

// Returns 0 in every case; PlgCount tells how many plug-ins were kept.
int PlgLoadAll(const char* folder, const char* modId, int dataVersion, const char* startupArg)
{
    if (sPlg.loadCalled)
        return 0;
    // Set before the search, so a missing folder or an empty search is not retried until
    // PlgUnloadAll clears it.
    sPlg.loadCalled = true;
    char dir[PLAT_PATH_SIZE];
    if (PluginFolder(folder, dir, sizeof(dir)) != 0)
        return 0;
    char pattern[PLAT_PATH_SIZE + 8];
    // The pattern adds five characters and a NUL to dir, which the 8 spare bytes hold.
    std::snprintf(pattern, sizeof(pattern), "%s*.dlo", dir);
    int search = 0;
    PlatFindEntry entry;
    if (PlatFindFirst(pattern, &search, &entry) != 0)
        return 0;
    // The first entry is already filled in, hence the test at the end. The continue for folders
    // jumps to that test and so still advances the search.
    do {
        if (entry.isFolder)
            continue;
        char path[PLAT_PATH_SIZE * 2];
        const int n = std::snprintf(path, sizeof(path), "%s%s", dir, entry.name);
        if (n > 0 && n < PLAT_PATH_SIZE)
            PlgLoadOne(path, dir, modId, dataVersion, startupArg);
    } while (PlatFindNext(search, &entry) == 0);
    PlatFindClose(search);
    return 0;
}

void PlgUnloadAll()
{
    // Every Shutdown runs while every plug-in's assets and code still exist:
    // plug-ins may share sprites and fonts by file.
    for (const PluginSlot& slot : sPlg.slots)
        slot.shutdown();
    for (PluginSlot& slot : sPlg.slots)
        FreeDrawAssets(&slot);
    // Closed last, because the function pointers in the slots lead into the libraries' code.
    for (PluginSlot& slot : sPlg.slots)
        Release(slot.library, slot.close);
    sPlg.slots.clear();
    sPlg.slots.shrink_to_fit();
    // The GUI binding is kept, so a new PlgLoadAll can load assets without another PlgBindGui.
    sPlg.loadCalled = false;
}

// Counts built-in plug-ins as well as those loaded from files.
int PlgCount()
{
    return static_cast<int>(sPlg.slots.size());
}

int PlgSendEventInit(void* data, int size)
{
    return SendRecord(&PluginSlot::eventInit, data, size);
}

int PlgSendEventDeinit()
{
    ForEach(&PluginSlot::eventDeinit);
    return 0;
}

int PlgSendRunInit(void* data, int size)
{
    return SendRecord(&PluginSlot::runInit, data, size);
}

int PlgSendRunDeinit()
{
    ForEach(&PluginSlot::runDeinit);
    return 0;
}

int PlgSendRunStart()
{
    ForEach(&PluginSlot::runStart);
    return 0;
}

int PlgSendRunStop()
{
    ForEach(&PluginSlot::runStop);
    return 0;
}

int PlgSendRunLap(void* data, int size)
{
    return SendRecord(&PluginSlot::runLap, data, size);
}

int PlgSendRunSplit(void* data, int size)
{
    return SendRecord(&PluginSlot::runSplit, data, size);
}

// Each plug-in gets the record when counter is a multiple of its divisor: counter 4 reaches rates
// 0 and 1, 15 reaches rates 0 and 2, and 10 reaches all four.
int PlgSendRunTelemetry(int counter, void* data, int size, float time, float lapFraction)
{
    if (!data || size < 0)
        return 0;
    for (const PluginSlot& slot : sPlg.slots) {
        if (slot.runTelemetry && counter % kDivisor[slot.rate] == 0)
            slot.runTelemetry(data, size, time, lapFraction);
    }
    return 0;
}

int PlgSendRaceEvent(void* data, int size)
{
    return SendRecord(&PluginSlot::raceEvent, data, size);
}

int PlgSendRaceDeinit()
{
    ForEach(&PluginSlot::raceDeinit);
    return 0;
}

int PlgSendRaceAddEntry(void* data, int size)
{
    return SendRecord(&PluginSlot::raceAddEntry, data, size);
}

int PlgSendRaceRemoveEntry(void* data, int size)
{
    return SendRecord(&PluginSlot::raceRemoveEntry, data, size);
}

int PlgSendRaceSession(void* data, int size)
{
    return SendRecord(&PluginSlot::raceSession, data, size);
}

int PlgSendRaceSessionState(void* data, int size)
{
    return SendRecord(&PluginSlot::raceSessionState, data, size);
}

int PlgSendRaceLap(void* data, int size)
{
    return SendRecord(&PluginSlot::raceLap, data, size);
}

int PlgSendRaceSplit(void* data, int size)
{
    return SendRecord(&PluginSlot::raceSplit, data, size);
}

int PlgSendRaceSpeed(void* data, int size)
{
    return SendRecord(&PluginSlot::raceSpeed, data, size);
}

int PlgSendRaceCommunication(void* data, int size)
{
    return SendRecord(&PluginSlot::raceCommunication, data, size);
}

int PlgSendRaceClassification(void* data, int size, void* entries, int entrySize)
{
    if (!data || size < 0 || entrySize < 0)
        return 0;
    // Entries may be absent only when the header announces none.
    if (!entries && size >= static_cast<int>(sizeof(PluginRaceClassification))) {
        PluginRaceClassification header;
        std::memcpy(&header, data, sizeof header);
        if (header.entryCount > 0)
            return 0;
    }
    ForEach(&PluginSlot::raceClassification, data, size, entries, entrySize);
    return 0;
}

// A null entries pointer is accepted only with count 0, and that empty list is still sent.
int PlgSendRaceTrackPosition(int count, void* entries, int entrySize)
{
    if (count < 0 || entrySize < 0 || (count > 0 && !entries))
        return 0;
    ForEach(&PluginSlot::raceTrackPosition, count, entries, entrySize);
    return 0;
}

int PlgSendRaceVehicleData(void* data, int size)
{
    return SendRecord(&PluginSlot::raceVehicleData, data, size);
}

// timingLines is required even when there are no segments.
int PlgSendTrackCenterline(int count, void* segments, void* timingLines)
{
    if (count < 0 || (count > 0 && !segments) || !timingLines)
        return 0;
    ForEach(&PluginSlot::trackCenterline, count, segments, timingLines);
    return 0;
}

int PlgDraw(int state)
{
    for (const PluginSlot& slot : sPlg.slots) {
        if (!slot.draw)
            continue;
        // Zeroed first: a plug-in that leaves its outputs unset draws nothing
        // rather than what the stack held.
        int quadCount = 0, textCount = 0;
        void* quads = nullptr;
        void* texts = nullptr;
        // Called even when no GUI is bound; the plug-in still sees each frame and only its output
        // is dropped.
        slot.draw(state, &quadCount, &quads, &textCount, &texts);
        if (!sPlg.guiBound)
            continue;
        // Quads go first so that a plug-in's texts are issued after its own backgrounds. The next
        // plug-in is called only once both are done.
        DrawQuads(slot, quadCount, quads);
        DrawTexts(slot, textCount, texts);
    }
    return 0;
}

// current is only passed on. select must hold the caller's present choice on entry, as each
// plug-in starts from it, and it changes only when the result is 1.
int PlgAskSpectateVehicles(int count, void* vehicles, int current, int* select)
{
    return Ask(&PluginSlot::spectateVehicles, count, vehicles, current, select);
}

int PlgAskSpectateCameras(int count, void* cameraNames, int current, int* select)
{
    return Ask(&PluginSlot::spectateCameras, count, cameraNames, current, select);
}
