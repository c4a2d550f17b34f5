// The game module bound into this process as the program's main binds it,
// for tests and benchmarks that run the whole program in-process.
#pragma once

#include "engine/runtime/mod_load.h"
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

// onTrack: the on-track display too (track scene, dash styles, the
// on-track screens), as the program has it; the front-end tests leave it
// unbound.
inline void BindGameModule(bool onTrack)
{
    GamBindEntries();
    SrvBindEntries();
    CliBindEntries();
    if (onTrack) {
        OntBindEntries();
        GamBindReleaseCatalog(BgfxReleaseCatalog);
        GamBindDashList(HudBuildDashList, HudFreeDashList);
    }
    TrrBindEntries();
    MenuBindEntries();
    RplUiBindEntries();
    GamBindFinishLineQuery(RaceCliGetFinishLinePos);
    ModSetLinkedModule(ModGetLinkedExports());
}
