// Identity of the game module and the engine entry it keeps.
#include "interface/game_module.h"

#include "interface/engine_call.h"

EngineCallFn gEngineCall;

static struct {
    char serverName[100];
} sMod;

int ModGetInterfaceVersion()
{
    return MOD_INTERFACE_VERSION;
}

const char* ModGetWindowTitle()
{
    return "Morvale";
}

const char* ModGetIconFile()
{
    return "morvale.ico";
}

const char* ModGetModId()
{
    return "morvale";
}

int ModGetDataVersion()
{
    return 5379;
}

const char* ModGetFolderTitle()
{
    return "Morvale";
}

int ModStoreEngineCall(EngineCallFn entry)
{
    gEngineCall = entry;
    return 0;
}

int ModSetEngineCall(EngineCallFn entry)
{
    return ModStoreEngineCall(entry);
}

const char* ModGetVersionString()
{
    return "beta21c";
}

const char* ModGetServerName()
{
    sMod.serverName[0] = 0;
    if (gEngineCall)
        EngNetServerGetName(sMod.serverName);
    // The engine's copy is bounded by the same size; end it all the same.
    sMod.serverName[sizeof(sMod.serverName) - 1] = 0;
    return sMod.serverName;
}

const GameModuleExports* ModGetLinkedExports()
{
    static const GameModuleExports kExports = {
        ModGetInterfaceVersion, ModGetWindowTitle, ModGetIconFile,      ModGetModId,      ModGetDataVersion,
        ModGetFolderTitle,      ModSetEngineCall,  ModGetVersionString, ModGetServerName, GameEntry,
    };
    return &kExports;
}
