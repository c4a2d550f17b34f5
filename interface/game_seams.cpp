/*
 * Requests one fixed display through gEngineCall, so the handshake must come first.
 */
#include "interface/game_seams.h"

#include "interface/engine_call.h"

int GamInit(int)
{
    EngSysSetDisplaySettings(800, 600, 32, 0, 60, 1, 0);
    return 0;
}
