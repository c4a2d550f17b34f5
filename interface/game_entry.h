// Commands of GameEntry, the engine's single entry into the game module.
#pragma once

enum GameEntryCommand {
    GE_CLIENT_INIT = 0,
    GE_CLIENT_FRAME = 1,
    GE_CLIENT_SHUTDOWN = 2,
    GE_UI_EVENT = 3,
    GE_VEHICLE_TICK = 4,
    GE_SRV_EVENT_17 = 21,
    GE_SRV_EVENT_18 = 22,
    GE_CLI_EVENT_16 = 41,
    GE_DED_INIT = 44,
    GE_DED_FRAME = 45,
    GE_DED_CONSOLE = 46,
    GE_DED_SHUTDOWN = 47,
};
