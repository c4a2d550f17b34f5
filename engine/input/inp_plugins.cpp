// Controller plug-ins. A plug-in is code from outside: every count it reports
// is clamped to the arrays it indexes and every text ended in its field
// before the rest of the program sees it.
#include "engine/input/inp_plugins.h"

#include "engine/core/maths_inline.h"
#include "engine/core/str.h"
#include "engine/platform/plat_file.h"
#include "engine/platform/plat_library.h"
#include "engine/platform/plat_log.h"

#include <cstdio>
#include <cstring>

// Loads controller libraries into a fixed table and keeps one list of the controllers they report.
// IplLoad looks up the entry points and starts a plug-in; InpPollPlugins then updates the
// plug-ins, runs Enumerate when the timer is due and refreshes the data of the known controllers.
// Both tables live in sIpl, and a controller refers to its plug-in by index, so IplUnloadAll
// empties them together. Controllers are matched by identity, which keeps an index stable until
// then.
struct InputPlugin {
    void* library;
    int version;
    IplStartupFn startup;
    IplShutdownFn shutdown;
    // Null when the library has no such entry; update and reset are optional, so their callers
    // test them first.
    IplUpdateFn update;
    IplResetFn reset;
    IplGetNumControllersFn getNumControllers;
    IplGetControllerInfoFn getControllerInfo;
    IplGetControllerDataFn getControllerData;
    // Looked up for version 4 only; while it is null, IplSetRumble does nothing.
    IplSetControllerRumbleFn setControllerRumble;
};

static struct {
    int count;
    InputPlugin plugins[IPL_MAX_PLUGINS];
    int controllerCount;
    PluginController controllers[IPL_MAX_CONTROLLERS];
    // Milliseconds since the last enumeration, counted by InpPollPlugins.
    int timer;
} sIpl;

template <class F> static F Entry(void* library, const char* name)
{
    return reinterpret_cast<F>(PlatLibSymbol(library, name));
}

int IplLoad(const char* path)
{
    // Tested before the library is opened, so no plug-in is started that could not be kept.
    if (sIpl.count >= IPL_MAX_PLUGINS) {
        PlatLogError("%s: no room for more than %d input plug-ins, not loaded", path, IPL_MAX_PLUGINS);
        return 1;
    }
    char resolved[PLAT_PATH_SIZE + 2];
    char local[PLAT_PATH_SIZE];
    if (PlatResolvePath(path, local, sizeof(local)) != 0)
        StrCopy(local, sizeof(local), path);
    // A bare name would send dlopen through the loader's search path.
    if (!std::strchr(local, '/'))
        std::snprintf(resolved, sizeof(resolved), "./%s", local);
    else
        StrCopy(resolved, sizeof(resolved), local);
    void* library = PlatLibOpen(resolved);
    if (!library)
        return 1;
    InputPlugin p{};
    p.library = library;
    const IplVersionFn version = Entry<IplVersionFn>(library, "Version");
    // A library without a Version entry counts as 0 and is refused by the next test.
    p.version = version ? version() : 0;
    if (p.version != IPL_VERSION_3 && p.version != IPL_VERSION_4) {
        PlatLogError("%s: not an input plug-in of version 3 or 4, not loaded", path);
        PlatLibClose(library);
        return 1;
    }
    p.startup = Entry<IplStartupFn>(library, "Startup");
    p.shutdown = Entry<IplShutdownFn>(library, "Shutdown");
    p.update = Entry<IplUpdateFn>(library, "Update");
    p.reset = Entry<IplResetFn>(library, "Reset");
    p.getNumControllers = Entry<IplGetNumControllersFn>(library, "GetNumControllers");
    p.getControllerInfo = Entry<IplGetControllerInfoFn>(library, "GetControllerInfo");
    p.getControllerData = Entry<IplGetControllerDataFn>(library, "GetControllerData");
    if (p.version == IPL_VERSION_4)
        p.setControllerRumble = Entry<IplSetControllerRumbleFn>(library, "SetControllerRumble");
    if (!p.startup || !p.shutdown || !p.getNumControllers || !p.getControllerInfo || !p.getControllerData) {
        PlatLogError("%s: an input plug-in entry is missing, not loaded", path);
        PlatLibClose(library);
        return 1;
    }
    // Startup comes last: each refusal above needs only the library closed, with no Shutdown owed.
    if (p.startup() != 0) {
        PlatLogError("%s: the input plug-in failed to start, not loaded", path);
        PlatLibClose(library);
        return 1;
    }
    sIpl.plugins[sIpl.count++] = p;
    return 0;
}

int IplLoadAll(const char* folder)
{
    char pattern[PLAT_PATH_SIZE];
    std::snprintf(pattern, sizeof(pattern), "%s/*.dli", folder);
    int search = 0;
    PlatFindEntry entry;
    if (PlatFindFirst(pattern, &search, &entry) == 0) {
        do {
            // In a do-while, continue goes to the condition, so the search still moves to the next
            // entry.
            if (entry.isFolder)
                continue;
            char path[PLAT_PATH_SIZE * 2];
            std::snprintf(path, sizeof(path), "%s/%s", folder, entry.name);
            IplLoad(path);
        } while (PlatFindNext(search, &entry) == 0);
        PlatFindClose(search);
    }
    // Starting the timer at its limit makes the poll below enumerate even with 0 ms elapsed.
    sIpl.timer = IPL_ENUMERATE_MS;
    InpPollPlugins(0, nullptr);
    return 0;
}

void IplUnloadAll()
{
    // All plug-ins shut down while the libraries are still open; only then does the second loop
    // close them.
    for (int i = 0; i < sIpl.count; i++)
        sIpl.plugins[i].shutdown();
    for (int i = 0; i < sIpl.count; i++)
        PlatLibClose(sIpl.plugins[i].library);
    sIpl.count = 0;
    // The controllers' plug-ins are gone; their ids would reach freed code.
    sIpl.controllerCount = 0;
    sIpl.timer = 0;
}

static void SanitiseInfo(IplControllerInfo* info)
{
    info->name[sizeof(info->name) - 1] = 0;
    info->identity[sizeof(info->identity) - 1] = 0;
    // The limits fit the caption arrays of PluginController: 6 axes plus 6 sliders fill its 12
    // axis places. A reported -3 becomes 0 and 100 axes become 6.
    info->axisCount = static_cast<int8_t>(MthClamp<int>(info->axisCount, 0, 6));
    info->sliderCount = static_cast<int8_t>(MthClamp<int>(info->sliderCount, 0, 6));
    info->buttonCount = static_cast<int8_t>(MthClamp<int>(info->buttonCount, 0, 32));
    info->hatCount = static_cast<int8_t>(MthClamp<int>(info->hatCount, 0, 2));
    info->dialCount = static_cast<int8_t>(MthClamp<int>(info->dialCount, 0, 8));
}

// Marks all controllers absent, then marks again those their plug-in still reports and appends the
// new ones. Returns true only when one was added; a controller that went away or came back shows
// in present alone.
static bool Enumerate()
{
    bool changed = false;
    for (int c = 0; c < sIpl.controllerCount; c++)
        sIpl.controllers[c].present = 0;
    for (int p = 0; p < sIpl.count; p++) {
        const InputPlugin& plugin = sIpl.plugins[p];
        // The table holds 16 controllers in all; a larger count is a fault.
        const int n = MthClamp(plugin.getNumControllers(), 0, IPL_MAX_CONTROLLERS);
        for (int number = 0; number < n; number++) {
            IplControllerInfo info{};
            plugin.getControllerInfo(number, &info);
            SanitiseInfo(&info);
            // The identity decides, not the number, so a controller that returns at another
            // position finds its old entry.
            int known = -1;
            for (int c = 0; c < sIpl.controllerCount && known < 0; c++) {
                if (std::strcmp(sIpl.controllers[c].info.identity, info.identity) == 0)
                    known = c;
            }
            if (known >= 0) {
                // An identity already held by another plug-in's entry neither marks that entry
                // present nor adds a second one.
                if (sIpl.controllers[known].plugin == p)
                    sIpl.controllers[known].present = 1;
            } else if (sIpl.controllerCount < IPL_MAX_CONTROLLERS) {
                PluginController& added = sIpl.controllers[sIpl.controllerCount++];
                added = PluginController{};
                added.plugin = p;
                added.info = info;
                added.present = 1;
                changed = true;
            }
        }
    }
    return changed;
}

// Asks by the controller's own id, not by its place in the enumeration.
static void ReadController(PluginController& c)
{
    sIpl.plugins[c.plugin].getControllerData(c.info.id, &c.data);
}

// Update runs first and the reads last, so a controller added in this call has been read when it
// returns.
void InpPollPlugins(int elapsedMs, int* changed)
{
    if (changed)
        *changed = 0;
    for (int p = 0; p < sIpl.count; p++) {
        if (sIpl.plugins[p].update)
            sIpl.plugins[p].update();
    }
    sIpl.timer += elapsedMs > 0 ? elapsedMs : 0;
    if (sIpl.timer >= IPL_ENUMERATE_MS) {
        const bool added = Enumerate();
        if (changed && added)
            *changed = 1;
        // Restarts from 0 without carrying an excess: at 16 ms a call, 125 calls make up the 2000
        // ms.
        sIpl.timer = 0;
    }
    for (int c = 0; c < sIpl.controllerCount; c++)
        ReadController(sIpl.controllers[c]);
}

void IplResetPlugin(int plugin)
{
    if (plugin < 0 || plugin >= sIpl.count)
        return;
    if (sIpl.plugins[plugin].reset)
        sIpl.plugins[plugin].reset();
    for (int c = 0; c < sIpl.controllerCount; c++) {
        if (sIpl.controllers[c].plugin == plugin)
            ReadController(sIpl.controllers[c]);
    }
}

int IplGetPluginCount()
{
    return sIpl.count;
}

int IplGetControllerCount()
{
    return sIpl.controllerCount;
}

const PluginController* IplGetController(int index)
{
    return (index >= 0 && index < sIpl.controllerCount) ? &sIpl.controllers[index] : nullptr;
}

PluginController* IplEditController(int index)
{
    return (index >= 0 && index < sIpl.controllerCount) ? &sIpl.controllers[index] : nullptr;
}

void IplSetRumble(int index, float strength0, float strength1)
{
    const PluginController* c = IplGetController(index);
    if (!c)
        return;
    // The index is valid because controllers come only from loaded plug-ins and both tables are
    // emptied together.
    const InputPlugin& p = sIpl.plugins[c->plugin];
    if (p.setControllerRumble)
        p.setControllerRumble(c->info.id, strength0, strength1);
}
