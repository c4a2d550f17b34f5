// The game module's side of the handshake: the small functions through which
// the engine learns the module's identity and hands it the engine's entry,
// and the record of entry points that the engine binds once at start-up, as
// a loader would find them in a module library.
#pragma once

// The engine's single entry for the game module: an opcode and that opcode's
// arguments.
typedef int (*EngineCallFn)(int opcode, ...);

// Interface version the engine accepts.
constexpr int MOD_INTERFACE_VERSION = 256;

// The game module's pointer to the engine's entry; null until the handshake
// stores it. Every Eng* stub calls through it.
extern EngineCallFn gEngineCall;

int ModGetInterfaceVersion();
const char* ModGetWindowTitle();
const char* ModGetIconFile();
const char* ModGetModId();
int ModGetDataVersion();
const char* ModGetFolderTitle();
// Called last by the handshake; keeps entry in gEngineCall. 0.
int ModSetEngineCall(EngineCallFn entry);
const char* ModGetVersionString();
// Name of the server this program hosts, "" before any server was started.
const char* ModGetServerName();
// Keeps entry in gEngineCall. 0.
int ModStoreEngineCall(EngineCallFn entry);

// The game module's entry for the engine: a command and two ints.
int GameEntry(int command, int a, int b);

// The entry points of a game module.
struct GameModuleExports {
    int (*getInterfaceVersion)();
    const char* (*getWindowTitle)();
    const char* (*getIconFile)();
    const char* (*getModId)();
    int (*getDataVersion)();
    const char* (*getFolderTitle)();
    int (*setEngineCall)(EngineCallFn entry);
    const char* (*getVersionString)();
    const char* (*getServerName)();
    int (*gameEntry)(int command, int a, int b);
};

// The entry points of the game module linked into this program.
const GameModuleExports* ModGetLinkedExports();
