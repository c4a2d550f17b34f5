/*
 * Keeps two pointers to the game module: the one registered and the one in use. ModSetLinkedModule
 * must come first, then ModLoad, which runs the handshake and binds the module only when that
 * succeeds. Until then ModCallGame returns 1 and the text getters give empty strings.
 */
#include "engine/runtime/mod_load.h"

#include "engine/runtime/engine_dispatch.h"
#include "engine/core/str.h"
#include "interface/game_module.h"

static struct {
    const GameModuleExports* linked; // what ModLoad binds
    const GameModuleExports* bound;  // the module after a successful handshake
} sMod;

void ModSetLinkedModule(const GameModuleExports* module)
{
    sMod.linked = module;
    // Registering always unbinds, even for the same module, so ModLoad has to run again before
    // commands get through.
    sMod.bound = nullptr;
}

static void CopyText(char* out, const char* text)
{
    StrCopy(out, MOD_TEXT_SIZE, text ? text : "");
}

int ModHandshake(const GameModuleExports* module, char* modId, int* dataVersion, char* windowTitle, char* iconFile,
                 char* folderTitle)
{
    if (!module || module->getInterfaceVersion() != MOD_INTERFACE_VERSION)
        return 1;
    CopyText(windowTitle, module->getWindowTitle());
    CopyText(iconFile, module->getIconFile());
    CopyText(modId, module->getModId());
    *dataVersion = module->getDataVersion();
    CopyText(folderTitle, module->getFolderTitle());
    // Comes last, so the getters above run before this handshake hands over the engine's entry.
    module->setEngineCall(EngineCall);
    return 0;
}

int ModLoad(const char*, char* modId, int* dataVersion, char* windowTitle, char* iconFile, char* folderTitle)
{
    // Unbinding first means a failed reload leaves no module bound rather than the earlier one.
    sMod.bound = nullptr;
    if (ModHandshake(sMod.linked, modId, dataVersion, windowTitle, iconFile, folderTitle) != 0)
        return 1;
    sMod.bound = sMod.linked;
    return 0;
}

void ModCopyVersionString(char* out)
{
    CopyText(out, sMod.bound ? sMod.bound->getVersionString() : "");
}

void ModCopyServerName(char* out)
{
    CopyText(out, sMod.bound ? sMod.bound->getServerName() : "");
}

int ModCallGame(int command, int a, int b)
{
    if (!sMod.bound)
        return 1;
    return sMod.bound->gameEntry(command, a, b);
}
