// Process entry of the simulator: the arguments become one command line, as
// the engine's start-up splits it, and the engine runs with the game module
// linked into this program, its handlers bound into GameEntry first.
#include "engine/runtime/mod_load.h"
#include "engine/runtime/sys_main.h"
#include "engine/platform/plat_process.h"
#include "game/menus/menus.h"
#include "game/multiplayer/cli_client.h"
#include "game/multiplayer/srv_clients.h"
#include "game/ontrack/hud.h"
#include "game/ontrack/ontrack.h"
#include "game/presentation/preload.h"
#include "game/race/race_queries.h"
#include "game/replayui/replay_ui.h"
#include "game/shell/game_main.h"
#include "game/shell/telemetry.h"
#include "game/trainer/trr_laps.h"
#include "interface/game_module.h"

#include <cstddef>
#include <vector>

int main(int argc, char** argv)
{
    const int length = PlatJoinArguments(argc, argv, nullptr, 0);
    std::vector<char> cmdLine(static_cast<size_t>(length) + 1);
    PlatJoinArguments(argc, argv, cmdLine.data(), length + 1);
    GamBindEntries();
    SrvBindEntries();
    CliBindEntries();
    OntBindEntries();
    TrrBindEntries();
    MenuBindEntries();
    RplUiBindEntries();
    // The shell reads the race model through this; linking it would loop.
    GamBindFinishLineQuery(RaceCliGetFinishLinePos);
    GamBindReleaseCatalog(BgfxReleaseCatalog);
    GamBindDashList(HudBuildDashList, HudFreeDashList);
    ModSetLinkedModule(ModGetLinkedExports());
    return SysMain(cmdLine.data());
}
