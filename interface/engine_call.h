// Opcodes of EngineCall and the game-side stubs that call through gEngineCall.
// Only the opcodes that the engine's start-up and console use so far are
// here; the full table joins with the engine call interface.
#pragma once

enum EngineOpcode {
    EC_SYS_CONSOLE_GET_INPUT = 6,
    EC_SYS_CONSOLE_PRINT = 8,
    EC_SYS_REQUEST_QUIT = 31,
    EC_SYS_SET_DISPLAY_SETTINGS = 57,
    EC_NET_SERVER_GET_NAME = 796,
};

int EngSysConsoleGetInput(char* text);
int EngSysConsolePrint(const char* text);
int EngSysRequestQuit();
int EngSysSetDisplaySettings(int width, int height, int colourBits, int windowMode, int refreshRate, int vsync,
                             int multisample);
int EngNetServerGetName(char* text);
