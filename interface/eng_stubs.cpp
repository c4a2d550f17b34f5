// Game-side stubs: each passes its opcode and its parameters, one slot each,
// to the engine.
#include "interface/engine_call.h"

#include "interface/game_module.h"

int EngSysConsoleGetInput(char* text)
{
    return gEngineCall(EC_SYS_CONSOLE_GET_INPUT, text);
}

int EngSysConsolePrint(const char* text)
{
    return gEngineCall(EC_SYS_CONSOLE_PRINT, text);
}

int EngSysRequestQuit()
{
    return gEngineCall(EC_SYS_REQUEST_QUIT);
}

int EngSysSetDisplaySettings(int width, int height, int colourBits, int windowMode, int refreshRate, int vsync,
                             int multisample)
{
    return gEngineCall(EC_SYS_SET_DISPLAY_SETTINGS, width, height, colourBits, windowMode, refreshRate, vsync,
                       multisample);
}

int EngNetServerGetName(char* text)
{
    return gEngineCall(EC_NET_SERVER_GET_NAME, text);
}
