// GameEntry until the game module's shell and session logic exist: every
// command answers its default, and client start-up asks for the display of
// a first-run profile in a window, so that the engine has a window to run.
#include "interface/engine_call.h"
#include "interface/game_entry.h"
#include "interface/game_module.h"

int GameEntry(int command, int, int)
{
    switch (command) {
    case GE_CLIENT_INIT:
        EngSysSetDisplaySettings(800, 600, 32, 0, 60, 1, 0);
        return 0;
    case GE_SRV_EVENT_17:
    case GE_SRV_EVENT_18:
    case GE_CLI_EVENT_16:
        return 1;
    default:
        return (command < 0 || command > GE_DED_SHUTDOWN) ? 1 : 0;
    }
}
