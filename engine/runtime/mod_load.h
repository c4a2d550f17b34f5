// The engine's side of the handshake with the game module: checks the
// module's interface version, copies its identity (window title, icon file,
// mod id, data version, folder title) and hands it the engine's entry. From
// then on the engine reaches the module only through its GameEntry.
#pragma once

struct GameModuleExports;

// Size of the identity texts received from the module.
constexpr int MOD_TEXT_SIZE = 100;

// The module that ModLoad binds: the game module linked into the program
// (the process entry registers it), or a test's own.
void ModSetLinkedModule(const GameModuleExports* module);

// Binds the registered module whatever moduleName says (this build links
// exactly one). Outputs as ModHandshake; 0, or 1 when the handshake fails.
int ModLoad(const char* moduleName, char* modId, int* dataVersion, char* windowTitle, char* iconFile,
            char* folderTitle);

// The handshake proper: refuses a module whose interface version is not 256
// before reading anything else from it; otherwise copies its texts (cut to
// MOD_TEXT_SIZE - 1 characters) and data version, then hands it EngineCall.
// 0, or 1 with every output untouched.
int ModHandshake(const GameModuleExports* module, char* modId, int* dataVersion, char* windowTitle, char* iconFile,
                 char* folderTitle);

// The bound module's version text and hosted server name (MOD_TEXT_SIZE
// bytes each); "" when no module is bound.
void ModCopyVersionString(char* out);
void ModCopyServerName(char* out);

// Passes a command to the bound module's GameEntry; 1 when none is bound.
int ModCallGame(int command, int a, int b);
